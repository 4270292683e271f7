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
// A menu panel started without its template button.
inline constexpr std::string_view kPanelWithoutTemplate = "Menu panel without a template button: ";
static_assert(kPanelWithoutTemplate.size() == 38);
// The path mover: its fading moves' step message, and what it logs.
inline constexpr std::string_view kPathMoveStep = "OnMoveStep";
static_assert(kPathMoveStep.size() == 10);
inline constexpr std::string_view kPathUnknownKind = "Path mover: no move for entry kind ";
static_assert(kPathUnknownKind.size() == 35);
inline constexpr std::string_view kPathNoEntry = "Path mover: a move from the entry without an entry object";
static_assert(kPathNoEntry.size() == 57);
inline constexpr std::string_view kPathNoObject = "Path mover: nothing to move";
static_assert(kPathNoObject.size() == 27);
// The pulsing widgets' tween messages.
inline constexpr std::string_view kPulseScaleStep = "OnPulseScale";
static_assert(kPulseScaleStep.size() == 12);
inline constexpr std::string_view kPulseAlphaStep = "OnPulseAlpha";
static_assert(kPulseAlphaStep.size() == 12);
inline constexpr std::string_view kPulseUp = "PulseUp";
static_assert(kPulseUp.size() == 7);
inline constexpr std::string_view kPulseDown = "PulseDown";
static_assert(kPulseDown.size() == 9);
inline constexpr std::string_view kPulseFadeIn = "FadeIn";
static_assert(kPulseFadeIn.size() == 6);
inline constexpr std::string_view kPulseFadeOut = "FadeOut";
static_assert(kPulseFadeOut.size() == 7);
// (end wg1)

// ---- wg2: Widgets: colour-fading panels, combo popup, animated panels and labels, debug behaviours
// TweenedWidget: revealed and locked at start in the first scene, unlocked in the second.
inline constexpr std::string_view kWidgetLockedSceneName = "GameLevel";
static_assert(kWidgetLockedSceneName.size() == 9);
inline constexpr std::string_view kWidgetUnlockedSceneName = "StartMenu";
static_assert(kWidgetUnlockedSceneName.size() == 9);
// PauseBackdrop: the material float its shade value drives, and its tween callbacks.
inline constexpr std::string_view kBackdropShadeProperty = "_Shade";
static_assert(kBackdropShadeProperty.size() == 6);
inline constexpr std::string_view kBackdropShadeStep = "OnShadeStep";
static_assert(kBackdropShadeStep.size() == 11);
inline constexpr std::string_view kBackdropDeactivate = "Deactivate";
static_assert(kBackdropDeactivate.size() == 10);
// ComboPopup: the popup camera's object, the count's prefix, the tween callbacks.
inline constexpr std::string_view kComboPopupCameraName = "PopupCamera";
static_assert(kComboPopupCameraName.size() == 11);
inline constexpr std::string_view kComboPopupPrefix = "x";
static_assert(kComboPopupPrefix.size() == 1);
inline constexpr std::string_view kComboPopupRise = "OnRise";
static_assert(kComboPopupRise.size() == 6);
inline constexpr std::string_view kComboPopupFadeStep = "OnFadeStep";
static_assert(kComboPopupFadeStep.size() == 10);
inline constexpr std::string_view kComboPopupRecycle = "Recycle";
static_assert(kComboPopupRecycle.size() == 7);
// ComboPopup's refusals: no anchor, or no main or popup camera to place it with.
inline constexpr std::string_view kComboPopupNoAnchor = "ComboPopup.Show: no anchor; nothing shown";
static_assert(kComboPopupNoAnchor.size() == 41);
inline constexpr std::string_view kComboPopupNoCamera = "ComboPopup.Show: no main or popup camera; nothing shown";
static_assert(kComboPopupNoCamera.size() == 55);
// AnimatedPanel's clips.
inline constexpr std::string_view kPanelShowClip = "PanelShow";
static_assert(kPanelShowClip.size() == 9);
inline constexpr std::string_view kPanelIdleClip = "PanelIdle";
static_assert(kPanelIdleClip.size() == 9);
inline constexpr std::string_view kPanelHideClip = "PanelHide";
static_assert(kPanelHideClip.size() == 9);
// StarRow's texture folder (then the texture's name and the quality suffix).
inline constexpr std::string_view kStarTextureFolder = "Textures/Stars/";
static_assert(kStarTextureFolder.size() == 15);
// LocalizedLabel's warnings.
inline constexpr std::string_view kLabelNoTextSprite = "LocalizedLabel: no text sprite on the object";
static_assert(kLabelNoTextSprite.size() == 44);
inline constexpr std::string_view kLabelMissing = "LocalizedLabel: no label to refresh";
static_assert(kLabelMissing.size() == 35);
// A section index other than -1 and 0 to 4 (then the index).
inline constexpr std::string_view kLabelBadSection = "LocalizedLabel: no such section: ";
static_assert(kLabelBadSection.size() == 33);
// ObjectCensus: the count's head and each name's separator.
inline constexpr std::string_view kCensusCountHead = "Game objects in memory: ";
static_assert(kCensusCountHead.size() == 24);
inline constexpr std::string_view kCensusSeparator = "\n  ";
static_assert(kCensusSeparator.size() == 3);
// CompareLogger's line: head, code, middle, the number compared.
inline constexpr std::string_view kCompareHead = "Compare: code ";
static_assert(kCompareHead.size() == 14);
inline constexpr std::string_view kCompareMiddle = " for ";
static_assert(kCompareMiddle.size() == 5);
// (end wg2)

// ---- wg3: Widgets: ambient animation, coroutine sequences, the sprite animation
// The idle animation player's refusals: no clips to draw a random phase from; both phases of no length, which
// would switch from one to the other for ever within one call.
inline constexpr std::string_view kIdleNoClips = "IdleAnimationPlayer: the animation has no clips to play at random";
static_assert(kIdleNoClips.size() == 65);
inline constexpr std::string_view kIdleNoPhaseLength =
    "IdleAnimationPlayer: the random and the idle phase both have no length; the phases stop switching";
static_assert(kIdleNoPhaseLength.size() == 97);
// The idle effect button without an effect controller on its first child.
inline constexpr std::string_view kIdleButtonNoEffects = "IdleEffectButton: no effect controller on the first child";
static_assert(kIdleButtonNoEffects.size() == 57);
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
// The game screen's clips, played by name on its objects' animations.
inline constexpr std::string_view kGsAppearClip = "Appear";
static_assert(kGsAppearClip.size() == 6);
inline constexpr std::string_view kGsDisappearClip = "Disappear";
static_assert(kGsDisappearClip.size() == 9);
inline constexpr std::string_view kGsPressClip = "Press";
static_assert(kGsPressClip.size() == 5);
inline constexpr std::string_view kGsPopupShowClip = "PopupShow";
static_assert(kGsPopupShowClip.size() == 9);
inline constexpr std::string_view kGsPopupHideClip = "PopupHide";
static_assert(kGsPopupHideClip.size() == 9);
inline constexpr std::string_view kGsPopupIdleClip = "PopupIdle";
static_assert(kGsPopupIdleClip.size() == 9);
// The Overlay button's pulse tweens carry this label, so settling stops them and nothing else.
inline constexpr std::string_view kGsOverlayPulseName = "OverlayPulse";
static_assert(kGsOverlayPulseName.size() == 12);
// The one-time Overlay hint: its integer preference (1 once confirmed) and its texts (first section).
inline constexpr std::string_view kGsOverlayHintKey = "OverlayHintSeen";
static_assert(kGsOverlayHintKey.size() == 15);
inline constexpr std::string_view kGsOverlayHintTitleKey = "overlay_hint_title";
static_assert(kGsOverlayHintTitleKey.size() == 18);
inline constexpr std::string_view kGsOverlayHintBodyKey = "overlay_hint_body";
static_assert(kGsOverlayHintBodyKey.size() == 17);
// Scene objects the game screen finds by name.
inline constexpr std::string_view kGsLevelControllerObject = "LevelController";
static_assert(kGsLevelControllerObject.size() == 15);
inline constexpr std::string_view kGsDimmerObject = "SceneDimmer";
static_assert(kGsDimmerObject.size() == 11);
// Children of the HUD root that a trip through the pause menu leaves hidden, and the one hidden during the
// tutorial's build, upgrade, content and second-tower steps and on the last wave.
inline constexpr std::string_view kGsPauseOnlyChildA = "PauseHeader";
static_assert(kGsPauseOnlyChildA.size() == 11);
inline constexpr std::string_view kGsPauseOnlyChildB = "PauseMarker";
static_assert(kGsPauseOnlyChildB.size() == 11);
inline constexpr std::string_view kGsConditionalChild = "NextWaveButton";
static_assert(kGsConditionalChild.size() == 14);
// Between the wave number and the level's wave count.
inline constexpr std::string_view kGsWaveSeparator = "/";
static_assert(kGsWaveSeparator.size() == 1);
inline constexpr std::string_view kGsNoDimmerObject = "GameScreen: the scene has no SceneDimmer object";
static_assert(kGsNoDimmerObject.size() == 47);
inline constexpr std::string_view kGsNoDimmerComponent = "GameScreen: the SceneDimmer object has no SceneDimmer component";
static_assert(kGsNoDimmerComponent.size() == 63);
// The screen's tween messages.
inline constexpr std::string_view kGsScaleOverlayButton = "ScaleOverlayButton";
static_assert(kGsScaleOverlayButton.size() == 18);
inline constexpr std::string_view kGsGrowOverlayButton = "GrowOverlayButton";
static_assert(kGsGrowOverlayButton.size() == 17);
inline constexpr std::string_view kGsShrinkOverlayButton = "ShrinkOverlayButton";
static_assert(kGsShrinkOverlayButton.size() == 19);
inline constexpr std::string_view kGsScaleLivesWarning = "ScaleLivesWarning";
static_assert(kGsScaleLivesWarning.size() == 17);
inline constexpr std::string_view kGsPulseLivesWarning = "PulseLivesWarning";
static_assert(kGsPulseLivesWarning.size() == 17);
inline constexpr std::string_view kGsPulseLivesWarningAgain = "PulseLivesWarningAgain";
static_assert(kGsPulseLivesWarningAgain.size() == 22);
// The camera path mover's tween messages.
inline constexpr std::string_view kCpmOnMoveBegin = "OnMoveBegin";
static_assert(kCpmOnMoveBegin.size() == 11);
inline constexpr std::string_view kCpmSetCameraPosition = "SetCameraPosition";
static_assert(kCpmSetCameraPosition.size() == 17);
inline constexpr std::string_view kCpmOnMoveEnd = "OnMoveEnd";
static_assert(kCpmOnMoveEnd.size() == 9);
// (end gs)

// ---- hud: Hud: coins counter, power-up buttons, tower popup menu, power-up drawer and list

// The coins counter's pulse callbacks (the tween kit calls them by name on the counter's object).
inline constexpr std::string_view kCoinsPulseStep = "OnPulseUpdate";
static_assert(kCoinsPulseStep.size() == 13);
inline constexpr std::string_view kCoinsPulseBack = "PulseBack";
static_assert(kCoinsPulseBack.size() == 9);
inline constexpr std::string_view kCoinsNoPrice = "CoinsCounter.TrySpendForTower: no build price for tower kind ";
static_assert(kCoinsNoPrice.size() == 61);

// The power-up drawer's move callback.
inline constexpr std::string_view kDrawerMoveDone = "OnMoveDone";
static_assert(kDrawerMoveDone.size() == 10);

// The HUD camera's object (the tower popup menu converts through it).
inline constexpr std::string_view kHudCameraObjectName = "HudCamera";
static_assert(kHudCameraObjectName.size() == 9);
// (end hud)

// ---- e2e: Content, the level driver, the tutorial run and the bench
// The level driver's lines on the tutorial level: the camera set at the first tile before the start, each step
// of the tutorial (by its name) and each call the attribution service gets (a milestone).
inline constexpr std::string_view kDriverCameraAtTarget = "the camera waits at the first tile";
static_assert(kDriverCameraAtTarget.size() == 34);
inline constexpr std::string_view kDriverTutorialStep = "tutorial step ";
static_assert(kDriverTutorialStep.size() == 14);
inline constexpr std::string_view kDriverAttributionTold = "attribution told ";
static_assert(kDriverAttributionTold.size() == 17);
inline constexpr std::string_view kDriverHudShown = "the driver shows the HUD";
static_assert(kDriverHudShown.size() == 24);
// The tutorial's steps by value, as the driver's lines name them.
inline constexpr std::string_view kDriverStepNames[] = {"Idle", "Waiting", "BuildTower", "UpgradeTower",
                                                        "RotateTile", "ShowContent", "SellTower", "CallNextWave",
                                                        "BuildSecondTower", "OpenPowerUps"};
static_assert(sizeof kDriverStepNames / sizeof kDriverStepNames[0] == 10);
// (end e2e)

} // namespace Game::ScreenTexts
