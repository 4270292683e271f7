/*
 * Keeps a component's transform and its simulated agent in the navigation crowd in step. Settings
 * are clamped, scaled by the transform and sent to the crowd, while UpdateTransform writes the
 * simulated position and heading back. Moves made by other code arrive through OnTransformChanged
 * and go the opposite way. m_CrowdHandle ties the two sides together, and methods that need the
 * crowd go through ActiveCrowd, which is null until JoinCrowd has succeeded. The requested
 * destination is kept apart from the point found on the mesh, so that a path can be asked for
 * again later.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(NavMeshAgent)

namespace navmeshagent
{
// Marks a destination or cached heading that is not set, and is the remaining distance reported
// outside the crowd.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kMinimumSize = 0.00001f;
constexpr float kMaximumSpeed = 1e15f;
constexpr int kMaximumPriority = 99;
constexpr int kMaximumAvoidanceType = 4;
// Stored as the target polygon, this makes the next SetDestination send a full request instead of
// nudging the old target.
constexpr NavPolyRef kNoTarget = 0xFFFFFFFFu;
constexpr float kTwoPi = 6.28318530717958647692f;

const char* const kNoValidNavMesh = "Failed to create agent because there is no valid NavMesh";
const char* const kNotCloseEnough = "Failed to create agent because it is not close enough to the NavMesh";
const char* const kSetDestinationInactive =
    "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.";
const char* const kRemainingDistanceInactive =
    "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.";

void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent&>(receiver).OnTransformChanged(data.GetInt());
}

// Above the minimum, NaN included in "not above".
float AtLeastMinimum(float v) { return v > kMinimumSize ? v : kMinimumSize; }
// NaN becomes 0 as well, because the comparison is false for it.
float PositiveOrZero(float v) { return v > 0.0f ? v : 0.0f; }

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectOrNull();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
}

// The switch is keyed by class ID, not by a single agent, so whoever turns it off must turn it on
// again right after its own send.
void SetOwnTransformMessages(bool on)
{
    if (MessageHandlerRegistry* registry = GetMessageHandlersPtr())
        registry->SetHandlerBit(kNavMeshAgentClassID, kOnTransformChanged.messageID, on);
}
} // namespace navmeshagent

NavMeshAgent::NavMeshAgent(MemLabelId label, int mode)
    : Behaviour(label, mode),
      m_Destination(navmeshagent::kInfinity, navmeshagent::kInfinity, navmeshagent::kInfinity),
      m_RequestedDestination(navmeshagent::kInfinity, navmeshagent::kInfinity, navmeshagent::kInfinity),
      m_CachedHeading(navmeshagent::kInfinity)
{
    // Clears just these two bits; the others keep their initial values.
    m_State &= uint8_t(~(kWithinStoppingDistance | kDestinationSet));
}

NavMeshAgent::~NavMeshAgent()
{
    // The manager holds the address of the stored index: never leave it behind.
    if (IsInCrowd() || m_ManagerIndex >= 0)
        RemoveFromManager();
}

void NavMeshAgent::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &navmeshagent::OnTransformChangedMessage,
                           kMessageParameterInt);
}

// Sets the fields only. An agent already in the crowd keeps its old parameters until
// UpdateCrowdParameters runs, and the kDestinationSet bit is left as it was.
void NavMeshAgent::Reset()
{
    Behaviour::Reset();
    m_Radius = 0.5f;
    m_Speed = 3.5f;
    m_Acceleration = 8.0f;
    avoidancePriority = 50;
    m_AngularSpeed = 120.0f;
    m_StoppingDistance = 0.0f;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_WalkableMask = 0xFFFFFFFFu;
    m_ObstacleAvoidanceType = 4;
    m_State |= kUpdatePosition | kUpdateRotation;
    m_State &= uint8_t(~kWithinStoppingDistance);
}

// Corrects the fields in place, so a priority of 120 becomes 99 and a negative speed becomes 0. It
// has to run before BuildParams, which takes speed, acceleration and priority as they are.
void NavMeshAgent::CheckConsistency()
{
    using namespace navmeshagent;
    Behaviour::CheckConsistency();
    avoidancePriority = std::clamp(avoidancePriority, 0, kMaximumPriority);
    // NaN fails both tests and would reach the crowd: it becomes 0.
    if (!(m_Speed >= 0.0f))
        m_Speed = 0.0f;
    else if (m_Speed > kMaximumSpeed)
        m_Speed = kMaximumSpeed;
    m_StoppingDistance = PositiveOrZero(m_StoppingDistance);
    m_Acceleration = PositiveOrZero(m_Acceleration);
    m_AngularSpeed = PositiveOrZero(m_AngularSpeed);
    m_Height = AtLeastMinimum(m_Height);
    m_Radius = AtLeastMinimum(m_Radius);
    // Its low byte picks one of the crowd's five presets.
    m_ObstacleAvoidanceType = std::clamp(m_ObstacleAvoidanceType, 0, kMaximumAvoidanceType);
}

void NavMeshAgent::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // Loading may have replaced the settings of an agent that is already in the crowd; outside it,
    // this only clamps them.
    UpdateCrowdParameters();
}

NavCrowd* NavMeshAgent::GetCrowd() const
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

// Null both when this agent has not joined and when the manager or its crowd does not exist.
NavCrowd* NavMeshAgent::ActiveCrowd() const { return IsInCrowd() ? GetCrowd() : nullptr; }

const NavCrowdAgent* NavMeshAgent::CrowdSlot() const
{
    NavCrowd* crowd = ActiveCrowd();
    return crowd != nullptr ? crowd->GetAgent(m_CrowdHandle) : nullptr;
}

// Registration comes first and does not depend on joining: an agent that finds no mesh stays
// registered, and Replace can try again.
void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->AddAgent(this, m_ManagerIndex);
    JoinCrowd();
}

// Leaves the crowd before the manager drops the agent. Both steps check their own index, so an
// agent that never joined can still be unregistered.
void NavMeshAgent::RemoveFromManager()
{
    LeaveCrowd();
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        if (m_ManagerIndex >= 0)
            manager->RemoveAgent(m_ManagerIndex);
}

void NavMeshAgent::GetScaleFactors(float& horizontal, float& vertical) const
{
    const Transform* transform = navmeshagent::TransformOf(*this);
    if (transform == nullptr)
    {
        horizontal = vertical = 1.0f;
        return;
    }
    const Vector3f scale = transform->GetLossyScale();
    // The agent has one radius, so the larger horizontal scale wins, and mirrored axes count by
    // size. A scale of (2, 3, -4) gives 4 and 3.
    horizontal = std::max(std::fabs(scale.x), std::fabs(scale.z));
    vertical = std::fabs(scale.y);
}

NavCrowdAgentParams NavMeshAgent::BuildParams() const
{
    using namespace navmeshagent;
    float horizontal, vertical;
    GetScaleFactors(horizontal, vertical);
    NavCrowdAgentParams params{};
    // The minimum is applied again after scaling, since a scale of 0 would otherwise bring a valid
    // radius down to 0.
    params.radius = AtLeastMinimum(m_Radius * horizontal);
    params.height = AtLeastMinimum(m_Height * vertical);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    // The crowd's scale runs the other way: a priority of 0 here becomes 99 there, and the default
    // 50 becomes 49.
    params.priority = kMaximumPriority - avoidancePriority;
    uint8_t flags = 0;
    // Type 0 turns avoidance off through the flag, although the type itself is still passed on
    // below.
    if (m_ObstacleAvoidanceType != 0)
        flags |= uint8_t(CrowdUpdateFlags::AvoidObstacles);
    if (m_AutoTraverseOffMeshLink)
        flags |= uint8_t(CrowdUpdateFlags::TraverseOffMeshLinks);
    if (m_AutoBraking)
        flags |= uint8_t(CrowdUpdateFlags::AutoBrake);
    params.updateFlags = flags;
    params.avoidanceType = uint8_t(m_ObstacleAvoidanceType & 0xFF);
    params.walkableMask = m_WalkableMask;
    return params;
}

void NavMeshAgent::UpdateCrowdParameters()
{
    CheckConsistency();
    if (NavCrowd* crowd = ActiveCrowd())
        crowd->UpdateAgentParameters(m_CrowdHandle, BuildParams());
}

// The crowd works with the point on the mesh, not with the pivot. Without rotation or scale, a
// pivot at height 5 with a base offset of 1 has its foot at 4.
Vector3f NavMeshAgent::GetFootPoint() const
{
    const Transform* transform = navmeshagent::TransformOf(*this);
    if (transform == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return transform->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

// The inverse of GetFootPoint: moves the transform until its foot lies at p. With notify false the
// caller has to send the change message, as UpdateTransform does once for position and rotation
// together.
void NavMeshAgent::PlaceTransformAt(const Vector3f& p, bool notify)
{
    Transform* transform = navmeshagent::TransformOf(*this);
    if (transform == nullptr)
        return;
    const Vector3f local(0.0f, -m_BaseOffset, 0.0f);
    if (notify)
        transform->MoveLocalPointTo(p, local);
    else
        transform->SetPositionSilently(transform->PositionForLocalPoint(local, p));
}

// Adds the agent at its foot point. Without a crowd, without a mesh, or when the crowd refuses the
// position, it logs a warning and the agent stays out.
void NavMeshAgent::JoinCrowd()
{
    using namespace navmeshagent;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    NavCrowd* crowd = manager != nullptr ? manager->GetCrowd() : nullptr;
    if (crowd == nullptr || manager->GetNavMesh() == nullptr)
    {
        VELMO_REPORT(kNoValidNavMesh, kLogModeWarning, this);
        return;
    }
    CheckConsistency();
    const Vector3f foot = GetFootPoint();
    int handle = -1;
    if (!crowd->AddAgent(handle, foot, BuildParams()))
    {
        VELMO_REPORT(kNotCloseEnough, kLogModeWarning, this);
        m_CrowdHandle = -1;
        return;
    }
    m_CrowdHandle = handle;
    const NavCrowdAgent* agent = crowd->GetAgent(handle);
    const NavCorridor& corridor = agent->corridor;
    // Starting with the polygon it stands on means that a first destination inside that polygon is
    // nudged, unless the corridor is stale, and not requested anew.
    m_TargetPolygon = corridor.GetFirstPoly();
    m_Destination = m_RequestedDestination = corridor.GetPosition();
    // Makes UpdateHeading read the heading from the transform again.
    m_CachedHeading = kInfinity;

    float costs[NavMeshLayers::kLayerCount];
    const NavMeshLayers* layers = GetNavMeshLayersPtr();
    // Without layers every area costs 1.
    for (int area = 0; area < NavMeshLayers::kLayerCount; ++area)
        costs[area] = layers != nullptr ? layers->GetLayerCost(area) : 1.0f;
    crowd->SetAgentAreaCosts(handle, costs, NavMeshLayers::kLayerCount);
}

void NavMeshAgent::LeaveCrowd()
{
    if (IsInCrowd())
    {
        if (NavCrowd* crowd = GetCrowd())
            crowd->RemoveAgent(m_CrowdHandle);
        // Cleared even when the crowd itself is gone, so the handle cannot be used with a later
        // one.
        m_CrowdHandle = -1;
    }
    m_TargetPolygon = navmeshagent::kNoTarget;
}

// Puts the agent back on the mesh where it now stands. An agent outside the crowd tries to join;
// one that cannot be relocated leaves it.
void NavMeshAgent::Replace()
{
    NavCrowd* crowd = ActiveCrowd();
    if (crowd == nullptr)
    {
        m_CrowdHandle = -1;
        JoinCrowd();
        return;
    }
    m_TargetPolygon = navmeshagent::kNoTarget;
    if (!crowd->RelocateAgent(m_CrowdHandle))
    {
        LeaveCrowd();
        return;
    }
    // The target was cleared above, so this sends a full request from the new place. Without auto
    // repath the agent is left with no target.
    if (m_AutoRepath && (m_State & kDestinationSet) != 0)
        SetDestination(m_RequestedDestination);
}

uint32_t NavMeshAgent::GetCurrentOffMeshLink() const
{
    NavCrowd* crowd = ActiveCrowd();
    if (crowd == nullptr)
        return 0;
    return crowd->GetTraversal(m_CrowdHandle)->link;
}

void NavMeshAgent::SetCurrentOffMeshLink(uint32_t linkRef)
{
    if (NavCrowd* crowd = ActiveCrowd())
        crowd->SetTraversalLink(m_CrowdHandle, linkRef);
}

// Finds the mesh point nearest to the given one and sends the agent there. False means that
// m_Destination still holds the previous point.
bool NavMeshAgent::SetDestination(const Vector3f& point)
{
    using namespace navmeshagent;
    NavCrowd* crowd = ActiveCrowd();
    if (crowd == nullptr)
    {
        VELMO_REPORT(kSetDestinationInactive, kLogModeError, this);
        return false;
    }
    // Stored before the search, so a failed attempt still leaves a destination that UpdateState or
    // Replace can ask for again.
    m_RequestedDestination = point;
    m_State |= kDestinationSet;

    const dtNavMeshQuery* query = crowd->GetNavMeshQuery();
    if (query == nullptr)
        return false;
    NavPolyRef polygon = 0;
    Vector3f nearest;
    const NavStatus status = query->findNearestPoly(&point.x, crowd->GetQueryExtents(),
                                                    crowd->GetAgentFilter(m_CrowdHandle), &polygon, &nearest.x);
    if (NavStatusFailed(status) || polygon == 0)
        return false;

    // A target that stays within the same polygon can be nudged, which spares a new path request.
    // A stale corridor rules that out, even for the same polygon.
    const bool stale = crowd->GetAgent(m_CrowdHandle)->corridor.IsStale();
    if (m_TargetPolygon == kNoTarget || m_TargetPolygon != polygon || stale)
    {
        if (!crowd->RequestTarget(m_CrowdHandle, polygon, nearest))
            return false;
        m_TargetPolygon = polygon;
    }
    else if (!crowd->NudgeTarget(m_CrowdHandle, m_TargetPolygon, nearest))
        return false;
    // The point on the mesh, which may differ from the requested one.
    m_Destination = nearest;
    return true;
}

float NavMeshAgent::GetRemainingDistance()
{
    NavCrowd* crowd = ActiveCrowd();
    if (crowd == nullptr)
    {
        VELMO_REPORT(navmeshagent::kRemainingDistanceInactive, kLogModeError, this);
        return navmeshagent::kInfinity;
    }
    return crowd->GetRemainingDistance(m_CrowdHandle);
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const NavCrowdAgent* slot = CrowdSlot();
    return slot != nullptr && slot->state == CrowdAgentState::OnOffMeshLink;
}

bool NavMeshAgent::IsPathValid() const
{
    const NavCrowdAgent* slot = CrowdSlot();
    return slot != nullptr && slot->corridor.IsValid();
}

bool NavMeshAgent::IsPathPartial() const
{
    const NavCrowdAgent* slot = CrowdSlot();
    return slot != nullptr && slot->corridor.IsPartial();
}

bool NavMeshAgent::IsPathStale() const
{
    const NavCrowdAgent* slot = CrowdSlot();
    return slot != nullptr && slot->corridor.IsStale();
}

// Walking counts only while there is a corner to head for, whereas being at or on a link counts
// without one.
bool NavMeshAgent::IsMovingOnPath() const
{
    const NavCrowdAgent* slot = CrowdSlot();
    if (slot == nullptr || m_TargetPolygon == navmeshagent::kNoTarget)
        return false;
    const CrowdAgentState state = slot->state;
    if (state == CrowdAgentState::OnOffMeshLink || state == CrowdAgentState::AtOffMeshLink)
        return true;
    return state == CrowdAgentState::Walking && slot->cornerCount > 0;
}

void NavMeshAgent::UpdateState()
{
    NavCrowd* crowd = ActiveCrowd();
    if (crowd == nullptr)
        return;
    const float remaining = GetRemainingDistance();
    // The comparison is strict, so with a stopping distance of 0 an agent with 0 left to go is not
    // stopped here. IsMovingOnPath keeps an agent without a target from being stopped.
    const bool within = remaining < m_StoppingDistance && IsMovingOnPath();
    if (within)
    {
        m_State |= kWithinStoppingDistance;
        crowd->StopAgent(m_CrowdHandle);
    }
    else
    {
        m_State &= uint8_t(~kWithinStoppingDistance);
        crowd->ResumeAgent(m_CrowdHandle);
    }

    if (!m_AutoRepath || (m_State & kDestinationSet) == 0)
        return;
    const NavCrowdAgent* agent = crowd->GetAgent(m_CrowdHandle);
    const NavCorridor& corridor = agent->corridor;
    // An invalid corridor is replanned at once. A partial one waits until it is stale and the
    // agent is within its own radius of the end, and never while it crosses a link.
    bool replan = !corridor.IsValid();
    if (!replan && agent->state != CrowdAgentState::OnOffMeshLink && corridor.IsPartial() &&
        corridor.IsStale() && remaining <= agent->params.radius)
        replan = true;
    if (replan)
    {
        // Without this, an unchanged target polygon could lead to a nudge instead of a new path.
        m_TargetPolygon = navmeshagent::kNoTarget;
        SetDestination(m_RequestedDestination);
    }
}

// Both writes are silent and followed by a single message, so listeners see the new position and
// rotation together. With both update bits off, nothing is written or sent.
void NavMeshAgent::UpdateTransform(float deltaTime)
{
    NavCrowd* crowd = ActiveCrowd();
    if (crowd == nullptr)
        return;
    Transform* transform = navmeshagent::TransformOf(*this);
    if (transform == nullptr)
        return;
    int changed = 0;
    if ((m_State & kUpdatePosition) != 0)
    {
        PlaceTransformAt(crowd->GetAgent(m_CrowdHandle)->npos, false);
        changed |= kPositionChanged;
    }
    if ((m_State & kUpdateRotation) != 0)
    {
        UpdateHeading(deltaTime);
        changed |= kRotationChanged;
    }
    if (changed == 0)
        return;
    // Others hear of the move; this agent must not feed it back into the crowd.
    navmeshagent::SetOwnTransformMessages(false);
    transform->SendTransformChanged(changed);
    navmeshagent::SetOwnTransformMessages(true);
}

void NavMeshAgent::UpdateHeading(float deltaTime)
{
    using namespace navmeshagent;
    Transform* transform = navmeshagent::TransformOf(*this);
    const NavCrowdAgent* slot = CrowdSlot();
    if (transform == nullptr || slot == nullptr)
        return;
    // Read from the transform only after joining or after a rotation by other code; in between,
    // the cached value is carried on from update to update.
    if (m_CachedHeading == kInfinity)
    {
        Vector3f euler;
        QuaternionToEuler(transform->GetRotation(), euler);
        m_CachedHeading = euler.y;
    }
    const Vector3f v = slot->vel;
    const float horizontalSq = v.x * v.x + v.z * v.z;
    // Below a horizontal speed of about 0.03 the direction means little, so the agent keeps its
    // heading.
    if (horizontalSq > 0.001f)
    {
        // Measured from +z towards +x: moving along +z gives 0, along +x a quarter turn.
        const float target = std::atan2(v.x, v.z);
        float d = target - m_CachedHeading;
        // Brings the difference into one turn and then takes the shorter way. From 3.0 to -3.0 the
        // raw difference is -6.0; adding a full turn gives about 0.28, a small step forward. The
        // cached heading may therefore grow past a full turn.
        d -= std::floor(d / kTwoPi) * kTwoPi;
        if (d > kTwoPi * 0.5f)
            d -= kTwoPi;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float absD = std::fabs(d);
        // Turns at the full rate while far off and eases out close to the target. At 120 degrees
        // per second the limit is about 2.09 radians; with 0.1 left and a speed of 3.5 the rate is
        // 0.45.
        float turn = deltaTime * std::min(m_AngularSpeed / 360.0f * kTwoPi, absD * (speed + 1.0f));
        // A long frame would otherwise overshoot: a rate of 1.0 over 0.5 seconds is 0.5, cut here
        // to the 0.1 that is left.
        turn = std::min(turn, absD);
        m_CachedHeading += d < 0.0f ? -turn : turn;
    }
    const float half = m_CachedHeading * 0.5f;
    // A rotation about the y axis alone, so any pitch or roll of the transform is replaced.
    transform->SetRotationSilently(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
}

// Takes over changes made by other code. UpdateTransform switches this message off around its own
// send; otherwise each update would move the crowd agent again and drop the cached heading.
void NavMeshAgent::OnTransformChanged(int changeFlags)
{
    NavCrowd* crowd = ActiveCrowd();
    if (crowd == nullptr)
        return;
    if ((changeFlags & kPositionChanged) != 0)
    {
        const Vector3f foot = GetFootPoint();
        crowd->MoveAgent(m_CrowdHandle, foot);
    }
    if ((changeFlags & kRotationChanged) != 0)
        m_CachedHeading = navmeshagent::kInfinity;
    // The radius and height sent to the crowd include the scale.
    if ((changeFlags & kScaleChanged) != 0)
        UpdateCrowdParameters();
}

void NavMeshAgent::SetBaseOffset(float value)
{
    m_BaseOffset = value;
    const NavCrowdAgent* slot = CrowdSlot();
    // The agent keeps its place in the crowd and the transform shifts around it, so that its foot
    // is at npos under the new offset.
    if (slot != nullptr && (m_State & kUpdatePosition) != 0)
        PlaceTransformAt(slot->npos, true);
}

void NavMeshAgent::SetStoppingDistance(float value)
{
    m_StoppingDistance = value;
    // Also clamps the value just stored: a negative distance or NaN ends up as 0.
    UpdateCrowdParameters();
}

void NavMeshAgent::SetUpdatePosition(bool on)
{
    const bool was = (m_State & kUpdatePosition) != 0;
    if (on)
        m_State |= kUpdatePosition;
    else
        m_State &= uint8_t(~kUpdatePosition);
    NavCrowd* crowd = ActiveCrowd();
    // The transform may have moved on its own while the bit was off. The crowd agent is brought to
    // it, or the next UpdateTransform would pull the transform back to the old simulated position.
    if (on && !was && crowd != nullptr)
    {
        const Vector3f foot = GetFootPoint();
        crowd->MoveAgent(m_CrowdHandle, foot);
    }
}

void NavMeshAgent::SetUpdateRotation(bool on)
{
    if (on)
        m_State |= kUpdateRotation;
    else
        m_State &= uint8_t(~kUpdateRotation);
}

void NavMeshAgent::FitToBounds()
{
    using namespace navmeshagent;
    GameObject* gameObject = GetGameObjectOrNull();
    AABB bounds;
    // Used when there is no game object or no bounds; the same sizes as in Reset.
    float radius = 0.5f, height = 2.0f, baseOffset = 0.0f;
    if (gameObject != nullptr && CalculateLocalAABBFromRendererOrMesh(gameObject, bounds))
    {
        const Vector3f c = bounds.m_Center, e = bounds.m_Extent;
        // Sizes are in local space, since BuildParams applies the scale later. A box centred on
        // the pivot with extents (0.5, 1, 0.3) gives radius 0.5, height 2 and base offset 1.
        radius = AtLeastMinimum(std::max(c.x + e.x, c.z + e.z));
        height = AtLeastMinimum(2.0f * (c.y + e.y));
        baseOffset = c.y + e.y;
    }
    m_Radius = radius;
    UpdateCrowdParameters();
    m_Height = height;
    UpdateCrowdParameters();
    SetBaseOffset(baseOffset);
}
