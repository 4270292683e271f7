#pragma once
// Switches the colliders of an object, or of its whole tree, on or off.

#include "ScriptApi/Core/GameObject.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace Game {

class ColliderToggle final : public managed::Object
{
    VELMO_MEMBERS(ColliderToggle)
    VELMO_METHODS(SetCollidersEnabled)

public:
    // The target's collider, then with recursive each child's subtree in turn (depth first). No target: one error.
    static void SetCollidersEnabled(managed::Ref<VelmoEngine::GameObject> target, bool enabled, bool recursive);
};

} // namespace Game
