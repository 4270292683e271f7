#pragma once
// The build slots of one rotating tile.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Game/Level/BuildSlot.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TileSlotController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, slots)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, tileIndex, TowerBuiltOfKind)
    VELMO_EVENTS(TowerBuiltOfKind)

public:
    // The tile's build slots in their order.
    const managed::Ref<managed::Array<managed::Ref<BuildSlot>>>& GetSlots() const { return slots; }
    // Called by the tile manager when it registers the tile.
    void Register(int32_t index) { tileIndex = index; }
    // The slot at index; none past the end.
    managed::Ref<BuildSlot> GetSlot(int32_t index) const
    {
        return slots && index >= 0 && index < slots->GetLength() ? (*slots)[index] : nullptr;
    }

    using KindHandler = managed::Func<void(int32_t)>;
    void add_TowerBuiltOfKind(managed::Ref<KindHandler> handler) { TowerBuiltOfKind.Add(handler); }
    void remove_TowerBuiltOfKind(managed::Ref<KindHandler> handler) { TowerBuiltOfKind.Remove(handler); }

    managed::Ref<managed::Array<managed::Ref<BuildSlot>>> slots;
    // The tile's index with the tile manager; -1 before it registers the tile.
    int32_t tileIndex = -1;
    managed::EventField<void(int32_t)> TowerBuiltOfKind;
};

} // namespace Game
