#pragma once
// A branching point of the enemies' routes on a rotating tile: up to two lists of waypoints, handed out in turn.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class PathMarker : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PathMarker, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, branchA, branchB, takeA)
    VELMO_METHODS(NextBranch, FindBranchContaining, IndexInBranch)

public:
    using Branch = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    // A, B, A, B, ... while branch B has waypoints; else always A.
    managed::Ref<Branch> NextBranch();
    // The branch holding o (A first), or none.
    managed::Ref<Branch> FindBranchContaining(managed::Ref<VelmoEngine::GameObject> o) const;
    // The position of o in branch A, else in branch B, else 0.
    int32_t IndexInBranch(managed::Ref<VelmoEngine::GameObject> o) const;

    managed::Ref<Branch> branchA;
    managed::Ref<Branch> branchB;
    bool takeA = true;
};

} // namespace Game
