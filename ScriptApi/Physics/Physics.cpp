/*
 * Connects the physics script classes to the engine and registers them with the managed image.
 * Vectors, rays and hit records cross as pointers to the API's own records, and results come back
 * through locals or the caller's references. The ray cast overloads fill in defaults or unpack a
 * ray until one full form makes the engine call. Registration has two steps: DeclarePhysics for
 * the component classes, then DeclarePhysicsWorld for Physics and Collision.
 */
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/Collision.h"
#include "ScriptApi/Physics/PhysicsCalls.h"
#include "ScriptApi/Physics/RaycastHit.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cstddef>

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;
using HitArray = Ref<managed::Array<RaycastHit>>;

// Pins the record's layout at build time: 24 bytes ahead of m_ThisCollider and 16 from there to
// the end, 40 in all. Reordering or resizing a field stops the build here.
static_assert(offsetof(ContactPoint, m_ThisCollider) == 24 && sizeof(ContactPoint) == 40);

void Rigidbody::set_isKinematic(bool value) { ec::Rigidbody_set_isKinematic(this, value); }
void Rigidbody::set_detectCollisions(bool value) { ec::Rigidbody_set_detectCollisions(this, value); }
// Position and rotation are passed as addresses of the by-value parameters, so the pointers hold
// only for the duration of the call.
void Rigidbody::MovePosition(Vector3 position) { ec::Rigidbody_INTERNAL_CALL_MovePosition(this, &position); }
void Rigidbody::MoveRotation(Quaternion rotation) { ec::Rigidbody_INTERNAL_CALL_MoveRotation(this, &rotation); }

Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    // The engine call's result carries no script class of its own, so it is cast to the class the
    // getter promises.
    return Cast<Rigidbody>(ec::Collider_get_attachedRigidbody(this));
}

bool Collider::get_enabled() { return ec::Collider_get_enabled(this); }
void Collider::set_enabled(bool value) { ec::Collider_set_enabled(this, value); }
bool Collider::get_isTrigger() { return ec::Collider_get_isTrigger(this); }
void Collider::set_isTrigger(bool value) { ec::Collider_set_isTrigger(this, value); }

Bounds Collider::get_bounds()
{
    // The engine writes the bounds into this local, which is then returned by value; the caller's
    // copy does not follow the collider afterwards.
    Bounds value;
    ec::Collider_INTERNAL_get_bounds(this, &value);
    return value;
}

bool Collider::Internal_Raycast(Collider* collider, const Ray& ray, RaycastHit& hitInfo, float distance)
{
    return ec::Collider_INTERNAL_CALL_Internal_Raycast(collider, &ray, &hitInfo, distance);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hitInfo, float distance)
{
    // Passing this as the collider is what limits the test to a single shape, so no layer mask is
    // needed, unlike in Physics::Raycast.
    return Internal_Raycast(this, ray, hitInfo, distance);
}

Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    return Cast<Rigidbody2D>(ec::Collider2D_get_attachedRigidbody(this));
}

Vector3 BoxCollider::get_center()
{
    Vector3 value;
    ec::BoxCollider_INTERNAL_get_center(this, &value);
    return value;
}

void BoxCollider::set_center(Vector3 value) { ec::BoxCollider_INTERNAL_set_center(this, &value); }

Vector3 BoxCollider::get_size()
{
    Vector3 value;
    ec::BoxCollider_INTERNAL_get_size(this, &value);
    return value;
}

// The argument order must match the engine call's: the two flags first, then size ahead of center.
// The last two share a type, so swapping them would still compile.
void BoxCollider::GetFlagsAndShape(bool& isTrigger, bool& enabled, Vector3& size, Vector3& center)
{
    ec::BoxCollider_INTERNAL_GetFlagsAndShape(this, &isTrigger, &enabled, &size, &center);
}

void BoxCollider::set_size(Vector3 value) { ec::BoxCollider_INTERNAL_set_size(this, &value); }

Vector3 Physics::get_gravity()
{
    Vector3 value;
    ec::Physics_INTERNAL_get_gravity(&value);
    return value;
}

bool Physics::Internal_Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float distance,
                               int32_t layerMask)
{
    return ec::Physics_INTERNAL_CALL_Internal_Raycast(&origin, &direction, &hitInfo, distance, layerMask);
}

// The Raycast overloads all end here, and hitInfo is handed on by reference down to the engine
// call.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float distance,
                      int32_t layerMask)
{
    return Internal_Raycast(origin, direction, hitInfo, distance, layerMask);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hitInfo)
{
    // The mask -5 has every bit set except bit 2 (value 4), so a ray given alone reaches any
    // distance on every layer but layer 2.
    return Raycast(ray, hitInfo, kInfinity, kDefaultRaycastLayers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    // Origin and direction are passed on as they stand in the ray; nothing is normalized or scaled
    // here.
    return Raycast(ray.origin, ray.direction, hitInfo, distance, layerMask);
}

HitArray Physics::RaycastAll(const Ray& ray, float distance, int32_t layerMask)
{
    return RaycastAll(ray.origin, ray.direction, distance, layerMask);
}

HitArray Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float distance, int32_t layerMask)
{
    // The engine builds the hit array itself and the cast gives it its element type; the other two
    // RaycastAll forms arrive here.
    return Cast<managed::Array<RaycastHit>>(ec::Physics_INTERNAL_CALL_RaycastAll(&origin, &direction, distance, layerMask));
}

HitArray Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float distance)
{
    // Only the mask is filled in, with the same default as the short Raycast; the distance stays
    // the caller's.
    return RaycastAll(origin, direction, distance, kDefaultRaycastLayers);
}

Ref<GameObject> Collision::get_gameObject() const
{
    // The body is preferred over the collider, so when a collider on a child object belongs to a
    // body on its parent, the answer is the parent's game object.
    Component* side = CollisionSide(m_Rigidbody, m_Collider);
    return side != nullptr ? side->get_gameObject() : nullptr;
}

Ref<Transform> Collision::get_transform() const
{
    // The side is chosen by the same helper as in get_gameObject, so both getters describe the
    // same object.
    Component* side = CollisionSide(m_Rigidbody, m_Collider);
    return side != nullptr ? side->get_transform() : nullptr;
}

void DeclarePhysics(managed::Image& image)
{
    using managed::ClassBuilder;
    using R = Rigidbody;
    // Each base from this module is declared ahead of the classes that name it as parent, such as
    // Collider before BoxCollider. Members() is called only for classes that carry member lists;
    // the others add just a name and a parent.
    ClassBuilder<R>(image, kNs, "Rigidbody").Parent<Component>().Members();
    ClassBuilder<Rigidbody2D>(image, kNs, "Rigidbody2D").Parent<Component>();
    using C = Collider;
    ClassBuilder<C>(image, kNs, "Collider").Parent<Component>().Members();
    ClassBuilder<Collider2D>(image, kNs, "Collider2D").Parent<Behaviour>().Members();
    ClassBuilder<BoxCollider>(image, kNs, "BoxCollider").Parent<Collider>().Members();
    ClassBuilder<SphereCollider>(image, kNs, "SphereCollider").Parent<Collider>();
    ClassBuilder<CapsuleCollider>(image, kNs, "CapsuleCollider").Parent<Collider>();
    ClassBuilder<MeshCollider>(image, kNs, "MeshCollider").Parent<Collider>();
    ClassBuilder<WheelCollider>(image, kNs, "WheelCollider").Parent<Collider>();
    ClassBuilder<RaycastCollider>(image, kNs, "RaycastCollider").Parent<Collider>();
    ClassBuilder<CharacterController>(image, kNs, "CharacterController").Parent<Collider>();
    ClassBuilder<ConstantForce>(image, kNs, "ConstantForce").Parent<Behaviour>();
    // Joint comes first because the five joint kinds below name it as their parent.
    ClassBuilder<Joint>(image, kNs, "Joint").Parent<Component>();
    ClassBuilder<HingeJoint>(image, kNs, "HingeJoint").Parent<Joint>();
    ClassBuilder<FixedJoint>(image, kNs, "FixedJoint").Parent<Joint>();
    ClassBuilder<SpringJoint>(image, kNs, "SpringJoint").Parent<Joint>();
    ClassBuilder<CharacterJoint>(image, kNs, "CharacterJoint").Parent<Joint>();
    ClassBuilder<ConfigurableJoint>(image, kNs, "ConfigurableJoint").Parent<Joint>();
    // Cloth is likewise the parent of the two cloth classes that follow.
    ClassBuilder<Cloth>(image, kNs, "Cloth").Parent<Behaviour>();
    ClassBuilder<InteractiveCloth>(image, kNs, "InteractiveCloth").Parent<Cloth>();
    ClassBuilder<SkinnedCloth>(image, kNs, "SkinnedCloth").Parent<Cloth>();
    // The material derives from Object directly and not from Component, so it has no game object
    // or transform.
    ClassBuilder<PhysicMaterial>(image, kNs, "PhysicMaterial").Parent<Object>();
}

// After DeclarePhysics, DeclareRaycastHits and the engine records (ContactPoint).
void DeclarePhysicsWorld(managed::Image& image)
{
    using managed::ClassBuilder;
    using P = Physics;
    // Physics gets no parent here, since its script members are static and it is no component.
    ClassBuilder<P>(image, kNs, "Physics", managed::kClassSealed).Members();
    using K = Collision;
    ClassBuilder<K>(image, kNs, "Collision").Members();
}

} // namespace VelmoEngine
