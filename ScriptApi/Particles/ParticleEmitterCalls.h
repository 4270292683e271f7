#pragma once

// Engine calls of VelmoEngine.ParticleEmitter (rows: EngineCallTable.h); the particle module's bindings bind them.
// No emitter kind is registered in this build, so no twin of this class is ever made and the rows are unreachable.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_PARTICLEEMITTER_CALLS(CALL, LATER)                                                                    \
    LATER(ParticleEmitter, get_emit, bool(Obj* self))                                                               \
    LATER(ParticleEmitter, set_emit, void(Obj* self, bool value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_PARTICLEEMITTER_CALLS, kParticleEmitterCalls)
