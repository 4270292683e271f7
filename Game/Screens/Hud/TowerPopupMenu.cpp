/*
 * Runs a tower popup menu in two modes, building on a free slot or upgrading and selling a tower.
 * A show call closes an open menu, sets the mode flags and hands over to OpenAtTarget, which
 * places, configures, shows and adjusts the menu in that order. Presses and releases then arrive
 * separately and are tied together by selectedIndex, while target receives the previews and the
 * build, upgrade or sell orders. A carried-out action and an outside close request both end in
 * FinishClose, which unblocks the tiles and hides the base panel.
 */
#include "Game/Screens/Hud/TowerPopupMenu.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/Quality.h"
#include "Game/Level/GameManager.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"

#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using namespace VelmoEngine::prelude;
using VelmoEngine::Vector3;

namespace popup_menu_detail {

// The entry at row of a per-count table; 0 past its end or without a table.
float TableAt(const Ref<TowerPopupMenu::FloatTable>& table, int32_t row)
{
    // Callers pass the option count minus one, so three options read entry 2. A count of 0 gives
    // row -1 and reads as 0 rather than indexing before the table.
    return table && row >= 0 && row < table->GetLength() ? (*table)[row] : 0.0f;
}

Ref<LevelsManager> PopupLevels()
{
    return HudReferences::Existing<LevelsManager>();
}

Ref<PanelController> PopupPanel()
{
    return HudReferences::Existing<PanelController>();
}

Ref<TowerManager> PopupTowers()
{
    return HudReferences::Existing<TowerManager>();
}

// The first level's tower actions wait for the HUD's tutorial.
bool OnFirstLevel()
{
    const Ref<LevelsManager> levels = PopupLevels();
    // Without a level manager this is false, so the tutorial's limits don't apply.
    return levels && levels->get_LevelIndex() == 0;
}

// Outside the first level always; on it once the tutorial lets the player spend.
bool CentralActionAllowed()
{
    if (!OnFirstLevel())
        return true;
    const Ref<PanelController> panel = PopupPanel();
    // On the first level a missing panel refuses the action instead of allowing it.
    return panel && panel->get_SpendingAllowed();
}

// The HUD's panel mode: the tutorial's step (Idle without a tutorial).
int32_t PanelStep()
{
    const Ref<PanelController> panel = PopupPanel();
    // The 0 returned without a panel is in neither kBuildSteps nor kTowerSteps and differs from
    // kSellStep, so it never matches a tutorial step of this menu.
    return panel ? static_cast<int32_t>(panel->get_Step()) : 0;
}

// Selling on the first level waits for the sell step or the tutorial's permission.
bool SellingAllowed()
{
    if (!OnFirstLevel())
        return true;
    const Ref<PanelController> panel = PopupPanel();
    return panel && (PanelStep() == TowerPopupMenu::kSellStep || panel->get_SpendingAllowed());
}

// The scene's tile manager, found as the slot controllers find it: a menu never makes one.
Ref<RotatingTileManager> PopupFindTiles()
{
    const Ref<GameObject> holder = GameObject::Find(managed::String::FromUtf8(ScreenTexts::kTileManagerObjectName));
    if (IsNone(holder))
        return nullptr;
    const Ref<RotatingTileManager> tiles = holder->GetComponent<RotatingTileManager>();
    return IsSome(tiles) ? tiles : nullptr;
}

// A texture by resource name, the quality's variant first; none for a missing name or a non-texture.
Ref<VelmoEngine::Texture> PopupLoadTexture(const Ref<managed::String>& name)
{
    if (!name || name->ToUtf8().empty())
        return nullptr;
    Ref<VelmoEngine::Texture> texture;
    // With a suffix, the name icon and suffix X are tried as iconX first. The plain name is loaded
    // only if that gives no texture.
    if (const Ref<managed::String> suffix = Quality::GetAssetSuffix())
        texture = managed::As<VelmoEngine::Texture>(
            VelmoEngine::Resources::Load(managed::String::FromUtf8(name->ToUtf8() + suffix->ToUtf8())));
    if (IsNone(texture))
        texture = managed::As<VelmoEngine::Texture>(VelmoEngine::Resources::Load(name));
    return IsSome(texture) ? texture : nullptr;
}

Ref<TowerPopupMenu::TextureArray> PopupLoadTextures(const Ref<TowerPopupMenu::NameArray>& names)
{
    // At most kOptionCount names are loaded: twelve names give nine textures, four names give
    // four. A name that fails to load leaves an empty entry, so the index still equals the tower
    // kind.
    const int32_t count = names ? std::min(names->GetLength(), TowerPopupMenu::kOptionCount) : 0;
    Ref<TowerPopupMenu::TextureArray> textures = TowerPopupMenu::TextureArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*textures)[i] = PopupLoadTexture((*names)[i]);
    return textures;
}

// Empties the entries but keeps the array and its length, so a later look-up by kind finds none
// rather than a stale texture.
void PopupClearTextures(const Ref<TowerPopupMenu::TextureArray>& textures)
{
    if (textures)
        for (int32_t i = 0; i < textures->GetLength(); ++i)
            (*textures)[i] = nullptr;
}

void RefuseWithoutTarget(const char* operation)
{
    Debug::LogError(std::string(GameStrings::kPopupNoTarget) + operation);
}

} // namespace popup_menu_detail

using namespace popup_menu_detail;

void TowerPopupMenu::Awake()
{
    // A failed look-up leaves the field as it was. OnEnable calls this method again while the
    // drawer is still unknown.
    if (const Ref<GameObject> holder = GameObject::Find(managed::String::FromUtf8(ScreenTexts::kHudObjectName));
        IsSome(holder))
        if (const Ref<PowerUpDrawer> drawer = holder->GetComponent<PowerUpDrawer>(); IsSome(drawer))
            hud = drawer;
    if (const Ref<GameObject> camera = GameObject::Find(managed::String::FromUtf8(ScreenTexts::kHudCameraObjectName));
        IsSome(camera))
        guiCamera = camera;
}

void TowerPopupMenu::Start()
{
    GetCoinsCounter();
    LoadTextures();
    capacity = kOptionCount;
    rootDepth = (IsSome(container) ? container->get_transform() : get_transform())->get_position().z;
    // The configured radii must be kept before the first opening, because ConfigureForTarget
    // overwrites ringRadiusX and ringRadiusY. Without these copies the six-option ring would stay
    // on for every later menu.
    defaultRadiusX = ringRadiusX;
    defaultRadiusY = ringRadiusY;
    if (IsSome(panelRoot))
    {
        // PlaceAtTarget returns the panel to this pose at each opening, so it has to be read
        // before any opening has moved the panel.
        savedLocalPosition = panelRoot->get_localPosition();
        savedRotation = panelRoot->get_localRotation();
    }
    // A scene may give the options directly instead of a template to clone.
    if (IsSome(templateItem) || !options)
        Populate();
    Measure();
    Show();
    // The menu waits closed for its first target.
    Base::Hide();
}

void TowerPopupMenu::OnEnable()
{
    const Ref<TowerPopupMenu> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        game->add_Paused(Handler::Bind<&TowerPopupMenu::Hide>(self));
        game->add_LevelCompleted(Handler::Bind<&TowerPopupMenu::Hide>(self));
        game->add_OverlayOpened(Handler::Bind<&TowerPopupMenu::Hide>(self));
        game->add_OverlayClosed(Handler::Bind<&TowerPopupMenu::Hide>(self));
        game->add_LevelBegun(Handler::Bind<&TowerPopupMenu::OnLevelBegun>(self));
    }
    // The drawer is needed for the subscription that follows, so a missing one is looked up again
    // here.
    if (IsNone(hud))
        Awake();
    if (IsSome(hud))
        hud->add_Opened(Handler::Bind<&TowerPopupMenu::Hide>(self));
    if (const Ref<LevelsManager> levels = PopupLevels())
        levels->add_LevelLeft(Handler::Bind<&TowerPopupMenu::OnLevelLeft>(self));
}

void TowerPopupMenu::OnDisable()
{
    const Ref<TowerPopupMenu> self(this);
    // Existence is asked before the instance is fetched, so that disabling the menu deals only
    // with a manager that is already there.
    if (GameManager::get_Exists())
        if (const Ref<GameManager> game = GameManager::get_Instance())
        {
            // No handler objects are stored. Each removal binds the same method and object again,
            // so it must name exactly the pair that OnEnable added.
            game->remove_Paused(Handler::Bind<&TowerPopupMenu::Hide>(self));
            game->remove_LevelCompleted(Handler::Bind<&TowerPopupMenu::Hide>(self));
            game->remove_OverlayOpened(Handler::Bind<&TowerPopupMenu::Hide>(self));
            game->remove_OverlayClosed(Handler::Bind<&TowerPopupMenu::Hide>(self));
            game->remove_LevelBegun(Handler::Bind<&TowerPopupMenu::OnLevelBegun>(self));
        }
    if (IsSome(hud))
        hud->remove_Opened(Handler::Bind<&TowerPopupMenu::Hide>(self));
    if (const Ref<LevelsManager> levels = PopupLevels())
        levels->remove_LevelLeft(Handler::Bind<&TowerPopupMenu::OnLevelLeft>(self));
    ReleaseTextures();
    cachedTiles = nullptr;
}

void TowerPopupMenu::OnLevelBegun()
{
    // Makes selling on the first level wait for the tutorial's sell step again, since
    // OnOptionReleased skips that check once this flag is set.
    outerChosenOnce = false;
}

void TowerPopupMenu::OnLevelLeft()
{
    // The manager belongs to the scene of the level being left. Dropping it makes GetTileManager
    // search again in the next one.
    cachedTiles = nullptr;
}

Ref<RotatingTileManager> TowerPopupMenu::GetTileManager()
{
    // A failed search isn't remembered, so the next call tries again.
    if (IsNone(cachedTiles))
        cachedTiles = PopupFindTiles();
    return IsSome(cachedTiles) ? cachedTiles : nullptr;
}

void TowerPopupMenu::LoadTextures()
{
    buildIcons = PopupLoadTextures(buildIconNames);
    buildDisabledIcons = PopupLoadTextures(buildDisabledIconNames);
    upgradeIcon = PopupLoadTexture(upgradeIconName);
    upgradeDisabledIcon = PopupLoadTexture(upgradeDisabledIconName);
    sellIcon = PopupLoadTexture(sellIconName);
}

void TowerPopupMenu::ReleaseTextures()
{
    PopupClearTextures(buildIcons);
    PopupClearTextures(buildDisabledIcons);
    upgradeIcon = nullptr;
    upgradeDisabledIcon = nullptr;
    sellIcon = nullptr;
}

int32_t TowerPopupMenu::GetTargetTowerKind()
{
    // The target is checked as well as the tower, since targetTower alone doesn't show that the
    // menu still has a place to act on.
    if (IsNone(target) || IsNone(targetTower))
        return -1;
    return targetTower->get_Kind();
}

// ---- The options ----

void TowerPopupMenu::SetOptionKind(int32_t index)
{
    if (!options || index < 0 || index >= options->GetLength() || IsNone((*options)[index]))
        return;
    // The base version is named explicitly. AssignKind is overridden to call SetOptionKind, so an
    // unqualified call would come straight back here without end.
    if (!upgradeMode)
    {
        Base::AssignKind(index);
        return;
    }
    const Ref<TowerOptionSlot>& option = (*options)[index];
    if (index != 0)
    {
        option->SetKind(kUpgradeKind);
        return;
    }
    // The sell option carries the negated kind, so a tower of kind 3 gives -3 and kind 0 gives 0.
    // A release treats whatever isn't kCentralKind as a sale, so 0 still sells. Without a tower
    // the option keeps its earlier kind.
    if (const int32_t towerKind = GetTargetTowerKind(); towerKind >= 0)
        option->SetKind(-towerKind);
}

void TowerPopupMenu::Layout()
{
    for (int32_t i = 0; i < optionCount; ++i)
        if (IsSome(ActivateItem(i)))
            SetOptionKind(i);
}

void TowerPopupMenu::Refresh()
{
    if (!options)
        return;
    // Bounded by the options array as well as by optionCount, because a coins change can call this
    // independently of a new configuration.
    for (int32_t i = 0; i < optionCount && i < options->GetLength(); ++i)
        if (const Ref<TowerOptionSlot>& option = (*options)[i]; IsSome(option))
            option->RefreshOption();
}

Ref<CoinsCounter> TowerPopupMenu::GetCoinsCounter()
{
    if (IsNone(coins))
        coins = HudReferences::FindCoinsCounter();
    return IsSome(coins) ? coins : nullptr;
}

// ---- Opening ----

void TowerPopupMenu::AddCoinsHandler()
{
    // The flag keeps one subscription per menu. A second would refresh every option twice per
    // change and leave one handler behind after a single removal.
    if (subscribedToCoins)
        return;
    if (const Ref<CoinsCounter> counter = GetCoinsCounter())
    {
        counter->add_CoinsChanged(CoinsCounter::Handler::Bind<&TowerPopupMenu::Refresh>(Ref<TowerPopupMenu>(this)));
        // Set only when a counter was found, so a show without one leaves the next show free to
        // try again.
        subscribedToCoins = true;
    }
}

void TowerPopupMenu::OpenAtTarget(Vector3 worldPosition, Ref<TileSlotController> owner)
{
    // The order matters. Placing records the target and its screen height, configuring sets the
    // option count that the layout uses, and PlaceAtTarget comes after Show because its mirroring
    // moves only active options.
    PlaceBesideTarget(worldPosition, std::move(owner));
    menuPosition = targetWorldPosition;
    ConfigureForTarget();
    Show();
    PlaceAtTarget();
    MenuShown.Raise();
}

void TowerPopupMenu::ShowBuildMenu(Vector3 worldPosition, Ref<BuildSlot> slot)
{
    // Closing has to come before the mode changes, because Hide reads upgradeMode to decide which
    // menu it is closing and which tutorial steps belong to it.
    if (IsOpen())
        Hide();
    AddCoinsHandler();
    upgradeMode = false;
    maxLevel = false;
    targetTower = nullptr;
    // A missing slot still opens the menu, but with no target. Choosing an option then only logs
    // an error.
    OpenAtTarget(worldPosition, IsSome(slot) ? slot->owner : nullptr);
}

void TowerPopupMenu::ShowUpgradeMenu(int32_t kind, int32_t level, Vector3 worldPosition, Ref<BaseTower> tower,
                                     int32_t refund)
{
    if (IsOpen())
        Hide();
    const Ref<BuildSlot> slot = IsSome(tower) ? tower->get_Slot() : nullptr;
    // The earlier menu is already closed at this point, so a call without a usable slot leaves no
    // menu open.
    if (IsNone(slot) || IsNone(slot->owner))
        return;
    targetTower = tower;
    sellValue = refund;
    const Ref<TowerManager> towers = PopupTowers();
    // With two upgrades, levels 0 and 1 get a price and level 2 counts as the last level. A
    // missing tower manager is treated as the last level too, which leaves only the sell option.
    if (towers && level < towers->GetUpgradeCount(kind))
    {
        upgradeCost = towers->GetUpgradeCost(kind, level);
        AddCoinsHandler();
        maxLevel = false;
    }
    else
        maxLevel = true;
    upgradeMode = true;
    OpenAtTarget(worldPosition, slot->owner);
}

void TowerPopupMenu::PlaceBesideTarget(Vector3 worldPosition, Ref<TileSlotController> owner)
{
    target = std::move(owner);
    const Ref<VelmoEngine::Camera> gameCamera = VelmoEngine::Camera::get_main();
    // The game camera turns the target into a screen point, and the menu camera turns that point
    // back into its own world. That lets the menu sit over the target even when the two cameras
    // differ.
    const Ref<VelmoEngine::Camera> hudCamera = IsSome(menuCamera) ? menuCamera : gameCamera;
    const Ref<VelmoEngine::Transform> holder = IsSome(container) ? container->get_transform() : nullptr;
    const float depth = holder ? holder->get_position().z : worldPosition.z;

    Vector3 screen = IsSome(gameCamera) ? gameCamera->WorldToScreenPoint(worldPosition) : worldPosition;
    const float width = static_cast<float>(VelmoEngine::Screen::get_width());
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    // With a screen size of zero the clamp would pull every target to the corner, so the point is
    // then left as it is. On a 960 wide screen, x = -40 becomes 0 and x = 1000 becomes 960.
    if (width > 0.0f && height > 0.0f)
    {
        screen.x = std::clamp(screen.x, 0.0f, width);
        screen.y = std::clamp(screen.y, 0.0f, height);
    }
    savedScreenPoint = screen;
    targetScreenY = VelmoEngine::detail::SaturatingToInt32(static_cast<double>(screen.y));

    Vector3 placed(worldPosition.x, worldPosition.y, depth);
    if (IsSome(hudCamera))
    {
        const float cameraDepth = hudCamera->get_transform()->get_position().z;
        // The third coordinate is the distance from the camera, not a world depth. A camera at z
        // -10 and a container at z 5 give 15. The depth is then written back exactly, so rounding
        // can't shift the menu.
        placed = hudCamera->ScreenToWorldPoint(Vector3(screen.x, screen.y, depth - cameraDepth));
        placed.z = depth;
    }
    targetWorldPosition = placed;
    if (holder)
        holder->set_position(placed);
}

void TowerPopupMenu::ConfigureForTarget()
{
    // A tower at its last level offers only index 0, the sell option. Otherwise index 1 adds the
    // upgrade.
    if (upgradeMode)
        optionCount = maxLevel ? 1 : 2;
    else
    {
        // A list set by the opener wins, even an empty one. OfferedKinds is used only when there
        // is no list.
        kinds = targetOptions ? targetOptions : OfferedKinds();
        optionCount = kinds ? kinds->GetLength() : 0;
    }
    // The count never exceeds the buttons that exist. This comes before the ring, table row and
    // background frame are chosen, so they match what is really shown.
    if (options)
        optionCount = std::min(optionCount, options->GetLength());
    // Opening goes on after the error. Row becomes -1, the table values become 0 and the
    // background is left alone.
    if (optionCount < 1)
        Debug::LogError(std::string(GameStrings::kPopupNoOptions));

    const bool sixOptions = optionCount == 6;
    ringRadiusX = sixOptions ? kSixRingRadiusX : defaultRadiusX;
    ringRadiusY = sixOptions ? kSixRingRadiusY : defaultRadiusY;

    const int32_t row = optionCount - 1;
    chosenLayoutValueA = TableAt(layoutValueA, row);
    chosenLayoutValueB = TableAt(layoutValueB, row);

    // Cleared first, so that an early return below can't leave corners of an earlier frame for
    // PlaceAtTarget to apply.
    normalUVs = nullptr;
    flippedUVs = nullptr;
    if (IsNone(backgroundSprite) || row < 0)
        return;
    // The frame has to be set before the corners are read, since they are taken from the mesh that
    // shows this frame.
    backgroundSprite->SetFrame(row);
    const Ref<TPMeshTexture> meshTexture = backgroundSprite->GetMeshTexture();
    const Ref<VelmoEngine::Mesh> mesh = IsSome(meshTexture) ? meshTexture->GetMesh() : nullptr;
    const Ref<CornerArray> corners = IsSome(mesh) ? mesh->get_uv() : nullptr;
    if (!corners || corners->GetLength() < 4)
        return;
    const CornerArray& c = *corners;
    normalUVs = CornerArray::Create({c[0], c[1], c[2], c[3]});
    // The reversed order gives each of the four vertices its opposite number's corner: vertex 0
    // takes corner 3 and vertex 1 takes corner 2.
    flippedUVs = CornerArray::Create({c[3], c[2], c[1], c[0]});
}

void TowerPopupMenu::PlaceAtTarget()
{
    // Starting from rest keeps the offsets below from adding up from one opening to the next.
    if (IsSome(panelRoot))
    {
        panelRoot->set_localPosition(savedLocalPosition);
        panelRoot->set_localRotation(savedRotation);
    }
    const int32_t row = optionCount - 1;
    // With a reference height of 640 a target at y 319 flips and one at 320 doesn't. The height is
    // compared in screen pixels, after clamping.
    const bool flip = flipNearEdge && targetScreenY < referenceHeight / 2;
    if (flip)
    {
        const Ref<VelmoEngine::Camera> camera = IsSome(menuCamera) ? menuCamera : VelmoEngine::Camera::get_main();
        if (IsSome(camera))
        {
            const float targetY = camera->WorldToScreenPoint(targetWorldPosition).y;
            const auto mirror = [&camera, targetY](const Ref<VelmoEngine::Transform>& moved) {
                Vector3 point = camera->WorldToScreenPoint(moved->get_position());
                // Reflects y about the target: with the target at 100, a point at 160 moves to 40.
                // The point keeps its x and its distance from the camera.
                point.y = 2.0f * targetY - point.y;
                moved->set_position(camera->ScreenToWorldPoint(point));
            };
            if (options)
                for (const Ref<TowerOptionSlot>& option : *options)
                    if (IsSome(option) && option->get_gameObject()->get_activeSelf())
                        mirror(option->get_transform());
            if (IsSome(panelRoot))
                mirror(panelRoot);
        }
    }
    if (IsSome(panelRoot))
    {
        // On the flipped side this is the position after mirroring, so the flip offsets are added
        // to the mirrored place and not to the saved one.
        const Vector3 rest = panelRoot->get_localPosition();
        const float dx = TableAt(flip ? flipOffsetX : offsetX, row);
        const float dy = TableAt(flip ? flipOffsetY : offsetY, row);
        panelRoot->set_localPosition(Vector3(rest.x + dx, rest.y + dy, rest.z));
    }
    const Ref<CornerArray>& corners = flip ? flippedUVs : normalUVs;
    if (!corners || IsNone(backgroundSprite))
        return;
    const Ref<TPMeshTexture> meshTexture = backgroundSprite->GetMeshTexture();
    if (const Ref<VelmoEngine::Mesh> mesh = IsSome(meshTexture) ? meshTexture->GetMesh() : nullptr; IsSome(mesh))
        mesh->set_uv(corners);
}

// ---- The options' touches ----

Ref<TowerOptionSlot> TowerPopupMenu::TouchedOption()
{
    // The picker is looked up on first use and kept. If there is none, the touch counts as being
    // on no option and the next touch looks again.
    if (IsNone(touchPicker))
    {
        touchPicker = get_gameObject()->GetComponent<TouchPicker>();
        if (IsNone(touchPicker))
        {
            touchPicker = nullptr;
            return nullptr;
        }
    }
    const int32_t index = IndexOf(touchPicker->pickedObject);
    // The index is valid for options because IndexOf found the picked object among them. A
    // negative index means the touch hit something else.
    return index >= 0 ? (*options)[index] : nullptr;
}

bool TowerPopupMenu::TargetActive()
{
    return IsSome(target) && target->get_gameObject()->get_activeInHierarchy();
}

void TowerPopupMenu::OnOptionPressed(bool finishTileTurns)
{
    const Ref<TowerOptionSlot> option = TouchedOption();
    if (!option)
        return;
    // The queued turns are finished before the preview, so the range is shown over tiles in their
    // final position.
    if (finishTileTurns)
        if (const Ref<RotatingTileManager> tiles = GetTileManager())
            tiles->RotateQueuedTiles();
    // Recorded before the target check, so a release still counts as following a press when the
    // target is gone.
    selectedIndex = option->GetKind();
    if (IsNone(target))
        return;
    // The build menu previews the pressed kind at level 0. On a tower's menu only the upgrade has
    // a preview, and pressing sell shows none.
    if (!upgradeMode)
        target->ShowRange(targetWorldPosition, selectedIndex, 0);
    else if (!maxLevel && selectedIndex == TowerOptionSlot::kCentralKind)
        target->ShowNextLevelRange();
}

void TowerPopupMenu::OnOptionReleased()
{
    const Ref<TowerOptionSlot> option = TouchedOption();
    if (!option)
        return;
    // The option under the finger at release decides, not the pressed one. Pressing kind 2 and
    // letting go over kind 3 builds kind 3.
    const int32_t released = option->GetKind();
    const bool pressed = selectedIndex != kNoOption;
    if (!upgradeMode)
    {
        if (!pressed)
        {
            // Passing false drops the preview and resets the buttons, but the menu stays open.
            CloseBuildMenu(false);
            return;
        }
        ChooseBuildOption(released);
        ResetOptionButtons();
        ClearPressed(true);
        return;
    }
    if (!pressed)
    {
        CloseTowerMenu(false);
        return;
    }
    if (released == TowerOptionSlot::kCentralKind && !maxLevel)
    {
        // When the tutorial refuses, nothing is spent and the menu stays open with its selection.
        if (CentralActionAllowed())
        {
            ChooseCentralOption();
            ResetOptionButtons();
            ClearPressed(false);
        }
        return;
    }
    // On the first level a sale needs the sell step once. After that outerChosenOnce lets later
    // sales through until the next level begins.
    if (!OnFirstLevel() || outerChosenOnce || PanelStep() == kSellStep)
    {
        ChooseOuterOption();
        ResetOptionButtons();
        ClearPressed(true);
        outerChosenOnce = true;
    }
}

// ---- Actions and closes ----

void TowerPopupMenu::RemoveCoinsHandler()
{
    // Cleared even when no counter is found, so the next show can subscribe afresh.
    subscribedToCoins = false;
    if (const Ref<CoinsCounter> counter = GetCoinsCounter())
        counter->remove_CoinsChanged(CoinsCounter::Handler::Bind<&TowerPopupMenu::Refresh>(Ref<TowerPopupMenu>(this)));
}

Ref<TowerPopupMenu::KindArray> TowerPopupMenu::OfferedKinds()
{
    const Ref<TowerManager> towers = PopupTowers();
    int32_t count = 0;
    // Stops at the first kind with a negative cost. Costs of 50, 70, -1 and 90 offer kinds 0 and
    // 1, and kind 3 is never reached. A cost of 0 still counts as offered.
    while (towers && count < kOptionCount && towers->GetBuildCost(count) >= 0)
        ++count;
    Ref<KindArray> offered = KindArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*offered)[i] = i;
    return offered;
}

void TowerPopupMenu::FinishClose()
{
    if (const Ref<RotatingTileManager> tiles = GetTileManager())
        tiles->UnblockInput();
    // The base version is needed here. This class's Hide runs the close methods, which end in this
    // one, so calling it while the menu is open would recurse.
    Base::Hide();
}

void TowerPopupMenu::ChooseBuildOption(int32_t option)
{
    if (IsNone(target))
        return RefuseWithoutTarget("ChooseBuildOption");
    const Ref<CoinsCounter> counter = GetCoinsCounter();
    if (!counter)
    {
        Debug::LogError(std::string(GameStrings::kPopupNoCoins));
        return;
    }
    // Payment comes before building. If it fails, nothing is built and the menu stays open, still
    // following the coins.
    if (!counter->TrySpendForTower(option))
        return;
    target->BuildTower(option);
    RemoveCoinsHandler();
    FinishClose();
}

void TowerPopupMenu::ChooseCentralOption()
{
    if (IsNone(target))
        return RefuseWithoutTarget("ChooseCentralOption");
    const Ref<CoinsCounter> counter = GetCoinsCounter();
    if (!counter)
    {
        Debug::LogError(std::string(GameStrings::kPopupNoCoins));
        return;
    }
    // As with building, a failed payment leaves the tower, the menu and the subscription
    // untouched.
    if (!counter->TrySpend(upgradeCost))
        return;
    target->UpgradeTower(upgradeCost);
    // A tower at its last level never subscribed.
    if (!maxLevel)
        RemoveCoinsHandler();
    FinishClose();
}

void TowerPopupMenu::ChooseOuterOption()
{
    if (IsNone(target))
        return RefuseWithoutTarget("ChooseOuterOption");
    // Unsubscribing before the sale means that a coins change caused by it no longer refreshes a
    // menu about to close.
    RemoveCoinsHandler();
    target->SellTower();
    FinishClose();
}

// The handler stays while the menu stays open: an open menu keeps following the coins.
void TowerPopupMenu::CloseBuildMenu(bool finish)
{
    // The preview is dropped only while the target's object is active, but the closing steps below
    // run either way.
    if (TargetActive())
    {
        target->HideRange();
        ResetOptionButtons();
    }
    if (!finish)
        return;
    RemoveCoinsHandler();
    FinishClose();
}

void TowerPopupMenu::CloseTowerMenu(bool finish)
{
    if (TargetActive())
    {
        target->HideRange();
        ResetOptionButtons();
    }
    if (!finish)
        return;
    if (!maxLevel)
        RemoveCoinsHandler();
    FinishClose();
}

void TowerPopupMenu::CancelSelection()
{
    if (!upgradeMode)
    {
        ClearPressed(true);
        return;
    }
    // On a tower's menu cancelling is left to the target, and selectedIndex isn't changed here.
    if (IsSome(target))
        target->CloseSelection();
}

void TowerPopupMenu::ClearPressed(bool tellTarget)
{
    // Back to the marker that OnOptionReleased reads as no press, so a release that follows can't
    // carry out an option twice.
    selectedIndex = kNoOption;
    if (tellTarget && IsSome(target))
        target->HideRange();
}

void TowerPopupMenu::ResetOptionButtons()
{
    // Only raises a flag on each button, including those that this menu's option count left out.
    if (options)
        for (const Ref<TowerOptionSlot>& option : *options)
            if (IsSome(option))
                option->resetRequested = true;
}

void TowerPopupMenu::Hide()
{
    // Counted before the open check, so requests to a closed menu are included.
    ++hideCount;
    if (!IsOpen())
        return;
    ClearPressed(true);
    const bool towerMode = upgradeMode;
    if (towerMode)
        CloseTowerMenu(true);
    else
        CloseBuildMenu(true);
    if (const Ref<PanelController> panel = PopupPanel())
    {
        const int32_t step = PanelStep();
        const auto& steps = towerMode ? kTowerSteps : kBuildSteps;
        // The pointer returns only if the tutorial is at a step of the menu just closed: 2 or 8
        // for building, 3 or 6 for a tower. Closing a build menu at step 3 shows no hand.
        if (std::find(std::begin(steps), std::end(steps), step) != std::end(steps))
            panel->ShowHand();
    }
}

} // namespace Game
