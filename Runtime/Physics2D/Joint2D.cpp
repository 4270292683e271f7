/*
 * Manages the life of one Box2D joint for each joint component. Loading, enabling and setting
 * changes lead to Recreate, which destroys the old joint and calls the subclass's Create; that
 * fills a definition and passes it to FinishCreate, the one place where m_Joint is set. Disabling,
 * deactivation and reset go through Destroy(false). The joint's user data points back to the
 * component, which lets the static functions go from a body to its joint components.
 */
#include "Runtime/Physics2D/Joint2D.h"
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Joint2D)

Joint2D::Joint2D(MemLabelId label, int mode) : Behaviour(label, mode) {}

// Derived parts are already gone when this runs, so a virtual call would reach this class's
// version anyway; the qualified name makes that explicit.
Joint2D::~Joint2D() { Joint2D::Destroy(false); }

void Joint2D::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    if (mode == 0)
        Recreate();
}

void Joint2D::Reset()
{
    Behaviour::Reset();
    // A virtual call, so a hinge also forgets its saved reference angle here.
    Destroy(false);
    m_ConnectedRigidBody = nullptr;
    m_CollideConnected = false;
}

void Joint2D::Deactivate(int deactivationMode)
{
    Destroy(false);
    Behaviour::Deactivate(deactivationMode);
}

void Joint2D::AddToManager() { Recreate(); }

void Joint2D::RemoveFromManager() { Destroy(false); }

void Joint2D::Recreate()
{
    // Destroying comes before the check, so a disabled or inactive component ends up with no
    // joint. Passing true lets subclasses save state that the Create below needs.
    Destroy(true);
    if (GetActiveGameObject() != nullptr && GetEnabled())
        Create();
}

void Joint2D::Destroy(bool)
{
    if (m_Joint == nullptr)
        return;
    // The world deletes its joints itself when it goes.
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(m_Joint);
    // Cleared even when there is no world, since the joint's memory went with it.
    m_Joint = nullptr;
}

GameObject* Joint2D::GetActiveGameObject() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr && gameObject->IsActive() ? gameObject : nullptr;
}

b2Body* Joint2D::GetBody()
{
    GameObject* gameObject = GetGameObjectOrNull();
    Rigidbody2D* rigidbody = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody2D>() : nullptr;
    return rigidbody != nullptr ? rigidbody->CreateBody() : nullptr;
}

b2Body* Joint2D::GetConnectedBody()
{
    // A reference that was never set means an anchor to the world. One that is set but no longer
    // resolves gives null instead, so FinishCreate reports an error and does not pin the body to
    // the static one.
    if (m_ConnectedRigidBody.IsNull())
        return GetPhysics2DStaticBody();
    Rigidbody2D* connected = m_ConnectedRigidBody;
    return connected != nullptr ? connected->CreateBody() : nullptr;
}

// m_Joint must be null on entry, as Recreate ensures by destroying first; otherwise the old joint
// would stay in the world with nothing owning it. On each early return m_Joint keeps that null.
// Box2D does not create joints during a world step, so this must run outside one.
void Joint2D::FinishCreate(b2JointDef& definition)
{
    if (GetActiveGameObject() == nullptr)
        return;
    b2World* world = GetPhysics2DWorld();
    b2Body* bodyA = GetBody();
    b2Body* bodyB = GetConnectedBody();
    if (world == nullptr || bodyA == nullptr || bodyB == nullptr)
    {
        ErrorStringObject(FormatString("Cannot create 2D joint on '%s' without a Rigidbody2D body.\n", GetName()).c_str(),
                          this);
        return;
    }
    // Box2D asserts that a joint's two bodies differ, so this case has to stop here.
    if (bodyA == bodyB)
    {
        VELMO_REPORT(FormatString("Cannot create 2D joint on '%s' as it connects to itself.\n", GetName()).c_str(),
                     kLogModeWarning, this);
        return;
    }
    definition.bodyA = bodyA;
    definition.bodyB = bodyB;
    definition.collideConnected = m_CollideConnected;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = world->CreateJoint(&definition);
}

void Joint2D::SetCollideConnected(bool value)
{
    m_CollideConnected = value;
    // Box2D takes this flag from the definition, so a live joint has to be rebuilt. Without one,
    // the stored value waits for the next FinishCreate.
    if (m_Joint != nullptr)
        Recreate();
}

Rigidbody2D* Joint2D::GetConnectedRigidBody() const { return m_ConnectedRigidBody; }

void Joint2D::SetConnectedRigidBody(Rigidbody2D* body)
{
    m_ConnectedRigidBody = body;
    // Unlike SetCollideConnected this does not require an existing joint: an earlier creation may
    // have failed for want of a usable connected body, and the new one may succeed.
    if (GetActiveGameObject() != nullptr && GetEnabled())
        Recreate();
}

namespace
{
// The joints on body, collected first: re-creating or destroying one edits
// the body's list. Joints made outside the components have no user data.
dynamic_array<Joint2D*> CollectJoints(b2Body& body)
{
    // A joint has one edge in the list of each of its two bodies, and FinishCreate refuses equal
    // bodies, so a component's joint is collected once here, whichever end this body is.
    dynamic_array<Joint2D*> joints;
    for (b2JointEdge* edge = body.GetJointList(); edge != nullptr; edge = edge->next)
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joints.push_back(joint);
    return joints;
}
} // namespace

void Joint2D::RecreateJoints(b2Body& body)
{
    for (Joint2D* joint : CollectJoints(body))
        joint->Recreate();
}

// Must run before the body is destroyed: Box2D deletes a body's joints along with it, which would
// leave each m_Joint dangling.
void Joint2D::DestroyJoints(b2Body& body)
{
    for (Joint2D* joint : CollectJoints(body))
        joint->Destroy(false);
}

void Joint2D::BodyMassChanged(b2Body& body)
{
    for (Joint2D* joint : CollectJoints(body))
        joint->UpdateStiffness();
}

// Base classes are declared ahead of the classes derived from them, so keep Joint2D and
// AnchoredJoint2D in front when adding one.
void DeclareJoint2DClasses()
{
    DeclareClass<Joint2D>();
    DeclareClass<AnchoredJoint2D>();
    DeclareClass<SpringJoint2D>();
    DeclareClass<DistanceJoint2D>();
    DeclareClass<HingeJoint2D>();
    DeclareClass<SliderJoint2D>();
    DeclareClass<WheelJoint2D>();
}
