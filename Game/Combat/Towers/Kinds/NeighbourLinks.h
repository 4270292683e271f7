#pragma once
// The neighbour links of the tower kinds that join towers of their own kind on neighbouring build slots (the link
// tower, the beam tower). Each kind keeps its own list, spawner, countdown and link kind; this is the linking they
// share: find the neighbour slots of the tower's slot on its tile, and for every neighbour tower of the same kind,
// active and not yet linked, mount a free weapon of the kind's link kind from the spawner between the two and
// record the link on both. Only the tower built last links; its neighbours learn of it through AddLink.
//
//   // In the kind (Tower has HasLink, AddLink; list is its linkedTowers):
//   void LinkTower::LinkNeighbours() { NeighbourLinks::LinkNeighbours(Ref<LinkTower>(this), spawner, linkKind); }

#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/PrefabSpawner.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

class NeighbourLinks final : public managed::Object
{
    VELMO_MEMBERS(NeighbourLinks)
    VELMO_METHODS(FindNeighbourSlots, FindSpawner, Connect, HoldCountdown)

public:
    using SlotArray = managed::Array<managed::Ref<BuildSlot>>;

    // Seconds from a build to the linking.
    static constexpr float kLinkDelay = 0.33f;

    // The neighbour slots of the active slot holding tower on its tile's slot controller; none when the tower has
    // no tile, the tile no controller or no slot of it holds the tower.
    static managed::Ref<SlotArray> FindNeighbourSlots(const managed::Ref<BaseTower>& tower);
    // The tower manager's weapon pool; none without a manager.
    static managed::Ref<PrefabSpawner> FindSpawner();
    // Mounts a free weapon of linkKind between tower (first) and partner; false (warned) when the pool has none.
    static bool Connect(const managed::Ref<PrefabSpawner>& spawner, int32_t linkKind,
                        const managed::Ref<BaseTower>& tower, const managed::Ref<BaseTower>& partner);
    // Pauses or resumes a kind's link countdown with the tower (none is allowed).
    static void HoldCountdown(const managed::Ref<CountdownTimer>& countdown, bool hold);

    // Links tower to its qualifying neighbours (the Tower components of the neighbour slots' towers). Returns the
    // number of links made.
    template <class Tower>
    static int32_t LinkNeighbours(const managed::Ref<Tower>& tower, const managed::Ref<PrefabSpawner>& spawner,
                                  int32_t linkKind)
    {
        const managed::Ref<SlotArray> slots = FindNeighbourSlots(tower);
        int32_t made = 0;
        for (int32_t i = 0; slots && i < slots->GetLength(); ++i)
        {
            const managed::Ref<BuildSlot>& slot = (*slots)[i];
            if (VelmoEngine::IsNone(slot) || VelmoEngine::IsNone(slot->get_Tower()))
                continue;
            const managed::Ref<Tower> partner = slot->get_Tower()->get_gameObject()->template GetComponent<Tower>();
            if (VelmoEngine::IsNone(partner) || partner.Get() == tower.Get() ||
                !partner->get_gameObject()->get_activeInHierarchy() || tower->HasLink(partner))
                continue;
            if (!Connect(spawner, linkKind, tower, partner))
                continue;
            tower->AddLink(partner);
            partner->AddLink(tower);
            ++made;
        }
        return made;
    }

    // The list operations of a kind's linkedTowers: membership, append, removal of the first occurrence. A tower
    // of another kind is no member (casts to none).
    template <class Tower>
    static bool Has(const managed::Ref<managed::List<managed::Ref<Tower>>>& list, const managed::Ref<BaseTower>& other)
    {
        const managed::Ref<Tower> cast = managed::As<Tower>(other);
        return list && cast && list->Contains(cast);
    }
    template <class Tower>
    static void Add(const managed::Ref<managed::List<managed::Ref<Tower>>>& list, const managed::Ref<BaseTower>& other)
    {
        if (const managed::Ref<Tower> cast = managed::As<Tower>(other); list && cast)
            list->Add(cast);
    }
    template <class Tower>
    static void Remove(const managed::Ref<managed::List<managed::Ref<Tower>>>& list,
                       const managed::Ref<BaseTower>& other)
    {
        if (const managed::Ref<Tower> cast = managed::As<Tower>(other); list && cast)
            list->Remove(cast);
    }
};

} // namespace Game
