// "VelmoEngine.Time::..." bindings: the time manager's frame clock. Only the delta time so far.
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/TimeCalls.h"

namespace
{
// 0 without a time manager (nothing has ticked).
float Time_get_deltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    if (!time)
    {
        ErrorString("Time.deltaTime: no time manager");
        return 0.0f;
    }
    return time->GetDeltaTime();
}
} // namespace

void RegisterTimeBindings()
{
    VELMO_BIND(Time, get_deltaTime, &Time_get_deltaTime);
}
