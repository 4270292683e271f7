#pragma once
// What the rigid body and the colliders share: conversions between engine
// and kit records, a component's transform, and the kit's default shape
// descriptor that the primitive colliders start from.
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Scene/Transform.h"

namespace physicsbody
{
// The kit's default shape flags (visualisation, scene queries and the rest).
constexpr uint32_t kDefaultShapeFlags = 0x120008;
// Smallest radius or height the kit receives.
constexpr float kMinExtent = 1e-5f;

inline physics3d::Vec3 ToKit(const Vector3f& v) { return {v.x, v.y, v.z}; }
inline physics3d::Quat ToKit(const Quaternionf& q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3f FromKit(const physics3d::Vec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromKit(const physics3d::Quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

// Identity local pose, flags 0x120008, density 1, mass -1, skin width -1,
// no skeleton: the kit's defaults as the colliders fill them.
inline physics3d::ShapeDesc DefaultShapeDesc(physics3d::ShapeType type)
{
    physics3d::ShapeDesc desc;
    desc.type = type;
    desc.flags = kDefaultShapeFlags;
    desc.density = 1.0f;
    desc.mass = -1.0f;
    desc.skinWidth = -1.0f;
    desc.ccdSkeleton = nullptr;
    return desc;
}

// The rotation and translation of a matrix without scale.
inline physics3d::Pose PoseOf(const Matrix4x4f& m)
{
    Quaternionf q;
    MatrixToQuaternion(Matrix3x3f(m), q);
    return {ToKit(m.GetPosition()), ToKit(q)};
}

// The transform's world position and rotation (scale never enters a pose).
inline physics3d::Pose WorldPoseOf(const Transform& transform)
{
    return {ToKit(transform.GetPosition()), ToKit(transform.GetRotation())};
}

inline Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectOrNull();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
}
} // namespace physicsbody
