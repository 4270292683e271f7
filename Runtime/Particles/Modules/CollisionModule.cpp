#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

CollisionModule::CollisionModule() : ParticleSystemModule(false) {}

void CollisionModule::PreparePlanes(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const {}

void CollisionModule::FreePlanes(ParticleSystemState& state) {}

void CollisionModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                             ParticleSystemParticles& ps, size_t fromIndex, float dt)
{
}

void CollisionModule::DetectCollisions(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                       const ParticleSystemParticles& ps, size_t fromIndex, float dt,
                                       const CollisionParameters& params, CollisionDetectionResult& result)
{
}

void CollisionModule::DetectPlaneCollisions(const ParticleSystemReadOnlyState& roState,
                                            const ParticleSystemState& state, const ParticleSystemParticles& ps,
                                            size_t fromIndex, const CollisionParameters& params,
                                            CollisionDetectionResult& result) const
{
}

void CollisionModule::DetectWorldCollisions(const ParticleSystemReadOnlyState& roState,
                                            const ParticleSystemState& state, const ParticleSystemParticles& ps,
                                            size_t fromIndex, float dt, const CollisionParameters& params,
                                            CollisionDetectionResult& result)
{
}

void CollisionModule::LookupCachedCollisions(const ParticleSystemReadOnlyState& roState,
                                             const ParticleSystemState& state, const ParticleSystemParticles& ps,
                                             size_t fromIndex, size_t toIndex, float dt,
                                             const CollisionParameters& params,
                                             CollisionDetectionResult& result) const
{
}

void CollisionModule::ResolveCollisions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                        ParticleSystemParticles& ps, size_t fromIndex, float dt,
                                        const CollisionParameters& params, CollisionDetectionResult& result) const
{
}

void CollisionModule::CollideParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                      ParticleSystemParticles& ps, size_t index, const Vector3f& point,
                                      const Vector3f& normal, int colliderInstanceID, int bodyInstanceID,
                                      const Vector3f& velocity, const CollisionParameters& params) const
{
}

void CollisionModule::CheckConsistency() {}
