#pragma once
// How many particles a system emits: a rate over cycle time or over distance
// travelled, and up to four bursts. The fractional remainder lives in the
// system state (ParticleEmissionState), not here.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

struct ParticleEmissionState;

enum EmissionType
{
    kEmissionTypeTime = 0,
    kEmissionTypeDistance = 1, // and every other value
};

class EmissionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr int kMaxBursts = 4;

    EmissionModule();

    // Continuous plus burst count over the step from t0 to t1 (cycle times).
    unsigned int CalculateEmissionCount(ParticleEmissionState& emissionState, unsigned int& continuousCount,
                                        const Vector3f& emitterVelocity, float t0, float t1, float dt,
                                        float lengthInSec) const;
    // The counts of the bursts in use whose time lies in [from, to).
    unsigned int CountBursts(float from, float to) const;
    void CheckConsistency();

    // The counts come before the times in the stream.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    int m_Type = kEmissionTypeTime;
    MinMaxCurve rate;
    float time[kMaxBursts] = {};              // "time0".."time3"
    UInt16 cnt[kMaxBursts] = {30, 30, 30, 30}; // "cnt0".."cnt3"
    UInt8 m_BurstCount = 0;
};

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(rate, "rate");
    transfer.Transfer(cnt[0], "cnt0");
    transfer.Transfer(cnt[1], "cnt1");
    transfer.Transfer(cnt[2], "cnt2");
    transfer.Transfer(cnt[3], "cnt3");
    transfer.Transfer(time[0], "time0");
    transfer.Transfer(time[1], "time1");
    transfer.Transfer(time[2], "time2");
    transfer.Transfer(time[3], "time3");
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
}
