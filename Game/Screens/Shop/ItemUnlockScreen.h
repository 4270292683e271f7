#pragma once
// Announces the items a level unlocked: a queue of catalogue items waiting for their announcement, first in first
// out. The screen itself comes with the shop.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ItemUnlockScreen : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ItemUnlockScreen, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, stunnerTargetKinds)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pendingItems)
    VELMO_METHODS(QueueItem, HasPendingItems, TakeFirstItem, GetPendingCount)

public:
    using ItemList = managed::List<int32_t>;

    // An item already waiting is queued again (each unlock is announced).
    void QueueItem(int32_t item) { Pending()->Add(item); }
    bool HasPendingItems() const { return pendingItems && pendingItems->GetCount() > 0; }
    int32_t GetPendingCount() const { return pendingItems ? pendingItems->GetCount() : 0; }
    // The first pending item, removed from the queue; -1 when there is none.
    int32_t TakeFirstItem()
    {
        if (!HasPendingItems())
            return -1;
        const int32_t item = (*pendingItems)[0];
        pendingItems->RemoveAt(0);
        return item;
    }

    // The tower kinds the range stunner enemy targets.
    managed::Ref<ItemList> stunnerTargetKinds;
    managed::Ref<ItemList> pendingItems;

private:
    const managed::Ref<ItemList>& Pending()
    {
        if (!pendingItems)
            pendingItems = managed::New<ItemList>();
        return pendingItems;
    }
};

} // namespace Game
