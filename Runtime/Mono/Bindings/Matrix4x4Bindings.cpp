// "VelmoEngine.Matrix4x4::..." bindings. The API's matrix is the engine's (asserted below), written in place.
#include <cstddef>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Math/Matrix4x4Calls.h"
#include "ScriptApi/Math/MathTypes.h"

// Lets scripts build a translate-rotate-scale matrix by having the engine's SetTRS write straight
// into the caller's managed record. No copy is made, so both matrix types must agree on size and
// element order, and the build stops here if they drift apart. The offsets pin a column-by-column
// layout: m10 directly follows m00, m01 opens the second column at float 4, and m33 is float 15.
static_assert(sizeof(VelmoEngine::Matrix4x4) == sizeof(Matrix4x4f) && offsetof(Matrix4x4f, m_Data) == 0 &&
              offsetof(VelmoEngine::Matrix4x4, m00) == 0 && offsetof(VelmoEngine::Matrix4x4, m10) == sizeof(float) &&
              offsetof(VelmoEngine::Matrix4x4, m01) == 4 * sizeof(float) &&
              offsetof(VelmoEngine::Matrix4x4, m33) == 15 * sizeof(float));

namespace
{
// Translation, rotation, scale (applied scale first).
void Matrix4x4_TRS(const VelmoEngine::Vector3* pos, const VelmoEngine::Quaternion* q, const VelmoEngine::Vector3* s,
                   VelmoEngine::Matrix4x4* value)
{
    // The three inputs are reinterpreted as well; the asserts in QuaternionBindings.cpp cover
    // their layouts.
    reinterpret_cast<Matrix4x4f*>(value)->SetTRS(*reinterpret_cast<const Vector3f*>(pos),
                                                 *reinterpret_cast<const Quaternionf*>(q),
                                                 *reinterpret_cast<const Vector3f*>(s));
}
} // namespace

// The bound name carries the INTERNAL_CALL_ prefix that the function's own name lacks.
void RegisterMatrix4x4Bindings()
{
    VELMO_BIND(Matrix4x4, INTERNAL_CALL_TRS, &Matrix4x4_TRS);
}
