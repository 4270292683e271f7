// The tile manager on the real engine: registration into the layouts, the level's layout and usable tiles, the
// pointer turned into presses and releases (touches by finger, or the mouse by the platform code), picking by a
// ray on the tiles' layer, the queued tiles finished before a popup, the tutorial restriction and its event, the
// level's end, and the game manager's freeze count through every mix of turns, hints, overlays and level ends.
#include "Game/Tests/RotatingTileTestSupport.h"

#include "Game/Demo/ServiceSettingsLoader.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/ShareManager.h"
#include "Game/Services/SocialNetworkGlue.h"

#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include <string>
#include <vector>

namespace rotating_tile_manager_tests {

using Game::RotatingTile;
using Game::RotatingTileManager;
using Game::RotatingTileState;
using managed::Ref;
using VelmoEngine::Vector3;
namespace GS = Game::GameStrings;

using Indices = std::vector<int32_t>;

// The tutorial event's handler is bound to a managed reference, so the listener that counts the
// calls has to be a managed object.
struct Counter final : managed::Object
{
    int32_t count = 0;
    void Add() { ++count; }
};

// Copies the managed list into a vector, so that the checks compare contents and print them when
// they differ.
Indices ListOf(const Ref<RotatingTileManager::IndexList>& list)
{
    return Indices(list->begin(), list->end());
}

// The tests name a tile in three ways: MakeTile takes its number, counted from 1; the manager's
// lists and GetTile use its index, counted from 0; and At() takes the degrees where it stands.
// With Tiles(), number 2 is index 1 and is touched at At(180.0f).
class RotatingTileManagerTest : public Game::Tests::TileSceneTest
{
protected:
    // Tiles 1 to count at 0, 180 and 90 degrees (steps of 90), the level's data read with usable tiles, and the
    // manager started.
    std::vector<Ref<RotatingTile>> Tiles(int32_t count, int32_t usable)
    {
        // Three positions are given, so count must not be above 3. They say where the tiles stand;
        // the angle of each tile still starts at 0.
        const float angles[] = {0.0f, 180.0f, 90.0f};
        std::vector<Ref<RotatingTile>> made;
        for (int32_t i = 0; i < count; ++i)
            made.push_back(MakeTile(i + 1, angles[i], 0.0f, [](const Ref<RotatingTile>& tile) {
                tile->snapStep = 90.0f;
            }));
        // The tiles register first and the level's data is read after them, the order that the
        // test of RefreshFromLevel covers.
        Refresh(usable);
        Step();
        return made;
    }

    // The held tiles by index, in the order they were pressed.
    Indices Held() const { return ListOf(tiles->heldTiles); }
    // Runs alongside Held() for touches, with the finger that holds each tile. On the mouse path
    // it stays empty while a tile is held, so the two lists can differ in length.
    Indices Fingers() const { return ListOf(tiles->heldFingers); }
};

// ---- Registration and the level ----

TEST_F(RotatingTileManagerTest, TilesRegisteringInAnyOrderEndInPlaceUnderTheManager)
{
    struct Case
    {
        std::vector<int32_t> order;
        std::vector<int32_t> lengths;  // the array's length after each registration
    };
    // Number 3 arriving first stretches the array to 3 at once, and 1 and 2 then fill the gaps: 3,
    // 3, 3. In rising order the array grows by one each time: 1, 2, 3.
    const Case cases[] = {{{3, 1, 2}, {3, 3, 3}}, {{1, 2, 3}, {1, 2, 3}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order[0]);
        MakeTileManager(1);
        std::vector<Ref<RotatingTile>> made(3);
        for (size_t i = 0; i < c.order.size(); ++i)
        {
            const int32_t number = c.order[i];
            made[static_cast<size_t>(number - 1)] = MakeTile(number, 0.0f);
            EXPECT_EQ(tiles->GetTileCount(), c.lengths[i]);
        }
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(tiles->GetTile(i).Get(), made[static_cast<size_t>(i)].Get()) << i;
            EXPECT_TRUE(made[static_cast<size_t>(i)]->get_transform()->get_parent() == tiles->get_transform());
        }
        // An index past either end gives null instead of failing.
        EXPECT_FALSE(tiles->GetTile(3));
        EXPECT_FALSE(tiles->GetTile(-1));
        // Each case makes its own manager and tiles, so the tiles of this one are switched off
        // before the next begins.
        for (const Ref<RotatingTile>& tile : made)
            tile->get_gameObject()->SetActive(false);
    }
}

// Registering moves a tile under the manager, which can leave its old parent without children.
// Such a parent is destroyed, while one that still has another child stays.
TEST_F(RotatingTileManagerTest, ARegisteredTilesSlotsLearnItsIndexAndAnEmptiedHolderGoes)
{
    Ref<VelmoEngine::GameObject> lonely = MakeGameObject("LonelyHolder");
    Ref<VelmoEngine::GameObject> shared = MakeGameObject("SharedHolder");
    MakeChild(shared, "Other");
    Ref<Game::TileSlotController> slots;
    // The parent and the slots are set in the callback because registration needs to find them
    // there: it hands the slots their index and deals with the old parent.
    Ref<RotatingTile> first = MakeTile(2, 0.0f, 0.0f, [&](const Ref<RotatingTile>& tile) {
        tile->get_transform()->set_parent(lonely->get_transform());
        slots = Add<Game::TileSlotController>(tile->get_gameObject());
    });
    Ref<RotatingTile> second = MakeTile(1, 180.0f, 0.0f, [&](const Ref<RotatingTile>& tile) {
        tile->get_transform()->set_parent(shared->get_transform());
    });
    // Tile number 2 sits at index 1.
    EXPECT_EQ(slots->tileIndex, 1);
    EXPECT_TRUE(first->buildSlot == slots);
    Step();
    EXPECT_FALSE(VelmoEngine::IsSome(lonely)) << "left with no child";
    EXPECT_TRUE(VelmoEngine::IsSome(shared));
    EXPECT_EQ(tiles->GetTile(0).Get(), second.Get());
}

// A refused tile logs one error, enters no array and is not moved under the manager.
TEST_F(RotatingTileManagerTest, ATileNumberBelowOneOrNoLayoutToHoldItIsRefused)
{
    Ref<RotatingTile> zero = MakeTile(0, 0.0f);
    EXPECT_EQ(Errors(GS::kTileNumberBelowOne), 1) << log.Console();
    EXPECT_EQ(tiles->GetTileCount(), 0);
    EXPECT_FALSE(zero->get_transform()->get_parent());

    // Layout 4 does not exist in this scene, so the tile has nowhere to go and the error ends with
    // that number.
    tiles->activeLayout = 4;
    MakeTile(1, 0.0f);
    EXPECT_EQ(Errors(std::string(GS::kTileNoLayoutHead) + "4"), 1) << log.Console();
    // Back on layout 0, the count shows that the refused tile did not slip in there instead.
    tiles->activeLayout = 0;
    EXPECT_EQ(tiles->GetTileCount(), 0);
}

// The tiles wake before the level is known, into layout 0; the level's data makes them the level's.
TEST_F(RotatingTileManagerTest, RefreshFromLevelTakesTheUsableCountAndTheLevelsLayout)
{
    // Three layouts, with indices 0 to 2, so level 2 has the last one and level 3 is already past
    // the end.
    MakeTileManager(3);
    Ref<VelmoEngine::TextAsset> data = MakeTextAsset("{}", "level02");
    (*tiles->layouts)[2]->levelData = data;
    Ref<RotatingTile> tile = MakeTile(1, 0.0f);
    // The first argument is the usable count, the second the level. The tile registered in layout
    // 0 is afterwards found in layout 2, so it is carried over to the level's layout and need not
    // register again.
    Refresh(2, 2);
    EXPECT_EQ(tiles->usableTileCount, 2);
    EXPECT_EQ(tiles->GetActiveLayout(), 2);
    EXPECT_EQ(tiles->GetTile(0).Get(), tile.Get());
    EXPECT_EQ(tiles->GetLevelData(2).Get(), data.Get());
    EXPECT_FALSE(tiles->GetLevelData(3));
    EXPECT_EQ(tiles->GetLevelCount(), 3);

    log.Clear();
    // Level 7 has no layout: the manager names it in the log and falls back to layout 0, but still
    // takes the usable count of 1 and brings the tile along.
    Refresh(1, 7);
    EXPECT_EQ(tiles->GetActiveLayout(), 0);
    EXPECT_EQ(tiles->usableTileCount, 1);
    EXPECT_TRUE(log.Contains(std::string(GS::kTileLayoutMissingHead) + "7" + std::string(GS::kTileLayoutMissingTail)))
        << log.Console();
    EXPECT_EQ(tiles->GetTile(0).Get(), tile.Get());
}

TEST_F(RotatingTileManagerTest, TheQueriesAnswerNeutrallyPastTheEnd)
{
    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    EXPECT_FALSE(tiles->FirstTilesChanged());
    // The flag is set by hand, so no turn has to be played. Tile 0 stays unchanged, which shows
    // that FirstTilesChanged looks at tile 1 as well.
    made[1]->changed = true;
    EXPECT_TRUE(tiles->IsTileChanged(1));
    EXPECT_TRUE(tiles->IsTileChanged(made[1]));
    EXPECT_TRUE(tiles->FirstTilesChanged()) << "tile 1 when tile 0 is unchanged";
    EXPECT_FALSE(tiles->IsTileChanged(2));
    EXPECT_FALSE(tiles->IsTileChanged(-1));
    EXPECT_FALSE(tiles->IsTileChanged(Ref<RotatingTile>()));
    EXPECT_FALSE(tiles->IsAnyTileTurning());
    EXPECT_EQ(tiles->get_ActiveTouchId(), -1);
}

// ---- Touches ----

TEST_F(RotatingTileManagerTest, TwoFingersHoldTwoTilesAndLiftingBothReleasesBothInOneFrame)
{
    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    // The rest depends on the touch path, so a wrong platform code stops the test here.
    ASSERT_TRUE(tiles->touchInput);
    Down(0, At(0.0f));
    Step();
    EXPECT_EQ(Held(), Indices{0});
    Down(1, At(180.0f));
    Step();
    EXPECT_EQ(Held(), (Indices{0, 1}));
    EXPECT_EQ(Fingers(), (Indices{0, 1}));

    // Each follows its own finger.
    Move(0, At(-6.0f));
    Move(1, At(174.0f));
    Step();
    Move(0, At(-36.0f));
    Move(1, At(124.0f));
    Step();
    // The drag counts from the first small move, not from the press: -6 to -36 is 30 degrees, and
    // 174 to 124 is 50. Falling pointer angles count as a positive turn.
    EXPECT_NEAR(made[0]->dragAngle, 30.0f, 0.01f);
    EXPECT_NEAR(made[1]->dragAngle, 50.0f, 0.01f);
    // Each turning tile holds one freeze of its own.
    EXPECT_EQ(gm->FreezeCount(), 2);

    Up(0);
    Up(1);
    Step();  // the lifted fingers are still reported in this frame
    Step();
    EXPECT_TRUE(Held().empty());
    EXPECT_TRUE(Fingers().empty());
    EXPECT_EQ(TileState(made[0]), RotatingTileState::Snapping);
    EXPECT_EQ(TileState(made[1]), RotatingTileState::Snapping);
    // With steps of 90 degrees a tile snaps to the nearer stop: 30 is below the half of 45 and
    // goes back to 0, while 50 is above it and goes on to 90. The freezes are gone once the snaps
    // have ended.
    Step(30);
    EXPECT_FLOAT_EQ(made[0]->angle, 0.0f);
    EXPECT_FLOAT_EQ(made[1]->angle, 90.0f);
    EXPECT_EQ(gm->FreezeCount(), 0);
    EXPECT_EQ(State(), GS::kGmStatePlaying);
}

// The finger that came first keeps the tile: neither list grows, and the tile still names finger
// 0.
TEST_F(RotatingTileManagerTest, AHeldTileTouchedAgainIsRefused)
{
    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    Down(0, At(0.0f));
    Step();
    Down(1, At(0.0f));
    Step(3);
    EXPECT_EQ(Held(), Indices{0});
    EXPECT_EQ(Fingers(), Indices{0});
    EXPECT_EQ(made[0]->fingerId, 0);
    // The second finger stays new: moved onto the other tile, it takes that one.
    Move(1, At(180.0f));
    Step();
    EXPECT_EQ(Held(), (Indices{0, 1}));
    EXPECT_EQ(made[1]->fingerId, 1);
}

TEST_F(RotatingTileManagerTest, AMissIsPickedAgainEachFrameUntilItHits)
{
    std::vector<Ref<RotatingTile>> made = Tiles(1, 1);
    // Nothing stands at 45 degrees, so this touch begins on empty space.
    Down(0, At(45.0f));
    Step(3);
    EXPECT_TRUE(Held().empty());
    Move(0, At(0.0f));
    Step();
    EXPECT_EQ(Held(), Indices{0});
    EXPECT_EQ(TileState(made[0]), RotatingTileState::Pressed);
}

TEST_F(RotatingTileManagerTest, OnlyUsableTilesAndUnderTheRestrictionOnlyTheFirstReact)
{
    std::vector<Ref<RotatingTile>> made = Tiles(3, 2);
    // Picking only tells which tile is under the pointer. Whether that tile may be turned is
    // decided afterwards, when the press is handled, so index 2 is found here and still not held.
    EXPECT_EQ(tiles->PickTile(At(90.0f).x, At(90.0f).y), 2);
    Down(0, At(90.0f));
    Step(2);
    EXPECT_TRUE(Held().empty()) << "index 2 with two usable tiles";
    Up(0);
    // A lifted finger is reported for one more frame, so two steps pass before finger 0 is used
    // again.
    Step(2);

    tiles->RestrictToFirstTile();
    Down(0, At(180.0f));
    Step(2);
    EXPECT_TRUE(Held().empty()) << "index 1 under the restriction";
    Move(0, At(0.0f));
    Step();
    EXPECT_EQ(Held(), Indices{0});
    // The mark is set when a tile is pressed under the restriction. Index 1 was touched too, but
    // that press was refused and left no mark.
    EXPECT_TRUE(made[0]->tutorialTurn);
    EXPECT_FALSE(made[1]->tutorialTurn);
}

TEST_F(RotatingTileManagerTest, ActiveTouchIdIsTheFirstHoldingFinger)
{
    Tiles(2, 2);
    EXPECT_EQ(tiles->get_ActiveTouchId(), -1);
    Down(0, At(0.0f));
    Step();
    EXPECT_EQ(tiles->get_ActiveTouchId(), 0);
    Down(1, At(180.0f));
    Step();
    EXPECT_EQ(tiles->get_ActiveTouchId(), 0);
    Up(0);
    Step(2);
    // When the first finger lifts, the one still holding a tile moves up to its place.
    EXPECT_EQ(tiles->get_ActiveTouchId(), 1);
    Up(1);
    Step(2);
    EXPECT_EQ(tiles->get_ActiveTouchId(), -1);
}

TEST_F(RotatingTileManagerTest, RotateQueuedTilesFinishesTheHeldTurnsAndBlocksPressesUntilCleared)
{
    std::vector<Ref<RotatingTile>> made = Tiles(3, 3);
    Down(0, At(0.0f));
    Step();
    Down(1, At(180.0f));
    Step();
    Move(0, At(-6.0f));
    Move(1, At(174.0f));
    Step();
    // These drags end on different sides of the half step: 56.5 - 6 = 50.5 degrees takes tile 0 on
    // to 90, and 174 - 164 = 10 lets tile 1 fall back to 0.
    Move(0, At(-56.5f));
    Move(1, At(164.0f));
    Step();
    ASSERT_TRUE(made[0]->IsTurning() && made[1]->IsTurning());

    // Releases the tiles within the call: the lists are empty and the snaps have begun before
    // another step, although both fingers are still down.
    tiles->RotateQueuedTiles();
    EXPECT_TRUE(tiles->IsInputBlocked());
    EXPECT_TRUE(Held().empty());
    EXPECT_TRUE(Fingers().empty());
    EXPECT_EQ(TileState(made[0]), RotatingTileState::Snapping);
    EXPECT_EQ(TileState(made[1]), RotatingTileState::Snapping);

    Down(2, At(90.0f));
    Step(30);
    EXPECT_TRUE(Held().empty()) << "blocked";
    EXPECT_FLOAT_EQ(made[0]->angle, 90.0f);
    EXPECT_FLOAT_EQ(made[1]->angle, 0.0f);
    EXPECT_EQ(gm->FreezeCount(), 0);

    // Finger 2 went down while input was blocked and never moved, yet it takes its tile now, as a
    // waiting finger is tried again.
    tiles->UnblockInput();
    Step();
    EXPECT_EQ(Held(), Indices{2}) << "the newest finger, on the third tile";
}

TEST_F(RotatingTileManagerTest, PausedOrDisabledInputTakesNoPress)
{
    Tiles(1, 1);
    for (const char* what : {"paused", "disabled"})
    {
        SCOPED_TRACE(what);
        if (std::string(what) == "paused")
            tiles->OnPaused();
        else
            tiles->DisableInput();
        Down(0, At(0.0f));
        Step(2);
        EXPECT_TRUE(Held().empty());
        Up(0);
        Step(2);
        // Ends the pause or the disabling, so the second round and the press after the loop start
        // with input open.
        tiles->ResetInput();
    }
    tiles->DisableInput();
    tiles->EnableInput();
    Down(0, At(0.0f));
    Step();
    EXPECT_EQ(Held(), Indices{0});
}

// ---- The mouse ----

TEST_F(RotatingTileManagerTest, ThePlatformCodeChoosesTouchesOrTheMouse)
{
    struct Case
    {
        int32_t code;
        bool touch;
    };
    const Case cases[] = {{11, true}, {22, true}, {8, true}, {21, true}, {0, false}, {2, false}, {7, false},
                          {9, false}};
    for (const Case& c : cases)
    {
        // The code has to be set before the manager is made and started, because touchInput is
        // read from it by the end of that step.
        Game::Tests::TilePlatformCode() = c.code;
        Ref<RotatingTileManager> probe = Make<RotatingTileManager>("Probe" + std::to_string(c.code));
        Step();
        EXPECT_EQ(probe->touchInput, c.touch) << c.code;
        // Switched off, so that this manager does not stay active beside the one of the next case.
        probe->get_gameObject()->SetActive(false);
    }
}

TEST_F(RotatingTileManagerTest, OnTheMousePathTheButtonPressesAndReleasesWithoutAFinger)
{
    // Set before Tiles() starts the manager; the assertion below makes sure that the mouse path
    // was taken.
    Game::Tests::TilePlatformCode() = 2;
    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    ASSERT_FALSE(tiles->touchInput);
    // The fixture's finger is the mouse: its down is the button's.
    Down(0, At(0.0f));
    Step();
    EXPECT_EQ(Held(), Indices{0});
    EXPECT_TRUE(Fingers().empty());
    EXPECT_EQ(made[0]->fingerId, -1);
    // The mouse has no finger id, so -1 does not mean here that no tile is held.
    EXPECT_EQ(tiles->get_ActiveTouchId(), -1);
    Move(0, At(-6.0f));
    Step();
    Move(0, At(-56.5f));
    Step();
    EXPECT_NEAR(made[0]->dragAngle, 50.5f, 0.01f);
    EXPECT_EQ(gm->FreezeCount(), 1);
    Up(0);
    // One step is enough for the button, where a lifted finger needs two.
    Step();
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(TileState(made[0]), RotatingTileState::Snapping);
    Step(30);
    EXPECT_FLOAT_EQ(made[0]->angle, 90.0f);
    EXPECT_EQ(gm->FreezeCount(), 0);
}

// ---- Picking ----

TEST_F(RotatingTileManagerTest, TheNearestTileOnTheRayWinsAndOnlyTheActiveLayoutsTilesArePicked)
{
    // Made farther first, so the nearer is the later one.
    Ref<RotatingTile> far = MakeTile(1, 0.0f, 3.0f);
    // The third argument is the distance away from the camera: 3 puts the first tile behind this
    // one, and -3 puts the third in front of it.
    Ref<RotatingTile> nearer = MakeTile(2, 0.0f, 0.0f);
    // A collider on the tiles' layer without a tile, nearer still, and a tile on another layer nearest.
    Ref<VelmoEngine::GameObject> plain = MakeGameObject("Plain");
    plain->set_layer(RotatingTileManager::kTileLayer);
    plain->get_transform()->set_position(camera->ScreenToWorldPoint(Vector3(At(0.0f).x, At(0.0f).y, 8.5f)));
    Add<VelmoEngine::BoxCollider>(plain);
    Ref<RotatingTile> otherLayer = MakeTile(3, 0.0f, -3.0f);
    otherLayer->get_gameObject()->set_layer(0);
    Step();
    const VelmoEngine::Vector2 at = At(0.0f);
    // Index 1 is tile number 2. The bare collider in front of it is passed over instead of
    // stopping the ray, and the tile on layer 0 is not hit at all.
    EXPECT_EQ(tiles->PickTile(at.x, at.y), 1);
    EXPECT_EQ(tiles->PickTile(At(90.0f).x, At(90.0f).y), -1) << "nothing there";

    // The nearer tile is not in the active layout: nothing is picked.
    (*(*tiles->layouts)[0]->tiles)[1] = nullptr;
    // The nearest tile is chosen first and only then looked up in the layout, so a miss there
    // gives -1 and not the tile behind it.
    EXPECT_EQ(tiles->PickTile(at.x, at.y), -1);
    (*(*tiles->layouts)[0]->tiles)[1] = nearer;
    EXPECT_EQ(tiles->PickTile(at.x, at.y), 1);
    (void)far;
}

// ---- The tutorial ----

TEST_F(RotatingTileManagerTest, TheTutorialEventIsReportedOnceWithSubscribersAndNotWithout)
{
    Ref<managed::Hashtable> settings = managed::New<managed::Hashtable>();
    settings->Set(managed::String::FromUtf8(GS::kTileTutorialTokenKey), managed::String::FromUtf8("tt01"));
    RotatingTileManager::Configure(settings);
    const std::string report = std::string(GS::kAttributionNoTracker) + "tt01";

    // Raised before anyone has subscribed, so the token must not turn up in the log.
    tiles->RaiseTutorialTurnDone();
    EXPECT_FALSE(log.Contains(report)) << "nobody listens: nothing reported";

    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    const Ref<Counter> done = managed::New<Counter>();
    tiles->add_TutorialTurnDone(RotatingTileManager::Handler::Bind<&Counter::Add>(done));
    // The restriction has to be on before the press, since it is the press that marks the turn as
    // the tutorial's.
    tiles->RestrictToFirstTile();
    Down(0, At(0.0f));
    Step();
    // A sweep of 186.5 degrees lies nearest to 180, two steps of 90.
    Sweep(0, 0.0f, -186.5f);
    Up(0);
    Step(32);
    EXPECT_FLOAT_EQ(made[0]->angle, 180.0f);
    EXPECT_EQ(done->count, 1);
    EXPECT_EQ(log.Occurrences(report), 1u) << log.Console();
    EXPECT_EQ(gm->FreezeCount(), 0);

    // Reported, the turn is no tutorial turn any more: the next one, free again, reports nothing.
    EXPECT_FALSE(made[0]->tutorialTurn);
    tiles->ClearTileRestriction();
    Down(0, At(0.0f));
    Step();
    // This sweep adds one step of 90 to the 180 reached before and ends at 270, without the mark
    // and so without the event.
    Sweep(0, 0.0f, -96.0f);
    Up(0);
    Step(32);
    EXPECT_FLOAT_EQ(made[0]->angle, 270.0f);
    EXPECT_EQ(done->count, 1);
}

TEST_F(RotatingTileManagerTest, TheServiceSettingsGiveTheTutorialToken)
{
    // The sections for the social network and sharing may be empty objects; applying the settings
    // still succeeds.
    const char* text = R"({"leaderboards": {"achievementPrefix": "p.", "leaderboard": "b"}, "socialNetwork": {},
      "sharing": {}, "tiles": {"tutorialTurnEventToken": "tt09"}})";
    SetResource(std::string(GS::kServicesResource), MakeTextAsset(text, "services"));
    EXPECT_TRUE(Game::ApplyServiceSettings());
    ASSERT_TRUE(RotatingTileManager::tutorialEventToken);
    EXPECT_EQ(RotatingTileManager::tutorialEventToken->ToUtf8(), "tt09");
    // The other glue's settings go with the test.
    Game::GameCenterGlue::achievementPrefix = nullptr;
    Game::GameCenterGlue::leaderboardId = nullptr;
    Game::SocialNetworkGlue::Reset();
    Game::ShareManager::Reset();
}

// ---- The level's end ----

TEST_F(RotatingTileManagerTest, ALevelCompletedWhileATileIsHeldForgetsItAndLeavingTheLevelReleasesIt)
{
    std::vector<Ref<RotatingTile>> made = Tiles(1, 1);
    Down(0, At(0.0f));
    Step();
    Sweep(0, 0.0f, -56.5f);
    ASSERT_EQ(TileState(made[0]), RotatingTileState::Turning);
    // Winning the level closes input and empties the lists, but does not release the tile. It
    // stays Turning and keeps its freeze, and lifting the finger no longer reaches it.
    gm->CompleteLevel();
    EXPECT_FALSE(tiles->inputEnabled);
    EXPECT_TRUE(Held().empty());
    EXPECT_TRUE(Fingers().empty());
    Up(0);
    Step(3);
    EXPECT_EQ(TileState(made[0]), RotatingTileState::Turning) << "not released";
    EXPECT_EQ(gm->FreezeCount(), 1);

    // Leaving the level puts the tile to rest at 0, clears its changed mark and gives back the
    // freeze, all within the call, with no step in between.
    gm->QuitLevel();
    EXPECT_EQ(TileState(made[0]), RotatingTileState::Idle);
    EXPECT_FLOAT_EQ(made[0]->angle, 0.0f);
    EXPECT_FALSE(made[0]->get_Changed());
    EXPECT_EQ(gm->FreezeCount(), 0);
}

TEST_F(RotatingTileManagerTest, LeavingTheLevelMidSnapRestsEveryTileAtZero)
{
    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    Down(0, At(0.0f));
    Step();
    Sweep(0, 0.0f, -56.5f);
    Up(0);
    Step(3);
    ASSERT_EQ(TileState(made[0]), RotatingTileState::Snapping);
    // One tile is caught in the middle of its snap, the other is resting at a quarter turn, so
    // both kinds have to be brought back to 0.
    made[1]->angle = 90.0f;
    gm->QuitLevel();
    // Enough steps for a whole snap: if the interrupted one were still running, it would move the
    // tile away from 0 again.
    Step(30);
    for (const Ref<RotatingTile>& tile : made)
    {
        EXPECT_EQ(TileState(tile), RotatingTileState::Idle);
        EXPECT_FLOAT_EQ(tile->angle, 0.0f);
        EXPECT_FALSE(tile->HoldsFreeze());
    }
    EXPECT_EQ(gm->FreezeCount(), 0);
}

TEST_F(RotatingTileManagerTest, TheTileReferencesAreDroppedWithTheManager)
{
    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    // This reference keeps the layout alive after the manager is gone, so that its array can still
    // be looked at.
    Ref<Game::TileLayout> layout = (*tiles->layouts)[0];
    ASSERT_TRUE(layout->tiles);
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(tiles->get_gameObject()));
    EXPECT_FALSE(layout->tiles);
}

// ---- The freeze count ----

// Each step of a sequence: p/P press with finger 0/1 (on tiles 0/1), t/T turn it 46.5 degrees, r/R lift it,
// s let a snap end, q finish the held tiles (then unblock), h a first chain of kills (the hint), c close the hint,
// o toggle the overlay, l win the level.
class TileFreezeTest : public RotatingTileManagerTest
{
protected:
    void MakeCombos()
    {
        const char* settings = R"({"combo":{"defaults":{"time":"2.0","mult":"0.5"}}})";
        SetResource(std::string(GS::kComboResource), MakeTextAsset(settings, std::string(GS::kComboResource)));
        Ref<VelmoEngine::GameObject> go = MakeGameObject("ComboManager");
        // The object stays inactive until its components are added and its fields are set, so that
        // the combo manager wakes with the popup template, the pool size and the advice manager in
        // place.
        go->SetActive(false);
        combos = Add<Game::ComboManager>(go);
        Add<Game::CountdownTimer>(go);
        combos->popupTemplate = MakeGameObject("ComboPopup")->get_transform();
        combos->popupPoolSize = 2;
        combos->adviceManager = advice;
        go->SetActive(true);
        Step();
    }

    void Run(char op)
    {
        switch (op)
        {
        case 'p': Down(0, At(0.0f)); Step(); break;
        case 'P': Down(1, At(180.0f)); Step(); break;
        // The turn is 52.5 - 6 = 46.5 degrees, just over the half step of 45, so a release snaps
        // on to the next stop and not back.
        case 't': Move(0, At(-6.0f)); Step(); Move(0, At(-52.5f)); Step(); break;
        case 'T': Move(1, At(174.0f)); Step(); Move(1, At(127.5f)); Step(); break;
        // The second step is needed because the lifted finger is still reported in the first.
        case 'r': Up(0); Step(2); break;
        case 'R': Up(1); Step(2); break;
        case 's': Step(30); break;
        // Input is opened again after one step, while the snaps may still be running, so later
        // steps of a sequence can press in the middle of them.
        case 'q': tiles->RotateQueuedTiles(); Step(); tiles->UnblockInput(); break;
        // Both kills are raised in the same frame, with no step between them.
        case 'h':
            enemies->RaiseEnemyObjectKilled(MakeGameObject("Enemy"));
            enemies->RaiseEnemyObjectKilled(MakeGameObject("Enemy"));
            break;
        case 'c': advice->Close(); Step(10); break;
        case 'o': gm->ToggleOverlay(); Step(); break;
        case 'l': gm->CompleteLevel(); Step(); break;
        // A letter without a step fails the test, so a slip in the table of sequences does not
        // pass as doing nothing.
        default: FAIL() << "no step " << op;
        }
    }

    // Every finger lifted, the hint and the overlay closed, every snap ended, a won level left.
    void Settle()
    {
        // Both fingers are lifted whatever the sequence did, so it may end with tiles still held.
        Up(0);
        Up(1);
        Step(2);
        if (advice->IsShowing())
            advice->Close();
        Step(10);
        if (gm->IsOverlayOpen())
            gm->ToggleOverlay();
        // More than the 30 steps the other tests allow for a snap.
        Step(40);
        // A tile held when the level was won stays Turning with its freeze however many steps
        // pass, as in the sequence ptl; leaving the level is what gives that freeze back.
        if (gm->IsLevelComplete() || gm->IsInState(managed::String::FromUtf8(GS::kGmStateLevelComplete)))
            gm->QuitLevel();
        Step(2);
    }

    // Back to play at a fresh level, the hint not yet seen.
    void NextLevel()
    {
        if (!gm->IsInState(managed::String::FromUtf8(GS::kGmStatePlaying)))
        {
            if (gm->IsPaused())
                gm->Resume();
            // Resuming may already have led back to play, so the state is asked again before the
            // longer way is taken.
            if (!gm->IsInState(managed::String::FromUtf8(GS::kGmStatePlaying)))
                ToPlaying();
        }
        // The hint is shown only while this key is unset, so it is removed to let each sequence
        // meet the hint anew.
        VelmoEngine::PlayerPrefs::DeleteKey(managed::String::FromUtf8(GS::kComboHintPref));
        gm->BeginLevel();
        // Winning a level disables input, which would make the next sequence's presses do nothing.
        tiles->ResetInput();
        Step();
    }

    Ref<Game::ComboManager> combos;
};

TEST_F(TileFreezeTest, EveryMixOfTurnsHintsOverlaysAndLevelEndsLeavesNoFreezeOnceTheTilesRest)
{
    // Some sequences stop halfway on purpose: ptho ends with the hint and the overlay open and a
    // tile held, and ptl wins the level in the middle of a turn. Settle() has to clear up after
    // them.
    const char* const sequences[] = {
        "ptrs",    "pr",      "ptqs",     "pthcs",   "ptorso",  "ptoors",   "optrso",   "optors",
        "ptrhcs",  "ptrhoocs", "ptho",    "ptl",     "ptrl",    "pPtTrRs",  "pPtTqs",   "pPtThcs",
        "pPtToRrs", "ptoh",   "ptqhcs",   "pthrcs",  "optl",
    };
    MakeCombos();
    std::vector<Ref<RotatingTile>> made = Tiles(2, 2);
    for (const char* sequence : sequences)
    {
        SCOPED_TRACE(sequence);
        NextLevel();
        // The tiles and managers are shared by all the sequences, so a freeze left by one would
        // spoil the counts of the next; the test stops here in that case.
        ASSERT_EQ(gm->FreezeCount(), 0);
        for (const char* op = sequence; *op != '\0'; ++op)
        {
            Run(*op);
            EXPECT_GE(gm->FreezeCount(), 0) << "after " << *op;
            // Two tiles with at most one freeze each make 2 the limit. It must hold with the hint
            // or the overlay up as well, as after the h of pPtThcs, when both tiles have been
            // turning.
            EXPECT_LE(gm->FreezeCount(), 2) << "after " << *op;
        }
        Settle();
        for (const Ref<RotatingTile>& tile : made)
        {
            EXPECT_EQ(TileState(tile), RotatingTileState::Idle);
            EXPECT_FALSE(tile->HoldsFreeze());
        }
        EXPECT_EQ(gm->FreezeCount(), 0);
        EXPECT_FALSE(gm->IsFrozen());
    }
}

} // namespace rotating_tile_manager_tests
