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

// Sound manager notices. An object without an audio source: head, the object's name, tail (a warning for a
// one-shot, an error for a clip).
inline constexpr std::string_view kSoundOneShotNoSourceHead = "SoundManager.PlayOneShotOnObject: ";
static_assert(kSoundOneShotNoSourceHead.size() == 34);
inline constexpr std::string_view kSoundOneShotNoSourceTail = " has no audio source; nothing played";
static_assert(kSoundOneShotNoSourceTail.size() == 36);
inline constexpr std::string_view kSoundClipNoSource = "SoundManager.PlayClipOnObject: no audio source on ";
static_assert(kSoundClipNoSource.size() == 50);
// PlaySource and PauseSource without a source: an informational line each.
inline constexpr std::string_view kSoundPlayNoSource = "SoundManager.PlaySource: no audio source";
static_assert(kSoundPlayNoSource.size() == 40);
inline constexpr std::string_view kSoundPauseNoSource = "SoundManager.PauseSource: no audio source";
static_assert(kSoundPauseNoSource.size() == 41);
// An effect clip name the controller does not have: the text, the name (a warning).
inline constexpr std::string_view kEffectUnknownClip = "EffectController: no clip named ";
static_assert(kEffectUnknownClip.size() == 32);
// A level index past the tile layouts: head, the index, tail (an error; the first layout is kept).
inline constexpr std::string_view kTileLayoutMissingHead = "RotatingTileManager.RefreshFromLevel: no tile layout for level ";
static_assert(kTileLayoutMissingHead.size() == 63);
inline constexpr std::string_view kTileLayoutMissingTail = "; layout 0 stays";
static_assert(kTileLayoutMissingTail.size() == 16);

// ---- Game-state manager (Level/GameManager) ----

// (end)

// ---- Levels manager, level data and music (Level/LevelsManager, Level/LevelData) ----

// (end)

// ---- Per-wave statistics and rewards (Level/PlayWaveStatistics, Level/RewardGiver) ----

// (end)

// ---- Level controller, spawn gates and weapon pool (Level/LevelController, Level/SpawnGate) ----

// (end)

// ---- Loaders, tile assignments, touch blocker (Level/LevelLoader, Level/StartSceneLoader, Level/EnemyTileRegistry, Level/TouchBlocker) ----

// The preference that carries the target level's name into the loading scene.
inline constexpr std::string_view kLoaderTargetLevelKey = "LoadTargetLevel";
static_assert(kLoaderTargetLevelKey.size() == 15);
// The loading scene, loaded by name.
inline constexpr std::string_view kLoadingSceneName = "Loading";
static_assert(kLoadingSceneName.size() == 7);
// The one effect every progress piece of the loading scene shows, by step.
inline constexpr std::string_view kLoaderIndicatorEffect = "fill";
static_assert(kLoaderIndicatorEffect.size() == 4);
// No level name to load (an empty request, or none remembered): this text alone.
inline constexpr std::string_view kLoaderNoLevelName = "LevelLoader: no level name to load";
static_assert(kLoaderNoLevelName.size() == 34);
// A tile assignment whose marker lacks a target of the wanted name: this text alone.
inline constexpr std::string_view kTileTargetMissing = "Tile assignment: a target is missing";
static_assert(kTileTargetMissing.size() == 36);

// (end)

} // namespace Game::GameStrings
