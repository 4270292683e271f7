#pragma once
// The level's coin pickups: a fixed pool made at start, a chance roll at each death that may drop one, the
// player's taps (mouse or touches, a ray on the pickups' layer) collecting every coin along the ray, and the
// coins paused with the game and hidden when the level ends.

#include "Game/Board/CoinPickup.h"
#include "Game/Core/Singleton.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class SceneObjectManager : public Singleton<SceneObjectManager>
{
    VELMO_SCRIPT("Game", SceneObjectManager, Singleton<SceneObjectManager>)
    VELMO_FIELDS(managed::kFieldPublic, spawnClip, collectClip)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pool, activePickups, Collected)
    VELMO_FIELDS(managed::kFieldPublic, poolSize, coinValue, spawnChance)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, nextIndex, levelRunning, paused)
    VELMO_EVENTS(Collected)
    VELMO_METHODS(Start, OnEnable, OnDisable, Update, RaiseCollected, TrySpawn, GetFreePickup, AddActive,
                  RemoveActive, GetActiveWithin, TryCollectAt, OnLevelBegun, OnLevelEnded, OnPaused, OnResumed)

public:
    using Handler = managed::Func<void()>;
    using PickupList = managed::List<managed::Ref<CoinPickup>>;

    // Taps are picked this far along the camera's ray, on the pickups' layer only.
    static constexpr float kPickDistance = 100.0f;
    static constexpr int32_t kPickupLayer = 12;
    static constexpr int32_t kPickupMask = 1 << kPickupLayer;

    // ---- Engine messages ----
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();

    void add_Collected(managed::Ref<Handler> handler) { Collected.Add(handler); }
    void remove_Collected(managed::Ref<Handler> handler) { Collected.Remove(handler); }
    // A coin was tapped and collected.
    void RaiseCollected() { Collected.Raise(); }

    // A death at origin: a coin drops when the roll is at most spawnChance and a pickup is free.
    void TrySpawn(managed::Ref<VelmoEngine::Transform> origin);
    // The next free pickup from nextIndex on; none, with an error, when every one is out.
    managed::Ref<CoinPickup> GetFreePickup();
    void AddActive(managed::Ref<CoinPickup> pickup);
    void RemoveActive(managed::Ref<CoinPickup> pickup);
    // The coins out within radius of position, in spawn order.
    managed::Ref<PickupList> GetActiveWithin(VelmoEngine::Vector3 position, float radius) const;
    // Collects every coin along the main camera's ray through the screen point.
    void TryCollectAt(float x, float y);

    // ---- The game manager's events ----
    void OnLevelBegun();
    void OnLevelEnded();
    void OnPaused() { SetPaused(true); }
    void OnResumed() { SetPaused(false); }

    const managed::Ref<PickupList>& GetPool() const { return pool; }
    const managed::Ref<PickupList>& GetActivePickups() const { return activePickups; }

    managed::Ref<VelmoEngine::AudioClip> spawnClip;
    managed::Ref<VelmoEngine::AudioClip> collectClip;
    managed::Ref<PickupList> pool;
    managed::Ref<PickupList> activePickups;
    managed::EventField<void()> Collected;
    int32_t poolSize = 10;
    int32_t coinValue = 5;
    float spawnChance = 0.2f;
    int32_t nextIndex = 0;
    bool levelRunning = false;
    bool paused = false;

private:
    void CreatePool();
    void HandleInput();
    void SetPaused(bool value);
    // The first poolSize entries that exist.
    int32_t PooledCount() const;
    void PlayClip(const managed::Ref<VelmoEngine::AudioClip>& clip) const;
};

} // namespace Game
