#pragma once
// The gesture tests' fixture: a control on the fixture's root with gestures added to its game object, driven by
// calling the control's input operations as the input manager would. A recorder script on the same object notes
// each gesture message with the gesture's State, Delta, SizeDelta and AngleDelta as it arrives; Listen notes the
// event the same way, so the order of event and message shows in s_Notes.

#include "GuiKit/Input/Gestures/dfDoubleTapGesture.h"
#include "GuiKit/Input/Gestures/dfFlickGesture.h"
#include "GuiKit/Input/Gestures/dfHoldGesture.h"
#include "GuiKit/Input/Gestures/dfPanGesture.h"
#include "GuiKit/Input/Gestures/dfResizeGesture.h"
#include "GuiKit/Input/Gestures/dfRotateGesture.h"
#include "GuiKit/Input/Gestures/dfTapGesture.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace gesturetest {

using GuiKit::dfGestureState;
using managed::Ref;
using VelmoEngine::Vector2;

// One announcement: "event:<name>" or the message's name, with the gesture's values at that moment.
struct Note
{
    std::string what;
    dfGestureState state = dfGestureState::None;
    Vector2 delta;
    float sizeDelta = 0.0f;
    float angleDelta = 0.0f;
};
inline std::vector<Note> s_Notes;

inline void Values(Note&, const GuiKit::dfGestureComponent&) {}
inline void Values(Note& note, const GuiKit::dfPanGesture& g) { note.delta = g.delta; }
inline void Values(Note& note, const GuiKit::dfResizeGesture& g) { note.sizeDelta = g.sizeDelta; }
inline void Values(Note& note, const GuiKit::dfRotateGesture& g) { note.angleDelta = g.angleDelta; }

template <class G>
void Record(const std::string& what, const Ref<G>& gesture)
{
    Note note{what, gesture->get_State()};
    Values(note, *gesture);
    s_Notes.push_back(note);
}

// The names this recorder answers, as its methods are named.
inline std::vector<std::string>& RecorderMessages()
{
    static std::vector<std::string> names;
    return names;
}

#define GESTURE_RECORDER_METHOD(Message, Gesture)                                                                  \
    void Message(Ref<GuiKit::Gesture> g) { Record(#Message, g); }                                                  \
    inline static const bool k##Message##Listed = (RecorderMessages().push_back(#Message), true);

class GestureRecorder : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", GestureRecorder, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnTapGesture, OnDoubleTapGesture, OnFlickGesture, OnHoldGestureStart, OnHoldGestureEnd,
        OnPanGestureStart, OnPanGestureMove, OnPanGestureEnd, OnResizeGestureStart, OnResizeGestureUpdate,
        OnResizeGestureEnd, OnRotateGestureStart, OnRotateGestureUpdate, OnRotateGestureEnd)
    GESTURE_RECORDER_METHOD(OnTapGesture, dfTapGesture)
    GESTURE_RECORDER_METHOD(OnDoubleTapGesture, dfDoubleTapGesture)
    GESTURE_RECORDER_METHOD(OnFlickGesture, dfFlickGesture)
    GESTURE_RECORDER_METHOD(OnHoldGestureStart, dfHoldGesture)
    GESTURE_RECORDER_METHOD(OnHoldGestureEnd, dfHoldGesture)
    GESTURE_RECORDER_METHOD(OnPanGestureStart, dfPanGesture)
    GESTURE_RECORDER_METHOD(OnPanGestureMove, dfPanGesture)
    GESTURE_RECORDER_METHOD(OnPanGestureEnd, dfPanGesture)
    GESTURE_RECORDER_METHOD(OnResizeGestureStart, dfResizeGesture)
    GESTURE_RECORDER_METHOD(OnResizeGestureUpdate, dfResizeGesture)
    GESTURE_RECORDER_METHOD(OnResizeGestureEnd, dfResizeGesture)
    GESTURE_RECORDER_METHOD(OnRotateGestureStart, dfRotateGesture)
    GESTURE_RECORDER_METHOD(OnRotateGestureUpdate, dfRotateGesture)
    GESTURE_RECORDER_METHOD(OnRotateGestureEnd, dfRotateGesture)
};
#undef GESTURE_RECORDER_METHOD

inline monotest::ScriptImageRegistration s_GestureScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<GestureRecorder>(image);
});

// An event and its message, as both are noted.
inline std::vector<std::string> Announced(const std::string& event, const std::string& message)
{
    return {"event:" + event, message};
}

inline std::vector<std::string> What()
{
    std::vector<std::string> names;
    for (const Note& note : s_Notes)
        names.push_back(note.what);
    return names;
}

inline VelmoEngine::Touch MakeTouch(int32_t finger, Vector2 position, Vector2 delta, float timeDelta,
                                    VelmoEngine::TouchPhase phase)
{
    VelmoEngine::Touch touch;
    touch.m_FingerId = finger;
    touch.m_Position = position;
    touch.m_RawPosition = position;
    touch.m_PositionDelta = delta;
    touch.m_TimeDelta = timeDelta;
    touch.m_TapCount = 1;
    touch.m_Phase = phase;
    return touch;
}

class GestureTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        s_Notes.clear();
        m_Control = AddControl<GuiKit::dfControl>(nullptr, "gestures");
        m_Control->get_gameObject()->AddComponent(managed::TypeOf<GestureRecorder>());
    }

    template <class G>
    Ref<G> AddGesture()
    {
        return managed::As<G>(m_Control->get_gameObject()->AddComponent(managed::TypeOf<G>()));
    }

    template <class G>
    static void Listen(GuiKit::dfGestureComponent::GestureEvent<G>& event, const std::string& name)
    {
        event.Add(GuiKit::dfGestureEventHandler<G>::FromCallable([name](Ref<G> g) { Record("event:" + name, g); }));
    }

public:
    // The input operations, as the input manager calls them (public: the tests' case tables call them).
    Ref<GuiKit::dfMouseEventArgs> Mouse(Vector2 position) const
    {
        return managed::New<GuiKit::dfMouseEventArgs>(m_Control, GuiKit::dfMouseButtons::Left, 1, VelmoEngine::Ray(),
                                                      position, 0.0f);
    }
    void Down(Vector2 p) { m_Control->OnMouseDown(Mouse(p)); }
    void Move(Vector2 p) { m_Control->OnMouseMove(Mouse(p)); }
    void Up(Vector2 p) { m_Control->OnMouseUp(Mouse(p)); }
    void Hover(Vector2 p) { m_Control->OnMouseHover(Mouse(p)); }
    void Leave(Vector2 p) { m_Control->OnMouseLeave(Mouse(p)); }
    void MultiTouch(const std::vector<VelmoEngine::Touch>& touches)
    {
        m_Control->OnMultiTouch(managed::New<GuiKit::dfTouchEventArgs>(m_Control, Touches(touches), VelmoEngine::Ray()));
    }
    void MultiTouchEnd() { m_Control->OnMultiTouchEnd(); }
    // A second finger landing beside one resting at `at`.
    void SecondFinger(Vector2 at)
    {
        MultiTouch({MakeTouch(0, at, {}, 0.05f, VelmoEngine::TouchPhase::Stationary),
                    MakeTouch(1, at, {}, 0.05f, VelmoEngine::TouchPhase::Began)});
    }

protected:

    static Ref<GuiKit::dfTouchEventArgs::TouchList> Touches(const std::vector<VelmoEngine::Touch>& touches)
    {
        Ref<GuiKit::dfTouchEventArgs::TouchList> list = managed::New<GuiKit::dfTouchEventArgs::TouchList>();
        for (const VelmoEngine::Touch& touch : touches)
            list->Add(touch);
        return list;
    }

    Ref<GuiKit::dfControl> m_Control;
};

} // namespace gesturetest
