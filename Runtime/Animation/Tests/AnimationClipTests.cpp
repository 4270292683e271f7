/*
 * Exercises clips built in memory: their defaults, the cached time range, the order and firing of
 * events, SetCurve's edits and messages, and the links to callbacks and user lists. Clips come
 * from the fixture, which destroys them afterwards, or from NewClip where the destruction itself
 * is under test. The event hook and the change callback are global function pointers, so what they
 * record goes to namespace-level or static variables, and a HookGuard puts the hooks back. Those
 * variables keep what an earlier test left, so a test resets them before it compares.
 */
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace cliptest::animationcliptest
{
// The hook is a plain function without user data, so the fired times land in this shared list.
// Clear it before each call whose events are compared.
std::vector<float> s_Fired;
void RecordFired(AnimationEvent& event, AnimationState*, Component&)
{
    s_Fired.push_back(event.time);
}

int s_Callbacks = 0;
// Null at the start and null again after a clip's destruction, so a test has to see a real clip
// here first for the later null to prove anything.
AnimationClip* s_LastCallbackClip = nullptr;
void CountCallback(AnimationClip* clip, AnimationStateList&)
{
    ++s_Callbacks;
    s_LastCallbackClip = clip;
}

// Puts back the two global hooks the tests replace (the module's own, when
// it installed them).
struct HookGuard
{
    // The initialisers read the current hooks at construction, so the guard must be declared
    // before a test installs its own. Its destructor also runs when a failed ASSERT returns early
    // from the test.
    FireAnimationEventFunction fire = GetFireAnimationEventFunction();
    DidModifyClipCallback clipChanged = AnimationClip::GetDidModifyClipCallback();
    ~HookGuard()
    {
        SetFireAnimationEventFunction(fire);
        AnimationClip::SetDidModifyClipCallback(clipChanged);
    }
};

// Reduces the events to their times in list order, so that one comparison covers both order and
// count.
std::vector<float> EventTimes(const AnimationClip& clip)
{
    std::vector<float> times;
    for (const AnimationEvent& e : clip.GetEvents())
        times.push_back(e.time);
    return times;
}

class AnimationClipTest : public ClipTest {};

TEST_F(AnimationClipTest, NewClipDefaults)
{
    AnimationClip& clip = MakeClip();
    EXPECT_EQ(clip.GetAnimationType(), AnimationClip::kLegacy);
    EXPECT_FALSE(clip.IsAnimatorMotion());
    EXPECT_EQ(clip.GetSampleRate(), 60.0f);
    EXPECT_EQ(clip.GetWrapMode(), 0);
    EXPECT_FALSE(clip.GetCompressed());
    EXPECT_TRUE(clip.GetUseHighQualityCurve());
    EXPECT_EQ(clip.GetRuntimeAsset(), nullptr);
    // Without curves or events the range is 0 to 1 rather than empty, and the length follows its
    // end.
    EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(clip.GetLength(), 1.0f);
    EXPECT_EQ(clip.GetBounds(), AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
}

TEST_F(AnimationClipTest, RangeAndLength)
{
    // The length equals the range's stop, not stop minus start: float keys at 1 and 3 give length
    // 3, not 2. Object references hold their last key for one more sample, so a key at 1 with 30
    // samples per second ends at 1 + 1/30. At rate 0 that extra sample is left out, as 1/0 would
    // be infinite.
    struct Case { const char* name; float start, stop, length; };
    const Case cases[] = {
        {"one event at 2.5", 2.5f, 2.5f, 2.5f}, // the zero-length range
        {"float keys at 1 and 3", 1.0f, 3.0f, 3.0f},
        {"references at 0 and 1 at 30 per second", 0.0f, 1.0f + 1.0f / 30.0f, 1.0f + 1.0f / 30.0f},
        {"position and event", 0.5f, 4.0f, 4.0f},
        {"references at 0 and 1 at rate 0", 0.0f, 1.0f, 1.0f}, // no endless clip
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = MakeClip(c.name);
        const std::string name = c.name;
        // The case's name selects its setup, so a name changed in the table must change here too;
        // a name that matches nothing falls into the last branch.
        if (name == "one event at 2.5")
            clip.AddEvent(MakeEvent(2.5f, "Hit"));
        else if (name == "float keys at 1 and 3")
            AddFloat(clip, "", "m_Intensity", MakeLine(1.0f, 0.0f, 3.0f, 1.0f), 108);
        else if (name.compare(0, 10, "references") == 0)
        {
            clip.SetSampleRate(name == "references at 0 and 1 at rate 0" ? 0.0f : 30.0f);
            PPtrCurve curve;
            curve.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>()});
            curve.curve.push_back(PPtrKeyframe{1.0f, PPtr<Object>()});
            clip.GetPPtrCurves().push_back(curve);
            // A push onto the returned list runs no clip code, so the edit has to be announced by
            // hand.
            clip.ClipWasModified();
        }
        else
        {
            // The start comes from the first position key at 0.5 and the stop from the event at 4,
            // past the last key at 2: the range is the union of curves and events.
            AddPositionX(clip, "a", 0.5f, 0.0f, 2.0f, 1.0f);
            clip.AddEvent(MakeEvent(4.0f, "End"));
        }
        const auto range = clip.GetRange();
        EXPECT_FLOAT_EQ(range.first, c.start) << c.name;
        EXPECT_FLOAT_EQ(range.second, c.stop) << c.name;
        EXPECT_FLOAT_EQ(clip.GetLength(), c.length) << c.name;
    }
}

TEST_F(AnimationClipTest, RangeStaysCachedUntilTheNextChange)
{
    AnimationClip& clip = MakeClip();
    PPtrCurve curve;
    curve.curve.push_back(PPtrKeyframe{1.0f, PPtr<Object>()});
    clip.GetPPtrCurves().push_back(curve);
    clip.ClipWasModified();
    EXPECT_FLOAT_EQ(clip.GetRange().second, 1.0f + 1.0f / 60.0f);
    // A new rate alone does not drop the cached range: 10 per second would give 1 + 1/10, yet the
    // stop stays at 1 + 1/60. Adding the event is the change that forces a new computation, which
    // then uses the new rate and gives 1.1.
    clip.SetSampleRate(10.0f);
    EXPECT_FLOAT_EQ(clip.GetRange().second, 1.0f + 1.0f / 60.0f);
    clip.AddEvent(MakeEvent(0.0f, "Start"));
    EXPECT_FLOAT_EQ(clip.GetRange().second, 1.1f);
}

TEST_F(AnimationClipTest, AddEventKeepsTimeOrderAndGoesBeforeEqualTimes)
{
    // Traced by name: a at 1; b at 0.5 goes in front, giving "ba"; c at 1 goes before the equal a,
    // giving "bca"; d at 2 goes last, giving "bcad".
    AnimationClip& clip = MakeClip();
    clip.AddEvent(MakeEvent(1.0f, "a"));
    clip.AddEvent(MakeEvent(0.5f, "b"));
    clip.AddEvent(MakeEvent(1.0f, "c"));
    clip.AddEvent(MakeEvent(2.0f, "d"));
    std::string order;
    for (const AnimationEvent& e : clip.GetEvents())
        order += e.functionName;
    EXPECT_EQ(order, "bcad");
    EXPECT_TRUE(clip.HasAnimationEvents());
}

TEST_F(AnimationClipTest, FireAnimationEvents)
{
    HookGuard guard;
    SetFireAnimationEventFunction(&RecordFired);
    GameObject& go = MakeGameObject("target");
    AnimationClip& clip = MakeClip();
    for (float t : {0.0f, 0.5f, 0.7f})
        clip.AddEvent(MakeEvent(t, "e"));
    // The start of the interval is exclusive and its end inclusive, so 0.5 to 0.7 fires only 0.7
    // and playback in steps fires no event twice. Starting at exactly 0 is the exception: the
    // event at 0 fires too, or it would be missed on the first step. When from is greater than to,
    // the clip has wrapped, and the events after from fire before those up to to.
    struct Case { float from, to; std::vector<float> fired; };
    const Case cases[] = {
        {0.0f, 0.5f, {0.0f, 0.5f}},
        {0.5f, 0.7f, {0.7f}},
        {0.7f, 0.2f, {0.0f}}, // wrapped: after 0.7 (none), then before 0.2
        {0.2f, 0.2f, {}},
        {0.6f, 0.1f, {0.7f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        s_Fired.clear();
        clip.FireAnimationEvents(c.from, c.to, TransformOf(go));
        EXPECT_EQ(s_Fired, c.fired) << c.from << " " << c.to;
    }
}

TEST_F(AnimationClipTest, AddEventWhileFiringJoinsAfterTheCall)
{
    HookGuard guard;
    // A lambda converts to a plain function pointer only if it captures nothing, so what it needs
    // is held in static locals. They are set anew below, before the hook can run.
    static AnimationClip* s_Clip;
    static const AnimationEvent* s_Firing;
    static bool s_Stayed;
    s_Clip = &MakeClip();
    s_Stayed = true;
    SetFireAnimationEventFunction([](AnimationEvent& event, AnimationState*, Component&) {
        s_Firing = &event;
        // Events before and after the fired one: nothing may move under it.
        s_Clip->AddEvent(MakeEvent(0.1f, "early"));
        // The name is read through the event reference after both adds. Had the list shifted or
        // grown under the callback, the reference would show another event or released memory.
        s_Clip->AddEvent(MakeEvent(0.9f, "late"));
        s_Stayed = s_Stayed && s_Firing == &event && event.functionName == "fired";
    });
    s_Clip->AddEvent(MakeEvent(0.5f, "fired"));
    GameObject& go = MakeGameObject("target");
    // Only the event at 0.5 lies in this interval, so the callback runs once and adds exactly two
    // events.
    s_Clip->FireAnimationEvents(0.4f, 0.6f, TransformOf(go));
    EXPECT_TRUE(s_Stayed);
    // Once the call is over, both added events stand in time order around the fired one, and the
    // range starts at the earlier of them.
    EXPECT_EQ(EventTimes(*s_Clip), (std::vector<float>{0.1f, 0.5f, 0.9f}));
    EXPECT_FALSE(s_Clip->IsFiringEvents());
    EXPECT_FLOAT_EQ(s_Clip->GetRange().first, 0.1f);
}

TEST_F(AnimationClipTest, SetCurveMessages)
{
    const AnimationCurve line = MakeLine(0.0f, 0.0f, 1.0f, 1.0f);
    // Each case must log exactly one message and leave the clip's transform curves as they were. A
    // null curve asks for removal; position, rotation and scale can only be removed whole, so
    // removing a single component is refused.
    struct Case { int type; int classID; const char* property; bool withCurve; const char* message; };
    const Case cases[] = {
        {2, 4, "m_LocalPosition.x", true, "Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"},
        {1, -1, "m_Intensity", true, "Can't assign curve because the type does not inherit from Component."},
        {1, 4, "m_LocalPosition.q", true, "Can't assign curve because m_LocalPosition.q is not a valid Transform property."},
        {1, 4, "localRotation.x", false,
         "Can't remove individual animation rotation curve localRotation.x you must remove the entire animation curve with m_LocalRotation."},
        {1, 4, "m_LocalPosition.y", false,
         "Can't remove individual position animation curve m_LocalPosition.y you must remove the entire animation curve with m_LocalPosition."},
        {1, 4, "m_LocalScale.z", false,
         "Can't remove individual scale animation curve m_LocalScale.z you must remove the entire animation curve with m_LocalScale."},
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = MakeClip();
        AddPositionX(clip, "a", 0.0f, 0.0f, 1.0f, 1.0f);
        clip.AddRotationCurve(MakeQuatCurve({{0.0f, Quaternionf::identity()}}), "a");
        clip.AddScaleCurve(MakeVec3Curve({{0.0f, Vector3f(1.0f, 1.0f, 1.0f)}}), "a");
        // The type is set after the curves are in place, since the first case makes the clip a
        // non-legacy one, which SetCurve refuses to edit.
        clip.SetAnimationType(c.type);
        LogCapture log;
        clip.SetCurve("a", c.classID, 0, c.property, c.withCurve ? &line : nullptr);
        EXPECT_EQ(log.Count(), 1u) << c.property;
        EXPECT_TRUE(log.Contains(c.message)) << log.Console();
        EXPECT_EQ(clip.GetPositionCurves().size(), 1u);
        EXPECT_EQ(clip.GetRotationCurves().size(), 1u);
        EXPECT_EQ(clip.GetScaleCurves().size(), 1u);
        EXPECT_EQ(clip.GetPositionCurves()[0].curve.GetKeyCount(), 2);
    }
}

TEST_F(AnimationClipTest, SetCurveBuildsAndRemovesRecords)
{
    AnimationClip& clip = MakeClip();
    // w first: a new rotation record with only w; then x merges into it.
    const AnimationCurve w = MakeLine(0.0f, 1.0f, 1.0f, 0.5f);
    // The record starts with w alone. The line falls from 1 to 0.5, so key 1 holds w 0.5, while
    // the components not yet given are 0.
    clip.SetCurve("arm", 4, 0, "m_LocalRotation.w", &w);
    ASSERT_EQ(clip.GetRotationCurves().size(), 1u);
    const AnimationCurveQuat& rotation = clip.GetRotationCurves()[0].curve;
    EXPECT_EQ(rotation.GetKey(1).value.w, 0.5f);
    EXPECT_EQ(rotation.GetKey(1).value.x, 0.0f);
    const AnimationCurve x = MakeLine(0.0f, 0.0f, 1.0f, 0.25f);
    // The short name localRotation reaches the same record as m_LocalRotation. Adding x must keep
    // the w set before, so both are checked on key 1.
    clip.SetCurve("arm", 4, 0, "localRotation.x", &x);
    ASSERT_EQ(clip.GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKey(1).value.x, 0.25f);
    EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKey(1).value.w, 0.5f);

    // An invalid component letter reports, but the new record stays without keys.
    {
        LogCapture log;
        // A curve needs a component suffix such as ".x"; the bare name is accepted only for
        // removal.
        clip.SetCurve("leg", 4, 0, "m_LocalScale", &x);
        EXPECT_EQ(log.Count(), 1u);
    }
    ASSERT_EQ(clip.GetScaleCurves().size(), 1u);
    EXPECT_EQ(clip.GetScaleCurves()[0].curve.GetKeyCount(), 0);

    // Float curves: one record per (class, path, attribute, script); replaced, then removed.
    clip.SetCurve("light", 108, 0, "m_Intensity", &x);
    // Same class, path, attribute and script, so this replaces the first curve: key 1 goes from
    // 0.25 to 0.5. The next call differs in class and script and therefore gets a record of its
    // own.
    clip.SetCurve("light", 108, 0, "m_Intensity", &w);
    EXPECT_EQ(clip.GetFloatCurves()[0].curve.GetKey(1).value, 0.5f);
    clip.SetCurve("light", 114, 7, "m_Intensity", &x);
    EXPECT_EQ(clip.GetFloatCurves().size(), 2u);
    EXPECT_EQ(clip.GetFloatCurves()[1].script.GetInstanceID(), 7);
    clip.SetCurve("light", 108, 0, "m_Intensity", nullptr);
    ASSERT_EQ(clip.GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip.GetFloatCurves()[0].classID, 114);

    // Whole transform records go by the bare name; missing ones change nothing.
    {
        LogCapture log;
        clip.SetCurve("arm", 4, 0, "m_LocalRotation", nullptr);
        clip.SetCurve("nobody", 4, 0, "m_LocalPosition", nullptr);
        clip.SetCurve("light", 108, 0, "m_Color.r", nullptr);
        EXPECT_EQ(log.Count(), 0u);
    }
    EXPECT_TRUE(clip.GetRotationCurves().empty());
    clip.ClearCurves();
    EXPECT_TRUE(clip.GetFloatCurves().empty() && clip.GetScaleCurves().empty());
}

TEST_F(AnimationClipTest, ChangeCallbackAndDestruction)
{
    HookGuard guard;
    AnimationClip::SetDidModifyClipCallback(&CountCallback);
    AnimationClip* clip = NewClip();
    // Counting starts after the clip exists, so nothing its creation may report is included.
    // SetCurve, AddEvent and EnsureQuaternionContinuity then report once each.
    s_Callbacks = 0;
    const AnimationCurve x = MakeLine(0.0f, 0.0f, 1.0f, 1.0f);
    clip->SetCurve("", 4, 0, "m_LocalPosition.x", &x);
    clip->AddEvent(MakeEvent(0.5f, "e"));
    clip->EnsureQuaternionContinuity();
    EXPECT_EQ(s_Callbacks, 3);
    EXPECT_EQ(s_LastCallbackClip, clip);
    // Destruction reports a fourth time, but with a null clip, so a callback must accept null and
    // cannot learn from it which clip went away.
    DestroyObjectChecked(clip);
    EXPECT_EQ(s_Callbacks, 4);
    EXPECT_EQ(s_LastCallbackClip, nullptr);
}

TEST_F(AnimationClipTest, UsersAreLinkedBothWaysAndUnlinkedWithTheClip)
{
    AnimationClip* clip = NewClip();
    AnimationClip& user = MakeClip("user"); // any motion's list can stand for a controller's
    // One call fills both lists: the clip lists its user and the user lists the clip. That is why
    // destroying the clip can also remove the entry on the user's side, which would otherwise
    // point to a dead object.
    clip->AddObjectUser(user.GetUserList());
    EXPECT_EQ(clip->GetUserList().GetSize(), 1u);
    EXPECT_EQ(user.GetUserList().GetSize(), 1u);
    EXPECT_EQ(clip->GetUserList().GetUserOwner(0), &user);
    clip->ClipWasModified(); // the message reaches the user without harm
    DestroyObjectChecked(clip);
    EXPECT_EQ(user.GetUserList().GetSize(), 0u);
}
} // namespace cliptest::animationcliptest
