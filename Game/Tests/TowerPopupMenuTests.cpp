// The tower popup menu on the real engine, over a tile's slot controller, the HUD's coins counter, touch picker and
// tutorial panel, and the tile manager: the option count, ring and background on opening, the flip near the
// bottom edge, the look-ups, and what each press, release, action and close leaves behind (the tower, the coins,
// the coins handler, the tiles' input block, the open menu).
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Hud/TowerOptionSlot.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

#include <functional>
#include <string>
#include <vector>

namespace tower_popup_menu_tests {

using Game::TileSlotController;
using Game::TowerOptionSlot;
using Game::TowerPopupMenu;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace ve = VelmoEngine;

// More buttons than most of the menus opened here use, so there are inactive ones whose treatment
// can be checked too.
constexpr int32_t kOptionButtons = 6;
// The highest kind in the test catalogue, which holds 0 to 2. A tower's sell button carries it
// negated, as -2.
constexpr int32_t kTowerKind = 2;
// The background quad's corners as its frame gives them.
const std::vector<Vector2> kQuadCorners = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

// Each call builds a new managed array, so nothing done to a mesh's corners can reach the constant
// they came from.
Ref<managed::Array<Vector2>> Corners(const std::vector<Vector2>& corners)
{
    Ref<managed::Array<Vector2>> array = managed::Array<Vector2>::Create(static_cast<int32_t>(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = corners[i];
    return array;
}

// A null array gives an empty list, so a missing corner set shows up as a failed comparison and
// not as a crash.
std::vector<Vector2> CornerList(const Ref<managed::Array<Vector2>>& array)
{
    std::vector<Vector2> corners;
    if (array)
        for (const Vector2& corner : *array)
            corners.push_back(corner);
    return corners;
}

// Order matters, as the flip shows itself only as the same corners reversed. Exact float
// comparison works because the corners are copied and reordered, never calculated.
bool SameCorners(const std::vector<Vector2>& a, const std::vector<Vector2>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

Ref<TowerPopupMenu::FloatTable> Table(std::initializer_list<float> values)
{
    return TowerPopupMenu::FloatTable::Create(values);
}

// Consecutive kinds beginning at first: Kinds(3, 100) holds 100, 101 and 102. A count of zero
// gives an empty array, not null, which stands for a slot that offers nothing.
Ref<TowerPopupMenu::KindArray> Kinds(int32_t count, int32_t first = 0)
{
    Ref<TowerPopupMenu::KindArray> kinds = TowerPopupMenu::KindArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*kinds)[i] = first + i;
    return kinds;
}

// Builds a small level around the menu and offers helpers that open it, touch its buttons and read
// what is left behind. Tests open the menu through Open, pick a button through the touch picker,
// and then check the container, the coins handler, the tile block and the recorded tile events.
class TowerPopupMenuTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        camera = MakeMainCamera();
        camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));

        // The HUD object: its references, the options' touch picker and the menu; under it the container with the
        // background panel and the option buttons.
        const Ref<ve::GameObject> hud = MakeGameObject(std::string(Game::ScreenTexts::kHudObjectName));
        // One assignment fills both the HUD's reference and the fixture's field, so the tests
        // change the same counter that the HUD points to.
        Add<Game::HudReferences>(hud)->coinsCounter = coins = Make<Game::CoinsCounter>("Coins");
        picker = Add<Game::TouchPicker>(hud);
        picker->cameraObject = camera->get_gameObject();
        container = MakeChild(hud, "Container");
        panel = MakeChild(container, "Panel");
        // The panel's rest position. The flip test expects its height of 0.5 to turn into -0.5
        // before the flip offset is added.
        panel->get_transform()->set_localPosition(Vector3(0.0f, 0.5f, 0.0f));
        // A unit quad whose vertices run in the same order as kQuadCorners, starting at the lower
        // left, so that each vertex gets its matching corner.
        Ref<ve::Mesh> quad = ve::Mesh::Create();
        quad->set_vertices(managed::Array<Vector3>::Create(
            {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}}));
        quad->set_uv(Corners(kQuadCorners));
        quad->set_triangles(managed::Array<int32_t>::Create({0, 1, 2, 0, 2, 3}));
        Add<ve::MeshFilter>(panel)->set_mesh(quad);
        Add<ve::MeshRenderer>(panel);
        Add<Game::TPMeshTexture>(panel);
        background = Add<Game::TPSprite>(panel);
        // All the buttons exist from the start; Open later activates only as many as the menu's
        // option count.
        options = TowerPopupMenu::OptionArray::Create(kOptionButtons);
        for (int32_t i = 0; i < kOptionButtons; ++i)
            (*options)[i] = Add<TowerOptionSlot>(MakeChild(container, "Option" + std::to_string(i)));

        menu = Add<TowerPopupMenu>(hud);
        menu->container = container->get_transform();
        menu->panelRoot = panel->get_transform();
        menu->backgroundSprite = background;
        menu->menuCamera = camera;
        menu->options = options;
        // The ring at its normal size. With six options the tests expect 0.7 of it: 0.35 and 0.21.
        menu->ringRadiusX = 0.5f;
        menu->ringRadiusY = 0.3f;
        // Entry n - 1 belongs to a menu with n options, so the expected values are simply 10 * n
        // here and -n in the next table.
        menu->layoutValueA = Table({10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f});
        menu->layoutValueB = Table({-1.0f, -2.0f, -3.0f, -4.0f, -5.0f, -6.0f});
        // The plain and flipped panel offsets all differ, so a result shows which table and which
        // entry was used. Two options take the second entry: 0.2 and 0.02 plain, 0.4 and 0.04
        // flipped.
        menu->offsetX = Table({0.1f, 0.2f});
        menu->offsetY = Table({0.01f, 0.02f});
        menu->flipOffsetX = Table({0.3f, 0.4f});
        menu->flipOffsetY = Table({0.03f, 0.04f});
        // With the reference equal to the test screen's height, the flip limit of half the
        // reference is exactly the middle of the screen.
        menu->referenceHeight = Game::Tests::kScreenHeight;

        towers = Make<Game::TowerManager>("TowerManager");
        // Free towers of the three kinds the build menu offers: only an unknown kind has no price.
        const Ref<Game::ItemCatalog> catalog = Make<Game::ItemCatalog>("ItemCatalog");
        catalog->entries->Clear();
        for (int32_t kind = 0; kind <= kTowerKind; ++kind)
            catalog->entries->Add(managed::New<Game::ItemCatalogEntry>());
        towers->catalog = catalog;
        Make<Game::SFXManager>("SFXManager");
        levels = Make<Game::LevelsManager>("LevelsManager");
        // Any level but the first, so the tutorial's conditions stay out of the way. The tutorial
        // test sets the index to 0.
        levels->levelIndex = 2;
        tutorial = Make<Game::PanelController>("PanelController");
        tutorial->hand = MakeGameObject("Hand");
        tiles = Make<Game::RotatingTileManager>(std::string(Game::ScreenTexts::kTileManagerObjectName));
        range = MakeGameObject("Range");
        const Ref<ve::GameObject> gameObject = MakeGameObject(std::string(Game::GameStrings::kGmObjectName));
        // The object is put together while inactive and switched on last, so the manager becomes
        // active with its sibling components and the range indicator already in place.
        gameObject->SetActive(false);
        const Ref<Game::GameManager> game = Add<Game::GameManager>(gameObject);
        Add<ve::AudioSource>(gameObject);
        Add<Game::CountdownTimer>(gameObject);
        Add<Game::RewardGiver>(gameObject);
        game->rangeIndicator = range;
        gameObject->SetActive(true);

        // The tile: its slot controller and one slot.
        const Ref<ve::GameObject> tileObject = MakeGameObject("Tile");
        Add<Game::CountdownTimer>(tileObject);
        tile = Add<TileSlotController>(tileObject);
        const Ref<ve::GameObject> slotObject = MakeChild(tileObject, "slot0");
        // Below the height the camera is centred on, so the slot lies in the lower half of the
        // screen unless a test moves it.
        slotObject->get_transform()->set_position(Vector3(1.0f, -2.0f, 0.0f));
        Add<ve::BoxCollider>(slotObject);
        Add<ve::MeshRenderer>(slotObject);
        slot = Add<Game::BuildSlot>(slotObject);
        // The two digits are the built and sold flags: "closed 10" after a build or upgrade,
        // "closed 01" after a sale, "closed 00" when a tower is merely deselected.
        tile->add_MenuClosed(TileSlotController::MenuHandler::FromCallable([this](bool built, bool sold) {
            events.push_back(std::string("closed ") + (built ? "1" : "0") + (sold ? "1" : "0"));
        }));
        tile->add_TowerBuilt(TileSlotController::Handler::FromCallable([this] { events.push_back("built"); }));
        tile->add_TowerSold(TileSlotController::Handler::FromCallable([this] { events.push_back("sold"); }));
        Step();  // the starts: the menu keeps its ring radii and the panel's rest pose
    }

    // The menu opened at the slot as the show operations open it: the buttons of its options active and given
    // their kinds (a tower's sell option first, then its central one), laid out (layOut, after the placement), the
    // coins handler subscribed.
    void Open(bool towerMode, bool atLastLevel = false, int32_t buildOptions = 3,
              const std::function<void()>& layOut = {})
    {
        // The mode, the level flag and the offered kinds decide the option count, so they must be
        // set before ConfigureForTarget and before the loop that reads the count.
        menu->upgradeMode = towerMode;
        menu->maxLevel = atLastLevel;
        menu->targetOptions = Kinds(buildOptions);
        container->SetActive(true);
        // Records the target and its world position first; the layout callback and PlaceAtTarget
        // below both depend on them.
        menu->PlaceBesideTarget(slot->get_transform()->get_position(), tile);
        menu->ConfigureForTarget();
        for (int32_t i = 0; i < kOptionButtons; ++i)
        {
            const Ref<TowerOptionSlot>& option = (*options)[i];
            option->get_gameObject()->SetActive(i < menu->GetOptionCount());
            // Cleared on each opening, so that AllReset reports only resets requested since then.
            option->resetRequested = false;
            // In a build menu the kind is the button's index. In a tower's menu button 0 gets -2,
            // the sale, and the others get the central kind, the upgrade.
            option->SetKind(!towerMode ? i : i == 0 ? -kTowerKind : TowerOptionSlot::kCentralKind);
        }
        if (layOut)
            layOut();
        // Comes after the layout because the flip mirrors the buttons from wherever they stand at
        // this moment.
        menu->PlaceAtTarget();
        // Every opening adds a subscription; whether the action under test takes it away again is
        // what HandlerSubscribed reports.
        coins->add_CoinsChanged(Game::CoinsCounter::Handler::Bind<&TowerPopupMenu::Refresh>(menu));
    }

    // The slot's tower, built when it has none, selected as the tap that opened its menu selects it.
    Ref<Game::BaseTower> SelectTower()
    {
        // BuildTower works on the selected slot, so the slot is selected before it. It is selected
        // again afterwards, so both paths end with the slot selected.
        if (slot->IsFree())
        {
            tile->set_SelectedSlot(slot);
            tile->BuildTower(kTowerKind);
        }
        tile->set_SelectedSlot(slot);
        // Building fires events of its own; dropping them leaves only what the test itself causes.
        events.clear();
        return slot->get_Tower();
    }

    // The touch picker holding an option's button (what the options' touch messages find).
    void Touch(int32_t option) { picker->pickedObject = (*options)[option]->get_gameObject(); }
    void Press(int32_t option, bool finishTileTurns = true)
    {
        // The menu takes no index. It finds the button through the picker, so the touched object
        // must be set before the call.
        Touch(option);
        menu->OnOptionPressed(finishTileTurns);
    }
    void Release(int32_t option)
    {
        Touch(option);
        menu->OnOptionReleased();
    }

    // The menu's own CoinsChanged handler (a built tower follows the coins too).
    bool HandlerSubscribed() const
    {
        // With no handlers there is no list to walk, so this check has to come first.
        if (!coins->CoinsChanged.HasHandlers())
            return false;
        // Compares only the object a handler belongs to, not the method, so any handler of this
        // menu counts.
        for (const managed::DelegateEntry& entry : coins->CoinsChanged.GetHandlers()->GetInvocationList())
            if (entry.target.Get() == static_cast<managed::Object*>(menu.Get()))
                return true;
        return false;
    }
    bool IsOpen() const { return container->get_activeSelf(); }
    // Looks at all the buttons, inactive ones included, since closing must request a reset of
    // each.
    bool AllReset() const
    {
        for (const Ref<TowerOptionSlot>& option : *options)
            if (!option->resetRequested)
                return false;
        return true;
    }

    Ref<ve::Camera> camera;
    Ref<Game::CoinsCounter> coins;
    Ref<Game::TouchPicker> picker;
    Ref<ve::GameObject> container;
    Ref<ve::GameObject> panel;
    Ref<Game::TPSprite> background;
    Ref<TowerPopupMenu::OptionArray> options;
    Ref<TowerPopupMenu> menu;
    Ref<Game::TowerManager> towers;
    Ref<Game::LevelsManager> levels;
    Ref<Game::PanelController> tutorial;
    Ref<Game::RotatingTileManager> tiles;
    // The circle that previews a tower's reach. Tests read its active flag, its position and its
    // scale, which is twice the range.
    Ref<ve::GameObject> range;
    Ref<TileSlotController> tile;
    Ref<Game::BuildSlot> slot;
    // The tile's callbacks in the order they fired, so tests can check the sequence as well as the
    // content.
    std::vector<std::string> events;
};

// ---- Opening ----

TEST_F(TowerPopupMenuTest, TheOptionCountRingAndLayoutValuesFollowTheMenusKind)
{
    // A tower's menu has one option at the last level and two below it, whatever buildOptions
    // says; a build menu has as many as the slot offers. The row with three kinds follows the one
    // with six on purpose: its full radii show that the ring was restored and not shrunk a second
    // time.
    const struct
    {
        const char* name;
        bool towerMode, atLastLevel;
        int32_t buildOptions;
        int32_t count;
        float radiusX, radiusY;
    } cases[] = {
        {"a tower at its last level", true, true, 4, 1, 0.5f, 0.3f},
        {"a tower below its last level", true, false, 4, 2, 0.5f, 0.3f},
        {"six tower kinds", false, false, 6, 6, 0.35f, 0.21f},
        {"three tower kinds", false, false, 3, 3, 0.5f, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(c.towerMode, c.atLastLevel, c.buildOptions);
        EXPECT_EQ(menu->GetOptionCount(), c.count);
        EXPECT_FLOAT_EQ(menu->ringRadiusX, c.radiusX);
        EXPECT_FLOAT_EQ(menu->ringRadiusY, c.radiusY);
        // Two options, for example, must give 20 and -2, the second entries of the two tables.
        EXPECT_FLOAT_EQ(menu->chosenLayoutValueA, 10.0f * static_cast<float>(c.count));
        EXPECT_FLOAT_EQ(menu->chosenLayoutValueB, -1.0f * static_cast<float>(c.count));
        EXPECT_TRUE(SameCorners(CornerList(menu->normalUVs), kQuadCorners));
    }

    // A slot offering nothing: an error, no background frame, and the configured ring again after six.
    Open(false, false, 0);
    // With no options, count - 1 would be -1, so there is no table entry to take: the problem is
    // logged and the chosen values stay 0.
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kPopupNoOptions)));
    EXPECT_EQ(menu->GetOptionCount(), 0);
    EXPECT_FLOAT_EQ(menu->ringRadiusX, 0.5f);
    EXPECT_FLOAT_EQ(menu->chosenLayoutValueA, 0.0f);
    EXPECT_FALSE(menu->normalUVs);
}

// The flip mirrors each active button about the target's height on the screen, moves the panel
// below the target and reverses the background's corners. It needs both a low target and the
// option switched on; each row that lacks one of these must leave everything as laid out.
TEST_F(TowerPopupMenuTest, BelowHalfTheReferenceHeightTheButtonsAndPanelMirrorAboutTheTargetWithReversedCorners)
{
    const std::vector<Vector2> reversed(kQuadCorners.rbegin(), kQuadCorners.rend());
    const struct
    {
        const char* name;
        float slotY;  // world; -2 is below the screen's middle, 2 above it
        bool flipNearEdge;
        bool flipped;
    } cases[] = {
        {"low target, flipping on", -2.0f, true, true},
        {"high target, flipping on", 2.0f, true, false},
        {"low target, flipping off", -2.0f, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The frame of each opening gives the mesh its own corners again.
        background->GetMeshTexture()->GetMesh()->set_uv(Corners(kQuadCorners));
        slot->get_transform()->set_position(Vector3(1.0f, c.slotY, 0.0f));
        menu->flipNearEdge = c.flipNearEdge;
        // The ring as the layout leaves it: both tower options above the target.
        float before0 = 0.0f;
        float before2 = 0.0f;
        // This callback runs inside Open, after the target is recorded and before the flip. The
        // heights are saved here because afterwards the buttons may already have moved. Button 2
        // is placed as well, though a menu with two options leaves it inactive.
        Open(true, false, 3, [&] {
            const Vector3 at = menu->targetWorldPosition;
            (*options)[0]->get_transform()->set_position(Vector3(at.x - 0.5f, at.y + 0.4f, at.z));
            (*options)[1]->get_transform()->set_position(Vector3(at.x + 0.5f, at.y + 0.4f, at.z));
            (*options)[2]->get_transform()->set_position(Vector3(at.x, at.y + 0.9f, at.z));
            before0 = camera->WorldToScreenPoint((*options)[0]->get_transform()->get_position()).y;
            before2 = camera->WorldToScreenPoint((*options)[2]->get_transform()->get_position()).y;
        });

        const float targetY = camera->WorldToScreenPoint(menu->targetWorldPosition).y;
        // Checks the test's own premise: the row's world height really puts the target in the
        // intended half of the screen.
        EXPECT_EQ(c.slotY < 0.0f, menu->targetScreenY < Game::Tests::kScreenHeight / 2);
        const float after0 = camera->WorldToScreenPoint((*options)[0]->get_transform()->get_position()).y;
        // Mirroring about the target is 2 * target - height: with the target at 200, a button at
        // 240 ends at 160. Without the flip the height is unchanged.
        EXPECT_NEAR(after0, c.flipped ? 2.0f * targetY - before0 : before0, 0.01f);
        EXPECT_NEAR(camera->WorldToScreenPoint((*options)[2]->get_transform()->get_position()).y, before2, 0.01f)
            << "an inactive button stays";
        const Vector3 local = panel->get_transform()->get_localPosition();
        // The panel rests at x 0, so x is just the offset. For y, the flipped panel ends at -0.5 +
        // 0.04 = -0.46 and the plain one at 0.5 + 0.02 = 0.52.
        EXPECT_NEAR(local.x, c.flipped ? 0.4f : 0.2f, 1e-4f);
        EXPECT_NEAR(local.y, c.flipped ? -0.5f + 0.04f : 0.5f + 0.02f, 1e-4f);
        const std::vector<Vector2> shown = CornerList(background->GetMeshTexture()->GetMesh()->get_uv());
        EXPECT_TRUE(SameCorners(shown, c.flipped ? reversed : kQuadCorners));
        // The reversed set is prepared on every opening, even when the plain one is shown.
        EXPECT_TRUE(SameCorners(CornerList(menu->flippedUVs), reversed));
    }
}

TEST_F(TowerPopupMenuTest, PlacementRecordsTheTargetAndKeepsTheMenuOnTheScreenAtItsDepth)
{
    // The container gets a depth different from the target's 0, so the check further down can tell
    // which of the two was kept.
    container->get_transform()->set_position(Vector3(0.0f, 0.0f, 2.0f));
    const Vector3 inside = camera->WorldToScreenPoint(Vector3(1.0f, -2.0f, 0.0f));
    menu->PlaceBesideTarget(Vector3(1.0f, -2.0f, 0.0f), tile);
    EXPECT_EQ(menu->target.Get(), tile.Get());
    EXPECT_NEAR(menu->savedScreenPoint.x, inside.x, 0.01f);
    // The stored height is a whole number with the fraction cut off, not rounded.
    EXPECT_EQ(menu->targetScreenY, static_cast<int32_t>(inside.y));

    // Far to the right and below the screen: the screen's edge and bottom.
    menu->PlaceBesideTarget(Vector3(100.0f, -50.0f, 0.0f), tile);
    // A point beyond the right edge is held at the screen's width and one below the bottom at 0,
    // so the menu stays reachable.
    EXPECT_FLOAT_EQ(menu->savedScreenPoint.x, static_cast<float>(Game::Tests::kScreenWidth));
    EXPECT_FLOAT_EQ(menu->savedScreenPoint.y, 0.0f);
    EXPECT_EQ(menu->targetScreenY, 0);
    const Vector3 placed = container->get_transform()->get_position();
    EXPECT_FLOAT_EQ(placed.z, 2.0f);
    const Vector3 onScreen = camera->WorldToScreenPoint(placed);
    // Projects the placed container back to the screen. The tolerance allows for float error on
    // the way to the container's depth and back.
    EXPECT_NEAR(onScreen.x, static_cast<float>(Game::Tests::kScreenWidth), 0.05f);
    EXPECT_NEAR(onScreen.y, 0.0f, 0.05f);
}

// ---- Look-ups ----

TEST_F(TowerPopupMenuTest, KindsAndColoursAreZeroOrBlackBelowZeroAboveEightAndPastAShorterList)
{
    // Ten kinds, from 1 to 10. Index 9 therefore exists in the list and must still give 0, which
    // shows that the limit is index 8 and not only the list's length.
    menu->optionKinds = Kinds(10, 1);
    // Only three entries, so index 3 is within the general limit but past the end of this list and
    // gives 0.
    menu->optionKindsAlt = Kinds(3, 100);
    menu->optionColours = TowerPopupMenu::ColourArray::Create(9);
    for (int32_t i = 0; i < 9; ++i)
        (*menu->optionColours)[i] = ve::Color(0.1f * static_cast<float>(i + 1), 1.0f, 0.0f, 1.0f);
    const struct
    {
        int32_t index;
        int32_t kind, alt;
        float red;  // 0: black
    } cases[] = {{-1, 0, 0, 0.0f}, {0, 1, 100, 0.1f}, {2, 3, 102, 0.3f}, {3, 4, 0, 0.4f}, {8, 9, 0, 0.9f},
                 {9, 0, 0, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(menu->OptionKindAt(c.index), c.kind);
        EXPECT_EQ(menu->OptionKindAltAt(c.index), c.alt);
        const ve::Color colour = menu->OptionColourAt(c.index);
        EXPECT_FLOAT_EQ(colour.r, c.red);
        // Every stored colour has full green, so zero green marks the black fallback. That
        // fallback is still opaque, as the alpha check below shows.
        EXPECT_FLOAT_EQ(colour.g, c.red == 0.0f ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(colour.a, 1.0f);
    }
}

// ---- Presses, releases, actions ----

TEST_F(TowerPopupMenuTest, APressPreviewsTheOptionAndFinishesTheTurnsAndTheReleaseBuildsItAndCloses)
{
    // Follows one build from press to close. The press shows the range and blocks the tiles; the
    // release builds the pressed kind and undoes all the rest.
    Open(false);
    Press(1);
    EXPECT_TRUE(tiles->IsInputBlocked()) << "the queued turns finished, tile input held";
    EXPECT_EQ(menu->selectedIndex, 1);
    ASSERT_TRUE(range->get_activeSelf());
    const Vector3 circle = range->get_transform()->get_position();
    EXPECT_NEAR(circle.x, menu->targetWorldPosition.x, 1e-4f);
    EXPECT_NEAR(circle.y, menu->targetWorldPosition.y, 1e-4f);
    // The indicator is scaled by diameter: twice the range of kind 1 at level 0, the level a new
    // tower starts with.
    EXPECT_FLOAT_EQ(range->get_transform()->get_localScale().x, 2.0f * towers->GetRange(1, 0));

    // The build goes to the tile's selected slot, so it has to be chosen before the release.
    tile->set_SelectedSlot(slot);
    Release(1);
    ASSERT_TRUE(slot->get_Tower());
    EXPECT_EQ(slot->get_Tower()->get_Kind(), 1);
    // The tile reports the tower first and the closing afterwards, with the built flag set.
    EXPECT_EQ(events, (std::vector<std::string>{"built", "closed 10"}));
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(tiles->IsInputBlocked());
    EXPECT_FALSE(HandlerSubscribed());
    EXPECT_FALSE(range->get_activeSelf());
    EXPECT_EQ(menu->selectedIndex, TowerPopupMenu::kNoOption);
    EXPECT_TRUE(AllReset());

    // A press that does not finish the turns leaves the tile input alone.
    Open(false);
    Press(0, false);
    EXPECT_FALSE(tiles->IsInputBlocked());
}

TEST_F(TowerPopupMenuTest, TheUpgradeWaitsForItsPriceAndPassesItToTheTower)
{
    const Ref<Game::BaseTower> tower = SelectTower();
    const int32_t level = tower->get_Level();
    // The price lies between the two amounts tried: 30 coins are refused, and 50 leave 10.
    menu->upgradeCost = 40;
    coins->SetCoins(30);
    Open(true);
    Press(1);
    ASSERT_TRUE(range->get_activeSelf());
    // Button 1 is the upgrade, so the preview must show the reach the tower would gain, not the
    // one it has.
    EXPECT_FLOAT_EQ(range->get_transform()->get_localScale().x, 2.0f * towers->GetRange(kTowerKind, level + 1))
        << "the next level's range";
    Release(1);
    EXPECT_EQ(tower->get_Level(), level) << "30 coins do not pay 40";
    EXPECT_EQ(coins->GetCoins(), 30);
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(tiles->IsInputBlocked());
    EXPECT_TRUE(HandlerSubscribed());
    // The refused release keeps the menu open but forgets the button, which is why the second
    // attempt below needs a new press.
    EXPECT_EQ(menu->selectedIndex, TowerPopupMenu::kNoOption);

    coins->SetCoins(50);
    Press(1);
    Release(1);
    EXPECT_EQ(tower->get_Level(), level + 1);
    // At least the price, since the tower may already count coins from before the upgrade.
    EXPECT_GE(tower->get_InvestedCoins(), 40);
    EXPECT_EQ(coins->GetCoins(), 10);
    // An upgrade closes the menu with the built flag but fires no separate built event.
    EXPECT_EQ(events, (std::vector<std::string>{"closed 10"}));
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(tiles->IsInputBlocked());
    EXPECT_FALSE(HandlerSubscribed());
}

TEST_F(TowerPopupMenuTest, OnTheFirstLevelTheTowerActionsWaitForTheTutorial)
{
    // Index 0 is the first level, the only one in these tests where the tutorial can hold back an
    // upgrade or a sale.
    levels->levelIndex = 0;
    coins->SetCoins(100);
    menu->upgradeCost = 10;

    // The upgrade waits for the permission to spend.
    const Ref<Game::BaseTower> tower = SelectTower();
    const int32_t level = tower->get_Level();
    Open(true);
    Press(1);
    // 100 coins would easily pay the price of 10, so only the missing permission can be what
    // refuses this.
    Release(1);
    EXPECT_EQ(tower->get_Level(), level);
    EXPECT_TRUE(IsOpen());
    tutorial->spendingAllowed = true;
    // No new press is needed: unlike a refusal for lack of coins, waiting for the tutorial keeps
    // the pressed button selected.
    Release(1);
    EXPECT_EQ(tower->get_Level(), level + 1);
    EXPECT_FALSE(IsOpen());

    // The sale waits for the sell step...
    SelectTower();
    Open(true);
    Press(0);
    // Every refused release keeps the sale selected, so the loop and the accepted release after it
    // all rely on the single press above.
    for (int32_t step : {0, 2, 3, 8})
    {
        tutorial->step = static_cast<Game::TutorialStep>(step);
        Release(0);
        EXPECT_FALSE(slot->IsFree()) << "step " << step;
    }
    tutorial->step = Game::TutorialStep::SellTower;
    Release(0);
    EXPECT_TRUE(slot->IsFree());
    EXPECT_EQ(events, (std::vector<std::string>{"sold", "closed 01"}));
    // This flag remembers the first sale and lifts the step condition for later ones, as the last
    // part of the test shows.
    EXPECT_TRUE(menu->outerChosenOnce);

    // ...and once one was sold, a later sale in any step.
    tutorial->step = Game::TutorialStep::Idle;
    SelectTower();
    Open(true);
    Press(0);
    Release(0);
    EXPECT_TRUE(slot->IsFree());
}

// One table of end states for each way to finish with the menu. A last-level tower's menu keeps
// its coins handler when it is hidden or its central option is chosen, but not when the tower is
// sold. A release without a press changes neither handler, block nor menu.
TEST_F(TowerPopupMenuTest, EachActionAndCloseLeavesTheCoinsHandlerAndTheTileBlockAsItShould)
{
    coins->SetCoins(1000);
    menu->upgradeCost = 10;
    const struct
    {
        const char* name;
        bool towerMode, atLastLevel;
        std::function<void()> act;
        // The expected state after the action: the menu's coins handler still subscribed, tile
        // input still blocked, the menu still open.
        bool handler, blocked, open;
    } cases[] = {
        {"build", false, false, [this] { Press(0); Release(0); }, false, false, false},
        {"upgrade", true, false, [this] { Press(1); Release(1); }, false, false, false},
        {"sell", true, false, [this] { Press(0); Release(0); }, false, false, false},
        {"sell at the last level", true, true, [this] { Press(0); Release(0); }, false,
         false, false},
        {"upgrade at the last level", true, true, [this] { menu->ChooseCentralOption(); },
         true, false, false},
        {"hide the build menu", false, false, [this] { menu->Hide(); }, false, false, false},
        {"hide a tower's menu", true, false, [this] { menu->Hide(); }, false, false, false},
        {"hide a last-level tower's menu", true, true, [this] { menu->Hide(); }, true, false,
         false},
        {"release without a press, build", false, false, [this] { Release(0); }, true, true,
         true},
        {"release without a press, tower", true, false, [this] { Release(1); }, true, true,
         true},
        {"release without a press, sell", true, false, [this] { Release(0); }, true, true,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.towerMode)
            SelectTower();
        else
        {
            // The build menu's slot is free: an earlier case's tower is sold first.
            tile->set_SelectedSlot(slot);
            if (!slot->IsFree())
                tile->SellTower();
            // Selected again because the sale above may have come in between; the build needs a
            // selected slot.
            tile->set_SelectedSlot(slot);
        }
        // Some rows leave the menu's handler subscribed. Without this, such a leftover would make
        // the next row look subscribed whatever its action did.
        coins->CoinsChanged.Clear();
        menu->ClearPressed(false);
        Open(c.towerMode, c.atLastLevel);
        // Blocks tile input before the action, so an unblocked result can only come from the
        // action itself. The rows that never press a button need this as well.
        tiles->RotateQueuedTiles();
        // Shown beforehand for the same reason: rows without a press would otherwise find the
        // preview already hidden.
        range->SetActive(true);
        c.act();
        EXPECT_EQ(HandlerSubscribed(), c.handler);
        EXPECT_EQ(tiles->IsInputBlocked(), c.blocked);
        EXPECT_EQ(IsOpen(), c.open);
        // Every one of them drops the target's preview.
        EXPECT_FALSE(range->get_activeSelf());
    }
}

TEST_F(TowerPopupMenuTest, ATouchOnNoOptionIsIgnored)
{
    Open(false);
    // The picker holds a real object that is not one of the menu's buttons. Neither the press nor
    // the release may act on it.
    picker->pickedObject = slot->get_gameObject();
    menu->OnOptionPressed(true);
    EXPECT_EQ(menu->selectedIndex, TowerPopupMenu::kNoOption);
    EXPECT_FALSE(tiles->IsInputBlocked());
    menu->OnOptionReleased();
    EXPECT_TRUE(IsOpen());
    // Nothing picked at all must be ignored in the same way, without closing the menu.
    picker->pickedObject = nullptr;
    menu->OnOptionReleased();
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(HandlerSubscribed());
}

TEST_F(TowerPopupMenuTest, AnOptionWithoutATargetIsRefusedAndNothingIsSpent)
{
    Open(true);
    coins->SetCoins(100);
    menu->upgradeCost = 10;
    // The target is taken away after a normal opening, so the three choices run on an open menu
    // and each must stop before spending or closing.
    menu->target = nullptr;
    menu->ChooseCentralOption();
    menu->ChooseOuterOption();
    menu->ChooseBuildOption(1);
    // The logged text ends with the name of the refused operation, so the entries can be told
    // apart.
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kPopupNoTarget) + "ChooseCentralOption"));
    EXPECT_TRUE(log.Contains(std::string(Game::GameStrings::kPopupNoTarget) + "ChooseBuildOption"));
    EXPECT_EQ(coins->GetCoins(), 100);
    EXPECT_TRUE(IsOpen());
    // Closing still works and gives the tiles back.
    tiles->RotateQueuedTiles();
    menu->Hide();
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(tiles->IsInputBlocked());
}

// ---- Cancelling and hiding ----

TEST_F(TowerPopupMenuTest, CancellingForgetsTheBuildOptionOrDeselectsTheTower)
{
    Open(false);
    Press(2);
    menu->CancelSelection();
    EXPECT_EQ(menu->selectedIndex, TowerPopupMenu::kNoOption);
    EXPECT_FALSE(range->get_activeSelf());
    // Cancelling a build option only drops the selection and the preview; the tile hears nothing
    // of it.
    EXPECT_TRUE(events.empty());

    SelectTower();
    Open(true);
    Press(1);
    menu->CancelSelection();
    // Cancelling in a tower's menu deselects the tower, which the tile reports as a close with
    // neither flag set.
    EXPECT_EQ(events, (std::vector<std::string>{"closed 00"}));
    EXPECT_FALSE(range->get_activeSelf());
}

// Hiding shows the tutorial's hand again only in steps that belong to the menu's kind: 2 and 8 for
// building, 3 and 6 for a tower. The other rows, including each kind's steps tried with the other
// menu, must leave it hidden.
TEST_F(TowerPopupMenuTest, HidingGivesTheTutorialItsHandBackOnlyInTheMenusOwnSteps)
{
    const struct
    {
        bool towerMode;
        int32_t step;
        bool hand;
    } cases[] = {{false, 2, true}, {false, 8, true}, {false, 3, false}, {false, 6, false}, {false, 0, false},
                 {true, 3, true},  {true, 6, true},  {true, 2, false},  {true, 8, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.towerMode ? "tower " : "build ") + std::to_string(c.step));
        if (c.towerMode)
            SelectTower();
        Open(c.towerMode);
        Press(0);
        tutorial->step = static_cast<Game::TutorialStep>(c.step);
        // Hidden just before the call, so an active hand afterwards can only be the work of Hide.
        tutorial->hand->SetActive(false);
        menu->Hide();
        EXPECT_EQ(tutorial->hand->get_activeSelf(), c.hand);
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(menu->selectedIndex, TowerPopupMenu::kNoOption);
        EXPECT_FALSE(tiles->IsInputBlocked());
    }

    // A closed menu's hide changes nothing.
    tutorial->step = Game::TutorialStep::BuildTower;
    menu->upgradeMode = false;
    // The tiles are blocked and the hand hidden first. Had Hide done its usual work on the closed
    // menu, the block would be gone.
    tiles->RotateQueuedTiles();
    tutorial->hand->SetActive(false);
    menu->Hide();
    EXPECT_FALSE(tutorial->hand->get_activeSelf());
    EXPECT_TRUE(tiles->IsInputBlocked());
}

} // namespace tower_popup_menu_tests
