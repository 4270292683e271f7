#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void UVModule::Update(const ParticleSystemParticles& ps, float* frames, size_t fromIndex, size_t toIndex) const {}

void UVModule::GetNumTiles(int& outTilesX, int& outTilesY) const
{
    outTilesX = 1;
    outTilesY = 1;
}

void UVModule::CheckConsistency() {}
