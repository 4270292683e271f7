// The combos on the real engine: chains of kills through the enemy manager's event, their windows on the frame
// clock, the counts per level, the popups, the one-time hint with a tile turning, and the settings text.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"

#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTileManager.h"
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
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"
#include "Game/Screens/Shop/ShopScreen.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Rendering/Camera.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace combo_manager_tests {

using Game::ComboManager;
using Game::GameManager;
using managed::Ref;
using managed::String;
using VelmoEngine::PlayerPrefs;
namespace GS = Game::GameStrings;

using Counts = std::map<std::string, int32_t>;

Ref<String> S(std::string_view text)
{
    return String::FromUtf8(text);
}

// Times and factors are written as strings here; the settings test also loads plain numbers. Only
// level 3 has an entry of its own (1.5 and 0.8), so a test that stays on the fixture's level 2
// gets the defaults, 2.0 seconds and a factor of 0.5.
constexpr const char* kSettings =
    R"({"combo":{"defaults":{"time":"2.0","mult":"0.5"},"levels":[{"level":"3","time":"1.5","mult":"0.8"}]}})";

// Fixture that wires a game manager to the managers it calls. SetUp builds all but the combo
// manager: a test adds that with MakeCombos, usually after HintSeen and before ToPlaying, so the
// combos are already listening when the level begins.
class ComboManagerTest : public Game::Tests::LanguageTest
{
protected:
    // The order matters: the managers exist before the game manager's object is activated, because
    // it looks them up by name, and the log is cleared last so that a test sees only its own
    // messages.
    void SetUp() override
    {
        LanguageTest::SetUp();
        // The managers the game manager calls, found by their names; disabled, so only the calls act on them.
        Sibling<Game::LivesController>();
        levels = Sibling<Game::LevelsManager>();
        // Level 2 has no entry in kSettings, so the combos run on the default window and factor.
        levels->levelIndex = 2;
        levels->levelData = managed::New<Game::LevelData>();
        levels->levelData->startingLives = 10;
        enemies = Sibling<Game::EnemyManager>();
        Sibling<Game::TowerManager>();
        Sibling<Game::PowerUpManager>();
        Sibling<Game::ItemCatalog>();
        tiles = Sibling<Game::RotatingTileManager>();
        Sibling<Game::SoundManager>();
        Ref<Game::HudReferences> hud = Sibling<Game::HudReferences>();
        hud->itemUnlockScreen = Make<Game::ItemUnlockScreen>("ItemUnlock");
        hud->shopScreen = Make<Game::ShopScreen>("Shop");
        loader = Make<Game::LevelLoader>("Loader");
        levels->levelLoader = loader;
        Ref<VelmoEngine::Camera> camera = Make<VelmoEngine::Camera>("Main Camera");
        // The tag is set on the engine's own object, reached through the instance id of the
        // script-side one; the cast yields null for anything that is not a game object, and the
        // tag is then left unset.
        if (auto* cameraObject = dynamic_cast<::GameObject*>(
                ::Object::IDToPointer(camera->get_gameObject()->GetInstanceID())))
            cameraObject->SetTag(kMainCameraTag);
        mover = Make<Game::CameraPathMover>("CameraPath");
        advice = Make<Game::AdviceManager>("Advice");
        menu = Make<Game::MenuManager>(std::string(GS::kMenuManagerObjectName));

        Ref<VelmoEngine::GameObject> go = MakeGameObject(std::string(GS::kGmObjectName));
        // Inactive while its components and references are put in place, so that the game manager
        // comes to life with its timer, reward giver, loader, mover and advice already there.
        go->SetActive(false);
        gm = Add<GameManager>(go);
        Add<VelmoEngine::AudioSource>(go);
        Add<Game::CountdownTimer>(go);
        Add<Game::RewardGiver>(go);
        gm->cameraPathMover = mover;
        gm->adviceManager = advice;
        gm->levelLoader = loader;
        // An empty array rather than a null one: there are no clips to play, but there is an array
        // to read.
        gm->hurtClips = GameManager::ClipArray::Create({});
        go->SetActive(true);
        Step();
        // Messages from building the scene are dropped here, so a test that counts log entries
        // starts from none.
        log.Clear();
    }

    // The combo manager with its timer and a popup template of its own, started on the settings text (none: no
    // resource).
    void MakeCombos(const char* settings = kSettings)
    {
        if (settings != nullptr)
            SetResource(std::string(GS::kComboResource), MakeTextAsset(settings, std::string(GS::kComboResource)));
        Ref<VelmoEngine::GameObject> go = MakeGameObject("ComboManager");
        // The same order as for the game manager: the timer, the popup template and the pool size
        // must be set before activation and the first frame.
        go->SetActive(false);
        combos = Add<ComboManager>(go);
        Add<Game::CountdownTimer>(go);
        popup = MakeGameObject("ComboPopup");
        combos->popupTemplate = popup->get_transform();
        // Three popups are enough for a chain of four, since the first kill shows none.
        combos->popupPoolSize = 3;
        combos->adviceManager = advice;
        go->SetActive(true);
        Step();
        // Both handlers capture the fixture, and are added after the first frame, so they record
        // what the test itself causes and nothing from start-up.
        combos->add_ComboCompleted(ComboManager::SizeHandler::FromCallable([this](int32_t size) {
            completed.push_back(size);
        }));
        combos->add_ComboAchieved(ComboManager::Handler::FromCallable([this] { ++achieved; }));
    }

    // Menu, level start, then the camera's arrival begins the level and play starts.
    void ToPlaying()
    {
        gm->GoToMenu();
        gm->StartLevel();
        // The wait is taken from the mover's own travel time, with half a second to spare, so it
        // still holds if that time changes.
        StepSeconds(mover->get_MoveSeconds() + 0.5);
        // A failed assertion here leaves only this helper; the test that called it goes on, so
        // later failures may be just a consequence of this one.
        ASSERT_EQ(State(), GS::kGmStatePlaying);
    }

    template <class T>
    Ref<T> Sibling()
    {
        // The object is named after the managed class, since the lookup goes by that name; another
        // name would leave the manager unfound.
        Ref<T> component = Make<T>(managed::ClassOf<T>()->GetName());
        component->set_enabled(false);
        return component;
    }

    // Gives an empty text when there is no current state or the state has no name, so a comparison
    // fails with a readable message instead of following a null reference.
    std::string State() const
    {
        const Ref<Game::FSMState>& state = gm->GetCurrentState();
        return state && state->name ? state->name->ToUtf8() : std::string();
    }

    // The event reaches the combos within the call, so a test can check the kill count right after
    // it without a frame passing. Each kill brings a new object of its own.
    void Kill() { enemies->RaiseEnemyObjectKilled(MakeGameObject("Enemy")); }
    // Kills at the given seconds from now (ascending), then frames up to until.
    void KillsAt(std::vector<double> seconds, double until)
    {
        double now = 0.0;
        for (double at : seconds)
        {
            // Adding 0.5 before the cast rounds to the nearest whole frame instead of cutting off.
            // With kills at 0.0, 1.5 and 2.2 and an end at 2.6, the waits are 0, 1.5, 0.7 and 0.4
            // seconds, so the first kill comes before any frame is run.
            Step(static_cast<int>((at - now) / Game::Tests::kFrameTime + 0.5));
            now = at;
            Kill();
        }
        Step(static_cast<int>((until - now) / Game::Tests::kFrameTime + 0.5));
    }

    // Copies the counts into a sorted map, from chain length as text to the number of such chains,
    // so that a comparison does not depend on the order of the managed dictionary.
    Counts CountsNow()
    {
        Counts counts;
        for (const auto& entry : *combos->GetComboCounts())
            counts[entry.key->ToUtf8()] = entry.value;
        return counts;
    }

    // Without a spawner or a pool the answer is 0, so a test expecting no popups passes whether or
    // not the pool has been built.
    int ActivePopups()
    {
        int active = 0;
        if (combos->popupSpawner && combos->popupSpawner->get_Pool())
            for (const Ref<VelmoEngine::GameObject>& go : *combos->popupSpawner->get_Pool()->get_Objects())
                active += go->get_activeSelf() ? 1 : 0;
        return active;
    }

    // The active layout: one tile.
    Ref<Game::RotatingTile> OneTile()
    {
        Ref<Game::RotatingTile> tile = Make<Game::RotatingTile>("Tile1");
        Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
        layout->tiles = Game::TileLayout::TileArray::Create({tile});
        tiles->layouts = Game::RotatingTileManager::LayoutArray::Create({layout});
        // The index has to point at the new layout: the hint finds a turning tile through the
        // active layout.
        tiles->activeLayout = 0;
        return tile;
    }

    // Has to come before the first chain; otherwise the second kill shows the hint and pauses the
    // game in the middle of the timings under test.
    void HintSeen() { PlayerPrefs::SetInt(S(GS::kComboHintPref), 1); }

    Ref<GameManager> gm;
    Ref<Game::LevelsManager> levels;
    Ref<Game::EnemyManager> enemies;
    Ref<Game::RotatingTileManager> tiles;
    Ref<Game::LevelLoader> loader;
    Ref<Game::CameraPathMover> mover;
    Ref<Game::AdviceManager> advice;
    Ref<Game::MenuManager> menu;
    Ref<ComboManager> combos;
    Ref<VelmoEngine::GameObject> popup;
    // Chain lengths in the order in which ComboCompleted reported them; a test compares the whole
    // list, so an extra or missing report fails as well.
    std::vector<int32_t> completed;
    int achieved = 0;
};

// Windows 2.0, 1.0, 0.5: kills at 0, 1.5 and 2.2 chain; the chain of 3 is counted when its window ends at 2.7,
// so the kill at 2.8 starts a new one, which expires alone.
TEST_F(ComboManagerTest, ShrinkingWindowsChainThreeKillsAndCountThemWhenTheLastWindowEnds)
{
    HintSeen();
    MakeCombos();
    ToPlaying();
    EXPECT_FLOAT_EQ(combos->combo->time, 2.0f);
    EXPECT_FLOAT_EQ(combos->combo->factor, 0.5f);

    // The kill at 1.5 opens a window of 1.0 that lasts to 2.5 and so takes in the one at 2.2,
    // whose own window is 0.5. Stopping at 2.6 looks at the chain while it is still open.
    KillsAt({0.0, 1.5, 2.2}, 2.6);
    EXPECT_EQ(combos->killCount, 3);
    EXPECT_FLOAT_EQ(combos->window, 0.5f);
    EXPECT_TRUE(completed.empty());
    Step(3);  // past 2.7
    EXPECT_EQ(completed, (std::vector<int32_t>{3}));
    // Once for the whole chain, not once for each kill that lengthened it.
    EXPECT_EQ(achieved, 1);
    EXPECT_EQ(combos->killCount, 0);

    Kill();  // 2.8
    // The new chain starts from the full 2.0 again, not from the 0.5 to which the last one had
    // shrunk.
    EXPECT_FLOAT_EQ(combos->window, 2.0f);
    StepSeconds(2.2);
    EXPECT_EQ(completed, (std::vector<int32_t>{3}));
    EXPECT_EQ(CountsNow(), (Counts{{"3", 1}}));
}

TEST_F(ComboManagerTest, CountsByLengthPerLevelAndAfreshAtTheNextLevel)
{
    HintSeen();
    MakeCombos();
    ToPlaying();
    // Each call runs on to 3.0 so that its chain has ended before the next begins. Here the second
    // kill's window of 1.0 closes at 1.5; without the rest, the following kills could join this
    // chain.
    KillsAt({0.0, 0.5}, 3.0);
    KillsAt({0.0, 0.5}, 3.0);
    KillsAt({0.0, 0.1, 0.2, 0.3, 0.4}, 3.0);
    EXPECT_EQ(CountsNow(), (Counts{{"2", 2}, {"5", 1}}));
    EXPECT_EQ(completed, (std::vector<int32_t>{2, 2, 5}));

    // Called directly, without going through the menu: beginning a level is by itself enough to
    // empty the counts.
    gm->BeginLevel();
    EXPECT_EQ(CountsNow(), Counts{});
}

TEST_F(ComboManagerTest, AChainRunningWhenTheLevelIsWonIsCountedAtOnceAndThePopupsHide)
{
    HintSeen();
    MakeCombos();
    ToPlaying();
    // The fourth kill's window is 2.0 halved three times, 0.25, and ends at 0.55. At 0.4 the chain
    // is therefore still open, and only the win can have it counted.
    KillsAt({0.0, 0.1, 0.2, 0.3}, 0.4);
    EXPECT_EQ(ActivePopups(), 3);  // kills 2 to 4
    gm->CompleteLevel();
    EXPECT_EQ(CountsNow(), (Counts{{"4", 1}}));
    EXPECT_EQ(completed, (std::vector<int32_t>{4}));
    EXPECT_EQ(ActivePopups(), 0);
}

TEST_F(ComboManagerTest, ASingleKillShowsNothingAndCountsNothing)
{
    // HintSeen is left out on purpose: that play is still running at the end also shows that one
    // kill does not bring up the hint.
    MakeCombos();
    ToPlaying();
    Kill();
    StepSeconds(2.5);
    EXPECT_EQ(ActivePopups(), 0);
    EXPECT_EQ(achieved, 0);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(CountsNow(), Counts{});
    EXPECT_EQ(State(), GS::kGmStatePlaying);
}

// The first chain ever while a tile turns: the tile's freeze is given up through the tile, so the snap's end pops
// nothing more, the game pauses with the hint, and the close resumes play once the hint has hidden.
TEST_F(ComboManagerTest, TheFirstChainEverWhileATileTurnsPausesWithTheHintAndLeavesNoFreeze)
{
    MakeCombos();
    ToPlaying();
    Ref<Game::RotatingTile> tile = OneTile();
    tile->state = static_cast<int32_t>(Game::RotatingTileState::Turning);
    tile->HoldFreeze();
    tile->HoldFreeze();  // held already: no second push
    ASSERT_EQ(gm->FreezeCount(), 1);

    // The first kill only opens a window; the second makes the chain and does all that is checked
    // below within the call, as no frame is run in between.
    Kill();
    Kill();
    // The preference is written when the hint is shown, not when it is closed.
    EXPECT_EQ(PlayerPrefs::GetInt(S(GS::kComboHintPref), 0), 1);
    EXPECT_TRUE(tiles->IsInputBlocked());
    EXPECT_TRUE(advice->IsShowing());
    EXPECT_TRUE(menu->get_PopupShown());
    EXPECT_FALSE(tile->HoldsFreeze());
    // The pause is a state of the game manager and not a freeze, so the count is 0 while the game
    // stands still.
    EXPECT_EQ(gm->FreezeCount(), 0);
    EXPECT_EQ(State(), GS::kGmStatePaused);

    // The snap ends while the game is paused and after the freeze was given up; a second pop here
    // would take the count to -1.
    tile->state = static_cast<int32_t>(Game::RotatingTileState::Snapping);
    tile->OnSnapDone();
    EXPECT_EQ(gm->FreezeCount(), 0);

    advice->Close();
    EXPECT_FALSE(tiles->IsInputBlocked());
    EXPECT_EQ(State(), GS::kGmStatePaused);  // resumed only after the wait
    Step(2);
    EXPECT_EQ(State(), GS::kGmStatePlaying);

    // The next turn freezes again, and its snap lets go.
    tile->state = static_cast<int32_t>(Game::RotatingTileState::Turning);
    tile->HoldFreeze();
    EXPECT_EQ(gm->FreezeCount(), 1);
    tile->OnSnapDone();
    EXPECT_EQ(gm->FreezeCount(), 0);
    EXPECT_EQ(State(), GS::kGmStatePlaying);

    // Shown once per player: a chain in the next level does not pause.
    StepSeconds(2.5);
    // The wait before this outlasts the old chain's window, so the next level starts with no chain
    // running.
    gm->BeginLevel();
    KillsAt({0.0, 0.1}, 0.2);
    EXPECT_EQ(combos->killCount, 2);
    EXPECT_EQ(State(), GS::kGmStatePlaying);
}

TEST_F(ComboManagerTest, TheHintWithNoTileTurningPausesAndAClosedOverlayResumesPlay)
{
    MakeCombos();
    ToPlaying();
    Kill();
    Kill();
    EXPECT_EQ(State(), GS::kGmStatePaused);
    // No layout was set up, so there is no tile to give up a freeze, and the hint's pause must not
    // leave one behind.
    EXPECT_EQ(gm->FreezeCount(), 0);
    advice->Close();
    Step(2);
    EXPECT_EQ(State(), GS::kGmStatePlaying);
}

// The second kill's hint pauses the game before that kill opens its window: the window waits for the hint to
// close, so a third kill after it still chains.
TEST_F(ComboManagerTest, TheHintsPauseHoldsTheWindowItsKillOpens)
{
    MakeCombos();
    ToPlaying();
    Kill();
    Kill();
    ASSERT_EQ(State(), GS::kGmStatePaused);
    EXPECT_TRUE(combos->comboTimer->get_IsPaused());
    // Three times the 1.0 second window that the second kill opened: were the timer running, the
    // chain would have ended with a length of 2.
    StepSeconds(3.0);
    EXPECT_EQ(combos->killCount, 2);
    EXPECT_TRUE(completed.empty());
    advice->Close();
    Step(2);
    ASSERT_EQ(State(), GS::kGmStatePlaying);
    EXPECT_FALSE(combos->comboTimer->get_IsPaused());
    Kill();
    EXPECT_EQ(combos->killCount, 3);
    StepSeconds(1.0);
    EXPECT_EQ(completed, (std::vector<int32_t>{3}));
}

// The window stands still while the game is paused; disabling after the game manager and the enemy manager have
// gone skips their unsubscriptions quietly.
TEST_F(ComboManagerTest, PauseHoldsTheWindowAndADisableAfterTheManagersHaveGoneIsQuiet)
{
    HintSeen();
    MakeCombos();
    ToPlaying();
    // The second kill's window lasts until 1.5, so about 0.9 seconds are left when the pause
    // begins, far less than the 3.0 seconds waited.
    KillsAt({0.0, 0.5}, 0.6);
    gm->Pause();
    ASSERT_TRUE(combos->comboTimer->get_IsPaused());
    StepSeconds(3.0);
    EXPECT_EQ(combos->killCount, 2);
    gm->Resume();
    EXPECT_FALSE(combos->comboTimer->get_IsPaused());
    Kill();
    EXPECT_EQ(combos->killCount, 3);
    StepSeconds(1.0);
    EXPECT_EQ(completed, (std::vector<int32_t>{3}));

    // Destroyed at once rather than at the end of the frame, so both managers are gone before the
    // combos are disabled.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(enemies->get_gameObject()));
    VelmoEngine::Object::DestroyImmediate(gm->get_gameObject());
    GameManager::DestroyInstance();
    // Whatever the destruction logged is dropped, so the count below covers the disabling alone.
    log.Clear();
    combos->get_gameObject()->SetActive(false);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// The tile side alone: however press, give-up and snap interleave, one push meets one pop.
TEST_F(ComboManagerTest, ATilePopsOnlyTheFreezeItHolds)
{
    ToPlaying();
    Ref<Game::RotatingTile> tile = OneTile();
    enum Op { kHold, kGiveUp, kSnapDone };
    // The third sequence repeats both calls: the second hold adds nothing and the second snap
    // removes nothing. The fourth starts without a freeze and has to stay at 0. The last takes the
    // count through 1, 0, 1, 0, 0.
    const std::vector<std::vector<Op>> sequences = {
        {kHold, kSnapDone},
        {kHold, kGiveUp, kSnapDone},
        {kHold, kHold, kSnapDone, kSnapDone},
        {kGiveUp, kSnapDone},
        {kHold, kGiveUp, kHold, kSnapDone, kGiveUp},
    };
    // The sequences share one tile and one game manager with no reset between them, so each has to
    // end at 0 for the next to start clean.
    for (size_t i = 0; i < sequences.size(); ++i)
    {
        for (Op op : sequences[i])
        {
            if (op == kHold)
                tile->HoldFreeze();
            else if (op == kGiveUp)
                tile->GiveUpFreeze();
            else
                tile->OnSnapDone();
            EXPECT_GE(gm->FreezeCount(), 0) << "sequence " << i;
            EXPECT_LE(gm->FreezeCount(), 1) << "sequence " << i;
        }
        EXPECT_EQ(gm->FreezeCount(), 0) << "sequence " << i;
        EXPECT_EQ(State(), GS::kGmStatePlaying) << "sequence " << i;
    }
}

struct SettingsCase
{
    const char* name;
    const char* text;  // none: no resource
    int32_t level;
    float time;
    float factor;
    // How many log messages with the resource's name and a colon the load may leave; a refused
    // text is reported once.
    size_t errors;
};

TEST_F(ComboManagerTest, SettingsPerLevelDefaultsAndRefusals)
{
    // A refused text gives 2.0 and 1.0, a factor that never shrinks the window, and not the 2.0
    // and 0.5 of kSettings. One bad entry refuses the whole text: with the level "1.5", even the
    // readable defaults of 1 and 1 are dropped. A factor above 1 is taken as it is.
    const SettingsCase cases[] = {
        {"level entry", kSettings, 3, 1.5f, 0.8f, 0},
        {"level without entry", kSettings, 2, 2.0f, 0.5f, 0},
        {"no level array", R"({"combo":{"defaults":{"time":"2.5","mult":"0.6"}}})", 3, 2.5f, 0.6f, 0},
        {"plain numbers", R"({"combo":{"defaults":{"time":2,"mult":0.5},"levels":[{"level":3,"time":1.25,"mult":2}]}})",
         3, 1.25f, 2.0f, 0},
        {"not JSON", "{combo", 3, 2.0f, 1.0f, 1},
        {"no defaults", R"({"combo":{"levels":[]}})", 3, 2.0f, 1.0f, 1},
        {"fraction as level", R"({"combo":{"defaults":{"time":"1","mult":"1"},"levels":[{"level":"1.5","time":"1","mult":"1"}]}})",
         1, 2.0f, 1.0f, 1},
        {"no file", nullptr, 3, 2.0f, 1.0f, 1},
    };
    for (const SettingsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetResource(std::string(GS::kComboResource),
                    c.text ? Ref<managed::Object>(MakeTextAsset(c.text, std::string(GS::kComboResource))) : nullptr);
        // Cleared before the manager is made, so the count covers its creation as well as the
        // load, and nothing from the case before.
        log.Clear();
        Ref<ComboManager> manager = Make<ComboManager>(std::string("Combos ") + c.name);
        manager->LoadComboData();
        EXPECT_EQ(log.Occurrences(std::string(GS::kComboResource) + ":"), c.errors) << log.Console();
        // Asked for by level number, the settings come as a pair: the time first, then the factor.
        const Ref<Game::Combo::Settings> settings = manager->GetComboSettings(c.level);
        EXPECT_FLOAT_EQ((*settings)[0], c.time);
        EXPECT_FLOAT_EQ((*settings)[1], c.factor);
        // The second way to the same values: the refresh takes the level from the levels manager,
        // so the index must be set first.
        levels->levelIndex = c.level;
        manager->combo->RefreshForLevel();
        EXPECT_FLOAT_EQ(manager->combo->time, c.time);
        EXPECT_FLOAT_EQ(manager->combo->factor, c.factor);
        // Switched off so that the managers of earlier cases do not stay active beside the next
        // one.
        manager->get_gameObject()->SetActive(false);
    }
}

} // namespace combo_manager_tests
