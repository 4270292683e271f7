// The built-in effects' factory, their parameter handling, the biquad
// filters and the waveshaper.

#include "Platform/SoundKit/SoundKitEffects.h"

#include <cmath>
#include <cstring>

namespace soundkit
{
namespace kitfx
{

// Handles indexed parameters for the built-in effects, runs the two effects that need no delay
// line, and builds units by type. A value that is set is limited through the virtual Limit,
// stored, and followed by Changed, where a subclass rebuilds the state its Process reads. The
// constructor here writes the defaults directly, since a virtual call at that stage would not
// reach the subclass; a subclass with derived state sets it up in its own constructor. MakeEffect
// and MakeReverbUnit check the sample rate before units use it as a divisor.
ParamEffect::ParamEffect(const ParamRange* ranges, int count, int sampleRate)
    : rate_(sampleRate), ranges_(ranges), count_(count < kMaxParameters ? count : kMaxParameters)
{
    for (int i = 0; i < count_; ++i)
        values_[i] = ranges_[i].def;
}

void ParamEffect::SetParameter(int index, float value)
{
    // ClampTo would let a NaN through, as both of its comparisons fail, so it is stopped here; an
    // infinity goes on and lands on the nearest limit.
    if (index < 0 || index >= count_ || std::isnan(value))
        return;
    values_[index] = Limit(index, value);
    Changed(index);
}

float ParamEffect::GetParameter(int index) const
{
    if (index < 0 || index >= count_)
        return 0.0f;
    return values_[index];
}

float ParamEffect::Limit(int index, float value) const
{
    return ClampTo(value, ranges_[index].min, ranges_[index].max);
}

// Channels below first are left as they are, so the caller fills those itself. Each sample is read
// before its own slot is written, so in and out may be the same buffer.
void DryCopyFrom(const float* in, float* out, uint32_t frames, int channels, int first, float gain)
{
    for (uint32_t f = 0; f < frames; ++f)
    {
        const size_t base = static_cast<size_t>(f) * static_cast<size_t>(channels);
        for (int c = first; c < channels; ++c)
            out[base + c] = FiniteOrZero(in[base + c]) * gain;
    }
}

// ---- low-pass / high-pass: one biquad per channel ----

namespace
{
const ParamRange kBiquadRanges[] = {
    {10.0f, 22000.0f, 5000.0f}, // cutoff Hz (the top also held below 0.49 x rate)
    {1.0f, 10.0f, 1.0f},        // resonance Q
};
}

class BiquadEffect final : public ParamEffect
{
public:
    BiquadEffect(bool highPass, int sampleRate)
        : ParamEffect(kBiquadRanges, 2, sampleRate), highPass_(highPass)
    {
        // The default cutoff is above the top of a low rate.
        SetParameter(0, Param(0));
        // z1_ and z2_ have no initialisers, so this is what gives them their first values.
        Reset();
    }

    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (channels <= 0)
            return;
        const int active = channels < kMaxChannels ? channels : kMaxChannels;
        for (uint32_t f = 0; f < frames; ++f)
        {
            const size_t base = static_cast<size_t>(f) * static_cast<size_t>(channels);
            for (int c = 0; c < active; ++c)
            {
                const float x = FiniteOrZero(in[base + c]);
                // Transposed direct form II: y needs the old z1_, and the new z1_ needs the old
                // z2_, so these three updates must stay in this order.
                const float y = b0_ * x + z1_[c];
                z1_[c] = b1_ * x - a1_ * y + z2_[c];
                z2_[c] = b2_ * x - a2_ * y;
                out[base + c] = y;
            }
        }
        // Flushed once a block: off the recursion's critical path.
        for (int c = 0; c < active; ++c)
        {
            z1_[c] = FlushTiny(z1_[c]);
            z2_[c] = FlushTiny(z2_[c]);
        }
        if (channels > active)
            DryCopyFrom(in, out, frames, channels, active, 1.0f);
    }

    void Reset() override
    {
        for (int c = 0; c < kMaxChannels; ++c)
            z1_[c] = z2_[c] = 0.0f;
    }

protected:
    float Limit(int index, float value) const override
    {
        if (index == 0)
        {
            // Keeps w0 in Design below pi: at 8000 Hz the top is 3920, so the default 5000 is cut
            // to 3920, while at 48000 Hz the 22000 limit applies.
            const float top = std::fmin(22000.0f, 0.49f * static_cast<float>(rate_));
            return ClampTo(value, 10.0f, top > 10.0f ? top : 10.0f);
        }
        return ParamEffect::Limit(index, value);
    }
    void Changed(int) override { Design(); }

private:
    // Cookbook second-order sections; the state carries over a change so
    // that a sweep does not click.
    void Design()
    {
        const double pi = 3.14159265358979323846;
        const double w0 = 2.0 * pi * static_cast<double>(Param(0)) / static_cast<double>(rate_);
        const double cosw = std::cos(w0);
        // Q is at least 1, so alpha is positive and a0 stays above 1. Example: a low-pass at 12000
        // Hz with Q 1 and a 48000 Hz rate has cosw 0 and alpha 0.5, giving b0_ 0.333, b1_ 0.667,
        // b2_ 0.333, a1_ 0 and a2_ 0.333.
        const double alpha = std::sin(w0) / (2.0 * static_cast<double>(Param(1)));
        const double a0 = 1.0 + alpha;
        double b0, b1, b2;
        if (highPass_)
        {
            // The three sum to zero, so a constant input dies out, while the gain at half the
            // sample rate is 1.
            b0 = (1.0 + cosw) * 0.5;
            b1 = -(1.0 + cosw);
            b2 = b0;
        }
        else
        {
            b0 = (1.0 - cosw) * 0.5;
            b1 = 1.0 - cosw;
            b2 = b0;
        }
        b0_ = static_cast<float>(b0 / a0);
        b1_ = static_cast<float>(b1 / a0);
        b2_ = static_cast<float>(b2 / a0);
        a1_ = static_cast<float>(-2.0 * cosw / a0);
        a2_ = static_cast<float>((1.0 - alpha) / a0);
    }

    bool highPass_;
    float b0_ = 1.0f, b1_ = 0.0f, b2_ = 0.0f, a1_ = 0.0f, a2_ = 0.0f;
    float z1_[kMaxChannels];
    float z2_[kMaxChannels];
};

std::unique_ptr<EffectUnit> MakeBiquadEffect(bool highPass, int sampleRate)
{
    return std::make_unique<BiquadEffect>(highPass, sampleRate);
}

// ---- distortion: a soft-clipping waveshaper ----

namespace
{
const ParamRange kDistortionRanges[] = {
    {0.0f, 1.0f, 0.5f}, // level
};
}

class DistortionEffect final : public ParamEffect
{
public:
    explicit DistortionEffect(int sampleRate) : ParamEffect(kDistortionRanges, 1, sampleRate) { Changed(0); }

    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (channels <= 0)
            return;
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        if (drive_ == 0.0f)
        {
            for (size_t i = 0; i < count; ++i)
                out[i] = FiniteOrZero(in[i]);
            return;
        }
        // (1 + k) x / (1 + k |x|): unity slope at 0, bounded by (1 + k) / k.
        const float k = drive_;
        for (size_t i = 0; i < count; ++i)
        {
            const float x = FiniteOrZero(in[i]);
            // With k = 1.96, 0.5 becomes 1.48 / 1.98 = 0.747 and 1 stays 1, so quiet samples are
            // raised more than loud ones.
            out[i] = (1.0f + k) * x / (1.0f + k * std::fabs(x));
        }
    }
    void Reset() override {}

protected:
    void Changed(int) override
    {
        // Level 1 stays short of the pole at a = 1.
        const float a = Param(0) * 0.99f;
        // Level 0.5 gives 0.99 / 0.505 = 1.96 and level 1 gives 198; level 0 gives exactly 0,
        // which Process tests for.
        drive_ = 2.0f * a / (1.0f - a);
    }

private:
    float drive_ = 0.0f;
};

std::unique_ptr<EffectUnit> MakeDistortionEffect(int sampleRate)
{
    return std::make_unique<DistortionEffect>(sampleRate);
}

} // namespace kitfx

// Null means an unsupported type, a rate out of bounds or, for the effects with delay lines, a
// failed allocation, so callers must check.
std::unique_ptr<EffectUnit> MakeEffect(DSPType type, int sampleRate)
{
    // Rates outside these bounds are not a mix the kit runs.
    if (sampleRate < 1000 || sampleRate > 768000)
        return nullptr;
    switch (type)
    {
    case kDSPTypeLowPass:
        return kitfx::MakeBiquadEffect(false, sampleRate);
    case kDSPTypeHighPass:
        return kitfx::MakeBiquadEffect(true, sampleRate);
    case kDSPTypeEcho:
        return kitfx::MakeEchoEffect(sampleRate);
    case kDSPTypeDistortion:
        return kitfx::MakeDistortionEffect(sampleRate);
    case kDSPTypeChorus:
        return kitfx::MakeChorusEffect(sampleRate);
    case kDSPTypeSFXReverb:
        return kitfx::MakeSfxReverbEffect(sampleRate);
    default:
        return nullptr;
    }
}

std::unique_ptr<ReverbUnit> MakeReverbUnit(int sampleRate)
{
    if (sampleRate < 1000 || sampleRate > 768000)
        return nullptr;
    return kitfx::MakeSchroederReverbUnit(sampleRate);
}

// -10000 and below give exactly 0, which the reverb core compares against to mute itself.
float MillibelsToGain(float millibels)
{
    // Also NaN: no gain rather than a poisoned mix.
    if (!(millibels > -10000.0f))
        return 0.0f;
    if (millibels == 0.0f)
        return 1.0f;
    // Infinity too: held at +100 dB.
    if (millibels > 10000.0f)
        millibels = 10000.0f;
    // 2000 mB is a factor of ten: -600 gives 0.501 and -2000 gives 0.1.
    return std::pow(10.0f, millibels / 2000.0f);
}

} // namespace soundkit
