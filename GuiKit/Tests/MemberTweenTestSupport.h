#pragma once
// Member tweens on the kit's fixture: a fake real clock (Time.realtimeSinceStartup answers it, stepped by kTick
// before each frame), a probe component whose properties the tweens drive, and a trace of what happened: each
// notification message the tween's game object received ("msg Started") and each event ("ev Started"), in order,
// and the probe's values a test notes between frames.
//
//   Ref<dfTweenFloat> tween = AddTween<dfTweenFloat>("FloatValue");
//   tween->Play();
//   Frame(4);                 // four frames, kTick seconds of real time each
//   EXPECT_EQ(Trace(), "msg Started | ev Started | ... ");

#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Markup/Tweens/dfTweenComponent.h"
#include "GuiKit/Markup/Tweens/dfTweenTypes.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "Platform/Managed/Box.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdio>
#include <string>
#include <vector>

namespace membertweentest {

using managed::Ref;

inline constexpr float kStartTime = 10.0f;
inline constexpr float kTick = 0.25f;  // exact in binary, so the progress values are too

inline float s_RealTime = kStartTime;
inline float FakeRealTime() { return s_RealTime; }

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// The members a tween can drive: one property per element type, an integer and an object (for the failing
// reads), and a field.
class TweenProbe : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TweenProbe, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, floatField, objectField)
    VELMO_PROPERTIES(FloatValue, Vector2Value, Vector3Value, Vector4Value, ColorValue, Color32Value, RotationValue,
                     IntValue)

public:
    float get_FloatValue() { return floatValue; }
    void set_FloatValue(float value) { floatValue = value; }
    VelmoEngine::Vector2 get_Vector2Value() { return vector2Value; }
    void set_Vector2Value(VelmoEngine::Vector2 value) { vector2Value = value; }
    VelmoEngine::Vector3 get_Vector3Value() { return vector3Value; }
    void set_Vector3Value(VelmoEngine::Vector3 value) { vector3Value = value; }
    VelmoEngine::Vector4 get_Vector4Value() { return vector4Value; }
    void set_Vector4Value(VelmoEngine::Vector4 value) { vector4Value = value; }
    VelmoEngine::Color get_ColorValue() { return colorValue; }
    void set_ColorValue(VelmoEngine::Color value) { colorValue = value; }
    VelmoEngine::Color32 get_Color32Value() { return color32Value; }
    void set_Color32Value(VelmoEngine::Color32 value) { color32Value = value; }
    VelmoEngine::Quaternion get_RotationValue() { return rotationValue; }
    void set_RotationValue(VelmoEngine::Quaternion value) { rotationValue = value; }
    int32_t get_IntValue() { return intValue; }
    void set_IntValue(int32_t value) { intValue = value; }

    float floatField = 0.0f;
    Ref<managed::Object> objectField;
    float floatValue = 0.0f;
    VelmoEngine::Vector2 vector2Value;
    VelmoEngine::Vector3 vector3Value;
    VelmoEngine::Vector4 vector4Value;
    VelmoEngine::Color colorValue;
    VelmoEngine::Color32 color32Value;
    VelmoEngine::Quaternion rotationValue{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t intValue = 0;
};

// On the tween's game object: notes each notification message it receives, with its sender checked.
class TweenListener : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TweenListener, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(TweenStarted, TweenStopped, TweenPaused, TweenResumed, TweenReset, TweenCompleted)

public:
    void TweenStarted(Ref<GuiKit::dfTweenPlayableBase> sender) { Note("msg Started", sender); }
    void TweenStopped(Ref<GuiKit::dfTweenPlayableBase> sender) { Note("msg Stopped", sender); }
    void TweenPaused(Ref<GuiKit::dfTweenPlayableBase> sender) { Note("msg Paused", sender); }
    void TweenResumed(Ref<GuiKit::dfTweenPlayableBase> sender) { Note("msg Resumed", sender); }
    void TweenReset(Ref<GuiKit::dfTweenPlayableBase> sender) { Note("msg Reset", sender); }
    void TweenCompleted(Ref<GuiKit::dfTweenPlayableBase> sender) { Note("msg Completed", sender); }

private:
    void Note(const char* what, const Ref<GuiKit::dfTweenPlayableBase>& sender)
    {
        // A message from another component than the tween on this object would be a wrong sender.
        Log().push_back(sender && sender->get_gameObject().Get() == get_gameObject().Get() ? what : "wrong sender");
    }
};

inline monotest::ScriptImageRegistration s_TweenTestScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<TweenProbe, TweenListener>(image);
});

class MemberTweenTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        s_RealTime = kStartTime;
        Log().clear();
        guikittest::BindRealtime(&FakeRealTime);
        m_ProbeObject = MakeGameObject("Probe");
        m_Probe = managed::As<TweenProbe>(m_ProbeObject->AddComponent(managed::TypeOf<TweenProbe>()));
    }

    void TearDown() override
    {
        m_Probe.Reset();
        m_ProbeObject.Reset();
        GuiKitTest::TearDown();
        guikittest::RestoreRealtime();
        Log().clear();
    }

    // A tween of class T on a new game object "Tween" (with a listener), aimed at the probe's member; the events
    // are noted in the trace. Its Start runs at the next frame.
    template <class T>
    Ref<T> AddTween(const char* member, const std::string& objectName = "Tween")
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(objectName);
        go->AddComponent(managed::TypeOf<TweenListener>());
        Ref<T> tween = managed::As<T>(go->AddComponent(managed::TypeOf<T>()));
        EXPECT_TRUE(tween) << "no " << T::kScriptName << " was added";
        if (!tween)
            return tween;
        tween->target = managed::New<GuiKit::dfMemberRef>(Ref<VelmoEngine::Component>(m_Probe),
                                                          managed::String::FromUtf8(member));
        NoteEvents(*tween);
        return tween;
    }

    template <class T>
    static void NoteEvents(T& tween)
    {
        auto note = [](const char* what) {
            return GuiKit::dfTweenNotification::FromCallable(
                [what](Ref<GuiKit::dfTweenPlayableBase>) { Log().push_back(what); });
        };
        tween.Started.Add(note("ev Started"));
        tween.Stopped.Add(note("ev Stopped"));
        tween.Paused.Add(note("ev Paused"));
        tween.Resumed.Add(note("ev Resumed"));
        tween.WasReset.Add(note("ev Reset"));
        tween.Completed.Add(note("ev Completed"));
    }

    // Frames of kTick seconds of real time each: the clock moves on, then the frame runs (the routines resume).
    void Frame(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            s_RealTime += kTick;
            Step();
        }
    }

    // Notes the probe's float value in the trace.
    void NoteValue()
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", m_Probe->floatValue);
        Log().push_back(text);
    }

    // Frames, noting the value after each.
    void FramesNoting(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            NoteValue();
        }
    }

    // The trace so far, " | " between entries; cleared.
    static std::string Trace()
    {
        std::string text;
        for (const std::string& entry : Log())
            text += (text.empty() ? "" : " | ") + entry;
        Log().clear();
        return text;
    }

    Ref<VelmoEngine::GameObject> m_ProbeObject;
    Ref<TweenProbe> m_Probe;
};

} // namespace membertweentest
