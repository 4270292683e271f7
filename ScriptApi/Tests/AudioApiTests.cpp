// The audio classes' script side against recording fakes of their engine calls: every row with its signature,
// the clip factory's checks and callbacks (fed an owner-sized array, also from another thread), the pitch guard,
// the one-shot without a clip, and what each member hands to its engine call.
#include "ScriptApi/Audio/AudioCalls.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioEchoFilter.h"
#include "ScriptApi/Audio/AudioHighPassFilter.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/Tests/ModuleApiChecks.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio_api_tests {

using namespace VelmoEngine;
using VelmoEngine::Tests::CatchManaged;
using VelmoEngine::Tests::FakeEngine;
using VelmoEngine::Tests::FakeNode;
using VelmoEngine::Tests::S;
using managed::Array;
using managed::Ref;
using Obj = managed::Object;
namespace ec = EngineCall;

using Reader = AudioClip::PCMReaderCallback;
using Position = AudioClip::PCMSetPositionCallback;

// The calls the fakes saw, in order, as text.
std::vector<std::string> s_Calls;
// What Construct_Internal answers.
Ref<AudioClip> s_Constructed;

// Writes a number as short text for the call log. %g keeps six significant digits, so 2.0f becomes
// "2" and 0.3f becomes "0.3" although the float is not exactly that. NaN is handled first because
// its printf spelling can differ between platforms.
std::string Num(double v)
{
    if (std::isnan(v))
        return "nan";
    char text[32];
    snprintf(text, sizeof(text), "%g", v);
    return text;
}

// The cast gives null both for a null pointer and for an object that is not an array, so both are
// written as "null". An array is described by its length only: five floats become "array[5]".
std::string ArrayText(const Obj* data)
{
    const auto* array = dynamic_cast<const managed::ArrayBase*>(data);
    return array ? "array[" + std::to_string(array->GetLength()) + "]" : std::string("null");
}

// All fakes append to the same list, so a test can check the order between different engine calls
// and not only that each one happened.
void Record(std::string call) { s_Calls.push_back(std::move(call)); }

// Binds a fake to each audio engine call these tests use. The getters answer fixed values and
// record nothing, while the setters and actions record their arguments as text, so a test that
// compares the whole list sees only calls with an effect.
void RegisterAudioFakes()
{
    ec::RegisterEngineCall(ec::AudioClip_get_length, [](Obj*) { return 1.5f; });
    ec::RegisterEngineCall(ec::AudioClip_get_samples, [](Obj*) { return 66150; });
    ec::RegisterEngineCall(ec::AudioClip_get_channels, [](Obj*) { return 2; });
    ec::RegisterEngineCall(ec::AudioClip_get_frequency, [](Obj*) { return 44100; });
    ec::RegisterEngineCall(ec::AudioClip_get_isReadyToPlay, [](Obj*) { return true; });
    ec::RegisterEngineCall(ec::AudioClip_GetData, [](Obj*, Obj* data, int32_t offset) {
        Record("GetData " + ArrayText(data) + " " + std::to_string(offset));
    });
    ec::RegisterEngineCall(ec::AudioClip_SetData, [](Obj*, Obj* data, int32_t offset) {
        Record("SetData " + ArrayText(data) + " " + std::to_string(offset));
    });
    // Reads s_Constructed at the time of the call, so a test can swap the clip, or set it to null,
    // after the fakes are registered.
    ec::RegisterEngineCall(ec::AudioClip_Construct_Internal, [] {
        Record("Construct_Internal");
        return Ref<Obj>(s_Constructed);
    });
    // The word "new" means that the object being initialised is the very one Construct_Internal
    // answered. A full entry reads "Init_Internal new tone 44100 2 22050 3D sample", and an empty
    // name leaves two spaces in a row.
    ec::RegisterEngineCall(ec::AudioClip_Init_Internal, [](Obj* self, const managed::String* name, int32_t length,
                                                           int32_t channels, int32_t frequency, bool is3D,
                                                           bool stream) {
        Record(std::string("Init_Internal ") + (self == s_Constructed.Get() ? "new " : "other ") +
               (name ? name->ToUtf8() : "<null>") + " " + std::to_string(length) + " " + std::to_string(channels) +
               " " + std::to_string(frequency) + (is3D ? " 3D" : " 2D") + (stream ? " stream" : " sample"));
    });
    ec::RegisterEngineCall(ec::AudioSource_get_volume, [](Obj*) { return 0.75f; });
    ec::RegisterEngineCall(ec::AudioSource_set_volume, [](Obj*, float v) { Record("set_volume " + Num(v)); });
    ec::RegisterEngineCall(ec::AudioSource_get_pitch, [](Obj*) { return 1.25f; });
    ec::RegisterEngineCall(ec::AudioSource_set_pitch, [](Obj*, float v) { Record("set_pitch " + Num(v)); });
    ec::RegisterEngineCall(ec::AudioSource_get_time, [](Obj*) { return 0.5f; });
    ec::RegisterEngineCall(ec::AudioSource_set_time, [](Obj*, float v) { Record("set_time " + Num(v)); });
    // Answers the constructed clip whatever was passed to set_clip, since that fake only records.
    ec::RegisterEngineCall(ec::AudioSource_get_clip, [](Obj*) { return Ref<Obj>(s_Constructed); });
    ec::RegisterEngineCall(ec::AudioSource_set_clip,
                           [](Obj*, Obj* clip) { Record(std::string("set_clip ") + (clip ? "clip" : "null")); });
    // The delay is written as a full unsigned 64-bit number, so a narrowing or a sign change on
    // the way would show in the text.
    ec::RegisterEngineCall(ec::AudioSource_Play, [](Obj*, uint64_t delay) { Record("Play " + std::to_string(delay)); });
    ec::RegisterEngineCall(ec::AudioSource_PlayDelayed, [](Obj*, float d) { Record("PlayDelayed " + Num(d)); });
    ec::RegisterEngineCall(ec::AudioSource_Stop, [](Obj*) { Record("Stop"); });
    ec::RegisterEngineCall(ec::AudioSource_INTERNAL_CALL_Pause, [](Obj*) { Record("INTERNAL_CALL_Pause"); });
    ec::RegisterEngineCall(ec::AudioSource_get_isPlaying, [](Obj*) { return true; });
    ec::RegisterEngineCall(ec::AudioSource_PlayOneShot, [](Obj*, Obj* clip, float scale) {
        Record(std::string("PlayOneShot ") + (clip ? "clip " : "null ") + Num(scale));
    });
    ec::RegisterEngineCall(ec::AudioSource_set_loop,
                           [](Obj*, bool v) { Record(std::string("set_loop ") + (v ? "true" : "false")); });
    ec::RegisterEngineCall(ec::AudioSource_get_playOnAwake, [](Obj*) { return false; });
    ec::RegisterEngineCall(ec::AudioSource_set_playOnAwake,
                           [](Obj*, bool v) { Record(std::string("set_playOnAwake ") + (v ? "true" : "false")); });
    ec::RegisterEngineCall(ec::AudioHighPassFilter_set_cutoffFrequency,
                           [](Obj*, float v) { Record("set_cutoffFrequency " + Num(v)); });
    ec::RegisterEngineCall(ec::AudioEchoFilter_set_wetMix, [](Obj*, float v) { Record("set_wetMix " + Num(v)); });
}

// Goes through the whole call table rather than a second list of names, so a fake added above for
// one of its rows is removed without a change here.
void UnregisterAudioFakes()
{
    for (const ec::CallRow& row : ec::kAudioCalls)
        managed::UnregisterInternalCall(row.name);
}

// Gives each test a fake engine with one node, the recording fakes and a clip for
// Construct_Internal to answer.
class AudioApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        RegisterAudioFakes();
        s_Calls.clear();
        // The node has to exist before NewClip is called, because NewClip binds the clip to it.
        node = &engine.AddGameObject("Speaker");
        s_Constructed = NewClip();
    }
    void TearDown() override
    {
        // This reference is a global and would outlive the fixture. It is dropped here, while the
        // fake engine it was bound to still exists.
        s_Constructed = nullptr;
        UnregisterAudioFakes();  // the rows are left to the audio module: no other test finds them bound
    }

    // A live clip twin.
    Ref<AudioClip> NewClip()
    {
        // The managed object alone is not a live clip: binding it to the engine makes it one.
        // Passing it to engine.Destroy later ends that state while the managed reference stays
        // usable, which the one-shot test relies on.
        Ref<AudioClip> clip = managed::New<AudioClip>();
        engine.Bind(*clip, node);
        return clip;
    }

    FakeEngine engine;
    // Points at the object that AddGameObject returns by reference in SetUp. The fixture does not
    // own it.
    FakeNode* node = nullptr;
};

// A plain TEST without the fixture, so that none of the fakes are registered while the rows are
// checked.
TEST(AudioCallRowsTest, EveryRowIsDeclaredWithItsSignatureAndLeftToTheAudioModule)
{
    using String = managed::String;
    // typeid of a function type covers the return type and each parameter, so a delay of another
    // width or a missing bool makes the row fail. Clips and arrays travel as plain Object
    // pointers, and strings as pointers to const.
    const VelmoEngine::Tests::ExpectedRow expected[] = {
        {"VelmoEngine.AudioClip::get_length", typeid(float(Obj*))},
        {"VelmoEngine.AudioClip::get_samples", typeid(int32_t(Obj*))},
        {"VelmoEngine.AudioClip::get_channels", typeid(int32_t(Obj*))},
        {"VelmoEngine.AudioClip::get_frequency", typeid(int32_t(Obj*))},
        {"VelmoEngine.AudioClip::get_isReadyToPlay", typeid(bool(Obj*))},
        {"VelmoEngine.AudioClip::GetData", typeid(void(Obj*, Obj*, int32_t))},
        {"VelmoEngine.AudioClip::SetData", typeid(void(Obj*, Obj*, int32_t))},
        {"VelmoEngine.AudioClip::Construct_Internal", typeid(Ref<Obj>())},
        {"VelmoEngine.AudioClip::Init_Internal",
         typeid(void(Obj*, const String*, int32_t, int32_t, int32_t, bool, bool))},
        {"VelmoEngine.AudioSource::get_volume", typeid(float(Obj*))},
        {"VelmoEngine.AudioSource::set_volume", typeid(void(Obj*, float))},
        {"VelmoEngine.AudioSource::get_pitch", typeid(float(Obj*))},
        {"VelmoEngine.AudioSource::set_pitch", typeid(void(Obj*, float))},
        {"VelmoEngine.AudioSource::get_time", typeid(float(Obj*))},
        {"VelmoEngine.AudioSource::set_time", typeid(void(Obj*, float))},
        {"VelmoEngine.AudioSource::get_clip", typeid(Ref<Obj>(Obj*))},
        {"VelmoEngine.AudioSource::set_clip", typeid(void(Obj*, Obj*))},
        {"VelmoEngine.AudioSource::Play", typeid(void(Obj*, uint64_t))},
        {"VelmoEngine.AudioSource::PlayDelayed", typeid(void(Obj*, float))},
        {"VelmoEngine.AudioSource::Stop", typeid(void(Obj*))},
        {"VelmoEngine.AudioSource::INTERNAL_CALL_Pause", typeid(void(Obj*))},
        {"VelmoEngine.AudioSource::get_isPlaying", typeid(bool(Obj*))},
        {"VelmoEngine.AudioSource::PlayOneShot", typeid(void(Obj*, Obj*, float))},
        {"VelmoEngine.AudioSource::set_loop", typeid(void(Obj*, bool))},
        {"VelmoEngine.AudioSource::get_playOnAwake", typeid(bool(Obj*))},
        {"VelmoEngine.AudioSource::set_playOnAwake", typeid(void(Obj*, bool))},
        {"VelmoEngine.AudioHighPassFilter::set_cutoffFrequency", typeid(void(Obj*, float))},
        {"VelmoEngine.AudioEchoFilter::set_wetMix", typeid(void(Obj*, float))},
    };
    VelmoEngine::Tests::ExpectRowsLeftToTheirModule(ec::kAudioCalls, expected);
}

TEST(AudioClassesTest, TheImageDeclaresTheClassesAndTheMembersTheEngineCalls)
{
    // There is no fixture here, so the test registers the image itself before it asks for any
    // class.
    RegisterEngineApiImage();
    // Name, class and the name of the direct parent. The member table below refers to these rows
    // by index: 1 is AudioSource, 2 is AudioEchoFilter and 3 is AudioHighPassFilter, so reordering
    // them changes what it checks.
    const VelmoEngine::Tests::ExpectedClass classes[] = {
        {"AudioClip", managed::ClassOf<AudioClip>(), "Object"},
        {"AudioSource", managed::ClassOf<AudioSource>(), "Behaviour"},
        {"AudioEchoFilter", managed::ClassOf<AudioEchoFilter>(), "Behaviour"},
        {"AudioHighPassFilter", managed::ClassOf<AudioHighPassFilter>(), "Behaviour"},
    };
    VelmoEngine::Tests::ExpectSealedClassesOfTheImage(classes);
    const managed::Class* reader = managed::ClassOf<Reader>();
    const managed::Class* position = managed::ClassOf<Position>();
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(position, nullptr);
    // A nested type is named with a plus sign between the outer and the inner name.
    EXPECT_EQ(reader->GetName(), "AudioClip+PCMReaderCallback");
    EXPECT_EQ(position->GetName(), "AudioClip+PCMSetPositionCallback");
    EXPECT_EQ(reader->GetParent(), managed::ClassOf<managed::MulticastDelegate>());

    const managed::Class* clip = managed::ClassOf<AudioClip>();
    // Asserted, not merely expected, because the next line dereferences the field that was found.
    ASSERT_NE(clip->FindField("m_PCMReaderCallback"), nullptr);
    EXPECT_EQ(clip->FindField("m_PCMReaderCallback")->GetTypeClass(), reader);
    EXPECT_NE(clip->FindField("m_PCMSetPositionCallback"), nullptr);
    // Methods are looked up by name and parameter count, as reflection finds them. Create appears
    // with 6, 7 and 8 parameters: without callbacks, with a reader, and with a reader and a
    // position callback.
    const struct
    {
        const managed::Class* klass;
        const char* name;
        int parameters;
    } members[] = {
        {clip, "InvokePCMReaderCallback_Internal", 1}, {clip, "InvokePCMSetPositionCallback_Internal", 1},
        {clip, "Create", 6}, {clip, "Create", 7}, {clip, "Create", 8}, {clip, "GetData", 2}, {clip, "SetData", 2},
        {clip, "get_samples", 0}, {clip, "get_isReadyToPlay", 0}, {clip, "add_m_PCMReaderCallback", 1},
        {clip, "remove_m_PCMSetPositionCallback", 1}, {classes[1].klass, "Play", 0}, {classes[1].klass, "Play", 1},
        {classes[1].klass, "PlayDelayed", 1}, {classes[1].klass, "Pause", 0}, {classes[1].klass, "PlayOneShot", 2},
        {classes[1].klass, "set_loop", 1}, {classes[1].klass, "get_time", 0}, {classes[2].klass, "set_wetMix", 1},
        {classes[3].klass, "set_cutoffFrequency", 1},
    };
    for (const auto& m : members)
        EXPECT_NE(m.klass->FindMethod(m.name, m.parameters), nullptr) << m.name << "/" << m.parameters;
    // The stream test invokes this method by reflection with a float array, so the declared
    // parameter has to be exactly that array class.
    EXPECT_EQ(clip->FindMethod("InvokePCMReaderCallback_Internal", 1)->GetParameterClass(0),
              managed::ClassOf<Array<float>>());
}

TEST_F(AudioApiTest, CreateChecksNameLengthChannelsAndFrequencyInThatOrder)
{
    // Later arguments are often wrong too, so the message proves which check came first. With
    // length 0 and channels 0 the complaint is about the length, and with channels -2 and
    // frequency 0 it is about the channels. INT32_MIN covers the far end of the range.
    const struct
    {
        const char* what;
        const char* name;  // null: a null name
        int32_t length, channels, frequency;
        const managed::Class* raised;
        const char* message;
    } cases[] = {
        {"null name before everything", nullptr, 0, 0, 0, managed::ClassOf<managed::NullReferenceException>(),
         "Object reference not set to an instance of an object"},
        {"length before channels", "beep", 0, 0, 44100, managed::ClassOf<managed::ArgumentException>(),
         "AudioClip.Create: lengthSamples must be greater than 0"},
        {"channels with a valid length", "beep", 100, 0, 44100, managed::ClassOf<managed::ArgumentException>(),
         "AudioClip.Create: channels must be greater than 0"},
        {"negative channels", "beep", 100, -2, 0, managed::ClassOf<managed::ArgumentException>(),
         "AudioClip.Create: channels must be greater than 0"},
        {"frequency", "beep", 100, 1, 0, managed::ClassOf<managed::ArgumentException>(),
         "AudioClip.Create: frequency must be greater than 0"},
        {"negative length", "beep", INT32_MIN, 1, 1, managed::ClassOf<managed::ArgumentException>(),
         "AudioClip.Create: lengthSamples must be greater than 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so the last check speaks of this row alone.
        s_Calls.clear();
        // The exception is caught as a value, so its class and its text can both be compared.
        Ref<managed::Exception> e = CatchManaged([&] {
            AudioClip::Create(c.name ? S(c.name) : nullptr, c.length, c.channels, c.frequency, false, false);
        });
        // Stops the test if nothing was thrown, since the lines below dereference the exception.
        ASSERT_TRUE(e.Get());
        EXPECT_EQ(e->GetClass(), c.raised);
        EXPECT_EQ(e->GetMessage()->ToUtf8(), c.message);
        EXPECT_TRUE(s_Calls.empty());  // the engine is not asked
    }
}

TEST_F(AudioApiTest, CreateAnswersTheEnginesNewClipInitialised)
{
    Ref<AudioClip> made = AudioClip::Create(S("tone"), 44100, 2, 22050, true, false);
    // The result must be the same object the engine constructed, not a wrapper or a copy.
    EXPECT_EQ(made.Get(), s_Constructed.Get());
    // The smallest accepted values: 1 for length, channels and frequency. An empty name is allowed
    // too; only a null one is refused.
    AudioClip::Create(S(""), 1, 1, 1, false, true);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Construct_Internal", "Init_Internal new tone 44100 2 22050 3D sample",
                                                 "Construct_Internal", "Init_Internal new  1 1 1 2D stream"}));

    // An engine that makes no clip: a null reference, nothing initialised.
    s_Constructed = nullptr;
    s_Calls.clear();
    Ref<managed::Exception> e = CatchManaged([] { AudioClip::Create(S("x"), 1, 1, 1, false, false); });
    ASSERT_TRUE(e.Get());
    EXPECT_EQ(e->GetClass(), managed::ClassOf<managed::NullReferenceException>());
    // Construct_Internal is the only entry, so the null clip was noticed before Init_Internal was
    // reached.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Construct_Internal"}));
}

TEST_F(AudioApiTest, CreateHandsTheCallbacksToTheNewClipBeforeItIsInitialised)
{
    // Declared before the delegates, because both lambdas hold a reference to it and are invoked
    // later in the loop.
    std::vector<std::string> seen;
    auto reader = Reader::FromCallable([&](Ref<Array<float>> data) {
        seen.push_back("read " + std::to_string(data->GetLength()));
    });
    auto position = Position::FromCallable([&](int32_t p) { seen.push_back("position " + std::to_string(p)); });
    // Takes the place of the fake from SetUp for this test. It records which callback fields are
    // already set at that moment, and that is how the order of storing and initialising becomes
    // visible. TearDown removes it by the row's name like the others.
    ec::RegisterEngineCall(ec::AudioClip_Init_Internal,
                           [](Obj* self, const managed::String*, int32_t, int32_t, int32_t, bool, bool) {
                               // The engine looks the callbacks up while it initialises.
                               auto* clip = static_cast<AudioClip*>(self);
                               Record(std::string("Init_Internal") + (clip->m_PCMReaderCallback.Get() ? " reader" : "") +
                                      (clip->m_PCMSetPositionCallback.Get() ? " position" : ""));
                           });
    // Each row gives a way to create the clip, the Init_Internal entry it must cause, and what the
    // callbacks report when they are invoked afterwards.
    const struct
    {
        const char* what;
        std::function<Ref<AudioClip>()> create;
        const char* init;
        std::vector<std::string> seen;
    } cases[] = {
        {"no callbacks", [] { return AudioClip::Create(S("a"), 8, 1, 8000, false, true); }, "Init_Internal", {}},
        {"a reader", [&] { return AudioClip::Create(S("a"), 8, 1, 8000, false, true, reader); },
         "Init_Internal reader", {"read 3"}},
        {"a null reader", [&] { return AudioClip::Create(S("a"), 8, 1, 8000, false, true, nullptr); },
         "Init_Internal", {}},
        {"both", [&] { return AudioClip::Create(S("a"), 8, 1, 8000, false, true, reader, position); },
         "Init_Internal reader position", {"read 3", "position 7"}},
        {"a position only", [&] { return AudioClip::Create(S("a"), 8, 1, 8000, false, true, nullptr, position); },
         "Init_Internal position", {"position 7"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh clip for each row, because callbacks stay on the clip they were added to and
        // would leak into the next row.
        s_Constructed = NewClip();
        s_Calls.clear();
        seen.clear();
        Ref<AudioClip> clip = c.create();
        EXPECT_EQ(s_Calls, (std::vector<std::string>{"Construct_Internal", c.init}));
        // Both are invoked for every row, also where no callback was given; there they must do
        // nothing. With the reader set, the array of length 3 gives "read 3", and with the
        // position callback set, the 7 gives "position 7".
        clip->InvokePCMReaderCallback_Internal(Array<float>::Create(3));
        clip->InvokePCMSetPositionCallback_Internal(7);
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(AudioApiTest, TheCallbacksCombineAsEvents)
{
    Ref<AudioClip> clip = NewClip();
    // Both callbacks append their letter and the position to one string, so it shows which ran,
    // how often and in what order.
    std::string order;
    auto first = Position::FromCallable([&](int32_t p) { order += "a" + std::to_string(p); });
    auto second = Position::FromCallable([&](int32_t p) { order += "b" + std::to_string(p); });
    // The steps build on each other: each one starts from the delegate the previous one left, so
    // their order matters. After "a1b1a1", removing the first callback takes away its last
    // occurrence and leaves "a1b1"; taking the first occurrence would have left "b1a1". Adding
    // null or removing a callback that was never added changes nothing.
    const struct
    {
        const char* what;
        std::function<void()> change;
        const char* order;  // after the change, InvokePCMSetPositionCallback_Internal(1)
    } steps[] = {
        {"none", [] {}, ""},
        {"add first", [&] { clip->add_m_PCMSetPositionCallback(first); }, "a1"},
        {"add second", [&] { clip->add_m_PCMSetPositionCallback(second); }, "a1b1"},
        {"add first again", [&] { clip->add_m_PCMSetPositionCallback(first); }, "a1b1a1"},
        {"remove first: its last occurrence", [&] { clip->remove_m_PCMSetPositionCallback(first); }, "a1b1"},
        {"add null", [&] { clip->add_m_PCMSetPositionCallback(nullptr); }, "a1b1"},
        {"remove one never added", [&] {
             clip->remove_m_PCMSetPositionCallback(Position::FromCallable([](int32_t) {}));
         }, "a1b1"},
        {"remove both", [&] {
             clip->remove_m_PCMSetPositionCallback(second);
             clip->remove_m_PCMSetPositionCallback(first);
         }, ""},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.change();
        // Cleared after the change and just before the invocation, so only this invocation's
        // output is compared.
        order.clear();
        clip->InvokePCMSetPositionCallback_Internal(1);
        EXPECT_EQ(order, s.order);
    }
    // Removing the last callback leaves the field null, not a delegate with an empty list.
    // Init_Internal's fake in the test above tells the two cases apart by the same null check.
    EXPECT_EQ(clip->m_PCMSetPositionCallback.Get(), nullptr);

    // The field, read as the class declares it, is the combined delegate.
    clip->add_m_PCMReaderCallback(Reader::FromCallable([](Ref<Array<float>>) {}));
    // Reads the field through reflection and expects the same object as the C++ member, so that a
    // reader looking it up by name sees what the event methods stored.
    const managed::Value value =
        managed::ClassOf<AudioClip>()->FindField("m_PCMReaderCallback")->GetValue(clip.Get());
    EXPECT_EQ(value.object.Get(), clip->m_PCMReaderCallback.Get());
}

// The module's stream thread: it sizes its pinned array and invokes the clip's reader by name, as the engine does.
TEST_F(AudioApiTest, TheReaderFillsTheLengthTheOwnerSetOnItsThread)
{
    Ref<AudioClip> clip = NewClip();
    // Writes as many samples as the array says it has. The length it sees is the one the owner set
    // for the request, not the size of the buffer.
    clip->add_m_PCMReaderCallback(Reader::FromCallable([](Ref<Array<float>> data) {
        for (int32_t i = 0; i < data->GetLength(); ++i)
            (*data)[i] = 0.5f;
    }));
    // Atomic because the callback adds to it on the stream thread while the test owns it on the
    // main thread.
    std::atomic<int32_t> positions{0};
    clip->add_m_PCMSetPositionCallback(Position::FromCallable([&](int32_t p) { positions += p; }));

    // One buffer of 4096 samples serves all requests. Only its visible length changes, so nothing
    // has to be allocated per request.
    Ref<Array<float>> pool = Array<float>::CreateWithCapacity(4096);
    // The handle pins the array and keeps it reachable, so the thread can fetch it from the handle
    // and use raw pointers into its data.
    const managed::GCHandle pin = managed::NewGCHandle(pool.Get(), true);
    const managed::Method* read = managed::ClassOf<AudioClip>()->FindMethod("InvokePCMReaderCallback_Internal", 1);
    const managed::Method* seek = managed::ClassOf<AudioClip>()->FindMethod("InvokePCMSetPositionCallback_Internal", 1);
    // A failed assertion returns from the test, so both come before the thread starts: leaving the
    // scope with a joinable std::thread would end the process.
    ASSERT_NE(read, nullptr);
    ASSERT_NE(seek, nullptr);

    std::vector<int32_t> filled;  // per request: how many samples came back 0.5
    bool clean = true;
    std::thread stream([&] {
        auto* array = static_cast<Array<float>*>(managed::GetGCHandleTarget(pin));
        // The sizes cover an ordinary request, the full capacity, a small one straight after the
        // full one, and an empty one.
        for (int32_t request : {1024, 4096, 7, 0})
        {
            // Clears the capacity, not just the visible part. After the request for 4096 the
            // buffer is full of 0.5, so without this the request for 7 would also count 4096
            // samples.
            std::fill(array->begin(), array->begin() + array->GetCapacity(), 0.0f);  // the owner's whole buffer
            // Has to come before the invocation, because the reader takes its loop bound from this
            // length.
            array->SetVisibleLength(request);
            const managed::Value arg = managed::Value::FromObject(Ref<Obj>(array));
            Ref<managed::Exception> thrown;
            read->Invoke(clip.Get(), std::span<const managed::Value>(&arg, 1), nullptr, &thrown);
            // Collects the result of every request in one flag, which the main thread checks after
            // the join.
            clean = clean && !thrown.Get();
            // Counts over the raw buffer up to its capacity, so a reader that wrote past the
            // visible length would give a count larger than the request.
            const float* data = static_cast<const float*>(array->GetData());
            filled.push_back(int32_t(std::count(data, data + array->GetCapacity(), 0.5f)));
            const managed::Value at = managed::Value::Int32(request);
            seek->Invoke(clip.Get(), std::span<const managed::Value>(&at, 1), nullptr, &thrown);
        }
    });
    // After the join the thread's writes to the flag and the vector can be read without further
    // locking.
    stream.join();
    EXPECT_TRUE(clean);
    EXPECT_EQ(filled, (std::vector<int32_t>{1024, 4096, 7, 0}));
    // Each request's length was passed as a position, which adds up to 5127. The request for 0
    // adds nothing.
    EXPECT_EQ(positions.load(), 1024 + 4096 + 7);
    // Freed only after the join, since the thread fetches its array through this handle.
    managed::FreeGCHandle(pin);
}

// Main-thread scripts change the events while the stream thread raises them: each raise sees a whole delegate.
TEST_F(AudioApiTest, EventsChangeWhileAnotherThreadRaisesThem)
{
    Ref<AudioClip> clip = NewClip();
    std::atomic<int32_t> calls{0};
    auto counter = Position::FromCallable([&](int32_t) { ++calls; });
    std::atomic<bool> done{false};
    // Not atomic: only the stream thread touches it while that thread runs, and the main thread
    // reads it after the join.
    int32_t raises = 0;
    std::thread stream([&] {
        // Goes on for at least 100 raises even if the main loop is finished before the thread gets
        // going, so the invocation is exercised on every run.
        while (!done.load() || raises < 100)
        {
            clip->InvokePCMSetPositionCallback_Internal(0);
            ++raises;
            if (raises > 100000)
                break;  // bounded either way
        }
    });
    // Each turn adds the counter and removes it again, so at any moment the event holds it once or
    // not at all.
    for (int i = 0; i < 500; ++i)
    {
        clip->add_m_PCMSetPositionCallback(counter);
        clip->remove_m_PCMSetPositionCallback(counter);
    }
    done = true;
    stream.join();
    // As the event never holds the counter twice, one raise can call it at most once. The exact
    // number depends on timing, so only the upper bound is checked.
    EXPECT_LE(calls.load(), raises);
    // 500 matching pairs of add and remove have to leave the event empty. A change lost between
    // the two would show here.
    EXPECT_EQ(clip->m_PCMSetPositionCallback.Get(), nullptr);
}

TEST_F(AudioApiTest, AnExceptionInAReaderReachesTheEngineAsTheCallsException)
{
    Ref<AudioClip> clip = NewClip();
    clip->add_m_PCMReaderCallback(Reader::FromCallable([](Ref<Array<float>>) {
        managed::Throw(managed::New<managed::InvalidOperationException>("no more data"));
    }));
    // Uses the reflected method rather than a direct C++ call, because the way the exception
    // leaves Invoke is what is being tested.
    const managed::Method* read = managed::ClassOf<AudioClip>()->FindMethod("InvokePCMReaderCallback_Internal", 1);
    const managed::Value arg = managed::Value::FromObject(Array<float>::Create(2));
    Ref<managed::Exception> thrown;
    // Invoke does not let the exception through to its caller: it hands it over in the last
    // argument, so a thread without any managed frames can look at it.
    read->Invoke(clip.Get(), std::span<const managed::Value>(&arg, 1), nullptr, &thrown);
    ASSERT_TRUE(thrown.Get());
    EXPECT_EQ(thrown->GetMessage()->ToUtf8(), "no more data");
}

TEST_F(AudioApiTest, NonFinitePitchIsRefusedWithItsWarning)
{
    Ref<AudioSource> source = engine.AddComponent<AudioSource>(*node);
    // This source is destroyed below, but the reference keeps the managed object, so a method can
    // still be called on it.
    Ref<AudioSource> gone = engine.AddComponent<AudioSource>(*node);
    // Read before the source is destroyed, because the last row expects the warning to carry no ID
    // afterwards.
    const int32_t gonesID = gone->m_InstanceID;
    engine.Destroy(*gone);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row names the warning, the object ID it should carry and the engine calls it should
    // cause. A finite pitch of -3 goes through as "set_pitch -3" without a log, while an infinite
    // or NaN one gives a single warning and no engine call.
    const struct
    {
        const char* what;
        AudioSource* target;
        float value;
        const char* warning;  // null: none
        int32_t context;
        std::vector<std::string> calls;
    } cases[] = {
        {"finite", source.Get(), 2.0f, nullptr, 0, {"set_pitch 2"}},
        {"zero and negative pass", source.Get(), -3.0f, nullptr, 0, {"set_pitch -3"}},
        {"+inf", source.Get(), inf, AudioSource::kInfinitePitchWarning, source->m_InstanceID, {}},
        {"-inf", source.Get(), -inf, AudioSource::kInfinitePitchWarning, source->m_InstanceID, {}},
        {"NaN", source.Get(), nan, AudioSource::kNaNPitchWarning, source->m_InstanceID, {}},
        {"NaN on a destroyed source: no context, no exception", gone.Get(), nan, AudioSource::kNaNPitchWarning, 0, {}},
    };
    // Shows that the source had an ID while it was alive, so the context of 0 in the last row is a
    // result of the destruction.
    EXPECT_NE(gonesID, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Calls.clear();
        // The log is emptied as well as the call list, so the count of one below belongs to this
        // row.
        engine.logs.clear();
        // No row may raise a managed exception, the destroyed source included.
        EXPECT_FALSE(CatchManaged([&] { c.target->set_pitch(c.value); }).Get());
        EXPECT_EQ(s_Calls, c.calls);
        if (c.warning)
        {
            ASSERT_EQ(engine.logs.size(), 1u);
            EXPECT_EQ(engine.logs[0].level, Debug::kLevelWarning);
            EXPECT_EQ(engine.logs[0].message, c.warning);
            EXPECT_EQ(engine.logs[0].contextID, c.context);
        }
        else
            EXPECT_TRUE(engine.logs.empty());
    }
    // The table compares the log with these same constants and would accept any wording, so the
    // texts are pinned here as literals.
    EXPECT_EQ(std::string(AudioSource::kInfinitePitchWarning),
              "Attempt to set pitch to infinite value from script ignored!");
    EXPECT_EQ(std::string(AudioSource::kNaNPitchWarning), "Attempt to set pitch to NaN value from script ignored!");
}

TEST_F(AudioApiTest, AOneShotWithoutALiveClipDoesNothing)
{
    Ref<AudioSource> source = engine.AddComponent<AudioSource>(*node);
    Ref<AudioClip> clip = NewClip();
    Ref<AudioClip> destroyed = NewClip();
    // From here on the clip is a non-null reference whose engine object is gone. The guard has to
    // treat it like null.
    engine.Destroy(*destroyed);
    // Null and destroyed clips must cause neither an engine call nor an exception. For a live
    // clip, the form without a scale passes 1, recorded as "PlayOneShot clip 1".
    const struct
    {
        const char* what;
        std::function<void()> play;
        std::vector<std::string> calls;
    } cases[] = {
        {"null", [&] { source->PlayOneShot(nullptr); }, {}},
        {"null, scaled", [&] { source->PlayOneShot(nullptr, 0.5f); }, {}},
        {"destroyed", [&] { source->PlayOneShot(destroyed); }, {}},
        {"live", [&] { source->PlayOneShot(clip); }, {"PlayOneShot clip 1"}},
        {"live, scaled", [&] { source->PlayOneShot(clip, 0.25f); }, {"PlayOneShot clip 0.25"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Calls.clear();
        // The exception is checked for every row, because silently skipping the call is the
        // expected result, not a null reference exception.
        EXPECT_FALSE(CatchManaged(c.play).Get());
        EXPECT_EQ(s_Calls, c.calls);
    }
}

TEST_F(AudioApiTest, EachMemberHandsItsArgumentsToItsEngineCall)
{
    Ref<AudioSource> source = engine.AddComponent<AudioSource>(*node);
    Ref<AudioEchoFilter> echo = engine.AddComponent<AudioEchoFilter>(*node);
    Ref<AudioHighPassFilter> highPass = engine.AddComponent<AudioHighPassFilter>(*node);
    Ref<AudioClip> clip = NewClip();
    // Each row performs one call and gives the text its fake must record. Values are expected to
    // pass through unchanged, even odd ones: a delay of -3, an offset of -1, a null array and the
    // largest unsigned 64-bit delay all reach the engine call as they are.
    const struct
    {
        std::function<void()> act;
        const char* call;
    } cases[] = {
        {[&] { source->Play(); }, "Play 0"},
        {[&] { source->Play(uint64_t(44100)); }, "Play 44100"},  // the engine converts and warns
        {[&] { source->Play(UINT64_MAX); }, "Play 18446744073709551615"},
        {[&] { source->PlayDelayed(-3.0f); }, "PlayDelayed -3"},  // the engine counts it as 0
        {[&] { source->PlayDelayed(1.0f); }, "PlayDelayed 1"},
        {[&] { source->Stop(); }, "Stop"},
        {[&] { source->Pause(); }, "INTERNAL_CALL_Pause"},
        {[&] { source->set_volume(0.5f); }, "set_volume 0.5"},
        {[&] { source->set_time(2.5f); }, "set_time 2.5"},
        {[&] { source->set_clip(clip); }, "set_clip clip"},
        {[&] { source->set_clip(nullptr); }, "set_clip null"},
        {[&] { source->set_loop(true); }, "set_loop true"},
        {[&] { source->set_playOnAwake(false); }, "set_playOnAwake false"},
        {[&] { echo->set_wetMix(0.3f); }, "set_wetMix 0.3"},
        {[&] { highPass->set_cutoffFrequency(5000.0f); }, "set_cutoffFrequency 5000"},
        // Whole arrays go in; the engine divides their length by the channels (5 floats of a stereo clip: 2 frames).
        {[&] { clip->GetData(Array<float>::Create(5), 3); }, "GetData array[5] 3"},
        {[&] { clip->SetData(Array<float>::Create(0), -1); }, "SetData array[0] -1"},  // the engine checks
        {[&] { clip->SetData(nullptr, 0); }, "SetData null 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The list is emptied before the act and compared whole after it, so a second engine call
        // made by the same member would fail the row.
        s_Calls.clear();
        c.act();
        EXPECT_EQ(s_Calls, (std::vector<std::string>{c.call}));
    }
    // The getters record nothing, so they are checked by their answers, which are the fixed values
    // of the fakes.
    EXPECT_EQ(source->get_volume(), 0.75f);
    EXPECT_EQ(source->get_pitch(), 1.25f);
    EXPECT_EQ(source->get_time(), 0.5f);
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_FALSE(source->get_playOnAwake());
    // Compared with the clip from SetUp, not with the local one, because the set_clip fake stored
    // nothing.
    EXPECT_EQ(source->get_clip().Get(), s_Constructed.Get());
    EXPECT_EQ(clip->get_length(), 1.5f);
    EXPECT_EQ(clip->get_samples(), 66150);
    EXPECT_EQ(clip->get_channels(), 2);
    EXPECT_EQ(clip->get_frequency(), 44100);
    EXPECT_TRUE(clip->get_isReadyToPlay());
}

} // namespace audio_api_tests
