#pragma once
// An editor marker: a wire sphere in its colour where it stands.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class RedMarkerGizmo : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RedMarkerGizmo, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, colour)
    VELMO_METHODS(OnDrawGizmos)

public:
    void OnDrawGizmos();

    VelmoEngine::Color colour{1.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Game
