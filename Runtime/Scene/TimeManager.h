#pragma once
// TimeManager (class 5, context slot 7): the global manager that owns game
// time. Once per frame the player loop calls Update, which advances the frame
// clock from the platform clock (GetTimeSinceStartup), scaled by the time
// scale and clamped; then it calls StepFixedTime until it returns false and
// runs one fixed update per true. Every reader sees the active set: the fixed
// clock during a fixed step, the frame clock otherwise. Main thread only.
#include "Runtime/Core/BaseClasses/GameManager.h"

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, kTimeManagerClassID)
public:
    // The values describing one clock.
    struct TimeSet
    {
        double m_Time = 0.0;
        double m_LastTime = 0.0;
        float m_DeltaTime = 0.0f;       // time - last time
        float m_SmoothDeltaTime = 0.0f; // bias-corrected exponential average of the delta time
        float m_SmoothingWeight = 0.0f; // weight of the average, moves towards 1
        float m_InvDeltaTime = 0.0f;    // 1 / delta time, or 1 when delta time <= 1e-5
    };

    // Fixed step 0.02, time scale 1, maximum timestep 1/3, then ResetTime.
    TimeManager(MemLabelId label, int mode);
    ~TimeManager() override;

    // Field flags of the three serialized settings.
    static constexpr UInt32 kSettingFieldFlags = 2048;

    // Clamps the fixed step to 1e-4..10 and raises the maximum allowed
    // timestep to at least the fixed step.
    void CheckConsistency() override;
    // Fixed set's smoothed delta = fixed step, its inverse = 1 / fixed step.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // --- Per frame ----------------------------------------------------------
    // Advances the frame clock once (the player loop's per-frame call).
    void Update();
    // Loop test of the fixed-step loop: true runs one fixed step (readers then
    // see the fixed clock); the final false restores the frame values.
    bool StepFixedTime();

    // --- Control ------------------------------------------------------------
    // Times 0, flags set so that update 1 keeps 0, update 2 advances by a
    // nominal 0.02 x scale and later ones follow the clock; frame counts 0.
    void ResetTime();
    // The next update advances by 0.02 x time scale (after a pause/resume).
    void ResyncNextFrame();
    // After a level load: time since level load restarts at 0; the load's
    // frame and the one after do not count the loading time.
    void DidFinishLoadingLevel();
    // 0..100; anything else (NaN too) is reported and ignored.
    void SetTimeScale(float scale);
    // The serialized settings (no range check; CheckConsistency clamps).
    void SetFixedDeltaTime(float fixedStep);
    void SetMaximumTimestep(float maximumTimestep);

    // --- Readers (the active set unless said otherwise) ---------------------
    double GetCurTime() const { return m_ActiveTime.m_Time; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    float GetTimeScale() const { return m_TimeScale; }
    // True between a StepFixedTime that returned true and the one returning false.
    bool IsUsingFixedTimeStep() const { return m_IsInFixedTimeStep; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    // Minus the frame time at which the last level finished loading.
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_Time + m_LevelLoadOffset; }
    // Clock now - clock at the last reset.
    double GetRealtimeSinceStartup() const;
    // Real seconds between the last two clock-following updates.
    double GetRealDeltaTime() const { return m_RealDeltaTime; }

    // The three sets themselves, for diagnostics and tests.
    const TimeSet& GetFrameTimeSet() const { return m_DynamicTime; }
    const TimeSet& GetFixedTimeSet() const { return m_FixedTime; }
    const TimeSet& GetActiveTimeSet() const { return m_ActiveTime; }

private:
    // Advances the frame set to t and moves the zero time so that real time
    // continues from t.
    void SetTime(double t);

    TimeSet m_FixedTime;
    TimeSet m_DynamicTime;
    TimeSet m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_ResyncNextFrame = true;
    bool m_FirstFixedFrameAfterReset = true;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_StartupTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_RealtimeStartOfFrame = 0.0;
    double m_RealDeltaTime = 0.0;
    bool m_IsInFixedTimeStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
};

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kSettingFieldFlags);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kSettingFieldFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kSettingFieldFlags);
}

// The manager in slot 7 (must be there) / null when the slot is empty.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
