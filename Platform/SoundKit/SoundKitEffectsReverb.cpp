// The reverbs: one Schroeder network (parallel damped combs into series
// all-passes, early reflections from a tapped delay) behind both the reverb
// DSP and the 3D reverb unit.

#include "Platform/SoundKit/SoundKitEffects.h"

#include <cmath>

namespace soundkit
{
namespace kitfx
{

namespace
{
// Turns a mono signal into a stereo room sound. A sample is shaped by two tone filters and written
// to a pre-delay, from which early taps and a later feed are read; the feed drives a separate
// chain of combs and all-passes for each side. SchroederCore does this work: Configure turns a
// ReverbSettings into lengths and coefficients between blocks, and Tick runs one sample. Two front
// ends translate their own parameters into those settings: the effect writes dry plus wet, while
// the 3D unit adds wet sound onto its output. Both skip Tick while the core is muted.
constexpr int kRevCombs = 6;
constexpr int kRevAllpasses = 4;
constexpr int kRevTaps = 6;
const double kRevCombMs[kRevCombs] = {25.3, 29.7, 33.1, 37.1, 41.1, 43.7};
const double kRevAllpassMs[kRevAllpasses] = {5.0, 3.4, 1.7, 1.1};
// The right side's lines are this much longer, which decorrelates the sides.
constexpr double kRevSpreadMs = 0.52;
// Low density stretches the combs up to this factor: sparser echoes.
constexpr double kRevSparseStretch = 1.5;
// Offsets from the reflections delay, so the first tap falls exactly on it.
const double kRevTapMs[kRevTaps] = {0.0, 3.7, 7.9, 12.1, 17.3, 22.9};
const float kRevTapGain[kRevTaps] = {1.0f, 0.82f, 0.67f, 0.55f, 0.45f, 0.37f};
constexpr double kRevMaxReflectionsDelay = 0.3;
constexpr double kRevMaxReverbDelay = 0.1;
// Output scales: at 0 mB a tail of a second and a half carries about a
// sixth of the dry energy (a steady tone comes back some 6 dB down).
constexpr float kRevLateScale = 0.1f;
constexpr float kRevReflectionsScale = 0.5f;
constexpr double kRevPi = 3.14159265358979323846;
} // namespace

// Linear gains and seconds, already limited.
struct ReverbSettings
{
    // With no room gain these defaults leave a freshly built core muted.
    float room = 0.0f;
    float roomHF = 1.0f;
    float roomLF = 1.0f;
    float decayTime = 1.0f;
    float decayHFRatio = 0.5f;
    float reflections = 0.0f;
    float reflectionsDelay = 0.0f;
    float reverb = 1.0f;
    float reverbDelay = 0.04f;
    float diffusion = 1.0f; // 0..1
    float density = 1.0f;   // 0..1
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
};

// Each store is one block cut into Lines by offset, and each Line is a ring over its first length
// slots. The constructor fixes offsets and capacities, Configure sets comb lengths and
// coefficients, and Tick advances the whole network by one sample.
class SchroederCore
{
public:
    explicit SchroederCore(int sampleRate) : rate_(sampleRate)
    {
        const double perMs = rate_ / 1000.0;
        const size_t spread = static_cast<size_t>(std::lround(kRevSpreadMs * perMs));
        size_t offset = 0;
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < kRevCombs; ++i)
            {
                Line& line = combs_[side][i];
                line.offset = offset;
                // Room for the longest stretch and the spread, on both sides alike: at 48000 Hz
                // the first comb takes 1822 + 25 + 1 = 1848 samples.
                line.capacity = static_cast<size_t>(std::ceil(kRevCombMs[i] * kRevSparseStretch * perMs)) + spread + 1;
                offset += line.capacity;
            }
        ready_ = combStore_.Resize(offset);
        offset = 0;
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < kRevAllpasses; ++i)
            {
                Line& line = allpasses_[side][i];
                line.offset = offset;
                line.capacity = static_cast<size_t>(std::lround(kRevAllpassMs[i] * perMs)) + (side ? spread : 0) + 1;
                line.length = line.capacity;
                offset += line.capacity;
            }
        ready_ = allpassStore_.Resize(offset) && ready_;
        preLength_ = static_cast<size_t>(std::ceil((kRevMaxReflectionsDelay + kRevMaxReverbDelay) * rate_)) + 4;
        ready_ = preStore_.Resize(preLength_) && ready_;
        Configure(ReverbSettings());
    }

    // Outside Process only: lengths change within the capacities sized above.
    void Configure(const ReverbSettings& s)
    {
        const double perMs = rate_ / 1000.0;
        // Density 1 gives 1.0, 0.5 gives 1.25 and 0 gives 1.5.
        const double stretch = 1.0 + (kRevSparseStretch - 1.0) * (1.0 - static_cast<double>(s.density));
        const size_t spread = static_cast<size_t>(std::lround(kRevSpreadMs * perMs));
        const double decay = s.decayTime;
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < kRevCombs; ++i)
            {
                Line& line = combs_[side][i];
                size_t length = static_cast<size_t>(std::lround(kRevCombMs[i] * stretch * perMs)) + (side ? spread : 0);
                // Bounded by the capacity so that a ring cannot run into the next line's slots,
                // and at least 1 so that the wrap test in Tick can succeed.
                line.length = length < 1 ? 1 : (length > line.capacity ? line.capacity : length);
                // A shortened ring could leave pos at or past its end, where the equality test in
                // Tick would miss the wrap.
                line.pos %= line.length;
                // Feedback for a 60 dB fall over the decay time; the damping
                // pole brings the loop's top end to the HF decay time.
                const double loop = static_cast<double>(line.length) / rate_;
                // A 25.3 ms loop with a 1 s decay gives 10^-0.0759 = 0.840 per trip.
                const double g = std::pow(10.0, -3.0 * loop / decay);
                double damp = 0.0;
                if (s.decayHFRatio < 1.0f)
                {
                    const double gHigh = std::pow(10.0, -3.0 * loop / (decay * s.decayHFRatio));
                    const double r = gHigh / g;
                    // A one-pole with this coefficient has gain r at half the sample rate.
                    // Continuing the example with ratio 0.5, gHigh is 0.705, r is 0.840 and damp
                    // 0.087. Ratios of 1 and above keep damp at 0, so the highs do not outlast the
                    // lows.
                    damp = (1.0 - r) / (1.0 + r);
                }
                combFeedback_[side][i] = static_cast<float>(g);
                combDamp_[side][i] = static_cast<float>(damp);
            }
        // At diffusion 0 the all-passes turn into plain delays; the 0.7 ceiling keeps their
        // feedback below 1.
        allpassGain_ = 0.7f * s.diffusion;

        hfPole_ = OnePoleForGain(s.roomHF, s.hfReference);
        lfPole_ = static_cast<float>(std::exp(-2.0 * kRevPi * ClampHz(s.lfReference) / rate_));
        // Tick subtracts this share of the low-passed signal, so the gain at 0 Hz is 1 - lfCut_ =
        // roomLF, while well above the reference little is taken away.
        lfCut_ = 1.0f - s.roomLF;

        for (int t = 0; t < kRevTaps; ++t)
            tapDelay_[t] = static_cast<size_t>(std::lround((s.reflectionsDelay + kRevTapMs[t] / 1000.0) * rate_));
        // The tail is timed from the reflections delay, not from the input: 0.02 s and 0.04 s put
        // it 0.06 s after the sound, 2880 samples at 48000 Hz.
        lateDelay_ = static_cast<size_t>(std::lround((static_cast<double>(s.reflectionsDelay) + s.reverbDelay) * rate_));
        // Behind wraps at most once, so it needs delays below preLength_.
        for (int t = 0; t < kRevTaps; ++t)
            if (tapDelay_[t] >= preLength_)
                tapDelay_[t] = preLength_ - 1;
        if (lateDelay_ >= preLength_)
            lateDelay_ = preLength_ - 1;

        reflectionsGain_ = s.room * s.reflections * kRevReflectionsScale;
        lateGain_ = s.room * s.reverb * kRevLateScale;
        // Exact zero is reachable because MillibelsToGain returns 0 at -10000 mB and below. A core
        // lacking its lines is muted too, which keeps callers that check Muted away from null
        // stores.
        const bool muted = !ready_ || (reflectionsGain_ == 0.0f && lateGain_ == 0.0f);
        // Coming back from silence starts from an empty room.
        if (muted_ && !muted)
            Reset();
        muted_ = muted;
    }

    // Nothing comes out: callers skip the network.
    bool Muted() const { return muted_; }
    // Its lines were allocated.
    bool Ready() const { return ready_; }

    void Reset()
    {
        combStore_.Clear();
        allpassStore_.Clear();
        preStore_.Clear();
        for (int side = 0; side < 2; ++side)
        {
            for (int i = 0; i < kRevCombs; ++i)
            {
                combs_[side][i].pos = 0;
                combLow_[side][i] = 0.0f;
            }
            for (int i = 0; i < kRevAllpasses; ++i)
                allpasses_[side][i].pos = 0;
        }
        prePos_ = 0;
        hfState_ = lfState_ = 0.0f;
    }

    // The caller must check Muted first, as nothing here tests whether the stores exist.
    void Tick(float in, float* left, float* right)
    {
        float x = FiniteOrZero(in);
        hfState_ = FlushTiny(x + (hfState_ - x) * hfPole_);
        x = hfState_;
        lfState_ = FlushTiny(x + (lfState_ - x) * lfPole_);
        x -= lfCut_ * lfState_;

        float* pre = preStore_.Data();
        // Written before the taps read, so a delay of 0 picks up the current sample.
        pre[prePos_] = x;
        float early[2] = {0.0f, 0.0f};
        for (int t = 0; t < kRevTaps; ++t)
        {
            const float v = pre[Behind(tapDelay_[t])];
            // Alternate taps lean to alternate sides.
            early[t & 1] += kRevTapGain[t] * v;
            early[(t & 1) ^ 1] += 0.6f * kRevTapGain[t] * v;
        }
        const float lateIn = pre[Behind(lateDelay_)];
        if (++prePos_ == preLength_)
            prePos_ = 0;

        float* combData = combStore_.Data();
        float* allpassData = allpassStore_.Data();
        float outSide[2];
        for (int side = 0; side < 2; ++side)
        {
            float sum = 0.0f;
            for (int i = 0; i < kRevCombs; ++i)
            {
                Line& line = combs_[side][i];
                float& slot = combData[line.offset + line.pos];
                const float delayed = slot;
                // The damping sits inside the loop, so the highs lose a little more on every trip,
                // while the comb's output takes the delayed value before this trip's damping.
                combLow_[side][i] = FlushTiny(delayed + (combLow_[side][i] - delayed) * combDamp_[side][i]);
                slot = FlushTiny(lateIn + combFeedback_[side][i] * combLow_[side][i]);
                if (++line.pos == line.length)
                    line.pos = 0;
                sum += delayed;
            }
            for (int i = 0; i < kRevAllpasses; ++i)
            {
                Line& line = allpasses_[side][i];
                float& slot = allpassData[line.offset + line.pos];
                const float delayed = slot;
                // Schroeder all-pass: with gain 0.7 and an empty line, a unit pulse gives -0.7 at
                // once and 0.51 when it leaves the line, and the overall magnitude response stays
                // flat.
                const float v = sum + allpassGain_ * delayed;
                sum = delayed - allpassGain_ * v;
                slot = FlushTiny(v);
                if (++line.pos == line.length)
                    line.pos = 0;
            }
            outSide[side] = reflectionsGain_ * early[side] + lateGain_ * sum;
        }
        *left = outSide[0];
        *right = outSide[1];
    }

private:
    // Tick relies on pos < length <= capacity; offset is the ring's start in its shared store.
    struct Line
    {
        size_t offset = 0;
        size_t capacity = 1;
        size_t length = 1;
        size_t pos = 0;
    };

    // The pre-delay slot written delay samples ago (delay < preLength_).
    size_t Behind(size_t delay) const { return prePos_ >= delay ? prePos_ - delay : prePos_ + preLength_ - delay; }

    // Holds a reference frequency under half the sample rate: 5000 Hz at a rate of 8000 becomes
    // 3600.
    double ClampHz(double hz) const
    {
        const double top = 0.45 * rate_;
        return hz < 1.0 ? 1.0 : (hz > top ? top : hz);
    }

    // The one-pole low-pass (unity at DC) whose gain at hz is gain.
    float OnePoleForGain(float gain, double hz) const
    {
        const double g2 = static_cast<double>(gain) * gain;
        // Close to unity the filter becomes a pass-through, which also keeps 1 - g2 from reaching
        // zero as a divisor below.
        if (g2 >= 0.99999)
            return 0.0f;
        const double c = std::cos(2.0 * kRevPi * ClampHz(hz) / rate_);
        const double b = 1.0 - g2 * c;
        const double disc = b * b - (1.0 - g2) * (1.0 - g2);
        // The quadratic's two roots multiply to 1, so the smaller one is the stable pole. Gain 0.5
        // at a quarter of the rate gives g2 0.25, b 1, disc 0.4375 and a 0.451.
        double a = (b - std::sqrt(disc > 0.0 ? disc : 0.0)) / (1.0 - g2);
        // Gain 0 solves to a = 1, a filter that would ignore its input; the cap at 0.99 keeps it
        // moving.
        return static_cast<float>(a < 0.0 ? 0.0 : (a > 0.99 ? 0.99 : a));
    }

    const int rate_;
    bool ready_ = false;
    Line combs_[2][kRevCombs];
    Line allpasses_[2][kRevAllpasses];
    float combFeedback_[2][kRevCombs] = {};
    float combDamp_[2][kRevCombs] = {};
    float combLow_[2][kRevCombs] = {};
    float allpassGain_ = 0.7f;
    FxBuffer combStore_;
    FxBuffer allpassStore_;
    FxBuffer preStore_;
    size_t preLength_ = 1;
    size_t prePos_ = 0;
    size_t tapDelay_[kRevTaps] = {};
    size_t lateDelay_ = 0;
    float hfPole_ = 0.0f;
    float lfPole_ = 0.0f;
    float lfCut_ = 0.0f;
    float hfState_ = 0.0f;
    float lfState_ = 0.0f;
    float reflectionsGain_ = 0.0f;
    float lateGain_ = 0.0f;
    bool muted_ = true;
};

// ---- the reverb DSP ----

namespace
{
// Changed reads these by position, so the order is fixed. Reflections start at silence, which
// leaves the default wet sound to the late tail.
const ParamRange kSfxReverbRanges[] = {
    {-10000.0f, 0.0f, 0.0f},       // 0 dry level mB
    {-10000.0f, 0.0f, 0.0f},       // 1 room mB
    {-10000.0f, 0.0f, 0.0f},       // 2 room HF mB
    {0.1f, 20.0f, 1.0f},           // 3 decay time s
    {0.1f, 2.0f, 0.5f},            // 4 decay HF ratio
    {-10000.0f, 1000.0f, -10000.0f}, // 5 reflections level mB
    {0.0f, 0.3f, 0.0f},            // 6 reflections delay s
    {-10000.0f, 2000.0f, 0.0f},    // 7 reverb level mB
    {0.0f, 0.1f, 0.04f},           // 8 reverb delay s
    {0.0f, 100.0f, 100.0f},        // 9 diffusion %
    {0.0f, 100.0f, 100.0f},        // 10 density %
    {20.0f, 20000.0f, 5000.0f},    // 11 HF reference Hz
    {-10000.0f, 0.0f, 0.0f},       // 12 room LF mB
    {20.0f, 10000.0f, 250.0f},     // 13 LF reference Hz
};
} // namespace

// Mono-sums its input into the network; the wet pair goes to alternate
// channels (a mono output takes their mean), added to the dry signal.
void AddWetFrame(float left, float right, float* frame, int channels)
{
    if (channels == 1)
    {
        frame[0] += 0.5f * (left + right);
        return;
    }
    for (int c = 0; c < channels; ++c)
        frame[c] += (c & 1) ? right : left;
}

// An average, so equal channels keep their level: 1.0 and 0.5 give 0.75. channels must not be 0;
// both Process methods return before that.
float MonoSumFrame(const float* frame, int channels)
{
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
        sum += FiniteOrZero(frame[c]);
    return sum / static_cast<float>(channels);
}

class SfxReverbEffect final : public ParamEffect
{
public:
    explicit SfxReverbEffect(int sampleRate) : ParamEffect(kSfxReverbRanges, 14, sampleRate), core_(sampleRate)
    {
        // The base constructor fills in the defaults without a Changed call, so the first
        // configuration is done here; the index does not matter.
        Changed(0);
    }

    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (channels <= 0)
            return;
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        // The dry pass covers the whole block before the network reads in, so the wet part is
        // correct only when out is a separate buffer.
        for (size_t i = 0; i < count; ++i)
            out[i] = dry_ * FiniteOrZero(in[i]);
        if (core_.Muted())
            return;
        for (uint32_t f = 0; f < frames; ++f)
        {
            const size_t base = static_cast<size_t>(f) * static_cast<size_t>(channels);
            float left, right;
            core_.Tick(MonoSumFrame(in + base, channels), &left, &right);
            AddWetFrame(left, right, out + base, channels);
        }
    }

    void Reset() override { core_.Reset(); }
    bool Ready() const { return core_.Ready(); }

protected:
    void Changed(int) override
    {
        dry_ = MillibelsToGain(Param(0));
        ReverbSettings s;
        s.room = MillibelsToGain(Param(1));
        s.roomHF = MillibelsToGain(Param(2));
        s.decayTime = Param(3);
        s.decayHFRatio = Param(4);
        s.reflections = MillibelsToGain(Param(5));
        s.reflectionsDelay = Param(6);
        s.reverb = MillibelsToGain(Param(7));
        s.reverbDelay = Param(8);
        s.diffusion = Param(9) / 100.0f;
        s.density = Param(10) / 100.0f;
        s.hfReference = Param(11);
        s.roomLF = MillibelsToGain(Param(12));
        s.lfReference = Param(13);
        core_.Configure(s);
    }

private:
    SchroederCore core_;
    float dry_ = 1.0f;
};

std::unique_ptr<EffectUnit> MakeSfxReverbEffect(int sampleRate)
{
    auto unit = std::make_unique<SfxReverbEffect>(sampleRate);
    if (!unit->Ready())
        return nullptr;
    return unit;
}

// ---- the 3D reverb unit ----

// Until its first properties it is off: it adds nothing.
class SchroederReverbUnit final : public ReverbUnit
{
public:
    explicit SchroederReverbUnit(int sampleRate) : core_(sampleRate) {}

    void SetProperties(const ReverbProperties& p) override
    {
        // The record's fields are limited as the reverb filter's; a NaN takes
        // the neutral value. Modulation, LF decay and flags are not modelled.
        ReverbSettings s;
        s.room = MillibelsToGain(ClampTo(static_cast<float>(p.Room), -10000.0f, 0.0f));
        s.roomHF = MillibelsToGain(ClampTo(static_cast<float>(p.RoomHF), -10000.0f, 0.0f));
        s.roomLF = MillibelsToGain(ClampTo(static_cast<float>(p.RoomLF), -10000.0f, 0.0f));
        // FiniteOr comes first because ClampTo passes a NaN on; an infinity also takes the
        // fallback rather than the nearest limit.
        s.decayTime = ClampTo(FiniteOr(p.DecayTime, 1.0f), 0.1f, 20.0f);
        s.decayHFRatio = ClampTo(FiniteOr(p.DecayHFRatio, 1.0f), 0.1f, 2.0f);
        s.reflections = MillibelsToGain(ClampTo(static_cast<float>(p.Reflections), -10000.0f, 1000.0f));
        s.reflectionsDelay = ClampTo(FiniteOr(p.ReflectionsDelay, 0.0f), 0.0f, 0.3f);
        s.reverb = MillibelsToGain(ClampTo(static_cast<float>(p.Reverb), -10000.0f, 2000.0f));
        s.reverbDelay = ClampTo(FiniteOr(p.ReverbDelay, 0.0f), 0.0f, 0.1f);
        const float envDiffusion = ClampTo(FiniteOr(p.EnvDiffusion, 1.0f), 0.0f, 1.0f);
        // The percentage and the 0 to 1 factor multiply: 50 and 0.5 give 0.25.
        s.diffusion = ClampTo(FiniteOr(p.Diffusion, 100.0f), 0.0f, 100.0f) / 100.0f * envDiffusion;
        s.density = ClampTo(FiniteOr(p.Density, 100.0f), 0.0f, 100.0f) / 100.0f;
        s.hfReference = ClampTo(FiniteOr(p.HFReference, 5000.0f), 20.0f, 20000.0f);
        s.lfReference = ClampTo(FiniteOr(p.LFReference, 250.0f), 20.0f, 10000.0f);
        core_.Configure(s);
    }

    void Process(const float* send, float* out, uint32_t frames, int channels) override
    {
        // Wet sound is added onto out, so returning early leaves the buffer as it was.
        if (channels <= 0 || core_.Muted())
            return;
        for (uint32_t f = 0; f < frames; ++f)
        {
            const size_t base = static_cast<size_t>(f) * static_cast<size_t>(channels);
            float left, right;
            core_.Tick(MonoSumFrame(send + base, channels), &left, &right);
            AddWetFrame(left, right, out + base, channels);
        }
    }

    void Reset() override { core_.Reset(); }
    bool Ready() const { return core_.Ready(); }

private:
    SchroederCore core_;
};

std::unique_ptr<ReverbUnit> MakeSchroederReverbUnit(int sampleRate)
{
    auto unit = std::make_unique<SchroederReverbUnit>(sampleRate);
    // Not ready when one of the core's three stores could not be allocated; such a core would stay
    // muted whatever its properties.
    if (!unit->Ready())
        return nullptr;
    return unit;
}

} // namespace kitfx
} // namespace soundkit
