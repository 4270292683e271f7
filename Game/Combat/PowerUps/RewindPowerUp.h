#pragma once
// Rewind (kind 0): the level goes back to the record of an earlier wave's start (lives, coins, combo counts,
// towers), the enemies are cleared, and when the duration ends the waves run again from that wave. Without a
// record to restore it changes nothing and gives its unit of stock back.

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Level/PlayWaveStatistics.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class RewindPowerUp : public BasePowerUp
{
    VELMO_SCRIPT("Game", RewindPowerUp, BasePowerUp)
    VELMO_FIELDS(managed::kFieldPublic, waveDisplay, effectAnchor, handA, handB, rewindWaves)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, currentWave, record, spinAngle, paused,
                 effectIndex)
    VELMO_METHODS(SetCurrentWave, Activate, Update, Pause, Resume, OnCountdownFinished, Cancel, TargetWave)

public:
    // The effect kind at effectAnchor.
    static constexpr int32_t kEffectKind = 4;

    // Follows the level controller's wave starts.
    void SetCurrentWave(int32_t wave) { currentWave = wave; }
    // The wave rewindWaves back from the current one, not below 0.
    int32_t TargetWave() const;

    void Activate() override;
    // The hands spin.
    void Update();
    void Pause() override;
    void Resume() override;
    // The waves start again from the record's wave.
    void OnCountdownFinished() override;
    void Cancel() override;

    managed::Ref<GameScreen> waveDisplay;
    managed::Ref<VelmoEngine::GameObject> effectAnchor;
    managed::Ref<VelmoEngine::GameObject> handA;
    managed::Ref<VelmoEngine::GameObject> handB;
    int32_t rewindWaves = 1;
    int32_t currentWave = -1;
    managed::Ref<PlayWaveStatistics> record;
    float spinAngle = 0.0f;
    bool paused = false;
    int32_t effectIndex = -1;

private:
    void Restore();
    void HideHands();
};

} // namespace Game
