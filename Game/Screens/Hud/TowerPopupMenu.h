#pragma once
// The tower popup menu on the HUD: the build menu of a free slot (one option per tower kind with its price) and the
// upgrade-and-sell menu of a tower, with the range-circle colour of each tower kind.
//
// Opening runs PlaceBesideTarget (the menu at the target's screen point, kept on the screen), ConfigureForTarget
// (how many options, the ring and the background), lays the options out (each one's kind, price and look) and runs
// PlaceAtTarget (the background beside the ring, mirrored near the bottom edge), then MenuShown. The options' touch
// picker reports a press (PickOption) and a release (ConfirmOption); a release carries the pressed option out
// through the target, and whatever closes the menu gives the tiles their input back. While open, every coins change
// refreshes the options.

#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Widgets/MenuPanelBase.h"
#include "Game/Screens/Hud/TowerOptionSlot.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController;
class BuildSlot;
class BaseTower;
class PowerUpDrawer;
class RotatingTileManager;

class TowerPopupMenu : public MenuPanelBase<TowerOptionSlot>
{
    VELMO_SCRIPT("Game", TowerPopupMenu, MenuPanelBase<TowerOptionSlot>)
    VELMO_FIELDS(managed::kFieldPublic, optionColours, optionKinds, optionKindsAlt, layoutValueA, layoutValueB,
                 offsetX, offsetY, flipOffsetX, flipOffsetY, ringRadiusX, ringRadiusY, backgroundSprite, panelRoot,
                 menuCamera, flipNearEdge, referenceHeight, buildIconNames, buildDisabledIconNames, upgradeIconName,
                 upgradeDisabledIconName, sellIconName)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, target, targetOptions, coins, touchPicker,
                 upgradeMode, maxLevel, optionCount, selectedIndex, defaultRadiusX, defaultRadiusY, chosenLayoutValueA,
                 chosenLayoutValueB, normalUVs, flippedUVs, targetScreenY, savedLocalPosition, savedRotation,
                 targetWorldPosition, savedScreenPoint, upgradeCost, outerChosenOnce, hideCount, sellValue,
                 buildIcons, buildDisabledIcons, upgradeIcon, upgradeDisabledIcon, sellIcon, hud, guiCamera,
                 menuPosition, MenuShown, rootDepth, levelStarted, cachedTiles, subscribedToCoins, targetTower)
    VELMO_EVENTS(MenuShown)
    VELMO_METHODS(Awake, Start, OnEnable, OnDisable, ShowBuildMenu, ShowUpgradeMenu, Hide, PlaceBesideTarget,
                  ConfigureForTarget, PlaceAtTarget, OnOptionPressed, OnOptionReleased, PickOption,
                  PickOptionTurningTiles, ConfirmOption, CancelOption, ChooseBuildOption, ChooseCentralOption,
                  ChooseOuterOption, CloseBuildMenu, CloseTowerMenu, CancelSelection, ClearPressed,
                  ResetOptionButtons, Refresh, GetCoinsCounter, OptionKindAt, OptionKindAltAt, OptionColourAt,
                  GetKindColour, IsTowerMode, IsMaxLevel, GetUpgradeValue, GetOptionCount, SetOptionKind,
                  GetBuildIcon, GetBuildDisabledIcon, GetUpgradeIcon, GetUpgradeDisabledIcon, GetSellIcon,
                  LoadTextures, ReleaseTextures, OnLevelBegun, OnLevelLeft, GetTileManager, GetTargetTowerKind)

public:
    using Base = MenuPanelBase<TowerOptionSlot>;
    using ColourArray = managed::Array<VelmoEngine::Color>;
    using KindArray = managed::Array<int32_t>;
    using FloatTable = managed::Array<float>;
    using CornerArray = managed::Array<VelmoEngine::Vector2>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture>>;
    using Handler = managed::Func<void()>;

    // The options the menu has kinds and colours for (one per tower kind).
    static constexpr int32_t kOptionCount = 9;
    // selectedIndex while no option is under the finger.
    static constexpr int32_t kNoOption = -999;
    // The permission steps of the HUD's first-level tutorial: selling, and the two steps of each menu.
    static constexpr int32_t kSellStep = 6;
    static constexpr int32_t kBuildSteps[] = {2, 8};
    static constexpr int32_t kTowerSteps[] = {3, 6};
    // The ring of the six-option build menu.
    static constexpr float kSixRingRadiusX = 0.35f;
    static constexpr float kSixRingRadiusY = 0.21f;

    // The upgrade option's kind.
    static constexpr int32_t kUpgradeKind = TowerOptionSlot::kCentralKind;

    // ---- Engine messages ----
    // The HUD's drawer and camera object, found by their fixed names.
    void Awake();
    // The coins counter, the icons, the configured ring radii and the background panel's rest pose.
    void Start();
    // Closes on pause, level end and overlay changes and when the power-up drawer opens; a level's start clears
    // its per-level state, a level's leaving its cached tile manager.
    void OnEnable();
    // The handlers go (the game manager's only while it exists, the level manager's unless it shut down); the
    // icons are dropped.
    void OnDisable();

    // ---- Opening ----
    // The build menu over a free slot (its tile controller is the target). An open menu closes first.
    void ShowBuildMenu(VelmoEngine::Vector3 worldPosition, managed::Ref<BuildSlot> slot);
    // The upgrade-and-sell menu of a tower of that kind and level (the next level's index), refund on the sell
    // option. Without a tower on a slot of a tile nothing opens; at the kind's last level nothing follows the
    // coins.
    void ShowUpgradeMenu(int32_t kind, int32_t level, VelmoEngine::Vector3 worldPosition,
                         managed::Ref<BaseTower> tower, int32_t refund);
    // Records the target and moves the container to the target's screen point (kept on the screen) in the menu
    // camera's world; the menu's depth stays.
    void PlaceBesideTarget(VelmoEngine::Vector3 worldPosition, managed::Ref<TileSlotController> owner);
    // The option count, the ring radii, the two layout values and the background frame with its two corner sets.
    void ConfigureForTarget();
    // The background panel back at rest, then beside the ring; mirrored about the target below half the reference
    // height when flipNearEdge is set.
    void PlaceAtTarget();

    // ---- The options ----
    // The option kind at index: the build menu's offered kind; on a tower's menu index 0 sells (minus the tower's
    // kind, when the target has a tower) and any other upgrades.
    void SetOptionKind(int32_t index);
    void AssignKind(int32_t index) override { SetOptionKind(index); }
    // The first optionCount options on, each with its kind and look; positions are the placement's.
    void Layout() override;
    // The kind's loaded icon and greyed icon; none above kind 8 or before they are loaded.
    managed::Ref<VelmoEngine::Texture> GetBuildIcon(int32_t kind) const { return TextureAt(buildIcons, kind); }
    managed::Ref<VelmoEngine::Texture> GetBuildDisabledIcon(int32_t kind) const
    {
        return TextureAt(buildDisabledIcons, kind);
    }
    const managed::Ref<VelmoEngine::Texture>& GetUpgradeIcon() const { return upgradeIcon; }
    const managed::Ref<VelmoEngine::Texture>& GetUpgradeDisabledIcon() const { return upgradeDisabledIcon; }
    const managed::Ref<VelmoEngine::Texture>& GetSellIcon() const { return sellIcon; }
    // The icons by resource name, the quality's variant first; a missing name or a resource that is not a
    // texture leaves none.
    void LoadTextures();
    void ReleaseTextures();
    // The tower kind on the target's selected slot; -1 without one.
    int32_t GetTargetTowerKind();
    // The scene's tile manager, cached until the level is left; never made here.
    managed::Ref<RotatingTileManager> GetTileManager();
    void OnLevelBegun();
    void OnLevelLeft();
    void add_MenuShown(managed::Ref<Handler> handler) { MenuShown.Add(handler); }
    void remove_MenuShown(managed::Ref<Handler> handler) { MenuShown.Remove(handler); }

    // ---- The options' touches (the touch picker's object is the menu's) ----
    // The option under the finger becomes the selected one and the target previews it; finishTileTurns first
    // completes the tiles' queued turns, which blocks tile input until the menu closes.
    void OnOptionPressed(bool finishTileTurns);
    // Carries the selected option out, or, with none selected, drops the target's preview.
    void OnOptionReleased();
    // The facades' names for the three touches.
    void PickOption() { OnOptionPressed(false); }
    void PickOptionTurningTiles() { OnOptionPressed(true); }
    void ConfirmOption() { OnOptionReleased(); }
    void CancelOption() { CancelSelection(); }
    void ChooseBuildOption(int32_t option);
    void ChooseCentralOption();
    void ChooseOuterOption();
    // Drop the target's preview; finish also closes the menu.
    void CloseBuildMenu(bool finish);
    void CloseTowerMenu(bool finish);
    void CancelSelection();
    void ClearPressed(bool tellTarget);
    void ResetOptionButtons();

    // Closes the open menu and hands the first level's tutorial its pointer back when its step was the menu's.
    void Hide();
    // The coins counter's CoinsChanged handler while the menu is open: every laid-out option refreshed.
    void Refresh();
    // The HUD's coins counter, fetched on first use.
    managed::Ref<CoinsCounter> GetCoinsCounter();

    // ---- Look-ups ----
    // The entries at index; 0 (kinds) or black (colours) below 0, above 8 or past a shorter list.
    int32_t OptionKindAt(int32_t index) const { return KindAt(optionKinds, index); }
    int32_t OptionKindAltAt(int32_t index) const { return KindAt(optionKindsAlt, index); }
    VelmoEngine::Color OptionColourAt(int32_t index) const
    {
        if (index < 0 || index >= kOptionCount || !optionColours || index >= optionColours->GetLength())
            return VelmoEngine::Color::get_black();
        return (*optionColours)[index];
    }
    // The range circle's colour of that tower kind.
    VelmoEngine::Color GetKindColour(int32_t kind) const { return OptionColourAt(kind); }
    bool IsTowerMode() const { return upgradeMode; }
    bool IsMaxLevel() const { return maxLevel; }
    int32_t GetUpgradeValue() const { return upgradeCost; }
    int32_t GetOptionCount() const { return optionCount; }

    // ---- Scene data ----
    managed::Ref<ColourArray> optionColours;
    managed::Ref<KindArray> optionKinds;
    managed::Ref<KindArray> optionKindsAlt;
    // Per option count (entry count - 1): the ring's two layout values, and the background panel's offsets on the
    // normal and on the flipped side.
    managed::Ref<FloatTable> layoutValueA;
    managed::Ref<FloatTable> layoutValueB;
    managed::Ref<FloatTable> offsetX;
    managed::Ref<FloatTable> offsetY;
    managed::Ref<FloatTable> flipOffsetX;
    managed::Ref<FloatTable> flipOffsetY;
    float ringRadiusX = 0.0f;
    float ringRadiusY = 0.0f;
    managed::Ref<TPSprite> backgroundSprite;
    // The background panel: a sibling of the option buttons under the container.
    managed::Ref<VelmoEngine::Transform> panelRoot;
    // The HUD camera the menu is seen through.
    managed::Ref<VelmoEngine::Camera> menuCamera;
    bool flipNearEdge = false;
    int32_t referenceHeight = 0;

    // ---- State ----
    managed::Ref<TileSlotController> target;
    // The tower kinds the build menu offers at the target; filled by whoever opens the menu.
    managed::Ref<KindArray> targetOptions;
    managed::Ref<CoinsCounter> coins;
    managed::Ref<TouchPicker> touchPicker;
    bool upgradeMode = false;
    bool maxLevel = false;
    int32_t optionCount = 0;
    int32_t selectedIndex = kNoOption;
    float defaultRadiusX = 0.0f;
    float defaultRadiusY = 0.0f;
    float chosenLayoutValueA = 0.0f;
    float chosenLayoutValueB = 0.0f;
    managed::Ref<CornerArray> normalUVs;
    managed::Ref<CornerArray> flippedUVs;
    int32_t targetScreenY = 0;
    VelmoEngine::Vector3 savedLocalPosition;
    VelmoEngine::Quaternion savedRotation = VelmoEngine::Quaternion::get_identity();
    VelmoEngine::Vector3 targetWorldPosition;
    VelmoEngine::Vector3 savedScreenPoint;
    // The upgrade option's price, passed on to the target.
    int32_t upgradeCost = 0;
    bool outerChosenOnce = false;
    // Hide requests, whether or not the menu was open.
    int32_t hideCount = 0;
    // The refund the sell option shows.
    int32_t sellValue = 0;

    // Icons: resource names per tower kind (scene data), and the loaded textures.
    managed::Ref<NameArray> buildIconNames;
    managed::Ref<NameArray> buildDisabledIconNames;
    managed::Ref<managed::String> upgradeIconName;
    managed::Ref<managed::String> upgradeDisabledIconName;
    managed::Ref<managed::String> sellIconName;
    managed::Ref<TextureArray> buildIcons;
    managed::Ref<TextureArray> buildDisabledIcons;
    managed::Ref<VelmoEngine::Texture> upgradeIcon;
    managed::Ref<VelmoEngine::Texture> upgradeDisabledIcon;
    managed::Ref<VelmoEngine::Texture> sellIcon;
    // The HUD's power-up drawer (its Opened closes the menu) and the HUD camera's object.
    managed::Ref<PowerUpDrawer> hud;
    managed::Ref<VelmoEngine::GameObject> guiCamera;
    // The last placement, in world space.
    VelmoEngine::Vector3 menuPosition;
    managed::EventField<void()> MenuShown;
    float rootDepth = 0.0f;
    // Cleared by each level's start.
    bool levelStarted = false;
    managed::Ref<RotatingTileManager> cachedTiles;
    bool subscribedToCoins = false;
    // The tower a tower's menu stands for.
    managed::Ref<BaseTower> targetTower;

private:
    static managed::Ref<VelmoEngine::Texture> TextureAt(const managed::Ref<TextureArray>& textures, int32_t kind)
    {
        if (kind < 0 || kind >= kOptionCount || !textures || kind >= textures->GetLength())
            return nullptr;
        return (*textures)[kind];
    }
    static int32_t KindAt(const managed::Ref<KindArray>& kinds, int32_t index)
    {
        if (index < 0 || index >= kOptionCount || !kinds || index >= kinds->GetLength())
            return 0;
        return (*kinds)[index];
    }
    // The option button under the current touch; none when the touch is on none of them.
    managed::Ref<TowerOptionSlot> TouchedOption();
    // Whether the target's object is there and active.
    bool TargetActive();
    // The close of every action: the CoinsChanged handler (when asked), the tiles' input block, the container.
    void RemoveCoinsHandler();
    void FinishClose();
    // The common end of the two shows: laid out at the target, the container on, MenuShown.
    void OpenAtTarget(VelmoEngine::Vector3 worldPosition, managed::Ref<TileSlotController> owner);
    void AddCoinsHandler();
    // Every tower kind with a build price, in order (the build menu without kinds of its own).
    managed::Ref<KindArray> OfferedKinds();
};

} // namespace Game
