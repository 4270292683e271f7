// The direct-route, stunning, ability, aura and life-bearing enemy kinds and the direct and marker-path walks, on
// the enemy kinds' fixture: routes kept to the goal, strikes within reach and only on targeted kinds, the stunner's
// kind rotation, the cast counted in Move, the auras' immune types, the life brought to the goal; and the tower
// stun that waits with a paused tower.
#include "Game/Combat/Tests/EnemyKindsTestSupport.h"

#include "Game/Combat/Enemies/Kinds/AbilityEnemy.h"
#include "Game/Combat/Enemies/Kinds/DirectRouteEnemy.h"
#include "Game/Combat/Enemies/Kinds/LifeBearerEnemy.h"
#include "Game/Combat/Enemies/Kinds/RangeStunnerEnemy.h"
#include "Game/Combat/Enemies/Kinds/TowerStunnerEnemy.h"
#include "Game/Combat/Enemies/Movement/DirectMovement.h"
#include "Game/Combat/Enemies/Movement/MarkerPathMovement.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"

#include "Platform/Managed/Cast.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Core/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Game::BaseEnemy;
using Game::BaseTower;
using managed::Ref;
using VelmoEngine::Vector3;

class EnemyKindsATest : public Game::Tests::EnemyKindsTest
{
protected:
    // The fixed seed makes random choices repeat from run to run. The effect pools are added under
    // the manager that the base SetUp provides, so that call comes first. Kinds 4 and 7 are the
    // targets unless a test sets its own.
    void SetUp() override
    {
        EnemyKindsTest::SetUp();
        VelmoEngine::Random::set_seed(72);
        for (int32_t kind : {31, 32, 61, 62, 63, 64, 65, 68, 69, 70})
            Game::Tests::AddEffectPool(effects, kind, 4);
        TargetKinds({4, 7});
        log.Clear();
    }

    static float Distance(Vector3 a, Vector3 b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }

    // Seconds of game time (the scene's time scale applies to the frame).
    void PlaySeconds(double seconds)
    {
        // One frame is always played first, because its length is only known afterwards. The rest
        // is rounded up to whole frames: 1 s at 1/60 s leaves 59, so 60 in all. The 1e-6 keeps a
        // rounding error from adding a frame, and a frame length of 0 ends it after the first step
        // instead of dividing by it.
        Step();
        const double frame = VelmoEngine::Time::get_deltaTime();
        const double rest = seconds - frame;
        if (rest > 0.0 && frame > 0.0)
            Step(static_cast<int>(std::ceil(rest / frame - 1e-6)));
    }

    // Told by the sound: a knocked-out tower holds a sound instance, and -1 means none.
    static bool KnockedOut(const Ref<BaseTower>& tower) { return tower->destroySoundInstance != -1; }
};

// ---- Direct route and its walk ----

TEST_F(EnemyKindsATest, ADirectRouteEnemyKeepsItsSpawnRoutePlusTheGoalAndIgnoresLaterRoutes)
{
    // Added before the spawn, because the enemy settles its route then: three gate points at 0 to
    // 2 and the goal at 3.
    gate->route->Add(Point("GateLast", {-2.2f, 0.5f, 0.0f}, nullptr));
    UseKind<Game::DirectRouteEnemy>(0);
    Ref<Game::DirectRouteEnemy> enemy = SpawnKind<Game::DirectRouteEnemy>();
    ASSERT_TRUE(enemy);
    ASSERT_TRUE(managed::As<Game::DirectMovement>(enemy->movement)) << "the walk is replaced at wake";
    const Ref<Game::BaseEnemyMovement::Waypoints> route = enemy->movement->waypoints;
    ASSERT_EQ(route->GetLength(), 4);
    EXPECT_EQ((*route)[3].Get(), goal.Get());

    // Offers the tile's branch directly, then lets the enemy walk for 3 s. The array itself is
    // compared, not its contents, so even an equal copy put in its place would be noticed.
    enemy->SetRoute(marker->NextBranch(), marker);
    EXPECT_EQ(enemy->movement->waypoints.Get(), route.Get());
    PlaySeconds(3.0);
    EXPECT_EQ(enemy->movement->waypoints.Get(), route.Get()) << "the tiles' routes never replace it";
}

TEST_F(EnemyKindsATest, DirectMovementReplansOnlyTheLastLegFromWhereTheEnemyStands)
{
    gate->route->Add(Point("GateLast", {-2.2f, 0.5f, 0.0f}, nullptr));
    UseKind<Game::DirectRouteEnemy>(0);
    Ref<Game::DirectRouteEnemy> enemy = SpawnKind<Game::DirectRouteEnemy>();
    ASSERT_TRUE(enemy);
    const Ref<Game::BaseEnemyMovement> walk = enemy->movement;
    // With the random lane off and a fixed offset of 0.1 in y, the target of the last leg can be
    // worked out exactly.
    walk->randomLane = false;
    walk->laneOffset = Vector3(0.0f, 0.1f, 0.0f);
    struct Case
    {
        int32_t index;
        bool replanned;
    };
    // The route has four points, so only index 3 is the last leg. The values 99 and 1.5 are marks:
    // on the earlier legs Recalculate must leave them as they are.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}})
    {
        walk->waypointIndex = c.index;
        walk->segmentTime = 99.0f;
        walk->elapsed = 1.5f;
        enemy->get_transform()->set_position({1.0f, 1.0f, 0.0f});
        walk->Recalculate();
        if (!c.replanned)
        {
            EXPECT_EQ(walk->segmentTime, 99.0f) << c.index;
            EXPECT_EQ(walk->elapsed, 1.5f) << c.index;
            continue;
        }
        // The replanned leg runs from where the enemy was put, (1, 1, 0), to the goal plus the
        // lane offset. Its time is that distance divided by the speed, and it starts again from 0.
        const Vector3 target(kGoal.x, kGoal.y + 0.1f, kGoal.z);
        EXPECT_NEAR(Distance(walk->target, target), 0.0f, 1e-5f);
        EXPECT_NEAR(Distance(walk->segmentStart, {1.0f, 1.0f, 0.0f}), 0.0f, 1e-5f);
        EXPECT_NEAR(walk->segmentTime, Distance({1.0f, 1.0f, 0.0f}, target) / walk->speed, 1e-4f);
        EXPECT_EQ(walk->elapsed, 0.0f);
    }
}

// ---- Marker-path walk ----

TEST_F(EnemyKindsATest, MarkerPathWalkersOfTypeFifteenReachTheirWaypointAtFullProgress)
{
    Ref<Game::BaseEnemy> walker = MakeKindPrefab<BaseEnemy>("Walker", 15);
    Ref<Game::MarkerPathMovement> walk = Add<Game::MarkerPathMovement>(Child(walker->get_gameObject(), "Walk"));
    walk->enemy = walker;
    walk->waypoints = marker->NextBranch();
    // Set before Start on purpose, so that the check below can see Start clear it.
    walk->SetNormalGoal(true);
    walk->Start();
    EXPECT_FALSE(walk->normalGoal) << "Start clears the flag";

    struct Case
    {
        int32_t type;
        bool normalGoal;
        float t;
        bool reached;
    };
    // Progress 0.99 is not enough and 1.0 is, for type 15 and type 0 alike. For type 15 without
    // the normal goal, reaching the waypoint also drops the source, while falling short keeps it.
    for (const Case c : {Case{15, false, 1.0f, true}, Case{15, false, 0.99f, false}, Case{15, true, 1.0f, true},
                         Case{0, false, 0.99f, false}, Case{0, false, 1.0f, true}})
    {
        walker->enemyType = c.type;
        walk->normalGoal = c.normalGoal;
        // Put back for every case, since a reached waypoint can clear the source and the next case
        // would start without one.
        walk->waypointIndex = 0;
        walk->source = marker;
        EXPECT_EQ(walk->ReachedWaypoint(c.t), c.reached) << c.type << " " << c.normalGoal << " " << c.t;
        if (c.type == 15 && !c.normalGoal)
            EXPECT_EQ(walk->source.Get(), c.reached ? nullptr : marker.Get());
    }
    walk->ClearSource();
    EXPECT_FALSE(walk->source);
}

// ---- Range stunner ----

TEST_F(EnemyKindsATest, ARangeStunnerStrikesTowersOfItsKindsWithinItsRadiusOnly)
{
    UseKind<Game::RangeStunnerEnemy>(0);
    struct Case
    {
        int32_t kind;
        float distance;
        bool struck;
    };
    // The radius is 0.5 and includes its edge: 0.5 and 0.49 are struck, 0.6 is not. A tower of
    // kind 5 is close enough at 0.1 but is not a targeted kind.
    for (const Case c : {Case{4, 0.5f, true}, Case{4, 0.49f, true}, Case{4, 0.6f, false}, Case{5, 0.1f, false}})
    {
        Ref<Game::RangeStunnerEnemy> enemy = SpawnKind<Game::RangeStunnerEnemy>();
        ASSERT_TRUE(enemy);
        const Vector3 at = enemy->get_transform()->get_position();
        Ref<BaseTower> tower = StandTower(c.kind, Vector3(at.x + c.distance, at.y, at.z));
        // Taken after the spawn: the manager's event brings it in.
        Game::TowerManager::get_Instance()->TowerTaken.Raise(tower);
        enemy->CheckTowers();
        EXPECT_EQ(enemy->IsStriking(), c.struck) << c.kind << " at " << c.distance;
        // Kind alone decides whether a tower is kept, so the one at 0.6 is in the list as well;
        // the distance matters only when CheckTowers looks for a strike.
        EXPECT_EQ(enemy->towers->Contains(tower), c.kind == 4) << "only targeted kinds are kept";
        if (c.struck)
        {
            // The clip's end is reported by hand. The knock-out follows stunDelay later, hence the
            // wait with 0.1 s to spare.
            enemy->OnStrikeClipFinished();
            PlaySeconds(enemy->stunDelay + 0.1);
            EXPECT_TRUE(KnockedOut(tower));
        }
        // Clears the stage for the next case: the tower no longer counts as built and the enemy is
        // parked.
        tower->built = false;
        enemy->Deactivate();
    }
}

TEST_F(EnemyKindsATest, ATowerRemovedBetweenTheCheckAndTheKnockOutIsSpared)
{
    UseKind<Game::RangeStunnerEnemy>(0);
    Ref<Game::RangeStunnerEnemy> enemy = SpawnKind<Game::RangeStunnerEnemy>();
    ASSERT_TRUE(enemy);
    const Vector3 at = enemy->get_transform()->get_position();
    // Both towers stand 0.2 away and are of targeted kinds, so both would be knocked out if
    // neither left.
    Ref<BaseTower> kept = StandTower(4, Vector3(at.x + 0.2f, at.y, at.z));
    Ref<BaseTower> sold = StandTower(7, Vector3(at.x, at.y + 0.2f, at.z));
    Game::TowerManager::get_Instance()->TowerTaken.Raise(kept);
    Game::TowerManager::get_Instance()->TowerTaken.Raise(sold);
    enemy->CheckTowers();
    ASSERT_TRUE(enemy->IsStriking());
    const float health = enemy->health;
    enemy->TakeDamage(10.0f, -1);
    EXPECT_EQ(enemy->health, health) << "hits are ignored while striking";

    // Returned after the strike has begun but before its clip ends. The knock-out must therefore
    // go by the towers still held at that moment, not by those found at the check.
    Game::TowerManager::get_Instance()->TowerReturned.Raise(sold);
    enemy->OnStrikeClipFinished();
    PlaySeconds(enemy->stunDelay + 0.1);
    EXPECT_TRUE(KnockedOut(kept));
    EXPECT_FALSE(KnockedOut(sold));
}

TEST_F(EnemyKindsATest, WithNoTargetedTowerBuiltTheRangeStunnerWalksOn)
{
    UseKind<Game::RangeStunnerEnemy>(0);
    Ref<Game::RangeStunnerEnemy> enemy = SpawnKind<Game::RangeStunnerEnemy>();
    ASSERT_TRUE(enemy);
    const Vector3 at = enemy->get_transform()->get_position();
    // Kind 5 is not among the targets 4 and 7, and 0.6 is also beyond the radius of 0.5, so
    // nothing here may hold the enemy up.
    StandTower(5, Vector3(at.x + 0.6f, at.y, at.z));
    const Vector3 start = enemy->GetPosition();
    PlaySeconds(1.0);
    EXPECT_FALSE(enemy->IsStriking());
    EXPECT_GT(Distance(enemy->GetPosition(), start), 0.5f);
}

TEST_F(EnemyKindsATest, OnATurningTileInAFreezeAStrikingStunnerKeepsItsClipAndAWalkingOneIdles)
{
    UseKind<Game::RangeStunnerEnemy>(0, 2);
    const std::string strike(Game::CombatStrings::kStunnerClipStrike);
    // The turning state is set by hand, and below the enemy is hung under the tile, so that
    // IsOnTurningTile holds without any walking.
    tile->state = static_cast<int32_t>(Game::RotatingTileState::Turning);
    for (const bool striking : {true, false})
    {
        Ref<Game::RangeStunnerEnemy> enemy = SpawnKind<Game::RangeStunnerEnemy>();
        ASSERT_TRUE(enemy);
        enemy->get_transform()->set_parent(tile->get_transform());
        if (striking)
        {
            const Vector3 at = enemy->get_transform()->get_position();
            Game::TowerManager::get_Instance()->TowerTaken.Raise(StandTower(4, Vector3(at.x + 0.1f, at.y, at.z)));
            enemy->CheckTowers();
            ASSERT_TRUE(enemy->IsStriking());
        }
        ASSERT_TRUE(enemy->IsOnTurningTile());
        // A striking enemy keeps its strike clip through the freeze and after it. A walking one
        // changes to idle for the freeze and gets its walk clip back on the resume.
        enemy->PauseForFreeze();
        const Ref<managed::String> clip = enemy->effectController->CurrentName();
        EXPECT_EQ(clip ? clip->ToUtf8() : std::string(),
                  striking ? strike : std::string(Game::CombatStrings::kEnemyClipIdle));
        enemy->ResumeAfterFreeze();
        EXPECT_EQ(enemy->effectController->CurrentName()->ToUtf8(),
                  striking ? strike : std::string(Game::CombatStrings::kEnemyClipWalk));
    }
}

// ---- Tower stunner ----

class TowerStunnerTest : public EnemyKindsATest
{
protected:
    Ref<Game::TowerStunnerEnemy> SpawnStunner(std::initializer_list<float> schedule)
    {
        UseKind<Game::TowerStunnerEnemy>(22);
        const Ref<Game::EnemyKindEntry> kind = (*enemies->kinds)[0];
        // A new list rather than additions to the old one, so that the schedule holds just the
        // given times. It has to be filled before PrepareLevel below.
        kind->values = managed::New<Game::EnemyKindEntry::FloatList>();
        for (float t : schedule)
            kind->values->Add(t);
        // The schedule is taken at wake: a fresh pool.
        enemies->PrepareLevel();
        return SpawnKind<Game::TowerStunnerEnemy>();
    }
};

TEST_F(TowerStunnerTest, AStunnerWithoutBuiltTowersWaitsAndStrikesAsSoonAsOneIsBuilt)
{
    TargetKinds({4});
    // The first strike is due at 0, at once, but no tower stands yet. The enemy then waits without
    // being busy, and goes on walking until a target is built.
    Ref<Game::TowerStunnerEnemy> enemy = SpawnStunner({0.0f, 2.0f});
    ASSERT_TRUE(enemy);
    EXPECT_TRUE(enemy->IsWaitingForTower());
    EXPECT_FALSE(enemy->IsBusy());
    Step(3);
    EXPECT_TRUE(enemy->IsWaitingForTower());

    // Far from the route on purpose: unlike the range stunner, this kind strikes without regard to
    // distance.
    Ref<BaseTower> tower = StandTower(4, {9.0f, 9.0f, 0.0f});
    Step();
    EXPECT_FALSE(enemy->IsWaitingForTower());
    EXPECT_TRUE(enemy->IsBusy());
    EXPECT_EQ(enemy->currentKind, 4);
    const Vector3 standing = enemy->GetPosition();
    Step(5);
    EXPECT_EQ(Distance(enemy->GetPosition(), standing), 0.0f) << "it stands while striking";

    // The end of the strike is called by hand. Only this stuns the tower, frees the enemy and
    // moves it on to the second time of the schedule.
    enemy->OnStrikeDone();
    EXPECT_TRUE(IsStunned(tower));
    EXPECT_FALSE(enemy->IsBusy());
    EXPECT_EQ(enemy->stepIndex, 1);
}

TEST_F(TowerStunnerTest, NeverTheSameKindTwiceInARowWhileAnotherBuiltKindExists)
{
    TargetKinds({4, 7, 8});
    StandTower(4, {9.0f, 9.0f, 0.0f});
    StandTower(7, {9.0f, 8.0f, 0.0f});
    Ref<Game::TowerStunnerEnemy> enemy = SpawnStunner({0.0f});
    ASSERT_TRUE(enemy);
    std::vector<int32_t> struck;
    // OnStrikeDone picks the next target at once, so the strikes follow each other without a frame
    // in between. Should the enemy stop being busy, the loop ends early and the count of 12 fails.
    for (int32_t i = 0; i < 12 && enemy->IsBusy(); ++i)
    {
        struck.push_back(enemy->currentKind);
        enemy->OnStrikeDone();
    }
    ASSERT_EQ(struck.size(), 12u);
    // With repeats and kind 8 both ruled out, the strikes can only alternate between 4 and 7.
    for (size_t i = 1; i < struck.size(); ++i)
    {
        EXPECT_NE(struck[i], struck[i - 1]) << i;
        EXPECT_NE(struck[i], 8) << "kind 8 has no tower";
    }
}

TEST_F(TowerStunnerTest, WithTwoCandidatesLeftTheOneThatIsNotTheLastIsTakenWithoutATowerTest)
{
    TargetKinds({4, 7});
    StandTower(4, {9.0f, 9.0f, 0.0f});
    // The first strike is due after 5 s, so the enemy is still idle and its lists can be set by
    // hand.
    Ref<Game::TowerStunnerEnemy> enemy = SpawnStunner({5.0f});
    ASSERT_TRUE(enemy);
    // No candidate is left and both kinds count as used, so PickTarget has to choose afresh. Kind
    // 4 was the last one struck, which leaves 7, although only 4 has a tower.
    enemy->candidateKinds->Clear();
    enemy->usedKinds->Clear();
    enemy->usedKinds->Add(4);
    enemy->usedKinds->Add(7);
    enemy->lastKind = 4;
    enemy->PickTarget();
    EXPECT_TRUE(enemy->IsBusy());
    EXPECT_EQ(enemy->currentKind, 7) << "kind 7 has no tower, yet it is taken";
}

TEST_F(TowerStunnerTest, WithOnlyTheLastStruckKindBuiltThereIsNoStrikeButAWait)
{
    TargetKinds({4});
    Ref<BaseTower> tower = StandTower(4, {9.0f, 9.0f, 0.0f});
    Ref<Game::TowerStunnerEnemy> enemy = SpawnStunner({0.0f});
    ASSERT_TRUE(enemy && enemy->IsBusy());
    // The strike on 4 began at the spawn. When it ends, 4 is the only kind built and also the last
    // one struck, so the enemy waits and keeps it as a candidate.
    enemy->OnStrikeDone();
    EXPECT_FALSE(enemy->IsBusy()) << "the same kind is not struck again at once";
    EXPECT_TRUE(enemy->IsWaitingForTower());
    EXPECT_EQ(enemy->candidateKinds->GetCount(), 1) << "the refused kind stays a candidate";

    TargetKinds({4, 7});
    // Kind 7 is put into the live enemy's own lists too. Once its tower stands, a single frame
    // ends the wait.
    enemy->allKinds->Add(7);
    enemy->candidateKinds->Add(7);
    StandTower(7, {9.0f, 8.0f, 0.0f});
    Step();
    EXPECT_TRUE(enemy->IsBusy());
    EXPECT_EQ(enemy->currentKind, 7);
}

// ---- Ability and aura kinds ----

TEST_F(EnemyKindsATest, AnAbilityEnemyAtRateAQuarterCastsAfterFourSecondsCountedInMove)
{
    UseKind<Game::AbilityEnemy>(0);
    Ref<Game::AbilityEnemy> enemy = SpawnKind<Game::AbilityEnemy>();
    ASSERT_TRUE(enemy);
    // The interval is one over the rate: 1 / 0.25 = 4 s.
    EXPECT_FLOAT_EQ(enemy->interval, 4.0f);
    PlaySeconds(1.0);
    // Paused time does not count.
    enemy->PauseTweensAndEffects(false);
    PlaySeconds(2.0);
    enemy->ResumeTweensAndEffects(false);
    EXPECT_NEAR(enemy->elapsed, 1.0f, 0.05f);
    // Frozen time counts, though the enemy stands.
    enemy->frozenTimed = true;
    const Vector3 standing = enemy->GetPosition();
    PlaySeconds(2.0);
    EXPECT_EQ(Distance(enemy->GetPosition(), standing), 0.0f);
    enemy->frozenTimed = false;
    EXPECT_FALSE(enemy->IsUsingAbility());
    // So far about 1 s of walking and 2 s frozen have counted, and the paused 2 s have not. This
    // brings the count to about 3.9 s, and the next 0.2 s take it past 4.
    PlaySeconds(0.9);
    EXPECT_FALSE(enemy->IsUsingAbility());
    PlaySeconds(0.2);
    EXPECT_TRUE(enemy->IsUsingAbility());
    // The cast's time does not count toward the next.
    const float carried = enemy->elapsed;
    PlaySeconds(0.3);
    EXPECT_EQ(enemy->elapsed, carried);
    // The ability lasts for the cast and the pause after it; 0.1 s more is enough to see it over.
    PlaySeconds(enemy->castTime + enemy->abilityPause + 0.1);
    EXPECT_FALSE(enemy->IsUsingAbility());
}

// Fires the ability once by hand and reads what each aura changes: the damage multiplier for the
// shield, the slow factor otherwise. An untouched enemy stays at 1 and a reached one gets 3, the
// figure given as abilityC in the data. Which types are immune is asked of IsAuraImmune.
template <class Aura>
void CheckAuraTargets(Game::Tests::EnemyKindsTest& test, const Ref<Aura>& aura,
                      const std::vector<Ref<BaseEnemy>>& others, bool shield)
{
    (void)test;
    aura->UseAbility();
    for (const Ref<BaseEnemy>& other : others)
    {
        const bool immune = Game::AbilityEnemy::IsAuraImmune(other->enemyType);
        const float changed = shield ? other->damageMultiplier : other->movement->slowFactor;
        EXPECT_EQ(changed, immune ? 1.0f : 3.0f) << "type " << other->enemyType;
    }
    const float own = shield ? aura->damageMultiplier : aura->movement->slowFactor;
    EXPECT_EQ(own, 1.0f) << "never itself";
}

TEST_F(EnemyKindsATest, AurasNeverTouchTheImmuneTypesNorThemselves)
{
    for (const bool shield : {true, false})
    {
        enemies->kinds->Clear();
        std::vector<int32_t> types = {0, 6, 7, 13, 14, 18, 19, 3};
        std::string data = R"({"enemies": {"kinds": [)";
        // Runs one past the types: entries 1 to 8 are plain enemies and the ninth is the aura
        // itself, of type 5. The prefab's name has to match the entry's prefabName, as both are
        // built from the same number.
        for (size_t i = 0; i <= types.size(); ++i)
        {
            const Ref<Game::EnemyKindEntry> kind = managed::New<Game::EnemyKindEntry>();
            kind->id = static_cast<int32_t>(i + 1);
            kind->type = i == types.size() ? 5 : types[i];
            kind->poolSize = 1;
            kind->prefabName = managed::String::FromUtf8("Aura" + std::to_string(i + 1));
            enemies->kinds->Add(kind);
            // Both arms are turned into the base reference because a conditional needs one common
            // type; the result itself is not used.
            if (i == types.size())
                shield ? Ref<BaseEnemy>(MakeKindPrefab<Game::ShieldAuraEnemy>("Aura" + std::to_string(i + 1), 5))
                       : Ref<BaseEnemy>(MakeKindPrefab<Game::HasteAuraEnemy>("Aura" + std::to_string(i + 1), 5));
            else
                MakeKindPrefab<BaseEnemy>("Aura" + std::to_string(i + 1), types[i]);
            data += std::string(i ? "," : "") + R"({"id": ")" + std::to_string(i + 1) +
                    R"(", "stats": [{"id": "a", "health": "100", "speed": "2", "reward": "1", "growth": "1", "damage": "1",
                       "abilityRate": "0.25", "abilityA": "2", "abilityB": "5", "abilityC": "3"}]})";
        }
        UseEnemyData(data + "]}}");
        PrepareLevel({1, 2, 3, 4, 5, 6, 7, 8, 9});
        std::vector<Ref<BaseEnemy>> others;
        // The others are spawned before the ability is used, so that they are there to be reached.
        for (size_t i = 0; i < types.size(); ++i)
            others.push_back(Spawn(static_cast<int32_t>(i + 1)));
        Ref<BaseEnemy> aura = Spawn(static_cast<int32_t>(types.size() + 1));
        ASSERT_TRUE(aura);
        if (shield)
            CheckAuraTargets(*this, managed::As<Game::ShieldAuraEnemy>(aura), others, true);
        else
            CheckAuraTargets(*this, managed::As<Game::HasteAuraEnemy>(aura), others, false);
        // Everyone is parked before the second round, which builds its kinds anew for the other
        // aura.
        for (const Ref<BaseEnemy>& other : others)
            other->Deactivate();
        aura->Deactivate();
    }
}

// ---- Life bearer ----

TEST_F(EnemyKindsATest, ALifeBearerReachingTheGoalAliveAddsOneLifeAndCostsNone)
{
    UseKind<Game::LifeBearerEnemy>(0);
    Ref<Game::LifeBearerEnemy> enemy = SpawnKind<Game::LifeBearerEnemy>();
    ASSERT_TRUE(enemy);
    const int32_t before = lives->get_Lives();
    enemy->OnReachedGoal();
    EXPECT_EQ(lives->get_Lives(), before + 1);

    // Killed, it walks into the goal a second later and costs lives as any enemy.
    enemy->Die(false);
    EXPECT_TRUE(enemy->IsKilled());
    enemy->OnReachedGoal();
    // The one life gained earlier stays and two are lost now, so the total ends one below the
    // start.
    EXPECT_EQ(lives->get_Lives(), before + 1 - 2);
}

TEST_F(EnemyKindsATest, ALifeBearerParkedBeforeItsWalkIntoTheGoalNeverReachesIt)
{
    UseKind<Game::LifeBearerEnemy>(0);
    Ref<Game::LifeBearerEnemy> enemy = SpawnKind<Game::LifeBearerEnemy>();
    ASSERT_TRUE(enemy);
    Step();
    enemy->Die(false);
    // Death starts the timer that leads to the walk into the goal. Parking must stop it, or it
    // would run out on a parked enemy; the 1.5 s below outlast its one second.
    ASSERT_TRUE(enemy->timer->get_IsRunning());
    enemy->Deactivate();
    EXPECT_FALSE(enemy->timer->get_IsRunning());
    PlaySeconds(1.5);
    EXPECT_FALSE(enemy->reachedGoal);
}

// ---- The tower stun ----

TEST_F(EnemyKindsATest, ATowersStunWaitsWhileTheTowerIsPausedAndEndsWithItsRemoval)
{
    Ref<BaseTower> tower = StandTower(4, {9.0f, 9.0f, 0.0f});
    Game::TowerManager::get_Instance()->StunTowers(4, 1.0f);
    ASSERT_TRUE(IsStunned(tower));
    tower->Pause();
    // Twice the stun's length, so the stun would be over if its time ran on during the pause.
    // After the resume, 1.1 s are enough to end it.
    PlaySeconds(2.0);
    EXPECT_TRUE(IsStunned(tower));
    tower->Resume();
    PlaySeconds(1.1);
    EXPECT_FALSE(IsStunned(tower));

    // No frame is played between this stun and the removal, so it is Remove itself that ends it,
    // not the 5 s.
    tower->Stun(5.0f);
    tower->Remove(false);
    EXPECT_FALSE(IsStunned(tower));
}

} // namespace
