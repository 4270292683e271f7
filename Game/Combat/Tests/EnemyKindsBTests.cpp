// The burrowing, shielding, halting, summoning and splitting enemy kinds on the combat fixture: the burrower's
// thresholds, step countdown and relocation at the same remaining distance; the shield's source, length and what it
// ignores; the halt near kind-6 towers; the summoner's stops, calls and wave tag; the splitter's death and its
// children's jump onto their targets.
#include "Game/Combat/Tests/EnemyKindsBTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Enemies/Kinds/BurrowerEnemy.h"
#include "Game/Combat/Enemies/Kinds/HaltingEnemy.h"
#include "Game/Combat/Enemies/Kinds/RelocatingMovement.h"
#include "Game/Combat/Enemies/Kinds/ShieldingEnemy.h"
#include "Game/Combat/Enemies/Kinds/SplitterEnemy.h"
#include "Game/Combat/Enemies/Kinds/SummonerEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/BuildSlot.h"

#include "Platform/Managed/Cast.h"
#include "ScriptApi/Math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Game::BaseEnemy;
using Game::BurrowerEnemy;
using Game::EnemyKindEntry;
using Game::EnemyManager;
using Game::EnemyTimedStep;
using Game::HaltingEnemy;
using Game::HaltState;
using Game::PathMarker;
using Game::RelocatingMovement;
using Game::ShieldingEnemy;
using Game::SplitterEnemy;
using Game::SummonerEnemy;
using managed::Ref;
using VelmoEngine::Vector3;
namespace S = Game::CombatStrings;

// ---- Burrower ----

class BurrowerTest : public Game::Tests::EnemyKindsBTest
{
protected:
    void SetUp() override
    {
        EnemyKindsBTest::SetUp();
        // The last argument puts a RelocatingMovement on the prefab's body, which the relocation
        // tests call directly.
        kind = AddKind<BurrowerEnemy>(12, 12, 2, true);
        // Prepare writes data and fills pools for the ids gathered so far, so it has to come after
        // AddKind.
        Prepare();
        // Start paths: 0 from (-6, 2), 1 from (-6, -2) to (4, -2), 2 a short one near the goal (6, 0).
        starts = EnemyManager::MarkerArray::Create(
            {MakeMarker("S0", nullptr, {{-6.0f, 2.0f, 0.0f}, {-2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}}),
             MakeMarker("S1", nullptr,
                        {{-6.0f, -2.0f, 0.0f}, {-2.0f, -2.0f, 0.0f}, {2.0f, -2.0f, 0.0f}, {4.0f, -2.0f, 0.0f}}),
             MakeMarker("S2", nullptr, {{4.0f, -1.0f, 0.0f}, {5.0f, -1.0f, 0.0f}})});
        enemies->type12Markers = starts;
        // With the index at 0 the spawned burrower takes S0, which is why the tests first find it
        // at height 2.
        enemies->type12MarkerIndex = 0;
        enemies->stepDelay = 0.5f;
        kind->timedSteps = managed::New<EnemyKindEntry::StepList>();
        // Each gate equals its step's own position in the list, so step 1 leads to S1 and step 2
        // to S2. The first delay of 1 s is the one the countdown tests measure against.
        for (const auto& [gate, delay] : {std::pair{0, 1.0f}, std::pair{1, 2.0f}, std::pair{2, 2.0f}})
        {
            Ref<EnemyTimedStep> step = managed::New<EnemyTimedStep>();
            step->gate = gate;
            step->delay = delay;
            kind->timedSteps->Add(step);
        }
        // These are the burrow thresholds. With a health of 100, a hit has to bring it to 60 for
        // the first and to 40 for the second.
        enemies->sharedIntegers->Clear();
        enemies->sharedIntegers->Add(60);
        enemies->sharedIntegers->Add(40);
        // The spawn comes after the markers, steps and thresholds are in place, so the burrower
        // finds them from its first frame.
        burrower = SpawnAs<BurrowerEnemy>(12);
        ASSERT_TRUE(burrower);
        Step();    // the walk's Start
    }

    // Reads the transform of the walk component, because relocation is checked on the walking
    // body.
    Vector3 Body() const { return burrower->movement->get_transform()->get_position(); }

    Ref<EnemyKindEntry> kind;
    Ref<EnemyManager::MarkerArray> starts;
    Ref<BurrowerEnemy> burrower;
};

TEST_F(BurrowerTest, WalksItsOwnStartPathWithoutALane)
{
    EXPECT_TRUE(burrower->relocatingMovement);
    // Both fields must name the same component: the tests relocate through one and read waypoints
    // and source through the other.
    EXPECT_EQ(burrower->movement.Get(), Ref<Game::BaseEnemyMovement>(burrower->relocatingMovement).Get());
    // A random lane would shift the body off its path, and the exact heights checked here and in
    // the relocation cases would no longer hold.
    EXPECT_FALSE(burrower->relocatingMovement->randomLane);
    EXPECT_NEAR(2.0f, Body().y, 1e-4f);
    EXPECT_TRUE(burrower->stepTimer->get_IsRunning());
    EXPECT_EQ(2, burrower->burrowThresholds->GetCount());
}

// A hit past both thresholds burrows for the first; the second waits for the burrow's end and its own frame.
TEST_F(BurrowerTest, TwoThresholdsInOneHitBurrowOneFrameEach)
{
    // Some frames pass first so that the countdown has run a little and savedElapsed can be told
    // from zero.
    Step(6);
    // 100 - 70 = 30 lies below both 60 and 40, yet the next frame may take just one threshold, so
    // thresholdIndex goes to 1 and not to 2.
    burrower->ApplyDamage(70.0f, true, true, 1, false);
    ASSERT_NEAR(30.0f, burrower->health, 1e-4f);
    Step();
    EXPECT_TRUE(burrower->burrowed);
    EXPECT_TRUE(burrower->stopped);
    EXPECT_EQ(1, burrower->thresholdIndex);
    EXPECT_EQ(std::string(S::kBurrowClip), Clip(burrower));
    EXPECT_FALSE(burrower->healthBar->get_activeSelf());
    EXPECT_FALSE(burrower->stepTimer->get_IsRunning());
    const float saved = burrower->savedElapsed;
    EXPECT_GT(saved, 0.0f);
    const Vector3 held = Body();
    // Health is still 30 and the second threshold is still passed, so an index that stays at 1
    // shows that burrowing holds the test back.
    Step(5);
    EXPECT_EQ(1, burrower->thresholdIndex) << "no test while burrowed";
    EXPECT_NEAR(held.x, Body().x, 1e-5f);

    // Raising the clip's finish runs the handler at once, so the state below is checked with no
    // frame in between. A frame here would already burrow it again for the second threshold.
    Finish(burrower);
    EXPECT_FALSE(burrower->burrowed);
    EXPECT_FALSE(burrower->stopped);
    EXPECT_TRUE(burrower->healthBar->get_activeSelf());
    EXPECT_EQ(std::string(S::kEnemyClipWalk), Clip(burrower));
    // The first step lasts 1 s and goes on from where it was held: if 0.1 s had passed before the
    // burrow, 0.9 s must remain.
    EXPECT_NEAR(1.0f - saved, burrower->stepTimer->get_RemainingTime(), 1e-4f) << "the rest of the countdown";
    Step();
    EXPECT_TRUE(burrower->burrowed);
    EXPECT_EQ(2, burrower->thresholdIndex);
}

TEST_F(BurrowerTest, AFrozenBurrowerHoldsItsStepCountdown)
{
    Step(3);
    const float before = burrower->stepTimer->get_ElapsedTime();
    burrower->Freeze(5.0f, 0.1f, false);
    Step(10);
    EXPECT_NEAR(before, burrower->stepTimer->get_ElapsedTime(), 1e-5f);
    // The freeze is ended by hand, so the test need not wait out its 5 s, and the countdown must
    // then move on from the held value.
    burrower->EndFreeze();
    Step(3);
    EXPECT_GT(burrower->stepTimer->get_ElapsedTime(), before);
}

// The step countdown ends: it fades out walking on, surfaces on the next step's path after the step delay, and
// walks with that step's countdown 0.4 s later.
TEST_F(BurrowerTest, VanishesAndSurfacesOnTheNextStepsPath)
{
    // Just past the first step's delay of 1 s. The index already names the step it will surface
    // on, while the body is still on the old path.
    Run(1.02f);
    EXPECT_TRUE(burrower->burrowed);
    EXPECT_EQ(1, burrower->stepIndex);
    EXPECT_NE(-1, burrower->leaveFx);
    EXPECT_FALSE(burrower->stopped) << "it walks on while faded out";
    // The clock is now near 1.52 s, past the 1 s countdown plus the 0.5 s step delay, so the body
    // has moved to S1 but has not yet come up.
    Run(0.5f);
    EXPECT_EQ((*starts)[1].Get(), burrower->movement->source.Get());
    EXPECT_NEAR(-2.0f, Body().y, 1e-4f);
    EXPECT_NE(-1, burrower->arriveFx);
    EXPECT_TRUE(burrower->burrowed);
    // Near 1.97 s, past 1.5 + 0.4 = 1.9 s. The new 2 s countdown has run for about 0.07 s by then,
    // which the tolerance of 0.1 allows for.
    Run(0.45f);
    EXPECT_FALSE(burrower->burrowed);
    EXPECT_NEAR(2.0f, burrower->stepTimer->get_RemainingTime(), 0.1f);
}

// Relocations by remaining distance: a path holding it keeps the distance; a shorter path puts it at its start;
// a distance short of the path's end ends the route, and it walks on straight past the last waypoint.
TEST_F(BurrowerTest, RelocationKeepsTheRemainingDistance)
{
    // One relocation: the step to go to, the distance added to what remains, and whether the new
    // path can hold that sum. When it can, bodyX is not read and the expected x is worked out in
    // the loop.
    struct Case
    {
        int32_t step;
        float extra;
        bool holds;
        int32_t waypointIndex;
        float bodyX, bodyY;
    };
    // From its second waypoint path 1 leaves 4 + 2 + sqrt(8) to the goal.
    const float pathOneFromSecond = 6.0f + std::sqrt(8.0f);
    // From the start of S0 the way left is 4 + 4 + sqrt(20), about 12.47. Path 1 is about 12.83
    // long: it holds 12.47 and 11.47, but not 13.47, which lands on its start. Path 2 is about
    // 2.41 long, so 12.47 lands on its start too. With -11.5 about 0.97 is left, less than the
    // 1.41 from its last waypoint to the goal, so the body stands on (5, -1) with index 2.
    const Case cases[] = {
        {1, 0.0f, true, 1, 0.0f, -2.0f},
        {1, -1.0f, true, 1, 0.0f, -2.0f},
        {1, 1.0f, false, 1, -6.0f, -2.0f},
        {2, 0.0f, false, 1, 4.0f, -1.0f},
        {2, -11.5f, false, 2, 5.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        // Puts the walk back on S0 for each case, so that all cases start with the same distance
        // left and do not build on the relocation before.
        burrower->movement->Init((*starts)[0]->branchA, 2.0f);
        const float before = burrower->movement->DistanceToGoal();
        burrower->relocatingMovement->Relocate(burrower->timedSteps, c.step, c.extra);
        // The distance beyond the second waypoint is measured back from x = -2 along the first
        // segment. For extra 0 that is 12.47 - 8.83 = 3.64, so x is about -5.64.
        const float x = c.holds ? -2.0f - (before + c.extra - pathOneFromSecond) : c.bodyX;
        EXPECT_EQ(c.waypointIndex, burrower->movement->waypointIndex) << c.step << " " << c.extra;
        EXPECT_NEAR(x, Body().x, 1e-3f) << c.step << " " << c.extra;
        EXPECT_NEAR(c.bodyY, Body().y, 1e-3f) << c.step << " " << c.extra;
        if (c.holds)
            EXPECT_NEAR(before + c.extra, burrower->movement->DistanceToGoal(), 1e-3f) << "the same way left";
    }
    // Past the end of the short path: it walks on along the path's last direction, never by a zero segment time.
    Run(0.5f);
    EXPECT_TRUE(std::isfinite(Body().x));
    // From x = 5 at speed 2, half a second gives 6. The height stays at -1, although the goal
    // itself lies at height 0.
    EXPECT_NEAR(6.0f, Body().x, 0.1f);
    EXPECT_NEAR(-1.0f, Body().y, 1e-4f);
}

// ---- Shield ----

class ShieldTest : public Game::Tests::EnemyKindsBTest
{
protected:
    void SetUp() override
    {
        EnemyKindsBTest::SetUp();
        AddKind<ShieldingEnemy>(3, 3);
        Prepare();
        shielder = SpawnAs<ShieldingEnemy>(3);
        ASSERT_TRUE(shielder);
        // The shield object is attached before the first frame, because Start is what hides it.
        shielder->shield = Child(shielder->get_gameObject(), "Shield");
        Step();
    }

    Ref<ShieldingEnemy> shielder;
};

TEST_F(ShieldTest, ASourceEightHitRaisesTheShieldWithoutDamage)
{
    EXPECT_FALSE(shielder->shield->get_activeSelf()) << "hidden at Start";
    // The hit that raises the shield is absorbed as well: health stays at 100 and does not drop to
    // 70.
    shielder->ApplyDamage(30.0f, true, true, Game::ShieldingEnemy::kShieldSource, false);
    EXPECT_TRUE(shielder->shielded);
    EXPECT_TRUE(shielder->shield->get_activeSelf());
    EXPECT_EQ(std::string(S::kShieldClip), Clip(shielder));
    EXPECT_NEAR(100.0f, shielder->health, 1e-4f);
}

// While the shield holds: ordinary hits do nothing, a power-up's extra damage goes through.
TEST_F(ShieldTest, OnlyExtraDamagePassesTheShield)
{
    // The second hit of a round: its source, whether it counts as extra damage, and the health
    // expected after it.
    struct Case
    {
        int32_t source;
        bool extra;
        float health;
    };
    for (const Case& c : {Case{1, false, 100.0f}, Case{Game::ShieldingEnemy::kShieldSource, false, 100.0f},
                          Case{1, true, 80.0f}})
    {
        // No time passes between the rounds, so the shield of the first round is still up and just
        // the health needs resetting. In the last round the 10 is ignored and the extra 20 goes
        // through: 100 - 20 = 80.
        shielder->health = 100.0f;
        shielder->ApplyDamage(10.0f, true, true, Game::ShieldingEnemy::kShieldSource, false);
        ASSERT_TRUE(shielder->shielded);
        shielder->ApplyDamage(20.0f, true, true, c.source, c.extra);
        EXPECT_NEAR(c.health, shielder->health, 1e-4f) << c.source << " " << c.extra;
    }
}

TEST_F(ShieldTest, ASecondHitDoesNotLengthenTheShield)
{
    shielder->ApplyDamage(10.0f, true, true, Game::ShieldingEnemy::kShieldSource, false);
    Run(2.0f);
    shielder->ApplyDamage(10.0f, true, true, Game::ShieldingEnemy::kShieldSource, false);
    // The clock is 3.1 s past the first hit but 1.1 s past the second. The shield must be gone by
    // then, counted from the first hit; a restart at 2 s would keep it up longer.
    Run(1.1f);
    EXPECT_FALSE(shielder->shielded);
    EXPECT_FALSE(shielder->shield->get_activeSelf());
    EXPECT_EQ(std::string(S::kEnemyClipWalk), Clip(shielder));
}

TEST_F(ShieldTest, TheShieldKeepsFreezeAndChillOff)
{
    shielder->ApplyDamage(10.0f, true, true, Game::ShieldingEnemy::kShieldSource, false);
    shielder->Freeze(2.0f, 0.1f, false);
    shielder->Chill(2.0f, 2.0f);
    EXPECT_FALSE(shielder->frozen);
    EXPECT_FALSE(shielder->get_IsChilled());
    // Once the shield has run out the same chill takes hold, which shows that the shield kept it
    // off and not the kind itself.
    Run(3.1f);
    shielder->Chill(2.0f, 2.0f);
    EXPECT_TRUE(shielder->get_IsChilled());
}

// ---- Halting ----

class HaltTest : public Game::Tests::EnemyKindsBTest
{
protected:
    void SetUp() override
    {
        EnemyKindsBTest::SetUp();
        AddKind<HaltingEnemy>(4, 4);
        Prepare();
        halter = SpawnAs<HaltingEnemy>(4);
        ASSERT_TRUE(halter);
        // The halter listens to this manager's events, so the tests place and remove towers by
        // raising them here, without building any. No frame is stepped in this SetUp, which leaves
        // the enemy exactly at (-6, 0) for the distance cases.
        towerManager = Game::TowerManager::get_Instance();
    }

    // A tower object of the kind at the point, not started (it only stands there).
    Ref<Game::BaseTower> Tower(int32_t kind, Vector3 at)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Tower" + std::to_string(kind));
        // The object is made inactive before the tower component is added, so the component never
        // sits on an active object.
        go->SetActive(false);
        Ref<Game::BaseTower> tower = Add<Game::BaseTower>(go);
        tower->kind = kind;
        go->get_transform()->set_position(at);
        return tower;
    }

    Ref<HaltingEnemy> halter;
    Ref<Game::TowerManager> towerManager;
};

// The enemy stands at the gate's start (-6, 0): a part 5.0 away halts it, 5.01 away does not; other kinds never.
TEST_F(HaltTest, HaltsWithinFiveUnitsOfAKindSixTower)
{
    struct Case
    {
        int32_t kind;
        float x;
        HaltState state;
    };
    for (const Case& c : {Case{6, -1.0f, HaltState::Stopping}, Case{6, -0.99f, HaltState::Walking},
                          Case{5, -1.0f, HaltState::Walking}})
    {
        // The same halter serves all three cases. Without this reset the tower of the first case
        // would stay in haltTowers and halt it in the later ones too.
        halter->state = 0;
        halter->haltTowers->Clear();
        towerManager->TowerTaken.Raise(Tower(c.kind, {c.x, 0.0f, 0.0f}));
        // Called directly and not through a frame, since a frame of walking would change the
        // distance and blur the line between 5.0 and 5.01.
        halter->CheckTowers();
        EXPECT_EQ(c.state, halter->get_State()) << c.kind << " at " << c.x;
    }
}

TEST_F(HaltTest, StaysHaltedWhileATowerStandsAndResumesAfterTheLoop)
{
    const Ref<Game::BaseTower> first = Tower(6, {-2.0f, 0.0f, 0.0f});
    towerManager->TowerTaken.Raise(first);
    // Here the frame itself has to find the tower, which is about 4 units away.
    Step();
    ASSERT_EQ(HaltState::Stopping, halter->get_State());
    EXPECT_EQ(std::string(S::kHaltStopClip), Clip(halter));
    Finish(halter);
    EXPECT_EQ(HaltState::Halted, halter->get_State());
    EXPECT_EQ(std::string(S::kHaltClip), Clip(halter));
    const Vector3 at = halter->GetPosition();
    Step(10);
    EXPECT_NEAR(at.x, halter->GetPosition().x, 1e-5f) << "no walk while halted";

    // About sqrt(10) = 3.2 units away, so this tower too is within reach and can hold the enemy
    // alone after the first one leaves.
    const Ref<Game::BaseTower> second = Tower(6, {-3.0f, 1.0f, 0.0f});
    towerManager->TowerTaken.Raise(second);
    towerManager->NotifyTowerReturned(first);
    // The towers are looked at again when the halt clip loops. The first tower is gone, but the
    // second still stands, so the state stays Halted.
    Loop(halter);
    EXPECT_EQ(HaltState::Halted, halter->get_State()) << "the second tower holds it";
    // The last tower's return alone changes nothing. The halt clip plays to the end of its loop,
    // and that loop end starts the resume clip.
    towerManager->NotifyTowerReturned(second);
    EXPECT_EQ(HaltState::Halted, halter->get_State()) << "until the loop ends";
    Loop(halter);
    EXPECT_EQ(HaltState::Resuming, halter->get_State());
    EXPECT_EQ(std::string(S::kHaltResumeClip), Clip(halter));
    // Walking comes back when the resume clip finishes, not when it starts.
    Finish(halter);
    EXPECT_EQ(HaltState::Walking, halter->get_State());
    EXPECT_EQ(std::string(S::kEnemyClipWalk), Clip(halter));
    Step(5);
    EXPECT_GT(halter->GetPosition().x, at.x);
}

TEST_F(HaltTest, DeathUnsubscribesFromTheTowerEvents)
{
    halter->Die(false);
    // The tower is in reach and of the halting kind, so an empty list can only mean that the dead
    // enemy no longer hears the event.
    towerManager->TowerTaken.Raise(Tower(6, {-2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(0, halter->haltTowers->GetCount());
}

// ---- Splitter ----

class SplitterTest : public Game::Tests::EnemyKindsBTest
{
protected:
    void SetUp() override
    {
        EnemyKindsBTest::SetUp();
        parentKind = AddKind<SplitterEnemy>(20, 20, 1);
        // The children are of the same class as the parent, because the jump is part of
        // SplitterEnemy. A pool of two is just enough for one split.
        AddKind<SplitterEnemy>(9, 9, 2);
        Prepare();
        // Runs after Prepare, which fills the pools, and before the spawn. The cast relies on both
        // kinds here being SplitterEnemy. The jump of 0.5 s sets the times the jump test waits
        // for.
        for (int32_t i = 0; i < enemies->kinds->GetCount(); ++i)
            for (int32_t k = 0; (*enemies->kinds)[i]->pool && k < (*enemies->kinds)[i]->pool->GetCount(); ++k)
                managed::As<SplitterEnemy>((*(*enemies->kinds)[i]->pool)[k])->jumpDuration = 0.5f;
        other = MakeMarker("Other", tile, {{-2.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {4.0f, -1.0f, 0.0f}});
        splitter = SpawnAs<SplitterEnemy>(20, 7);
        ASSERT_TRUE(splitter);
        // The two arrays go together by index: child 0 lands on the second point of marker and
        // walks on there, child 1 does the same on other.
        splitter->markers = SplitterEnemy::MarkerArray::Create({marker, other});
        splitter->targets = SplitterEnemy::ObjectArray::Create({(*marker->branchA)[1], (*other->branchA)[1]});
        Step(3);
    }

    // Replaces the parent kind's references, all with the stat key "a", which Prepare defines. An
    // empty argument gives an empty list, which is a different case from the null list: the
    // splitter still plays its split clip.
    void Refs(const std::vector<int32_t>& childIds)
    {
        parentKind->spawnRefs = managed::New<EnemyKindEntry::SpawnRefList>();
        for (int32_t id : childIds)
        {
            Ref<Game::EnemySpawnRef> ref = managed::New<Game::EnemySpawnRef>();
            ref->id = id;
            ref->statKey = managed::String::FromUtf8("a");
            parentKind->spawnRefs->Add(ref);
        }
    }

    // Returns the i-th live splitter other than the parent, in the order of the live list, or null
    // when there are fewer. The counter moves on after its comparison, so for i = 1 the first
    // child compares 0 and is passed over, and the second compares 1 and is returned. Inside this
    // class the name hides the fixture's Child(object, name).
    Ref<SplitterEnemy> Child(int32_t i) const
    {
        int32_t found = 0;
        for (int32_t k = 0; k < enemies->liveEnemies->GetCount(); ++k)
            if (const Ref<SplitterEnemy> e = managed::As<SplitterEnemy>((*enemies->liveEnemies)[k]);
                e && e.Get() != splitter.Get() && found++ == i)
                return e;
        return nullptr;
    }

    Ref<EnemyKindEntry> parentKind;
    Ref<PathMarker> other;
    Ref<SplitterEnemy> splitter;
};

TEST_F(SplitterTest, WithoutSpawnReferencesItDiesWithTheDeathClip)
{
    // With a null list there is no split at all: the death clip plays and the enemy leaves the
    // live list without waiting for a clip to finish.
    parentKind->spawnRefs = nullptr;
    splitter->Die(false);
    EXPECT_TRUE(splitter->dead);
    EXPECT_FALSE(splitter->splitting);
    EXPECT_EQ(std::string(S::kEnemyClipDeath), Clip(splitter));
    EXPECT_FALSE(enemies->liveEnemies->Contains(Ref<BaseEnemy>(splitter)));
}

// References other than one kind from 9 to 13: the split clip ends in a plain death; it leaves the live list.
TEST_F(SplitterTest, OtherReferencesEndInAPlainDeath)
{
    // No reference, two references although 9 alone would be valid, and a single one just above
    // the range.
    for (const auto& refs : {std::vector<int32_t>{}, std::vector<int32_t>{9, 9}, std::vector<int32_t>{14}})
    {
        Refs(refs);
        // The first round uses the splitter from SetUp. Later rounds spawn again if it has gone;
        // the pool holds one, and no markers or targets are needed, since no child is made.
        if (!splitter->alive)
        {
            splitter = SpawnAs<SplitterEnemy>(20, 7);
            ASSERT_TRUE(splitter);
            Step();
        }
        // Cleared for each round, so that the message of an earlier round cannot satisfy the check
        // below.
        log.Clear();
        splitter->Die(true);
        EXPECT_TRUE(splitter->splitting);
        EXPECT_EQ(std::string(S::kSplitClip), Clip(splitter));
        Finish(splitter);
        EXPECT_FALSE(enemies->liveEnemies->Contains(Ref<BaseEnemy>(splitter))) << refs.size();
        EXPECT_TRUE(log.Contains(std::string(S::kSplitBadRefs))) << refs.size();
        EXPECT_EQ(0, enemies->liveEnemies->GetCount()) << "no child";
        Step(40);
    }
}

TEST_F(SplitterTest, TwoChildrenJumpOntoTheirTargetsAndWalkOn)
{
    // One reference is enough for two children, since both targets are served with the same kind.
    Refs({9});
    const Vector3 from = splitter->get_transform()->get_position();
    splitter->Die(true);
    EXPECT_NE(-1, splitter->chargeEffect);
    Run(0.55f);
    // The charge effect starts with the death, and the burst has to follow within 0.55 s, before
    // the clip's end brings the children.
    EXPECT_NE(-1, splitter->burstEffect);
    Finish(splitter);
    EXPECT_FALSE(enemies->liveEnemies->Contains(Ref<BaseEnemy>(splitter)));
    ASSERT_EQ(2, enemies->liveEnemies->GetCount());
    const Vector3 targets[] = {{2.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
    for (int32_t i = 0; i < 2; ++i)
    {
        const Ref<SplitterEnemy> child = Child(i);
        ASSERT_TRUE(child);
        EXPECT_TRUE(child->jumping);
        EXPECT_EQ(std::string(S::kJumpClip), Clip(child));
        // The position was saved before the death, so this also shows that the splitter did not
        // move during the 0.55 s of its split.
        EXPECT_NEAR(from.x, child->jumpStart.x, 1e-4f);
        EXPECT_NE(-1, child->trailEffect);
        EXPECT_FALSE(VelmoEngine::IsSome(child->get_transform()->get_parent())) << "in the air, on no tile";
    }
    // Half of the 0.5 s jump, where the child is well above both its start and its landing point.
    Run(0.25f);
    EXPECT_GT(Child(0)->get_transform()->get_position().y, 1.0f) << "an arc above the ground";
    // Now 0.55 s into a 0.5 s jump. The child has landed and may have walked about 0.1 units at
    // speed 2, which the tolerance of 0.2 in x covers.
    Run(0.3f);
    for (int32_t i = 0; i < 2; ++i)
    {
        const Ref<SplitterEnemy> child = Child(i);
        EXPECT_FALSE(child->jumping);
        EXPECT_EQ(tile->get_transform().Get(), child->get_transform()->get_parent().Get()) << "back on its tile";
        EXPECT_NEAR(targets[i].y, child->GetPosition().y, 0.06f) << "on its lane";
        EXPECT_NEAR(targets[i].x, child->GetPosition().x, 0.2f);
        EXPECT_EQ(std::string(S::kEnemyClipWalk), Clip(child));
    }
    Run(0.5f);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(targets[i].x + 1.0f, Child(i)->GetPosition().x, 0.25f) << "walking on at speed 2";
        EXPECT_NEAR(targets[i].y, Child(i)->GetPosition().y, 0.06f);
    }
}

TEST_F(SplitterTest, TheJumpArcRisesFourAboveBothEnds)
{
    // The jump goes left from x = 2 to x = 0. The two middle points stand 4 above the ends, each
    // 0.1 towards the other end (1.9 and 0.1) and at z = -0.1. Nothing has to die for this,
    // because the path is built from the two fields set here.
    splitter->jumpStart = Vector3(2.0f, 0.0f, 0.0f);
    splitter->jumpTarget = Point("Landing", {0.0f, 0.0f, 0.0f}, nullptr);
    const Ref<SplitterEnemy::PathPoints> path = splitter->BuildJumpPath();
    ASSERT_EQ(4, path->GetLength());
    const Vector3 expected[] = {{2.0f, 0.0f, 0.0f}, {1.9f, 4.0f, -0.1f}, {0.1f, 4.0f, -0.1f}, {0.0f, 0.0f, 0.0f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i].x, (*path)[i].x, 1e-5f) << i;
        EXPECT_NEAR(expected[i].y, (*path)[i].y, 1e-5f) << i;
        EXPECT_NEAR(expected[i].z, (*path)[i].z, 1e-5f) << i;
    }
}

// ---- Summoner ----

class SummonerTest : public Game::Tests::EnemyKindsBTest
{
protected:
    void SetUp() override
    {
        EnemyKindsBTest::SetUp();
        // The id 22 and the type 15 differ on purpose of the lookup: the kind is spawned by id,
        // while its markers are the ones for type 15.
        summonerKind = AddKind<SummonerEnemy>(22, 15, 1);
        AddKind<BaseEnemy>(5, 5, 4);
        AddKind<BaseEnemy>(6, 6, 4);
        AddKind<BaseEnemy>(29, 21, 2);
        Prepare();
        // Each marker starts where the one before it ends. A marker is 2 units long, so at speed 2
        // the summoner reaches a route end after 1 s.
        enemies->type15Markers = EnemyManager::MarkerArray::Create(
            {MakeMarker("T0", nullptr, {{-6.0f, 3.0f, 0.0f}, {-4.0f, 3.0f, 0.0f}}),
             MakeMarker("T1", nullptr, {{-4.0f, 3.0f, 0.0f}, {-2.0f, 3.0f, 0.0f}}),
             MakeMarker("T2", nullptr, {{-2.0f, 3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}})});
        enemies->type15Cursor = 0;
        Group({{5, 2}, {6, 1}});
        // The pool holds a single summoner, so setting it up here sets up the one spawned below,
        // before its Start runs.
        Ref<SummonerEnemy> pooled = managed::As<SummonerEnemy>((*summonerKind->pool)[0]);
        pooled->summonGroups = summonerKind->summonGroups;
        // Long enough that the summoner does not join the tile path during a test; the test of the
        // joining starts a shorter countdown itself.
        pooled->startDelay = 100.0f;
        // Equal bounds take the chance out of the interval and of the number of stops.
        pooled->minInterval = pooled->maxInterval = 0.2f;
        pooled->minStops = pooled->maxStops = 1;
        summoner = SpawnAs<SummonerEnemy>(22, 7);
        ASSERT_TRUE(summoner);
        Step();
    }

    // One group of (identifier, most calls) options.
    void Group(std::initializer_list<std::pair<int32_t, int32_t>> options)
    {
        // The new list goes on the kind alone. The summoner keeps its own reference, so a test
        // that calls this after the spawn has to assign summonGroups again.
        summonerKind->summonGroups = managed::New<EnemyKindEntry::GroupList>();
        const Ref<Game::SummonGroup> group = managed::New<Game::SummonGroup>();
        for (const auto& [id, most] : options)
        {
            const Ref<Game::SummonOption> option = managed::New<Game::SummonOption>();
            option->id = id;
            option->maxCount = most;
            option->statKey = managed::String::FromUtf8("a");
            group->options->Add(option);
        }
        summonerKind->summonGroups->Add(group);
    }

    // Counts by type and not by id: kind 29 is found under 21, and the summoner itself under 15.
    int32_t LiveOfType(int32_t type) const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < enemies->liveEnemies->GetCount(); ++i)
            count += (*enemies->liveEnemies)[i]->enemyType == type ? 1 : 0;
        return count;
    }

    Ref<EnemyKindEntry> summonerKind;
    Ref<SummonerEnemy> summoner;
};

// It stops at its first marker's end, calls every option of its group at the interval with its own wave tag, the
// loose kind without a tile, then walks on with the route it held back.
TEST_F(SummonerTest, CallsItsGroupWithItsWaveTagThenWalksOn)
{
    Run(1.1f);
    ASSERT_TRUE(summoner->standing);
    EXPECT_EQ(std::string(S::kSummonClip), Clip(summoner));
    // The route to the next marker is held back while it stands, and is taken up again when the
    // last call is done.
    EXPECT_TRUE(summoner->savedRoute);
    const Vector3 at = summoner->GetPosition();
    Finish(summoner);
    EXPECT_TRUE(summoner->summoning);
    EXPECT_EQ(1, summoner->markersLeft);
    // Calls come 0.2 s apart, the first one after a full interval: at 0.2 and 0.4 s, so two have
    // been made by 0.5 s. The third, at 0.6 s, uses up the group's 2 + 1 calls.
    Run(0.5f);
    EXPECT_EQ(2, LiveOfType(5) + LiveOfType(6));
    EXPECT_TRUE(summoner->standing);
    EXPECT_NEAR(at.x, summoner->GetPosition().x, 1e-4f) << "standing while it calls";
    Run(0.3f);
    EXPECT_EQ(2, LiveOfType(5));
    EXPECT_EQ(1, LiveOfType(6));
    for (int32_t k = 0; k < enemies->kinds->GetCount(); ++k)
        if (const Ref<EnemyKindEntry> kind = (*enemies->kinds)[k]; kind->id == 5 || kind->id == 6)
            EXPECT_EQ(7, kind->lastWaveTag) << "kind " << kind->id << " called with the summoner's wave tag";
    for (int32_t i = 0; i < enemies->liveEnemies->GetCount(); ++i)
    {
        const Ref<BaseEnemy> called = (*enemies->liveEnemies)[i];
        if (called->enemyType == 5)
            EXPECT_EQ(tile->get_transform().Get(), called->get_transform()->get_parent().Get());
        if (called->enemyType == 6)
            EXPECT_FALSE(VelmoEngine::IsSome(called->get_transform()->get_parent()));
    }
    EXPECT_FALSE(summoner->summoning);
    EXPECT_FALSE(summoner->standing);
    EXPECT_FALSE(summoner->savedRoute);
    EXPECT_EQ((*enemies->type15Markers)[1]->branchA.Get(), summoner->movement->waypoints.Get());
    Run(0.5f);
    EXPECT_EQ(-1, summoner->summonEffect) << "a stop shorter than the effect's wait plays none";
    EXPECT_GT(summoner->GetPosition().x, at.x + 0.4f);
}

TEST_F(SummonerTest, StopsAfterNoneOrOneFurtherMarker)
{
    // The upper bound is left out of the draw, so 0 and 2 give 0 or 1 markers to pass.
    summoner->minStops = 0;
    summoner->maxStops = 2;
    bool seen[2] = {false, false};
    for (int32_t seed = 1; seed <= 16; ++seed)
    {
        // Fixed seeds make the draws the same on each run, and sixteen of them have to bring up
        // both values.
        VelmoEngine::Random::set_seed(seed);
        summoner->StartSummoning();
        ASSERT_GE(summoner->markersLeft, 0);
        ASSERT_LE(summoner->markersLeft, 1);
        seen[summoner->markersLeft] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    // The direct calls above left it summoning. It has to count as walking again before a new
    // route can make it stop.
    summoner->summoning = summoner->standing = false;
    const Ref<PathMarker> next = (*enemies->type15Markers)[1];
    summoner->markersLeft = 1;
    // The first route uses up the one marker to pass and is walked. The second finds none left and
    // makes the summoner stand.
    summoner->SetRoute(next->branchA, next);
    EXPECT_FALSE(summoner->standing) << "one marker passed without a stop";
    summoner->SetRoute(next->branchA, next);
    EXPECT_TRUE(summoner->standing);
}

TEST_F(SummonerTest, AUsedUpGroupEndsTheStopAtTheNextFrame)
{
    // An option with no calls allowed can't be chosen, so currentOption stays null and the stop
    // ends one frame after the clip.
    Group({{5, 0}});
    summoner->summonGroups = summonerKind->summonGroups;
    Run(1.1f);
    ASSERT_TRUE(summoner->standing);
    Finish(summoner);
    EXPECT_TRUE(summoner->summoning);
    EXPECT_FALSE(summoner->currentOption);
    Step();
    EXPECT_FALSE(summoner->standing);
    EXPECT_EQ(0, LiveOfType(5));
}

// Loose kinds 6, 7, 29 and 30 are called without a parent; every other kind under tile 1.
TEST_F(SummonerTest, LooseKindsAreCalledWithoutATile)
{
    // Kind 29 has type 21, which shows that looseness goes by the id and not by the type.
    for (const auto& [id, type, loose] : {std::tuple{5, 5, false}, std::tuple{6, 6, true}, std::tuple{29, 21, true}})
    {
        const Ref<Game::SummonOption> option = managed::New<Game::SummonOption>();
        option->id = id;
        option->statKey = managed::String::FromUtf8("a");
        summoner->currentOption = option;
        const int32_t before = LiveOfType(type);
        // Makes the call from currentOption directly, without a stop or a countdown.
        summoner->CallOne();
        ASSERT_EQ(before + 1, LiveOfType(type)) << id;
        // A called enemy is added at the end of the live list, so the last entry is the one just
        // made.
        const Ref<BaseEnemy> called = (*enemies->liveEnemies)[enemies->liveEnemies->GetCount() - 1];
        EXPECT_EQ(loose ? nullptr : tile->get_transform().Get(), called->get_transform()->get_parent().Get()) << id;
    }
    EXPECT_TRUE(SummonerEnemy::IsLooseKind(7));
    EXPECT_TRUE(SummonerEnemy::IsLooseKind(30));
}

// Past its start delay it joins tile 1's path at the next route end, and stops no more.
TEST_F(SummonerTest, JoinsTheTilePathAfterItsStartDelay)
{
    // Takes the place of the 100 s start delay, with the summoner's own handler as its callback.
    summoner->delayTimer->StartCountdownForced(
        0.2f, Game::CountdownTimer::Callback::Bind<&SummonerEnemy::OnStartDelayDone>(summoner), true);
    // Markers left to pass, so that the end of the first marker does not turn into a stop.
    summoner->markersLeft = 5;
    // The delay is over after 0.2 s, but the change of path waits for the end of the first marker
    // at about 1 s.
    Run(1.1f);
    EXPECT_FALSE(summoner->standing);
    EXPECT_TRUE(summoner->markerMovement->get_UseTiles());
    EXPECT_TRUE(summoner->markerMovement->get_NormalGoal());
    EXPECT_FALSE(summoner->joinRoute);
    EXPECT_EQ(marker.Get(), summoner->movement->source.Get());
    EXPECT_EQ(tile->get_transform().Get(), summoner->get_transform()->get_parent().Get());
}

} // namespace
