/*
 * Reaches the native answer through an internal call looked up by a name that must match the
 * registered one exactly.
 */
#include "Tests/Modules/Tiny/Bindings/TinyProbe.h"
#include "Platform/Managed/InternalCall.h"

namespace VelmoEngine
{
int32_t TinyProbe::GetAnswer()
{
    static managed::InternalCall<int32_t()> s_GetAnswer("VelmoEngine.TinyProbe::GetAnswer");
    return s_GetAnswer();
}
}
