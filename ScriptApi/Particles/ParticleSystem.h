#pragma once

// The particle-system component's script side (rows: ParticleSystemCalls.h). Its settings are the engine's; what
// the class adds is the whole effect: Play, Stop, Pause and IsAlive with the children flag act on the system and on
// every particle system below it, found by walking down only through children that carry one (a child without a
// system cuts off everything below it). The walk of a dead system answers null, so those calls raise the
// runtime's NullReferenceException. particleCount and GetParticles read the live particles (a copy: changing
// the records changes nothing in the system).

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
public:
    // One live particle as GetParticles copies it out.
    struct Particle
    {
        VELMO_MEMBERS(Particle)
        VELMO_FIELDS(0, m_Position, m_Velocity, m_Size, m_Rotation, m_AngularVelocity, m_Lifetime, m_StartLifetime,
                     m_Color, m_RandomSeed)
        VELMO_PROPERTIES(position, velocity, size, rotation, angularVelocity, lifetime, startLifetime, color,
                         randomSeed)
        Vector3 m_Position;
        // The particle's own velocity plus what the velocity modules add.
        Vector3 m_Velocity;
        float m_Size = 0.0f;
        // Radians; the angular velocity in radians per second, 0 when the system keeps none.
        float m_Rotation = 0.0f;
        float m_AngularVelocity = 0.0f;
        // Seconds left, of startLifetime.
        float m_Lifetime = 0.0f;
        float m_StartLifetime = 0.0f;
        Color32 m_Color;
        uint32_t m_RandomSeed = 0;

        Vector3 get_position() const { return m_Position; }
        void set_position(Vector3 value) { m_Position = value; }
        Vector3 get_velocity() const { return m_Velocity; }
        void set_velocity(Vector3 value) { m_Velocity = value; }
        float get_size() const { return m_Size; }
        void set_size(float value) { m_Size = value; }
        float get_rotation() const { return m_Rotation; }
        void set_rotation(float value) { m_Rotation = value; }
        float get_angularVelocity() const { return m_AngularVelocity; }
        void set_angularVelocity(float value) { m_AngularVelocity = value; }
        float get_lifetime() const { return m_Lifetime; }
        void set_lifetime(float value) { m_Lifetime = value; }
        float get_startLifetime() const { return m_StartLifetime; }
        void set_startLifetime(float value) { m_StartLifetime = value; }
        Color32 get_color() const { return m_Color; }
        void set_color(Color32 value) { m_Color = value; }
        uint32_t get_randomSeed() const { return m_RandomSeed; }
        void set_randomSeed(uint32_t value) { m_RandomSeed = value; }
    };
    using ParticleArray = managed::Array<Particle>;

private:
    VELMO_MEMBERS(ParticleSystem)
    VELMO_GETTERS(isPlaying, isPaused)
    VELMO_PROPERTIES(loop)
    VELMO_SETTERS(enableEmission)
    VELMO_PROPERTIES(startSize, startRotation, startLifetime, simulationSpace)
    VELMO_SETTERS(startColor)
    VELMO_GETTERS(particleCount)
    VELMO_METHODS(Play, Stop, Pause, GetParticles)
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
    int32_t get_particleCount();

    // Copies up to particles' length of the live particles into it, in the system's order, and answers how many;
    // a null array raises the null reference.
    int32_t GetParticles(managed::Ref<ParticleArray> particles);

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
