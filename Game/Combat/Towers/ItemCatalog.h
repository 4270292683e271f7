#pragma once
// The catalogue of items the levels offer and unlock.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ItemCatalog : public Singleton<ItemCatalog>
{
    VELMO_SCRIPT("Game", ItemCatalog, Singleton<ItemCatalog>)

public:
    // The entry's kind; 0 past the end.
    int32_t GetItemKind(int32_t index) const { (void)index; return 0; }
    // The entry's unlock state (0 locked, 1 unlocked, 2 none recorded); 0 past the end.
    int32_t GetItemState(int32_t index) const { (void)index; return 0; }
    // Localised texts; empty past the end.
    managed::Ref<managed::String> GetItemName(int32_t index) const { (void)index; return managed::String::FromUtf8(""); }
    // The name of the item's identifier in the item enumeration; empty until the catalogue has its items.
    static managed::Ref<managed::String> GetItemIdName(int32_t item)
    {
        (void)item;
        return managed::String::FromUtf8("");
    }
    managed::Ref<managed::String> GetItemDescription(int32_t index) const
    {
        (void)index;
        return managed::String::FromUtf8("");
    }
};

} // namespace Game
