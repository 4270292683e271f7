#pragma once
// Keeps an object upright whatever its parents do: its world rotation is the identity after every frame.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class RotationLock : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RotationLock, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(LateUpdate)

public:
    // In the late update, so a parent turned in this frame's updates (tweens, paths) is already turned.
    void LateUpdate();
};

} // namespace Game
