/*
 * Records where an object has been and draws the path as a camera-facing strip. A transform
 * message only sets a flag; the scene update then drops expired points, adds a new one if the
 * object went far enough, grows the bounds and asks to run again next frame. Rendering copies the
 * points, replaces the newest with the current position, and lets BuildTrailStrip fill a dynamic
 * vertex chunk. The lists of points and times run in parallel, newest first, and must be changed
 * together.
 */
#include "Runtime/Particles/TrailRenderer.h"
#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Textures/CameraView.h"

// Named after the file: the library compiles in jumbo batches.
namespace trailrenderer
{
// The cast holds because the handler is registered for this class's ID.
void OnTransformChangedMessage(Object& receiver, int, MessageData&)
{
    static_cast<TrailRenderer&>(receiver).OnTransformChanged();
}

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Due at once: the delayed destroy's "now".
constexpr float kAutodestructDelay = -100.0f;
} // namespace trailrenderer

// Lays the list out as one array, as the strip builder needs. Up to kStackPoints points use the
// object's own storage, longer trails a temporary heap block. If that allocation fails the size
// becomes 0, which the caller detects by comparing it with the list's size.
TrailPointCopy::TrailPointCopy(const std::list<Vector3f>& points) : m_Size(points.size())
{
    m_Points = m_Size <= kStackPoints ? reinterpret_cast<Vector3f*>(m_Stack)
                                      : static_cast<Vector3f*>(VELMO_MALLOC(kMemTempAlloc, m_Size * sizeof(Vector3f)));
    if (m_Points == nullptr)
    {
        m_Size = 0;
        return;
    }
    // The storage is raw memory, so the points are constructed in place and not assigned.
    std::uninitialized_copy(points.begin(), points.end(), m_Points);
}

TrailPointCopy::~TrailPointCopy()
{
    // Storage inside the object must not reach the allocator.
    if (m_Points != nullptr && IsOnHeap())
        VELMO_FREE(kMemTempAlloc, m_Points);
}

TrailRenderer::TrailRenderer(MemLabelId label, int mode) : Renderer(kRendererTrail, label, mode) {}

TrailRenderer::~TrailRenderer()
{
    points.clear();
    pointTimes.clear();
}

void TrailRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &trailrenderer::OnTransformChangedMessage,
                           kMessageParameterInt);
}

// Clears both lists together and sets the moved flag, so the next scene update records a first
// point. The last colour key alone has alpha 0: the trail fades out towards its oldest point.
void TrailRenderer::Reset()
{
    Super::Reset();
    m_Time = 5.0f;
    for (int i = 0; i < kTrailColorCount; ++i)
        m_Colors.keys[i] = ColorRGBA32(255, 255, 255, i == kTrailColorCount - 1 ? 0 : 255);
    m_MinVertexDistance = 0.1f;
    m_Autodestruct = false;
    points.clear();
    pointTimes.clear();
    moved = true;
}

// A NaN would quietly disable the comparisons in UpdateSceneNode: with a NaN time no point
// expires, and with a NaN distance no point after the first is added.
void TrailRenderer::RepairNonFiniteFields()
{
    m_Time = trailrenderer::FiniteOr(m_Time, 5.0f);
    m_StartWidth = trailrenderer::FiniteOr(m_StartWidth, 1.0f);
    m_EndWidth = trailrenderer::FiniteOr(m_EndWidth, 1.0f);
    m_MinVertexDistance = trailrenderer::FiniteOr(m_MinVertexDistance, 0.1f);
}

// Half the larger width by magnitude: widths 2 and -4 give 2.
float TrailRenderer::GetHalfWidthReach() const
{
    // A negative width mirrors the strip: it reaches as far as the positive one.
    return std::max(std::fabs(m_StartWidth), std::fabs(m_EndWidth)) * 0.5f;
}

// Recording waits for UpdateSceneNode, so several moves between two updates add at most one point.
void TrailRenderer::OnTransformChanged()
{
    SetTransformDirty();
    moved = true;
}

// The points are in world space, so the world box is the source and the local box is derived from
// it by undoing position and rotation.
void TrailRenderer::UpdateTransformInfo()
{
    Transform& transform = GetRenderTransform();
    TransformInfo& info = m_TransformInfo;
    info.transformType = transform.CalculateTransformMatrix(info.worldMatrix);
    info.invScale = 1.0f;
    info.worldAABB = MinMaxAABB(boundsMin, boundsMax).ToAABB();
    InverseTransformBoundsByPose(info.worldAABB, transform.GetPosition(), transform.GetRotation(), info.localAABB);
}

void TrailRenderer::UpdateSceneNode()
{
    Super::UpdateSceneNode();

    TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    // New points go to the front, so the oldest is at the back and the loop can stop at the first
    // one still alive. With a time of 5, a point recorded at 2 goes once now exceeds 7.
    while (!points.empty() && now > m_Time + pointTimes.back())
    {
        points.pop_back();
        pointTimes.pop_back();
    }

    if (moved)
    {
        const Vector3f q = GetRenderTransform().GetPosition();
        // Compares squares to save the root: a distance of 0.1 needs more than 0.01. An empty list
        // takes the position regardless, which also keeps front() below valid.
        if (points.empty() || SqrMagnitude(q - points.front()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            points.push_front(q);
            pointTimes.push_front(now);
        }
        // Here the box only grows; Render later sets it to the exact extent of the strip.
        const float reach = GetHalfWidthReach();
        const Vector3f& newest = points.front();
        MinMaxAABB bounds(boundsMin, boundsMax);
        bounds.Encapsulate(newest - Vector3f(reach, reach, reach));
        bounds.Encapsulate(newest + Vector3f(reach, reach, reach));
        boundsMin = bounds.m_Min;
        boundsMax = bounds.m_Max;
        SetBoundsDirty();
    }

    GameObject* go = GetGameObjectOrNull();
    // Runs after expiry, so a trail that has just run out is noticed in the same update. hadTrail
    // keeps an object that has not yet drawn a trail from being destroyed at the start.
    if (points.size() >= 2)
        hadTrail = true;
    else if (m_Autodestruct && hadTrail && IsWorldPlaying() && go != nullptr)
        DestroyObjectDelayed(go, trailrenderer::kAutodestructDelay);

    // Again next frame, while the game object is active (deactivation takes it off the list).
    if (go != nullptr && go->IsActive())
        SetNeedsSceneUpdate(true);
    moved = false;
}

void TrailRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    (void)subsetIndex;
    const size_t n = points.size();
    // 2n vertices must fit the chunk's vertex count.
    if (n < 2 || n > size_t(INT_MAX / 2))
        return;
    CameraView view;
    if (!GetCameraViews().GetCurrentView(view))
        return;

    // The copy lets the first point be replaced below without altering the recorded one.
    TrailPointCopy copy(points);
    // The sizes differ when the copy found no memory; the trail is then skipped for this camera.
    if (copy.Size() != n)
        return;
    // The strip starts exactly at the object, wherever the newest point was recorded.
    copy.Data()[0] = GetRenderTransform().GetPosition();
    // Checked here rather than left to the strip builder, which would log every frame for every camera.
    const Vector3f* begin = copy.Data();
    if (!std::isfinite(m_StartWidth) || !std::isfinite(m_EndWidth) ||
        !std::all_of(begin, begin + n, [](const Vector3f& p) { return trailrenderer::IsFinite(p); }))
    {
        if (!reportedNotFinite)
        {
            reportedNotFinite = true;
            ErrorStringObject(FormatString("Trail on '%s' not drawn: its position, a point or a width is not finite "
                                           "(reported once).", GetName()).c_str(), this);
        }
        return;
    }

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    if (!vbo.GetChunk(kTrailStripChannelMask, UInt32(2 * n), 0, kDrawTriangleStrip, &memory, nullptr))
        return;
    MinMaxAABB built;
    const int written = BuildTrailStrip(copy.Data(), int(n), static_cast<TrailStripVertex*>(memory), built,
                                        m_Colors.keys, view.worldToCamera, m_StartWidth, m_EndWidth);
    // Comes before the test for 0, because a chunk that was handed out has to be released even
    // when nothing was written.
    vbo.ReleaseChunk(UInt32(written), 0);
    if (written == 0)
        return; // refused (the camera matrix not finite): the builder said why

    // The width spreads sideways as seen from the camera, which can be any world direction, so the
    // box grows by the half width on each axis. Points from x = 0 to 3 with width 2 give -1 to 4.
    // This also shrinks the box after points have expired.
    const float reach = GetHalfWidthReach();
    const Vector3f grow(reach, reach, reach);
    const Vector3f newMin = built.m_Min - grow;
    const Vector3f newMax = built.m_Max + grow;
    if (newMin != boundsMin || newMax != boundsMax)
    {
        boundsMin = newMin;
        boundsMax = newMax;
        SetBoundsDirty();
    }

    // The vertices are already in camera space; this matrix takes them back to world space, so the
    // usual view transform puts them where they were built.
    device.SetWorldMatrix(view.cameraToWorld.GetPtr());
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    vbo.DrawChunk(channels);
}

IMPLEMENT_OBJECT_CLASS(TrailRenderer)
