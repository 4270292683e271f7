#pragma once
// Freezes every enemy for the power-up's duration; each thaws by itself over thawTime.

#include "Game/Combat/PowerUps/BasePowerUp.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class FreezeAllPowerUp : public BasePowerUp
{
    VELMO_SCRIPT("Game", FreezeAllPowerUp, BasePowerUp)
    VELMO_FIELDS(managed::kFieldPublic, thawTime)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effectIndex)
    VELMO_METHODS(Activate, Pause, Resume, OnCountdownFinished, Cancel)

public:
    void Activate() override;
    void Pause() override;
    void Resume() override;
    void OnCountdownFinished() override;
    void Cancel() override;

    float thawTime = 2.0f;
    int32_t effectIndex = -1;
};

} // namespace Game
