#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

ParticleEmitter::ParticleEmitter(MemLabelId label, int mode) : Component(label, mode), m_ListNode(this) {}

ParticleEmitter::~ParticleEmitter() {}

void ParticleEmitter::UpdateAllEmitters() {}

void ParticleEmitter::SetEmit(bool emit) {}

void ParticleEmitter::Emit(int count, float inverseDeltaTime) {}

void ParticleEmitter::EmitOverTime(float dt) {}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(ParticleEmitter)
