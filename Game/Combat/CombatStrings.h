#pragma once
// Combat's fixed texts, in one place: the code and the tests spell each one through these. Each length is
// asserted, so a change of wording is a deliberate one. One section per folder, each closed by its end marker.

#include <string_view>

namespace Game::CombatStrings {

// ---- Enemies (Enemies/) ----

// (end)

// ---- Towers (Towers/) ----

// (end)

// ---- Effects (Effects/) ----

// (end)

// ---- Lives and projectiles (Lives/, Projectiles/) ----

// (end)

// ---- The combat demo (Demo/CombatPlayer) ----

// Every line of the combat player's log begins so.
inline constexpr std::string_view kPlayerPrefix = "Combat: ";
static_assert(kPlayerPrefix.size() == 8);
// The level begins: its index, lives, coins and the enemies its waves spawn.
inline constexpr std::string_view kPlayerBegins = "the level begins: level ";
static_assert(kPlayerBegins.size() == 24);
inline constexpr std::string_view kPlayerLives = ", lives ";
static_assert(kPlayerLives.size() == 8);
inline constexpr std::string_view kPlayerCoins = ", coins ";
static_assert(kPlayerCoins.size() == 8);
inline constexpr std::string_view kPlayerSpawns = ", spawns ";
static_assert(kPlayerSpawns.size() == 9);
// A tower built on a slot: its kind, the slot, what it cost.
inline constexpr std::string_view kPlayerBuild = "build kind ";
static_assert(kPlayerBuild.size() == 11);
inline constexpr std::string_view kPlayerOnSlot = " on ";
static_assert(kPlayerOnSlot.size() == 4);
inline constexpr std::string_view kPlayerCost = ": cost ";
static_assert(kPlayerCost.size() == 7);
inline constexpr std::string_view kPlayerTowers = ", towers ";
static_assert(kPlayerTowers.size() == 9);
// A slot the table does not list, or one already holding a tower: nothing is built.
inline constexpr std::string_view kPlayerNoBuild = "no build on ";
static_assert(kPlayerNoBuild.size() == 12);
// An enemy killed: its object, the reward it paid.
inline constexpr std::string_view kPlayerDeath = "death ";
static_assert(kPlayerDeath.size() == 6);
inline constexpr std::string_view kPlayerReward = ": reward ";
static_assert(kPlayerReward.size() == 9);
inline constexpr std::string_view kPlayerKills = ", kills ";
static_assert(kPlayerKills.size() == 8);
// An enemy that left the live list without dying: it escaped through the goal.
inline constexpr std::string_view kPlayerEscape = "escape ";
static_assert(kPlayerEscape.size() == 7);
inline constexpr std::string_view kPlayerEscapes = ", escapes ";
static_assert(kPlayerEscapes.size() == 10);
// The level's end: won or lost, then the counts.
inline constexpr std::string_view kPlayerEnds = "the level ends: ";
static_assert(kPlayerEnds.size() == 16);
inline constexpr std::string_view kPlayerWon = "won";
static_assert(kPlayerWon.size() == 3);
inline constexpr std::string_view kPlayerLost = "lost";
static_assert(kPlayerLost.size() == 4);
// A name for an object that has none (or is gone).
inline constexpr std::string_view kPlayerNone = "(none)";
static_assert(kPlayerNone.size() == 6);
// The scene's table is not one kind per slot.
inline constexpr std::string_view kPlayerBadTable = "Combat player: the slot table has slots and kinds of different lengths";
static_assert(kPlayerBadTable.size() == 70);

// (end)

} // namespace Game::CombatStrings
