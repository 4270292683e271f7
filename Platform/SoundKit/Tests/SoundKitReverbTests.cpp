// 3D reverbs through the mix: weighted by the listener's distance, fed by
// the channels' sends; and the kit's own sounds played through channels.
#include "Platform/SoundKit/Tests/SoundKitMixTestSupport.h"

#include <cstring>

namespace soundkit_mixtest
{
namespace
{

class SoundKitReverb : public MixFixture
{
protected:
    // A reverb loud enough to leave a clear tail. The memset sets every field not named below to
    // zero, whatever the type's own defaults are. Room is the field the tests vary: 0 leaves a
    // tail and -10000 none.
    static ReverbProperties Hall()
    {
        ReverbProperties p;
        std::memset(&p, 0, sizeof(p));
        p.Environment = -1;
        p.EnvDiffusion = 1.0f;
        p.Room = 0;
        p.DecayTime = 2.0f;
        p.DecayHFRatio = 0.8f;
        p.DecayLFRatio = 1.0f;
        p.Reflections = -1000;
        p.ReflectionsDelay = 0.01f;
        p.Reverb = 0;
        p.ReverbDelay = 0.02f;
        p.HFReference = 5000.0f;
        p.LFReference = 250.0f;
        p.Diffusion = 100.0f;
        p.Density = 100.0f;
        return p;
    }
    // Energy after a 50 ms burst has ended (the tail only).
    double TailAfterBurst(int room)
    {
        system->clearMemoryOutput();
        FuncSound* burst = MakeSine(system, 700.0f, 2205);
        Channel channel;
        // Started paused so that the send level is in place before the first frame is mixed.
        EXPECT_EQ(system->playSound(kChannelFree, burst, true, &channel), kOK);
        ReverbChannelProperties send;
        send.Room = room;
        EXPECT_EQ(channel.setReverbProperties(&send), kOK);
        EXPECT_EQ(channel.setPaused(false), kOK);
        EXPECT_EQ(system->advance(44100), kOK);
        // The output is already in memory, so the burst can go before it is measured.
        FreeSound(system, burst);
        return Rms(Out(0), 4410) + Rms(Out(1), 4410);
    }
};

TEST_F(SoundKitReverb, WeightedByTheListenersDistance)
{
    Reverb* reverb = nullptr;
    ASSERT_EQ(system->createReverb(&reverb), kOK);
    const ReverbProperties hall = Hall();
    ASSERT_EQ(reverb->setProperties(&hall), kOK);
    struct Case
    {
        float listenerZ;
        bool tail;
    };
    // The zone is full up to 5 and gone at 10, so 0 and 4 weigh 1, 7.5 weighs (10 - 7.5) / (10 -
    // 5) = 0.5, and 10 and 30 weigh 0. The case at 0 must stay first, because it sets the level
    // that 4 and 7.5 are compared with.
    const Case cases[] = {{0.0f, true}, {4.0f, true}, {7.5f, true}, {10.0f, false}, {30.0f, false}};
    double inside = 0.0;
    for (const Case& c : cases)
    {
        const Vector zone{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(reverb->set3DAttributes(&zone, 5.0f, 10.0f), kOK);
        const Vector listener{0.0f, 0.0f, c.listenerZ};
        ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr), kOK);
        ASSERT_EQ(system->advance(44100), kOK); // the last case's tail dies away
        const double tail = TailAfterBurst(0);
        if (c.listenerZ == 0.0f)
            inside = tail;
        if (c.tail)
        {
            EXPECT_GT(tail, 1e-4) << c.listenerZ;
        }
        else
        {
            // Exactly zero, not just quiet: at weight 0 the reverb adds nothing at all to the mix.
            EXPECT_EQ(tail, 0.0) << c.listenerZ;
        }
        if (c.listenerZ == 4.0f)
        {
            EXPECT_NEAR(tail, inside, inside * 1e-3);
        }
        if (c.listenerZ == 7.5f)
        {
            // Half the weight should give about half the level. The limit of 0.7 leaves room for
            // the tail's shape but still fails at full weight.
            EXPECT_LT(tail, inside * 0.7); // half the weight: -6 dB
        }
    }
}

TEST_F(SoundKitReverb, NoneWithoutSendInactiveOrRoomOff)
{
    Reverb* reverb = nullptr;
    ASSERT_EQ(system->createReverb(&reverb), kOK);
    ReverbProperties hall = Hall();
    ASSERT_EQ(reverb->setProperties(&hall), kOK);
    const Vector zone{0.0f, 0.0f, 0.0f};
    ASSERT_EQ(reverb->set3DAttributes(&zone, 5.0f, 10.0f), kOK);
    EXPECT_EQ(TailAfterBurst(-10000), 0.0); // the channel sends nothing
    ASSERT_EQ(reverb->setActive(false), kOK);
    EXPECT_EQ(TailAfterBurst(0), 0.0);
    // Switched on again before Room is tried, or the next silence would prove nothing about Room.
    ASSERT_EQ(reverb->setActive(true), kOK);
    hall.Room = -10000;
    ASSERT_EQ(reverb->setProperties(&hall), kOK);
    EXPECT_EQ(TailAfterBurst(0), 0.0);
    hall.Room = 0;
    ASSERT_EQ(reverb->setProperties(&hall), kOK);
    // The check that gives the zeros above their meaning: with each setting restored the same
    // reverb sounds again.
    EXPECT_GT(TailAfterBurst(0), 1e-4);
    hall.Room = -10000;
    ASSERT_EQ(reverb->setProperties(&hall), kOK);
    ReverbProperties read;
    ASSERT_EQ(reverb->getProperties(&read), kOK);
    // The value reads back as it was set, even where it silences the reverb.
    EXPECT_EQ(read.Room, -10000);
    ASSERT_EQ(reverb->release(), kOK);
}

// The kit's own sounds: raw 16-bit PCM from memory.
TEST_F(SoundKitReverb, KitSoundsPlayAndReleaseStopsTheirChannels)
{
    // A square wave of 100 frames a period, the first 50 high and the next 50 low. 16384 / 32768
    // gives 0.5, so frame 10 reads 0.5 and frame 60 reads -0.5.
    std::vector<int16_t> pcm(4410);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(i % 100 < 50 ? 16384 : -16384);
    // Raw data has no header to read, so the record must give the channels, rate and format. The
    // length is in bytes: 4410 frames * 2 = 8820.
    CreateSoundExInfo info;
    info.length = uint32_t(pcm.size() * sizeof(int16_t));
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = kFormatPCM16;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(pcm.data()),
                                  kModeOpenMemory | kModeOpenRaw | kModeCreateSample | kModeLoopOff, &info, &sound),
              kOK);
    Channel once;
    ASSERT_EQ(system->playSound(kChannelFree, sound, false, &once), kOK);
    // Each play is panned hard to its own side, so the left output holds just this channel and the
    // right just the looping one.
    ASSERT_EQ(once.setPan(-1.0f), kOK);
    // Changed after the first play and before the second. The first channel keeps the mode it
    // started with and ends; the second one loops.
    ASSERT_EQ(sound->setMode(kModeLoopNormal), kOK);
    Channel looping;
    ASSERT_EQ(system->playSound(kChannelFree, sound, false, &looping), kOK);
    ASSERT_EQ(looping.setPan(1.0f), kOK);
    // 8820 frames are two passes of the sound: left is silent by frame 5000, and right is at frame
    // 10 of its second pass at 4420.
    ASSERT_EQ(system->advance(8820), kOK);
    const std::vector<float> left = Out(0), right = Out(1);
    EXPECT_FLOAT_EQ(left[10], 0.5f);
    EXPECT_FLOAT_EQ(left[60], -0.5f);
    EXPECT_EQ(left[5000], 0.0f);
    EXPECT_FLOAT_EQ(right[4410 + 10], 0.5f);
    bool playing = false;
    // A channel that has played to its end gives up its handle, so asking about it is an error and
    // not an answer of false.
    EXPECT_EQ(once.isPlaying(&playing), kErrInvalidHandle);
    ASSERT_EQ(looping.isPlaying(&playing), kOK);
    ASSERT_EQ(sound->release(), kOK);
    EXPECT_EQ(looping.isPlaying(&playing), kErrInvalidHandle);
}

} // namespace
} // namespace soundkit_mixtest
