/*
 * Forwards gizmo drawing, and the colour and matrix that gizmos use, from scripts to the engine.
 * Structs go by the address of a by-value parameter, so those pointers are good only until the
 * call returns.
 */
#include "ScriptApi/Rendering/Gizmos.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/GizmosCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

void Gizmos::DrawLine(Vector3 from, Vector3 to) { ec::Gizmos_INTERNAL_CALL_DrawLine(&from, &to); }
void Gizmos::DrawWireSphere(Vector3 center, float radius) { ec::Gizmos_INTERNAL_CALL_DrawWireSphere(&center, radius); }
void Gizmos::DrawWireCube(Vector3 center, Vector3 size) { ec::Gizmos_INTERNAL_CALL_DrawWireCube(&center, &size); }

void Gizmos::DrawIcon(Vector3 center, Ref<managed::String> name)
{
    // The last argument is allowScaling. It is fixed to true, so scripts cannot ask for an icon of
    // constant size.
    ec::Gizmos_INTERNAL_CALL_DrawIcon(&center, name.Get(), true);
}

void Gizmos::set_color(Color value) { ec::Gizmos_INTERNAL_set_color(&value); }
void Gizmos::set_matrix(Matrix4x4 value) { ec::Gizmos_INTERNAL_set_matrix(&value); }

void DeclareGizmos(managed::Image& image)
{
    using G = Gizmos;
    managed::ClassBuilder<G>(image, kNs, "Gizmos", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
