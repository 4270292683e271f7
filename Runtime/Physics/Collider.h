#pragma once
// Collider (class 56, abstract): gives its game object a shape in the 3D
// physics scene. The shape sits on the actor of the nearest active Rigidbody
// on the own game object or up the parents (a compound body, local pose
// relative to the body), else in a static actor of its own placed at the
// transform's world pose. The shape's user data is the collider; its actor's
// user data is the Rigidbody, or null for the own static actor (every "on a
// body?" test reads that). A shape exists only while the game object is
// active and m_Enabled is set. Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector3f.h"

namespace physics3d
{
class Shape;
class Actor;
struct ShapeDesc;
class CCDSkeleton;
struct RaycastHit;
}
class PhysicMaterial;
class Rigidbody;
class Transform;
struct RaycastHit;

// Transform-change flags of "OnTransformChanged" the colliders look at; the
// top bit is set by colliders themselves when their own centre or shape
// setting changed (sent together with position and rotation).
constexpr int kColliderPositionChanged = 1;
constexpr int kColliderRotationChanged = 2;
constexpr int kColliderScaleChanged = 8;
constexpr int kColliderParentChanged = 0x20;
constexpr int kColliderOwnSettingChanged = int(0x80000000u);

// Size factor of every continuous-collision skeleton the colliders build.
constexpr float kColliderCCDSkeletonSize = 0.5f;

class Collider : public Component
{
    DECLARE_OBJECT_CLASS(Collider, Component, kColliderClassID)
public:
    Collider(MemLabelId label, int mode);
    // Releases the shape.
    ~Collider() override;

    // Registers "OnLayersChanged", "ForceRecreateCollider" and
    // "OnTransformChanged" for every collider.
    static void InitializeClass();

    // Inactive, missing game object or disabled: Cleanup. Else pushes the
    // serialized material and trigger into an existing shape, then
    // CreateIfNeeded.
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;  // Cleanup
    // SetActorGroupFromMessages.
    void SupportedMessagesDidChange(UInt32 mask) override;

    // Virtual slots, in this order.
    virtual void SetEnabled(bool value);
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetIsTrigger(bool value);
    // With a shape: its world bounds; else the transform's position and zero extents.
    virtual void GetBounds(Vector3f& center, Vector3f& extents) const;
    // Releases an existing shape, fills the class's descriptor and ends in
    // FinalizeCreate; `ignored` is skipped when looking for the body.
    virtual void Create(Rigidbody* ignored) = 0;
    virtual void ScaleChanged() {}
    virtual void Cleanup();
    virtual void ReCreate();
    // The shape's pose in the body's frame (scale never enters a pose):
    // identity when both transforms are the same, else body world-to-local
    // (position and rotation only) x collider world pose. False after "Invalid
    // parameter because it was infinity or nan." when not finite.
    virtual bool GetRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                                 Matrix4x4f& out) const;
    // Base part: a parent change that gives another body re-creates the shape.
    virtual void TransformChanged(int flags);
    // The static actor's shape placed at the transform's world pose.
    virtual void SetStaticPose();
    // Null here.
    virtual physics3d::CCDSkeleton* CreateCCDSkeleton(float sizeFactor);

    // Create (no body ignored) when no shape exists and active and enabled.
    void CreateIfNeeded();
    // Create ignoring `body` when active and enabled (a body releasing its actor).
    void CreateIgnoring(Rigidbody* body);
    // "ForceRecreateCollider": Create (no body ignored) when active and enabled.
    void OnForceRecreate();

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Stores; with a shape the material index (0 for none). Classes without
    // material support report an error (the value is still stored).
    void SetMaterial(PhysicMaterial* material);
    PhysicMaterial* GetMaterial() const;
    // The kit index of m_Material, 0 without one.
    int GetMaterialIndex() const;
    // The shape's actor user data; null without a shape or on a static actor.
    Rigidbody* GetAttachedRigidbody() const;
    // The shape's own ray cast (an infinite maxDistance goes as the largest
    // float); false without a shape.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    // With the shape on a body: the body recomputes its mass distribution.
    void UpdateBodyMass();
    // With the shape on a body using continuous collision: a new skeleton
    // (size 0.5), the old one released.
    void UpdateCCDSkeleton();
    // On a static actor: group 2 with a stay receiver, 1 with enter/exit, else 0.
    void SetActorGroupFromMessages(UInt32 mask);
    // The actor group of a message mask: 2 with a stay receiver, 1 with
    // enter/exit only, else 0 (static actors here, bodies in Rigidbody).
    static UInt16 ActorGroupForMessages(UInt32 mask);
    // The game object exists and is active, and m_Enabled.
    bool IsActiveAndEnabled() const;
    // "OnLayersChanged": the shape's group = the game object's layer.
    void SetLayerGroup();

    // The active Rigidbody on the own game object or the nearest parent
    // that is not `ignored`, else null.
    Rigidbody* FindNewAttachedRigidbody(Rigidbody* ignored) const;
    // Trigger flags, user data, material, group, validity test, then the
    // shape on the body's actor (posed by GetRelativePose, mass recomputed
    // unless trigger or ray-cast collider) or in a static actor of its own.
    void FinalizeCreate(physics3d::ShapeDesc& desc, bool setMaterial, Rigidbody* ignored);
    // GetRelativePose with the collider-side matrix given (the classes' forms).
    // A pose that is not finite is reported with this collider as context.
    bool RelativePoseOf(const Matrix4x4f& colliderWorld, const Transform& bodyTransform, Matrix4x4f& out) const;
    // The matrix of (world image of center, world rotation), without scale.
    static Matrix4x4f WorldMatrixAtCenter(const Transform& transform, const Vector3f& center);
    // RelativePoseOf with WorldMatrixAtCenter (box and sphere).
    bool ComputePoseInBody(const Transform& colliderTransform, const Transform& bodyTransform, const Vector3f& center,
                           Matrix4x4f& out) const;
    // The static shape's global pose = (world rotation, world image of center).
    void SetStaticPoseFromTransform(const Vector3f& center);
    // Builds a skeleton from a triangle mesh through the SDK (null when refused).
    static physics3d::CCDSkeleton* CreateSkeletonFromMesh(const Vector3f* points, int pointCount,
                                                          const UInt32* triangles, int triangleCount);
    // The class-specific re-pose of TransformChanged shared by the primitive
    // colliders: base part, then the shape's local pose on a body (mass
    // recomputed when the body is elsewhere or for flags 8 / top bit) or the
    // static pose, then ScaleChanged for flag 8.
    void RePoseShape(int flags);
    // The middle of RePoseShape: on a body the shape's local pose from
    // GetRelativePose (when valid), on a static actor SetStaticPose. The body,
    // or null (also without a shape).
    Rigidbody* PlaceShape();

    physics3d::Shape* GetShape() const { return m_Shape; }
    // Sets the shape pointer (subclasses building shapes themselves).
    void SetShape(physics3d::Shape* shape) { m_Shape = shape; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // PhysicMaterial is 134; the type-tree name keeps this header free of its module.
    NamedPPtr<"PPtr<PhysicMaterial>"> m_Material;
    physics3d::Shape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};


template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 2048);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", 2048);
    transfer.Transfer(m_Enabled, "m_Enabled", 257);
    transfer.Align();
}

// Collider registration (abstract, base Component).
void RegisterColliderClass();
