// The built-in effects and the 3D reverb unit on generated signals.
#include "Platform/SoundKit/SoundKitInternal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using namespace soundkit;

namespace SoundKitEffectsTests
{

// Feeds sines, noise and impulses straight into effect units, without a system or a mixer, and
// measures what comes out. RunUnit drives units that write their output, while UnitTail drives the
// 3D reverb unit, which adds to a buffer that already holds sound. Parameters go by index and are
// set before the signal runs; signals are interleaved, so channel c of frame f sits at f *
// channels + c. The last tests replace the kit's heap callbacks to count delay line memory and to
// refuse it.
constexpr int kRate = 44100;
constexpr double kTwoPi = 6.28318530717958647692;

// For types that must build. The check only records a failure and the pointer is returned either
// way, so tests that expect null call MakeEffect themselves.
std::unique_ptr<EffectUnit> Make(DSPType type)
{
    auto unit = MakeEffect(type, kRate);
    EXPECT_NE(unit, nullptr);
    return unit;
}

// Runs in through the unit in blocks that do not divide the signal evenly.
std::vector<float> RunUnit(EffectUnit& unit, const std::vector<float>& in, int channels, uint32_t block = 509)
{
    // Prefilled with a value no effect should produce, so samples that a unit leaves unwritten
    // stand out.
    std::vector<float> out(in.size(), 12345.0f);
    const uint32_t frames = static_cast<uint32_t>(in.size() / channels);
    for (uint32_t f = 0; f < frames; f += block)
    {
        // The last block is shorter: 22050 frames are 43 blocks of 509 and one of 163. State
        // carried over a block edge has to survive this.
        const uint32_t n = std::min(block, frames - f);
        unit.Process(in.data() + f * channels, out.data() + f * channels, n, channels);
    }
    return out;
}

// Peaks at 0.5, which leaves headroom for gains. With onlyChannel at -1 the sine goes to each
// channel; otherwise the remaining channels stay silent.
std::vector<float> Sine(double hz, int frames, int channels = 1, int onlyChannel = -1)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels, 0.0f);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            if (onlyChannel < 0 || onlyChannel == c)
                s[f * channels + c] = static_cast<float>(0.5 * std::sin(kTwoPi * hz * f / kRate));
    return s;
}

// One sample of 1.0 in frame 0 of the chosen channel, so the output is directly the unit's impulse
// response.
std::vector<float> Impulse(int frames, int channels = 1, int channel = 0)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels, 0.0f);
    s[channel] = 1.0f;
    return s;
}

std::vector<float> Noise(int count)
{
    std::vector<float> s(count);
    // Fixed seed of an xorshift generator, so each run gets the same noise. It must not be zero,
    // since the shifts and xors would then give zero for ever.
    uint32_t x = 2463534242u;
    for (float& v : s)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Maps the 32 bit range onto -1 to 1.
        v = static_cast<float>(x) / 4294967296.0f * 2.0f - 1.0f;
    }
    return s;
}

// Sum of squares of one channel; from and to are frames, with to excluded. It is not divided by
// the length, so only windows of equal length compare directly.
double Energy(const std::vector<float>& s, size_t from, size_t to, int channels = 1, int channel = 0)
{
    double e = 0.0;
    for (size_t f = from; f < to; ++f)
        e += double(s[f * channels + channel]) * s[f * channels + channel];
    return e;
}

// Gain in dB of one channel, over the second half (past the transient).
double GainDb(const std::vector<float>& in, const std::vector<float>& out, int channels, int channel)
{
    const size_t frames = in.size() / channels;
    // A ratio of energies, hence 10 and not 20 times the logarithm: half the amplitude is a
    // quarter of the energy, about -6 dB.
    return 10.0 * std::log10(Energy(out, frames / 2, frames, channels, channel) /
                             Energy(in, frames / 2, frames, channels, channel));
}

// ---- millibels ----

TEST(SoundKitEffects, MillibelsToGain)
{
    struct Case { float mb; float gain; float tolerance; };
    // The gain is 10^(mb / 2000), so -600 gives 0.501 and 2000 gives 10. At -10000 and below it is
    // cut to exactly 0, where the formula alone would still give 0.00001.
    const Case cases[] = {
        {-10000.0f, 0.0f, 0.0f}, {-20000.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
        {-600.0f, 0.501f, 0.001f}, {-2000.0f, 0.1f, 1e-6f}, {2000.0f, 10.0f, 1e-4f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A tolerance of 0 marks the rows that must match exactly, such as true silence and unity.
        if (c.tolerance == 0.0f)
        {
            EXPECT_EQ(MillibelsToGain(c.mb), c.gain) << c.mb;
        }
        else
        {
            EXPECT_NEAR(MillibelsToGain(c.mb), c.gain, c.tolerance) << c.mb;
        }
    }
    // No particular value is asked for here, only that an infinite level cannot spread infinity
    // into the mix.
    EXPECT_TRUE(std::isfinite(MillibelsToGain(std::numeric_limits<float>::infinity())));
}

// ---- the factory and parameters ----

TEST(SoundKitEffects, BuiltTypesAndTheirParameterCounts)
{
    struct Case { DSPType type; int count; };
    const Case built[] = {{kDSPTypeLowPass, 2}, {kDSPTypeHighPass, 2}, {kDSPTypeEcho, 5},
                          {kDSPTypeDistortion, 1}, {kDSPTypeChorus, 7}, {kDSPTypeSFXReverb, 14}};
    for (const Case& c : built)
    {
        auto unit = MakeEffect(c.type, kRate);
        ASSERT_NE(unit, nullptr) << c.type;
        EXPECT_EQ(unit->ParameterCount(), c.count) << c.type;
        // A rate of 0 must be turned down at creation, even for a type that is otherwise built.
        EXPECT_EQ(MakeEffect(c.type, 0), nullptr) << c.type;
    }
    for (int type : {0, 1, 2, 4, 7, 18, 99, -1})
        EXPECT_EQ(MakeEffect(static_cast<DSPType>(type), kRate), nullptr) << type;
    EXPECT_NE(MakeReverbUnit(kRate), nullptr);
    EXPECT_EQ(MakeReverbUnit(-44100), nullptr);
    // At 8 kHz the default cutoff of 5000 Hz is held at the top from the start.
    EXPECT_FLOAT_EQ(MakeEffect(kDSPTypeLowPass, 8000)->GetParameter(0), 3920.0f);
}

TEST(SoundKitEffects, ParametersAreLimitedInside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { DSPType type; int index; float set; float expect; };
    // Each row sets one value and names what must be read back. The cutoff's upper limit follows
    // the rate, 0.49 * 44100 = 21609, while the other limits are fixed numbers. Infinities are
    // limited like any other value too large or too small.
    const Case cases[] = {
        {kDSPTypeLowPass, 0, 5.0f, 10.0f},
        {kDSPTypeLowPass, 0, 30000.0f, 0.49f * kRate},
        {kDSPTypeLowPass, 0, inf, 0.49f * kRate},
        {kDSPTypeLowPass, 0, 1234.0f, 1234.0f},
        {kDSPTypeLowPass, 1, 0.5f, 1.0f},
        {kDSPTypeHighPass, 0, -3.0f, 10.0f},
        {kDSPTypeHighPass, 1, 25.0f, 10.0f},
        {kDSPTypeEcho, 0, 7.0f, 10.0f},
        {kDSPTypeEcho, 0, 9000.0f, 5000.0f},
        {kDSPTypeEcho, 1, 1.5f, 1.0f},
        {kDSPTypeEcho, 4, -1.0f, 0.0f},
        {kDSPTypeDistortion, 0, 2.0f, 1.0f},
        {kDSPTypeChorus, 4, 0.0f, 0.1f},
        {kDSPTypeChorus, 5, 50.0f, 20.0f},
        {kDSPTypeChorus, 6, -0.5f, 0.0f},
        {kDSPTypeSFXReverb, 1, 300.0f, 0.0f},
        {kDSPTypeSFXReverb, 3, 0.0f, 0.1f},
        {kDSPTypeSFXReverb, 5, 1500.0f, 1000.0f},
        {kDSPTypeSFXReverb, 6, 1.0f, 0.3f},
        {kDSPTypeSFXReverb, 7, -inf, -10000.0f},
        {kDSPTypeSFXReverb, 13, 12000.0f, 10000.0f},
    };
    for (const Case& c : cases)
    {
        auto unit = Make(c.type);
        unit->SetParameter(c.index, c.set);
        EXPECT_FLOAT_EQ(unit->GetParameter(c.index), c.expect) << c.type << " #" << c.index << " = " << c.set;
        // A NaN keeps the value; indices outside the list are ignored.
        unit->SetParameter(c.index, nan);
        EXPECT_FLOAT_EQ(unit->GetParameter(c.index), c.expect);
        unit->SetParameter(unit->ParameterCount(), 1.0f);
        unit->SetParameter(-1, 1.0f);
        // Reading past the end gives 0 instead of failing, and by now the two stray writes above
        // have had their chance to do harm.
        EXPECT_EQ(unit->GetParameter(unit->ParameterCount()), 0.0f);
    }
}

// ---- biquads ----

TEST(SoundKitEffects, BiquadsDampTheStopBandAndPassThePassBand)
{
    struct Case { DSPType type; float cutoff; float q; double hz; double minDb; double maxDb; };
    // The stop band rows test a decade from the cutoff, where a two pole filter is down by about
    // 40 dB, so -20 leaves a wide margin. Q 10 is 20 dB, the middle of the 18 to 22 window.
    const Case cases[] = {
        {kDSPTypeLowPass, 500.0f, 1.0f, 5000.0, -200.0, -20.0},
        {kDSPTypeLowPass, 500.0f, 1.0f, 100.0, -1.0, 1.0},
        {kDSPTypeHighPass, 500.0f, 1.0f, 100.0, -200.0, -20.0},
        {kDSPTypeHighPass, 500.0f, 1.0f, 5000.0, -1.0, 1.0},
        // Asked beyond the limits, the filter stays stable and passes the band.
        {kDSPTypeLowPass, 30000.0f, 1.0f, 1000.0, -1.0, 1.0},
        {kDSPTypeHighPass, 5.0f, 1.0f, 1000.0, -1.0, 1.0},
        // Resonance lifts the cutoff by about Q.
        {kDSPTypeLowPass, 1000.0f, 10.0f, 1000.0, 18.0, 22.0},
        {kDSPTypeHighPass, 1000.0f, 10.0f, 1000.0, 18.0, 22.0},
    };
    for (const Case& c : cases)
    {
        auto unit = Make(c.type);
        unit->SetParameter(0, c.cutoff);
        unit->SetParameter(1, c.q);
        // Half a second of signal; GainDb ignores the first quarter second, in which the filter
        // settles.
        const auto in = Sine(c.hz, kRate / 2);
        const double db = GainDb(in, RunUnit(*unit, in, 1), 1, 0);
        EXPECT_GT(db, c.minDb) << c.type << " " << c.cutoff << " at " << c.hz;
        EXPECT_LT(db, c.maxDb) << c.type << " " << c.cutoff << " at " << c.hz;
    }
}

TEST(SoundKitEffects, BiquadChannelsAreFilteredApart)
{
    auto unit = Make(kDSPTypeLowPass);
    unit->SetParameter(0, 500.0f);
    // Low tone on the left only, high tone on the right only. Filter history shared between the
    // channels would leak one into the other.
    std::vector<float> in = Sine(100.0, kRate / 2, 2, 0);
    const auto high = Sine(5000.0, kRate / 2, 2, 1);
    // Odd indices are the right channel of the interleaved pair.
    for (size_t i = 1; i < in.size(); i += 2)
        in[i] = high[i];
    const auto out = RunUnit(*unit, in, 2);
    EXPECT_NEAR(GainDb(in, out, 2, 0), 0.0, 1.0);
    EXPECT_LT(GainDb(in, out, 2, 1), -20.0);
}

// ---- echo ----

TEST(SoundKitEffects, EchoRepeatsAtItsDelayWithItsDecay)
{
    // maxChannels 1: the right channel has no line and passes dry only.
    struct Case { float ms; float decay; float dry; float wet; float maxChannels; };
    // The 7 ms row lies below the 10 ms minimum and runs at 10. The row with decay 0 gives a
    // single repeat, the one with decay 1 repeats that do not fade.
    const Case cases[] = {{500.0f, 0.5f, 1.0f, 1.0f, 0.0f}, {10.0f, 0.25f, 0.5f, 0.8f, 2.0f},
                          {123.4f, 0.0f, 0.0f, 1.0f, 0.0f}, {7.0f, 1.0f, 1.0f, 0.5f, 0.0f},
                          {20.0f, 0.5f, 0.7f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        auto unit = Make(kDSPTypeEcho);
        unit->SetParameter(2, c.maxChannels);
        unit->SetParameter(0, c.ms);
        unit->SetParameter(1, c.decay);
        unit->SetParameter(3, c.dry);
        unit->SetParameter(4, c.wet);
        // Taken from the value the unit reports, not from the row, because it may have been
        // limited: 7 ms becomes 10 ms, or 441 frames. 123.4 ms is 5441.94 frames and rounds to
        // 5442.
        const size_t d = static_cast<size_t>(std::lround(unit->GetParameter(0) * kRate / 1000.0));
        // Impulse on the right channel only.
        const auto out = RunUnit(*unit, Impulse(static_cast<int>(3 * d + 100), 2, 1), 2);
        std::vector<float> expect(out.size(), 0.0f);
        expect[1] = c.dry;
        if (c.maxChannels != 1.0f)
        {
            // Repeat k lands on frame k * d of the right channel, at index 2 * k * d + 1. With dry
            // 0.5, wet 0.8 and decay 0.25 the impulse reads 0.5, then 0.8, 0.2 and 0.05.
            expect[2 * d + 1] = c.wet;
            expect[2 * 2 * d + 1] = c.wet * c.decay;
            expect[2 * 3 * d + 1] = c.wet * c.decay * c.decay;
        }
        // Comparing each sample also proves that the left channel and the gaps between repeats
        // stay silent.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], expect[i]) << c.ms << " ms, sample " << i;
    }
}

// ---- distortion ----

TEST(SoundKitEffects, DistortionLevelZeroIsIdentity)
{
    auto unit = Make(kDSPTypeDistortion);
    unit->SetParameter(0, 0.0f);
    const auto in = Noise(4096);
    // Exact equality: at level 0 the samples must pass through bit for bit, not just closely.
    EXPECT_EQ(RunUnit(*unit, in, 2), in);
}

TEST(SoundKitEffects, DistortionShapesOddAndBounded)
{
    for (float level : {0.3f, 0.7f, 1.0f})
    {
        auto unit = Make(kDSPTypeDistortion);
        unit->SetParameter(0, level);
        std::vector<float> in;
        // 201 evenly spaced inputs from -1 to 1, mirrored about index 100, so in[i] and in[size -
        // 1 - i] are opposites. That makes the odd symmetry check a plain index swap.
        for (int i = -100; i <= 100; ++i)
            in.push_back(i / 100.0f);
        const auto out = RunUnit(*unit, in, 1);
        for (size_t i = 0; i < in.size(); ++i)
        {
            EXPECT_LE(std::fabs(out[i]), 1.0f + 1e-6f);
            EXPECT_FLOAT_EQ(out[i], -out[in.size() - 1 - i]);
            if (i > 0)
            {
                // Strictly rising, so even level 1.0 may not flatten neighbouring inputs into a
                // hard clip.
                EXPECT_GT(out[i], out[i - 1]);
            }
            // Soft clipping lifts every sample below full scale.
            if (in[i] > 0.0f && in[i] < 1.0f)
            {
                EXPECT_GT(out[i], in[i]) << level;
            }
        }
    }
}

// ---- chorus ----

TEST(SoundKitEffects, ChorusDryOnlyIsIdentity)
{
    auto unit = Make(kDSPTypeChorus);
    // Index 0 is the dry level and 1 to 3 are the three taps. With the taps at 0 the delay line
    // must add nothing.
    unit->SetParameter(0, 1.0f);
    for (int tap = 1; tap <= 3; ++tap)
        unit->SetParameter(tap, 0.0f);
    const auto in = Noise(8192);
    const auto out = RunUnit(*unit, in, 2);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], in[i]) << i;
}

TEST(SoundKitEffects, ChorusTapsSitAtTheDelayAndSweepWithTheLfo)
{
    // No depth: each tap is a plain delay.
    for (int tap = 1; tap <= 3; ++tap)
    {
        auto unit = Make(kDSPTypeChorus);
        // Opens just the tap under test and closes the dry path, so the impulse can come out at
        // one place only.
        for (int i = 0; i < 4; ++i)
            unit->SetParameter(i, i == tap ? 1.0f : 0.0f);
        // 10 ms at 44100 Hz is 441 frames, the index expected below. Depth 0 in parameter 6 keeps
        // the delay from moving.
        unit->SetParameter(4, 10.0f);
        unit->SetParameter(6, 0.0f);
        const auto out = RunUnit(*unit, Impulse(2000), 1);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], i == 441 ? 1.0f : 0.0f) << "tap " << tap << " sample " << i;
    }
    // With depth the wet signal differs from a fixed delay.
    auto unit = Make(kDSPTypeChorus);
    // Only the dry path is closed here; the taps keep the levels they were created with.
    unit->SetParameter(0, 0.0f);
    unit->SetParameter(4, 10.0f);
    unit->SetParameter(5, 5.0f);
    unit->SetParameter(6, 0.5f);
    const auto in = Sine(1000.0, kRate / 4);
    const auto out = RunUnit(*unit, in, 1);
    // Measured against one steady delay of 441 frames. Starting at 1000 keeps i - 441 inside the
    // signal and skips the stretch where the line is still filling.
    double diff = 0.0;
    for (size_t i = 1000; i < in.size(); ++i)
        diff += std::fabs(out[i] - 1.5f * in[i - 441]);
    EXPECT_GT(diff / in.size(), 0.01);
}

// ---- the reverb DSP ----

std::vector<float> ReverbImpulse(std::initializer_list<std::pair<int, float>> params, int frames)
{
    auto unit = MakeEffect(kDSPTypeSFXReverb, kRate);
    // -10000 millibels is a gain of exactly 0, so only the reverb is left in the output. The
    // caller's parameters follow and could override it.
    unit->SetParameter(0, -10000.0f); // wet only
    for (auto [index, value] : params)
        unit->SetParameter(index, value);
    // The impulse enters on the left channel only, so sound on the right has come through the
    // reverb.
    return RunUnit(*unit, Impulse(frames, 2), 2);
}

TEST(SoundKitEffects, ReverbTailDecaysAndLastsWithItsDecayTime)
{
    const int frames = 2 * kRate;
    const auto shortTail = ReverbImpulse({{3, 0.5f}}, frames);
    const auto longTail = ReverbImpulse({{3, 5.0f}}, frames);
    for (int channel = 0; channel < 2; ++channel)
    {
        // The windows, 0.1 to 0.2 s and 1.0 to 1.1 s, have the same length, so their energies
        // compare directly.
        const double early = Energy(longTail, kRate / 10, kRate / 5, 2, channel);
        const double late = Energy(longTail, kRate, kRate * 11 / 10, 2, channel);
        EXPECT_GT(early, 0.0);
        EXPECT_GT(late, 0.0);
        EXPECT_LT(late, early);
        // Ten times the energy is 10 dB. Parameter 3, the decay time, is the only difference
        // between the two runs.
        EXPECT_GT(late, 10.0 * Energy(shortTail, kRate, kRate * 11 / 10, 2, channel));
    }
}

TEST(SoundKitEffects, ReverbRoomOffGivesNoTail)
{
    for (float dry : {-10000.0f, 0.0f})
    {
        auto unit = Make(kDSPTypeSFXReverb);
        unit->SetParameter(0, dry);
        unit->SetParameter(1, -10000.0f);
        // Reflections and late reverb are turned up to show that room at -10000 silences both by
        // itself, leaving exactly the dry signal or nothing.
        unit->SetParameter(5, 1000.0f);
        unit->SetParameter(7, 2000.0f);
        const auto in = Impulse(kRate / 2, 2);
        const auto out = RunUnit(*unit, in, 2);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], dry == 0.0f ? in[i] : 0.0f) << i;
    }
}

TEST(SoundKitEffects, ReverbPartsStartAtTheirDelays)
{
    // Reflections start on their delay to the sample; the late part after
    // both delays, once the first comb has come round (within 30 ms).
    struct Case { float reflections; float reflectionsDelay; float reverb; float reverbDelay; size_t lo; size_t hi; };
    // 0.1 s is 4410 frames. The second row shows that the late delay does not move the
    // reflections, and the last that the late part waits for the sum of both: 0.07 s is 3087
    // frames. The 1323 added in hi is 30 ms.
    const Case cases[] = {
        {0.0f, 0.1f, -10000.0f, 0.0f, 4410, 4410},
        {0.0f, 0.0f, -10000.0f, 0.1f, 0, 0},
        {-10000.0f, 0.0f, 0.0f, 0.05f, 2205 + 1, 2205 + 1323},
        {-10000.0f, 0.02f, 0.0f, 0.05f, 3087 + 1, 3087 + 1323},
    };
    for (const Case& c : cases)
    {
        const auto out = ReverbImpulse({{5, c.reflections}, {6, c.reflectionsDelay}, {7, c.reverb}, {8, c.reverbDelay}},
                                       kRate / 2);
        // Starts beyond any allowed frame, so an output that stays silent fails the upper check.
        size_t first = out.size();
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != 0.0f)
            {
                // Two interleaved channels, so half the sample index is the frame.
                first = i / 2;
                break;
            }
        EXPECT_GE(first, c.lo) << c.reflectionsDelay << " " << c.reverbDelay;
        EXPECT_LE(first, c.hi) << c.reflectionsDelay << " " << c.reverbDelay;
    }
}

TEST(SoundKitEffects, ReverbHighDecayRatioKeepsMoreTopEnd)
{
    // A first difference weighs the top of the tail's spectrum.
    auto topEnergy = [](const std::vector<float>& s) {
        double e = 0.0;
        for (size_t f = kRate / 2; f + 1 < s.size() / 2; ++f)
        {
            // Difference between neighbouring frames of the left channel: close to 0 for slow
            // waves and largest for fast ones.
            const double d = double(s[2 * (f + 1)]) - s[2 * f];
            e += d * d;
        }
        // Divided by the energy of the same stretch, so a louder or longer tail does not pass for
        // a brighter one.
        return e / Energy(s, kRate / 2, s.size() / 2, 2, 0);
    };
    // Both tails have the same decay time; only parameter 4, the high frequency decay ratio,
    // differs.
    const auto dull = ReverbImpulse({{3, 2.0f}, {4, 0.1f}}, kRate);
    const auto bright = ReverbImpulse({{3, 2.0f}, {4, 1.0f}}, kRate);
    EXPECT_GT(topEnergy(bright), 2.0 * topEnergy(dull));
}

TEST(SoundKitEffects, EveryEffectTurnsNonFiniteInputIntoFiniteOutput)
{
    std::vector<float> in = Noise(2048);
    in[10] = std::numeric_limits<float>::quiet_NaN();
    in[11] = std::numeric_limits<float>::infinity();
    in[12] = -std::numeric_limits<float>::infinity();
    for (DSPType type : {kDSPTypeLowPass, kDSPTypeHighPass, kDSPTypeEcho, kDSPTypeDistortion, kDSPTypeChorus,
                         kDSPTypeSFXReverb})
    {
        auto unit = Make(type);
        // The same unit goes from one to two to nine channels without a reset, so it must also
        // cope with a changed layout and keep bad values out of the state it carries along.
        for (int channels : {1, 2, 9})
        {
            // Dividing first trims the input to whole frames: for nine channels 2048 / 9 * 9 =
            // 2043 samples.
            const auto out = RunUnit(*unit, std::vector<float>(in.begin(), in.begin() + 2048 / channels * channels), channels);
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v)) << type << " x" << channels;
        }
        // Reset empties the state: silence in, silence out.
        unit->Reset();
        // Exact zeros are required, so neither a leftover tail nor a stored NaN may survive the
        // reset.
        for (float v : RunUnit(*unit, std::vector<float>(1024, 0.0f), 2))
            ASSERT_EQ(v, 0.0f) << type;
    }
}

// ---- the 3D reverb unit ----

ReverbProperties Room(int32_t room, float decay)
{
    // Fields not set below stay zero. Callers vary only the room level and decay time, so
    // differences between units come from those two.
    ReverbProperties p{};
    p.Environment = -1;
    p.EnvDiffusion = 1.0f;
    p.Room = room;
    p.RoomHF = -100;
    p.DecayTime = decay;
    p.DecayHFRatio = 0.83f;
    p.DecayLFRatio = 1.0f;
    p.Reflections = -2602;
    p.ReflectionsDelay = 0.007f;
    p.Reverb = 200;
    p.ReverbDelay = 0.011f;
    p.ModulationTime = 0.25f;
    p.HFReference = 5000.0f;
    p.LFReference = 250.0f;
    p.Diffusion = 100.0f;
    p.Density = 100.0f;
    p.Flags = 0x3f;
    return p;
}

// The unit's wet output for an impulse send, over an out buffer that
// already holds a constant: the unit only adds.
std::vector<float> UnitTail(ReverbUnit& unit, int frames, int channels = 2)
{
    const auto send = Impulse(frames, channels);
    // An untouched sample gives exactly 0 once 0.25 is taken off again, which lets the callers
    // test for silence with equality.
    std::vector<float> out(send.size(), 0.25f);
    for (int f = 0; f < frames; f += 512)
    {
        const int n = std::min(512, frames - f);
        unit.Process(send.data() + f * channels, out.data() + f * channels, n, channels);
    }
    for (float& v : out)
        v -= 0.25f;
    return out;
}

TEST(SoundKitEffects, ReverbUnitAddsADecayingTail)
{
    const int frames = 2 * kRate;
    auto shortRoom = MakeReverbUnit(kRate);
    auto longRoom = MakeReverbUnit(kRate);
    shortRoom->SetProperties(Room(-1000, 0.5f));
    longRoom->SetProperties(Room(-1000, 5.0f));
    const auto shortTail = UnitTail(*shortRoom, frames);
    const auto longTail = UnitTail(*longRoom, frames);
    // Measured on the right channel although the impulse goes in on the left, so the tail has to
    // cross over.
    const double early = Energy(longTail, kRate / 10, kRate / 5, 2, 1);
    const double late = Energy(longTail, kRate, kRate * 11 / 10, 2, 1);
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, early);
    EXPECT_GT(late, 10.0 * Energy(shortTail, kRate, kRate * 11 / 10, 2, 1));
    // Mono out takes the tail too.
    auto mono = MakeReverbUnit(kRate);
    mono->SetProperties(Room(-1000, 1.0f));
    EXPECT_GT(Energy(UnitTail(*mono, kRate / 2, 1), 0, kRate / 2), 0.0);
}

TEST(SoundKitEffects, ReverbUnitOffAddsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto unit = MakeReverbUnit(kRate);
    // Before its first properties, with room off, and after going off again.
    for (int step = 0; step < 3; ++step)
    {
        if (step == 1)
            unit->SetProperties(Room(-10000, 2.0f));
        if (step == 2)
        {
            unit->SetProperties(Room(0, 2.0f));
            // Fills the delay lines, so switching the room off has to silence a tail that is still
            // ringing. Its result is not needed.
            UnitTail(*unit, 1000);
            unit->SetProperties(Room(-10000, 2.0f));
        }
        for (float v : UnitTail(*unit, kRate / 4))
            ASSERT_EQ(v, 0.0f) << step;
    }
    // Nonsense in the record stays finite.
    ReverbProperties bad = Room(0, nan);
    bad.DecayHFRatio = nan;
    bad.ReflectionsDelay = -5.0f;
    bad.ReverbDelay = std::numeric_limits<float>::infinity();
    bad.Density = nan;
    // As millibels this would be a gain of 10 to the power of about 536871, far beyond a float, so
    // the level has to be limited.
    bad.Reverb = 1 << 30;
    unit->SetProperties(bad);
    for (float v : UnitTail(*unit, kRate / 4))
        ASSERT_TRUE(std::isfinite(v));
}

// ---- memory ----

std::atomic<int> gFxDspBlocks{0};
std::atomic<bool> gFxRefuse{false};

void* FxCountingAlloc(uint32_t size, uint32_t type, const char*)
{
    // Checked before counting, so a refused request leaves the count alone. It refuses memory of
    // whatever type.
    if (gFxRefuse)
        return nullptr;
    if (type == kMemoryDSPBuffer)
        ++gFxDspBlocks;
    return std::malloc(size);
}

void FxCountingFree(void* pointer, uint32_t type, const char*)
{
    if (type == kMemoryDSPBuffer)
        --gFxDspBlocks;
    std::free(pointer);
}

struct FxHeap : ::testing::Test
{
    void SetUp() override
    {
        // The counter and the switch are globals and outlive a test, so each test starts them
        // afresh before the callbacks go in.
        gFxDspBlocks = 0;
        gFxRefuse = false;
        ASSERT_EQ(Memory_Initialize(nullptr, 0, FxCountingAlloc, nullptr, FxCountingFree, kMemoryDSPBuffer), kOK);
    }
    void TearDown() override
    {
        gFxRefuse = false;
        // Null callbacks take the counting functions out again. Units are locals of the test body
        // and are destroyed before this, so their blocks still go back through FxCountingFree.
        EXPECT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), kOK);
    }
};

TEST_F(FxHeap, DelayLinesAreDspBuffersOfTheKitHeap)
{
    {
        auto echo = Make(kDSPTypeEcho);
        auto chorus = Make(kDSPTypeChorus);
        auto reverb = Make(kDSPTypeSFXReverb);
        auto unit = MakeReverbUnit(kRate);
        // At least one block for each of the four units; a unit may well use more. The inner scope
        // then destroys them, so the count can be checked while the counting callbacks are still
        // installed.
        EXPECT_GE(gFxDspBlocks.load(), 4);
    }
    EXPECT_EQ(gFxDspBlocks.load(), 0);
}

TEST_F(FxHeap, OutOfMemoryFailsCreationOrLeavesTheDryPath)
{
    gFxRefuse = true;
    struct Case { DSPType type; bool built; };
    // Units with delay lines cannot exist without memory. Low pass and distortion build even when
    // each request is refused, so they do not depend on this heap.
    const Case cases[] = {{kDSPTypeEcho, false}, {kDSPTypeChorus, false}, {kDSPTypeSFXReverb, false},
                          {kDSPTypeLowPass, true}, {kDSPTypeDistortion, true}};
    for (const Case& c : cases)
        EXPECT_EQ(MakeEffect(c.type, kRate) != nullptr, c.built) << c.type;
    EXPECT_EQ(MakeReverbUnit(kRate), nullptr);

    // A line that cannot grow on a new delay: the echo goes dry.
    gFxRefuse = false;
    // Created while memory is available, so that only the later change of delay meets the refusal.
    auto echo = Make(kDSPTypeEcho);
    echo->SetParameter(3, 0.5f);
    gFxRefuse = true;
    // 100 ms is 4410 frames and the run below lasts 10000, so an echo at the new delay would show
    // up. Just the dry 0.5 in frame 0 of the right channel may remain.
    echo->SetParameter(0, 100.0f);
    const auto out = RunUnit(*echo, Impulse(10000, 2, 1), 2);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i == 1 ? 0.5f : 0.0f) << i;
}

} // namespace SoundKitEffectsTests
