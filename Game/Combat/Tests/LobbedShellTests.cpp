/*
 * Tests two shells that fly along five-point arcs: a splash shell, which damages what is near its
 * end point once, and an area shell, which lands and burns its surroundings for a time. The tests
 * place enemies, fire a shell from the shared fixture's tower, and then read its path at once,
 * move it and call HitTarget by hand, or step frames until it parks. The area shell aims ahead
 * along its target's waypoints and looks for ground under the landing point when fired. Damage is
 * read as what an enemy has lost from 1000 health.
 */
#include "Game/Combat/Tests/ShellTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Projectiles/AreaEffectProjectile.h"
#include "Game/Combat/Projectiles/SplashProjectile.h"

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Physics/Physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Game::AreaEffectProjectile;
using Game::BaseEnemy;
using Game::SplashProjectile;
using managed::Ref;
using VelmoEngine::Vector3;

// Adds to the shared shell fixture what the area shell asks of a scene: ground to attach to, and a
// target with a route to predict along.
class LobbedShellTest : public Game::Tests::ShellTest
{
protected:
    // A ground slab on layer 9 across the playfield, behind the plane z = 0.
    Ref<VelmoEngine::GameObject> MakeGround()
    {
        Ref<VelmoEngine::GameObject> ground = MakeGameObject("Ground");
        ground->set_layer(9);
        ground->get_transform()->set_position({0.0f, 0.0f, 0.5f});
        Ref<VelmoEngine::BoxCollider> box = Add<VelmoEngine::BoxCollider>(ground);
        // Centred on z = 0.5 and 0.2 thick, the slab spans z 0.4 to 0.6, and reaches 20 units to
        // each side of the origin.
        box->set_size({40.0f, 40.0f, 0.2f});
        return ground;
    }

    // The target's route: its body at start, the given waypoints ahead, the next one first.
    Ref<BaseEnemy> Walker(Vector3 start, std::vector<Vector3> ahead, Vector3 direction)
    {
        const Ref<BaseEnemy> enemy = EnemyOfType(0, start);
        const Ref<Game::BaseEnemyMovement> movement = enemy->get_Movement();
        // The body is placed as well as the enemy, because the landing point is worked out from
        // the movement's position.
        movement->get_transform()->set_position(start);
        movement->waypoints = Game::BaseEnemyMovement::Waypoints::Create(static_cast<int32_t>(ahead.size()));
        for (size_t i = 0; i < ahead.size(); ++i)
            (*movement->waypoints)[static_cast<int32_t>(i)] = Point("W" + std::to_string(i), ahead[i], nullptr);
        // Index 0 makes the first given waypoint the next one to reach; the direction set below
        // takes over once the last waypoint is passed.
        movement->waypointIndex = 0;
        movement->direction = direction;
        return enemy;
    }
};

TEST_F(LobbedShellTest, TheArcsRunThroughTheirFivePoints)
{
    const Ref<BaseEnemy> enemy = EnemyOfType(0, {2.0f, -1.0f, 0.0f});
    const Vector3 t = towerObject->get_transform()->get_position();
    const Vector3 e = enemy->get_transform()->get_position();

    const Ref<SplashProjectile> splash = MakeShell<SplashProjectile>();
    // Firing fills the path straight away, so it can be checked without running a frame.
    Fire(splash, enemy);
    const Vector3 lerp[3] = {Vector3::Lerp(t, e, 0.25f), Vector3::Lerp(t, e, 0.5f), Vector3::Lerp(t, e, 0.75f)};
    // The inner points sit at a quarter, half and three quarters of the straight line, lifted by
    // 0.7, 0.8 and 0.7 and pulled forward in z by 0.1, 0.2 and 0.1. The end points are not
    // shifted.
    const Vector3 splashArc[5] = {t, {lerp[0].x, lerp[0].y + 0.7f, lerp[0].z - 0.1f},
                                  {lerp[1].x, lerp[1].y + 0.8f, lerp[1].z - 0.2f},
                                  {lerp[2].x, lerp[2].y + 0.7f, lerp[2].z - 0.1f}, e};
    for (int k = 0; k < 5; ++k)
        ExpectNear((*splash->path)[k], splashArc[k], "splash p" + std::to_string(k));

    // The area shell ends at its landing point; with no lead that is the target's place, z + 0.001.
    const Ref<AreaEffectProjectile> area = MakeShell<AreaEffectProjectile>();
    area->leadDistance = 0.0f;
    Fire(area, enemy);
    // The area shell starts 0.1 above the tower, and its quarter points are interpolated from that
    // raised start, not from the tower's own position.
    const Vector3 a0{t.x, t.y + 0.1f, t.z};
    const Vector3 body = enemy->get_Movement()->GetPathState()->position;
    const Vector3 a4{body.x, body.y, body.z + 0.001f};
    const Vector3 alerp[3] = {Vector3::Lerp(a0, a4, 0.25f), Vector3::Lerp(a0, a4, 0.5f), Vector3::Lerp(a0, a4, 0.75f)};
    // A steeper arc than the splash shell's: the middle is lifted by 0.7 but the quarter points by
    // half of that.
    const Vector3 areaArc[5] = {a0, {alerp[0].x, alerp[0].y + 0.35f, alerp[0].z - 0.1f},
                                {alerp[1].x, alerp[1].y + 0.7f, alerp[1].z - 0.1f},
                                {alerp[2].x, alerp[2].y + 0.35f, alerp[2].z - 0.1f}, a4};
    for (int k = 0; k < 5; ++k)
        ExpectNear((*area->path)[k], areaArc[k], "area p" + std::to_string(k));
    EXPECT_FLOAT_EQ(area->get_transform()->get_localScale().x, 10.0f);
    EXPECT_FLOAT_EQ(area->get_Radius(), kRadius);
}

TEST_F(LobbedShellTest, TheLeadFollowsTheWaypointsAndGoesOnPastTheLast)
{
    // From (0, 0): 3 units to (3, 0), 4 more to (3, 4), then on along the direction (0, 1).
    struct Case
    {
        float lead;
        Vector3 want;
    };
    // The lead is used up leg by leg. With 5, the first leg takes 3 and the remaining 2 go up the
    // second, giving (3, 2). With 9.5, both legs take 7 and the last 2.5 run on along the
    // direction, giving (3, 6.5). Leads of 3 and 7 end exactly on a waypoint.
    for (const Case& c : {Case{0.0f, {0.0f, 0.0f, 0.0f}}, Case{1.5f, {1.5f, 0.0f, 0.0f}},
                          Case{3.0f, {3.0f, 0.0f, 0.0f}}, Case{5.0f, {3.0f, 2.0f, 0.0f}},
                          Case{7.0f, {3.0f, 4.0f, 0.0f}}, Case{9.5f, {3.0f, 6.5f, 0.0f}}})
    {
        const Ref<BaseEnemy> enemy = Walker({0.0f, 0.0f, 0.0f}, {{3.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f}},
                                            {0.0f, 1.0f, 0.0f});
        const Ref<AreaEffectProjectile> shell = MakeShell<AreaEffectProjectile>();
        shell->leadDistance = c.lead;
        // The target is set directly and the prediction called on its own, so no flight, ground
        // search or damage comes into it.
        shell->target = enemy;
        ExpectNear(shell->PredictLandingPoint(), {c.want.x, c.want.y, c.want.z + 0.001f},
                   "lead " + std::to_string(c.lead));
        // Each round adds an enemy, so the old one is deactivated and taken off the live list
        // before the next.
        enemy->Deactivate();
        enemies->RemoveLiveEnemy(enemy);
    }
}

TEST_F(LobbedShellTest, TheAreaSparesTheLargeAndTileBoundKindsAndTheSplashSparesType23)
{
    struct Case
    {
        int32_t type;
        bool burnt;
        bool splashed;
    };
    // Types 0, 5 and 22 suffer from both shells, 6, 7, 18 and 19 from the splash alone, and 23
    // from the burn alone.
    const std::vector<Case> cases = {{0, true, true},    {5, true, true},   {6, false, true}, {7, false, true},
                                     {18, false, true},  {19, false, true}, {22, true, true}, {23, true, false}};
    std::vector<Ref<BaseEnemy>> inside;
    // All stand on the same spot, 0.5 from the centre and well inside the radius, so any
    // difference in damage comes from the type.
    for (const Case& c : cases)
        inside.push_back(EnemyOfType(c.type, {0.5f, 0.0f, 0.0f}));

    // A landed area shell at the origin: one frame of its burn.
    const Ref<AreaEffectProjectile> area = MakeShell<AreaEffectProjectile>();
    // Out of reach at (9, 9), so it is not hit itself; its type still sets the burn rate that the
    // enemies inside are charged.
    const Ref<BaseEnemy> firedAt = EnemyOfType(5, {9.0f, 9.0f, 0.0f});
    Fire(area, firedAt);
    area->radius = kRadius;
    // Moved to the origin after firing, with HitTarget called by hand, so the blast is centred
    // there without the shell flying.
    area->get_transform()->set_position({0.0f, 0.0f, 0.0f});
    area->HitTarget();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(inside[i]->get_Health() < 1000.0f, cases[i].burnt) << "area, type " << cases[i].type;
        // Every enemy burns at the rate for the type it was fired at (20 a second for type 5).
        if (cases[i].burnt)
        {
            // Health falls by rate times frame time: in a frame of 1/60 s, 20 a second takes about
            // 0.33.
            EXPECT_NEAR(1000.0f - inside[i]->get_Health(), 20.0f * VelmoEngine::Time::get_deltaTime(), 1e-3f);
        }
    }

    // Health is restored so that the splash is measured alone. No frame runs in between, so the
    // landed area shell does not burn them again.
    for (const Ref<BaseEnemy>& e : inside)
        e->health = 1000.0f;
    const Ref<SplashProjectile> splash = MakeShell<SplashProjectile>();
    Fire(splash, firedAt);
    splash->get_transform()->set_position({0.0f, 0.0f, 0.0f});
    splash->HitTarget();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(inside[i]->get_Health() < 1000.0f, cases[i].splashed) << "splash, type " << cases[i].type;
    EXPECT_FALSE(Active(splash));
}

TEST_F(LobbedShellTest, TheSplashFallsOffWithDistanceAndStopsShortOfTheRadius)
{
    struct Case
    {
        float distance;
        float damage;
    };
    // A linear falloff from 1 at the centre to 0 at the radius, on 10 of damage.
    const std::vector<Case> cases = {{0.0f, 10.0f}, {0.5f, 7.5f}, {1.0f, 5.0f}, {1.5f, 2.5f}, {kRadius, 0.0f}};
    std::vector<Ref<BaseEnemy>> hit;
    for (const Case& c : cases)
        hit.push_back(EnemyOfType(0, {c.distance, 0.0f, 0.0f}));
    const Ref<SplashProjectile> splash = MakeShell<SplashProjectile>();
    splash->falloff = VelmoEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    Fire(splash, hit[0]);
    splash->get_transform()->set_position({0.0f, 0.0f, 0.0f});
    splash->HitTarget();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(1000.0f - hit[i]->get_Health(), cases[i].damage, 1e-3f) << cases[i].distance;
    // Zero damage alone would not tell an enemy outside the range from one inside it that was
    // charged nothing. The damage source does, as it is still unset.
    EXPECT_EQ(hit.back()->lastDamageSource, BaseEnemy::kNoDamageSource) << "at the radius: not in range";
    EXPECT_EQ(hit.front()->lastDamageSource, kShellTower);
}

TEST_F(LobbedShellTest, ASplashShellRidesItsArcToWhereTheTargetStoodAndSplashesThere)
{
    const Ref<BaseEnemy> enemy = EnemyOfType(0, {0.0f, 1.0f, 0.0f});
    // Noted before firing, since this is the place the shell must reach even after the target is
    // gone.
    const Vector3 aim = enemy->get_transform()->get_position();
    const Ref<SplashProjectile> splash = MakeShell<SplashProjectile>();
    Fire(splash, enemy);
    StepSeconds(0.2);
    EXPECT_TRUE(Active(splash));
    EXPECT_TRUE(Shown(splash));
    const Vector3 q = splash->get_transform()->get_rotation().get_eulerAngles();
    EXPECT_NEAR(q.x, SplashProjectile::kTilt, 1e-3f) << "tilted and facing its motion";
    EXPECT_NEAR(q.y, 180.0f, 1e-3f);
    // A target that dies on the way does not stop it: it splashes where the target stood.
    enemy->alive = false;
    // Half a unit from the aim point and within the radius, so its loss of health shows where the
    // splash took place.
    const Ref<BaseEnemy> bystander = EnemyOfType(0, {aim.x + 0.5f, aim.y, 0.0f});
    StepUntilParked(splash);
    EXPECT_TRUE(Parked(splash));
    EXPECT_FALSE(Shown(splash));
    EXPECT_LT(bystander->get_Health(), 1000.0f);
    // Parking the splash shell does not clear its effect index, unlike the area shell, which waits
    // for its effect to end before it parks.
    EXPECT_NE(splash->get_EffectIndex(), -1) << "the splash effect plays on";
    EXPECT_TRUE(effects->IsPlaying(20, splash->get_EffectIndex()));
}

TEST_F(LobbedShellTest, APauseHoldsTheSplashShellOnItsArc)
{
    const Ref<BaseEnemy> enemy = EnemyOfType(0, {2.0f, 1.0f, 0.0f});
    const Ref<SplashProjectile> splash = MakeShell<SplashProjectile>();
    Fire(splash, enemy);
    StepSeconds(0.3);
    // Pause and freeze have separate calls to stop and to go on, and both are tried on one flight.
    // The shell is under way for just 0.3 s and a few frames before the second stop, so it is
    // still in the air.
    for (bool freeze : {false, true})
    {
        freeze ? splash->OnFreezeStarted() : splash->Pause();
        const Vector3 held = splash->get_transform()->get_position();
        StepSeconds(0.5);
        ExpectNear(splash->get_transform()->get_position(), held, freeze ? "frozen" : "paused");
        freeze ? splash->OnFreezeEnded() : splash->Resume();
        Step(2);
        EXPECT_NE(splash->get_transform()->get_position().x, held.x);
    }
    StepUntilParked(splash);
    EXPECT_TRUE(Parked(splash));
}

TEST_F(LobbedShellTest, AnAreaShellLandsOnTheGroundBurnsForItsTimeAndParksWhenItsEffectEnds)
{
    // The ground has to exist before the shot, because the shell looks for it on firing and is
    // already attached to it in the check below.
    const Ref<VelmoEngine::GameObject> ground = MakeGround();
    const Ref<BaseEnemy> enemy = EnemyOfType(0, {-2.0f, 1.0f, 0.0f});
    const Ref<AreaEffectProjectile> area = MakeShell<AreaEffectProjectile>();
    area->leadDistance = 0.0f;
    Fire(area, enemy);
    EXPECT_EQ(area->get_transform()->get_parent().Get(), ground->get_transform().Get()) << "on the ground found";
    EXPECT_EQ(Errors(Game::CombatStrings::kShellNoGround), 0u);
    StepSeconds(0.1);
    // A pause during the flight: it lands all the same but does not burn until the resume.
    area->Pause();
    // Capped at 600 frames, so a shell that never lands fails the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 600 && !area->get_IsLanded(); ++i)
        Step();
    ASSERT_TRUE(area->get_IsLanded());
    EXPECT_FALSE(Shown(area));
    ASSERT_NE(area->get_EffectIndex(), -1);
    EXPECT_TRUE(effects->IsPlaying(19, area->get_EffectIndex()));
    // Created on the landed shell's own position after the impact, so nothing but the burn can
    // lower its health.
    const Ref<BaseEnemy> standing = EnemyOfType(0, area->get_transform()->get_position());
    Step(10);
    EXPECT_FLOAT_EQ(standing->get_Health(), 1000.0f) << "paused: no burn";
    area->Resume();
    Step(10);
    EXPECT_LT(standing->get_Health(), 1000.0f);
    // The countdown ends the emission; the effect's end sends the shell home.
    StepSeconds(kAreaTime + 1.0);
    StepUntilParked(area, 3.0);
    // The shell goes home with its landed mark and its effect index cleared, so the next shot does
    // not start with the state of this one.
    EXPECT_TRUE(Parked(area));
    EXPECT_EQ(area->get_EffectIndex(), -1);
    EXPECT_FALSE(area->get_IsLanded());
}

TEST_F(LobbedShellTest, NoGroundBelowTheLandingPointIsLoggedAndTheShellStaysDetached)
{
    const Ref<BaseEnemy> enemy = EnemyOfType(0, {-2.0f, 1.0f, 0.0f});
    const Ref<AreaEffectProjectile> area = MakeShell<AreaEffectProjectile>();
    // No ground was made in this test, so the search on firing fails and is logged a single time.
    Fire(area, enemy);
    EXPECT_EQ(Errors(Game::CombatStrings::kShellNoGround), 1u);
    EXPECT_FALSE(area->get_transform()->get_parent());
    // With no ground to hold it, the effect goes under the parent of the target's transform.
    EXPECT_EQ(area->effectParent.Get(), enemy->get_transform()->get_parent().Get());
}

TEST_F(LobbedShellTest, AnAreaShellWhoseTowerIsSoldStillLandsBurnsAndParksUnderIt)
{
    MakeGround();
    const Ref<BaseEnemy> enemy = EnemyOfType(0, {-2.0f, 1.0f, 0.0f});
    const Ref<AreaEffectProjectile> area = MakeShell<AreaEffectProjectile>();
    Fire(area, enemy);
    // One frame in flight, so that the tower goes while its shell is already on the way.
    Step();
    tower->Remove(false);
    for (int i = 0; i < 600 && !area->get_IsLanded(); ++i)
        Step();
    EXPECT_TRUE(area->get_IsLanded());
    StepSeconds(kAreaTime + 1.0);
    StepUntilParked(area, 3.0);
    // Being sold must not cut off the shell's way home: it still parks under the tower after
    // burning out.
    EXPECT_TRUE(Parked(area));
}

} // namespace
