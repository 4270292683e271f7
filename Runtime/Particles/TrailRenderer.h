#pragma once
// TrailRenderer (class 96, base Renderer, renderer type 6): a ribbon behind a
// moving game object. It remembers the world positions the object passed
// through (newest first), forgets each m_Time seconds after it was recorded,
// and draws them as a camera-facing strip (BuildTrailStrip) whose width and
// colour run from the head (the object) to the tail. Optionally it destroys
// its game object once the trail has run out. Main thread only.
#include <list>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Particles/TrailStrip.h"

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

    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateSceneNode() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The transform changed: transform dirty, and a point may be recorded.
    void OnTransformChanged();

    size_t GetPointCount() const { return points.size(); }
    const std::list<Vector3f>& GetPoints() const { return points; }
    const std::list<float>& GetPointTimes() const { return pointTimes; }
    bool GetHadTrail() const { return hadTrail; }

    float m_Time = 0.0f;
    float m_StartWidth = 1.0f;
    float m_EndWidth = 1.0f;
    ColorRGBA32 m_Colors[kTrailColorCount] = {};
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;

private:
    // Newest first, one time per point; lists so the head grows and the tail drops in constant time.
    std::list<Vector3f> points;
    std::list<float> pointTimes;
    bool moved = false;
    bool hadTrail = false;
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
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(m_StartWidth, "m_StartWidth");
    transfer.Transfer(m_EndWidth, "m_EndWidth");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
}
