// Channels through the mix: levels, pan, pitch, loops, delays, pause,
// handles, modes and stealing, on the manual clock into memory.
#include "Platform/SoundKit/Tests/SoundKitMixTestSupport.h"

namespace soundkit_mixtest
{
namespace
{

// Plays generated sounds on a system that moves only when advance() is called, then compares the
// collected output frame by frame or by RMS and zero crossings. Many tests pan hard left, where
// the left gain is exactly 1 and Out(0) shows the source samples unscaled. Settings that must hold
// from the first frame are made on a paused channel, which is then released. A channel that has
// ended, been stopped or lost its voice answers kErrInvalidHandle, and the tests use that answer
// to tell that playback is over. Tests with several rows clear the memory output first, so frame
// indices start at 0 again.
class SoundKitChannel : public MixFixture
{
};

TEST_F(SoundKitChannel, SineLevelAndPan)
{
    struct Case
    {
        float volume, pan;
        double leftRms, rightRms;
    };
    // RMS of a full-scale sine, 0.707. At centre pan each side is scaled by 0.707 once more, which
    // gives the 0.5 in the last row.
    const double s = 1.0 / std::sqrt(2.0);
    const Case cases[] = {
        {1.0f, -1.0f, s, 0.0},
        {0.5f, -1.0f, 0.5 * s, 0.0},
        {0.25f, 1.0f, 0.0, 0.25 * s},
        {1.0f, 0.0f, 0.5, 0.5}, // constant power: each side at 1/√2
    };
    for (const Case& c : cases)
    {
        system->clearMemoryOutput();
        FuncSound* sine = MakeSine(system, 441.0f, 44100);
        Channel channel;
        ASSERT_EQ(system->playSound(kChannelFree, sine, true, &channel), kOK);
        ASSERT_EQ(channel.setVolume(c.volume), kOK);
        ASSERT_EQ(channel.setPan(c.pan), kOK);
        ASSERT_EQ(channel.setPaused(false), kOK);
        // A 441 Hz period is 100 frames, so this covers 44.1 periods; the odd tenth shifts the RMS
        // by less than the 1e-3 tolerance.
        ASSERT_EQ(system->advance(4410), kOK);
        EXPECT_NEAR(Rms(Out(0)), c.leftRms, 1e-3) << c.volume << " " << c.pan;
        EXPECT_NEAR(Rms(Out(1)), c.rightRms, 1e-3) << c.volume << " " << c.pan;
        FreeSound(system, sine);
    }
}

TEST_F(SoundKitChannel, MonoOutputSumsWithoutPan)
{
    // The fixture's system is already running, so it is released before Start() brings one up with
    // a mono output.
    ASSERT_EQ(system->release(), kOK);
    Start(kSpeakerModeMono);
    FuncSound* sine = MakeSine(system, 441.0f, 44100);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, sine, false, &channel), kOK);
    ASSERT_EQ(channel.setVolume(0.5f), kOK);
    ASSERT_EQ(channel.setPan(1.0f), kOK);
    ASSERT_EQ(system->advance(4410), kOK);
    // Read raw: mono holds one float per frame, hence 4410 values for 4410 frames.
    std::vector<float> out = system->getMemoryOutput();
    ASSERT_EQ(out.size(), 4410u);
    // Only the volume counts: 0.5 * 0.707 = 0.354. A pan applied here would either silence the
    // tone or scale it a second time.
    EXPECT_NEAR(Rms(out), 0.5 / std::sqrt(2.0), 1e-3);
}

TEST_F(SoundKitChannel, FrequencyScalesZeroCrossings)
{
    int base = 0;
    // Factor 1 has to stay first, because the later rounds are measured against its count.
    for (float factor : {1.0f, 2.0f, 0.5f})
    {
        system->clearMemoryOutput();
        // Double speed reads 88200 source frames in the one second below, so 441000 leaves ample
        // room before the end.
        FuncSound* sine = MakeSine(system, 441.0f, 441000);
        Channel channel;
        ASSERT_EQ(system->playSound(kChannelFree, sine, false, &channel), kOK);
        ASSERT_EQ(channel.setPan(-1.0f), kOK);
        ASSERT_EQ(channel.setFrequency(44100.0f * factor), kOK);
        ASSERT_EQ(system->advance(44100), kOK);
        const int crossings = ZeroCrossings(Out(0));
        if (factor == 1.0f)
        {
            base = crossings;
            // Two crossings per period at 441 Hz make 882 in a second. This pins the reference
            // itself, so the ratios cannot agree on a wrong base; the other rounds then expect
            // 1764 and 441.
            EXPECT_NEAR(base, 882, 2);
        }
        else
            EXPECT_NEAR(crossings, base * factor, 2) << factor;
        FreeSound(system, sine);
    }
}

TEST_F(SoundKitChannel, BackwardsPlaysTheRampDown)
{
    // A ramp 0..1 over 1000 frames, played at -1x from its last frame.
    auto* ramp = new FuncSound([](uint64_t i, int) { return float(i) / 1000.0f; }, 1000, 1, false);
    ramp->mode = kModeLoopOff;
    RegisterSound(system, ramp);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, ramp, true, &channel), kOK);
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    ASSERT_EQ(channel.setFrequency(-44100.0f), kOK);
    // A new play starts at frame 0, where running backwards would be over almost at once. The last
    // valid frame of 1000 is 999.
    ASSERT_EQ(channel.setPosition(999, kTimeUnitPCM), kOK);
    ASSERT_EQ(channel.setPaused(false), kOK);
    ASSERT_EQ(system->advance(2048), kOK);
    const std::vector<float> left = Out(0);
    // Output frame n carries source frame 999 - n, so frame 500 reads 499 / 1000. After frame 0 of
    // the source the channel ends: silence at 1500 and a dead handle.
    EXPECT_NEAR(left[0], 0.999f, 1e-5);
    EXPECT_NEAR(left[500], 0.499f, 1e-5);
    EXPECT_NEAR(left[999], 0.0f, 1e-5);
    EXPECT_EQ(left[1500], 0.0f);
    bool playing = true;
    EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
}

TEST_F(SoundKitChannel, LoopAndOnce)
{
    struct Case
    {
        uint32_t mode;
        bool soundAfter;
    };
    // With both loop flags set, off wins: the third row must behave like the first.
    const Case cases[] = {{kModeLoopOff, false}, {kModeLoopNormal, true}, {kModeLoopNormal | kModeLoopOff, false}};
    for (const Case& c : cases)
    {
        system->clearMemoryOutput();
        FuncSound* tone = MakeConstant(system, 0.5f, 3000, c.mode);
        Channel channel;
        ASSERT_EQ(system->playSound(kChannelFree, tone, false, &channel), kOK);
        ASSERT_EQ(channel.setPan(-1.0f), kOK);
        ASSERT_EQ(system->advance(10000), kOK);
        const std::vector<float> left = Out(0);
        // Frame 2998 lies just before the end of the 3000 frame tone and must sound in each row.
        // Frame 9000 is reached only after three full passes, so it sounds only when looping.
        EXPECT_NEAR(left[2998], 0.5f, 1e-6) << c.mode;
        EXPECT_NEAR(left[9000], c.soundAfter ? 0.5f : 0.0f, 1e-6) << c.mode;
        bool playing = false;
        EXPECT_EQ(channel.isPlaying(&playing), c.soundAfter ? kOK : kErrInvalidHandle) << c.mode;
        FreeSound(system, tone);
    }
}

TEST_F(SoundKitChannel, DelayStartAndEndToTheFrame)
{
    struct Case
    {
        // Offsets in frames from the clock reading taken at the top of the row; the window
        // includes start and excludes end.
        uint64_t start, end; // 0: not set
    };
    // {3000, 3001} lets exactly one frame through, and {100, 100} is an empty window that must
    // stay silent throughout.
    const Case cases[] = {{1500, 0}, {0, 777}, {1024, 2048}, {3000, 3001}, {100, 100}};
    for (const Case& c : cases)
    {
        system->clearMemoryOutput();
        uint64_t now = 0;
        // Delays are absolute clock times and the clock keeps running from row to row, so each row
        // adds its offsets to a fresh reading.
        ASSERT_EQ(system->getDSPClock(&now), kOK);
        FuncSound* tone = MakeConstant(system, 1.0f, 100000, kModeLoopOff);
        Channel channel;
        ASSERT_EQ(system->playSound(kChannelFree, tone, true, &channel), kOK);
        ASSERT_EQ(channel.setPan(-1.0f), kOK);
        if (c.start)
        {
            ASSERT_EQ(channel.setDelay(kDelayDSPClockStart, now + c.start), kOK);
        }
        if (c.end)
        {
            ASSERT_EQ(channel.setDelay(kDelayDSPClockEnd, now + c.end), kOK);
        }
        uint64_t read = 0;
        ASSERT_EQ(channel.getDelay(kDelayDSPClockStart, &read), kOK);
        // A start time that was not set reads back as 0.
        EXPECT_EQ(read, c.start ? now + c.start : 0);
        // Released only after both times are in place; otherwise the tone could be mixed without
        // its window.
        ASSERT_EQ(channel.setPaused(false), kOK);
        ASSERT_EQ(system->advance(735 * 6), kOK);
        const std::vector<float> left = Out(0);
        const size_t first = size_t(c.start);
        const size_t last = c.end ? size_t(c.end) : left.size();
        for (size_t i = 0; i < left.size(); ++i)
        {
            // Hard left at gain 1 leaves the constant untouched, so exact equality is right for
            // each frame, including both edges of the window.
            const float expected = (i >= first && i < last) ? 1.0f : 0.0f;
            ASSERT_EQ(left[i], expected) << "frame " << i << " start " << c.start << " end " << c.end;
        }
        FreeSound(system, tone);
    }
}

TEST_F(SoundKitChannel, PauseDelayPausesAtTheFrame)
{
    FuncSound* tone = MakeConstant(system, 1.0f, 100000);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &channel), kOK);
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    // The system is new and its clock still at 0, so the absolute time 1500 is also output frame
    // 1500.
    ASSERT_EQ(channel.setDelay(kDelayDSPClockPause, 1500), kOK);
    ASSERT_EQ(system->advance(3000), kOK);
    const std::vector<float> left = Out(0);
    EXPECT_EQ(left[1499], 1.0f);
    EXPECT_EQ(left[1500], 0.0f);
    bool paused = false;
    // Unlike an end time, a pause time keeps the channel alive: the handle still answers and
    // reports itself paused.
    ASSERT_EQ(channel.getPaused(&paused), kOK);
    EXPECT_TRUE(paused);
    // Starts at 1 so that the 0 expected below must have been written by getDelay.
    uint64_t pauseAt = 1;
    ASSERT_EQ(channel.getDelay(kDelayDSPClockPause, &pauseAt), kOK);
    EXPECT_EQ(pauseAt, 0u); // done
}

TEST_F(SoundKitChannel, PausedIsSilentAndResumesWhereItWas)
{
    // Frame i has the value i + 1, so no source frame is silent and an output sample tells exactly
    // which source frame was played. Values above 1 are expected back unclipped.
    auto* ramp = new FuncSound([](uint64_t i, int) { return float(i + 1); }, 100000, 1, false);
    ramp->mode = kModeLoopOff;
    RegisterSound(system, ramp);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, ramp, true, &channel), kOK);
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    // Paused from the start: output time passes, but the source does not move.
    ASSERT_EQ(system->advance(2000), kOK);
    EXPECT_EQ(Rms(Out(0)), 0.0);
    bool paused = false;
    ASSERT_EQ(channel.getPaused(&paused), kOK);
    EXPECT_TRUE(paused);
    ASSERT_EQ(channel.setPaused(false), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    ASSERT_EQ(channel.setPaused(true), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    ASSERT_EQ(channel.setPaused(false), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    const std::vector<float> left = Out(0);
    // Output 2000 to 2099 carries source frames 0 to 99, the next 100 frames are silent, and 2200
    // continues with source frame 100, whose value is 101.
    EXPECT_EQ(left[2000], 1.0f);
    EXPECT_EQ(left[2099], 100.0f);
    EXPECT_EQ(left[2150], 0.0f);
    EXPECT_EQ(left[2200], 101.0f);
    uint32_t position = 0;
    ASSERT_EQ(channel.getPosition(&position, kTimeUnitPCM), kOK);
    // Only the two runs of 100 frames moved the position; the paused stretches add nothing.
    EXPECT_EQ(position, 200u);
}

TEST_F(SoundKitChannel, EndedAndStaleHandlesAnswerInvalidHandle)
{
    FuncSound* tone = MakeConstant(system, 0.5f, 500);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &channel), kOK);
    bool playing = false;
    ASSERT_EQ(channel.isPlaying(&playing), kOK);
    EXPECT_TRUE(playing);
    ASSERT_EQ(system->advance(1024), kOK);
    // The voice slot is free again; a new play there does not revive the old handle.
    Channel next;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &next), kOK);
    // The braces evaluate the calls from left to right, while the newer play is alive. Each must
    // fail without touching it, which the kOK from next.stop() confirms afterwards.
    const Result ended[] = {channel.isPlaying(&playing), channel.setVolume(1.0f), channel.stop(),
                            channel.setPaused(true), channel.setPosition(0, kTimeUnitMS)};
    for (Result r : ended)
        EXPECT_EQ(r, kErrInvalidHandle);
    // The variable was true before, so isPlaying also writes false when it rejects the handle.
    EXPECT_FALSE(playing);
    ASSERT_EQ(next.stop(), kOK);
    EXPECT_EQ(next.stop(), kErrInvalidHandle);
    // A default constructed handle, one that no play has filled in, gets the same answer.
    EXPECT_EQ(Channel().stop(), kErrInvalidHandle);
}

TEST_F(SoundKitChannel, SoundModeAppliesToLaterPlaysChannelModeToItself)
{
    FuncSound* tone = MakeConstant(system, 0.5f, 1000, kModeLoopOff);
    Channel once;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &once), kOK);
    // The first channel started with loops off and must keep that, so a play takes over the
    // sound's mode when it starts and does not look it up later.
    tone->mode = kModeLoopNormal; // as Sound::setMode leaves it
    Channel looping;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &looping), kOK);
    Channel changed;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &changed), kOK);
    ASSERT_EQ(changed.setMode(kModeLoopOff), kOK);
    // Four times the length of the tone, enough for the channels that do not loop to end.
    ASSERT_EQ(system->advance(4096), kOK);
    bool playing = false;
    EXPECT_EQ(once.isPlaying(&playing), kErrInvalidHandle);
    EXPECT_EQ(looping.isPlaying(&playing), kOK);
    EXPECT_EQ(changed.isPlaying(&playing), kErrInvalidHandle);
    uint32_t mode = 0;
    ASSERT_EQ(looping.getMode(&mode), kOK);
    // Masked, since the mode may carry other bits besides the loop flags.
    EXPECT_EQ(mode & (kModeLoopNormal | kModeLoopOff), uint32_t(kModeLoopNormal));
}

TEST_F(SoundKitChannel, StealsTheHighestPriorityValueThenTheOldest)
{
    FuncSound* tone = MakeConstant(system, 0.0f, 1000000, kModeLoopNormal);
    // A hundred paused plays take up the whole pool, so each further play has to steal. Pausing
    // stops them from ending by themselves.
    std::vector<Channel> channels(100);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(system->playSound(kChannelFree, tone, true, &channels[size_t(i)]), kOK);
        // A higher value means less important. Channels 10 and 20 go first, the older one before
        // the other, and then the oldest of the rest, 0 and 1.
        ASSERT_EQ(channels[size_t(i)].setPriority(i == 10 || i == 20 ? 200 : 50), kOK);
    }
    struct Case
    {
        int stolen;
    };
    const Case cases[] = {{10}, {20}, {0}, {1}};
    for (const Case& c : cases)
    {
        Channel fresh;
        ASSERT_EQ(system->playSound(kChannelFree, tone, true, &fresh), kOK);
        // Puts the new channel level with the others; being the youngest at 50, it is not the next
        // to be stolen.
        ASSERT_EQ(fresh.setPriority(50), kOK);
        bool playing = false;
        EXPECT_EQ(channels[size_t(c.stolen)].isPlaying(&playing), kErrInvalidHandle) << c.stolen;
        // The remaining channels must be untouched. The inner loop gathers the victims up to the
        // current row and stops there by comparing addresses: in the third row 10, 20 and 0 count
        // as taken and the other 97 must still answer.
        for (int i = 0; i < 100; ++i)
        {
            bool taken = false;
            for (const Case& d : cases)
            {
                if (d.stolen == i)
                    taken = true;
                if (&d == &c)
                    break;
            }
            if (!taken)
            {
                ASSERT_EQ(channels[size_t(i)].isPlaying(&playing), kOK) << i;
            }
        }
    }
    int count = 0;
    ASSERT_EQ(system->getChannelsPlaying(&count), kOK);
    // Each steal replaces one channel by another, and paused channels count as playing, so the
    // total stays at 100.
    EXPECT_EQ(count, 100);
}

TEST_F(SoundKitChannel, PositionInMillisecondsAndFrames)
{
    // One second of sound at 22050 Hz, half the mix rate, so milliseconds, source frames and
    // output frames give three different numbers.
    auto* ramp = new FuncSound([](uint64_t i, int) { return float(i); }, 22050, 1, false, 22050.0f);
    ramp->mode = kModeLoopOff;
    RegisterSound(system, ramp);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, ramp, true, &channel), kOK);
    float frequency = 0.0f;
    ASSERT_EQ(channel.getFrequency(&frequency), kOK);
    EXPECT_EQ(frequency, 22050.0f);
    ASSERT_EQ(channel.setPosition(500, kTimeUnitMS), kOK);
    uint32_t frames = 0, ms = 0;
    ASSERT_EQ(channel.getPosition(&frames, kTimeUnitPCM), kOK);
    // 500 ms * 22050 / 1000 = 11025 source frames.
    EXPECT_EQ(frames, 11025u);
    ASSERT_EQ(channel.setPaused(false), kOK);
    ASSERT_EQ(system->advance(4410), kOK); // 0.1 s at half speed of the mix: 2205 source frames
    ASSERT_EQ(channel.getPosition(&ms, kTimeUnitMS), kOK);
    // 11025 + 2205 = 13230 source frames, which is 600 ms at 22050 Hz.
    EXPECT_EQ(ms, 600u);
    // Valid frames run from 0 to 21999 + 50, that is up to 22049; the length itself is already out
    // of range.
    EXPECT_EQ(channel.setPosition(22050, kTimeUnitPCM), kErrInvalidParam);
    EXPECT_EQ(channel.setPosition(0, kTimeUnitRawBytes), kErrInvalidParam);
}

TEST_F(SoundKitChannel, ArgumentChecks)
{
    FuncSound* tone = MakeConstant(system, 0.5f, 1000);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, tone, true, &channel), kOK);
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        Result result;
    };
    // The calls run while the table is being built, so the loop below only compares stored
    // results. The min/max and cone rows pass numbers that are fine alone but in the wrong order.
    const Case cases[] = {
        {"volume nan", channel.setVolume(nan)},
        {"pan nan", channel.setPan(nan)},
        {"frequency nan", channel.setFrequency(nan)},
        {"priority -1", channel.setPriority(-1)},
        {"priority 257", channel.setPriority(257)},
        {"min > max", channel.set3DMinMaxDistance(10.0f, 1.0f)},
        {"spread 400", channel.set3DSpread(400.0f)},
        {"pan level 2", channel.set3DPanLevel(2.0f)},
        {"doppler 6", channel.set3DDopplerLevel(6.0f)},
        {"cone outside < inside", channel.set3DConeSettings(90.0f, 45.0f, 0.5f)},
        {"delay type 9", channel.setDelay(DelayType(9), 0)},
        {"null out", channel.getPaused(nullptr)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, kErrInvalidParam) << c.what;
    Channel out;
    // A missing sound counts as a bad handle, while a channel index of 100, one past the pool, is
    // a bad parameter. Neither may fill in the output handle.
    EXPECT_EQ(system->playSound(kChannelFree, nullptr, false, &out), kErrInvalidHandle);
    EXPECT_EQ(system->playSound(100, tone, false, &out), kErrInvalidParam);
    EXPECT_TRUE(out.IsNull());
}

TEST_F(SoundKitChannel, StreamsPlayThroughTheirBufferAndLoop)
{
    // The last argument makes this a stream, which is read through a buffer refilled as the mix
    // advances, not from the generator directly.
    auto* ramp = new FuncSound([](uint64_t i, int) { return float(i % 3000) / 3000.0f; }, 3000, 1, true);
    ramp->mode = kModeLoopNormal;
    RegisterSound(system, ramp);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, ramp, false, &channel), kOK);
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    ASSERT_EQ(system->advance(7000), kOK);
    // 7000 frames take seven blocks of 1024, the last one not used up.
    EXPECT_GE(ramp->fills, 7); // before each block
    const std::vector<float> left = Out(0);
    // 2999 and 3000 straddle the loop seam, where the value drops from 0.9997 to 0. 6500 lies in
    // the third pass, at source frame 500.
    for (size_t i : {size_t(0), size_t(1500), size_t(2999), size_t(3000), size_t(6500)})
        EXPECT_NEAR(left[i], float(i % 3000) / 3000.0f, 1e-6) << i;
    // A second play takes the stream's one cursor.
    Channel again;
    ASSERT_EQ(system->playSound(kChannelFree, ramp, false, &again), kOK);
    bool playing = false;
    // A stream can have only one play at a time, so the second start ends the first; sounds that
    // are not streams may overlap.
    EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
    EXPECT_EQ(again.isPlaying(&playing), kOK);
}

TEST_F(SoundKitChannel, UserDataAndCurrentSound)
{
    FuncSound* tone = MakeConstant(system, 0.5f, 1000);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, tone, true, &channel), kOK);
    int marker = 0;
    ASSERT_EQ(channel.setUserData(&marker), kOK);
    void* data = nullptr;
    ASSERT_EQ(channel.getUserData(&data), kOK);
    EXPECT_EQ(data, &marker);
    Sound* current = nullptr;
    ASSERT_EQ(channel.getCurrentSound(&current), kOK);
    EXPECT_EQ(current, static_cast<Sound*>(tone));
    // Filled with a junk address that is not dereferenced, so the null expected below must come
    // from the call itself.
    DSP* dsp = reinterpret_cast<DSP*>(&marker);
    ASSERT_EQ(channel.getCurrentDSP(&dsp), kOK);
    EXPECT_EQ(dsp, nullptr);
}

} // namespace
} // namespace soundkit_mixtest
