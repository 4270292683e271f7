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

// (end)

// ---- Per-wave statistics and rewards (Level/PlayWaveStatistics, Level/RewardGiver) ----

// (end)

// ---- Level controller, spawn gates and weapon pool (Level/LevelController, Level/SpawnGate) ----

// The next-wave indicator's material float: how full the wait for the next wave is.
inline constexpr std::string_view kIndicatorFillProperty = "_Fill";
static_assert(kIndicatorFillProperty.size() == 5);
// A spawn entry naming a gate nobody registered: prefix, the gate index, suffix. The entry counts as spawned.
inline constexpr std::string_view kControllerNoGatePrefix = "LevelController: no spawn gate registered at index ";
static_assert(kControllerNoGatePrefix.size() == 51);
inline constexpr std::string_view kControllerNoGateSuffix = "; the entry counts as spawned";
static_assert(kControllerNoGateSuffix.size() == 29);
// RegisterGate with an index outside 0 to 9: the text, the index.
inline constexpr std::string_view kControllerGateIndex = "LevelController.RegisterGate: the gate index must be 0 to 9, not ";
static_assert(kControllerGateIndex.size() == 65);
// StartWaves on a level without waves, or from a wave it does not have: the text, the wave asked for.
inline constexpr std::string_view kControllerNoSuchWave = "LevelController.StartWaves: the level has no wave ";
static_assert(kControllerNoSuchWave.size() == 50);
// A wave without spawn entries: the text, the wave index. It counts as started and spawned at once.
inline constexpr std::string_view kControllerEmptyWave = "LevelController: no spawn entries in wave ";
static_assert(kControllerEmptyWave.size() == 42);

// (end)

// ---- Loaders, tile assignments, touch blocker (Level/LevelLoader, Level/StartSceneLoader, Level/EnemyTileRegistry, Level/TouchBlocker) ----

// (end)

} // namespace Game::GameStrings
