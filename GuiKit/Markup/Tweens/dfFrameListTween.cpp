/*
 * Writes the texts of a clip one after another into a member of some object, paced by real time.
 * Play checks the target, binds a handle to it and starts the coroutine Run, which turns elapsed
 * time into a frame index and writes through SetFrame when the index changes. The methods share
 * isRunning, isPaused and boundTarget; SetFrame writes nothing while no handle is bound. Clip,
 * length and repeat mode are read again at each step, but direction only when a run begins and
 * target only in Play.
 */
#include "GuiKit/Markup/Tweens/dfFrameListTween.h"

#include <algorithm>
#include <string>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Reflection.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

namespace FrameListDetail {

// The names of the transform and its parents, root first.
std::string PathOf(VelmoEngine::Transform& transform)
{
    std::string path = transform.get_name()->ToUtf8();
    for (managed::Ref<VelmoEngine::Transform> parent = transform.get_parent(); parent; parent = parent->get_parent())
        path = parent->get_name()->ToUtf8() + std::string(KitTexts::kFrameListPathSeparator) + path;
    return path;
}

const char* KindName(managed::MemberKind kind)
{
    switch (kind)
    {
    case managed::MemberKind::Field: return "Field";
    case managed::MemberKind::Property: return "Property";
    case managed::MemberKind::Method: return "Method";
    case managed::MemberKind::Event: return "Event";
    }
    // Reached by a kind outside the four cases, so the error text in SetMemberValue still has a
    // word for it.
    return "Unknown";
}

} // namespace FrameListDetail

dfFrameListTween::dfFrameListTween() : tweenName(managed::String::FromUtf8("")), target(managed::New<dfMemberRef>()) {}

void dfFrameListTween::set_Length(float value) { length = std::max(value, 0.03f); }

void dfFrameListTween::set_Direction(dfPlayDirection value)
{
    // Run reads the direction only once, at its beginning, so a playing tween has to be restarted
    // to turn round. The restart goes through Stop, raises Stopped and begins a new pass.
    direction = value;
    if (get_IsPlaying())
        Play();
}

void dfFrameListTween::set_IsPaused(bool value)
{
    // Keeps Paused and Resumed from being raised without a change. An idle tween counts as not
    // paused, so assigning true gets as far as Pause, which ignores it.
    if (value == get_IsPaused())
        return;
    if (value)
        Pause();
    else
        Resume();
}

// The field, not the setter: a playing tween restarts once, in Play.
void dfFrameListTween::PlayForward()
{
    direction = dfPlayDirection::Forward;
    Play();
}

void dfFrameListTween::PlayReverse()
{
    direction = dfPlayDirection::Reverse;
    Play();
}

void dfFrameListTween::Pause()
{
    if (!isRunning)
        return;
    isPaused = true;
    Notify(Paused, KitTexts::kAnimationPaused);
}

void dfFrameListTween::Resume()
{
    if (!isRunning || !isPaused)
        return;
    isPaused = false;
    Notify(Resumed, KitTexts::kAnimationResumed);
}

void dfFrameListTween::Start()
{
    if (autoRun && !get_IsPlaying() && !wasAutoStarted)
    {
        // Set before Play, so a Play that returns early or throws still uses up the automatic
        // start.
        wasAutoStarted = true;
        Play();
    }
}

void dfFrameListTween::Play()
{
    // Ends the old coroutine first; otherwise two runs would write to the same member. This
    // happens before the checks below, so calling Play on a disabled tween still stops it.
    if (get_IsPlaying())
        Stop();
    if (!get_enabled())
        return;
    managed::Ref<VelmoEngine::GameObject> host = get_gameObject();
    if (!host->get_activeSelf() || !host->get_activeInHierarchy())
        return;
    // The target is checked after the enabled and active tests, so a disabled or inactive tween
    // with a bad target returns quietly instead of raising.
    if (!target)
        managed::Throw(managed::New<managed::NullReferenceException>(std::string(KitTexts::kFrameListNoTarget)));
    if (!target->get_IsValid())
    {
        managed::Ref<managed::String> text = target->ToString();
        managed::Throw(managed::New<managed::InvalidOperationException>(
            std::string(KitTexts::kFrameListInvalidTarget) + FrameListDetail::PathOf(*get_transform()) +
            std::string(KitTexts::kFrameListTargetSeparator) + (text ? text->ToUtf8() : std::string())));
    }
    // Has to come before Run starts, because Run writes its first frame through this handle.
    boundTarget = target->GetHandle();
    StartCoroutine(Run());
}

void dfFrameListTween::Stop()
{
    if (!isRunning)
        return;
    // Must run while boundTarget is still set, since SetFrame writes through it. The jump goes to
    // the end of the list whatever the direction, so a reversed run also lands on the last
    // element.
    if (JumpToLastOnStop)
        if (managed::Ref<dfFrameClip::FrameList> frames = Frames())
            SetFrame(std::max(frames->GetCount() - 1, 0));
    // A stopped coroutine does not get to its own ending, so the flags have to be cleared here.
    StopAllCoroutines();
    isRunning = false;
    isPaused = false;
    Notify(Stopped, KitTexts::kAnimationStopped);
    boundTarget.Reset();
}

void dfFrameListTween::Reset()
{
    // Frame 0 goes back also on an idle tween.
    managed::Ref<dfFrameClip::FrameList> frames = Frames();
    // An idle tween may have no bound handle, so this write looks the member up by owner and name
    // instead of calling SetFrame.
    if (target && target->get_IsValid() && frames && frames->GetCount() > 0)
        SetMemberValue(managed::Ref<managed::Object>(target->Owner), target->MemberName,
                       managed::Ref<managed::Object>((*frames)[0]));
    // WasReset is raised only if a run was really cut short.
    if (!isRunning)
        return;
    StopAllCoroutines();
    isRunning = false;
    isPaused = false;
    Notify(WasReset, KitTexts::kAnimationReset);
    boundTarget.Reset();
}

void dfFrameListTween::SetFrame(int32_t index)
{
    managed::Ref<dfFrameClip::FrameList> frames = Frames();
    if (!frames || frames->GetCount() == 0)
        return;
    // With four frames, 9 becomes 3 and -1 becomes 0. The empty list has to be turned away first:
    // std::clamp is undefined when the upper bound, here -1, is below the lower.
    index = std::clamp(index, 0, frames->GetCount() - 1);
    if (boundTarget)
        boundTarget->SetValue(managed::Ref<managed::Object>((*frames)[index]));
}

void dfFrameListTween::SetMemberValue(managed::Ref<managed::Object> component, managed::Ref<managed::String> memberName,
                                      managed::Ref<managed::Object> value)
{
    if (!component)
        managed::Throw(managed::New<managed::NullReferenceException>(std::string(KitTexts::kSetMemberNullComponent)));
    const std::string name = memberName ? memberName->ToUtf8() : std::string();
    managed::MemberInfo member;
    if (!managed::GetFirstMember(component->GetClass(), name,
                                 managed::kBindingInstance | managed::kBindingPublic | managed::kBindingNonPublic,
                                 &member))
        managed::Throw(
            managed::New<managed::IndexOutOfRangeException>(std::string(KitTexts::kSetMemberUnknown) + name));
    if (member.kind == managed::MemberKind::Field)
    {
        // The boxed value is converted to the field's own type before it is stored.
        const managed::Value stored = managed::UnboxValue(value, member.field->GetTypeClass());
        member.field->SetValue(component.Get(), stored);
        return;
    }
    if (member.kind == managed::MemberKind::Property)
    {
        // A property without a setter is passed over silently, whereas a method or event raises
        // below.
        if (const managed::Method* setter = member.property->GetSetter())
        {
            const managed::Value args[] = {managed::UnboxValue(value, managed::GetPropertyClass(*member.property))};
            setter->InvokeOrRaise(component.Get(), args);
        }
        return;
    }
    managed::Throw(managed::New<managed::InvalidOperationException>(std::string(KitTexts::kSetMemberWrongKind) +
                                                                    FrameListDetail::KindName(member.kind)));
}

managed::Ref<dfFrameClip::FrameList> dfFrameListTween::Frames()
{
    return clip ? clip->get_Frames() : managed::Ref<dfFrameClip::FrameList>();
}

managed::Ref<managed::IEnumerator> dfFrameListTween::Run()
{
    managed::Ref<dfFrameClip::FrameList> frames = Frames();
    // An empty or absent list ends the run before isRunning is set: neither Started nor Completed
    // is raised.
    if (!frames || frames->GetCount() == 0)
        co_return;
    isRunning = true;
    isPaused = false;
    Notify(Started, KitTexts::kAnimationStarted);
    float passStart = VelmoEngine::Time::get_realtimeSinceStartup();
    int32_t step = direction == dfPlayDirection::Forward ? 1 : -1;
    // Forward begins at 0, reverse at the last index, 4 for five frames. The value is kept so that
    // the loop does not write the same frame again.
    int32_t lastIndex = step == 1 ? 0 : frames->GetCount() - 1;
    SetFrame(lastIndex);
    co_yield nullptr;
    for (;;)
    {
        // The yield in this branch is essential, since without it the loop would never hand
        // control back. A one-second pass paused at 0.2 s and resumed at 0.7 s continues at 0.7.
        if (isPaused)
        {
            // The clock runs on: the pass start is not shifted.
            co_yield nullptr;
            continue;
        }
        // Fetched again at each step, as the clip or its list may be replaced during a run.
        frames = Frames();
        const int32_t max = frames ? frames->GetCount() - 1 : -1;
        const float now = VelmoEngine::Time::get_realtimeSinceStartup();
        const float elapsed = now - passStart;
        // Five frames over 1 s: at 0.4 s, 0.4 * 4 = 1.6 rounds to frame 2. Because of the
        // rounding, the first and last frames get half the time of the others.
        int32_t index = VelmoEngine::Mathf::RoundToInt(std::clamp(elapsed / length, 0.0f, 1.0f) * float(max));
        if (elapsed >= length)
        {
            if (repeatMode == dfTweenRepeatMode::Once)
            {
                // Cleared before Completed is raised, so a handler that calls Play begins a new
                // run without passing through Stop.
                isRunning = false;
                Notify(Completed, KitTexts::kAnimationCompleted);
                co_return;
            }
            if (repeatMode == dfTweenRepeatMode::Repeat || repeatMode == dfTweenRepeatMode::PingPong)
            {
                // The new pass counts from now, so time beyond the length is dropped: at 1.02 s of
                // a one-second pass it starts at 0, not 0.02.
                passStart = now;
                index = 0;
                if (repeatMode == dfTweenRepeatMode::PingPong)
                    step = -step;
            }
        }
        // Mirrors the index for backward passes: with max 4, 1 becomes 3. After a ping-pong turn
        // at the far end, 0 becomes 4, the frame already shown, so nothing is written twice.
        if (step == -1)
            index = max - index;
        if (index != lastIndex)
        {
            lastIndex = index;
            SetFrame(index);
        }
        co_yield nullptr;
    }
}

} // namespace GuiKit
