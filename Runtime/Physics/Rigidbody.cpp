/*
 * Keeps one physics-kit actor in step with a component's settings, transform and root motion.
 * PostLoad drives set-up: Create places the actor in the simulated or the holding scene, the
 * settings and pose follow, and then the interpolation node and depth list are brought up to date.
 * Setters store their member first and then forward to the actor if there is one, so a setting
 * made without an actor still reaches the next one. m_TransformDrivesKinematic records whether the
 * transform or a direct call last set a kinematic target. ReleaseActor undoes Create and must run
 * while the colliders' shapes still belong to the actor.
 */
#include "Runtime/Physics/Rigidbody.h"
#include <cfloat>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/AnimatorMoveData.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(Rigidbody)

namespace rigidbody
{
// Post-load bits: read from a file; awakened by its game object's activation.
constexpr int kPostLoadFromFile = 1;
constexpr int kPostLoadActivated = 8;
// Deactivation of the game object itself being destroyed.
constexpr int kDeactivateDestroyHierarchy = 3;
// Transform-change bit of an animation component that animates physics.
constexpr int kAnimatedPhysicsChange = 0x10;
// Collider lists of ReleaseActor up to this size live on the stack.
constexpr int kStackColliders = 496;

void OnBodyTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    // The cast is unchecked: it relies on the handler being registered under this class's ID in
    // InitializeClass, with an int parameter to match GetInt.
    static_cast<Rigidbody&>(receiver).TransformChanged(data.GetInt());
}

void OnAnimatorMoveBuiltinMessage(Object& receiver, int, MessageData& data)
{
    if (AnimatorMoveData* motion = data.GetPointer<AnimatorMoveData>())
        static_cast<Rigidbody&>(receiver).ApplyRootMotion(*motion);
}

// The colliders of the actor's shapes (shape user data), in shape order.
template<class Array>
void CollectColliders(const physics3d::Actor& actor, Array& out)
{
    // Shapes without user data have no collider behind them and are left out, so the result can be
    // shorter than the shape list.
    for (const auto& shape : actor.getShapes())
        if (shape->userData != nullptr)
            out.push_back(static_cast<Collider*>(shape->userData));
}

// A stack list that moves to the heap ("TempAlloc") past kStackColliders.
struct ColliderList
{
    Collider* stack[kStackColliders];
    int count = 0;
    dynamic_array<Collider*> heap{kMemTempAlloc};
    void push_back(Collider* collider)
    {
        // With 496 entries on the stack, the 497th call copies all of them to the heap and appends
        // there. The count then stays at 496, so no later call goes back to the stack.
        if (count < kStackColliders && heap.empty())
            stack[count++] = collider;
        else
        {
            if (heap.empty())
                heap.assign(stack, stack + count);
            heap.push_back(collider);
        }
    }
    // A non-empty heap is the sign that the list has moved; size and indexing must both test it,
    // because the count no longer grows after the move.
    int size() const { return heap.empty() ? count : int(heap.size()); }
    Collider* operator[](int i) const { return heap.empty() ? stack[i] : heap[i]; }
};
} // namespace rigidbody


void RegisterRigidbodyClass() { DeclareClass<Rigidbody>(); }

Rigidbody::Rigidbody(MemLabelId label, int mode) : Component(label, mode), m_DepthListNode(this) {}

Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    // ReleaseActor frees the node only if it still had an actor to release. With the kit already
    // down it skips that part, so the node is freed here as well; after a normal release this
    // deletes null.
    delete m_InterpolationNode;
    m_InterpolationNode = nullptr;
}

void Rigidbody::InitializeClass()
{
    // The parameter kind given here must match what the handler reads from the message data.
    RegisterMessageHandler(kClassID, kOnTransformChanged, &rigidbody::OnBodyTransformChangedMessage,
                           kMessageParameterInt);
    RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &rigidbody::OnAnimatorMoveBuiltinMessage,
                           kMessageParameterRootMotion);
}

void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    // Written as a negated test so that NaN is caught too: any comparison with NaN is false.
    // Masses of 0, -5 and NaN all become 1e-7.
    if (!(m_Mass > kRigidbodyMinMass))
        m_Mass = kRigidbodyMinMass;
}

void Rigidbody::Reset()
{
    Component::Reset();
    m_Interpolate = kNoInterpolation;
    // Without an actor the defaults go only into the members, and Create builds the body from them
    // later. With an actor they must also reach the kit, hence the setters below.
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
        return;
    }
    SetMass(1.0f);
    SetAngularDrag(0.05f);
    SetDrag(0.0f);
    SetConstraints(0);
    m_Actor->clearBodyFlag(physics3d::kBodyKinematic);
    m_IsKinematic = false;
    // m_Interpolate is already kNoInterpolation here, so this call deletes the node.
    UpdateInterpolationNode();
    m_TransformDrivesKinematic = 0;
    m_Actor->clearBodyFlag(physics3d::kBodyDisableGravity);
    m_Actor->wakeUp(kRigidbodyWakeUpCounter);
    m_UseGravity = true;
    SetCollisionDetectionMode(0);
}

void Rigidbody::PostLoad(int mode)
{
    Component::PostLoad(mode);
    GameObject* gameObject = GetGameObjectOrNull();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // Must come first, since everything below works on the actor. It can leave none when the
    // wanted scene does not exist, and then the settings wait in the members.
    Create(active);
    if (m_Actor == nullptr)
        return;
    // On a load from file Create has just built the body from these members. In other cases the
    // actor may be older than the member values, so they are pushed to it again.
    if ((mode & rigidbody::kPostLoadFromFile) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    // Has to follow SetIsKinematic, which zeroes m_TransformDrivesKinematic: for a kinematic body
    // the sync sets it to 1, and the reverse order would lose that.
    if (active)
        SyncPoseFromTransform();
    if (!m_Actor->readBodyFlag(physics3d::kBodyKinematic))
        m_TransformDrivesKinematic = 0;
    // A new actor starts without shapes, and moving between scenes makes a new actor. The
    // broadcast goes through the transform so that colliders on child objects re-create their
    // shapes as well.
    if ((mode & rigidbody::kPostLoadActivated) != 0)
        if (Transform* transform = physicsbody::TransformOf(*this))
        {
            MessageData none;
            transform->BroadcastMessageAny(kForceRecreateCollider, none);
        }
    // Comes last because it depends on the actor and on m_ActorIsSimulated, both settled by
    // Create, and because ReleaseActor may have taken the body out of the list on the way.
    UpdateDepthList();
}

void Rigidbody::Deactivate(int deactivationMode)
{
    // When the whole object is being destroyed, a move to the holding scene would build an actor
    // only for the destructor to release it.
    if (deactivationMode != rigidbody::kDeactivateDestroyHierarchy)
        Create(false);
    // Needed even after Create(false), which returns early if the actor is already held or the
    // holding scene is missing, and so may not reach ReleaseActor.
    m_DepthListNode.RemoveFromList();
}

void Rigidbody::SupportedMessagesDidChange(UInt32 mask)
{
    if (m_Actor != nullptr)
        m_Actor->setGroup(Collider::ActorGroupForMessages(mask));
}

void Rigidbody::Create(bool active)
{
    // An actor already in the right scene is kept, so repeated calls cost nothing and do not
    // disturb velocities or shapes.
    if (m_Actor != nullptr && m_ActorIsSimulated == active)
        return;
    physics3d::Scene* scene = active ? GetPhysicsScene() : GetHoldingScene();
    // The old actor has not been touched yet, so a missing scene leaves it where it is.
    if (scene == nullptr)
        return;
    physics3d::BodyDesc body;
    // These values are only a starting point: the branches below replace them with the old actor's
    // state or with the component's settings.
    body.massSpaceInertia = {0.0f, 0.0f, 0.0f};
    body.mass = 0.0f;
    body.wakeUpCounter = kRigidbodyWakeUpCounter;
    body.linearDamping = 0.0f;
    body.angularDamping = 0.05f;
    body.maxAngularVelocity = -1.0f;
    body.CCDMotionThreshold = 0.0f;
    body.flags = kBodyFlagsNewBody;
    body.sleepLinearVelocity = body.sleepAngularVelocity = body.sleepEnergyThreshold = -1.0f;
    body.sleepDamping = 0.0f;
    body.contactReportThreshold = FLT_MAX;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        body.solverIterationCount = manager->m_SolverIterationCount;
    // The state must be saved before the release, as the actor is gone afterwards. The members are
    // not used here because the actor also holds state they lack, such as velocities.
    if (m_Actor != nullptr)
    {
        m_Actor->saveBodyToDesc(body);
        ReleaseActor(true);
    }
    else
    {
        body.massSpaceInertia = {1.0f, 1.0f, 1.0f};
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        if (!m_UseGravity)
            body.flags |= physics3d::kBodyDisableGravity;
        if (m_IsKinematic)
            body.flags |= physics3d::kBodyKinematic;
        // m_Constraints is stored in the kit's own flag bits, so it can be merged into the flags
        // without a mapping.
        body.flags |= UInt32(m_Constraints);
    }
    physics3d::ActorDesc actor;
    actor.density = 0.0f;
    actor.body = &body;
    actor.userData = this;
    m_Actor = scene->createActor(actor);
    // Set even if createActor returned null, so m_ActorIsSimulated alone does not prove that an
    // actor exists; UpdateInterpolationNode and UpdateDepthList test both.
    m_ActorIsSimulated = active;
    if (m_Actor != nullptr && active)
        if (GameObject* gameObject = GetGameObjectOrNull())
            SupportedMessagesDidChange(gameObject->GetSupportedMessages());
    // ReleaseActor deleted the old node along with the old actor. This makes a new one if the body
    // is simulated and interpolated, and none in the holding scene.
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool reattach)
{
    // Once the kit is down its scenes and actors are gone with it.
    if (m_Actor != nullptr && GetPhysicsSDK() == nullptr)
        m_Actor = nullptr;
    if (m_Actor != nullptr)
    {
        rigidbody::ColliderList colliders;
        rigidbody::CollectColliders(*m_Actor, colliders);
        // The shapes belong to the actor, so the colliders give them up before it is released. The
        // list was copied beforehand because the shape array changes during this loop.
        for (int i = 0; i < colliders.size(); ++i)
            colliders[i]->Cleanup();
        physics3d::Actor* actor = m_Actor;
        // Cleared before the release and the re-attach, so that code reached from either finds no
        // actor on this body instead of one that is going away.
        m_Actor = nullptr;
        actor->getScene().releaseActor(actor);
        if (reattach)
            for (int i = 0; i < colliders.size(); ++i)
                colliders[i]->CreateIgnoring(this);
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
        // Records the configured mode as applied, so a later SetCollisionDetectionMode with the
        // same value does not rebuild the colliders again.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    // Runs with or without an actor. Create does not put the body back in the list; that takes a
    // call to UpdateDepthList, as at the end of PostLoad.
    m_DepthListNode.RemoveFromList();
}

void Rigidbody::SyncPoseFromTransform()
{
    Transform* transform = physicsbody::TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    physics3d::Pose pose = physicsbody::WorldPoseOf(*transform);
    m_Actor->setGlobalPose(pose);
    if (m_Actor->readBodyFlag(physics3d::kBodyKinematic))
    {
        // A kinematic body also gets the pose as its target; otherwise a target left from before
        // would pull it away from the new place in the next step.
        m_Actor->moveGlobalPose(pose);
        m_TransformDrivesKinematic = 1;
    }
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // Looks for one shape that can carry mass. With a trigger first and a box second, the trigger
    // is skipped and the box leads to updateMassFromShapes, which is called once for the whole
    // actor. A shape without a collider counts as solid.
    for (const auto& shape : m_Actor->getShapes())
    {
        const Collider* collider = static_cast<const Collider*>(shape->userData);
        if ((shape->desc().flags & physics3d::kShapeTrigger) != 0 ||
            (collider != nullptr && collider->GetClassID() == kRaycastColliderClassID))
            continue;
        m_Actor->updateMassFromShapes(0.0f, m_Mass);
        return;
    }
    // No shape gives a volume to derive inertia from, so the body gets fixed values and can still
    // be turned by torques.
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition({0.0f, 0.0f, 0.0f});
    m_Actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
}

void Rigidbody::UpdateInterpolationNode()
{
    if (m_Interpolate != kNoInterpolation && m_ActorIsSimulated && m_Actor != nullptr)
    {
        if (m_InterpolationNode == nullptr)
            m_InterpolationNode = new RigidbodyInterpolationNode(this);
        // The node survives a switch between interpolation and extrapolation, so it may already be
        // listed and must not be added twice.
        if (!m_InterpolationNode->IsInList())
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                manager->AddInterpolatedRigidbody(*m_InterpolationNode);
        return;
    }
    delete m_InterpolationNode;
    m_InterpolationNode = nullptr;
}

void Rigidbody::UpdateDepthList()
{
    // Taken out first because the transform's depth may have changed since the last call; a body
    // that no longer qualifies simply stays out.
    m_DepthListNode.RemoveFromList();
    Transform* transform = physicsbody::TransformOf(*this);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_ActorIsSimulated && m_Actor != nullptr && transform != nullptr && manager != nullptr)
        manager->AddRigidbodyAtDepth(transform->GetDepth(), m_DepthListNode);
}

void Rigidbody::SetMass(float mass)
{
    // Stored first, because UpdateMassDistribution reads m_Mass.
    m_Mass = mass;
    UpdateMassDistribution();
}

float Rigidbody::GetMass() const { return m_Actor != nullptr ? m_Actor->getMass() : m_Mass; }

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    if (kinematic)
        m_Actor->raiseBodyFlag(physics3d::kBodyKinematic);
    else
        m_Actor->clearBodyFlag(physics3d::kBodyKinematic);
    UpdateInterpolationNode();
    // The transform leads again only after its next change message or a pose sync.
    m_TransformDrivesKinematic = 0;
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    m_UseGravity = useGravity;
    if (m_Actor == nullptr)
        return;
    if (useGravity)
    {
        m_Actor->clearBodyFlag(physics3d::kBodyDisableGravity);
        // A sleeping body would stay hanging where it is, so turning gravity on wakes it. Turning
        // it off needs no wake-up.
        m_Actor->wakeUp(kRigidbodyWakeUpCounter);
    }
    else
        m_Actor->raiseBodyFlag(physics3d::kBodyDisableGravity);
}

void Rigidbody::SetConstraints(int constraints)
{
    // Bits outside the kit's freeze flags are dropped, so a caller cannot switch other body flags
    // through here. If the old value had two freeze bits and the new one keeps one, the test below
    // finds the freed bit and wakes the body; adding a bit wakes nothing.
    const int kept = constraints & int(physics3d::kBodyFrozen);
    if (m_Actor != nullptr)
    {
        // Freeing an axis must let a resting body move again.
        if ((m_Constraints & ~kept) != 0)
            m_Actor->wakeUp(kRigidbodyWakeUpCounter);
        // All freeze bits are cleared before the kept ones are raised, since raising alone could
        // never free an axis.
        m_Actor->clearBodyFlag(physics3d::kBodyFrozen);
        if (kept != 0)
            m_Actor->raiseBodyFlag(UInt32(kept));
    }
    m_Constraints = kept;
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compares with the applied mode, not with m_CollisionDetection, because Transfer writes that
    // member directly. If it loads 2 while 0 is applied, the call from PostLoad still sees a
    // difference and rebuilds the colliders.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Copied first, because re-creating colliders can change the shape array that is being walked.
    rigidbody::ColliderList colliders;
    rigidbody::CollectColliders(*m_Actor, colliders);
    for (int i = 0; i < colliders.size(); ++i)
        colliders[i]->ReCreate();
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = UInt8(mode);
    UpdateInterpolationNode();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->clearActorFlag(physics3d::kActorDisableCollision);
    else
        m_Actor->raiseActorFlag(physics3d::kActorDisableCollision);
}

bool Rigidbody::GetDetectCollisions() const
{
    return m_Actor != nullptr && !m_Actor->readActorFlag(physics3d::kActorDisableCollision);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? physicsbody::FromKit(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(physicsbody::ToKit(velocity));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? physicsbody::FromKit(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(physicsbody::ToKit(velocity));
}

bool Rigidbody::AcceptsForces() const
{
    return m_Actor != nullptr && !m_Actor->readBodyFlag(physics3d::kBodyKinematic);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (AcceptsForces())
        m_Actor->addForce(physicsbody::ToKit(force), mode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (AcceptsForces())
        m_Actor->addLocalForce(physicsbody::ToKit(force), mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (AcceptsForces())
        m_Actor->addTorque(physicsbody::ToKit(torque), mode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (AcceptsForces())
        m_Actor->addLocalTorque(physicsbody::ToKit(torque), mode, true);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? physicsbody::FromKit(m_Actor->getGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? physicsbody::FromKit(m_Actor->getGlobalPose().q) : Quaternionf::identity();
}

bool Rigidbody::IsKinematicActor() const
{
    return m_Actor != nullptr && m_Actor->readBodyFlag(physics3d::kBodyKinematic);
}

void Rigidbody::MarkTeleported()
{
    // The node exists only for a simulated, interpolated body; for others there is nothing to
    // mark.
    if (m_InterpolationNode != nullptr)
        m_InterpolationNode->teleported = 1;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor())
    {
        m_Actor->setGlobalPosition(physicsbody::ToKit(position));
        // Place and target are set together, so that the body does not head back to an older
        // target in the next step.
        m_Actor->moveGlobalPosition(physicsbody::ToKit(position));
        m_TransformDrivesKinematic = 0;
        return;
    }
    MarkTeleported();
    m_Actor->setGlobalPosition(physicsbody::ToKit(position));
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor())
    {
        m_Actor->setGlobalOrientationQuat(physicsbody::ToKit(rotation));
        m_Actor->moveGlobalOrientationQuat(physicsbody::ToKit(rotation));
        m_TransformDrivesKinematic = 0;
        return;
    }
    MarkTeleported();
    m_Actor->setGlobalOrientationQuat(physicsbody::ToKit(rotation));
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor())
    {
        m_Actor->moveGlobalPosition(physicsbody::ToKit(position));
        m_TransformDrivesKinematic = 0;
    }
    else
        m_Actor->setGlobalPosition(physicsbody::ToKit(position));
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor())
    {
        m_Actor->moveGlobalOrientationQuat(physicsbody::ToKit(rotation));
        m_TransformDrivesKinematic = 0;
    }
    else
        m_Actor->setGlobalOrientationQuat(physicsbody::ToKit(rotation));
}

bool Rigidbody::IsResting() const { return m_Actor != nullptr && m_Actor->isSleeping(); }

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->wakeUp(kRigidbodyWakeUpCounter);
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}

// Carries a transform change over to the actor, touching only the part that changed so the other
// part keeps its simulated value. A kinematic body gets a new target and is marked as led by the
// transform; a dynamic one is placed directly and marked as teleported.
void Rigidbody::TransformChanged(int mask)
{
    Transform* transform = physicsbody::TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const bool kinematic = IsKinematicActor();
    // While the step writes poses back only resting bodies follow the transform.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && !manager->IsTransformMessageEnabled() && !kinematic && !IsResting())
        return;
    const bool animated = (mask & rigidbody::kAnimatedPhysicsChange) != 0;
    const physics3d::Pose pose = physicsbody::WorldPoseOf(*transform);
    // Position with rotation (3), or any scale change (8), sends the full pose; 2 alone sends the
    // rotation and 1 alone the position. A mask of 0x10 by itself matches no branch.
    if ((mask & 3) == 3 || (mask & 8) != 0)
    {
        if (kinematic)
        {
            // For animated physics, for example mask 0x13, only the target is set, so the body
            // travels there during the step instead of jumping first.
            if (!animated)
                m_Actor->setGlobalPose(pose);
            m_Actor->moveGlobalPose(pose);
            m_TransformDrivesKinematic = 1;
        }
        else
        {
            m_Actor->setGlobalPose(pose);
            MarkTeleported();
        }
    }
    else if (mask & 2)
    {
        if (kinematic)
        {
            if (!animated)
                m_Actor->setGlobalOrientationQuat(pose.q);
            m_Actor->moveGlobalOrientationQuat(pose.q);
            m_TransformDrivesKinematic = 1;
        }
        else
        {
            m_Actor->setGlobalOrientationQuat(pose.q);
            MarkTeleported();
        }
    }
    else if (mask & 1)
    {
        if (kinematic)
        {
            if (!animated)
                m_Actor->setGlobalPosition(pose.p);
            m_Actor->moveGlobalPosition(pose.p);
            m_TransformDrivesKinematic = 1;
        }
        else
        {
            m_Actor->setGlobalPosition(pose.p);
            MarkTeleported();
        }
    }
}

void Rigidbody::ApplyRootMotion(AnimatorMoveData& motion)
{
    // The record is taken once: whoever handles it sets the flag, and later receivers leave it
    // alone.
    if (m_Actor == nullptr || motion.handled)
        return;
    if (IsKinematicActor())
    {
        SetPosition(GetPosition() + motion.deltaPosition);
        SetRotation(motion.rotation);
        motion.handled = true;
        return;
    }
    const Quaternionf q = GetRotation();
    const Quaternionf inverse = Conjugate(q);
    const float w = motion.gravityWeight;
    // Turns the step's displacement into a velocity: 0.1 units in a 0.02 s step, times 50, gives 5
    // units per second.
    const Vector3f animation = motion.deltaPosition * GetTimeManager().GetInvDeltaTime();
    const Vector3f localAnimation = RotateVectorByQuat(inverse, animation);
    const Vector3f localPhysics = RotateVectorByQuat(inverse, GetVelocity());
    // Blended in the body's own frame, so "up" means the body's up axis. Sideways and forward
    // speed come from the animation, and only y is mixed: with w = 0.25, physics at -4 and
    // animation at 2, the result is -1 + 1.5 = 0.5.
    const Vector3f local(localAnimation.x, w * localPhysics.y + (1.0f - w) * localAnimation.y, localAnimation.z);
    if (!m_Actor->readBodyFlag(physics3d::kBodyDisableGravity))
    {
        const Vector3f gravity =
            GetPhysicsManagerPtr() != nullptr ? GetPhysicsManager().GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
        m_Actor->addForce(physicsbody::ToKit(gravity * -(1.0f - w)), physics3d::kForce, true);
    }
    m_Actor->setLinearVelocity(physicsbody::ToKit(RotateVectorByQuat(q, local)));
    // MoveRotation rather than SetRotation: on a dynamic body it turns the actor without marking a
    // teleport, which would otherwise happen on every animated step.
    MoveRotation(motion.rotation);
    motion.handled = true;
}
