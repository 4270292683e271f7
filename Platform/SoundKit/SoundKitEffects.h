#pragma once
// Shared pieces of the built-in effects (SoundKitEffects*.cpp).

#include "Platform/SoundKit/SoundKitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace soundkit
{
namespace kitfx
{

// State for this many interleaved channels; channels beyond it get the dry
// path only. The mix itself is at most stereo.
constexpr int kMaxChannels = 8;
constexpr int kMaxParameters = 16;

struct ParamRange
{
    float min;
    float max;
    float def;
};

inline float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
inline float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }
// Recursive state is cut to zero long before it could turn denormal.
inline float FlushTiny(float value) { return std::fabs(value) < 1e-18f ? 0.0f : value; }
inline float ClampTo(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

// Parameters by index, limited to their ranges on the way in; a NaN keeps
// the current value. Changed() runs in SetParameter, never in Process: the
// mixer sets parameters between blocks, so derived state (and buffer sizes)
// may be recomputed there.
class ParamEffect : public EffectUnit
{
public:
    ParamEffect(const ParamRange* ranges, int count, int sampleRate);
    int ParameterCount() const override { return count_; }
    void SetParameter(int index, float value) override;
    float GetParameter(int index) const override;

protected:
    virtual float Limit(int index, float value) const;
    virtual void Changed(int index) { (void)index; }
    float Param(int index) const { return values_[index]; }

    const int rate_;

private:
    const ParamRange* ranges_;
    int count_;
    float values_[kMaxParameters];
};

// Sample storage of a delay line on the kit's heap (DSP buffer memory),
// sized outside Process. A failed allocation leaves it empty.
class FxBuffer
{
public:
    FxBuffer() = default;
    FxBuffer(const FxBuffer&) = delete;
    FxBuffer& operator=(const FxBuffer&) = delete;
    ~FxBuffer() { Release(); }

    bool Resize(size_t samples)
    {
        Release();
        if (samples == 0)
            return true;
        data_ = static_cast<float*>(KitAlloc(samples * sizeof(float), kMemoryDSPBuffer));
        if (data_ == nullptr)
            return false;
        size_ = samples;
        Clear();
        return true;
    }
    void Clear() { std::fill(data_, data_ + size_, 0.0f); }
    float* Data() { return data_; }
    size_t Size() const { return size_; }

private:
    void Release()
    {
        KitFree(data_, kMemoryDSPBuffer);
        data_ = nullptr;
        size_ = 0;
    }

    float* data_ = nullptr;
    size_t size_ = 0;
};

// Copies in to out, gaining the channels at or past first (no state for them).
void DryCopyFrom(const float* in, float* out, uint32_t frames, int channels, int first, float gain);

std::unique_ptr<EffectUnit> MakeBiquadEffect(bool highPass, int sampleRate);
std::unique_ptr<EffectUnit> MakeDistortionEffect(int sampleRate);
std::unique_ptr<EffectUnit> MakeEchoEffect(int sampleRate);
std::unique_ptr<EffectUnit> MakeChorusEffect(int sampleRate);
std::unique_ptr<EffectUnit> MakeSfxReverbEffect(int sampleRate);
std::unique_ptr<ReverbUnit> MakeSchroederReverbUnit(int sampleRate);

} // namespace kitfx
} // namespace soundkit
