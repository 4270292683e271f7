#pragma once

// What a script's OnCollisionEnter2D / Stay2D / Exit2D receives, seen from the receiving side: the other side's
// body and collider, the contact points and the relative velocity. The 2D physics bindings make and fill them.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

// One contact point: where, the normal pointing towards the receiver, the other side's collider and the
// receiver's own.
struct ContactPoint2D
{
    VELMO_MEMBERS(ContactPoint2D)
    VELMO_FIELDS(0, m_Point, m_Normal, m_Collider, m_OtherCollider)
    VELMO_GETTERS(point, normal, collider, otherCollider)
    Vector2 m_Point;
    Vector2 m_Normal;
    managed::Ref<Collider2D> m_Collider;
    managed::Ref<Collider2D> m_OtherCollider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    managed::Ref<Collider2D> get_collider() const { return m_Collider; }
    managed::Ref<Collider2D> get_otherCollider() const { return m_OtherCollider; }
};

class Collision2D : public managed::Object
{
    VELMO_MEMBERS(Collision2D)
    VELMO_FIELDS(0, m_Rigidbody, m_Collider, m_Contacts, m_RelativeVelocity)
    VELMO_GETTERS(rigidbody, collider, contacts, relativeVelocity, gameObject, transform)

public:
    managed::Ref<Rigidbody2D> m_Rigidbody;  // the other side's body, null on the shared static body
    managed::Ref<Collider2D> m_Collider;    // the other side's collider
    managed::Ref<managed::Array<ContactPoint2D>> m_Contacts;
    Vector2 m_RelativeVelocity;             // the other side's velocity relative to the receiver's

    managed::Ref<Rigidbody2D> get_rigidbody() const { return m_Rigidbody; }
    managed::Ref<Collider2D> get_collider() const { return m_Collider; }
    managed::Ref<managed::Array<ContactPoint2D>> get_contacts() const { return m_Contacts; }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
    // The other side's game object and transform: the body's when there is one, else the collider's.
    managed::Ref<GameObject> get_gameObject() const;
    managed::Ref<Transform> get_transform() const;
};

} // namespace VelmoEngine
