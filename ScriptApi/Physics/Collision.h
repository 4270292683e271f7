#pragma once

// What a script's OnCollisionEnter / Stay / Exit receives, seen from the receiving side: the other side's body and
// collider, the contact points (ContactPoint, EngineRecords.h) and the relative velocity. The physics bindings make
// and fill it.

#include "ScriptApi/Core/EngineRecords.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class Collision : public managed::Object
{
    VELMO_MEMBERS(Collision)
    VELMO_FIELDS(0, m_Rigidbody, m_Collider, m_Contacts, m_RelativeVelocity)
    VELMO_GETTERS(rigidbody, collider, contacts, relativeVelocity, gameObject, transform)

public:
    managed::Ref<Rigidbody> m_Rigidbody;  // the other side's body, null for a static collider
    managed::Ref<Collider> m_Collider;    // the other side's collider
    managed::Ref<managed::Array<ContactPoint>> m_Contacts;
    Vector3 m_RelativeVelocity;           // the other side's velocity relative to the receiver's

    managed::Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
    managed::Ref<Collider> get_collider() const { return m_Collider; }
    managed::Ref<managed::Array<ContactPoint>> get_contacts() const { return m_Contacts; }
    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    // The other side's game object and transform: the body's when there is one, else the collider's.
    managed::Ref<GameObject> get_gameObject() const;
    managed::Ref<Transform> get_transform() const;
};

} // namespace VelmoEngine
