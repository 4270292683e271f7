/*
 * Exercises LevelsManager through a real scene: a level is picked by index, its content is loaded,
 * and after a short delay its text is read, the tiles are prepared and the menu is entered. The
 * base fixture builds three small levels whose lives and items follow from their index, so a wrong
 * level shows up as a wrong number. It also counts LevelLeft events, which the tests use to tell
 * when the menu was entered or a level reset. Two derived fixtures add a movie screen for level 0
 * and a temporary directory that plays the remote server. Time moves only when a test steps
 * frames, so checks placed between steps pin down the order of events.
 */
#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Tests/LevelJsonText.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/Quality.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

#include "Platform/Managed/Routine.h"
#include "Platform/Plugins/VideoTexture.h"

#include "Game/Tests/FileDownloadFake.h"
#include "Runtime/Player/WWW.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using Game::LevelsManager;
using Game::Tests::GameLevelTest;
using Game::Tests::LevelText;
using Game::Tests::LevelTextReplace;
using Game::Tests::ThreeWaveLevelText;
using managed::Ref;
namespace LmStr = Game::GameStrings;

namespace {

// The log lines that hold text.
int32_t LmLines(LogCapture& log, std::string_view text)
{
    // Counts log entries, not occurrences: an entry holding the text twice adds one. Tests compare
    // the result with 1 to show that an error was logged exactly once, which a plain Contains
    // would not prove.
    int32_t count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A level text with its own starting lives (to tell the levels apart) and its own items.
std::string LmLevelText(int32_t lives, const std::string& items = R"([{@id@:"4"},{@id@:"7"}])")
{
    // Swaps the base text's 20 lives for the given number, so LmLevelText(33) differs from the
    // default text only in its lives. A test can then name the source of the data from
    // GetStartingLives alone.
    return LevelTextReplace(ThreeWaveLevelText(items), LevelText(R"(@lives@:"20")"),
                            LevelText("@lives@:\"" + std::to_string(lives) + "\""));
}

// Builds levels 0 to 2 with 10, 11 and 12 lives and items 40, 41 and 42. The expected numbers in
// the tests below come from this rule: level 1 has 11 lives, offers item 41 and unlocks item 42
// from level 2.
class LevelsManagerTest : public GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        // The journal and the frame count are static and outlive a test, so both are set again
        // here. Otherwise the calls of an earlier movie, or its shorter length, would leak into
        // the next test.
        plugins::VideoTexture::Journal().clear();
        plugins::VideoTexture::FramesToFinish() = 90;
        // The siblings it calls, made here so that they go with the test.
        Make<Game::EnemyManager>("EnemyManager");
        Make<Game::TowerManager>("TowerManager");
        Make<Game::LivesController>("LivesController");
        Make<Game::PowerUpManager>("PowerUpManager");
        Make<Game::SoundManager>("SoundManager");
        tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
        // Three layouts make index 2 the last level, which has no next level to take unlocks from,
        // and index 5 one that lies outside.
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
            // An empty tile array rather than null: the layout can be activated although it has no
            // tiles to turn.
            layout->tiles = Game::TileLayout::TileArray::Create(0);
            // Level i starts with 10 + i lives and offers item 40 + i.
            layout->levelData = MakeTextAsset(
                LmLevelText(10 + i, "[{@id@:\"" + std::to_string(40 + i) + "\"}]"), "level0" + std::to_string(i));
            (*tiles->layouts)[i] = layout;
        }
        Ref<VelmoEngine::GameObject> holder = MakeGameObject("LevelsManager");
        // The timer sits on the manager's own object and is added first, so it is already there
        // when the manager is created.
        Add<Game::CountdownTimer>(holder);
        levels = Add<LevelsManager>(holder);
        // Runs parallel to the layouts: level 1 takes its text from layout 1 and its content from
        // the name Content1.
        levels->levelNames = LevelsManager::NameArray::Create(3);
        for (int32_t i = 0; i < 3; ++i)
            (*levels->levelNames)[i] = managed::String::FromUtf8("Content" + std::to_string(i));
        cover = MakeGameObject("Cover");
        levels->transitionCover = cover;
        // The handler captures the fixture, which outlives the manager because the scene is torn
        // down in TearDown, before the fixture is destroyed.
        levels->add_LevelLeft(LevelsManager::Handler::FromCallable([this] { ++levelLeft; }));
    }

    void TearDown() override
    {
        // The references are dropped before the base class tears the scene down, so the fixture
        // does not hold on to objects that are about to go.
        levels = nullptr;
        tiles = nullptr;
        GameLevelTest::TearDown();
    }

    // Loads index and waits out the content delay.
    void LoadAndRead(int32_t index)
    {
        // LoadLevel only starts the load; the level's text is read once the content delay has
        // passed. Checking data straight after LoadLevel would still see the previous level, or no
        // waves at all on the first load.
        levels->LoadLevel(index);
        StepSeconds(0.34);
    }

    // Puts the slot prefix in front of a bare id, so that the table of cases can write "3" for a
    // full slot name.
    int32_t SlotOpenTable(int32_t tile, const char* id, int32_t wave)
    {
        return levels->IsSlotOpen(tile, managed::String::FromUtf8(std::string(LmStr::kLevelSlotPrefix) + id), wave);
    }

    Ref<Game::RotatingTileManager> tiles;
    Ref<LevelsManager> levels;
    Ref<VelmoEngine::GameObject> cover;
    // Goes up by one for each LevelLeft event; entering the menu, leaving a level and loading the
    // same level again all raise it.
    int32_t levelLeft = 0;
};

TEST_F(LevelsManagerTest, StartLoadsTheSavedLevelAfterASecondAndReadsItsDataAfterTheContentDelay)
{
    // The selection must be saved before the first step, since that step runs Start, which begins
    // the one-second wait.
    VelmoEngine::PlayerPrefs::SetInt(managed::String::FromUtf8(Game::ScreenTexts::kSelectedLevelKey), 1);
    Step();
    EXPECT_EQ(levels->get_LevelIndex(), -1);
    StepSeconds(1.0);
    EXPECT_EQ(levels->get_LevelIndex(), 1);
    // No content resource: the content is the additive scene of the level's name.
    EXPECT_EQ(fakes.LoadedNames(true), std::vector<std::string>{"Content1"});
    // The index and the scene load come first and the data later: until the content delay has
    // passed there are no waves and no LevelLeft event.
    EXPECT_EQ(levels->GetWaveCount(), 0);
    EXPECT_EQ(levelLeft, 0);
    StepSeconds(0.34);
    EXPECT_EQ(levels->GetStartingLives(), 11);
    EXPECT_EQ(levels->GetWaveCount(), 3);
    EXPECT_EQ(levels->GetLevelName()->ToUtf8(), "level01");
    EXPECT_EQ(tiles->GetActiveLayout(), 1);
    EXPECT_EQ(levelLeft, 1);  // the menu entered, the level reset
    EXPECT_FALSE(cover->get_activeSelf());
    // The unlocks are the next level's items.
    Ref<LevelsManager::IntArray> unlocked = levels->GetUnlockedItems();
    // Level 1 is loaded, so the unlocks come from level 2, whose single item is 40 + 2 = 42.
    ASSERT_EQ(unlocked->GetLength(), 1);
    EXPECT_EQ((*unlocked)[0], 42);
}

TEST_F(LevelsManagerTest, AContentResourceIsInstantiatedInPlaceOfTheScene)
{
    Ref<VelmoEngine::GameObject> prefab = MakeGameObject("Prefab");
    // The resource path is the prefix plus the content name, so this covers level 2 only; the
    // other levels would still load their scenes.
    SetResource(std::string(LmStr::kLevelResourcePrefix) + "Content2", prefab);
    LoadAndRead(2);
    EXPECT_TRUE(fakes.loads.empty());
    ASSERT_TRUE(levels->levelObject);
    // The manager must hold an instance of its own, since putting the prefab itself in the scene
    // would let play change the source.
    EXPECT_NE(levels->levelObject.Get(), prefab.Get());
    // The last level unlocks nothing.
    EXPECT_EQ(levels->GetUnlockedItems()->GetLength(), 0);
    EXPECT_EQ(levels->GetUnlockedPowerUps()->GetLength(), 0);
    EXPECT_EQ(levels->GetStartingLives(), 12);
    // The instance was made by the manager during the test, so it is destroyed here by hand.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(levels->levelObject));
}

TEST_F(LevelsManagerTest, TheSameLevelAgainResetsWithoutReloadingAndRaisesLevelLeft)
{
    LoadAndRead(1);
    ASSERT_EQ(levelLeft, 1);
    // Moves the tiles off level 1's layout. Without this the later check for layout 1 would pass
    // even if nothing had been prepared again.
    tiles->ActivateLayout(0);
    fakes.loads.clear();
    levels->LoadLevel(1);
    EXPECT_EQ(levelLeft, 2);
    EXPECT_EQ(tiles->GetActiveLayout(), 1);  // the tiles prepared again
    // A stopped timer means no delayed read is pending. The half second stepped next is longer
    // than the 0.34 of a normal load and would reveal one.
    EXPECT_FALSE(levels->timer->get_IsRunning());
    StepSeconds(0.5);
    EXPECT_TRUE(fakes.loads.empty());
    EXPECT_EQ(levelLeft, 2);  // no second read
}

TEST_F(LevelsManagerTest, LeavingAndTheMenuRaiseLevelLeft)
{
    // The flag is set directly, as a running level is all that LeaveLevel needs here; no level is
    // loaded.
    levels->levelRunning = true;
    levels->LeaveLevel();
    EXPECT_FALSE(levels->levelRunning);
    EXPECT_EQ(levelLeft, 1);
    levels->EnterLevelMenu();
    EXPECT_EQ(levelLeft, 2);
}

TEST_F(LevelsManagerTest, AWrongIndexOrAMissingTextIsAnErrorAndReadsNothing)
{
    // A negative index is refused at once, and the current index stays at -1.
    levels->LoadLevel(-1);
    EXPECT_TRUE(log.Contains(std::string(LmStr::kLevelBadIndex) + "-1"));
    EXPECT_EQ(levels->get_LevelIndex(), -1);
    // Index 5 gets further than -1: the load starts, logs that there is no content name for 5, and
    // after the delay logs that there is no text. No data is read and the menu is not entered.
    LoadAndRead(5);
    EXPECT_TRUE(log.Contains(std::string(LmStr::kLevelNoContentName) + "5"));
    EXPECT_TRUE(log.Contains(std::string(LmStr::kLevelNoText)));
    EXPECT_EQ(levels->GetWaveCount(), 0);
    EXPECT_EQ(levelLeft, 0);
}

TEST_F(LevelsManagerTest, BadLevelTextLogsOneErrorAndKeepsThePreviousLevel)
{
    LoadAndRead(1);
    ASSERT_EQ(levels->GetStartingLives(), 11);
    // Clears what the good load logged, so that the count of 1 below covers the bad text alone.
    log.Clear();
    // Every field of the bad text differs from level 1's.
    const std::string bad = LevelTextReplace(
        LevelTextReplace(LevelTextReplace(LmLevelText(5, R"([{@id@:"8"},{@id@:"9"}])"), LevelText(R"(@gate@:"9")"),
                                          LevelText(R"(@gate@:"12")")),
                         LevelText(R"(@coins@:"300")"), LevelText(R"(@coins@:"77", @extra@:"3")")),
        LevelText(R"(@bonus@:"5")"), LevelText(R"(@bonus@:"6")"));
    // Reading must be all or nothing. The gate of 12 is found only inside the first wave, when
    // lives, coins and bonus could already have been taken over, so every getter below is checked
    // against level 1's old value.
    EXPECT_FALSE(levels->ReadLevelData(managed::String::FromUtf8(bad)));
    // The message gives the text's name and the path to the value, so a level's author can find
    // it: wave 0, spawn 1, gate.
    EXPECT_EQ(LmLines(log, "level01: level.body.wave[0].spawn[1].gate: " + std::string(LmStr::kLevelGateOutside)), 1)
        << log.Console();
    EXPECT_EQ(log.Count(), 1u) << log.Console();
    EXPECT_EQ(levels->GetStartingLives(), 11);
    EXPECT_EQ(levels->GetStartingCoins(), 300);
    EXPECT_EQ(levels->GetEarlyCallBonus(), 5);
    EXPECT_EQ(levels->GetExtraItemSlots(), 0);
    EXPECT_EQ(levels->GetWaveCount(), 3);
    EXPECT_EQ(levels->GetSpawnCount(0), 2);
    EXPECT_EQ(levels->GetWave(0)->spawns->GetCount(), 2);
    // Still 9, the gate of the level read before, and not the refused 12.
    EXPECT_EQ((*levels->GetWave(0)->spawns)[1]->gate, 9);
    ASSERT_EQ(levels->GetAvailableItemCount(), 1);
    EXPECT_EQ(levels->GetAvailableItem(0), 41);
    EXPECT_EQ(levels->CountScheduledSlots(), 2);
    EXPECT_EQ(levelLeft, 1);  // nothing prepared, no menu
    // The unlocks keep the same rule: text that is cut off returns false and leaves item 42 in
    // place.
    EXPECT_FALSE(levels->ReadUnlocks(managed::String::FromUtf8("{")));
    ASSERT_EQ(levels->GetUnlockedItems()->GetLength(), 1);
    EXPECT_EQ((*levels->GetUnlockedItems())[0], 42);
}

TEST_F(LevelsManagerTest, ALevelWithoutItsTileManagerNamesItAndReadsNothing)
{
    // The instance is let go first and the object destroyed after. Destroy takes effect at the end
    // of the frame, so a step is needed before the manager is really gone.
    tiles->DestroyInstance();
    VelmoEngine::Object::Destroy(tiles->get_gameObject());
    Step();
    LoadAndRead(1);
    EXPECT_EQ(LmLines(log, LmStr::kLevelNoTileManager), 1) << log.Console();
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(levels->GetWaveCount(), 0);
    EXPECT_EQ(levelLeft, 0);
    // Looking up the instance must not create one as a side effect, since an empty tile manager
    // would hide the real error.
    EXPECT_FALSE(VelmoEngine::GameObject::Find(managed::String::FromUtf8("RotatingTileManager")))
        << "no empty tile manager made";
}

TEST_F(LevelsManagerTest, QueriesAnswerFromTheLevelData)
{
    // Before any data: neutral answers.
    EXPECT_EQ(levels->GetWave(0).Get(), nullptr);
    // An unknown wave gives an empty array and not null, so callers can loop over the result
    // without a check; GetWave does return null.
    EXPECT_EQ(levels->GetSpawnDelays(0)->GetLength(), 0);
    EXPECT_FALSE(SlotOpenTable(0, "3", 5));
    EXPECT_EQ(levels->GetEnemyKindsUsed()->GetCount(), 0);

    LoadAndRead(0 + 1);
    EXPECT_EQ(levels->GetTileSetting(), 1);
    EXPECT_EQ(levels->GetStartingCoins(), 300);
    EXPECT_EQ(levels->GetEarlyCallBonus(), 5);
    EXPECT_EQ(levels->GetExtraItemSlots(), 0);  // absent from the text
    EXPECT_EQ(levels->GetWave(0)->startTime, 2.5f);
    // 4.0 plus the two spawn delays of wave 0, 1.5 and 0.5, gives 6.0. These values are exact in
    // binary, so comparing floats for equality works here.
    EXPECT_EQ(levels->GetWave(1)->startTime, 4.0f + 1.5f + 0.5f);
    EXPECT_EQ(levels->GetWave(3).Get(), nullptr);
    EXPECT_EQ(levels->GetSpawnCount(0), 2);
    EXPECT_EQ(levels->GetSpawnCount(3), 0);
    Ref<managed::Array<float>> delays = levels->GetSpawnDelays(0);
    ASSERT_EQ(delays->GetLength(), 2);
    EXPECT_EQ((*delays)[0], 1.5f);
    EXPECT_EQ((*delays)[1], 0.5f);
    EXPECT_EQ(levels->GetAvailableItemCount(), 1);
    EXPECT_EQ(levels->GetAvailableItem(0), 41);
    // An index past the end answers -1 rather than reading outside the list.
    EXPECT_EQ(levels->GetAvailableItem(1), -1);

    // Kinds 1, 3, 3, 2 over the waves: distinct, in first-seen order.
    Ref<Game::LevelData::IntList> kinds = levels->GetEnemyKindsUsed();
    ASSERT_EQ(kinds->GetCount(), 3);
    EXPECT_EQ((*kinds)[0], 1);
    EXPECT_EQ((*kinds)[1], 3);
    EXPECT_EQ((*kinds)[2], 2);

    EXPECT_EQ(levels->CountScheduledSlots(), 2);
    // On tile 0, slot 3 opens with wave 3 and stays open: waves 1 and 2 are false, 3 and 4 true.
    // Slot 1 is open from wave 1. Anything not scheduled stays closed however late the wave, which
    // is why those rows ask for wave 9.
    struct
    {
        int32_t tile;
        const char* id;
        int32_t wave;
        bool open;
    } const slots[] = {
        {0, "3", 1, false}, {0, "3", 2, false}, {0, "3", 3, true}, {0, "3", 4, true}, {0, "1", 1, true},
        {0, "2", 9, false},  // not listed
        {1, "3", 9, false},  // no entries on that tile
        {2, "3", 9, false},  // no schedule for that tile
        {-1, "3", 9, false},
    };
    for (const auto& c : slots)
        EXPECT_EQ(SlotOpenTable(c.tile, c.id, c.wave), c.open) << c.tile << " " << c.id << " " << c.wave;
    // A null slot name is simply not open.
    EXPECT_FALSE(levels->IsSlotOpen(0, nullptr, 9));
}

TEST_F(LevelsManagerTest, EachBlockOfFourLevelsHasItsWorldColour)
{
    const VelmoEngine::Color colors[] = {
        {1 / 255.0f, 1 / 255.0f, 93 / 255.0f}, {71 / 255.0f, 45 / 255.0f, 24 / 255.0f}, {4 / 255.0f, 42 / 255.0f, 0},
        {53 / 255.0f, 19 / 255.0f, 50 / 255.0f}, {74 / 255.0f, 0, 0}, {9 / 255.0f, 21 / 255.0f, 20 / 255.0f},
    };
    // The world is the index divided by four, held between 0 and 5: 7 gives 1, 8 gives 2, and 31
    // would give 7 but stays at 5. Both ends of each block are listed, where a rounding slip would
    // show.
    const std::pair<int32_t, int32_t> cases[] = {{-1, 0}, {0, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 2}, {11, 2},
                                                 {12, 3}, {15, 3}, {16, 4}, {19, 4}, {20, 5}, {31, 5}};
    for (const auto& [index, world] : cases)
    {
        // The colour depends on the index alone, so it is set directly and no level is loaded.
        levels->levelIndex = index;
        const VelmoEngine::Color c = levels->GetWorldColor();
        EXPECT_EQ(c.r, colors[world].r) << index;
        EXPECT_EQ(c.g, colors[world].g) << index;
        EXPECT_EQ(c.b, colors[world].b) << index;
        EXPECT_EQ(c.a, 1.0f) << index;
    }
}

TEST_F(LevelsManagerTest, NoticeLevelsAreEveryFourthFromThree)
{
    std::vector<int32_t> notices;
    // The range runs past both ends on purpose: -1 must not count, and 27 would follow the pattern
    // of every fourth level but is not a notice level.
    for (int32_t i = -1; i < 30; ++i)
    {
        levels->levelIndex = i;
        if (levels->IsNoticeLevel())
            notices.push_back(i);
    }
    EXPECT_EQ(notices, (std::vector<int32_t>{3, 7, 11, 15, 19, 23}));
}

// Adds the screen and the music source that the movie needs. Only level 0 plays a movie, so the
// tests load 0 to get one and another level to show there is none.
class LevelsMovieTest : public LevelsManagerTest
{
protected:
    void SetUp() override
    {
        LevelsManagerTest::SetUp();
        screen = MakeGameObject("MovieScreen");
        Add<VelmoEngine::MeshRenderer>(screen);
        levels->movieScreen = screen;
        levels->musicSources = LevelsManager::SourceArray::Create(1);
        (*levels->musicSources)[0] = Add<VelmoEngine::AudioSource>(MakeGameObject("Music"));
        // Start has to run before the cover is switched on, so that each test begins with a hidden
        // screen and a visible cover, the state in which a load begins.
        Step();  // Start hides the screen
        cover->SetActive(true);
    }

    bool Showing() { return VelmoEngine::As<VelmoEngine::Renderer>(screen->get_renderer())->get_enabled(); }

    std::vector<std::string> Journal() { return plugins::VideoTexture::Journal(); }

    Ref<VelmoEngine::GameObject> screen;
};

TEST_F(LevelsMovieTest, LevelZeroPlaysTheIntroMovieUntilItEnds)
{
    plugins::VideoTexture::FramesToFinish() = 5;
    LoadAndRead(0);
    // The expected call follows the device the tests run on: the 1920x1080 movie needs a high-end
    // device whose generation is not 12, and others get 1280x720.
    const bool high = Game::Quality::IsHighEndDevice() && VelmoEngine::iPhone::get_generation() != 12;
    const std::string created = high ? "create " + std::string(LmStr::kMovieHighPath) + " 1920x1080 0"
                                     : "create " + std::string(LmStr::kMovieStandardPath) + " 1280x720 0";
    ASSERT_GE(Journal().size(), 2u);
    EXPECT_EQ(Journal()[0], created);
    EXPECT_EQ(Journal()[1], "start true");
    EXPECT_EQ(levelLeft, 0);  // the menu waits for the movie
    // The player's texture, made at its size, is on the screen.
    ASSERT_TRUE(levels->movieTexture);
    EXPECT_EQ(levels->movieTexture->get_width(), high ? 1920 : 1280);

    // The content delay's frames have readied it: the cover goes, the screen shows.
    EXPECT_TRUE(Showing());
    EXPECT_FALSE(cover->get_activeSelf());
    // Ten frames outlast the movie of five, so it ends by itself and not through a touch.
    Step(10);
    EXPECT_EQ(levelLeft, 1);
    EXPECT_FALSE(Showing());
    // The full journal shows the order: the player is stopped before it is released, and each
    // happens once.
    EXPECT_EQ(Journal(), (std::vector<std::string>{created, "start true", "stop", "release"}));
    EXPECT_EQ(levels->GetMoviePlayer(), nullptr);
}

TEST_F(LevelsMovieTest, ATouchSkipsTheMovie)
{
    LoadAndRead(0);
    // The movie lasts 90 frames from SetUp, so it is still running after these three and only the
    // touch can end it.
    Step(3);
    ASSERT_TRUE(Showing());
    ASSERT_EQ(levelLeft, 0);
    fakes.touchCount = 1;
    Step();
    EXPECT_EQ(levelLeft, 1);
    EXPECT_FALSE(Showing());
    ASSERT_EQ(Journal().size(), 4u);
    EXPECT_EQ(Journal()[2], "stop");
    EXPECT_EQ(Journal()[3], "release");
    // The touch is still held during these frames; it must not enter the menu a second time.
    Step(3);
    EXPECT_EQ(levelLeft, 1);  // once
}

// No screen to show the movie on: skipped with its error, the cover gone and the menu entered.
TEST_F(LevelsMovieTest, AScreenWithoutARendererOrAMaterialSkipsTheMovieToTheMenu)
{
    for (const bool keepRenderer : {false, true})
    {
        SCOPED_TRACE(keepRenderer ? "no material" : "no renderer");
        if (keepRenderer)
            VelmoEngine::As<VelmoEngine::Renderer>(screen->get_renderer())
                ->set_sharedMaterials(VelmoEngine::Renderer::MaterialArray::Create(0));
        else
            levels->movieScreen = MakeGameObject("BareScreen");
        // The first pass leaves level 0 loaded. Without going back to -1 the second LoadAndRead(0)
        // would count as the same level again and reset it without a new load.
        levels->levelIndex = -1;
        levelLeft = 0;
        cover->SetActive(true);
        log.Clear();
        LoadAndRead(0);
        Step(5);
        EXPECT_EQ(LmLines(log, LmStr::kMovieNoScreen), 1) << log.Console();
        EXPECT_EQ(levelLeft, 1);
        EXPECT_FALSE(cover->get_activeSelf());
        // The screen is checked before a player is created, so there is nothing to stop or
        // release.
        EXPECT_TRUE(Journal().empty());
        EXPECT_EQ(levels->GetMoviePlayer(), nullptr);
        levels->movieScreen = screen;
    }
}

// The movie's sound plays on music source 0 once the movie is ready and stops with it; a resource that is not a
// clip counts as no sound.
TEST_F(LevelsMovieTest, TheMoviesSoundPlaysOnSourceZeroWhileTheMovieShows)
{
    // 8000 * 30 samples at 8000 a second on one channel last 30 seconds, so the clip cannot run
    // out by itself during the few frames of the test.
    Ref<VelmoEngine::AudioClip> sound =
        VelmoEngine::AudioClip::Create(managed::String::FromUtf8("intro"), 8000 * 30, 1, 8000, false, false);
    struct Row
    {
        const char* name;
        Ref<managed::Object> resource;
        bool plays;
    } const rows[] = {{"a clip", sound, true}, {"a text", MakeTextAsset("{}", "intro"), false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        levels->levelIndex = -1;
        levels->movieSoundPath = managed::String::FromUtf8("Sounds/Intro");
        SetResource("Sounds/Intro", row.resource);
        const Ref<VelmoEngine::AudioSource> source = (*levels->musicSources)[0];
        // The row before ended its movie with a touch. Left at 1, it would skip this movie as well
        // before its sound could be checked.
        fakes.touchCount = 0;
        LoadAndRead(0);
        Step(2);
        ASSERT_TRUE(Showing());
        EXPECT_EQ(source->get_isPlaying(), row.plays);
        if (row.plays)
        {
            EXPECT_EQ(source->get_clip(), sound);
        }
        fakes.touchCount = 1;
        Step();
        ASSERT_FALSE(Showing());
        EXPECT_FALSE(source->get_isPlaying()) << "stopped with the movie";
    }
}

TEST_F(LevelsMovieTest, OtherLevelsGoStraightToTheMenu)
{
    LoadAndRead(1);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(levelLeft, 1);
    EXPECT_FALSE(Showing());
}

// Serves level texts from a temporary directory through the download fake. Level 1 is loaded
// locally first, so 11 lives always means the game's own data and a written file is recognised by
// its different number.
class LevelsRemoteTest : public LevelsManagerTest
{
protected:
    void SetUp() override
    {
        LevelsManagerTest::SetUp();
        SetWWWFactory(&Game::Tests::FileDownloadFactory, nullptr);
        // The fixture's address goes into the name, so fixtures alive at the same time in one
        // process do not share a directory.
        dir = std::filesystem::temp_directory_path() /
              ("velmo-levels-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        // The address of a level is prefix, text name and suffix: with this JSON, level01 leads to
        // level01.txt in the directory.
        const std::string services = "{\"" + std::string(LmStr::kServicesKeyLevelData) + "\":{\"" +
                                     std::string(LmStr::kServicesKeyPrefix) + "\":\"file://" + dir.string() +
                                     "/\",\"" + std::string(LmStr::kServicesKeySuffix) + "\":\".txt\"}}";
        SetResource(std::string(LmStr::kServicesResource), MakeTextAsset(services, "services"));
        LoadAndRead(1);
    }

    void TearDown() override
    {
        // Takes the download factory out again, so that later tests do not run with the fake.
        SetWWWFactory(nullptr, nullptr);
        // With an error code remove_all does not throw, so a file that cannot be deleted does not
        // fail the test or skip the base TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        LevelsManagerTest::TearDown();
    }

    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a routine reads it.
        std::ofstream(dir / name) << text;
    }

    // Runs the routine over frames until it ends.
    void RunToEnd(Ref<managed::IEnumerator> routine)
    {
        levels->StartCoroutine(routine);
        // At most 60 frames: a routine that never ends fails the check below and does not hang the
        // test run.
        for (int i = 0; i < 60 && !managed::As<managed::Routine>(routine)->IsFinished(); ++i)
            Step();
        EXPECT_TRUE(managed::As<managed::Routine>(routine)->IsFinished());
    }

    std::filesystem::path dir;
};

TEST_F(LevelsRemoteTest, TheAnswerIsReadAsTheLevelsDataAndItsUnlocks)
{
    Write("level01.txt", LmLevelText(33));
    // Level 1 is loaded, so its unlocks are read from level 2's answer: the items 77 and 78
    // instead of the local 42.
    Write("level02.txt", LmLevelText(34, R"([{@id@:"77"}, {@id@:"78"}])"));
    RunToEnd(levels->LoadRemoteLevelData());
    EXPECT_EQ(levels->GetStartingLives(), 33);
    RunToEnd(levels->LoadRemoteUnlocks());
    ASSERT_EQ(levels->GetUnlockedItems()->GetLength(), 2);
    EXPECT_EQ((*levels->GetUnlockedItems())[0], 77);
}

TEST_F(LevelsRemoteTest, AFailedOrUnreadableAnswerFallsBackToTheGamesOwnData)
{
    // A marker no text contains. Only a fresh read of the local text turns 99 back into 11, so
    // this tells a real fallback from data merely left alone.
    levels->levelData->startingLives = 99;
    RunToEnd(levels->LoadRemoteLevelData());  // no such file
    EXPECT_EQ(levels->GetStartingLives(), 11);
    levels->levelData->startingLives = 99;
    Write("level01.txt", "{");
    RunToEnd(levels->LoadRemoteLevelData());
    EXPECT_TRUE(log.Contains("level01: not JSON: "));
    EXPECT_EQ(levels->GetStartingLives(), 11);
}

TEST_F(LevelsRemoteTest, AReloadBeforeTheAnswerWins)
{
    Write("level01.txt", LmLevelText(33));
    Ref<managed::IEnumerator> routine = levels->LoadRemoteLevelData();
    levels->StartCoroutine(routine);
    // The reload comes before any frame has passed, so the answer with 33 lives is still on its
    // way. It sets dataReloaded, and the late answer must then not replace the local 11.
    levels->ReloadLevelData();
    EXPECT_TRUE(levels->dataReloaded);
    for (int i = 0; i < 60 && !managed::As<managed::Routine>(routine)->IsFinished(); ++i)
        Step();
    EXPECT_EQ(levels->GetStartingLives(), 11);
}

TEST_F(LevelsManagerTest, NoRemoteAddressIsAnErrorAndTheLocalDataStays)
{
    LoadAndRead(1);
    // The plain fixture installs no services resource, so the routine finds no address and ends
    // with an error that names the resource.
    Ref<managed::IEnumerator> routine = levels->LoadRemoteLevelData();
    levels->StartCoroutine(routine);
    Step();
    EXPECT_TRUE(log.Contains(std::string(LmStr::kServicesResource) + ": " + std::string(LmStr::kJsonMissing) +
                             std::string(LmStr::kLevelNoRemote)))
        << log.Console();
    EXPECT_EQ(levels->GetStartingLives(), 11);
}

TEST_F(LevelsManagerTest, TheNextLevelIsTheSavedSelectionPlusOne)
{
    const Ref<managed::String> key = managed::String::FromUtf8(Game::ScreenTexts::kSelectedLevelKey);
    // No level is loaded here; the next one is counted from the saved selection, 4 + 1 = 5, and
    // not from the current index of -1.
    VelmoEngine::PlayerPrefs::SetInt(key, 4);
    cover->SetActive(false);
    levels->LoadNextLevel();
    EXPECT_EQ(VelmoEngine::PlayerPrefs::GetInt(key), 5);
    EXPECT_TRUE(cover->get_activeSelf());
    // The scene holds no loader, so the call ends in this error, but by then the selection is
    // saved and the cover is up.
    EXPECT_TRUE(log.Contains(std::string(LmStr::kLevelNoLoader)));
}

} // namespace
