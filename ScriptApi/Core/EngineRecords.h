#pragma once

// Values the engine reads or fills without any managed member: their layouts are what the engine methods use.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Physics/Physics.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// One input of Mesh.CombineMeshes: the mesh by instance identifier, its sub-mesh, its placement.
struct CombineInstance
{
    VELMO_MEMBERS(CombineInstance)
    VELMO_FIELDS(0, m_MeshInstanceID, m_SubMeshIndex, m_Transform)
    int32_t m_MeshInstanceID = 0;
    int32_t m_SubMeshIndex = 0;
    Matrix4x4 m_Transform;
};

// One contact of a collision, as seen from the receiving collider.
struct ContactPoint
{
    VELMO_MEMBERS(ContactPoint)
    VELMO_FIELDS(0, m_Point, m_Normal, m_ThisCollider, m_OtherCollider)
    VELMO_GETTERS(point, normal, thisCollider, otherCollider)
    Vector3 m_Point;
    Vector3 m_Normal;
    managed::Ref<Collider> m_ThisCollider;
    managed::Ref<Collider> m_OtherCollider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    managed::Ref<Collider> get_thisCollider() const { return m_ThisCollider; }
    managed::Ref<Collider> get_otherCollider() const { return m_OtherCollider; }
};

// One shape a character controller hit during a move; the engine creates and fills it.
class ControllerColliderHit : public managed::Object
{
    VELMO_MEMBERS(ControllerColliderHit)
    VELMO_FIELDS(0, m_Controller, m_Collider, m_Point, m_Normal, m_MoveDirection, m_MoveLength, m_Push)
    VELMO_GETTERS(controller, collider, point, normal, moveDirection, moveLength)

public:
    managed::Ref<Collider> m_Controller;  // the character controller
    managed::Ref<Collider> m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength = 0.0f;
    bool m_Push = false;

    managed::Ref<Collider> get_controller() const { return m_Controller; }
    managed::Ref<Collider> get_collider() const { return m_Collider; }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
};

} // namespace VelmoEngine
