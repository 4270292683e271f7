/*
 * Passes a particle system's settings to the engine one call at a time and keeps no state here.
 * The calls that can cover a whole effect first gather an array of systems through
 * GetParticleSystems, which adds the root and lets a recursive walk over the transforms append the
 * rest. Play, Stop and Pause then visit that array through ForEffect, while IsAlive runs its own
 * loop so that it can stop early.
 */
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Particles/ParticleSystemCalls.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/Enumerator.h"

#include <utility>

namespace VelmoEngine {

namespace ec = EngineCall;
using managed::Ref;

bool ParticleSystem::get_isPlaying() { return ec::ParticleSystem_get_isPlaying(this); }
bool ParticleSystem::get_isPaused() { return ec::ParticleSystem_get_isPaused(this); }
bool ParticleSystem::get_loop() { return ec::ParticleSystem_get_loop(this); }
void ParticleSystem::set_loop(bool value) { ec::ParticleSystem_set_loop(this, value); }
void ParticleSystem::set_enableEmission(bool value) { ec::ParticleSystem_set_enableEmission(this, value); }
float ParticleSystem::get_startSize() { return ec::ParticleSystem_get_startSize(this); }
void ParticleSystem::set_startSize(float value) { ec::ParticleSystem_set_startSize(this, value); }
float ParticleSystem::get_startRotation() { return ec::ParticleSystem_get_startRotation(this); }
void ParticleSystem::set_startRotation(float value) { ec::ParticleSystem_set_startRotation(this, value); }
float ParticleSystem::get_startLifetime() { return ec::ParticleSystem_get_startLifetime(this); }
void ParticleSystem::set_startLifetime(float value) { ec::ParticleSystem_set_startLifetime(this, value); }
int32_t ParticleSystem::get_simulationSpace() { return ec::ParticleSystem_get_simulationSpace(this); }
void ParticleSystem::set_simulationSpace(int32_t value) { ec::ParticleSystem_set_simulationSpace(this, value); }
// The engine gets the address of the by-value parameter, which is valid only until this call
// returns.
void ParticleSystem::set_startColor(Color value) { ec::ParticleSystem_INTERNAL_set_startColor(this, &value); }
int32_t ParticleSystem::get_particleCount() { return ec::ParticleSystem_get_particleCount(this); }
int32_t ParticleSystem::GetParticles(Ref<ParticleArray> particles)
{
    return ec::ParticleSystem_GetParticles(this, particles.Get());
}

namespace {
// The effect of self (a null array for a dead one: reading its length raises, as the runtime does) or self alone.
template <class Call>
void ForEffect(ParticleSystem* self, bool withChildren, Call call)
{
    if (!withChildren)
    {
        call(self);
        return;
    }
    // The whole array is built before the first call, so the set of systems is fixed before any of
    // them changes state.
    Ref<ParticleSystemArray> systems = ParticleSystem::GetParticleSystems(Ref<ParticleSystem>(self));
    if (!systems)
        ThrowNullReference();
    for (int32_t i = 0; i < systems->GetLength(); ++i)
        call((*systems)[i].Get());
}
} // namespace

void ParticleSystem::Play(bool withChildren)
{
    ForEffect(this, withChildren, [](ParticleSystem* system) { ec::ParticleSystem_Internal_Play(system); });
}

void ParticleSystem::Stop(bool withChildren)
{
    ForEffect(this, withChildren, [](ParticleSystem* system) { ec::ParticleSystem_Internal_Stop(system); });
}

void ParticleSystem::Pause(bool withChildren)
{
    ForEffect(this, withChildren, [](ParticleSystem* system) { ec::ParticleSystem_Internal_Pause(system); });
}

// Without an argument the whole effect is asked, matching the default of Play, Stop and Pause.
bool ParticleSystem::IsAlive() { return IsAlive(true); }

bool ParticleSystem::IsAlive(bool withChildren)
{
    if (!withChildren)
        return ec::ParticleSystem_Internal_IsAlive(this);
    Ref<ParticleSystemArray> systems = GetParticleSystems(Ref<ParticleSystem>(this));
    if (!systems)
        ThrowNullReference();
    // With three systems of which only the second is alive, the loop asks two and returns true;
    // false needs a no from each one.
    for (int32_t i = 0; i < systems->GetLength(); ++i)
        if (ec::ParticleSystem_Internal_IsAlive((*systems)[i].Get()))
            return true;
    return false;
}

Ref<ParticleSystemArray> ParticleSystem::GetParticleSystems(Ref<ParticleSystem> root)
{
    if (!root)  // null or dead
        return nullptr;
    Ref<ParticleSystemList> list = managed::New<ParticleSystemList>();
    // The root goes in before the walk, which adds only what lies below it. For a root A with
    // child systems B and E, and D under B, the array is A, B, D, E.
    list->Add(root);
    GetDirectParticleSystemChildrenRecursive(root->get_transform(), list);
    return list->ToArray();
}

void ParticleSystem::GetDirectParticleSystemChildrenRecursive(Ref<Transform> transform, Ref<ParticleSystemList> list)
{
    Ref<managed::IEnumerator> children = transform->GetEnumerator();
    // Disposed however the walk ends, when the enumerator supports it.
    struct DisposeAtEnd
    {
        // A plain pointer is enough, because children is declared earlier and so is destroyed
        // after this guard.
        managed::IEnumerator* enumerator;
        ~DisposeAtEnd()
        {
            if (auto* disposable = dynamic_cast<managed::IDisposable*>(enumerator))
                disposable->Dispose();
        }
    } dispose{children.Get()};
    while (children->MoveNext())
    {
        Ref<Transform> child = As<Transform>(children->Current());
        Ref<ParticleSystem> system = child->get_gameObject()->GetComponent<ParticleSystem>();
        // Skipping here also skips the recursion below, which is what ends the search at a child
        // without a system.
        if (!system)
            continue;
        list->Add(system);
        // The same list is passed down, so a child's descendants land directly behind it and ahead
        // of its next sibling.
        GetDirectParticleSystemChildrenRecursive(child, list);
    }
}

} // namespace VelmoEngine
