#include "Runtime/Particles/ParticleSystemParticles.h"

ParticleSystemParticles::ParticleSystemParticles() {}

void ParticleSystemParticles::Resize(size_t n) {}

void ParticleSystemParticles::SetUsesAxisOfRotation() {}

void ParticleSystemParticles::SetUsesAngularVelocity() {}

void ParticleSystemParticles::SetUsesCollisionEvents(bool on) {}

void ParticleSystemParticles::SetNumEmitAccumulators(int n) {}

void ParticleSystemParticles::Swap(size_t i, size_t j) {}

void ParticleSystemParticles::CopyParticle(size_t dst, size_t src) {}

void ParticleSystemParticles::CopyFrom(const ParticleSystemParticles& other, size_t at, bool withAxis,
                                       bool withAccumulators)
{
}

void ParticleSystemParticles::BindToMemory(void* block, size_t n) {}
