#pragma once
// The quality settings the particle module reads: the player's values as
// last pushed from its settings managers; until then (tests, tools) those of
// fresh settings (the "Good" level). Main thread.

struct ParticleSettings
{
    // Quality: particles of all world-collision systems that may cast rays in one frame.
    int particleRaycastBudget = 256;
};

void SetParticleSettings(const ParticleSettings& settings);
const ParticleSettings& GetParticleSettings();
