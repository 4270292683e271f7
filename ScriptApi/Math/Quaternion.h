#pragma once

// Quaternion: the rotation value of scripts. Products, the dot product, inequality, hashing, equality and text are
// computed here (double within an expression, float at each store and return); every conversion that needs
// trigonometry is an engine call (QuaternionCalls.h), so other engine callers get the same results.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Vector.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct Quaternion
{
    VELMO_MEMBERS(Quaternion)
    VELMO_FIELDS(managed::kFieldPublic, x, y, z, w)
    VELMO_CONSTRUCTOR(float, float, float, float)
    VELMO_GETTERS(identity)
    VELMO_METHODS(Dot)
    VELMO_OVERLOADS(op_Multiply, Quaternion(const Quaternion&, const Quaternion&),
        Vector3(const Quaternion&, const Vector3&))
    VELMO_METHODS(op_Inequality)
    VELMO_GETTERS(eulerAngles)
    VELMO_OVERLOADS(Euler, Quaternion(float, float, float), Quaternion(const Vector3&))
    VELMO_METHODS(AngleAxis, FromToRotation, LookRotation, Lerp, Inverse, Internal_ToEulerRad, Internal_FromEulerRad,
        GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Quaternion&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_METHODS(ToString)
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;  // the default value is not the identity

    static Quaternion get_identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static float Dot(const Quaternion& a, const Quaternion& b);
    static Quaternion op_Multiply(const Quaternion& lhs, const Quaternion& rhs);
    // Not normalised first: a non-unit quaternion also scales and shears.
    static Vector3 op_Multiply(const Quaternion& q, const Vector3& point);
    // True when the dot product is at most 0.99999899; false above it or for NaN. There is no ==.
    static bool op_Inequality(const Quaternion& lhs, const Quaternion& rhs);

    // Degrees.
    Vector3 get_eulerAngles() const;
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& euler);

    static Quaternion AngleAxis(float angle, const Vector3& axis);
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Up is always (0, 1, 0).
    static Quaternion LookRotation(const Vector3& forward);
    // t is clamped by the engine.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Inverse(const Quaternion& q);
    static Vector3 Internal_ToEulerRad(const Quaternion& q);
    static Quaternion Internal_FromEulerRad(const Vector3& euler);

    int32_t GetHashCode() const;
    // Component by component, NaN equal to NaN.
    bool Equals(const Quaternion& other) const;
    // Object.Equals: false for null and anything but a boxed Quaternion, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    managed::Ref<managed::String> ToString() const;
};

} // namespace VelmoEngine
