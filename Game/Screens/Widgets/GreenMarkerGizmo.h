#pragma once
// An editor marker: a green wire sphere where it stands.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class GreenMarkerGizmo : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", GreenMarkerGizmo, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnDrawGizmos)

public:
    void OnDrawGizmos();
};

} // namespace Game
