/*
 * Passes the 2D ray pick from scripts to the engine, answers which object a collision belongs to,
 * and registers the 2D physics classes with the managed image. The pick keeps no state here: the
 * engine writes hits straight into the caller's array. The collision getters work from the
 * references stored in the Collision2D itself.
 */
#include "ScriptApi/Physics/Physics2D.h"
#include "ScriptApi/Physics/Collision2D.h"
#include "ScriptApi/Physics/Physics2DCalls.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cstddef>

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

// References take 8 bytes in this layout, so the 16 bytes from m_Collider to the end hold it and
// one more reference's worth. Moving a field breaks the build here.
static_assert(offsetof(ContactPoint2D, m_Collider) == 16 && sizeof(ContactPoint2D) == 32);

int32_t Physics2D::GetRayIntersectionNonAlloc(const Ray& ray, Ref<managed::Array<RaycastHit2D>> results, float distance,
                                              int32_t layerMask)
{
    // The ray goes by address and the array as a bare object, with no null test on this side. The
    // default mask -5 is ~4: every bit set but bit 2.
    return ec::Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(&ray, results.Get(), distance, layerMask);
}

Ref<GameObject> Collision2D::get_gameObject() const
{
    // Both getters choose the side through CollisionSide, so the game object and the transform
    // come from the same component.
    Component* side = CollisionSide(m_Rigidbody, m_Collider);
    return side != nullptr ? side->get_gameObject() : nullptr;
}

Ref<Transform> Collision2D::get_transform() const
{
    Component* side = CollisionSide(m_Rigidbody, m_Collider);
    return side != nullptr ? side->get_transform() : nullptr;
}

// After DeclarePhysics (the parents) and DeclareRaycastHits.
void DeclarePhysics2D(managed::Image& image)
{
    using managed::ClassBuilder;
    using P = Physics2D;
    ClassBuilder<P>(image, kNs, "Physics2D", managed::kClassSealed).Members();
    // The classes down to WheelJoint2D add no members, so only their parent is given. Parents come
    // first: Joint2D, then AnchoredJoint2D, then the joints derived from it.
    ClassBuilder<PhysicsMaterial2D>(image, kNs, "PhysicsMaterial2D").Parent<Object>();
    ClassBuilder<BoxCollider2D>(image, kNs, "BoxCollider2D").Parent<Collider2D>();
    ClassBuilder<CircleCollider2D>(image, kNs, "CircleCollider2D").Parent<Collider2D>();
    ClassBuilder<EdgeCollider2D>(image, kNs, "EdgeCollider2D").Parent<Collider2D>();
    ClassBuilder<PolygonCollider2D>(image, kNs, "PolygonCollider2D").Parent<Collider2D>();
    ClassBuilder<Joint2D>(image, kNs, "Joint2D").Parent<Behaviour>();
    ClassBuilder<AnchoredJoint2D>(image, kNs, "AnchoredJoint2D").Parent<Joint2D>();
    ClassBuilder<SpringJoint2D>(image, kNs, "SpringJoint2D").Parent<AnchoredJoint2D>();
    ClassBuilder<DistanceJoint2D>(image, kNs, "DistanceJoint2D").Parent<AnchoredJoint2D>();
    ClassBuilder<HingeJoint2D>(image, kNs, "HingeJoint2D").Parent<AnchoredJoint2D>();
    ClassBuilder<SliderJoint2D>(image, kNs, "SliderJoint2D").Parent<AnchoredJoint2D>();
    ClassBuilder<WheelJoint2D>(image, kNs, "WheelJoint2D").Parent<AnchoredJoint2D>();

    // The record before the class whose array holds it (its references are traced through it).
    using C = ContactPoint2D;
    ClassBuilder<C>(image, kNs, "ContactPoint2D").Members();
    using K = Collision2D;
    ClassBuilder<K>(image, kNs, "Collision2D").Members();
}

} // namespace VelmoEngine
