// 3D channels: the rolloff callback, our own rolloff, pan level, cone,
// spread and Doppler.
#include "Platform/SoundKit/Tests/SoundKitMixTestSupport.h"

#include <atomic>

namespace soundkit_mixtest
{
namespace
{

// Places sources around the listener, advances the mix by hand and reads gains straight from the
// memory output: a constant tone of 1.0 makes an output sample equal the product of the gains
// applied to it, and a sine shows pitch through its zero crossings. Play3D prepares a channel
// while it is paused, so the first mixed frame already has its mode and position. The rolloff
// callback is a plain function and reaches its test through the global gRolloff, which must point
// at a live record before the system advances.
struct RolloffRecord
{
    std::vector<float> distances;
    std::vector<void*> userData;
    float gain = 1.0f;
};
// Borrowed pointer to a record on the test's stack; RecordingRolloff dereferences it unchecked, so
// set it before installing the callback.
RolloffRecord* gRolloff = nullptr;

// Appends the distance and the channel's user data at the same index of both vectors, then returns
// the record's gain as it stands; any limiting is left to the mixer.
float RecordingRolloff(Channel channel, float distance)
{
    gRolloff->distances.push_back(distance);
    void* data = nullptr;
    EXPECT_EQ(channel.getUserData(&data), kOK); // callbacks may call back in
    gRolloff->userData.push_back(data);
    return gRolloff->gain;
}

class SoundKit3D : public MixFixture
{
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function returning void, so a failed step
    // is reported but the channel is still returned.
    Channel Play3D(FuncSound* sound, Vector position, bool paused = false)
    {
        Channel channel;
        EXPECT_EQ(system->playSound(kChannelFree, sound, true, &channel), kOK);
        EXPECT_EQ(channel.setMode(kMode3D), kOK);
        EXPECT_EQ(channel.set3DAttributes(&position, nullptr), kOK);
        EXPECT_EQ(channel.setPaused(paused), kOK);
        return channel;
    }
    void TearDown() override
    {
        // The record was a local of the test body and is already gone here, so the pointer is
        // dropped before the base teardown runs.
        gRolloff = nullptr;
        MixFixture::TearDown();
    }
};

TEST_F(SoundKit3D, RolloffCallbackOnceABlockPer3DChannel)
{
    RolloffRecord record;
    record.gain = 0.5f;
    gRolloff = &record;
    ASSERT_EQ(system->set3DRolloffCallback(RecordingRolloff), kOK);
    FuncSound* tone = MakeConstant(system, 1.0f, 1000000);
    Channel near = Play3D(tone, {0.0f, 0.0f, 3.0f});
    int tag = 7;
    ASSERT_EQ(near.setUserData(&tag), kOK);
    Play3D(tone, {0.0f, 0.0f, 9.0f}, true); // paused: not asked
    Channel flat;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &flat), kOK);
    // A playing 2D channel must not reach the callback. Its volume of 0 keeps it out of the levels
    // read below.
    ASSERT_EQ(flat.setMode(kMode2D), kOK);
    ASSERT_EQ(flat.setVolume(0.0f), kOK);
    ASSERT_EQ(system->advance(1024 * 3), kOK);
    // Three blocks of 1024 and one audible 3D channel make three calls; asking the paused channel
    // as well would give six. ASSERT guards the indexing that follows.
    ASSERT_EQ(record.distances.size(), 3u);
    EXPECT_FLOAT_EQ(record.distances[0], 3.0f);
    EXPECT_EQ(record.userData[0], &tag);
    // Straight ahead: centre pan, the callback's gain.
    EXPECT_NEAR(Out(0)[100], 0.5f / std::sqrt(2.0f), 1e-5);
    EXPECT_NEAR(Out(1)[100], 0.5f / std::sqrt(2.0f), 1e-5);
    record.gain = 7.0f; // limited to 1
    // Out() counts frames from the last clear, so without this index 100 would still read the
    // first block, mixed at gain 0.5.
    system->clearMemoryOutput();
    ASSERT_EQ(system->advance(1024), kOK);
    EXPECT_NEAR(Out(0)[100], 1.0f / std::sqrt(2.0f), 1e-5);
}

TEST_F(SoundKit3D, OwnInverseRolloffBetweenMinAndMax)
{
    struct Case
    {
        float distance, minDistance, maxDistance, rolloffScale, gain;
    };
    // With min at 1 throughout, one formula gives each row: hold the distance between min and max,
    // then take 1 / (1 + scale * (distance - 1)). The third row holds 4 at 2 and gives 1 / 2; the
    // last has scale 0, so distance no longer matters.
    const Case cases[] = {
        {0.5f, 1.0f, 100.0f, 1.0f, 1.0f},  // inside min
        {4.0f, 1.0f, 100.0f, 1.0f, 0.25f}, // min / distance
        {4.0f, 1.0f, 2.0f, 1.0f, 0.5f},    // held at max
        {4.0f, 1.0f, 100.0f, 3.0f, 0.1f},  // 1 / (1 + 3 * 3)
        {4.0f, 1.0f, 100.0f, 0.0f, 1.0f},
    };
    FuncSound* tone = MakeConstant(system, 1.0f, 1000000);
    for (const Case& c : cases)
    {
        system->clearMemoryOutput();
        // The rolloff scale belongs to the system and not to the channel, so each row has to set
        // it again.
        ASSERT_EQ(system->set3DSettings(1.0f, 1.0f, c.rolloffScale), kOK);
        Channel channel = Play3D(tone, {0.0f, 0.0f, c.distance}, true);
        ASSERT_EQ(channel.set3DMinMaxDistance(c.minDistance, c.maxDistance), kOK);
        ASSERT_EQ(channel.setPaused(false), kOK);
        ASSERT_EQ(system->advance(256), kOK);
        // Constant power panning keeps left² + right² equal to gain², so the root removes the pan:
        // gain 0.25 straight ahead gives about 0.177 on each side and 0.25 again here.
        const float left = Out(0)[100], right = Out(1)[100];
        EXPECT_NEAR(std::sqrt(left * left + right * right), c.gain, 1e-5) << c.distance << " " << c.rolloffScale;
        // The tone is shared by the rows; a channel left playing would add to the next row's
        // output.
        ASSERT_EQ(channel.stop(), kOK);
    }
}

TEST_F(SoundKit3D, PanLevelSpreadAndCone)
{
    struct Case
    {
        Vector position;
        float panLevel, pan2D, spread;
        float left, right;
    };
    const float h = 1.0f / std::sqrt(2.0f);
    // Pan runs from -1 to 1 over a quarter circle, angle = (pan + 1) * 45 degrees. Pan 0.5 is 67.5
    // degrees: left 0.383, right 0.924. It is what level 0.5 makes of 3D pan 1 and 2D pan 0.
    const float q = std::cos(3.0f * 0.78539816f / 2.0f), r = std::sin(3.0f * 0.78539816f / 2.0f); // pan 0.5
    const Case cases[] = {
        {{5.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},   // right of the listener
        {{-5.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},  // left
        {{5.0f, 0.0f, 0.0f}, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f},  // pan level 0: the 2D pan
        {{5.0f, 0.0f, 0.0f}, 0.5f, 0.0f, 0.0f, q, r},         // half way
        {{5.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 360.0f, h, h},       // full spread: centred
    };
    FuncSound* tone = MakeConstant(system, 1.0f, 1000000);
    for (const Case& c : cases)
    {
        system->clearMemoryOutput();
        Channel channel = Play3D(tone, c.position, true);
        ASSERT_EQ(channel.set3DMinMaxDistance(10.0f, 100.0f), kOK); // no attenuation
        ASSERT_EQ(channel.set3DPanLevel(c.panLevel), kOK);
        ASSERT_EQ(channel.setPan(c.pan2D), kOK);
        ASSERT_EQ(channel.set3DSpread(c.spread), kOK);
        ASSERT_EQ(channel.setPaused(false), kOK);
        ASSERT_EQ(system->advance(128), kOK);
        EXPECT_NEAR(Out(0)[50], c.left, 1e-5) << c.position.x << " level " << c.panLevel << " spread " << c.spread;
        EXPECT_NEAR(Out(1)[50], c.right, 1e-5) << c.position.x << " level " << c.panLevel << " spread " << c.spread;
        ASSERT_EQ(channel.stop(), kOK);
    }

    // A cone facing away: the outside volume.
    system->clearMemoryOutput();
    Channel coned = Play3D(tone, {0.0f, 0.0f, 5.0f}, true);
    ASSERT_EQ(coned.set3DMinMaxDistance(10.0f, 100.0f), kOK);
    // The source sits at z = 5 and points further along +z, so the listener at the origin is 180
    // degrees off its axis, well outside the 180 degree outer cone, which reaches 90 degrees to
    // either side.
    const Vector away{0.0f, 0.0f, 1.0f};
    ASSERT_EQ(coned.set3DConeOrientation(&away), kOK);
    ASSERT_EQ(coned.set3DConeSettings(90.0f, 180.0f, 0.2f), kOK);
    ASSERT_EQ(coned.setPaused(false), kOK);
    ASSERT_EQ(system->advance(128), kOK);
    EXPECT_NEAR(Out(0)[50], 0.2f * h, 1e-5);
}

TEST_F(SoundKit3D, DopplerRaisesAnApproachingSource)
{
    struct Case
    {
        float sourceSpeed, dopplerLevel;
        double factor;
    };
    // The factor is 340 / (340 + speed along +z), so -34 gives 1.11 and 34 gives 0.91. The still
    // source must come first, as it supplies the base count.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0},
        {-34.0f, 1.0f, 340.0 / 306.0}, // towards the listener
        {34.0f, 1.0f, 340.0 / 374.0},  // away
        {-34.0f, 0.0f, 1.0},           // no Doppler on this channel
    };
    int base = 0;
    for (const Case& c : cases)
    {
        system->clearMemoryOutput();
        // Ten seconds of source for one second of output, so the raised pitch cannot run into the
        // end of the sound.
        FuncSound* sine = MakeSine(system, 441.0f, 441000);
        Channel channel = Play3D(sine, {0.0f, 0.0f, 5.0f}, true);
        ASSERT_EQ(channel.set3DMinMaxDistance(10.0f, 100.0f), kOK);
        const Vector velocity{0.0f, 0.0f, c.sourceSpeed};
        ASSERT_EQ(channel.set3DAttributes(nullptr, &velocity), kOK);
        ASSERT_EQ(channel.set3DDopplerLevel(c.dopplerLevel), kOK);
        ASSERT_EQ(channel.setPaused(false), kOK);
        ASSERT_EQ(system->advance(44100), kOK);
        const int crossings = ZeroCrossings(Out(0));
        if (base == 0)
            base = crossings;
        EXPECT_NEAR(crossings, base * c.factor, 3) << c.sourceSpeed << " " << c.dopplerLevel;
        FreeSound(system, sine);
    }
}

TEST_F(SoundKit3D, SettingsAndListenerChecks)
{
    const Vector bad{std::nanf(""), 0.0f, 0.0f};
    EXPECT_EQ(system->set3DListenerAttributes(1, nullptr, nullptr, nullptr, nullptr), kErrInvalidParam);
    EXPECT_EQ(system->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr), kErrInvalidParam);
    EXPECT_EQ(system->set3DSettings(-1.0f, 1.0f, 1.0f), kErrInvalidParam);
    EXPECT_EQ(system->set3DSettings(1.0f, 0.0f, 1.0f), kErrInvalidParam);
    EXPECT_EQ(system->set3DSettings(1.0f, 1.0f, std::nanf("")), kErrInvalidParam);
    EXPECT_EQ(system->set3DSettings(0.5f, 2.0f, 1.5f), kOK);
    // The listener turned round: a source on its world right is now on its left.
    const Vector back{0.0f, 0.0f, -1.0f};
    // Facing -z with up unchanged swaps the sides, so +x, hard right in the pan test, is expected
    // hard left.
    ASSERT_EQ(system->set3DListenerAttributes(0, nullptr, nullptr, &back, nullptr), kOK);
    FuncSound* tone = MakeConstant(system, 1.0f, 100000);
    Channel channel = Play3D(tone, {5.0f, 0.0f, 0.0f}, true);
    ASSERT_EQ(channel.set3DMinMaxDistance(10.0f, 100.0f), kOK);
    ASSERT_EQ(channel.setPaused(false), kOK);
    ASSERT_EQ(system->advance(128), kOK);
    EXPECT_NEAR(Out(0)[50], 1.0f, 1e-5);
    EXPECT_NEAR(Out(1)[50], 0.0f, 1e-5);
}

} // namespace
} // namespace soundkit_mixtest
