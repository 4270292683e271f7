/*
 * Keeps the life count of the defended target and drives its reactions. A change goes through
 * AddLives to SetLives, which raises LivesChanged, and then to ShowChange, which feeds a pooled
 * popup and pulses the target. Update turns the player's pointer into a ray and a hit into a tap
 * reaction, as long as levelRunning and idle are set and tapReacting is not. Level events from the
 * game manager and the effect controller's finish event reset those flags. Start must have built
 * the popup pool before a change can show a number.
 */
#include "Game/Combat/Lives/LivesController.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Collections.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace LcStr = CombatStrings;

namespace {

// The tap ray's reach.
constexpr float kLivesTapRayLength = 100.0f;
// Setup's wait before the idle show.
constexpr float kLivesSetupDelay = 0.5f;
// The number of change popups.
constexpr int32_t kLivesPopupCount = 2;
// Outside a level every finished effect brings a voice line; in one, about half of them.
constexpr float kLivesVoiceChance = 0.5f;

managed::Ref<managed::String> LivesText(std::string_view text)
{
    return managed::String::FromUtf8(std::string(text));
}

// Start asks this once and keeps the answer in touchInput; an id outside these four makes Update
// read the mouse.
bool LivesTouchPlatform(int32_t platform)
{
    return platform == 11 || platform == 22 || platform == 8 || platform == 21;
}

// A value tween on target from `from` to `to` over time, calling step on host each frame and finish at the end.
void LivesValueTween(const managed::Ref<VelmoEngine::GameObject>& target, float from, float to, float time,
                     const char* step, const char* finish)
{
    using namespace Tween::Params;
    const managed::Ref<managed::Object> host(target);
    const managed::Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, time);
    Tween::Table::Set(table, kOnStep, Tween::Table::Key(step));
    Tween::Table::Set(table, kOnStepHost, host);
    // A null finish leaves the tween without a follow-up, which is how PulseDown ends the pulse.
    if (finish)
    {
        Tween::Table::Set(table, kOnFinish, Tween::Table::Key(finish));
        Tween::Table::Set(table, kOnFinishHost, host);
    }
    Tween::Tweener::ValueTo(target, table);
}

} // namespace

void LivesController::Awake()
{
    if (IsNone(audioSource))
        audioSource = GetComponent<VelmoEngine::AudioSource>();
    tapClipBag = managed::New<RandomIndexBag>();
}

void LivesController::Start()
{
    if (!tapClipBag)
        tapClipBag = managed::New<RandomIndexBag>();
    // The bag is sized to the clip array, with 0 when there is none, so its draws can serve as
    // indexes into tapClips.
    tapClipBag->Init(tapClips ? tapClips->GetLength() : 0);
    if (IsSome(popupPrefab))
    {
        popupPool = managed::New<Pool>(popupPrefab, kLivesPopupCount);
        if (const managed::Ref<Pool::ObjectArray>& objects = popupPool->get_Objects())
            for (int32_t i = 0; i < objects->GetLength(); ++i)
                if (const managed::Ref<LivesChangePopup> popup =
                        IsSome((*objects)[i]) ? (*objects)[i]->GetComponent<LivesChangePopup>() : nullptr)
                    popup->Init();
    }
    touchInput = LivesTouchPlatform(VelmoEngine::Application::get_platform());
}

void LivesController::OnEnable()
{
    const managed::Ref<LivesController> self(this);
    if (const managed::Ref<GameManager> game = GameManager::get_Instance())
    {
        game->add_LevelBegun(Handler::Bind<&LivesController::OnLevelBegun>(self));
        game->add_LevelCompleted(Handler::Bind<&LivesController::OnLevelCompleted>(self));
        game->add_LevelQuit(Handler::Bind<&LivesController::OnLevelQuit>(self));
    }
    // Covers a controller that is enabled again after OnDisable dropped the subscription. If the
    // effect controller is not known yet, StartIdle subscribes later.
    if (IsSome(effectController))
        ListenToEffects();
}

// The three removals must mirror the additions in OnEnable; a handler left behind would keep a
// disabled controller reacting to level events.
void LivesController::OnDisable()
{
    Singleton<LivesController>::OnDisable();
    const managed::Ref<LivesController> self(this);
    if (GameManager::get_Exists())
        if (const managed::Ref<GameManager> game = GameManager::get_Instance())
        {
            game->remove_LevelBegun(Handler::Bind<&LivesController::OnLevelBegun>(self));
            game->remove_LevelCompleted(Handler::Bind<&LivesController::OnLevelCompleted>(self));
            game->remove_LevelQuit(Handler::Bind<&LivesController::OnLevelQuit>(self));
        }
    StopListeningToEffects();
}

void LivesController::SetLives(int32_t value)
{
    if (value == lives)
        return;
    // Stored before the event is raised, so listeners that read the lives see the new value.
    lives = value;
    LivesChanged.Raise();
}

// With 3 lives and a delta of -1 the count becomes 2, LivesChanged is raised, and then "-1" floats
// up with a pulse. A delta of 0 raises no event and shows no number, but it still ends a tap
// reaction and, with showChange, pulses the target.
void LivesController::AddLives(int32_t delta, bool showChange)
{
    EndTapReaction();
    // Update takes no taps from here until an effect finishes, StartIdle runs or a level event
    // sets idle again.
    idle = false;
    SetLives(lives + delta);
    if (showChange)
        ShowChange(delta);
}

void LivesController::ShowChange(int32_t delta)
{
    if (delta != 0 && popupPool)
    {
        // A popup that is still showing is kept, so that its Show can add the change to its
        // number. One that has begun to fade reports not showing, and the next from the pool takes
        // over while the old one finishes.
        if (!currentPopup || !currentPopup->get_IsShowing())
        {
            const managed::Ref<VelmoEngine::GameObject> next = popupPool->GetNext();
            if (IsSome(next))
            {
                // Init and Hide leave a popup inactive, so it is switched on before Show starts
                // its tweens and timer.
                next->SetActive(true);
                currentPopup = next->GetComponent<LivesChangePopup>();
            }
        }
        if (currentPopup)
            currentPopup->Show(delta);
    }
    else if (delta != 0)
        Debug::LogWarning(std::string(LcStr::kLivesNoPopupPrefab));
    PulseUp();
}

void LivesController::PulseUp()
{
    // The tween runs on the controller's own object, where the handlers are found by name, while
    // SetPulseScale applies the value to pulseTarget. With the defaults the target grows from 1 to
    // 1.2 in 0.15 s and shrinks back in another 0.15 s.
    LivesValueTween(get_gameObject(), 1.0f, pulsePeak, pulseTime, LcStr::kLivesSetPulseScale, LcStr::kLivesPulseDown);
}

void LivesController::PulseDown()
{
    LivesValueTween(get_gameObject(), pulsePeak, 1.0f, pulseTime, LcStr::kLivesSetPulseScale, nullptr);
}

void LivesController::SetPulseScale(float value)
{
    if (IsSome(pulseTarget))
        pulseTarget->get_transform()->set_localScale(VelmoEngine::Vector3(value, value, value));
}

void LivesController::PlayHurtReaction(int32_t reaction)
{
    if (IsNone(effectController))
        effectController = GetComponent<EffectController>();
    if (IsSome(effectController))
    {
        const managed::Ref<managed::String> name =
            managed::String::FromUtf8(std::string(GameStrings::kLivesHurtEffectPrefix) + std::to_string(reaction));
        // Leaves before any flag changes, so a repeated hit of the same kind neither restarts the
        // effect nor ends anything.
        if (effectController->IsPlaying(name))
            return;
        // Both stops come before Play; after it they could cut off the hurt effect just started.
        EndTapReaction();
        effectController->StopCurrent();
        // A stopped clip keeps its name: without restart the same hurt would not play again.
        effectController->Play(name, true);
    }
    idle = false;
}

// Plays the effect without setting tapReacting, so EndTapReaction does not treat it as a player's
// tap; idle is cleared to hold off real taps meanwhile.
void LivesController::PlayTapReaction()
{
    EndTapReaction();
    idle = false;
    if (IsNone(effectController))
        effectController = GetComponent<EffectController>();
    if (IsSome(effectController))
        effectController->Play(LivesText(LcStr::kLivesTapEffect));
}

void LivesController::Setup()
{
    effectController = GetComponent<EffectController>();
    audioSource = GetComponent<VelmoEngine::AudioSource>();
    timer = GetComponent<CountdownTimer>();
    if (IsNone(timer))
        timer = get_gameObject()->AddComponent<CountdownTimer>();
    // StartIdle is reached through the timer, so the idle show and its voice line begin only after
    // the delay.
    timer->StartCountdown(kLivesSetupDelay,
                          CountdownTimer::Callback::Bind<&LivesController::StartIdle>(managed::Ref<LivesController>(this)));
}

void LivesController::StartIdle()
{
    if (IsNone(effectController))
        effectController = GetComponent<EffectController>();
    if (IsNone(audioSource))
        audioSource = GetComponent<VelmoEngine::AudioSource>();
    idle = true;
    if (IsSome(effectController))
    {
        // Subscribed before Play, so the end of this first idle effect already reaches
        // OnEffectFinished.
        ListenToEffects();
        effectController->Play(LivesText(LcStr::kLivesIdleEffect));
    }
    PlayIdleVoice();
}

void LivesController::PlayIdleVoice()
{
    const int32_t count = idleVoiceClips ? idleVoiceClips->GetLength() : 0;
    if (count == 0)
        return;
    // The upper bound is exclusive for integers: with 3 clips the pick is 0, 1 or 2, always a
    // valid index.
    const int32_t pick = VelmoEngine::Random::Range(0, count);
    if (const managed::Ref<SoundManager> sound = SoundManager::get_Instance())
        sound->PlayClip(audioSource, (*idleVoiceClips)[pick], false);
}

// Returns the target to its idle effect first; the checks after that decide only whether a voice
// line follows. None is played while the game is paused or after a win.
void LivesController::OnEffectFinished()
{
    if (tapReacting)
    {
        tapReacting = false;
        // Update returns early during a tap reaction and cannot see the release, so pressed is
        // cleared here.
        pressed = false;
    }
    idle = true;
    // Restart is asked for because the effect that just ended may have been the idle one itself.
    if (IsSome(effectController))
        effectController->Play(LivesText(LcStr::kLivesIdleEffect), true);
    if (GameManager::get_Exists())
        if (const managed::Ref<GameManager> game = GameManager::get_Instance(); game && game->IsPaused())
            return;
    if (levelWon)
        return;
    // In a running level a roll of 0.3 stays silent and 0.8 speaks; outside a level no roll is
    // made.
    if (levelRunning && VelmoEngine::Random::get_value() <= kLivesVoiceChance)
        return;
    PlayIdleVoice();
}

// Resets the flags only; an effect that is playing goes on.
void LivesController::ResetTapState()
{
    tapReacting = false;
    pressed = false;
    idle = true;
}

void LivesController::OnLevelBegun()
{
    levelRunning = true;
    levelWon = false;
    ResetTapState();
}

void LivesController::OnLevelCompleted()
{
    // levelRunning stays set, so the target can still be tapped after a win until the level is
    // quit, while levelWon mutes the idle voice.
    levelWon = true;
    ResetTapState();
}

void LivesController::OnLevelQuit()
{
    levelRunning = false;
    levelWon = false;
    ResetTapState();
}

void LivesController::Update()
{
    if (!levelRunning || !idle || tapReacting)
        return;
    if (GameManager::get_Exists())
        if (const managed::Ref<GameManager> game = GameManager::get_Instance();
            game && (game->IsPaused() || game->IsFrozen()))
            return;
    if (RotatingTileManager::get_IsAvailable())
        if (const managed::Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
            tiles && tiles->IsAnyTileTurning())
            return;
    using VelmoEngine::Input;
    if (touchInput)
    {
        // Exactly one finger counts. A touch that misses leaves pressed unset, so it is tested
        // again each frame and may slide onto the target. The mouse branch tests only the frame in
        // which the button goes down.
        if (!pressed && Input::get_touchCount() == 1)
        {
            const VelmoEngine::Vector2 at = Input::GetTouch(0).get_position();
            HandlePointer(at.x, at.y);
            return;
        }
        if (pressed && Input::get_touchCount() == 0)
            pressed = false;
        return;
    }
    const managed::Ref<managed::String> button = LivesText(LcStr::kLivesMouseKey);
    if (!pressed && Input::GetKeyDown(button))
    {
        const VelmoEngine::Vector3 at = Input::get_mousePosition();
        HandlePointer(at.x, at.y);
        return;
    }
    if (pressed && Input::GetKeyUp(button))
        pressed = false;
}

void LivesController::HandlePointer(float x, float y)
{
    const managed::Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (IsNone(camera))
        return;
    // The same screen point on the near and the far plane gives the start and direction of the
    // ray, which works for perspective and orthographic cameras alike.
    const VelmoEngine::Vector3 nearPoint =
        camera->ScreenToWorldPoint(VelmoEngine::Vector3(x, y, camera->get_nearClipPlane()));
    const VelmoEngine::Vector3 farPoint =
        camera->ScreenToWorldPoint(VelmoEngine::Vector3(x, y, camera->get_farClipPlane()));
    // What was hit is not examined, so tapLayerMask alone decides what counts as the target. Its
    // default of -1 has every bit set and lets all layers through.
    const managed::Ref<managed::Array<VelmoEngine::RaycastHit>> hits = VelmoEngine::Physics::RaycastAll(
        nearPoint, VelmoEngine::Vector3::op_Subtraction(farPoint, nearPoint), kLivesTapRayLength, tapLayerMask);
    if (hits && hits->GetLength() > 0)
        OnTargetTapped();
}

bool LivesController::OnTargetTapped()
{
    if (tapReacting)
        return true;
    // Set before the effect starts, so further taps are swallowed until OnEffectFinished,
    // EndTapReaction or a level event clears it.
    tapReacting = true;
    if (IsNone(effectController))
        effectController = GetComponent<EffectController>();
    if (IsSome(effectController))
        effectController->Play(LivesText(LcStr::kLivesTapEffect));
    if (const managed::Ref<SoundManager> sound = SoundManager::get_Instance())
    {
        const int32_t pick = tapClipBag ? tapClipBag->Next() : -1;
        if (IsSome(audioSource))
        {
            // Silences whatever the source is playing, such as an idle voice line, so the tap
            // sound does not overlap it.
            sound->StopSource(audioSource);
            // The pick is -1 without a bag, and the clip array may be absent, so the index is
            // checked at both ends.
            if (pick >= 0 && tapClips && pick < tapClips->GetLength())
                sound->PlayOneShot(audioSource, (*tapClips)[pick]);
        }
    }
    pressed = true;
    return true;
}

managed::Ref<VelmoEngine::Transform> LivesController::get_GoalTransform()
{
    return IsSome(pulseTarget) ? pulseTarget->get_transform() : get_transform();
}

void LivesController::EndTapReaction()
{
    // Without a tap reaction the animation is left alone, so a change of lives does not cut off an
    // idle or hurt effect. The pressed flag is not touched here.
    if (!tapReacting)
        return;
    tapReacting = false;
    if (const managed::Ref<VelmoEngine::Animation> animation = GetComponent<VelmoEngine::Animation>())
        animation->Stop();
}

void LivesController::ListenToEffects()
{
    // StartIdle runs on every visit of the level menu: one subscription only.
    if (effectHandled || IsNone(effectController))
        return;
    effectController->add_ClipFinished(Handler::Bind<&LivesController::OnEffectFinished>(managed::Ref<LivesController>(this)));
    effectHandled = true;
}

void LivesController::StopListeningToEffects()
{
    if (!effectHandled)
        return;
    if (effectController)
        effectController->remove_ClipFinished(
            Handler::Bind<&LivesController::OnEffectFinished>(managed::Ref<LivesController>(this)));
    // Cleared even when there is no controller to unsubscribe from, so that a later
    // ListenToEffects can subscribe again.
    effectHandled = false;
}

} // namespace Game
