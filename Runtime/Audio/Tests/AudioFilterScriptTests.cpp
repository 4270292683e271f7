/*
 * Checks the custom filter that passes audio blocks to a script, with a fake set of hooks in the
 * script's place. A filter is created for a behaviour, owns a DSP that starts bypassed, and calls
 * the hooks from the kit's read callback. Some tests call that callback directly, others let the
 * kit mix and watch the output. Since mixing may run on another thread, the fake's fields are
 * atomic, and filters must be destroyed before the hooks are removed.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/Tests/AudioFilterTests.h"

namespace AudioFilterScriptTests
{
using audiofiltertest::AudioFilterTest;
using audiofiltertest::CountCalls;

// A script stand-in: scales the block by gain, then answers as told (false:
// the script threw after changing its array).
class FakeScriptHooks : public AudioScriptingHooks
{
public:
    void* CurrentScriptingDomain() override { return &domainTag; }
    void CreateSampleArrayPool(uint32_t capacity) override { poolCapacity = capacity; }
    bool FilterRead(Object& behaviour, void* domain, float* data, uint32_t count, int channels) override
    {
        calls.fetch_add(1);
        lastBehaviour = &behaviour;
        lastDomain = domain;
        lastCount = count;
        lastChannels = channels;
        // The block is changed before the answer is given, so a false answer comes with altered
        // data that must not reach the output.
        for (uint32_t i = 0; i < count; ++i)
            data[i] *= gain.load();
        if (holdInCallback.load())
        {
            // Raised before the sleep, so whoever waits for it knows that the callback is still
            // running.
            entered.store(true);
            // Long enough for the main thread to start releasing meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return answer.load();
    }

    // Only the address is used, as a domain pointer that can be recognised later.
    int domainTag = 0;
    std::atomic<int> calls{0};
    std::atomic<Object*> lastBehaviour{nullptr};
    std::atomic<void*> lastDomain{nullptr};
    std::atomic<uint32_t> lastCount{0};
    std::atomic<int> lastChannels{0};
    std::atomic<uint32_t> poolCapacity{0};
    std::atomic<float> gain{1.0f};
    std::atomic<bool> answer{true};
    std::atomic<bool> holdInCallback{false};
    std::atomic<bool> entered{false};
};

class AudioScriptFilterTest : public AudioFilterTest
{
protected:
    void SetUp() override
    {
        AudioFilterTest::SetUp();
        SetAudioScriptingHooks(&m_Hooks);
    }
    void TearDown() override
    {
        // Filters go first, while the hooks and the kit they use are still in place.
        for (void* filter : m_Filters)
            DestroyAudioCustomFilter(filter);
        m_Filters.clear();
        SetAudioScriptingHooks(nullptr);
        SetAudioCustomFilterStopSourceHook(nullptr);
        AudioFilterTest::TearDown();
    }
    void* MakeFilter(Object& behaviour)
    {
        void* filter = CreateAudioCustomFilter(behaviour);
        // Remembered so that TearDown destroys it even when a test stops early at a failed
        // assertion.
        m_Filters.push_back(filter);
        return filter;
    }
    // Call this before destroying a filter by hand, or TearDown would destroy it a second time.
    // The filter must still be in the list, because erasing at the end iterator is undefined.
    void Forget(void* filter) { m_Filters.erase(std::find(m_Filters.begin(), m_Filters.end(), filter)); }

    FakeScriptHooks m_Hooks;
    std::vector<void*> m_Filters;
};

TEST_F(AudioScriptFilterTest, ReadCallbackHandsTheBlockToTheScript)
{
    constexpr uint32_t kFrames = 1024;
    constexpr int kChannels = 2;
    // Neither the input 0.5 nor the scaled 1.0, so finding it again proves that the output was not
    // written.
    constexpr float kUntouched = 7.0f;
    struct Case
    {
        const char* what;
        bool enabled;
        bool answer;
        float gain;
        int expectedCalls;
        float expectedOut; // for an input of 0.5
    };
    // A row gives the enabled state, the script's answer, the gain, the expected number of calls
    // and the expected output. In the last row 0.5 times 2 gives 1.0.
    const Case cases[] = {
        {"disabled: not called, output unwritten", false, true, 2.0f, 0, kUntouched},
        {"script threw: output unwritten", true, false, 2.0f, 1, kUntouched},
        {"script ran: its block is the output", true, true, 2.0f, 1, 1.0f},
    };
    GameObject& go = MakeGameObject("Script");
    void* filter = MakeFilter(go);
    soundkit::DSP* dsp = GetAudioCustomFilterDSP(filter);
    ASSERT_NE(nullptr, dsp);
    soundkit::DSPState state;
    // The callback gets only this state, so the DSP in it is its way back to the filter.
    state.instance = dsp;
    std::vector<float> in(kFrames * kChannels, 0.5f);
    for (const Case& c : cases)
    {
        // The setter takes bypass, the opposite of the enabled flag in the table.
        SetAudioCustomFilterBypass(dsp, !c.enabled);
        m_Hooks.calls = 0;
        m_Hooks.answer = c.answer;
        m_Hooks.gain = c.gain;
        std::vector<float> out(kFrames * kChannels, kUntouched);
        EXPECT_EQ(soundkit::kOK, AudioCustomFilterRead(&state, in.data(), out.data(), kFrames, kChannels, kChannels));
        EXPECT_EQ(c.expectedCalls, m_Hooks.calls.load()) << c.what;
        EXPECT_FLOAT_EQ(c.expectedOut, out.front()) << c.what;
        EXPECT_FLOAT_EQ(c.expectedOut, out.back()) << c.what;
        // The script scales its block in place, so an unchanged input shows that it was given a
        // copy.
        EXPECT_FLOAT_EQ(0.5f, in.front()) << c.what;
    }
    // The stereo block reached the script as 2048 interleaved floats, channels 2,
    // with the behaviour and the domain recorded at creation.
    EXPECT_EQ(2048u, m_Hooks.lastCount.load());
    EXPECT_EQ(2, m_Hooks.lastChannels.load());
    EXPECT_EQ(&go, m_Hooks.lastBehaviour.load());
    EXPECT_EQ(&m_Hooks.domainTag, m_Hooks.lastDomain.load());
}

TEST_F(AudioScriptFilterTest, CreationMakesABypassedDSPAndThePool)
{
    GameObject& go = MakeGameObject("Script");
    soundkit::TakeCallLog();
    void* filter = MakeFilter(go);
    std::vector<std::string> log = soundkit::TakeCallLog();
    EXPECT_EQ(1, CountCalls(log, "System::createDSP"));
    soundkit::DSP* dsp = GetExistingAudioCustomFilterDSP(filter);
    ASSERT_NE(nullptr, dsp);
    // The getter that may create a DSP has to return the one already there and not make a second.
    EXPECT_EQ(dsp, GetAudioCustomFilterDSP(filter));
    EXPECT_TRUE(Bypassed(dsp));
    // The pool's filter array holds a DSP buffer of the widest format.
    uint32_t bufferLength = 0;
    int buffers = 0, rate = 0, outChannels = 0, maxIn = 0, resample = 0, bits = 0;
    soundkit::SoundFormat format;
    ASSERT_EQ(soundkit::kOK, GetSystem()->getDSPBufferSize(&bufferLength, &buffers));
    ASSERT_EQ(soundkit::kOK, GetSystem()->getSoftwareFormat(&rate, &format, &outChannels, &maxIn, &resample, &bits));
    // Sized for the wider of output and input channels, so that no block outgrows the array. With
    // 1024 frames and 6 channels, for instance, that would be 6144 floats.
    EXPECT_EQ(bufferLength * static_cast<uint32_t>(std::max(outChannels, maxIn)), m_Hooks.poolCapacity.load());

    SetAudioCustomFilterBypass(dsp, false);
    EXPECT_FALSE(Bypassed(dsp));
    // Audio close releases it; the one made next keeps the enabled state.
    ReleaseAudioFilterKitObjects();
    EXPECT_EQ(nullptr, GetExistingAudioCustomFilterDSP(filter));
    soundkit::DSP* again = GetAudioCustomFilterDSP(filter);
    ASSERT_NE(nullptr, again);
    EXPECT_FALSE(Bypassed(again));

    // Both calls accept null, so a caller without a filter need not check first.
    EXPECT_EQ(nullptr, GetExistingAudioCustomFilterDSP(nullptr));
    DestroyAudioCustomFilter(nullptr);
}

// Globals, because the stop hook is a plain function pointer and has nowhere to carry the test's
// state.
std::vector<std::string> s_LogWhenSourceStopped;
uintptr_t s_StoppedSource = 0;
void StopSourceForTest(uintptr_t source)
{
    s_StoppedSource = source;
    // Taking the log at the moment of the stop splits the calls in two: those made before it stay
    // here, and later ones gather in a new log.
    s_LogWhenSourceStopped = soundkit::TakeCallLog();
}

TEST_F(AudioScriptFilterTest, DestroyStopsThePlayingSourceBeforeTheRelease)
{
    GameObject& go = MakeGameObject("Script");
    void* filter = MakeFilter(go);
    // A made-up number: the hook here only stores it and nothing follows it as a pointer.
    SetAudioCustomFilterPlayingSource(filter, 0x5550);
    EXPECT_EQ(0x5550u, GetAudioCustomFilterPlayingSource(filter));
    SetAudioCustomFilterStopSourceHook(&StopSourceForTest);
    s_StoppedSource = 0;
    soundkit::TakeCallLog();
    Forget(filter);
    DestroyAudioCustomFilter(filter);
    EXPECT_EQ(0x5550u, s_StoppedSource);
    // No release may come before the stop, as the source could still be playing through the DSP.
    // The next check finds the release after it.
    EXPECT_EQ(0, CountCalls(s_LogWhenSourceStopped, "DSP::release"));
    EXPECT_EQ(1, CountCalls(soundkit::TakeCallLog(), "DSP::release"));
}

// A generator of a constant 0.5 on every channel.
soundkit::Result ConstantRead(soundkit::DSPState*, float*, float* out, uint32_t length, int, int outChannels)
{
    // The length counts frames, so the loop covers length times channels samples.
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = 0.5f;
    return soundkit::kOK;
}

TEST_F(AudioScriptFilterTest, ScriptTimesZeroSilencesTheMix)
{
    soundkit::System* system = GetSystem();
    soundkit::DSPDescription description{};
    description.read = &ConstantRead;
    soundkit::DSP* generator = nullptr;
    ASSERT_EQ(soundkit::kOK, system->createDSP(&description, &generator));
    soundkit::Channel channel;
    ASSERT_EQ(soundkit::kOK, system->playDSP(soundkit::kChannelFree, generator, false, &channel));

    GameObject& go = MakeGameObject("Script");
    void* filter = MakeFilter(go);
    soundkit::DSP* dsp = GetAudioCustomFilterDSP(filter);
    soundkit::ChannelGroup* master = nullptr;
    ASSERT_EQ(soundkit::kOK, system->getMasterChannelGroup(&master));
    // On the master group the filter processes the whole mix, so a gain of 0 has to silence
    // everything.
    ASSERT_EQ(soundkit::kOK, master->addDSP(dsp));
    SetAudioCustomFilterBypass(dsp, false);

    // Plays a stretch at the given gain and returns the largest absolute sample. Earlier output is
    // cleared first, or the loud run would still be counted in the silent one.
    auto peak = [&](float gain) {
        m_Hooks.gain = gain;
        system->clearMemoryOutput();
        EXPECT_EQ(soundkit::kOK, system->advance(4096));
        std::vector<float> mix = system->getMemoryOutput();
        EXPECT_FALSE(mix.empty());
        float peakValue = 0.0f;
        for (float v : mix)
            peakValue = std::max(peakValue, std::abs(v));
        return peakValue;
    };
    EXPECT_GT(peak(1.0f), 0.1f);
    // Exactly zero is right here, since multiplying by 0 leaves no remainder.
    EXPECT_EQ(0.0f, peak(0.0f));
    // Shows that the silence came from the script's block and not from a callback that never ran.
    EXPECT_GT(m_Hooks.calls.load(), 0);

    // The channel stops before its generator is released, so nothing is left playing a DSP that is
    // gone.
    channel.stop();
    generator->release();
}

// Destroying a filter while the mixer is inside its callback must wait, since the callback still
// uses the filter's record.
TEST_F(AudioScriptFilterTest, ReleaseWhileTheCallbackRunsWaitsForIt)
{
    soundkit::System* system = GetSystem();
    soundkit::DSPDescription description{};
    description.read = &ConstantRead;
    soundkit::DSP* generator = nullptr;
    ASSERT_EQ(soundkit::kOK, system->createDSP(&description, &generator));
    soundkit::Channel channel;
    ASSERT_EQ(soundkit::kOK, system->playDSP(soundkit::kChannelFree, generator, false, &channel));
    GameObject& go = MakeGameObject("Script");
    void* filter = MakeFilter(go);
    soundkit::DSP* dsp = GetAudioCustomFilterDSP(filter);
    soundkit::ChannelGroup* master = nullptr;
    ASSERT_EQ(soundkit::kOK, system->getMasterChannelGroup(&master));
    ASSERT_EQ(soundkit::kOK, master->addDSP(dsp));
    SetAudioCustomFilterBypass(dsp, false);

    // Set before the mixer thread starts, so that the first callback already stays inside.
    m_Hooks.holdInCallback = true;
    std::thread mixer([system] { system->advance(2048); });
    // Waits in steps of a millisecond, 5000 at most, so a callback that never comes fails the test
    // instead of hanging it.
    for (int i = 0; i < 5000 && !m_Hooks.entered.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(m_Hooks.entered.load());
    Forget(filter);
    DestroyAudioCustomFilter(filter); // returns once the callback is done; the record goes after
    // Read right after the destroy returned, while the mixer may still be advancing. A later call
    // from that thread would raise the number and fail the check below.
    int callsAtDestroy = m_Hooks.calls.load();
    mixer.join();
    m_Hooks.holdInCallback = false;
    // A further advance with the filter gone gives a leftover connection its chance to call the
    // script.
    EXPECT_EQ(soundkit::kOK, system->advance(2048));
    EXPECT_EQ(callsAtDestroy, m_Hooks.calls.load());

    channel.stop();
    generator->release();
}
} // namespace AudioFilterScriptTests
