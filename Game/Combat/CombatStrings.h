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

// The defended target's effect names.
inline constexpr std::string_view kLivesIdleEffect = "idle";
static_assert(kLivesIdleEffect.size() <= 5);
inline constexpr std::string_view kLivesTapEffect = "tap";
static_assert(kLivesTapEffect.size() <= 4);
// The primary mouse button, by its key name.
inline constexpr std::string_view kLivesMouseKey = "mouse 0";
static_assert(kLivesMouseKey.size() == 7);
// The signs of a shown change.
inline constexpr std::string_view kLivesPlusSign = "+";
static_assert(kLivesPlusSign.size() == 1);
inline constexpr std::string_view kLivesMinusSign = "-";
static_assert(kLivesMinusSign.size() == 1);
// Tween handlers, reached by name.
inline constexpr const char* kLivesPulseUp = "PulseUp";
static_assert(std::string_view(kLivesPulseUp).size() == 7);
inline constexpr const char* kLivesPulseDown = "PulseDown";
static_assert(std::string_view(kLivesPulseDown).size() == 9);
inline constexpr const char* kLivesSetPulseScale = "SetPulseScale";
static_assert(std::string_view(kLivesSetPulseScale).size() == 13);
inline constexpr const char* kLivesSetAlpha = "SetAlpha";
static_assert(std::string_view(kLivesSetAlpha).size() == 8);
inline constexpr const char* kLivesStartHideTimer = "StartHideTimer";
static_assert(std::string_view(kLivesStartHideTimer).size() == 14);
inline constexpr const char* kLivesHide = "Hide";
static_assert(std::string_view(kLivesHide).size() == 4);
inline constexpr std::string_view kLivesNoPopupPrefab = "LivesController: no popup prefab, changes are not shown";
static_assert(kLivesNoPopupPrefab.size() == 55);

// The wave-data download: its address setting in the services resource, and the line before a downloaded text.
inline constexpr std::string_view kWaveServicesKey = "waveData";
static_assert(kWaveServicesKey.size() == 8);
inline constexpr std::string_view kWaveDownloadedPrefix = "Waves loaded ";
static_assert(kWaveDownloadedPrefix.size() == 13);
inline constexpr std::string_view kWaveNoAddress = " (the wave data is not downloaded)";
static_assert(kWaveNoAddress.size() == 34);

// (end)

// ---- The combat demo (Demo/CombatPlayer) ----

// (end)

} // namespace Game::CombatStrings
