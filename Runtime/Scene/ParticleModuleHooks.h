#pragma once
// The player's calls into the particle module (Runtime/Particles), which
// installs them: the per-frame update of particle systems and legacy
// emitters. The defaults do nothing, the answer of a player without
// particles. Installed at start-up on the main thread (hook interfaces,
// README.md).

class ParticleModuleHooks
{
public:
    virtual void BeginParticleSystemsUpdate() {}
    virtual void EndParticleSystemsUpdate() {}
    virtual void SyncParticleJobs() {}
    // Skipped by the emitters below a delta time of 1e-4.
    virtual void UpdateLegacyParticleEmitters() {}

protected:
    ParticleModuleHooks() = default;
    ~ParticleModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetParticleModuleHooks(ParticleModuleHooks* hooks);
ParticleModuleHooks& GetParticleModuleHooks();
