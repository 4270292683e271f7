/*
 * Moves one member of a target object from a start to an end value over real time, in a coroutine
 * with optional delay, repeats and pause. Play checks the component and its target, then hands the
 * member's handle to Execute, which fixes the ease function and both end values for the run and
 * writes an interpolated value at each unpaused step. Stop and Reset cut that routine off. Execute
 * sets isRunning, and Stop, Reset, Restart and the pause logic act by it.
 */
#include "GuiKit/Markup/Tweens/dfTweenComponent.h"

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Value.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace GuiKit {

namespace membertween {

using managed::Ref;

// The identity curve: (0, 0) leaving with slope 1, (1, 1) arriving with slope 1.
Ref<VelmoEngine::AnimationCurve> IdentityCurve()
{
    auto keys = managed::Array<VelmoEngine::Keyframe>::Create(2);
    (*keys)[0] = VelmoEngine::Keyframe{0.0f, 0.0f, 0.0f, 1.0f};
    (*keys)[1] = VelmoEngine::Keyframe{1.0f, 1.0f, 1.0f, 0.0f};
    Ref<VelmoEngine::AnimationCurve> curve = managed::New<VelmoEngine::AnimationCurve>();
    curve->Ctor(keys);
    return curve;
}

// The names of the transform and its parents, root first.
std::string ObjectPath(Ref<VelmoEngine::Transform> transform)
{
    std::vector<std::string> names;
    for (; transform; transform = transform->get_parent())
        names.push_back(transform->get_name()->ToUtf8());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        // Every name but the first gets a separator before it, even after a root with an empty
        // name, which leaves path still empty.
        if (!path.empty() || it != names.rbegin())
            path += KitTexts::kTweenPathSeparator;
        path += *it;
    }
    return path;
}

float Now() { return VelmoEngine::Time::get_realtimeSinceStartup(); }

} // namespace membertween

using managed::Ref;
using managed::String;

dfMemberTweenBase::dfMemberTweenBase() : tweenName(String::FromUtf8("")), curve(membertween::IdentityCurve()) {}

bool dfMemberTweenBase::get_IsPlaying() { return get_enabled() && isRunning; }

Ref<String> dfMemberTweenBase::get_TweenName()
{
    // The call must name the base class: this class's own ToString reads the name through this
    // method, so with a null name an unqualified call would recurse without end.
    if (!tweenName)
        tweenName = VelmoEngine::Object::ToString();
    return tweenName;
}

void dfMemberTweenBase::set_TweenName(Ref<String> value) { tweenName = std::move(value); }

Ref<dfMemberRef> dfMemberTweenBase::get_Target() { return target; }
void dfMemberTweenBase::set_Target(Ref<dfMemberRef> value) { target = std::move(value); }
Ref<VelmoEngine::AnimationCurve> dfMemberTweenBase::get_Curve() { return curve; }
void dfMemberTweenBase::set_Curve(Ref<VelmoEngine::AnimationCurve> value) { curve = std::move(value); }

dfEaseStyle dfMemberTweenBase::get_EaseStyle() { return easeStyle; }
void dfMemberTweenBase::set_EaseStyle(dfEaseStyle value)
{
    easeStyle = value;
    // Execute looks the ease function up once, at the start of a run, so a run in progress would
    // not notice the new style otherwise.
    Restart();
}

float dfMemberTweenBase::get_Duration() { return duration; }
// Execute reads duration afresh at each step, so no restart is needed: cut from 2 to 1 with 1.2 s
// gone, the pass ends at the next unpaused step.
void dfMemberTweenBase::set_Duration(float value) { duration = VelmoEngine::Mathf::Max(0.0f, value); }
bool dfMemberTweenBase::get_SyncStartWhenRun() { return syncStartWhenRun; }
void dfMemberTweenBase::set_SyncStartWhenRun(bool value) { syncStartWhenRun = value; }
bool dfMemberTweenBase::get_StartIsOffset() { return startIsOffset; }
void dfMemberTweenBase::set_StartIsOffset(bool value) { startIsOffset = value; }
bool dfMemberTweenBase::get_SyncEndWhenRun() { return syncEndWhenRun; }
void dfMemberTweenBase::set_SyncEndWhenRun(bool value) { syncEndWhenRun = value; }
bool dfMemberTweenBase::get_EndIsOffset() { return endIsOffset; }
void dfMemberTweenBase::set_EndIsOffset(bool value) { endIsOffset = value; }

dfTweenRepeatMode dfMemberTweenBase::get_RepeatMode() { return repeatMode; }
void dfMemberTweenBase::set_RepeatMode(dfTweenRepeatMode value)
{
    repeatMode = value;
    Restart();
}

bool dfMemberTweenBase::get_AutoRun() { return autoRun; }
void dfMemberTweenBase::set_AutoRun(bool value) { autoRun = value; }
float dfMemberTweenBase::get_Delay() { return delay; }
void dfMemberTweenBase::set_Delay(float value) { delay = value; }

bool dfMemberTweenBase::get_IsPaused() { return isPaused; }

void dfMemberTweenBase::set_IsPaused(bool value)
{
    if (value == isPaused)
        return;
    if (value && !isRunning)
    {
        isPaused = false;
        return;
    }
    isPaused = value;
    if (value)
        OnPaused();
    else
        OnResumed();
}

void dfMemberTweenBase::Pause() { set_IsPaused(true); }
void dfMemberTweenBase::Resume() { set_IsPaused(false); }

Ref<String> dfMemberTweenBase::ToString()
{
    if (target && target->get_IsValid())
    {
        const managed::Value args[] = {managed::Value::FromObject(get_TweenName()),
                                       managed::Value::FromObject(target->Owner->get_name()),
                                       managed::Value::FromObject(target->MemberName)};
        return managed::Format(String::FromUtf8(KitTexts::kTweenTextFormat).Get(), args);
    }
    return get_TweenName();
}

void dfMemberTweenBase::Start()
{
    if (autoRun && !wasAutoStarted)
    {
        // Set first, so a Play that refuses or raises is not tried again by a later Start.
        wasAutoStarted = true;
        Play();
    }
}

void dfMemberTweenBase::Restart()
{
    if (isRunning)
    {
        // Goes through both public calls: handlers hear of a stop and a start, jumpToEndOnStop
        // applies, and if CanPlay fails the tween stays stopped.
        Stop();
        Play();
    }
}

bool dfMemberTweenBase::CanPlay()
{
    if (!get_enabled())
        return false;
    Ref<VelmoEngine::GameObject> owner = get_gameObject();
    return owner && owner->get_activeSelf() && owner->get_activeInHierarchy();
}

Ref<dfMemberHandle> dfMemberTweenBase::CheckedHandle()
{
    if (!target)
        managed::Raise(managed::New<managed::NullReferenceException>(KitTexts::kTweenTargetNull));
    if (!target->get_IsValid())
    {
        std::string message(KitTexts::kTweenTargetInvalid);
        message += membertween::ObjectPath(get_transform());
        message += KitTexts::kTweenTargetSeparator;
        message += VelmoEngine::prelude::Utf8(target->ToString());
        managed::Raise(managed::New<managed::InvalidOperationException>(message));
    }
    return target->GetHandle();
}

float dfMemberTweenBase::PassShare(float elapsed) const { return duration > 0.0f ? elapsed / duration : 1.0f; }

// ---- dfTweenComponent<T> ------------------------------------------------------------------------------------------

template <class T>
void dfTweenComponent<T>::Play()
{
    if (isRunning)
        Stop();
    if (!CanPlay())
        return;
    // Raised here, a null or invalid target reaches the caller of Play before any routine or flag
    // is set up.
    Ref<dfMemberHandle> handle = CheckedHandle();
    StartCoroutine(Execute(std::move(handle)));
}

template <class T>
void dfTweenComponent<T>::Stop()
{
    if (!isRunning)
        return;
    // Must come before boundMember is cleared below, since a null handle makes WriteMember do
    // nothing.
    if (jumpToEndOnStop)
        WriteMember(boundMember, actualEndValue);
    StopAllCoroutines();
    isRunning = false;
    OnStopped();
    easingFunction.Reset();
    boundMember.Reset();
}

template <class T>
void dfTweenComponent<T>::Reset()
{
    if (!isRunning)
        return;
    // actualStartValue, not startValue: with a sync or offset the run began from a value read off
    // the member.
    WriteMember(boundMember, actualStartValue);
    StopAllCoroutines();
    isRunning = false;
    OnReset();
    easingFunction.Reset();
    boundMember.Reset();
}

template <class T>
T dfTweenComponent<T>::ReadMember(const Ref<dfMemberHandle>& handle)
{
    return managed::UnboxChecked<T>(handle->GetValue());
}

template <class T>
void dfTweenComponent<T>::WriteMember(const Ref<dfMemberHandle>& handle, const T& value)
{
    if (handle)
        handle->SetValue(managed::Box(value));
}

template <class T>
Ref<managed::IEnumerator> dfTweenComponent<T>::Execute(Ref<dfMemberHandle> handle)
{
    isRunning = true;
    easingFunction = dfEaseLibrary::GetFunction(easeStyle);
    boundMember = handle;
    OnStarted();

    // The member is read after the Started handlers and before the first write, so a synced or
    // offset end comes from the value it had then, not from the start value written below. Sync
    // wins over offset when both flags are set.
    actualStartValue = startValue;
    actualEndValue = endValue;
    if (syncStartWhenRun)
        actualStartValue = ReadMember(handle);
    else if (startIsOffset)
        actualStartValue = Offset(startValue, ReadMember(handle));
    if (syncEndWhenRun)
        actualEndValue = ReadMember(handle);
    else if (endIsOffset)
        actualEndValue = Offset(endValue, ReadMember(handle));

    if (delay > 0.0f)
    {
        WriteMember(handle, actualStartValue);
        const float until = membertween::Now() + delay;
        while (membertween::Now() < until)
            co_yield nullptr;
    }

    float passStart = membertween::Now();
    float direction = 0.0f;
    for (;;)
    {
        // passStart stays as it is, so time spent paused counts towards the pass: with duration 2,
        // a pause at 0.5 s lasting 1 s resumes at a share of 0.75.
        if (isPaused)
        {
            co_yield nullptr;
            continue;
        }
        const float elapsed = VelmoEngine::Mathf::Min(membertween::Now() - passStart, duration);
        // direction is 0 on the way out and 1 on the way back: a share of 0.25 gives 0.25 going
        // out and 1 - 0.25 = 0.75 coming back. The ease function and then the curve reshape this
        // number before Lerp takes it.
        float progress = std::fabs(direction - PassShare(elapsed));
        progress = easingFunction->Invoke(0.0f, 1.0f, progress);
        if (curve)
            progress = curve->Evaluate(progress);
        WriteMember(handle, Lerp(actualStartValue, actualEndValue, progress));
        if (elapsed >= duration)
        {
            if (repeatMode == dfTweenRepeatMode::Once)
                break;
            // The next pass counts from now, not from the planned end: with duration 1 and a step
            // at 1.02, the extra 0.02 is dropped.
            if (repeatMode == dfTweenRepeatMode::Repeat)
                passStart = membertween::Now();
            else if (repeatMode == dfTweenRepeatMode::PingPong)
            {
                passStart = membertween::Now();
                direction = 1.0f - direction;
            }
            else
                managed::Raise(managed::New<managed::NotImplementedException>());
        }
        co_yield nullptr;
    }

    // Reached only in Once mode; whatever the curve gave at 1, the last write is exactly the end
    // value.
    WriteMember(handle, actualEndValue);
    isRunning = false;
    OnCompleted();
}

// The template's bodies are in this .cpp, so other units can link only against the types listed
// here; a typed tween over a new value type needs its own line.
template class dfTweenComponent<float>;
template class dfTweenComponent<VelmoEngine::Vector2>;
template class dfTweenComponent<VelmoEngine::Vector3>;
template class dfTweenComponent<VelmoEngine::Vector4>;
template class dfTweenComponent<VelmoEngine::Color>;
template class dfTweenComponent<VelmoEngine::Color32>;
template class dfTweenComponent<VelmoEngine::Quaternion>;

} // namespace GuiKit
