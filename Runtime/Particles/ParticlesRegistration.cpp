#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Scene/ParticleModuleHooks.h"

namespace particlehooks
{
// The player loop's particle steps.
class ParticleModuleHooksImpl final : public ParticleModuleHooks
{
public:
    void BeginParticleSystemsUpdate() override { ParticleSystem::BeginUpdateAll(); }
    void EndParticleSystemsUpdate() override { ParticleSystem::EndUpdateAll(); }
    void SyncParticleJobs() override { ParticleSystem::SyncJobs(); }
    void UpdateLegacyParticleEmitters() override { ParticleEmitter::UpdateAllEmitters(); }
};

ParticleModuleHooksImpl s_ParticleModuleHooks;
} // namespace particlehooks
using namespace particlehooks;

void DeclareParticlesClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // Each after its base; the legacy emitter is abstract (its class initialisation
    // registers the generator's re-seed after scene loads).
    DeclareClass<ParticleEmitter>();
    DeclareClass<ParticleSystem>();
    DeclareClass<ParticleSystemRenderer>();
    DeclareClass<TrailRenderer>();
    SetParticleModuleHooks(&s_ParticleModuleHooks);
}
