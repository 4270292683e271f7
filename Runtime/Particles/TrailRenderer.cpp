#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

TrailRenderer::TrailRenderer(MemLabelId label, int mode) : Renderer(kRendererTrail, label, mode) {}

TrailRenderer::~TrailRenderer() {}

void TrailRenderer::InitializeClass() {}

void TrailRenderer::Reset()
{
    Super::Reset();
}

void TrailRenderer::UpdateTransformInfo()
{
    Super::UpdateTransformInfo();
}

void TrailRenderer::UpdateSceneNode()
{
    Super::UpdateSceneNode();
}

void TrailRenderer::Render(int subsetIndex, const ChannelAssigns& channels) {}

void TrailRenderer::OnTransformChanged() {}

IMPLEMENT_OBJECT_CLASS(TrailRenderer)
