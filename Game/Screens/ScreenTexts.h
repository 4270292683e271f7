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
