#pragma once
// The chained strike: every enemy present at activation is struck in turn, after a start delay, by a beam from
// strikeSource to the defended target; the strikes spread over strikeTime. Enemies arriving later are spared.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ChainStrikePowerUp : public BasePowerUp
{
    VELMO_SCRIPT("Game", ChainStrikePowerUp, BasePowerUp)
    VELMO_FIELDS(managed::kFieldPublic, strikeSource, strikeTime, startDelay)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, stageTimer, victims, strikeInterval,
                 strikeIndex, beamEffect, impactEffect)
    VELMO_METHODS(Awake, Activate, Pause, Resume, Cancel, OnStartDelayOver, StrikeNext)

public:
    using EnemyArray = managed::Array<managed::Ref<BaseEnemy>>;

    // The duration is strikeTime + startDelay, set here.
    void Awake() override;
    void Activate() override;
    void Pause() override;
    void Resume() override;
    void Cancel() override;

    // Countdown callbacks of the stage timer.
    void OnStartDelayOver();
    void StrikeNext();

    managed::Ref<VelmoEngine::GameObject> strikeSource;
    float strikeTime = 0.0f;
    float startDelay = 0.66f;
    // A countdown of its own beside the base durationTimer: the second timer of the object (made when missing).
    managed::Ref<CountdownTimer> stageTimer;
    managed::Ref<EnemyArray> victims;
    float strikeInterval = 0.0f;
    int32_t strikeIndex = -1;
    int32_t beamEffect = -1;
    int32_t impactEffect = -1;
};

} // namespace Game
