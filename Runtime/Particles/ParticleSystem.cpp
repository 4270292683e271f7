#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

ParticleSystem::ParticleSystem(MemLabelId label, int mode) : Component(label, mode), m_ShapeModule(this) {}

ParticleSystem::~ParticleSystem() {}

void ParticleSystem::PostLoad(int mode)
{
    Super::PostLoad(mode);
}

void ParticleSystem::ContextualReset() {}

void ParticleSystem::Deactivate(int deactivationMode) {}

void ParticleSystem::Play(bool autoPrewarm) {}

void ParticleSystem::Stop() {}

void ParticleSystem::Pause() {}

void ParticleSystem::Clear(bool updateBounds) {}

bool ParticleSystem::IsAlive() const
{
    return false;
}

bool ParticleSystem::IsPaused() const
{
    return false;
}

bool ParticleSystem::IsPlaying() const
{
    return false;
}

void ParticleSystem::BeginUpdateAll() {}

void ParticleSystem::EndUpdateAll() {}

void ParticleSystem::SyncJobs() {}

void ParticleSystem::DistributeRaycastBudget() {}

size_t ParticleSystem::GetUpdateListCount()
{
    return 0;
}

ParticleSystem* ParticleSystem::GetUpdateListEntry(size_t index)
{
    return nullptr;
}

void ParticleSystem::AddToUpdateList() {}

void ParticleSystem::RemoveFromUpdateList() {}

void ParticleSystem::PrepareUpdate(float dt, bool fixedStep) {}

void ParticleSystem::FinishUpdate() {}

void ParticleSystem::SimulateFrame(float dt, bool fixedStep, bool procedural, int rayBudget) {}

void ParticleSystem::MergeIncomingParticles() {}

void ParticleSystem::UpdateModulesBeforeIntegrate(ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex,
                                                  float dt)
{
}

void ParticleSystem::UpdateModulesAfterIntegrate(ParticleSystemParticles& ps, size_t fromIndex, float dt) {}

void ParticleSystem::UpdateRenderModules(const ParticleSystem& system, const ParticleSystemParticles& ps,
                                         ParticleRenderArrays& arrays, size_t fromIndex, size_t toIndex)
{
}

void ParticleSystem::GetUVTiles(int& outTilesX, int& outTilesY) const
{
    outTilesX = 1;
    outTilesY = 1;
}

void ParticleSystem::SetUsesAxisOfRotation() {}

void ParticleSystem::SetUsesAngularVelocity() {}

IMPLEMENT_OBJECT_CLASS(ParticleSystem)
