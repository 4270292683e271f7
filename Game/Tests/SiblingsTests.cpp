// The members of the level flow's neighbours that hold real state, on the real engine: lives and their event,
// the coin counter, the camera's moves and their finished event, the tile layouts per level, the sound manager's
// play members on real audio sources, the advice dialog's close and the item announcements' queue.
#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Combat/Tests/EffectTestSupport.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Board/ComboManager.h"
#include "Game/Board/SceneObjectManager.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/BonusFlyer.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/CameraPathMover.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"
#include "Game/Screens/Shop/ShopScreen.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Device/Input.h"
#include "Platform/Plugins/PluginFake.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

#include <functional>
#include <string>
#include <vector>

namespace {

namespace ve = VelmoEngine;
using Game::Tests::GameLevelTest;
using managed::Ref;

// Counts a parameterless event's raises.
class RaiseCounter final : public managed::Object
{
public:
    void Count() { ++count; }
    int32_t count = 0;
};

// Shared fixture for the tests below. GoogleTest builds a new fixture object for each test, so
// counter starts at 0 every time.
class SiblingsTest : public GameLevelTest
{
protected:
    // Makes a new delegate on each call. Two delegates bound to the same counter compare equal, so
    // a handler added with Counting(counter) can be removed later by passing Counting(counter)
    // again.
    Ref<managed::Func<void()>> Counting(const Ref<RaiseCounter>& counter)
    {
        return managed::Func<void()>::Bind<&RaiseCounter::Count>(counter);
    }
    Ref<RaiseCounter> counter = managed::New<RaiseCounter>();

    static Ref<managed::String> Text(const char* text) { return managed::String::FromUtf8(text); }
};

// ---- Lives ----

TEST_F(SiblingsTest, LivesAnnounceOnlyRealChangesAndMayGoBelowZero)
{
    Ref<Game::LivesController> lives = Make<Game::LivesController>("LivesController");
    lives->add_LivesChanged(Counting(counter));
    lives->SetLives(5);
    // Setting the value it already has raises nothing, so the count stays at 1.
    lives->SetLives(5);
    EXPECT_EQ(counter->count, 1);
    lives->AddLives(-2);
    // Adding 0 leaves 3 lives and raises nothing. The false argument is not what silences it: the
    // next AddLives also passes false and does raise.
    lives->AddLives(0, false);
    EXPECT_EQ(lives->get_Lives(), 3);
    EXPECT_EQ(counter->count, 2);
    // 3 - 7 gives -4. The number is not clamped at zero, so code that tests for the end of a game
    // has to allow for values below it.
    lives->AddLives(-7, false);
    EXPECT_EQ(lives->get_Lives(), -4);
    EXPECT_EQ(counter->count, 3);
    EXPECT_FALSE(lives->idle) << "a change ends the idle show";
}

TEST_F(SiblingsTest, LivesTakeTheTargetsOwnAudioSource)
{
    Ref<ve::GameObject> target = MakeGameObject("LivesController");
    // Added before the controller, so the source is already there when the controller looks for
    // one. The check compares identity: a second source on the object would fail it.
    Ref<ve::AudioSource> source = Add<ve::AudioSource>(target);
    Ref<Game::LivesController> lives = Add<Game::LivesController>(target);
    EXPECT_EQ(lives->get_AudioSource().Get(), source.Get());
}

// ---- Coins ----

TEST_F(SiblingsTest, SpendingNeedsTheWholePriceAndAnnouncesOnlySuccess)
{
    struct Case
    {
        int32_t coins, price;
        bool spent;
        int32_t left;
    };
    // The exact price is enough (5 of 5 leaves 0), and one coin short takes nothing (4 stays 4). A
    // price of 0 counts as a success and is announced although the balance does not change.
    for (const Case& c : {Case{5, 5, true, 0}, Case{4, 5, false, 4}, Case{10, 3, true, 7}, Case{0, 0, true, 0}})
    {
        Ref<Game::CoinsCounter> counter = Make<Game::CoinsCounter>("Coins");
        // A fresh counter for each row. The local coin counter hides the fixture's member of the
        // same name, which is not used here.
        Ref<RaiseCounter> raised = managed::New<RaiseCounter>();
        counter->add_CoinsChanged(Counting(raised));
        // Setting raises no event, so the raises counted below come from TrySpend alone.
        counter->SetCoins(c.coins);
        EXPECT_EQ(counter->TrySpend(c.price), c.spent) << c.coins << " for " << c.price;
        EXPECT_EQ(counter->GetCoins(), c.left) << c.coins << " for " << c.price;
        EXPECT_EQ(raised->count, c.spent ? 1 : 0) << c.coins << " for " << c.price;
    }
}

TEST_F(SiblingsTest, AddingCoinsAnnouncesEveryAddAndSettingDoesNot)
{
    Ref<Game::CoinsCounter> coins = Make<Game::CoinsCounter>("Coins");
    coins->add_CoinsChanged(Counting(counter));
    coins->SetCoins(40);
    coins->AddCoins(7);
    // A negative amount goes through AddCoins like any other and is announced: 40 + 7 - 2 = 45,
    // with two raises. The SetCoins before them raised none.
    coins->AddCoins(-2);
    EXPECT_EQ(coins->GetCoins(), 45);
    EXPECT_EQ(counter->count, 2);
    EXPECT_TRUE(coins->CanAfford(45));
    EXPECT_FALSE(coins->CanAfford(46));
}

TEST_F(SiblingsTest, TheShopKeepsThePlayersCoinsInAPreference)
{
    Ref<Game::ShopScreen> shop = Make<Game::ShopScreen>("Shop");
    EXPECT_EQ(shop->GetCoins(), 0);
    shop->AddCoins(30);
    shop->AddCoins(0);
    shop->AddCoins(15);
    // Reads the preference itself rather than asking the shop: 30 + 0 + 15 = 45. The default of -1
    // would show that nothing had been stored.
    EXPECT_EQ(ve::PlayerPrefs::GetInt(managed::String::FromUtf8(Game::ScreenTexts::kPlayerCoinsKey), -1), 45);
}

// ---- Camera moves ----

class CameraMoves : public SiblingsTest
{
protected:
    // The camera rig and the target must exist under their expected names before Prepare runs,
    // because it finds them by name and records where they stand. The camera's home is the origin
    // and the target's is (0, 3, -6), so the camera's y shows how far a move has come: 0 at home,
    // 3 on arrival.
    void SetUp() override
    {
        SiblingsTest::SetUp();
        camera = MakeGameObject(std::string(Game::GameStrings::kCameraRigName));
        target = MakeGameObject(std::string(Game::GameStrings::kCameraTargetName));
        target->get_transform()->set_position(ve::Vector3(0.0f, 3.0f, -6.0f));
        mover = Make<Game::CameraPathMover>("CameraPathMover");
        mover->moveSeconds = 0.5f;
        mover->Prepare();
        mover->add_MoveFinished(Counting(finished));
        mover->add_MoveStarted(Counting(started));
    }
    ve::Vector3 CameraAt() { return camera->get_transform()->get_position(); }
    Ref<ve::GameObject> camera;
    Ref<ve::GameObject> target;
    Ref<Game::CameraPathMover> mover;
    Ref<RaiseCounter> finished = managed::New<RaiseCounter>();
    Ref<RaiseCounter> started = managed::New<RaiseCounter>();
};

TEST_F(CameraMoves, PrepareFindsTheObjectsByNameAndRecordsTheirHomesOnce)
{
    EXPECT_EQ(mover->cameraObject.Get(), camera.Get());
    EXPECT_EQ(mover->targetObject.Get(), target.Get());
    EXPECT_FLOAT_EQ(mover->targetHome.y, 3.0f);
    EXPECT_EQ(mover->get_Mode(), static_cast<int32_t>(Game::CameraPathMover::ArrivalAction::BeginLevel));
    // The camera is moved away between the two calls to Prepare. If the second call recorded
    // positions again, cameraHome.x would become 5 and MoveHome would lead to the wrong place.
    camera->get_transform()->set_position(ve::Vector3(5.0f, 0.0f, 0.0f));
    mover->Prepare();
    EXPECT_FLOAT_EQ(mover->cameraHome.x, 0.0f) << "the homes are recorded once";
}

// With a move of 0.5 seconds the camera is under way at step 8 and has arrived at step 16. The
// finished event is still silent at step 25 and has been raised by step 27, so a listener hears of
// the arrival only after the camera has rested for a while.
TEST_F(CameraMoves, AMoveStartsThenFinishesASettleTimeAfterItsLastStep)
{
    mover->MoveToTarget();
    Step(8);  // a little past half the move
    EXPECT_EQ(started->count, 1);
    EXPECT_GT(CameraAt().y, 1.0f);
    EXPECT_LT(CameraAt().y, 3.0f);
    Step(8);  // the move's last step
    EXPECT_FLOAT_EQ(CameraAt().y, 3.0f);
    EXPECT_EQ(finished->count, 0) << "the settle time runs";
    Step(9);
    EXPECT_EQ(finished->count, 0);
    Step(2);
    EXPECT_EQ(finished->count, 1);

    mover->MoveHome();
    // Thirty steps cover a whole move and its settle time, which took at most 27 above.
    Step(30);
    EXPECT_EQ(started->count, 2);
    EXPECT_EQ(finished->count, 2);
    EXPECT_FLOAT_EQ(CameraAt().y, 0.0f);
    EXPECT_FLOAT_EQ(CameraAt().z, 0.0f);
}

TEST_F(CameraMoves, ASecondMoveStartsWhereTheFirstLeftAndOnlyItFinishes)
{
    mover->MoveToTarget();
    Step(8);
    // The height reached by the first move, somewhere between 0 and 3. One step into the second
    // move the camera must not be lower, which it would be if the move began again from the
    // camera's home.
    const float left = CameraAt().y;
    mover->MoveToTarget();
    Step();
    EXPECT_GE(CameraAt().y, left) << "from where the first move left the camera";
    // Long enough for both moves to have finished, so a count of 1 shows that the replaced move
    // dropped its event rather than delaying it.
    Step(30);
    EXPECT_FLOAT_EQ(CameraAt().y, 3.0f);
    EXPECT_EQ(finished->count, 1) << "a cancelled move raises nothing";
}

TEST_F(CameraMoves, TheTargetFollowsTileZeroOnlyWhenThereIsOne)
{
    // No layout: the target is where it was authored.
    Ref<Game::RotatingTileManager> tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
    mover->JumpToTarget();
    EXPECT_FLOAT_EQ(CameraAt().y, 3.0f);

    Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
    // One slot with no tile in it. The mover has to check the tile as well as the layout before it
    // reads a position.
    layout->tiles = Game::TileLayout::TileArray::Create(1);
    tiles->layouts = Game::RotatingTileManager::LayoutArray::Create({layout});
    mover->JumpToTarget();
    EXPECT_FLOAT_EQ(CameraAt().y, 3.0f) << "an empty tile slot moves nothing";

    Ref<ve::GameObject> tileObject = MakeGameObject("Tile1");
    (*layout->tiles)[0] = Add<Game::RotatingTile>(tileObject);
    // tileReference is the tile position at which the target needs no shift. Placing the tile (1,
    // 2, 0) away from it shifts the destination by the same amount: from the home (0, 3, -6) to x
    // = 0 + 1 = 1 and y = 3 + 2 = 5.
    tileObject->get_transform()->set_position(ve::Vector3::op_Addition(mover->tileReference, ve::Vector3(1.0f, 2.0f, 0.0f)));
    mover->MoveToTarget();
    // The marker object is already back at its home when MoveToTarget returns, while the camera
    // still travels to the shifted place. Were the marker left shifted, offsets could add up from
    // one move to the next.
    EXPECT_FLOAT_EQ(target->get_transform()->get_position().y, 3.0f) << "the marker goes back home";
    Step(30);
    EXPECT_NEAR(CameraAt().x, 1.0f, 1e-4f);
    EXPECT_NEAR(CameraAt().y, 5.0f, 1e-4f);
}

TEST_F(SiblingsTest, WithoutACameraAMoveStillRunsItsTimeAndFinishesOnce)
{
    // There is no camera rig or target in this scene, and Prepare is not called. The event must
    // still come, because code waiting for the move to finish would otherwise wait for ever.
    Ref<Game::CameraPathMover> mover = Make<Game::CameraPathMover>("CameraPathMover");
    mover->moveSeconds = 0.2f;
    mover->add_MoveFinished(Counting(counter));
    mover->MoveToTarget();
    // Three steps fall short of the 0.2 second move, so an event at this point would mean that the
    // time is skipped when there is nothing to move.
    Step(3);
    EXPECT_EQ(counter->count, 0);
    Step(20);
    EXPECT_EQ(counter->count, 1);
    Step(20);
    EXPECT_EQ(counter->count, 1) << "one event per move";
}

// ---- Tile layouts ----

class TileLayouts : public SiblingsTest
{
protected:
    // Builds a manager with the given number of layouts and tiles in each. Names count levels from
    // 0 and tiles from 1, so "Tile 1.2" is index 1 of layout 1. Level data is named after the
    // level, "level02" for level 2.
    Ref<Game::RotatingTileManager> MakeManager(int32_t levels, int32_t tilesEach)
    {
        Ref<Game::RotatingTileManager> manager = Make<Game::RotatingTileManager>("RotatingTileManager");
        manager->layouts = Game::RotatingTileManager::LayoutArray::Create(levels);
        for (int32_t level = 0; level < levels; ++level)
        {
            Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
            layout->tiles = Game::TileLayout::TileArray::Create(tilesEach);
            for (int32_t i = 0; i < tilesEach; ++i)
            {
                // Laid out by hand: asleep, so they do not register themselves.
                Ref<ve::GameObject> object =
                    MakeGameObject("Tile " + std::to_string(level) + "." + std::to_string(i + 1));
                // Has to come before the tile component is added: on an active object the tile
                // would wake at once and register itself with the manager.
                object->SetActive(false);
                Ref<Game::RotatingTile> tile = Add<Game::RotatingTile>(object);
                // Tile numbers start at 1 while the array index starts at 0.
                tile->tileNumber = i + 1;
                (*layout->tiles)[i] = tile;
            }
            layout->levelData = MakeTextAsset("{}", "level0" + std::to_string(level));
            (*manager->layouts)[level] = layout;
        }
        return manager;
    }
    // Turns an empty result into "none", so out-of-range lookups can be compared as text.
    static std::string TileName(const Ref<Game::RotatingTile>& tile)
    {
        return tile ? tile->get_gameObject()->get_name()->ToUtf8() : std::string("none");
    }
};

TEST_F(TileLayouts, EachLevelHasItsLayoutAndData)
{
    Ref<Game::RotatingTileManager> manager = MakeManager(3, 2);
    EXPECT_EQ(manager->GetLevelCount(), 3);
    EXPECT_EQ(manager->GetLevelData(2)->get_name()->ToUtf8(), "level02");
    // Past the end and below zero both give null, not the nearest level's data.
    EXPECT_FALSE(manager->GetLevelData(3));
    EXPECT_FALSE(manager->GetLevelData(-1));
    manager->ActivateLayout(1);
    EXPECT_EQ(manager->GetTileCount(), 2);
    EXPECT_EQ(TileName(manager->GetTile(0)), "Tile 1.1");
    EXPECT_EQ(TileName(manager->GetTile(1)), "Tile 1.2");
    EXPECT_EQ(TileName(manager->GetTile(2)), "none");
    EXPECT_EQ(TileName(manager->GetTile(-1)), "none");
}

TEST_F(TileLayouts, ALevelPastTheLayoutsLogsAnErrorAndKeepsTheFirst)
{
    Ref<Game::RotatingTileManager> manager = MakeManager(2, 1);
    // Layout 1 is made active first, so that the fallback can be seen: asking for layout 2 of two
    // ends at layout 0 and does not stay at 1.
    manager->ActivateLayout(1);
    log.Clear();
    manager->ActivateLayout(2);
    EXPECT_EQ(manager->GetActiveLayout(), 0);
    EXPECT_EQ(TileName(manager->GetTile(0)), "Tile 0.1");
    // The refused index stands between the two parts of the message, which tells a reader of the
    // log which level had no layout.
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kTileLayoutMissingHead) + "2" +
                             std::string(Game::GameStrings::kTileLayoutMissingTail)))
        << log.Console();
}

TEST_F(TileLayouts, RefreshFromLevelTakesTheLevelsManagersIndex)
{
    Ref<Game::RotatingTileManager> manager = MakeManager(3, 1);
    Ref<Game::LevelsManager> levels = Make<Game::LevelsManager>("LevelsManager");
    levels->levelIndex = 2;
    // Reads levelIndex from the levels manager, so the active layout becomes 2. The tiles do not
    // change with it: layout 0's stay in use.
    manager->RefreshFromLevel();
    EXPECT_EQ(manager->GetActiveLayout(), 2);
    // The tiles registered before the level was known, layout 0's, are the level's.
    EXPECT_EQ(TileName(manager->GetTile(0)), "Tile 0.1");
    // Compared by identity: level 2 now refers to the same tile layout object as level 0, not to a
    // copy with equal contents.
    EXPECT_EQ(manager->GetLevelTiles(2).Get(), manager->GetLevelTiles(0).Get());
}

TEST_F(TileLayouts, NoLayoutsMeansNoTiles)
{
    // The layouts array is left unset here, so the counts and the lookup have to cope with a null
    // array as well as with an empty one.
    Ref<Game::RotatingTileManager> manager = Make<Game::RotatingTileManager>("RotatingTileManager");
    EXPECT_EQ(manager->GetLevelCount(), 0);
    EXPECT_EQ(manager->GetTileCount(), 0);
    EXPECT_FALSE(manager->GetTile(0));
}

// ---- Advice and announcements ----

TEST_F(SiblingsTest, ClosingTheDialogRunsItsCallbackOnce)
{
    Ref<Game::AdviceManager> advice = Make<Game::AdviceManager>("AdviceManager");
    advice->ShowDialog(Text("Title"), Text("Body"), Counting(counter));
    EXPECT_EQ(advice->shown, Game::AdviceManager::kDialog);
    EXPECT_EQ(advice->title->ToUtf8(), "Title");
    advice->Close();
    // The callback has been used up by the first Close, so closing again does nothing and the
    // count stays at 1. A caller may therefore close without first checking whether something is
    // showing.
    advice->Close();
    EXPECT_EQ(counter->count, 1);
    EXPECT_FALSE(advice->IsShowing());

    Ref<ve::GameObject> icon = MakeGameObject("Icon");
    advice->ShowAnnouncement(Text("New"), Text("Tower"), Text("It shoots"), Counting(counter), icon, 1.0f, 0.8f);
    EXPECT_EQ(advice->shown, Game::AdviceManager::kAnnouncement);
    EXPECT_EQ(advice->secondLine->ToUtf8(), "Tower");
    EXPECT_EQ(advice->icon.Get(), icon.Get());
    // The announcement brings a callback of its own, so the shared counter goes from 1 to 2.
    advice->Close();
    EXPECT_EQ(counter->count, 2);
}

TEST_F(SiblingsTest, ItemAnnouncementsLeaveTheQueueInTheirOrder)
{
    Ref<Game::ItemUnlockScreen> screen = Make<Game::ItemUnlockScreen>("ItemUnlockScreen");
    EXPECT_FALSE(screen->HasPendingItems());
    // -1 means the queue is empty. It is returned both before the first item is queued and after
    // the last is taken.
    EXPECT_EQ(screen->TakeFirstItem(), -1);
    // Item 4 is queued twice and comes out twice, so duplicates are kept and are not merged.
    for (int32_t item : {4, 1, 4})
        screen->QueueItem(item);
    std::vector<int32_t> taken;
    // The loop ends because TakeFirstItem removes what it returns.
    while (screen->HasPendingItems())
        taken.push_back(screen->TakeFirstItem());
    EXPECT_EQ(taken, (std::vector<int32_t>{4, 1, 4}));
    EXPECT_EQ(screen->TakeFirstItem(), -1);
}

// ---- Effect clips ----

TEST_F(SiblingsTest, EffectClipsKeepTheCurrentClipAndStep)
{
    Ref<Game::EffectController> effects = Make<Game::EffectController>("Piece");
    // The clips must be known to the controller before they are played: a name it does not have is
    // only logged.
    Game::Tests::AddClips(effects, {"off", "on"});
    effects->PlayAtStep(Text("on"), 3);
    EXPECT_EQ(effects->get_CurrentClip()->ToUtf8(), "on");
    EXPECT_EQ(effects->get_Step(), 3);
    // Asking for the clip that is already current is no restart, so step 3 stays. Passing true as
    // the second argument forces one, and the step goes back to 0.
    effects->Play(Text("on"));
    EXPECT_EQ(effects->get_Step(), 3) << "the current clip goes on";
    effects->Play(Text("on"), true);
    EXPECT_EQ(effects->get_Step(), 0);
    // Nothing has been logged so far, so the message checked below comes from the unknown clip.
    EXPECT_EQ(log.Count(), 0u);
    effects->Play(Text("gone"));
    EXPECT_EQ(effects->get_CurrentClip()->ToUtf8(), "on");
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kEffectUnknownClip) + "gone"));
    EXPECT_FALSE(effects->IsPlaying(Text("gone")));
    // Stopping ends the playback but keeps the name, so get_CurrentClip alone does not tell
    // whether a clip is running. IsPlaying does.
    effects->Stop();
    EXPECT_FALSE(effects->IsPlaying(Text("on")));
    EXPECT_EQ(effects->get_CurrentClip()->ToUtf8(), "on") << "the stopped clip's name stays current";
}

// ---- Touches ----

// What a script reads of the mouse in each Update.
class SiblingsTouchProbe : public ve::MonoBehaviour
{
    VELMO_SCRIPT("GameTests", SiblingsTouchProbe, ve::MonoBehaviour)
    void Update()
    {
        const ve::Vector3 position = ve::Input::get_mousePosition();
        // Reads the press and release by key name and the held state by button number, so both
        // routes to the same button are covered. One entry is added per Update, which makes the
        // index in frames the number of the step.
        frames.push_back({ve::Input::GetKeyDown(managed::String::FromUtf8("mouse 0")),
                          ve::Input::GetMouseButton(0),
                          ve::Input::GetKeyUp(managed::String::FromUtf8("mouse 0")), position.x, position.y,
                          ve::Input::get_touchCount()});
    }

public:
    struct Frame
    {
        bool down, held, up;
        float x, y;
        int32_t touches;
    };
    std::vector<Frame> frames;
};

// Runs at start-up and declares the probe as a class of the test script image, so it is known
// before a test puts one on an object.
monotest::ScriptImageRegistration s_SiblingsScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<SiblingsTouchProbe>(image);
});

// The five steps give frame 0 with no touch, frame 1 with the finger down, frame 2 with it moved,
// frame 3 with it lifted and frame 4 empty again. Each touch call shows up in the step that
// follows it.
TEST_F(SiblingsTest, ATapReachesTheMouseAtTheNextStepAndTheMainCameraMapsItsPixels)
{
    Ref<SiblingsTouchProbe> probe = Make<SiblingsTouchProbe>("Probe");
    Step();
    TouchBegan(120.0f, 80.0f);
    EXPECT_TRUE(probe->frames.back().touches == 0) << "a touch waits for the next Step";
    Step();
    TouchMoved(130.0f, 90.0f);
    Step();
    TouchEnded(130.0f, 90.0f);
    Step(2);
    ASSERT_EQ(probe->frames.size(), 5u);
    // Refers into the vector, so it must not be used after the next Step, which appends a frame
    // and may move the storage.
    const SiblingsTouchProbe::Frame& began = probe->frames[1];
    EXPECT_TRUE(began.down && began.held && !began.up);
    EXPECT_EQ(began.x, 120.0f);
    EXPECT_EQ(began.y, 80.0f);
    EXPECT_EQ(began.touches, 1);
    EXPECT_FALSE(probe->frames[2].down) << "down only in the frame the finger lands";
    EXPECT_EQ(probe->frames[2].x, 130.0f);
    EXPECT_EQ(probe->frames[2].y, 90.0f);
    // In the frame of the release the button is already no longer held: up and held are not true
    // together.
    EXPECT_TRUE(probe->frames[3].up && !probe->frames[3].held);
    EXPECT_EQ(probe->frames[4].touches, 0);
    EXPECT_FALSE(probe->frames[4].up);
    fakes.touchCount = 2;
    Step();
    EXPECT_EQ(probe->frames.back().touches, 2) << "without a finger down the fake count holds";

    Ref<ve::Camera> camera = MakeMainCamera();
    // The camera stands at z = -10 and the point asked for lies 10 in front of it, so the middle
    // of the screen maps to (1, 2, -10 + 10) = (1, 2, 0). A ray through the same pixel runs
    // straight along positive z.
    camera->get_transform()->set_position(ve::Vector3(1.0f, 2.0f, -10.0f));
    ASSERT_TRUE(ve::Camera::get_main());
    EXPECT_EQ(camera->get_pixelWidth(), ScreenSize().x);
    EXPECT_EQ(camera->get_pixelHeight(), ScreenSize().y);
    const ve::Vector3 centre = camera->ScreenToWorldPoint(ve::Vector3(ScreenSize().x / 2, ScreenSize().y / 2, 10.0f));
    EXPECT_NEAR(centre.x, 1.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 2.0f, 1e-4f);
    EXPECT_NEAR(centre.z, 0.0f, 1e-4f);
    const ve::Vector3 direction = camera->ScreenPointToRay(ve::Vector3(ScreenSize().x / 2, ScreenSize().y / 2, 0.0f)).get_direction();
    EXPECT_NEAR(direction.z, 1.0f, 1e-4f);
}

// ---- Plug-in answers ----

// Receives a plug-in's answer by method name.
class SiblingsPluginListener : public ve::MonoBehaviour
{
    // The class is declared as a script and OnAnswer is listed as one of its methods, so a posted
    // message can find the method by its name.
    VELMO_SCRIPT("GameTests", SiblingsPluginListener, ve::MonoBehaviour)
    VELMO_METHODS(OnAnswer)

public:
    void OnAnswer(Ref<managed::Object> value)
    {
        // The cast gives null for a null value as well as for another type. Either is recorded as
        // "<not text>", so a wrong payload still counts as a delivery and shows in the comparison.
        const auto* text = dynamic_cast<const managed::String*>(value.Get());
        answers.push_back(text != nullptr ? text->ToUtf8() : std::string("<not text>"));
    }
    std::vector<std::string> answers;
};

monotest::ScriptImageRegistration s_SiblingsListeners(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<SiblingsPluginListener>(image);
});

TEST_F(SiblingsTest, APostedAnswerReachesItsObjectsMethodAtTheNextStep)
{
    Ref<SiblingsPluginListener> listener = Make<SiblingsPluginListener>("Listener");
    // The first argument is the name of the object in the scene, so it must match the name given
    // to Make above. The call only queues the message, and the list is still empty afterwards.
    ASSERT_TRUE(plugins::PostMessage("Listener", "OnAnswer", "{\"ok\":true}"));
    EXPECT_TRUE(listener->answers.empty());
    Step();
    EXPECT_EQ(listener->answers, (std::vector<std::string>{"{\"ok\":true}"}));
    // A second step shows that the message left the queue when it was delivered.
    Step();
    EXPECT_EQ(listener->answers.size(), 1u) << "delivered once";
}

// ---- Board ----

TEST_F(TileLayouts, ActivatingALayoutRegistersEachTilesSlotControllerByItsPlace)
{
    // Tile 0 holds its controller, tile 1 has it on a child, tile 2 has none.
    Ref<Game::RotatingTileManager> tiles = MakeManager(0, 0);
    Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
    layout->tiles = Game::TileLayout::TileArray::Create(3);
    // Holds the two controllers in tile order, so slots[0] belongs to tile 0 and slots[1] to tile
    // 1. Tile 2 adds none.
    std::vector<Ref<Game::TileSlotController>> slots;
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<ve::GameObject> tile = MakeGameObject("Tile" + std::to_string(i));
        (*layout->tiles)[i] = Add<Game::RotatingTile>(tile);
        if (i == 0)
            slots.push_back(Add<Game::TileSlotController>(tile));
        if (i == 1)
            slots.push_back(Add<Game::TileSlotController>(MakeChild(tile, "Slots")));
    }
    tiles->layouts = Game::RotatingTileManager::LayoutArray::Create({layout});
    // Goes through the tiles and gives each slot controller the place of its tile in the layout,
    // whether it sits on the tile itself or on a child. The tile without a controller must be
    // passed over without stopping the rest.
    tiles->ActivateLayout(0);
    EXPECT_EQ(slots[0]->tileIndex, 0);
    EXPECT_EQ(slots[1]->tileIndex, 1);

    // -1 stands for no touch being followed.
    EXPECT_EQ(tiles->get_ActiveTouchId(), -1);
    EXPECT_FALSE(tiles->IsInputBlocked());
    // Blocks input straight away, without waiting for a step, and the block stays until
    // UnblockInput is called.
    tiles->RotateQueuedTiles();
    EXPECT_TRUE(tiles->IsInputBlocked());
    tiles->UnblockInput();
    EXPECT_FALSE(tiles->IsInputBlocked());
}

TEST_F(SiblingsTest, TheNeighboursEventsReachTheirSubscribers)
{
    Ref<Game::ComboManager> combos = Make<Game::ComboManager>("ComboManager");
    Ref<Game::SceneObjectManager> objects = Make<Game::SceneObjectManager>("SceneObjectManager");
    Ref<Game::EnemyManager> enemies = Make<Game::EnemyManager>("EnemyManager");
    Ref<Game::PowerUpDrawer> drawer = Make<Game::PowerUpDrawer>("Drawer");
    std::vector<int32_t> values;
    // Appends each event's argument to a vector outside it, so values arriving from two different
    // events can be checked together and in order.
    struct Recorder final : managed::Object
    {
        std::vector<int32_t>* into = nullptr;
        void Take(int32_t value) { into->push_back(value); }
    };
    Ref<Recorder> recorder = managed::New<Recorder>();
    recorder->into = &values;
    const Ref<managed::Func<void(int32_t)>> take = managed::Func<void(int32_t)>::Bind<&Recorder::Take>(recorder);

    combos->add_ComboAchieved(Counting(counter));
    combos->add_ComboCompleted(take);
    objects->add_Collected(Counting(counter));
    enemies->add_EnemyTypeKilled(take);
    drawer->add_ScreenEvent(Counting(counter));
    // Three events without an argument share the fixture's counter, and two with a number share
    // the recorder. One round of raises therefore gives a count of 3 and the values 4 and 12.
    combos->ComboAchieved.Raise();
    combos->ComboCompleted.Raise(4);
    objects->RaiseCollected();
    enemies->RaiseEnemyTypeKilled(12);
    drawer->RaiseScreenEvent();
    EXPECT_EQ(counter->count, 3);
    EXPECT_EQ(values, (std::vector<int32_t>{4, 12}));

    // The delegates passed here are newly made and still match the ones added, because they have
    // the same target and method. The handler on ComboCompleted stays subscribed, and that event
    // is not raised again below.
    combos->remove_ComboAchieved(Counting(counter));
    objects->remove_Collected(Counting(counter));
    enemies->remove_EnemyTypeKilled(take);
    drawer->remove_ScreenEvent(Counting(counter));
    combos->ComboAchieved.Raise();
    objects->RaiseCollected();
    enemies->RaiseEnemyTypeKilled(3);
    drawer->RaiseScreenEvent();
    // The second round of raises changes neither total, so each removal took effect.
    EXPECT_EQ(counter->count, 3);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_FALSE(drawer->IsOpen());
    drawer->SetOpen(true);
    EXPECT_TRUE(drawer->IsOpen());
}

TEST_F(SiblingsTest, PowerUpHandlersAnswerOnlyTheirKind)
{
    Ref<Game::PowerUpManager> powerUps = Make<Game::PowerUpManager>("PowerUpManager");
    Ref<Game::BasePowerUp> kinds[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("PowerUp" + std::to_string(i));
        // The object sleeps while its kind is set, so the power-up already has the right kind when
        // it wakes and is entered with the manager.
        go->SetActive(false);
        kinds[i] = Add<Game::BasePowerUp>(go);
        kinds[i]->kind = 2 + i;
        go->SetActive(true);
        powerUps->AddEntry(kinds[i]);
    }
    Ref<RaiseCounter> finished = managed::New<RaiseCounter>();
    powerUps->AddActivatedHandler(2, Counting(counter));
    powerUps->AddFinishedHandler(2, Counting(finished));
    // Kind 3 is raised first, while the handlers are registered for kind 2. The sum must stay 0
    // before kind 2 raises its own events.
    kinds[1]->Activated.Raise();
    kinds[1]->Finished.Raise();
    EXPECT_EQ(counter->count + finished->count, 0);
    kinds[0]->Activated.Raise();
    kinds[0]->Finished.Raise();
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(finished->count, 1);
    powerUps->RemoveActivatedHandler(2, Counting(counter));
    powerUps->RemoveFinishedHandler(2, Counting(finished));
    // There is no entry of kind 9. Removing a handler from it must change nothing, and callers
    // need not check that the kind exists.
    powerUps->RemoveFinishedHandler(9, Counting(finished));
    kinds[0]->Activated.Raise();
    kinds[0]->Finished.Raise();
    // One activation and one finish from before the removal: still 2 after both events are raised
    // again.
    EXPECT_EQ(counter->count + finished->count, 2);

    EXPECT_FALSE(powerUps->IsActive(3));
    // IsActive looks at the flag of the entry with that kind, so setting it on the power-up of
    // kind 3 leaves kind 2 inactive. Kind 1 has no entry and also gives false.
    kinds[1]->active = true;
    EXPECT_TRUE(powerUps->IsActive(3));
    EXPECT_FALSE(powerUps->IsActive(2));
    EXPECT_FALSE(powerUps->IsActive(1)) << "no such kind";
}

// ---- Towers and their menus ----

TEST_F(SiblingsTest, TowersAreMadeForKnownKindsAndKeepTheirCoinsAndLevel)
{
    Ref<Game::TowerManager> towers = Make<Game::TowerManager>("TowerManager");
    // The kinds just outside the known range, -1 and 9, give null, while 8 is still made.
    EXPECT_FALSE(towers->CreateTower(-1));
    EXPECT_FALSE(towers->CreateTower(9));
    Ref<Game::BaseTower> tower = towers->CreateTower(8);
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->get_Kind(), 8);
    // -1 marks a tower that has not been built.
    EXPECT_EQ(tower->get_Level(), -1);
    EXPECT_FALSE(tower->get_IsBuilt());

    Ref<Game::BuildSlot> slot = Make<Game::BuildSlot>("Slot");
    tower->set_Slot(slot);
    EXPECT_TRUE(tower->get_Slot() == slot);
    tower->Build(nullptr, nullptr);
    EXPECT_TRUE(tower->get_IsBuilt());
    tower->set_InvestedCoins(100);
    // The coins of all four upgrades are added to the 100 already invested, 100 + 4 * 50 = 300,
    // while the level does not rise past kMaxLevel.
    for (int32_t i = 0; i < 4; ++i)
        tower->Upgrade(50);
    EXPECT_EQ(tower->get_Level(), Game::BaseTower::kMaxLevel) << "upgrades stop at the top level";
    EXPECT_EQ(tower->get_InvestedCoins(), 300);
    tower->set_IsBoosted(true);
    // Clears the built and boosted states but leaves the invested coins, because the refund is
    // worked out from them afterwards.
    tower->Remove(false);
    EXPECT_FALSE(tower->get_IsBuilt());
    EXPECT_FALSE(tower->get_IsBoosted());
    EXPECT_EQ(tower->get_InvestedCoins(), 300) << "the refund reads it after the sale";

    // The ranges come from the item catalogue; a kind past it has none.
    EXPECT_EQ(towers->GetRange(9, 0), 0.0f);
}

TEST_F(SiblingsTest, TheMenusRecordWhatOpenedAndClosingHidesTheHudsPopup)
{
    Ref<Game::TowerManager> towers = Make<Game::TowerManager>("TowerManager");
    // The popup sits on an object with the HUD's name, which is how the tower manager finds it
    // when closing.
    Ref<Game::TowerPopupMenu> popup = Make<Game::TowerPopupMenu>(std::string(Game::ScreenTexts::kHudObjectName));
    Ref<Game::TileSlotController> slots = Make<Game::TileSlotController>("Slots");
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "");
    // With no menu open the call returns without touching the popup, so hideCount counts real
    // closings.
    towers->CloseTowerPopup();
    EXPECT_EQ(popup->hideCount, 0) << "nothing shows";
    towers->OpenBuildMenu(ve::Vector3(1.0f, 2.0f, 3.0f), slots);
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "build");
    EXPECT_TRUE(towers->menuSlots == slots);
    Ref<Game::BaseTower> tower = towers->CreateTower(1);
    towers->OpenTowerMenu(tower, slots);
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "tower");
    EXPECT_TRUE(towers->menuTower == tower);
    // Opening the tower menu over the build menu did not hide the popup in between: one hide in
    // total, and the menu name is empty again.
    towers->CloseTowerPopup();
    EXPECT_EQ(towers->get_LastMenu()->ToUtf8(), "");
    EXPECT_EQ(popup->hideCount, 1);
}

// Writes the channels with six decimals, so tiny float differences, such as between 0.1f * 8 and
// 0.8f, do not fail the comparison, and a mismatch prints as numbers.
std::string ColourText(const ve::Color& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

TEST_F(SiblingsTest, OptionColoursComeFromTheTableAndAreBlackBeyondIt)
{
    Ref<Game::TowerPopupMenu> popup = Make<Game::TowerPopupMenu>("Popup");
    // Before a table is set the lookup gives black and does not read through the null array.
    EXPECT_EQ(ColourText(popup->GetKindColour(0)), ColourText(ve::Color::get_black())) << "no table";
    popup->optionColours = Game::TowerPopupMenu::ColourArray::Create(10);
    for (int32_t i = 0; i < 10; ++i)
        (*popup->optionColours)[i] = ve::Color(0.1f * static_cast<float>(i), 1.0f, 0.0f, 1.0f);
    struct Case
    {
        int32_t index;
        ve::Color colour;
    };
    // Index 8 gives its table colour, 0.1 * 8 = 0.8 red. Index 9 does have an entry in this table
    // of ten and still gives black, so the limit is the lookup's own and not the length of the
    // array.
    for (const Case& c : std::vector<Case>{{0, ve::Color(0.0f, 1.0f, 0.0f, 1.0f)},
                                           {8, ve::Color(0.8f, 1.0f, 0.0f, 1.0f)},
                                           {9, ve::Color::get_black()},
                                           {-1, ve::Color::get_black()}})
    {
        EXPECT_EQ(ColourText(popup->OptionColourAt(c.index)), ColourText(c.colour)) << c.index;
        EXPECT_EQ(ColourText(popup->GetKindColour(c.index)), ColourText(c.colour)) << c.index;
    }
    popup->Hide();
    EXPECT_EQ(popup->hideCount, 1);
}

// ---- Hints and clips ----

TEST_F(SiblingsTest, HintsKeepTheirModeSlotAndCounts)
{
    Ref<Game::PanelController> panel = Make<Game::PanelController>("PanelController");
    Ref<Game::BuildSlot> slot = Make<Game::BuildSlot>("Slot");
    panel->ShowFlyerHint(ve::Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(panel->get_HintMode(), 5);
    // Hiding keeps the mode, so ShowHintAgain brings the same hint back with mode 5. CloseHint at
    // the end is different: it sets the mode to 0.
    panel->HideHint();
    panel->ShowHintAgain();
    EXPECT_EQ(panel->get_HintMode(), 5);
    // The slot is stored before ShowSlotHint is called, as that call takes no slot of its own.
    panel->SetHintSlot(slot);
    panel->ShowSlotHint();
    EXPECT_TRUE(panel->get_HintSlot() == slot);
    EXPECT_EQ(panel->get_HintMode(), 8);
    panel->CloseHint();
    EXPECT_EQ(panel->get_HintMode(), 0);
}

TEST_F(SiblingsTest, ASpeedIsKeptAcrossPlaysAndSettingItDoesNotRestartTheCurrentClip)
{
    Ref<Game::EffectController> clips = Make<Game::EffectController>("Flyer");
    Game::Tests::AddClips(clips, {"fly", "catch"});
    clips->PlayAtStep(Text("fly"), 3);
    // The clip is already current, so the new speed applies while the animation stays at step 3. A
    // switch to "catch" starts at step 0 instead.
    clips->PlayAtSpeed(Text("fly"), 5.0f);
    EXPECT_TRUE(clips->IsPlaying(Text("fly")));
    EXPECT_EQ(clips->get_Step(), 3) << "the current clip goes on";
    EXPECT_EQ(clips->get_Speed(), 5.0f);
    clips->PlayAtSpeed(Text("catch"), 2.0f);
    EXPECT_TRUE(clips->IsPlaying(Text("catch")));
    EXPECT_EQ(clips->get_Step(), 0) << "another clip starts from its start";
    // The speed is taken over even though the clip is unknown: "catch" goes on playing, now at 4.
    // A caller that passes a wrong name still changes how fast the current clip runs.
    clips->PlayAtSpeed(Text("none"), 4.0f);
    EXPECT_TRUE(log.Contains("none"));
    EXPECT_TRUE(clips->IsPlaying(Text("catch"))) << "an unknown clip plays nothing";
    EXPECT_EQ(clips->get_Speed(), 4.0f);
    clips->Play(Text("fly"));
    EXPECT_EQ(clips->get_Speed(), 4.0f) << "a plain play keeps the speed";
    EXPECT_FALSE(clips->IsFlipped());
    clips->SetFlipped(true);
    EXPECT_TRUE(clips->IsFlipped());
}

TEST_F(SiblingsTest, ARelaunchedFlyerFlapsAtNormalSpeedAgain)
{
    Ref<Game::EffectController> clips = Make<Game::EffectController>("Flyer");
    Game::Tests::AddClips(clips, {"fly", "catch"});
    // The flyer goes on the object that already has the effect controller, and the reference is
    // then set by hand, so the test can read the clip and speed the flyer sets.
    Ref<Game::BonusFlyer> flyer = Add<Game::BonusFlyer>(clips->get_gameObject());
    flyer->effects = clips;
    flyer->Launch(1.0f, 0.0f, 1.0f);
    flyer->Catch();
    flyer->Flee();
    EXPECT_EQ(clips->get_Speed(), Game::LevelContentLoader::kFleeFactor);
    // A plain play keeps the last speed, so without an explicit reset the flyer would fly again at
    // kFleeFactor. Launching has to set the speed back to 1.
    flyer->Launch(1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(clips->IsPlaying(Text("fly")));
    EXPECT_EQ(clips->get_Speed(), 1.0f);
}

} // namespace
