// The legacy animation classes' managed side against a fake engine: which engine call each overload makes with
// which defaults, GetClip through the state, the state enumerator, the curve factories, the event's finalizer,
// the animator records' name tests, and where the image declares the classes.
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/AnimationCurveCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;

namespace animation_api_tests {

namespace ec = EngineCall;
using Obj = managed::Object;
using Str = managed::String;

// One line per recorded engine call, in call order: a short name, then the arguments separated by
// spaces, as in CrossFade 'run' 0.5 0. Some tests also use its address as a non-null m_Ptr.
std::vector<std::string> s_Calls;
std::vector<Ref<Obj>> s_States;          // what GetStateAtIndex answers, GetStateCount counts
Ref<Obj> s_FoundState;                   // what GetState answers
Ref<Obj> s_StateClip;                    // what AnimationState.get_clip answers
// Its address is also the m_Ptr that the fake Init gives a curve, so a non-null pointer shows that
// Init ran.
std::vector<Keyframe> s_InitKeys;        // the keys of the last Init
// The m_Ptr of each event passed to the fake Destroy. The fake constructor hands out this vector's
// own address as the record.
std::vector<void*> s_DestroyedEvents;

// The quotes keep a string whose text is null or obj apart from a null pointer or an object.
std::string Arg(const Str* text) { return text ? "'" + text->ToUtf8() + "'" : std::string("null"); }
// Objects are recorded by presence only: a line tells a clip from null, but not one clip from
// another.
std::string Arg(const Obj* object) { return object ? "obj" : "null"; }
std::string Arg(int32_t value) { return std::to_string(value); }
// Without this overload a bool would promote to int32_t and be recorded as 1 or 0.
std::string Arg(bool value) { return value ? "true" : "false"; }
std::string Arg(float value)
{
    char text[32];
    // Nine significant digits tell any two different floats apart: 0.3f is written as 0.300000012,
    // while 0.5f stays 0.5.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Appends each argument after a space, left to right, in the text its Arg overload gives; with no
// arguments the line is the bare name. The Arg overloads must stand above this template, because
// fundamental types such as float have no argument-dependent lookup to find later ones.
template <class... A>
void Record(const char* name, A... args)
{
    std::string line = name;
    ((line += " " + Arg(args)), ...);
    s_Calls.push_back(line);
}

Ref<Str> S(const char* text) { return Str::FromUtf8(text); }

// Answers the engine calls with lambdas that record their arguments and reply from the variables
// above. The lambdas capture nothing, which is why the fake's state lives at namespace scope. The
// object a call is made on is left out of the recorded line, so a test that needs it must check it
// another way.
void RegisterFakeEngine()
{
    ec::RegisterEngineCall(ec::Animation_INTERNAL_CALL_Stop, [](Obj*) { Record("Stop"); });
    ec::RegisterEngineCall(ec::Animation_Internal_StopByName, [](Obj*, const Str* n) { Record("StopByName", n); });
    ec::RegisterEngineCall(ec::Animation_INTERNAL_CALL_Rewind, [](Obj*) { Record("Rewind"); });
    ec::RegisterEngineCall(ec::Animation_Internal_RewindByName,
                           [](Obj*, const Str* n) { Record("RewindByName", n); });
    ec::RegisterEngineCall(ec::Animation_INTERNAL_CALL_Sample, [](Obj*) { Record("Sample"); });
    ec::RegisterEngineCall(ec::Animation_PlayDefaultAnimation, [](Obj*, int32_t mode) {
        Record("PlayDefaultAnimation", mode);
        return true;
    });
    ec::RegisterEngineCall(ec::Animation_Play, [](Obj*, const Str* n, int32_t mode) {
        Record("Play", n, mode);
        return true;
    });
    ec::RegisterEngineCall(ec::Animation_CrossFade,
                           [](Obj*, const Str* n, float fade, int32_t mode) { Record("CrossFade", n, fade, mode); });
    ec::RegisterEngineCall(ec::Animation_Blend,
                           [](Obj*, const Str* n, float weight, float fade) { Record("Blend", n, weight, fade); });
    // A null state is enough for this call and PlayQueued, since the overload test reads only the
    // recorded line.
    ec::RegisterEngineCall(ec::Animation_CrossFadeQueued,
                           [](Obj*, const Str* n, float fade, int32_t queue, int32_t mode) -> Ref<Obj> {
                               Record("CrossFadeQueued", n, fade, queue, mode);
                               return nullptr;
                           });
    ec::RegisterEngineCall(ec::Animation_PlayQueued, [](Obj*, const Str* n, int32_t queue, int32_t mode) -> Ref<Obj> {
        Record("PlayQueued", n, queue, mode);
        return nullptr;
    });
    ec::RegisterEngineCall(ec::Animation_AddClip,
                           [](Obj*, Obj* clip, const Str* n, int32_t first, int32_t last, bool loop) {
                               Record("AddClip", clip, n, first, last, loop);
                           });
    ec::RegisterEngineCall(ec::Animation_RemoveClip, [](Obj*, Obj* clip) { Record("RemoveClip", clip); });
    ec::RegisterEngineCall(ec::Animation_RemoveClip2, [](Obj*, const Str* n) { Record("RemoveClip2", n); });
    ec::RegisterEngineCall(ec::Animation_INTERNAL_CALL_SyncLayer, [](Obj*, int32_t l) { Record("SyncLayer", l); });
    ec::RegisterEngineCall(ec::Animation_GetState, [](Obj*, const Str* n) {
        Record("GetState", n);
        return s_FoundState;
    });
    // Not recorded, so how often the count is asked for does not show in s_Calls.
    ec::RegisterEngineCall(ec::Animation_GetStateCount,
                           [](Obj*) { return static_cast<int32_t>(s_States.size()); });
    ec::RegisterEngineCall(ec::Animation_GetStateAtIndex, [](Obj*, int32_t index) {
        Record("GetStateAtIndex", index);
        // at() throws for an index past the end, and also for -1, which the cast turns into a huge
        // one. A walk that goes too far therefore fails instead of reading outside the vector.
        return s_States.at(static_cast<size_t>(index));
    });
    ec::RegisterEngineCall(ec::Animation_INTERNAL_get_localBounds, [](Obj*, Bounds* value) {
        Record("get_localBounds");
        *value = Bounds(Vector3{1.0f, 2.0f, 3.0f}, Vector3{2.0f, 2.0f, 2.0f});
    });
    ec::RegisterEngineCall(ec::Animation_INTERNAL_set_localBounds,
                           [](Obj*, const Bounds* value) { Record("set_localBounds", value->center.x); });
    ec::RegisterEngineCall(ec::AnimationState_get_clip, [](Obj*) {
        Record("state.get_clip");
        return s_StateClip;
    });
    ec::RegisterEngineCall(ec::AnimationCurve_Init, [](Obj* self, Obj* keys) {
        static_cast<AnimationCurve*>(self)->m_Ptr = &s_InitKeys;
        s_InitKeys.clear();
        // Copies the keys out of the managed array. The parameterless Ctor sends null, for which
        // the cast gives null and s_InitKeys stays empty after the clear.
        if (auto* array = dynamic_cast<managed::Array<Keyframe>*>(keys))
            s_InitKeys.assign(array->begin(), array->end());
        Record("Init", keys);
    });
    // Left out of s_Calls, whose exact contents the curve key test compares.
    ec::RegisterEngineCall(ec::AnimationCurve_Cleanup,
                           [](Obj* self) { static_cast<AnimationCurve*>(self)->m_Ptr = nullptr; });
    ec::RegisterEngineCall(ec::AnimationCurve_INTERNAL_CALL_AddKey_Internal, [](Obj*, const Keyframe* key) {
        Record("AddKey_Internal", key->m_Time, key->m_Value);
        return int32_t{0};
    });
    // Hands the index back, so the test sees both the argument and the result pass through
    // unchanged: 4 in, 4 out.
    ec::RegisterEngineCall(ec::AnimationCurve_INTERNAL_CALL_MoveKey, [](Obj*, int32_t index, const Keyframe* key) {
        Record("MoveKey", index, key->m_Time);
        return index;
    });
    // Answers through the out pointer with the same key whatever the index: time 0.5, value 7, in
    // tangent 1, out tangent 2.
    ec::RegisterEngineCall(ec::AnimationCurve_GetKey_Internal, [](Obj*, int32_t index, Keyframe* key) {
        Record("GetKey_Internal", index);
        *key = Keyframe{0.5f, 7.0f, 1.0f, 2.0f};
    });
    ec::RegisterEngineCall(ec::AnimationEvent_ctor, [](Obj* self) {
        auto* evt = static_cast<AnimationEvent*>(self);
        evt->m_Ptr = &s_DestroyedEvents;  // any non-null record
        // Ownership is a flag of its own, apart from the pointer; the finalizer test sets the two
        // independently.
        evt->m_OwnsData = 1;
    });
    ec::RegisterEngineCall(ec::AnimationEvent_Destroy,
                           [](Obj* self) { s_DestroyedEvents.push_back(static_cast<AnimationEvent*>(self)->m_Ptr); });
    // Hashes of the fake: the name's length, 0 for null.
    ec::RegisterEngineCall(ec::Animator_StringToHash,
                           [](const Str* n) { return n ? static_cast<int32_t>(n->ToUtf8().size()) : int32_t{0}; });
    // Makes a new clip at each call, so a test can compare the result only with null and must
    // check the identifier in the recorded line.
    ec::RegisterEngineCall(ec::AnimationInfo_ClipInstanceToScriptingObject, [](int32_t id) -> Ref<Obj> {
        Record("ClipInstanceToScriptingObject", id);
        return managed::New<AnimationClip>();
    });
}

class AnimationApiTest : public ::testing::Test
{
protected:
    // The image registration does its work once per process, through its once-flag, while the
    // fakes are registered and the records emptied before each test. s_InitKeys is not cleared
    // here because the fake Init clears it before filling it.
    void SetUp() override
    {
        RegisterEngineApiImage();
        RegisterFakeEngine();
        s_Calls.clear();
        s_States.clear();
        s_DestroyedEvents.clear();
    }
    // These references outlive a test. Emptying them puts the fake's answers back to null and
    // stops them from holding this test's objects through a later collection.
    void TearDown() override
    {
        s_States.clear();
        s_FoundState = nullptr;
        s_StateClip = nullptr;
    }
};

// Pairs each overload with the one line it must record. The whole list is compared, so a row also
// fails when an overload makes a second recorded call.
TEST_F(AnimationApiTest, OverloadsCallTheEngineWithTheirDefaults)
{
    Ref<Animation> a = managed::New<Animation>();
    Ref<AnimationClip> clip = managed::New<AnimationClip>();
    // The frame range that AddClip sends when none is given: the full int32_t range, with loop
    // false.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Enumerations are recorded as their integers: StopAll is 4, AnimationPlayMode::Queue 1 and
    // Mix 2, PlayNow 2. In CrossFadeQueued 'run' 1 2 0 the fade is 1, the queue mode 2 and the
    // play mode 0.
    const struct
    {
        std::function<void()> call;
        std::string expected;
    } cases[] = {
        {[&] { a->Stop(); }, "Stop"},
        {[&] { a->Stop(S("run")); }, "StopByName 'run'"},
        {[&] { a->Rewind(); }, "Rewind"},
        {[&] { a->Rewind(S("run")); }, "RewindByName 'run'"},
        {[&] { a->Sample(); }, "Sample"},
        {[&] { a->Play(); }, "PlayDefaultAnimation 0"},
        {[&] { a->Play(PlayMode::StopAll); }, "PlayDefaultAnimation 4"},
        {[&] { a->Play(AnimationPlayMode::Mix); }, "PlayDefaultAnimation 2"},   // the older enumeration as it is
        {[&] { a->Play(S("run")); }, "Play 'run' 0"},
        {[&] { a->Play(S("run"), AnimationPlayMode::Queue); }, "Play 'run' 1"},
        {[&] { a->CrossFade(S("run")); }, "CrossFade 'run' 0.300000012 0"},   // the float nearest 0.3
        {[&] { a->CrossFade(S("run"), 0.5f); }, "CrossFade 'run' 0.5 0"},
        {[&] { a->Blend(S("run")); }, "Blend 'run' 1 0.300000012"},
        {[&] { a->Blend(S("run"), 0.25f); }, "Blend 'run' 0.25 0.300000012"},
        {[&] { a->CrossFadeQueued(S("run")); }, "CrossFadeQueued 'run' 0.300000012 0 0"},
        {[&] { a->CrossFadeQueued(S("run"), 1.0f); }, "CrossFadeQueued 'run' 1 0 0"},
        {[&] { a->CrossFadeQueued(S("run"), 1.0f, QueueMode::PlayNow); }, "CrossFadeQueued 'run' 1 2 0"},
        {[&] { a->PlayQueued(S("run")); }, "PlayQueued 'run' 0 0"},
        {[&] { a->PlayQueued(S("run"), QueueMode::PlayNow); }, "PlayQueued 'run' 2 0"},
        {[&] { a->AddClip(clip, S("walk")); },
         "AddClip obj 'walk' " + std::to_string(kMin) + " " + std::to_string(kMax) + " false"},
        {[&] { a->AddClip(clip, S("walk"), 2, 9); }, "AddClip obj 'walk' 2 9 false"},
        {[&] { a->AddClip(nullptr, nullptr); }, "AddClip null null " + std::to_string(kMin) + " " + std::to_string(kMax) + " false"},
        {[&] { a->RemoveClip(clip); }, "RemoveClip obj"},
        {[&] { a->RemoveClip(S("walk")); }, "RemoveClip2 'walk'"},
        {[&] { a->SyncLayer(3); }, "SyncLayer 3"},
        {[&] { a->set_localBounds(Bounds(Vector3{5.0f, 0.0f, 0.0f}, Vector3{})); }, "set_localBounds 5"},
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so that the comparison sees this row's call alone.
        s_Calls.clear();
        c.call();
        EXPECT_EQ(s_Calls, std::vector<std::string>{c.expected});
    }
    const Bounds bounds = a->get_localBounds();
    EXPECT_EQ(bounds.center.z, 3.0f);
    // Bounds is built from a centre and a full size, but keeps half of it: the fake's size of 2 on
    // x reads back as an extent of 1.
    EXPECT_EQ(bounds.extents.x, 1.0f);
}

// GetClip takes two steps: it finds the state by name, then asks that state for its clip. The
// second step is taken only when a state was found and its m_Ptr is non-null.
TEST_F(AnimationApiTest, GetClipIsTheClipOfALiveStateOfThatName)
{
    Ref<Animation> a = managed::New<Animation>();
    Ref<AnimationClip> clip = managed::New<AnimationClip>();
    Ref<AnimationState> live = managed::New<AnimationState>();
    // Any non-null address marks the state as live; the fake get_clip does not read it.
    live->m_Ptr = &s_Calls;
    Ref<AnimationState> gone = managed::New<AnimationState>();  // its state was removed
    const struct
    {
        Ref<Obj> state;
        AnimationClip* expected;
        bool asksTheState;
    } cases[] = {
        {nullptr, nullptr, false},            // an unknown name
        {gone, nullptr, false},               // a twin whose state is gone
        {live, clip.Get(), true},
    };
    // Set for all rows, so the null results of the first two cannot come from a missing clip.
    s_StateClip = clip;
    for (const auto& c : cases)
    {
        s_Calls.clear();
        s_FoundState = c.state;
        EXPECT_EQ(a->GetClip(S("walk")).Get(), c.expected);
        // A live state must leave two lines, GetState and then state.get_clip; the other rows must
        // stop after the first.
        std::vector<std::string> expected{"GetState 'walk'"};
        if (c.asksTheState)
            expected.push_back("state.get_clip");
        EXPECT_EQ(s_Calls, expected);
    }
}

TEST_F(AnimationApiTest, TheStateEnumeratorWalksTheStatesInIndexOrderAndRestartsAfterReset)
{
    Ref<Animation> a = managed::New<Animation>();
    for (int i = 0; i < 3; ++i)
    {
        Ref<AnimationState> state = managed::New<AnimationState>();
        state->m_Ptr = &s_States;
        s_States.push_back(state);
    }
    Ref<managed::IEnumerator> walk = a->GetEnumerator();
    // The second pass reuses the same enumerator after Reset and must give the same three states
    // from index 0 again.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<Obj*> seen;
        while (walk->MoveNext())
            seen.push_back(walk->Current().Get());
        EXPECT_EQ(seen, (std::vector<Obj*>{s_States[0].Get(), s_States[1].Get(), s_States[2].Get()}));
        // Once at the end, another MoveNext stays false and does not wrap round to the first
        // state; only Reset starts a new walk.
        EXPECT_FALSE(walk->MoveNext());
        walk->Reset();
    }
}

// Linear gives the two facing tangents the slope (v1 - v0) / (t1 - t0): from (0, 0) to (2, 1) that
// is 1 / 2 = 0.5. EaseInOut gives them 0. The outer tangents, the first key's in and the second's
// out, are 0 for both factories. Equal times are not refused: the division's infinity or NaN goes
// into the keys.
TEST_F(AnimationApiTest, CurveFactoriesMakeTwoKeys)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        bool linear;
        float t0, v0, t1, v1;
        float slope;  // the first key's out and the second's in tangent
    } cases[] = {
        {true, 0.0f, 0.0f, 2.0f, 1.0f, 0.5f},
        {true, 1.0f, 3.0f, 1.0f, 5.0f, inf},                                     // equal times: +inf
        {true, 1.0f, 3.0f, 1.0f, 3.0f, std::numeric_limits<float>::quiet_NaN()},  // and 0 / 0
        {true, 0.0f, 0.0f, 3.0f, 1.0f, static_cast<float>(1.0 / 3.0)},           // in double, stored as float
        {false, 0.0f, 1.0f, 4.0f, 2.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Ref<AnimationCurve> curve = c.linear ? AnimationCurve::Linear(c.t0, c.v0, c.t1, c.v1)
                                             : AnimationCurve::EaseInOut(c.t0, c.v0, c.t1, c.v1);
        ASSERT_NE(curve->m_Ptr, nullptr);
        // An ASSERT, because the next lines index both keys and must not run with fewer.
        ASSERT_EQ(s_InitKeys.size(), 2u);
        const Keyframe& a = s_InitKeys[0];
        const Keyframe& b = s_InitKeys[1];
        EXPECT_EQ(a.m_Time, c.t0);
        EXPECT_EQ(a.m_Value, c.v0);
        EXPECT_EQ(a.m_InTangent, 0.0f);
        EXPECT_EQ(b.m_Time, c.t1);
        EXPECT_EQ(b.m_Value, c.v1);
        EXPECT_EQ(b.m_OutTangent, 0.0f);
        for (float tangent : {a.m_OutTangent, b.m_InTangent})
        {
            // NaN is unequal even to itself, so EXPECT_EQ could not accept the result expected for
            // 0 / 0.
            if (std::isnan(c.slope))
            {
                EXPECT_TRUE(std::isnan(tangent));
            }
            else
            {
                // Exact comparison works for the infinite slope too, since infinity equals itself,
                // and it holds the 1 / 3 row to the float rounded from the double quotient.
                EXPECT_EQ(tangent, c.slope);
            }
        }
    }
}

TEST_F(AnimationApiTest, CurveKeysGoByValueToTheEngine)
{
    Ref<AnimationCurve> curve = managed::New<AnimationCurve>();
    // New alone makes no recorded call; the explicit Ctor accounts for the single Init null line
    // expected below.
    curve->Ctor();
    EXPECT_EQ(curve->AddKey(Keyframe{1.5f, 2.0f, 0.0f, 0.0f}), 0);
    EXPECT_EQ(curve->MoveKey(4, Keyframe{3.0f, 0.0f, 0.0f, 0.0f}), 4);
    // The index goes to the engine as given, without a range check on the managed side: -1 shows
    // up unchanged in the GetKey_Internal line.
    const Keyframe key = curve->get_Item(-1);
    EXPECT_EQ(key.m_Value, 7.0f);
    EXPECT_EQ(key.m_OutTangent, 2.0f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Init null", "AddKey_Internal 1.5 2", "MoveKey 4 3",
                                                 "GetKey_Internal -1"}));
}

// Tries three combinations of m_Ptr and m_OwnsData: both set (owned), the pointer alone (bound)
// and the flag alone (cleared). Only the first may lead to a Destroy call.
TEST_F(AnimationApiTest, AnEventFreesItsRecordOnlyWhenItOwnsIt)
{
    {
        Ref<AnimationEvent> owned = managed::New<AnimationEvent>();
        owned->Ctor();
        Ref<AnimationEvent> bound = managed::New<AnimationEvent>();  // the engine's, for one call
        bound->m_Ptr = &s_Calls;
        Ref<AnimationEvent> cleared = managed::New<AnimationEvent>();
        cleared->m_OwnsData = 1;
    }
    // The block has ended, so its references no longer hold the three events. Collecting and
    // running the finalizers are separate steps, and both must be done before the list is checked.
    managed::CollectGarbage();
    managed::RunPendingFinalizers();
    // Exactly one entry, the address the fake constructor handed out. A Destroy for bound would
    // add the address of s_Calls, and one for cleared a null.
    EXPECT_EQ(s_DestroyedEvents, (std::vector<void*>{&s_DestroyedEvents}));
}

TEST_F(AnimationApiTest, AnimatorRecordsTestNamesByTheirHashes)
{
    // The fake hash is the name's length.
    const AnimatorStateInfo state{3, 5, 0.5f, 2.0f, 4, 1};
    // A transition keeps its two names apart: hash 3 answers to IsName and 5 to IsUserName. The
    // state above accepts either of its hashes, 3 or 5, in IsName.
    const AnimatorTransitionInfo transition{3, 5, 0.25f};
    // The names differ in length so that they differ in hash: "abcd" gives 4, which matches the
    // state's tag and neither of its names.
    const struct
    {
        const char* name;
        bool stateName, tag, transitionName, userName;
    } cases[] = {
        {"abc", true, false, true, false},    // the state's name
        {"abcde", true, false, false, true},  // its path, the transition's user name
        {"abcd", false, true, false, false},  // the tag
        {"", false, false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(state.IsName(S(c.name)), c.stateName) << c.name;
        EXPECT_EQ(state.IsTag(S(c.name)), c.tag) << c.name;
        EXPECT_EQ(transition.IsName(S(c.name)), c.transitionName) << c.name;
        EXPECT_EQ(transition.IsUserName(S(c.name)), c.userName) << c.name;
    }
    EXPECT_EQ(state.get_nameHash(), 5);  // the path hash
    EXPECT_TRUE(state.get_loop());
    // Null is passed on to the engine call, and the 0 is the fake's answer to it.
    EXPECT_EQ(Animator::StringToHash(nullptr), 0);

    const AnimationInfo none{0, 1.0f};
    const AnimationInfo some{12, 1.0f};
    // The hash fake records nothing, so s_Calls is still empty from SetUp. This check has to come
    // before some.get_clip(), which adds a line.
    EXPECT_EQ(none.get_clip().Get(), nullptr);
    EXPECT_TRUE(s_Calls.empty()) << "identifier 0 asks nothing";
    EXPECT_NE(some.get_clip().Get(), nullptr);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"ClipInstanceToScriptingObject 12"});
}

TEST_F(AnimationApiTest, TheImageDeclaresTheClassesWhereTheEngineLooks)
{
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    // Looks a class up by its name within the namespace and gives null when there is none. A
    // nested class is written with a plus sign, as in Animation+Enumerator.
    auto find = [&](const char* name) { return image->FindClass("VelmoEngine", name); };
    const struct
    {
        const char* name;
        const char* parent;
    } classes[] = {
        {"Animation", "Behaviour"},       {"AnimationClip", "Object"}, {"AnimationState", "TrackedReference"},
        {"Animator", "Behaviour"},        {"AnimationCurve", nullptr}, {"AnimationEvent", nullptr},
        {"Animation+Enumerator", nullptr},
    };
    for (const auto& c : classes)
    {
        const managed::Class* klass = find(c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        // A null parent in the table means that the parent is not checked, not that the class has
        // none.
        if (c.parent)
        {
            EXPECT_EQ(klass->GetParent(), find(c.parent)) << c.name;
        }
    }
    // The lookup by name and the lookup by C++ type must reach the same Class object, not two
    // equal ones.
    EXPECT_EQ(find("AnimationState"), managed::ClassOf<AnimationState>());
    for (const char* name : {"Keyframe", "AnimationInfo", "AnimatorStateInfo", "AnimatorTransitionInfo", "HumanBone"})
        EXPECT_TRUE(find(name)->IsValueType()) << name;
    // Four floats of 4 bytes each (time, value, in tangent, out tangent) make 16, which leaves no
    // room for padding or further fields.
    EXPECT_EQ(find("Keyframe")->GetRecordSize(), 16u);
    for (const char* name : {"PlayMode", "AnimationPlayMode", "QueueMode", "WrapMode", "AnimationCullingType"})
        EXPECT_NE(find(name), nullptr) << name;
    // The parameter count picks out the overload: Play is looked up once with 0 and once with 2.
    const struct
    {
        const char* klass;
        const char* method;
        int parameters;
    } members[] = {
        {"Animation", "Play", 0},           {"Animation", "Play", 2},      {"Animation", "CrossFadeQueued", 4},
        {"Animation", "AddClip", 5},        {"Animation", "get_Item", 1},  {"Animation", "GetEnumerator", 0},
        {"AnimationCurve", ".ctor", 1},     {"AnimationCurve", "Linear", 4}, {"AnimationCurve", "get_Item", 1},
        {"AnimationEvent", ".ctor", 0},     {"Keyframe", ".ctor", 4},      {"Animator", "StringToHash", 1},
        {"AnimatorStateInfo", "IsName", 1}, {"AnimationClip", "SetCurve", 4},
    };
    for (const auto& m : members)
        EXPECT_NE(find(m.klass)->FindMethod(m.method, m.parameters), nullptr) << m.klass << "." << m.method;
    // These properties have one accessor each: speed is declared without a getter, animationState
    // without a setter. Adding the other accessor to a declaration breaks this test.
    EXPECT_EQ(find("AnimationState")->FindProperty("speed")->GetGetter(), nullptr);
    EXPECT_EQ(find("AnimationEvent")->FindProperty("animationState")->GetSetter(), nullptr);
    EXPECT_EQ(find("AnimationEvent")->FindProperty("animationState")->GetGetter()->GetReturnClass(),
              find("AnimationState"));
}

} // namespace animation_api_tests
