/*
 * Keeps one obstacle component in step with the crowd and the carving service. The enable and load
 * paths register it with the manager and give it a crowd slot; switching carving on then moves it
 * from the crowd to the carving service, and switching it off moves it back. Three handles record
 * where it is entered, with -1 meaning not there. Setters and transform messages write straight
 * into the crowd record, while for carving they collect change flags. NeedsCarveUpdate weighs
 * those flags against the pose saved by CaptureCarveState, which then clears them.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(NavMeshObstacle)

namespace navmeshobstacle
{
const float kMinimumSize = 0.00001f;

// The cast relies on the handler being registered under this class's ID in InitializeClass.
void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle&>(receiver).OnTransformChanged(data.GetInt());
}

// The payload is read as three consecutive floats x, y, z; a null pointer leaves the old velocity
// in place.
void OnDidVelocityChangeMessage(Object& receiver, int, MessageData& data)
{
    const float* v = data.GetPointer<const float>();
    if (v != nullptr)
        static_cast<NavMeshObstacle&>(receiver).SetVelocity(Vector3f(v[0], v[1], v[2]));
}

// Null for an obstacle without a game object, so callers need a fallback.
Transform* TransformOf(const NavMeshObstacle& obstacle)
{
    GameObject* go = obstacle.GetGameObjectOrNull();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

// The comparison is written so that NaN fails it and also becomes the minimum.
float AtLeastMinimum(float value) { return value >= kMinimumSize ? value : kMinimumSize; }

float LengthSqr(const Vector3f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// Looked up afresh for each use and not stored, because the crowd can be freed or rebuilt when a
// mesh is unloaded or loaded. Null without a manager, without a crowd or for slot -1, which
// callers take as "not in the crowd".
CrowdObstacle* CrowdRecord(int slot)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    NavCrowd* crowd = manager != nullptr ? manager->GetCrowd() : nullptr;
    return crowd != nullptr && slot >= 0 ? crowd->GetObstacle(slot) : nullptr;
}
} // namespace navmeshobstacle

NavMeshObstacle::NavMeshObstacle(MemLabelId label, int mode) : Behaviour(label, mode) {}

NavMeshObstacle::~NavMeshObstacle()
{
    // Normally gone through RemoveFromManager; a destroyed manager leaves nothing to undo.
    if (m_ManagerHandle >= 0 || m_CrowdHandle >= 0 || m_CarveHandle >= 0)
        RemoveFromManager();
}

void NavMeshObstacle::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &navmeshobstacle::OnTransformChangedMessage,
                           kMessageParameterInt);
    RegisterMessageHandler(kClassID, kOnDidVelocityChange, &navmeshobstacle::OnDidVelocityChangeMessage,
                           kMessageParameterVelocity);
}

void NavMeshObstacle::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Radius = navmeshobstacle::AtLeastMinimum(m_Radius);
    m_Height = navmeshobstacle::AtLeastMinimum(m_Height);
    // The negated test also turns NaN into 0.
    if (!(m_MoveThreshold >= 0.0f))
        m_MoveThreshold = 0.0f;
}

void NavMeshObstacle::Reset()
{
    Behaviour::Reset();
    m_MoveThreshold = 0.0f;
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_Carve = false;
}

void NavMeshObstacle::ContextualReset()
{
    // Without a renderer or mesh the defaults; a detached obstacle has neither.
    AABB box;
    const bool fitted = CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), box);
    // The farthest corner of the local box on the positive side. A box centred on the origin with
    // half-size (0.5, 1, 0.3) gives radius 0.5 and height 2.
    const Vector3f top = box.m_Center + box.m_Extent;
    SetRadius(fitted ? std::max(top.x, top.z) : 0.5f);
    SetHeight(fitted ? 2.0f * top.y : 2.0f);
}

UInt32 NavMeshObstacle::GetSupportedMessages() { return kHasNavMeshObstacle; }

void NavMeshObstacle::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // Loading may have changed m_Carve, so a registered obstacle is moved to the side the flag now
    // asks for. The shape is written afterwards, since the sizes may have changed without any
    // switch.
    if (m_ManagerHandle >= 0)
        UpdateCarveState();
    WriteCrowdShape();
}

void NavMeshObstacle::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
        return;
    if (m_ManagerHandle < 0)
        manager->AddObstacle(this, m_ManagerHandle);
    // Joins first and settles carving second: for a carving obstacle UpdateCarveState takes the
    // slot back out again.
    JoinCrowd();
    UpdateCarveState();
}

void NavMeshObstacle::RemoveFromManager()
{
    LeaveCrowd();
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
    {
        // With the manager gone there is nothing to call, so the handles are just forgotten; the
        // destructor then finds nothing left to remove.
        m_ManagerHandle = -1;
        m_CarveHandle = -1;
        return;
    }
    if (m_ManagerHandle >= 0)
        manager->RemoveObstacle(m_ManagerHandle);
    if (m_CarveHandle >= 0)
    {
        if (NavMeshCarving* carving = manager->GetCarving())
            carving->RemoveObstacle(m_CarveHandle);
        m_CarveHandle = -1;
    }
}

// Compares the wanted state (m_Carve) with the actual one (m_CarveHandle), so repeated calls
// neither add nor remove twice. Without a carving service nothing changes.
void NavMeshObstacle::UpdateCarveState()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    NavMeshCarving* carving = manager != nullptr ? manager->GetCarving() : nullptr;
    if (carving == nullptr)
        return;
    if (m_Carve && m_CarveHandle < 0)
    {
        carving->AddObstacle(*this, m_CarveHandle);
        LeaveCrowd();
    }
    else if (!m_Carve && m_CarveHandle >= 0)
    {
        carving->RemoveObstacle(m_CarveHandle);
        JoinCrowd();
    }
    // Set even when no switch took place, so that the next NeedsCarveUpdate answers true whatever
    // the threshold.
    m_ChangeFlags |= kCarveUpdateRequested;
}

// Does nothing when already in, outside a playing world or before a mesh has given the manager a
// query and a crowd; OnNavMeshLoaded tries again later.
void NavMeshObstacle::JoinCrowd()
{
    if (m_CrowdHandle >= 0 || !IsWorldPlaying())
        return;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr || manager->GetQuery() == nullptr || manager->GetCrowd() == nullptr)
        return;
    // A full crowd leaves the obstacle registered but out of it.
    if (!manager->GetCrowd()->AddObstacle(m_CrowdHandle))
    {
        m_CrowdHandle = -1;
        return;
    }
    // A new slot needs position and size at once, because later writes come only with changes.
    WriteCrowdShape();
}

void NavMeshObstacle::LeaveCrowd()
{
    if (m_CrowdHandle < 0)
        return;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    NavCrowd* crowd = manager != nullptr ? manager->GetCrowd() : nullptr;
    if (crowd != nullptr)
        crowd->RemoveObstacle(m_CrowdHandle);
    // Cleared even when the crowd no longer exists, so that a stale slot is not used on the next
    // crowd.
    m_CrowdHandle = -1;
}

void NavMeshObstacle::WriteCrowdShape()
{
    CrowdObstacle* record = navmeshobstacle::CrowdRecord(m_CrowdHandle);
    if (record == nullptr)
        return;
    if (Transform* transform = navmeshobstacle::TransformOf(*this))
        record->position = transform->GetPosition();
    // The crowd holds world sizes, so the scaled values go in and not the serialized ones.
    record->radius = GetScaledRadius();
    record->height = GetScaledHeight();
}

void NavMeshObstacle::OnNavMeshLoaded()
{
    JoinCrowd();
    m_ChangeFlags |= kCarveUpdateRequested;
}

void NavMeshObstacle::OnNavMeshUnloaded() { LeaveCrowd(); }

void NavMeshObstacle::SetRadius(float radius)
{
    m_Radius = navmeshobstacle::AtLeastMinimum(radius);
    if (CrowdObstacle* record = navmeshobstacle::CrowdRecord(m_CrowdHandle))
    {
        record->radius = GetScaledRadius();
        record->height = GetScaledHeight();
    }
}

void NavMeshObstacle::SetHeight(float height)
{
    m_Height = navmeshobstacle::AtLeastMinimum(height);
    if (CrowdObstacle* record = navmeshobstacle::CrowdRecord(m_CrowdHandle))
    {
        record->radius = GetScaledRadius();
        record->height = GetScaledHeight();
    }
}

// While unregistered just the flag is stored; AddToManager acts on it later.
void NavMeshObstacle::SetCarving(bool carve)
{
    if (m_Carve == carve)
        return;
    m_Carve = carve;
    if (m_ManagerHandle >= 0)
        UpdateCarveState();
}

void NavMeshObstacle::SetVelocity(const Vector3f& velocity)
{
    m_Velocity = velocity;
    if (CrowdObstacle* record = navmeshobstacle::CrowdRecord(m_CrowdHandle))
        record->velocity = velocity;
}

// The cylinder stays round under uneven scale by taking the larger horizontal axis, and absolute
// values keep mirrored objects positive: scale (2, 1, -3) with radius 0.5 gives 1.5.
float NavMeshObstacle::GetScaledRadius() const
{
    const Transform* transform = navmeshobstacle::TransformOf(*this);
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    return std::max(std::fabs(scale.x), std::fabs(scale.z)) * m_Radius;
}

float NavMeshObstacle::GetScaledHeight() const
{
    const Transform* transform = navmeshobstacle::TransformOf(*this);
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    return std::fabs(scale.y) * m_Height;
}

// Carve flags pile up until the next capture, while the crowd record is updated right away. A
// rotation leaves the record alone, since neither its position nor its sizes depend on it.
void NavMeshObstacle::OnTransformChanged(int changes)
{
    if (changes & kPositionChanged)
        m_ChangeFlags |= kCarveMoved;
    if (changes & kRotationChanged)
        m_ChangeFlags |= kCarveRotated;
    if (changes & kScaleChanged)
        m_ChangeFlags |= kCarveScaled;
    CrowdObstacle* record = navmeshobstacle::CrowdRecord(m_CrowdHandle);
    if (record == nullptr)
        return;
    Transform* transform = navmeshobstacle::TransformOf(*this);
    if ((changes & kPositionChanged) && transform != nullptr)
        record->position = transform->GetPosition();
    if (changes & kScaleChanged)
    {
        record->radius = GetScaledRadius();
        record->height = GetScaledHeight();
    }
}

// Local and unscaled in both cases; the scale enters through the matrix that CaptureCarveState
// returns beside it.
Vector3f NavMeshObstacle::CarveExtents() const
{
    AABB bounds;
    if (CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
        return bounds.m_Extent;
    return Vector3f(m_Radius, m_Height, m_Radius);
}

void NavMeshObstacle::CaptureCarveState(Matrix4x4f& matrix, Vector3f& extents)
{
    extents = CarveExtents();
    Transform* transform = navmeshobstacle::TransformOf(*this);
    if (transform != nullptr)
    {
        matrix = transform->GetLocalToWorldMatrix();
        // Taken together with the matrix, so later changes are measured from the pose handed out
        // for carving.
        m_SnapshotPosition = transform->GetPosition();
        m_SnapshotRotation = transform->GetRotation();
        m_SnapshotScale = transform->GetLossyScale();
    }
    else
    {
        matrix.SetIdentity();
    }
    m_SnapshotExtentsSqr = navmeshobstacle::LengthSqr(extents);
    m_ChangeFlags = 0;
}

// All comparisons are between squared lengths. The flags say which checks are worth making; the
// snapshot decides whether the change is large enough.
bool NavMeshObstacle::NeedsCarveUpdate() const
{
    using namespace navmeshobstacle;
    if (m_ChangeFlags == 0)
        return false;
    if (m_ChangeFlags & kCarveUpdateRequested)
        return true;
    const Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return false;
    const float t2 = m_MoveThreshold * m_MoveThreshold;
    // With threshold 0.5 the limit is 0.25, so a move of 0.6 (0.36) passes and one of 0.4 (0.16)
    // does not.
    if ((m_ChangeFlags & kCarveMoved) && LengthSqr(transform->GetPosition() - m_SnapshotPosition) > t2)
        return true;
    if (m_ChangeFlags & kCarveRotated)
    {
        const Quaternionf q = transform->GetRotation();
        const Quaternionf& s = m_SnapshotRotation;
        // q and -q are the same rotation, hence the absolute value; the clamp below keeps rounding
        // above 1 from making acos return NaN.
        const float dot = std::fabs(q.x * s.x + q.y * s.y + q.z * s.z + q.w * s.w);
        const float angle = 2.0f * std::acos(std::min(dot, 1.0f));
        // Angle times reach approximates how far a corner swings. Half-size (0.5, 1, 0.5) gives
        // 1.5 and scale 1 gives 3, so a turn of 0.1 radians yields 0.01 * 1.5 * 3 = 0.045, enough
        // for threshold 0.2 (0.04).
        if (angle * angle * m_SnapshotExtentsSqr * LengthSqr(m_SnapshotScale) > t2)
            return true;
    }
    if ((m_ChangeFlags & kCarveScaled) &&
        m_SnapshotExtentsSqr * LengthSqr(m_SnapshotScale - transform->GetLossyScale()) > t2)
        return true;
    // The flags stay set, so slow drift adds up against the same snapshot until it crosses the
    // threshold.
    return false;
}
