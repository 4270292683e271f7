#pragma once
// Tower kinds that differ from the base tower in one operation each: a shot sound on every shot, enemies some
// towers never aim at, and a preference for enemies not yet under a timed status.

#include "Game/Combat/Towers/BaseTower.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

// Shoots without asking the shot-sound limiter; the level effect plays before the sound.
class PlainShotTower : public BaseTower
{
    VELMO_SCRIPT("Game", PlainShotTower, BaseTower)
    VELMO_METHODS(Shoot)

public:
    void Shoot() override;
};

// Never aims at enemy kinds 6, 7, 18 and 19; the scan ends at the first such enemy (or kind 22) after the first.
class SelectiveTower : public BaseTower
{
    VELMO_SCRIPT("Game", SelectiveTower, BaseTower)
    VELMO_METHODS(UpdateTargeting)

public:
    // The measure a target found after a skipped first enemy must beat.
    static constexpr float kFirstBest = 1000.0f;

    void UpdateTargeting() override;
    // Kinds the tower never aims at; the scan also stops at kind 22 after the first position.
    static bool IsExcludedKind(int32_t enemyKind);
};

// Leaves out the enemies under a timed status while any other enemy is in range.
class SpreadingTower : public BaseTower
{
    VELMO_SCRIPT("Game", SpreadingTower, BaseTower)
    VELMO_METHODS(UpdateTargeting)

public:
    void UpdateTargeting() override;
};

} // namespace Game
