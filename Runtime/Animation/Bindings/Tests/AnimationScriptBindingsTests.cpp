// The animation rows on the real bridge: every row registered with its
// signature; the curve rows' key order and index errors; the name hash; the
// component's state list, bounds and clip checks; state twins that go null
// with their state; the clip's plain settings; the script-made event record.
#include "Runtime/Animation/Bindings/Tests/AnimationScriptTestSupport.h"

#include <cmath>
#include "Platform/Managed/InternalCall.h"
#include <limits>
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/AnimationCurveCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/GameObjectCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using ScriptCurve = VelmoEngine::AnimationCurve;
using ScriptKey = VelmoEngine::Keyframe;
using ScriptEvent = VelmoEngine::AnimationEvent;
using ScriptState = VelmoEngine::AnimationState;
using ScriptAnimation = VelmoEngine::Animation;
using ScriptClip = VelmoEngine::AnimationClip;

namespace animscripttest
{
namespace
{
using Exception = std::pair<std::string, std::string>;
// The first text is the exception's class, the second its message. An empty pair is expected where
// the call raises nothing.
const Exception kNone{};
// Raised by objects that wrap a native record, such as curves, states and events, when that record
// is gone.
const Exception kGetRef{"NullReferenceException", "GetRef"};
const Exception kNullArgument{"NullReferenceException", "(null)"};
// An engine object without its native side gives the same exception class as above, but with an
// empty message, so the two can be told apart.
const Exception kNullReceiver{"NullReferenceException", ""};
// The message is the bare name of the engine call, which can differ from the script's: indexing a
// curve reports "GetKey".
Exception OutOfRange(const char* call) { return {"IndexOutOfRangeException", call}; }

// The array is dereferenced without a test, so it must not be null; an empty one gives an empty
// list.
std::vector<float> TimesOf(const Ref<managed::Array<ScriptKey>>& keys)
{
    std::vector<float> times;
    for (const ScriptKey& key : *keys)
        times.push_back(key.m_Time);
    return times;
}

// The value is ten times the time, so a key can still be recognized after sorting: the key at 1
// carries 10.
Ref<managed::Array<ScriptKey>> Keys(std::initializer_list<float> times)
{
    std::vector<ScriptKey> keys;
    for (float t : times)
        keys.push_back(ScriptKey{t, t * 10.0f, 0.0f, 0.0f});
    return managed::Array<ScriptKey>::Create(std::span<const ScriptKey>(keys));
}

// managed::New alone gives a curve without a native record; the constructor call creates it.
Ref<ScriptCurve> NewCurve(std::initializer_list<float> times)
{
    Ref<ScriptCurve> curve = managed::New<ScriptCurve>();
    curve->Ctor(Keys(times));
    return curve;
}

class AnimationScriptBindingsTest : public AnimationScriptTest
{
};

TEST_F(AnimationScriptBindingsTest, RegistersEveryRowWithItsSignature)
{
    // Collects the rows this test answers for into one list: six whole tables, and single rows
    // picked by name from two tables that it shares with other modules.
    std::vector<EC::CallRow> rows;
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kAnimationCalls), std::span<const EC::CallRow>(EC::kAnimationStateCalls),
          std::span<const EC::CallRow>(EC::kAnimationClipCalls), std::span<const EC::CallRow>(EC::kAnimationEventCalls),
          std::span<const EC::CallRow>(EC::kAnimationInfoCalls), std::span<const EC::CallRow>(EC::kAnimationCurveCalls)})
        rows.insert(rows.end(), table.begin(), table.end());
    // Of Animator's rows the name hash is this module's; the Animator module binds the others.
    for (const EC::CallRow& row : EC::kAnimatorCalls)
        if (std::string_view(row.name) == "VelmoEngine.Animator::StringToHash")
            rows.push_back(row);
    for (const EC::CallRow& row : EC::kGameObjectCalls)
        if (std::string_view(row.name) == "VelmoEngine.GameObject::SampleAnimation")
            rows.push_back(row);
    // This row is added last. If its name no longer matched, the filter would drop it without a
    // word and the loop below would pass without testing it.
    ASSERT_EQ(rows.back().name, std::string_view("VelmoEngine.GameObject::SampleAnimation"));
    for (const EC::CallRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Init and Cleanup are the bridge's; every other row is this module's.
        const std::string_view name(row.name);
        const bool bridge = name == "VelmoEngine.AnimationCurve::Init" || name == "VelmoEngine.AnimationCurve::Cleanup";
        // The two rows the bridge handles itself must not be marked for later binding, and the
        // others must be.
        EXPECT_EQ(row.boundLater, !bridge);
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        ASSERT_NE(signature, nullptr);
        // Compares the type descriptions by value, because one type can have more than one
        // description object when several binaries are loaded.
        EXPECT_TRUE(*signature == *row.signature);
    }
}

TEST_F(AnimationScriptBindingsTest, SetKeysSortsByTimeAndKeepsEqualTimes)
{
    // The first case shows the sorting: 2, 0, 1 comes back as 0, 1, 2. The length is compared as
    // well, so a dropped duplicate would be noticed twice.
    const struct
    {
        std::initializer_list<float> given;
        std::vector<float> expected;
    } cases[] = {
        {{2.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 2.0f}},
        {{1.0f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.0f}}, // equal times all stay
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        // Starts from an empty curve, so the keys read back come from set_keys alone.
        Ref<ScriptCurve> curve = NewCurve({});
        curve->set_keys(Keys(c.given));
        EXPECT_EQ(TimesOf(curve->get_keys()), c.expected);
        EXPECT_EQ(curve->get_length(), static_cast<int32_t>(c.expected.size()));
    }
    Ref<ScriptCurve> curve = NewCurve({1.0f});
    // A null array is taken as no keys and clears the key the curve had.
    curve->set_keys(nullptr);
    EXPECT_EQ(curve->get_length(), 0);
    ASSERT_NE(curve->get_keys().Get(), nullptr) << "an empty array, not null";
}

TEST_F(AnimationScriptBindingsTest, CurveRowsRefuseIndicesOutsideTheKeys)
{
    // The curve has three keys, so 0 to 2 are valid. Index 3 is the first one past the end and -1
    // the first one before the start; the last two cases show that indices inside the range raise
    // nothing.
    const struct
    {
        const char* what;
        std::function<void(ScriptCurve&)> call;
        Exception expected;
    } cases[] = {
        {"MoveKey -1", [](ScriptCurve& c) { c.MoveKey(-1, ScriptKey{}); }, OutOfRange("MoveKey")},
        {"MoveKey 3", [](ScriptCurve& c) { c.MoveKey(3, ScriptKey{}); }, OutOfRange("MoveKey")},
        {"RemoveKey 3", [](ScriptCurve& c) { c.RemoveKey(3); }, OutOfRange("RemoveKey")},
        {"RemoveKey -1", [](ScriptCurve& c) { c.RemoveKey(-1); }, OutOfRange("RemoveKey")},
        {"GetKey 3", [](ScriptCurve& c) { c.get_Item(3); }, OutOfRange("GetKey")},
        {"GetKey -1", [](ScriptCurve& c) { c.get_Item(-1); }, OutOfRange("GetKey")},
        {"SmoothTangents 3", [](ScriptCurve& c) { c.SmoothTangents(3, 0.0f); }, OutOfRange("SmoothTangents")},
        {"GetKey 2", [](ScriptCurve& c) { c.get_Item(2); }, kNone},
        {"RemoveKey 0", [](ScriptCurve& c) { c.RemoveKey(0); }, kNone},
    };
    for (const auto& c : cases)
    {
        // A new curve for each case, because RemoveKey shortens it and would move the limit for
        // the next one.
        Ref<ScriptCurve> curve = NewCurve({0.0f, 1.0f, 2.0f});
        EXPECT_EQ(Raised([&] { c.call(*curve); }), c.expected) << c.what;
    }
}

TEST_F(AnimationScriptBindingsTest, ACurveWithoutItsRecordRaisesGetRefButANegativeKeyIndexFirst)
{
    Ref<ScriptCurve> curve = NewCurve({0.0f});
    EC::AnimationCurve_Cleanup(curve.Get()); // the record goes; the managed curve stays
    ASSERT_EQ(curve->m_Ptr, nullptr);
    // A negative index is wrong for a curve of whatever length, so it can be refused before the
    // record is looked at. Index 0 could be valid, so the call goes on to the record and finds it
    // missing.
    const struct
    {
        const char* what;
        std::function<void()> call;
        Exception expected;
    } cases[] = {
        {"GetKey -1", [&] { curve->get_Item(-1); }, OutOfRange("GetKey")}, // before the receiver test
        {"GetKey 0", [&] { curve->get_Item(0); }, kGetRef},
        {"Evaluate", [&] { curve->Evaluate(0.0f); }, kGetRef},
        {"AddKey", [&] { curve->AddKey(1.0f, 1.0f); }, kGetRef},
        {"keys", [&] { curve->get_keys(); }, kGetRef},
        {"length", [&] { curve->get_length(); }, kGetRef},
        {"preWrapMode", [&] { curve->set_preWrapMode(VelmoEngine::WrapMode::Loop); }, kGetRef},
        {"RemoveKey", [&] { curve->RemoveKey(0); }, kGetRef},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raised(c.call), c.expected) << c.what;
}

TEST_F(AnimationScriptBindingsTest, AddKeyAtATimeThatHasAKeyLeavesTheCurveAsItWas)
{
    Ref<ScriptCurve> curve = NewCurve({0.0f, 1.0f});
    // Taken before the refused calls, to compare the whole key list and not just its length.
    const std::vector<float> before = TimesOf(curve->get_keys());
    // -1 means that no key was added. Both forms of AddKey are tried, one at the last key's time
    // and one at the first's.
    EXPECT_EQ(curve->AddKey(1.0f, 99.0f), -1);
    EXPECT_EQ(curve->AddKey(ScriptKey{0.0f, 5.0f, 0.0f, 0.0f}), -1);
    EXPECT_EQ(TimesOf(curve->get_keys()), before);
    // Still 10, the value given by Keys for time 1, so the refused 99 did not overwrite it.
    EXPECT_EQ(curve->get_Item(1).m_Value, 10.0f);
    // The result is the new key's index after sorting: 0.5 lands between 0 and 1 and gets 1. The
    // curve then has three keys, so the one at 2 is appended at index 3.
    EXPECT_EQ(curve->AddKey(0.5f, 3.0f), 1);
    EXPECT_EQ(curve->AddKey(ScriptKey{2.0f, 3.0f, 0.0f, 0.0f}), 3);
    EXPECT_EQ(TimesOf(curve->get_keys()), (std::vector<float>{0.0f, 0.5f, 1.0f, 2.0f}));
    // A new curve clamps at both ends.
    EXPECT_EQ(NewCurve({})->get_preWrapMode(), VelmoEngine::WrapMode::ClampForever);
    curve->set_postWrapMode(VelmoEngine::WrapMode::Loop);
    EXPECT_EQ(curve->get_postWrapMode(), VelmoEngine::WrapMode::Loop);
}

TEST_F(AnimationScriptBindingsTest, StringToHashIsTheCrcOfTheNamesUtf8Bytes)
{
    // The hash is the unsigned 32-bit CRC read as a signed number, so a value with its top bit set
    // comes out negative. For "a" the CRC is 0xE8B7BE43, which is 3904355907; less 4294967296 that
    // gives -390611389. A null name and an empty one both give 0.
    const struct
    {
        Ref<managed::String> name;
        int32_t expected;
    } cases[] = {
        {nullptr, 0},
        {Text(""), 0},
        {Text("a"), -390611389},
        {Text("123456789"), -873187034},
        {managed::String::FromUtf16(std::u16string(u"a\0b", 3)), 367556721}, // ASCII: the zero unit too
        {Text("\xC3\xA9"), 235179326},                                         // non-ASCII: the UTF-8 bytes
        {managed::String::FromUtf16(std::u16string(u"\u00e9\0x", 3)), 235179326}, // up to the first zero byte
        {Text("L\xC3\xA4ufer"), -1171849743},
    };
    // The message needs its own null test, because the first case has no string to convert.
    for (const auto& c : cases)
        EXPECT_EQ(VelmoEngine::Animator::StringToHash(c.name), c.expected)
            << (c.name ? c.name->ToUtf8() : std::string("null"));
}

TEST_F(AnimationScriptBindingsTest, StatesByIndexBoundsAndPlayOfAMissingState)
{
    AnimationClip& walk = MakeClip("walk");
    AnimationClip& run = MakeClip("run");
    GameObject& go = MakeGameObject("Walker");
    Animation& animation = AddAnimation(go, {&walk, &run});
    Ref<ScriptAnimation> twin(dynamic_cast<ScriptAnimation*>(Twin(animation).Get()));
    ASSERT_NE(twin.Get(), nullptr);

    EXPECT_EQ(twin->GetStateCount(), 2);
    // Two clips give two states, so 0 and 1 are valid. Both bad indices raise the same exception
    // and message, unlike the curve calls, which name the call.
    const struct
    {
        int32_t index;
        Exception expected;
    } cases[] = {
        {0, kNone},
        {1, kNone},
        {2, {"VelmoException", "Animation State out of bounds!"}},
        {-1, {"VelmoException", "Animation State out of bounds!"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raised([&] { twin->GetStateAtIndex(c.index); }), c.expected) << c.index;
    // The same twin each time, named after its state.
    Ref<ScriptState> first = twin->GetStateAtIndex(0);
    // Pointer equality is meant here: looking a state up by index and by name must give the same
    // managed object, or a script could not compare states.
    EXPECT_EQ(first.Get(), twin->get_Item(Text("walk")).Get());
    EXPECT_EQ(first->get_name()->ToUtf8(), "walk");
    EXPECT_EQ(first->get_clip().Get(), Twin(walk).Get());
    EXPECT_EQ(twin->GetClip(Text("run")).Get(), Twin(run).Get());
    // An unknown name is not an error for these lookups; they answer null.
    EXPECT_EQ(twin->GetClip(Text("swim")).Get(), nullptr);
    EXPECT_EQ(twin->get_Item(Text("swim")).Get(), nullptr);

    LogCapture log;
    EXPECT_TRUE(twin->Play(Text("swim"))) << "true also without the state";
    EXPECT_TRUE(log.Contains("The animation state swim could not be played")) << log.Console();
    // Together with the true result above this shows that Play's answer does not tell whether
    // something is playing.
    EXPECT_FALSE(animation.IsPlaying());

    // Bounds: always the empty box, whatever was set.
    twin->set_localBounds(VelmoEngine::Bounds(VelmoEngine::Vector3{1.0f, 2.0f, 3.0f}, VelmoEngine::Vector3{4.0f, 4.0f, 4.0f}));
    const VelmoEngine::Bounds bounds = twin->get_localBounds();
    EXPECT_EQ(bounds.center.x, 0.0f);
    EXPECT_EQ(bounds.extents.y, 0.0f);
}

TEST_F(AnimationScriptBindingsTest, AnimateOnlyIfVisibleIsCullingTypeOne)
{
    GameObject& go = MakeGameObject("Culled");
    Animation& animation = AddAnimation(go, {});
    Ref<ScriptAnimation> twin(dynamic_cast<ScriptAnimation*>(Twin(animation).Get()));
    // The flag and the culling type are two views of one setting: true is stored as 1 and false as
    // 0. The cases alternate between the two, so each setter has to change what the case before it
    // left behind.
    const struct
    {
        std::function<void()> set;
        int cullingType;
        bool onlyIfVisible;
    } cases[] = {
        {[&] { twin->set_animateOnlyIfVisible(true); }, 1, true},
        {[&] { twin->set_animateOnlyIfVisible(false); }, 0, false},
        {[&] { twin->set_cullingType(VelmoEngine::AnimationCullingType::BasedOnRenderers); }, 1, true},
        {[&] { twin->set_cullingType(VelmoEngine::AnimationCullingType::AlwaysAnimate); }, 0, false},
    };
    for (const auto& c : cases)
    {
        c.set();
        // Checked on the native component as well as through the script's flag, so a setter and a
        // getter that are wrong in the same way would not pass.
        EXPECT_EQ(animation.GetCullingType(), c.cullingType);
        EXPECT_EQ(twin->get_animateOnlyIfVisible(), c.onlyIfVisible);
    }
}

TEST_F(AnimationScriptBindingsTest, ClipArgumentsAreCheckedAndReceiversResolved)
{
    AnimationClip& walk = MakeClip("walk");
    GameObject& go = MakeGameObject("Walker");
    Animation& animation = AddAnimation(go, {&walk});
    Ref<ScriptAnimation> twin(dynamic_cast<ScriptAnimation*>(Twin(animation).Get()));
    Ref<VelmoEngine::GameObject> goTwin(dynamic_cast<VelmoEngine::GameObject*>(Twin(go).Get()));
    // This clip and the component after it are managed objects with nothing native behind them. A
    // call has to treat them like null, both as an argument and as the receiver.
    Ref<ScriptClip> unbound = managed::New<ScriptClip>();
    Ref<ScriptAnimation> deadAnimation = managed::New<ScriptAnimation>();
    const struct
    {
        const char* what;
        std::function<void()> call;
        Exception expected;
    } cases[] = {
        {"AddClip null", [&] { twin->AddClip(nullptr, Text("x")); }, kNullReceiver},
        {"AddClip unbound", [&] { twin->AddClip(unbound, Text("x")); }, kNullReceiver},
        {"RemoveClip null", [&] { twin->RemoveClip(Ref<ScriptClip>()); }, kNullReceiver},
        {"SampleAnimation null", [&] { goTwin->SampleAnimation(nullptr, 0.0f); }, kNullReceiver},
        {"dead receiver", [&] { deadAnimation->Stop(); }, kNullReceiver},
        {"dead receiver bounds", [&] { deadAnimation->get_localBounds(); }, kNullReceiver},
        {"AddClip by frames", [&] { twin->AddClip(Ref<ScriptClip>(dynamic_cast<ScriptClip*>(Twin(walk).Get())), Text("copy"), 0, 10); }, kNone},
    };
    // The cases run in order on one component, and just the last one may change it.
    for (const auto& c : cases)
        EXPECT_EQ(Raised(c.call), c.expected) << c.what;
    // "walk" and the copy made by the last case; the refused calls added nothing.
    EXPECT_EQ(twin->GetClipCount(), 2);
    // The copy is the component's clip: it goes with the test's objects.
    AnimationClip* copy = animation.GetClipWithName("copy");
    // The copy is made inside AddClip, so the test has to look it up by name before it can hand it
    // over for clean-up.
    ASSERT_NE(copy, nullptr);
    m_Made.insert(m_Made.begin(), copy->GetInstanceID());
}

TEST_F(AnimationScriptBindingsTest, AHeldStateTwinGoesNullWhenItsClipIsRemoved)
{
    AnimationClip& walk = MakeClip("walk");
    AnimationClip& run = MakeClip("run");
    GameObject& go = MakeGameObject("Walker");
    Animation& animation = AddAnimation(go, {&walk, &run});
    Ref<ScriptAnimation> twin(dynamic_cast<ScriptAnimation*>(Twin(animation).Get()));
    // Both twins are fetched before the removal, because afterwards the first state can no longer
    // be looked up.
    Ref<ScriptState> held = twin->get_Item(Text("walk"));
    Ref<ScriptState> other = twin->get_Item(Text("run"));
    ASSERT_NE(held.Get(), nullptr);
    // No update is running here, so the state goes at once. When an event method removes its clip
    // during an update, the state lasts until that update ends.
    twin->RemoveClip(Ref<ScriptClip>(dynamic_cast<ScriptClip*>(Twin(walk).Get())));
    // The managed object is kept alive by the reference; what changes is its pointer to the state.
    EXPECT_EQ(held->m_Ptr, nullptr);
    EXPECT_FALSE(VelmoEngine::TrackedReference::op_Implicit(held.Get()));
    // A setter and two getters are tried, since each call has to check the pointer for itself.
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { held->set_speed(2.0f); }, [&] { held->get_clip(); }, [&] { held->get_name(); }})
        EXPECT_EQ(Raised(call), kGetRef);
    EXPECT_EQ(twin->GetClip(Text("walk")).Get(), nullptr);
    // The other state and its twin stay.
    EXPECT_EQ(other->get_name()->ToUtf8(), "run");
    other->set_speed(2.0f);
    // Written through the twin and read from the native state, which proves that the second twin
    // is still tied to its own state.
    EXPECT_EQ(animation.GetState("run")->GetSpeed(), 2.0f);
    // And goes null with its component.
    DestroyObjectChecked(&go);
    // Destroying the game object takes the component and its states along, so this twin is cleared
    // without RemoveClip being called.
    EXPECT_EQ(Raised([&] { other->get_name(); }), kGetRef);
}

TEST_F(AnimationScriptBindingsTest, ClipWrapModeAndBoundsChangeOnlyTheirFields)
{
    Ref<ScriptClip> clip = monotest::ConstructScriptObject<ScriptClip>();
    ASSERT_NE(clip.Get(), nullptr);
    // The script's constructor made the native clip, so it has to be looked up through the managed
    // object.
    AnimationClip* native = ScriptingObjectToObject<AnimationClip>(static_cast<VelmoEngine::Object*>(clip.Get()));
    ASSERT_NE(native, nullptr);
    // MakeClip was not used, so the clip is entered by hand in the fixture's list of objects to
    // destroy.
    m_Made.insert(m_Made.begin(), native->GetInstanceID());
    EXPECT_EQ(clip->get_startTime(), 0.0f);
    EXPECT_EQ(clip->get_stopTime(), 1.0f); // an empty clip's range
    // Saved before the setters run, to show at the end that wrap mode, bounds and frame rate leave
    // the clip's time range alone.
    const std::pair<float, float> range = native->GetRange();
    clip->set_wrapMode(VelmoEngine::WrapMode::PingPong);
    clip->set_localBounds(VelmoEngine::Bounds(VelmoEngine::Vector3{1.0f, 2.0f, 3.0f}, VelmoEngine::Vector3{2.0f, 2.0f, 2.0f}));
    clip->set_frameRate(30.0f);
    // Script and engine share the number, so PingPong is stored as 4 without a translation that
    // could be read back wrongly.
    EXPECT_EQ(native->GetWrapMode(), 4);
    EXPECT_EQ(clip->get_wrapMode(), VelmoEngine::WrapMode::PingPong);
    EXPECT_EQ(native->GetBounds().m_Center.y, 2.0f);
    // The script's constructor takes a full size and the engine keeps half of it: a size of 2
    // becomes an extent of 1.
    EXPECT_EQ(native->GetBounds().m_Extent.x, 1.0f);
    EXPECT_EQ(clip->get_localBounds().center.z, 3.0f);
    EXPECT_EQ(clip->get_frameRate(), 30.0f);
    EXPECT_EQ(native->GetRange(), range);
    // A clip made by a script is a legacy one, although none of the setters above asked for it.
    EXPECT_TRUE(native->IsLegacy());
}

TEST_F(AnimationScriptBindingsTest, SetCurveAndAddEventTestTheirArgumentsFirst)
{
    Ref<ScriptClip> clip = monotest::ConstructScriptObject<ScriptClip>();
    AnimationClip* native = ScriptingObjectToObject<AnimationClip>(static_cast<VelmoEngine::Object*>(clip.Get()));
    ASSERT_NE(native, nullptr);
    m_Made.insert(m_Made.begin(), native->GetInstanceID());
    Ref<ScriptClip> unbound = managed::New<ScriptClip>();
    // The script event exists but its constructor has not run. For AddEvent that counts as a null
    // argument, the same as passing no event.
    Ref<ScriptEvent> empty = managed::New<ScriptEvent>(); // no record
    // In the last case both the receiver and the argument are bad. The message "(null)" shows that
    // the argument is tested first; a bad receiver would have given an empty message.
    const struct
    {
        const char* what;
        std::function<void()> call;
        Exception expected;
    } cases[] = {
        {"SetCurve null type", [&] { clip->SetCurve(Text(""), nullptr, Text("m_LocalPosition.x"), NewCurve({0.0f, 1.0f})); }, kNullArgument},
        {"AddEvent null", [&] { clip->AddEvent(nullptr); }, kNullArgument},
        {"AddEvent without record", [&] { clip->AddEvent(empty); }, kNullArgument},
        {"AddEvent null before the receiver", [&] { unbound->AddEvent(nullptr); }, kNullArgument},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raised(c.call), c.expected) << c.what;
    // The refused events must not have been stored before the exception was raised.
    EXPECT_TRUE(native->GetEvents().empty());
}

TEST_F(AnimationScriptBindingsTest, AScriptMadeEventOwnsItsRecordUntilDestroyed)
{
    Ref<ScriptEvent> event = managed::New<ScriptEvent>();
    // Makes the native record. The object is then marked as its owner, unlike the event passed to
    // an event method, which borrows the caller's.
    event->Ctor();
    ASSERT_NE(event->m_Ptr, nullptr);
    EXPECT_NE(event->m_OwnsData, 0);
    event->set_time(0.5f);
    event->set_functionName(Text("Footstep"));
    event->set_stringParameter(Text("left"));
    event->set_floatParameter(2.5f);
    event->set_intParameter(7);
    event->set_messageOptions(1);
    // The pointer has no type on the managed side. Reading it as the engine's own event shows that
    // the setters wrote to the real fields, not to a managed copy.
    const auto* record = static_cast<const AnimationEvent*>(event->m_Ptr);
    EXPECT_EQ(record->time, 0.5f);
    EXPECT_EQ(record->functionName, "Footstep");
    EXPECT_EQ(record->data, "left");
    EXPECT_EQ(event->get_intParameter(), 7);
    EXPECT_EQ(event->get_messageOptions(), 1);
    EXPECT_EQ(event->get_animationState().Get(), nullptr) << "not firing";

    // The clip keeps a copy: changing the event afterwards leaves it.
    AnimationClip& clip = MakeClip("steps");
    Ref<ScriptClip> clipTwin(dynamic_cast<ScriptClip*>(Twin(clip).Get()));
    clipTwin->AddEvent(event);
    // The stored event must still read 0.5 after this change to 0.75, so the clip does not share
    // the script's record.
    event->set_time(0.75f);
    ASSERT_EQ(clip.GetEvents().size(), 1u);
    EXPECT_EQ(clip.GetEvents()[0].time, 0.5f);

    // Frees the record and clears the pointer. That cleared pointer is what makes the second call
    // below harmless.
    EC::AnimationEvent_Destroy(event.Get());
    EXPECT_EQ(event->m_Ptr, nullptr);
    EXPECT_EQ(Raised([&] { event->get_time(); }), kGetRef);
    EC::AnimationEvent_Destroy(event.Get()); // nothing left to free
    EC::AnimationEvent_Destroy(nullptr);
}

TEST_F(AnimationScriptBindingsTest, AnInfoFindsItsClipByInstanceIdentifier)
{
    AnimationClip& clip = MakeClip("walk");
    // The structure stores the clip's identifier, not a pointer, so the clip is looked up when
    // asked for. Identifier 0 stands for no clip and gives null.
    const VelmoEngine::AnimationInfo info{clip.GetInstanceID(), 0.5f};
    EXPECT_EQ(info.get_clip().Get(), Twin(clip).Get());
    const VelmoEngine::AnimationInfo none{0, 1.0f};
    EXPECT_EQ(none.get_clip().Get(), nullptr);
}
} // namespace
} // namespace animscripttest

namespace animscripttest
{
namespace
{
// Adds nothing to its base; it gives the tests below a suite name of their own.
class AnimationScriptComponentTest : public AnimationScriptTest
{
};

TEST_F(AnimationScriptComponentTest, TheModuleListStartsTheBindings)
{
    const BuiltModuleList modules = GetBuiltModules();
    const ModuleEntry* entry = nullptr;
    // The name is tested for null before it becomes a string_view, which cannot be built from a
    // null pointer.
    for (int i = 0; i < modules.count; ++i)
        if (modules.entries[i].name != nullptr && std::string_view(modules.entries[i].name) == "Animation")
            entry = &modules.entries[i];
    ASSERT_NE(entry, nullptr);
    // Function addresses are compared, so the test fails if the module list names another start
    // hook, even one that does similar work.
    EXPECT_EQ(entry->startHook, &RegisterAnimationScriptBindings);
    EXPECT_EQ(entry->registerClasses, &DeclareAnimationClasses);
}

TEST_F(AnimationScriptComponentTest, QueuedPlaysAnswerTheQueuedStateOrNull)
{
    AnimationClip& walk = MakeClip("walk");
    GameObject& go = MakeGameObject("Walker");
    Animation& animation = AddAnimation(go, {&walk});
    Ref<ScriptAnimation> twin(dynamic_cast<ScriptAnimation*>(Twin(animation).Get()));
    LogCapture log;
    // An unknown name gives null from both queued calls, whereas Play answers true for one.
    EXPECT_EQ(twin->PlayQueued(Text("swim")).Get(), nullptr);
    EXPECT_EQ(twin->CrossFadeQueued(Text("swim")).Get(), nullptr);
    Ref<ScriptState> queued = twin->PlayQueued(Text("walk"), VelmoEngine::QueueMode::PlayNow);
    ASSERT_NE(queued.Get(), nullptr);
    // A queued play gets a state of its own, so changing it does not alter the state found by
    // name. The two still share the clip, as the next check shows.
    EXPECT_NE(queued.Get(), twin->get_Item(Text("walk")).Get()) << "a clone of the state";
    EXPECT_EQ(queued->get_clip().Get(), Twin(walk).Get());
    EXPECT_TRUE(twin->get_isPlaying());
    // Stopping the component ends the cloned state too, though the script did not name it.
    twin->Stop();
    EXPECT_FALSE(twin->get_isPlaying());
}

TEST_F(AnimationScriptComponentTest, SampleAnimationPosesTheObjectAtTheClipsTime)
{
    AnimationClip& slide = MakeClip("slide");
    AnimationCurveVec3 curve;
    curve.m_Curve.push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
    curve.m_Curve.push_back(KeyframeTpl<Vector3f>(1.0f, Vector3f(2.0f, 0.0f, 0.0f)));
    // The slope equals the rise of 2 over one second, so the curve between the keys is a straight
    // line and x is twice the time: 0.5 gives 1.
    for (KeyframeTpl<Vector3f>& key : curve.m_Curve)
        key.inSlope = key.outSlope = Vector3f(2.0f, 0.0f, 0.0f);
    // Keys and slopes were changed directly, so cached values have to be dropped before the curve
    // is copied into the clip.
    curve.InvalidateCache();
    slide.AddPositionCurve(curve, "");
    slide.ClipWasModified();
    GameObject& go = MakeGameObject("Slider");
    Ref<VelmoEngine::GameObject> goTwin(dynamic_cast<VelmoEngine::GameObject*>(Twin(go).Get()));
    // The last case goes back to time 0 after time 1, so the pose must follow the time given and
    // not what was sampled before.
    const struct
    {
        float time;
        float x;
    } cases[] = {{0.5f, 1.0f}, {1.0f, 2.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // The parameter is the general object class, not the clip's, which is why the twin is cast
        // to that.
        goTwin->SampleAnimation(Ref<VelmoEngine::Object>(dynamic_cast<VelmoEngine::Object*>(Twin(slide).Get())), c.time);
        EXPECT_NEAR(static_cast<Transform*>(go.GetTransformComponent())->GetLocalPosition().x, c.x, 1e-5f) << c.time;
    }
}
} // namespace
} // namespace animscripttest
