#pragma once

// Engine calls of VelmoEngine.ParticleSystem (rows: EngineCallTable.h); the particle module's bindings bind them.
// The start colour goes in by reference, as the API's own Color record. Internal_Play, Internal_Stop,
// Internal_Pause and Internal_IsAlive are static on the managed side and take the system as their argument.
// GetParticles fills the caller's ParticleSystem.Particle array (Obj*, refused when of another element type).

#include "ScriptApi/EngineCallTable.h"

#include <cstdint>

#define VELMO_PARTICLESYSTEM_CALLS(CALL, LATER)                                                                     \
    LATER(ParticleSystem, get_isPlaying, bool(Obj* self))                                                           \
    LATER(ParticleSystem, get_isPaused, bool(Obj* self))                                                            \
    LATER(ParticleSystem, get_loop, bool(Obj* self))                                                                \
    LATER(ParticleSystem, set_loop, void(Obj* self, bool value))                                                    \
    LATER(ParticleSystem, set_enableEmission, void(Obj* self, bool value))                                          \
    LATER(ParticleSystem, get_startSize, float(Obj* self))                                                          \
    LATER(ParticleSystem, set_startSize, void(Obj* self, float value))                                              \
    LATER(ParticleSystem, INTERNAL_set_startColor, void(Obj* self, const Color* value))                             \
    LATER(ParticleSystem, get_startRotation, float(Obj* self))                                                      \
    LATER(ParticleSystem, set_startRotation, void(Obj* self, float value))                                          \
    LATER(ParticleSystem, get_startLifetime, float(Obj* self))                                                      \
    LATER(ParticleSystem, set_startLifetime, void(Obj* self, float value))                                          \
    LATER(ParticleSystem, get_simulationSpace, int32_t(Obj* self))                                                  \
    LATER(ParticleSystem, set_simulationSpace, void(Obj* self, int32_t value))                                      \
    LATER(ParticleSystem, Internal_Play, void(Obj* self))                                                           \
    LATER(ParticleSystem, Internal_Stop, void(Obj* self))                                                           \
    LATER(ParticleSystem, Internal_Pause, void(Obj* self))                                                          \
    LATER(ParticleSystem, Internal_IsAlive, bool(Obj* self))                                                        \
    LATER(ParticleSystem, get_particleCount, int32_t(Obj* self))                                                    \
    LATER(ParticleSystem, GetParticles, int32_t(Obj* self, Obj* particles))

VELMO_DECLARE_ENGINE_CALLS(VELMO_PARTICLESYSTEM_CALLS, kParticleSystemCalls)
