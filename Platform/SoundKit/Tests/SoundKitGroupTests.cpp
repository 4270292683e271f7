// Groups, DSP chains, DSP channels and releasing units mid-callback.
#include "Platform/SoundKit/Tests/SoundKitMixTestSupport.h"

#include <atomic>
#include <thread>

namespace soundkit_mixtest
{
namespace
{

// Plays constant and sine sounds through channel groups and DSP units, then checks the samples the
// mixer recorded in memory. The fixture tests step a manual clock with advance, so a sample index
// tells which step produced it; the two threaded tests build their own System on the real-time
// clock and poll instead. Custom units reach their test record through the user data pointer given
// at creation, so the record has to outlive the last callback. Recorded output accumulates until
// clearMemoryOutput, so a test either indexes past its earlier steps or clears before each one.
class SoundKitGroup : public MixFixture
{
};

// A custom unit: out = in * gain + offset, counting its calls.
struct GainUnit
{
    float gain = 1.0f;
    float offset = 0.0f;
    // Atomic, like the flag below, because on the real-time clock the mixer thread writes it while
    // the test thread reads.
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    // Zero means no delay; a positive value holds the callback open so another thread can act
    // while it runs.
    int sleepMicros = 0;
    bool touchOutput = true;
};

// Samples are interleaved, so the loop covers length times channels and uses one index for both
// buffers; that holds only while the two channel counts match, which is checked first. A sample of
// 1 with gain 2 and offset 1 would come out as 3.
Result GainRead(DSPState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    auto* unit = static_cast<GainUnit*>(data);
    unit->inside = true;
    ++unit->calls;
    if (unit->sleepMicros)
        std::this_thread::sleep_for(std::chrono::microseconds(unit->sleepMicros));
    EXPECT_EQ(inChannels, outChannels);
    if (unit->touchOutput)
        for (uint32_t i = 0; i < length * uint32_t(outChannels); ++i)
            out[i] = in[i] * unit->gain + unit->offset;
    unit->inside = false;
    return kOK;
}

// The unit is passed by pointer and stays owned by the caller. The check is an EXPECT because a
// gtest ASSERT cannot be used in a function that returns a value.
DSP* MakeGainDSP(System* system, GainUnit* unit)
{
    DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "gain");
    description.read = GainRead;
    description.userData = unit;
    DSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&description, &dsp), kOK);
    return dsp;
}

TEST_F(SoundKitGroup, VolumesMultiplyDownTheTree)
{
    ChannelGroup* master = nullptr;
    ChannelGroup* outer = nullptr;
    ChannelGroup* inner = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    ASSERT_EQ(system->createChannelGroup("outer", &outer), kOK);
    ASSERT_EQ(system->createChannelGroup("inner", &inner), kOK);
    ASSERT_EQ(outer->addGroup(inner), kOK);
    EXPECT_EQ(inner->addGroup(outer), kErrInvalidParam); // a loop
    EXPECT_EQ(inner->addGroup(master), kErrInvalidParam);
    ASSERT_EQ(master->setVolume(0.5f), kOK);
    ASSERT_EQ(outer->setVolume(0.5f), kOK);
    ASSERT_EQ(inner->setVolume(0.5f), kOK);
    // With a constant 1.0 as input, each output sample is simply the product of the volumes on its
    // path.
    FuncSound* tone = MakeConstant(system, 1.0f, 100000);
    Channel channel;
    // Starting paused lets the pan and group be set before any frame of the tone is mixed.
    ASSERT_EQ(system->playSound(kChannelFree, tone, true, &channel), kOK);
    // Hard left sends the mono tone to output 0 at full level, so no pan factor enters the
    // expected values.
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    ASSERT_EQ(channel.setChannelGroup(inner), kOK);
    int count = 0;
    ASSERT_EQ(inner->getNumChannels(&count), kOK);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(channel.setPaused(false), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    // Three halves multiply: 0.5 * 0.5 * 0.5 = 0.125. Frame 50 lies in the first step of 100.
    EXPECT_FLOAT_EQ(Out(0)[50], 0.125f);
    // Releasing the outer group: its child moves to the master.
    ASSERT_EQ(outer->release(), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    // Frame 150 is in the second step, with only inner and master left: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(Out(0)[150], 0.25f);
    ASSERT_EQ(inner->release(), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    // The channel outlives its group and is now scaled by the master alone.
    EXPECT_FLOAT_EQ(Out(0)[250], 0.5f);
    ChannelGroup* now = nullptr;
    ASSERT_EQ(channel.getChannelGroup(&now), kOK);
    EXPECT_EQ(now, master);
    EXPECT_EQ(master->release(), kErrInvalidParam);
    char name[16];
    ASSERT_EQ(master->getName(name, sizeof(name)), kOK);
    EXPECT_STREQ(name, "master");
}

TEST_F(SoundKitGroup, ChainOrderBypassAndInactive)
{
    // Chain (newest at the head, nearest the output): x*2 then +1 gives 3 for 1;
    // the other order would give 4.
    struct Case
    {
        bool bypassDouble, activeDouble, bypassAdd;
        float expected;
    };
    // Rows traced for an input of 1: 1 * 2 + 1 = 3; 1 + 1 = 2 with the doubler bypassed, and again
    // with it inactive; 1 * 2 = 2 with the adder bypassed; 1 with both bypassed.
    const Case cases[] = {
        {false, true, false, 3.0f},
        {true, true, false, 2.0f},
        {false, false, false, 2.0f}, // inactive passes its input too
        {false, true, true, 2.0f},
        {true, true, true, 1.0f},
    };
    GainUnit twice, plusOne;
    twice.gain = 2.0f;
    plusOne.offset = 1.0f;
    DSP* doubler = MakeGainDSP(system, &twice);
    DSP* adder = MakeGainDSP(system, &plusOne);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("fx", &group), kOK);
    // Added first, the doubler ends up further from the output than the adder, so it runs first.
    ASSERT_EQ(group->addDSP(doubler), kOK);
    ASSERT_EQ(group->addDSP(adder), kOK);
    FuncSound* tone = MakeConstant(system, 1.0f, 1000000);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &channel), kOK);
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    ASSERT_EQ(channel.setChannelGroup(group), kOK);
    for (const Case& c : cases)
    {
        // Drops the previous case's samples so that index 10 belongs to this one; the tone itself
        // keeps playing. New settings must already hold in full by that index.
        system->clearMemoryOutput();
        ASSERT_EQ(doubler->setBypass(c.bypassDouble), kOK);
        ASSERT_EQ(doubler->setActive(c.activeDouble), kOK);
        ASSERT_EQ(adder->setBypass(c.bypassAdd), kOK);
        ASSERT_EQ(system->advance(64), kOK);
        EXPECT_FLOAT_EQ(Out(0)[10], c.expected) << c.bypassDouble << c.activeDouble << c.bypassAdd;
    }
    // Removed units leave the chain; a unit is in one chain at a time.
    ASSERT_EQ(adder->setBypass(false), kOK);
    ASSERT_EQ(doubler->setBypass(false), kOK);
    ASSERT_EQ(doubler->setActive(true), kOK);
    // Taking a unit out of its chain does not destroy it: the adder is still released successfully
    // at the end.
    ASSERT_EQ(adder->remove(), kOK);
    system->clearMemoryOutput();
    ASSERT_EQ(system->advance(64), kOK);
    EXPECT_FLOAT_EQ(Out(0)[10], 2.0f);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    ASSERT_EQ(master->addDSP(doubler), kOK); // moves it
    system->clearMemoryOutput();
    ASSERT_EQ(system->advance(64), kOK);
    // Were the doubler still in the group's chain as well, the tone would be doubled twice and
    // read 4.
    EXPECT_FLOAT_EQ(Out(0)[10], 2.0f);
    ASSERT_EQ(doubler->release(), kOK);
    ASSERT_EQ(adder->release(), kOK);
}

TEST_F(SoundKitGroup, CustomOutputStartsAsItsInput)
{
    GainUnit untouched;
    untouched.touchOutput = false;
    DSP* dsp = MakeGainDSP(system, &untouched);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    // The callback writes nothing here, so hearing the tone at all shows that the output buffer
    // was filled with the input beforehand.
    ASSERT_EQ(master->addDSP(dsp), kOK);
    FuncSound* tone = MakeConstant(system, 0.75f, 100000);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &channel), kOK);
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    ASSERT_EQ(system->advance(2048), kOK);
    // Frame 1500 falls in the second block of 1024, so the filling must happen for each block and
    // not just the first.
    EXPECT_FLOAT_EQ(Out(0)[1500], 0.75f);
    EXPECT_EQ(untouched.calls.load(), 2); // once a block
}

TEST_F(SoundKitGroup, PlayDSPGeneratesFromSilence)
{
    GainUnit generator;
    generator.gain = 5.0f; // of silence: nothing
    generator.offset = 0.25f;
    DSP* dsp = MakeGainDSP(system, &generator);
    Channel channel;
    ASSERT_EQ(system->playDSP(kChannelFree, dsp, true, &channel), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    EXPECT_EQ(generator.calls.load(), 0); // paused
    ASSERT_EQ(channel.setPaused(false), kOK);
    ASSERT_EQ(channel.setVolume(0.5f), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    // The unit yields 0 * 5 + 0.25 = 0.25, and the channel volume halves it. The paused step still
    // recorded 100 frames, so frame 150 is in the playing one.
    EXPECT_FLOAT_EQ(Out(0)[150], 0.125f);
    EXPECT_FLOAT_EQ(Out(1)[150], 0.125f);
    DSP* current = nullptr;
    ASSERT_EQ(channel.getCurrentDSP(&current), kOK);
    EXPECT_EQ(current, dsp);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    EXPECT_EQ(master->addDSP(dsp), kErrInvalidParam); // busy as a channel
    ASSERT_EQ(dsp->release(), kOK);
    bool playing = false;
    // Releasing the unit also ends the channel that was playing it, so the old handle is refused.
    EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
}

// Released from another thread while its callback runs on the mixer thread:
// release returns after the callback, and no callback starts after.
TEST(SoundKitGroupThreads, ReleaseDuringACustomCallback)
{
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setOutput(kOutputMemory), kOK);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK); // real-time clock
    // On the heap so that it can be deleted as soon as release returns, while the mixer is still
    // running.
    auto* unit = new GainUnit;
    // Two milliseconds inside the callback give release a wide window to land in.
    unit->sleepMicros = 2000;
    DSP* dsp = MakeGainDSP(system, unit);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    ASSERT_EQ(master->addDSP(dsp), kOK);
    // Waits until a callback is really in progress; otherwise release might run between blocks and
    // test nothing.
    while (!unit->inside.load())
        std::this_thread::yield();
    ASSERT_EQ(dsp->release(), kOK);
    EXPECT_FALSE(unit->inside.load());
    // Must be read before the delete below.
    const int calls = unit->calls.load();
    delete unit; // a late callback would touch freed memory (sanitizer build)
    uint64_t start = 0, clock = 0;
    ASSERT_EQ(system->getDSPClock(&start), kOK);
    do
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(system->getDSPClock(&clock), kOK);
    } while (clock < start + 1024);
    EXPECT_GE(calls, 1);
    ASSERT_EQ(system->release(), kOK);
}

// A unit that releases itself and stops the channel from inside its callback.
struct SelfRelease
{
    // Filled in by playSound after the unit joins the chain but before the first advance, so the
    // callback finds a valid handle.
    Channel channel;
    int calls = 0;
};

Result SelfReleaseRead(DSPState* state, float*, float* out, uint32_t length, int, int outChannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    auto* self = static_cast<SelfRelease*>(data);
    ++self->calls;
    for (uint32_t i = 0; i < length * uint32_t(outChannels); ++i)
        out[i] = 0.0f;
    // Both calls have to succeed without waiting for the running callback to end, since that
    // callback is their caller and the wait would never finish.
    EXPECT_EQ(self->channel.stop(), kOK);
    EXPECT_EQ(state->instance->release(), kOK);
    return kOK;
}

TEST_F(SoundKitGroup, ReleasedFromItsOwnCallback)
{
    SelfRelease record;
    DSPDescription description;
    description.read = SelfReleaseRead;
    description.userData = &record;
    DSP* dsp = nullptr;
    ASSERT_EQ(system->createDSP(&description, &dsp), kOK);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    ASSERT_EQ(master->addDSP(dsp), kOK);
    FuncSound* tone = MakeConstant(system, 1.0f, 100000);
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &record.channel), kOK);
    ASSERT_EQ(system->advance(4096), kOK);
    // 4096 frames span four blocks, so a unit left in the chain would have been called again.
    EXPECT_EQ(record.calls, 1);
}

} // namespace
} // namespace soundkit_mixtest

namespace soundkit_mixtest
{
namespace
{

// Built-in units in a chain: a 500 Hz low-pass takes a 5 kHz tone down by
// more than 20 dB and leaves 100 Hz; bypassed, 5 kHz passes.
TEST_F(SoundKitGroup, BuiltInLowPassInAChain)
{
    DSP* lowPass = nullptr;
    ASSERT_EQ(system->createDSPByType(kDSPTypeLowPass, &lowPass), kOK);
    ASSERT_EQ(lowPass->setParameter(0, 500.0f), kOK);
    EXPECT_EQ(lowPass->setParameter(99, 1.0f), kErrInvalidParam);
    DSPType type = kDSPTypeUnknown;
    ASSERT_EQ(lowPass->getType(&type), kOK);
    EXPECT_EQ(type, kDSPTypeLowPass);
    DSP* none = nullptr;
    EXPECT_EQ(system->createDSPByType(DSPType(99), &none), kErrUnsupported);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("filtered", &group), kOK);
    ASSERT_EQ(group->addDSP(lowPass), kOK);
    struct Case
    {
        float hz;
        bool bypass;
        double minDb, maxDb; // level against the unfiltered tone
    };
    // The floor of -200 dB also rejects pure silence, whose level is minus infinity.
    const Case cases[] = {{5000.0f, false, -200.0, -20.0}, {100.0f, false, -1.0, 1.0}, {5000.0f, true, -0.01, 0.01}};
    for (const Case& c : cases)
    {
        system->clearMemoryOutput();
        ASSERT_EQ(lowPass->setBypass(c.bypass), kOK);
        FuncSound* sine = MakeSine(system, c.hz, 44100);
        Channel channel;
        ASSERT_EQ(system->playSound(kChannelFree, sine, true, &channel), kOK);
        ASSERT_EQ(channel.setChannelGroup(group), kOK);
        ASSERT_EQ(channel.setPan(-1.0f), kOK);
        ASSERT_EQ(channel.setPaused(false), kOK);
        // Half of the 44100 frames in the sine, so the tone cannot run out during the measurement.
        ASSERT_EQ(system->advance(22050), kOK);
        // A full-scale sine has an RMS of 1/sqrt(2), about 0.707, so 0 dB means unchanged and -20
        // dB means about 0.071. The first 4410 frames are skipped to let the filter settle.
        const double db = 20.0 * std::log10(Rms(Out(0), 4410) / (1.0 / std::sqrt(2.0)));
        EXPECT_GT(db, c.minDb) << c.hz << " bypass " << c.bypass;
        EXPECT_LT(db, c.maxDb) << c.hz << " bypass " << c.bypass;
        // Stops this case's tone so that the next one is measured alone.
        FreeSound(system, sine);
    }
}

// The real-time clock: the mixer paces itself and the stream thread reads ahead.
TEST(SoundKitRealTime, MixesAndReadsStreamsOnItsThreads)
{
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setOutput(kOutputMemory), kOK);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    auto* stream = new FuncSound([](uint64_t, int) { return 0.25f; }, 1000000, 1, true);
    stream->mode = kModeLoopOff;
    RegisterSound(system, stream);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, stream, false, &channel), kOK);
    ASSERT_EQ(system->advance(100), kErrInvalidParam); // not on the manual clock
    uint64_t clock = 0;
    // Polls with a limit of 5000 sleeps, so a stalled mixer fails the check below instead of
    // hanging the test. 2048 frames are eight blocks of 256.
    for (int i = 0; i < 5000 && clock < 2048; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(system->getDSPClock(&clock), kOK);
    }
    EXPECT_GE(clock, 2048u);
    for (int i = 0; i < 5000 && stream->fills.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Has to be read before close, which destroys the stream.
    EXPECT_GT(stream->fills.load(), 0);
    ASSERT_EQ(system->close(), kOK); // frees the sound
    // The recording stays readable after close; the factor 2 counts two samples per frame.
    EXPECT_GE(system->getMemoryOutput().size(), 2048u * 2);
    ASSERT_EQ(system->release(), kOK);
}

} // namespace
} // namespace soundkit_mixtest
