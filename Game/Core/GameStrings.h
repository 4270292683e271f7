#pragma once
// The game core's fixed texts, in one place: the code and the tests spell each one through these. Each length is
// asserted, so a change of wording is a deliberate one.

#include <string_view>

namespace Game::GameStrings {

// The one manager that is never made on demand: it needs its clips set up in the scene.
inline constexpr std::string_view kSfxManagerName = "SFXManager";
static_assert(kSfxManagerName.size() == 10);
// A singleton that may not be made and is not in the scene: prefix, the class name, suffix.
inline constexpr std::string_view kSingletonNotMadePrefix = "Singleton: ";
static_assert(kSingletonNotMadePrefix.size() == 11);
inline constexpr std::string_view kSingletonNotMadeSuffix = " is not in the scene; none made";
static_assert(kSingletonNotMadeSuffix.size() == 31);

// Pool refusals, each this text alone.
inline constexpr std::string_view kPoolCountBelowOne = "Pool: a count below 1 gives an empty pool";
static_assert(kPoolCountBelowOne.size() == 41);
inline constexpr std::string_view kPoolNoPrefab = "Pool: no prefab; the pool is empty";
static_assert(kPoolNoPrefab.size() == 34);
inline constexpr std::string_view kPoolEmptyGetNext = "Pool.GetNext: the pool is empty";
static_assert(kPoolEmptyGetNext.size() == 31);

// Helper refusals, each this text alone.
inline constexpr std::string_view kColliderToggleNoTarget = "ColliderToggle.SetCollidersEnabled: no target";
static_assert(kColliderToggleNoTarget.size() == 45);
inline constexpr std::string_view kProjectNoCamera =
    "MathUtil.ProjectBetweenCameras: a camera is missing; the point stays";
static_assert(kProjectNoCamera.size() == 68);

} // namespace Game::GameStrings
