#pragma once
// The power-ups of the level scene, one entry per kind: each kind's power-up, localised name and description,
// icons, stock (kept in the preferences by the kind's name), unlock flag (kept by the kind's number) and the
// level whose completion unlocks it. Starts the bar's selected power-up and tells the game when kinds become
// available and while any power-up runs; only one runs at a time.

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Core/Singleton.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

// One kind's entry (scene data); an entry without a power-up is skipped by the look-ups.
class PowerUpEntry final : public managed::Object
{
    VELMO_MEMBERS(PowerUpEntry)
    VELMO_FIELDS(managed::kFieldPublic, powerUp, nameKey, descriptionKey, iconPath, altIconPath, price, unlockLevel)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, icon, altIcon, StockChanged, unlocked, stock)
    VELMO_EVENTS(StockChanged)
    VELMO_METHODS(Load, GetStock, SetStock, IsUnlocked, SetUnlocked)

public:
    using Handler = managed::Func<void()>;

    // The icons (the quality's variant first) and the unlock flag from the preferences.
    void Load();
    // Read from the preferences on first use (0 without one).
    int32_t GetStock();
    // Tells the manager when the kind becomes available or unavailable; -1 drops the cached value unwritten,
    // any other value is written and the preferences saved.
    void SetStock(int32_t value);
    bool IsUnlocked() const { return unlocked; }
    void SetUnlocked(bool value) { unlocked = value; }
    void add_StockChanged(managed::Ref<Handler> handler) { StockChanged.Add(handler); }
    void remove_StockChanged(managed::Ref<Handler> handler) { StockChanged.Remove(handler); }

    managed::Ref<BasePowerUp> powerUp;
    managed::Ref<managed::String> nameKey;
    managed::Ref<managed::String> descriptionKey;
    managed::Ref<managed::String> iconPath;
    managed::Ref<managed::String> altIconPath;
    int32_t price = 0;
    // The level number (index + 1) whose completion unlocks the kind.
    int32_t unlockLevel = 0;
    managed::Ref<VelmoEngine::Object> icon;
    managed::Ref<VelmoEngine::Object> altIcon;
    managed::EventField<void()> StockChanged;
    bool unlocked = false;
    int32_t stock = -1;
};

class PowerUpManager : public Singleton<PowerUpManager>
{
    VELMO_SCRIPT("Game", PowerUpManager, Singleton<PowerUpManager>)
    VELMO_FIELDS(managed::kFieldPublic, entries)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, usedThisLevel, newKinds, powerUpBar,
                 PowerUpAvailable, PowerUpUnavailable, availableKindCount, unlockedKindCount, anyActive, frozen,
                 overlayOpen, listening)
    VELMO_EVENTS(PowerUpAvailable, PowerUpUnavailable)
    VELMO_METHODS(OnEnable, OnDisable, Start, OnDestroy, FindPowerUp, GetStock, AddStock, UseOne,
                  GetPowerUpIcon, GetPowerUpAltIcon, GetPowerUpName, GetPowerUpDescription, GetPrice, GetUnlockLevel,
                  IsActive, IsUnlocked, Unlock, GetAvailableKinds, GetUnlockedKinds, RemoveNewKind, HasNewKinds,
                  TakeFirstNewKind, UsedPowerUpsText, AddActivatedHandler, RemoveActivatedHandler,
                  AddFinishedHandler, RemoveFinishedHandler, AddStockChangedHandler, RemoveStockChangedHandler,
                  ResetStock, AddEntry, OnAnyActivated, OnAnyFinished, OnFreezeStarted, OnFreezeEnded, OnOverlayOpened,
                  OnOverlayClosed, OnLevelBegun, OnAnyCancelled, NotifyAvailable, NotifyUnavailable)
    VELMO_OVERLOADS(UsePowerUp, void(), void(int32_t))
    VELMO_GETTERS(AvailableKindCount, UnlockedKindCount, IsAnyActive, NewKinds)

public:
    using Handler = managed::Func<void()>;
    using KindHandler = managed::Func<void(int32_t)>;
    using PowerUp = PowerUpEntry;
    using EntryArray = managed::Array<managed::Ref<PowerUpEntry>>;
    using KindList = managed::List<int32_t>;
    using KindArray = managed::Array<int32_t>;
    using NameSet = managed::Dictionary<managed::Ref<managed::String>, bool>;

    PowerUpManager();

    // ---- Engine messages ----
    // In the game scene: follows the freeze, the overlay and the level's start and end; then every kind's
    // activation and finish; then the bar.
    void OnEnable();
    void OnDisable();
    // Loads every entry and counts the available and the unlocked kinds.
    void Start();
    void OnDestroy();

    // The first entry of kind with a power-up; a warning and none when there is none. Every per-kind operation
    // below goes through it and answers the neutral value for an unknown kind.
    managed::Ref<PowerUpEntry> FindPowerUp(int32_t kind) const;
    // The bar's use button: the selected button's kind, unless frozen, an overlay is open or a power-up runs;
    // without stock the shop offers it.
    void UsePowerUp();
    // The same for kind, without the bar (the demo player's call).
    void UsePowerUp(int32_t kind);

    int32_t GetStock(int32_t kind) const;
    // Stock + amount, then the entry's StockChanged.
    void AddStock(int32_t kind, int32_t amount);
    // Stock - 1, then StockChanged.
    void UseOne(int32_t kind);
    managed::Ref<VelmoEngine::Object> GetPowerUpIcon(int32_t kind) const;
    managed::Ref<VelmoEngine::Object> GetPowerUpAltIcon(int32_t kind) const;
    // Localised in the game manager's power-up section; empty for an unknown kind.
    managed::Ref<managed::String> GetPowerUpName(int32_t kind) const;
    managed::Ref<managed::String> GetPowerUpDescription(int32_t kind) const;
    int32_t GetPrice(int32_t kind) const;
    // The level number that unlocks kind; -1 for an unknown kind.
    int32_t GetUnlockLevel(int32_t kind) const;
    bool IsActive(int32_t kind) const;
    bool IsUnlocked(int32_t kind) const;
    // Queues kind for announcement, writes its flag (saved with the next save) and counts it, also when it was
    // unlocked already: callers ask IsUnlocked first.
    void Unlock(int32_t kind);
    // The kinds with stock, in entry order.
    managed::Ref<KindArray> GetAvailableKinds() const;
    // Kinds 0 to 5 that are unlocked, ascending.
    managed::Ref<KindList> GetUnlockedKinds() const;
    int32_t get_AvailableKindCount() const { return availableKindCount; }
    int32_t get_UnlockedKindCount() const { return unlockedKindCount; }
    bool get_IsAnyActive() const { return anyActive; }
    // Unlocked kinds not yet announced, oldest first.
    const managed::Ref<KindList>& get_NewKinds() const { return newKinds; }
    void RemoveNewKind(int32_t kind);
    bool HasNewKinds() const { return newKinds && newKinds->GetCount() > 0; }
    // Takes the oldest of them; -1 when there is none.
    int32_t TakeFirstNewKind();
    // Each used power-up's name key after a separator, in use order.
    managed::Ref<managed::String> UsedPowerUpsText() const;

    // Subscriptions to the events of one kind's power-up or entry; nothing for an unknown kind.
    void AddActivatedHandler(int32_t kind, managed::Ref<Handler> handler);
    void RemoveActivatedHandler(int32_t kind, managed::Ref<Handler> handler);
    void AddFinishedHandler(int32_t kind, managed::Ref<Handler> handler);
    void RemoveFinishedHandler(int32_t kind, managed::Ref<Handler> handler);
    void AddStockChangedHandler(int32_t kind, managed::Ref<Handler> handler);
    void RemoveStockChangedHandler(int32_t kind, managed::Ref<Handler> handler);
    // Drops every cached stock; read again on next use.
    void ResetStock();
    // Appends an entry for powerUp (scenes made in code); followed from then on like the scene's own.
    managed::Ref<PowerUpEntry> AddEntry(managed::Ref<BasePowerUp> powerUp);

    void add_PowerUpAvailable(managed::Ref<KindHandler> handler) { PowerUpAvailable.Add(handler); }
    void remove_PowerUpAvailable(managed::Ref<KindHandler> handler) { PowerUpAvailable.Remove(handler); }
    void add_PowerUpUnavailable(managed::Ref<KindHandler> handler) { PowerUpUnavailable.Add(handler); }
    void remove_PowerUpUnavailable(managed::Ref<KindHandler> handler) { PowerUpUnavailable.Remove(handler); }

    // ---- Handlers ----
    void OnAnyActivated() { anyActive = true; }
    void OnAnyFinished() { anyActive = false; }
    void OnFreezeStarted() { frozen = true; }
    void OnFreezeEnded() { frozen = false; }
    void OnOverlayOpened() { overlayOpen = true; }
    void OnOverlayClosed() { overlayOpen = false; }
    // A new level: nothing used yet, nothing to announce, nothing running.
    void OnLevelBegun();
    // A running power-up was cancelled (no Finished): the flag goes with it.
    void OnAnyCancelled() { anyActive = false; }
    // From the entries: a kind's stock crossed 0.
    void NotifyAvailable(int32_t kind);
    void NotifyUnavailable(int32_t kind);

    managed::Ref<EntryArray> entries;
    managed::Ref<NameSet> usedThisLevel;
    managed::Ref<KindList> newKinds;
    // The HUD bar's picker: its picked object is the selected button.
    managed::Ref<TouchPicker> powerUpBar;
    managed::EventField<void(int32_t)> PowerUpAvailable;
    managed::EventField<void(int32_t)> PowerUpUnavailable;
    int32_t availableKindCount = 0;
    int32_t unlockedKindCount = 0;
    bool anyActive = false;
    bool frozen = false;
    bool overlayOpen = false;
    // Subscribed to the game manager (the game scene only).
    bool listening = false;

private:
    void Listen(bool on);
    void OfferInShop(int32_t kind);
    // FindPowerUp without the warning.
    managed::Ref<PowerUpEntry> FindEntry(int32_t kind) const;
    // The kind of the bar's selected button; -1 without one.
    int32_t SelectedKind() const;
};

} // namespace Game
