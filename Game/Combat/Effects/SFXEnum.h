#pragma once
// The effect kinds of the pools. The scene data gives each template its kind as a number and callers pass
// numbers; the names below are for the game's own reading. Level data may carry kinds not named here.

#include <cstdint>

namespace Game {

enum SFXEnum : int32_t
{
    kSfxNone = 0,
    kSfxEnemyHit = 1,
    kSfxSplashHit = 2,
    kSfxComboPopup = 3,
    kSfxPowerUpBlastA = 4,
    kSfxPowerUpBlastB = 5,
    kSfxEnemyChill = 6,
    kSfxPowerUpAuraA = 7,
    kSfxPowerUpBlastC = 8,
    kSfxPowerUpWave = 9,
    kSfxPowerUpAuraB = 10,
    kSfxPowerUpBlastD = 11,
    kSfxEnemyShieldA = 12,
    kSfxEnemyTrailA = 13,
    kSfxEnemyTrailB = 14,
    kSfxEnemyTrailC = 15,
    kSfxEnemySummon = 16,
    kSfxComboBurst = 17,
    kSfxResultsCelebration = 18,
    kSfxAreaShell = 19,
    kSfxShellTrail = 20,
    kSfxSlotSelect = 24,
    kSfxTowerAura = 25,
    kSfxEnemySlow = 29,
    kSfxEnemyBoost = 30,
    kSfxEnemyShieldB = 31,
    kSfxEnemyShieldC = 32,
    kSfxPowerUpSwarm = 33,
    kSfxEnemyIce = 34,
    kSfxEnemyFrost = 35,
    kSfxEnemyChillBurst = 36,
    kSfxEnemyOrbTrail = 37,
    kSfxEnemyGoal = 38,
    kSfxEnemyVanish = 39,
    kSfxSlotIdle = 40,
    kSfxLevelAmbience = 41,
    kSfxEnemyStatus = 43,
    kSfxResultsStarA = 44,
    kSfxResultsStarB = 45,
    kSfxResultsStarC = 46,
    kSfxResultsBanner = 47,
    kSfxResultsCoinA = 48,
    kSfxResultsCoinB = 49,
    kSfxLinkWeapon = 60,
    kSfxEnemyAura = 61,
    kSfxEnemyStrikeA = 62,
    kSfxEnemyStrikeB = 63,
    kSfxEnemyBossA = 64,
    kSfxEnemyBossB = 65,
    kSfxEnemyBossC = 66,
    kSfxEnemyBossD = 67,
    kSfxTowerKnockOut = 68,
    kSfxEnemyBossE = 69,
    kSfxEnemyMarker = 70,
};

} // namespace Game
