#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystem.h"

ShapeModule::ShapeModule(Object* owner) : ParticleSystemModule(true), meshUserLink(owner) {}

ShapeModule::~ShapeModule() {}

void ShapeModule::PlaceNewParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                    ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t fromIndex)
{
}

void ShapeModule::PostLoad(ParticleSystem& system, const ParticleSystemReadOnlyState& roState) {}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& roState) {}

void ShapeModule::BuildMeshData() {}

void ShapeModule::OnMeshDeleted() {}

void ShapeModule::CalculateBounds(MinMaxAABB& bounds, const Vector3f& emitterScale, float minTravel,
                                  float maxTravel) const
{
}

void ShapeModule::CheckConsistency() {}
