/*
 * Drives single enemies through their whole life on the combat fixture: the walk, damage, death,
 * timed effects, pauses and freezes, and their parking afterwards. Each test spawns from the level
 * that SetUp prepared, acts on the enemy or the manager directly, then steps frames and reads the
 * fields. Time is counted in frames of 1/60 s, so the step counts are chosen to fall just before
 * or after a countdown's end. Effects are followed by their instance number, where -1 means that
 * none is held.
 */
#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Screens/Hud/PanelController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using managed::Ref;
using Game::BaseEnemy;
using VelmoEngine::Vector3;

class EnemyBaseTest : public Game::Tests::CombatTest
{
protected:
    // The kinds and their data are in place before the level is prepared, and Spawn draws on that
    // level. The second number of a kind is its enemy type: a kill of kind 1 is reported as type
    // 0.
    void SetUp() override
    {
        CombatTest::SetUp();
        UseKinds({{1, 0, 3}, {2, 1, 3}});
        UseEnemyData(TwoKindsData());
        PrepareLevel({1, 2});
        log.Clear();
    }

    // Frames until the enemy has reached the goal (at most limit); -1 when it has not.
    int StepUntilGoal(const Ref<BaseEnemy>& enemy, int limit = 900)
    {
        // The flag is read before each step, so an enemy already at the goal gives 0, and one that
        // arrives in the very last step still gives -1. The default of 900 frames is 15 s.
        for (int frame = 0; frame < limit; ++frame)
        {
            if (enemy->reachedGoal)
                return frame;
            Step();
        }
        return -1;
    }

    // Instances of the kind now playing.
    int Playing(int32_t kind) const
    {
        int count = 0;
        for (int32_t i = 0; i < effects->GetInstanceCount(kind); ++i)
            count += effects->IsPlaying(kind, i) ? 1 : 0;
        return count;
    }

    // Frame length behind the step counts: 108 frames are 1.8 s.
    static constexpr float kFrame = 1.0f / 60.0f;
};

// Spawn, the gate route, tile 1's branch under the tile, then straight on to the goal.
TEST_F(EnemyBaseTest, WalksGateRouteThenTileBranchToTheGoal)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    ASSERT_TRUE(enemy);
    EXPECT_EQ(kGateStart.x, enemy->movement->get_transform()->get_position().x);
    // Latched, because the enemy hangs under the tile only for part of the walk and has left it
    // again by the time the loop ends.
    bool onTile = false;
    for (int frame = 0; frame < 900 && !enemy->reachedGoal; ++frame)
    {
        Step();
        onTile = onTile || enemy->get_transform()->get_parent() == tile->get_transform();
    }
    EXPECT_TRUE(onTile);
    ASSERT_TRUE(enemy->reachedGoal);
    // The z is dropped, so the distance is measured in the plane. The tolerance is 0.4 plus 4/60,
    // about 0.467.
    const Vector3 body = enemy->movement->get_transform()->get_position();
    EXPECT_LE(Vector3::Distance(Vector3(body.x, body.y, 0.0f), kGoal), 0.4f + 2.0f * 2.0f * kFrame);
    // Reaching the goal takes the enemy off the live list, before it is parked.
    EXPECT_EQ(0, enemies->liveEnemies->GetCount());
}

// The orb takes the kind's damage in lives 2.0 s after the goal is reached; the enemy is parked after that.
TEST_F(EnemyBaseTest, EscapeCostsLivesWhenTheOrbArrives)
{
    const int32_t before = lives->get_Lives();
    Ref<BaseEnemy> enemy = Spawn(1);
    ASSERT_GE(StepUntilGoal(enemy), 0);
    // 500 would kill an enemy of health 100 outright; after the goal is reached, damage no longer
    // counts.
    enemy->TakeDamage(500.0f, 1);
    EXPECT_FALSE(enemy->dead);
    Step(108);    // 1.8 s
    EXPECT_EQ(before, lives->get_Lives());
    Step(24);     // 2.2 s
    EXPECT_EQ(before - 1, lives->get_Lives());
    // Parked once its attached effects (the goal's burst) have ended.
    EXPECT_TRUE(enemy->finished);
    // The loop updates the particles itself, since the burst ends only when its particles have
    // died out. Until then goalFx holds its instance and the object stays active.
    for (int frame = 0; frame < 900 && enemy->get_gameObject()->get_activeSelf(); ++frame)
    {
        Step();
        Game::Tests::UpdateParticles();
    }
    EXPECT_EQ(-1, enemy->goalFx);
    EXPECT_FALSE(enemy->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(enemy->alive);
}

// Health 100 is taken down by 60 and then exactly 40. The third hit lands on a dead enemy and must
// neither pay nor raise anything, which the coin count of 5 and the three-entry event list both
// show.
TEST_F(EnemyBaseTest, KillPaysOnceRaisesTheDeathEventsInOrderAndParks)
{
    std::vector<std::string> events;
    enemies->add_EnemyKilled(Game::EnemyManager::Handler::FromCallable([&] { events.push_back("killed"); }));
    enemies->add_EnemyTypeKilled(Game::EnemyManager::TypeHandler::FromCallable(
        [&](int32_t type) { events.push_back("type " + std::to_string(type)); }));
    enemies->add_EnemyObjectKilled(Game::EnemyManager::ObjectHandler::FromCallable(
        [&](Ref<VelmoEngine::GameObject>) { events.push_back("object"); }));
    Ref<BaseEnemy> enemy = Spawn(1);
    Step();
    // Zeroed after the spawn, so that the 5 read below is this kill's reward alone.
    coins->SetCoins(0);
    enemy->TakeDamage(60.0f, 1);
    enemy->TakeDamage(40.0f, 1);    // exactly to 0: a kill
    EXPECT_TRUE(enemy->dead);
    EXPECT_EQ(0.0f, enemy->health);
    EXPECT_EQ(0.0f, enemy->healthBar->get_transform()->get_localScale().x);
    enemy->TakeDamage(40.0f, 1);
    EXPECT_EQ(5, coins->GetCoins());
    EXPECT_EQ((std::vector<std::string>{"killed", "type 0", "object"}), events);
    EXPECT_EQ(0, enemies->liveEnemies->GetCount());
    // The object outlives the kill while the death clip plays; only then is it switched off and
    // hung back under the manager.
    EXPECT_TRUE(enemy->get_gameObject()->get_activeSelf());
    Step(60);    // past max(death clip + 0.3, 0.66) s
    EXPECT_FALSE(enemy->get_gameObject()->get_activeSelf());
    EXPECT_EQ(enemies->get_transform(), enemy->get_transform()->get_parent());
}

// A hit of 5 is below the armour of 8 and does nothing. The overload with true goes past the
// armour: 50 - 5 = 45, and with the multiplier at 2 the same hit takes 10, leaving 35.
TEST_F(EnemyBaseTest, ArmourAndMultiplier)
{
    Ref<BaseEnemy> runner = Spawn(2);    // armour 8, health 50
    runner->TakeDamage(5.0f, 1);
    EXPECT_EQ(50.0f, runner->health);
    runner->TakeDamage(5.0f, true, 1);
    EXPECT_EQ(45.0f, runner->health);
    runner->BoostDamage(2.0f, 1.0f);
    runner->TakeDamage(5.0f, true, 1);
    EXPECT_EQ(35.0f, runner->health);
    EXPECT_EQ(1, runner->lastDamageSource);
}

// A second boost within the first only changes the multiplier; the first countdown ends both. Its looping effect
// is played once: a running one is kept, not played over and lost.
TEST_F(EnemyBaseTest, SecondBoostKeepsTheFirstCountdownAndEffect)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    enemy->BoostDamage(2.0f, 1.0f);
    const int32_t fx = enemy->boostFx;
    ASSERT_NE(-1, fx);
    Step(30);
    enemy->BoostDamage(3.0f, 1.0f);
    EXPECT_EQ(3.0f, enemy->damageMultiplier);
    EXPECT_EQ(fx, enemy->boostFx);
    EXPECT_EQ(1, Playing(30));
    // Now 66 frames, 1.1 s, after the first boost but only 0.6 s after the second. Had the second
    // restarted the countdown, the multiplier would still be 3.
    Step(36);
    EXPECT_EQ(1.0f, enemy->damageMultiplier);
    EXPECT_EQ(-1, enemy->boostFx);
    EXPECT_FALSE(Game::SFXManager::get_Instance()->IsPlaying(30, fx));
}

// The new factor replaces the old one while the effect instance stays the same. Both slows fall in
// one frame, so 66 steps, 1.1 s, outlast either.
TEST_F(EnemyBaseTest, SecondSlowKeepsItsEffect)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    enemy->Slow(0.5f, 1.0f);
    const int32_t fx = enemy->slowFx;
    ASSERT_NE(-1, fx);
    enemy->Slow(0.25f, 1.0f);
    EXPECT_EQ(fx, enemy->slowFx);
    EXPECT_EQ(0.25f, enemy->movement->slowFactor);
    EXPECT_EQ(1, Playing(29));
    Step(66);
    EXPECT_EQ(1.0f, enemy->movement->slowFactor);
    EXPECT_EQ(-1, enemy->slowFx);
}

// Burning at 60 a second takes health 100 to about 40 in 60 frames; the tolerance of 2 equals two
// frames' burn. Death has to stop the timer, and two further frames leave health at 0.
TEST_F(EnemyBaseTest, BurningStopsAtDeath)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    enemy->StartBurning(60.0f, 10.0f);
    Step(60);
    EXPECT_NEAR(40.0f, enemy->health, 2.0f);
    enemy->TakeDamage(100.0f, 1);
    EXPECT_TRUE(enemy->dead);
    EXPECT_FALSE(enemy->dotTimer->get_IsRunning());
    Step(2);
    EXPECT_EQ(0.0f, enemy->health);
}

TEST_F(EnemyBaseTest, NoRewardNoLabelNoCoinsButTheDeathIsReported)
{
    // Replaced after the level was prepared, and still used by the spawn below: the 20 damage
    // kills only because health is now 10 and not 100.
    UseEnemyData(R"({"enemies": {"kinds": [
        {"id": "1", "stats": [{"id": "a", "health": "10", "speed": "1", "reward": "0", "growth": "1", "damage": "1"}]},
        {"id": "2", "stats": [{"id": "a", "health": "10", "speed": "1", "reward": "0", "growth": "1", "damage": "1"}]}
        ]}})");
    int kills = 0;
    enemies->add_EnemyKilled(Game::EnemyManager::Handler::FromCallable([&] { ++kills; }));
    Ref<BaseEnemy> enemy = Spawn(1);
    coins->SetCoins(7);
    enemy->TakeDamage(20.0f, 1);
    EXPECT_EQ(7, coins->GetCoins());
    EXPECT_EQ(1, kills);
}

// Each death leaves the live list at once; a second removal of the same enemy changes nothing.
TEST_F(EnemyBaseTest, DeathsLeaveTheLiveListAtOnce)
{
    Ref<BaseEnemy> a = Spawn(1);
    Ref<BaseEnemy> b = Spawn(1);
    a->TakeDamage(500.0f, 1);
    EXPECT_EQ(1, enemies->liveEnemies->GetCount());
    b->TakeDamage(500.0f, 1);
    EXPECT_EQ(0, enemies->liveEnemies->GetCount());
    b->TakeDamage(500.0f, 1);
    enemies->RemoveLiveEnemy(b);
    EXPECT_EQ(0, enemies->liveEnemies->GetCount());
}

// The game's pause stops the countdowns; the resume restarts them and clears the freeze mark.
TEST_F(EnemyBaseTest, GamePauseStopsCountdownsUntilTheResume)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    enemy->BoostDamage(2.0f, 0.5f);
    enemies->OnGamePaused();
    EXPECT_TRUE(enemy->paused);
    const Vector3 at = enemy->movement->get_transform()->get_position();
    // One second, twice the boost's 0.5 s, yet the multiplier holds because the countdown stands
    // still.
    Step(60);
    EXPECT_EQ(2.0f, enemy->damageMultiplier);
    EXPECT_EQ(at.x, enemy->movement->get_transform()->get_position().x);
    EXPECT_TRUE(Game::SFXManager::get_Instance()->IsPaused(30, enemy->boostFx));
    // Set by hand, so that the check after the resume shows the mark being cleared.
    enemies->frozen = true;
    enemies->OnGameResumed();
    EXPECT_FALSE(enemies->frozen);
    EXPECT_FALSE(enemy->paused);
    Step(36);
    EXPECT_EQ(1.0f, enemy->damageMultiplier);
    EXPECT_GT(enemy->movement->get_transform()->get_position().x, at.x);
}

// Resuming with true leaves both the manager's mark and the enemy's pause as they are; only the
// call with false ends the freeze.
TEST_F(EnemyBaseTest, FreezeOfTheGameAndItsEnds)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    enemies->PauseEnemies();
    EXPECT_TRUE(enemies->frozen);
    EXPECT_TRUE(enemy->paused);
    enemies->ResumeEnemies(true);
    EXPECT_TRUE(enemies->frozen);
    EXPECT_TRUE(enemy->paused);
    enemies->ResumeEnemies(false);
    EXPECT_FALSE(enemies->frozen);
    EXPECT_FALSE(enemy->paused);
}

// A freeze's end while the hint panel 5 shows: the walk clip comes back paused, the freeze mark goes.
TEST_F(EnemyBaseTest, FreezeEndWhileTheHintPanelShows)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    Ref<Game::PanelController> panel = Make<Game::PanelController>("PanelController");
    panel->step = Game::TutorialStep::ShowContent;
    enemies->PauseEnemies();
    // Idle is playing and walk is noted as the clip to return to, so finding walk as the current
    // clip proves that it was restored.
    enemy->effectController->Play(managed::String::FromUtf8(Game::CombatStrings::kEnemyClipIdle));
    enemy->resumeClip = managed::String::FromUtf8(Game::CombatStrings::kEnemyClipWalk);
    enemies->ResumeEnemies(false);
    EXPECT_FALSE(enemies->frozen);
    EXPECT_EQ(Game::CombatStrings::kEnemyClipWalk, enemy->effectController->CurrentName()->ToUtf8());
    ASSERT_TRUE(enemy->effectController->current);
    EXPECT_TRUE(enemy->effectController->current->paused);
    EXPECT_TRUE(enemy->paused);
}

// The hold comes out as 0.2 s, neither of the two times passed in. The second call differs only in
// its flag and changes nothing while the first freeze lasts.
TEST_F(EnemyBaseTest, LargeGroupQuickFreezeHoldsShortly)
{
    UseKinds({{1, 8, 1}});
    UseEnemyData(R"({"enemies": {"kinds": [
        {"id": "1", "stats": [{"id": "a", "health": "10", "speed": "1", "reward": "0", "growth": "1", "damage": "1"}]}
        ]}})");
    PrepareLevel({1});
    Ref<BaseEnemy> enemy = Spawn(1);
    ASSERT_TRUE(enemy);
    enemy->Freeze(5.0f, 0.5f, false);
    EXPECT_EQ(0.2f, enemy->freezeDuration);
    enemy->Freeze(5.0f, 0.5f, true);    // frozen: ignored
    EXPECT_EQ(0.2f, enemy->freezeDuration);
}

// The second chill asks for divisor 4 but the 2 stays. The freeze then puts the divisor back to 1,
// and a chill given while frozenTimed is set does not take hold.
TEST_F(EnemyBaseTest, FreezeEndsAChillAndAChillDuringAFreezeIsIgnored)
{
    Ref<BaseEnemy> enemy = Spawn(1);
    enemy->Chill(2.0f, 3.0f);
    EXPECT_TRUE(enemy->get_IsChilled());
    EXPECT_EQ(2.0f, enemy->movement->chillDivisor);
    enemy->Chill(4.0f, 3.0f);    // extends only
    EXPECT_EQ(2.0f, enemy->movement->chillDivisor);
    enemy->Freeze(1.0f, 0.2f, false);
    EXPECT_FALSE(enemy->get_IsChilled());
    EXPECT_EQ(1.0f, enemy->movement->chillDivisor);
    EXPECT_TRUE(enemy->frozenTimed);
    enemy->Chill(2.0f, 3.0f);
    EXPECT_FALSE(enemy->get_IsChilled());
}

} // namespace
