#pragma once
// The tile spin: board tile number 2 turns by spinAngle over the duration; the enemies on it wait and are struck
// down one after another, the quiet edgeTime at either end without strikes. Enemies walking onto it meanwhile
// wait too and join the queue.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Board/RotatingTile.h"

#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class TileSpinPowerUp : public BasePowerUp
{
    VELMO_SCRIPT("Game", TileSpinPowerUp, BasePowerUp)
    VELMO_FIELDS(managed::kFieldPublic, spinAngle, edgeTime)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, victims, spunTile, elapsed, strikeInterval,
                 effectIndex, restRotation, startAngle)
    VELMO_METHODS(Activate, Pause, Resume, OnCountdownFinished, Cancel, Update, SpinTile)

public:
    using EnemyList = managed::List<managed::Ref<BaseEnemy>>;

    TileSpinPowerUp();

    void Activate() override;
    void Pause() override;
    void Resume() override;
    void OnCountdownFinished() override;
    void Cancel() override;

    // Newcomers on the spun tile wait and join the victims.
    void Update();
    // The spin tween's step: turns the tile and strikes the next victim when its time has come.
    void SpinTile(float angle);

    float spinAngle = 0.0f;
    float edgeTime = 0.66f;
    managed::Ref<EnemyList> victims;
    managed::Ref<RotatingTile> spunTile;
    float elapsed = 0.0f;
    float strikeInterval = 0.0f;
    int32_t effectIndex = -1;
    // The tile's rotation at the spin's start and its first angle: the spin turns from there and lands back on it.
    VelmoEngine::Quaternion restRotation = VelmoEngine::Quaternion::get_identity();
    float startAngle = 0.0f;
};

} // namespace Game
