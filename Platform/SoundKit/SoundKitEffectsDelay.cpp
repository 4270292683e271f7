// The delay-line effects: echo and chorus.

#include "Platform/SoundKit/SoundKitEffects.h"

#include <cmath>

namespace soundkit
{
namespace kitfx
{

// ---- echo: one feedback delay line per channel ----

namespace
{
// Repeats or thickens a sound by mixing it with delayed copies of itself. Both effects keep one
// ring per channel, laid end to end in a single FxBuffer, with a shared write position that moves
// once per frame after the channels are done. The echo sizes its rings from the delay and width
// parameters, so changing either restarts them; the chorus allocates once for its longest sweep
// and moves its read points instead. Channels without a ring get the dry signal, and the factories
// return null if the first allocation fails.
const ParamRange kEchoRanges[] = {
    {10.0f, 5000.0f, 500.0f}, // delay ms
    {0.0f, 1.0f, 0.5f},       // decay ratio (feedback)
    {0.0f, 16.0f, 0.0f},      // max channels: 0 the mix's width (2)
    {0.0f, 1.0f, 1.0f},       // dry mix
    {0.0f, 1.0f, 1.0f},       // wet mix
};
}

class EchoEffect final : public ParamEffect
{
public:
    explicit EchoEffect(int sampleRate) : ParamEffect(kEchoRanges, 5, sampleRate) { Allocate(); }

    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (channels <= 0)
            return;
        const int active = channels < lineChannels_ ? channels : lineChannels_;
        const float decay = Param(1);
        const float dry = Param(3);
        const float wet = Param(4);
        float* lines = buffer_.Data();
        for (uint32_t f = 0; f < frames; ++f)
        {
            const size_t base = static_cast<size_t>(f) * static_cast<size_t>(channels);
            // The slot at pos holds what went in exactly delay samples ago.
            for (int c = 0; c < active; ++c)
            {
                float& slot = lines[static_cast<size_t>(c) * delaySamples_ + pos_];
                const float x = FiniteOrZero(in[base + c]);
                // Taken before the slot is overwritten. The first repeat comes out at the wet gain
                // and each later one is scaled by decay again: with 0.5 a unit pulse returns as 1,
                // 0.5, 0.25.
                const float delayed = slot;
                out[base + c] = dry * x + wet * delayed;
                slot = FlushTiny(x + decay * delayed);
            }
            if (++pos_ == delaySamples_)
                pos_ = 0;
        }
        if (channels > active)
            DryCopyFrom(in, out, frames, channels, active, dry);
    }

    void Reset() override
    {
        buffer_.Clear();
        pos_ = 0;
    }

    bool Ready() const { return lineChannels_ > 0; }

protected:
    // Decay, dry and wet are read afresh for each block, so they need no work here.
    void Changed(int index) override
    {
        // A new delay or width restarts the line (sized here, not in Process).
        if (index == 0 || index == 2)
            Allocate();
    }

private:
    void Allocate()
    {
        const double samples = std::round(static_cast<double>(Param(0)) * rate_ / 1000.0);
        // 500 ms at 48000 Hz is 24000 samples. A length of zero would break the wrap in Process,
        // which tests for equality after the increment.
        delaySamples_ = samples < 1.0 ? 1 : static_cast<size_t>(samples);
        // The fraction is dropped: 2.9 gives two lines, and 0.9 gives zero and so the default of
        // two.
        const int wanted = static_cast<int>(Param(2));
        lineChannels_ = wanted > 0 ? wanted : 2;
        // Out of memory: no line, the dry path only.
        if (!buffer_.Resize(delaySamples_ * static_cast<size_t>(lineChannels_)))
            lineChannels_ = 0;
        // The old position could lie past the end of a shorter line.
        pos_ = 0;
    }

    FxBuffer buffer_;
    size_t delaySamples_ = 1;
    size_t pos_ = 0;
    int lineChannels_ = 2;
};

std::unique_ptr<EffectUnit> MakeEchoEffect(int sampleRate)
{
    auto unit = std::make_unique<EchoEffect>(sampleRate);
    // Only a failure at construction gives null; when a later resize fails, the unit stays and
    // passes dry sound until a new delay or width can be allocated.
    if (!unit->Ready())
        return nullptr;
    return unit;
}

// ---- chorus: three taps swept by one LFO at 0, 90 and 180 degrees ----

namespace
{
const ParamRange kChorusRanges[] = {
    {0.0f, 1.0f, 0.5f},     // dry mix
    {0.0f, 1.0f, 0.5f},     // wet tap 1
    {0.0f, 1.0f, 0.5f},     // wet tap 2
    {0.0f, 1.0f, 0.5f},     // wet tap 3
    {0.1f, 100.0f, 40.0f},  // delay ms
    {0.0f, 20.0f, 0.8f},    // rate Hz
    {0.0f, 1.0f, 0.03f},    // depth
};
constexpr double kChorusTwoPi = 6.28318530717958647692;
}

class ChorusEffect final : public ParamEffect
{
public:
    explicit ChorusEffect(int sampleRate) : ParamEffect(kChorusRanges, 7, sampleRate)
    {
        // A tap sweeps delay x (1 +- depth): at most twice the longest delay.
        lineLength_ = static_cast<size_t>(std::ceil(2.0 * 100.0 * rate_ / 1000.0)) + 4;
        // Sized once, for kMaxChannels whatever the mix width, so no parameter change reallocates
        // and no Changed override is needed: at 48000 Hz a line is 9604 samples.
        ready_ = buffer_.Resize(lineLength_ * kMaxChannels);
    }

    bool Ready() const { return ready_; }

    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (channels <= 0)
            return;
        const int active = channels < kMaxChannels ? channels : kMaxChannels;
        const float dry = Param(0);
        const float wet[3] = {Param(1), Param(2), Param(3)};
        const double delay = static_cast<double>(Param(4)) * rate_ / 1000.0;
        const double depth = static_cast<double>(Param(6));
        const double step = kChorusTwoPi * static_cast<double>(Param(5)) / rate_;
        // A tap reads the sample at its whole delay and the one before it, so two slots are held
        // back to keep both within the line.
        const double maxDelay = static_cast<double>(lineLength_ - 2);
        static const double kTapPhase[3] = {0.0, kChorusTwoPi * 0.25, kChorusTwoPi * 0.5};
        float* lines = buffer_.Data();
        for (uint32_t f = 0; f < frames; ++f)
        {
            double tapDelay[3];
            for (int t = 0; t < 3; ++t)
            {
                // The defaults at 48000 Hz give a 1920-sample centre swept from about 1862 to
                // 1978.
                double d = delay * (1.0 + depth * std::sin(phase_ + kTapPhase[t]));
                tapDelay[t] = d < 0.0 ? 0.0 : (d > maxDelay ? maxDelay : d);
            }
            const size_t base = static_cast<size_t>(f) * static_cast<size_t>(channels);
            for (int c = 0; c < active; ++c)
            {
                float* line = lines + static_cast<size_t>(c) * lineLength_;
                const float x = FiniteOrZero(in[base + c]);
                line[pos_] = x;
                float sum = dry * x;
                for (int t = 0; t < 3; ++t)
                {
                    // Written before read: a zero delay is the current sample.
                    const double back = tapDelay[t];
                    const size_t whole = static_cast<size_t>(back);
                    const float frac = static_cast<float>(back - static_cast<double>(whole));
                    // Adding the length before subtracting keeps the unsigned result from wrapping
                    // below zero. A delay of 10.25 blends three quarters of the sample 10 back
                    // with one quarter of the one 11 back.
                    const size_t i0 = pos_ >= whole ? pos_ - whole : pos_ + lineLength_ - whole;
                    const size_t i1 = i0 == 0 ? lineLength_ - 1 : i0 - 1;
                    const float tap = line[i0] + (line[i1] - line[i0]) * frac;
                    sum += wet[t] * tap;
                }
                out[base + c] = sum;
            }
            if (++pos_ == lineLength_)
                pos_ = 0;
            phase_ += step;
            // One subtraction is enough: at 20 Hz and a 1000 Hz rate the step is about 0.126, far
            // below a full turn.
            if (phase_ >= kChorusTwoPi)
                phase_ -= kChorusTwoPi;
        }
        if (channels > active)
            DryCopyFrom(in, out, frames, channels, active, dry);
    }

    void Reset() override
    {
        buffer_.Clear();
        pos_ = 0;
        phase_ = 0.0;
    }

private:
    FxBuffer buffer_;
    bool ready_ = false;
    size_t lineLength_ = 0;
    size_t pos_ = 0;
    double phase_ = 0.0;
};

std::unique_ptr<EffectUnit> MakeChorusEffect(int sampleRate)
{
    auto unit = std::make_unique<ChorusEffect>(sampleRate);
    if (!unit->Ready())
        return nullptr;
    return unit;
}

} // namespace kitfx
} // namespace soundkit
