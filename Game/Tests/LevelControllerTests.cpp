// The level controller on the real engine: the waits between waves with the indicator and the call button, the
// early-call bonus, spawns one entry per wave and frame, special waves, the level's end only once nothing spawns
// and no enemy is left, the gates' warnings (at the level start and as entries come within the look-ahead), the
// last-wave banner through a pause, the hold through an overlay, and the rewind's restart from a wave.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Level/SpawnGate.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Game::LevelController;
using Game::SpawnEntry;
using Game::WaveData;
using Game::WaveRun;
using managed::Ref;

// One spawn of a test wave. SetWaves turns it into a SpawnEntry, and the defaults give a plain
// kind 1 at gate 0 without delay.
struct CtlEntry
{
    int32_t gate = 0;
    int32_t kind = 1;
    // Seconds after the entry before it, or after the wave's start for the first one, so delays
    // add up: entries of 1.0, 1.0 and 0.5 spawn 1, 2 and 2.5 s into the wave.
    float delay = 0.0f;
};

// A wave in the short form the tests write as a brace list; SetWaves builds the managed WaveData
// from it.
struct CtlWave
{
    // The wait before this wave, in seconds, counted from the start of the wave before it and not
    // from that wave's last spawn.
    float delay = 0.0f;
    std::vector<CtlEntry> entries;
    // Negative: the level's running time at the wave's start.
    float startTime = -1.0f;
};

// What the indicator's material was last given, through the engine's call.
float s_CtlLastFill = -1.0f;
int32_t s_CtlFillWrites = 0;
// Takes the place of the engine's float setter for materials. It ignores the material and the
// property, so a write to any material lands in s_CtlLastFill.
void CtlRecordFill(managed::Object*, int32_t, float value)
{
    s_CtlLastFill = value;
    ++s_CtlFillWrites;
}

class LevelControllerTest : public Game::Tests::GameLevelTest
{
protected:
    // Builds the scene in dependency order: the managers and screens first, then the game-state
    // manager, then the controller with its references and gates. The closing Step runs before a
    // test sets its waves.
    void SetUp() override
    {
        GameLevelTest::SetUp();
        // The recorders are globals and outlive a test, so they are reset here; -1 can't be
        // mistaken for a fill, which lies between 0.25 and 1.
        s_CtlLastFill = -1.0f;
        s_CtlFillWrites = 0;
        VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::Material_SetFloat, &CtlRecordFill);

        levels = Make<Game::LevelsManager>("LevelsManager");
        // Level 2 is the lowest index on which the call button comes by itself, so tests that say
        // nothing of the level get the button.
        levels->levelIndex = 2;
        Ref<Game::HudReferences> hud = Make<Game::HudReferences>("HudReferences");
        coins = Make<Game::CoinsCounter>("Coins");
        hud->coinsCounter = coins;
        screen = Make<Game::GameScreen>("GameScreen");
        panel = Make<Game::PanelController>("PanelController");

        Ref<VelmoEngine::GameObject> indicatorObject = MakeGameObject("Indicator");
        Ref<VelmoEngine::Renderer> renderer = Add<VelmoEngine::MeshRenderer>(indicatorObject);
        ::Material* native = ::Material::CreateForShader(nullptr, 0);
        // The managed material is bound to a native one before the renderer gets it, so the
        // indicator has a complete material to write its fill to.
        material = managed::New<VelmoEngine::Material>();
        BindScriptingObject(material.Get(), native);
        renderer->set_material(material);

        banner = MakeGameObject("Banner");
        glow = MakeChild(banner, "Glow");

        // The game-state manager, there before the controller subscribes to it, its states built by its Start.
        Ref<VelmoEngine::GameObject> gameObject = MakeGameObject(std::string(Game::GameStrings::kGmObjectName));
        // Inactive while its components are added, so the manager first becomes active with its
        // audio source, timer and reward giver already beside it.
        gameObject->SetActive(false);
        game = Add<Game::GameManager>(gameObject);
        Add<VelmoEngine::AudioSource>(gameObject);
        Add<Game::CountdownTimer>(gameObject);
        Add<Game::RewardGiver>(gameObject);
        gameObject->SetActive(true);
        game->add_LevelCompleted(Game::GameManager::Handler::FromCallable([this] { ++completions; }));

        Ref<VelmoEngine::GameObject> holder = MakeGameObject("LevelController");
        // The controller plays its wave clips through this source on its own object, which is why
        // tests read the clip from here to learn which one was chosen.
        source = Add<VelmoEngine::AudioSource>(holder);
        controller = Add<LevelController>(holder);
        controller->nextWaveIndicator = renderer;
        controller->gameScreen = screen;
        controller->panelController = panel;
        controller->banner = banner;
        normalClip = VelmoEngine::AudioClip::Create(managed::String::FromUtf8("wave"), 100, 1, 1000, false, false);
        specialClip = VelmoEngine::AudioClip::Create(managed::String::FromUtf8("special"), 100, 1, 1000, false, false);
        // The order matters: a normal wave takes the first clip, a special wave the second.
        controller->waveClips = LevelController::ClipArray::Create({normalClip, specialClip});
        // The warning tests work out their frames from these three seconds; another value moves
        // every expected frame there.
        controller->lookAhead = 3.0f;

        // Ten gates, indices 0 to 9, each at x equal to its index. The nearest-gate test relies on
        // these positions, and the refusal test on 10 being the first index past the end.
        for (int32_t i = 0; i < 10; ++i)
        {
            Ref<VelmoEngine::GameObject> gateObject = MakeGameObject("Gate" + std::to_string(i));
            gateObject->get_transform()->set_position(VelmoEngine::Vector3(static_cast<float>(i), 0.0f, 0.0f));
            Ref<Game::SpawnGate> gate = Add<Game::SpawnGate>(gateObject);
            gate->gateIndex = i;
            controller->RegisterGate(gate, i);
            gates.push_back(gate);
        }

        controller->add_WaveStarted(LevelController::WaveHandler::FromCallable([this](int32_t w) { started.push_back(w); }));
        controller->add_WaveSpawned(LevelController::WaveHandler::FromCallable([this](int32_t w) { spawned.push_back(w); }));
        controller->add_NextWaveCalled(LevelController::Handler::FromCallable([this] { ++calls; }));
        Step();  // Start of everything
    }

    // The level's waves straight into the levels manager's data, then prepared as a level reset prepares them.
    void SetWaves(const std::vector<CtlWave>& list, int32_t earlyCallBonus = 5)
    {
        Ref<Game::LevelData> data = managed::New<Game::LevelData>();
        data->waves = managed::New<Game::LevelData::WaveList>();
        data->earlyCallBonus = earlyCallBonus;
        // Running time of the level, to which wave delays and entry delays both add. Two waves of
        // kCtlTenSecondWave start at 10 and 21: the first wave's 10 s wait, its entry's 1 s, then
        // the second 10 s wait.
        float start = 0.0f;
        for (const CtlWave& wave : list)
        {
            Ref<WaveData> record = managed::New<WaveData>();
            record->delay = wave.delay;
            start += wave.delay;
            record->startTime = wave.startTime < 0.0f ? start : wave.startTime;
            record->spawns = managed::New<WaveData::SpawnList>();
            for (const CtlEntry& entry : wave.entries)
            {
                Ref<SpawnEntry> spawn = managed::New<SpawnEntry>();
                spawn->gate = entry.gate;
                spawn->enemyKind = entry.kind;
                spawn->delay = entry.delay;
                spawn->tag = managed::String::FromUtf8("t");
                record->spawns->Add(spawn);
                start += entry.delay;
            }
            data->waves->Add(record);
        }
        levels->levelData = data;
        // Must come after the new data is in place, since the run records are made from it.
        // Run(0).special can be read straight after this, before any level has begun.
        controller->OnLevelLeft();
    }

    // The level begun and played through the game-state manager, as a level starts.
    void BeginThroughGame()
    {
        // Follows the whole path from the menu, so the controller is begun by the manager's events
        // and later pauses, overlays and quits reach it the same way. Tests that call OnLevelBegun
        // directly bypass the manager.
        game->GoToMenu();
        game->StartLevel();
        game->BeginLevel();
        game->Resume();
    }

    // The controller's live state of one wave: how many entries have spawned, whether it is still
    // spawning and whether it is special. The index isn't checked, so SetWaves must have supplied
    // that wave.
    const WaveRun& Run(int32_t wave) const { return *(*controller->GetWaves())[wave]; }
    bool IndicatorShown() const { return controller->nextWaveIndicator->get_gameObject()->get_activeSelf(); }
    int32_t WarningGates() const
    {
        int32_t count = 0;
        for (const Ref<Game::SpawnGate>& gate : gates)
            count += gate->IsWarning() ? 1 : 0;
        return count;
    }

    Ref<Game::LevelsManager> levels;
    Ref<Game::CoinsCounter> coins;
    Ref<Game::GameScreen> screen;
    Ref<Game::PanelController> panel;
    Ref<VelmoEngine::Material> material;
    Ref<VelmoEngine::GameObject> banner;
    Ref<VelmoEngine::GameObject> glow;
    Ref<VelmoEngine::AudioSource> source;
    Ref<VelmoEngine::AudioClip> normalClip;
    Ref<VelmoEngine::AudioClip> specialClip;
    Ref<LevelController> controller;
    Ref<Game::GameManager> game;
    // Counts the manager's LevelCompleted events, so a test can tell one completion from two.
    int32_t completions = 0;
    std::vector<Ref<Game::SpawnGate>> gates;
    // Wave indices in the order their start was announced. SetWaves doesn't clear it, so a test
    // that plays several levels has to.
    std::vector<int32_t> started;
    // Wave indices in the order they finished spawning, which can differ from the order they
    // started when a later wave is called early.
    std::vector<int32_t> spawned;
    int32_t calls = 0;
};

// Its ten-second wait is just the span in which the indicator and the call button show, so they
// are due from the wait's first frame. Its entry comes one second into the wave.
const CtlWave kCtlTenSecondWave{10.0f, {{0, 1, 1.0f}}};

TEST_F(LevelControllerTest, TheCallButtonComesWithTheFirstFrameFromLevelTwoOnNeverOnLevelZeroNorDuringAHint)
{
    struct Case
    {
        int32_t level;
        int32_t hintMode;
        bool shown;
    };
    // Levels 0 and 1 stay without a button, 2 and 5 get it, and a tutorial step other than 0 holds
    // it back on those same levels.
    for (const Case c : {Case{0, 0, false}, Case{1, 0, false}, Case{2, 0, true}, Case{5, 0, true}, Case{2, 7, false},
                         Case{5, 5, false}})
    {
        SCOPED_TRACE(testing::Message() << c.level << " hint " << c.hintMode);
        // A button left over from the case before would hide a failure, so each case starts with
        // it hidden.
        screen->HideCallWaveButtonNow();
        levels->levelIndex = c.level;
        panel->step = static_cast<Game::TutorialStep>(c.hintMode);
        SetWaves({kCtlTenSecondWave, kCtlTenSecondWave});
        controller->OnLevelBegun();
        // Beginning the level doesn't show the button by itself; the controller's first update
        // does.
        EXPECT_FALSE(screen->IsCallWaveButtonShown());
        Step();
        EXPECT_EQ(screen->IsCallWaveButtonShown(), c.shown);
        Step(30);
        EXPECT_EQ(screen->IsCallWaveButtonShown(), c.shown);
        controller->OnLevelEnded();
    }
}

// Level 1 normally has no call button. A call made while the tutorial asks for one turns it on for
// the rest of that level, and the second half checks that this doesn't carry over into the next
// play.
TEST_F(LevelControllerTest, OnLevelOneACallDuringTheCallHintBringsTheButtonBackUntilTheLevelEnds)
{
    levels->levelIndex = 1;
    const std::vector<CtlWave> waves = {{0.0f, {{0, 1, 0.0f}}}, kCtlTenSecondWave, kCtlTenSecondWave};
    SetWaves(waves);
    controller->OnLevelBegun();
    Step(160);  // wave 0 began on the first frame: 4.7 s left
    EXPECT_FALSE(screen->IsCallWaveButtonShown());
    panel->step = Game::TutorialStep::CallNextWave;
    controller->CallNextWave();
    ASSERT_EQ(controller->CurrentWave(), 1);
    // The hint has to be over before the button is looked for, as a running tutorial step would
    // hold it back.
    panel->step = Game::TutorialStep::Idle;
    // The call started wave 1 with wave 2 ten seconds off. After 160 frames about 4.7 s are left,
    // well inside the ten seconds in which the button may show.
    Step(160);
    EXPECT_TRUE(screen->IsCallWaveButtonShown());

    controller->OnLevelEnded();
    screen->HideCallWaveButtonNow();
    SetWaves(waves);
    controller->OnLevelBegun();
    Step(160);
    EXPECT_FALSE(screen->IsCallWaveButtonShown());
}

// The fill is 0.25 + 0.75 * left / wait. One frame in, 9.97 of 10 s are left and it is 0.9975;
// after 151 frames it is about 0.62; after 299 it is 0.2525, still just above a quarter.
TEST_F(LevelControllerTest, TheIndicatorRunsFromFullToAQuarterOverTheFirstWait)
{
    SetWaves({kCtlTenSecondWave, kCtlTenSecondWave});
    controller->OnLevelBegun();
    EXPECT_FALSE(IndicatorShown());
    Step();
    EXPECT_TRUE(IndicatorShown());
    EXPECT_NEAR(s_CtlLastFill, 1.0f, 0.01f);
    Step(150);  // half the wait
    EXPECT_NEAR(s_CtlLastFill, 0.25f + 0.75f * 0.5f, 0.01f);
    Step(148);
    EXPECT_NEAR(s_CtlLastFill, 0.25f, 0.01f);
    EXPECT_TRUE(started.empty());
    // Frame 300 ends the ten seconds at 30 frames a second, and the wave starts in that same
    // frame.
    Step();
    EXPECT_EQ(started, std::vector<int32_t>{0});
}

// The indicator belongs to the last ten seconds of a wait, however long the wait is. Its fill
// therefore starts from full at ten seconds left, not from the half that ten of twenty seconds
// would give.
TEST_F(LevelControllerTest, ATwentySecondGapBringsTheIndicatorAndTheButtonBackAtTenSecondsLeft)
{
    SetWaves({{0.0f, {{0, 1, 0.0f}}}, {20.0f, {{1, 1, 0.0f}}}, kCtlTenSecondWave});
    controller->OnLevelBegun();
    Step();
    ASSERT_EQ(started, std::vector<int32_t>{0});
    EXPECT_FALSE(IndicatorShown());
    EXPECT_FALSE(screen->IsCallWaveButtonShown());
    Step(299);  // 10.03 s left
    EXPECT_FALSE(IndicatorShown());
    EXPECT_FALSE(screen->IsCallWaveButtonShown());
    Step(2);  // 9.97 s left
    EXPECT_TRUE(IndicatorShown());
    EXPECT_TRUE(screen->IsCallWaveButtonShown());
    EXPECT_NEAR(s_CtlLastFill, 1.0f, 0.01f);
}

// The bonus counts whole seconds, rounded down: with 7.9 s left and a bonus of 5 the call pays 7 *
// 5 = 35, not 39 or 40.
TEST_F(LevelControllerTest, AnEarlyCallPaysTheWholeSecondsLeftTimesTheBonusAndStartsTheWave)
{
    SetWaves({{0.0f, {{0, 1, 0.0f}}}, {10.0f, {{1, 1, 0.0f}}}, kCtlTenSecondWave}, 5);
    controller->OnLevelBegun();
    Step();
    // Wave 0 began in the step before, so these 63 frames take 2.1 s off the ten-second wait.
    Step(63);  // 7.9 s left
    ASSERT_NEAR(controller->TimeToNextWave(), 7.9f, 0.001f);
    controller->CallNextWave();
    EXPECT_EQ(coins->GetCoins(), 35);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(started, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(controller->CurrentWave(), 1);
    EXPECT_FALSE(screen->IsCallWaveButtonShown());
}

// The limit itself is refused: at exactly 0.1 s left there is no payment, no event and no early
// start, and the wave is left to come by its own timer.
TEST_F(LevelControllerTest, ACallWithATenthOfASecondLeftDoesNothing)
{
    SetWaves({{0.0f, {{0, 1, 0.0f}}}, {0.1f, {{1, 1, 0.0f}}}, kCtlTenSecondWave}, 5);
    controller->OnLevelBegun();
    Step();
    // Compared exactly on purpose. The wait was set in the frame wave 0 began and no time has come
    // off it yet, so the call is made right on the limit.
    ASSERT_EQ(controller->TimeToNextWave(), 0.1f);
    controller->CallNextWave();
    EXPECT_EQ(coins->GetCoins(), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(started, std::vector<int32_t>{0});
}

TEST_F(LevelControllerTest, ACallBeforeTheFirstWaveStopsThePreWaveMusicPaysNothingAndStartsIt)
{
    Ref<VelmoEngine::GameObject> music = MakeGameObject("Music");
    // The second source is the one that plays the music before the first wave.
    levels->musicSources = Game::LevelsManager::SourceArray::Create(
        {Add<VelmoEngine::AudioSource>(music), Add<VelmoEngine::AudioSource>(MakeChild(music, "PreWave"))});
    levels->preWaveMusic = normalClip;
    levels->StartPreWaveMusic();
    ASSERT_TRUE((*levels->musicSources)[1]->get_isPlaying());
    SetWaves({kCtlTenSecondWave, kCtlTenSecondWave}, 5);
    controller->OnLevelBegun();
    Step(30);
    controller->CallNextWave();
    EXPECT_FALSE((*levels->musicSources)[1]->get_isPlaying());
    // About nine seconds were left, worth some 45 coins between later waves, but the wait for the
    // first wave pays nothing. The call still counts and raises its event.
    EXPECT_EQ(coins->GetCoins(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(started, std::vector<int32_t>{0});
    // The wait for the following wave starts afresh at its full ten seconds; the time cut off by
    // the call isn't carried over.
    EXPECT_NEAR(controller->TimeToNextWave(), 10.0f, 0.0001f);
}

TEST_F(LevelControllerTest, ACallWithNoWaveLeftToStartPaysNothing)
{
    SetWaves({{0.0f, {{0, 1, 5.0f}}}, {10.0f, {{1, 1, 0.0f}}}}, 5);
    controller->OnLevelBegun();
    // The first of these frames starts wave 0 and the other 29 take 0.97 s off the wait. That
    // leaves 9.03 s, so the call pays 9 * 5 = 45.
    Step(30);
    controller->CallNextWave();
    ASSERT_EQ(coins->GetCoins(), 45);
    ASSERT_TRUE(controller->IsLastWaveStarted());
    // The last wave is already running, so this call must change neither the coins, the number of
    // calls nor the current wave.
    controller->CallNextWave();
    EXPECT_EQ(coins->GetCoins(), 45);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(controller->CurrentWave(), 1);
}

// The frame that starts a wave spawns nothing. Entries follow from the next frame on, one a frame
// even with no delay between them, and the spawned event comes with the last of the three.
TEST_F(LevelControllerTest, AWaveOfEntriesWithoutDelaySpawnsOneEntryPerFrame)
{
    SetWaves({{0.0f, {{0, 1, 0.0f}, {1, 1, 0.0f}, {2, 1, 0.0f}}}});
    controller->OnLevelBegun();
    Step();
    ASSERT_EQ(started, std::vector<int32_t>{0});
    EXPECT_EQ(Run(0).nextSpawn, 0);
    EXPECT_TRUE(Run(0).spawning);
    for (int32_t frame = 1; frame <= 3; ++frame)
    {
        Step();
        EXPECT_EQ(Run(0).nextSpawn, frame);
        EXPECT_EQ(spawned.size(), frame == 3 ? 1u : 0u);
    }
    EXPECT_FALSE(Run(0).spawning);
    EXPECT_EQ(spawned, std::vector<int32_t>{0});
}

TEST_F(LevelControllerTest, KindsNineteenToTwentyOneMakeAWaveSpecialWithItsOwnClip)
{
    struct Case
    {
        int32_t kind;
        bool special;
    };
    // 18 and 22 are the neighbours just outside the range, so a shifted bound on either side fails
    // a case.
    for (const Case c : {Case{18, false}, Case{19, true}, Case{20, true}, Case{21, true}, Case{22, false}})
    {
        SCOPED_TRACE(c.kind);
        started.clear();
        source->Stop();  // a playing source keeps its clip
        // The kind under test sits on the second entry only: one special enemy anywhere in the
        // wave is enough to mark the whole wave.
        SetWaves({{0.0f, {{0, 1, 0.0f}, {1, c.kind, 1.0f}}}});
        EXPECT_EQ(Run(0).special, c.special);
        // Without the level start's warnings: their gates play the normal clip first.
        controller->StartWaves(0);
        Step();
        ASSERT_EQ(started, std::vector<int32_t>{0});
        EXPECT_EQ(source->get_clip(), c.special ? specialClip : normalClip);
        controller->OnLevelEnded();
    }
}

// The report that no enemy is left ends the level only when nothing remains to spawn. Here the
// first one comes with the second entry still due a second later and must be ignored.
TEST_F(LevelControllerTest, NoLiveEnemyMidWaveLetsTheLevelGoOn)
{
    SetWaves({{0.0f, {{0, 1, 0.0f}, {1, 1, 1.0f}}}});
    controller->OnLevelBegun();
    // One frame starts the wave and one spawns its first entry.
    Step(2);
    ASSERT_EQ(Run(0).nextSpawn, 1);
    controller->OnEnemiesCleared();
    EXPECT_TRUE(controller->IsRunning());
    Step(30);
    ASSERT_EQ(spawned, std::vector<int32_t>{0});
    controller->OnEnemiesCleared();
    EXPECT_FALSE(controller->IsRunning());
}

// Having spawned the last wave isn't enough to end the level: an early call can leave an older
// wave behind it still spawning, and all of them must be done.
TEST_F(LevelControllerTest, AnEarlierWaveStillSpawningKeepsTheLevelGoingWhenTheLastHasSpawned)
{
    // CtlWave 0 spawns for 4 s; wave 1, called at once, spawns its one entry on the next frame.
    SetWaves({{0.0f, {{0, 1, 0.0f}, {1, 1, 2.0f}, {2, 1, 2.0f}}}, {30.0f, {{3, 1, 0.0f}}}});
    controller->OnLevelBegun();
    Step(2);
    controller->CallNextWave();
    Step(2);
    ASSERT_EQ(spawned, std::vector<int32_t>{1});
    ASSERT_TRUE(Run(0).spawning);
    controller->OnEnemiesCleared();
    EXPECT_TRUE(controller->IsRunning());
    // Just over the 2 + 2 s of delays in wave 0, so its last entry is out by now.
    StepSeconds(4.1);
    ASSERT_EQ(spawned, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(Run(0).nextSpawn, 3);
    controller->OnEnemiesCleared();
    EXPECT_FALSE(controller->IsRunning());
}

// The delay is counted in played time: 10 + 19 + 1 = 30 running frames make the second, whether 0
// or 15 paused frames lie between them.
TEST_F(LevelControllerTest, TheLevelCompletesOnceASecondAfterTheLastEnemyIsGoneLateByAPause)
{
    for (const int32_t pausedFrames : {0, 15})
    {
        SCOPED_TRACE(pausedFrames);
        completions = 0;
        SetWaves({{0.0f, {{0, 1, 0.0f}}}});
        BeginThroughGame();
        Step(2);
        ASSERT_FALSE(Run(0).spawning);
        controller->OnEnemiesCleared();
        // A repeated report while the completion is already waiting must neither restart the
        // second nor bring a second completion.
        controller->OnEnemiesCleared();
        Step(10);
        game->Pause();
        Step(pausedFrames);
        game->Resume();
        Step(19);
        EXPECT_EQ(completions, 0);
        Step();
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(game->IsLevelComplete());
        // A late report after the completion must not complete the level again, even after two
        // more seconds.
        controller->OnEnemiesCleared();
        Step(60);
        EXPECT_EQ(completions, 1);
        game->QuitLevel();
    }
}

// Entries here fall 1, 2, 2.5, 3 and 3.5 s into a wave that is itself 5 s away. The level start
// ignores that wait and looks only at the time into the wave, so gates 0 to 3 warn at once and
// gate 4 doesn't.
TEST_F(LevelControllerTest, TheLevelStartWarnsTheFirstWavesFirstThreeSecondsUntilThreeSecondsAfterTheirSpawns)
{
    // Gate 3's entry is exactly 3 s into the wave, gate 4's past them.
    SetWaves({{5.0f, {{0, 1, 1.0f}, {1, 1, 1.0f}, {2, 1, 0.5f}, {3, 1, 0.5f}, {4, 1, 0.5f}}}});
    controller->OnLevelBegun();
    EXPECT_EQ(WarningGates(), 0);
    Step();
    EXPECT_EQ(WarningGates(), 4);
    EXPECT_FALSE(gates[4]->IsWarning());
    struct Until
    {
        int32_t gate;
        double seconds;  // the wait, the entry's time into the wave, the warning time
    };
    // One frame has been run already by the Step above; the counter holds the absolute frame so
    // that each wait can be taken from the level's start.
    int32_t frame = 1;
    for (const Until u : {Until{0, 9.0}, Until{1, 10.0}, Until{2, 10.5}, Until{3, 11.0}})
    {
        SCOPED_TRACE(u.gate);
        // Looks 0.1 s before and 0.1 s after the expected end. For gate 0 that is 5 + 1 + 3 = 9 s,
        // so it must still warn at frame 267 and be quiet at frame 273.
        const int32_t before = static_cast<int32_t>(std::lround((u.seconds - 0.1) * 30.0));
        Step(before - frame);
        EXPECT_TRUE(gates[u.gate]->IsWarning());
        Step(6);
        frame = before + 6;
        EXPECT_FALSE(gates[u.gate]->IsWarning());
    }
}

// Checks the exact frame in which a gate first warns. Wave 0 starts in frame 1 and spawns its
// first entry in frame 2, so times taken from the wave's start count from 1 and entry countdowns
// count from 2.
TEST_F(LevelControllerTest, TheLookAheadWarnsAnEntryInTheFrameItsTimeComesWithinThreeSeconds)
{
    struct Warned
    {
        int32_t gate;
        int32_t frame;  // the first frame it warns in; 0: not in the frames run
    };
    struct Case
    {
        const char* what;
        int32_t level;
        bool hintFlag;
        std::vector<CtlWave> waves;
        std::vector<Warned> warned;
    };
    // Entry times are off the frame grid by a hundredth, so each frame is plain.
    const std::vector<CtlWave> twoWaves = {{0.0f, {{0, 1, 0.0f}, {1, 1, 1.0f}}, 0.3f}, {30.0f, {{2, 1, 2.51f}}}};
    // First case: the entry is 5 + 1.01 s off, within 3 s after 3.01 s or 91 frames, so frame 92.
    // Second: a 5.01 s countdown needs 2.01 s or 61 frames, so 63, and gate 6, half a second
    // later, 78. For twoWaves the sum is 1.0 + 0.3 + 2.51 = 3.81 s, within 3 s after 25 frames, so
    // 27.
    const std::vector<Case> cases = {
        {"the wave to come, timed from the wait", 0, true, {{0.0f, {{0, 1, 0.0f}}}, {5.0f, {{5, 1, 1.01f}}}}, {{5, 92}}},
        {"a spawning wave's next entry by its countdown, with the entries after it without delay",
         2,
         true,
         {{0.0f, {{0, 1, 0.0f}, {1, 1, 5.01f}, {4, 1, 0.0f}, {6, 1, 0.5f}}}, {30.0f, {{9, 1, 0.0f}}}},
         {{1, 63}, {4, 63}, {6, 78}}},
        {"on into the next wave, after this one's entries and its start time", 2, true, twoWaves, {{2, 27}}},
        {"on level 0 into the next wave once its hint flag is clear", 0, false, twoWaves, {{2, 27}}},
        {"on level 0 with its hint flag set not into the next wave", 0, true, twoWaves, {{2, 0}}},
        {"into one next wave only",
         2,
         true,
         {{0.0f, {{0, 1, 0.0f}, {1, 1, 1.0f}}}, {30.0f, {{2, 1, 0.5f}}, 0.0f}, {30.0f, {{3, 1, 2.01f}}, 0.0f}},
         {{3, 0}}},
        {"no warning for an unwarned kind", 2, true, {{0.0f, {{0, 1, 0.0f}, {1, -1, 5.01f}}}, {30.0f, {{9, 1, 0.0f}}}},
         {{1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        levels->levelIndex = c.level;
        // On level 0 this flag decides whether the look-ahead may go on into the next wave; the
        // cases on level 2 set it too and aren't held back by it.
        panel->firstPhase = c.hintFlag;
        SetWaves(c.waves);
        controller->OnLevelBegun();
        std::vector<int32_t> first(c.warned.size(), 0);
        // A hundred frames go past the latest expected warning, at frame 92. An expected 0 thus
        // means no warning in the first 3.3 s.
        for (int32_t frame = 1; frame <= 100; ++frame)
        {
            Step();
            for (size_t i = 0; i < c.warned.size(); ++i)
                if (first[i] == 0 && gates[c.warned[i].gate]->IsWarning())
                    first[i] = frame;
        }
        for (size_t i = 0; i < c.warned.size(); ++i)
            EXPECT_EQ(first[i], c.warned[i].frame) << "gate " << c.warned[i].gate;
        // Two cases in a row expect gate 2 to start warning in frame 27, so a warning must not
        // outlive the level that raised it.
        controller->OnLevelEnded();
    }
}

// At the level start even a special wave's gate warns with the normal clip; later, as entries come
// within the look-ahead, the wave's own flag picks the clip.
TEST_F(LevelControllerTest, TheGatesWarnWithTheirWavesSpecialFlagButPlainAtTheLevelStart)
{
    // A gate's warning plays the wave clip of its flag on the controller's source.
    SetWaves({{5.0f, {{0, 19, 1.0f}}}});
    controller->OnLevelBegun();
    source->Stop();
    Step();
    ASSERT_TRUE(gates[0]->IsWarning());
    EXPECT_EQ(source->get_clip(), normalClip);
    controller->OnLevelEnded();

    SetWaves({{0.0f, {{0, 1, 0.0f}}}, {5.0f, {{5, 19, 1.01f}}}});
    controller->OnLevelBegun();
    Step(2);
    // The warning is due in frame 92, so 150 frames are ample; the bound only keeps a warning that
    // doesn't come from looping forever.
    for (int32_t frame = 0; frame < 150 && !gates[5]->IsWarning(); ++frame)
    {
        source->Stop();  // a playing source keeps its clip
        Step();
    }
    ASSERT_TRUE(gates[5]->IsWarning());
    // Wave 1 hasn't started yet, so the special clip can't be its start sound: it comes from the
    // warning of the wave ahead.
    EXPECT_EQ(controller->CurrentWave(), 0);
    EXPECT_EQ(source->get_clip(), specialClip);
}

// With a single wave the first is also the last, so the banner shows in the level's first frame.
// The pause must keep the exact rotation, and the resume must carry the turn on to its end.
TEST_F(LevelControllerTest, APauseFreezesTheBannerWhichGoesOnAfterTheResume)
{
    controller->bannerTurnTime = 0.5f;
    SetWaves({{0.0f, {{0, 1, 0.0f}}}});
    controller->OnLevelBegun();
    Step();
    ASSERT_TRUE(controller->IsLastWaveStarted());
    EXPECT_TRUE(banner->get_activeSelf());
    EXPECT_TRUE(controller->IsBannerShowing());
    // Six frames are 0.2 s, which leaves the banner partway through its half-second turn when the
    // pause comes.
    Step(6);
    controller->OnGamePaused();
    const VelmoEngine::Quaternion paused = banner->get_transform()->get_rotation();
    Step(30);
    const VelmoEngine::Quaternion still = banner->get_transform()->get_rotation();
    EXPECT_EQ(paused.z, still.z);
    EXPECT_EQ(paused.w, still.w);
    EXPECT_TRUE(controller->IsSuspended());
    controller->OnGameResumed();
    EXPECT_FALSE(controller->IsSuspended());
    Step(3);
    EXPECT_NE(banner->get_transform()->get_rotation().w, still.w);
    Step(60);
    EXPECT_FALSE(controller->IsBannerShowing());
    EXPECT_FALSE(banner->get_activeSelf());
}

TEST_F(LevelControllerTest, TheGameStateManagersPauseOverlayAndFreezeHoldTheWavesAndItsQuitEndsThem)
{
    struct Case
    {
        const char* what;
        std::function<void(Game::GameManager&)> stop;
        std::function<void(Game::GameManager&)> go;
    };
    // Three separate ways to stop the game, each with its own way back; the controller must answer
    // to all of them alike.
    const std::vector<Case> cases = {
        {"pause", &Game::GameManager::Pause, &Game::GameManager::Resume},
        {"overlay", &Game::GameManager::OpenOverlay, &Game::GameManager::Resume},
        {"freeze", [](Game::GameManager& g) { g.PushFreeze(); }, [](Game::GameManager& g) { g.PopFreeze(false); }},
    };
    SetWaves({kCtlTenSecondWave, kCtlTenSecondWave});
    BeginThroughGame();
    ASSERT_TRUE(controller->IsRunning());
    Step();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.stop(*game);
        EXPECT_TRUE(controller->IsSuspended());
        const float left = controller->TimeToNextWave();
        Step(10);
        // Exact equality, since a suspended controller must take nothing at all off the wait.
        EXPECT_EQ(controller->TimeToNextWave(), left);
        c.go(*game);
        EXPECT_FALSE(controller->IsSuspended());
        Step();
        EXPECT_LT(controller->TimeToNextWave(), left);
    }
    game->QuitLevel();
    EXPECT_FALSE(controller->IsRunning());
}

// The hold and the overlay are two separate reasons to stay suspended, and ending one must not
// lift the other. Both orders are tried: the hold inside the overlay and the overlay inside the
// hold.
TEST_F(LevelControllerTest, AHoldAndTheOverlayEachKeepTheControllerSuspendedUntilBothAreOver)
{
    SetWaves({kCtlTenSecondWave, kCtlTenSecondWave});
    BeginThroughGame();
    Step();
    // Released during the overlay: the overlay's close goes on.
    game->ToggleOverlay();
    ASSERT_TRUE(game->IsOverlayOpen());
    controller->Hold();
    controller->Release();
    EXPECT_TRUE(controller->IsSuspended());
    game->ToggleOverlay();
    EXPECT_FALSE(controller->IsSuspended());
    // Held through the overlay: the release goes on.
    controller->Hold();
    game->ToggleOverlay();
    game->ToggleOverlay();
    EXPECT_TRUE(controller->IsSuspended());
    const float left = controller->TimeToNextWave();
    Step(10);
    EXPECT_EQ(controller->TimeToNextWave(), left);
    controller->Release();
    EXPECT_FALSE(controller->IsSuspended());
    Step();
    EXPECT_LT(controller->TimeToNextWave(), left);
}

// A restart skips the wave's own wait: of wave 1's 20 s nothing is left, and it starts in the next
// frame. Until then the controller reports the wave before it as current.
TEST_F(LevelControllerTest, ARestartFromWaveOneBeginsItOnTheNextFrame)
{
    SetWaves({{0.0f, {{0, 1, 0.0f}, {1, 1, 3.0f}}}, {20.0f, {{2, 1, 0.0f}}}, kCtlTenSecondWave});
    controller->OnLevelBegun();
    Step(5);
    controller->OnLevelEnded();
    // Resets the run records before the restart. Wave 0 was cut off with an entry still 3 s away,
    // and without the reset it would go on spawning beside wave 1.
    controller->OnLevelLeft();
    controller->StartWaves(1);
    // Drops wave 0's start from the first play, so that only the restart is recorded.
    started.clear();
    EXPECT_EQ(controller->CurrentWave(), 0);
    EXPECT_EQ(controller->TimeToNextWave(), 0.0f);
    Step();
    EXPECT_EQ(started, std::vector<int32_t>{1});
    EXPECT_EQ(controller->CurrentWave(), 1);
    EXPECT_FALSE(Run(0).spawning);
}

TEST_F(LevelControllerTest, BadGatesAndWavesAreRefusedWithOneMessageEach)
{
    // The array ends at index 9, so 10 is logged and not stored, and asking for it, or for -1,
    // gives null.
    controller->RegisterGate(gates[0], 10);
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kControllerGateIndex) + "10"));
    EXPECT_FALSE(controller->GetGate(10));
    EXPECT_FALSE(controller->GetGate(-1));
    EXPECT_EQ(controller->GetGate(3), gates[3]);

    SetWaves({});
    controller->OnLevelBegun();
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kControllerNoSuchWave) + "0"));
    EXPECT_FALSE(controller->IsRunning());
    // An update after the refused start must also do no harm while there are no waves at all.
    Step();

    // An entry at a gate nobody registered is logged and counted as spawned.
    controller->RegisterGate(nullptr, 4);
    SetWaves({{0.0f, {{4, 1, 0.0f}}}});
    controller->OnLevelBegun();
    Step(2);
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kControllerNoGatePrefix) + "4" +
                             std::string(Game::GameStrings::kControllerNoGateSuffix)));
    // The entry counts although nothing could spawn. Otherwise the wave would stay in its spawning
    // state and the level could not end.
    EXPECT_EQ(spawned, std::vector<int32_t>{0});
}

TEST_F(LevelControllerTest, TheNearestGateIsTheFirstOfEqualDistances)
{
    Ref<VelmoEngine::GameObject> thing = MakeGameObject("Thing");
    // Halfway between gates 2 and 3, each 0.5 away; the lower index wins the tie.
    thing->get_transform()->set_position(VelmoEngine::Vector3(2.5f, 0.0f, 0.0f));
    EXPECT_EQ(controller->NearestGate(thing), gates[2]);
    thing->get_transform()->set_position(VelmoEngine::Vector3(7.2f, 1.0f, 0.0f));
    EXPECT_EQ(controller->NearestGate(thing), gates[7]);
    EXPECT_FALSE(controller->NearestGate(nullptr));
}

} // namespace
