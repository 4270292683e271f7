#include "Game/Screens/Hud/TowerPopupMenu.h"

#include "Game/Board/RotatingTileManager.h"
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

#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Mesh.h"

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
    return table && row >= 0 && row < table->GetLength() ? (*table)[row] : 0.0f;
}

Ref<LevelsManager> PopupLevels()
{
    return LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
}

Ref<PanelController> PopupPanel()
{
    return PanelController::get_IsAvailable() ? PanelController::get_Instance() : nullptr;
}

// The first level's tower actions wait for the HUD's tutorial.
bool OnFirstLevel()
{
    const Ref<LevelsManager> levels = PopupLevels();
    return levels && levels->get_LevelIndex() == 0;
}

// Outside the first level always; on it once the tutorial lets the player spend.
bool CentralActionAllowed()
{
    if (!OnFirstLevel())
        return true;
    const Ref<PanelController> panel = PopupPanel();
    return panel && panel->get_SpendingAllowed();
}

int32_t PanelStep()
{
    const Ref<PanelController> panel = PopupPanel();
    return panel ? panel->get_CurrentPanel() : 0;
}

// The scene's tile manager, found as the slot controllers find it: a menu never makes one.
Ref<RotatingTileManager> PopupTiles()
{
    const Ref<GameObject> holder = GameObject::Find(managed::String::FromUtf8(ScreenTexts::kTileManagerObjectName));
    if (IsNone(holder))
        return nullptr;
    const Ref<RotatingTileManager> tiles = holder->GetComponent<RotatingTileManager>();
    return IsSome(tiles) ? tiles : nullptr;
}

void RefuseWithoutTarget(const char* operation)
{
    Debug::LogError(std::string(GameStrings::kPopupNoTarget) + operation);
}

} // namespace popup_menu_detail

using namespace popup_menu_detail;

void TowerPopupMenu::Start()
{
    defaultRadiusX = ringRadiusX;
    defaultRadiusY = ringRadiusY;
    if (IsSome(panelRoot))
    {
        savedLocalPosition = panelRoot->get_localPosition();
        savedRotation = panelRoot->get_localRotation();
    }
}

Ref<CoinsCounter> TowerPopupMenu::GetCoinsCounter()
{
    if (IsNone(coins) && HudReferences::get_IsAvailable())
        if (const Ref<HudReferences> hud = HudReferences::get_Instance(); IsSome(hud))
            coins = hud->GetCoinsCounter();
    return IsSome(coins) ? coins : nullptr;
}

// ---- Opening ----

void TowerPopupMenu::OpenAtTarget(Vector3 worldPosition, Ref<TileSlotController> owner)
{
    PlaceBesideTarget(worldPosition, std::move(owner));
    ConfigureForTarget();
    PlaceAtTarget();
    if (IsSome(container))
        container->get_gameObject()->SetActive(true);
}

void TowerPopupMenu::ShowBuildMenu(Vector3 worldPosition, Ref<BuildSlot> slot)
{
    if (IsOpen())
        Hide();
    if (const Ref<CoinsCounter> counter = GetCoinsCounter())
        counter->add_CoinsChanged(CoinsCounter::Handler::Bind<&TowerPopupMenu::Refresh>(Ref<TowerPopupMenu>(this)));
    upgradeMode = false;
    maxLevel = false;
    OpenAtTarget(worldPosition, IsSome(slot) ? slot->owner : nullptr);
}

void TowerPopupMenu::ShowUpgradeMenu(int32_t kind, int32_t level, Vector3 worldPosition, Ref<BaseTower> tower,
                                     int32_t refund)
{
    if (IsOpen())
        Hide();
    const Ref<BuildSlot> slot = IsSome(tower) ? tower->get_Slot() : nullptr;
    if (IsNone(slot) || IsNone(slot->owner))
        return;
    sellValue = refund;
    const Ref<TowerManager> towers = TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
    if (towers && level < towers->GetUpgradeCount(kind))
    {
        upgradeValue = towers->GetUpgradeCost(kind, level);
        if (const Ref<CoinsCounter> counter = GetCoinsCounter())
            counter->add_CoinsChanged(
                CoinsCounter::Handler::Bind<&TowerPopupMenu::Refresh>(Ref<TowerPopupMenu>(this)));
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
    const Ref<VelmoEngine::Camera> hudCamera = IsSome(menuCamera) ? menuCamera : gameCamera;
    const Ref<VelmoEngine::Transform> holder = IsSome(container) ? container->get_transform() : nullptr;
    const float depth = holder ? holder->get_position().z : worldPosition.z;

    Vector3 screen = IsSome(gameCamera) ? gameCamera->WorldToScreenPoint(worldPosition) : worldPosition;
    const float width = static_cast<float>(VelmoEngine::Screen::get_width());
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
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
        placed = hudCamera->ScreenToWorldPoint(Vector3(screen.x, screen.y, depth - cameraDepth));
        placed.z = depth;
    }
    targetWorldPosition = placed;
    if (holder)
        holder->set_position(placed);
}

void TowerPopupMenu::ConfigureForTarget()
{
    if (upgradeMode)
        optionCount = maxLevel ? 1 : 2;
    else
        optionCount = targetOptions ? targetOptions->GetLength() : 0;
    if (optionCount < 1)
        Debug::LogError(std::string(GameStrings::kPopupNoOptions));

    const bool sixOptions = optionCount == 6;
    ringRadiusX = sixOptions ? kSixRingRadiusX : defaultRadiusX;
    ringRadiusY = sixOptions ? kSixRingRadiusY : defaultRadiusY;

    const int32_t row = optionCount - 1;
    chosenLayoutValueA = TableAt(layoutValueA, row);
    chosenLayoutValueB = TableAt(layoutValueB, row);

    normalUVs = nullptr;
    flippedUVs = nullptr;
    if (IsNone(backgroundSprite) || row < 0)
        return;
    backgroundSprite->SetFrame(row);
    const Ref<TPMeshTexture> meshTexture = backgroundSprite->GetMeshTexture();
    const Ref<VelmoEngine::Mesh> mesh = IsSome(meshTexture) ? meshTexture->GetMesh() : nullptr;
    const Ref<CornerArray> corners = IsSome(mesh) ? mesh->get_uv() : nullptr;
    if (!corners || corners->GetLength() < 4)
        return;
    const CornerArray& c = *corners;
    normalUVs = CornerArray::Create({c[0], c[1], c[2], c[3]});
    flippedUVs = CornerArray::Create({c[3], c[2], c[1], c[0]});
}

void TowerPopupMenu::PlaceAtTarget()
{
    if (IsSome(panelRoot))
    {
        panelRoot->set_localPosition(savedLocalPosition);
        panelRoot->set_localRotation(savedRotation);
    }
    const int32_t row = optionCount - 1;
    const bool flip = flipNearEdge && targetScreenY < referenceHeight / 2;
    if (flip)
    {
        const Ref<VelmoEngine::Camera> camera = IsSome(menuCamera) ? menuCamera : VelmoEngine::Camera::get_main();
        if (IsSome(camera))
        {
            const float targetY = camera->WorldToScreenPoint(targetWorldPosition).y;
            const auto mirror = [&camera, targetY](const Ref<VelmoEngine::Transform>& moved) {
                Vector3 point = camera->WorldToScreenPoint(moved->get_position());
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
    if (finishTileTurns)
        if (const Ref<RotatingTileManager> tiles = PopupTiles())
            tiles->RotateQueuedTiles();
    selectedIndex = option->GetKind();
    if (IsNone(target))
        return;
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
    const int32_t released = option->GetKind();
    const bool pressed = selectedIndex != kNoOption;
    if (!upgradeMode)
    {
        if (!pressed)
        {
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
        if (CentralActionAllowed())
        {
            ChooseCentralOption();
            ResetOptionButtons();
            ClearPressed(false);
        }
        return;
    }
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
    if (const Ref<CoinsCounter> counter = GetCoinsCounter())
        counter->remove_CoinsChanged(CoinsCounter::Handler::Bind<&TowerPopupMenu::Refresh>(Ref<TowerPopupMenu>(this)));
}

void TowerPopupMenu::FinishClose()
{
    if (const Ref<RotatingTileManager> tiles = PopupTiles())
        tiles->UnblockInput();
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
    if (!counter->TrySpend(upgradeValue))
        return;
    target->UpgradeTower(upgradeValue);
    // A tower at its last level never subscribed.
    if (!maxLevel)
        RemoveCoinsHandler();
    FinishClose();
}

void TowerPopupMenu::ChooseOuterOption()
{
    if (IsNone(target))
        return RefuseWithoutTarget("ChooseOuterOption");
    RemoveCoinsHandler();
    target->SellTower();
    FinishClose();
}

// The handler stays while the menu stays open: an open menu keeps following the coins.
void TowerPopupMenu::CloseBuildMenu(bool finish)
{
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
    if (IsSome(target))
        target->CloseSelection();
}

void TowerPopupMenu::ClearPressed(bool tellTarget)
{
    selectedIndex = kNoOption;
    if (tellTarget && IsSome(target))
        target->HideRange();
}

void TowerPopupMenu::ResetOptionButtons()
{
    if (options)
        for (const Ref<TowerOptionSlot>& option : *options)
            if (IsSome(option))
                option->resetRequested = true;
}

void TowerPopupMenu::Hide()
{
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
        const int32_t step = panel->get_CurrentPanel();
        const auto& steps = towerMode ? kTowerSteps : kBuildSteps;
        if (std::find(std::begin(steps), std::end(steps), step) != std::end(steps))
            panel->ShowHand();
    }
}

} // namespace Game
