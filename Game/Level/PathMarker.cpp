/*
 * Hands out two waypoint lists in turn, steered by the takeA flag, and looks objects up in them by
 * identity, branch A before branch B. The lookups leave the turn as it is.
 */
#include "Game/Level/PathMarker.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

namespace {

int32_t IndexOf(const PathMarker::Branch* branch, const VelmoEngine::GameObject* o)
{
    // No object is held by any branch, not even by an empty slot.
    if (branch == nullptr || o == nullptr)
        return -1;
    for (int32_t i = 0; i < branch->GetLength(); ++i)
        if ((*branch)[i].Get() == o)
            return i;
    return -1;
}

} // namespace

Ref<PathMarker::Branch> PathMarker::NextBranch()
{
    if (!takeA && branchB && branchB->GetLength() > 0)
    {
        takeA = true;
        return branchB;
    }
    // With B null or empty the flag stays false, so B is handed out next once it has waypoints.
    takeA = false;
    return branchA;
}

Ref<PathMarker::Branch> PathMarker::FindBranchContaining(Ref<GameObject> o) const
{
    if (IndexOf(branchA.Get(), o.Get()) >= 0)
        return branchA;
    if (IndexOf(branchB.Get(), o.Get()) >= 0)
        return branchB;
    return nullptr;
}

int32_t PathMarker::IndexInBranch(Ref<GameObject> o) const
{
    if (const int32_t a = IndexOf(branchA.Get(), o.Get()); a >= 0)
        return a;
    if (const int32_t b = IndexOf(branchB.Get(), o.Get()); b >= 0)
        return b;
    // A miss looks like the first waypoint; FindBranchContaining tells them apart.
    return 0;
}

} // namespace Game
