#pragma once
// Rigidbody (class 54): gives its game object a dynamic body in the 3D
// physics scene. It owns one kit actor (user data: this body) from its first
// PostLoad until destruction; the actor carries no shapes of its own: the
// colliders of the game object and its children add theirs. While the game
// object is inactive the actor lives in the manager's holding scene, keeping
// its body state. Mass, drag, gravity, kinematic state, constraints,
// velocities, forces, teleports and kinematic moves go through here to the
// actor. Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"

namespace physics3d
{
class Actor;
}
class Rigidbody;
struct AnimatorMoveData;

// The manager's entry of an interpolated body (PhysicsManager.h).
struct RigidbodyInterpolationNode;

// Every new body description carries these flags before the body's own bits.
constexpr UInt32 kBodyFlagsNewBody = 0x900;
// Wake-up counter for every wake-up and new body.
constexpr float kRigidbodyWakeUpCounter = 0.4f;
// Smallest mass CheckConsistency keeps.
constexpr float kRigidbodyMinMass = 1e-7f;

class Rigidbody : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Component, kRigidbodyClassID)
public:
    enum Interpolation : UInt8 { kNoInterpolation = 0, kInterpolate = 1, kExtrapolate = 2 };
    enum CollisionDetectionMode { kDiscrete = 0, kContinuous = 1, kContinuousDynamic = 2 };

    Rigidbody(MemLabelId label, int mode);
    // ReleaseActor without re-attach, out of the depth list.
    ~Rigidbody() override;

    // Registers "OnTransformChanged" and "OnAnimatorMoveBuiltin".
    static void InitializeClass();

    void PostLoad(int mode) override;
    // Mass raised to 1e-7 when not above it.
    void CheckConsistency() override;
    void Reset() override;
    // Actor group: 2 with a stay receiver, 1 with enter/exit, else 0.
    void SupportedMessagesDidChange(UInt32 mask) override;
    // Unless the game object itself is being destroyed (3): into the holding scene.
    void Deactivate(int deactivationMode) override;

    // Ensures the actor exists in the physics scene (active) or the holding
    // scene, keeping its body state when it moves between them.
    void Create(bool active);
    // Releases the actor and its colliders' shapes; with reattach the
    // colliders re-create theirs ignoring this body.
    void ReleaseActor(bool reattach);
    // The actor placed at the Transform's world pose (and its kinematic target).
    void SyncPoseFromTransform();
    // Mass, centre and inertia from the shapes (the first solid, non-ray-cast
    // shape decides), else mass m_Mass, centre 0, inertia (1, 1, 1).
    void UpdateMassDistribution();
    void UpdateInterpolationNode();
    void UpdateDepthList();

    physics3d::Actor* GetActor() const { return m_Actor; }
    bool IsActorSimulated() const { return m_ActorIsSimulated; }

    void SetMass(float mass);
    float GetMass() const;  // the actor's
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool useGravity);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    // Lives only in the actor: lost when the actor is re-created.
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const;

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);

    // Nothing on a kinematic actor; else the kit's force with the mode, waking it.
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // Teleports; on a kinematic actor also the kinematic target (the
    // simulation then leads again).
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // Kinematic: the kinematic target; else placed directly.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    bool IsResting() const;
    void WakeUp();
    void Sleep();

    // "OnTransformChanged" (1 position, 2 rotation, 8 scale, 0x10 animated physics).
    void TransformChanged(int mask);
    // "OnAnimatorMoveBuiltin": moves the body by the root motion and sets
    // the record's handled flag.
    void ApplyRootMotion(AnimatorMoveData& motion);

    // The physics step's view of the run-time state.
    bool GetTransformDrivesKinematic() const { return m_TransformDrivesKinematic != 0; }
    RigidbodyInterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    IntrusiveListNode<Rigidbody>& GetDepthListNode() { return m_DepthListNode; }
    int GetAppliedCollisionDetection() const { return m_AppliedCollisionDetection; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Serialized, in stream order.
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    UInt8 m_Interpolate = 0;
    int m_Constraints = 0;
    int m_CollisionDetection = 0;

private:
    void MarkTeleported();
    bool IsKinematicActor() const;
    // An actor without the kinematic flag.
    bool AcceptsForces() const;

    IntrusiveListNode<Rigidbody> m_DepthListNode;
    physics3d::Actor* m_Actor = nullptr;
    bool m_ActorIsSimulated = false;
    int m_AppliedCollisionDetection = 0;
    int m_TransformDrivesKinematic = 0;
    RigidbodyInterpolationNode* m_InterpolationNode = nullptr;
};

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 2048);
    transfer.Transfer(m_Drag, "m_Drag", 2048);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 2048);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 2048);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

void RegisterRigidbodyClass();
