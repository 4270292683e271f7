#pragma once
// Rigidbody2D (class 50): makes its game object a simulated 2D body. It owns
// one dynamic or kinematic Box2D body (user data: this), which gathers the
// fixtures of the colliders on its game object and on descendants without a
// rigid body of their own. It follows transform changes made by scripts,
// takes root motion from an Animator and has its pose written back after each
// step. A plain component without an enable switch: the body lives while the
// game object is active. Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"

class b2Body;
class GameObject;
class Transform;
struct AnimatorMoveData;

// Declares the class (and its message handlers) for the module's registration.
void DeclareRigidbody2DClass();

class Rigidbody2D : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody2D, Component, kRigidbody2DClassID)
public:
    enum Interpolation : UInt8 { kNoInterpolation = 0, kInterpolate = 1, kExtrapolate = 2 };
    enum SleepingMode : UInt8 { kNeverSleep = 0, kStartAwake = 1, kStartAsleep = 2 };
    enum CollisionDetection : UInt8 { kDiscrete = 0, kContinuous = 1 };
    enum ForceMode { kForce = 0, kImpulse = 1 };

    static constexpr float kMinMass = 0.0001f;
    static constexpr float kMaxValue = 1000000.0f;

    Rigidbody2D(MemLabelId label, int mode);
    ~Rigidbody2D() override;  // releases the body

    // Registers "OnTransformChanged" and "OnAnimatorMoveBuiltin".
    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    // Creates the body when the game object is active; applies every setting
    // unless the mode has bit 0 or 2; bit 2 recreates the own colliders.
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;  // DestroyBody

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The existing body, else a new one in the world (its mass data applied).
    b2Body* CreateBody();
    // Re-homes or destroys the fixtures on it, destroys its joints, then the body.
    void DestroyBody();
    b2Body* GetBody() const { return m_Body; }

    // Puts the mass rule on a dynamic body again: mass m_Mass, centre the
    // area-weighted centroid of the non-trigger fixtures (density 1), inertia
    // scaled to the mass (1 when they give none, none with m_FixedAngle).
    // Box2D resets mass data on fixture, type and fixed-rotation changes, so
    // whoever makes one of those calls this afterwards.
    void UpdateMassData();

    // Setters clamp like CheckConsistency and apply to the body.
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetFixedAngle() const { return m_FixedAngle; }
    void SetFixedAngle(bool fixedAngle);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    UInt8 GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(UInt8 mode);
    UInt8 GetSleepingMode() const { return m_SleepingMode; }
    void SetSleepingMode(UInt8 mode);
    UInt8 GetCollisionDetection() const { return m_CollisionDetection; }
    void SetCollisionDetection(UInt8 mode);

    // Collider2D::Recreate on every enabled collider of the own game object.
    void RecreateColliders();

    // (0, 0) without a body; the saved velocity while a linear override is pending.
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second; 0 without a body; the saved value while an angular
    // override is pending.
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // The transform's world position with x and y from the body.
    Vector3f GetBodyPosition() const;
    // The rotation about z by the body angle; without a body the transform's.
    Quaternionf GetBodyRotation() const;
    bool IsResting() const;  // a body exists and is not awake
    bool IsActive() const;   // a body exists and is enabled
    // Awake dynamic bodies only: kImpulse adds force / mass to the velocity,
    // kForce accumulates the force.
    void AddForce(const Vector2f& force, int mode);
    // Turns toward angle (radians) within the next step by an angular
    // velocity override, put back after the step.
    void MoveRotation(float angle);
    // Moves toward position within the next step by a linear velocity
    // override (gravity and drag off), put back after the step.
    void MovePosition(const Vector2f& position);
    // After each step: end the overrides made since the last one.
    void RestoreVelocity();
    void RestoreAngularVelocity();
    // The start pose of the next interpolation: body position and rotation.
    void SavePose();
    // Pose (0, 0) angle 0, zero velocities, its joints recreated.
    void ResetBody();

    // After a step: writes the awake body's pose to the transform (x, y and
    // the z angle; z and the other angles kept), resetting a non-finite body
    // first. The module's transform messages are off around it.
    void WriteBodyPoseToTransform();
    // Once per frame: elapsed seconds since the last fixed step and t =
    // elapsed / fixed step. Interpolates (t clamped to [0, 1]) or
    // extrapolates a valid, awake body; nothing otherwise.
    void InterpolatePose(float elapsed, float t);

    // "OnTransformChanged" (1 position, 2 rotation, 8 scale, 0x20 parent).
    void TransformChanged(int flags);
    // "OnAnimatorMoveBuiltin": moves the body by the root motion and sets
    // the record's handled flag.
    void ApplyRootMotion(AnimatorMoveData& motion);

    // The own rigid body when it is not ignored and its game object is
    // active, else the first such one up the parents, else null.
    static Rigidbody2D* FindAttachedRigidbody(GameObject* gameObject, Rigidbody2D* ignored);

    bool IsLinearOverridePending() const { return m_LinearOverridePending != 0; }
    bool IsAngularOverridePending() const { return m_AngularOverridePending != 0; }

    // Serialized, in stream order; the setters above clamp, CheckConsistency
    // clamps what was loaded.
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_FixedAngle;
    bool m_IsKinematic;
    UInt8 m_Interpolate;
    UInt8 m_SleepingMode;
    UInt8 m_CollisionDetection;

    // The manager's links and the state its step and interpolation read.
    IntrusiveListNode<Rigidbody2D>& GetInterpolationNode() { return m_InterpolationNode; }
    IntrusiveListNode<Rigidbody2D>& GetDepthNode() { return m_DepthNode; }
    bool IsStartPoseValid() const { return m_StartPoseValid != 0; }
    void InvalidateStartPose() { m_StartPoseValid = 0; }
    const Vector3f& GetStartPosition() const { return m_StartPosition; }
    const Quaternionf& GetStartRotation() const { return m_StartRotation; }
    const Vector3f& GetLastWrittenPosition() const { return m_LastWrittenPosition; }

private:
    void WriteTransformPose(Transform& transform, const Vector3f& position, const Quaternionf& rotation);
    void SetBodyLinearVelocity(const Vector2f& velocity);
    void SetBodyAngularVelocity(float radiansPerSecond);

    // Run-time state.
    b2Body* m_Body = nullptr;
    IntrusiveListNode<Rigidbody2D> m_InterpolationNode;
    IntrusiveListNode<Rigidbody2D> m_DepthNode;
    Vector3f m_StartPosition;
    Quaternionf m_StartRotation;
    Vector3f m_LastWrittenPosition;
    UInt8 m_Writing = 0;  // set while the module writes the transform
    UInt8 m_StartPoseValid = 0;
    Vector2f m_SavedVelocity;
    float m_SavedAngularVelocity = 0.0f;  // radians per second
    UInt8 m_LinearOverridePending = 0;
    UInt8 m_AngularOverridePending = 0;
};

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_FixedAngle, "m_FixedAngle");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
}
