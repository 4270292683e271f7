// The progress tracker on the real engine with the clock set through DateTime: stars by the lives kept, the
// calendar weeks and their slots, the first wins and the level-group challenge, what a lost level still records,
// the kill tiers, the single-category wins, the tap and flyer counters, kills during a power-up across levels,
// values outside the fixed tables, the stored dates' text, and the subscriptions to the game's events.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Board/SceneObjectManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Progress/AchievementManager.h"
#include "Game/Progress/ProgressTracker.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Device/PlayerPrefs.h"

#include "Platform/Managed/DateTime.h"

#include <string>
#include <vector>

namespace progress_tracker_tests {

using Game::ProgressTracker;
using managed::DateTime;
using managed::DateTimeKind;
using managed::Ref;
using managed::TimeSpan;
using VelmoEngine::PlayerPrefs;
namespace GS = Game::GameStrings;

// Wednesday 15 May 2024, noon, universal time.
const int64_t kWednesday = DateTime(2024, 5, 15, 12, 0, 0, DateTimeKind::Utc).get_Ticks();
// A tick is 100 nanoseconds, so a case such as 10 * kDay + 1 lies the smallest possible step
// beyond ten days.
constexpr int64_t kHour = TimeSpan::kTicksPerHour;
constexpr int64_t kDay = TimeSpan::kTicksPerDay;
// The number of tile layouts the fixture makes. The tracker sizes its first-win table by them, so
// levels 0 to 7 exist.
constexpr int32_t kLevels = 8;

Ref<managed::String> Text(std::string_view text)
{
    return managed::String::FromUtf8(text);
}
Ref<managed::String> Key(std::string_view prefix, int32_t index)
{
    return Text(std::string(prefix) + std::to_string(index));
}
// The fallback of -1 tells a key that was never written from one stored as 0. The lost-level test
// depends on that difference.
int32_t StoredInt(std::string_view key, int32_t fallback = -1)
{
    return PlayerPrefs::GetInt(Text(key), fallback);
}
// A key that does not exist reads as "(none)", so it cannot be confused with a stored "0" or an
// empty text.
std::string StoredText(const Ref<managed::String>& key)
{
    const Ref<managed::String> value = PlayerPrefs::GetString(key, Text("(none)"));
    return value ? value->ToUtf8() : std::string();
}
bool Unlocked(int32_t achievement)
{
    return Game::AchievementManager::IsUnlocked(achievement);
}

// The fixture builds the parts of the game the tracker listens to, with the clock fixed on a
// Wednesday, and leaves the tracker itself to each test. A test sets targets through MakeTracker,
// plays levels with BeginLevel and EndLevel or calls the tracker's handlers directly, and then
// reads the tracker's fields, the stored preferences and the unlocked achievements. Reload stands
// for a new session over the same preferences.
class ProgressTrackerTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        DateTime::SetClockForTests(kWednesday);

        Ref<VelmoEngine::GameObject> gameObject = MakeGameObject(std::string(GS::kGmObjectName));
        // The object stays inactive while its components are added, so that when the game manager
        // wakes the others are already beside it.
        gameObject->SetActive(false);
        game = Add<Game::GameManager>(gameObject);
        Add<VelmoEngine::AudioSource>(gameObject);
        Add<Game::CountdownTimer>(gameObject);
        rewards = Add<Game::RewardGiver>(gameObject);
        gameObject->SetActive(true);

        levels = Make<Game::LevelsManager>("LevelsManager");
        levels->levelIndex = 1;
        levels->levelData = managed::New<Game::LevelData>();
        // Ten starting lives are the whole against which the lives kept are measured: EndLevel(5)
        // is half of them.
        levels->levelData->startingLives = 10;
        lives = Make<Game::LivesController>("LivesController");
        lives->lives = 10;

        // One power-up of each kind, so the tracker's subscriptions find them.
        Ref<Game::PowerUpManager> powerUps = Game::PowerUpManager::get_Instance();
        for (int32_t kind = 0; kind < Game::kPowerUpKindCount; ++kind)
        {
            Ref<VelmoEngine::GameObject> holder = MakeGameObject("PowerUp" + std::to_string(kind));
            // Inactive until kind is set, so the power-up does not wake with a default kind.
            holder->SetActive(false);
            Ref<Game::BasePowerUp> powerUp = Add<Game::BasePowerUp>(holder);
            powerUp->kind = kind;
            holder->SetActive(true);
            powerUps->AddEntry(powerUp);
        }

        tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
        // The layouts have to be there before a tracker wakes, because it takes the number of
        // levels from them. Their tile arrays are empty, so by default a level has no tower slots.
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create(kLevels);
        for (int32_t level = 0; level < kLevels; ++level)
        {
            Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
            layout->tiles = Game::TileLayout::TileArray::Create(0);
            (*tiles->layouts)[level] = layout;
        }
        Step();
    }
    void TearDown() override
    {
        // The test clock is static and would otherwise stay fixed for the tests that follow.
        DateTime::ClearClockForTests();
        GameLevelTest::TearDown();
    }

    // A tracker as the scene makes it; configure runs before it wakes (scene data).
    template <class Configure>
    Ref<ProgressTracker> MakeTracker(Configure configure)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Progress");
        go->SetActive(false);
        Ref<ProgressTracker> made = Add<ProgressTracker>(go);
        configure(*made);
        go->SetActive(true);
        return made;
    }
    // The power-up of kind raises its start or its end.
    static void RaiseActivated(int32_t kind)
    {
        Game::PowerUpManager::get_Instance()->FindPowerUp(kind)->powerUp->Activated.Raise();
    }
    // Raises the event directly on the registered power-up, so a test can mark its end without
    // running the effect. A power-up of this kind must have been added, as SetUp does for each
    // kind.
    static void RaiseFinished(int32_t kind)
    {
        Game::PowerUpManager::get_Instance()->FindPowerUp(kind)->powerUp->Finished.Raise();
    }
    Ref<ProgressTracker> MakeTracker()
    {
        return MakeTracker([](ProgressTracker&) {});
    }
    // A new session: the old tracker goes, a new one loads what was stored.
    Ref<ProgressTracker> Reload(Ref<ProgressTracker>& old, void (*configure)(ProgressTracker&) = nullptr)
    {
        // Destroyed at once and not at the end of the frame, so the old tracker has stopped
        // listening before the new one starts; with both alive, one event would be counted twice.
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(old->get_gameObject()));
        // Clears the caller's own variable, which is passed by reference. The caller then assigns
        // the result, as in tracker = Reload(tracker).
        old = nullptr;
        // Settings made on the old tracker do not carry over, so a test that needs changed targets
        // has to pass configure again. Null keeps the defaults.
        return MakeTracker([configure](ProgressTracker& t) {
            if (configure)
                configure(t);
        });
    }

    // A level begun and completed through the game-state manager, as play runs them.
    void BeginLevel(int32_t levelIndex)
    {
        // The index is set before the level starts, so whatever runs at the start already sees the
        // right level.
        levels->levelIndex = levelIndex;
        // Going through the menu lets a level follow one that has just been completed.
        game->GoToMenu();
        game->StartLevel();
        game->BeginLevel();
        game->Resume();
    }
    void EndLevel(int32_t livesLeft)
    {
        // The lives are set before CompleteLevel because the result is worked out from the lives
        // left at that moment; 0 means the level was lost.
        lives->lives = livesLeft;
        game->CompleteLevel();
        ASSERT_TRUE(game->IsLevelComplete());
    }

    Ref<Game::GameManager> game;
    Ref<Game::RewardGiver> rewards;
    Ref<Game::LevelsManager> levels;
    Ref<Game::LivesController> lives;
    Ref<Game::RotatingTileManager> tiles;
};

TEST_F(ProgressTrackerTest, StarsFollowTheShareOfLivesKeptAndOnlyABetterWinRaisesTheTotal)
{
    struct Case
    {
        int32_t level, livesLeft, stars, total;
    };
    Ref<ProgressTracker> tracker = MakeTracker();
    for (const Case& c : {Case{0, 10, 3, 3}, Case{1, 5, 2, 5}, Case{2, 4, 1, 6},
                          Case{1, 4, 2, 6},    // fewer on a second win: nothing changes
                          Case{2, 10, 3, 8}})  // more: the total rises by the difference only
    {
        SCOPED_TRACE(c.level * 100 + c.livesLeft);
        BeginLevel(c.level);
        EndLevel(c.livesLeft);
        // The prefix followed by a level index holds that level's stars, while the bare prefix
        // holds the total over all levels.
        EXPECT_EQ(StoredInt(std::string(GS::kProgressStarPrefix) + std::to_string(c.level)), c.stars);
        // Traced: 3, then 3 + 2 = 5, then 5 + 1 = 6. Level 1 won again with four lives keeps its
        // two stars. Level 2 goes from one star to three, which adds 2 and gives 8.
        EXPECT_EQ(StoredInt(GS::kProgressStarPrefix), c.total);
        EXPECT_EQ(tracker->totalStars, static_cast<uint32_t>(c.total));
    }
    tracker = Reload(tracker);
    EXPECT_EQ(tracker->totalStars, 8u);
}

TEST_F(ProgressTrackerTest, WeeksAreCountedBackInWholeDaysBeyondTheDaysSinceSunday)
{
    struct Case
    {
        int64_t ago;
        int32_t week;
    };
    Ref<ProgressTracker> tracker = MakeTracker();
    // The expected weeks hold only for a Wednesday, three days after Sunday, so a change of
    // kWednesday must fail here first.
    ASSERT_EQ(DateTime(kWednesday, DateTimeKind::Utc).get_DayOfWeek(), managed::DayOfWeek::Wednesday);
    // On a Wednesday three days count as this week; the rest is taken in whole days, a started week counting.
    for (const Case& c : {Case{0, 0}, Case{2 * kDay, 0}, Case{3 * kDay, 0}, Case{3 * kDay + 23 * kHour, 0},
                          Case{4 * kDay, 1}, Case{10 * kDay, 1}, Case{10 * kDay + 1, 1}, Case{11 * kDay + 12 * kHour, 2},
                          Case{17 * kDay, 2}, Case{18 * kDay, 3}, Case{-5 * kDay, 0}})
    {
        SCOPED_TRACE(c.ago);
        // The age is cut to whole days, the three days since Sunday are taken off, and the rest is
        // divided by seven, rounding up. Eleven and a half days give 11 - 3 = 8, so week 2; ten
        // days and one tick still give 7, so week 1. A date five days ahead counts as this week.
        EXPECT_EQ(tracker->WeekIndex(DateTime(kWednesday - c.ago, DateTimeKind::Utc)), c.week);
    }
}

TEST_F(ProgressTrackerTest, TwoWeekSlotsFilledOverThreeWeeksUnlockTheWeeksAchievementAndOldDatesAreErased)
{
    // The same setting is passed to each later session, because the number of slots must be known
    // when the stored dates are loaded.
    const auto twoWeeks = [](ProgressTracker& t) { t.trackedWeeks = 2; };
    Ref<ProgressTracker> tracker = MakeTracker(twoWeeks);
    BeginLevel(0);
    EndLevel(0);  // lost: the week still counts
    const Ref<managed::String> entry0 = Key(GS::kProgressWeekPrefix, 0);
    EXPECT_EQ(StoredText(entry0), std::to_string(kWednesday));
    // One of the two slots is filled, which is not enough.
    EXPECT_FALSE(Unlocked(6));

    // The following week: the stored date falls into slot 1; this level's end fills slot 0.
    DateTime::SetClockForTests(kWednesday + 7 * kDay);
    tracker = Reload(tracker, twoWeeks);
    EXPECT_EQ((*tracker->weekSlots)[0], 0);
    // Seven days ago less the three since Sunday leaves four, which rounds up to week 1, so the
    // date lands in slot 1.
    EXPECT_EQ((*tracker->weekSlots)[1], kWednesday);
    BeginLevel(0);
    EndLevel(10);
    EXPECT_EQ(StoredText(entry0), std::to_string(kWednesday + 7 * kDay)) << "only entry 0 is ever written";
    // Slot 1 came from the store and slot 0 from this level's end; with both filled the
    // achievement unlocks.
    EXPECT_TRUE(Unlocked(6));

    // Two weeks on, the stored date is too old for two slots: erased at load.
    DateTime::SetClockForTests(kWednesday + 21 * kDay);
    tracker = Reload(tracker, twoWeeks);
    // The stored date is now fourteen days old: 14 - 3 = 11 days round up to week 2, and with two
    // slots only 0 and 1 exist.
    EXPECT_EQ(StoredText(entry0), GS::kProgressEmptyDate);
    EXPECT_EQ((*tracker->weekSlots)[0], 0);
    EXPECT_EQ((*tracker->weekSlots)[1], 0);
}

TEST_F(ProgressTrackerTest, ALostLevelKeepsItsCountersButRecordsNoStarsNoFirstWinAndRunsNoChecks)
{
    Ref<ProgressTracker> tracker = MakeTracker([](ProgressTracker& t) {
        // Both targets are set so low that one won level is enough, so if they stay locked after
        // the loss, the checks did not run.
        t.noTowerWinTarget = 1;
        t.levelRewardTarget = -1;  // reached by any reward
    });
    BeginLevel(1);
    tracker->OnEnemyTypeKilled(0);
    tracker->OnTowerBuiltOfKind(0);  // category 0 alone, but not on the first level
    tracker->CountRewindUse();
    EndLevel(0);
    EXPECT_EQ(StoredInt(std::string(GS::kProgressKillPrefix) + "0"), 1);
    EXPECT_EQ(StoredInt(std::string(GS::kProgressPowerUpPrefix) + "0"), 1);
    // Zero and not -1: the category's counter was written at the lost level's end, but without a
    // win in it.
    EXPECT_EQ(StoredInt(std::string(GS::kProgressCategoryPrefix) + "0"), 0);
    EXPECT_NE(StoredText(Key(GS::kProgressWeekPrefix, 0)), "(none)");
    // The fallback comes back, so the star key was not written at all, not even with zero.
    EXPECT_EQ(StoredInt(std::string(GS::kProgressStarPrefix) + "1"), -1);
    EXPECT_EQ(StoredText(Key(GS::kProgressFirstWinPrefix, 1)), "(none)");
    EXPECT_EQ(StoredInt(GS::kProgressNoTowerWinsKey), -1);
    EXPECT_FALSE(Unlocked(38));

    BeginLevel(1);
    // No tower is built this time. The one from the lost level does not count, since a new level
    // starts its tower count afresh.
    EndLevel(3);  // won without a tower: the checks run now
    EXPECT_EQ(StoredInt(GS::kProgressNoTowerWinsKey), 1);
    EXPECT_TRUE(Unlocked(33));
    EXPECT_TRUE(Unlocked(38));
}

TEST_F(ProgressTrackerTest, TheThreeKillTiersOfAFamilyAdvanceTogetherUntilEachIsUnlocked)
{
    Ref<ProgressTracker> tracker = MakeTracker([](ProgressTracker& t) {
        (*t.killFamilyTargets)[0] = 2;       // family 0, tier 0
        (*t.killFamilyTargets)[14] = 3;      // tier 1
        (*t.killFamilyTargets)[28] = 4;      // tier 2
        t.earlyKillTarget = 1000;
    });
    // The ids are read from the tracker's own table, where a tier's entries follow the previous
    // tier's after 14 places: family 0 sits at 0, 14 and 28.
    const int32_t tier0 = static_cast<int32_t>((*tracker->killSlotAchievement)[0]);
    const int32_t tier1 = static_cast<int32_t>((*tracker->killSlotAchievement)[14]);
    const int32_t tier2 = static_cast<int32_t>((*tracker->killSlotAchievement)[28]);
    struct KillStep
    {
        int32_t type;
        uint32_t progress0, progress1, progress2;
        bool unlocked0, unlocked1, unlocked2;
    };
    // Types 0 and 14 are both of family 0; type 40 belongs to none.
    for (const KillStep& s : {KillStep{0, 1, 1, 1, false, false, false}, KillStep{14, 2, 2, 2, true, false, false},
                              KillStep{40, 2, 2, 2, true, false, false}, KillStep{0, 2, 3, 3, true, true, false},
                              KillStep{0, 2, 3, 4, true, true, true}, KillStep{0, 2, 3, 4, true, true, true}})
    {
        SCOPED_TRACE(s.progress2);
        // One kill raises all three tiers until each reaches its own target. With targets 2, 3 and
        // 4, the second kill of the family completes tier 0, which then stays at 2, the third
        // completes tier 1 and the fourth tier 2. A further kill changes nothing, and neither does
        // type 40.
        tracker->OnEnemyTypeKilled(s.type);
        EXPECT_EQ((*tracker->killProgress)[0], s.progress0);
        EXPECT_EQ((*tracker->killProgress)[14], s.progress1);
        EXPECT_EQ((*tracker->killProgress)[28], s.progress2);
        EXPECT_EQ(Unlocked(tier0), s.unlocked0);
        EXPECT_EQ(Unlocked(tier1), s.unlocked1);
        EXPECT_EQ(Unlocked(tier2), s.unlocked2);
    }
    // The next session asks the achievement manager which tiers are done.
    tracker = Reload(tracker);
    EXPECT_TRUE((*tracker->killUnlocked)[0]);
    // Family 1 had no kills, so its first tier still reads as open after the reload.
    EXPECT_FALSE((*tracker->killUnlocked)[1]);
}

TEST_F(ProgressTrackerTest, SingleCategoryWinsCountOnlyTheirOwnCases)
{
    struct Case
    {
        const char* what;
        int32_t level;
        std::vector<int32_t> kinds;  // towers built, by kind (categories 0 0 1 1 2 3 3 4 4)
        std::vector<uint32_t> wins;  // categoryWins afterwards
    };
    for (const Case& c : {Case{"all but category 3, not the first level", 2, {0, 2, 4, 7}, {0, 0, 0, 1, 0}},
                          Case{"all but category 3 on the first level", 0, {0, 2, 4, 7}, {0, 0, 0, 0, 0}},
                          Case{"all but category 2", 2, {0, 2, 5, 7}, {0, 0, 0, 0, 0}},
                          Case{"only category 1 on the first level", 0, {2, 3}, {0, 1, 0, 0, 0}},
                          Case{"only category 0 on the first level", 0, {0, 1}, {0, 0, 0, 0, 0}},
                          Case{"only category 1 later", 3, {2}, {0, 0, 0, 0, 0}},
                          Case{"two categories", 0, {2, 4}, {0, 0, 0, 0, 0}}})
    {
        SCOPED_TRACE(c.what);
        // Each case gets a tracker of its own, so the towers and wins of one case do not reach the
        // next.
        Ref<ProgressTracker> tracker = MakeTracker();
        BeginLevel(c.level);
        for (int32_t kind : c.kinds)
            tracker->OnTowerBuiltOfKind(kind);
        EXPECT_EQ(tracker->towersBuilt, static_cast<int32_t>(c.kinds.size()));
        EndLevel(0);  // counted won or lost
        for (int32_t cat = 0; cat < 5; ++cat)
        {
            // Kinds 0, 2, 4 and 7 are categories 0, 1, 2 and 4, so category 3 is the one left out
            // and gets the win, but not on the first level. Kinds 2 and 3 are both category 1,
            // which counts on the first level alone.
            EXPECT_EQ((*tracker->categoryWins)[cat], c.wins[static_cast<size_t>(cat)]) << cat;
            // The counter is also in the preferences, and the next case's tracker would load it
            // from there.
            PlayerPrefs::DeleteKey(Key(GS::kProgressCategoryPrefix, cat));
        }
        // Destroyed at once, so that the next case's level is not counted by this tracker as well.
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(tracker->get_gameObject()));
    }
}

TEST_F(ProgressTrackerTest, TapsAreStoredEveryThirdAndAtTheTargetWhichUnlocksOncePerLevel)
{
    Ref<ProgressTracker> tracker = MakeTracker([](ProgressTracker& t) { t.tapTarget = 10; });
    BeginLevel(1);
    std::vector<int32_t> stored;
    for (int32_t tap = 1; tap <= 12; ++tap)
    {
        tracker->OnSceneObjectTapped();
        // The fallback is 0 here, so the taps before the first write show as 0.
        stored.push_back(StoredInt(GS::kProgressTapsKey, 0));
    }
    // Writes come at taps 3, 6, 9 and 12, and also at 10 because that is the target. Tap 11 is
    // counted but still shows the stored 10.
    EXPECT_EQ(stored, (std::vector<int32_t>{0, 0, 3, 3, 3, 6, 6, 6, 9, 10, 10, 12}));
    EXPECT_TRUE(Unlocked(35));
    size_t asked = 0;
    // Adds one for each log entry that asks for this unlock; the comparison turns into 0 or 1.
    for (const LogCapture::Entry& entry : log.Entries())
        asked += entry.message.find(std::string(GS::kAchievementUnlockAsked) + "SceneTapper") != std::string::npos;
    // Taps 11 and 12 are past the target too, but do not ask again in the same level.
    EXPECT_EQ(asked, 1u);
}

TEST_F(ProgressTrackerTest, KillsDuringThePowerUpCarryAcrossLevelsUntilItFinishes)
{
    // The two targets share one counter: three kills are enough for the first, and the second
    // stays out of reach.
    Ref<ProgressTracker> tracker = MakeTracker([](ProgressTracker& t) {
        t.powerUpKillTargetA = 3;
        t.powerUpKillTargetB = 5;
    });
    BeginLevel(1);
    RaiseActivated(ProgressTracker::kKillCountingPowerUp);
    tracker->OnEnemyTypeKilled(1);
    tracker->OnEnemyTypeKilled(1);
    EndLevel(5);
    BeginLevel(2);
    EXPECT_EQ(tracker->powerUpKills, 2u) << "not reset by a new level";
    EXPECT_FALSE(tracker->powerUpActive) << "but the level starts with it off";
    RaiseActivated(ProgressTracker::kKillCountingPowerUp);
    tracker->OnEnemyTypeKilled(1);
    // The two kills of level 1 and this one make three, so the first target is reached only
    // because the count was carried over.
    EXPECT_TRUE(Unlocked(39));
    EXPECT_FALSE(Unlocked(68));
    RaiseFinished(ProgressTracker::kKillCountingPowerUp);
    EXPECT_EQ(tracker->powerUpKills, 0u);
    tracker->OnEnemyTypeKilled(1);
    EXPECT_EQ(tracker->powerUpKills, 0u) << "inactive again";
    // Four kills happened in all, but the last came after the end had set the counter to zero and
    // the power-up was off.
    EXPECT_FALSE(Unlocked(68));
}

TEST_F(ProgressTrackerTest, ValuesOutsideTheFixedTablesStopTheHandlerWithAnErrorAfterTheEarlierSteps)
{
    Ref<ProgressTracker> tracker = MakeTracker([](ProgressTracker& t) { t.earlyKillTarget = 100; });
    BeginLevel(1);
    // Set directly, without raising the event, so that the power-up counter runs and shows how far
    // the handler got.
    tracker->powerUpActive = true;
    for (int32_t type : {63, -1, 1000})
    {
        SCOPED_TRACE(type);
        log.Clear();
        // The counters go on from one case to the next, so each case compares with the values just
        // before its own call.
        const uint32_t kills = tracker->powerUpKills;
        const uint32_t early = tracker->earlyKills;
        tracker->OnEnemyTypeKilled(type);
        // Both counters grow by one although the type is refused, since they are raised before the
        // type is looked up.
        EXPECT_EQ(tracker->powerUpKills, kills + 1);
        EXPECT_EQ(tracker->earlyKills, early + 1);
        EXPECT_TRUE(log.Contains(std::string(GS::kProgressBadEnemyType) + std::to_string(type)));
    }
    for (int32_t kind : {9, -1})
    {
        SCOPED_TRACE(kind);
        log.Clear();
        const int32_t built = tracker->towersBuilt;
        tracker->OnTowerBuiltOfKind(kind);
        // The same order holds for towers: the total is raised first, and then the kind is
        // refused.
        EXPECT_EQ(tracker->towersBuilt, built + 1);
        EXPECT_TRUE(log.Contains(std::string(GS::kProgressBadTowerKind) + std::to_string(kind)));
    }
    // No refused kind has been counted under any category.
    for (uint32_t count : *tracker->towersPerCategory)
        EXPECT_EQ(count, 0u);
}

TEST_F(ProgressTrackerTest, DatesAreStoredAsDecimalTicksAndZeroOrBadTextReadsAsNone)
{
    // The texts are stored before the tracker is made, because it reads them as it wakes.
    PlayerPrefs::SetString(Key(GS::kProgressFirstWinPrefix, 0), Text("0"));
    PlayerPrefs::SetString(Key(GS::kProgressFirstWinPrefix, 1), Text(std::to_string(kWednesday - kDay)));
    PlayerPrefs::SetString(Key(GS::kProgressFirstWinPrefix, 2), Text("12abc"));
    PlayerPrefs::SetString(Key(GS::kProgressFirstWinPrefix, 3), Text("-5"));
    PlayerPrefs::SetString(Key(GS::kProgressFirstWinPrefix, 4), Text("99999999999999999999"));
    Ref<ProgressTracker> tracker = MakeTracker();
    ASSERT_EQ(tracker->levelFirstWin->GetLength(), kLevels);
    EXPECT_EQ((*tracker->levelFirstWin)[0], 0);
    EXPECT_EQ((*tracker->levelFirstWin)[1], kWednesday - kDay);
    for (int32_t level : {2, 3, 4})
    {
        // Each of the three fails in its own way: trailing letters, a negative number, and twenty
        // digits, which is more than a 64-bit integer can hold. All read as no date, and the error
        // names the key.
        EXPECT_EQ((*tracker->levelFirstWin)[level], 0) << level;
        EXPECT_TRUE(log.Contains(std::string(GS::kProgressBadDateHead) + std::string(GS::kProgressFirstWinPrefix) +
                                 std::to_string(level)));
    }
    EXPECT_EQ((*tracker->levelFirstWin)[5], 0) << "missing";

    BeginLevel(0);
    EndLevel(10);
    // The stored "0" meant that level 0 had no first win yet, so this win writes its date.
    EXPECT_EQ(StoredText(Key(GS::kProgressFirstWinPrefix, 0)), std::to_string(kWednesday));
    DateTime::SetClockForTests(kWednesday + kDay);
    BeginLevel(1);
    EndLevel(10);
    // Level 1 already had a valid date from the store, and a win two days after it does not
    // replace it.
    EXPECT_EQ(StoredText(Key(GS::kProgressFirstWinPrefix, 1)), std::to_string(kWednesday - kDay)) << "the first stays";
}

TEST_F(ProgressTrackerTest, AGroupsFourLevelsFirstWonWithinItsHourLimitUnlockItsChallenge)
{
    struct Case
    {
        int32_t group;
        int64_t oldestAgo;  // the group's first level; the others are won now
        bool unlocked;
    };
    // Limits 24, 48 and 72 hours for groups 0, 1 and 2.
    for (const Case& c : {Case{0, 24 * kHour, true}, Case{0, 24 * kHour + 1, false}, Case{1, 40 * kHour, true},
                          Case{2, 72 * kHour, true}, Case{2, 80 * kHour, false}})
    {
        SCOPED_TRACE(c.group * 1000 + c.oldestAgo / kHour);
        // Groups are four levels long, so group 1 covers levels 4 to 7 and group 2 levels 8 to 11.
        const int32_t first = c.group * 4;
        // The fixture's eight levels end before group 2, so twelve layouts replace them. This has
        // to come before MakeTracker, which sizes its table from the layouts.
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create(12);
        for (int32_t level = 0; level < 12; ++level)
        {
            Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
            layout->tiles = Game::TileLayout::TileArray::Create(0);
            (*tiles->layouts)[level] = layout;
        }
        // The oldest win is put into the store before the tracker wakes, so it loads as an earlier
        // session's win.
        PlayerPrefs::SetString(Key(GS::kProgressFirstWinPrefix, first), Text(std::to_string(kWednesday - c.oldestAgo)));
        Ref<ProgressTracker> tracker = MakeTracker();
        for (int32_t level = first + 1; level < first + 4; ++level)
        {
            BeginLevel(level);
            EndLevel(10);
        }
        // The limit is inclusive: group 0 unlocks at exactly 24 hours and not one tick later.
        // Forty hours would be too long for group 0 but is within group 1's 48.
        EXPECT_EQ(Unlocked(3 + c.group), c.unlocked);
        // First wins are not overwritten and unlocks are kept in the store, so both are deleted
        // here or they would decide the next case.
        for (int32_t level = 0; level < 12; ++level)
            PlayerPrefs::DeleteKey(Key(GS::kProgressFirstWinPrefix, level));
        for (int32_t id = 3; id <= 5; ++id)
            PlayerPrefs::DeleteKey(Key(GS::kAchievementKeyPrefix, id));
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(tracker->get_gameObject()));
    }
}

TEST_F(ProgressTrackerTest, TheGamesEventsReachTheTrackerUntilItIsDisabled)
{
    Ref<VelmoEngine::GameObject> tile = MakeGameObject("Tile1");
    Ref<Game::RotatingTile> rotating = Add<Game::RotatingTile>(tile);
    // On the same object as the rotating tile, which is put into level 1's layout below, so the
    // tracker can reach this slot controller through the layout.
    Ref<Game::TileSlotController> slots = Add<Game::TileSlotController>(tile);
    (*tiles->layouts)[1]->tiles = Game::TileLayout::TileArray::Create({rotating});
    Ref<ProgressTracker> tracker = MakeTracker([](ProgressTracker& t) { t.flyerTarget = 2; });
    BeginLevel(1);

    // Each event is raised at its source, so a count below proves the subscription as well as the
    // handler.
    Game::LevelContentLoader::get_Instance()->FlyerCollected.Raise();
    Game::SceneObjectManager::get_Instance()->RaiseCollected();
    Game::ComboManager::get_Instance()->ComboAchieved.Raise();
    Game::ComboManager::get_Instance()->ComboCompleted.Raise(2);
    Game::EnemyManager::get_Instance()->RaiseEnemyTypeKilled(3);
    RaiseFinished(5);  // the boost: counter 2
    slots->TowerBuiltOfKind.Raise(4);  // not followed before the first LevelLeft
    levels->LevelLeft.Raise();
    slots->TowerBuiltOfKind.Raise(4);
    levels->LevelLeft.Raise();  // once only
    slots->TowerBuiltOfKind.Raise(4);

    EXPECT_EQ(tracker->flyersCollected, 1u);
    EXPECT_EQ(StoredInt(GS::kProgressFlyersKey), 1);
    EXPECT_EQ(tracker->sceneTaps, 1u);
    EXPECT_EQ(tracker->combosThisLevel, 1u);
    EXPECT_EQ((*tracker->killProgress)[3], 1u);
    EXPECT_EQ((*tracker->powerUpUses)[2], 1u);
    // The kind was raised three times: the first came before any LevelLeft and is not counted. Had
    // the second LevelLeft subscribed again, the last one would have counted twice and made 3.
    EXPECT_EQ(tracker->towersBuilt, 2);
    // Kind 4 is category 2, and both counted towers were of that kind.
    EXPECT_EQ((*tracker->towersPerCategory)[2], 2u);

    game->Pause();
    // Both countdowns stop with the game, so time spent paused does not count towards them.
    EXPECT_TRUE(tracker->longLevelTimer->get_IsPaused());
    EXPECT_TRUE(tracker->earlyWindowTimer->get_IsPaused());
    game->Resume();
    EXPECT_FALSE(tracker->earlyWindowTimer->get_IsPaused());

    // Deactivating the object is enough to end the subscriptions; the tracker still exists, and
    // its counters can be read below.
    tracker->get_gameObject()->SetActive(false);
    Game::LevelContentLoader::get_Instance()->FlyerCollected.Raise();
    slots->TowerBuiltOfKind.Raise(4);
    EndLevel(10);
    EXPECT_EQ(tracker->flyersCollected, 1u);
    EXPECT_EQ(tracker->towersBuilt, 2);
    // The level was completed with all its lives, yet no week was recorded, so the end of a level
    // no longer reaches the tracker either.
    EXPECT_EQ(StoredText(Key(GS::kProgressWeekPrefix, 0)), "(none)");
}

TEST_F(ProgressTrackerTest, TheCountdownsOpenTheEarlyWindowAndMarkALongLevel)
{
    Ref<ProgressTracker> tracker = MakeTracker([](ProgressTracker& t) {
        // A limit of zero minutes has run out by the first check, so the level counts as long
        // after two frames, while the one-minute window stays open.
        t.longLevelMinutes = 0;
        t.earlyWindowMinutes = 1;
        t.earlyKillTarget = 2;
    });
    BeginLevel(1);
    Step(2);
    EXPECT_TRUE(tracker->longLevelReached);
    EXPECT_FALSE(tracker->earlyWindowOver);
    tracker->OnEnemyTypeKilled(1);
    tracker->OnEnemyTypeKilled(1);
    // Both kills fall inside the open window and reach its target of 2.
    EXPECT_TRUE(Unlocked(27));
    EndLevel(10);
    // The level was already marked as long when it was won, and this unlock follows at its end.
    EXPECT_TRUE(Unlocked(7));
    EXPECT_FALSE(tracker->earlyWindowTimer->get_IsRunning()) << "a won level's end stops the open window";
}

} // namespace progress_tracker_tests
