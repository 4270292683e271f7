#pragma once
// Tower boost (kind 5): every tower below the top level goes up one level for the duration and is marked; free
// build slots are marked for markerTime. At the end the towers still standing go down one level; with nothing
// to boost the power-up lasts only markerTime.

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/BuildSlot.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TowerBoostPowerUp : public BasePowerUp
{
    VELMO_SCRIPT("Game", TowerBoostPowerUp, BasePowerUp)
    VELMO_FIELDS(managed::kFieldPublic, markerTime)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, boostedSlots, emptySlots, boostedTowers,
                 boostMarkers, emptyMarkers, markerTimer, paused)
    VELMO_METHODS(Awake, Activate, Update, HideEmptyMarkers, Pause, Resume, OnCountdownFinished, Cancel)

public:
    using SlotList = managed::List<managed::Ref<BuildSlot>>;
    using TowerList = managed::List<managed::Ref<BaseTower>>;
    using IndexList = managed::List<int32_t>;

    // The markers' effect kind.
    static constexpr int32_t kMarkerEffectKind = 9;

    TowerBoostPowerUp();

    void Awake() override;
    void Activate() override;
    // A marker whose slot changed (built on, or its boosted tower gone) stops.
    void Update();
    // The free-slot markers end by themselves.
    void HideEmptyMarkers();
    void Pause() override;
    void Resume() override;
    // Towers still on their boosted slots go down one level.
    void OnCountdownFinished() override;
    // Markers freed at once; towers keep their boosted level.
    void Cancel() override;

    float markerTime = 3.0f;
    managed::Ref<SlotList> boostedSlots;
    managed::Ref<SlotList> emptySlots;
    // The tower each boosted slot held when boosted (a slot rebuilt since holds another).
    managed::Ref<TowerList> boostedTowers;
    managed::Ref<IndexList> boostMarkers;
    managed::Ref<IndexList> emptyMarkers;
    managed::Ref<CountdownTimer> markerTimer;
    bool paused = false;

private:
    void StopMarkers(bool release);
};

} // namespace Game
