#pragma once
// The pooled particle effects by kind (1 to kindCount - 1; any other kind is unknown: a warning, then -1 or nothing);
// an instance is an index within its kind's pool, -1 for none. A kind's pool and all its objects are made at once on
// the kind's first play, so later plays allocate nothing (only an object destroyed with a parent it hung under is
// made again). Until the effects' assets come, an instance is its state (playing, paused, stopped) and an empty game
// object placed where it plays (parked, inactive, under the manager while free). A non-looping instance played at a
// position finishes by itself after kLifetime seconds of game time (a paused one does not age); the manager's own
// instances last until stopped.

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
    VELMO_FIELDS(managed::kFieldPublic, kindCount)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, instances, finishedHandlers, instanceObjects,
                 lifetimes, pools)
    VELMO_OVERLOADS(Play, int32_t(int32_t, VelmoEngine::Vector3, managed::Ref<VelmoEngine::Transform>, bool),
                    int32_t(int32_t, VelmoEngine::Vector3, managed::Ref<VelmoEngine::Transform>,
                            managed::Ref<managed::Hashtable>, bool))
    VELMO_OVERLOADS(PlayAtManager, int32_t(int32_t), int32_t(int32_t, bool))
    VELMO_METHODS(PlayAt, PlayAttached, PlayWithParameters, AddFinishedHandler, RemoveFinishedHandler, FinishInstance,
                  IsPlaying, IsAlive, IsPaused, IsReleased, GetInstanceCount, PauseInstance, ResumeInstance, Pause,
                  Resume, Stop, GetInstanceObject, GetInstanceObjects, AddPool)
    VELMO_OVERLOADS(PauseAll, void(int32_t), void(int32_t, bool))
    VELMO_OVERLOADS(ResumeAll, void(int32_t), void(int32_t, bool))
    VELMO_OVERLOADS(StopAll, void(int32_t), void(int32_t, bool))
    VELMO_OVERLOADS(Hash, managed::Ref<managed::Hashtable>(managed::Ref<managed::Array<managed::Ref<managed::Object>>>))

public:
    // An instance's state; a stopped one (released or finished) is free for the next play of its kind.
    enum State : int32_t
    {
        kReleased = 0,
        kPlaying = 1,
        kPaused = 2,
        kFinished = 3,
    };
    static constexpr int32_t kPoolSize = 32;
    // How long a non-looping instance plays, in seconds of game time.
    static constexpr float kLifetime = 1.0f;
    // The kinds the game plays are below 70; a scene may raise kindCount, up to where instance keys stay in range.
    static constexpr int32_t kDefaultKindCount = 70;
    static constexpr int32_t kMaxKindCount = INT32_MAX / kPoolSize;

    using StateList = managed::List<int32_t>;
    using StateMap = managed::Dictionary<int32_t, managed::Ref<StateList>>;
    using Handler = SFXFinishedHandler;
    using PoolMap = managed::Dictionary<int32_t, managed::Ref<SFXPool>>;
    using ValueArray = managed::Array<managed::Ref<managed::Object>>;
    using HandlerMap = managed::Dictionary<int32_t, managed::Ref<Handler>>;
    using ObjectMap = managed::Dictionary<int32_t, managed::Ref<VelmoEngine::GameObject>>;
    using TimeMap = managed::Dictionary<int32_t, float>;

    SFXManager();

    // An instance of kind at position, under parent when one is given (its world position kept); -1 when none could
    // be played (no kind, the pool full).
    int32_t Play(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent, bool loop);
    int32_t PlayAt(int32_t kind, VelmoEngine::Vector3 position, bool loop) { return Play(kind, position, nullptr, loop); }
    // After applying the table (Hash) to the instance's particle system.
    int32_t Play(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent,
                 managed::Ref<managed::Hashtable> table, bool loop);
    int32_t PlayWithParameters(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<managed::Hashtable> table,
                               bool loop);
    int32_t PlayAttached(int32_t kind, VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent,
                         bool loop);
    int32_t PlayAtManager(int32_t kind, bool loop);
    // Its particles (or a child system's) still live; false for an unknown kind, without a warning.
    bool IsAlive(int32_t kind, int32_t index) const;
    void Pause(int32_t kind, int32_t index);
    void Resume(int32_t kind, int32_t index);
    void PauseAll(int32_t kind) { PauseAll(kind, true); }
    void ResumeAll(int32_t kind) { ResumeAll(kind, true); }
    void StopAll(int32_t kind) { StopAll(kind, false); }
    // Subscribes to the release of the instance the variable names now; the handler gets the kind and that same
    // variable. The variable lives in owner (the handler's target when none is given), held while subscribed.
    void AddReleasedHandler(int32_t kind, int32_t& slot, managed::Ref<SFXReleasedHandler> handler,
                            managed::Ref<managed::Object> owner = nullptr);
    void RemoveReleasedHandler(int32_t kind, int32_t& slot, managed::Ref<SFXReleasedHandler> handler);
    // Registers a pool made from the template; a kind already registered keeps its first pool (a warning).
    void AddPool(managed::Ref<VelmoEngine::GameObject> prefab, int32_t kind, int32_t size);
    // A parameter table from alternating keys and values; none (an error) for an odd count.
    static managed::Ref<managed::Hashtable> Hash(managed::Ref<ValueArray> values);
    static managed::Ref<managed::Hashtable> Hash(std::initializer_list<managed::Ref<managed::Object>> values);
    // Handlers called once when the instance finishes or is released; cleared then.
    void AddFinishedHandler(int32_t kind, int32_t index, managed::Ref<Handler> handler);
    void RemoveFinishedHandler(int32_t kind, int32_t index, managed::Ref<Handler> handler);
    // The instance's particles died out: a playing or paused one finishes (its handlers called).
    void FinishInstance(int32_t kind, int32_t index);

    // An instance of kind at the manager's own position; -1 when none could be played (no kind, the pool full).
    int32_t PlayAtManager(int32_t kind);
    // Playing or paused (a paused instance has not finished).
    bool IsPlaying(int32_t kind, int32_t index) const;
    bool IsPaused(int32_t kind, int32_t index) const;
    // Stopped with releaseNow (not left to finish by itself).
    bool IsReleased(int32_t kind, int32_t index) const;
    // The instances of the kind played so far, stopped ones included.
    int32_t GetInstanceCount(int32_t kind) const;
    void PauseInstance(int32_t kind, int32_t index);
    void ResumeInstance(int32_t kind, int32_t index);
    // With releaseNow the instance returns to its pool at once, else it stops emitting and finishes (no particles
    // are left to die out); a paused one cannot finish, so a soft stop leaves it paused. Either way a playing
    // instance's finished handlers are called, once.
    void Stop(int32_t kind, int32_t index, bool releaseNow);
    void PauseAll(int32_t kind, bool flag);
    void ResumeAll(int32_t kind, bool flag);
    void StopAll(int32_t kind, bool releaseNow);
    // The instance's game object; none for an instance never played.
    managed::Ref<VelmoEngine::GameObject> GetInstanceObject(int32_t kind, int32_t index) const;
    // The game objects of every instance of kind (empty for none).
    managed::Ref<managed::Array<managed::Ref<VelmoEngine::GameObject>>> GetInstanceObjects(int32_t kind) const;

    int32_t kindCount = kDefaultKindCount;
    managed::Ref<StateMap> instances;
    // Per instance key (kind * kPoolSize + index): handlers, objects, and the time left of non-looping ones.
    managed::Ref<HandlerMap> finishedHandlers;
    managed::Ref<ObjectMap> instanceObjects;
    managed::Ref<TimeMap> lifetimes;
    managed::Ref<PoolMap> pools;

    void Update();

private:
    // Only for a known kind and an index within the pool.
    static int32_t Key(int32_t kind, int32_t index) { return kind * kPoolSize + index; }
    bool IsKnownKind(int32_t kind) const;
    // Known, else a warning naming the kind.
    bool CheckKind(int32_t kind) const;
    void CallFinished(int32_t kind, int32_t index);
    // Ends an instance: its state, its object parked, its handlers called when it was running.
    void End(int32_t kind, int32_t index, int32_t state);
    int32_t Take(int32_t kind);
    managed::Ref<VelmoEngine::GameObject> MakeObject(int32_t kind, int32_t index);
    managed::Ref<VelmoEngine::GameObject> PlaceObject(int32_t kind, int32_t index, VelmoEngine::Vector3 position,
                                                      const managed::Ref<VelmoEngine::Transform>& parent);
    int32_t StateOf(int32_t kind, int32_t index) const;
    int32_t Count(int32_t kind) const;
    void SetState(int32_t kind, int32_t index, int32_t state);
};

} // namespace Game
