#include "Game/Combat/Towers/ItemCatalog.h"

#include "Game/Combat/CombatStrings.h"

#include "Platform/Managed/Routine.h"

#include <array>

namespace Game {

using managed::Ref;

namespace {
constexpr std::array<std::string_view, kItemIdCount> kItemCatalogIdNames = {
    "Bolt", "Frost", "Cannon", "Link", "Beam", "Pulse", "Mortar", "Chain", "Spark"};
} // namespace

void ItemCatalog::Awake() {}
void ItemCatalog::OnLevelWasLoaded(int32_t level) { Singleton<ItemCatalog>::OnLevelWasLoaded(level); }
void ItemCatalog::LoadLocalCatalogue() {}
bool ItemCatalog::ReadCatalogue(Ref<managed::String> json)
{
    (void)json;
    return false;
}
Ref<managed::IEnumerator> ItemCatalog::DownloadCatalogue(Ref<managed::String> name)
{
    (void)name;
    co_return;
}
void ItemCatalog::UseLocalCatalogue() {}

Ref<ItemCatalogEntry> ItemCatalog::GetEntry(int32_t index) const
{
    return entries && index >= 0 && index < entries->GetCount() ? (*entries)[index] : nullptr;
}

Ref<managed::String> ItemCatalog::LocalText(int32_t index, Ref<managed::String> ItemCatalogEntry::*key) const
{
    (void)index;
    (void)key;
    return managed::String::FromUtf8("");
}

Ref<managed::String> ItemCatalog::GetItemName(int32_t index) const { return LocalText(index, &ItemCatalogEntry::nameKey); }
Ref<managed::String> ItemCatalog::GetItemDescription(int32_t index) const
{
    return LocalText(index, &ItemCatalogEntry::descriptionKey);
}
Ref<managed::String> ItemCatalog::GetItemTip(int32_t index) const { return LocalText(index, &ItemCatalogEntry::tipKey); }
int32_t ItemCatalog::GetItemState(int32_t index) const
{
    const Ref<ItemCatalogEntry> entry = GetEntry(index);
    return entry ? entry->unlockState : 0;
}
int32_t ItemCatalog::GetCatalogueSlot(int32_t index) const
{
    const Ref<ItemCatalogEntry> entry = GetEntry(index);
    return entry ? entry->catalogueSlot : 0;
}
float ItemCatalog::GetUnlockPrice(int32_t index) const
{
    const Ref<ItemCatalogEntry> entry = GetEntry(index);
    return entry ? entry->unlockPrice : 0.0f;
}
int32_t ItemCatalog::ResolveUnlockState(int32_t id, float unlockPrice)
{
    (void)id;
    (void)unlockPrice;
    return kNoState;
}
void ItemCatalog::SetUnlockState(int32_t id, int32_t state)
{
    (void)id;
    (void)state;
}
void ItemCatalog::RefreshUnlockStates() {}

std::string_view ItemCatalog::ItemIdName(int32_t item)
{
    return item >= 0 && item < kItemIdCount ? kItemCatalogIdNames[static_cast<size_t>(item)] : std::string_view();
}

Ref<managed::String> ItemCatalog::GetItemIdName(int32_t item) { return managed::String::FromUtf8(ItemIdName(item)); }

} // namespace Game
