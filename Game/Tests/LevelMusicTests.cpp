// The levels manager's music on real audio sources and filters: the freeze's pause of the pre-wave music and its
// filter swell, the pause, resume and overlay fades, the final wave's sting and clip, the resumed pre-wave music's
// position, and the refused fade volumes.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioEchoFilter.h"
#include "ScriptApi/Audio/AudioHighPassFilter.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "Tween/Tweener.h"

#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace level_music_tests {

using Game::GameManager;
using Game::LevelController;
using Game::LevelsManager;
using managed::Ref;
using VelmoEngine::AudioClip;
using VelmoEngine::AudioSource;
namespace GS = Game::GameStrings;

constexpr int32_t kClipRate = 8000;

// Writes a declared field of a managed object through its class (the fields the music reads but does not own).
template <class T>
void SetField(const Ref<T>& object, std::string_view name, const managed::Value& value)
{
    const managed::Field* field = managed::ClassOf<T>()->FindField(name);
    ASSERT_NE(field, nullptr) << name;
    ASSERT_TRUE(field->SetValue(object.Get(), value)) << name;
}

class LevelMusicTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();

        levelMusic = MakeClip("level", 30.0f);
        finalMusic = MakeClip("final", 30.0f);
        preWaveClip = MakeClip("prewave", 60.0f);
        stingClip = MakeClip("sting", 2.0f);
        menuClip = MakeClip("menu", 20.0f);

        Ref<VelmoEngine::GameObject> go = MakeGameObject("LevelsManager");
        Ref<VelmoEngine::GameObject> musicObject = MakeChild(go, "Music");
        levelSource = Add<AudioSource>(musicObject);
        echo = Add<VelmoEngine::AudioEchoFilter>(musicObject);
        highPass = Add<VelmoEngine::AudioHighPassFilter>(musicObject);
        preWaveSource = Add<AudioSource>(MakeChild(go, "PreWave"));
        ambience = Add<AudioSource>(MakeChild(go, "Ambience"));
        ambience->set_clip(MakeClip("wind", 10.0f));
        Add<Game::CountdownTimer>(go);
        // Before the manager, so its start-up finds the scene complete.
        controller = Make<LevelController>("LevelController");
        controller->set_enabled(false);
        MakeTiles();
        BeforeTheManager();

        levels = Add<LevelsManager>(go);
        Ref<LevelsManager::SourceArray> sources = LevelsManager::SourceArray::Create(2);
        (*sources)[0] = levelSource;
        (*sources)[1] = preWaveSource;
        levels->musicSources = sources;
        levels->echoFilter = echo;
        levels->highPassFilter = highPass;
        levels->ambienceSource = ambience;
        levels->menuMusic = menuClip;
        levels->preWaveMusic = preWaveClip;
        levels->finalWaveSting = stingClip;
        levels->musicFadeTime = 1.0f;
        levels->overlayFadeTime = 0.5f;
        levels->overlayVolume = 0.3f;
        levels->levelIndex = 2;
        Step();
        // The level flow's start-up countdown is not what these tests follow.
        if (levels->timer)
            levels->timer->Stop();
        log.Clear();
    }

    // What a fixture needs in the scene before the manager's enable.
    virtual void BeforeTheManager() {}

    Ref<AudioClip> MakeClip(const std::string& name, float seconds)
    {
        return AudioClip::Create(managed::String::FromUtf8(name), static_cast<int32_t>(seconds * kClipRate), 1,
                                 kClipRate, false, false);
    }

    // The first tile of the active layout carries the level's two clips.
    void MakeTiles()
    {
        tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
        Ref<Game::RotatingTile> tile = Make<Game::RotatingTile>("Tile1");
        tile->levelMusic = levelMusic;
        tile->finalWaveMusic = finalMusic;
        Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
        layout->tiles = Game::TileLayout::TileArray::Create(1);
        (*layout->tiles)[0] = tile;
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create(1);
        (*tiles->layouts)[0] = layout;
        tiles->ActivateLayout(0);
    }
    // The level clips come from the tile manager's active layout.
    bool HasFirstTile() { return static_cast<bool>(tiles->GetTile(0)); }

    // The game-state manager, found by its name; only its overlay flag matters here.
    void MakeGameManager(bool overlayOpen)
    {
        Ref<GameManager> game = Make<GameManager>("GameManager");
        game->set_enabled(false);
        SetField(game, "overlayOpen", managed::Value::Boolean(overlayOpen));
    }

    float WetMix() const
    {
        return static_cast<::AudioEchoFilter*>(GetCachedPtrFromScriptingObject(echo.Get()))->GetWetMix();
    }
    float Cutoff() const
    {
        return static_cast<::AudioHighPassFilter*>(GetCachedPtrFromScriptingObject(highPass.Get()))
            ->GetCutoffFrequency();
    }
    // The level music as the first wave starts it, without the tile manager's clip lookup.
    void PlayLevelMusic()
    {
        levels->levelRunning = true;
        levelSource->set_clip(levelMusic);
        levelSource->Play();
    }
    int32_t Tweens() { return Tween::Tweener::Count(levels->get_gameObject()); }

    Ref<LevelsManager> levels;
    Ref<LevelController> controller;
    Ref<Game::RotatingTileManager> tiles;
    Ref<AudioSource> levelSource;
    Ref<AudioSource> preWaveSource;
    Ref<AudioSource> ambience;
    Ref<VelmoEngine::AudioEchoFilter> echo;
    Ref<VelmoEngine::AudioHighPassFilter> highPass;
    Ref<AudioClip> levelMusic, finalMusic, preWaveClip, stingClip, menuClip;
};

// The real game-state manager, there before the levels manager so that its enable subscribes to it.
class LevelMusicGameTest : public LevelMusicTest
{
protected:
    void SetUp() override
    {
        LevelMusicTest::SetUp();
        // The controller and the tiles looked the manager up before it was on its object; the game-state manager's
        // states reach it through that lookup.
        Game::Singleton<LevelsManager>::ForgetStatics();
        ASSERT_EQ(LevelsManager::get_Instance().Get(), levels.Get());
    }

    void BeforeTheManager() override
    {
        Make<Game::EnemyManager>("EnemyManager");
        Ref<VelmoEngine::GameObject> gameObject = MakeGameObject(std::string(GS::kGmObjectName));
        gameObject->SetActive(false);
        game = Add<GameManager>(gameObject);
        Add<AudioSource>(gameObject);
        Add<Game::CountdownTimer>(gameObject);
        Add<Game::RewardGiver>(gameObject);
        gameObject->SetActive(true);
    }

    Ref<GameManager> game;
};

// A crossed or missing subscription shows here: a pause fades the music out, a freeze only swells the filters.
TEST_F(LevelMusicGameTest, TheGameStateManagersPauseAndFreezeReachTheMusicThroughItsFourEvents)
{
    ASSERT_TRUE(HasFirstTile());
    game->GoToMenu();
    game->StartLevel();
    game->BeginLevel();
    game->Resume();
    Step(40);
    PlayLevelMusic();
    game->Pause();
    Step(40);
    EXPECT_FALSE(levelSource->get_isPlaying()) << "paused";
    EXPECT_FLOAT_EQ(0.0f, WetMix());

    game->Resume();
    EXPECT_TRUE(levelSource->get_isPlaying()) << "resumed";
    EXPECT_EQ(levelMusic, levelSource->get_clip());
    Step(40);
    EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());

    game->PushFreeze();
    EXPECT_TRUE(levels->rampingUp) << "frozen";
    Step(45);
    EXPECT_NEAR(1.0f, WetMix(), 2e-3f);
    EXPECT_NEAR(1200.0f, Cutoff(), 1.0f);
    EXPECT_TRUE(levelSource->get_isPlaying()) << "a freeze does not pause the music";
    EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());

    game->PopFreeze(false);
    EXPECT_TRUE(levels->rampingDown) << "thawed";
    Step(45);
    EXPECT_NEAR(0.0f, WetMix(), 2e-3f);
    EXPECT_NEAR(0.0f, Cutoff(), 1.0f);
    EXPECT_TRUE(levelSource->get_isPlaying());
    EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());
}

// Torn down after the game-state manager: the unsubscribing must not make a new one.
TEST_F(LevelMusicGameTest, DisablingAfterTheGameStateManagerIsGoneMakesNoNewOne)
{
    GameManager::DestroyInstance();
    Step(1);
    ASSERT_FALSE(VelmoEngine::GameObject::Find(managed::String::FromUtf8(std::string(GS::kGmObjectName))));
    levels->set_enabled(false);
    EXPECT_FALSE(VelmoEngine::GameObject::Find(managed::String::FromUtf8(std::string(GS::kGmObjectName))));
    EXPECT_FALSE(GameManager::get_Exists());
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// ---- Freeze ----

TEST_F(LevelMusicTest, AFreezeBeforeTheFirstWavePausesThePreWaveMusicAndGoesOnWhereItStopped)
{
    levels->StartPreWaveMusic();
    ASSERT_TRUE(preWaveSource->get_isPlaying());
    preWaveSource->set_time(12.0f);
    const float wetBefore = WetMix();

    levels->OnFreezeStarted();
    EXPECT_FALSE(preWaveSource->get_isPlaying());
    EXPECT_TRUE(levels->preWavePaused);
    const float pausedAt = preWaveSource->get_time();
    Step(45);
    EXPECT_FLOAT_EQ(wetBefore, WetMix()) << "no filter swell before the waves";
    EXPECT_FALSE(levels->rampingUp);

    levels->OnFreezeEnded();
    EXPECT_TRUE(preWaveSource->get_isPlaying());
    EXPECT_EQ(preWaveClip, preWaveSource->get_clip());
    EXPECT_NEAR(pausedAt, preWaveSource->get_time(), 0.01f);
    EXPECT_NEAR(12.0f, pausedAt, 0.1f);
    EXPECT_FALSE(levels->preWavePaused);
}

// A tile turn just after the last wave starts: source 1 plays the sting, not the pre-wave music.
TEST_F(LevelMusicTest, AFreezeDuringTheFinalWavesStingSwellsTheFiltersAndBringsNoPreWaveMusicBack)
{
    ASSERT_TRUE(HasFirstTile());
    levels->StartLevelMusic();
    levels->PlayFinalWaveSting();
    Step(20);
    levels->OnFreezeStarted();
    EXPECT_FALSE(levels->preWavePaused);
    EXPECT_TRUE(levels->rampingUp);
    EXPECT_TRUE(preWaveSource->get_isPlaying()) << "the sting plays on";
    Step(90);
    levels->OnFreezeEnded();
    Step(60);
    EXPECT_FALSE(preWaveSource->get_isPlaying() && preWaveSource->get_clip() == preWaveClip);
    EXPECT_EQ(finalMusic, levelSource->get_clip());
    EXPECT_TRUE(levelSource->get_isPlaying());
}

// The echo reaches full wet mix after 1.5 s and the cut-off 1200 Hz after 1.0 s; both come back down the same way.
TEST_F(LevelMusicTest, AFreezeDuringTheWavesSwellsTheEchoAndTheCutOffAndLetsThemDownAfter)
{
    PlayLevelMusic();
    levels->OnFreezeStarted();
    EXPECT_FLOAT_EQ(0.0f, WetMix());
    EXPECT_FLOAT_EQ(0.0f, Cutoff());
    EXPECT_TRUE(levels->rampingUp);

    struct Row
    {
        const char* when;
        int frames;  // more frames
        float wet;
        float cutoff;
    };
    const Row up[] = {
        {"0.5 s", 15, 1.0f / 3.0f, 600.0f},
        {"1.0 s", 15, 2.0f / 3.0f, 1200.0f},
        {"1.5 s", 15, 1.0f, 1200.0f},
        {"2.0 s", 15, 1.0f, 1200.0f},
    };
    for (const Row& row : up)
    {
        Step(row.frames);
        EXPECT_NEAR(row.wet, WetMix(), 2e-3f) << "up at " << row.when;
        EXPECT_NEAR(row.cutoff, Cutoff(), 1.0f) << "up at " << row.when;
    }
    EXPECT_FALSE(levels->rampingUp);
    EXPECT_FLOAT_EQ(1.5f, levels->rampTime);

    levels->OnFreezeEnded();
    const Row down[] = {
        {"0.5 s", 15, 2.0f / 3.0f, 1200.0f},
        {"1.0 s", 15, 1.0f / 3.0f, 600.0f},
        {"1.5 s", 15, 0.0f, 0.0f},
        {"2.0 s", 15, 0.0f, 0.0f},
    };
    for (const Row& row : down)
    {
        Step(row.frames);
        EXPECT_NEAR(row.wet, WetMix(), 2e-3f) << "down at " << row.when;
        EXPECT_NEAR(row.cutoff, Cutoff(), 1.0f) << "down at " << row.when;
    }
    EXPECT_FALSE(levels->rampingDown);
    EXPECT_FLOAT_EQ(0.0f, levels->rampTime);
}

// A freeze starting while the effect is on its way down silences it at once, then swells from where the ramp was.
TEST_F(LevelMusicTest, AFreezeOnTheWayDownStartsFromSilenceAndSwellsFromTheRampsPosition)
{
    PlayLevelMusic();
    levels->OnFreezeStarted();
    Step(45);
    levels->OnFreezeEnded();
    Step(15);  // 1.0 s left on the ramp
    levels->OnFreezeStarted();
    EXPECT_FLOAT_EQ(0.0f, WetMix());
    EXPECT_FLOAT_EQ(0.0f, Cutoff());
    EXPECT_FALSE(levels->rampingDown);
    Step(1);
    EXPECT_NEAR((1.0f + 1.0f / 30.0f) / 1.5f, WetMix(), 2e-3f);
    EXPECT_NEAR(1200.0f, Cutoff(), 1.0f);
}

// ---- Pause, resume and overlay ----

// The fade starts from the volume the overlay left the music at, not from full volume.
TEST_F(LevelMusicTest, PausingFadesFromTheOverlayVolumeWhenTheOverlayIsOpenAndPausesTheMusic)
{
    struct Row
    {
        bool overlayOpen;
        float from;
    };
    for (const Row row : {Row{true, 0.3f}, Row{false, 1.0f}})
    {
        SCOPED_TRACE(row.overlayOpen ? "overlay open" : "overlay closed");
        MakeGameManager(row.overlayOpen);
        PlayLevelMusic();
        ambience->Play();
        ASSERT_TRUE(levelSource->get_isPlaying());

        levels->OnPaused();
        Step(1);
        float highest = levelSource->get_volume();
        EXPECT_LE(highest, row.from + 1e-4f);
        EXPECT_GT(highest, row.from - 0.1f);
        EXPECT_LE(ambience->get_volume(), row.from + 1e-4f);
        for (int frame = 0; frame < 40; ++frame)
        {
            Step(1);
            highest = std::max(highest, levelSource->get_volume());
        }
        EXPECT_LE(highest, row.from + 1e-4f);
        EXPECT_FLOAT_EQ(0.0f, levelSource->get_volume());
        EXPECT_FALSE(levelSource->get_isPlaying()) << "paused at the fade's end";
        EXPECT_FALSE(ambience->get_isPlaying()) << "stopped at the fade's end";
        EXPECT_EQ(0, Tweens());

        GameManager::DestroyInstance();
        Step(1);
    }
}

TEST_F(LevelMusicTest, ResumingPlaysTheFinalWaveClipOnceTheLastWaveHasStartedAndFadesItIn)
{
    ASSERT_TRUE(HasFirstTile());
    struct Row
    {
        bool lastWaveStarted;
        Ref<AudioClip> clip;
    };
    for (const Row& row : {Row{false, levelMusic}, Row{true, finalMusic}})
    {
        SCOPED_TRACE(row.lastWaveStarted ? "last wave started" : "earlier wave");
        SetField(controller, "lastWaveStarted", managed::Value::Boolean(row.lastWaveStarted));
        levels->StartLevelMusic();
        ambience->Play();
        levels->OnPaused();
        Step(40);
        ASSERT_FALSE(levelSource->get_isPlaying());
        ASSERT_FALSE(ambience->get_isPlaying());

        levels->OnResumed();
        EXPECT_EQ(row.clip, levelSource->get_clip());
        EXPECT_TRUE(levelSource->get_isPlaying());
        EXPECT_TRUE(ambience->get_isPlaying()) << "the ambience the pause stopped plays again";
        Step(1);
        EXPECT_LT(levelSource->get_volume(), 0.1f);
        Step(40);
        EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());
        EXPECT_FLOAT_EQ(1.0f, ambience->get_volume());
        EXPECT_FALSE(preWaveSource->get_isPlaying());
    }
}

// The pause's fade would otherwise end after the resume began and pause the music again.
TEST_F(LevelMusicTest, AResumeDuringThePausesFadeKeepsTheMusicPlaying)
{
    PlayLevelMusic();
    levels->OnPaused();
    Step(5);
    levels->OnResumed();
    Step(45);
    EXPECT_TRUE(levelSource->get_isPlaying());
    EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());
    EXPECT_EQ(0, Tweens());
}

// Before the first wave a pause fades out the ambience as well; a resume, quick or late, brings it back for the
// whole level.
TEST_F(LevelMusicTest, AResumeBeforeTheFirstWaveBringsBackTheAmbienceThePauseStopped)
{
    SetField(controller, "timeToNextWave", managed::Value::Float(10.0f));
    for (const int pausedFrames : {40, 5})
    {
        SCOPED_TRACE(pausedFrames);
        levels->levelRunning = false;
        levels->StartPreWaveMusic();
        ambience->Play();
        levels->OnPaused();
        Step(pausedFrames);
        levels->OnResumed();
        EXPECT_TRUE(preWaveSource->get_isPlaying());
        Step(45);
        EXPECT_TRUE(ambience->get_isPlaying());
        EXPECT_FLOAT_EQ(1.0f, ambience->get_volume());
        levels->StartLevelMusic();
        Step(40);
        EXPECT_TRUE(ambience->get_isPlaying()) << "the ambience lasts into the waves";
        EXPECT_EQ(0, Tweens());
    }
}

// Placed so that the music ends 1.5 s after the first wave is due: 60 - 10 - 1.5.
TEST_F(LevelMusicTest, ThePreWaveMusicResumedTenSecondsBeforeTheFirstWaveStartsAtFortyEightAndAHalf)
{
    SetField(controller, "timeToNextWave", managed::Value::Float(10.0f));
    preWaveSource->set_clip(stingClip);
    levels->OnResumed();
    EXPECT_TRUE(preWaveSource->get_isPlaying());
    EXPECT_EQ(preWaveClip, preWaveSource->get_clip());
    EXPECT_NEAR(48.5f, preWaveSource->get_time(), 1e-3f);
    EXPECT_FALSE(levelSource->get_isPlaying()) << "no level music before the first wave";
}

TEST_F(LevelMusicTest, ThePreWaveMusicStaysQuietInTheFirstLevelAndWhileTheOverlayIsOpen)
{
    SetField(controller, "timeToNextWave", managed::Value::Float(10.0f));
    levels->levelIndex = 0;
    levels->ResumePreWaveMusic();
    EXPECT_FALSE(preWaveSource->get_isPlaying()) << "first level";

    levels->levelIndex = 2;
    MakeGameManager(true);
    levels->ResumePreWaveMusic();
    EXPECT_FALSE(preWaveSource->get_isPlaying()) << "overlay open";
}

TEST_F(LevelMusicTest, TheOverlayDipsTheMusicToItsVolumeAndClosingItBringsItBack)
{
    PlayLevelMusic();
    levels->OnOverlayOpened();
    Step(20);
    EXPECT_NEAR(0.3f, levelSource->get_volume(), 1e-4f);
    EXPECT_NEAR(0.3f, ambience->get_volume(), 1e-4f);
    levels->OnOverlayClosed();
    Step(20);
    EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());
    EXPECT_FLOAT_EQ(1.0f, ambience->get_volume());
    EXPECT_TRUE(levelSource->get_isPlaying());
}

// ---- Refusals ----

TEST_F(LevelMusicTest, AMusicFadeToAVolumeOutsideZeroToOneIsRefusedAndLoggedWithoutATween)
{
    struct Row
    {
        const char* name;
        void (LevelsManager::*fade)(float, float);
        float volume;
        bool refused;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"FadeMusicTo 1.5", &LevelsManager::FadeMusicTo, 1.5f, true},
        {"FadeMusicTo -0.1", &LevelsManager::FadeMusicTo, -0.1f, true},
        {"FadeMusicTo NaN", &LevelsManager::FadeMusicTo, nan, true},
        {"FadeMusicBack 1.5", &LevelsManager::FadeMusicBack, 1.5f, true},
        {"FadeMusicTo 1", &LevelsManager::FadeMusicTo, 1.0f, false},
        {"FadeMusicBack 0", &LevelsManager::FadeMusicBack, 0.0f, false},
        {"FadeAmbienceTo 1.5", &LevelsManager::FadeAmbienceTo, 1.5f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        log.Clear();
        ((*levels).*row.fade)(row.volume, 0.5f);
        EXPECT_EQ(row.refused, log.Contains(std::string(GS::kMusicVolumeRefused)));
        EXPECT_EQ(row.refused ? 0 : 1, Tweens());
        Step(20);
    }
}

TEST_F(LevelMusicTest, AManagerWithoutItsTwoSourcesLogsAndPlaysNothing)
{
    levels->musicSources = LevelsManager::SourceArray::Create(1);
    (*levels->musicSources)[0] = levelSource;
    levels->StartLevelMusic();
    levels->OnPaused();
    EXPECT_TRUE(log.Contains(std::string(GS::kMusicNoSources)));
    EXPECT_FALSE(levelSource->get_isPlaying());
    EXPECT_EQ(0, Tweens());
}

// The first wave runs the level and resets the filter ramp even when no tile carries its music.
TEST_F(LevelMusicTest, TheFirstWaveWithoutAFirstTileLogsAndPlaysNothingButTheLevelRuns)
{
    tiles->layouts = nullptr;
    ASSERT_FALSE(HasFirstTile());
    levels->rampTime = 0.7f;
    levels->rampingDown = true;
    levels->StartLevelMusic();
    EXPECT_TRUE(log.Contains(std::string(GS::kMusicNoTile)));
    EXPECT_FALSE(levelSource->get_isPlaying());
    EXPECT_TRUE(levels->levelRunning);
    EXPECT_FLOAT_EQ(0.0f, levels->rampTime);
    EXPECT_FALSE(levels->rampingDown);
}

// ---- The final wave ----

// Source 1 plays the sting once while the music dips to 0.2, switches to the final-wave clip and comes back to 1.
TEST_F(LevelMusicTest, TheFinalWaveStingDipsTheMusicSwitchesToTheFinalClipAndBringsItBack)
{
    ASSERT_TRUE(HasFirstTile());
    levels->StartLevelMusic();
    levels->PlayFinalWaveSting();
    EXPECT_TRUE(preWaveSource->get_isPlaying());
    EXPECT_EQ(stingClip, preWaveSource->get_clip());
    EXPECT_EQ(levelMusic, levelSource->get_clip());

    float lowest = 1.0f;
    bool switchedAtTheBottom = false;
    for (int frame = 0; frame < 45; ++frame)
    {
        Step(1);
        const float volume = levelSource->get_volume();
        if (levelSource->get_clip() == finalMusic && !switchedAtTheBottom)
            switchedAtTheBottom = std::fabs(lowest - 0.2f) < 1e-3f;
        lowest = std::min(lowest, volume);
    }
    EXPECT_NEAR(0.2f, lowest, 1e-3f);
    EXPECT_TRUE(switchedAtTheBottom) << "the clip switches once the dip is done";
    EXPECT_EQ(finalMusic, levelSource->get_clip());
    EXPECT_TRUE(levelSource->get_isPlaying());
    EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());
    EXPECT_EQ(0, Tweens());

    EXPECT_TRUE(preWaveSource->get_isPlaying()) << "the sting is 2 s long";
    Step(20);
    EXPECT_FALSE(preWaveSource->get_isPlaying()) << "stopped at the sting's end";
}

// ---- Level flow's music ----

TEST_F(LevelMusicTest, TheMenuMusicRestartsOnSourceZeroAndStopsThePreWaveMusic)
{
    levels->StartPreWaveMusic();
    levels->PlayMenuMusic();
    EXPECT_FALSE(preWaveSource->get_isPlaying());
    EXPECT_EQ(menuClip, levelSource->get_clip());
    EXPECT_TRUE(levelSource->get_isPlaying());
}

TEST_F(LevelMusicTest, FadingOutAtLevelStartStopsTheMusicAndLeavesItAtFullVolume)
{
    PlayLevelMusic();
    levels->FadeMusicOut(1.0f);
    Step(15);
    EXPECT_NEAR(0.5f, levelSource->get_volume(), 0.05f);
    Step(20);
    EXPECT_FALSE(levelSource->get_isPlaying());
    EXPECT_FLOAT_EQ(1.0f, levelSource->get_volume());
}

TEST_F(LevelMusicTest, ThePreWaveMusicStartsFromItsBeginningExceptInTheFirstLevel)
{
    PlayLevelMusic();
    levels->StartPreWaveMusic();
    EXPECT_FALSE(levelSource->get_isPlaying());
    EXPECT_TRUE(preWaveSource->get_isPlaying());
    EXPECT_EQ(preWaveClip, preWaveSource->get_clip());
    EXPECT_NEAR(0.0f, preWaveSource->get_time(), 0.05f);
    levels->StopPreWaveMusic();
    EXPECT_FALSE(preWaveSource->get_isPlaying());

    levels->levelIndex = 0;
    levels->StartPreWaveMusic();
    EXPECT_FALSE(preWaveSource->get_isPlaying());
}

} // namespace level_music_tests
