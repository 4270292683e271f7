/*
 * Runs one floating number through its show as a chain of tweens and a timer that call each
 * other's handlers by name. Show starts the fade-in, whose end calls StartHideTimer; the timer
 * calls FadeOut, whose end calls Hide. Init must run before the first Show, because Show and Hide
 * restore the pose and parent saved there. The showing flag decides whether a new change starts a
 * fresh show or is added to the number on screen.
 */
#include "Game/Combat/Lives/LivesChangePopup.h"

#include "Game/Combat/CombatStrings.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Parse.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace LpStr = CombatStrings;

namespace {

void PopupRendererAlpha(const managed::Ref<VelmoEngine::GameObject>& object, float alpha)
{
    const managed::Ref<VelmoEngine::Renderer> renderer =
        IsSome(object) ? managed::As<VelmoEngine::Renderer>(object->get_renderer()) : nullptr;
    const managed::Ref<VelmoEngine::Material> material = renderer ? renderer->get_material() : nullptr;
    if (!material)
        return;
    // The colour is read first so that only its alpha changes and the tint stays.
    VelmoEngine::Color color = material->get_color();
    color.a = alpha;
    material->set_color(color);
}

// "+3", "-2", "0".
std::string PopupNumberText(int32_t value, bool gain)
{
    // std::to_string writes the minus itself, so only a gain needs a sign added.
    return (gain ? std::string(LpStr::kLivesPlusSign) : std::string()) + std::to_string(value);
}

// Steps and the finish are looked up by name on the target's own object, so the strings passed in
// must match methods of this class. Delay and easing are written only when they differ from the
// tween's own defaults, and a null finish ends the chain.
void PopupValueTween(const managed::Ref<VelmoEngine::GameObject>& target, float from, float to, float time,
                     float delay, bool linear, const char* step, const char* finish)
{
    using namespace Tween::Params;
    const managed::Ref<managed::Object> host(target);
    const managed::Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, time);
    if (delay > 0.0f)
        Tween::Table::Write(table, kStartDelay, delay);
    if (linear)
        Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::Linear);
    Tween::Table::Set(table, kOnStep, Tween::Table::Key(step));
    Tween::Table::Set(table, kOnStepHost, host);
    if (finish)
    {
        Tween::Table::Set(table, kOnFinish, Tween::Table::Key(finish));
        Tween::Table::Set(table, kOnFinishHost, host);
    }
    Tween::Tweener::ValueTo(target, table);
}

} // namespace

void LivesChangePopup::Awake()
{
    if (IsSome(textObject))
        text = textObject->GetComponent<MeshTextSprite>();
    timer = GetComponent<CountdownTimer>();
    if (IsNone(timer))
        timer = get_gameObject()->AddComponent<CountdownTimer>();
}

// The position is saved relative to the parent but the rotation in world space, and Show restores
// each in the same way.
void LivesChangePopup::Init()
{
    const managed::Ref<VelmoEngine::Transform> self = get_transform();
    savedLocalPosition = self->get_localPosition();
    self->set_localScale(VelmoEngine::Vector3(1.0f, 1.0f, 1.0f));
    savedParent = self->get_parent();
    savedRotation = self->get_rotation();
    get_gameObject()->SetActive(false);
}

managed::Ref<managed::String> LivesChangePopup::get_Text() const
{
    const managed::Ref<managed::String> shown = IsSome(text) ? text->get_Text() : nullptr;
    // Never answers null, so Show can convert the result without a test.
    return shown ? shown : managed::String::FromUtf8("");
}

void LivesChangePopup::Show(int32_t delta)
{
    if (!showing)
    {
        // A popup reused while it fades: its fade-out and hold would end the new show early.
        Tween::Tweener::Stop(get_gameObject());
        if (IsSome(timer))
            timer->Stop();
        if (IsSome(text))
            text->set_Text(managed::String::FromUtf8(PopupNumberText(delta, delta > 0)));
        showing = true;
        const managed::Ref<VelmoEngine::Transform> self = get_transform();
        self->set_rotation(savedRotation);
        self->set_localPosition(savedLocalPosition);
        // Detached, the popup no longer moves with its former parent during the rise; Hide
        // attaches it again.
        self->set_parent(nullptr);
        VelmoEngine::Vector3 goal = self->get_position();
        // The rise follows the popup's world scale: with riseHeight 0.4, a scale of 1 lifts it by
        // 0.4 units and a scale of 2 by 0.8.
        goal.y += riseHeight * self->get_lossyScale().y;
        SetAlpha(0.0f);
        // The end of the fade-in starts the hold, so with the default times the hold begins 0.5 s
        // into the show, while the rise of 2.1 s is still running.
        PopupValueTween(get_gameObject(), 0.0f, 1.0f, fadeInTime, 0.0f, true, LpStr::kLivesSetAlpha,
                        LpStr::kLivesStartHideTimer);
        using namespace Tween::Params;
        const managed::Ref<managed::Hashtable> move = managed::New<managed::Hashtable>();
        Tween::Table::Write(move, kPlace, goal);
        Tween::Table::Write(move, kDuration, riseTime);
        Tween::Table::Write(move, kEasing, Tween::Tweener::EaseType::Linear);
        Tween::Tweener::MoveTo(get_gameObject(), move);
        return;
    }
    const managed::Ref<managed::String> shownText = get_Text();
    const std::string shown = shownText->ToUtf8();
    const bool shownGain = shown.find(LpStr::kLivesPlusSign) != std::string::npos;
    const bool shownLoss = shown.find(LpStr::kLivesMinusSign) != std::string::npos;
    // A gain and a loss are never merged into one number.
    if ((shownGain && delta < 0) || (shownLoss && delta > 0))
        return;
    // The sum is taken from the text itself, as no separate total is kept: "+3" parses to 3, a
    // delta of 2 makes 5, and "+5" is shown. In the same way "-2" and -1 give "-3".
    int32_t value = 0;
    managed::TryParseInt32(shownText, value);
    if (IsSome(text))
        text->set_Text(managed::String::FromUtf8(PopupNumberText(value + delta, delta > 0)));
    // Restarting the hold gives the merged number its full time on screen, counted from the latest
    // change.
    StartHideTimer();
    PulseUp();
}

void LivesChangePopup::PulseUp()
{
    PopupValueTween(get_gameObject(), 1.0f, pulsePeak, pulseTime, 0.0f, false, LpStr::kLivesSetPulseScale,
                    LpStr::kLivesPulseDown);
}

void LivesChangePopup::PulseDown()
{
    PopupValueTween(get_gameObject(), pulsePeak, 1.0f, pulseTime, 0.0f, false, LpStr::kLivesSetPulseScale,
                    nullptr);
}

// Scales the text object alone; the background keeps its size during a pulse.
void LivesChangePopup::SetPulseScale(float value)
{
    if (IsSome(textObject))
        textObject->get_transform()->set_localScale(VelmoEngine::Vector3(value, value, value));
}

void LivesChangePopup::SetAlpha(float alpha)
{
    PopupRendererAlpha(background, alpha);
    PopupRendererAlpha(textObject, alpha);
}

void LivesChangePopup::StartHideTimer()
{
    if (IsNone(timer))
        return;
    // The old countdown is stopped first, so a hold that is already running cannot fade the popup
    // early.
    timer->Stop();
    timer->StartCountdown(holdTime,
                          CountdownTimer::Callback::Bind<&LivesChangePopup::FadeOut>(managed::Ref<LivesChangePopup>(this)));
}

void LivesChangePopup::FadeOut()
{
    // Cleared before the delay and the fade, not after them: from here on a new change starts a
    // fresh show instead of being added to a number that is about to vanish. With the defaults the
    // fade itself begins 1 s later and takes 0.6 s.
    showing = false;
    PopupValueTween(get_gameObject(), 1.0f, 0.0f, fadeOutTime, fadeOutDelay, false, LpStr::kLivesSetAlpha,
                    LpStr::kLivesHide);
}

void LivesChangePopup::Hide()
{
    get_transform()->set_parent(savedParent);
    get_gameObject()->SetActive(false);
}

} // namespace Game
