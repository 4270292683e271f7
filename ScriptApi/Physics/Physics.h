#pragma once

// The physics component handles and the 3D physics world for scripts: the static Physics (gravity and ray casts),
// Rigidbody, Collider and BoxCollider with their engine calls (rows: PhysicsCalls.h, bound by the physics module),
// and a managed class per other 3D engine class, so that each native object gets a twin of its own class.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <limits>

namespace VelmoEngine {

struct RaycastHit;

class Rigidbody : public Component
{
    VELMO_MEMBERS(Rigidbody)
    VELMO_SETTERS(isKinematic, detectCollisions)
    VELMO_METHODS(MovePosition, MoveRotation)

public:
    void set_isKinematic(bool value);
    void set_detectCollisions(bool value);
    // Moves the body to position / rotation during the next physics step.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};

class Rigidbody2D : public Component
{
};

class Collider : public Component
{
    VELMO_MEMBERS(Collider)
    VELMO_GETTERS(attachedRigidbody)
    VELMO_PROPERTIES(enabled, isTrigger)
    VELMO_GETTERS(bounds)
    VELMO_METHODS(Raycast, Internal_Raycast)

public:
    // The rigid body the collider moves with, or null.
    managed::Ref<Rigidbody> get_attachedRigidbody();
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isTrigger();
    void set_isTrigger(bool value);
    // The world bounds of the collider's shape.
    Bounds get_bounds();
    // This collider alone; on a hit, hitInfo's collider is this very object.
    bool Raycast(const Ray& ray, RaycastHit& hitInfo, float distance);
    // What Raycast calls (declared for scripts as a private helper).
    static bool Internal_Raycast(Collider* collider, const Ray& ray, RaycastHit& hitInfo, float distance);
};

class Collider2D : public Behaviour
{
    VELMO_MEMBERS(Collider2D)
    VELMO_GETTERS(attachedRigidbody)

public:
    managed::Ref<Rigidbody2D> get_attachedRigidbody();
};

class BoxCollider : public Collider
{
    VELMO_MEMBERS(BoxCollider)
    VELMO_PROPERTIES(center, size)

public:
    Vector3 get_center();
    void set_center(Vector3 value);
    Vector3 get_size();
    void set_size(Vector3 value);
    // isTrigger, enabled, size and center in one engine call, as the four getters answer them; a destroyed box
    // raises as get_isTrigger does.
    void GetFlagsAndShape(bool& isTrigger, bool& enabled, Vector3& size, Vector3& center);
};

class Physics : public managed::Object
{
    VELMO_MEMBERS(Physics)
    VELMO_OVERLOADS(Raycast, bool(const Vector3&, const Vector3&, RaycastHit&, float, int32_t),
        bool(const Ray&, RaycastHit&), bool(const Ray&, RaycastHit&, float, int32_t))
    VELMO_OVERLOADS(RaycastAll, managed::Ref<managed::Array<RaycastHit>>(const Ray&, float, int32_t),
        managed::Ref<managed::Array<RaycastHit>>(const Vector3&, const Vector3&, float, int32_t),
        managed::Ref<managed::Array<RaycastHit>>(const Vector3&, const Vector3&, float))
    VELMO_METHODS(Internal_Raycast)
    VELMO_GETTERS(gravity)

public:
    static constexpr int32_t kDefaultRaycastLayers = -5;  // all layers but layer 2
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static Vector3 get_gravity();

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float distance,
                        int32_t layerMask);
    static bool Raycast(const Ray& ray, RaycastHit& hitInfo);
    static bool Raycast(const Ray& ray, RaycastHit& hitInfo, float distance, int32_t layerMask);
    // Every hit, in the engine's order (not sorted by distance).
    static managed::Ref<managed::Array<RaycastHit>> RaycastAll(const Ray& ray, float distance, int32_t layerMask);
    static managed::Ref<managed::Array<RaycastHit>> RaycastAll(const Vector3& origin, const Vector3& direction,
                                                               float distance, int32_t layerMask);
    static managed::Ref<managed::Array<RaycastHit>> RaycastAll(const Vector3& origin, const Vector3& direction,
                                                               float distance);
    // What Raycast calls (declared for scripts as a private helper).
    static bool Internal_Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float distance,
                                 int32_t layerMask);
};

class SphereCollider : public Collider
{
};

class CapsuleCollider : public Collider
{
};

class MeshCollider : public Collider
{
};

class WheelCollider : public Collider
{
};

class RaycastCollider : public Collider
{
};

class CharacterController : public Collider
{
};

class ConstantForce : public Behaviour
{
};

class Joint : public Component
{
};

class HingeJoint : public Joint
{
};

class FixedJoint : public Joint
{
};

class SpringJoint : public Joint
{
};

class CharacterJoint : public Joint
{
};

class ConfigurableJoint : public Joint
{
};

class Cloth : public Behaviour
{
};

class InteractiveCloth : public Cloth
{
};

class SkinnedCloth : public Cloth
{
};

class PhysicMaterial : public Object
{
};

// The component a collision (3D or 2D) names its game object and transform
// by: the other side's body when it has one, else its collider; null when
// both are gone.
template <class Body, class OtherCollider>
Component* CollisionSide(const managed::Ref<Body>& body, const managed::Ref<OtherCollider>& collider)
{
    if (Object::op_Inequality(body.Get(), nullptr))
        return body.Get();
    return Object::op_Inequality(collider.Get(), nullptr) ? collider.Get() : nullptr;
}

} // namespace VelmoEngine
