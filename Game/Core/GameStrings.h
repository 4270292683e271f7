#pragma once
// The game core's fixed texts, in one place: the code and the tests spell each one through these. Each length is
// asserted, so a change of wording is a deliberate one.

#include <string_view>

namespace Game::GameStrings {

// State machine refusals. A message is its fixed parts with the names between them, in this order.
// AddState with a name already declared: head, the name, tail.
inline constexpr std::string_view kFsmStateTwiceHead = "FSM.AddState: the state ";
static_assert(kFsmStateTwiceHead.size() == 24);
inline constexpr std::string_view kFsmStateTwiceTail = " is declared already";
static_assert(kFsmStateTwiceTail.size() == 20);
// AddTransition naming an undeclared state at either end: this text alone.
inline constexpr std::string_view kFsmTransitionUnknownState =
    "FSM.AddTransition: both states must be declared before a transition between them";
static_assert(kFsmTransitionUnknownState.size() == 80);
// The same transition declared twice from one state: the text, the target's name.
inline constexpr std::string_view kFsmTransitionTwice = "FSMState.AddTransition: a transition is declared already to ";
static_assert(kFsmTransitionTwice.size() == 60);
// SetInitialState with an undeclared name: the text, the name.
inline constexpr std::string_view kFsmInitialUnknown = "FSM.SetInitialState: no state named ";
static_assert(kFsmInitialUnknown.size() == 36);
// ChangeState to an undeclared name: the text, the name.
inline constexpr std::string_view kFsmChangeUnknown = "FSM.ChangeState: no state named ";
static_assert(kFsmChangeUnknown.size() == 32);
// ChangeState without a declared transition: head, the current state's name, middle, the requested name.
inline constexpr std::string_view kFsmChangeUndeclaredHead = "FSM.ChangeState: no transition from ";
static_assert(kFsmChangeUndeclaredHead.size() == 36);
inline constexpr std::string_view kFsmChangeUndeclaredMiddle = " to ";
static_assert(kFsmChangeUndeclaredMiddle.size() == 4);
// ChangeState before any SetInitialState: the text, the requested name.
inline constexpr std::string_view kFsmChangeNoCurrent = "FSM.ChangeState: no current state yet, asked for ";
static_assert(kFsmChangeNoCurrent.size() == 49);
// AddState with a null name: this text alone.
inline constexpr std::string_view kFsmStateNoName = "FSM.AddState: a state needs a name";
static_assert(kFsmStateNoName.size() == 34);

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

// ---- Game-state manager (Level/GameManager) ----

// (end)

// ---- Levels manager, level data and music (Level/LevelsManager, Level/LevelData) ----

// Music
// FadeMusicTo and FadeMusicBack refuse a volume outside 0 to 1 with this text alone (no tween).
inline constexpr std::string_view kMusicVolumeRefused = "Music volume not in 0..1";
static_assert(kMusicVolumeRefused.size() == 24);
// A music operation on a manager without its two music sources, or a level whose first tile is missing: these
// texts alone; nothing plays. The ambience source and the filters are optional.
inline constexpr std::string_view kMusicNoSources = "LevelsManager: fewer than two music sources; no music";
static_assert(kMusicNoSources.size() == 53);
inline constexpr std::string_view kMusicNoTile = "LevelsManager: no first tile to carry the level music";
static_assert(kMusicNoTile.size() == 53);

// (end)

// ---- Per-wave statistics and rewards (Level/PlayWaveStatistics, Level/RewardGiver) ----

// (end)

// ---- Level controller, spawn gates and weapon pool (Level/LevelController, Level/SpawnGate) ----

// (end)

// ---- Loaders, tile assignments, touch blocker (Level/LevelLoader, Level/StartSceneLoader, Level/EnemyTileRegistry, Level/TouchBlocker) ----

// (end)

} // namespace Game::GameStrings
