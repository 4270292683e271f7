#pragma once
// Velmo::Joint (class 57, abstract): connects the Rigidbody of its game
// object to m_ConnectedBody (the world when null) through one kit joint in
// the physics scene. The base owns the connection, anchors, axis, break
// limits and collision switch and fills the common part of every kit joint
// descriptor (actors, local anchors, axes and normals); each concrete class
// picks the kit joint kind and fills the rest in Create and ApplyChanges.
// The kit joint's user data is the component. Main thread.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"

class Rigidbody;
class Transform;
namespace physics3d
{
class Joint;
struct JointDesc;
class Scene;
}

namespace Velmo
{
// Frame flags of ApplyChanges and SetupJointDescFrames.
enum JointFrameFlags
{
    kJointAxes = 1,    // local axes and normals
    kJointAnchors = 2, // local anchors
    kJointFrames = 3,
};

class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Component, kJointClassID)
public:
    Joint(MemLabelId label, int mode);
    // Release.
    ~Joint() override;

    // Component's, then Create when the game object is active, else Release.
    void PostLoad(int mode) override;
    // Anchor at the top of the renderer's or mesh's local bounds (else zero),
    // connected anchor zero, auto-configuration on, axis (1, 0, 0).
    void Reset() override;
    // Component's, then a connected body that is the own Rigidbody is cleared.
    void CheckConsistency() override;
    // Release.
    void Deactivate(int deactivationMode) override;

    // Store, then ApplyChanges with 1 (axis), 2 (anchors), 3 (auto-configure).
    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    // Stores m_EnableCollision; the concrete classes reload the kit joint
    // with joint flag 1 changed first.
    virtual void SetEnableCollision(bool value);
    // World anchor, unit world axis and unit world normal orthogonal to it.
    virtual void GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Makes or reloads the kit joint from the component's values.
    virtual void Create() = 0;
    // Only on an active object with a kit joint: save its state into a
    // descriptor, SetupJointDescFrames with flags, load it again.
    virtual void ApplyChanges(int flags) = 0;

    // The scene releases the kit joint; the pointer is cleared.
    void Release();
    // The kit reported the joint broken and releases it itself: forget it.
    void KitJointBroken() { m_Joint = nullptr; }

    // The world point the connected anchor stands for; with autoConfigure it
    // first follows the world anchor (m_ConnectedAnchor is rewritten).
    Vector3f GetWorldConnectedAnchor(bool autoConfigure);
    // Local anchors (flag 2) and axes and normals (flag 1) of both actors:
    // the own body's in its slot, the connected body's (or the world's) in
    // the other.
    void SetupJointDescFrames(physics3d::JointDesc& desc, int flags);
    // Break limits, user data, collision flag, the two actors (own body in
    // slot ownIndex) and, once, the frames; a changed actor pair releases
    // the old kit joint.
    void SetupJointDesc(physics3d::JointDesc& desc, int ownIndex);

    physics3d::Joint* GetKitJoint() const { return m_Joint; }
    Rigidbody* GetConnectedBody() const;
    // Store, then CreateIfActive.
    void SetConnectedBody(Rigidbody* body);
    // Store, then the live kit joint gets the new limit.
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);

    Vector3f GetAxis() const { return m_Axis; }
    Vector3f GetAnchor() const { return m_Anchor; }
    Vector3f GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }

    // Component fields, m_ConnectedBody, m_Anchor, m_Axis, the auto-configure
    // switch, align, m_ConnectedAnchor: before a joint's own fields.
    template<class TransferFunction> void TransferJointHead(TransferFunction& transfer);
    // m_BreakForce, m_BreakTorque, m_EnableCollision: after them.
    template<class TransferFunction> void TransferJointTail(TransferFunction& transfer);
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

protected:
    // The own game object when it exists and is active, else null.
    GameObject* GetActiveGameObject() const;
    // The own game object's Rigidbody, or null.
    Rigidbody* GetOwnBody() const;
    // The connected body when set and its game object active, else null.
    Rigidbody* GetActiveConnectedBody() const;
    // Create on an active object (what the value setters of the concrete
    // classes do after storing).
    void CreateIfActive();
    // m_Axis, or (1, 0, 0) when its squared length is below 1e-5.
    Vector3f GetUsableAxis() const;
    // anchor = the own Transform's image of m_Anchor; axis and normal = a
    // and n orthonormalised (OrthoNormalize), then rotated by the
    // Transform's world rotation unless inWorld.
    void MakeGlobalFrame(Vector3f a, Vector3f n, bool inWorld, Vector3f& anchor, Vector3f& axis,
                         Vector3f& normal) const;
    // The physics scene, null while the kit does not exist.
    static physics3d::Scene* GetScene();
    // A simulating kit joint saves its state into desc (false otherwise).
    bool SaveSimulatingState(physics3d::JointDesc& desc) const;
    // The kit joint's descriptor read back; false without a kit joint.
    bool ReadBack(physics3d::JointDesc& desc) const;
    // The existing kit joint loads desc, or the scene creates one from it;
    // a descriptor the kit refuses leaves no kit joint (no message).
    void LoadOrCreate(const physics3d::JointDesc& desc);
    // The existing kit joint (if any) loads desc; refused: released.
    void LoadKitJoint(const physics3d::JointDesc& desc);
    // ApplyChanges' sequence: on an active object with a kit joint, read
    // back into desc, SetupJointDescFrames with flags, load again.
    void ApplyFrames(physics3d::JointDesc& desc, int flags);
    // Joint flag 1 (the two bodies collide) set or cleared.
    static void SetCollisionFlag(physics3d::JointDesc& desc, bool enable);
    // Read the kit joint's descriptor back, set or clear joint flag 1,
    // load it again; nothing without a kit joint.
    void ReloadCollisionFlag(physics3d::JointDesc& desc, bool enable);

    physics3d::Joint* m_Joint = nullptr;
    bool m_FramesSet = false;
    int m_OwnSlot = 0; // the descriptor slot of the own body (1: swapped bodies)

public:
    // Serialized; written directly only before the kit joint is made.
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision = false;
    PPtr<Rigidbody> m_ConnectedBody;
};

template<class TransferFunction>
void Joint::TransferJointHead(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 2048);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Axis, "m_Axis", 2048);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", 2048);
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

template<class TransferFunction>
void Joint::TransferJointTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
}

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    TransferJointHead(transfer);
    TransferJointTail(transfer);
}
} // namespace Velmo

// Declares Joint (57) with RegisterClassID.
void RegisterJointClass();
