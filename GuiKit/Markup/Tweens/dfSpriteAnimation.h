#pragma once
// dfSpriteAnimation flips a sprite control through a frame clip's sprite names over real time: frame 0 (or the
// last, backwards) at once, then the frame of the elapsed share of its length, once, repeating or ping-pong.

#include <cstdint>

#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Markup/Tweens/dfFrameClip.h"
#include "GuiKit/Markup/Tweens/dfFrameListTween.h"
#include "GuiKit/Markup/Tweens/dfTweenComponent.h"
#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfSpriteAnimation : public dfTweenPlayableBase
{
    VELMO_SCRIPT("", dfSpriteAnimation, dfTweenPlayableBase)
    VELMO_FIELDS(managed::kFieldSerializeField, animationName, clip, sprite, autoRun, loopType, length, playDirection)
    VELMO_FIELDS(managed::kFieldNotSerialized, Started, Completed, isRunning, isPaused, wasAutoStarted)
    VELMO_EVENTS(Started, Completed)
    VELMO_PROPERTIES(Clip, Sprite, AutoRun, LoopType, Length, Direction)
    VELMO_GETTERS(IsPaused)
    VELMO_METHODS(PlayForward, PlayReverse, Pause, Resume, SetFrame, Start)

public:
    using Notification = dfTweenPlayableBase::Notification;

    dfSpriteAnimation();

    // Starts from the first frame of the direction (a running animation starts again). Nothing happens while the
    // component or its object is inactive, nor (later, in its sequence) without a sprite or frames.
    void Play() override;
    // Stops where it is; no notification.
    void Stop() override;
    // Stops and shows frame 0.
    void Reset() override;
    bool get_IsPlaying() override { return isRunning; }
    void set_TweenName(managed::Ref<managed::String> value) override { animationName = std::move(value); }
    managed::Ref<managed::String> get_TweenName() override { return animationName; }

    void PlayForward();
    void PlayReverse();
    // Both only while playing. The clock runs on while paused: a resumed pass ends when it would have.
    void Pause();
    void Resume();
    bool get_IsPaused() const { return isRunning && isPaused; }

    // The sprite shows the clip's name at index, clamped to the list; nothing without a sprite or frames.
    void SetFrame(int32_t index);

    void Start();

    managed::Ref<dfFrameClip> get_Clip() { return clip; }
    void set_Clip(managed::Ref<dfFrameClip> value) { clip = std::move(value); }
    managed::Ref<dfSprite> get_Sprite() { return sprite; }
    void set_Sprite(managed::Ref<dfSprite> value) { sprite = std::move(value); }
    bool get_AutoRun() const { return autoRun; }
    void set_AutoRun(bool value) { autoRun = value; }
    dfTweenRepeatMode get_LoopType() const { return loopType; }
    void set_LoopType(dfTweenRepeatMode value) { loopType = value; }
    float get_Length() const { return length; }
    // At least 0.03 s: a pass always takes a few frames.
    void set_Length(float value);
    dfPlayDirection get_Direction() const { return playDirection; }
    void set_Direction(dfPlayDirection value) { playDirection = value; }

    void add_Started(managed::Ref<dfTweenNotification> handler) { Started.Add(handler); }
    void remove_Started(managed::Ref<dfTweenNotification> handler) { Started.Remove(handler); }
    void add_Completed(managed::Ref<dfTweenNotification> handler) { Completed.Add(handler); }
    void remove_Completed(managed::Ref<dfTweenNotification> handler) { Completed.Remove(handler); }

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<managed::String> animationName;
    managed::Ref<dfFrameClip> clip;
    managed::Ref<dfSprite> sprite;
    bool autoRun = false;
    dfTweenRepeatMode loopType = dfTweenRepeatMode::Repeat;
    float length = 1.0f;
    dfPlayDirection playDirection = dfPlayDirection::Forward;
    Notification Started;
    Notification Completed;
    bool isRunning = false;
    bool isPaused = false;
    bool wasAutoStarted = false;

private:
    managed::Ref<managed::IEnumerator> Run();
    managed::Ref<dfFrameClip::FrameList> Frames();
};

} // namespace GuiKit
