#pragma once
// The head-up display of a level: HUD items, the Overlay button and its pulse, the pause menu, the next-wave
// button, the lives and wave counters, the power-ups button, the sound switch and the new-enemy popup. It owns no
// game state: it follows the game manager, the level controller, the lives controller and the power-up manager,
// the menu flow shows and hides it, and its buttons reach it by name. Every show and hide is a clip on the object.

#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string_view>

namespace Game {

// The screen's neighbours include this header themselves.
class AdviceManager;
class EnemyCardRecord;
class LevelController;
class MeshSpriteBase;
class MeshTextSprite;
class PanelController;
class PauseBackdrop;
class SceneDimmer;
class ScreenController;
class TPSprite;

class GameScreen : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", GameScreen, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, hudRoot, hudItems, pauseItems, pauseBackdrop, powerUpsButton, coverPanel, overlayButton,
                 pauseHeader, nextWaveButton, overlayButtonFrame, overlayIconSprite, pauseMarkerItem,
                 overlayIconTextures, panelController, adviceManager, enemyPopup, enemyPopupIcon, enemyCatalog,
                 waveText, livesText, livesWarning, soundButtonSprite, soundOnTexture, soundOffTexture,
                 popupShowSeconds, livesPulseScale, livesPulseSeconds)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, popupTimer, overlayTimer, sceneDimmer,
                 levelController, overlayShrinkArgs, overlayGrowArgs, livesWarningActive, nextWaveButtonShown,
                 popupEnemyKind, overlayButtonShown, popupOpen, popupHiddenByPanel, popupWasOpen, overlayHintSeen,
                 busy, firstShow, introPlaying)
    VELMO_GETTERS(IsNextWaveButtonShown, IsBusy, IsFirstShow)
    VELMO_METHODS(Awake, OnEnable, OnDisable, Update, ShowHud, HideHud, OpenOverlayView, CloseOverlayView,
                  MarkOverlayHintSeen, OnOverlayButton, GrowOverlayButton, ShrinkOverlayButton, ScaleOverlayButton,
                  SettleOverlayButton, GetSceneDimmer, OnLevelLeft, OnLevelQuit, OnPowerUpActivated,
                  OnPowerUpFinished, HideOverlayButtonOnLastWave, UpdatePowerUpsButton, OnWaveStarted,
                  OnLivesChanged, PulseLivesWarning, PulseLivesWarningAgain, ScaleLivesWarning, ShowNextWaveButton,
                  HideNextWaveButton, HideNextWaveButtonNow, ShowEnemyPopup, OnEnemyPopupShown, HideEnemyPopup,
                  OnEnemyPopupTapped, OnEnemyDialogClosed, OpenPauseMenu, ClosePauseMenu, RestorePausedHud,
                  OnResumeButton, OnCatalogButton, OnLeaveLevelButton, OnSoundButton, WaitThenInvoke,
                  PlayClipDelayed)
    // The level controller's earlier names.
    VELMO_METHODS(ShowCallWaveButton, HideCallWaveButton, HideCallWaveButtonNow, IsCallWaveButtonShown, ShowNewEnemy)

public:
    using Action = managed::Func<void()>;
    using WaveHandler = managed::Func<void(int32_t)>;
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture>>;

    ~GameScreen() override;

    bool get_IsNextWaveButtonShown() const { return nextWaveButtonShown; }
    bool get_IsBusy() const { return busy; }
    bool get_IsFirstShow() const { return firstShow; }

    // Engine messages: timers, preference, tween tables, HUD down; the managers' subscriptions; the popup's watch.
    void Awake();
    void OnEnable();
    void OnDisable();
    void Update();

    // The menu flow's: the HUD up (the intro on the first call) and down; the Overlay view on and off.
    void ShowHud();
    void HideHud();
    void OpenOverlayView();
    void CloseOverlayView();
    void MarkOverlayHintSeen();

    // The Overlay button and its pulse (tween messages by name).
    void OnOverlayButton();
    void GrowOverlayButton();
    void ShrinkOverlayButton();
    void ScaleOverlayButton(float value);
    // Stops the pulse and shrinks the button back to 1 from where it is.
    void SettleOverlayButton();
    // Found by name on first need; null (and an error) while the dimmer object or its component is missing.
    managed::Ref<SceneDimmer> GetSceneDimmer();

    // Game events.
    void OnLevelLeft();
    void OnLevelQuit();
    void OnPowerUpActivated();
    void OnPowerUpFinished();
    void HideOverlayButtonOnLastWave(int32_t wave);
    void UpdatePowerUpsButton(int32_t wave);
    // The wave counter shows wave + 1 of the level's waves.
    void OnWaveStarted(int32_t wave);
    void OnLivesChanged();

    // The low-lives pulse (tween messages by name).
    void PulseLivesWarning();
    void PulseLivesWarningAgain();
    void ScaleLivesWarning(float value);

    // The level controller's next-wave button.
    void ShowNextWaveButton();
    void HideNextWaveButton();
    void HideNextWaveButtonNow();

    // The new-enemy popup.
    void ShowEnemyPopup(int32_t kind);
    void OnEnemyPopupShown();
    void HideEnemyPopup();
    void OnEnemyPopupTapped();
    void OnEnemyDialogClosed();

    // The pause menu and its buttons.
    void OpenPauseMenu();
    void ClosePauseMenu(bool toMenu);
    void RestorePausedHud();
    void OnResumeButton();
    void OnCatalogButton();
    void OnLeaveLevelButton();
    void OnSoundButton();

    // Waits the scaled seconds (a zero wait one frame), then invokes the action.
    managed::Ref<managed::IEnumerator> WaitThenInvoke(float seconds, managed::Ref<Action> action);
    // Deactivates the target first when asked; waits the delay (one frame for 0, none when negative); activates the
    // target and plays the clip alone when its animation holds it.
    managed::Ref<managed::IEnumerator> PlayClipDelayed(float delay, managed::Ref<VelmoEngine::GameObject> target,
                                                       managed::Ref<managed::String> clip, bool hideFirst);

    void ShowCallWaveButton() { ShowNextWaveButton(); }
    void HideCallWaveButton() { HideNextWaveButton(); }
    void HideCallWaveButtonNow() { HideNextWaveButtonNow(); }
    bool IsCallWaveButtonShown() const { return nextWaveButtonShown; }
    void ShowNewEnemy(int32_t enemyKind) { ShowEnemyPopup(enemyKind); }

    managed::Ref<VelmoEngine::GameObject> hudRoot;
    managed::Ref<ObjectArray> hudItems;
    managed::Ref<ObjectArray> pauseItems;
    managed::Ref<PauseBackdrop> pauseBackdrop;
    managed::Ref<VelmoEngine::GameObject> powerUpsButton;
    managed::Ref<VelmoEngine::GameObject> coverPanel;
    managed::Ref<VelmoEngine::GameObject> overlayButton;
    managed::Ref<VelmoEngine::GameObject> pauseHeader;
    managed::Ref<VelmoEngine::GameObject> nextWaveButton;
    managed::Ref<VelmoEngine::GameObject> overlayButtonFrame;
    managed::Ref<MeshSpriteBase> overlayIconSprite;
    managed::Ref<VelmoEngine::GameObject> pauseMarkerItem;
    // 0 while the Overlay view is open, 1 otherwise.
    managed::Ref<TextureArray> overlayIconTextures;
    managed::Ref<PanelController> panelController;
    managed::Ref<AdviceManager> adviceManager;
    managed::Ref<VelmoEngine::GameObject> enemyPopup;
    managed::Ref<TPSprite> enemyPopupIcon;
    managed::Ref<ScreenController> enemyCatalog;
    managed::Ref<MeshTextSprite> waveText;
    managed::Ref<MeshTextSprite> livesText;
    managed::Ref<VelmoEngine::Component> livesWarning;
    managed::Ref<MeshSpriteBase> soundButtonSprite;
    managed::Ref<VelmoEngine::Texture> soundOnTexture;
    managed::Ref<VelmoEngine::Texture> soundOffTexture;
    float popupShowSeconds = 4.0f;
    float livesPulseScale = 1.3f;
    float livesPulseSeconds = 0.5f;

    managed::Ref<CountdownTimer> popupTimer;
    managed::Ref<CountdownTimer> overlayTimer;
    managed::Ref<SceneDimmer> sceneDimmer;
    managed::Ref<LevelController> levelController;
    managed::Ref<managed::Hashtable> overlayShrinkArgs;
    managed::Ref<managed::Hashtable> overlayGrowArgs;
    bool livesWarningActive = false;
    bool nextWaveButtonShown = true;
    int32_t popupEnemyKind = 0;
    bool overlayButtonShown = true;
    bool popupOpen = false;
    bool popupHiddenByPanel = false;
    bool popupWasOpen = false;
    bool overlayHintSeen = false;
    bool busy = false;
    bool firstShow = true;
    bool introPlaying = false;

private:
    // The field's controller, else the scene's (never made here).
    managed::Ref<LevelController> Controller();
    // The wave and lives handlers, removed while their senders exist.
    void DropPlayHandlers();
    void StartLivesHalf(std::string_view onFinish);
    bool HidesConditionalChild();
    void ClearBusy();
    void ClearIntroPlaying();
    void EnableNextWaveCollider();
    void EnablePopupColliders();
    void ShowPendingEnemy();
    void ShowEnemyIcon();
    managed::Ref<EnemyCardRecord> EnemyRecord();
};

} // namespace Game
