#pragma once

// RaycastHit and RaycastHit2D: what the physics engine methods fill in, read-only for scripts. The physics
// bindings write the records in place, the collider as its managed twin.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Physics/Physics.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct RaycastHit
{
    VELMO_MEMBERS(RaycastHit)
    VELMO_FIELDS(0, m_Point, m_Normal, m_FaceID, m_Distance, m_UV, m_Collider)
    VELMO_GETTERS(point, distance, collider, rigidbody, transform)
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID = 0;
    float m_Distance = 0.0f;
    Vector2 m_UV;  // barycentric coordinates of the hit within the face
    managed::Ref<Collider> m_Collider;

    Vector3 get_point() const { return m_Point; }
    float get_distance() const { return m_Distance; }
    managed::Ref<Collider> get_collider() const { return m_Collider; }
    // The collider's attached rigid body; null when the collider is null or destroyed.
    managed::Ref<Rigidbody> get_rigidbody() const;
    // The rigid body's transform, else the collider's, else null (destroyed objects count as null).
    managed::Ref<Transform> get_transform() const;
};

struct RaycastHit2D
{
    VELMO_MEMBERS(RaycastHit2D)
    VELMO_FIELDS(0, m_Centroid, m_Point, m_Normal, m_Distance, m_Fraction, m_Collider)
    VELMO_GETTERS(collider, rigidbody)
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance = 0.0f;
    float m_Fraction = 0.0f;
    managed::Ref<Collider2D> m_Collider;

    managed::Ref<Collider2D> get_collider() const { return m_Collider; }
    // The collider's attached rigid body; null when the collider is null or destroyed.
    managed::Ref<Rigidbody2D> get_rigidbody() const;
};

} // namespace VelmoEngine
