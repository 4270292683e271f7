/*
 * Implements boxes, planes, rays and skinning weights on top of the vector types and Mathf's
 * tolerance. The constructors set up what the queries build on: Bounds keeps half sizes, while
 * Plane and Ray keep normalised vectors, which lets Plane::Raycast report a distance that
 * Ray::GetPoint accepts. Boxed comparisons forward to the typed Equals, and DeclareGeometry
 * registers the four classes.
 */
#include "ScriptApi/Math/Geometry.h"

#include "ScriptApi/Core/SmallClasses.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/FloatBits.h"
#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Value.h"

// Every expression widens its float operands to double; a float local, argument or return value rounds it.

namespace VelmoEngine {

using D = double;

namespace {
using managed::Value;
using detail::FloatHash;
using detail::ShiftLeft;

} // namespace

// Bounds

Bounds::Bounds(const Vector3& inCenter, const Vector3& size) : center(inCenter), extents(Vector3::op_Multiply(size, 0.5f))
{
}

int32_t Bounds::GetHashCode() const
{
    // The shift keeps equal halves from cancelling: with centre and extents both (1, 1, 1), a
    // plain XOR would give 0.
    return center.GetHashCode() ^ ShiftLeft(extents.GetHashCode(), 2);
}

bool Bounds::Equals(const Bounds& other) const
{
    return center.Equals(other.center) && extents.Equals(other.extents);
}

bool Bounds::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Bounds::ToString() const
{
    // The vectors are turned into strings first, so their number format is Vector3's own.
    return VelmoString::Format("Center: {0}, Extents: {1}",
                               {Value::FromObject(center.ToString()), Value::FromObject(extents.ToString())});
}

// Plane

Plane::Plane(const Vector3& inNormal, const Vector3& inPoint)
    : normal(Vector3::Normalize(inNormal)), distance(-Vector3::Dot(inNormal, inPoint))
{
}

float Plane::GetDistanceToPoint(const Vector3& p) const
{
    return static_cast<float>(D(Vector3::Dot(normal, p)) + D(distance));
}

bool Plane::GetSide(const Vector3& p) const
{
    // Tests the sum in double, without the rounding of GetDistanceToPoint; a point exactly on the
    // plane gives 0 and so false.
    return D(Vector3::Dot(normal, p)) + D(distance) > 0.0;
}

bool Plane::Raycast(const Ray& ray, float& enter) const
{
    // For normal (0, 1, 0), distance 0, origin (0, 10, 0) and direction (0, -1, 0), a is -1 and
    // num is -10, so enter becomes 10 and the result is true.
    const float a = Vector3::Dot(ray.direction, normal);
    const float num = static_cast<float>(-D(Vector3::Dot(ray.origin, normal)) - D(distance));
    // Guards the division below. Against zero the relative tolerance is always smaller than a
    // itself, so only Approximately's fixed floor decides what counts as parallel.
    if (Mathf::Approximately(a, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    enter = static_cast<float>(D(num) / D(a));
    return enter > 0.0f;
}

// Ray

Ray::Ray(const Vector3& inOrigin, const Vector3& inDirection) : origin(inOrigin), direction(inDirection.get_normalized())
{
}

Vector3 Ray::GetPoint(float d) const
{
    // d is not limited; a negative one gives a point behind the origin.
    return Vector3::op_Addition(origin, Vector3::op_Multiply(direction, d));
}

managed::Ref<managed::String> Ray::ToString() const
{
    return VelmoString::Format("Origin: {0}, Dir: {1}",
                               {Value::FromObject(origin.ToString()), Value::FromObject(direction.ToString())});
}

// BoneWeight

int32_t BoneWeight::GetHashCode() const
{
    // Each slot has its own shift, so equal indices or weights in different slots do not simply
    // cancel out. The right shifts work on signed values and copy the sign bit.
    return m_BoneIndex0 ^ ShiftLeft(m_BoneIndex1, 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
           ShiftLeft(FloatHash(m_Weight0), 5) ^ ShiftLeft(FloatHash(m_Weight1), 4) ^ (FloatHash(m_Weight2) >> 4) ^
           (FloatHash(m_Weight3) >> 3);
}

bool BoneWeight::Equals(const BoneWeight& other) const
{
    // Slots are compared by position, so the same influences in another order are unequal.
    return m_BoneIndex0 == other.m_BoneIndex0 && m_BoneIndex1 == other.m_BoneIndex1 &&
           m_BoneIndex2 == other.m_BoneIndex2 && m_BoneIndex3 == other.m_BoneIndex3 &&
           Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3)
               .Equals(Vector4(other.m_Weight0, other.m_Weight1, other.m_Weight2, other.m_Weight3));
}

bool BoneWeight::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

void DeclareGeometry(managed::Image& image)
{
    using managed::ClassBuilder;
    // The getters of fields are methods, not properties: a property may not share its field's name.
    using B = Bounds;
    ClassBuilder<B>(image, kNs, "Bounds").Members();
    ClassBuilder<Plane>(image, kNs, "Plane").Members();
    ClassBuilder<Ray>(image, kNs, "Ray").Members();
    using W = BoneWeight;
    ClassBuilder<W>(image, kNs, "BoneWeight").Members();
}

} // namespace VelmoEngine
