// The member tween's run on the fake real clock, through a float tween on a probe's property: values frame by
// frame, notifications per run (each message to the tween's own game object before its event), the edge cases as
// one table, and the failures of Play and of the run.
#include "GuiKit/Tests/MemberTweenTestSupport.h"

#include "GuiKit/KitTexts.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <functional>
#include <string>

namespace tweencomponenttests {

using namespace GuiKit;
using managed::Ref;
using membertweentest::Log;

// Drives a float tween on a probe's property through fake-clock frames and compares what happened,
// as one text trace, with an expected string. Tween notifications, the Note helpers and the noted
// probe values all go into one shared log, so a trace checks their order as well as their content.
// Trace() hands over what has gathered since the last call, so a test can compare one phase at a
// time. One frame is 0.25 s, so a one-second run from 0 to 10 moves 2.5 per frame. Table rows
// share the probe, which is why it is set again before each row.
class TweenComponent : public membertweentest::MemberTweenTest
{
protected:
    // Pass a std::string here: a bare string literal would convert to bool, pick the other
    // overload and log "true".
    static void Note(const std::string& text) { Log().push_back(text); }
    static void Note(bool value) { Log().push_back(value ? "true" : "false"); }

    // The managed exception a call raised, "Class: message"; empty when none.
    template <class F>
    static std::string Raised(F&& call)
    {
        // Catches managed exceptions only; a C++ exception of another kind passes through and
        // fails the test.
        try
        {
            call();
        }
        catch (const managed::ThrownException& thrown)
        {
            return thrown.GetException()->GetClass()->GetName() + ": " + thrown.GetException()->GetMessageUtf8();
        }
        return {};
    }
};

// A linear run from 0 to 10 over one second: the first value inside Play, one value per frame of real time, the
// end value and completed in the frame that reaches the duration, then idle.
TEST_F(TweenComponent, RunsOverRealTimeAndCompletesOnce)
{
    Ref<dfTweenFloat> tween = AddTween<dfTweenFloat>("FloatValue");
    tween->endValue = 10.0f;
    // A marker outside the run's start: reading 0 right after Play then proves that Play itself
    // assigned the start value.
    m_Probe->floatValue = 7.0f;
    tween->Play();
    NoteValue();
    Note(tween->get_IsPlaying());
    // Four frames cover the second; the fifth shows that the idle tween leaves 10 in place.
    // Completed precedes the first 10 in the trace because the value is noted after the frame,
    // while the event is raised within it.
    FramesNoting(5);
    Note(tween->get_IsPlaying());
    EXPECT_EQ(Trace(), "msg Started | ev Started | 0 | true | 2.5 | 5 | 7.5 | msg Completed | ev Completed | 10 | 10 | "
                       "false");
}

// Each notification once per run, the message first: pause and resume, then stop; a second run reset; a third
// replaced by Play.
TEST_F(TweenComponent, NotificationsPerRunMessageBeforeEvent)
{
    Ref<dfTweenFloat> tween = AddTween<dfTweenFloat>("FloatValue");
    tween->endValue = 10.0f;
    tween->Play();
    Frame();
    // Each call is made twice, and the trace has one pair of notifications for it: the second call
    // finds the state already reached and stays silent.
    tween->Pause();
    tween->Pause();
    Frame();
    tween->Resume();
    tween->Resume();
    tween->Stop();
    tween->Stop();
    EXPECT_EQ(Trace(), "msg Started | ev Started | msg Paused | ev Paused | msg Resumed | ev Resumed | msg Stopped | "
                       "ev Stopped");
    tween->Play();
    Frame(2);
    tween->Reset();
    tween->Reset();
    EXPECT_EQ(Trace(), "msg Started | ev Started | msg Reset | ev Reset");
    // Two frames had brought the value to 5, so 0 shows that Reset wrote the start value back.
    EXPECT_EQ(m_Probe->floatValue, 0.0f);
    tween->Play();
    Frame();
    tween->Play();
    // Four frames of 0.25 s make up the full second counted from the second Play, so only the
    // replacing run completes.
    Frame(4);
    EXPECT_EQ(Trace(), "msg Started | ev Started | msg Stopped | ev Stopped | msg Started | ev Started | "
                       "msg Completed | ev Completed");
}

// The edge cases: each row on a new tween from 0 to 10 over 1 s, linear, once, with the probe at 7.
TEST_F(TweenComponent, EdgeCases)
{
    using Tween = dfTweenFloat;
    // One row: the steps to run on a fresh tween and the exact log they must leave, notifications
    // and noted values in one sequence.
    struct Case
    {
        const char* name;
        std::function<void(Tween&)> run;
        const char* trace;
    };
    const Case cases[] = {
        {"a duration of -3 stores 0, and a once run completes inside Play at the end value",
         [this](Tween& t) {
             // The setter clamps a negative duration to 0. With no time to fill, the run ends in
             // its first step, so the value noted after Play is already 10.
             t.set_Duration(-3.0f);
             Note(std::to_string(t.get_Duration()));
             t.Play();
             NoteValue();
             Note(t.get_IsPlaying());
         },
         "0.000000 | msg Started | ev Started | msg Completed | ev Completed | 10 | false"},
        {"no delay: the start value is assigned inside Play, by the first step",
         [this](Tween& t) {
             t.startValue = 2.0f;
             // A negative delay acts as none: the value is 2 inside Play and 2 + 8 * 0.25 = 4 one
             // frame later.
             t.set_Delay(-1.0f);
             t.Play();
             NoteValue();
             FramesNoting(1);
         },
         "msg Started | ev Started | 2 | 4"},
        {"a delay assigns the start value at once and keeps it until the delay has passed",
         [this](Tween& t) {
             t.startValue = 2.0f;
             // The pass is timed from the end of the delay: at 0.25 s and 0.5 s the value is still
             // 2, and at 0.75 s a quarter of the pass gives 4.
             t.set_Delay(0.5f);
             t.Play();
             NoteValue();
             FramesNoting(3);
         },
         "msg Started | ev Started | 2 | 2 | 2 | 4"},
        {"ping-pong rises to the end and falls back, with no notification at the turns",
         [this](Tween& t) {
             t.set_RepeatMode(dfTweenRepeatMode::PingPong);
             FramesNoting(0);
             t.Play();
             // Nine frames are four up, four down and one up again, so both turns are covered. The
             // run has no end of its own, hence the Stop.
             FramesNoting(9);
             t.Stop();
         },
         "msg Started | ev Started | 2.5 | 5 | 7.5 | 10 | 7.5 | 5 | 2.5 | 0 | 2.5 | msg Stopped | ev Stopped"},
        {"repeat starts over after each pass, silently",
         [this](Tween& t) {
             t.set_RepeatMode(dfTweenRepeatMode::Repeat);
             t.Play();
             // The fourth frame shows the end value and the fifth 2.5, not 0: the next pass is
             // timed from the moment the last one ended.
             FramesNoting(6);
             t.Stop();
         },
         "msg Started | ev Started | 2.5 | 5 | 7.5 | 10 | 2.5 | 5 | msg Stopped | ev Stopped"},
        {"a duration of 0 under repeat assigns the end value on every step",
         [this](Tween& t) {
             t.set_Duration(0.0f);
             t.set_RepeatMode(dfTweenRepeatMode::Repeat);
             t.Play();
             NoteValue();
             // One value per frame shows that a pass of no length still waits for the next frame
             // instead of looping inside Play.
             FramesNoting(2);
             t.Stop();
         },
         "msg Started | ev Started | 10 | 10 | 10 | msg Stopped | ev Stopped"},
        {"a duration of 0 under ping-pong alternates the ends",
         [this](Tween& t) {
             t.set_Duration(0.0f);
             t.set_RepeatMode(dfTweenRepeatMode::PingPong);
             t.Play();
             NoteValue();
             FramesNoting(3);
             t.Stop();
         },
         "msg Started | ev Started | 10 | 0 | 10 | 0 | msg Stopped | ev Stopped"},
        {"Play on a running tween raises stopped, then started, and begins again",
         [this](Tween& t) {
             t.Play();
             FramesNoting(2);
             t.Play();
             NoteValue();
         },
         "msg Started | ev Started | 2.5 | 5 | msg Stopped | ev Stopped | msg Started | ev Started | 0"},
        {"setting the easing on an idle tween starts nothing; on a running one it restarts from the start",
         [this](Tween& t) {
             t.set_EaseStyle(dfEaseStyle::QuadIn);
             Note(t.get_IsPlaying());
             // Back to linear while still idle, so the first run gives 2.5 and 5. After the
             // restart QuadIn gives 0.25 * 0.25 * 10 = 0.625.
             t.set_EaseStyle(dfEaseStyle::Linear);
             t.Play();
             FramesNoting(2);
             t.set_EaseStyle(dfEaseStyle::QuadIn);
             NoteValue();
             FramesNoting(1);
         },
         "false | msg Started | ev Started | 2.5 | 5 | msg Stopped | ev Stopped | msg Started | ev Started | 0 | "
         "0.625"},
        {"the repeat mode and the end value restart a running tween too",
         [this](Tween& t) {
             t.Play();
             FramesNoting(1);
             // The mode is already Once, yet the run restarts: the setter does not compare old and
             // new. The second restart comes from the end value, and one frame towards 20 then
             // gives 5.
             t.set_RepeatMode(dfTweenRepeatMode::Once);
             t.set_EndValue(20.0f);
             FramesNoting(1);
         },
         "msg Started | ev Started | 2.5 | msg Stopped | ev Stopped | msg Started | ev Started | msg Stopped | "
         "ev Stopped | msg Started | ev Started | 5"},
        {"Stop and Reset on an idle tween, Pause on an idle one and Resume on an unpaused one raise nothing",
         [this](Tween& t) {
             t.Stop();
             t.Reset();
             t.Pause();
             // False, because Pause on an idle tween does not set the flag; otherwise the next run
             // would start paused.
             Note(t.get_IsPaused());
             t.Resume();
         },
         "false"},
        {"a paused tween keeps its value; its clock runs on, so a pass that ran out ends at the next step",
         [this](Tween& t) {
             t.Play();
             FramesNoting(1);
             t.Pause();
             // One frame before the pause and four during it put the clock at 1.25 s, past the
             // duration, so the first step after Resume completes at 10 instead of going on from
             // 2.5.
             FramesNoting(4);
             t.Resume();
             FramesNoting(1);
         },
         "msg Started | ev Started | 2.5 | msg Paused | ev Paused | 2.5 | 2.5 | 2.5 | 2.5 | msg Resumed | "
         "ev Resumed | msg Completed | ev Completed | 10"},
        {"IsPaused outlives Stop and Play: the next run starts but assigns nothing until resumed",
         [this](Tween& t) {
             t.Play();
             t.Pause();
             t.Stop();
             Note(t.get_IsPaused());
             // A marker: still reading 7 after Play and two frames proves that not even the start
             // value was written. The clock ran meanwhile, so the third frame gives 7.5.
             m_Probe->floatValue = 7.0f;
             t.Play();
             FramesNoting(2);
             t.Resume();
             FramesNoting(1);
         },
         "msg Started | ev Started | msg Paused | ev Paused | msg Stopped | ev Stopped | true | msg Started | "
         "ev Started | 7 | 7 | msg Resumed | ev Resumed | 7.5"},
        {"jump to end on stop assigns the end value",
         [this](Tween& t) {
             t.jumpToEndOnStop = true;
             t.Play();
             FramesNoting(1);
             // The value jumps from 2.5 to 10, but only the stopped notifications are raised, not
             // completed.
             t.Stop();
             NoteValue();
         },
         "msg Started | ev Started | 2.5 | msg Stopped | ev Stopped | 10"},
        {"reset puts the run's start value back",
         [this](Tween& t) {
             t.startValue = 1.0f;
             t.Play();
             // From 1 to 10 the frames give 1 + 9 * 0.25 = 3.25 and then 5.5. The frame after
             // Reset shows that the run is over.
             FramesNoting(2);
             t.Reset();
             NoteValue();
             FramesNoting(1);
         },
         "msg Started | ev Started | 3.25 | 5.5 | msg Reset | ev Reset | 1 | 1"},
        {"automatic run: once per component life, not again after disabling and enabling",
         [this](Tween& t) {
             t.set_AutoRun(true);
             // The run begins within the first frame, which therefore shows 0, so completion takes
             // five frames instead of four.
             FramesNoting(5);
             t.set_enabled(false);
             t.set_enabled(true);
             FramesNoting(1);
         },
         "msg Started | ev Started | 0 | 2.5 | 5 | 7.5 | msg Completed | ev Completed | 10 | 10"},
        {"a disabled tween does not play",
         [this](Tween& t) {
             t.set_enabled(false);
             t.Play();
             FramesNoting(1);
         },
         "7"},
        {"a tween on an inactive object does not play",
         [this](Tween& t) {
             t.get_gameObject()->SetActive(false);
             t.Play();
             FramesNoting(1);
             t.get_gameObject()->SetActive(true);
         },
         "7"},
        {"disabling a running tween makes it not playing, and its run goes on",
         [this](Tween& t) {
             t.Play();
             t.set_enabled(false);
             // False while the routine is still alive: the four frames below carry on to
             // completion, so IsPlaying alone does not tell that no more values will come.
             Note(t.get_IsPlaying());
             FramesNoting(4);
         },
         "msg Started | ev Started | false | 2.5 | 5 | 7.5 | msg Completed | ev Completed | 10"},
        {"no curve means no reshaping of the eased progress; a curve reshapes it",
         [this](Tween& t) {
             t.set_Curve(nullptr);
             t.set_EaseStyle(dfEaseStyle::QuadIn);
             t.Play();
             FramesNoting(1);
             t.Stop();
             // This curve doubles its input and is applied after the easing: QuadIn turns 0.25
             // into 0.0625, the curve makes it 0.125, and the value is 1.25. The other order would
             // give 2.5.
             t.set_Curve(VelmoEngine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f));
             t.Play();
             FramesNoting(1);
             t.Stop();
         },
         "msg Started | ev Started | 0.625 | msg Stopped | ev Stopped | msg Started | ev Started | 1.25 | "
         "msg Stopped | ev Stopped"},
        {"synchronised and offset start and end values read the member when the run starts",
         [this](Tween& t) {
             // The member is put back to 4 before each run, since the previous run moved it.
             // Synchronised start: 4 + 6 * 0.25 = 5.5. Offset start: 1 + 4 = 5. Synchronised end:
             // from 0 to 4, so 1 and 2. Offset end: 10 + 4 = 14, so 3.5 and 7, which also shows
             // that synchronising left endValue at 10.
             m_Probe->floatValue = 4.0f;
             t.syncStartWhenRun = true;
             t.Play();
             FramesNoting(2);
             t.Stop();
             t.syncStartWhenRun = false;
             t.startIsOffset = true;
             t.startValue = 1.0f;
             m_Probe->floatValue = 4.0f;
             t.Play();
             NoteValue();
             t.Stop();
             t.startIsOffset = false;
             t.startValue = 0.0f;
             t.syncEndWhenRun = true;
             m_Probe->floatValue = 4.0f;
             t.Play();
             FramesNoting(2);
             t.Stop();
             t.syncEndWhenRun = false;
             t.endIsOffset = true;
             m_Probe->floatValue = 4.0f;
             t.Play();
             FramesNoting(2);
             t.Stop();
         },
         "msg Started | ev Started | 5.5 | 7 | msg Stopped | ev Stopped | msg Started | ev Started | 5 | "
         "msg Stopped | ev Stopped | msg Started | ev Started | 1 | 2 | msg Stopped | ev Stopped | msg Started | "
         "ev Started | 3.5 | 7 | msg Stopped | ev Stopped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Tween> tween = AddTween<Tween>("FloatValue");
        ASSERT_TRUE(tween);
        tween->endValue = 10.0f;
        m_Probe->floatValue = 7.0f;
        // Drops whatever creating this tween or destroying the previous one may have logged, so
        // the trace holds this row alone.
        Log().clear();
        c.run(*tween);
        EXPECT_EQ(Trace(), c.trace);
        // Some rows leave their tween running; without this it would keep writing to the shared
        // probe during the next rows.
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(tween->get_gameObject()));
    }
}

// A null name reads as the engine object's text form, which the name then keeps; the text form names the target.
TEST_F(TweenComponent, NameAndTextForm)
{
    Ref<dfTweenFloat> tween = AddTween<dfTweenFloat>("FloatValue", "Mover");
    EXPECT_EQ(tween->get_TweenName()->ToUtf8(), "");
    tween->set_TweenName(nullptr);
    // The qualified call bypasses the tween's own ToString, which would give the name and target
    // instead of the engine's text.
    const std::string engineText = tween->VelmoEngine::Object::ToString()->ToUtf8();
    EXPECT_EQ(tween->get_TweenName()->ToUtf8(), engineText);
    // Reads the field, not the getter, to show that the fallback text was stored.
    EXPECT_EQ(tween->tweenName->ToUtf8(), engineText);
    tween->set_TweenName(managed::String::FromUtf8("Slide"));
    EXPECT_EQ(tween->ToString()->ToUtf8(), "Slide (Probe.FloatValue)");
    // With a member that cannot be found, the text form drops the target part and leaves the name
    // alone.
    tween->target->MemberName = managed::String::FromUtf8("Missing");
    EXPECT_EQ(tween->ToString()->ToUtf8(), "Slide");
}

// Play refuses a null and an invalid target before anything happens; the message of the invalid one names the
// tween's object path and the target.
TEST_F(TweenComponent, PlayRefusesAMissingOrInvalidTarget)
{
    Ref<dfTweenFloat> tween = AddTween<dfTweenFloat>("Missing", "Mover");
    // A parent makes the path in the message differ from the bare object name: "Screen/Mover".
    Ref<VelmoEngine::GameObject> parent = MakeGameObject("Screen");
    tween->get_transform()->set_parent(parent->get_transform());
    EXPECT_EQ(Raised([&] { tween->Play(); }),
              "InvalidOperationException: " + std::string(KitTexts::kTweenTargetInvalid) + "Screen/Mover" +
                  std::string(KitTexts::kTweenTargetSeparator) + tween->target->ToString()->ToUtf8());
    tween->target.Reset();
    EXPECT_EQ(Raised([&] { tween->Play(); }),
              "NullReferenceException: " + std::string(KitTexts::kTweenTargetNull));
    // Both refusals come before any state changes: the tween is not playing and the log is empty.
    EXPECT_FALSE(tween->get_IsPlaying());
    EXPECT_EQ(Trace(), "");
}

// Failures inside the run: a member of another type or null read for an offset, an undefined easing style and an
// undefined repeat mode. The routine ends; the tween stays playing until stopped.
TEST_F(TweenComponent, FailuresInsideTheRunLeaveItRunning)
{
    // One way to make the routine fail: the member to drive, a change to the idle tween, and the
    // exception class expected in the log.
    struct Case
    {
        const char* name;
        const char* member;
        std::function<void(dfTweenFloat&)> configure;
        const char* exception;
    };
    const Case cases[] = {
        {"an integer member read for the start", "IntValue", [](dfTweenFloat& t) { t.syncStartWhenRun = true; },
         "InvalidCastException"},
        {"a null member read for the end", "objectField", [](dfTweenFloat& t) { t.endIsOffset = true; },
         "NullReferenceException"},
        {"an undefined easing style", "FloatValue", [](dfTweenFloat& t) { t.easeStyle = dfEaseStyle(27); },
         "NotImplementedException"},
        {"an undefined repeat mode", "FloatValue",
         [](dfTweenFloat& t) {
             // The mode is consulted only when a pass ends. A duration of 0 brings that end inside
             // Play, where the log is being captured.
             t.repeatMode = dfTweenRepeatMode(3);
             t.duration = 0.0f;
         },
         "NotImplementedException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<dfTweenFloat> tween = AddTween<dfTweenFloat>(c.member);
        c.configure(*tween);
        {
            // The exception ends up in the log and is not thrown out of Play, so the log is where
            // to look for it; the capture covers just this call.
            LogCapture log;
            tween->Play();
            EXPECT_TRUE(log.Contains(c.exception)) << log.Console();
        }
        // A failed routine does not clear the playing state, so only the explicit Stop below makes
        // the tween idle again.
        EXPECT_TRUE(tween->get_IsPlaying());
        Frame();
        tween->Stop();
        EXPECT_FALSE(tween->get_IsPlaying());
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(tween->get_gameObject()));
    }
}

} // namespace tweencomponenttests
