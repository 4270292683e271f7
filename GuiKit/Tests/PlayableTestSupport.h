#pragma once
// What the tween group, trigger binder and frame-list tween tests share: real time since start-up from a fake
// engine call stepped with the frames, one log of notifications (the message to the game object and the event,
// with the frame and real time they came in), and a small playable of our own that ends after a number of frames.
//
//   class MyTest : public playabletest::PlayableTest {};
//   Ref<StepPlayable> a = AddPlayable("A", 3);   // ends 3 frames after its Play (0: inside Play)
//   Listen(group);                               // messages and events of group go to Log()

#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Routine.h"
#include "ScriptApi/Core/TimeCalls.h"

#include <cstdio>
#include <string>
#include <vector>

namespace playabletest {

using managed::Ref;

struct PlayableLog
{
    int frame = 0;       // frames stepped since the test began: 0 until the first, inside it 1
    double realtime = 0; // what Time.realtimeSinceStartup answers
    double frameTime = 1.0 / 60.0;
    std::vector<std::string> entries;
};

inline PlayableLog& Log()
{
    static PlayableLog s_Log;
    return s_Log;
}

// "<frame>:<text>".
inline void Note(const std::string& text) { Log().entries.push_back(std::to_string(Log().frame) + ":" + text); }

inline std::string NameOf(const Ref<GuiKit::dfTweenPlayableBase>& playable)
{
    return playable ? playable->get_gameObject()->get_name()->ToUtf8() : std::string("null");
}

// Receives every notification message sent to its game object (tweens' and frame lists'), noting its sender.
class NotificationListener : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", NotificationListener, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(TweenStarted, TweenStopped, TweenPaused, TweenResumed, TweenReset, TweenCompleted, AnimationStarted,
                  AnimationStopped, AnimationPaused, AnimationResumed, AnimationReset, AnimationCompleted)
    using P = Ref<GuiKit::dfTweenPlayableBase>;
    void TweenStarted(P p) { Note("msg TweenStarted " + NameOf(p)); }
    void TweenStopped(P p) { Note("msg TweenStopped " + NameOf(p)); }
    void TweenPaused(P p) { Note("msg TweenPaused " + NameOf(p)); }
    void TweenResumed(P p) { Note("msg TweenResumed " + NameOf(p)); }
    void TweenReset(P p) { Note("msg TweenReset " + NameOf(p)); }
    void TweenCompleted(P p) { Note("msg TweenCompleted " + NameOf(p)); }
    void AnimationStarted(P p) { Note("msg AnimationStarted " + NameOf(p)); }
    void AnimationStopped(P p) { Note("msg AnimationStopped " + NameOf(p)); }
    void AnimationPaused(P p) { Note("msg AnimationPaused " + NameOf(p)); }
    void AnimationResumed(P p) { Note("msg AnimationResumed " + NameOf(p)); }
    void AnimationReset(P p) { Note("msg AnimationReset " + NameOf(p)); }
    void AnimationCompleted(P p) { Note("msg AnimationCompleted " + NameOf(p)); }
};

// Plays for a number of frames (0: ends inside Play), noting what is done to it.
class StepPlayable : public GuiKit::dfTweenPlayableBase
{
    VELMO_SCRIPT("", StepPlayable, GuiKit::dfTweenPlayableBase)

public:
    void Play() override
    {
        if (running)
            Stop();
        Note("play " + NameOf(Ref<GuiKit::dfTweenPlayableBase>(this)));
        running = true;
        StartCoroutine(Run());
    }
    void Stop() override
    {
        if (!running)
            return;
        StopAllCoroutines();
        running = false;
        Note("stop " + NameOf(Ref<GuiKit::dfTweenPlayableBase>(this)));
    }
    void Reset() override
    {
        Note("reset " + NameOf(Ref<GuiKit::dfTweenPlayableBase>(this)));
        if (!running)
            return;
        StopAllCoroutines();
        running = false;
    }
    // As a member tween: an enabled component with a run in progress.
    bool get_IsPlaying() override { return running && get_enabled(); }
    void set_TweenName(Ref<managed::String> value) override { tweenName = std::move(value); }
    Ref<managed::String> get_TweenName() override { return tweenName; }

    int frames = 0;
    bool running = false;
    Ref<managed::String> tweenName;

private:
    Ref<managed::IEnumerator> Run()
    {
        for (int i = 0; i < frames; ++i)
            co_yield nullptr;
        running = false;
        Note("end " + NameOf(Ref<GuiKit::dfTweenPlayableBase>(this)));
    }
};

inline monotest::ScriptImageRegistration s_PlayableTestClasses(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<NotificationListener, StepPlayable>(image);
});

inline float FakeRealtime() { return static_cast<float>(Log().realtime); }

class PlayableTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        Log() = PlayableLog();
        guikittest::BindRealtime(&FakeRealtime);
    }
    void TearDown() override
    {
        guikittest::RestoreRealtime();
        GuiKitTest::TearDown();
        Log() = PlayableLog();
    }

    // Frames of the player loop; the frame number and the real time (by the log's frame time) move on before
    // each, as the engine's clock does at a frame's start.
    void Frames(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ++Log().frame;
            Log().realtime += Log().frameTime;
            Step();
        }
    }

    // A new game object of that name with a component of class T (its Awake and OnEnable run now).
    template <class T>
    Ref<T> AddOn(const std::string& name)
    {
        return managed::As<T>(MakeGameObject(name)->AddComponent(managed::TypeOf<T>()));
    }

    Ref<StepPlayable> AddPlayable(const std::string& name, int frames)
    {
        Ref<StepPlayable> playable = AddOn<StepPlayable>(name);
        playable->frames = frames;
        playable->tweenName = managed::String::FromUtf8(name);
        return playable;
    }

    // The playable's messages (a listener on its game object) and events go to the log.
    template <class T>
    void Listen(const Ref<T>& playable)
    {
        playable->get_gameObject()->AddComponent(managed::TypeOf<NotificationListener>());
        auto handler = [](const char* what) {
            return GuiKit::dfTweenNotification::FromCallable([what](Ref<GuiKit::dfTweenPlayableBase> sender) {
                Note(std::string("event ") + what + " " + NameOf(sender));
            });
        };
        playable->add_Started(handler("Started"));
        playable->add_Stopped(handler("Stopped"));
        playable->add_WasReset(handler("WasReset"));
        playable->add_Completed(handler("Completed"));
        if constexpr (requires { playable->add_Paused(handler("Paused")); })
        {
            playable->add_Paused(handler("Paused"));
            playable->add_Resumed(handler("Resumed"));
        }
    }

    static std::vector<std::string> Seen() { return Log().entries; }
    static void ClearLog() { Log().entries.clear(); }
};

} // namespace playabletest
