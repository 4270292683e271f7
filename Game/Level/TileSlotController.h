#pragma once
// The build slots of one rotating tile.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Game/Level/BuildSlot.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TileSlotController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, slots)

public:
    // The tile's build slots in their order.
    const managed::Ref<managed::Array<managed::Ref<BuildSlot>>>& GetSlots() const { return slots; }
    // Called by the tile manager when it registers the tile.
    void Register(int32_t tileIndex) { (void)tileIndex; }

    managed::Ref<managed::Array<managed::Ref<BuildSlot>>> slots;
};

} // namespace Game
