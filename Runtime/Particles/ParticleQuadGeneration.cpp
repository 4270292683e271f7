#include "Runtime/Particles/ParticleQuadGeneration.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void SetParticleModeInputs(ParticleGeometryInputs& inputs, int renderMode, const Matrix4x4f& view,
                           const Matrix4x4f& inverseView, float normalDirection)
{
}

void GenerateBillboardQuads(const ParticleGeometryInputs& inputs, const Matrix4x4f& viewSystem,
                            const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                            const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end)
{
}

void GenerateFlatQuads(const ParticleGeometryInputs& inputs, const Matrix4x4f& viewSystem,
                       const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                       const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end)
{
}

void GenerateStretchedQuads(const ParticleGeometryInputs& inputs, const ParticleStretchSettings& stretch,
                            const Matrix4x4f& viewSystem, const Matrix4x4f& inverseView,
                            const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays,
                            ParticleQuadVertex* dest, size_t begin, size_t end)
{
}

size_t GenerateParticleQuads(int renderMode, const ParticleGeometryInputs& inputs,
                             const ParticleStretchSettings& stretch, const Matrix4x4f& viewSystem,
                             const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                             const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end)
{
    return 0;
}
