// The audio module's script side on the real bindings and the real kit (manual
// clock, memory output): the rows it registers, the data calls' checks, script
// clips fed from the stream thread and OnAudioFilterRead on the mixer thread.
// The kit's header before the log's (its ErrorString is a macro there).
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GCHandle.h"
#include "Runtime/Audio/AudioChannelOwner.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/Bindings/AudioScriptBindings.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "ScriptApi/Audio/AudioCalls.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using FloatArray = managed::Array<float>;
using ScriptClip = VelmoEngine::AudioClip;
using ScriptSource = VelmoEngine::AudioSource;

namespace audioscriptbindingstests
{
// The module's classes join the engine start of the scripting tests.
struct AudioClassesForScripts
{
    AudioClassesForScripts() { scenetest::TestClassDeclarations().emplace(kAudioBehaviourClassID, &DeclareAudioClasses); }
};
// Its constructor runs during static initialization, so the audio declarations are in the table
// before a test starts the engine.
AudioClassesForScripts s_AudioClasses;

// What the scripts saw, written on the kit's threads.
std::atomic<float> s_Gain{1.0f};
// This flag and s_Gain go the other way: a test sets them and the filter script reads them on the
// mixer thread, so they are atomic too.
std::atomic<bool> s_Throw{false};
std::atomic<int> s_FilterCalls{0};
std::atomic<int> s_FilterLength{0};
std::atomic<int> s_FilterChannels{0};
std::atomic<bool> s_FilterOffMain{false};
std::atomic<int> s_Reads{0};
// Sticky: one read off the main thread sets it and only a reset clears it, while s_FilterOffMain
// holds the answer of the last call.
std::atomic<bool> s_ReadOffMain{false};
std::atomic<int> s_Positions{0};

// Scales each block in place by s_Gain and records what it was handed. The throw comes after the
// scaling, so a test can tell whether the changes of a failed call are dropped.
class GainFilter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", GainFilter, VelmoEngine::MonoBehaviour)
    void OnAudioFilterRead(Ref<FloatArray> data, int32_t channels)
    {
        s_FilterCalls.fetch_add(1);
        // The length counts values over all channels, not frames; the channel count comes
        // separately.
        s_FilterLength.store(data->GetLength());
        s_FilterChannels.store(channels);
        s_FilterOffMain.store(!CurrentThreadIsMainThread());
        for (float& sample : *data)
            sample *= s_Gain.load();
        if (s_Throw.load())
            managed::Throw(managed::New<managed::InvalidOperationException>("filter failed"));
    }
};
// Declares the class in the test image; AddGainFilter finds it there by name.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<GainFilter>(image);
});

// Reader of a script clip: fills the whole array it is given, whatever its length, with 0.5.
void ReadHalf(Ref<FloatArray> data)
{
    s_Reads.fetch_add(1);
    if (!CurrentThreadIsMainThread())
        s_ReadOffMain.store(true);
    for (float& sample : *data)
        sample = 0.5f;
}
void CountPosition(int32_t) { s_Positions.fetch_add(1); }
// Writes 0.5 before it throws, so values that leaked to the kit would show up as a peak in the
// mix.
void ReadAndThrow(Ref<FloatArray> data)
{
    s_Reads.fetch_add(1);
    for (float& sample : *data)
        sample = 0.5f;
    managed::Throw(managed::New<managed::InvalidOperationException>("reader failed"));
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::FromUtf8(text);
}

// Largest absolute value over all channels; an empty mix gives 0.
float Peak(const std::vector<float>& mix)
{
    float peak = 0.0f;
    for (float v : mix)
        peak = std::max(peak, std::abs(v));
    return peak;
}

soundkit::Result HalfGenerator(soundkit::DSPState*, float*, float* out, uint32_t length, int, int outChannels)
{
    // length counts frames and out is interleaved, so 1024 frames on 2 channels are 2048 values.
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = 0.5f;
    return soundkit::kOK;
}

class AudioScriptBindingsTest : public audiotest::AudioTest
{
protected:
    // The order matters: the test output is chosen before the engine starts, the bindings come
    // after the scripting runtime, and the log capture starts near the end so that messages of the
    // start stay out of a test's counts.
    void SetUp() override
    {
        // The audio fixture's start without its own engine start: the scripting tests' one declares audio too.
        audiotest::UseTestOutput();
        monotest::EnsureMonoRuntime();
        // Runs for each test; once the bindings are registered, a further call changes nothing.
        RegisterAudioScriptBindings();
        soundkit::ClearInjectedFailures();
        soundkit::SetCallLogging(false);
        audiotest::RestoreTestOutput();
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        m_Log = std::make_unique<LogCapture>();
        // These globals outlive a test, so the values the tests count from are set again here.
        s_Gain = 1.0f;
        s_Throw = false;
        s_FilterCalls = 0;
        s_Reads = 0;
        s_ReadOffMain = false;
        s_Positions = 0;
    }

    soundkit::System& System() { return *GetAudioManager().GetSystem(); }

    MonoBehaviour& AddGainFilter(GameObject& go)
    {
        EngineString error;
        // The component is created as a MonoBehaviour with the script class beside it; on failure
        // the error text goes into the expectation's message.
        Component* component = ::AddComponent(go, MonoBehaviour::kClassID,
                                               ToScriptingClass(monotest::FindScriptClass("GainFilter")), &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<MonoBehaviour*>(component);
    }

    // A generator of 0.5 on every channel through the behaviour's script DSP on the master group.
    soundkit::DSP* PlayThroughFilter(MonoBehaviour& behaviour, soundkit::Channel& channel)
    {
        // Zeroed first, so the read callback is the one field the kit finds set.
        soundkit::DSPDescription description{};
        description.read = &HalfGenerator;
        soundkit::DSP* generator = nullptr;
        EXPECT_EQ(soundkit::kOK, System().createDSP(&description, &generator));
        EXPECT_EQ(soundkit::kOK, System().playDSP(soundkit::kChannelFree, generator, false, &channel));
        soundkit::DSP* dsp = GetAudioScriptingHooks().GetBehaviourFilterDSP(behaviour, true);
        EXPECT_NE(dsp, nullptr);
        soundkit::ChannelGroup* master = nullptr;
        EXPECT_EQ(soundkit::kOK, System().getMasterChannelGroup(&master));
        // On the master group the script's DSP processes the whole mix, not this channel alone.
        if (dsp != nullptr && master != nullptr)
            EXPECT_EQ(soundkit::kOK, master->addDSP(dsp));
        // The caller has to release the generator; the tests stop its channel first.
        return generator;
    }

    // Mixes on a thread of its own, as the player's kit threads would: the scripts run off the main thread.
    std::vector<float> Mix(uint32_t frames)
    {
        // Drops earlier output, so the returned mix holds just the frames advanced here.
        System().clearMemoryOutput();
        soundkit::Result result = soundkit::kErrInternal;
        std::thread mixer([&] { result = System().advance(frames); });
        // The join makes the mixer's write to result visible here and ends the script calls of
        // this advance before a test reads the counters.
        mixer.join();
        EXPECT_EQ(soundkit::kOK, result);
        return System().getMemoryOutput();
    }

    // Counts log entries that contain the text; an entry counts once however often the text occurs
    // in it.
    int ExceptionsLogged(const char* text)
    {
        int count = 0;
        for (const LogCapture::Entry& entry : m_Log->Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

// Walks the table of audio calls itself, so a row added there without a binding fails here by
// name.
TEST_F(AudioScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    for (const EC::CallRow& row : EC::kAudioCalls)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(signature, nullptr);
        // Compares the type_info objects and not their addresses, which need not be unique for one
        // type.
        EXPECT_TRUE(*signature == *row.signature);
    }
}

TEST_F(AudioScriptBindingsTest, ClipDataCallsCheckTheirArgumentsAndCountFrames)
{
    Ref<ScriptClip> clip = ScriptClip::Create(Text("data"), 100, 2, 44100, false, false);
    ASSERT_TRUE(clip);
    // Samples are frames here: 100 for a stereo clip that holds 200 values.
    EXPECT_EQ(clip->get_samples(), 100);
    EXPECT_EQ(clip->get_channels(), 2);
    EXPECT_EQ(clip->get_frequency(), 44100);
    struct Case
    {
        const char* what;
        int32_t length;
        int32_t offset;
        const char* message; // the ArgumentException's, or null
    };
    // With 100 frames the valid offsets are 0 to 99. Two values make one stereo frame, so the last
    // row just fits at 99. The fourth row breaks both rules and must report the offset.
    const Case cases[] = {
        {"offset at the sample count", 4, 100, "AudioClip.SetData failed; invalid offsetSamples"},
        {"negative offset", 4, -1, "AudioClip.SetData failed; invalid offsetSamples"},
        {"empty array", 0, 0, "AudioClip.SetData failed; invalid data"},
        {"the offset is checked first", 0, 100, "AudioClip.SetData failed; invalid offsetSamples"},
        {"last frame", 2, 99, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<FloatArray> data = FloatArray::Create(std::vector<float>(c.length, 0.25f));
        const monotest::Raised raised = monotest::RaisedBy([&] { clip->SetData(data, c.offset); });
        // An empty Raised stands for a call that raised nothing.
        if (c.message != nullptr)
            EXPECT_EQ(raised, monotest::Raised("ArgumentException", c.message));
        else
            EXPECT_EQ(raised, monotest::Raised());
    }
    // A null array is the data error too (the row called without the managed wrapper).
    EXPECT_EQ(monotest::RaisedBy([&] { EC::AudioClip_SetData(clip.Get(), nullptr, 0); }),
              monotest::Raised("ArgumentException", "AudioClip.SetData failed; invalid data"));

    // Stereo with 5 elements: 2 frames written and read, the fifth element left alone.
    Ref<FloatArray> in = FloatArray::Create({0.1f, 0.2f, 0.3f, 0.4f, 0.9f});
    // 5 values / 2 channels = 2 whole frames, which land at frames 10 and 11.
    clip->SetData(in, 10);
    Ref<FloatArray> out = FloatArray::Create({7.0f, 7.0f, 7.0f, 7.0f, 7.0f});
    clip->GetData(out, 10);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 7.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ((*out)[i], expected[i]) << i;
    // Frame 12 was not written, so it must read 0; 0.9 here would mean that the odd fifth value
    // had been written as well.
    Ref<FloatArray> next = FloatArray::Create({7.0f, 7.0f});
    clip->GetData(next, 12); // the frame after the two is untouched by the fifth element
    EXPECT_FLOAT_EQ((*next)[0], 0.0f);
}

TEST_F(AudioScriptBindingsTest, AScriptClipIsFedByItsReaderFromTheStreamThread)
{
    using Reader = ScriptClip::PCMReaderCallback;
    using Position = ScriptClip::PCMSetPositionCallback;
    // The sixth argument makes this a streamed clip, so its reader keeps being called while it
    // plays. It is one second of mono sound.
    Ref<ScriptClip> clip = ScriptClip::Create(Text("generated"), 44100, 1, 44100, false, true,
                                              Reader::Bind<&ReadHalf>(), Position::Bind<&CountPosition>());
    ASSERT_TRUE(clip);
    AudioClip* native = ScriptingObjectToObject<AudioClip>(clip.Get());
    ASSERT_NE(native, nullptr);
    ASSERT_NE(GetAudioReaderSampleArray(), nullptr);
    // 4096 values is also the largest piece a clip asks of its reader at a time, so one array
    // serves each piece.
    EXPECT_EQ(GetAudioReaderSampleArray()->GetCapacity(), 4096);
    soundkit::Channel channel = native->CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    // Creating the clip and its channel may already have called the reader. The reset leaves the
    // reads from here on, so the checks below are about playing and not about creation.
    s_Reads = 0;
    s_ReadOffMain = false;
    // A move of the play position reaches the position callback.
    ASSERT_EQ(soundkit::kOK, channel.setPosition(22050, soundkit::kTimeUnitPCM));
    channel.setPaused(false);
    const std::vector<float> mix = Mix(8192);
    EXPECT_GT(s_Reads.load(), 0);
    EXPECT_TRUE(s_ReadOffMain.load());
    ASSERT_FALSE(mix.empty());
    EXPECT_GT(Peak(mix), 0.1f);
    EXPECT_GT(s_Positions.load(), 0);
    channel.stop();
}

// The throwing reader fills its array first, so silence in the mix shows that the array is not
// copied out after an exception.
TEST_F(AudioScriptBindingsTest, AReaderThatThrowsIsLoggedAndGivesNothing)
{
    Ref<ScriptClip> clip = ScriptClip::Create(Text("failing"), 44100, 1, 44100, false, true,
                                              ScriptClip::PCMReaderCallback::Bind<&ReadAndThrow>());
    ASSERT_TRUE(clip);
    AudioClip* native = ScriptingObjectToObject<AudioClip>(clip.Get());
    ASSERT_NE(native, nullptr);
    soundkit::Channel channel = native->CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    channel.setPaused(false);
    // The log capture has been running since SetUp and keeps the exceptions of creation, while
    // this count starts over; that is why the comparison below is "at least".
    s_Reads = 0;
    const std::vector<float> mix = Mix(8192);
    EXPECT_GT(s_Reads.load(), 0);
    EXPECT_GE(ExceptionsLogged("reader failed"), s_Reads.load()); // creation may read too
    // The array's values never reach the kit.
    EXPECT_EQ(Peak(mix), 0.0f);
    channel.stop();
}

TEST_F(AudioScriptBindingsTest, AFilterScriptTimesZeroSilencesTheMix)
{
    GameObject& go = MakeGameObject("Filter");
    MonoBehaviour& behaviour = AddGainFilter(go);
    soundkit::Channel channel;
    soundkit::DSP* generator = PlayThroughFilter(behaviour, channel);
    ASSERT_NE(GetAudioFilterSampleArray(), nullptr);
    // Gain 1 is the control run: it proves that the generator is audible through the script before
    // silence is tested.
    s_Gain = 1.0f;
    EXPECT_GT(Peak(Mix(4096)), 0.1f);
    EXPECT_GT(s_FilterCalls.load(), 0);
    EXPECT_TRUE(s_FilterOffMain.load());
    // A block of the DSP buffer reaches the script interleaved, with the channel count.
    uint32_t bufferLength = 0;
    int buffers = 0;
    ASSERT_EQ(soundkit::kOK, System().getDSPBufferSize(&bufferLength, &buffers));
    EXPECT_EQ(s_FilterChannels.load(), 2);
    // The array holds every channel of one DSP buffer: a buffer of 1024 frames on 2 channels gives
    // 2048 values.
    EXPECT_EQ(s_FilterLength.load(), static_cast<int>(bufferLength) * 2);
    s_Gain = 0.0f;
    // An exact 0 is fair, since 0.5 * 0 is exactly 0; one block that missed the script would leave
    // a peak.
    EXPECT_EQ(Peak(Mix(4096)), 0.0f);
    // A disabled behaviour's script is not called and its block passes.
    behaviour.SetEnabled(false);
    // The gain is still 0, so sound in the next mix can only come from blocks that went past the
    // script.
    s_FilterCalls = 0;
    EXPECT_GT(Peak(Mix(4096)), 0.1f);
    EXPECT_EQ(s_FilterCalls.load(), 0);
    channel.stop();
    // Released after its channel has stopped, as PlayThroughFilter leaves the generator to its
    // caller.
    generator->release();
}

TEST_F(AudioScriptBindingsTest, AnExceptionInTheFilterIsLoggedOncePerBlockAndTheBlockKept)
{
    GameObject& go = MakeGameObject("Filter");
    MonoBehaviour& behaviour = AddGainFilter(go);
    soundkit::Channel channel;
    soundkit::DSP* generator = PlayThroughFilter(behaviour, channel);
    uint32_t bufferLength = 0;
    int buffers = 0;
    ASSERT_EQ(soundkit::kOK, System().getDSPBufferSize(&bufferLength, &buffers));
    s_Gain = 0.0f; // changed before the throw: the change is dropped
    s_Throw = true;
    s_FilterCalls = 0;
    // Exactly three DSP buffers, hence three script calls and three logged exceptions.
    const std::vector<float> mix = Mix(bufferLength * 3);
    EXPECT_EQ(s_FilterCalls.load(), 3);
    EXPECT_EQ(ExceptionsLogged("filter failed"), 3);
    // Sound in spite of gain 0: a failed call passes its incoming block on, not the zeroed array.
    EXPECT_GT(Peak(mix), 0.1f);
    channel.stop();
    generator->release();
}

TEST_F(AudioScriptBindingsTest, ThePoolHoldsTwoPinnedArraysUntilAudioCloses)
{
    GameObject& go = MakeGameObject("Filter");
    MonoBehaviour& behaviour = AddGainFilter(go);
    // By the time a script has its filter DSP, both sample arrays have to exist.
    ASSERT_NE(GetAudioScriptingHooks().GetBehaviourFilterDSP(behaviour, true), nullptr);
    FloatArray* reader = GetAudioReaderSampleArray();
    FloatArray* filter = GetAudioFilterSampleArray();
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(reader->IsOwnerSized());
    EXPECT_TRUE(filter->IsOwnerSized());
    // One handle each, the pin itself; a second one would keep the array alive after the pool lets
    // go of it.
    EXPECT_EQ(managed::GetObjectGCHandleCount(reader), 1u);
    EXPECT_EQ(managed::GetObjectGCHandleCount(filter), 1u);
    EXPECT_EQ(GetAudioScriptingHooks().GetBehaviourFilterDSP(go, true), nullptr); // not a script
    // Closing the audio system must drop both arrays, and the getters then go back to null.
    GetAudioManager().CloseAudioSystem();
    EXPECT_EQ(GetAudioReaderSampleArray(), nullptr);
    EXPECT_EQ(GetAudioFilterSampleArray(), nullptr);
    // The system is shared with the tests that follow, so it is started again.
    GetAudioManager().InitializeAudioSystem();
}

// The program's module list names the start hook; it installs both hook
// objects, and unregistering puts the defaults back.
TEST_F(AudioScriptBindingsTest, TheModuleEntryStartsTheBindings)
{
    const BuiltModuleList list = GetBuiltModules();
    const ModuleEntry* entry = nullptr;
    // An entry's name may be null, so it is tested before the string is made.
    for (int i = 0; i < list.count; ++i)
        if (list.entries[i].name != nullptr && std::string(list.entries[i].name) == "Audio")
            entry = &list.entries[i];
    // Fatal: without an "Audio" entry the next lines would use a null pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->registerClasses, &DeclareAudioClasses);
    ASSERT_EQ(entry->startHook, &RegisterAudioScriptBindings);

    // Takes out the hooks that SetUp installed, so the default objects can be seen and their
    // addresses kept for the comparison below.
    UnregisterAudioScriptBindings();
    AudioScriptingHooks& defaults = GetAudioScriptingHooks();
    MonoBehaviourAudioFilterHooks& filterDefaults = GetMonoBehaviourAudioFilterHooks();
    GameObject& go = MakeGameObject("Filter");
    MonoBehaviour& behaviour = AddGainFilter(go);
    // The defaults make no DSP or filter even for a real script behaviour.
    EXPECT_EQ(defaults.GetBehaviourFilterDSP(behaviour, true), nullptr);
    EXPECT_EQ(filterDefaults.CreateAudioCustomFilter(behaviour), nullptr);

    // Starts the bindings through the table as the program does, and leaves them installed for the
    // next test.
    entry->startHook();
    EXPECT_NE(&GetAudioScriptingHooks(), &defaults);
    EXPECT_NE(&GetMonoBehaviourAudioFilterHooks(), &filterDefaults);
    // Through the bridge's hooks and the module interface's slots: a DSP for the script.
    EXPECT_NE(GetAudioScriptingHooks().GetBehaviourFilterDSP(behaviour, true), nullptr);
    // The call above has made the DSP, so asking again with false still finds one.
    EXPECT_NE(GetAudioScriptingHooks().GetBehaviourFilterDSP(behaviour, false), nullptr);
}

// A source and a one-second clip of 0.5 (a script clip read at creation), both seen from scripts.
class AudioSourceBindingsTest : public AudioScriptBindingsTest
{
protected:
    void SetUp() override
    {
        AudioScriptBindingsTest::SetUp();
        AudioOutputOptions options = GetAudioOutputOptions();
        // PlayAndItsDelays counts output frames exactly, so the output should move only when
        // MixHere advances it, not with each engine frame.
        options.framesPerUpdate = 0;
        SetAudioOutputOptions(options);
        GetAudioManager().m_DisableAudio = false;
        // Not streamed: the reader runs here, at creation, and mixing on the test's own thread
        // calls no script later.
        m_Clip = ScriptClip::Create(Text("half"), 44100, 1, 44100, false, false,
                                    ScriptClip::PCMReaderCallback::Bind<&ReadHalf>());
        ASSERT_TRUE(m_Clip);
        GameObject& go = MakeGameObject("Source");
        m_Native = CreateObjectFromCode<AudioSource>();
        // Cleared before the component is attached, so attaching it starts no sound.
        m_Native->m_PlayOnAwake = false;
        go.AttachComponent(*m_Native);
        // The cast gives null if the managed twin is not an AudioSource, and the next line stops
        // the test then.
        m_Source = Ref<ScriptSource>(dynamic_cast<ScriptSource*>(GetOrCreateScriptingObject(m_Native)));
        ASSERT_TRUE(m_Source);
        System().clearMemoryOutput();
    }
    void TearDown() override
    {
        // The managed references go before the base fixture takes its objects down.
        m_Source = nullptr;
        m_Clip = nullptr;
        AudioScriptBindingsTest::TearDown();
        // These function slots are global and outlive the fixture, so they are cleared for later
        // tests.
        SetAudioSourceRolloffFunction(nullptr);
        SetDropAudioChannelFunction(nullptr);
        SetAudioCustomFilterStopSourceHook(nullptr);
    }
    // On the calling thread: the clip is read at creation, nothing runs scripts here.
    std::vector<float> MixHere(uint32_t frames)
    {
        System().clearMemoryOutput();
        EXPECT_EQ(soundkit::kOK, System().advance(frames));
        return System().getMemoryOutput();
    }
    // The mix is interleaved stereo, so index 44100 belongs to frame 22050. Returns -1 for a mix
    // without sound.
    static long FirstSoundingFrame(const std::vector<float>& mix)
    {
        for (size_t i = 0; i < mix.size(); ++i)
            if (std::abs(mix[i]) > 1e-4f)
                return static_cast<long>(i / 2);
        return -1;
    }
    // The log capture afresh (one capture at a time).
    void FreshLog()
    {
        // The old capture has to end before the new one is built; assigning a new one directly
        // would have both alive for a moment.
        m_Log.reset();
        m_Log = std::make_unique<LogCapture>();
    }
    // Counts warnings equal to the whole text, unlike ExceptionsLogged, which looks for a part of
    // it.
    int Warnings(const char* text)
    {
        int count = 0;
        for (const std::string& message : audiotest::Messages(*m_Log, kLogTypeWarning))
            count += message == text ? 1 : 0;
        return count;
    }

    Ref<ScriptClip> m_Clip;
    AudioSource* m_Native = nullptr;
    Ref<ScriptSource> m_Source;
};

constexpr const char* kDeprecatedDelay =
    "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";

TEST_F(AudioSourceBindingsTest, PlayAndItsDelays)
{
    struct Case
    {
        const char* what;
        void (*play)(ScriptSource&);
        long firstFrame;  // of sound
        int warnings;
    };
    // Start frames at 44100 Hz: 0.5 s * 44100 = 22050, and 44100 samples are one second, so frame
    // 44100. Only the old argument of Play warns.
    const Case cases[] = {
        {"Play()", [](ScriptSource& s) { s.Play(); }, 0, 0},
        {"PlayDelayed(-3) as 0", [](ScriptSource& s) { s.PlayDelayed(-3.0f); }, 0, 0},
        {"PlayDelayed(0.5)", [](ScriptSource& s) { s.PlayDelayed(0.5f); }, 22050, 0},
        {"Play(44100): a second from now, warned once", [](ScriptSource& s) { s.Play(uint64_t(44100)); }, 44100, 1},
    };
    m_Source->set_clip(m_Clip);
    EXPECT_EQ(m_Source->get_clip().Get(), m_Clip.Get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stopping and mixing a little flushes the previous case, so the first sound found below
        // belongs to this one.
        m_Source->Stop();
        MixHere(2048);
        FreshLog();
        c.play(*m_Source);
        RunFrame();
        EXPECT_TRUE(m_Source->get_isPlaying());
        // 1.5 seconds: the latest start, frame 44100, still leaves half a second of sound to find.
        const std::vector<float> mix = MixHere(66150);
        const long first = FirstSoundingFrame(mix);
        EXPECT_EQ(first, c.firstFrame);
        EXPECT_EQ(Warnings(kDeprecatedDelay), c.warnings);
    }
    m_Source->Stop();
    EXPECT_FALSE(m_Source->get_isPlaying());
    // A null clip clears the source's.
    m_Source->set_clip(nullptr);
    EXPECT_FALSE(m_Source->get_clip());
    EXPECT_EQ(m_Native->GetAudioClip(), nullptr);
}

TEST_F(AudioSourceBindingsTest, AOneShotWithoutALiveClipDoesNothing)
{
    // Through the managed method and through the row itself (whose guard is the binding's).
    EXPECT_EQ(monotest::RaisedBy([&] { m_Source->PlayOneShot(nullptr); }), monotest::Raised());
    EXPECT_EQ(monotest::RaisedBy([&] { EC::AudioSource_PlayOneShot(m_Source.Get(), nullptr, 1.0f); }),
              monotest::Raised());
    // Even a null receiver raises nothing, because the binding returns for the missing clip before
    // it looks at the source.
    EXPECT_EQ(monotest::RaisedBy([&] { EC::AudioSource_PlayOneShot(nullptr, nullptr, 1.0f); }), monotest::Raised());
    EXPECT_FALSE(m_Source->get_isPlaying());
    EXPECT_EQ(FirstSoundingFrame(MixHere(4096)), -1);
    EXPECT_TRUE(m_Log->Entries().empty());
    // A live clip plays once beside the source.
    m_Source->PlayOneShot(m_Clip, 1.0f);
    RunFrame();
    EXPECT_NE(FirstSoundingFrame(MixHere(4096)), -1);
}

TEST_F(AudioSourceBindingsTest, ANonFinitePitchWarnsAndKeepsThePitch)
{
    struct Case
    {
        const char* what;
        float value;
        const char* warning;
    };
    const Case cases[] = {
        {"NaN", std::nanf(""), "Attempt to set pitch to NaN value from script ignored!"},
        {"+inf", INFINITY, "Attempt to set pitch to infinite value from script ignored!"},
        {"-inf", -INFINITY, "Attempt to set pitch to infinite value from script ignored!"},
    };
    // A finite value other than 1, so a pitch that was reset could not pass for one that was kept.
    m_Source->set_pitch(1.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshLog();
        m_Source->set_pitch(c.value);                          // the managed guard
        EC::AudioSource_set_pitch(m_Source.Get(), c.value);    // the binding's own
        // One warning from each guard. If the managed one also went on to the binding, there would
        // be three.
        EXPECT_EQ(Warnings(c.warning), 2);
        EXPECT_FLOAT_EQ(m_Source->get_pitch(), 1.5f);
    }
    // A destroyed source still warns (without a context) and raises nothing; a finite value raises.
    Ref<ScriptSource> gone = m_Source;
    // The native source goes while gone still holds its managed object, which is what a script
    // with a stale reference has.
    DestroyObjectChecked(m_Native);
    m_Native = nullptr;
    FreshLog();
    EXPECT_EQ(monotest::RaisedBy([&] { EC::AudioSource_set_pitch(gone.Get(), std::nanf("")); }), monotest::Raised());
    EXPECT_EQ(Warnings("Attempt to set pitch to NaN value from script ignored!"), 1);
    // A finite value gets past the guards and reaches the checked lookup, which raises.
    EXPECT_EQ(monotest::RaisedBy([&] { EC::AudioSource_set_pitch(gone.Get(), 2.0f); }).first,
              "NullReferenceException");
}
} // namespace audioscriptbindingstests
