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
// (end e2e)

} // namespace Game::ScreenTexts
