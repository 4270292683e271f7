#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Particles/ParticleSystem.h"

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, int mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::InitializeClass() {}

void ParticleSystemRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
}

void ParticleSystemRenderer::Reset() {}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
}

void ParticleSystemRenderer::UpdateLocalBounds() {}

void ParticleSystemRenderer::UpdateSceneNode()
{
    Super::UpdateSceneNode();
}

void ParticleSystemRenderer::Render(int subsetIndex, const ChannelAssigns& channels) {}

void ParticleSystemRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count,
                                            const ChannelAssigns& channels)
{
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& box)
{
    localAABB = box;
}

AABB ParticleSystemRenderer::GetWorldAABB()
{
    return localAABB;
}

void ParticleSystemRenderer::CombineBounds(ParticleSystem& system, AABB& outBox, bool top) {}

void ParticleSystemRenderer::UpdateCachedMeshes() {}

void ParticleSystemRenderer::OnDidModifyMeshDelete(Mesh* mesh) {}

size_t ParticleSystemRenderer::CountParticles(ParticleSystem& system, bool top)
{
    return 0;
}

void ParticleSystemRenderer::SetUsesAxisOfRotationBelow(ParticleSystem& system, bool top) {}

IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer)
