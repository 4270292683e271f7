/*
 * Shows the frames of a clip on a sprite by setting its sprite name as real time passes. Play
 * starts the coroutine Run, which works out the frame index at each step and calls SetFrame when
 * it changes. isRunning and isPaused link Run with the control methods; Stop, Pause and Resume
 * change them without raising an event. Clip, length and loop type may change during a run, while
 * the direction is read only when one begins.
 */
#include "GuiKit/Markup/Tweens/dfSpriteAnimation.h"

#include <algorithm>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Routine.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

namespace SpriteAnimationDetail {
// A pass always takes a few frames; scene data may hold a shorter (or no) length.
constexpr float kShortestLength = 0.03f;
} // namespace SpriteAnimationDetail

dfSpriteAnimation::dfSpriteAnimation() : animationName(managed::String::FromUtf8("")) {}

// The order of the arguments matters for NaN: std::max returns its first argument when the
// comparison fails, so NaN becomes the shortest length.
void dfSpriteAnimation::set_Length(float value) { length = std::max(SpriteAnimationDetail::kShortestLength, value); }

void dfSpriteAnimation::PlayForward()
{
    playDirection = dfPlayDirection::Forward;
    Play();
}

void dfSpriteAnimation::PlayReverse()
{
    playDirection = dfPlayDirection::Reverse;
    Play();
}

void dfSpriteAnimation::Start()
{
    if (autoRun && !isRunning && !wasAutoStarted)
    {
        // Set before Play, so an attempt that Play turns down is not repeated by a later Start.
        wasAutoStarted = true;
        Play();
    }
}

void dfSpriteAnimation::Play()
{
    // Without this a second coroutine would run beside the first and both would set the sprite.
    if (isRunning)
        Stop();
    if (!get_enabled())
        return;
    const managed::Ref<VelmoEngine::GameObject> host = get_gameObject();
    if (!host->get_activeSelf() || !host->get_activeInHierarchy())
        return;
    StartCoroutine(Run());
}

void dfSpriteAnimation::Stop()
{
    if (!isRunning)
        return;
    StopAllCoroutines();
    // Run is cut off at its yield and cannot clear these flags itself.
    isRunning = false;
    isPaused = false;
}

void dfSpriteAnimation::Reset()
{
    // Stopping first keeps a running pass from replacing frame 0 again. On an idle animation Stop
    // returns at once and the frame is still set.
    Stop();
    SetFrame(0);
}

void dfSpriteAnimation::Pause()
{
    if (isRunning)
        isPaused = true;
}

void dfSpriteAnimation::Resume()
{
    if (isRunning)
        isPaused = false;
}

void dfSpriteAnimation::SetFrame(int32_t index)
{
    const managed::Ref<dfFrameClip::FrameList> frames = Frames();
    // The count is tested before the clamp below, whose upper bound would otherwise be -1.
    if (!VelmoEngine::IsSome(sprite) || !frames || frames->GetCount() == 0)
        return;
    sprite->set_SpriteName((*frames)[std::clamp(index, 0, frames->GetCount() - 1)]);
}

managed::Ref<dfFrameClip::FrameList> dfSpriteAnimation::Frames()
{
    return VelmoEngine::IsSome(clip) ? clip->get_Frames() : managed::Ref<dfFrameClip::FrameList>();
}

managed::Ref<managed::IEnumerator> dfSpriteAnimation::Run()
{
    managed::Ref<dfFrameClip::FrameList> frames = Frames();
    // With no sprite or no frames the run ends before isRunning is set, and no event is raised.
    if (!VelmoEngine::IsSome(sprite) || !frames || frames->GetCount() == 0)
        co_return;
    isRunning = true;
    isPaused = false;
    Notify(Started, KitTexts::kAnimationStarted);
    float startTime = VelmoEngine::Time::get_realtimeSinceStartup();
    int32_t step = playDirection == dfPlayDirection::Forward ? 1 : -1;
    int32_t last = step == 1 ? 0 : frames->GetCount() - 1;
    SetFrame(last);
    co_yield nullptr;
    for (;;)
    {
        // Yields before looping, or the coroutine would never give control back.
        if (isPaused)
        {
            // Real time runs on while paused: the pass start stays.
            co_yield nullptr;
            continue;
        }
        frames = Frames();
        // The list may have been emptied or dropped meanwhile: the sprite keeps its frame.
        const int32_t n = frames ? std::max(frames->GetCount() - 1, 0) : 0;
        const float now = VelmoEngine::Time::get_realtimeSinceStartup();
        const float elapsed = now - startTime;
        // The limit is applied again because the field can hold a value that did not pass through
        // set_Length; it also keeps the division below away from zero.
        const float span = std::max(SpriteAnimationDetail::kShortestLength, length);
        // Four frames over 1 s: at 0.4 s, 0.4 * 3 = 1.2 rounds to frame 1.
        int32_t f = VelmoEngine::Mathf::RoundToInt(std::clamp(elapsed / span, 0.0f, 1.0f) * static_cast<float>(n));
        if (elapsed >= span)
        {
            if (loopType == dfTweenRepeatMode::Once)
            {
                // Cleared before the event, so a Completed handler can call Play without first
                // going through Stop.
                isRunning = false;
                Notify(Completed, KitTexts::kAnimationCompleted);
                co_return;
            }
            // Any loop type but Once starts over from now. In ping-pong, a forward pass over four
            // frames ends on 3; the flipped step then turns 0 into 3, so the sprite is not set
            // again.
            startTime = now;
            f = 0;
            if (loopType == dfTweenRepeatMode::PingPong)
                step = -step;
        }
        if (step == -1)
            f = n - f;
        if (f != last)
        {
            last = f;
            SetFrame(f);
        }
        co_yield nullptr;
    }
}

} // namespace GuiKit
