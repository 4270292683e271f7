// "VelmoEngine.Quaternion::..." bindings: the rotations scripts ask for, computed here so that every engine caller
// gets the same results. The API's records are the engine's (asserted below) and are used in place.
#include <cstddef>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Math/MathTypes.h"

// Answers script rotation calls by viewing the managed records as engine quaternions and vectors,
// computing with the engine's math and writing the result through the last pointer. In and Out do
// that viewing, so the sizes and offsets asserted here must hold, or components would be mixed up
// without any error. The calls share no state and may come in any order.
static_assert(sizeof(VelmoEngine::Quaternion) == sizeof(Quaternionf) &&
              offsetof(VelmoEngine::Quaternion, x) == offsetof(Quaternionf, x) &&
              offsetof(VelmoEngine::Quaternion, y) == offsetof(Quaternionf, y) &&
              offsetof(VelmoEngine::Quaternion, z) == offsetof(Quaternionf, z) &&
              offsetof(VelmoEngine::Quaternion, w) == offsetof(Quaternionf, w));
// Axes, directions and Euler angles cross the same way, and Internal_ToEulerRad also writes one
// back.
static_assert(sizeof(VelmoEngine::Vector3) == sizeof(Vector3f) && offsetof(VelmoEngine::Vector3, x) == offsetof(Vector3f, x) &&
              offsetof(VelmoEngine::Vector3, y) == offsetof(Vector3f, y) &&
              offsetof(VelmoEngine::Vector3, z) == offsetof(Vector3f, z));

namespace
{
using ApiQuaternion = VelmoEngine::Quaternion;
using ApiVector3 = VelmoEngine::Vector3;

// Gives a view of the caller's record, not a copy; the pointer must not be null.
const Vector3f& In(const ApiVector3* v) { return *reinterpret_cast<const Vector3f*>(v); }
const Quaternionf& In(const ApiQuaternion* q) { return *reinterpret_cast<const Quaternionf*>(q); }
// The functions below assign through this once, at the end, with a finished value.
Quaternionf& Out(ApiQuaternion* q) { return *reinterpret_cast<Quaternionf*>(q); }
Vector3f& Out(ApiVector3* v) { return *reinterpret_cast<Vector3f*>(v); }

// Degrees; an axis no longer than 1e-6 gives the identity.
void Quaternion_AngleAxis(float angle, const ApiVector3* axis, ApiQuaternion* value)
{
    const Vector3f& a = In(axis);
    const float length = Magnitude(a);
    if (length > 9.99999997e-07f)
    {
        // Converts degrees to radians and halves them. For 90 degrees: 0.25 of a turn, 1.5708
        // radians, half 0.7854, so sine and cosine are both 0.7071. Axis (0, 2, 0) becomes (0, 1,
        // 0) and the result is (0, 0.7071, 0, 0.7071).
        const float half = angle / 360.0f * (2.0f * 3.1415927f) * 0.5f;
        const Vector3f unit = a / length;
        const float s = std::sin(half);
        Out(value) = Quaternionf(unit.x * s, unit.y * s, unit.z * s, std::cos(half));
    }
    else
        Out(value) = Quaternionf::identity();
}

// The inputs are handed over as they come, without being normalised here.
void Quaternion_FromToRotation(const ApiVector3* from, const ApiVector3* to, ApiQuaternion* value)
{
    Out(value) = FromToRotation(In(from), In(to));
}

// The look rotation when forward and up allow one; else z turned onto forward; a zero forward is logged.
void Quaternion_LookRotation(const ApiVector3* forward, const ApiVector3* upwards, ApiQuaternion* value)
{
    Quaternionf q = Quaternionf::identity();
    if (!LookRotation(In(forward), In(upwards), &q))
    {
        const float length = Magnitude(In(forward));
        // The length test guards the division. At or below epsilon only the message is logged, and
        // q is written as it stands.
        if (length > Vector3f::epsilon)
            q = FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), In(forward) / length);
        else
            LogString("Look rotation viewing vector is zero");
    }
    Out(value) = q;
}

// t clamped; the shorter arc; normalised.
void Quaternion_Lerp(const ApiQuaternion* from, const ApiQuaternion* to, float t, ApiQuaternion* value)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Quaternionf& a = In(from);
    // A copy, because it may be negated below and the caller's record must stay as it was.
    Quaternionf b = In(to);
    // q and -q are the same rotation, and a negative dot product means the blend would take the
    // long way round. If to equals -from, the dot is -1 for unit input; without the flip, t = 0.5
    // would give a zero quaternion that cannot be normalised.
    if (Dot(b, a) < 0.0f)
        b = -b;
    Out(value) = Normalize(a + (b - a) * t);
}

// Not normalised: the conjugate.
void Quaternion_Inverse(const ApiQuaternion* q, ApiQuaternion* value)
{
    // Equals the true inverse only for unit length: a quaternion of length 2 gives a result of
    // length 2, not 0.5.
    Out(value) = Conjugate(In(q));
}

void Quaternion_Internal_ToEulerRad(const ApiQuaternion* q, ApiVector3* value)
{
    const float length = Magnitude(In(q));
    // Scaled to unit length before conversion. An all-zero quaternion, as a default-initialised
    // record holds, would divide by zero and is read as the identity.
    const Quaternionf unit = length < Vector3f::epsilon ? Quaternionf::identity() : In(q) / length;
    Vector3f euler;
    QuaternionToEuler(unit, euler);
    Out(value) = euler;
}

// Unlike AngleAxis, no conversion from degrees takes place here; the angles are passed on as
// given.
void Quaternion_Internal_FromEulerRad(const ApiVector3* euler, ApiQuaternion* value)
{
    Out(value) = EulerToQuaternion(In(euler));
}
} // namespace

// Function names here drop the INTERNAL_CALL_ prefix that the bound names carry.
void RegisterQuaternionBindings()
{
    VELMO_BIND(Quaternion, INTERNAL_CALL_AngleAxis, &Quaternion_AngleAxis);
    VELMO_BIND(Quaternion, INTERNAL_CALL_FromToRotation, &Quaternion_FromToRotation);
    VELMO_BIND(Quaternion, INTERNAL_CALL_LookRotation, &Quaternion_LookRotation);
    VELMO_BIND(Quaternion, INTERNAL_CALL_Lerp, &Quaternion_Lerp);
    VELMO_BIND(Quaternion, INTERNAL_CALL_Inverse, &Quaternion_Inverse);
    VELMO_BIND(Quaternion, INTERNAL_CALL_Internal_ToEulerRad, &Quaternion_Internal_ToEulerRad);
    VELMO_BIND(Quaternion, INTERNAL_CALL_Internal_FromEulerRad, &Quaternion_Internal_FromEulerRad);
}
