/*
 * Keeps the particle hooks in one slot that is initialised at compile time, whatever the order of
 * other globals.
 */
#include "Runtime/Scene/ParticleModuleHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<ParticleModuleHooks> s_ParticleModuleHooks;
}

void SetParticleModuleHooks(ParticleModuleHooks* hooks) { s_ParticleModuleHooks.Set(hooks); }
ParticleModuleHooks& GetParticleModuleHooks() { return s_ParticleModuleHooks.Get(); }
