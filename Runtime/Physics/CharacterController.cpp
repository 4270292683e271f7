/*
 * Moves a capsule character with the kit's controller manager, tells scripts what it hit and
 * writes the resulting position back to the transform. One shared holder keeps the manager, its
 * allocator, the hit report and the list of components that own a controller. The manager and a
 * physics scene must exist before Create can build a controller. Move lets the kit sweep the
 * capsule, sends the collected hits as messages and then shifts the transform, while
 * TransformChanged carries outside changes the other way. OnAnimatorMoveBuiltin feeds Move with
 * animation motion blended with gravity.
 */
#include "Runtime/Physics/CharacterController.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Physics3DController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/AnimatorMoveData.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(CharacterController)

namespace charactercontroller
{
// The controller manager's memory comes straight from the process heap.
class ControllerManagerAllocator final : public physics3d::Allocator
{
public:
    void* malloc(size_t size) override { return std::malloc(size); }
    void free(void* memory) override { std::free(memory); }
};

// Collects the shape hits of one move for the controller's scripts.
class ControllerHitReport final : public physics3d::UserControllerHitReport
{
public:
    // Called by the kit while Move is running, so it only copies the hit. Move sends the messages
    // afterwards, when a handler can no longer disturb the sweep.
    int onShapeHit(const physics3d::ControllerShapeHit& hit) override
    {
        // Create stored the component in the controller's user data.
        CharacterController* controller = static_cast<CharacterController*>(hit.controller->getUserData());
        if (controller == nullptr || hit.shape == nullptr)
            return 0;
        // A controller's own capsule is not a collider the scripts are told about.
        if (hit.controller->getManager().controllerOf(&hit.shape->getActor()) != nullptr)
            return 0;
        GameObject* go = controller->GetGameObjectOrNull();
        // Nothing is recorded when no component on the object handles the message.
        if (go == nullptr || !go->WillHandleMessage(kOnControllerColliderHit))
            return 0;
        ControllerColliderHitRecord record;
        record.controller = controller;
        // The cast requires the shape's user data to hold a Collider pointer.
        record.collider = static_cast<Collider*>(hit.shape->userData);
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
        record.moveDirection = Vector3f(hit.dir.x, hit.dir.y, hit.dir.z);
        record.moveLength = hit.length;
        records.push_back(record);
        return 0;
    }
    // Contacts between two controllers are not recorded.
    int onControllerHit(const physics3d::ControllersHit&) override { return 0; }

    std::vector<ControllerColliderHitRecord> records;
};

// State shared by all character controllers. The allocator is held by pointer so that it can be
// deleted after the manager built on it.
struct ControllerManagerHolder
{
    physics3d::ControllerManager* manager = nullptr;
    ControllerManagerAllocator* allocator = nullptr;
    ControllerHitReport report;
    // The components holding a controller: they forget it when the manager goes.
    std::vector<CharacterController*> owners;
};
ControllerManagerHolder s_Holder;

void OnAnimatorMoveBuiltinMessage(Object& receiver, int, MessageData& data)
{
    // The boolean result is dropped; the sender learns the outcome from the handled field, which
    // stays as it was when the component is disabled.
    AnimatorMoveData* move = reinterpret_cast<AnimatorMoveData*>(data.data);
    if (move != nullptr)
        static_cast<CharacterController&>(receiver).OnAnimatorMoveBuiltin(*move);
}

// Turns the controllers' reception of "OnTransformChanged" off and on again.
void SetTransformMessages(bool on)
{
    // The bit belongs to the class, so while it is off no character controller receives the
    // message, not just the one that is moving.
    if (MessageHandlerRegistry* registry = GetMessageHandlersPtr())
        registry->SetHandlerBit(kCharacterControllerClassID, kOnTransformChanged.messageID, on);
}
} // namespace charactercontroller

void CreateCharacterControllerManager()
{
    charactercontroller::ControllerManagerHolder& holder = charactercontroller::s_Holder;
    // A repeated call keeps the existing manager and its controllers.
    if (holder.manager != nullptr)
        return;
    holder.allocator = new charactercontroller::ControllerManagerAllocator();
    holder.manager = physics3d::createControllerManager(holder.allocator);
}

void ReleaseCharacterControllerManager()
{
    // Owners drop their pointers first, so that none is left pointing at a released controller.
    // ForgetController does not alter the owner list, which keeps the loop valid.
    charactercontroller::ControllerManagerHolder& holder = charactercontroller::s_Holder;
    // The manager releases every controller with it.
    for (CharacterController* owner : holder.owners)
        owner->ForgetController();
    // Swapping with an empty vector also gives back the capacity, which clear would keep.
    std::vector<CharacterController*>().swap(holder.owners);
    if (holder.manager != nullptr)
        physics3d::releaseControllerManager(holder.manager);
    // The allocator goes last because the manager was created with it and still needs it during
    // its release.
    delete holder.allocator;
    holder.manager = nullptr;
    holder.allocator = nullptr;
    std::vector<ControllerColliderHitRecord>().swap(holder.report.records);
}

void CharacterController::ForgetController()
{
    // Only the pointers are cleared. The shape was borrowed from the controller's actor, so both
    // become invalid together.
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::ReleaseController()
{
    charactercontroller::ControllerManagerHolder& holder = charactercontroller::s_Holder;
    if (m_Controller != nullptr && holder.manager != nullptr)
    {
        holder.manager->releaseController(*m_Controller);
        // Leaving the list keeps ReleaseCharacterControllerManager from calling a component that
        // may no longer exist.
        std::erase(holder.owners, this);
    }
    ForgetController();
}

physics3d::ControllerManager* GetControllerManager() { return charactercontroller::s_Holder.manager; }

void RegisterCharacterControllerClass() { DeclareClass<CharacterController>(); }

void CharacterController::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &charactercontroller::OnAnimatorMoveBuiltinMessage,
                           kMessageParameterRootMotion);
}

CharacterController::CharacterController(MemLabelId label, int mode) : Super(label, mode) {}
// Cleanup in the destructor takes the component off the owner list; without it the holder would
// keep a dangling pointer.
CharacterController::~CharacterController() { Cleanup(); }

void CharacterController::PostLoad(int mode)
{
    GameObject* go = GetGameObjectOrNull();
    // An inactive object gets no controller on load.
    if (go != nullptr && go->IsActive())
        Create(nullptr);
    Super::PostLoad(mode);
}

void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::ContextualReset()
{
    AABB bounds;
    if (CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        // The reach is measured from the object's origin, not from the centre of the bounds, and
        // m_Center is left alone. Centre (0, 1, 0) with extents (0.4, 1, 0.3) gives radius 0.4 and
        // height 4.
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void CharacterController::SetIsTrigger(bool value)
{
    if (value)
        ErrorStringObject("A Character Controller cannot be a trigger.", this);
    // Stored as false whatever was asked; a request for true also logs the error.
    m_IsTrigger = false;
}

Vector3f CharacterController::WorldCenter() const { return physicsbody::TransformOf(*this)->TransformPoint(m_Center); }

void CharacterController::GetGlobalRadiusAndHeight(float& radius, float& height) const
{
    const Vector3f scale = physicsbody::TransformOf(*this)->GetLossyScale();
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.z));
    radius = std::max(1e-5f, m_Radius * s);
    // The kit height is the cylinder without its caps. Radius 0.3, height 2 and scale (2, 2, 1)
    // give radius 0.6 and 4 - 1.2 = 2.8. The lower limit catches a diameter as large as the
    // height.
    height = std::max(1e-5f, std::max(1e-5f, std::fabs(m_Height * scale.y)) - 2.0f * m_Radius * s);
}

void CharacterController::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        Collider::GetBounds(center, extents);
        return;
    }
    float radius, height;
    GetGlobalRadiusAndHeight(radius, height);
    center = WorldCenter();
    // The capsule stays upright whatever the object's rotation, so half the cylinder plus one cap
    // gives the vertical extent: 1.4 and 0.3 make 1.
    extents = Vector3f(radius, height * 0.5f + radius, radius);
}

void CharacterController::Create(Rigidbody*)
{
    charactercontroller::ControllerManagerHolder& holder = charactercontroller::s_Holder;
    physics3d::Scene* scene = GetPhysicsScene();
    // Returning here leaves an existing controller untouched.
    if (scene == nullptr || holder.manager == nullptr)
        return;
    physics3d::CapsuleControllerDesc desc;
    const Vector3f center = WorldCenter();
    desc.position = physics3d::ExtendedVec3{center.x, center.y, center.z};
    desc.upDirection = 1;
    // The kit takes the cosine of the limit: 45 degrees become about 0.707. Angles beyond 90
    // degrees have a negative cosine and are held at 0.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit * 2.0f * 3.14159265358979f / 360.0f));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &holder.report;
    desc.interactionMode = 2;
    desc.userData = this;
    GetGlobalRadiusAndHeight(desc.radius, desc.height);
    desc.climbingMode = 1;
    // The old controller is released before the new one is made, so the component appears in the
    // owner list only once. If creation then fails, it has no controller and is not listed.
    ReleaseController();
    m_Controller = holder.manager->createController(scene, desc);
    if (m_Controller == nullptr)
        return;
    holder.owners.push_back(this);
    physics3d::Actor* actor = m_Controller->getActor();
    if (actor != nullptr && !actor->getShapes().empty())
    {
        // The shape belongs to the actor; the component only borrows it, and gives it its layer as
        // collision group.
        m_Shape = actor->getShapes().front().get();
        m_Shape->userData = this;
        m_Shape->setGroup(static_cast<uint16_t>(GetGameObject()->GetLayer()));
    }
    // A new controller has to be told the stored setting again, as Create also runs for a changed
    // slope limit.
    m_Controller->setCollision(m_DetectCollisions);
}

void CharacterController::ApplyRadiusAndHeight()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    GetGlobalRadiusAndHeight(radius, height);
    // Both are pushed because the cylinder length depends on the radius too.
    m_Controller->setRadius(radius);
    m_Controller->setHeight(height);
}

void CharacterController::ScaleChanged() { ApplyRadiusAndHeight(); }

void CharacterController::Cleanup() { ReleaseController(); }

void CharacterController::TransformChanged(int flags)
{
    if (m_Controller == nullptr)
        return;
    // Rotation flags are not looked at, since the capsule does not turn with the object.
    if (flags & kColliderScaleChanged)
        ApplyRadiusAndHeight();
    if (flags & kColliderPositionChanged)
    {
        const Vector3f center = WorldCenter();
        m_Controller->setPosition(physics3d::ExtendedVec3{center.x, center.y, center.z});
        // A placement from outside ends the current fall.
        m_VerticalSpeed = 0.0f;
    }
}

UInt32 CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    const physics3d::ExtendedVec3 old = m_Controller->getPosition();
    m_Controller->reportSceneChanged();
    const UInt32 groups = GetPhysicsManager().GetLayerCollisionMask(static_cast<int>(GetGameObject()->GetLayer()));
    uint32_t flags = 0;
    std::vector<ControllerColliderHitRecord>& pending = charactercontroller::s_Holder.report.records;
    // The report is shared, so hits left from another move are dropped before this one collects
    // its own.
    pending.clear();
    m_Controller->move(physicsbody::ToKit(motion), groups, m_MinMoveDistance, flags, 1.0f, nullptr);

    std::vector<ControllerColliderHitRecord> records;
    // Taken out of the shared buffer before any handler runs: a handler may call Move, which
    // clears that buffer in the middle of the loop.
    records.swap(pending);
    // The former value is remembered rather than assumed false, so a nested Move restores the
    // state its caller had set.
    const bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    // Read up front because a handler may destroy this object. The check in the loop looks the ID
    // up before it reads m_Controller.
    const SInt32 self = GetInstanceID();
    for (const ControllerColliderHitRecord& record : records)
    {
        MessageData data = MessageData::Pointer(&record, kMessageParameterControllerHit);
        GetGameObject()->SendMessageAny(kOnControllerColliderHit, data);
        // A handler disabled or destroyed the controller: its move ends here.
        if (Object::IDToPointer(self) != this || m_Controller == nullptr)
        {
            // This exit leaves the collision flags, velocity and transform as they were before the
            // move.
            SetDisableImmediateDestruction(disabled);
            return flags;
        }
    }
    SetDisableImmediateDestruction(disabled);

    // Set only after the handlers have run, so a handler reading the member still sees the
    // previous move's flags.
    m_CollisionFlags = flags;
    // Landing stops the fall, while an upward speed is kept.
    if ((flags & physics3d::kControllerDown) && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const physics3d::ExtendedVec3 now = m_Controller->getFilteredPosition();
    const Vector3f travelled(float(now.x - old.x), float(now.y - old.y), float(now.z - old.z));
    // Distance over frame time: 0.1 units in a frame of 0.02 seconds is 5 units per second.
    m_Velocity = travelled * GetTimeManager().GetInvDeltaTime();

    // The controller's own move must not re-place the controller.
    Transform& transform = *physicsbody::TransformOf(*this);
    // The controller's position is the capsule's centre, not the object's origin, so the transform
    // is shifted by the difference. With the controller at y 3 and WorldCenter at 2.5, the object
    // rises by 0.5.
    const Vector3f offset = Vector3f(float(now.x), float(now.y), float(now.z)) - WorldCenter();
    // With the messages on, TransformChanged would also zero m_VerticalSpeed, and a fall could not
    // gather speed from frame to frame.
    charactercontroller::SetTransformMessages(false);
    transform.SetPosition(transform.GetPosition() + offset);
    charactercontroller::SetTransformMessages(true);
    return flags;
}

bool CharacterController::OnAnimatorMoveBuiltin(AnimatorMoveData& data)
{
    if (!m_Enabled)
        return false;
    const float dt = GetTimeManager().GetDeltaTime();
    // The speed carries over between calls, until Move lands or an outside placement clears it.
    m_VerticalSpeed += GetPhysicsManager().GetGravity().y * dt;
    const float w = std::min(1.0f, std::max(0.0f, data.gravityWeight));
    Vector3f motion = data.deltaPosition;
    // Weight 1 takes the fall alone and weight 0 the animation alone. With a speed of -0.2, a step
    // of 0.02, an animated rise of 0.01 and weight 0.5, the result is -0.002 + 0.005 = 0.003.
    motion.y = (dt * m_VerticalSpeed) * w + data.deltaPosition.y * (1.0f - w);
    Move(motion);
    physicsbody::TransformOf(*this)->SetRotation(data.rotation);
    data.handled = true;
    return true;
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplyRadiusAndHeight();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplyRadiusAndHeight();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Re-placing the controller this way also clears m_VerticalSpeed.
    if (m_Controller != nullptr)
        TransformChanged(kColliderPositionChanged);
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    // The limit is handed over in the creation description, so a live controller is rebuilt.
    // Pointers to the old controller or its shape are invalid afterwards.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    // The step offset can be changed in place, without a rebuild.
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(offset);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Kept even without a controller, so that the next Create applies it.
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->setCollision(detect);
}
