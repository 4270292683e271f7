// The game-state manager on the real engine: its states and events, lives and the level's end, the freeze count,
// the overlay during a tile turn, pauses, memory warnings and the notice chain before a level is left.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"

#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Tests/PreferenceJournal.h"
#include "Game/Services/InstallTracker.h"
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Tests/EffectTestSupport.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/CameraPathMover.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"
#include "Game/Screens/Shop/ShopScreen.h"
#include "ScriptApi/Rendering/Camera.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/PlayerPrefs.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Game::GameManager;
using Game::LevelsManager;
using Game::LivesController;
using managed::Ref;
using managed::String;
using VelmoEngine::AudioClip;
using VelmoEngine::AudioSource;
using VelmoEngine::PlayerPrefs;
namespace GS = Game::GameStrings;

using Strings = std::vector<std::string>;

Ref<String> S(std::string_view text)
{
    return String::FromUtf8(text);
}

// The fixture builds the manager with its collaborators as real components in a scene without a
// level. Tests call the manager directly, advance time with Step or StepSeconds, then read the
// state name, the recorded events, the log and the stored preferences. Since several tests share
// the helpers below in loops, each helper clears the events it causes itself.
class GameManagerTest : public Game::Tests::LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();

        // The managers the game manager calls, found by their names; disabled, so only the calls act on them.
        lives = Sibling<LivesController>();
        livesSource = Add<AudioSource>(lives->get_gameObject());
        lives->audioSource = livesSource;
        levels = Sibling<LevelsManager>();
        // The index counts from zero: winning index 3 writes the unlock key ending in 4. Tests
        // that depend on the level number overwrite this before ending the level.
        levels->levelIndex = 5;
        levels->levelData = managed::New<Game::LevelData>();
        // Beginning a level sets the lives to this number, so a test that needs another count must
        // set it after play has started.
        levels->levelData->startingLives = 10;
        Sibling<Game::EnemyManager>();
        Sibling<Game::TowerManager>();
        Sibling<Game::PowerUpManager>();
        Sibling<Game::ItemCatalog>();
        tiles = Sibling<Game::RotatingTileManager>();
        Sibling<Game::SoundManager>();
        Sibling<Game::ComboManager>();
        Ref<Game::HudReferences> hud = Sibling<Game::HudReferences>();
        unlockScreen = Make<Game::ItemUnlockScreen>("ItemUnlock");
        hud->itemUnlockScreen = unlockScreen;
        hud->shopScreen = Make<Game::ShopScreen>("Shop");
        loader = Make<Game::LevelLoader>("Loader");
        levels->levelLoader = loader;
        camera = Make<VelmoEngine::Camera>("Main Camera");
        // The tag is set on the engine's own object, reached through the instance id of the
        // script-side one. It is set before the manager starts, because the manager adjusts the
        // main camera's sorting during its start.
        if (auto* cameraObject = dynamic_cast<::GameObject*>(
                ::Object::IDToPointer(camera->get_gameObject()->GetInstanceID())))
            cameraObject->SetTag(kMainCameraTag);
        mover = Make<Game::CameraPathMover>("CameraPath");
        advice = Make<Game::AdviceManager>("Advice");

        hurt = Clip("hurt");
        lowLives = Clip("low");
        defeat = Clip("defeat");
        // This path must match the one given to the manager in MakeManager. The clip is looked up
        // when a level is lost, so a test can still swap the resource after set-up.
        SetResource("Sounds/defeat", defeat);
        // The manager comes after everything above because MakeManager copies the mover, advice,
        // loader and clips into it; made earlier, it would hold null references.
        MakeManager(GameManager::ClipArray::Create({hurt}));

        // The handlers are attached to this manager object alone. A manager rebuilt later by
        // MakeManager has none, so tests that rebuild it check states and lives, not events.
        for (const char* name : {"LevelBegun", "LevelCompleted", "PlayStarted", "PlayStopped", "LevelQuit",
                                 "FreezeStarted", "FreezeEnded", "Paused", "Resumed", "OverlayOpened",
                                 "OverlayClosed"})
            Subscribe(name);
        // Messages logged while the scene was being built are dropped, so that later log checks
        // see just what the test caused.
        log.Clear();
    }

    // Its scene references are in place before it is enabled, as a loaded scene has them.
    void MakeManager(Ref<GameManager::ClipArray> hurtClips)
    {
        // The name matters: the static lookup finds the manager through the object with exactly
        // this name.
        Ref<VelmoEngine::GameObject> go = MakeGameObject(std::string(GS::kGmObjectName));
        go->SetActive(false);
        gm = Add<GameManager>(go);
        Add<AudioSource>(go);
        timer = Add<Game::CountdownTimer>(go);
        giver = Add<Game::RewardGiver>(go);
        gm->cameraPathMover = mover;
        gm->adviceManager = advice;
        gm->levelLoader = loader;
        gm->hurtClips = hurtClips;
        gm->lowLivesClip = lowLives;
        gm->defeatClipPath = S("Sounds/defeat");
        go->SetActive(true);
        // One frame lets the manager's start run, which enters the boot state and sets the
        // camera's sorting.
        Step();
    }

    // The manager's object gone now, not at the frame's end, and the cached lookup forgotten.
    void DropManager()
    {
        // The conversion is false for a null reference and for an object already destroyed, so a
        // second drop in a row does not touch a dead object.
        if (VelmoEngine::Object::op_Implicit(gm.Get()))
            VelmoEngine::Object::DestroyImmediate(gm->get_gameObject());
        GameManager::DestroyInstance();
    }

    // Makes a manager on an object named after its class, which is the name it is looked up by,
    // and disables it so that no frame update changes its state between calls.
    template <class T>
    Ref<T> Sibling()
    {
        Ref<T> component = Make<T>(managed::ClassOf<T>()->GetName());
        component->set_enabled(false);
        return component;
    }

    Ref<AudioClip> Clip(const std::string& name)
    {
        // 4410 samples on one channel at 44100 a second make a tenth of a second. One-shots must
        // therefore be read right after the call that starts them, before time is stepped.
        return AudioClip::Create(S(name), 4410, 1, 44100, false, false);
    }

    // Records the event's name each time it is raised, so that a test can compare both the set of
    // events and their order.
    void Subscribe(const std::string& name)
    {
        // The name is captured by value, because the handler outlives the string passed in.
        Ref<GameManager::Handler> handler = GameManager::Handler::FromCallable([this, name] { events.push_back(name); });
        const std::string adder = "add_" + name;
// Each event has its own add function, so the text name has to be matched to one at compile time.
// A new event needs a line here as well as its name in SetUp's list; a name that matches no line
// subscribes nothing.
#define VELMO_SUBSCRIBE(E)                                                                                         \
    if (name == #E)                                                                                                \
        gm->add_##E(handler);
        VELMO_SUBSCRIBE(LevelBegun)
        VELMO_SUBSCRIBE(LevelCompleted)
        VELMO_SUBSCRIBE(PlayStarted)
        VELMO_SUBSCRIBE(PlayStopped)
        VELMO_SUBSCRIBE(LevelQuit)
        VELMO_SUBSCRIBE(FreezeStarted)
        VELMO_SUBSCRIBE(FreezeEnded)
        VELMO_SUBSCRIBE(Paused)
        VELMO_SUBSCRIBE(Resumed)
        VELMO_SUBSCRIBE(OverlayOpened)
        VELMO_SUBSCRIBE(OverlayClosed)
#undef VELMO_SUBSCRIBE
    }


    // The clips of the one-shots playing on source, by instance id, oldest first.
    static std::vector<int32_t> OneShotClips(const Ref<AudioSource>& source)
    {
        std::vector<int32_t> clips;
        // The script-side source does not expose its one-shots, so they are read from the engine's
        // source behind the same instance id. If none is found, the list stays empty.
        auto* native = dynamic_cast<::AudioSource*>(::Object::IDToPointer(source->GetInstanceID()));
        if (native == nullptr)
            return clips;
        for (const ::AudioSource::OneShot* shot : native->GetOneShots())
            clips.push_back(shot->clip.GetInstanceID());
        return clips;
    }

    bool In(std::string_view state) const { return gm->IsInState(S(state)); }

    // Gives the current state's name, or an empty string when there is no state or it has no name,
    // so that a comparison fails with readable text instead of dereferencing null.
    std::string State() const
    {
        const Ref<Game::FSMState>& state = gm->GetCurrentState();
        return state && state->name ? state->name->ToUtf8() : std::string();
    }

    // Menu, level start, then the camera's arrival begins the level and play starts.
    void ToPlaying()
    {
        // Going through the menu first lets a loop call this again from whichever state the
        // previous round left, such as playing or level complete.
        gm->GoToMenu();
        gm->StartLevel();
        // The camera's flight takes the mover's own time; the extra half second makes sure that
        // its arrival has been handled. Some play time passes in that margin.
        StepSeconds(mover->get_MoveSeconds() + 0.5);
        // A failed ASSERT leaves this helper, not the calling test, which goes on and reports its
        // own failures too.
        ASSERT_EQ(State(), GS::kGmStatePlaying);
        events.clear();
    }

    // A level won with lives left (or lost without), the manager in LevelComplete.
    void EndLevel(int32_t livesLeft)
    {
        ToPlaying();
        // The lives are set after play starts, since the level's beginning resets them to the
        // starting number. Zero here makes the same CompleteLevel call count as a loss.
        lives->SetLives(livesLeft);
        gm->CompleteLevel();
        ASSERT_EQ(State(), GS::kGmStateLevelComplete);
        // The events of the ending itself are dropped, so a test that follows sees just what
        // happens after the level is complete.
        events.clear();
    }

    // The fallback -99 stands for a key that was not written. It differs from the values the tests
    // store, so 0 and absent can be told apart.
    int32_t Pref(const std::string& key, int32_t fallback = -99) { return PlayerPrefs::GetInt(S(key), fallback); }

    // The scene the level loader was last asked for.
    static std::string LoadTarget()
    {
        return PlayerPrefs::GetString(S(GS::kLoaderTargetLevelKey), S(""))->ToUtf8();
    }

    // The active layout: one tile, in the given turn state.
    Ref<Game::RotatingTile> OneTileIn(Game::RotatingTileState state)
    {
        // Replaces the whole layout list with one layout holding this tile, so tiles from earlier
        // calls no longer take part in the turning check.
        Ref<Game::RotatingTile> tile = Make<Game::RotatingTile>("Tile1");
        tile->state = static_cast<int32_t>(state);
        Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
        layout->tiles = Game::TileLayout::TileArray::Create({tile});
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create({layout});
        tiles->activeLayout = 0;
        return tile;
    }

    Ref<GameManager> gm;
    Ref<LivesController> lives;
    Ref<AudioSource> livesSource;
    Ref<LevelsManager> levels;
    Ref<Game::ItemUnlockScreen> unlockScreen;
    Ref<Game::CameraPathMover> mover;
    Ref<Game::AdviceManager> advice;
    Ref<Game::CountdownTimer> timer;
    Ref<Game::RotatingTileManager> tiles;
    Ref<Game::RewardGiver> giver;
    Ref<Game::LevelLoader> loader;
    Ref<VelmoEngine::Camera> camera;
    Ref<AudioClip> hurt;
    Ref<AudioClip> lowLives;
    Ref<AudioClip> defeat;
    // Names of the raised events, oldest first; tests clear it just before the step whose events
    // they compare.
    Strings events;
};

// ---- Static access ----

TEST_F(GameManagerTest, InstanceIsTheComponentOnTheObjectNamedGameManager)
{
    EXPECT_EQ(GameManager::get_Instance().Get(), gm.Get());
    EXPECT_EQ(GameManager::get_GameObject().Get(), gm->get_gameObject().Get());
    EXPECT_TRUE(GameManager::get_Exists());
    EXPECT_EQ(GameManager::GeneralSection->ToUtf8(), GS::kGmGeneralSection);
    EXPECT_EQ(GameManager::SharingSection->ToUtf8(), GS::kGmSharingSection);
}

TEST_F(GameManagerTest, ALookupWithoutTheComponentLogsOnceAndALookupWithoutTheObjectStaysSilent)
{
    struct Row
    {
        const char* label;
        bool objectWithoutComponent;
        size_t errors;
    };
    for (const Row row : {Row{"an object without the component", true, 1}, Row{"no object", false, 0}})
    {
        // Both rows start without a manager and with the cached lookup forgotten; a cached result
        // would hide what the search by name does.
        DropManager();
        Ref<VelmoEngine::GameObject> bare;
        if (row.objectWithoutComponent)
            bare = MakeGameObject(std::string(GS::kGmObjectName));
        log.Clear();
        EXPECT_FALSE(GameManager::get_Instance()) << row.label;
        EXPECT_FALSE(GameManager::get_Exists()) << row.label;
        // Two lookups were made above, yet the count must be exactly one for the bare object and
        // zero when there is no object.
        EXPECT_EQ(log.Occurrences(GS::kGmNoComponent), row.errors) << row.label;
        // The bare object must go before the next row. It bears the manager's name, and
        // DropManager removes just the object that gm belongs to, so the second row would still
        // find it.
        if (bare)
            VelmoEngine::Object::DestroyImmediate(bare);
    }
}

TEST_F(GameManagerTest, StartSortsTheMainCamerasTransparencyOrthographically)
{
    // The sorting mode is read from the engine's camera; the manager's start already ran in the
    // fixture's single step.
    auto* native = dynamic_cast<::Camera*>(::Object::IDToPointer(camera->GetInstanceID()));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetTransparencySortMode(), kTransparencySortOrthographic);
}

// ---- States and events ----

TEST_F(GameManagerTest, StartEntersBootAndEachTransitionRaisesItsEventsInOrder)
{
    EXPECT_EQ(State(), GS::kGmStateBoot);
    struct Row
    {
        const char* request;
        std::function<void(GameManager&)> call;
        std::string_view state;
        Strings events;
    };
    // The rows form one chain: each request starts in the state left by the row before, so their
    // order cannot be changed freely. Leaving a state raises its closing event before the new
    // state's opening one: pausing from the overlay gives OverlayClosed, then Paused. BeginLevel
    // raises its event without changing the state, and going from paused to the menu raises
    // Resumed but no PlayStarted.
    const std::vector<Row> rows = {
        {"GoToMenu", &GameManager::GoToMenu, GS::kGmStateMenu, {}},
        {"StartLevel", &GameManager::StartLevel, GS::kGmStateLevelStart, {}},
        {"BeginLevel", &GameManager::BeginLevel, GS::kGmStateLevelStart, {"LevelBegun"}},
        {"Resume", &GameManager::Resume, GS::kGmStatePlaying, {"PlayStarted"}},
        {"PushFreeze", [](GameManager& g) { g.PushFreeze(); }, GS::kGmStateFrozen, {"PlayStopped", "FreezeStarted"}},
        {"PopFreeze", [](GameManager& g) { g.PopFreeze(false); }, GS::kGmStatePlaying, {"FreezeEnded", "PlayStarted"}},
        {"Pause", &GameManager::Pause, GS::kGmStatePaused, {"PlayStopped", "Paused"}},
        {"Resume", &GameManager::Resume, GS::kGmStatePlaying, {"Resumed", "PlayStarted"}},
        {"OpenOverlay", &GameManager::OpenOverlay, GS::kGmStateOverlay, {"PlayStopped", "OverlayOpened"}},
        {"Pause", &GameManager::Pause, GS::kGmStatePaused, {"OverlayClosed", "Paused"}},
        {"OpenOverlay", &GameManager::OpenOverlay, GS::kGmStateOverlay, {"Resumed", "OverlayOpened"}},
        {"Resume", &GameManager::Resume, GS::kGmStatePlaying, {"OverlayClosed", "PlayStarted"}},
        {"Pause", &GameManager::Pause, GS::kGmStatePaused, {"PlayStopped", "Paused"}},
        {"GoToMenu", &GameManager::GoToMenu, GS::kGmStateMenu, {"Resumed"}},
        {"StartLevel", &GameManager::StartLevel, GS::kGmStateLevelStart, {}},
        {"Resume", &GameManager::Resume, GS::kGmStatePlaying, {"PlayStarted"}},
        {"CompleteLevel", &GameManager::CompleteLevel, GS::kGmStateLevelComplete, {"PlayStopped", "LevelCompleted"}},
        {"QuitLevel", &GameManager::QuitLevel, GS::kGmStateMenu, {"LevelQuit"}},
    };
    // No frame runs between the rows, so the camera flight begun by StartLevel does not arrive and
    // add events of its own.
    for (const Row& row : rows)
    {
        events.clear();
        row.call(*gm);
        EXPECT_EQ(State(), row.state) << row.request;
        EXPECT_EQ(events, row.events) << row.request << " into " << row.state;
    }
    // Every request in the table must be a declared transition; an undeclared one would be logged
    // by the state machine.
    EXPECT_FALSE(log.Contains("FSM."));
}

TEST_F(GameManagerTest, APauseRequestedDuringLevelStartIsRefusedWithOneErrorAndTheStateKept)
{
    gm->GoToMenu();
    gm->StartLevel();
    log.Clear();
    // No transition from level start to paused is declared, so the state machine refuses it and
    // logs the two state names, unlike a pause while frozen, which is dropped without a message.
    gm->Pause();
    EXPECT_EQ(State(), GS::kGmStateLevelStart);
    EXPECT_FALSE(gm->IsPaused());
    EXPECT_TRUE(events.empty());
    const std::string refusal = std::string(GS::kFsmChangeUndeclaredHead) + std::string(GS::kGmStateLevelStart) +
                                std::string(GS::kFsmChangeUndeclaredMiddle) + std::string(GS::kGmStatePaused);
    EXPECT_TRUE(log.Contains(refusal));
}

TEST_F(GameManagerTest, TheLastLifeTakenWhileFrozenStillEndsTheLevel)
{
    ToPlaying();
    lives->SetLives(1);
    gm->PushFreeze();
    events.clear();
    gm->LoseLives(1);
    EXPECT_EQ(State(), GS::kGmStateLevelComplete);
    // The level ends straight from the frozen state, without passing through play: there is no
    // PlayStarted, and PlayStopped was already raised by the freeze before the events were
    // cleared.
    EXPECT_EQ(events, (Strings{"FreezeEnded", "LevelCompleted"}));
    // IsFrozen follows the state and not the count, which is why it is false here while one freeze
    // is still counted.
    EXPECT_FALSE(gm->IsFrozen());
    EXPECT_TRUE(gm->IsLevelComplete());
    // The freeze count survives the level's end.
    EXPECT_EQ(gm->FreezeCount(), 1);
}

TEST_F(GameManagerTest, APopAfterAFrozenLevelEndOnlyCountsDown)
{
    ToPlaying();
    lives->SetLives(1);
    gm->PushFreeze();
    gm->LoseLives(1);
    events.clear();
    log.Clear();
    // Whoever pushed the freeze still pops it after the level has ended. The count goes from 1 to
    // 0, which during a freeze would resume play, but here the completed state must stay.
    gm->PopFreeze(false);
    EXPECT_EQ(State(), GS::kGmStateLevelComplete);
    EXPECT_EQ(gm->FreezeCount(), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(log.Contains("FSM.")) << log.Console();
}

TEST_F(GameManagerTest, PlayTimeCountsInPlayingAndFrozenOnly)
{
    ToPlaying();
    // Play time already ran during the margin in ToPlaying, so the test measures the difference
    // from here.
    const float start = gm->PlayTime();
    Step(3);
    gm->PushFreeze();
    Step(3);
    gm->PopFreeze(false);
    gm->Pause();
    Step(3);
    // Three frames of play and three frozen ones at a thirtieth of a second each give 0.2 seconds;
    // the three paused frames add nothing.
    EXPECT_NEAR(gm->PlayTime() - start, 6.0f / 30.0f, 1e-4f);
    gm->GoToMenu();
    EXPECT_EQ(gm->PlayTime(), 0.0f);
}

// ---- Lives ----

TEST_F(GameManagerTest, DamageTakesLivesPlaysItsClipAndEndsTheLevelAtZero)
{
    struct Row
    {
        int32_t before;
        int32_t damage;
        int32_t after;
        std::vector<int32_t> oneShots;  // on the lives' source
        bool defeated;                  // the defeat clip on the manager's source and the level's end
        std::string reaction;           // the target's effect
    };
    const int32_t h = hurt->GetInstanceID();
    const int32_t l = lowLives->GetInstanceID();
    // The sound depends on the lives left: 3 left plays the plain hurt clip, 2 or 1 the low-lives
    // clip. Damage 5 against 2 lives stops at 0 and does not go to -3. Damage -1 takes all the
    // lives, 7 to 0. With no lives to begin with, a hit changes nothing: no sound, no defeat and
    // no second level end.
    const std::vector<Row> rows = {
        {4, 1, 3, {h}, false, "hurt0"},
        {3, 1, 2, {l}, false, "hurt1"},
        {2, 1, 1, {l}, false, "hurt2"},
        {2, 5, 0, {}, true, ""},
        {7, -1, 0, {}, true, ""},
        {0, 1, 0, {}, false, ""},
    };
    // The effects sit on the lives' own object, where the reaction to a hit is played: hurt0 with
    // 3 lives left, hurt1 with 2 and hurt2 with 1.
    const Ref<Game::EffectController> effects = Add<Game::EffectController>(lives->get_gameObject());
    Game::Tests::AddClips(effects, {"hurt0", "hurt1", "hurt2"});
    const auto playing = [&effects]() -> std::string {
        for (const char* name : {"hurt0", "hurt1", "hurt2"})
            if (effects->IsPlaying(managed::String::FromUtf8(name)))
                return name;
        return "";
    };
    for (const Row& row : rows)
    {
        ToPlaying();
        // Effects and sounds from the previous row could still be playing, and would be counted
        // for this one.
        effects->Stop();
        livesSource->Stop();
        gm->GetAudioSource()->Stop();
        lives->SetLives(row.before);
        gm->LoseLives(row.damage);
        const std::string label = std::to_string(row.before) + " lives, damage " + std::to_string(row.damage);
        EXPECT_EQ(lives->get_Lives(), row.after) << label;
        EXPECT_EQ(OneShotClips(livesSource), row.oneShots) << label;
        EXPECT_EQ(playing(), row.reaction) << label;
        const Ref<AudioClip> played = gm->GetAudioSource()->get_clip();
        EXPECT_EQ(played && played->GetInstanceID() == defeat->GetInstanceID(), row.defeated) << label;
        EXPECT_EQ(State(), row.defeated ? GS::kGmStateLevelComplete : GS::kGmStatePlaying) << label;
        EXPECT_EQ(events, row.defeated ? (Strings{"PlayStopped", "LevelCompleted"}) : Strings{}) << label;
        // A source keeps its clip after playing it. Without this reset, the row after a defeat
        // would still find the defeat clip and look defeated.
        gm->GetAudioSource()->set_clip(nullptr);
        if (row.defeated)
            gm->GoToMenu();
    }
}

TEST_F(GameManagerTest, WithoutHurtClipsAPlainHitPlaysNoClip)
{
    // Covers both an array of length zero and a null reference; neither may be indexed for a clip.
    for (const Ref<GameManager::ClipArray>& clips : {GameManager::ClipArray::Create(0), Ref<GameManager::ClipArray>()})
    {
        const char* label = clips ? "empty" : "none";
        // The clips are assigned while the manager's object is inactive, so each case gets a
        // freshly built manager.
        DropManager();
        MakeManager(clips);
        ToPlaying();
        livesSource->Stop();
        // Going from 4 lives to 3 is the case that would play a plain hurt clip; at 2 or fewer the
        // low-lives clip would sound instead.
        lives->SetLives(4);
        gm->LoseLives(1);
        EXPECT_EQ(lives->get_Lives(), 3) << label;
        EXPECT_TRUE(OneShotClips(livesSource).empty()) << label;
        EXPECT_EQ(State(), GS::kGmStatePlaying) << label;
    }
}

TEST_F(GameManagerTest, ADefeatClipPathNamingNoClipPlaysNothingAndTheLevelStillEnds)
{
    // The path now leads to an object that is not an audio clip, so the lookup finds something but
    // yields no clip.
    SetResource("Sounds/defeat", managed::New<Game::LevelData>());
    ToPlaying();
    lives->SetLives(1);
    gm->LoseLives(1);
    EXPECT_FALSE(gm->GetAudioSource()->get_clip());
    EXPECT_EQ(State(), GS::kGmStateLevelComplete);
}

TEST_F(GameManagerTest, GrantLifeAddsOneLife)
{
    lives->SetLives(2);
    gm->GrantLife();
    EXPECT_EQ(lives->get_Lives(), 3);
}

// ---- The level's end ----

TEST_F(GameManagerTest, WinningTheFourthLevelSetsTheFirstNoticeUnlessItWasShown)
{
    // Index 3 is the fourth level. Winning it unlocks number 4, moves the map's focus there and
    // raises notice 1.
    levels->levelIndex = 3;
    EndLevel(4);
    EXPECT_EQ(gm->PendingNotice(), 1);
    EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kLevelUnlockedPrefix) + "4"), 1);
    EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kMapFocusKey)), 4);
    EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kPendingNoticeKey)), 1);
    EXPECT_TRUE(gm->IsLevelComplete());

    // The menu showed it: the same level won again raises no notice.
    gm->QuitLevel();
    gm->ResumeNotices();
    advice->Close();
    PlayerPrefs::SetInt(S(GS::kGmNoticeShown1), 1);
    // With the key removed, reading -99 at the end proves that the second win did not write a
    // pending notice, instead of finding the first win's value.
    PlayerPrefs::DeleteKey(S(Game::ScreenTexts::kPendingNoticeKey));
    EndLevel(4);
    EXPECT_EQ(gm->PendingNotice(), 0);
    EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kPendingNoticeKey)), -99);
}

TEST_F(GameManagerTest, OnlyTheNoticeOfTheNextLevelNumberIsTested)
{
    struct Row
    {
        int32_t levelIndex;
        int32_t notice;
    };
    // The notice goes by the level number, index plus one: 8, 12, 16 and 20 give notices 2 to 5,
    // that is the number divided by four. Numbers 3 and 21 are not multiples of four, and 24 is
    // one but lies past the last notice, so they give 0.
    for (const Row row : {Row{2, 0}, Row{7, 2}, Row{11, 3}, Row{15, 4}, Row{19, 5}, Row{20, 0}, Row{23, 0}})
    {
        levels->levelIndex = row.levelIndex;
        EndLevel(3);
        EXPECT_EQ(gm->PendingNotice(), row.notice) << "level index " << row.levelIndex;
        EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kLevelUnlockedPrefix) + std::to_string(row.levelIndex + 1)), 1);
        gm->GoToMenu();
        // Shows and dismisses the row's notice, so that it is not still pending or on screen when
        // the next row ends its level.
        gm->ResumeNotices();
        advice->Close();
    }
}

TEST_F(GameManagerTest, OnlyAWonLevelGrantsItsRewardToThePlayersCoins)
{
    // With coins and combo set to zero, just the lives count: 10 for each life left, so 3 lives
    // give 30.
    ASSERT_TRUE(giver->ParseRewards(
        R"({"rewards": {"life": {"default": "10"}, "coins": {"defaultCap": "0", "mult": "0"}, "combo": {"default": "0"}}})",
        "rewards"))
        << log.Console();
    const std::string coins(Game::ScreenTexts::kPlayerCoinsKey);
    EndLevel(0);
    EXPECT_EQ(giver->TotalReward(), 0);
    EXPECT_EQ(Pref(coins), -99) << "a lost level grants nothing";
    gm->GoToMenu();
    EndLevel(3);
    EXPECT_EQ(giver->TotalReward(), 30);
    EXPECT_EQ(Pref(coins), 30);
}

TEST_F(GameManagerTest, ALostLevelSavesNothingButStillRaisesLevelCompleted)
{
    // The same index as in the winning test, where all these keys are written; their absence here
    // is due to the loss alone.
    levels->levelIndex = 3;
    EndLevel(0);
    EXPECT_EQ(gm->PendingNotice(), 0);
    EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kLevelUnlockedPrefix) + "4"), -99);
    EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kMapFocusKey)), -99);
    EXPECT_EQ(Pref(std::string(Game::ScreenTexts::kPendingNoticeKey)), -99);
    EXPECT_TRUE(gm->IsLevelComplete());
}

TEST_F(GameManagerTest, AFirstPowerUpUnlockGivesOneFreeUseOnce)
{
    // Two entries of the same kind show that the gift's key is built from the position in the
    // list, not from the kind.
    levels->unlockedPowerUps = managed::New<Game::LevelData::IntList>();
    levels->unlockedPowerUps->Add(4);
    levels->unlockedPowerUps->Add(4);
    const auto marker = [](int32_t i) {
        // The fallback text tells a marker that was not written from one that holds any stored
        // value.
        return PlayerPrefs::GetString(S(std::string(GS::kGmPowerUpGiftPrefix) + std::to_string(i)), S("absent"))
            ->ToUtf8();
    };
    EndLevel(3);
    // The marker follows the list position: the same kind twice is two gifts.
    EXPECT_EQ(marker(0), GS::kGmPowerUpGiftGiven);
    EXPECT_EQ(marker(1), GS::kGmPowerUpGiftGiven);
    EXPECT_EQ(marker(2), "absent");

    // A marker the player has spent stays spent: a second win does not reset it.
    PlayerPrefs::SetString(S(std::string(GS::kGmPowerUpGiftPrefix) + "0"), S("spent"));
    gm->GoToMenu();
    EndLevel(3);
    EXPECT_EQ(marker(0), "spent");
    EXPECT_EQ(marker(1), GS::kGmPowerUpGiftGiven);
}

// ---- Leaving a level ----

TEST_F(GameManagerTest, ExitAfterAWonLevelShowsTheNoticeThenTheAnnouncementsThenQuits)
{
    SetTexts(GameManager::GeneralSection, {{std::string(GS::kGmItemUnlockedKey), "New item"}});
    levels->levelIndex = 3;
    EndLevel(4);
    // The item is queued after the win, so the exit finds both a notice and an announcement
    // waiting and must show them one at a time.
    unlockScreen->QueueItem(7);
    gm->ExitToMenu();
    EXPECT_EQ(gm->ExitNumber(), 2);
    ASSERT_EQ(advice->shown, Game::AdviceManager::kDialog);
    // The notice stops being pending as soon as its dialog is shown, before the player closes it.
    EXPECT_EQ(gm->PendingNotice(), 0);

    advice->Close();  // the notice: next the item's announcement
    ASSERT_EQ(advice->shown, Game::AdviceManager::kAnnouncement);
    EXPECT_EQ(advice->secondLine->ToUtf8(), "New item");
    EXPECT_FALSE(unlockScreen->HasPendingItems());

    advice->Close();  // the chain ends: 0.66 s, then the level is quit
    EXPECT_FALSE(advice->IsShowing());
    EXPECT_TRUE(timer->get_IsRunning());
    // 0.6 seconds is short of the 0.66 delay, so the level must not have been quit; the next 0.1
    // passes it at 0.7.
    StepSeconds(0.6);
    EXPECT_EQ(State(), GS::kGmStateLevelComplete);
    EXPECT_TRUE(events.empty());
    StepSeconds(0.1);
    EXPECT_EQ(State(), GS::kGmStateMenu);
    EXPECT_EQ(events, Strings{"LevelQuit"});
    EXPECT_FALSE(gm->IsLevelComplete());
}

TEST_F(GameManagerTest, AfterTheNoticesTheNextLevelOrTheMenuLoads)
{
    struct Row
    {
        const char* label;
        std::function<void(GameManager&)> leave;
        int32_t selectedLevel;  // the preference after, from 7
        std::string_view scene;
    };
    // Both ways out show the notice first and differ in what follows: the next level raises the
    // selected level from 7 to 8 and loads the game scene, while resuming the notices keeps 7 and
    // loads the menu.
    const std::vector<Row> rows = {
        {"next level", &GameManager::PlayNextLevel, 8, Game::ScreenTexts::kGameSceneName},
        {"resumed notices", &GameManager::ResumeNotices, 7, Game::ScreenTexts::kMenuSceneName},
    };
    const std::string selected(Game::ScreenTexts::kSelectedLevelKey);
    for (const Row& row : rows)
    {
        // The earlier row's target is removed, so the empty string below proves that no scene is
        // requested while the notice is still open.
        PlayerPrefs::DeleteKey(S(GS::kLoaderTargetLevelKey));
        PlayerPrefs::SetInt(S(selected), 7);
        levels->levelIndex = 3;
        EndLevel(4);
        row.leave(*gm);
        ASSERT_EQ(advice->shown, Game::AdviceManager::kDialog) << row.label << ": the notice first";
        EXPECT_EQ(LoadTarget(), "") << row.label;
        advice->Close();
        EXPECT_EQ(Pref(selected), row.selectedLevel) << row.label;
        EXPECT_EQ(LoadTarget(), row.scene) << row.label;
        StepSeconds(0.5);
        gm->GoToMenu();
    }
}

// The first level's won and next-level events go to the attribution call (here only logged: no active
// instance) during the first run after installation, and in no later run.
TEST_F(GameManagerTest, TheFirstLevelsEventsAreSentDuringTheFirstRunOnly)
{
    // An empty store of its own makes the first round look like a fresh installation. It is
    // declared before the scope that installs it, so it outlives that scope, and it keeps its
    // values across both rounds.
    Game::Tests::JournalPreferenceStore store;
    Game::Tests::ScopedPreferenceStore installed(store);
    levels->levelIndex = 0;
    for (const bool firstRun : {true, false})
    {
        SCOPED_TRACE(firstRun ? "first run" : "later run");
        // Clears the tracker's state in memory but not the stored preferences, which acts as
        // starting the application again: the second round must learn from the store that it is a
        // later run.
        Game::InstallTracker::ResetForTests();
        log.Clear();
        EndLevel(4);
        // The win of index 0 raises no notice, so this goes straight on to the next level.
        gm->PlayNextLevel();
        for (std::string_view token : {GS::kGmTrackFirstWon, GS::kGmTrackFirstNext})
            EXPECT_EQ(log.Contains(std::string(GS::kAttributionNoTracker) + std::string(token)), firstRun)
                << token << "\n" << log.Console();
        StepSeconds(0.5);
        gm->GoToMenu();
    }
    EXPECT_EQ(Pref(std::string(GS::kInstallFirstRunKey)), 0);
}

TEST_F(GameManagerTest, ASecondExitWhileTheQuitCountsDownIsIgnored)
{
    ToPlaying();
    gm->Pause();
    events.clear();
    gm->ExitToMenu();
    StepSeconds(0.3);
    // The second request comes 0.3 seconds into the countdown. Had it restarted the delay, the
    // quit would come at 0.96 seconds and the state would still be paused at 0.7, where it is
    // checked.
    gm->ExitToMenu();
    EXPECT_EQ(gm->ExitNumber(), 2);
    StepSeconds(0.4);
    EXPECT_EQ(State(), GS::kGmStateMenu);
    // LevelQuit is raised before the paused state is left, so it comes ahead of Resumed. The
    // further second below shows that no second quit follows.
    EXPECT_EQ(events, (Strings{"LevelQuit", "Resumed"}));
    StepSeconds(1.0);
    EXPECT_EQ(events, (Strings{"LevelQuit", "Resumed"}));
}

// ---- Freezes and the overlay ----

TEST_F(GameManagerTest, TwoFreezesNeedTwoPopsToResumePlay)
{
    ToPlaying();
    EXPECT_EQ(gm->PushFreeze(), 1);
    EXPECT_EQ(gm->PushFreeze(), 2);
    EXPECT_EQ(State(), GS::kGmStateFrozen);
    gm->PopFreeze(false);
    EXPECT_EQ(State(), GS::kGmStateFrozen);
    EXPECT_TRUE(gm->IsFrozen());
    gm->PopFreeze(false);
    EXPECT_EQ(State(), GS::kGmStatePlaying);
    EXPECT_FALSE(gm->IsFrozen());
    EXPECT_EQ(gm->FreezeCount(), 0);
    // Just the first push and the last pop change the state, so two nested freezes raise a single
    // pair of freeze events.
    EXPECT_EQ(events, (Strings{"PlayStopped", "FreezeStarted", "FreezeEnded", "PlayStarted"}));
}

TEST_F(GameManagerTest, ToggleOverlayOpensFromPlayAndClosesBackToIt)
{
    ToPlaying();
    gm->ToggleOverlay();
    EXPECT_TRUE(gm->IsOverlayOpen());
    EXPECT_EQ(State(), GS::kGmStateOverlay);
    gm->ToggleOverlay();
    EXPECT_FALSE(gm->IsOverlayOpen());
    EXPECT_EQ(State(), GS::kGmStatePlaying);
    EXPECT_EQ(events, (Strings{"PlayStopped", "OverlayOpened", "OverlayClosed", "PlayStarted"}));
}

TEST_F(GameManagerTest, TheOverlayOpenedDuringATileTurnLeavesTheFreezeAndClosingItFreezesAgain)
{
    ToPlaying();
    log.Clear();
    for (const auto state : {Game::RotatingTileState::Turning, Game::RotatingTileState::Snapping})
    {
        const int32_t label = static_cast<int32_t>(state);
        const Ref<Game::RotatingTile> tile = OneTileIn(state);
        ASSERT_TRUE(tiles->IsAnyTileTurning()) << label;
        // The tile takes its own freeze, so the count is 1 and the manager is frozen before the
        // overlay is toggled.
        tile->HoldFreeze();
        events.clear();
        gm->ToggleOverlay();
        EXPECT_EQ(State(), GS::kGmStateOverlay) << label;
        EXPECT_EQ(gm->FreezeCount(), 0) << label;
        // The overlay is opened from play, so the tile's freeze is given back first: frozen to
        // playing, then playing to overlay, with the count down to 0.
        EXPECT_EQ(events, (Strings{"FreezeEnded", "PlayStarted", "PlayStopped", "OverlayOpened"})) << label;
        events.clear();
        gm->ToggleOverlay();
        EXPECT_EQ(State(), GS::kGmStateFrozen) << label;
        EXPECT_EQ(gm->FreezeCount(), 1) << label;
        // The tile is still turning, so closing passes through play and freezes again, bringing
        // the count back to 1.
        EXPECT_EQ(events, (Strings{"OverlayClosed", "PlayStarted", "PlayStopped", "FreezeStarted"})) << label;
        // The tile can still release its freeze after the overlay gave it back and took it again,
        // which leaves the count at 0 for the next round.
        EXPECT_TRUE(tile->GiveUpFreeze()) << label;
        EXPECT_EQ(gm->FreezeCount(), 0) << label;
    }
    EXPECT_FALSE(log.Contains("FSM."));
}

TEST_F(GameManagerTest, OnlyATurningOrSnappingTileOfTheActiveLayoutCountsAsTurning)
{
    EXPECT_FALSE(tiles->IsAnyTileTurning()) << "no layout";
    const Ref<Game::RotatingTile> tile = OneTileIn(Game::RotatingTileState::Idle);
    EXPECT_FALSE(tiles->IsAnyTileTurning());
    tile->state = static_cast<int32_t>(Game::RotatingTileState::Pressed);
    EXPECT_FALSE(tiles->IsAnyTileTurning());
    tile->state = static_cast<int32_t>(Game::RotatingTileState::Turning);
    EXPECT_TRUE(tiles->IsAnyTileTurning());
    // An empty layout takes index 0, which stays the active one, and the layout with the turning
    // tile moves to index 1. The check must also cope with a layout that has no tiles.
    tiles->layouts = Game::RotatingTileManager::LayoutArray::Create({managed::New<Game::TileLayout>(),
                                                                     tiles->layouts->operator[](0)});
    EXPECT_FALSE(tiles->IsAnyTileTurning()) << "the turning tile is in another layout";
}

// ---- The camera's arrival ----

TEST_F(GameManagerTest, StartLevelFliesTheCameraHomeAndItsArrivalBeginsTheLevel)
{
    gm->GoToMenu();
    gm->StartLevel();
    // StartLevel sets what the arrival will do; the state stays at level start until the flight is
    // over.
    EXPECT_EQ(mover->get_Mode(), static_cast<int32_t>(Game::CameraPathMover::ArrivalAction::BeginLevel));
    EXPECT_EQ(State(), GS::kGmStateLevelStart);
    StepSeconds(mover->get_MoveSeconds() + 0.5);
    EXPECT_EQ(State(), GS::kGmStatePlaying);
    EXPECT_EQ(events, (Strings{"LevelBegun", "PlayStarted"}));
    // The lives come from the level data's starting number, applied when the level begins.
    EXPECT_EQ(lives->get_Lives(), 10);
}

TEST_F(GameManagerTest, TheCameraArrivalActsByTheMoversMode)
{
    ToPlaying();
    mover->SetModePause();
    // The arrival is called directly, without a flight, so that the mover's mode alone decides the
    // outcome.
    gm->OnCameraPathFinished();
    EXPECT_EQ(State(), GS::kGmStatePaused);
    mover->SetModeResume();
    gm->OnCameraPathFinished();
    EXPECT_EQ(State(), GS::kGmStatePlaying);
    // A mode that matches no action must leave the state as it is and log a message.
    mover->mode = -1;
    log.Clear();
    gm->OnCameraPathFinished();
    EXPECT_EQ(State(), GS::kGmStatePlaying);
    EXPECT_TRUE(log.Contains(std::string(GS::kGmCameraModeUnset)));
}

// ---- Pause ----

TEST_F(GameManagerTest, PauseWhileFrozenDoesNothingAndWhilePausedOnlyLogs)
{
    ToPlaying();
    gm->PushFreeze();
    events.clear();
    log.Clear();
    gm->Pause();
    EXPECT_EQ(State(), GS::kGmStateFrozen);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(log.Contains(std::string(GS::kGmAlreadyPaused)));

    gm->PopFreeze(false);
    gm->Pause();
    events.clear();
    gm->Pause();
    EXPECT_EQ(State(), GS::kGmStatePaused);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Contains(std::string(GS::kGmAlreadyPaused)));
    // A pause while frozen or already paused is turned away before it reaches the state machine,
    // so no refused transition is logged.
    EXPECT_FALSE(log.Contains("FSM."));
}

TEST_F(GameManagerTest, TheApplicationPausingPausesOnlyWhilePlaying)
{
    gm->GoToMenu();
    gm->OnApplicationPause(true);
    EXPECT_EQ(State(), GS::kGmStateMenu);
    gm->StartLevel();
    // Resume starts play without waiting for the camera.
    gm->Resume();
    // Coming back to the foreground while playing must not change the state.
    gm->OnApplicationPause(false);
    EXPECT_EQ(State(), GS::kGmStatePlaying);
    gm->OnApplicationPause(true);
    EXPECT_EQ(State(), GS::kGmStatePaused);
}

// ---- Memory warnings ----

TEST_F(GameManagerTest, ASecondMemoryWarningWithinFiveSecondsIsIgnored)
{
    Step();
    // Sent by name, as the platform side would do it, so the method must keep exactly this name.
    gm->get_gameObject()->SendMessage(S("iOSMemoryWarningReceiver"));
    const float first = gm->LastMemoryCleanup();
    EXPECT_GT(first, 0.0f);
    StepSeconds(4.9);
    gm->iOSMemoryWarningReceiver();
    // The ignored warning must leave the time stamp alone. If it were moved to 4.9 seconds, the
    // warning at 5.1 would be just 0.2 after it and would be ignored as well.
    EXPECT_EQ(gm->LastMemoryCleanup(), first);
    StepSeconds(0.2);
    gm->iOSMemoryWarningReceiver();
    // The third warning comes 5.1 seconds after the first, so it is accepted; the small tolerance
    // allows for rounding in the summed frame times.
    EXPECT_GT(gm->LastMemoryCleanup(), first + 5.0f - 1e-3f);
}

} // namespace
