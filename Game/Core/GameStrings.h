#pragma once
// The game core's fixed texts, in one place: the code and the tests spell each one through these. Each length is
// asserted, so a change of wording is a deliberate one.

#include <iterator>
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

// The camera mover's objects, found by name when the scene gives none.
inline constexpr std::string_view kCameraRigName = "CameraRig";
static_assert(kCameraRigName.size() == 9);
inline constexpr std::string_view kCameraTargetName = "CameraTarget";
static_assert(kCameraTargetName.size() == 12);
// An effect clip name the controller does not have: the text, the name (a warning).
inline constexpr std::string_view kEffectUnknownClip = "EffectController: no clip named ";
static_assert(kEffectUnknownClip.size() == 32);

// ---- Game-state manager (Level/GameManager) ----

// The state names the manager passes to the state machine.
inline constexpr std::string_view kGmStateBoot = "Boot";
static_assert(kGmStateBoot.size() == 4);
inline constexpr std::string_view kGmStateMenu = "Menu";
static_assert(kGmStateMenu.size() == 4);
inline constexpr std::string_view kGmStateLevelStart = "LevelStart";
static_assert(kGmStateLevelStart.size() == 10);
inline constexpr std::string_view kGmStatePlaying = "Playing";
static_assert(kGmStatePlaying.size() == 7);
inline constexpr std::string_view kGmStatePaused = "Paused";
static_assert(kGmStatePaused.size() == 6);
inline constexpr std::string_view kGmStateOverlay = "Overlay";
static_assert(kGmStateOverlay.size() == 7);
inline constexpr std::string_view kGmStateFrozen = "Frozen";
static_assert(kGmStateFrozen.size() == 6);
inline constexpr std::string_view kGmStateLevelComplete = "LevelComplete";
static_assert(kGmStateLevelComplete.size() == 13);

// The manager's scene object (the system shell sends its memory warning there) and the results screen's.
inline constexpr std::string_view kGmObjectName = "GameManager";
static_assert(kGmObjectName.size() == 11);
inline constexpr std::string_view kGmResultsObjectName = "Results";
static_assert(kGmResultsObjectName.size() == 7);

// The localisation sections: general texts, items, advice, power-ups, results and sharing.
inline constexpr std::string_view kGmGeneralSection = "General";
static_assert(kGmGeneralSection.size() == 7);
inline constexpr std::string_view kGmItemsSection = "Items";
static_assert(kGmItemsSection.size() == 5);
inline constexpr std::string_view kGmAdviceSection = "Advice";
static_assert(kGmAdviceSection.size() == 6);
inline constexpr std::string_view kGmPowerUpsSection = "PowerUps";
static_assert(kGmPowerUpsSection.size() == 8);
inline constexpr std::string_view kGmSharingSection = "Share";
static_assert(kGmSharingSection.size() == 5);

// Log lines, each this text alone.
inline constexpr std::string_view kGmNoComponent = "GameManager: its object has no GameManager";
static_assert(kGmNoComponent.size() == 42);
inline constexpr std::string_view kGmAlreadyPaused = "GameManager: already paused";
static_assert(kGmAlreadyPaused.size() == 27);
inline constexpr std::string_view kGmCameraModeUnset = "No camera mode";
static_assert(kGmCameraModeUnset.size() == 14);

// Install-attribution events of the first level: won, left for the menu, left for the next level.
inline constexpr std::string_view kGmTrackFirstWon = "L1Won";
static_assert(kGmTrackFirstWon.size() == 5);
inline constexpr std::string_view kGmTrackFirstExit = "L1Exit";
static_assert(kGmTrackFirstExit.size() == 6);
inline constexpr std::string_view kGmTrackFirstNext = "L1Next";
static_assert(kGmTrackFirstNext.size() == 6);

// The notice-shown integer preferences of the five feature notices (levels 4, 8, 12, 16 and 20 reached).
inline constexpr std::string_view kGmNoticeShown1 = "NoticeShown1";
static_assert(kGmNoticeShown1.size() == 12);
inline constexpr std::string_view kGmNoticeShown2 = "NoticeShown2";
static_assert(kGmNoticeShown2.size() == 12);
inline constexpr std::string_view kGmNoticeShown3 = "NoticeShown3";
static_assert(kGmNoticeShown3.size() == 12);
inline constexpr std::string_view kGmNoticeShown4 = "NoticeShown4";
static_assert(kGmNoticeShown4.size() == 12);
inline constexpr std::string_view kGmNoticeShown5 = "NoticeShown5";
static_assert(kGmNoticeShown5.size() == 12);

// A power-up's first-unlock text preference: the prefix, then the decimal position in the level's unlock list;
// it holds the first marker until the free use is given, then the second.
inline constexpr std::string_view kGmPowerUpGiftPrefix = "PowerUpGift";
static_assert(kGmPowerUpGiftPrefix.size() == 11);
inline constexpr std::string_view kGmPowerUpGiftDefault = "new";
static_assert(kGmPowerUpGiftDefault.size() == 3);
inline constexpr std::string_view kGmPowerUpGiftGiven = "ok";
static_assert(kGmPowerUpGiftGiven.size() == 2);

// Localisation keys (general section): the feature notice's title and text, the item announcement's second line
// (its number is the announcement's first size) and the power-up announcement's first line.
inline constexpr std::string_view kGmNoticeTitleKey = "FeatureNoticeTitle";
static_assert(kGmNoticeTitleKey.size() == 18);
inline constexpr std::string_view kGmNoticeTextKey = "FeatureNotice";
static_assert(kGmNoticeTextKey.size() == 13);
inline constexpr std::string_view kGmItemUnlockedKey = "ItemUnlocked";
static_assert(kGmItemUnlockedKey.size() == 12);
inline constexpr std::string_view kGmPowerUpUnlockedKey = "PowerUpUnlocked";
static_assert(kGmPowerUpUnlockedKey.size() == 15);

// The target's hurt effect: the prefix, then the decimal reaction level (0 to 2).
inline constexpr std::string_view kLivesHurtEffectPrefix = "hurt";
static_assert(kLivesHurtEffectPrefix.size() == 4);

// (end)

// ---- Levels manager, level data and music (Level/LevelsManager, Level/LevelData) ----

// JSON refusals (Level/JsonNumbers): the reason after "asset: path: ".
inline constexpr std::string_view kJsonNotJson = "not JSON: ";
static_assert(kJsonNotJson.size() == 10);
inline constexpr std::string_view kJsonNullRoot = "the text holds no value";
static_assert(kJsonNullRoot.size() == 23);
inline constexpr std::string_view kJsonMissing = "the key is missing";
static_assert(kJsonMissing.size() == 18);
inline constexpr std::string_view kJsonNotObject = "not an object";
static_assert(kJsonNotObject.size() == 13);
inline constexpr std::string_view kJsonNotList = "not a list";
static_assert(kJsonNotList.size() == 10);
inline constexpr std::string_view kJsonNotText = "not a text";
static_assert(kJsonNotText.size() == 10);
inline constexpr std::string_view kJsonNotInteger = "not an integer";
static_assert(kJsonNotInteger.size() == 14);
inline constexpr std::string_view kJsonNotNumber = "not a number";
static_assert(kJsonNotNumber.size() == 12);
inline constexpr std::string_view kJsonEmptyList = "the list is empty";
static_assert(kJsonEmptyList.size() == 17);
inline constexpr std::string_view kJsonNegative = "below zero";
static_assert(kJsonNegative.size() == 10);
inline constexpr std::string_view kLevelGateOutside = "the gate is outside 0-9";
static_assert(kLevelGateOutside.size() == 23);

// Level JSON keys: the demo's level content and the tests spell them through these.
inline constexpr std::string_view kLevelKeyLevel = "level";
static_assert(kLevelKeyLevel.size() == 5);
inline constexpr std::string_view kLevelKeyBody = "body";
static_assert(kLevelKeyBody.size() == 4);
inline constexpr std::string_view kLevelKeyLives = "lives";
static_assert(kLevelKeyLives.size() == 5);
inline constexpr std::string_view kLevelKeyTileSetting = "tileSetting";
static_assert(kLevelKeyTileSetting.size() == 11);
inline constexpr std::string_view kLevelKeyCoins = "startingCoins";
static_assert(kLevelKeyCoins.size() == 13);
inline constexpr std::string_view kLevelKeyExtraSlots = "extraSlots";
static_assert(kLevelKeyExtraSlots.size() == 10);
inline constexpr std::string_view kLevelKeyEarlyBonus = "earlyCallBonus";
static_assert(kLevelKeyEarlyBonus.size() == 14);
// The waves.
inline constexpr std::string_view kLevelKeyWaves = "wave";
static_assert(kLevelKeyWaves.size() == 4);
inline constexpr std::string_view kLevelKeyWaveDelay = "delay";
static_assert(kLevelKeyWaveDelay.size() == 5);
// A wave's spawns.
inline constexpr std::string_view kLevelKeySpawns = "spawn";
static_assert(kLevelKeySpawns.size() == 5);
inline constexpr std::string_view kLevelKeySpawnDelay = "delay";
static_assert(kLevelKeySpawnDelay.size() == 5);
inline constexpr std::string_view kLevelKeyGate = "gate";
static_assert(kLevelKeyGate.size() == 4);
inline constexpr std::string_view kLevelKeyEnemyKind = "kind";
static_assert(kLevelKeyEnemyKind.size() == 4);
inline constexpr std::string_view kLevelKeyTag = "tag";
static_assert(kLevelKeyTag.size() == 3);
inline constexpr std::string_view kLevelKeyItems = "items";
static_assert(kLevelKeyItems.size() == 5);
inline constexpr std::string_view kLevelKeyItemId = "id";
static_assert(kLevelKeyItemId.size() == 2);
// One object per tile, each with its slots: id, and the wave from which the slot is open.
inline constexpr std::string_view kLevelKeySchedules = "slots";
static_assert(kLevelKeySchedules.size() == 5);
inline constexpr std::string_view kLevelKeyScheduleSlots = "list";
static_assert(kLevelKeyScheduleSlots.size() == 4);
inline constexpr std::string_view kLevelKeySlotId = "id";
static_assert(kLevelKeySlotId.size() == 2);
inline constexpr std::string_view kLevelKeySlotWave = "from";
static_assert(kLevelKeySlotWave.size() == 4);
// A slot's name: this prefix and the slot's id.
inline constexpr std::string_view kLevelSlotPrefix = "slot";
static_assert(kLevelSlotPrefix.size() == 4);

// The level content's resource: this prefix and the level's name (else a scene of that name).
inline constexpr std::string_view kLevelResourcePrefix = "Lvl/";
static_assert(kLevelResourcePrefix.size() == 4);
// The intro movie: high quality (1920 x 1080) on a high-end device, else standard (1280 x 720).
inline constexpr std::string_view kMovieHighPath = "Movies/IntroHigh.mp4";
static_assert(kMovieHighPath.size() == 20);
inline constexpr std::string_view kMovieStandardPath = "Movies/Intro.mp4";
static_assert(kMovieStandardPath.size() == 16);
// The remote level data's address parts: a resource (services.json) holding a prefix and a suffix.
inline constexpr std::string_view kServicesResource = "services";
static_assert(kServicesResource.size() == 8);
inline constexpr std::string_view kServicesKeyLevelData = "levelData";
static_assert(kServicesKeyLevelData.size() == 9);
inline constexpr std::string_view kServicesKeyPrefix = "prefix";
static_assert(kServicesKeyPrefix.size() == 6);
inline constexpr std::string_view kServicesKeySuffix = "suffix";
static_assert(kServicesKeySuffix.size() == 6);
// Level data refusals and notes.
inline constexpr std::string_view kLevelNoText = "no level text";
static_assert(kLevelNoText.size() == 13);
inline constexpr std::string_view kLevelBadIndex = "LevelsManager.LoadLevel: no level at index ";
static_assert(kLevelBadIndex.size() == 43);
inline constexpr std::string_view kLevelNoContentName = "LevelsManager.LoadLevel: no content name for level ";
static_assert(kLevelNoContentName.size() == 51);
inline constexpr std::string_view kLevelNoLoader = "LevelsManager: no level loader; the scene stays";
static_assert(kLevelNoLoader.size() == 47);
inline constexpr std::string_view kLevelNoTileManager = "LevelsManager: no rotating-tile manager; no level text";
static_assert(kLevelNoTileManager.size() == 54);
inline constexpr std::string_view kLevelUnnamed = "level ";
static_assert(kLevelUnnamed.size() == 6);
inline constexpr std::string_view kMovieNoScreen = "LevelsManager: no movie screen; the intro movie is skipped";
static_assert(kMovieNoScreen.size() == 58);
inline constexpr std::string_view kLevelNoRemote = "; the remote level data is not asked for";
static_assert(kLevelNoRemote.size() == 40);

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

// The rewards' resource (Content/Game/rewards.json without its extension) and its keys. "combo", "level" and
// "mult" are the combo data's own keys as well.
inline constexpr std::string_view kRewardsResource = "rewards";
static_assert(kRewardsResource.size() == 7);
inline constexpr std::string_view kRewardsKeyRoot = "rewards";
static_assert(kRewardsKeyRoot.size() == 7);
inline constexpr std::string_view kRewardsKeyLevelTable = "life";
static_assert(kRewardsKeyLevelTable.size() == 4);
inline constexpr std::string_view kRewardsKeySavingsTable = "coins";
static_assert(kRewardsKeySavingsTable.size() == 5);
inline constexpr std::string_view kRewardsKeyComboTable = "combo";
static_assert(kRewardsKeyComboTable.size() == 5);
inline constexpr std::string_view kRewardsKeyDefault = "default";
static_assert(kRewardsKeyDefault.size() == 7);
inline constexpr std::string_view kRewardsKeyEntries = "entries";
static_assert(kRewardsKeyEntries.size() == 7);
inline constexpr std::string_view kRewardsKeyLevel = "level";
static_assert(kRewardsKeyLevel.size() == 5);
inline constexpr std::string_view kRewardsKeyValue = "value";
static_assert(kRewardsKeyValue.size() == 5);
inline constexpr std::string_view kRewardsKeyDefaultCap = "defaultCap";
static_assert(kRewardsKeyDefaultCap.size() == 10);
inline constexpr std::string_view kRewardsKeyMult = "mult";
static_assert(kRewardsKeyMult.size() == 4);
inline constexpr std::string_view kRewardsKeyCap = "cap";
static_assert(kRewardsKeyCap.size() == 3);
inline constexpr std::string_view kRewardsKeyKind = "kind";
static_assert(kRewardsKeyKind.size() == 4);
// No rewards text: "asset: " and this; the tables stay.
inline constexpr std::string_view kRewardsNoText = "no text asset; the reward tables stay";
static_assert(kRewardsNoText.size() == 37);
// A won level's coins with no shop screen to pay them to: "asset: ", this and the total.
inline constexpr std::string_view kRewardsNoShop = "no shop screen; coins not paid: ";
static_assert(kRewardsNoShop.size() == 32);

// (end)

// ---- Level controller, spawn gates and weapon pool (Level/LevelController, Level/SpawnGate) ----

// Spawn gates: the warning effect's clip names, three per effect kind 50 to 59 (the effect assets' clips).
inline constexpr int kGateFirstClipKind = 50;
inline constexpr int kGateClipKinds = 10;
inline constexpr std::string_view kGateClipNames[kGateClipKinds][3] = {
    {"warn50_rise", "warn50_pulse", "warn50_fade"}, {"warn51_rise", "warn51_pulse", "warn51_fade"},
    {"warn52_rise", "warn52_pulse", "warn52_fade"}, {"warn53_rise", "warn53_pulse", "warn53_fade"},
    {"warn54_rise", "warn54_pulse", "warn54_fade"}, {"warn55_rise", "warn55_pulse", "warn55_fade"},
    {"warn56_rise", "warn56_pulse", "warn56_fade"}, {"warn57_rise", "warn57_pulse", "warn57_fade"},
    {"warn58_rise", "warn58_pulse", "warn58_fade"}, {"warn59_rise", "warn59_pulse", "warn59_fade"},
};
constexpr bool GateClipNamesFit()
{
    for (const auto& names : kGateClipNames)
        if (names[0].size() != 11 || names[1].size() != 12 || names[2].size() != 11)
            return false;
    return true;
}
static_assert(GateClipNamesFit());
// The children of a warning effect that take the tint.
inline constexpr std::string_view kGateTintChild = "WarningTint";
static_assert(kGateTintChild.size() == 11);
// Weapon pool: the prefabs' resource folder, and its refusals ("PrefabSpawner: " and the reason).
inline constexpr std::string_view kWeaponPrefabFolder = "Weapon/";
static_assert(kWeaponPrefabFolder.size() == 7);
inline constexpr std::string_view kSpawnerHead = "PrefabSpawner: ";
static_assert(kSpawnerHead.size() == 15);
inline constexpr std::string_view kSpawnerNoName = "no prefab name at index ";
static_assert(kSpawnerNoName.size() == 24);
inline constexpr std::string_view kSpawnerNoPrefab = "no prefab resource ";
static_assert(kSpawnerNoPrefab.size() == 19);
inline constexpr std::string_view kSpawnerNoWeapon = "no TowerWeaponBase on ";
static_assert(kSpawnerNoWeapon.size() == 22);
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

// ---- Scene pieces (Scene/SceneComponents, Scene/MeshBatcher, Scene/ScreenDragHelper) ----

// What a plug-in message logger writes before each message.
inline constexpr std::string_view kPluginLogPrefix = "Plugin message: ";
static_assert(kPluginLogPrefix.size() == 16);
// The pulsing material's default colour property and its three start-up refusals.
inline constexpr std::string_view kPulseDefaultProperty = "_Color";
static_assert(kPulseDefaultProperty.size() == 6);
inline constexpr std::string_view kPulseNoRenderer = "PulsingMaterial: no renderer";
static_assert(kPulseNoRenderer.size() == 28);
inline constexpr std::string_view kPulseNoMaterial = "PulsingMaterial: no material";
static_assert(kPulseNoMaterial.size() == 28);
// A material without the property: prefix, the property's name, suffix.
inline constexpr std::string_view kPulseNoPropertyPrefix = "PulsingMaterial: material has no property ";
static_assert(kPulseNoPropertyPrefix.size() == 42);
inline constexpr std::string_view kPulseNoPropertySuffix = "; the colour stays as it is";
static_assert(kPulseNoPropertySuffix.size() == 27);
// A batch member added twice, and a member without a mesh filter: the text, the object's name.
inline constexpr std::string_view kBatchJoinedTwice = "MeshBatcher: a mesh filter joins once; refused again for ";
static_assert(kBatchJoinedTwice.size() == 57);
inline constexpr std::string_view kBatchMemberNoFilter = "MeshBatchMember: no mesh filter on ";
static_assert(kBatchMemberNoFilter.size() == 35);
// A batcher object without its mesh filter or renderer: the text, the object's name.
inline constexpr std::string_view kBatcherIncomplete = "MeshBatcher: needs a mesh filter and a renderer on ";
static_assert(kBatcherIncomplete.size() == 51);
// The drag scroller's pointer key, and its start-up without a main camera (the bounds stay uncorrected).
inline constexpr std::string_view kDragPointerKey = "mouse 0";
static_assert(kDragPointerKey.size() == 7);
inline constexpr std::string_view kDragNoCamera = "ScreenDragHelper: no main camera; the heights are not corrected";
static_assert(kDragNoCamera.size() == 63);

// (end)

// ---- Outside-service glue: social network, sharing, attribution (Services/SocialNetworkGlue, Services/ShareManager, Services/SharingProvider, Services/AttributionComponent, Services/InstallTracker, the listeners) ----

// The listener objects the plug-in fakes answer to (each the class name of its Singleton).
inline constexpr std::string_view kSocialListenerName = "SocialSdkListener";
static_assert(kSocialListenerName.size() == 17);
inline constexpr std::string_view kShortMessageListenerName = "ShortMessageListener";
static_assert(kShortMessageListenerName.size() == 20);
// Graph request methods.
inline constexpr std::string_view kSocialGet = "GET";
static_assert(kSocialGet.size() == 3);
inline constexpr std::string_view kSocialPost = "POST";
static_assert(kSocialPost.size() == 4);
// Form keys of the stories.
inline constexpr std::string_view kSocialAchievementKey = "achievement";
static_assert(kSocialAchievementKey.size() == 11);
inline constexpr std::string_view kSocialItemKey = "item";
static_assert(kSocialItemKey.size() == 4);
inline constexpr std::string_view kSocialLevelKey = "level";
static_assert(kSocialLevelKey.size() == 5);
inline constexpr std::string_view kSocialTokenKey = "access_token";
static_assert(kSocialTokenKey.size() == 12);
// Between an object address and its first value; between an achievement's title and description; between an
// item's name and its enumerator name.
inline constexpr std::string_view kSocialJoiner = "?id=";
static_assert(kSocialJoiner.size() == 4);
inline constexpr std::string_view kSocialAchievementJoiner = "&desc=";
static_assert(kSocialAchievementJoiner.size() == 6);
inline constexpr std::string_view kSocialItemJoiner = "&en=";
static_assert(kSocialItemJoiner.size() == 4);
// The permission answer: {first key: [{second key: granted}, ...]}.
inline constexpr std::string_view kSocialPermissionList = "data";
static_assert(kSocialPermissionList.size() == 4);
inline constexpr std::string_view kSocialPermissionName = "publish_stories";
static_assert(kSocialPermissionName.size() == 15);
inline constexpr std::string_view kSocialPermissionGranted = "1";
static_assert(kSocialPermissionGranted.size() == 1);
// The score message: its text's key in the general section and its three placeholders.
inline constexpr std::string_view kSocialScoreKey = "ShareScore";
static_assert(kSocialScoreKey.size() == 10);
inline constexpr std::string_view kSocialScorePlaceholder = "[S]";
static_assert(kSocialScorePlaceholder.size() == 3);
inline constexpr std::string_view kSocialWorldPlaceholder = "[W]";
static_assert(kSocialWorldPlaceholder.size() == 3);
inline constexpr std::string_view kSocialLevelPlaceholder = "[L]";
static_assert(kSocialLevelPlaceholder.size() == 3);
// Log lines: a failed login (prefix, the error); a login that ended logged out; a failed post (head, the error,
// middle, the result text); a post done (prefix, the result text); the item story's object (prefix, the value).
inline constexpr std::string_view kSocialLoginFailed = "Login failed: ";
static_assert(kSocialLoginFailed.size() == 14);
inline constexpr std::string_view kSocialLoginLoggedOut = "Login ended logged out";
static_assert(kSocialLoginLoggedOut.size() == 22);
inline constexpr std::string_view kSocialPostFailedHead = "Post failed: ";
static_assert(kSocialPostFailedHead.size() == 13);
inline constexpr std::string_view kSocialPostFailedMiddle = " result ";
static_assert(kSocialPostFailedMiddle.size() == 8);
inline constexpr std::string_view kSocialPosted = "Posted: ";
static_assert(kSocialPosted.size() == 8);
inline constexpr std::string_view kSocialItemObject = "Item story object: ";
static_assert(kSocialItemObject.size() == 19);
// An answer the listener cannot read (prefix, the reason), or one for no pending request (prefix, the number).
inline constexpr std::string_view kSocialBadAnswer = "SocialSdkListener: unreadable answer: ";
static_assert(kSocialBadAnswer.size() == 38);
inline constexpr std::string_view kSocialNoRequest = "SocialSdkListener: no pending request ";
static_assert(kSocialNoRequest.size() == 38);
// A setting that is no text (prefix, the key).
inline constexpr std::string_view kServiceSettingNotText = "Service settings: not a text: ";
static_assert(kServiceSettingNotText.size() == 30);
// The sharing manager's messages: two for an achievement (title placeholder), one for item kind 3, one for
// every other kind.
inline constexpr std::string_view kShareAchievementKeyA = "ShareAchievementA";
static_assert(kShareAchievementKeyA.size() == 17);
inline constexpr std::string_view kShareAchievementKeyB = "ShareAchievementB";
static_assert(kShareAchievementKeyB.size() == 17);
inline constexpr std::string_view kShareAchievementPlaceholder = "[T]";
static_assert(kShareAchievementPlaceholder.size() == 3);
inline constexpr std::string_view kShareItemThreeKey = "ShareItem3";
static_assert(kShareItemThreeKey.size() == 10);
inline constexpr std::string_view kShareItemOtherKey = "ShareItemOther";
static_assert(kShareItemOtherKey.size() == 14);
// The sharing provider's log lines, each followed by its value.
inline constexpr std::string_view kShareLoggedIn = "Short messages: logged in as ";
static_assert(kShareLoggedIn.size() == 29);
inline constexpr std::string_view kShareLoginFailed = "Short messages login: ";
static_assert(kShareLoginFailed.size() == 22);
inline constexpr std::string_view kShareRequestFailed = "Message post failed: ";
static_assert(kShareRequestFailed.size() == 21);
inline constexpr std::string_view kShareRequestFinished = "Message posted: ";
static_assert(kShareRequestFinished.size() == 16);
inline constexpr std::string_view kShareComposeFinished = "Compose dialog finished, sent: ";
static_assert(kShareComposeFinished.size() == 31);
// An attribution event without an active tracker: the text, the token.
inline constexpr std::string_view kAttributionNoTracker = "Attribution: no active tracker, event ";
static_assert(kAttributionNoTracker.size() == 38);

// (end)

// ---- Outside-service glue: video recording, leaderboards, native dialogs (Services/VideoRecordingGlue, Services/GameCenterGlue, Services/NativeDialogGlue, Services/GlueListeners) ----

// The availability line: this label, the first answer, the second label, the second answer.
inline constexpr std::string_view kRecSupportedLabel = "Video service ";
static_assert(kRecSupportedLabel.size() == 14);
inline constexpr std::string_view kRecRecordingLabel = ", recording supported ";
static_assert(kRecRecordingLabel.size() == 22);
// The recording's one metadata member: the level index.
inline constexpr std::string_view kRecMetadataKey = "level";
static_assert(kRecMetadataKey.size() == 5);
// ShowThumbnail before a thumbnail arrived (a warning).
inline constexpr std::string_view kRecNoThumbnail = "Video: no thumbnail of the last recording";
static_assert(kRecNoThumbnail.size() == 41);
inline constexpr std::string_view kRecNotAvailable = "Video: recording is not available here";
static_assert(kRecNotAvailable.size() == 38);
inline constexpr std::string_view kRecReady = "Video: ready for recording";
static_assert(kRecReady.size() == 26);
// A failed thumbnail load: this prefix, the reason.
inline constexpr std::string_view kRecThumbnailFailed = "Video: thumbnail failed: ";
static_assert(kRecThumbnailFailed.size() == 25);
// The reason when the loaded bytes make no texture: this text, the path.
inline constexpr std::string_view kRecNotAnImage = "not an image: ";
static_assert(kRecNotAnImage.size() == 14);

inline constexpr std::string_view kGcInitialised = "Leaderboards: ready";
static_assert(kGcInitialised.size() == 19);
inline constexpr std::string_view kGcAuthenticating = "Leaderboards: authenticating";
static_assert(kGcAuthenticating.size() == 28);
inline constexpr std::string_view kGcSigningIn = "Leaderboards: signing the local player in";
static_assert(kGcSigningIn.size() == 41);
inline constexpr std::string_view kGcNotSignedIn = "Leaderboards: no sign-in";
static_assert(kGcNotSignedIn.size() == 24);
inline constexpr std::string_view kGcSignedOut = "Leaderboards: the player signed out";
static_assert(kGcSignedOut.size() == 35);
inline constexpr std::string_view kGcReportingScore = "Leaderboards: report score";
static_assert(kGcReportingScore.size() == 26);
inline constexpr std::string_view kGcSignedIn = "Leaderboards: signed in";
static_assert(kGcSignedIn.size() == 23);
// A failed sign-in: this prefix, the plug-in's error.
inline constexpr std::string_view kGcSignInFailed = "Leaderboards: sign-in failed: ";
static_assert(kGcSignInFailed.size() == 30);
// The asset name in the refusal of unreadable achievement descriptions ("achievement metadata: PATH: REASON").
inline constexpr std::string_view kGcMetadataAsset = "achievement metadata";
static_assert(kGcMetadataAsset.size() == 20);
// The settings' longest texts: the achievement identifier prefix and the leaderboard identifier.
inline constexpr int32_t kGcMaxPrefixLength = 29;
inline constexpr int32_t kGcMaxLeaderboardLength = 44;
// Configure refusing a setting: this text, the setting's name.
inline constexpr std::string_view kGcConfigureRefused = "GameCenterGlue.Configure: missing or too long: ";
static_assert(kGcConfigureRefused.size() == 47);
inline constexpr std::string_view kGcPrefixSetting = "achievement prefix";
static_assert(kGcPrefixSetting.size() == 18);
inline constexpr std::string_view kGcLeaderboardSetting = "leaderboard";
static_assert(kGcLeaderboardSetting.size() == 11);
// An achievement number outside the enumeration: this text, the number. Nothing is reported.
inline constexpr std::string_view kGcUnknownAchievement = "GameCenterGlue: no achievement numbered ";
static_assert(kGcUnknownAchievement.size() == 40);

// The review prompt's three extra texts, localised in the general section.
inline constexpr std::string_view kDlgReviewRateKey = "REVIEW_RATE";
static_assert(kDlgReviewRateKey.size() == 11);
inline constexpr std::string_view kDlgReviewLaterKey = "REVIEW_LATER";
static_assert(kDlgReviewLaterKey.size() == 12);
inline constexpr std::string_view kDlgReviewNeverKey = "REVIEW_NEVER";
static_assert(kDlgReviewNeverKey.size() == 12);

// (end)

// ---- Progress (Progress/AchievementManager, Progress/ProgressTracker) ----

// An achievement's unlocked flag (an integer preference, 1 once unlocked): the prefix, then the decimal number.
inline constexpr std::string_view kAchievementKeyPrefix = "Achievement";
static_assert(kAchievementKeyPrefix.size() == 11);
// Unlock's two debug lines and its refusal: the text, the achievement's name (or number when it has none).
inline constexpr std::string_view kAchievementUnlockAsked = "AchievementManager: unlock asked for ";
static_assert(kAchievementUnlockAsked.size() == 37);
inline constexpr std::string_view kAchievementUnlocked = "AchievementManager: unlocked ";
static_assert(kAchievementUnlocked.size() == 29);
inline constexpr std::string_view kAchievementUnknown = "AchievementManager: no achievement numbered ";
static_assert(kAchievementUnknown.size() == 44);
// The failed sign-in's advice: the advice manager's object, the two localisation keys (advice section) and the
// error when the scene has no advice manager.
inline constexpr std::string_view kAchievementAdviceObject = "AdviceManager";
static_assert(kAchievementAdviceObject.size() == 13);
inline constexpr std::string_view kAchievementSignInTitleKey = "SignInFailedTitle";
static_assert(kAchievementSignInTitleKey.size() == 17);
inline constexpr std::string_view kAchievementSignInTextKey = "SignInFailedText";
static_assert(kAchievementSignInTextKey.size() == 16);
inline constexpr std::string_view kAchievementNoAdvice =
    "AchievementManager: no advice manager in the scene; the sign-in advice is dropped";
static_assert(kAchievementNoAdvice.size() == 81);

// The tracker's preferences. The star prefix alone keys the total, followed by a level index that level's stars.
inline constexpr std::string_view kProgressStarPrefix = "Stars";
static_assert(kProgressStarPrefix.size() <= 5);
inline constexpr std::string_view kProgressFirstWinPrefix = "FirstWin";
static_assert(kProgressFirstWinPrefix.size() <= 15);
inline constexpr std::string_view kProgressWeekPrefix = "WeekPlayed";
static_assert(kProgressWeekPrefix.size() <= 11);
inline constexpr std::string_view kProgressKillPrefix = "KillProgress";
static_assert(kProgressKillPrefix.size() <= 14);
inline constexpr std::string_view kProgressCategoryPrefix = "CategoryWins";
static_assert(kProgressCategoryPrefix.size() <= 14);
inline constexpr std::string_view kProgressPowerUpPrefix = "PowerUpUses";
static_assert(kProgressPowerUpPrefix.size() <= 12);
inline constexpr std::string_view kProgressNoTowerWinsKey = "NoTowerWins";
static_assert(kProgressNoTowerWinsKey.size() <= 19);
inline constexpr std::string_view kProgressFlyersKey = "FlyersCollected";
static_assert(kProgressFlyersKey.size() <= 15);
inline constexpr std::string_view kProgressTapsKey = "SceneTaps";
static_assert(kProgressTapsKey.size() <= 11);
// What an erased date entry holds.
inline constexpr std::string_view kProgressEmptyDate = "0";
static_assert(kProgressEmptyDate.size() == 1);
// Refusals: the text, then the value outside its table (the handler stops there).
inline constexpr std::string_view kProgressBadEnemyType = "ProgressTracker: no enemy family for enemy type ";
static_assert(kProgressBadEnemyType.size() == 48);
inline constexpr std::string_view kProgressBadTowerKind = "ProgressTracker: no tower category for tower kind ";
static_assert(kProgressBadTowerKind.size() == 50);
// A won level whose data gives no starting lives: the text, the starting lives (no stars recorded).
inline constexpr std::string_view kProgressNoStartingLives = "ProgressTracker: no stars without starting lives, the level gives ";
static_assert(kProgressNoStartingLives.size() == 66);
// A won level outside the tile manager's level list: the text, the level index (no first win recorded).
inline constexpr std::string_view kProgressNoLevelEntry = "ProgressTracker: no first-win entry for level ";
static_assert(kProgressNoLevelEntry.size() == 46);
// A configured table shorter than its use: the text, the field's name.
inline constexpr std::string_view kProgressShortTable =
    "ProgressTracker: a target table too short, its missing targets are never reached: ";
static_assert(kProgressShortTable.size() == 82);
// A stored date that is no tick count: head, the key, tail (it reads as no date).
inline constexpr std::string_view kProgressBadDateHead = "ProgressTracker: the date under ";
static_assert(kProgressBadDateHead.size() == 32);
inline constexpr std::string_view kProgressBadDateTail = " is no tick count; read as none";
static_assert(kProgressBadDateTail.size() == 31);

// (end)

// ---- Bonus flyers (Level/LevelContentLoader, Level/BonusFlyer) ----

// The kinds text: the resource is the file's base name ("flyerKinds").
inline constexpr std::string_view kFlyerKindsFile = "Flyers/flyerKinds.json";
static_assert(kFlyerKindsFile.size() == 22);
inline constexpr std::string_view kFlyerKindsResource =
    kFlyerKindsFile.substr(kFlyerKindsFile.rfind('/') + 1, kFlyerKindsFile.rfind('.') - kFlyerKindsFile.rfind('/') - 1);
static_assert(kFlyerKindsResource == "flyerKinds");
// A level's schedule: this folder and the base name of the level's data text ("Flyers/level02").
inline constexpr std::string_view kFlyerScheduleFolder = "Flyers/";
static_assert(kFlyerScheduleFolder.size() == 7);
// A kind's prefab: this folder and the kind's prefab name.
inline constexpr std::string_view kFlyerPrefabFolder = "Flyers/Prefabs/";
static_assert(kFlyerPrefabFolder.size() == 15);
// Kinds keys: root -> kFlyerKeyKinds -> kFlyerKeyKindList (one object per kind: speed, coin value).
inline constexpr std::string_view kFlyerKeyKinds = "flyerKinds";
static_assert(kFlyerKeyKinds.size() == 10);
inline constexpr std::string_view kFlyerKeyKindList = "of";
static_assert(kFlyerKeyKindList.size() == 2);
// Also the enemy data's speed key.
inline constexpr std::string_view kFlyerKeySpeed = "speed";
static_assert(kFlyerKeySpeed.size() == 5);
inline constexpr std::string_view kFlyerKeyCoinValue = "coinValue";
static_assert(kFlyerKeyCoinValue.size() == 9);
// Schedule keys: level -> body -> kFlyerKeyEntries (each: delay, window, kind, count, optional special).
inline constexpr std::string_view kFlyerKeyEntries = "flyers";
static_assert(kFlyerKeyEntries.size() == 6);
inline constexpr std::string_view kFlyerKeyWindow = "window";
static_assert(kFlyerKeyWindow.size() == 6);
inline constexpr std::string_view kFlyerKeyKind = "kind";
static_assert(kFlyerKeyKind.size() == 4);
inline constexpr std::string_view kFlyerKeyCount = "count";
static_assert(kFlyerKeyCount.size() == 5);
inline constexpr std::string_view kFlyerKeySpecial = "special";
static_assert(kFlyerKeySpecial.size() == 7);
// The flyer's clips: flying (looped) and caught.
inline constexpr std::string_view kFlyerClipFly = "fly";
static_assert(kFlyerClipFly.size() == 3);
inline constexpr std::string_view kFlyerClipCatch = "catch";
static_assert(kFlyerClipCatch.size() == 5);
// The pointer button (the first touch's mouse emulation).
inline constexpr std::string_view kFlyerPointerKey = "mouse 0";
static_assert(kFlyerPointerKey.size() == 7);
// The coin popup's text: this prefix and the coins.
inline constexpr std::string_view kFlyerPopupPrefix = "+";
static_assert(kFlyerPopupPrefix.size() == 1);
// A kind without a prefab name: this text alone; the kind gets no flyers.
inline constexpr std::string_view kFlyerNoPrefabName = "LevelContentLoader: a flyer kind has no prefab name";
static_assert(kFlyerNoPrefabName.size() == 51);
// The resume's debug line: the text, then the hold flag.
inline constexpr std::string_view kFlyerResumedLog = "Flyers resume held ";
static_assert(kFlyerResumedLog.size() == 19);
// Refusals after "resource: " (the prefab's, or the asset's with "path: " before them).
inline constexpr std::string_view kFlyerNoAsset = "no such text asset";
static_assert(kFlyerNoAsset.size() == 18);
inline constexpr std::string_view kFlyerNoPrefab = "no such flyer prefab; the kind gets no flyers";
static_assert(kFlyerNoPrefab.size() == 45);
inline constexpr std::string_view kFlyerPrefabNoFlyer = "the prefab has no BonusFlyer; the kind gets no flyers";
static_assert(kFlyerPrefabNoFlyer.size() == 53);
inline constexpr std::string_view kFlyerKindOutside = "not one of the loader's kinds";
static_assert(kFlyerKindOutside.size() == 29);
// Appended to a refusal of either text.
inline constexpr std::string_view kFlyerNoFlyers = "; the level has no flyers";
static_assert(kFlyerNoFlyers.size() == 25);
// A kind's speed must carry its flyers off the screen.
inline constexpr std::string_view kFlyerNotAboveZero = "not above zero";
static_assert(kFlyerNotAboveZero.size() == 14);

// (end)

// ---- Build slots (Level/BuildSlot, Level/TileSlotController) ----

// The pointer button whose release is a tap on a slot.
inline constexpr std::string_view kSlotPointerKey = "mouse 0";
static_assert(kSlotPointerKey.size() == 7);
// The first level's two hint slots: the first shown from wave 1, the second pointed at when wave index 2 starts.
inline constexpr std::string_view kSlotFirstHintName = "slot3";
static_assert(kSlotFirstHintName.size() == 5);
inline constexpr std::string_view kSlotSecondHintName = "slot6";
static_assert(kSlotSecondHintName.size() == 5);
// The tower manager made no tower: the text, the kind asked for. The slot stays free and selected.
inline constexpr std::string_view kSlotNoTower = "No tower of kind ";
static_assert(kSlotNoTower.size() == 17);
// A build, upgrade or sale asked for with no slot (or no tower on it) selected: the text, the operation.
inline constexpr std::string_view kSlotNoSelection = "No slot selected: ";
static_assert(kSlotNoSelection.size() == 18);

// (end)

// ---- Siblings (Combat, Screens, Board) ----

// An effect instance's object: the prefix, then kind "." index.
inline constexpr std::string_view kSfxInstancePrefix = "Effect";
static_assert(kSfxInstancePrefix.size() == 6);
// The tower menu opened last (TowerManager.LastMenu): the build menu, a tower's menu.
inline constexpr std::string_view kTowerBuildMenu = "build";
static_assert(kTowerBuildMenu.size() == 5);
inline constexpr std::string_view kTowerMenu = "tower";
static_assert(kTowerMenu.size() == 5);
// A tower object: the prefix, then its kind.
inline constexpr std::string_view kTowerObjectPrefix = "Tower";
static_assert(kTowerObjectPrefix.size() == 5);
// An effect kind outside the manager's kinds: the text, then the kind (a warning).
inline constexpr std::string_view kSfxUnknownKind = "SFXManager: unknown effect kind ";
static_assert(kSfxUnknownKind.size() == 32);

// (end)

// ---- Demo: the game bundle's service settings and driver (Demo/ServiceSettingsLoader, Demo/LevelDriver) ----

// The sections of the services settings (the resource kServicesResource) and the leaderboard's two settings.
inline constexpr std::string_view kDemoServicesLeaderboards = "leaderboards";
static_assert(kDemoServicesLeaderboards.size() == 12);
inline constexpr std::string_view kDemoServicesPrefix = "achievementPrefix";
static_assert(kDemoServicesPrefix.size() == 17);
inline constexpr std::string_view kDemoServicesBoard = "leaderboard";
static_assert(kDemoServicesBoard.size() == 11);
inline constexpr std::string_view kDemoServicesSocial = "socialNetwork";
static_assert(kDemoServicesSocial.size() == 13);
inline constexpr std::string_view kDemoServicesSharing = "sharing";
static_assert(kDemoServicesSharing.size() == 7);
// The settings resource is not there.
inline constexpr std::string_view kDemoServicesNoResource = "no such text resource";
static_assert(kDemoServicesNoResource.size() == 21);

// (end)

// ---- Scene effects, prefab pool and effect panels (Core/EffectBehaviours, Core/PrefabPool, Core/DebugPanel) ----

// The coroutines started by their names: the particle end watch and burst, the panels' spawn loop and list clean-up.
inline constexpr std::string_view kEffectEndWatchRoutine = "EndWatch";
static_assert(kEffectEndWatchRoutine.size() == 8);
inline constexpr std::string_view kEffectBurstRoutine = "Burst";
static_assert(kEffectBurstRoutine.size() == 5);
inline constexpr std::string_view kPanelSpawnLoopRoutine = "SpawnLoop";
static_assert(kPanelSpawnLoopRoutine.size() == 9);
inline constexpr std::string_view kPanelCleanUpRoutine = "CleanUpList";
static_assert(kPanelCleanUpRoutine.size() == 11);
// PrefabPool: a second pool made while one is the class-wide instance (this text alone).
inline constexpr std::string_view kPrefabPoolSecondInstance = "PrefabPool: a second pool in the scene; the new one takes over";
static_assert(kPrefabPoolSecondInstance.size() == 62);
// A prefab without a pool or with no instances: head, the prefab's name, middle, its instance id (Spawn's error,
// DestroyPool's warning).
inline constexpr std::string_view kPrefabPoolNoPoolHead = "PrefabPool: no pool for ";
static_assert(kPrefabPoolNoPoolHead.size() == 24);
inline constexpr std::string_view kPrefabPoolIdMiddle = " with id ";
static_assert(kPrefabPoolIdMiddle.size() == 9);
inline constexpr std::string_view kPrefabPoolEmptyHead = "PrefabPool.Spawn: the pool has no instances: ";
static_assert(kPrefabPoolEmptyHead.size() == 45);
// No prefab given, no pool in the scene, a prefab without its count (each this text alone; the last: then the index).
inline constexpr std::string_view kPrefabPoolNoPrefab = "PrefabPool: no prefab";
static_assert(kPrefabPoolNoPrefab.size() == 21);
inline constexpr std::string_view kPrefabPoolNoInstance = "PrefabPool: there is no pool in the scene";
static_assert(kPrefabPoolNoInstance.size() == 41);
inline constexpr std::string_view kPrefabPoolNoCount = "PrefabPool: no count for the prefab at index ";
static_assert(kPrefabPoolNoCount.size() == 45);
// The effect panels: a spawn interval that is no number stops the spawn loop: the text, then the interval text.
inline constexpr std::string_view kPanelIntervalNotNumber =
    "DebugPanel: the spawn interval is not a number, repeat stopped: ";
static_assert(kPanelIntervalNotNumber.size() == 64);
// The two words of an effect's name that want the alternative ground.
inline constexpr std::string_view kPanelGroundWordFirst = "Glow";
static_assert(kPanelGroundWordFirst.size() == 4);
inline constexpr std::string_view kPanelGroundWordSecond = "Night";
static_assert(kPanelGroundWordSecond.size() == 5);
// The digits-only pattern of the number field.
inline constexpr std::string_view kPanelDigitsPattern = "[^0-9]";
static_assert(kPanelDigitsPattern.size() == 6);
// Labels: previous, next, the switches (head, then on or off), the ground.
inline constexpr std::string_view kPanelPrevious = "<";
static_assert(kPanelPrevious.size() == 1);
inline constexpr std::string_view kPanelNext = ">";
static_assert(kPanelNext.size() == 1);
inline constexpr std::string_view kPanelOrbit = "Orbit: ";
static_assert(kPanelOrbit.size() == 7);
inline constexpr std::string_view kPanelRepeat = "Repeat: ";
static_assert(kPanelRepeat.size() == 8);
inline constexpr std::string_view kPanelSlowMotion = "Slow: ";
static_assert(kPanelSlowMotion.size() == 6);
inline constexpr std::string_view kPanelOn = "on";
static_assert(kPanelOn.size() == 2);
inline constexpr std::string_view kPanelOff = "off";
static_assert(kPanelOff.size() == 3);
inline constexpr std::string_view kPanelGround = "Ground";
static_assert(kPanelGround.size() == 6);
inline constexpr std::string_view kPanelNoEffect = "(none)";
static_assert(kPanelNoEffect.size() == 6);
// The names the name-list panel shows for its effects, in paging order.
inline constexpr std::string_view kPanelEffectNames[] = {
    "BlueGlow", "CandleFire", "DustCloud", "ElectricSpark",
    "FireBall", "FireSmoke", "Fireworks", "FlameThrower",
    "GreenGlow", "IceShards", "LavaBurst", "Lightning",
    "MagicRing", "NightFog", "PoisonCloud", "RainDrops",
    "RedGlow", "RockDebris", "Shockwave", "SmokeTrail",
    "SnowFall", "Sparkles", "WaterSplash", "WindSwirl",
};
static_assert(std::size(kPanelEffectNames) == 24);

// (end)

// ---- Sound switch, install tracking, build information (Core/SoundManager, Services/InstallTracker, Core/BuildInfo, Core/BuildInfoPanel) ----

// The player's sound switch: an integer preference, 1 on, anything else off; absent means on.
inline constexpr std::string_view kSoundOnKey = "SoundOn";
static_assert(kSoundOnKey.size() == 7);
// An object without an audio source: head, the object's name, tail (a warning for a one-shot); the text, the
// object's name (an error for a clip).
inline constexpr std::string_view kSoundOneShotNoSourceHead = "SoundManager.PlayOneShotOnObject: ";
static_assert(kSoundOneShotNoSourceHead.size() == 34);
inline constexpr std::string_view kSoundOneShotNoSourceTail = " has no audio source; nothing played";
static_assert(kSoundOneShotNoSourceTail.size() == 36);
inline constexpr std::string_view kSoundClipNoSource = "SoundManager.PlayClipOnObject: no audio source on ";
static_assert(kSoundClipNoSource.size() == 50);
// PlaySource and PauseSource given no source: an informational line each.
inline constexpr std::string_view kSoundPlayNoSource = "SoundManager.PlaySource: no audio source";
static_assert(kSoundPlayNoSource.size() == 40);
inline constexpr std::string_view kSoundPauseNoSource = "SoundManager.PauseSource: no audio source";
static_assert(kSoundPauseNoSource.size() == 41);
// The members that need a source, given none: an error each, nothing played or stopped.
inline constexpr std::string_view kSoundOneShotNoSource = "SoundManager.PlayOneShot: no audio source";
static_assert(kSoundOneShotNoSource.size() == 41);
inline constexpr std::string_view kSoundPlayClipNoSource = "SoundManager.PlayClip: no audio source";
static_assert(kSoundPlayClipNoSource.size() == 38);
inline constexpr std::string_view kSoundStopNoSource = "SoundManager.StopSource: no audio source";
static_assert(kSoundStopNoSource.size() == 40);

// The install tracker's first-run state, shared by every event: 1 (or absent) until the first event is sent.
inline constexpr std::string_view kInstallFirstRunKey = "InstallFirstRun";
static_assert(kInstallFirstRunKey.size() == 15);
// TrackEventOnce without a token: this text alone (an error; nothing read, written or sent).
inline constexpr std::string_view kInstallNoToken = "InstallTracker.TrackEventOnce: an event needs a token";
static_assert(kInstallNoToken.size() == 53);

// The build's texts: the version, the source it was built from, the release stage.
inline constexpr std::string_view kBuildVersion = "1.4.2 (2317)";
static_assert(kBuildVersion.size() == 12);
inline constexpr std::string_view kBuildSource = "release/1.4 at 4f2c9a1e0b";
static_assert(kBuildSource.size() == 25);
inline constexpr std::string_view kBuildStage = "RC1";
static_assert(kBuildStage.size() == 3);
// The panel's captions, one per row.
inline constexpr std::string_view kBuildPlatformCaption = "Platform";
static_assert(kBuildPlatformCaption.size() == 8);
inline constexpr std::string_view kBuildChannelCaption = "Channel";
static_assert(kBuildChannelCaption.size() == 7);
inline constexpr std::string_view kBuildVersionCaption = "Version";
static_assert(kBuildVersionCaption.size() == 7);
inline constexpr std::string_view kBuildSourceCaption = "Source";
static_assert(kBuildSourceCaption.size() == 6);
inline constexpr std::string_view kBuildStageCaption = "Stage";
static_assert(kBuildStageCaption.size() == 5);
inline constexpr std::string_view kBuildRegionCaption = "Store region";
static_assert(kBuildRegionCaption.size() == 12);
inline constexpr std::string_view kBuildWaveCaption = "Test wave";
static_assert(kBuildWaveCaption.size() == 9);

// (end)

// ---- Localisation (Core/Language, Core/LocalizationSettings, Core/LocalizedComponents, Core/LanguageTestPanel) ----

// Localisation files: a language's section is the text resource root + code + separator + section ("Languages/EN_Main");
// the settings asset is root + settings name; a localised asset is assets root + code + '/' + name.
inline constexpr std::string_view kLangRoot = "Languages/";
static_assert(kLangRoot.size() == 10);
inline constexpr std::string_view kLangSeparator = "_";
static_assert(kLangSeparator.size() == 1);
inline constexpr std::string_view kLangSettingsName = "LocalizationSettings";
static_assert(kLangSettingsName.size() == 20);
inline constexpr std::string_view kLangAssetsRoot = "LocalizedAssets/";
static_assert(kLangAssetsRoot.size() == 16);
inline constexpr std::string_view kLangAssetSeparator = "/";
static_assert(kLangAssetSeparator.size() == 1);
// An entry's element name; the marker around a key without text; the player's preference key; the message
// broadcast to the scene after each load, with the new LanguageCode.
inline constexpr std::string_view kLangEntryElement = "entry";
static_assert(kLangEntryElement.size() == 5);
inline constexpr std::string_view kLangMarker = "###";
static_assert(kLangMarker.size() == 3);
inline constexpr std::string_view kLangPreferenceKey = "Language";
static_assert(kLangPreferenceKey.size() == 8);
inline constexpr std::string_view kLangChangedMessage = "OnLanguageChanged";
static_assert(kLangChangedMessage.size() == 17);
// The escapes of an entry's text, replaced in this order after the XML reader's own decoding, '&' last.
inline constexpr std::string_view kLangEscapeQuote = "&quot;";
static_assert(kLangEscapeQuote.size() == 6);
inline constexpr std::string_view kLangEscapeApostrophe = "&apos;";
static_assert(kLangEscapeApostrophe.size() == 6);
inline constexpr std::string_view kLangEscapeLess = "&lt;";
static_assert(kLangEscapeLess.size() == 4);
inline constexpr std::string_view kLangEscapeGreater = "&gt;";
static_assert(kLangEscapeGreater.size() == 4);
inline constexpr std::string_view kLangEscapeAmpersand = "&amp;";
static_assert(kLangEscapeAmpersand.size() == 5);
// Settings: no asset at the path (the text, the path); an asset of another type (the text, the path); no sections
// configured (this text alone: no language is shipped).
inline constexpr std::string_view kLangNoSettings = "Language: no localisation settings at ";
static_assert(kLangNoSettings.size() == 38);
inline constexpr std::string_view kLangSettingsWrongType = "Language: not a LocalizationSettings asset: ";
static_assert(kLangSettingsWrongType.size() == 44);
inline constexpr std::string_view kLangNoSections =
    "Language: the localisation settings name no sections; no language is shipped";
static_assert(kLangNoSections.size() == 76);
// A lookup in a section that is not loaded: the text, the section ("null" for none).
inline constexpr std::string_view kLangNoSection = "Language: no section loaded named ";
static_assert(kLangNoSection.size() == 34);
// ParseLanguageCode of a text that names no language: head, the text, tail.
inline constexpr std::string_view kLangUnknownCodeHead = "LocalizationSettings.ParseLanguageCode: no language named ";
static_assert(kLangUnknownCodeHead.size() == 58);
inline constexpr std::string_view kLangUnknownCodeTail = "; EN taken";
static_assert(kLangUnknownCodeTail.size() == 10);
// A switch to a language not shipped: head, the requested, middle, the current. With nothing loaded yet: the
// fallback's text and the language loaded instead, or the text and the requested when none is shipped.
inline constexpr std::string_view kLangNotShippedHead = "Language.SwitchLanguage: not shipped: ";
static_assert(kLangNotShippedHead.size() == 38);
inline constexpr std::string_view kLangNotShippedMiddle = "; the language stays ";
static_assert(kLangNotShippedMiddle.size() == 21);
inline constexpr std::string_view kLangFallbackLoaded =
    "Language.SwitchLanguage: no language was loaded; loaded instead: ";
static_assert(kLangFallbackLoaded.size() == 65);
inline constexpr std::string_view kLangNoneShipped = "Language.SwitchLanguage: no language is shipped; cannot load ";
static_assert(kLangNoneShipped.size() == 61);
// A section file that cannot be read: head, the language, middle, the section, then the separator and the reason
// (the missing text asset's text or the reader's message); the entries read before stay.
inline constexpr std::string_view kLangSectionFailedHead = "Language: cannot read the section of ";
static_assert(kLangSectionFailedHead.size() == 37);
inline constexpr std::string_view kLangSectionFailedMiddle = " named ";
static_assert(kLangSectionFailedMiddle.size() == 7);
inline constexpr std::string_view kLangSectionFailedSeparator = ": ";
static_assert(kLangSectionFailedSeparator.size() == 2);
inline constexpr std::string_view kLangSectionMissing = "no such text asset";
static_assert(kLangSectionMissing.size() == 18);
// A broadcast given more than one argument: the text, the message name.
inline constexpr std::string_view kLangBroadcastTooMany =
    "Language: a scene broadcast takes at most one argument; not sent: ";
static_assert(kLangBroadcastTooMany.size() == 66);
// Localised components: a text mesh without key or without text mesh (the text, the object's name); a localised
// asset without target (this text alone) or of another kind (the text, the type's name); a helper without a value
// for the language (head, the language, tail).
inline constexpr std::string_view kLocTextNoKey = "LocalizedTextMesh: no key on ";
static_assert(kLocTextNoKey.size() == 29);
inline constexpr std::string_view kLocTextNoMesh = "LocalizedTextMesh: no TextMesh on ";
static_assert(kLocTextNoMesh.size() == 34);
inline constexpr std::string_view kLocAssetNoTarget = "LocalizedAsset.Localize: no target";
static_assert(kLocAssetNoTarget.size() == 34);
inline constexpr std::string_view kLocAssetUnsupported = "LocalizedAsset.Localize: cannot localise a ";
static_assert(kLocAssetUnsupported.size() == 43);
inline constexpr std::string_view kLangHelperNoMatchHead = "LanguageHelper.GetValue: no value for ";
static_assert(kLangHelperNoMatchHead.size() == 38);
inline constexpr std::string_view kLangHelperNoMatchTail = "; the first entry's taken";
static_assert(kLangHelperNoMatchTail.size() == 25);
// The language test panel: its two sample keys (default section), the font asset it takes for each language,
// its log lines (the text, the language; the text, the font's name).
inline constexpr std::string_view kLangPanelTitleKey = "PanelTitle";
static_assert(kLangPanelTitleKey.size() == 10);
inline constexpr std::string_view kLangPanelValueKey = "PanelValue";
static_assert(kLangPanelValueKey.size() == 10);
inline constexpr std::string_view kLangPanelFontName = "PanelFont";
static_assert(kLangPanelFontName.size() == 9);
inline constexpr std::string_view kLangPanelChanged = "LanguageTestPanel: language changed to ";
static_assert(kLangPanelChanged.size() == 39);
inline constexpr std::string_view kLangPanelFontSet = "LanguageTestPanel: GUI font now ";
static_assert(kLangPanelFontSet.size() == 32);

// (end)

// ---- Demo: the game bundle's language show (Demo/LanguageShow) ----

// The show's lines, and the line apart that gives the one-shots' frames (its two numbers joined by kShowFramesAnd).
inline constexpr std::string_view kShowPrefix = "Language show: ";
static_assert(kShowPrefix.size() == 15);
inline constexpr std::string_view kShowFramesLine = "Language show one-shots: frames ";
static_assert(kShowFramesLine.size() == 32);
inline constexpr std::string_view kShowFramesAnd = " and ";
static_assert(kShowFramesAnd.size() == 5);

// The sections and keys it reads (Content/Game/Languages), and the language it switches to.
inline constexpr std::string_view kShowMainSection = "Main";
static_assert(kShowMainSection.size() == 4);
inline constexpr std::string_view kShowHudSection = "Hud";
static_assert(kShowHudSection.size() == 3);
inline constexpr std::string_view kShowTitleKey = "title";
static_assert(kShowTitleKey.size() == 5);
inline constexpr std::string_view kShowGreetingKey = "greeting";
static_assert(kShowGreetingKey.size() == 8);
inline constexpr std::string_view kShowCoinsKey = "coins";
static_assert(kShowCoinsKey.size() == 5);
inline constexpr std::string_view kShowSpeedKey = "speed";
static_assert(kShowSpeedKey.size() == 5);
inline constexpr std::string_view kShowMissingKey = "nokey";
static_assert(kShowMissingKey.size() == 5);
inline constexpr std::string_view kShowSwitchTarget = "EN";
static_assert(kShowSwitchTarget.size() == 2);

// What each line says, before its value.
inline constexpr std::string_view kShowStart = "start language ";
static_assert(kShowStart.size() == 15);
inline constexpr std::string_view kShowShipped = " (shipped: ";
static_assert(kShowShipped.size() == 11);
inline constexpr std::string_view kShowMissing = "missing key: ";
static_assert(kShowMissing.size() == 13);
inline constexpr std::string_view kShowTextMesh = "text mesh: ";
static_assert(kShowTextMesh.size() == 11);
inline constexpr std::string_view kShowTextMeshAgain = "text mesh re-applied: ";
static_assert(kShowTextMeshAgain.size() == 22);
inline constexpr std::string_view kShowBanner = "banner: ";
static_assert(kShowBanner.size() == 8);
inline constexpr std::string_view kShowPool = "pool hands out ";
static_assert(kShowPool.size() == 15);
inline constexpr std::string_view kShowRotator = "rotator: ";
static_assert(kShowRotator.size() == 9);
inline constexpr std::string_view kShowRotatorAxis = " degrees about y in ";
static_assert(kShowRotatorAxis.size() == 20);
inline constexpr std::string_view kShowRotatorFrames = " frames";
static_assert(kShowRotatorFrames.size() == 7);
inline constexpr std::string_view kShowSound = "IsSoundOn ";
static_assert(kShowSound.size() == 10);
inline constexpr std::string_view kShowOneShot = ": PlayOneShot(";
static_assert(kShowOneShot.size() == 14);
inline constexpr std::string_view kShowPlays = ") plays";
static_assert(kShowPlays.size() == 7);
inline constexpr std::string_view kShowRefused = ") refused";
static_assert(kShowRefused.size() == 9);
inline constexpr std::string_view kShowSwitch = "switch to ";
static_assert(kShowSwitch.size() == 10);
inline constexpr std::string_view kShowNow = ", now ";
static_assert(kShowNow.size() == 6);
inline constexpr std::string_view kShowMessage = "message: language changed to ";
static_assert(kShowMessage.size() == 29);
inline constexpr std::string_view kShowEvent = "event: language changed to ";
static_assert(kShowEvent.size() == 27);
inline constexpr std::string_view kShowNone = "(none)";
static_assert(kShowNone.size() == 6);

// (end)

// ---- The catalogue screen ----
// Preference prefixes of the power-up and enemy flags (the identifier in decimal follows), the button whose
// release opens a card, the clips of opening and closing (screen, then panel), the support object's name and the
// selection errors (the enemy's identifier follows the first).
inline constexpr std::string_view kCsPowerUpPrefix = "PowerUpUnlocked";
static_assert(kCsPowerUpPrefix.size() == 15);
inline constexpr std::string_view kCsEnemyPrefix = "EnemySeen";
static_assert(kCsEnemyPrefix.size() == 9);
inline constexpr std::string_view kCsButton = "Fire1";
static_assert(kCsButton.size() == 5);
inline constexpr std::string_view kCsOpenClip = "CatalogueIn";
static_assert(kCsOpenClip.size() == 11);
inline constexpr std::string_view kCsPanelOpenClip = "CataloguePanelIn";
static_assert(kCsPanelOpenClip.size() == 16);
inline constexpr std::string_view kCsCloseClip = "CatalogueOut";
static_assert(kCsCloseClip.size() == 12);
inline constexpr std::string_view kCsPanelCloseClip = "CataloguePanelOut";
static_assert(kCsPanelCloseClip.size() == 17);
inline constexpr std::string_view kCsSupportName = "ScreenSupport";
static_assert(kCsSupportName.size() == 13);
inline constexpr std::string_view kCsNoEnemyEntry = "ScreenController: no enemy entry for ";
static_assert(kCsNoEnemyEntry.size() == 37);
inline constexpr std::string_view kCsNoTowerEntry = "ScreenController: no tower entry for the touched icon";
static_assert(kCsNoTowerEntry.size() == 53);
// (end)

// ---- Coin pickups (Board/SceneObjectManager, Board/CoinPickup) ----
// The pickup prefab's resource: the pickup class's own name.
inline constexpr std::string_view kCoinPrefabResource = "CoinPickup";
static_assert(kCoinPrefabResource.size() == 10);
// The primary mouse button's key name.
inline constexpr std::string_view kCoinPointerKey = "mouse 0";
static_assert(kCoinPointerKey.size() == 7);
// Every pooled coin is out when one more should drop.
inline constexpr std::string_view kCoinPoolExhausted = "SceneObjectManager.GetFreePickup: every coin of the pool is out";
static_assert(kCoinPoolExhausted.size() == 63);
// The prefab is missing, or has no pickup behaviour: the pool stays empty (this text, the resource's name).
inline constexpr std::string_view kCoinNoPrefab = "SceneObjectManager: no coin prefab in the resources: ";
static_assert(kCoinNoPrefab.size() == 53);
inline constexpr std::string_view kCoinPrefabNoPickup = "SceneObjectManager: the coin prefab has no CoinPickup: ";
static_assert(kCoinPrefabNoPickup.size() == 55);
// A coin collected with no wallet to pay (this text, the coins).
inline constexpr std::string_view kCoinNoCounter = "CoinPickup.Collect: no coin counter; coins not paid: ";
static_assert(kCoinNoCounter.size() == 53);
// A blink count not above 0: the coin goes within two frames of its time being over (this text, the count).
inline constexpr std::string_view kCoinBadBlinkCount = "CoinPickup: the blink count must be above 0, not ";
static_assert(kCoinBadBlinkCount.size() == 49);

// (end)

// ---- Combos and the menu manager's start (Board/ComboManager, Screens/Menu/MenuManager) ----
// The settings text (a resource) and its keys; numbers are texts.
inline constexpr std::string_view kComboResource = "combo";
static_assert(kComboResource.size() == 5);
inline constexpr std::string_view kComboKeyRoot = "combo";
static_assert(kComboKeyRoot.size() == 5);
inline constexpr std::string_view kComboKeyDefaults = "defaults";
static_assert(kComboKeyDefaults.size() == 8);
inline constexpr std::string_view kComboKeyLevels = "levels";
static_assert(kComboKeyLevels.size() == 6);
inline constexpr std::string_view kComboKeyLevel = "level";
static_assert(kComboKeyLevel.size() == 5);
inline constexpr std::string_view kComboKeyTime = "time";
static_assert(kComboKeyTime.size() == 4);
inline constexpr std::string_view kComboKeyMult = "mult";
static_assert(kComboKeyMult.size() == 4);
// The refusal of a missing or unreadable text (after the asset's name); the defaults then in force.
inline constexpr std::string_view kComboNoText = ": no text asset; combos use their defaults";
static_assert(kComboNoText.size() == 42);
// The one-time hint: its preference (1 once shown) and its two localisation keys (the general section).
inline constexpr std::string_view kComboHintPref = "ComboHintShown";
static_assert(kComboHintPref.size() == 14);
inline constexpr std::string_view kComboHintTitleKey = "ComboHintTitle";
static_assert(kComboHintTitleKey.size() == 14);
inline constexpr std::string_view kComboHintBodyKey = "ComboHintBody";
static_assert(kComboHintBodyKey.size() == 13);
// The menu manager's scene object and the error when it lacks the component.
inline constexpr std::string_view kMenuManagerObjectName = "MenuManager";
static_assert(kMenuManagerObjectName.size() == 11);
inline constexpr std::string_view kMenuManagerNoComponent = "MenuManager: the menu object has no MenuManager component";
static_assert(kMenuManagerNoComponent.size() == 57);

// (end)

// ---- The tower popup menu (Screens/Hud/TowerPopupMenu) ----
// Refusals: an option carried out without a target (the operation's name follows), a build menu with nothing to
// offer, an option refused for want of a coins counter.
inline constexpr std::string_view kPopupNoTarget = "TowerPopupMenu: no target for ";
static_assert(kPopupNoTarget.size() == 30);
inline constexpr std::string_view kPopupNoOptions = "TowerPopupMenu.ConfigureForTarget: the target offers no options";
static_assert(kPopupNoOptions.size() == 63);
inline constexpr std::string_view kPopupNoCoins = "TowerPopupMenu: no coins counter; the option is refused";
static_assert(kPopupNoCoins.size() == 55);

// (end)

// ---- Rotating tiles (Board/RotatingTile, Board/RotatingTileManager) ----
// A level index past the tile layouts: head, the index, tail (an error; the first layout is kept).
inline constexpr std::string_view kTileLayoutMissingHead = "RotatingTileManager.RefreshFromLevel: no tile layout for level ";
static_assert(kTileLayoutMissingHead.size() == 63);
inline constexpr std::string_view kTileLayoutMissingTail = "; layout 0 stays";
static_assert(kTileLayoutMissingTail.size() == 16);
// The primary mouse button's key name.
inline constexpr std::string_view kTilePointerKey = "mouse 0";
static_assert(kTilePointerKey.size() == 7);
// A snap step below 1: head, the tile's name, tail, the step (an error; the tile keeps 45).
inline constexpr std::string_view kTileStepBelowOne = "RotatingTile.Awake: a snap step below 1 is refused on ";
static_assert(kTileStepBelowOne.size() == 54);
inline constexpr std::string_view kTileStepBelowOneTail = "; 45 kept instead of ";
static_assert(kTileStepBelowOneTail.size() == 21);
// A tile number below 1: the text, the tile's name, ": ", the number (an error; the tile is not registered).
inline constexpr std::string_view kTileNumberBelowOne = "RotatingTileManager.RegisterTile: a tile number below 1 is refused on ";
static_assert(kTileNumberBelowOne.size() == 70);
// No layout at the active index to hold a waking tile: head, the index, tail, the tile's name (an error).
inline constexpr std::string_view kTileNoLayoutHead = "RotatingTileManager.RegisterTile: no layout ";
static_assert(kTileNoLayoutHead.size() == 44);
inline constexpr std::string_view kTileNoLayoutTail = " to hold the tile ";
static_assert(kTileNoLayoutTail.size() == 18);
// The lives controller stands on no base two levels above it (an error; nothing moves).
inline constexpr std::string_view kTileNoBase = "RotatingTile.AttachBase: the lives controller has no base two levels above it";
static_assert(kTileNoBase.size() == 77);
// The snap tween's callbacks, called by name.
inline constexpr std::string_view kTileSnapStepCallback = "OnSnapStep";
static_assert(kTileSnapStepCallback.size() == 10);
inline constexpr std::string_view kTileSnapDoneCallback = "OnSnapDone";
static_assert(kTileSnapDoneCallback.size() == 10);
// The service settings' section of the tiles and its key: the tutorial event's attribution token.
inline constexpr std::string_view kTileServicesSection = "tiles";
static_assert(kTileServicesSection.size() == 5);
inline constexpr std::string_view kTileTutorialTokenKey = "tutorialTurnEventToken";
static_assert(kTileTutorialTokenKey.size() == 22);

// (end)

// ---- Demo: the game bundle's board show (Demo/BoardShow) ----
// The show's lines; a line with the seconds of play begins with them ("1.50 s: ").
inline constexpr std::string_view kBoardPrefix = "Board show: ";
static_assert(kBoardPrefix.size() == 12);
inline constexpr std::string_view kBoardNone = "(none)";
static_assert(kBoardNone.size() == 6);
inline constexpr std::string_view kBoardSeconds = " s";
static_assert(kBoardSeconds.size() == 2);
// The tile's turn, with its number, and the game's freeze count, with the state after it.
inline constexpr std::string_view kBoardTile = "tile ";
static_assert(kBoardTile.size() == 5);
inline constexpr std::string_view kBoardPressed = " pressed";
static_assert(kBoardPressed.size() == 8);
inline constexpr std::string_view kBoardTurns = " turns with the finger";
static_assert(kBoardTurns.size() == 22);
inline constexpr std::string_view kBoardReleased = " released at ";
static_assert(kBoardReleased.size() == 13);
inline constexpr std::string_view kBoardSnaps = " degrees, snaps to ";
static_assert(kBoardSnaps.size() == 19);
inline constexpr std::string_view kBoardRests = " rests at ";
static_assert(kBoardRests.size() == 10);
inline constexpr std::string_view kBoardChanged = ": Changed ";
static_assert(kBoardChanged.size() == 10);
inline constexpr std::string_view kBoardFreeze = "freeze count ";
static_assert(kBoardFreeze.size() == 13);
// The kills: the times joined by the show, then each kill, its coin and the one-time hint.
inline constexpr std::string_view kBoardBegins = "the tile has turned: kills at ";
static_assert(kBoardBegins.size() == 30);
inline constexpr std::string_view kBoardOfPlay = " s of play";
static_assert(kBoardOfPlay.size() == 10);
inline constexpr std::string_view kBoardKill = "kill ";
static_assert(kBoardKill.size() == 5);
inline constexpr std::string_view kBoardNoVictim = "no victim for kill ";
static_assert(kBoardNoVictim.size() == 19);
inline constexpr std::string_view kBoardCoinDrops = "a coin drops at ";
static_assert(kBoardCoinDrops.size() == 16);
inline constexpr std::string_view kBoardCoinLands = " and lands at (";
static_assert(kBoardCoinLands.size() == 15);
inline constexpr std::string_view kBoardCoinsOut = ") (coins out: ";
static_assert(kBoardCoinsOut.size() == 14);
inline constexpr std::string_view kBoardCollected = "a coin is collected: coins ";
static_assert(kBoardCollected.size() == 27);
// The hint: head, its localised title, tail, the kill.
inline constexpr std::string_view kBoardHint = "the combo hint \"";
static_assert(kBoardHint.size() == 16);
inline constexpr std::string_view kBoardHintAt = "\" shows at kill ";
static_assert(kBoardHintAt.size() == 16);
inline constexpr std::string_view kBoardPaused = ", game paused: ";
static_assert(kBoardPaused.size() == 15);
inline constexpr std::string_view kBoardCloses = "the player closes the hint";
static_assert(kBoardCloses.size() == 26);
inline constexpr std::string_view kBoardResumed = "the game resumes";
static_assert(kBoardResumed.size() == 16);
// A counted chain: the achievement unlocked on ComboAchieved, then ComboCompleted's length and its last window.
inline constexpr std::string_view kBoardChainEnds = "a chain ends: achievement ";
static_assert(kBoardChainEnds.size() == 26);
inline constexpr std::string_view kBoardUnlocked = " unlocked";
static_assert(kBoardUnlocked.size() == 9);
inline constexpr std::string_view kBoardUnlockedBefore = " was unlocked before";
static_assert(kBoardUnlockedBefore.size() == 20);
inline constexpr std::string_view kBoardChainOf = "the chain of ";
static_assert(kBoardChainOf.size() == 13);
inline constexpr std::string_view kBoardChainWindow = " is counted when its window ends: ";
static_assert(kBoardChainWindow.size() == 34);
inline constexpr std::string_view kBoardCounts = "combo counts: ";
static_assert(kBoardCounts.size() == 14);
// The level's end: the coins still out (hidden unpaid by then), the wallet.
inline constexpr std::string_view kBoardWon = "the level is won: coins out ";
static_assert(kBoardWon.size() == 28);
inline constexpr std::string_view kBoardWallet = " (wallet ";
static_assert(kBoardWallet.size() == 9);

// (end)

} // namespace Game::GameStrings
