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
// (end adv)

// ---- tut: Hud: the tutorial panel controller and the screen controller's additions
// (end tut)

// ---- gs: Hud: the in-level game screen and the camera path mover
// (end gs)

// ---- hud: Hud: coins counter, power-up buttons, tower popup menu, power-up drawer and list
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
