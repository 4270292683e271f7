// "VelmoEngine.Time::..." bindings: the time manager's clocks. The active set
// is the frame clock, or the fixed-step clock while the fixed loop runs.
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/TimeCalls.h"

namespace
{
// Null, with an error, before the time manager exists (nothing has ticked).
TimeManager* Time(const char* what)
{
    TimeManager* time = GetTimeManagerPtr();
    if (!time)
        ErrorString(FormatString("Time.%s: no time manager", what).c_str());
    return time;
}

float Time_get_time()
{
    TimeManager* time = Time("time");
    return time ? float(time->GetCurTime()) : 0.0f;
}

float Time_get_deltaTime()
{
    TimeManager* time = Time("deltaTime");
    return time ? time->GetDeltaTime() : 0.0f;
}

int32_t Time_get_frameCount()
{
    TimeManager* time = Time("frameCount");
    return time ? time->GetFrameCount() : 0;
}

// The manager refuses values outside 0..100 with its error.
void Time_set_timeScale(float value)
{
    if (TimeManager* time = Time("timeScale"))
        time->SetTimeScale(value);
}

float Time_get_realtimeSinceStartup()
{
    TimeManager* time = Time("realtimeSinceStartup");
    return time ? float(time->GetRealtimeSinceStartup()) : 0.0f;
}
} // namespace

void RegisterTimeBindings()
{
    VELMO_BIND(Time, get_time, &Time_get_time);
    VELMO_BIND(Time, get_deltaTime, &Time_get_deltaTime);
    VELMO_BIND(Time, get_frameCount, &Time_get_frameCount);
    VELMO_BIND(Time, set_timeScale, &Time_set_timeScale);
    VELMO_BIND(Time, get_realtimeSinceStartup, &Time_get_realtimeSinceStartup);
}
