#pragma once

// Editor gizmos for scripts: a static class; every member hands its arguments to the engine (GizmosCalls.h). The
// player has no editor, so its bindings draw nothing; scripts' OnDrawGizmos code still runs against them.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace managed {
class Image;
}

namespace VelmoEngine {

class Gizmos : public managed::Object
{
    VELMO_MEMBERS(Gizmos)
    VELMO_METHODS(DrawLine, DrawWireSphere, DrawWireCube, DrawIcon)
    VELMO_SETTERS(color, matrix)

public:
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawWireSphere(Vector3 center, float radius);
    static void DrawWireCube(Vector3 center, Vector3 size);
    // The icon scales with the distance to the camera.
    static void DrawIcon(Vector3 center, managed::Ref<managed::String> name);
    // The colour and matrix of the gizmos drawn after.
    static void set_color(Color value);
    static void set_matrix(Matrix4x4 value);
};

// Declares "VelmoEngine.Gizmos" in the engine API image (beside the other rendering wrappers).
void DeclareGizmos(managed::Image& image);

} // namespace VelmoEngine
