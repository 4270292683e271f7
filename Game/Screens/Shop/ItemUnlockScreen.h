#pragma once
// Announces the items a level unlocked.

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

public:
    // The queue of catalogue items waiting for their announcement.
    void QueueItem(int32_t item) { (void)item; }
    bool HasPendingItems() const { return false; }
    // The first pending item, removed from the queue; -1 when there is none.
    int32_t TakeFirstItem() { return -1; }
};

} // namespace Game
