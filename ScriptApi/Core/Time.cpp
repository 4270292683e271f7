#include "ScriptApi/Core/Time.h"

#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

float Time::get_deltaTime()
{
    return EngineCall::Time_get_deltaTime();
}

void DeclareTime(managed::Image& image)
{
    managed::ClassBuilder<Time>(image, kNs, "Time", managed::kClassSealed).Property<&Time::get_deltaTime>("deltaTime");
}

} // namespace VelmoEngine
