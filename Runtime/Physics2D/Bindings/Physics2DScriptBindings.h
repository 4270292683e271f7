#pragma once
// The 2D physics module's script side: the internal calls
// "VelmoEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc" and
// "VelmoEngine.Collider2D::get_attachedRigidbody", and the message argument
// converter that turns a 2D collision report into the receiver's managed
// Collision2D. Main thread.
#include "Platform/Managed/Object.h"

struct Collision2DReport;
namespace VelmoEngine
{
class Collision2D;
}

// The module's start hook (the program puts it in the module table): registers
// the two calls and the 2D collision's converter. After the scripting runtime
// has started; a second call changes nothing.
void RegisterPhysics2DScriptBindings();

// The report seen from its receiving side (the report's side byte: 1 for side
// A, which gets the other side B and the normal and relative velocity
// negated; 0 for side B, which gets A and the stored values): the other body
// and collider as twins, the relative velocity and one contact point per
// manifold point. Null when no managed object can be made.
managed::Ref<VelmoEngine::Collision2D> ConvertCollision2DToScript(const Collision2DReport& report);
