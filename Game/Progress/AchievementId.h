#pragma once
// The game's achievements, numbered 0 to 69. A value's name is its leaderboard identifier after the service's
// prefix and names it in the logs; its number is part of its unlocked-flag preference key.
//
// The kill-family achievements are Hunter (tier 0), Slayer (tier 1) and Bane (tier 2) of each of the fourteen
// enemy families; the progress tracker's slot of family f, tier t is f + 14 t.

#include <array>
#include <cstdint>
#include <string_view>

namespace Game {

enum class AchievementId : int32_t
{
    StarsGold = 0,
    StarsSilver = 1,
    StarsBronze = 2,
    SprintGroupOne = 3,
    SprintGroupTwo = 4,
    SprintGroupThree = 5,
    EveryWeek = 6,
    LongHaul = 7,
    // Kill slots 0 to 18: tier 0 of families 0 to 13, then tier 1 of families 0 to 4.
    CrawlerHunter = 8,
    RunnerHunter = 9,
    FlyerHunter = 10,
    BruteHunter = 11,
    ShieldHunter = 12,
    BurrowerHunter = 13,
    StunnerHunter = 14,
    SplitterHunter = 15,
    SummonerHunter = 16,
    SwarmHunter = 17,
    HaulerHunter = 18,
    HealerHunter = 19,
    PhantomHunter = 20,
    TitanHunter = 21,
    CrawlerSlayer = 22,
    RunnerSlayer = 23,
    FlyerSlayer = 24,
    BruteSlayer = 25,
    ShieldSlayer = 26,
    EarlyStrike = 27,
    // One tower category won with, per category 0 to 4.
    CategoryWinA = 28,
    CategoryWinB = 29,
    CategoryWinC = 30,
    CategoryWinD = 31,
    CategoryWinE = 32,
    NoTowerWin = 33,
    FlyerCatcher = 34,
    SceneTapper = 35,
    ComboSpree = 36,
    BigCombo = 37,
    RichLevel = 38,
    PowerSurge = 39,
    // Kill slots 19 to 41: tier 1 of families 5 to 13, then tier 2 of families 0 to 13.
    BurrowerSlayer = 40,
    StunnerSlayer = 41,
    SplitterSlayer = 42,
    SummonerSlayer = 43,
    SwarmSlayer = 44,
    HaulerSlayer = 45,
    HealerSlayer = 46,
    PhantomSlayer = 47,
    TitanSlayer = 48,
    CrawlerBane = 49,
    RunnerBane = 50,
    FlyerBane = 51,
    BruteBane = 52,
    ShieldBane = 53,
    BurrowerBane = 54,
    StunnerBane = 55,
    SplitterBane = 56,
    SummonerBane = 57,
    SwarmBane = 58,
    HaulerBane = 59,
    HealerBane = 60,
    PhantomBane = 61,
    TitanBane = 62,
    // Uses of the counted power-ups 0 to 4 (the rewind, kind 1, the tower boost, kinds 3 and 4).
    RewindRegular = 63,
    PowerUpOneRegular = 64,
    BoostRegular = 65,
    PowerUpThreeRegular = 66,
    PowerUpFourRegular = 67,
    PowerSurgeMaster = 68,
    AllWavesEarly = 69,
};

inline constexpr int32_t kAchievementCount = 70;

namespace detail {
inline constexpr std::array<std::string_view, kAchievementCount> kAchievementNames = {
    "StarsGold", "StarsSilver", "StarsBronze", "SprintGroupOne", "SprintGroupTwo", "SprintGroupThree", "EveryWeek",
    "LongHaul", "CrawlerHunter", "RunnerHunter", "FlyerHunter", "BruteHunter", "ShieldHunter", "BurrowerHunter",
    "StunnerHunter", "SplitterHunter", "SummonerHunter", "SwarmHunter", "HaulerHunter", "HealerHunter",
    "PhantomHunter", "TitanHunter", "CrawlerSlayer", "RunnerSlayer", "FlyerSlayer", "BruteSlayer", "ShieldSlayer",
    "EarlyStrike", "CategoryWinA", "CategoryWinB", "CategoryWinC", "CategoryWinD", "CategoryWinE", "NoTowerWin",
    "FlyerCatcher", "SceneTapper", "ComboSpree", "BigCombo", "RichLevel", "PowerSurge", "BurrowerSlayer",
    "StunnerSlayer", "SplitterSlayer", "SummonerSlayer", "SwarmSlayer", "HaulerSlayer", "HealerSlayer",
    "PhantomSlayer", "TitanSlayer", "CrawlerBane", "RunnerBane", "FlyerBane", "BruteBane", "ShieldBane",
    "BurrowerBane", "StunnerBane", "SplitterBane", "SummonerBane", "SwarmBane", "HaulerBane", "HealerBane",
    "PhantomBane", "TitanBane", "RewindRegular", "PowerUpOneRegular", "BoostRegular", "PowerUpThreeRegular",
    "PowerUpFourRegular", "PowerSurgeMaster", "AllWavesEarly",
};
} // namespace detail

// The value's name; "" for a number outside 0 to 69.
constexpr std::string_view AchievementName(int32_t achievement)
{
    return achievement >= 0 && achievement < kAchievementCount
               ? detail::kAchievementNames[static_cast<size_t>(achievement)]
               : std::string_view();
}

// The table and the enumeration agree where it is easy to slip.
static_assert(AchievementName(static_cast<int32_t>(AchievementId::ShieldSlayer)) == "ShieldSlayer");
static_assert(AchievementName(static_cast<int32_t>(AchievementId::PowerSurge)) == "PowerSurge");
static_assert(AchievementName(static_cast<int32_t>(AchievementId::TitanBane)) == "TitanBane");
static_assert(AchievementName(static_cast<int32_t>(AchievementId::AllWavesEarly)) == "AllWavesEarly");

} // namespace Game
