/*
 * Flies the two shells that track a moving target, the plain homing one and the burning one,
 * against enemies that stay where a test puts them. Each test makes a shell, fires it at such an
 * enemy and then drives it by hand or by frames, reading its progress, roll, effect index and the
 * enemy's health. A flight ends in a hit, in a vanish after a freeze, or in a return to the tower.
 * Tests that loop over cases share one tower and tile, so each case puts back what it changed
 * before the next begins.
 */
#include "Game/Combat/Tests/ShellTestSupport.h"

#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Projectiles/DamageOverTimeProjectile.h"
#include "Game/Combat/Projectiles/HomingProjectile.h"
#include "Game/Combat/Projectiles/SplashProjectile.h"


#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Game::BaseEnemy;
using Game::DamageOverTimeProjectile;
using Game::HomingProjectile;
using Game::Projectile;
using managed::Ref;
using VelmoEngine::Vector3;

class HomingShellTest : public Game::Tests::ShellTest
{
protected:
    // An enemy of the type standing still on the tile (or off it): its route ends where it stands.
    Ref<BaseEnemy> Standing(int32_t type, Vector3 at, bool onTowerTile = true)
    {
        // The parent is set before the position, so the enemy ends at the world place asked for
        // whatever the tile's own transform is. Speed 0 leaves the test as the only thing that
        // moves it.
        const Ref<BaseEnemy> enemy = EnemyOfType(type, at);
        enemy->get_transform()->set_parent(onTowerTile ? tile->get_transform() : nullptr);
        enemy->get_transform()->set_position(at);
        enemy->get_Movement()->speed = 0.0f;
        return enemy;
    }

    static float Roll(const Ref<Projectile>& shell)
    {
        // Euler angles run from 0 to 360, so a slight clockwise tilt reads as nearly a full turn.
        // Folding the upper half down gives a signed roll: 350 becomes -10, and 359.9995 becomes
        // -0.0005, which still counts as no roll in a check around 0.
        float z = shell->get_transform()->get_rotation().get_eulerAngles().z;
        return z > 180.0f ? z - 360.0f : z;
    }

    template <class T>
    static float ProgressOf(const Ref<T>& shell)
    {
        return shell->get_Progress();
    }
};

TEST_F(HomingShellTest, BothCurvesAreRebuiltFromTheTowerToTheTargetEveryFrame)
{
    const Ref<BaseEnemy> enemy = Standing(0, {2.0f, -1.0f, 0.0f});
    const Vector3 t = towerObject->get_transform()->get_position();
    struct Case
    {
        bool burning;
        // The curve starts this far above the tower. The three inner points lie at the fractions
        // in at along the straight line from start to end, each raised by its lift and brought 0.1
        // nearer in z. For the homing shell the middle point is thus halfway along and 1.0 higher.
        float startLift;
        float at[3];
        float lift[3];
    };
    for (const Case& c : {Case{false, 0.25f, {0.25f, 0.5f, 0.75f}, {0.5f, 1.0f, 0.5f}},
                          Case{true, 0.1f, {0.2f, 0.5f, 0.8f}, {0.35f, 0.7f, 0.35f}}})
    {
        Ref<Projectile> shell;
        Ref<HomingProjectile::PathArray> path;
        if (c.burning)
        {
            const Ref<DamageOverTimeProjectile> dot = MakeShell<DamageOverTimeProjectile>();
            shell = dot;
            Fire(shell, enemy);
            // The target moves: the end follows its place (y + 0.1).
            enemy->get_transform()->set_position({1.0f, 2.0f, 0.0f});
            // Called directly rather than through a frame, so the points can be compared while the
            // target is exactly where it was just put. The path is fetched afterwards, which holds
            // even if the call replaces the array.
            dot->BuildPath();
            path = dot->path;
        }
        else
        {
            const Ref<HomingProjectile> homing = MakeShell<HomingProjectile>();
            shell = homing;
            Fire(shell, enemy);
            enemy->get_transform()->set_position({1.0f, 2.0f, 0.0f});
            homing->BuildPath();
            path = homing->path;
        }
        const Vector3 p0{t.x, t.y + c.startLift, t.z};
        // The two shells aim differently: the burning one at the enemy's position plus 0.1 in y,
        // the homing one at the point the enemy itself reports as its target position.
        Vector3 p4 = c.burning ? enemy->get_transform()->get_position() : enemy->GetTargetPosition();
        if (c.burning)
            p4.y += 0.1f;
        ExpectNear((*path)[0], p0, "p0");
        for (int k = 0; k < 3; ++k)
        {
            const Vector3 l = Vector3::Lerp(p0, p4, c.at[k]);
            ExpectNear((*path)[k + 1], {l.x, l.y + c.lift[k], l.z - 0.1f},
                       (c.burning ? "burning p" : "homing p") + std::to_string(k + 1));
        }
        ExpectNear((*path)[4], p4, "p4");
        shell->ReturnToTower();
        enemy->get_transform()->set_position({2.0f, -1.0f, 0.0f});
    }
}

TEST_F(HomingShellTest, AHomingShellFollowsAMovingTargetFacesItsMotionFrom30PercentAndHitsAtTheEnd)
{
    const Ref<BaseEnemy> enemy = Standing(0, {2.0f, 1.0f, 0.0f});
    const Ref<HomingProjectile> shell = MakeShell<HomingProjectile>();
    Fire(shell, enemy, 2.0f);
    EXPECT_NEAR(Roll(shell), 0.0f, 1e-3f);
    float last = 0.0f;
    bool turned = false;
    // The cap of 600 frames turns a shell that never arrives into a failed check below instead of
    // an endless loop.
    for (int i = 0; i < 600 && shell->get_Progress() < 1.0f; ++i)
    {
        // The target walks sideways all the while.
        enemy->get_transform()->set_position({2.0f + 0.01f * static_cast<float>(i), 1.0f, 0.0f});
        Step();
        ASSERT_GE(shell->get_Progress(), last);
        last = shell->get_Progress();
        // Below the threshold each frame must show no roll. Past it a single tilted frame is
        // enough, since the curve may be level at some moments; the arrival frame is left out.
        if (last < HomingProjectile::kFacingFrom)
            EXPECT_NEAR(Roll(shell), 0.0f, 1e-3f) << "not before 30% of the curve, at " << last;
        else if (last < 1.0f)
            turned = turned || std::fabs(Roll(shell)) > 1e-3f;
    }
    EXPECT_TRUE(turned);
    EXPECT_GE(shell->get_Progress(), 1.0f);
    EXPECT_EQ(enemy->lastDamageSource, kShellTower);
    EXPECT_FLOAT_EQ(enemy->get_Health(), 990.0f);
    // The impact plays where the target's aim point was; the shell waits for it, hidden.
    EXPECT_FALSE(Shown(shell));
    // An index of -1 means no effect is held. The check is fatal because the index is used for the
    // lookup on the next line.
    ASSERT_NE(shell->get_EffectIndex(), -1);
    EXPECT_TRUE(effects->IsPlaying(HomingProjectile::kImpactEffect, shell->get_EffectIndex()));
    StepUntilParked(shell, 12.0);
    EXPECT_TRUE(Parked(shell));
    EXPECT_EQ(shell->get_EffectIndex(), -1);
    EXPECT_FLOAT_EQ(enemy->get_Health(), 990.0f) << "one hit";
}

TEST_F(HomingShellTest, ATargetThatDiesInFlightIsStillFollowedAndHitWithoutEffect)
{
    const Ref<BaseEnemy> enemy = Standing(0, {0.0f, 1.0f, 0.0f});
    const Ref<HomingProjectile> shell = MakeShell<HomingProjectile>();
    Fire(shell, enemy);
    Step(2);
    // Only the flag is flipped, so the health is still 1000 and the last check can tell whether
    // the arriving shell took anything from it.
    enemy->alive = false;
    Step();
    EXPECT_TRUE(Active(shell)) << "no return for a dead target";
    for (int i = 0; i < 600 && shell->get_Progress() < 1.0f; ++i)
        Step();
    EXPECT_GE(shell->get_Progress(), 1.0f);
    EXPECT_FLOAT_EQ(enemy->get_Health(), 1000.0f);
}

TEST_F(HomingShellTest, AFreezeEndVanishesTheShellWhenATurnCutItsFlightOffElseItFliesOn)
{
    struct Case
    {
        bool burning;
        bool sameTile;   // the target on the tower's tile
        bool turned;     // the tile turned during the freeze
        bool vanishes;
    };
    // All eight combinations are listed. The expected outcome equals turned in each row, so
    // whether the target shares the tower's tile must make no difference.
    for (const Case& c : {Case{false, true, true, true}, Case{false, true, false, false},
                          Case{false, false, true, true}, Case{false, false, false, false},
                          Case{true, true, true, true}, Case{true, true, false, false},
                          Case{true, false, true, true}, Case{true, false, false, false}})
    {
        const std::string what = std::string(c.burning ? "burning" : "homing") + (c.sameTile ? ", same tile" : "") +
                                 (c.turned ? ", turned" : "");
        // The tile is shared by the cases and the one before may have left the flag set, so it is
        // cleared before the shell is fired.
        tile->changed = false;
        const Ref<BaseEnemy> enemy = Standing(0, {1.0f, 1.0f, 0.0f}, c.sameTile);
        Ref<Projectile> shell = c.burning ? Ref<Projectile>(MakeShell<DamageOverTimeProjectile>())
                                          : Ref<Projectile>(MakeShell<HomingProjectile>());
        Fire(shell, enemy, 1.0f);
        Step(3);
        shell->OnFreezeStarted();
        const Vector3 held = shell->get_transform()->get_position();
        Step(5);
        ExpectNear(shell->get_transform()->get_position(), held, what + ": held by the freeze");
        // Set between the start and the end of the freeze, this flag alone stands for the turn;
        // neither the tile nor the target moves.
        tile->changed = c.turned;
        shell->OnFreezeEnded();
        const int32_t effectKind = c.burning ? DamageOverTimeProjectile::kVanishEffect : HomingProjectile::kImpactEffect;
        const int32_t index = c.burning ? managed::As<DamageOverTimeProjectile>(shell)->get_EffectIndex()
                                        : managed::As<HomingProjectile>(shell)->get_EffectIndex();
        EXPECT_EQ(!Shown(shell), c.vanishes) << what;
        EXPECT_EQ(index != -1, c.vanishes) << what;
        if (c.vanishes)
        {
            EXPECT_TRUE(effects->IsPlaying(effectKind, index)) << what;
            StepUntilParked(shell, 12.0);
            EXPECT_TRUE(Parked(shell)) << what << ": home when the effect ends";
        }
        else
        {
            Step(2);
            EXPECT_NE(shell->get_transform()->get_position().x, held.x) << what << ": flies on from where it stood";
            shell->ReturnToTower();
        }
        EXPECT_FLOAT_EQ(enemy->get_Health(), 1000.0f) << what << ": no damage";
        EXPECT_FALSE(enemy->burning) << what;
        // Empties the tower's list so that no shell of this case is still counted as in flight
        // during the next.
        tower->get_ProjectilesInFlight()->Clear();
    }
}

TEST_F(HomingShellTest, TheBurningShellSetsItsTargetAlightAndChillsItForTheStatusDuration)
{
    const Ref<BaseEnemy> enemy = Standing(5, {0.0f, 1.0f, 0.0f});
    const Ref<DamageOverTimeProjectile> shell = MakeShell<DamageOverTimeProjectile>();
    Fire(shell, enemy);
    // This shell goes inactive on its hit, with no effect to wait for, so the loop watches
    // activity instead of progress.
    for (int i = 0; i < 600 && Active(shell); ++i)
        Step();
    EXPECT_TRUE(Parked(shell)) << "home at once, no effect";
    EXPECT_EQ(shell->get_EffectIndex(), -1);
    EXPECT_TRUE(enemy->burning);
    EXPECT_FLOAT_EQ(enemy->burnDamagePerSecond, 20.0f) << "the rate for its type";
    // The tolerance leaves room for the little time that may run off the timer between the hit and
    // this check.
    EXPECT_NEAR(enemy->dotTimer->get_RemainingTime(), 3.0f, 0.05f);
    EXPECT_TRUE(enemy->chillTimer->get_IsRunning());
}

} // namespace
