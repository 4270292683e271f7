/*
 * Computes quaternion products, comparison, hash and text locally and wraps the engine for the
 * conversions. Each wrapper passes addresses of its arguments and of a local value, which the
 * engine fills before it is returned. The Euler functions add a unit change around such a wrapper:
 * scripts see degrees, the engine calls take radians. Two notions of equality live side by side, a
 * tolerant one in op_Inequality and an exact one in Equals, and they can disagree.
 */
#include "ScriptApi/Math/Quaternion.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/FloatBits.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Value.h"

// Every expression widens its float operands to double; a float local, argument or return value rounds it.
namespace VelmoEngine {

namespace ec = EngineCall;
using D = double;
using detail::SameFloat;

namespace {
Vector3 ScaledVector(const Vector3& v, float f)
{
    return {static_cast<float>(D(v.x) * D(f)), static_cast<float>(D(v.y) * D(f)), static_cast<float>(D(v.z) * D(f))};
}
} // namespace

float Quaternion::Dot(const Quaternion& a, const Quaternion& b)
{
    return static_cast<float>(D(a.x) * D(b.x) + D(a.y) * D(b.y) + D(a.z) * D(b.z) + D(a.w) * D(b.w));
}

// The Hamilton product, which is not commutative: (1, 0, 0, 0) times (0, 1, 0, 0) gives z = 1, the
// reverse order z = -1. Used as a rotation, the result turns by r first, then by l.
Quaternion Quaternion::op_Multiply(const Quaternion& l, const Quaternion& r)
{
    return {static_cast<float>(D(l.w) * D(r.x) + D(l.x) * D(r.w) + D(l.y) * D(r.z) - D(l.z) * D(r.y)),
            static_cast<float>(D(l.w) * D(r.y) + D(l.y) * D(r.w) + D(l.z) * D(r.x) - D(l.x) * D(r.z)),
            static_cast<float>(D(l.w) * D(r.z) + D(l.z) * D(r.w) + D(l.x) * D(r.y) - D(l.y) * D(r.x)),
            static_cast<float>(D(l.w) * D(r.w) - D(l.x) * D(r.x) - D(l.y) * D(r.y) - D(l.z) * D(r.z))};
}

Vector3 Quaternion::op_Multiply(const Quaternion& q, const Vector3& p)
{
    // The twelve intermediates are float locals: each is rounded when kept.
    const float x2 = static_cast<float>(D(q.x) * 2.0), y2 = static_cast<float>(D(q.y) * 2.0),
                z2 = static_cast<float>(D(q.z) * 2.0);
    // Products of a component with a doubled one, the terms of the rotation matrix. Keeping them
    // in double instead would change the last bits of rotated points.
    const float xx = static_cast<float>(D(q.x) * D(x2)), yy = static_cast<float>(D(q.y) * D(y2)),
                zz = static_cast<float>(D(q.z) * D(z2)), xy = static_cast<float>(D(q.x) * D(y2)),
                xz = static_cast<float>(D(q.x) * D(z2)), yz = static_cast<float>(D(q.y) * D(z2)),
                wx = static_cast<float>(D(q.w) * D(x2)), wy = static_cast<float>(D(q.w) * D(y2)),
                wz = static_cast<float>(D(q.w) * D(z2));
    // The three rows of the rotation matrix times p. For a quarter turn about z, z and w are about
    // 0.7071, so zz and wz are about 1 and (1, 0, 0) becomes about (0, 1, 0).
    return {static_cast<float>((1.0 - (D(yy) + D(zz))) * D(p.x) + (D(xy) - D(wz)) * D(p.y) + (D(xz) + D(wy)) * D(p.z)),
            static_cast<float>((D(xy) + D(wz)) * D(p.x) + (1.0 - (D(xx) + D(zz))) * D(p.y) + (D(yz) - D(wx)) * D(p.z)),
            static_cast<float>((D(xz) - D(wy)) * D(p.x) + (D(yz) + D(wx)) * D(p.y) + (1.0 - (D(xx) + D(yy))) * D(p.z))};
}

bool Quaternion::op_Inequality(const Quaternion& lhs, const Quaternion& rhs)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, so
    // rotations less than about 0.16 degrees apart do not count as unequal. The sign matters: q
    // and -q turn alike, yet their dot product is -1 and they compare unequal. An all-zero
    // quaternion is even unequal to itself.
    return Dot(lhs, rhs) <= 0.99999899f;
}

Vector3 Quaternion::get_eulerAngles() const
{
    // The engine answers in radians; the factor turns each component into degrees.
    return ScaledVector(Internal_ToEulerRad(*this), 57.2957802f);
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    // Degrees become radians before the call: an x of 90 reaches the engine as about 1.5708.
    return Internal_FromEulerRad(ScaledVector(Vector3{x, y, z}, 0.0174532924f));
}

Quaternion Quaternion::Euler(const Vector3& euler)
{
    return Internal_FromEulerRad(ScaledVector(euler, 0.0174532924f));
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis)
{
    Quaternion value;
    // The angle goes on as given, without the conversion that Euler makes.
    ec::Quaternion_INTERNAL_CALL_AngleAxis(angle, &axis, &value);
    return value;
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to)
{
    Quaternion value;
    ec::Quaternion_INTERNAL_CALL_FromToRotation(&from, &to, &value);
    return value;
}

Quaternion Quaternion::LookRotation(const Vector3& forward)
{
    const Vector3 up{0.0f, 1.0f, 0.0f};
    Quaternion value;
    ec::Quaternion_INTERNAL_CALL_LookRotation(&forward, &up, &value);
    return value;
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t)
{
    Quaternion value;
    ec::Quaternion_INTERNAL_CALL_Lerp(&a, &b, t, &value);
    return value;
}

Quaternion Quaternion::Inverse(const Quaternion& q)
{
    Quaternion value;
    ec::Quaternion_INTERNAL_CALL_Inverse(&q, &value);
    return value;
}

Vector3 Quaternion::Internal_ToEulerRad(const Quaternion& q)
{
    Vector3 value;
    // Radians, unscaled; get_eulerAngles is the caller that converts to degrees.
    ec::Quaternion_INTERNAL_CALL_Internal_ToEulerRad(&q, &value);
    return value;
}

Quaternion Quaternion::Internal_FromEulerRad(const Vector3& euler)
{
    Quaternion value;
    ec::Quaternion_INTERNAL_CALL_Internal_FromEulerRad(&euler, &value);
    return value;
}

int32_t Quaternion::GetHashCode() const
{
    return detail::FourComponentHash(x, y, z, w);
}

bool Quaternion::Equals(const Quaternion& other) const
{
    // Exact, without the tolerance of op_Inequality: two nearly equal rotations can fail here
    // while op_Inequality also returns false.
    return SameFloat(x, other.x) && SameFloat(y, other.y) && SameFloat(z, other.z) && SameFloat(w, other.w);
}

bool Quaternion::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Quaternion::ToString() const
{
    using managed::Value;
    const Value components[4] = {Value::Float(x), Value::Float(y), Value::Float(z), Value::Float(w)};
    return managed::Format(detail::Str(kFourComponentFormat).Get(), components);
}

// Record classes take fields and static members the builder can declare; the rest is C++ only.
void DeclareQuaternion(managed::Image& image)
{
    using Q = Quaternion;
    managed::ClassBuilder<Q>(image, kNs, "Quaternion").Members();
}

} // namespace VelmoEngine
