/*
 * Forwards the emit switch straight to the engine's calls, so the script object keeps no copy of
 * it.
 */
#include "ScriptApi/Particles/ParticleEmitter.h"
#include "ScriptApi/Particles/ParticleEmitterCalls.h"

namespace VelmoEngine {

namespace ec = EngineCall;

bool ParticleEmitter::get_emit() { return ec::ParticleEmitter_get_emit(this); }
void ParticleEmitter::set_emit(bool value) { ec::ParticleEmitter_set_emit(this, value); }

} // namespace VelmoEngine
