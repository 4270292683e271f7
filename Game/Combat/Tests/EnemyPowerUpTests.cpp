// The power-ups acting on enemies: the tile spin's strike clock (with and without victims
// at the start, a short duration), the chained strike through a pause and a level's completion, the freeze-all on
// enemies and on an empty level.
#include "Game/Combat/Tests/PowerUpTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/PowerUps/ChainStrikePowerUp.h"
#include "Game/Combat/PowerUps/FreezeAllPowerUp.h"
#include "Game/Combat/PowerUps/TileSpinPowerUp.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace enemy_power_up_tests {

using managed::Ref;
namespace ve = VelmoEngine;
namespace CS = Game::CombatStrings;

constexpr int32_t kSpinKind = 1;
constexpr int32_t kChainKind = 2;
constexpr int32_t kFreezeKind = 3;

// Sets up a second tile for the spin, a level of one enemy kind and a count of Finished calls. An
// enemy becomes a victim of the spin by being parented to the spun tile, so tests move enemies on
// or off it by changing the parent.
class EnemyPowerUpTest : public Game::Tests::PowerUpTest
{
protected:
    // Game seconds (the tile scene runs at half speed).
    void PlayFor(double seconds) { StepSeconds(seconds / GetTimeManager().GetTimeScale()); }

    void SetUp() override
    {
        PowerUpTest::SetUp();
        spun = MakeTile(2, 90.0f);
        spun->get_transform()->set_position({0.0f, 4.0f, 0.0f});
        Refresh(2);
        // Six pooled enemies cover the largest test here, which has five alive at once.
        UseKinds({{1, 0, 6, ""}});
        UseEnemyData(TwoKindsData());
        PrepareLevel({1});
        // Dropped so that the checks for the short-duration warning see only what the test itself
        // caused.
        log.Clear();
    }

    // Counts the power-up's Finished.
    template <class T>
    Ref<T> Watched(Ref<T> powerUp)
    {
        // The handler stays attached, so a power-up activated more than once adds to the same
        // count; the freeze test sets it back to 0 for that reason.
        powerUp->add_Finished(Game::BasePowerUp::Handler::FromCallable([this] { ++finished; }));
        return powerUp;
    }

    // An enemy from the gate, moved onto the spun tile when asked.
    Ref<Game::BaseEnemy> Walker(bool onSpunTile)
    {
        Ref<Game::BaseEnemy> enemy = Spawn(1);
        if (enemy && onSpunTile)
            enemy->get_transform()->set_parent(spun->get_transform());
        return enemy;
    }

    // Steps until seconds of game time have passed since the start, noting when each enemy's health reached 0
    // (-1: never), counted from the start; at (seconds) calls run once when their time has come.
    struct Timed
    {
        // The list of calls must be sorted by this time, because only the next one in line is
        // tested. A call runs before the first step that begins at or after it.
        double at;
        std::function<void()> run;
    };
    // Time is added up from the frame deltas and must go on during a game pause: the pause tests
    // resume from a call run by this loop and expect later strikes. A strike is noted after the
    // step in which it happened, so a time can be about a frame late.
    std::vector<double> StrikeTimes(const std::vector<Ref<Game::BaseEnemy>>& victims, double seconds,
                                    std::vector<Timed> calls = {})
    {
        std::vector<double> times(victims.size(), -1.0);
        double now = 0.0;
        size_t next = 0;
        while (now < seconds)
        {
            // A loop rather than a single test, so several calls due in the same frame all run
            // before the step.
            while (next < calls.size() && calls[next].at <= now)
                calls[next++].run();
            Step();
            now += ve::Time::get_deltaTime();
            // The negative start value marks a victim not struck yet, so just the first frame at
            // zero health is recorded.
            for (size_t i = 0; i < victims.size(); ++i)
                if (times[i] < 0.0 && victims[i]->get_Health() <= 0.0f)
                    times[i] = now;
        }
        return times;
    }

    Ref<Game::TileSpinPowerUp> MakeSpin(float duration)
    {
        // A full turn brings the tile back to the rotation it started from, which the test of its
        // resting position depends on.
        return Watched(MakePowerUp<Game::TileSpinPowerUp>(
            kSpinKind, duration, [](const Ref<Game::TileSpinPowerUp>& p) { p->spinAngle = 360.0f; }));
    }

    Ref<Game::RotatingTile> spun;
    int32_t finished = 0;
};

// Within two frames of the expected time.
constexpr double kFrameSlack = 2.0 / 60.0 + 1e-6;

// ---- Tile spin ----

TEST_F(EnemyPowerUpTest, TheTileSpinStrikesItsVictimsAtEdgeTimePlusKIntervals)
{
    // Two edges of 0.66 s leave 2.0 s of the 3.32 s for strikes, a round 1 s for each of two
    // victims.
    Ref<Game::TileSpinPowerUp> spin = MakeSpin(3.32f);
    const Ref<Game::BaseEnemy> first = Walker(true);
    const Ref<Game::BaseEnemy> second = Walker(true);
    const Ref<Game::BaseEnemy> elsewhere = Walker(false);
    spin->Activate();
    ASSERT_TRUE(spin->IsActive());
    EXPECT_TRUE(first->get_IsWaiting());
    EXPECT_TRUE(second->get_IsWaiting());
    EXPECT_FALSE(elsewhere->get_IsWaiting());
    // (3.32 - 2 x 0.66) / 2 victims.
    EXPECT_FLOAT_EQ(spin->strikeInterval, 1.0f);

    // One more steps on at 3.0 s: too late for a strike, it waits until the end.
    const Ref<Game::BaseEnemy> tooLate = Walker(false);
    bool lateWaited = false;
    const std::vector<double> times =
        StrikeTimes({first, second, elsewhere, tooLate}, 3.5,
                    {{3.0, [&] { tooLate->get_transform()->set_parent(spun->get_transform()); }},
                     {3.2, [&] { lateWaited = tooLate->get_IsWaiting(); }}});
    // The strike clock starts at -0.66 and strikes after each full interval, so the hits fall at
    // 1.66 and 2.66 s, in the order the victims were spawned. The last one leaves the closing edge
    // of 0.66 s before the end at 3.32 s.
    EXPECT_NEAR(times[0], 0.66 + 1.0, kFrameSlack);
    EXPECT_NEAR(times[1], 0.66 + 2.0, kFrameSlack);
    EXPECT_LT(times[2], 0.0);
    EXPECT_LT(times[3], 0.0);
    // It stepped on at 3.0 s, after the last strike, and was seen waiting at 3.2 s. The end at
    // 3.32 s releases it unharmed, before the run stops at 3.5 s.
    EXPECT_TRUE(lateWaited);
    EXPECT_FALSE(tooLate->get_IsWaiting());
    EXPECT_FALSE(spin->IsActive());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(log.Contains(std::string(CS::kSpinShortDuration)));
}

TEST_F(EnemyPowerUpTest, WithoutVictimsTheTileSpinsTheWholeDurationAndStrikesNobody)
{
    Ref<Game::TileSpinPowerUp> spin = MakeSpin(2.0f);
    const Ref<Game::BaseEnemy> elsewhere = Walker(false);
    const float a0 = spun->get_transform()->get_rotation().get_eulerAngles().x;
    spin->Activate();
    // The whole span, never a division by zero.
    EXPECT_FLOAT_EQ(spin->strikeInterval, 2.0f - 2.0f * 0.66f);
    PlayFor(1.0);
    const ve::Quaternion midway = spun->get_transform()->get_rotation();
    // Two unit quaternions stand for the same rotation when their dot product is 1 or -1, hence
    // the absolute value. Below 0.99 the tile has clearly left its starting position.
    EXPECT_LT(std::fabs(ve::Quaternion::Dot(midway, ve::Quaternion::Euler(a0, 90.0f, -90.0f))), 0.99f);
    // Together with the first second this makes 2.1 s, just past the duration of 2.0 s.
    PlayFor(1.1);
    EXPECT_FALSE(spin->IsActive());
    EXPECT_GT(elsewhere->get_Health(), 0.0f);
}

TEST_F(EnemyPowerUpTest, TheSpunTileTurnsOnTheBoardsAxisAndEndsWhereItStarted)
{
    // A tile lying as the board's tiles do goes through (angle, 90, -90); one at rest otherwise (the identity of a
    // scene's tile) must land back on its own rotation, or the routes on it end turned and enemies walk off them.
    const ve::Quaternion rests[] = {ve::Quaternion::Euler(30.0f, 90.0f, -90.0f), ve::Quaternion::get_identity()};
    Ref<Game::TileSpinPowerUp> spin = MakeSpin(2.0f);
    for (const ve::Quaternion& rest : rests)
    {
        SCOPED_TRACE(rest.w);
        spun->get_transform()->set_rotation(rest);
        const float a0 = rest.get_eulerAngles().x;
        spin->Activate();
        // The argument is the angle to stand at, not a step to add. A quarter turn gives a dot
        // product of about 0.71 with the resting rotation, well under the 0.99 tested below.
        spin->SpinTile(a0 + 90.0f);
        const ve::Quaternion quarter = spun->get_transform()->get_rotation();
        EXPECT_LT(std::fabs(ve::Quaternion::Dot(quarter, rest)), 0.99f) << "it turns";
        // Only the first rest lies as (angle, 90, -90), so only there can the quarter turn be
        // compared with that form.
        if (&rest == &rests[0])
            EXPECT_NEAR(std::fabs(ve::Quaternion::Dot(quarter, ve::Quaternion::Euler(a0 + 90.0f, 90.0f, -90.0f))),
                        1.0f, 1e-4f);
        PlayFor(2.1);
        // The same power-up is activated again for the second rest, so it must have ended by here.
        EXPECT_FALSE(spin->IsActive());
        EXPECT_NEAR(std::fabs(ve::Quaternion::Dot(spun->get_transform()->get_rotation(), rest)), 1.0f, 1e-4f);
    }
}

TEST_F(EnemyPowerUpTest, ALaterArrivalWaitsAndIsStruckAtTheWholeSpansSpacing)
{
    Ref<Game::TileSpinPowerUp> spin = MakeSpin(2.0f);
    const Ref<Game::BaseEnemy> late = Walker(false);
    spin->Activate();
    EXPECT_FALSE(late->get_IsWaiting());
    // Onto the tile at 0.1 s: from then on the clock runs from -edgeTime to the interval of 0.68 s.
    const std::vector<double> times = StrikeTimes(
        {late}, 2.1, {{0.1, [&] { late->get_transform()->set_parent(spun->get_transform()); }}});
    // Arrival at 0.1 s plus the edge of 0.66 s plus the interval of 0.68 s gives 1.44 s. The slack
    // is doubled because the arrival itself also falls on a frame.
    EXPECT_NEAR(times[0], 0.1 + 0.66 + 0.68, 2.0 * kFrameSlack);
    EXPECT_FALSE(spin->IsActive());
}

TEST_F(EnemyPowerUpTest, AGamePauseHoldsTheSpinAndItsStrikes)
{
    Ref<Game::TileSpinPowerUp> spin = MakeSpin(3.32f);
    const Ref<Game::BaseEnemy> first = Walker(true);
    const Ref<Game::BaseEnemy> second = Walker(true);
    spin->Activate();
    // One timed call writes this and a later one reads it. Both run inside the pause, so the
    // comparison covers 0.8 s of a tile that should not move.
    ve::Quaternion held;
    bool stillDuringPause = false;
    // Paused from 1.0 s to 2.0 s: both strikes and the end come a second later.
    const std::vector<double> times =
        StrikeTimes({first, second}, 4.5,
                    {{1.0, [&] { gm->Pause(); }},
                     {1.1, [&] { held = spun->get_transform()->get_rotation(); }},
                     {1.9,
                      [&] {
                          stillDuringPause =
                              std::fabs(ve::Quaternion::Dot(spun->get_transform()->get_rotation(), held)) > 1.0f - 1e-6f;
                      }},
                     {2.0, [&] { gm->Resume(); }},
                     {4.0, [&] { EXPECT_TRUE(spin->IsActive()); }}});
    EXPECT_TRUE(stillDuringPause);
    // The unpaused times of 1.66 and 2.66 s, each moved by the paused second. The end moves from
    // 3.32 to 4.32 s, so the spin is still active at 4.0 s and over by 4.5 s.
    EXPECT_NEAR(times[0], 2.66, kFrameSlack);
    EXPECT_NEAR(times[1], 3.66, kFrameSlack);
    EXPECT_FALSE(spin->IsActive());
    EXPECT_EQ(finished, 1);
}

TEST_F(EnemyPowerUpTest, AShortTileSpinWarnsAndStrikesFromTheStart)
{
    Ref<Game::TileSpinPowerUp> spin = MakeSpin(1.2f);
    const Ref<Game::BaseEnemy> first = Walker(true);
    const Ref<Game::BaseEnemy> second = Walker(true);
    const Ref<Game::BaseEnemy> third = Walker(true);
    spin->Activate();
    EXPECT_TRUE(log.Contains(std::string(CS::kSpinShortDuration)));
    // The two edges need 1.32 s, more than the 1.2 s there are, so the whole duration is shared
    // out instead: 1.2 / 3 = 0.4 s, with no edge before the first strike.
    EXPECT_FLOAT_EQ(spin->strikeInterval, 0.4f);
    const std::vector<double> times = StrikeTimes({first, second, third}, 1.3);
    EXPECT_NEAR(times[0], 0.4, kFrameSlack);
    EXPECT_NEAR(times[1], 0.8, kFrameSlack);
}

TEST_F(EnemyPowerUpTest, ALevelCompletionStopsTheSpinAndFreesItsEffectWithoutFinished)
{
    Ref<Game::TileSpinPowerUp> spin = MakeSpin(3.32f);
    const Ref<Game::BaseEnemy> first = Walker(true);
    spin->Activate();
    // Copied now because completion sets the field to -1, and the release check below needs the
    // old index.
    const int32_t effect = spin->effectIndex;
    EXPECT_NE(effect, -1);
    EXPECT_TRUE(effects->IsPlaying(11, effect));
    PlayFor(0.5);
    gm->CompleteLevel();
    EXPECT_FALSE(spin->IsActive());
    EXPECT_EQ(spin->effectIndex, -1);
    EXPECT_TRUE(effects->IsReleased(11, effect));
    const ve::Quaternion held = spun->get_transform()->get_rotation();
    PlayFor(1.0);
    // The tile stays at the angle it had when the level was completed; it is neither turned on nor
    // put back.
    EXPECT_NEAR(std::fabs(ve::Quaternion::Dot(spun->get_transform()->get_rotation(), held)), 1.0f, 1e-5f);
    // Being stopped by a completed level is not a normal end, so Finished must not be raised.
    EXPECT_EQ(finished, 0);
}

// ---- Chained strike ----

class ChainStrikeTest : public EnemyPowerUpTest
{
protected:
    Ref<Game::ChainStrikePowerUp> MakeChain()
    {
        // Created before the power-up, since the setup callback below reads this member.
        source = MakeGameObject("StrikeSource");
        source->get_transform()->set_position({0.0f, 5.0f, 0.0f});
        return Watched(
            MakePowerUp<Game::ChainStrikePowerUp>(kChainKind, 0.0f, [this](const Ref<Game::ChainStrikePowerUp>& p) {
                // The duration passed in is 0, yet the finished power-up reports 2.66 s: these 2 s
                // of strikes plus a lead of 0.66 s.
                p->strikeTime = 2.0f;
                p->strikeSource = source;
            }));
    }
    Ref<ve::GameObject> source;
};

TEST_F(ChainStrikeTest, ThePresentEnemiesAreStruckInTurnAndAPauseDelaysTheRest)
{
    Ref<Game::ChainStrikePowerUp> chain = MakeChain();
    EXPECT_FLOAT_EQ(chain->duration, 2.66f);
    EXPECT_TRUE(chain->stageTimer);
    EXPECT_NE(chain->stageTimer, chain->durationTimer);
    std::vector<Ref<Game::BaseEnemy>> victims;
    for (int i = 0; i < 4; ++i)
        victims.push_back(Walker(false));
    chain->Activate();
    // 2 s of strikes shared by the four enemies present. The number is fixed at activation, so the
    // one spawned afterwards changes neither the spacing nor the list of victims.
    EXPECT_FLOAT_EQ(chain->strikeInterval, 0.5f);
    EXPECT_NE(chain->beamEffect, -1);
    // Spawned after the start: spared.
    const Ref<Game::BaseEnemy> late = Walker(false);
    victims.push_back(late);

    // Paused for one second from 1.0 s: the strikes due at 1.16, 1.66 and 2.16 s come a second later.
    const std::vector<double> times =
        StrikeTimes(victims, 4.0, {{1.0, [&] { gm->Pause(); }}, {2.0, [&] { gm->Resume(); }}});
    // The first strike comes before the pause and keeps its time; the other three are moved by one
    // second. The end moves from 2.66 to 3.66 s, inside the 4 s played.
    EXPECT_NEAR(times[0], 0.66, kFrameSlack);
    EXPECT_NEAR(times[1], 2.16, kFrameSlack);
    EXPECT_NEAR(times[2], 2.66, kFrameSlack);
    EXPECT_NEAR(times[3], 3.16, kFrameSlack);
    EXPECT_LT(times[4], 0.0);
    EXPECT_FALSE(chain->IsActive());
    EXPECT_EQ(finished, 1);
}

TEST_F(ChainStrikeTest, ALevelCompletionStopsTheStrikesAndFreesBothEffectsWithoutFinished)
{
    Ref<Game::ChainStrikePowerUp> chain = MakeChain();
    std::vector<Ref<Game::BaseEnemy>> victims;
    for (int i = 0; i < 3; ++i)
        victims.push_back(Walker(false));
    chain->Activate();
    // Three victims give a spacing of about 0.67 s, with strikes at 0.66 and about 1.33 s. At 0.8
    // s exactly one has landed and both effects are in use.
    PlayFor(0.8);
    const int32_t beam = chain->beamEffect;
    const int32_t impact = chain->impactEffect;
    ASSERT_NE(beam, -1);
    ASSERT_NE(impact, -1);
    EXPECT_LE(victims[0]->get_Health(), 0.0f);
    gm->CompleteLevel();
    EXPECT_FALSE(chain->IsActive());
    EXPECT_EQ(chain->beamEffect, -1);
    EXPECT_EQ(chain->impactEffect, -1);
    EXPECT_TRUE(effects->IsReleased(7, beam));
    EXPECT_TRUE(effects->IsReleased(8, impact));
    EXPECT_FALSE(chain->stageTimer->get_IsRunning());
    // Longer than the whole 2.66 s, so a strike left pending after the completion would show up in
    // the health of the other two.
    PlayFor(3.0);
    EXPECT_GT(victims[1]->get_Health(), 0.0f);
    EXPECT_GT(victims[2]->get_Health(), 0.0f);
    EXPECT_EQ(finished, 0);
}

TEST_F(ChainStrikeTest, WithNobodyPresentItStrikesNothingAndRunsItsDuration)
{
    Ref<Game::ChainStrikePowerUp> chain = MakeChain();
    chain->Activate();
    // With nobody to strike the interval is 0, where the tile spin keeps its whole span. The
    // power-up still runs its 2.66 s and raises Finished once.
    EXPECT_FLOAT_EQ(chain->strikeInterval, 0.0f);
    PlayFor(2.7);
    EXPECT_FALSE(chain->IsActive());
    EXPECT_EQ(finished, 1);
}

// ---- Freeze-all ----

TEST_F(EnemyPowerUpTest, FreezeAllFreezesEveryEnemyAndOnAnEmptyLevelStillPlaysAndRuns)
{
    Ref<Game::FreezeAllPowerUp> freeze = Watched(MakePowerUp<Game::FreezeAllPowerUp>(kFreezeKind, 3.0f));
    // The same power-up runs twice, first on two enemies and then on none, so the second pass also
    // covers activating it again.
    for (const int enemyCount : {2, 0})
    {
        SCOPED_TRACE(enemyCount);
        finished = 0;
            std::vector<Ref<Game::BaseEnemy>> present;
        for (int i = 0; i < enemyCount; ++i)
            present.push_back(Walker(false));
        freeze->Activate();
        ASSERT_TRUE(freeze->IsActive());
        const int32_t effect = freeze->effectIndex;
        ASSERT_NE(effect, -1);
        EXPECT_TRUE(effects->IsPlaying(5, effect));
        for (const Ref<Game::BaseEnemy>& enemy : present)
        {
            // Either state will do: the enemy may still be in the transition or already through
            // it.
            EXPECT_TRUE(enemy->get_IsFreezing() || enemy->get_IsFrozen());
            EXPECT_FLOAT_EQ(enemy->freezeDuration, 3.0f);
            EXPECT_FLOAT_EQ(enemy->freezeTweenTime, 2.0f);
        }
        // At 2.0 s the freeze must still run; the next 1.1 s bring the total to 3.1 s, just past
        // its 3 s.
        PlayFor(2.0);
        EXPECT_TRUE(freeze->IsActive());
        PlayFor(1.1);
        EXPECT_FALSE(freeze->IsActive());
        EXPECT_EQ(freeze->effectIndex, -1);
        EXPECT_EQ(finished, 1);
        // The enemies are killed so that the second pass starts with an empty level.
        for (const Ref<Game::BaseEnemy>& enemy : present)
            enemy->Die(false);
    }
}

} // namespace enemy_power_up_tests
