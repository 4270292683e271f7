#pragma once
// TrailRenderer (class 96, base Renderer, renderer type 6): a ribbon behind a
// moving game object. It remembers the world positions the object passed
// through (newest first), forgets each m_Time seconds after it was recorded,
// and draws them as a camera-facing strip (BuildTrailStrip) whose width and
// colour run from the head (the object) to the tail. Optionally it destroys
// its game object once the trail has run out. Main thread only.
#include <cstddef>
#include <list>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Particles/TrailStrip.h"

// The five colour keys, head (0) to tail (4), stored as a "Gradient" node.
struct TrailColorKeys
{
    ColorRGBA32 keys[kTrailColorCount];

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kTrailColorCount] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]",
                                                             "m_Color[4]"};
        for (int i = 0; i < kTrailColorCount; ++i)
            transfer.Transfer(keys[i], kNames[i]);
    }
};

// The draw's copy of the points, newest first: on the stack up to
// kStackBytes (165 points), else in temporary heap memory.
class TrailPointCopy
{
public:
    static constexpr size_t kStackBytes = 1984;
    static constexpr size_t kStackPoints = kStackBytes / sizeof(Vector3f);

    explicit TrailPointCopy(const std::list<Vector3f>& points);
    ~TrailPointCopy();
    TrailPointCopy(const TrailPointCopy&) = delete;
    TrailPointCopy& operator=(const TrailPointCopy&) = delete;

    Vector3f* Data() { return m_Points; }
    size_t Size() const { return m_Size; }
    bool IsOnHeap() const { return m_Points != reinterpret_cast<const Vector3f*>(m_Stack); }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    Vector3f* m_Points;
    size_t m_Size;
};

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, kTrailRendererClassID)
public:
    TrailRenderer(MemLabelId label, int mode);
    ~TrailRenderer() override;

    // The "OnTransformChanged" handler.
    static void InitializeClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    // The fields after the Renderer's, also read and written by the content builder.
    template<class TransferFunction> void TransferOwnFields(TransferFunction& transfer);

    // The defaults of a new component (the widths keep their values); the points go, moved is set.
    void Reset() override;
    // World matrix and type of the transform; the world box is the stored bounds, the local box that box in
    // the frame of the transform's position and rotation (no scale).
    void UpdateTransformInfo() override;
    // Once per frame while the game object is active: ages out old points, records the object's position
    // when it moved far enough, schedules the autodestruction, and queues itself again.
    void UpdateSceneNode() override;
    // The strip of the points for the current camera; nothing with fewer than two points, no camera or no chunk,
    // nor when the object, a point or a width is not finite (said once per trail).
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The transform changed: transform dirty, and a point may be recorded.
    void OnTransformChanged();

    size_t GetPointCount() const { return points.size(); }
    const std::list<Vector3f>& GetPoints() const { return points; }
    const std::list<float>& GetPointTimes() const { return pointTimes; }
    bool GetHadTrail() const { return hadTrail; }
    bool GetMoved() const { return moved; }
    const Vector3f& GetBoundsMin() const { return boundsMin; }
    const Vector3f& GetBoundsMax() const { return boundsMax; }

    float m_Time = 0.0f;
    float m_StartWidth = 1.0f;
    float m_EndWidth = 1.0f;
    TrailColorKeys m_Colors = {};
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;

private:
    // Stored values that are not finite read as the defaults.
    void RepairNonFiniteFields();
    // Half of the larger width's size: how far the strip reaches beyond its points.
    float GetHalfWidthReach() const;

    // Newest first, one time per point; lists so the head grows and the tail drops in constant time.
    std::list<Vector3f> points;
    std::list<float> pointTimes;
    bool moved = false;
    bool hadTrail = false;
    bool reportedNotFinite = false; // a trail that cannot be drawn says so once, not every frame
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferOwnFields(transfer);
}

template<class TransferFunction>
void TrailRenderer::TransferOwnFields(TransferFunction& transfer)
{
    // The shape fields carry this flag in the type tree.
    constexpr UInt32 kTrailShapeFieldFlag = 0x800;
    transfer.Transfer(m_Time, "m_Time", kTrailShapeFieldFlag);
    transfer.Transfer(m_StartWidth, "m_StartWidth", kTrailShapeFieldFlag);
    transfer.Transfer(m_EndWidth, "m_EndWidth", kTrailShapeFieldFlag);
    transfer.Transfer(m_Colors, "m_Colors", kTrailShapeFieldFlag);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if constexpr (TransferFunction::IsReading())
    {
        RepairNonFiniteFields();
        if (!m_Autodestruct)
            hadTrail = false;
    }
}
