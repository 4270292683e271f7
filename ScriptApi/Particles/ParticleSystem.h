#pragma once

// The particle-system component's script side (rows: ParticleSystemCalls.h). Its settings are the engine's; what
// the class adds is the whole effect: Play, Stop, Pause and IsAlive with the children flag act on the system and on
// every particle system below it, found by walking down only through children that carry one (a child without a
// system cuts off everything below it). The walk of a dead system answers null, so those calls raise the
// runtime's NullReferenceException.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/MathTypes.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class ParticleSystem;
using ParticleSystemArray = managed::Array<managed::Ref<ParticleSystem>>;
using ParticleSystemList = managed::List<managed::Ref<ParticleSystem>>;

class ParticleSystem final : public Component
{
    VELMO_MEMBERS(ParticleSystem)
    VELMO_GETTERS(isPlaying, isPaused)
    VELMO_PROPERTIES(loop)
    VELMO_SETTERS(enableEmission)
    VELMO_PROPERTIES(startSize, startRotation, startLifetime, simulationSpace)
    VELMO_SETTERS(startColor)
    VELMO_METHODS(Play, Stop, Pause)
    VELMO_OVERLOADS(IsAlive, bool(), bool(bool))
    VELMO_PRIVATE_METHODS(GetParticleSystems, GetDirectParticleSystemChildrenRecursive)

public:
    ParticleSystem() = default;

    bool get_isPlaying();
    // Neither playing nor stopped.
    bool get_isPaused();
    bool get_loop();
    void set_loop(bool value);
    void set_enableEmission(bool value);
    float get_startSize();
    void set_startSize(float value);
    // Radians.
    float get_startRotation();
    void set_startRotation(float value);
    float get_startLifetime();
    void set_startLifetime(float value);
    // 0 local, 1 world; the engine reads any value but 0 as world.
    int32_t get_simulationSpace();
    void set_simulationSpace(int32_t value);
    // Stored by the engine as bytes, each channel clamped to [0, 1].
    void set_startColor(Color value);

    // The effect (withChildren) or this system only.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Pause(bool withChildren = true);
    // True as soon as one system of the effect is alive. (The handle's own liveness, Object::IsAlive() const,
    // stays visible beside it.)
    using Object::IsAlive;
    bool IsAlive();
    bool IsAlive(bool withChildren);

    // The root, then depth first in child order every system below it reached through systems; null for a null
    // or dead root.
    static managed::Ref<ParticleSystemArray> GetParticleSystems(managed::Ref<ParticleSystem> root);
    static void GetDirectParticleSystemChildrenRecursive(managed::Ref<Transform> transform,
                                                         managed::Ref<ParticleSystemList> list);
};

} // namespace VelmoEngine
