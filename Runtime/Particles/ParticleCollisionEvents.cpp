#include "Runtime/Particles/ParticleCollisionEvents.h"
#include "Runtime/Particles/ParticleSystem.h"

void ParticleCollisionEvents::Add(const ParticleCollisionEvent& event) {}

void ParticleCollisionEvents::Sort() {}

void ParticleCollisionEvents::Swap() {}

void ParticleCollisionEvents::Clear() {}

void ParticleCollisionEvents::SendMessages(ParticleSystem& system) {}
