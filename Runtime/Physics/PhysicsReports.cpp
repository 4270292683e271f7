/*
 * Records what the physics kit reports during a step and delivers it to components and game
 * objects as messages afterwards. The three report objects append to the lists in s_Records, to
 * which they hold pointers; ProcessPhysicsReports later empties those lists in the order triggers,
 * collisions, broken joints. InstallPhysicsReports has to run on a scene before that scene's
 * events are recorded, and ReleasePhysicsReports takes the objects off and drops undelivered
 * records. The manager reaches these steps through the hooks set by UsePhysicsReportHooks.
 */
#include "Runtime/Physics/PhysicsReports.h"
#include "Platform/Physics3D/Physics3DJoint.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/DestroyObject.h"

void PhysicsReportRecords::Clear()
{
    // Swapped out so that the lists free their memory, not only empty.
    std::vector<TriggerRecord>().swap(triggers);
    std::vector<Collision>().swap(collisions);
    std::vector<BrokenJointRecord>().swap(brokenJoints);
}

namespace physicsreports
{
// The report objects point at these member vectors, so the lists may be swapped or emptied, but
// this object has to outlive the reports.
PhysicsReportRecords s_Records;
TriggerMessage* s_TriggerMessage = nullptr;
ContactMessage* s_ContactMessage = nullptr;
BrokenJointMessage* s_BrokenJointMessage = nullptr;

Collider* ColliderOf(const physics3d::Shape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// A contact pair names actors, not shapes, so the actor's first shape stands for it. The colliders
// that actually touched are in the contact points.
Collider* FirstColliderOf(const physics3d::Actor* actor)
{
    if (actor == nullptr || actor->getShapes().empty())
        return nullptr;
    return ColliderOf(actor->getShapes().front().get());
}

Vector3f VelocityOf(const physics3d::Actor* actor)
{
    return actor != nullptr && actor->isDynamic() ? physicsbody::FromKit(actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The attached rigid body, else the collider itself.
Component* BodyOrCollider(Collider* collider)
{
    Rigidbody* body = collider->GetAttachedRigidbody();
    return body != nullptr ? static_cast<Component*>(body) : collider;
}

void Send(Component* target, const MessageIdentifier& message, Collider* data)
{
    MessageData messageData = MessageData::Pointer(data, kColliderClassID);
    target->SendMessageAny(message, messageData);
}

// Sends b to the trigger, and the trigger to b's body. The two extra sends cover a collider that
// sits on another game object than its body: b gets its own message only if it is a trigger too,
// while the body of a gets one in every such case. Comparing game objects avoids a second message
// to the same one: a trigger on its body's own object gets just the first send.
void DeliverTrigger(const TriggerRecord& record)
{
    Collider* a = record.trigger;
    Collider* b = record.other;
    if (a == nullptr || b == nullptr)
        return;
    const MessageIdentifier& message = record.status == physics3d::kTriggerEnter   ? kOnTriggerEnter
                                       : record.status == physics3d::kTriggerLeave ? kOnTriggerExit
                                                                                   : kOnTriggerStay;
    Component* ra = BodyOrCollider(a);
    Component* rb = BodyOrCollider(b);
    Send(a, message, b);
    Send(rb, message, a);
    if (rb->GetGameObjectOrNull() != b->GetGameObjectOrNull() && b->GetIsTrigger())
        Send(b, message, a);
    if (ra->GetGameObjectOrNull() != a->GetGameObjectOrNull())
        Send(ra, message, b);
}

// The same Collision goes to both sides, with flipped rewritten before each send, so a receiver
// can rely on that value only during its own message.
void DeliverCollision(Collision& collision)
{
    // The two arrays are parallel, and one record may carry several bits. With start and touch
    // both set, both sides get the enter message first, and then both get stay.
    const int bits[3] = {physics3d::kContactStart, physics3d::kContactEnd, physics3d::kContactTouch};
    const MessageIdentifier* messages[3] = {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay};
    for (int i = 0; i < 3; ++i)
    {
        if ((collision.events & bits[i]) == 0)
            continue;
        for (int side = 0; side < 2; ++side)
        {
            collision.flipped = side == 1;
            Component* target = collision.rigidbodies[side] != nullptr ? static_cast<Component*>(collision.rigidbodies[side])
                                                                       : collision.colliders[side];
            if (target == nullptr)
                continue;
            MessageData data = MessageData::Pointer(&collision, kMessageParameterCollision);
            target->SendMessageAny(*messages[i], data);
        }
    }
}

// The joint component of the identifier (loaded when persistent), or null.
Velmo::Joint* ResolveJoint(SInt32 instanceID)
{
    // 0 marks a kit joint that had no component, so such a record ends here without a message.
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = LoadPersistentObject(instanceID);
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), kJointClassID))
        return nullptr;
    return static_cast<Velmo::Joint*>(object);
}

void DeliverBrokenJoint(const BrokenJointRecord& record)
{
    Velmo::Joint* joint = ResolveJoint(record.joint);
    // An inactive game object gets no message, but its joint is still destroyed further down.
    if (joint != nullptr && joint->GetGameObjectOrNull() != nullptr && joint->GetGameObjectOrNull()->IsActive())
    {
        MessageData data = MessageData::Float(record.breakForce);
        joint->GetGameObjectOrNull()->SendMessageAny(kOnJointBreak, data);
    }
    // The message may have destroyed it (deferred) or detached it.
    joint = ResolveJoint(record.joint);
    if (joint != nullptr && joint->GetGameObjectOrNull() != nullptr)
    {
        // ProcessPhysicsReports blocks immediate destruction during delivery; the block is lifted
        // for this one call and put back for the remaining records.
        SetDisableImmediateDestruction(false);
        DestroyObjectChecked(joint);
        SetDisableImmediateDestruction(true);
    }
}
} // namespace physicsreports


namespace physicsreports
{
void InstallOnPhysicsScene()
{
    if (physics3d::Scene* scene = GetPhysicsScene())
        InstallPhysicsReports(*scene);
}
void ReleaseFromPhysicsScene() { ReleasePhysicsReports(GetPhysicsScene()); }
} // namespace physicsreports

PhysicsReportRecords& GetPhysicsReportRecords() { return physicsreports::s_Records; }

void TriggerMessage::onTrigger(physics3d::Shape& triggerShape, physics3d::Shape& otherShape, uint32_t status)
{
    TriggerRecord record;
    record.status = status;
    record.trigger = physicsreports::ColliderOf(&triggerShape);
    record.other = physicsreports::ColliderOf(&otherShape);
    m_Records->push_back(record);
}

void ContactMessage::onContactNotify(const physics3d::ContactPair& pair, uint32_t events)
{
    // Built in place, so the contact list is filled once and not copied in. The reference holds
    // because nothing else is appended before the method ends.
    m_Records->emplace_back();
    Collision& collision = m_Records->back();
    collision.events = static_cast<int>(events);
    for (int i = 0; i < 2; ++i)
    {
        const physics3d::Actor* actor = pair.actors[i];
        collision.rigidbodies[i] = actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
        collision.colliders[i] = physicsreports::FirstColliderOf(actor);
    }
    // Read during the callback, so these are the velocities at the report and not at delivery.
    // Velocities of 3 and -1 along x give 4.
    collision.relativeVelocity = physicsreports::VelocityOf(pair.actors[0]) - physicsreports::VelocityOf(pair.actors[1]);
    collision.contacts.reserve(pair.points.size());
    for (const physics3d::ContactPoint& point : pair.points)
    {
        ContactPoint contact;
        contact.thisCollider = physicsreports::ColliderOf(point.shapeA);
        contact.otherCollider = physicsreports::ColliderOf(point.shapeB);
        contact.point = physicsbody::FromKit(point.point);
        contact.normal = physicsbody::FromKit(point.normal);
        collision.contacts.push_back(contact);
    }
}

bool BrokenJointMessage::onJointBreak(float breakingImpulse, physics3d::Joint& kitJoint)
{
    Velmo::Joint* joint = static_cast<Velmo::Joint*>(kitJoint.userData);
    BrokenJointRecord record;
    record.breakForce = breakingImpulse;
    if (joint != nullptr)
    {
        // Must come before the return: answering true lets the kit release the joint, and the
        // component would otherwise keep a link to it.
        joint->KitJointBroken();
        record.joint = joint->GetInstanceID();
    }
    m_Records->push_back(record);
    return true;
}

void InstallPhysicsReports(physics3d::Scene& physicsScene)
{
    // Also clears the records, so installing again discards whatever was not yet delivered.
    ReleasePhysicsReports(&physicsScene);
    physics3d::Scene* scene = &physicsScene;
    physicsreports::s_TriggerMessage = VELMO_NEW(TriggerMessage, kMemPhysics)(physicsreports::s_Records.triggers);
    physicsreports::s_ContactMessage = VELMO_NEW(ContactMessage, kMemPhysics)(physicsreports::s_Records.collisions);
    physicsreports::s_BrokenJointMessage = VELMO_NEW(BrokenJointMessage, kMemPhysics)(physicsreports::s_Records.brokenJoints);
    scene->setUserTriggerReport(physicsreports::s_TriggerMessage);
    scene->setUserContactReport(physicsreports::s_ContactMessage);
    scene->setUserNotify(physicsreports::s_BrokenJointMessage);
}

void ReleasePhysicsReports(physics3d::Scene* scene)
{
    // Each report is taken off the scene before it is destroyed, so the scene is not left holding
    // a deleted object.
    if (scene != nullptr)
        scene->setUserTriggerReport(nullptr);
    VELMO_DELETE(physicsreports::s_TriggerMessage, kMemPhysics);
    physicsreports::s_TriggerMessage = nullptr;
    if (scene != nullptr)
        scene->setUserContactReport(nullptr);
    VELMO_DELETE(physicsreports::s_ContactMessage, kMemPhysics);
    physicsreports::s_ContactMessage = nullptr;
    if (scene != nullptr)
        scene->setUserNotify(nullptr);
    VELMO_DELETE(physicsreports::s_BrokenJointMessage, kMemPhysics);
    physicsreports::s_BrokenJointMessage = nullptr;
    physicsreports::s_Records.Clear();
}

void ProcessPhysicsReports()
{
    // Trigger and collision records hold raw pointers; an object destroyed at once by one receiver
    // would leave later records pointing at freed memory.
    SetDisableImmediateDestruction(true);
    // Receivers may step nothing, but may add records (a zero-time step from a
    // script): deliver what was there when delivery began.
    std::vector<TriggerRecord> triggers;
    triggers.swap(physicsreports::s_Records.triggers);
    for (const TriggerRecord& record : triggers)
        physicsreports::DeliverTrigger(record);

    // This list is taken only after the triggers were delivered, so contacts recorded by a trigger
    // receiver can still go out in this call. Records added to a list after its swap wait for a
    // later call.
    std::vector<Collision> collisions;
    collisions.swap(physicsreports::s_Records.collisions);
    for (Collision& collision : collisions)
        physicsreports::DeliverCollision(collision);
    collisions.clear();

    std::vector<BrokenJointRecord> brokenJoints;
    brokenJoints.swap(physicsreports::s_Records.brokenJoints);
    for (const BrokenJointRecord& record : brokenJoints)
        physicsreports::DeliverBrokenJoint(record);
    SetDisableImmediateDestruction(false);
}

void UsePhysicsReportHooks()
{
    PhysicsReportHooks hooks;
    hooks.install = &physicsreports::InstallOnPhysicsScene;
    hooks.release = &physicsreports::ReleaseFromPhysicsScene;
    hooks.process = &ProcessPhysicsReports;
    SetPhysicsReportHooks(hooks);
}
