#pragma once
// An enemy that stops while a tower of kind 6 stands near it: a stop clip, a halt clip looping while the tower
// stays, a resume clip, then it walks on.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"
// The tower header uses the slot type it declares only.
#include "Game/Level/BuildSlot.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

enum class HaltState : int32_t
{
    Walking = 0,
    Stopping = 1,
    Halted = 2,
    Resuming = 3,
};

class HaltingEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", HaltingEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, haltSound)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, haltRange, haltTowers, state, savedClip,
                 subscribed)
    VELMO_METHODS(Spawn, Update, Move, ResumeAfterFreeze, Deactivate, Die, OnTowerBuilt, OnTowerRemoved,
                  NearHaltTower, CheckTowers, AfterStopClip, OnDisable, OnDestroy)
    VELMO_GETTERS(State)

public:
    using TowerList = managed::List<managed::Ref<BaseTower>>;

    // The tower kind that halts it.
    static constexpr int32_t kHaltTowerKind = 6;

    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void Update() override;
    void Move() override;
    void ResumeAfterFreeze() override;
    void Deactivate() override;
    void Die(bool animate) override;
    void OnDisable();
    void OnDestroy();

    void OnTowerBuilt(managed::Ref<BaseTower> tower);
    void OnTowerRemoved(managed::Ref<BaseTower> tower);
    // Any part of a listed tower within haltRange (inclusive).
    bool NearHaltTower();
    void CheckTowers();
    void AfterStopClip();
    HaltState get_State() const { return static_cast<HaltState>(state); }

    managed::Ref<VelmoEngine::AudioClip> haltSound;
    float haltRange = 5.0f;
    managed::Ref<TowerList> haltTowers;
    int32_t state = 0;
    managed::Ref<managed::String> savedClip;
    bool subscribed = false;

private:
    void Subscribe();
    void Unsubscribe();
};

} // namespace Game
