/*
 * Drives the in-level HUD: its show and hide, the overlay button and its pulse, the wave and lives
 * texts, the next-wave button, the new-enemy popup and the pause menu. Game events arrive through
 * handlers that ShowHud adds and HideHud drops, or that live from OnEnable to OnDisable. Timed
 * steps run as coroutines that wait and then call a small method. A few flags tie these parts
 * together: busy refuses taps during a transition, popupOpen lets Update manage the popup, and
 * firstShow picks the animated entrance.
 */
#include "Game/Screens/Hud/GameScreen.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Dimmer/SceneDimmer.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/ColliderToggle.h"
#include "Game/Core/Language.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Advice/EnemyCardRecord.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Menu/ScreenController.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Widgets/PauseBackdrop.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Routine.h"

#include <string>
#include <string_view>
#include <utility>

namespace Game {

using namespace VelmoEngine::prelude;
namespace ST = ScreenTexts;

namespace {

// Every show and hide of the screen's objects takes this long.
constexpr float kGsShowSeconds = 0.6f;
// The HUD items appear at random within this.
constexpr float kGsMaxItemDelay = 0.5f;
// The overlay button grows from 1.0 to 1.3 in 0.4 s and shrinks back in another 0.4 s, so one full
// beat takes 0.8 s. The low-lives pulse starts from the same low value.
constexpr float kGsPulseLow = 1.0f;
constexpr float kGsPulseHigh = 1.3f;
constexpr float kGsPulseSeconds = 0.4f;
constexpr int32_t kGsPowerUpKinds = 6;

Ref<managed::Object> GsText(std::string_view text)
{
    return Ref<managed::Object>(String::FromUtf8(text));
}

// A manager of the scene, never made here: none once it was torn down or while the scene has no such object, so
// a screen going down with its scene reaches for nothing that is gone.
template <class T>
Ref<T> GsExistingManager()
{
    if (!T::get_IsAvailable())
        return nullptr;
    if (IsSome(T::instance))
        return T::instance;
    // The object is searched under the class's own name, so a manager sitting on an object with
    // another name is found only once its instance is set.
    if (IsNone(GameObject::Find(String::FromUtf8(managed::ClassOf<T>()->GetName()))))
        return nullptr;
    return T::get_Instance();
}

// The power-ups of kinds 0 to 5 that the scene's manager holds; asking it by kind would warn for each kind the
// level lacks.
template <class F>
void GsForEachPowerUp(F&& action)
{
    const Ref<PowerUpManager> powerUps = GsExistingManager<PowerUpManager>();
    if (IsNone(powerUps) || !powerUps->entries)
        return;
    for (int32_t i = 0; i < powerUps->entries->GetLength(); ++i)
    {
        const Ref<PowerUpEntry> entry = (*powerUps->entries)[i];
        if (entry && IsSome(entry->powerUp) && entry->powerUp->Kind() >= 0 && entry->powerUp->Kind() < kGsPowerUpKinds)
            action(entry->powerUp);
    }
}

// Guards the dropping of play handlers in HideHud and OnDisable. No loaded level name counts as
// not being in the game scene.
bool GsInGameScene()
{
    const Ref<String> loaded = VelmoEngine::Application::get_loadedLevelName();
    return loaded && loaded->ToUtf8() == ST::kGameSceneName;
}

Ref<VelmoEngine::Animation> GsAnimationOf(const Ref<GameObject>& target)
{
    return IsSome(target) ? target->GetComponent<VelmoEngine::Animation>() : nullptr;
}

// Plays the clip alone when the object's animation holds it.
void GsPlayClip(const Ref<GameObject>& target, std::string_view clip)
{
    const Ref<VelmoEngine::Animation> animation = GsAnimationOf(target);
    const Ref<String> name = String::FromUtf8(clip);
    if (IsSome(animation) && IsSome(animation->GetClip(name)))
        animation->Play(name, VelmoEngine::PlayMode::StopAll);
}

// Zero when the object, its animation or the clip is missing, so a caller adding this to a wait
// just waits less.
float GsClipLength(const Ref<GameObject>& target, std::string_view clip)
{
    const Ref<VelmoEngine::Animation> animation = GsAnimationOf(target);
    if (IsNone(animation))
        return 0.0f;
    const Ref<VelmoEngine::AnimationClip> found = animation->GetClip(String::FromUtf8(clip));
    return IsSome(found) ? found->get_length() : 0.0f;
}

void GsSetActive(const Ref<GameObject>& target, bool active)
{
    if (IsSome(target))
        target->SetActive(active);
}

// Differs from GsSetColliders only in the last argument. The next-wave button goes through this
// one, the enemy popup through the other.
void GsSetOwnCollider(const Ref<GameObject>& target, bool enabled)
{
    if (IsSome(target))
        ColliderToggle::SetCollidersEnabled(target, enabled, false);
}

void GsSetColliders(const Ref<GameObject>& target, bool enabled)
{
    if (IsSome(target))
        ColliderToggle::SetCollidersEnabled(target, enabled, true);
}

void GsSetScale(const Ref<GameObject>& target, float value)
{
    if (IsSome(target))
        target->get_transform()->set_localScale(VelmoEngine::Vector3(value, value, value));
}

void GsShowTexture(const Ref<MeshSpriteBase>& sprite, const Ref<VelmoEngine::Texture>& texture)
{
    if (IsSome(sprite))
        sprite->set_Texture(texture);
}

// An index past the end gives null, which GsShowTexture then sets on the sprite. Only the upper
// end is checked, so callers must not pass a negative index.
Ref<VelmoEngine::Texture> GsTextureAt(const Ref<GameScreen::TextureArray>& textures, int32_t index)
{
    if (!textures || index >= textures->GetLength())
        return nullptr;
    return (*textures)[index];
}

// Without a levels manager the result is -1, which matches no level, so the first-level rules do
// not apply.
int32_t GsLevelIndex()
{
    const Ref<LevelsManager> levels = GsExistingManager<LevelsManager>();
    return IsSome(levels) ? levels->get_LevelIndex() : -1;
}

// Zero without a levels manager. Waves count from 0, so callers compare wave + 1 with this: in a
// level of 10 waves the last one is wave 9.
int32_t GsWaveCount()
{
    const Ref<LevelsManager> levels = GsExistingManager<LevelsManager>();
    return IsSome(levels) ? levels->GetWaveCount() : 0;
}

bool GsOverlayOpen()
{
    const Ref<GameManager> game = GameManager::get_Instance();
    return IsSome(game) && game->IsOverlayOpen();
}

bool GsTileTurning()
{
    const Ref<RotatingTileManager> tiles = GsExistingManager<RotatingTileManager>();
    return IsSome(tiles) && tiles->IsAnyTileTurning();
}

} // namespace

GameScreen::~GameScreen() = default;

// ---- Engine messages ----------------------------------------------------------------------------------------

void GameScreen::Awake()
{
    // Two separate timers, because the popup's stay on screen and the delayed end of the overlay
    // are stopped, paused and resumed independently.
    popupTimer = get_gameObject()->AddComponent<CountdownTimer>();
    overlayTimer = get_gameObject()->AddComponent<CountdownTimer>();
    // MarkOverlayHintSeen stores the 1 read here. A key never written reads as 0, so the hint is
    // still due.
    overlayHintSeen = VelmoEngine::PlayerPrefs::GetInt(String::FromUtf8(ST::kGsOverlayHintKey), 0) == 1;
    if (const Ref<GameObject> holder = GameObject::Find(String::FromUtf8(ST::kGsLevelControllerObject));
        IsSome(holder))
        levelController = holder->GetComponent<LevelController>();

    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    // The two tables form a loop: growing finishes by calling ShrinkOverlayButton, and shrinking
    // finishes by calling GrowOverlayButton. Both carry the same label, so SettleOverlayButton can
    // stop whichever half is running with one call.
    overlayGrowArgs = New<managed::Hashtable>();
    overlayGrowArgs->Set(GsText(kOrigin), Box(kGsPulseLow));
    overlayGrowArgs->Set(GsText(kToward), Box(kGsPulseHigh));
    overlayGrowArgs->Set(GsText(kDuration), Box(kGsPulseSeconds));
    overlayGrowArgs->Set(GsText(kLabel), GsText(ST::kGsOverlayPulseName));
    overlayGrowArgs->Set(GsText(kOnStep), GsText(ST::kGsScaleOverlayButton));
    overlayGrowArgs->Set(GsText(kOnFinish), GsText(ST::kGsShrinkOverlayButton));
    overlayGrowArgs->Set(GsText(kOnFinishHost), self);
    overlayShrinkArgs = New<managed::Hashtable>();
    overlayShrinkArgs->Set(GsText(kOrigin), Box(kGsPulseHigh));
    overlayShrinkArgs->Set(GsText(kToward), Box(kGsPulseLow));
    overlayShrinkArgs->Set(GsText(kDuration), Box(kGsPulseSeconds));
    overlayShrinkArgs->Set(GsText(kLabel), GsText(ST::kGsOverlayPulseName));
    overlayShrinkArgs->Set(GsText(kOnStep), GsText(ST::kGsScaleOverlayButton));
    overlayShrinkArgs->Set(GsText(kOnFinish), GsText(ST::kGsGrowOverlayButton));
    overlayShrinkArgs->Set(GsText(kOnFinishHost), self);

    // The screen starts hidden and without wave or lives handlers; ShowHud brings up both.
    HideHud();
}

// These subscriptions last as long as the screen is enabled, whether or not the HUD is up. The
// wave and lives handlers are kept apart from them and follow ShowHud and HideHud.
void GameScreen::OnEnable()
{
    const Ref<GameScreen> self(this);
    if (const Ref<LevelsManager> levels = GsExistingManager<LevelsManager>())
        levels->add_LevelLeft(Action::Bind<&GameScreen::OnLevelLeft>(self));
    if (const Ref<GameManager> game = GameManager::get_Instance())
        game->add_LevelQuit(Action::Bind<&GameScreen::OnLevelQuit>(self));
    GsForEachPowerUp([&self](const Ref<BasePowerUp>& powerUp) {
        powerUp->add_Activated(Action::Bind<&GameScreen::OnPowerUpActivated>(self));
        powerUp->add_Finished(Action::Bind<&GameScreen::OnPowerUpFinished>(self));
    });
}

// Each remove binds a new delegate, so it relies on delegates being equal when their target and
// method are equal. Any handler added in OnEnable needs its counterpart here.
void GameScreen::OnDisable()
{
    const Ref<GameScreen> self(this);
    if (const Ref<LevelsManager> levels = GsExistingManager<LevelsManager>())
        levels->remove_LevelLeft(Action::Bind<&GameScreen::OnLevelLeft>(self));
    // Existence is asked first because the screen may go down together with the game manager, and
    // the instance should not be requested then.
    if (GameManager::get_Exists())
        GameManager::get_Instance()->remove_LevelQuit(Action::Bind<&GameScreen::OnLevelQuit>(self));
    GsForEachPowerUp([&self](const Ref<BasePowerUp>& powerUp) {
        powerUp->remove_Activated(Action::Bind<&GameScreen::OnPowerUpActivated>(self));
        powerUp->remove_Finished(Action::Bind<&GameScreen::OnPowerUpFinished>(self));
    });
    if (GsInGameScene())
        DropPlayHandlers();
}

// Manages the popup only while it is open. When the side panel appears the popup is hidden and its
// countdown paused; when the panel goes, both come back. In between, the idle clip is started
// again whenever no clip is playing. popupHiddenByPanel makes each switch happen once instead of
// every frame.
void GameScreen::Update()
{
    if (!popupOpen)
        return;
    const bool panelShown = IsSome(panelController) && panelController->IsPanelShown();
    if (!popupHiddenByPanel && panelShown)
    {
        if (IsSome(popupTimer))
            popupTimer->Pause();
        // Colliders go off before the hide clip starts, so the popup cannot be tapped while it
        // leaves.
        GsSetColliders(enemyPopup, false);
        StartCoroutine(PlayClipDelayed(0.0f, enemyPopup, String::FromUtf8(ST::kGsPopupHideClip), false));
        popupHiddenByPanel = true;
        return;
    }
    if (popupHiddenByPanel && !panelShown)
    {
        GsSetColliders(enemyPopup, false);
        StartCoroutine(PlayClipDelayed(0.0f, enemyPopup, String::FromUtf8(ST::kGsPopupShowClip), false));
        // Taps are accepted again only after the 0.6 s given to the show clip, while the countdown
        // resumes at once.
        StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::EnablePopupColliders>(Ref<GameScreen>(this))));
        if (IsSome(popupTimer))
            popupTimer->Resume();
        popupHiddenByPanel = false;
        return;
    }
    const Ref<VelmoEngine::Animation> animation = GsAnimationOf(enemyPopup);
    if (!popupHiddenByPanel && IsSome(animation) && !animation->get_isPlaying())
        StartCoroutine(PlayClipDelayed(0.0f, enemyPopup, String::FromUtf8(ST::kGsPopupIdleClip), false));
}

// ---- HUD up and down ----------------------------------------------------------------------------------------

Ref<LevelController> GameScreen::Controller()
{
    // The controller found in Awake is preferred. If it is gone, the scene's manager is asked on
    // every call and the answer is not stored.
    if (IsSome(levelController))
        return levelController;
    return GsExistingManager<LevelController>();
}

// Must list the same handlers as ShowHud adds, since both ShowHud and HideHud count on it to clear
// them all.
void GameScreen::DropPlayHandlers()
{
    const Ref<GameScreen> self(this);
    if (const Ref<LevelController> controller = Controller())
    {
        controller->remove_WaveStarted(WaveHandler::Bind<&GameScreen::OnWaveStarted>(self));
        controller->remove_WaveStarted(WaveHandler::Bind<&GameScreen::UpdatePowerUpsButton>(self));
        controller->remove_WaveStarted(WaveHandler::Bind<&GameScreen::HideOverlayButtonOnLastWave>(self));
    }
    if (const Ref<LivesController> lives = GsExistingManager<LivesController>())
        lives->remove_LivesChanged(Action::Bind<&GameScreen::OnLivesChanged>(self));
}

// Brings the HUD up, subscribes to waves and lives, and refreshes what may have changed while it
// was down. Only the first show of a level plays the entrance; later shows return early.
// OpenOverlayView and OpenPauseMenu both start with it and then adjust what it switched on.
void GameScreen::ShowHud()
{
    const Ref<GameScreen> self(this);
    // A second show without a hide between keeps one subscription each.
    DropPlayHandlers();
    if (const Ref<LevelController> controller = Controller())
    {
        controller->add_WaveStarted(WaveHandler::Bind<&GameScreen::OnWaveStarted>(self));
        controller->add_WaveStarted(WaveHandler::Bind<&GameScreen::UpdatePowerUpsButton>(self));
        controller->add_WaveStarted(WaveHandler::Bind<&GameScreen::HideOverlayButtonOnLastWave>(self));
    }
    if (const Ref<LivesController> lives = GsExistingManager<LivesController>())
        lives->add_LivesChanged(Action::Bind<&GameScreen::OnLivesChanged>(self));
    // Called by hand because lives that changed while the handlers were off were not reported
    // here.
    OnLivesChanged();

    GsSetActive(hudRoot, true);
    GsSetActive(coverPanel, false);
    // An open popup comes back with the HUD, and one that was dismissed stays away.
    GsSetActive(enemyPopup, popupOpen);

    const Ref<LevelController> controller = Controller();
    // A negative wave means that no wave is known yet or that there is no controller; the
    // power-ups button then stays off without asking UpdatePowerUpsButton.
    const int32_t wave = IsSome(controller) ? controller->CurrentWave() : -1;
    if (wave < 0)
        GsSetActive(powerUpsButton, false);
    else
        UpdatePowerUpsButton(wave);

    const bool firstLevel = GsLevelIndex() == 0;
    // firstShow is set again by OnLeaveLevelButton, so the next level entered gets its entrance.
    // In the first level the overlay button is kept off on either path.
    if (!firstShow)
    {
        if (firstLevel)
            GsSetActive(overlayButton, false);
        return;
    }
    // While this is set, ShowNextWaveButton skips its own appear clip and enables the button's
    // collider at once.
    introPlaying = true;
    busy = true;
    overlayButtonShown = true;
    const Ref<String> appear = String::FromUtf8(ST::kGsAppearClip);
    float firstLength = 0.0f;
    if (hudItems)
    {
        for (int32_t i = 0; i < hudItems->GetLength(); ++i)
        {
            const Ref<GameObject> item = (*hudItems)[i];
            if (IsNone(item))
                continue;
            // The overlay button is one of the HUD items, so in the first level it has to be left
            // out here or its appear clip would activate it.
            if (firstLevel && VelmoEngine::Object::op_Equality(item.Get(), overlayButton.Get()))
                item->SetActive(false);
            else
                StartCoroutine(PlayClipDelayed(VelmoEngine::Random::Range(0.0f, kGsMaxItemDelay), item, appear, true));
        }
        // The first item's clip length stands for all of them when the end of the entrance is
        // worked out.
        if (hudItems->GetLength() > 0)
            firstLength = GsClipLength((*hudItems)[0], ST::kGsAppearClip);
    }
    StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::ClearBusy>(self)));
    // Allows for the longest random delay plus the clip: with a clip of 0.4 s the entrance counts
    // as over after 0.9 s, even if the items happened to start earlier.
    StartCoroutine(WaitThenInvoke(firstLength + kGsMaxItemDelay, Action::Bind<&GameScreen::ClearIntroPlaying>(self)));
    firstShow = false;
}

// The cover goes up as the root goes down. Wave and lives handlers are dropped too, so the texts
// stand still until ShowHud refreshes them.
void GameScreen::HideHud()
{
    if (GsInGameScene())
        DropPlayHandlers();
    GsSetActive(coverPanel, true);
    GsSetActive(hudRoot, false);
}

// Icon texture 0 marks the open overlay and texture 1 the closed one. The hint is offered on each
// opening until its notice calls MarkOverlayHintSeen.
void GameScreen::OpenOverlayView()
{
    ShowHud();
    GsShowTexture(overlayIconSprite, GsTextureAt(overlayIconTextures, 0));
    // Only the object is switched off. nextWaveButtonShown keeps its value, and CloseOverlayView
    // uses it to decide whether the button returns.
    GsSetActive(nextWaveButton, false);
    if (overlayHintSeen || IsNone(adviceManager))
        return;
    const Ref<String> section = GameManager::GeneralSection;
    adviceManager->ShowNotice(Language::GetText(String::FromUtf8(ST::kGsOverlayHintTitleKey), section),
                              Language::GetText(String::FromUtf8(ST::kGsOverlayHintBodyKey), section),
                              Action::Bind<&GameScreen::MarkOverlayHintSeen>(Ref<GameScreen>(this)));
}

// The field stops the hint for this session, and the saved value, flushed at once, stops it for
// later ones.
void GameScreen::MarkOverlayHintSeen()
{
    overlayHintSeen = true;
    VelmoEngine::PlayerPrefs::SetInt(String::FromUtf8(ST::kGsOverlayHintKey), 1);
    VelmoEngine::PlayerPrefs::Save();
}

void GameScreen::CloseOverlayView()
{
    HideHud();
    GsShowTexture(overlayIconSprite, GsTextureAt(overlayIconTextures, 1));
    if (nextWaveButtonShown)
        GsSetActive(nextWaveButton, true);
}

// ---- The Overlay button ---------------------------------------------------------------------------------------

void GameScreen::OnOverlayButton()
{
    // A tap during a show or hide is dropped, not queued.
    if (busy)
        return;
    if (const Ref<LevelController> controller = Controller(); IsSome(controller) && controller->IsLastWaveStarted())
        return;
    if (IsSome(overlayButton))
    {
        const VelmoEngine::Vector3 scale = overlayButton->get_transform()->get_localScale();
        // The scale differs from exactly 1 while the button pulses or settles. The press clip then
        // answers the tap even if the panel or a turning tile refuses it just below.
        if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f)
            GsPlayClip(overlayButton, ST::kGsPressClip);
    }
    if ((IsSome(panelController) && panelController->IsPanelShown()) || GsTileTurning())
        return;
    // Ends a close that is still waiting, so two taps cannot toggle the overlay twice. With a fade
    // of 0.5 s, a second tap after 0.3 s starts the wait again and the toggle comes 0.8 s after
    // the first tap.
    if (IsSome(overlayTimer) && overlayTimer->get_IsRunning())
        overlayTimer->Stop();
    const Ref<GameManager> game = GameManager::get_Instance();
    if (IsNone(game))
        return;
    if (game->IsOverlayOpen())
    {
        // Without a dimmer the countdown is given 0 seconds, so closing still goes through the
        // timer.
        const Ref<SceneDimmer> dimmer = GetSceneDimmer();
        const float closing = IsSome(dimmer) ? dimmer->GetUndimDuration() : 0.0f;
        if (IsSome(dimmer))
            dimmer->Undim();
        SettleOverlayButton();
        // The Overlay state ends only once the dimmer has faded back.
        if (IsSome(overlayTimer))
            overlayTimer->StartCountdown(closing, CountdownTimer::Callback::Bind<&GameManager::ToggleOverlay>(game));
        return;
    }
    // Opening takes effect at once, unlike closing: the pulse starts and the overlay state changes
    // in the same call.
    GrowOverlayButton();
    game->ToggleOverlay();
}

void GameScreen::GrowOverlayButton()
{
    if (overlayGrowArgs)
        Tween::Tweener::ValueTo(get_gameObject(), overlayGrowArgs);
}

void GameScreen::ShrinkOverlayButton()
{
    if (!overlayShrinkArgs)
        return;
    // SettleOverlayButton writes its own start scale and finish callback into this shared table.
    // Both are put back before every shrink, or the next pulse would start from the wrong scale
    // and not continue into growing.
    overlayShrinkArgs->Set(GsText(Tween::Params::kOrigin), Box(kGsPulseHigh));
    overlayShrinkArgs->Set(GsText(Tween::Params::kOnFinish), GsText(ST::kGsGrowOverlayButton));
    Tween::Tweener::ValueTo(get_gameObject(), overlayShrinkArgs);
}

void GameScreen::ScaleOverlayButton(float value)
{
    GsSetScale(overlayButton, value);
}

// Ends the pulse and eases the button back to normal size. It starts from the scale the button has
// now, so one caught at 1.15 glides from 1.15 to 1.0 instead of jumping to 1.3 first.
void GameScreen::SettleOverlayButton()
{
    // Stopped before anything else, even if there is no button to ease back, because a half left
    // running would start the next one when it finished.
    Tween::Tweener::StopByLabel(get_gameObject(), String::FromUtf8(ST::kGsOverlayPulseName));
    if (IsNone(overlayButton) || !overlayShrinkArgs)
        return;
    const float current = overlayButton->get_transform()->get_localScale().x;
    if (current == 1.0f)
        return;
    overlayShrinkArgs->Set(GsText(Tween::Params::kOrigin), Box(current));
    overlayShrinkArgs->Set(GsText(Tween::Params::kOnFinish), GsText(""));
    Tween::Tweener::ValueTo(get_gameObject(), overlayShrinkArgs);
}

// Finds the dimmer once and keeps it. A kept dimmer that has since been destroyed is dropped and
// searched for again. Null is a normal result that callers must check, and each failed search logs
// an error.
Ref<SceneDimmer> GameScreen::GetSceneDimmer()
{
    if (IsSome(sceneDimmer))
        return sceneDimmer;
    sceneDimmer = nullptr;
    const Ref<GameObject> holder = GameObject::Find(String::FromUtf8(ST::kGsDimmerObject));
    if (IsNone(holder))
    {
        Debug::LogError(GsText(ST::kGsNoDimmerObject));
        return nullptr;
    }
    sceneDimmer = holder->GetComponent<SceneDimmer>();
    if (IsNone(sceneDimmer))
    {
        sceneDimmer = nullptr;
        Debug::LogError(GsText(ST::kGsNoDimmerComponent));
    }
    return sceneDimmer;
}

// ---- Game events ----------------------------------------------------------------------------------------------

void GameScreen::OnLevelLeft()
{
    // The result is not needed; the call only fills the stored reference, so a later tap on the
    // overlay button need not search.
    GetSceneDimmer();
}

// A close still counting down would otherwise toggle the overlay after the level was quit.
void GameScreen::OnLevelQuit()
{
    if (IsSome(overlayTimer))
        overlayTimer->Stop();
}

// The overlay button and its frame leave while a power-up runs, and OnPowerUpFinished brings them
// back. overlayButtonShown keeps a second activation from playing the clip again.
void GameScreen::OnPowerUpActivated()
{
    if (!overlayButtonShown)
        return;
    overlayButtonShown = false;
    busy = true;
    GsPlayClip(overlayButton, ST::kGsDisappearClip);
    GsPlayClip(overlayButtonFrame, ST::kGsDisappearClip);
    StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::ClearBusy>(Ref<GameScreen>(this))));
}

void GameScreen::OnPowerUpFinished()
{
    const Ref<LevelController> controller = Controller();
    const int32_t wave = IsSome(controller) ? controller->CurrentWave() : -1;
    // On the last wave the button stays away: with 10 waves and current wave 9, 9 + 1 equals 10
    // and nothing reappears.
    if (wave + 1 == GsWaveCount())
        return;
    if (overlayButtonShown)
        return;
    overlayButtonShown = true;
    busy = true;
    GsPlayClip(overlayButton, ST::kGsAppearClip);
    GsPlayClip(overlayButtonFrame, ST::kGsAppearClip);
    StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::ClearBusy>(Ref<GameScreen>(this))));
}

// Runs on every wave start but acts only on the last. If a power-up has already taken the button
// away, the flag is false and no clip is played.
void GameScreen::HideOverlayButtonOnLastWave(int32_t wave)
{
    if (wave + 1 != GsWaveCount() || !overlayButtonShown)
        return;
    overlayButtonShown = false;
    busy = true;
    GsPlayClip(overlayButton, ST::kGsDisappearClip);
    StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::ClearBusy>(Ref<GameScreen>(this))));
}

void GameScreen::UpdatePowerUpsButton(int32_t wave)
{
    const int32_t level = GsLevelIndex();
    bool active = false;
    // The first two levels do not offer power-ups at all.
    if (level != 0 && level != 1)
    {
        // At wave 0 one unlocked kind is enough. From wave 1 on, the button also hides while the
        // overlay is open.
        const Ref<PowerUpManager> powerUps = GsExistingManager<PowerUpManager>();
        const bool unlocked = IsSome(powerUps) && powerUps->get_UnlockedKindCount() != 0;
        // The power-up manager has no always-show setting: the button follows the unlocked kinds.
        active = wave == 0 ? unlocked : unlocked && !GsOverlayOpen();
    }
    GsSetActive(powerUpsButton, active);
}

void GameScreen::OnWaveStarted(int32_t wave)
{
    if (IsNone(waveText))
        return;
    // Waves count from 0 but are shown from 1, so wave 0 of 10 gives 1 and 10 around the
    // separator. The wave is widened to 64 bits before adding, so the sum cannot overflow.
    const std::string text = std::to_string(static_cast<int64_t>(wave) + 1) + std::string(ST::kGsWaveSeparator) +
                             std::to_string(GsWaveCount());
    waveText->set_Text(String::FromUtf8(text));
}

void GameScreen::OnLivesChanged()
{
    const Ref<LivesController> controller = GsExistingManager<LivesController>();
    if (IsNone(controller))
        return;
    const int32_t lives = controller->get_Lives();
    // The pulse starts once, on reaching 3 or fewer. Going from 4 to 3 starts it, from 3 to 2
    // changes only the text, and going back to 4 clears the flag so that a later drop can start it
    // again.
    if (lives <= 3 && !livesWarningActive)
    {
        livesWarningActive = true;
        PulseLivesWarning();
    }
    else if (lives > 3)
        livesWarningActive = false;
    if (IsSome(livesText))
        livesText->set_Text(String::FromUtf8(std::to_string(lives)));
}

// ---- The low-lives pulse --------------------------------------------------------------------------------------

void GameScreen::StartLivesHalf(std::string_view onFinish)
{
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    const Ref<managed::Hashtable> table = New<managed::Hashtable>();
    table->Set(GsText(kOrigin), Box(kGsPulseLow));
    table->Set(GsText(kToward), Box(livesPulseScale));
    table->Set(GsText(kDuration), Box(livesPulseSeconds));
    table->Set(GsText(kOnStep), GsText(ST::kGsScaleLivesWarning));
    table->Set(GsText(kOnStepHost), self);
    table->Set(GsText(kOnFinish), GsText(onFinish));
    table->Set(GsText(kOnFinishHost), self);
    Tween::Tweener::ValueTo(get_gameObject(), table);
}

// Alternates with PulseLivesWarningAgain, each naming the other as its finish. Only this one
// checks livesWarningActive, so after the lives recover the loop runs on until it comes back here.
void GameScreen::PulseLivesWarning()
{
    if (livesWarningActive)
        StartLivesHalf(ST::kGsPulseLivesWarningAgain);
}

void GameScreen::PulseLivesWarningAgain()
{
    StartLivesHalf(ST::kGsPulseLivesWarning);
}

void GameScreen::ScaleLivesWarning(float value)
{
    if (IsSome(livesWarning))
        livesWarning->get_transform()->set_localScale(VelmoEngine::Vector3(value, value, value));
}

// ---- The next-wave button -------------------------------------------------------------------------------------

void GameScreen::ShowNextWaveButton()
{
    if (nextWaveButtonShown)
        return;
    nextWaveButtonShown = true;
    if (IsNone(nextWaveButton))
        return;
    if (!nextWaveButton->get_activeInHierarchy())
        nextWaveButton->SetActive(true);
    if (introPlaying)
    {
        GsSetOwnCollider(nextWaveButton, true);
        return;
    }
    // The button takes no taps until its appear clip has had its 0.6 s.
    GsSetOwnCollider(nextWaveButton, false);
    GsPlayClip(nextWaveButton, ST::kGsAppearClip);
    StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::EnableNextWaveCollider>(Ref<GameScreen>(this))));
}

// Leaves the object active and only plays it out with its collider off; HideNextWaveButtonNow
// switches the object off without a clip.
void GameScreen::HideNextWaveButton()
{
    if (!nextWaveButtonShown)
        return;
    nextWaveButtonShown = false;
    GsSetOwnCollider(nextWaveButton, false);
    GsPlayClip(nextWaveButton, ST::kGsDisappearClip);
}

void GameScreen::HideNextWaveButtonNow()
{
    if (!nextWaveButtonShown)
        return;
    nextWaveButtonShown = false;
    GsSetActive(nextWaveButton, false);
}

// ---- The new-enemy popup --------------------------------------------------------------------------------------

void GameScreen::ShowEnemyPopup(int32_t kind)
{
    // Stored first, because the icon, the card and a delayed ShowPendingEnemy all read the kind
    // from this field rather than receiving it.
    popupEnemyKind = kind;
    if (popupOpen)
    {
        // A newer kind replaces the one on screen once the old popup has gone.
        HideEnemyPopup();
        StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::ShowPendingEnemy>(Ref<GameScreen>(this))));
        return;
    }
    if (IsNone(enemyPopup))
        return;
    if (!enemyPopup->get_activeInHierarchy())
        enemyPopup->SetActive(true);
    ShowEnemyIcon();
    GsSetColliders(enemyPopup, false);
    StartCoroutine(PlayClipDelayed(0.0f, enemyPopup, String::FromUtf8(ST::kGsPopupShowClip), false));
    // popupOpen stays false until this wait is over, so Update does not start an idle clip over
    // the entrance.
    StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::OnEnemyPopupShown>(Ref<GameScreen>(this))));
}

void GameScreen::OnEnemyPopupShown()
{
    popupOpen = true;
    if (IsSome(popupTimer))
    {
        // A countdown left from an earlier popup is ended first, so this popup gets its full
        // popupShowSeconds.
        popupTimer->Stop();
        popupTimer->StartCountdown(popupShowSeconds,
                                   CountdownTimer::Callback::Bind<&GameScreen::HideEnemyPopup>(Ref<GameScreen>(this)));
    }
    GsSetColliders(enemyPopup, true);
}

void GameScreen::HideEnemyPopup()
{
    // Cleared before the clip starts, so Update stops managing the popup and cannot put the idle
    // clip over the hide clip.
    popupOpen = false;
    GsSetColliders(enemyPopup, false);
    if (IsSome(enemyPopup))
        StartCoroutine(PlayClipDelayed(0.0f, enemyPopup, String::FromUtf8(ST::kGsPopupHideClip), false));
}

// Takes the popup away and, if the kind has a card, opens it with the game paused. Tiles waiting
// to turn are turned first. OnEnemyDialogClosed then sets the game going again.
void GameScreen::OnEnemyPopupTapped()
{
    if (GsTileTurning())
        return;
    if (IsSome(popupTimer))
        popupTimer->Stop();
    if (const Ref<RotatingTileManager> tiles = GsExistingManager<RotatingTileManager>())
        tiles->RotateQueuedTiles();
    HideEnemyPopup();
    // Without a card to close, nothing would resume the game: the tap only puts the popup away.
    const Ref<EnemyCardRecord> card = EnemyRecord();
    if (!card || IsNone(adviceManager))
        return;
    adviceManager->ShowEnemyCard(card, Action::Bind<&GameScreen::OnEnemyDialogClosed>(Ref<GameScreen>(this)));
    if (const Ref<MenuManager> menu = MenuManager::get_Instance())
        menu->set_PopupShown(true);
    if (const Ref<GameManager> game = GameManager::get_Instance())
        game->Pause();
}

void GameScreen::OnEnemyDialogClosed()
{
    if (const Ref<EnemyManager> enemies = GsExistingManager<EnemyManager>())
        enemies->SaveSeenFlags();
    // The game continues only after the card has had time to disappear; without an advice manager
    // the wait is 0 seconds.
    const float hide = IsSome(adviceManager) ? adviceManager->GetHideDuration() : 0.0f;
    const Ref<GameManager> game = GameManager::get_Instance();
    if (IsNone(game))
        return;
    // Returns to the state the card interrupted: the overlay is opened again if it was open,
    // otherwise play resumes.
    if (game->IsOverlayOpen())
        StartCoroutine(WaitThenInvoke(hide, Action::Bind<&GameManager::OpenOverlay>(game)));
    else
        StartCoroutine(WaitThenInvoke(hide, Action::Bind<&GameManager::Resume>(game)));
}

// ---- The pause menu -------------------------------------------------------------------------------------------

void GameScreen::OpenPauseMenu()
{
    if (IsSome(overlayTimer) && overlayTimer->get_IsRunning())
        overlayTimer->Pause();
    ShowHud();
    if (IsSome(pauseBackdrop))
    {
        // A backdrop still closing from an earlier menu is opened again; otherwise only its colour
        // fades in.
        if (pauseBackdrop->IsClosing())
            pauseBackdrop->Open();
        else
            pauseBackdrop->FadeInColour();
    }
    GsSetScale(overlayButtonFrame, 1.0f);
    if (IsSome(popupTimer))
        popupTimer->Pause();
    if (IsSome(hudRoot))
    {
        const Ref<VelmoEngine::Transform> root = hudRoot->get_transform();
        for (int32_t i = 0; i < root->get_childCount(); ++i)
            root->GetChild(i)->get_gameObject()->SetActive(false);
    }
    // With popupOpen false, Update leaves the popup alone during the pause; otherwise its clips
    // would activate the popup again behind the menu. popupWasOpen remembers to restore it.
    if (popupOpen)
    {
        popupOpen = false;
        popupWasOpen = true;
    }
    if (const Ref<LevelController> controller = Controller(); IsSome(controller) && controller->IsBannerShowing())
        GsSetActive(pauseMarkerItem, true);
    GsSetActive(pauseHeader, true);
    const Ref<SoundManager> sound = GsExistingManager<SoundManager>();
    GsShowTexture(soundButtonSprite, IsSome(sound) && sound->get_IsSoundOn() ? soundOnTexture : soundOffTexture);
    GsSetActive(coverPanel, true);
    GsSetActive(powerUpsButton, false);
    if (pauseItems)
    {
        const Ref<String> appear = String::FromUtf8(ST::kGsAppearClip);
        for (int32_t i = 0; i < pauseItems->GetLength(); ++i)
            if (IsSome((*pauseItems)[i]))
                StartCoroutine(PlayClipDelayed(VelmoEngine::Random::Range(0.0f, kGsMaxItemDelay), (*pauseItems)[i],
                                               appear, true));
    }
}

// Plays the pause items out and leaves the rest to RestorePausedHud 0.6 s later. toMenu closes the
// backdrop fully, while a return to play only fades its colour.
void GameScreen::ClosePauseMenu(bool toMenu)
{
    if (IsSome(overlayTimer) && overlayTimer->get_IsPaused())
        overlayTimer->Resume();
    if (IsSome(popupTimer))
        popupTimer->Resume();
    // Refuses further taps on resume, catalog and overlay until RestorePausedHud clears it.
    busy = true;
    if (pauseItems)
    {
        const Ref<String> disappear = String::FromUtf8(ST::kGsDisappearClip);
        for (int32_t i = 0; i < pauseItems->GetLength(); ++i)
            if (IsSome((*pauseItems)[i]))
                StartCoroutine(PlayClipDelayed(0.0f, (*pauseItems)[i], disappear, false));
    }
    StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameScreen::RestorePausedHud>(Ref<GameScreen>(this))));
    if (IsSome(pauseBackdrop))
    {
        if (toMenu)
            pauseBackdrop->Close();
        else
            pauseBackdrop->FadeOutColour();
    }
}

// Undoes what OpenPauseMenu did to the root's children, then hides the whole HUD. The children
// keep their own active state under the inactive root, so the next ShowHud finds them ready.
void GameScreen::RestorePausedHud()
{
    busy = false;
    if (IsSome(hudRoot))
    {
        const Ref<VelmoEngine::Transform> root = hudRoot->get_transform();
        for (int32_t i = 0; i < root->get_childCount(); ++i)
        {
            const Ref<GameObject> child = root->GetChild(i)->get_gameObject();
            // Children are told apart by object name, so renaming one in the scene changes how it
            // is treated here.
            const std::string name = Utf8(child->get_name().Get());
            // The pause-only children go down with the menu, or the next show would bring them back.
            child->SetActive(name != ST::kGsPauseOnlyChildA && name != ST::kGsPauseOnlyChildB);
            // Checked after the line above, which has already switched this child on with the
            // others.
            if (name == ST::kGsConditionalChild && HidesConditionalChild())
                child->SetActive(false);
        }
    }
    // Once, also when the root has no children.
    if (popupWasOpen)
    {
        popupOpen = true;
        popupWasOpen = false;
    }
    GsSetActive(coverPanel, false);
    HideHud();
}

// True during the tutorial steps listed below and on the last wave. Without a panel controller
// only the wave decides.
bool GameScreen::HidesConditionalChild()
{
    if (IsSome(panelController))
    {
        const TutorialStep step = panelController->get_Step();
        if (step == TutorialStep::BuildTower || step == TutorialStep::UpgradeTower ||
            step == TutorialStep::ShowContent || step == TutorialStep::BuildSecondTower)
            return true;
    }
    const Ref<LevelController> controller = Controller();
    return IsSome(controller) && controller->IsLastWave();
}

void GameScreen::OnResumeButton()
{
    if (busy)
        return;
    ClosePauseMenu(false);
    const Ref<GameManager> game = GameManager::get_Instance();
    if (IsNone(game))
        return;
    // The same 0.6 s as the wait for RestorePausedHud, which ClosePauseMenu started just before,
    // so the game goes on when the menu has gone.
    if (game->IsOverlayOpen())
        StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameManager::OpenOverlay>(game)));
    else
        StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&GameManager::Resume>(game)));
}

void GameScreen::OnCatalogButton()
{
    if (busy)
        return;
    ClosePauseMenu(true);
    if (const Ref<MenuManager> menu = MenuManager::get_Instance())
        StartCoroutine(WaitThenInvoke(kGsShowSeconds, Action::Bind<&MenuManager::OpenCatalog>(menu)));
}

// Needs no closing animation: the HUD goes down at once. Setting firstShow makes the next level
// play its entrance again.
void GameScreen::OnLeaveLevelButton()
{
    if (IsSome(popupTimer))
        popupTimer->Stop();
    firstShow = true;
    HideHud();
    if (const Ref<GameManager> game = GameManager::get_Instance())
        game->ExitToMenu();
}

void GameScreen::OnSoundButton()
{
    if (IsSome(soundButtonSprite))
    {
        // The press clip belongs to the sprite's parent, so the button is animated as a whole.
        const Ref<VelmoEngine::Transform> parent = soundButtonSprite->get_transform()->get_parent();
        if (IsSome(parent))
            StartCoroutine(PlayClipDelayed(0.0f, parent->get_gameObject(), String::FromUtf8(ST::kGsPressClip), false));
    }
    const Ref<SoundManager> sound = GsExistingManager<SoundManager>();
    if (IsNone(sound))
        return;
    // The old state is read once and drives both the new setting and the icon: sound that was on
    // is turned off and the icon shows the off texture.
    const bool wasOn = sound->get_IsSoundOn();
    sound->set_IsSoundOn(!wasOn);
    GsShowTexture(soundButtonSprite, wasOn ? soundOffTexture : soundOnTexture);
}

// ---- Coroutines and their small actions ----------------------------------------------------------------------

Ref<managed::IEnumerator> GameScreen::WaitThenInvoke(float seconds, Ref<Action> action)
{
    co_yield WaitForSeconds::Create(seconds);
    if (action)
        action->Invoke();
}

// Activates the object and plays the clip after the delay. hideFirst keeps an item invisible
// during its random delay, as the HUD and pause entrances need. The object ends up active even
// when it has no such clip, and that holds for hide clips too.
Ref<managed::IEnumerator> GameScreen::PlayClipDelayed(float delay, Ref<GameObject> target, Ref<String> clip,
                                                      bool hideFirst)
{
    if (hideFirst && IsSome(target))
        target->SetActive(false);
    // A delay of 0 still yields once, so the clip starts after the caller has finished; only a
    // negative delay would go straight on.
    if (delay >= 0.0f)
        co_yield WaitForSeconds::Create(delay);
    // Checked again after the wait, during which the object may have been destroyed.
    if (IsNone(target))
        co_return;
    target->SetActive(true);
    const Ref<VelmoEngine::Animation> animation = GsAnimationOf(target);
    if (IsSome(animation) && clip && IsSome(animation->GetClip(clip)))
        animation->Play(clip, VelmoEngine::PlayMode::StopAll);
}

// These short methods exist as targets for Action::Bind, so that WaitThenInvoke can call them when
// a wait ends.
void GameScreen::ClearBusy() { busy = false; }
void GameScreen::ClearIntroPlaying() { introPlaying = false; }
void GameScreen::EnableNextWaveCollider() { GsSetOwnCollider(nextWaveButton, true); }
void GameScreen::EnablePopupColliders() { GsSetColliders(enemyPopup, true); }
// Reads the kind when the wait ends, so a kind that arrived in the meantime is the one shown.
void GameScreen::ShowPendingEnemy() { ShowEnemyPopup(popupEnemyKind); }

// Null without a catalogue or without a card for the kind; a tap on the popup then neither opens a
// card nor pauses the game.
Ref<EnemyCardRecord> GameScreen::EnemyRecord()
{
    return IsSome(enemyCatalog) ? enemyCatalog->FindEnemyCard(popupEnemyKind) : nullptr;
}

void GameScreen::ShowEnemyIcon()
{
    // A kind without a record leaves the icon as it was.
    const Ref<EnemyCatalogueRecord> record =
        IsSome(enemyCatalog) ? enemyCatalog->FindEnemyRecord(popupEnemyKind) : nullptr;
    if (record && IsSome(enemyPopupIcon))
        enemyPopupIcon->SetFrame(record->iconFrame);
}

} // namespace Game
