#pragma once
// The screens' fixed texts that other parts of the game share: scene names and preference keys. Each length is
// asserted, so a change of wording is a deliberate one.

#include <string_view>

namespace Game::ScreenTexts {

// The level scene and the menu scene, loaded by name.
inline constexpr std::string_view kGameSceneName = "GameLevel";
static_assert(kGameSceneName.size() == 9);
inline constexpr std::string_view kMenuSceneName = "StartMenu";
static_assert(kMenuSceneName.size() == 9);

// The level index the player chose last (an integer preference).
inline constexpr std::string_view kSelectedLevelKey = "SelectedLevel";
static_assert(kSelectedLevelKey.size() == 13);

// The level map's focus (an integer preference, -1 for none): the map scrolls to that level once when it opens.
inline constexpr std::string_view kMapFocusKey = "MapFocus";
static_assert(kMapFocusKey.size() == 8);

// The menu's settings the start scene prepares: its two one-shot start flags, the highest level reached and the
// drag controller's stored position.
inline constexpr std::string_view kMenuIntroFlagKey = "PlayIntro";
static_assert(kMenuIntroFlagKey.size() == 9);
inline constexpr std::string_view kMenuFirstRunFlagKey = "FirstUp";
static_assert(kMenuFirstRunFlagKey.size() == 7);
inline constexpr std::string_view kMenuHighestLevelKey = "HighestLevel";
static_assert(kMenuHighestLevelKey.size() == 12);
inline constexpr std::string_view kDragPositionKey = "DragPosition";
static_assert(kDragPositionKey.size() == 12);

// The menu's pending-notice preference (0 none, 1 to 5 a feature notice).
inline constexpr std::string_view kPendingNoticeKey = "PendingNotice";
static_assert(kPendingNoticeKey.size() == 13);
// The player's coins across levels (an integer preference, 0 when absent): the shop's and the rewards'.
inline constexpr std::string_view kPlayerCoinsKey = "PlayerCoins";
static_assert(kPlayerCoinsKey.size() == 11);
// The level-unlocked integer preference (1 once won): the prefix, then the decimal level index.
inline constexpr std::string_view kLevelUnlockedPrefix = "Level";
static_assert(kLevelUnlockedPrefix.size() == 5);

// The level scene's objects found by name: the HUD (its references, popup menu and power-up drawer) and the
// rotating-tile manager (the level data names them so).
inline constexpr std::string_view kHudObjectName = "HudReferences";
static_assert(kHudObjectName.size() == 13);
inline constexpr std::string_view kTileManagerObjectName = "RotatingTileManager";
static_assert(kTileManagerObjectName.size() == 19);

// ---- wg1: Widgets: item buttons, menu panels, path mover, pulsing widgets
// (end wg1)

// ---- wg2: Widgets: colour-fading panels, combo popup, animated panels and labels, debug behaviours
// (end wg2)

// ---- wg3: Widgets: ambient animation, coroutine sequences, the sprite animation
// (end wg3)

// ---- adv: Advice: the advice manager, cards and quantity choice
// The advice windows' clips (scene animation data): each variant's show and hide, the confirmation extra object's.
inline constexpr std::string_view kAdviceShowClip = "AdviceShow";
static_assert(kAdviceShowClip.size() == 10);
inline constexpr std::string_view kAdviceHideClip = "AdviceHide";
static_assert(kAdviceHideClip.size() == 10);
inline constexpr std::string_view kAdvicePassiveShowClip = "AdvicePassiveShow";
static_assert(kAdvicePassiveShowClip.size() == 17);
inline constexpr std::string_view kAdvicePassiveHideClip = "AdvicePassiveHide";
static_assert(kAdvicePassiveHideClip.size() == 17);
inline constexpr std::string_view kAdvicePowerUpShowClip = "AdvicePowerUpShow";
static_assert(kAdvicePowerUpShowClip.size() == 17);
inline constexpr std::string_view kAdvicePowerUpHideClip = "AdvicePowerUpHide";
static_assert(kAdvicePowerUpHideClip.size() == 17);
inline constexpr std::string_view kAdviceExtraShowClip = "AdviceExtraShow";
static_assert(kAdviceExtraShowClip.size() == 15);
inline constexpr std::string_view kAdviceExtraHideClip = "AdviceExtraHide";
static_assert(kAdviceExtraHideClip.size() == 15);
// The tower card's level-icon highlight (three phases) and the picker buttons' press.
inline constexpr std::string_view kAdviceIconGrowClip = "LevelIconGrow";
static_assert(kAdviceIconGrowClip.size() == 13);
inline constexpr std::string_view kAdviceIconPulseClip = "LevelIconPulse";
static_assert(kAdviceIconPulseClip.size() == 14);
inline constexpr std::string_view kAdviceIconSettleClip = "LevelIconSettle";
static_assert(kAdviceIconSettleClip.size() == 15);
inline constexpr std::string_view kAdvicePressClip = "ButtonPress";
static_assert(kAdvicePressClip.size() == 11);
// The quantity text's suffix.
inline constexpr std::string_view kAdviceQuantitySuffix = "x";
static_assert(kAdviceQuantitySuffix.size() == 1);
// The cards' and the confirmation's fixed labels (localisation keys of their sections).
inline constexpr std::string_view kAdviceEnemyLabel1Key = "EnemyCardHealth";
static_assert(kAdviceEnemyLabel1Key.size() == 15);
inline constexpr std::string_view kAdviceEnemyLabel2Key = "EnemyCardSpeed";
static_assert(kAdviceEnemyLabel2Key.size() == 14);
inline constexpr std::string_view kAdviceEnemyLabel3Key = "EnemyCardReward";
static_assert(kAdviceEnemyLabel3Key.size() == 15);
inline constexpr std::string_view kAdviceEnemyLabel4Key = "EnemyCardArmour";
static_assert(kAdviceEnemyLabel4Key.size() == 15);
inline constexpr std::string_view kAdviceEnemyLabel5Key = "EnemyCardStrength";
static_assert(kAdviceEnemyLabel5Key.size() == 17);
inline constexpr std::string_view kAdviceEnemyLabel6Key = "EnemyCardWeakness";
static_assert(kAdviceEnemyLabel6Key.size() == 17);
inline constexpr std::string_view kAdviceTowerLabel1Key = "TowerCardPrice";
static_assert(kAdviceTowerLabel1Key.size() == 14);
inline constexpr std::string_view kAdviceTowerLabel2Key = "TowerCardRate";
static_assert(kAdviceTowerLabel2Key.size() == 13);
inline constexpr std::string_view kAdviceTowerLabel3Key = "TowerCardRange";
static_assert(kAdviceTowerLabel3Key.size() == 14);
inline constexpr std::string_view kAdviceTowerLabel4Key = "TowerCardDamage";
static_assert(kAdviceTowerLabel4Key.size() == 15);
inline constexpr std::string_view kAdvicePowerUpLabelKey = "PowerUpCardOwned";
static_assert(kAdvicePowerUpLabelKey.size() == 16);
inline constexpr std::string_view kAdviceConfirmTitleKey = "ConfirmTitle";
static_assert(kAdviceConfirmTitleKey.size() == 12);
inline constexpr std::string_view kAdviceConfirmYesKey = "ConfirmYes";
static_assert(kAdviceConfirmYesKey.size() == 10);
inline constexpr std::string_view kAdviceConfirmNoKey = "ConfirmNo";
static_assert(kAdviceConfirmNoKey.size() == 9);
// A request for a kind that no entry serves (the kind's number follows).
inline constexpr std::string_view kAdviceNoEntryError = "AdviceManager: no window serves the advice kind ";
static_assert(kAdviceNoEntryError.size() == 48);
// (end adv)

// ---- tut: Hud: the tutorial panel controller and the screen controller's additions
// The hint panel's appear and disappear clips.
inline constexpr std::string_view kTutPanelShowClip = "TutorialPanelShow";
static_assert(kTutPanelShowClip.size() == 17);
inline constexpr std::string_view kTutPanelHideClip = "TutorialPanelHide";
static_assert(kTutPanelHideClip.size() == 17);
// The step texts (the first localisation section), by step value; Idle and Waiting show none.
inline constexpr std::string_view kTutTextBuildTower = "TUTORIAL_BUILD_TOWER";
static_assert(kTutTextBuildTower.size() == 20);
inline constexpr std::string_view kTutTextUpgradeTower = "TUTORIAL_UPGRADE_TOWER";
static_assert(kTutTextUpgradeTower.size() == 22);
inline constexpr std::string_view kTutTextRotateTile = "TUTORIAL_ROTATE_TILE";
static_assert(kTutTextRotateTile.size() == 20);
inline constexpr std::string_view kTutTextShowContent = "TUTORIAL_SHOW_CONTENT";
static_assert(kTutTextShowContent.size() == 21);
inline constexpr std::string_view kTutTextSellTower = "TUTORIAL_SELL_TOWER";
static_assert(kTutTextSellTower.size() == 19);
inline constexpr std::string_view kTutTextCallNextWave = "TUTORIAL_CALL_NEXT_WAVE";
static_assert(kTutTextCallNextWave.size() == 23);
inline constexpr std::string_view kTutTextBuildSecondTower = "TUTORIAL_BUILD_SECOND_TOWER";
static_assert(kTutTextBuildSecondTower.size() == 27);
inline constexpr std::string_view kTutTextOpenPowerUps = "TUTORIAL_OPEN_POWERUPS";
static_assert(kTutTextOpenPowerUps.size() == 22);
// The install-attribution events of the tutorial's milestones 1 to 4.
inline constexpr std::string_view kTutMilestone1 = "tutorial_first_tower";
static_assert(kTutMilestone1.size() == 20);
inline constexpr std::string_view kTutMilestone2 = "tutorial_upgrade";
static_assert(kTutMilestone2.size() == 16);
inline constexpr std::string_view kTutMilestone3 = "tutorial_sell";
static_assert(kTutMilestone3.size() == 13);
inline constexpr std::string_view kTutMilestone4 = "tutorial_second_tower";
static_assert(kTutMilestone4.size() == 21);
// The catalogue's close button press clip.
inline constexpr std::string_view kTutCloseButtonClip = "ButtonPress";
static_assert(kTutCloseButtonClip.size() == 11);
// Errors.
inline constexpr std::string_view kTutNoCamera = "PanelController: no main or HUD camera to place a pointer";
static_assert(kTutNoCamera.size() == 57);
inline constexpr std::string_view kTutBadMilestone = "PanelController: no milestone ";
static_assert(kTutBadMilestone.size() == 30);
// (end tut)

// ---- gs: Hud: the in-level game screen and the camera path mover
// (end gs)

// ---- hud: Hud: coins counter, power-up buttons, tower popup menu, power-up drawer and list
// (end hud)

// ---- e2e: Content, the level driver, the tutorial run and the bench
// (end e2e)

} // namespace Game::ScreenTexts
