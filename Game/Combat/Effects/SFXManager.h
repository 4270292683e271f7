#pragma once
// The pooled particle effects, one pool per kind, built in Awake from the scene's effect templates (the objects
// tagged with the effect-pool tag, each carrying an SFXEffectInstance that gives its kind and pool size). Callers
// name an instance by its kind and the index a play returned (-1 for none). A kind without a pool warns and
// answers -1, none or nothing (IsPlaying and IsAlive answer false without a warning). No effect object is made or
// destroyed during play.

#include "Game/Combat/Effects/SFXEnum.h"
#include "Game/Combat/Effects/SFXPool.h"
#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace Game {

class SFXManager : public Singleton<SFXManager>
{
    VELMO_SCRIPT("Game", SFXManager, Singleton<SFXManager>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pools, gamePausedKinds, gamePausedIndices)
    VELMO_OVERLOADS(PlayAtManager, int32_t(int32_t), int32_t(int32_t, bool))
    VELMO_OVERLOADS(PauseAll, void(int32_t), void(int32_t, bool))
    VELMO_OVERLOADS(ResumeAll, void(int32_t), void(int32_t, bool))
    VELMO_OVERLOADS(StopAll, void(int32_t), void(int32_t, bool))
    VELMO_OVERLOADS(Hash, managed::Ref<managed::Hashtable>(managed::Ref<managed::Array<managed::Ref<managed::Object>>>))
    VELMO_OVERLOADS(Play, int32_t(int32_t, VelmoEngine::Vector3, managed::Ref<VelmoEngine::Transform>, bool),
                    int32_t(int32_t, VelmoEngine::Vector3, managed::Ref<VelmoEngine::Transform>,
                            managed::Ref<managed::Hashtable>, bool))
    VELMO_METHODS(Awake, OnEnable, OnDisable, OnGamePaused, OnGameResumed, PauseInstance, ResumeInstance, PlayAt, PlayAttached, PlayWithParameters, AddFinishedHandler, RemoveFinishedHandler,
                  FinishInstance, IsPlaying, IsAlive, IsPaused, IsReleased, GetInstanceCount, Pause, Resume, Stop,
                  GetInstanceObject, GetInstanceObjects, AddPool)

public:
    using Handler = SFXFinishedHandler;
    using PoolMap = managed::Dictionary<int32_t, managed::Ref<SFXPool>>;
    using ValueArray = managed::Array<managed::Ref<managed::Object>>;
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    SFXManager();

    using IntList = managed::List<int32_t>;

    // Builds the registry again from the tagged templates.
    void Awake();
    // Follows the game's pause: it pauses every playing instance, and its resume restarts those it paused.
    void OnEnable();
    void OnDisable();
    void OnGamePaused();
    void OnGameResumed();

    // The next instance of the kind in turn (restarted even when still busy) at position, under parent when given
    // (world position kept), after applying the table (Hash) to its particle system.
    int32_t Play(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent,
                 managed::Ref<managed::Hashtable> table, bool loop);
    int32_t PlayWithParameters(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<managed::Hashtable> table,
                               bool loop)
    {
        return Play(kind, position, nullptr, std::move(table), loop);
    }
    int32_t PlayAttached(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent,
                         bool loop)
    {
        return Play(kind, position, std::move(parent), nullptr, loop);
    }
    int32_t Play(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent, bool loop)
    {
        return Play(kind, position, std::move(parent), nullptr, loop);
    }
    int32_t PlayAt(int32_t kind, VelmoEngine::Vector3 position, bool loop)
    {
        return Play(kind, position, nullptr, nullptr, loop);
    }
    // At the manager object's world position; without a loop flag the instance loops (it lasts until stopped).
    int32_t PlayAtManager(int32_t kind, bool loop);
    int32_t PlayAtManager(int32_t kind) { return PlayAtManager(kind, true); }

    bool IsPlaying(int32_t kind, int32_t index) const;
    // Its particles (or a child system's) still live.
    bool IsAlive(int32_t kind, int32_t index) const;
    // Its particle system is paused.
    bool IsPaused(int32_t kind, int32_t index) const;
    // Idle in its pool (inactive): never played, or released.
    bool IsReleased(int32_t kind, int32_t index) const;
    // The instances of the kind's pool; 0 for a kind without one.
    int32_t GetInstanceCount(int32_t kind) const;

    // With immediate the instance is released at once, else it stops emitting and releases itself once its
    // particles have died out.
    void Stop(int32_t kind, int32_t index, bool immediate);
    void Pause(int32_t kind, int32_t index);
    void Resume(int32_t kind, int32_t index);
    void PauseInstance(int32_t kind, int32_t index) { Pause(kind, index); }
    void ResumeInstance(int32_t kind, int32_t index) { Resume(kind, index); }
    void PauseAll(int32_t kind, bool withChildren);
    void PauseAll(int32_t kind) { PauseAll(kind, true); }
    void ResumeAll(int32_t kind, bool withChildren);
    void ResumeAll(int32_t kind) { ResumeAll(kind, true); }
    void StopAll(int32_t kind, bool immediate);
    void StopAll(int32_t kind) { StopAll(kind, false); }
    // What the instance's Update does once its particles have died out: a playing one is released.
    void FinishInstance(int32_t kind, int32_t index);

    // Called without arguments at each release of that instance (subscriptions stay until removed).
    void AddFinishedHandler(int32_t kind, int32_t index, managed::Ref<Handler> handler);
    void RemoveFinishedHandler(int32_t kind, int32_t index, managed::Ref<Handler> handler);
    // Subscribes to the release of the instance the variable names now; the handler gets the kind and that same
    // variable. The variable lives in owner (the handler's target when none is given), held while subscribed.
    void AddReleasedHandler(int32_t kind, int32_t& slot, managed::Ref<SFXReleasedHandler> handler,
                            managed::Ref<managed::Object> owner = nullptr);
    void RemoveReleasedHandler(int32_t kind, int32_t& slot, managed::Ref<SFXReleasedHandler> handler);

    managed::Ref<ObjectArray> GetInstanceObjects(int32_t kind) const;
    managed::Ref<VelmoEngine::GameObject> GetInstanceObject(int32_t kind, int32_t index) const;

    // Registers a pool made from the template; a kind already registered keeps its first pool (a warning).
    void AddPool(managed::Ref<VelmoEngine::GameObject> prefab, int32_t kind, int32_t size);
    // A parameter table from alternating keys and values; none (an error) for an odd count.
    static managed::Ref<managed::Hashtable> Hash(managed::Ref<ValueArray> values);
    static managed::Ref<managed::Hashtable> Hash(std::initializer_list<managed::Ref<managed::Object>> values);

    managed::Ref<PoolMap> pools;
    // The instances the game's pause paused (kind and index, entry by entry).
    managed::Ref<IntList> gamePausedKinds;
    managed::Ref<IntList> gamePausedIndices;

private:
    // The kind's pool; none, with the family's warning when one is given.
    managed::Ref<SFXPool> Find(int32_t kind, std::string_view warning) const;
};

} // namespace Game
