// The built-in effect algorithms and the 3D reverb unit.

#include "Platform/SoundKit/SoundKitInternal.h"

#include <cmath>
#include <cstring>

namespace soundkit
{
namespace kitfx
{

class PassThroughEffect final : public EffectUnit
{
public:
    int ParameterCount() const override { return 0; }
    void SetParameter(int, float) override {}
    float GetParameter(int) const override { return 0.0f; }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (frames == 0 || channels <= 0)
            return;
        std::memcpy(out, in, sizeof(float) * frames * static_cast<size_t>(channels));
    }
    void Reset() override {}
};

class SilentReverb final : public ReverbUnit
{
public:
    void SetProperties(const ReverbProperties&) override {}
    void Process(const float*, float*, uint32_t, int) override {}
    void Reset() override {}
};

} // namespace kitfx

std::unique_ptr<EffectUnit> MakeEffect(DSPType type, int sampleRate)
{
    (void)sampleRate;
    switch (type)
    {
    case kDSPTypeLowPass:
    case kDSPTypeHighPass:
    case kDSPTypeEcho:
    case kDSPTypeDistortion:
    case kDSPTypeChorus:
    case kDSPTypeSFXReverb:
        return std::make_unique<kitfx::PassThroughEffect>();
    default:
        return nullptr;
    }
}

std::unique_ptr<ReverbUnit> MakeReverbUnit(int sampleRate)
{
    (void)sampleRate;
    return std::make_unique<kitfx::SilentReverb>();
}

float MillibelsToGain(float millibels)
{
    if (!(millibels > -10000.0f))
        return 0.0f;
    return std::pow(10.0f, millibels / 2000.0f);
}

} // namespace soundkit
