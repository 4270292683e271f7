/*
 * Holds the 2D physics module's state and moves poses between Box2D and the transforms.
 * InitializePhysics2DManager creates the manager, world and static body and installs the hooks
 * through which the engine calls Step and Interpolate. Step saves start poses, advances the world,
 * writes results to the transforms and reports contacts; Interpolate then adjusts the shown poses
 * between steps. AddRigidbody and RemoveRigidbody keep the depth buckets current and raise a flag
 * that makes the next Step rebuild the interpolation list.
 */
#include "Runtime/Physics2D/Physics2DManager.h"
#include <algorithm>
#include <functional>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
struct Physics2DModuleState
{
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    b2Body* staticBody = nullptr;
};
Physics2DModuleState s_Module;
Physics2DContactHooks s_ContactHooks;

// No null check is needed while the hooks are installed: initialization creates the manager before
// installing them, and cleanup removes them before deleting it.
void StepHook() { s_Module.manager->Step(); }
void InterpolateHook() { s_Module.manager->Interpolate(); }

// Null pointers are accepted by Box2D. A null filter replaces its default one, so category and
// mask bits then go untested.
void ApplyContactHooks(b2World& world)
{
    world.SetContactListener(s_ContactHooks.listener);
    world.SetContactFilter(s_ContactHooks.filter);
}
} // namespace

void SetPhysics2DContactHooks(const Physics2DContactHooks& hooks)
{
    // Stored even when a world exists, so the hooks also apply to a world created after a cleanup.
    s_ContactHooks = hooks;
    if (s_Module.world != nullptr)
        ApplyContactHooks(*s_Module.world);
}

const Physics2DContactHooks& GetPhysics2DContactHooks() { return s_ContactHooks; }

b2World* GetPhysics2DWorld() { return s_Module.world; }
b2Body* GetPhysics2DStaticBody() { return s_Module.staticBody; }
Physics2DManager* GetPhysics2DManager() { return s_Module.manager; }

void InitializePhysics2DManager()
{
    if (s_Module.manager != nullptr)
        return;
    s_Module.manager = new Physics2DManager();
    SetIPhysics2D(s_Module.manager);

    s_Module.world = new b2World(b2Vec2(0.0f, -9.81f));
    // Set before the first body exists, so no contact can begin without the listener and filter.
    ApplyContactHooks(*s_Module.world);

    // At the origin with no rotation, this body's local space equals world space, so fixtures and
    // joint anchors on it can use world coordinates directly.
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(0.0f, 0.0f);
    def.angle = 0.0f;
    def.allowSleep = true;
    def.awake = true;
    def.fixedRotation = false;
    def.bullet = false;
    def.enabled = true;
    def.gravityScale = 1.0f;
    s_Module.staticBody = s_Module.world->CreateBody(&def);
    InstallPhysics2DHooks();
}

void InstallPhysics2DHooks()
{
    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.Physics2DFixedUpdate = &StepHook;
    hooks.Physics2DInterpolate = &InterpolateHook;
}

void CleanupPhysics2DManager()
{
    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.Physics2DFixedUpdate = nullptr;
    hooks.Physics2DInterpolate = nullptr;
    // The contact records name this world's fixtures: a later world may reuse their addresses.
    GetCollisionListener2D().Clear();
    // Deleting the world frees the static body with it, so that pointer is only cleared. Once the
    // world pointer is null, Joint2D::Destroy just drops its own pointer and does not touch freed
    // memory.
    delete s_Module.world;
    s_Module.world = nullptr;
    s_Module.staticBody = nullptr;
    delete s_Module.manager;
    s_Module.manager = nullptr;
    SetIPhysics2D(nullptr);
}

Physics2DManager::Physics2DManager()
{
    // Collected once, so the collider classes must be registered before the manager is created;
    // one added later would not have its messages switched.
    FindAllDerivedClasses(kCollider2DClassID, m_ColliderClasses, true);
}

Physics2DManager::~Physics2DManager() {}

void Physics2DManager::Step()
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;

    // Poses are saved before the world moves, giving Interpolate a starting point. The list dates
    // from an earlier rebuild: a body added since then joins during this step and has its first
    // pose saved in the next one.
    for (IntrusiveListNode<Rigidbody2D>& node : m_InterpolationList)
    {
        Rigidbody2D& body = *node.GetOwner();
        if (!body.IsActive())
            continue;
        // A listed body may have had interpolation switched off since the last rebuild; its old
        // start pose must then stop counting.
        if (body.GetInterpolation() != Rigidbody2D::kNoInterpolation)
            body.SavePose();
        else
            body.InvalidateStartPose();
    }

    // The settings exist whenever the engine runs; without them, their defaults.
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    world->Step(GetTimeManager().GetFixedDeltaTime(), settings != nullptr ? settings->m_VelocityIterations : 8,
                settings != nullptr ? settings->m_PositionIterations : 3);
    if (s_ContactHooks.afterWorldStep != nullptr)
        s_ContactHooks.afterWorldStep();

    // Our own writes must not rebuild the colliders' fixtures.
    SetColliderTransformMessages(false);
    // One copy of the flag governs both the clearing here and the refilling in the loop; if the
    // two disagreed, bodies would be lost or added twice. Refilling in bucket order also makes
    // Interpolate visit parents before children.
    const bool rebuildInterpolationList = m_RigidbodySetChanged != 0;
    if (rebuildInterpolationList)
        m_InterpolationList.Clear();
    // Depth 0 first: a parent has moved its children before their own poses are written.
    for (IntrusiveList<Rigidbody2D>& bucket : m_DepthBuckets)
        for (IntrusiveListNode<Rigidbody2D>& node : bucket)
        {
            Rigidbody2D& body = *node.GetOwner();
            if (!body.IsActive())
                continue;
            body.RestoreVelocity();
            body.RestoreAngularVelocity();
            if (rebuildInterpolationList && body.GetInterpolation() != Rigidbody2D::kNoInterpolation)
                m_InterpolationList.PushBack(body.GetInterpolationNode());
            body.WriteBodyPoseToTransform();
        }
    m_RigidbodySetChanged = 0;
    // Back on before the reports go out, so that colliders still hear about transforms moved by
    // collision callbacks.
    SetColliderTransformMessages(true);

    if (s_ContactHooks.reportCollisions != nullptr)
    {
        // The earlier value is put back instead of false, so a caller that had already refused
        // immediate destruction keeps that state.
        const bool previous = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        s_ContactHooks.reportCollisions();
        SetDisableImmediateDestruction(previous);
    }
}

void Physics2DManager::Interpolate()
{
    if (m_InterpolationList.IsEmpty())
        return;
    // Neither the colliders nor the rigid bodies may react to these writes.
    SetColliderTransformMessages(false);
    MessageHandlerRegistry* registry = GetMessageHandlersPtr();
    if (registry != nullptr)
        registry->SetHandlerBit(kRigidbody2DClassID, kOnTransformChanged.messageID, false);

    const TimeManager& time = GetTimeManager();
    const float elapsed = static_cast<float>(time.GetFrameTimeSet().m_Time - time.GetFixedTimeSet().m_Time);
    // t is the share of a fixed step that has passed since the last one: with a frame time of
    // 1.05, a fixed time of 1.04 and a step of 0.02, elapsed is 0.01 and t is 0.5.
    const float t = elapsed / time.GetFixedDeltaTime();
    for (IntrusiveListNode<Rigidbody2D>& node : m_InterpolationList)
    {
        Rigidbody2D& body = *node.GetOwner();
        if (body.IsActive())
            body.InterpolatePose(elapsed, t);
    }

    // Both switches must be undone before returning, or later transform changes made by game code
    // would not reach rigid bodies and colliders.
    if (registry != nullptr)
        registry->SetHandlerBit(kRigidbody2DClassID, kOnTransformChanged.messageID, true);
    SetColliderTransformMessages(true);
}

void Physics2DManager::AddRigidbody(Rigidbody2D* body)
{
    // Depth is the number of ancestors: 0 for a root, 1 for its child, and 70 goes into bucket 63.
    // It is counted only here, so a change of parent needs another call.
    int depth = 0;
    if (GameObject* go = body->GetGameObject())
        if (Transform* transform = static_cast<Transform*>(go->GetTransformComponent()))
            for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
                ++depth;
    m_DepthBuckets[std::min(depth, kDepthBucketCount - 1)].PushBack(body->GetDepthNode());
    m_RigidbodySetChanged = 1;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D* body)
{
    // The lists link nodes that live inside the body, so both must be unlinked before it is freed;
    // the next Step or Interpolate would otherwise follow a dead node.
    body->GetDepthNode().RemoveFromList();
    body->GetInterpolationNode().RemoveFromList();
    m_RigidbodySetChanged = 1;
}

// Used in pairs, off before the manager's own transform writes and on afterwards. The state is
// stored even when there is no registry.
void Physics2DManager::SetColliderTransformMessages(bool on)
{
    if (MessageHandlerRegistry* registry = GetMessageHandlersPtr())
        for (SInt32 classID : m_ColliderClasses)
            registry->SetHandlerBit(classID, kOnTransformChanged.messageID, on);
    m_ColliderTransformMessages = on ? 1 : 0;
}

size_t Physics2DManager::ColliderPairHash::operator()(const ColliderPair& pair) const
{
    // The mix depends on order, so (a, b) and (b, a) generally hash differently. Lookups work only
    // with keys built by MakePairKey.
    const size_t a = std::hash<const void*>()(pair.first);
    const size_t b = std::hash<const void*>()(pair.second);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

Physics2DManager::ColliderPair Physics2DManager::MakePairKey(const Collider2D* a, const Collider2D* b)
{
    // Ordering by instance ID makes the pair symmetric: IDs 12 and 7 give (7, 12) whichever is
    // passed first. Both pointers are dereferenced, so callers rule out null beforehand.
    return a->GetInstanceID() <= b->GetInstanceID() ? ColliderPair(a, b) : ColliderPair(b, a);
}

bool Physics2DManager::IsIgnoringCollision(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    return m_IgnoredPairs.count(MakePairKey(a, b)) != 0;
}

void Physics2DManager::RemoveIgnoredCollisions(const Collider2D* collider)
{
    // The collider can be on either side of a pair, so the whole set is scanned, and erase
    // supplies the next valid iterator. Pairs left behind would hold a dead pointer, and a new
    // collider at the same address could match them.
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        if (it->first == collider || it->second == collider)
            it = m_IgnoredPairs.erase(it);
        else
            ++it;
}

void Physics2DManager::InsertIgnoredCollisionForTests(const Collider2D* a, const Collider2D* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    // The set ignores duplicates, so inserting a pair again, in either order, changes nothing.
    m_IgnoredPairs.insert(MakePairKey(a, b));
}
