#include "Runtime/Particles/ParticleSystemState.h"

void ParticleSystemReadOnlyState::CheckConsistency() {}

ParticleSystemState::ParticleSystemState() {}

ParticleSystemState::~ParticleSystemState() {}

void ParticleSystemState::AdvanceTime(const ParticleSystemReadOnlyState& roState, float dt) {}

void ParticleSystemState::FreePerUpdateData() {}
