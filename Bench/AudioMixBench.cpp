// The sound kit's mix against a plain loop doing the same work on flat
// arrays: 64 looping 16-bit voices (48 in 3D with a rolloff callback), pitch
// 0.5..2, 16 of them through a low-pass; 10 s of sound a run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Bench/BenchMain.h"
#include "Platform/SoundKit/SoundKit.h"

namespace
{
const int kVoices = 64;
const int k3DVoices = 48;
const int kFilteredVoices = 16;
const uint32_t kSoundFrames = 44100; // 1 s each, looping
const uint32_t kMixFrames = 441000;  // 10 s
const float kRate = 44100.0f;

// Spreads the voices evenly over the range: voice 0 gets 0.5, voice 21 gets 1.0 and voice 63 gets
// 2.0.
float Pitch(int voice)
{
    return 0.5f + 1.5f * float(voice) / float(kVoices - 1);
}

// The tones run from 110 to 770 Hz in whole hertz, so one second holds whole periods and the loop
// joins without a jump.
std::vector<int16_t> MakePcm(int voice)
{
    std::vector<int16_t> pcm(kSoundFrames);
    const double hz = 110.0 * (1 + voice % 7);
    for (uint32_t i = 0; i < kSoundFrames; ++i)
        pcm[i] = int16_t(8000.0 * std::sin(2.0 * M_PI * hz * i / kRate));
    return pcm;
}

// Gives 1 at distance 0 and 0.5 at distance 10. The plain mix calls it as well, so both sides
// share the formula.
float BenchRolloff(soundkit::Channel, float distance)
{
    return 1.0f / (1.0f + 0.1f * distance);
}

struct KitScene
{
    soundkit::System* system = nullptr;
    // Stays false on each early return below and turns true only after the last voice is started;
    // BM_KitMix skips with an error otherwise.
    bool ok = false;
};

// Built on the first call and kept for later ones, so the voices play on from one benchmark run to
// the next.
KitScene& Scene()
{
    static KitScene scene = [] {
        using namespace soundkit;
        KitScene made;
        if (System_Create(&made.system) != kOK)
            return made;
        made.system->setOutput(kOutputNoSound);
        // With no output device and a manual clock, the mix is driven by the advance calls in
        // BM_KitMix.
        made.system->setManualClock(true);
        if (made.system->init(100, 0, nullptr) != kOK)
            return made;
        made.system->set3DRolloffCallback(BenchRolloff);
        ChannelGroup* filtered = nullptr;
        DSP* lowPass = nullptr;
        made.system->createChannelGroup("filtered", &filtered);
        made.system->createDSPByType(kDSPTypeLowPass, &lowPass);
        lowPass->setParameter(0, 2000.0f);
        filtered->addDSP(lowPass);
        for (int v = 0; v < kVoices; ++v)
        {
            std::vector<int16_t> pcm = MakePcm(v);
            CreateSoundExInfo info;
            // Counted in bytes, not frames: 44100 frames of 2 bytes make 88200.
            info.length = uint32_t(pcm.size() * sizeof(int16_t));
            info.numChannels = 1;
            info.defaultFrequency = int(kRate);
            info.format = kFormatPCM16;
            Sound* sound = nullptr;
            if (made.system->createSound(reinterpret_cast<const char*>(pcm.data()),
                                         kModeOpenMemory | kModeOpenRaw | kModeCreateSample | kModeLoopNormal |
                                             (v < k3DVoices ? kMode3D : kMode2D),
                                         &info, &sound) != kOK)
                return made;
            Channel channel;
            // Started paused, so that pitch, volume, pan, position and group are in place before
            // the voice is released at the end of the pass.
            made.system->playSound(kChannelFree, sound, true, &channel);
            channel.setFrequency(kRate * Pitch(v));
            channel.setVolume(0.1f);
            // Cycles through -1, -0.5, 0, 0.5 and 1.
            channel.setPan(float(v % 5) / 2.0f - 1.0f);
            if (v < k3DVoices)
            {
                // Lays the 3D voices on a grid, x from -4 to 3 and z from 0 to 5, so their
                // distances differ.
                const Vector position{float(v % 8) - 4.0f, 0.0f, float(v / 8)};
                channel.set3DAttributes(&position, nullptr);
            }
            // These are voices 48 to 63, exactly the ones that are not 3D.
            if (v >= kVoices - kFilteredVoices)
                channel.setChannelGroup(filtered);
            channel.setPaused(false);
        }
        made.ok = true;
        return made;
    }();
    return scene;
}

void BM_KitMix(benchmark::State& state)
{
    KitScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    for (auto _ : state)
        scene.system->advance(kMixFrames);
}
BENCHMARK(BM_KitMix)->Unit(benchmark::kMillisecond);

// The same resampling, gains, pans and biquad written as flat loops.
struct PlainVoice
{
    std::vector<int16_t> pcm;
    // Position and step are in source frames. Position carries over between blocks and iterations,
    // so playback continues where it stopped.
    double position = 0.0;
    double step = 1.0;
    float left = 0.0f, right = 0.0f;
    bool filtered = false;
};

// A biquad over interleaved stereo. z1 and z2 hold each channel's state between calls, so
// consecutive blocks join without a break.
struct PlainBiquad
{
    float b0, b1, b2, a1, a2;
    float z1[2] = {}, z2[2] = {};
    void Process(float* x, uint32_t frames)
    {
        for (uint32_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c)
            {
                const float in = x[2 * f + c];
                const float out = b0 * in + z1[c];
                // z1 takes the old z2, so it has to be updated before z2 is overwritten.
                z1[c] = b1 * in - a1 * out + z2[c];
                z2[c] = b2 * in - a2 * out;
                x[2 * f + c] = out;
            }
    }
};

void BM_PlainMix(benchmark::State& state)
{
    std::vector<PlainVoice> voices(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        voices[size_t(v)].pcm = MakePcm(v);
        voices[size_t(v)].step = Pitch(v);
        const float pan = float(v % 5) / 2.0f - 1.0f;
        float gain = 0.1f;
        // One fixed distance serves all 3D voices: 1 / 1.4 is about 0.714, for a gain near 0.071.
        // Gains are computed before timing, so the value does not affect the loop's cost.
        if (v < k3DVoices)
            gain *= BenchRolloff({}, 4.0f);
        // An equal-power pan: -1 gives left 1 and right 0, while 0 gives about 0.707 on both
        // sides.
        voices[size_t(v)].left = gain * std::sin((1.0f - pan) * 0.78539816f);
        voices[size_t(v)].right = gain * std::sin((1.0f + pan) * 0.78539816f);
        voices[size_t(v)].filtered = v >= kVoices - kFilteredVoices;
    }
    // Low-pass coefficients for 2000 Hz, divided by a0 here so that Process needs no division.
    const float w = 2.0f * float(M_PI) * 2000.0f / kRate, alpha = std::sin(w) / 2.0f, cw = std::cos(w);
    const float a0 = 1.0f + alpha;
    PlainBiquad biquad{(1.0f - cw) / 2.0f / a0, (1.0f - cw) / a0, (1.0f - cw) / 2.0f / a0, -2.0f * cw / a0,
                       (1.0f - alpha) / a0};
    const uint32_t block = 1024;
    std::vector<float> mix(block * 2), group(block * 2), voice(block);
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kMixFrames; done += block)
        {
            // The last block is shorter: 430 full blocks cover 440320 frames and leave 680.
            const uint32_t n = std::min(block, kMixFrames - done);
            std::fill(mix.begin(), mix.end(), 0.0f);
            std::fill(group.begin(), group.end(), 0.0f);
            for (PlainVoice& v : voices)
            {
                const double len = double(kSoundFrames);
                for (uint32_t f = 0; f < n; ++f)
                {
                    const uint32_t i0 = uint32_t(v.position);
                    // The last frame interpolates towards frame 0, which closes the loop and keeps
                    // the index in range.
                    const uint32_t i1 = i0 + 1 < kSoundFrames ? i0 + 1 : 0;
                    const float frac = float(v.position - double(i0));
                    const float a = float(v.pcm[i0]) * (1.0f / 32768.0f), b = float(v.pcm[i1]) * (1.0f / 32768.0f);
                    voice[f] = a + (b - a) * frac;
                    v.position += v.step;
                    // One subtraction is enough because a step is at most 2 frames, far below the
                    // sound's length; position therefore stays a valid index.
                    if (v.position >= len)
                        v.position -= len;
                }
                float* out = v.filtered ? group.data() : mix.data();
                for (uint32_t f = 0; f < n; ++f)
                {
                    out[2 * f] += voice[f] * v.left;
                    out[2 * f + 1] += voice[f] * v.right;
                }
            }
            // The filter runs once over the summed group, not once per voice, and its result is
            // then added to the mix.
            biquad.Process(group.data(), n);
            for (uint32_t s = 0; s < n * 2; ++s)
                mix[s] += group[s];
            benchmark::DoNotOptimize(mix.data());
        }
    }
}
BENCHMARK(BM_PlainMix)->Unit(benchmark::kMillisecond);

const bool s_Registered = bench::Register({
    .report =
        [](const RatioReporter& reporter) {
            bench::PrintRatio(reporter, "kit mix / plain loop, 64 voices (goal <= 1.5)", "BM_KitMix", "BM_PlainMix");
            const double kit = reporter.Time("BM_KitMix"); // milliseconds for 10 s of sound
            // 10000 ms of sound divided by the mixing time: 20 ms would print 500.0.
            if (kit > 0.0)
                std::printf("  kit mix, times real time: %.1f\n", 10000.0 / kit);
        },
});

} // namespace
