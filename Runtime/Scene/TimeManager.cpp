/*
 * Advances game time from the platform clock in Update, then lets StepFixedTime catch up in equal
 * steps. The frame clock and the fixed clock have a TimeSet each, and the one in force is copied
 * to m_ActiveTime. m_ZeroTime is the clock reading that stands for game time 0; SetTime moves it
 * so that time lost to clamping or scaling is not made up later. The two reset flags are used up
 * by consecutive calls to Update, one holding time still and one taking a nominal step.
 */
#include "Runtime/Scene/TimeManager.h"
#include <cmath>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(TimeManager)

namespace
{
constexpr float kMinimumDeltaTime = 1e-5f;
constexpr float kNominalFrameStep = 0.02f;
constexpr float kMinimumFixedStep = 1e-4f;
constexpr float kMaximumFixedStep = 10.0f;

float InverseOf(float deltaTime) { return deltaTime > kMinimumDeltaTime ? 1.0f / deltaTime : 1.0f; }

// Bias-corrected exponential average: the first sample after the weight was
// reset to 0 replaces the average.
void Smooth(TimeManager::TimeSet& set)
{
    // From 0 the weight goes to 0.2, so a = 1 and the sample is taken whole. The next one gives
    // 0.36 and a = 0.56; later a settles at 0.2.
    set.m_SmoothingWeight = set.m_SmoothingWeight * 0.8f + 0.2f;
    const float a = 0.2f / set.m_SmoothingWeight;
    set.m_SmoothDeltaTime = (1.0f - a) * set.m_SmoothDeltaTime + a * set.m_DeltaTime;
}
} // namespace

TimeManager::TimeManager(MemLabelId label, int mode) : GlobalGameManager(label, mode)
{
    // Set before ResetTime, which divides by it.
    m_FixedTime.m_DeltaTime = 0.02f;
    ResetTime();
}

TimeManager::~TimeManager() {}

void TimeManager::CheckConsistency()
{
    // The negated comparisons also catch NaN, which would keep the fixed-step
    // loop running for ever.
    float& fixedStep = m_FixedTime.m_DeltaTime;
    if (!(fixedStep >= kMinimumFixedStep))
        fixedStep = kMinimumFixedStep;
    else if (fixedStep > kMaximumFixedStep)
        fixedStep = kMaximumFixedStep;
    // Comes after the step is clamped, as it compares with the final value: a step of 20 becomes
    // 10 and lifts a maximum of 1/3 to 10.
    if (!(m_MaximumTimestep >= fixedStep))
        m_MaximumTimestep = fixedStep;
    // A loaded scale outside 0..100 is brought back into range (NaN to 1),
    // for the same reason.
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    else if (m_TimeScale < 0.0f)
        m_TimeScale = 0.0f;
    else if (m_TimeScale > 100.0f)
        m_TimeScale = 100.0f;
}

void TimeManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::SetTime(double t)
{
    TimeSet& set = m_DynamicTime;
    set.m_LastTime = set.m_Time;
    set.m_Time = t;
    set.m_DeltaTime = static_cast<float>(t - set.m_LastTime);
    set.m_InvDeltaTime = InverseOf(set.m_DeltaTime);
    Smooth(set);
    m_ActiveTime = set;
    // With the clock at 50 and t = 3 this gives 47, so an Update at 50.1 finds 0.1 elapsed,
    // whatever the time scale was.
    m_ZeroTime = GetTimeSinceStartup() - set.m_Time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    // Leaves the time as it is and does not touch m_ResyncNextFrame, so a reset that sets both
    // flags gets its nominal step on the next call.
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_ResyncNextFrame)
    {
        m_ResyncNextFrame = false;
        SetTime(m_DynamicTime.m_Time + static_cast<double>(kNominalFrameStep * m_TimeScale));
        // SetTime has just counted the nominal step as a sample. Clearing the weight, also in the
        // copy already made, lets the first measured delta replace it in the average.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
        m_ActiveTime.m_SmoothingWeight = 0.0f;
        return;
    }

    const double now = GetTimeSinceStartup();
    const double realtime = now - m_StartupTime;
    m_RealDeltaTime = realtime - m_RealtimeStartOfFrame;
    m_RealtimeStartOfFrame = realtime;
    // Real, unscaled seconds since the last advance. The limits below apply to this value and the
    // scale comes after: 2 s with a maximum of 1/3 and a scale of 0.5 advances by 1/6.
    const double elapsed = (now - m_ZeroTime) - m_DynamicTime.m_Time;

    if (elapsed > m_MaximumTimestep)
        SetTime(m_DynamicTime.m_Time + static_cast<double>(m_MaximumTimestep * m_TimeScale));
    else if (elapsed < kMinimumDeltaTime)
        SetTime(m_DynamicTime.m_Time + static_cast<double>(m_TimeScale * kMinimumDeltaTime));
    else if (std::fabs(m_TimeScale - 1.0f) < 1e-6f)
    {
        // The common case: follow the clock without moving the zero time.
        TimeSet& set = m_DynamicTime;
        // SetTime would read the clock a second time, and the time between the two readings would
        // be lost in each frame.
        set.m_LastTime = set.m_Time;
        set.m_Time = now - m_ZeroTime;
        set.m_DeltaTime = static_cast<float>(elapsed);
        set.m_InvDeltaTime = InverseOf(set.m_DeltaTime);
        Smooth(set);
        m_ActiveTime = set;
    }
    else
        SetTime(m_DynamicTime.m_Time + static_cast<double>(static_cast<float>(elapsed) * m_TimeScale));
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_Time + static_cast<double>(m_FixedTime.m_DeltaTime);
    // With a step of 0.02, fixed time 0.04 and frame time 0.07, the step to 0.06 runs and 0.08
    // ends the loop; the remaining 0.01 counts towards the next frame.
    if (next > m_DynamicTime.m_Time && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_IsInFixedTimeStep = false;
        return false;
    }
    m_FixedTime.m_LastTime = m_FixedTime.m_Time;
    // The very first step after a reset runs at the current fixed time.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_Time = next;
    m_ActiveTime = m_FixedTime;
    m_IsInFixedTimeStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::ResetTime()
{
    m_DynamicTime.m_Time = 0.0;
    m_DynamicTime.m_LastTime = 0.0;
    m_DynamicTime.m_DeltaTime = kNominalFrameStep;
    m_DynamicTime.m_InvDeltaTime = 1.0f / kNominalFrameStep;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;

    m_FixedTime.m_Time = 0.0;
    m_FixedTime.m_LastTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;

    m_FirstFrameAfterReset = true;
    m_ResyncNextFrame = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    m_ZeroTime = m_StartupTime = GetTimeSinceStartup();
    m_RealtimeStartOfFrame = 0.0;
    m_RealDeltaTime = 0.0;
}

void TimeManager::ResyncNextFrame() { m_ResyncNextFrame = true; }

void TimeManager::DidFinishLoadingLevel()
{
    // At frame time 12.5 the offset is -12.5, so GetTimeSinceLevelLoad starts again at 0 while the
    // frame time itself goes on.
    m_LevelLoadOffset = -m_DynamicTime.m_Time;
    m_FirstFrameAfterReset = true;
    m_ResyncNextFrame = true;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::SetFixedDeltaTime(float fixedStep)
{
    // Kept in the loaded range: a step of 0 would never let the fixed-step
    // loop end.
    m_FixedTime.m_DeltaTime = fixedStep;
    // May raise the maximum timestep as well: a step of 1 lifts 1/3 to 1. The two values below
    // must come from the clamped step.
    CheckConsistency();
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::SetMaximumTimestep(float maximumTimestep)
{
    m_MaximumTimestep = maximumTimestep;
    CheckConsistency();
}

double TimeManager::GetRealtimeSinceStartup() const { return GetTimeSinceStartup() - m_StartupTime; }

TimeManager& GetTimeManager() { return *static_cast<TimeManager*>(GetManagerPtrFromContext(kTimeManagerSlot)); }
TimeManager* GetTimeManagerPtr() { return static_cast<TimeManager*>(GetManagerPtrFromContext(kTimeManagerSlot)); }
