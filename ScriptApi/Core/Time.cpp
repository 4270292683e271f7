/*
 * Passes each Time member straight to its engine call and registers the class as sealed. Nothing
 * is stored between calls, so a script that needs one consistent value should read it once and
 * keep it.
 */
#include "ScriptApi/Core/Time.h"

#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;

float Time::get_time() { return ec::Time_get_time(); }
float Time::get_deltaTime() { return ec::Time_get_deltaTime(); }
int32_t Time::get_frameCount() { return ec::Time_get_frameCount(); }
void Time::set_timeScale(float value) { ec::Time_set_timeScale(value); }
float Time::get_realtimeSinceStartup() { return ec::Time_get_realtimeSinceStartup(); }

void DeclareTime(managed::Image& image)
{
    using T = Time;
    managed::ClassBuilder<T>(image, kNs, "Time", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
