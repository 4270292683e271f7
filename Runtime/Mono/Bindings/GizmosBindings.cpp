// "VelmoEngine.Gizmos::..." bindings. Gizmos are an editor's drawing and the
// player has no editor: each call returns at once, reading none of its
// arguments (they may be null), so scripts' OnDrawGizmos code runs harmlessly.
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Rendering/GizmosCalls.h"

namespace
{
using VelmoEngine::Color;
using VelmoEngine::Matrix4x4;
using VelmoEngine::Vector3;

void Gizmos_DrawLine(const Vector3*, const Vector3*) {}
void Gizmos_DrawWireSphere(const Vector3*, float) {}
void Gizmos_DrawWireCube(const Vector3*, const Vector3*) {}
void Gizmos_DrawIcon(const Vector3*, const managed::String*, bool) {}
void Gizmos_set_color(const Color*) {}
void Gizmos_set_matrix(const Matrix4x4*) {}
} // namespace

void RegisterGizmosBindings()
{
    VELMO_BIND(Gizmos, INTERNAL_CALL_DrawLine, &Gizmos_DrawLine);
    VELMO_BIND(Gizmos, INTERNAL_CALL_DrawWireSphere, &Gizmos_DrawWireSphere);
    VELMO_BIND(Gizmos, INTERNAL_CALL_DrawWireCube, &Gizmos_DrawWireCube);
    VELMO_BIND(Gizmos, INTERNAL_CALL_DrawIcon, &Gizmos_DrawIcon);
    VELMO_BIND(Gizmos, INTERNAL_set_color, &Gizmos_set_color);
    VELMO_BIND(Gizmos, INTERNAL_set_matrix, &Gizmos_set_matrix);
}
