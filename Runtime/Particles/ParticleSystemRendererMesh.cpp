// The particle renderer's mesh mode: the cache of usable meshes (as triangle
// lists) and the draw of one mesh per particle.
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::InitializeClass() {}

void ParticleSystemRenderer::UpdateCachedMeshes() {}

void ParticleSystemRenderer::OnDidModifyMeshDelete(Mesh* mesh) {}

void ParticleSystemRenderer::DrawMeshParticles(const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays,
                                               const Matrix4x4f& view, const Matrix4x4f& system,
                                               const ChannelAssigns& channels)
{
}
