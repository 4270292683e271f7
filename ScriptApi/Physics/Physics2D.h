#pragma once

// The 2D physics world for scripts: the static Physics2D (the camera-ray pick into the 2D world) and a managed
// class per 2D engine class, so that each native object gets a twin of its own class. Rigidbody2D and Collider2D
// are in Physics.h.

#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <limits>

namespace VelmoEngine {

class Physics2D : public managed::Object
{
    VELMO_MEMBERS(Physics2D)
    VELMO_OVERLOADS(GetRayIntersectionNonAlloc, int32_t(const Ray&, managed::Ref<managed::Array<RaycastHit2D>>, float, int32_t))

public:
    static constexpr int32_t kDefaultRaycastLayers = -5;  // all layers but layer 2

    // Casts the 3D ray into the 2D world and writes the colliders it meets, front to back, into results from its
    // first element; answers how many were written (at most the array's length).
    static int32_t GetRayIntersectionNonAlloc(const Ray& ray, managed::Ref<managed::Array<RaycastHit2D>> results,
                                              float distance = std::numeric_limits<float>::infinity(),
                                              int32_t layerMask = kDefaultRaycastLayers);
};

class PhysicsMaterial2D : public Object
{
};

class BoxCollider2D : public Collider2D
{
};

class CircleCollider2D : public Collider2D
{
};

class EdgeCollider2D : public Collider2D
{
};

class PolygonCollider2D : public Collider2D
{
};

class Joint2D : public Behaviour
{
};

class AnchoredJoint2D : public Joint2D
{
};

class SpringJoint2D : public AnchoredJoint2D
{
};

class DistanceJoint2D : public AnchoredJoint2D
{
};

class HingeJoint2D : public AnchoredJoint2D
{
};

class SliderJoint2D : public AnchoredJoint2D
{
};

class WheelJoint2D : public AnchoredJoint2D
{
};

} // namespace VelmoEngine
