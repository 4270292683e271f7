#include "Game/Combat/Towers/TowerManager.h"

#include "Game/Combat/Towers/ItemCatalog.h"

namespace Game {

using managed::Ref;

namespace tower_statistics_detail {

// The kind's catalogue entry; none for a kind past the entries (every getter then answers its default).
Ref<ItemCatalogEntry> StatEntry(const Ref<ItemCatalog>& held, int32_t kind)
{
    const Ref<ItemCatalog> catalog =
        held ? held : (ItemCatalog::get_IsAvailable() ? ItemCatalog::get_Instance() : nullptr);
    if (!catalog || !catalog->entries || kind < 0 || kind >= catalog->entries->GetCount())
        return nullptr;
    return (*catalog->entries)[kind];
}

// The level record used by a level: none for level -1 or a level past the records.
Ref<ItemLevel> StatLevel(const Ref<ItemCatalogEntry>& entry, int32_t level)
{
    if (!entry || !entry->levels || level == -1 || level < 0 || level >= entry->levels->GetCount())
        return nullptr;
    return (*entry->levels)[level];
}

// The entry's value times the level's factor, in double, rounded to float.
float Scaled(float value, const Ref<ItemLevel>& record, float ItemLevel::*factor)
{
    const double f = record ? static_cast<double>(record.Get()->*factor) : 1.0;
    return static_cast<float>(static_cast<double>(value) * f);
}

template <class V>
V LevelOrBase(const Ref<ItemCatalogEntry>& entry, int32_t level, V ItemCatalogEntry::*base, V ItemLevel::*own)
{
    if (const Ref<ItemLevel> record = StatLevel(entry, level))
        return record.Get()->*own;
    return entry.Get()->*base;
}

} // namespace tower_statistics_detail

using namespace tower_statistics_detail;

int32_t TowerManager::GetBuildCost(int32_t kind) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? entry->price : -1;
}

int32_t TowerManager::GetUpgradeCost(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    if (!entry)
        return -1;
    const Ref<ItemLevel> record = StatLevel(entry, level);
    return record ? record->price : -1;
}

int32_t TowerManager::GetUpgradeCount(int32_t kind) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry && entry->levels ? entry->levels->GetCount() : 0;
}

float TowerManager::GetRange(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::range, &ItemLevel::range) : 0.0f;
}

float TowerManager::GetFireRate(int32_t kind) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? entry->fireRate : 1.0f;
}

float TowerManager::GetProjectileSpeed(int32_t kind) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? entry->projectileSpeed : 1.0f;
}

float TowerManager::GetDamage(int32_t kind, int32_t enemyKind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    if (!entry || !entry->damage)
        return 0.0f;
    float amount = 0.0f;
    if (!entry->damage->TryGetValue(enemyKind, amount))
        entry->damage->TryGetValue(-1, amount);
    return Scaled(amount, StatLevel(entry, level), &ItemLevel::damageFactor);
}

float TowerManager::GetStatusStrength(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? Scaled(entry->statusStrength, StatLevel(entry, level), &ItemLevel::damageFactor) : 0.0f;
}

float TowerManager::GetScaledValue(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? Scaled(entry->scaledValue, StatLevel(entry, level), &ItemLevel::scaledValueFactor) : 0.0f;
}

float TowerManager::GetStatusFactor(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::statusFactor, &ItemLevel::statusFactor) : 1.0f;
}

float TowerManager::GetStatusDuration(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::statusDuration, &ItemLevel::statusDuration) : 1.0f;
}

float TowerManager::GetWeaponValueA(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::weaponValueA, &ItemLevel::weaponValueA) : 0.0f;
}

float TowerManager::GetWeaponValueB(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::weaponValueB, &ItemLevel::weaponValueB) : 0.0f;
}

int32_t TowerManager::GetChainCount(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::chainCount, &ItemLevel::chainCount) : 0;
}

float TowerManager::GetChainRadius(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::chainRadius, &ItemLevel::chainRadius) : 0.0f;
}

float TowerManager::GetSpecialKindFactor(int32_t kind, int32_t level) const
{
    const Ref<ItemCatalogEntry> entry = StatEntry(catalog, kind);
    return entry ? LevelOrBase(entry, level, &ItemCatalogEntry::specialKindFactor, &ItemLevel::specialKindFactor)
                 : 0.0f;
}

} // namespace Game
