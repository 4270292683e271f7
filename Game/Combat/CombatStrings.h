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

// (end)

} // namespace Game::CombatStrings
