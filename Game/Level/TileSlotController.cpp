/*
 * Handles the build slots of one tile. A released pointer becomes a ray, the nearest hit a
 * selected slot, and a newly selected slot opens the build or tower menu. Building, upgrading and
 * selling act on selectedSlot and then clear it, so it is the state that ties taps and menu
 * actions together. Register subscribes the tile to the game's events; these lock and unlock input
 * and drive which slots are open in each wave. Wave events are subscribed only from a level's
 * beginning until it is completed or quit, or the tile is disabled.
 */
#include "Game/Level/TileSlotController.h"

#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using managed::Ref;
using namespace VelmoEngine::prelude;

namespace {

// The power-up that boosts towers: a boosted tower cannot be selected while it runs.
constexpr int32_t kTowerBoostKind = 5;
// While the power-up screen is open only taps below this fraction of the screen's height select.
constexpr float kPowerUpScreenTapLimit = 0.25f;
// The first level's coins when its second hint slot opens.
constexpr int32_t kSecondHintCoins = 100;

// Availability is asked first, so callers get null when there is no manager and have to test for
// it.
Ref<LevelsManager> SlotLevels()
{
    return LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
}

Ref<managed::String> Text(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

} // namespace

void TileSlotController::Start()
{
    selectedSlot = nullptr;
    restrictedSlot = nullptr;
    // Start and Register both call this, so it does not matter which of them runs first.
    FindReferences();
    if (IsSome(rangeIndicator))
        rangeIndicator->SetActive(false);
}

void TileSlotController::FindReferences()
{
    if (referencesFound)
        return;
    // Set before the lookups, so they run once even when something was not found. A HUD or manager
    // that appears later is not picked up by another call.
    referencesFound = true;
    if (HudReferences::get_IsAvailable())
        if (const Ref<HudReferences> hud = HudReferences::get_Instance())
            coinCounter = hud->GetCoinsCounter();
    if (const Ref<GameManager> game = GameManager::get_Instance(); IsSome(game))
        rangeIndicator = game->RangeIndicator();
    if (const Ref<GameObject> hud = GameObject::Find(Text(ScreenTexts::kHudObjectName)); IsSome(hud))
    {
        powerUpScreen = hud->GetComponent<PowerUpDrawer>();
        towerPopupMenu = hud->GetComponent<TowerPopupMenu>();
    }
    if (const Ref<GameObject> manager = GameObject::Find(Text(ScreenTexts::kTileManagerObjectName)); IsSome(manager))
        tileManager = manager->GetComponent<RotatingTileManager>();
    const Ref<GameObject> self = get_gameObject();
    rotatingTile = self->GetComponent<RotatingTile>();
    startTimer = self->GetComponent<CountdownTimer>();
    // A tile set up without its own timer gets one, so the start delay always ends.
    if (IsNone(startTimer))
        startTimer = self->AddComponent<CountdownTimer>();
}

void TileSlotController::Register(int32_t index)
{
    // The index goes to IsSlotOpen together with a slot's name, so it has to match the tile
    // numbering of the level data.
    tileIndex = index;
    // Has to come before Subscribe, which needs powerUpScreen to attach its screen event.
    FindReferences();
    // A second registration (a layout made active again) must not double the handlers.
    Subscribe(false);
    Subscribe(true);
}

// One list of events serves both directions: apply calls the add or the remove function, so what
// is attached is also detached. Handlers are bound anew on each call, so removal relies on two
// handlers for the same object and method comparing equal. A new event belongs in this list, not
// in a separate place.
void TileSlotController::Subscribe(bool subscribe)
{
    const Ref<TileSlotController> self(this);
    const auto apply = [subscribe](auto& target, auto add, auto remove, auto handler) {
        subscribe ? (target.*add)(handler) : (target.*remove)(handler);
    };
    // Subscribing asks for the instance itself; unsubscribing first checks that one exists, so
    // tearing down does not request a manager that is gone.
    if (subscribe ? static_cast<bool>(GameManager::get_Instance()) : GameManager::get_Exists())
    {
        GameManager& game = *GameManager::get_Instance();
        apply(game, &GameManager::add_LevelBegun, &GameManager::remove_LevelBegun,
              Handler::Bind<&TileSlotController::OnLevelBegun>(self));
        apply(game, &GameManager::add_LevelCompleted, &GameManager::remove_LevelCompleted,
              Handler::Bind<&TileSlotController::OnLevelCompleted>(self));
        apply(game, &GameManager::add_LevelQuit, &GameManager::remove_LevelQuit,
              Handler::Bind<&TileSlotController::OnLevelQuit>(self));
        apply(game, &GameManager::add_Paused, &GameManager::remove_Paused,
              Handler::Bind<&TileSlotController::OnGamePaused>(self));
        apply(game, &GameManager::add_Resumed, &GameManager::remove_Resumed,
              Handler::Bind<&TileSlotController::OnGameResumed>(self));
    }
    if (IsSome(powerUpScreen))
        apply(*powerUpScreen, &PowerUpDrawer::add_ScreenEvent, &PowerUpDrawer::remove_ScreenEvent,
              Handler::Bind<&TileSlotController::OnPowerUpScreenEvent>(self));
    if (const Ref<LevelsManager> levels = SlotLevels())
        apply(*levels, &LevelsManager::add_LevelLeft, &LevelsManager::remove_LevelLeft,
              Handler::Bind<&TileSlotController::OnLevelLeft>(self));
}

// Removes before adding, so calling it twice with true still leaves one handler.
void TileSlotController::SubscribeWaves(bool subscribe)
{
    if (!LevelController::get_IsAvailable())
        return;
    const Ref<LevelController> controller = LevelController::get_Instance();
    if (!controller)
        return;
    const Ref<KindHandler> handler = KindHandler::Bind<&TileSlotController::OnWaveStarted>(Ref<TileSlotController>(this));
    controller->remove_WaveStarted(handler);
    if (subscribe)
        controller->add_WaveStarted(handler);
}

void TileSlotController::OnDisable()
{
    // Register brings back the game events only; the wave handler returns with the next
    // OnLevelBegun.
    Subscribe(false);
    SubscribeWaves(false);
}

// ---- Taps ----

void TileSlotController::Update()
{
    // These early returns skip HandleInput altogether, so ignoreNextRelease and menuGuard stay set
    // until a frame gets through.
    if (locked || blocked || startDelay)
        return;
    // An id of -1 means that the tile manager follows no touch; with any other id the gesture is
    // not taken as a tap on a slot.
    if (IsSome(tileManager) && tileManager->get_ActiveTouchId() != -1)
        return;
    if (IsSome(rotatingTile) && rotatingTile->IsTurning())
        return;
    HandleInput();
}

// Decides between opening a menu, closing it and leaving it alone. A newly picked slot opens one.
// The same slot again, or a tap beside the slots, closes it. A slot of another tile changes
// nothing in the menu here, since that tile handles the tap itself.
void TileSlotController::HandleInput()
{
    if (VelmoEngine::Input::GetKeyUp(Text(GameStrings::kSlotPointerKey)) && !ignoreNextRelease && !menuGuard)
    {
        // Kept from before the pick, because only a change of slot opens a menu.
        const Ref<BuildSlot> previous = selectedSlot;
        PickSlot(VelmoEngine::Input::get_mousePosition());
        if (selectedSlot)
        {
            // While a slot is restricted, picking another one is undone, and SlotSelected is not
            // raised for it.
            if (!restrictedSlot || restrictedSlot == selectedSlot)
                SlotSelected.Raise();
            else
                selectedSlot = nullptr;
        }
        if (selectedSlot && selectedSlot != previous)
        {
            if (TowerManager::get_IsAvailable())
                if (const Ref<TowerManager> towers = TowerManager::get_Instance())
                {
                    // A free slot offers towers to build at its position; an occupied one offers
                    // its tower's actions and shows the range.
                    if (selectedSlot->IsFree())
                        towers->OpenBuildMenu(selectedSlot->get_transform()->get_position(), Ref<TileSlotController>(this));
                    else
                    {
                        towers->OpenTowerMenu(selectedSlot->get_Tower(), Ref<TileSlotController>(this));
                        ShowSelectedRange();
                    }
                }
            PlayClip(selectClip);
        }
        else if (!foreignSlotTouched && (!restrictedSlot || restrictedSlot != selectedSlot))
        {
            // PickSlot keeps the old slot when nothing was hit, so a tap on empty ground arrives
            // here with an unchanged selection. If that selection is the restricted slot, the
            // branch is not taken and its menu stays open.
            HideMenu();
            selectedSlot = nullptr;
        }
    }
    // Both guards are cleared on every handled frame, with or without a release, so they hold back
    // at most the next one.
    ignoreNextRelease = false;
    menuGuard = false;
}

// Compares references, and gives false when the tile has no slots yet.
bool TileSlotController::IsOwnSlot(const Ref<BuildSlot>& slot) const
{
    if (slots)
        for (const Ref<BuildSlot>& own : *slots)
            if (own == slot)
                return true;
    return false;
}

// Leaves its result in selectedSlot and foreignSlotTouched. A hit on an own slot replaces the
// selection, a hit on another tile's slot clears it, and anything else keeps the previous one.
void TileSlotController::PickSlot(VelmoEngine::Vector3 screenPosition)
{
    const Ref<BuildSlot> previous = selectedSlot;
    selectedSlot = nullptr;
    foreignSlotTouched = false;
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    Ref<managed::Array<VelmoEngine::RaycastHit>> hits;
    if (IsSome(camera))
    {
        // The same screen point on the near and the far plane gives a ray that fits both
        // perspective and orthographic cameras.
        const VelmoEngine::Vector3 nearPoint = camera->ScreenToWorldPoint(
            VelmoEngine::Vector3(screenPosition.x, screenPosition.y, camera->get_nearClipPlane()));
        const VelmoEngine::Vector3 farPoint = camera->ScreenToWorldPoint(
            VelmoEngine::Vector3(screenPosition.x, screenPosition.y, camera->get_farClipPlane()));
        hits = VelmoEngine::Physics::RaycastAll(nearPoint, VelmoEngine::Vector3::op_Subtraction(farPoint, nearPoint),
                                                kPickLength, layerMask);
    }
    if (hits && hits->GetLength() > 0)
    {
        // The hits are not taken to be sorted, so the nearest is searched for. With distances 5, 3
        // and 3 the second hit wins, as an equal distance does not replace it. Only this hit
        // counts: a nearer collider without a slot hides a slot behind it.
        int32_t nearest = 0;
        for (int32_t i = 1; i < hits->GetLength(); ++i)
            if ((*hits)[i].get_distance() < (*hits)[nearest].get_distance())
                nearest = i;
        const Ref<VelmoEngine::Collider> collider = (*hits)[nearest].get_collider();
        if (IsSome(collider))
            selectedSlot = collider->GetComponent<BuildSlot>();
        // IsNone can hold for a reference that is not null, so it is turned into plain null here;
        // the tests below and in HandleInput check only for null.
        if (IsNone(selectedSlot))
            selectedSlot = nullptr;
        if (selectedSlot && !IsOwnSlot(selectedSlot))
        {
            selectedSlot = nullptr;
            // Stops the fallback at the end from restoring the old slot, and tells HandleInput to
            // leave the menu alone.
            foreignSlotTouched = true;
        }
        // All conditions have to hold: the tower is boosted and the boost power-up is running.
        // Otherwise the slot stays selectable.
        if (selectedSlot)
            if (const Ref<BaseTower>& tower = selectedSlot->get_Tower(); tower && tower->get_IsBoosted())
                if (PowerUpManager::get_IsAvailable())
                    if (const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
                        powerUps && powerUps->IsActive(kTowerBoostKind))
                        selectedSlot = nullptr;
        if (selectedSlot && IsSome(powerUpScreen) && powerUpScreen->IsOpen() &&
            VelmoEngine::Input::get_touchCount() > 0)
        {
            // Uses the first touch, so a mouse click without touches is not limited. On a screen
            // 800 high, y = 200 gives 0.25 and still selects, while 201 does not. The height test
            // avoids a division by zero.
            const float height = static_cast<float>(VelmoEngine::Screen::get_height());
            const float y = VelmoEngine::Input::GetTouch(0).get_position().y;
            if (height > 0.0f && y / height > kPowerUpScreenTapLimit)
                selectedSlot = nullptr;
        }
    }
    // Also applies to slots refused above for the boost or the tap limit, so such a tap counts as
    // one on empty ground.
    if (!selectedSlot && !foreignSlotTouched)
        selectedSlot = previous;
}

// ---- Range circle ----

void TileSlotController::ShowRange(VelmoEngine::Vector3 position, int32_t kind, int32_t level)
{
    if (IsNone(rangeIndicator))
        return;
    // Stays 0 without a tower manager, and the circle then has no size.
    float range = 0.0f;
    if (TowerManager::get_IsAvailable())
        if (const Ref<TowerManager> towers = TowerManager::get_Instance())
            range = towers->GetRange(kind, level);
    // A range of 1.5 gives a scale of 3, which fits an indicator one unit across at scale 1.
    const float diameter = 2.0f * range;
    // The colour comes from the popup menu; without it the circle keeps the colour it had.
    if (IsSome(towerPopupMenu))
        if (const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(rangeIndicator->get_renderer());
            IsSome(renderer))
            if (const Ref<VelmoEngine::Material> material = renderer->get_material(); IsSome(material))
                material->set_color(towerPopupMenu->GetKindColour(kind));
    const Ref<VelmoEngine::Transform> circle = rangeIndicator->get_transform();
    // Only x and y follow the tower; the depth is fixed, so the circle lies in the same plane for
    // every tower.
    circle->set_position(VelmoEngine::Vector3(position.x, position.y, kRangeDepth));
    circle->set_localScale(VelmoEngine::Vector3(diameter, diameter, diameter));
    rangeIndicator->SetActive(true);
}

void TileSlotController::ShowSelectedRange()
{
    if (!selectedSlot)
        return;
    if (const Ref<BaseTower>& tower = selectedSlot->get_Tower())
        ShowRange(tower->get_transform()->get_position(), tower->get_Kind(), tower->get_Level());
}

// Previews an upgrade: a tower at level 2 shows the range of level 3 while the tower itself is
// unchanged.
void TileSlotController::ShowNextLevelRange()
{
    if (!selectedSlot)
        return;
    if (const Ref<BaseTower>& tower = selectedSlot->get_Tower())
        ShowRange(tower->get_transform()->get_position(), tower->get_Kind(), tower->get_Level() + 1);
}

void TileSlotController::HideRange()
{
    if (IsSome(rangeIndicator))
        rangeIndicator->SetActive(false);
}

// ---- Building, upgrading, selling ----

Ref<BaseTower> TileSlotController::SelectedTower(const char* operation) const
{
    // Gives the tower only when a slot is selected and holds one. In both other cases the error
    // names the calling operation, and callers just return on null.
    if (selectedSlot)
        if (const Ref<BaseTower>& tower = selectedSlot->get_Tower())
            return tower;
    Debug::LogError(std::string(GameStrings::kSlotNoSelection) + operation);
    return nullptr;
}

void TileSlotController::BuildTower(int32_t kind)
{
    if (!selectedSlot)
    {
        Debug::LogError(std::string(GameStrings::kSlotNoSelection) + "BuildTower");
        return;
    }
    const Ref<TowerManager> towers = TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
    const Ref<BaseTower> tower = towers ? towers->CreateTower(kind) : nullptr;
    // The selection is kept when no tower could be made, so another kind can still be built on the
    // same slot.
    if (IsNone(tower))
    {
        Debug::LogError(std::string(GameStrings::kSlotNoTower) + std::to_string(kind));
        return;
    }
    selectedSlot->PlaceTower(tower);
    // Cleared before the events are raised, so their listeners already see no selection.
    selectedSlot = nullptr;
    TowerBuilt.Raise();
    // The kind is sent apart from TowerBuilt, for listeners that need to know what was built.
    TowerBuiltOfKind.Raise(kind);
    MenuClosed.Raise(true, false);
    PlayClip(buildClip);
}

void TileSlotController::UpgradeTower(int32_t price)
{
    const Ref<BaseTower> tower = SelectedTower("UpgradeTower");
    if (!tower)
        return;
    // The price is handed on unchecked; nothing here compares it with the coins held.
    tower->Upgrade(price);
    selectedSlot = nullptr;
    HideRange();
    MenuClosed.Raise(true, false);
}

void TileSlotController::SellTower()
{
    const Ref<BaseTower> tower = SelectedTower("SellTower");
    if (!tower)
        return;
    // Truncated toward zero, in 64 bits so no invested amount overflows.
    const auto refund =
        static_cast<int32_t>(static_cast<int64_t>(tower->get_InvestedCoins()) * kRefundQuarters / 4);
    // The refund is already worked out at this point, so removing the tower cannot affect it. Were
    // kRefundQuarters 3, then 150 invested coins would give 450 / 4, cut to 112.
    PlayClip(sellClip);
    tower->Remove(false);
    // Frees the slot and makes it visible again for the next build. The selection is still needed
    // here, so it is cleared only further down, before the events.
    selectedSlot->Clear();
    selectedSlot->Show();
    if (IsSome(coinCounter))
        coinCounter->AddCoins(refund);
    HideRange();
    selectedSlot = nullptr;
    TowerSold.Raise();
    MenuClosed.Raise(false, true);
}

// Leaves selectedSlot as it is; only the circle goes and the listeners are told, with both flags
// false because nothing was built, upgraded or sold.
void TileSlotController::CloseSelection()
{
    HideRange();
    MenuClosed.Raise(false, false);
}

void TileSlotController::HideMenu()
{
    if (IsSome(towerPopupMenu))
        towerPopupMenu->Hide();
}

void TileSlotController::PlayClip(const Ref<VelmoEngine::AudioClip>& clip) const
{
    // Clips are optional: an unset one, or a missing sound manager, just plays nothing.
    if (IsSome(clip) && SoundManager::get_IsAvailable())
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PlayOneShotDefault(clip);
}

// ---- Slots per wave ----

void TileSlotController::AddSlot(Ref<BuildSlot> slot)
{
    // Null and already known slots are ignored, so adding the same slot twice does not make it
    // update twice per wave.
    if (!slot || IsOwnSlot(slot))
        return;
    const int32_t count = slots ? slots->GetLength() : 0;
    // The array has a fixed length, so a larger one is filled and then put in its place. A walk
    // that still holds the old array goes on unharmed.
    const Ref<SlotArray> grown = SlotArray::Create(count + 1);
    for (int32_t i = 0; i < count; ++i)
        (*grown)[i] = (*slots)[i];
    (*grown)[count] = std::move(slot);
    slots = grown;
}

void TileSlotController::UpdateSlot(const Ref<BuildSlot>& slot, int32_t wave, bool show)
{
    if (IsNone(slot))
        return;
    const Ref<GameObject> object = slot->get_gameObject();
    const Ref<LevelsManager> levels = SlotLevels();
    // Waves count from 0 here and from 1 in IsSlotOpen, so wave 0 asks about 1. Without a levels
    // manager every slot is switched off.
    if (levels && levels->IsSlotOpen(tileIndex, object->get_name(), wave + 1))
    {
        object->SetActive(true);
        if (show)
            slot->Show();
    }
    else
        object->SetActive(false);
}

void TileSlotController::UpdateSlotForWave(const Ref<BuildSlot>& slot, int32_t wave)
{
    // Runs first, so a hint below is given for a slot whose state already matches the wave.
    UpdateSlot(slot, wave, true);
    const Ref<LevelsManager> levels = SlotLevels();
    // The hints belong to the first level alone, index 0.
    if (IsNone(slot) || !levels || levels->get_LevelIndex() != 0)
        return;
    const Ref<managed::String> name = slot->get_gameObject()->get_name();
    const std::string text = name ? name->ToUtf8() : std::string();
    const Ref<PanelController> panel = PanelController::get_IsAvailable() ? PanelController::get_Instance() : nullptr;
    // The 1 is wave 0 in IsSlotOpen's counting. The flag keeps the hint from being set again until
    // the level is quit.
    if (text == GameStrings::kSlotFirstHintName && wave == 0 && !hintOneShown && levels->IsSlotOpen(tileIndex, name, 1))
    {
        if (panel)
            panel->SetHintSlot(slot);
        hintOneShown = true;
    }
    // The third wave, so 3 in the counting from 1.
    if (text == GameStrings::kSlotSecondHintName && wave == 2 && !hintTwoShown && levels->IsSlotOpen(tileIndex, name, 3))
    {
        // Tops the coins up to the hint's amount rather than adding it: 30 coins receive 70, and
        // 100 or more receive nothing.
        if (IsSome(coinCounter) && coinCounter->GetCoins() < kSecondHintCoins)
            coinCounter->AddCoins(kSecondHintCoins - coinCounter->GetCoins());
        if (panel)
        {
            panel->SetHintSlot(slot);
            panel->ShowSlotHint();
        }
        // Set even when there is no panel, so the top-up cannot happen twice either.
        hintTwoShown = true;
    }
}

void TileSlotController::UpdateSlotsForWave(int32_t wave)
{
    if (!slots)
        return;
    // A copy: a slot's Show may reach back into the list (a hint's panel), and the walk must see every slot once.
    const Ref<SlotArray> walk = slots;
    for (const Ref<BuildSlot>& slot : *walk)
        UpdateSlotForWave(slot, wave);
}

// Finds the active slot that holds the tower and gives that slot's neighbours. The result is null
// when no active slot holds it, so callers have to test for it.
Ref<TileSlotController::SlotArray> TileSlotController::GetNeighbourSlots(Ref<BaseTower> tower) const
{
    if (slots && tower)
        for (const Ref<BuildSlot>& slot : *slots)
            if (IsSome(slot) && slot->get_gameObject()->get_activeSelf() && slot->get_Tower() == tower)
                return slot->get_Neighbours();
    return nullptr;
}

void TileSlotController::ClearTutorialState()
{
    restrictedSlot = nullptr;
    selectedSlot = nullptr;
    // Clear drops every listener of these two events, not only those a tutorial added, so others
    // have to subscribe again afterwards.
    SlotSelected.Clear();
    MenuClosed.Clear();
}

// ---- The level's events ----

void TileSlotController::OnLevelLeft()
{
    locked = true;
    if (slots)
        for (const Ref<BuildSlot>& slot : *slots)
            UpdateSlot(slot, 0, false);
}

void TileSlotController::OnLevelBegun()
{
    // Clears what taps left over from the level before, so a stale guard or selection cannot
    // affect the first tap.
    locked = false;
    ignoreNextRelease = false;
    foreignSlotTouched = false;
    menuGuard = false;
    selectedSlot = nullptr;
    // Blocks Update until the timer's callback; set before the countdown starts, so the callback's
    // change is not overwritten.
    startDelay = true;
    if (IsSome(startTimer))
        startTimer->StartCountdownForced(
            kStartDelay, CountdownTimer::Callback::Bind<&TileSlotController::OnStartDelayOver>(Ref<TileSlotController>(this)),
            true);
    else
        startDelay = false;
    // Wave 0 is handled directly on the next line, and OnWaveStarted skips it, so the first wave's
    // slots are not updated twice.
    SubscribeWaves(true);
    UpdateSlotsForWave(0);
}

void TileSlotController::OnWaveStarted(int32_t wave)
{
    if (wave != 0)
        UpdateSlotsForWave(wave);
}

void TileSlotController::OnLevelCompleted()
{
    // Detached before the slots are cleared, so no wave event can open them again.
    SubscribeWaves(false);
    if (slots)
        for (const Ref<BuildSlot>& slot : *slots)
            if (IsSome(slot) && slot->get_gameObject()->get_activeSelf())
                slot->Clear();
    locked = true;
}

void TileSlotController::OnLevelQuit()
{
    SubscribeWaves(false);
    if (slots)
        for (const Ref<BuildSlot>& slot : *slots)
            if (IsSome(slot) && slot->get_gameObject()->get_activeSelf())
            {
                // The tower is removed before the slot is reset, while the slot still refers to
                // it.
                if (const Ref<BaseTower>& tower = slot->get_Tower(); IsSome(tower))
                    tower->RemoveNow();
                slot->Reset();
            }
    locked = true;
    // Quitting lets the first level show its hints again on a new try; completing a level leaves
    // the flags set.
    hintOneShown = false;
    hintTwoShown = false;
}

void TileSlotController::OnGameResumed()
{
    locked = false;
    // The choice made before the pause is dropped, so the next tap on that slot counts as new and
    // opens its menu.
    selectedSlot = nullptr;
}

} // namespace Game
