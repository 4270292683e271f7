#pragma once
// The behaviour on every pooled effect object (the template included): it watches its own particles and hands
// the object back to the pool once they have died out, telling its subscribers first.

#include "Game/Combat/Effects/SFXEnum.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Particles/ParticleEmitter.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <vector>

namespace Game {

// Called with the instance's kind and the variable the subscriber registered, so it may read and reset it.
using SFXReleasedHandler = managed::Func<void(int32_t, int32_t&)>;
using SFXFinishedHandler = managed::Func<void()>;

class SFXEffectInstance : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", SFXEffectInstance, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, particleSystem, particleEmitter, Finished)
    VELMO_FIELDS(managed::kFieldPublic, kind, poolSize)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, restLocalPosition, restLocalRotation, index,
                 releasedHandlers, releasedOwners)
    VELMO_EVENTS(Finished)
    VELMO_METHODS(Awake, Update, Release)
    VELMO_GETTERS(Kind, PoolSize)
    VELMO_SETTERS(Index)

public:
    void Awake();
    void Update();
    // Tells the subscribers, then parks the object idle under the effect manager at its rest pose.
    void Release();

    // A released subscription names the variable it resets; the variable lives in owner, which is held while
    // subscribed so the variable cannot go away under it.
    void AddReleasedHandler(int32_t& slot, managed::Ref<managed::Object> owner, managed::Ref<SFXReleasedHandler> handler);
    void RemoveReleasedHandler(int32_t& slot, managed::Ref<SFXReleasedHandler> handler);
    void add_Finished(managed::Ref<SFXFinishedHandler> handler) { Finished.Add(handler); }
    void remove_Finished(managed::Ref<SFXFinishedHandler> handler) { Finished.Remove(handler); }
    void AddFinishedHandler(managed::Ref<SFXFinishedHandler> handler) { Finished.Add(std::move(handler)); }
    void RemoveFinishedHandler(managed::Ref<SFXFinishedHandler> handler) { Finished.Remove(std::move(handler)); }
    int32_t ReleasedHandlerCount() const { return static_cast<int32_t>(releasedSlots.size()); }

    int32_t get_Kind() const { return kind; }
    int32_t get_PoolSize() const { return poolSize; }
    void set_Index(int32_t value) { index = value; }

    managed::Ref<VelmoEngine::ParticleSystem> particleSystem;
    managed::Ref<VelmoEngine::ParticleEmitter> particleEmitter;
    managed::EventField<void()> Finished;
    int32_t kind = 0;
    int32_t poolSize = 1;
    VelmoEngine::Vector3 restLocalPosition;
    VelmoEngine::Quaternion restLocalRotation = VelmoEngine::Quaternion::get_identity();
    int32_t index = 0;

    // The released event: entry i of the two lists and of releasedSlots is one subscription.
    managed::Ref<managed::List<managed::Ref<SFXReleasedHandler>>> releasedHandlers;
    managed::Ref<managed::List<managed::Ref<managed::Object>>> releasedOwners;

private:
    // The subscribers' variables: plain addresses into their owners, no managed references.
    std::vector<int32_t*> releasedSlots;
};

} // namespace Game
