/*
 * Keeps the one settings copy, constant-initialised; the setter overwrites it whole and the getter
 * returns a reference to it.
 */
#include "Runtime/Particles/ParticleSettings.h"

namespace
{
constinit ParticleSettings s_ParticleSettings;
}

void SetParticleSettings(const ParticleSettings& settings) { s_ParticleSettings = settings; }
const ParticleSettings& GetParticleSettings() { return s_ParticleSettings; }
