#pragma once
// The tuning data of every tower kind (an item): texts, prices, catalogue place, statistics and upgrade levels,
// read once from the bundle's catalogue text; the index of an entry is its tower kind. Unlock states live in the
// player preferences, one integer per item (0 locked, 1 unlocked, 2 none recorded).

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Game {

// The item identifiers; their names are part of the unlock-state preference keys.
enum class ItemId : int32_t
{
    Bolt = 0,
    Frost = 1,
    Cannon = 2,
    Link = 3,
    Beam = 4,
    Pulse = 5,
    Mortar = 6,
    Chain = 7,
    Spark = 8,
};
inline constexpr int32_t kItemIdCount = 9;

// One upgrade level (index 0 is the first upgrade); absent optional values are 0.
class ItemLevel final : public managed::Object
{
    VELMO_MEMBERS(ItemLevel)
    VELMO_FIELDS(0, price, range, damageFactor, statusFactor, statusDuration, scaledValueFactor, spareValue,
                 weaponValueA, weaponValueB, chainCount, chainRadius, specialKindFactor)

public:
    int32_t price = 0;
    float range = 0.0f;
    float damageFactor = 0.0f;
    float statusFactor = 0.0f;
    float statusDuration = 0.0f;
    float scaledValueFactor = 0.0f;
    float spareValue = 0.0f;
    float weaponValueA = 0.0f;
    float weaponValueB = 0.0f;
    int32_t chainCount = 0;
    float chainRadius = 0.0f;
    float specialKindFactor = 0.0f;
};

class ItemCatalogEntry final : public managed::Object
{
    VELMO_MEMBERS(ItemCatalogEntry)
    VELMO_FIELDS(0, nameKey, descriptionKey, tipKey, damage, levels, price, unlockPrice, id, catalogueSlot, range,
                 scaledValue, spareValue, fireRate, projectileSpeed, unlockState, weaponValueA, weaponValueB,
                 statusFactor, statusDuration, statusStrength, chainCount, chainRadius, specialKindFactor)

public:
    using DamageMap = managed::Dictionary<int32_t, float>;
    using LevelList = managed::List<managed::Ref<ItemLevel>>;

    ItemCatalogEntry()
    {
        damage = managed::New<DamageMap>();
        levels = managed::New<LevelList>();
    }

    managed::Ref<managed::String> nameKey;
    managed::Ref<managed::String> descriptionKey;
    managed::Ref<managed::String> tipKey;
    // Enemy kind (-1 for every other kind) to damage.
    managed::Ref<DamageMap> damage;
    managed::Ref<LevelList> levels;
    int32_t price = 0;
    // Above 0: the item starts locked.
    float unlockPrice = 0.0f;
    int32_t id = 0;
    int32_t catalogueSlot = 0;
    float range = 0.0f;
    float scaledValue = 0.0f;
    float spareValue = 0.0f;
    float fireRate = 0.0f;
    float projectileSpeed = 0.0f;
    int32_t unlockState = 2;
    float weaponValueA = 0.0f;
    float weaponValueB = 0.0f;
    float statusFactor = 1.0f;
    float statusDuration = 0.0f;
    float statusStrength = 0.0f;
    int32_t chainCount = 0;
    float chainRadius = 0.0f;
    float specialKindFactor = 1.0f;
};

class ItemCatalog : public Singleton<ItemCatalog>
{
    VELMO_SCRIPT("Game", ItemCatalog, Singleton<ItemCatalog>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, entries, catalogueText, loaded, downloadTimer,
                 downloadAbandoned)
    VELMO_METHODS(Awake, OnLevelWasLoaded, LoadLocalCatalogue, ReadCatalogue, DownloadCatalogue, UseLocalCatalogue,
                  IsLoaded, GetItemName, GetItemDescription, GetItemTip, GetItemState, GetCatalogueSlot,
                  GetUnlockPrice, ResolveUnlockState, SetUnlockState, RefreshUnlockStates, GetItemIdName, GetEntry,
                  GetEntryCount)

public:
    using EntryList = managed::List<managed::Ref<ItemCatalogEntry>>;
    static constexpr int32_t kLocked = 0;
    static constexpr int32_t kUnlocked = 1;
    static constexpr int32_t kNoState = 2;

    ItemCatalog() { entries = managed::New<EntryList>(); }

    void Awake();
    void OnLevelWasLoaded(int32_t level);
    void LoadLocalCatalogue();
    // Appends the items of the JSON text (a second read adds a second set); false, with the error logged, when
    // the text does not read or an item is bad (the items before it stay, loaded stays false).
    bool ReadCatalogue(managed::Ref<managed::String> json);
    // Fetches the catalogue from the address in the service settings; started by nothing in play.
    managed::Ref<managed::IEnumerator> DownloadCatalogue(managed::Ref<managed::String> name);
    // The download's time-limit handler.
    void UseLocalCatalogue();
    bool IsLoaded() const { return loaded; }

    // Localised texts of the entry; empty past the end.
    managed::Ref<managed::String> GetItemName(int32_t index) const;
    managed::Ref<managed::String> GetItemDescription(int32_t index) const;
    managed::Ref<managed::String> GetItemTip(int32_t index) const;
    // 0 past the end.
    int32_t GetItemState(int32_t index) const;
    int32_t GetCatalogueSlot(int32_t index) const;
    float GetUnlockPrice(int32_t index) const;
    int32_t ResolveUnlockState(int32_t id, float unlockPrice);
    // Ids past the entries change nothing.
    void SetUnlockState(int32_t id, int32_t state);
    void RefreshUnlockStates();
    // The name of the item's identifier; empty for a number that names none.
    static managed::Ref<managed::String> GetItemIdName(int32_t item);
    static std::string_view ItemIdName(int32_t item);
    // The entry of a tower kind, none past the end.
    managed::Ref<ItemCatalogEntry> GetEntry(int32_t index) const;
    int32_t GetEntryCount() const { return entries ? entries->GetCount() : 0; }

    managed::Ref<EntryList> entries;
    managed::Ref<VelmoEngine::TextAsset> catalogueText;
    bool loaded = false;
    managed::Ref<CountdownTimer> downloadTimer;
    bool downloadAbandoned = false;

private:
    managed::Ref<managed::String> LocalText(int32_t index, managed::Ref<managed::String> ItemCatalogEntry::*key) const;
    bool ReadItem(const managed::Ref<managed::Hashtable>& item, const std::string& path, std::string& error);
    // The download's address: the service settings' prefix, the name and their suffix; none (an error) without.
    managed::Ref<managed::String> RemoteAddress(const managed::Ref<managed::String>& name) const;
    // The item's preference key; none for an id that names no item.
    static managed::Ref<managed::String> PreferenceKey(int32_t id);
    static void StoreState(int32_t id, int32_t state);
};

} // namespace Game
