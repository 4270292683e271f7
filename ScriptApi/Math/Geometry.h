#pragma once

// Bounds (an axis-aligned box: the layout of the engine's AABB), Plane, Ray and BoneWeight (four skinning
// influences of one vertex, the layout the mesh engine methods read and write). Arithmetic is in Geometry.cpp
// (double within an expression, float at each store or return); inline code here only copies.

#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct Bounds
{
    VELMO_MEMBERS(Bounds)
    VELMO_FIELDS(0, center, extents)
    VELMO_CONSTRUCTOR(const Vector3&, const Vector3&)
    VELMO_METHODS(get_center, get_extents, GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const Bounds&) const, bool(const managed::Ref<managed::Object>&) const)
    VELMO_METHODS(ToString)
    Vector3 center;
    Vector3 extents;  // half the size on each axis

    constexpr Bounds() = default;
    // extents = size * 0.5.
    Bounds(const Vector3& inCenter, const Vector3& size);

    Vector3 get_center() const { return center; }
    Vector3 get_extents() const { return extents; }

    int32_t GetHashCode() const;
    // Vector3.Equals of the centres, then of the extents (exact, NaN equal to NaN).
    bool Equals(const Bounds& other) const;
    // Object.Equals: false for null and anything but a boxed Bounds, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
    // "Center: (x, y, z), Extents: (x, y, z)".
    managed::Ref<managed::String> ToString() const;
};

struct Ray;

// The points p with Dot(normal, p) + distance = 0.
struct Plane
{
    VELMO_MEMBERS(Plane)
    VELMO_FIELDS(0, normal, distance)
    VELMO_CONSTRUCTOR(const Vector3&, const Vector3&)
    VELMO_METHODS(get_normal, get_distance, GetDistanceToPoint, GetSide, Raycast)
    Vector3 normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    // normal = the normalised inNormal; distance = -Dot(inNormal, inPoint) with inNormal itself, so for a
    // non-unit inNormal inPoint is not on the plane.
    Plane(const Vector3& inNormal, const Vector3& inPoint);

    Vector3 get_normal() const { return normal; }
    float get_distance() const { return distance; }
    // Signed: Dot(normal, p) + distance.
    float GetDistanceToPoint(const Vector3& p) const;
    // True on the side the normal points to.
    bool GetSide(const Vector3& p) const;
    // A ray parallel to the plane: false, enter 0. Else enter is the distance along the ray (negative when the
    // plane is behind the origin) and the result is enter > 0.
    bool Raycast(const Ray& ray, float& enter) const;
};

struct Ray
{
    VELMO_MEMBERS(Ray)
    VELMO_FIELDS(0, origin, direction)
    VELMO_CONSTRUCTOR(const Vector3&, const Vector3&)
    VELMO_METHODS(get_origin, get_direction, GetPoint, ToString)
    Vector3 origin;
    Vector3 direction;  // normalised (zero for a zero or tiny direction)

    constexpr Ray() = default;
    Ray(const Vector3& inOrigin, const Vector3& inDirection);

    Vector3 get_origin() const { return origin; }
    Vector3 get_direction() const { return direction; }
    // origin + direction * d.
    Vector3 GetPoint(float d) const;
    // "Origin: (x, y, z), Dir: (x, y, z)".
    managed::Ref<managed::String> ToString() const;
};

struct BoneWeight
{
    VELMO_MEMBERS(BoneWeight)
    VELMO_FIELDS(0, m_Weight0, m_Weight1, m_Weight2, m_Weight3, m_BoneIndex0, m_BoneIndex1, m_BoneIndex2,
        m_BoneIndex3)
    VELMO_GETTERS(weight0, weight1, weight2, weight3, boneIndex0, boneIndex1, boneIndex2, boneIndex3)
    VELMO_METHODS(GetHashCode)
    VELMO_OVERLOADS(Equals, bool(const BoneWeight&) const, bool(const managed::Ref<managed::Object>&) const)
    float m_Weight0 = 0.0f, m_Weight1 = 0.0f, m_Weight2 = 0.0f, m_Weight3 = 0.0f;
    int32_t m_BoneIndex0 = 0, m_BoneIndex1 = 0, m_BoneIndex2 = 0, m_BoneIndex3 = 0;

    float get_weight0() const { return m_Weight0; }
    float get_weight1() const { return m_Weight1; }
    float get_weight2() const { return m_Weight2; }
    float get_weight3() const { return m_Weight3; }
    int32_t get_boneIndex0() const { return m_BoneIndex0; }
    int32_t get_boneIndex1() const { return m_BoneIndex1; }
    int32_t get_boneIndex2() const { return m_BoneIndex2; }
    int32_t get_boneIndex3() const { return m_BoneIndex3; }

    int32_t GetHashCode() const;
    // The bone indices in order 0..3, then Vector4.Equals of the weights (NaN equal to NaN).
    bool Equals(const BoneWeight& other) const;
    // Object.Equals: false for null and anything but a boxed BoneWeight, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
};

} // namespace VelmoEngine
