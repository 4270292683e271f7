#pragma once
// Joint2D (class 230, abstract): a component that owns one Box2D joint
// between the body of its game object's Rigidbody2D and the body of
// m_ConnectedRigidBody (the world's shared static body when none is set).
// The joint exists while the behaviour is enabled and its game object
// active; each concrete class fills its Box2D definition in Create and
// hands it to FinishCreate. Its user data is the Joint2D. Main thread.
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

class Rigidbody2D;
class b2Body;
class b2Joint;
struct b2JointDef;

class Joint2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Joint2D, Behaviour, 230)
public:
    Joint2D(MemLabelId label, int mode);
    // Destroys the Box2D joint.
    ~Joint2D() override;

    // Behaviour post-load, then Recreate when mode is 0.
    void PostLoad(int mode) override;
    // Destroy(false), no connected body, collide-connected off; subclasses
    // then set their own defaults.
    void Reset() override;
    // Destroy(false), then the behaviour's deactivation.
    void Deactivate(int deactivationMode) override;
    void AddToManager() override;      // Recreate
    void RemoveFromManager() override; // Destroy(false)

    // Fills the class's definition and calls FinishCreate. Nothing here.
    virtual void Create() {}
    // Destroy(true), then Create when the game object is active and the
    // joint enabled.
    virtual void Recreate();
    // Destroys the Box2D joint when there is one. Hinge and slider keep its
    // reference angle for the next creation when keepReferenceAngle is set.
    virtual void Destroy(bool keepReferenceAngle);
    // Spring and wheel: their stiffness and damping read the two bodies'
    // masses; set them again from the current masses. Nothing here.
    virtual void UpdateStiffness() {}

    // The body of the game object's Rigidbody2D (created on demand), or null.
    b2Body* GetBody();
    // The body of m_ConnectedRigidBody (created on demand); the shared
    // static body when none is set, null when the one set is gone.
    b2Body* GetConnectedBody();
    // Sets the two bodies, collide-connected and the user data and creates
    // the joint; refuses (with a warning) a joint of a body with itself.
    void FinishCreate(b2JointDef& definition);

    b2Joint* GetJoint() const { return m_Joint; }
    bool GetCollideConnected() const { return m_CollideConnected; }
    void SetCollideConnected(bool value);
    Rigidbody2D* GetConnectedRigidBody() const;
    void SetConnectedRigidBody(Rigidbody2D* body);

    // What Rigidbody2D calls for every joint attached to its body: Recreate
    // (its transform moved or its body was reset), Destroy(false) (the body
    // goes), UpdateStiffness (its mass data was applied again).
    static void RecreateJoints(b2Body& body);
    static void DestroyJoints(b2Body& body);
    static void BodyMassChanged(b2Body& body);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

protected:
    // The game object when it exists and is active, else null.
    GameObject* GetActiveGameObject() const;

    bool m_CollideConnected = false;
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    b2Joint* m_Joint = nullptr;
};

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CollideConnected, "m_CollideConnected");
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}

// The classes of the joint files, for the module's class registration.
void DeclareJoint2DClasses();
