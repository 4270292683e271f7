// The frame-list tween on the fake clock: which frame shows when, in each direction and repeat mode, what Stop,
// Reset, Pause and the direction setter do, and the errors of Play and SetMemberValue.
#include "GuiKit/Markup/Tweens/dfFrameListTween.h"
#include "GuiKit/Tests/PlayableTestSupport.h"

#include "GuiKit/KitTexts.h"

#include <functional>
#include <string>
#include <vector>

namespace framelisttweentests {

using namespace GuiKit;
using managed::Ref;
using managed::String;
using playabletest::Note;
using Entries = std::vector<std::string>;

// The member a frame list steps: a property that notes every change, a field, a method.
class FrameTarget : public VelmoEngine::MonoBehaviour
{
    // Gives SetMemberValue one member of each kind: Frame is a plain field, Sprite a property
    // stored in the sprite field, and Poke a method, which it must refuse.
    VELMO_SCRIPT("", FrameTarget, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Frame)
    VELMO_FIELDS(managed::kFieldNotSerialized, sprite)
    VELMO_PROPERTIES(Sprite)
    VELMO_METHODS(Poke)

public:
    Ref<String> get_Sprite() { return sprite; }
    // Notes a value only when its text differs from the current one. A tween may therefore write
    // the same frame on every step and still leave a single entry in the log.
    void set_Sprite(Ref<String> value)
    {
        const std::string text = value ? value->ToUtf8() : "null";
        // Compares the text and not the references, so two String objects with the same content
        // count as no change. Null compares as "null".
        if (text != (sprite ? sprite->ToUtf8() : "null"))
            Note("show " + text);
        sprite = std::move(value);
    }
    void Poke() {}

    Ref<String> Frame;
    // Public so that a test can put a starting value here without going through the setter, which
    // would add an entry to the log.
    Ref<String> sprite;
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<FrameTarget>(image);
});

// Sets up a tween that steps the Sprite property of a target through the frames of a clip. The
// clock moves only as the tests run frames, so each log entry can be pinned to a frame number.
class FrameListTween : public playabletest::PlayableTest
{
protected:
    void SetUp() override
    {
        PlayableTest::SetUp();
        // A start away from zero: the tween has to measure from the time its pass began, not from
        // the raw clock value.
        playabletest::Log().realtime = 10.0;
        playabletest::Log().frameTime = 0.05;
        m_Target = AddOn<FrameTarget>("Target");
        m_Clip = AddOn<dfFrameClip>("Clip");
        m_Tween = AddOn<dfFrameListTween>("Tween");
        m_Tween->set_Clip(m_Clip);
        // The member is found by its name on the given component, so the string must match the
        // property declared in FrameTarget.
        m_Tween->set_Target(managed::New<dfMemberRef>(Ref<VelmoEngine::Component>(m_Target), String::FromUtf8("Sprite")));
        m_Tween->set_RepeatMode(dfTweenRepeatMode::Once);
        SetFrames({"f0", "f1", "f2", "f3", "f4"});
        Listen(m_Tween);
    }

    // Refills the clip's existing list in place, so the clip must have one. An empty argument
    // leaves an empty list.
    void SetFrames(std::initializer_list<const char*> names)
    {
        m_Clip->get_Frames()->Clear();
        for (const char* name : names)
            m_Clip->get_Frames()->Add(String::FromUtf8(name));
    }

    Ref<FrameTarget> m_Target;
    Ref<dfFrameClip> m_Clip;
    Ref<dfFrameListTween> m_Tween;
};

// An entry reads as frame number, kind and name. Each notification comes twice, first as a message
// and then as an event.
const Entries kStarted = {"0:msg AnimationStarted Tween", "0:event Started Tween"};
// Takes the first list by value, so the shared kStarted stays unchanged when the rest is appended.
Entries Then(Entries first, const Entries& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Five frames over 1 s, a frame each 0.05 s: the index is round(t x 4), halves to even, so frames 1 to 4 show
// first at 0.15, 0.4, 0.65 and 0.9 s. A Once run ends at 1 s without applying that step.
TEST_F(FrameListTween, ShowsEachFrameWhenItsIndexComes)
{
    struct Case
    {
        const char* name;
        dfTweenRepeatMode mode;
        bool reverse;
        double frameTime;
        int frames;
        Entries expected;  // after started and the first frame
    };
    // With 0.4 s frames the index at 0.4 s is round(1.6) = 2 and at 0.8 s round(3.2) = 3; the next
    // step is at 1.2 s, past the end, so f1 and f4 are skipped. With 0.25 s frames every step
    // moves one index. At 1 s Repeat is back at f0 and never shows f4, while PingPong shows f4 and
    // then walks down to f0 at 2 s.
    const Case cases[] = {
        {"forwards, once", dfTweenRepeatMode::Once, false, 0.05, 24,
         {"0:show f0", "3:show f1", "8:show f2", "13:show f3", "18:show f4", "20:msg AnimationCompleted Tween",
          "20:event Completed Tween"}},
        {"backwards, once: from the last frame, ending after frame 0", dfTweenRepeatMode::Once, true, 0.05, 24,
         {"0:show f4", "3:show f3", "8:show f2", "13:show f1", "18:show f0", "20:msg AnimationCompleted Tween",
          "20:event Completed Tween"}},
        {"once, long frames: the step past the end shows no last frame", dfTweenRepeatMode::Once, false, 0.4, 4,
         {"0:show f0", "1:show f2", "2:show f3", "3:msg AnimationCompleted Tween", "3:event Completed Tween"}},
        {"repeat: frame 0 again at the pass's end, no notification", dfTweenRepeatMode::Repeat, false, 0.25, 8,
         {"0:show f0", "1:show f1", "2:show f2", "3:show f3", "4:show f0", "5:show f1", "6:show f2", "7:show f3",
          "8:show f0"}},
        {"ping-pong: the direction turns at each pass's end", dfTweenRepeatMode::PingPong, false, 0.25, 8,
         {"0:show f0", "1:show f1", "2:show f2", "3:show f3", "4:show f4", "5:show f3", "6:show f2", "7:show f1",
          "8:show f0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A Repeat or PingPong run from the case before is still playing. It has to stop before
        // the direction is set, since that setter restarts a playing tween.
        m_Tween->Stop();
        // Guarantees an entry for the first frame. The forward run ends on f4 and the reverse run
        // begins there; without this the setter would see no change and "0:show f4" would be
        // missing.
        m_Target->sprite = String::FromUtf8("none");
        m_Tween->set_RepeatMode(c.mode);
        m_Tween->set_Direction(c.reverse ? dfPlayDirection::Reverse : dfPlayDirection::Forward);
        playabletest::Log().frame = 0;
        playabletest::Log().frameTime = c.frameTime;
        // Drops the entries that stopping the previous run produced.
        ClearLog();
        m_Tween->Play();
        Frames(c.frames);
        // The started notification comes before the first frame is shown.
        EXPECT_EQ(Then(kStarted, c.expected), Seen());
        // Only a Once run ends by itself; the other modes are still playing after two passes.
        EXPECT_EQ(c.mode != dfTweenRepeatMode::Once, m_Tween->get_IsPlaying());
    }
}

// Stop, Reset, Pause, Resume and the direction setter, from a run 0.4 s in (frame f2 shown) or an idle tween.
TEST_F(FrameListTween, StopsResetsPausesAndTurns)
{
    struct Case
    {
        const char* name;
        bool running;
        bool reverse;
        std::function<void(dfFrameListTween&)> act;
        Entries expected;  // from the act on, then 2 frames
        bool playingAfter;
    };
    // A restart begins a new pass at frame 8, so its second frame comes 0.15 s later, at frame 11:
    // f3 in reverse, f1 forwards. A paused tween still counts as playing, which is why the pause
    // case expects true. Reset ends a run and always goes to the list's first frame, but raises
    // its notification only if the tween was running.
    const Case cases[] = {
        {"Stop: stopped, the member stays", true, false, [](dfFrameListTween& t) { t.Stop(); },
         {"8:msg AnimationStopped Tween", "8:event Stopped Tween"}, false},
        {"Stop with JumpToLastOnStop in reverse: the list's last frame, not frame 0", true, true,
         [](dfFrameListTween& t) {
             // Set just before Stop, so the run up to this point is the same as in the other
             // cases. The jump goes to f4 although a reverse run would end on f0.
             t.JumpToLastOnStop = true;
             t.Stop();
         },
         {"8:show f4", "8:msg AnimationStopped Tween", "8:event Stopped Tween"}, false},
        {"Reset while running: frame 0, reset raised", true, false, [](dfFrameListTween& t) { t.Reset(); },
         {"8:show f0", "8:msg AnimationReset Tween", "8:event WasReset Tween"}, false},
        {"Reset on an idle tween: frame 0, nothing raised", false, false, [](dfFrameListTween& t) { t.Reset(); },
         {"8:show f0"}, false},
        {"Stop on an idle tween: nothing", false, false, [](dfFrameListTween& t) { t.Stop(); }, {}, false},
        {"Pause twice: raised twice, the member holds", true, false,
         [](dfFrameListTween& t) {
             t.Pause();
             t.Pause();
         },
         {"8:msg AnimationPaused Tween", "8:event Paused Tween", "8:msg AnimationPaused Tween",
          "8:event Paused Tween"},
         true},
        {"Resume on a tween that is not paused: nothing", true, false, [](dfFrameListTween& t) { t.Resume(); }, {},
         true},
        {"IsPaused written with its own value: nothing", true, false, [](dfFrameListTween& t) { t.set_IsPaused(false); },
         {}, true},
        {"Pause on an idle tween: nothing, not paused", false, false, [](dfFrameListTween& t) { t.Pause(); }, {},
         false},
        {"Direction set while playing: stopped, started again from the other end", true, false,
         [](dfFrameListTween& t) { t.set_Direction(dfPlayDirection::Reverse); },
         {"8:msg AnimationStopped Tween", "8:event Stopped Tween", "8:msg AnimationStarted Tween",
          "8:event Started Tween", "8:show f4", "11:show f3"},
         true},
        {"PlayReverse while playing: one restart from the other end", true, false,
         [](dfFrameListTween& t) { t.PlayReverse(); },
         {"8:msg AnimationStopped Tween", "8:event Stopped Tween", "8:msg AnimationStarted Tween",
          "8:event Started Tween", "8:show f4", "11:show f3"},
         true},
        {"PlayForward on an idle tween: from frame 0", false, true, [](dfFrameListTween& t) { t.PlayForward(); },
         {"8:msg AnimationStarted Tween", "8:event Started Tween", "8:show f0", "11:show f1"}, true},
        {"Direction set on an idle tween: nothing", false, false,
         [](dfFrameListTween& t) { t.set_Direction(dfPlayDirection::Reverse); }, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The tween is shared by all cases, so the run, the jump flag and the direction left by
        // the previous one are undone first. Whatever this Stop shows or logs is dropped by
        // ClearLog below.
        m_Tween->Stop();
        m_Tween->JumpToLastOnStop = false;
        m_Tween->set_Direction(c.reverse ? dfPlayDirection::Reverse : dfPlayDirection::Forward);
        playabletest::Log().frame = 0;
        if (c.running)
        {
            m_Tween->Play();
            // Eight frames of 0.05 s make 0.4 s. Forwards the index is round(1.6) = 2 and in
            // reverse round(2.4) = 2, so f2 is showing in both directions.
            Frames(8);
        }
        else
            playabletest::Log().frame = 8;
        // An idle tween has shown nothing in this case, so the member is given the same f2 as
        // after a run. Resetting to f0 is then a visible change in both.
        m_Target->sprite = String::FromUtf8("f2");
        ClearLog();
        c.act(*m_Tween);
        // A run that goes on undisturbed reaches 0.55 s, where the index is round(2.2) = 2. It
        // shows nothing new, so each entry here comes from the act itself or from a restart.
        Frames(3);
        EXPECT_EQ(c.expected, Seen());
        EXPECT_EQ(c.playingAfter, m_Tween->get_IsPlaying());
        // Pausing an idle tween must not leave a flag behind that would hold up a later run.
        if (!c.running)
            EXPECT_FALSE(m_Tween->get_IsPaused());
    }
}

// The clock runs on while paused: after Resume the next step shows the frame the time since the pass's start
// gives, and IsPaused written true pauses.
TEST_F(FrameListTween, ResumesWhereTheTimePutsIt)
{
    m_Tween->Play();
    Frames(8);  // 0.4 s: f2
    m_Tween->set_IsPaused(true);
    EXPECT_TRUE(m_Tween->get_IsPaused());
    Frames(6);  // 0.7 s, nothing shown
    // Leaves only what follows the pause; the start, the first frames and the pause itself are
    // dropped.
    ClearLog();
    m_Tween->set_IsPaused(false);
    // This frame is at 0.75 s since the start, index 3. Had the clock stood still during the pause
    // it would be at 0.45 s, index round(1.8) = 2, and nothing new would be shown.
    Frames(1);
    EXPECT_EQ((Entries{"14:msg AnimationResumed Tween", "14:event Resumed Tween", "15:show f3"}), Seen());
}

// A missing clip or an empty list ends the run silently; a disabled tween, or one on an inactive object, does not
// play and does not look at its target. Each case starts from a tween that plays.
TEST_F(FrameListTween, PlaysNothingWithoutFramesOrWhenOff)
{
    // Each case spoils one thing in a tween that would otherwise play; the first spoils nothing
    // and proves that the setup itself works.
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"none: it plays", [] {}},
        {"no clip", [&] { m_Tween->set_Clip(nullptr); }},
        {"an empty list", [&] { SetFrames({}); }},
        {"no list", [&] { m_Clip->set_Frames(nullptr); }},
        // Before the target is looked at: no error for a missing one.
        {"disabled", [&] {
             // With no target, Play would throw a NullReferenceException if it got as far as
             // looking at it. The absence of an exception shows that the enabled check comes
             // first.
             m_Tween->set_enabled(false);
             m_Tween->set_Target(nullptr);
         }},
        {"an inactive game object", [&] {
             m_Tween->get_gameObject()->SetActive(false);
             m_Tween->set_Target(nullptr);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes whatever the previous case spoiled, starting with a run that may still be going.
        m_Tween->Stop();
        m_Tween->get_gameObject()->SetActive(true);
        m_Tween->set_enabled(true);
        // A new list, because one case sets it to null and SetFrames works on the list that is
        // there.
        m_Clip->set_Frames(managed::New<dfFrameClip::FrameList>());
        SetFrames({"f0", "f1"});
        m_Tween->set_Clip(m_Clip);
        m_Tween->set_Target(managed::New<dfMemberRef>(Ref<VelmoEngine::Component>(m_Target), String::FromUtf8("Sprite")));
        c.spoil();
        ClearLog();
        EXPECT_NO_THROW(m_Tween->Play());
        const bool plays = std::string(c.name) == "none: it plays";
        EXPECT_EQ(plays, m_Tween->get_IsPlaying());
        // Silent means silent: a run that ends for lack of frames may not leave a started or
        // completed entry either.
        EXPECT_EQ(plays, !Seen().empty());
    }
}

// Length keeps at least 0.03 s.
TEST_F(FrameListTween, LengthHasAFloor)
{
    // Zero, a negative value and one just below the floor are all raised to it; 0.5 is kept as it
    // is.
    const std::pair<float, float> cases[] = {{0.0f, 0.03f}, {-2.0f, 0.03f}, {0.02f, 0.03f}, {0.5f, 0.5f}};
    for (const auto& [set, stored] : cases)
    {
        m_Tween->set_Length(set);
        EXPECT_EQ(stored, m_Tween->get_Length()) << set;
    }
}

// The messages of Play and SetMemberValue; nothing runs after them.
TEST_F(FrameListTween, RefusesBadTargetsWithTheirErrors)
{
    // Runs a call and returns the managed exception as "class: message", or "nothing" if none was
    // thrown. Type and text can so be checked in one comparison.
    const auto raised = [](const std::function<void()>& call) -> std::string {
        try
        {
            call();
        }
        catch (const managed::ThrownException& e)
        {
            return e.GetException()->GetClass()->GetName() + ": " + e.GetException()->GetMessageUtf8();
        }
        return "nothing";
    };
    Ref<VelmoEngine::GameObject> parent = MakeGameObject("Panel");
    // The error for an invalid target names the tween by its path in the scene, so a parent is
    // needed to see "Panel/Tween" in it.
    m_Tween->get_transform()->set_parent(parent->get_transform());
    m_Tween->set_Target(nullptr);
    EXPECT_EQ("NullReferenceException: " + std::string(KitTexts::kFrameListNoTarget), raised([&] { m_Tween->Play(); }));
    // A reference to a real component but to a member it doesn't have. This is refused with a
    // different exception than a missing reference.
    Ref<dfMemberRef> missing = managed::New<dfMemberRef>(Ref<VelmoEngine::Component>(m_Target), String::FromUtf8("Nope"));
    m_Tween->set_Target(missing);
    EXPECT_EQ("InvalidOperationException: " + std::string(KitTexts::kFrameListInvalidTarget) + "Panel/Tween - " +
                  missing->ToString()->ToUtf8(),
              raised([&] { m_Tween->Play(); }));
    EXPECT_FALSE(m_Tween->get_IsPlaying());
    // The log is still empty, so the target is checked before the started notification goes out.
    EXPECT_EQ(Entries(), Seen());

    // SetMemberValue is static and is called here without the tween, so its errors are tested
    // apart from those of Play.
    const Ref<managed::Object> target(m_Target);
    const Ref<managed::Object> value(String::FromUtf8("v"));
    EXPECT_EQ("NullReferenceException: " + std::string(KitTexts::kSetMemberNullComponent),
              raised([&] { dfFrameListTween::SetMemberValue(nullptr, String::FromUtf8("Frame"), value); }));
    EXPECT_EQ("IndexOutOfRangeException: " + std::string(KitTexts::kSetMemberUnknown) + "Nope",
              raised([&] { dfFrameListTween::SetMemberValue(target, String::FromUtf8("Nope"), value); }));
    // The member exists but is neither a field nor a property; the message ends with the kind that
    // was found.
    EXPECT_EQ("InvalidOperationException: " + std::string(KitTexts::kSetMemberWrongKind) + "Method",
              raised([&] { dfFrameListTween::SetMemberValue(target, String::FromUtf8("Poke"), value); }));
    // A field directly, a property through its setter; a non-public one too.
    EXPECT_EQ("nothing", raised([&] { dfFrameListTween::SetMemberValue(target, String::FromUtf8("Frame"), value); }));
    EXPECT_EQ("v", m_Target->Frame->ToUtf8());
    // The setter stores the value in the sprite field, which is read directly below.
    EXPECT_EQ("nothing", raised([&] { dfFrameListTween::SetMemberValue(target, String::FromUtf8("Sprite"), value); }));
    EXPECT_EQ("v", m_Target->sprite->ToUtf8());
}

// AutoRun plays once per component life, on Start.
TEST_F(FrameListTween, AutoRunPlaysOnce)
{
    m_Tween->set_AutoRun(true);
    m_Tween->set_RepeatMode(dfTweenRepeatMode::Once);
    // At 0.05 s a frame this leaves two steps after the start: 0.05 / 0.12 x 4 = 1.67 gives f2 and
    // 0.1 / 0.12 x 4 = 3.33 gives f3. The third, at 0.15 s, is past the end and completes the run
    // without f4.
    m_Tween->set_Length(0.12f);
    Frames(6);
    // Switching the component off and on doesn't make the engine call Start again. The six frames
    // that follow would be enough to log a whole second run.
    m_Tween->set_enabled(false);
    m_Tween->set_enabled(true);
    Frames(6);
    EXPECT_EQ((Entries{"1:msg AnimationStarted Tween", "1:event Started Tween", "1:show f0", "2:show f2",
                       "3:show f3", "4:msg AnimationCompleted Tween", "4:event Completed Tween"}),
              Seen());
}

} // namespace framelisttweentests
