#pragma once
// One effect kind's instances: the template (index 0) and its clones, made once, handed out round-robin. An
// instance index names, for the pool's life, the same object, particle system (or emitter) and instance
// behaviour.

#include "Game/Combat/Effects/SFXEffectInstance.h"
#include "Game/Core/Pool.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Particles/ParticleEmitter.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

class SFXPool final : public managed::Object
{
    VELMO_MEMBERS(SFXPool)
    VELMO_FIELDS(0, pool, particleSystems, particleEmitters, instances, usesEmitters, spawnOffset, restOffset)
    VELMO_METHODS(ApplyParameters, IsPlaying, IsAlive, GetInstanceObjects, GetInstanceObject)
    VELMO_GETTERS(Count)

public:
    using SystemArray = managed::Array<managed::Ref<VelmoEngine::ParticleSystem>>;
    using EmitterArray = managed::Array<managed::Ref<VelmoEngine::ParticleEmitter>>;
    using InstanceArray = managed::Array<managed::Ref<SFXEffectInstance>>;
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    SFXPool() = default;
    SFXPool(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active);

    // The next instance in turn (restarted even when still busy) at position + spawnOffset, under parent when
    // given; -1 for a pool without instances or a table entry of the wrong type.
    int32_t Play(VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent,
                 managed::Ref<managed::Hashtable> table, bool loop);
    int32_t Play(VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent, bool loop)
    {
        return Play(position, std::move(parent), nullptr, loop);
    }
    int32_t Play(VelmoEngine::Vector3 position, bool loop) { return Play(position, nullptr, nullptr, loop); }
    // False when an entry has the wrong type (nothing of that entry applied).
    bool ApplyParameters(int32_t index, managed::Ref<managed::Hashtable> table);

    void Stop(int32_t index, bool immediate = false);
    void Pause(int32_t index, bool withChildren = true);
    void Resume(int32_t index, bool withChildren = true);
    void StopAll(bool immediate = false);
    void PauseAll(bool withChildren = true);
    void ResumeAll(bool withChildren = true);
    bool IsPlaying(int32_t index) const;
    bool IsAlive(int32_t index) const;

    void AddFinishedHandler(int32_t kind, int32_t index, managed::Ref<SFXFinishedHandler> handler);
    void RemoveFinishedHandler(int32_t kind, int32_t index, managed::Ref<SFXFinishedHandler> handler);
    void AddReleasedHandler(int32_t kind, int32_t& slot, managed::Ref<managed::Object> owner,
                            managed::Ref<SFXReleasedHandler> handler);
    void RemoveReleasedHandler(int32_t kind, int32_t& slot, managed::Ref<SFXReleasedHandler> handler);

    managed::Ref<ObjectArray> GetInstanceObjects() const;
    managed::Ref<VelmoEngine::GameObject> GetInstanceObject(int32_t index) const;
    managed::Ref<SFXEffectInstance> GetInstance(int32_t index) const;
    int32_t get_Count() const;

    // The instances' objects, their count and the round-robin position.
    managed::Ref<Pool> pool;
    managed::Ref<SystemArray> particleSystems;
    managed::Ref<EmitterArray> particleEmitters;
    managed::Ref<InstanceArray> instances;
    bool usesEmitters = false;
    VelmoEngine::Vector3 spawnOffset;
    VelmoEngine::Vector3 restOffset;

private:
    bool InRange(int32_t index) const { return index >= 0 && index < get_Count(); }
};

} // namespace Game
