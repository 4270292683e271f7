/*
 * Counts runs of the start hook and binds a function returning 42 to the name TinyProbe calls.
 */
#include "Tests/Modules/Tiny/Bindings/TinyScriptBindings.h"
#include <cstdint>
#include "Platform/Managed/InternalCall.h"

namespace
{
int s_Starts = 0;
int32_t TinyProbe_GetAnswer() { return 42; }
}

void RegisterTinyScriptBindings()
{
    ++s_Starts;
    managed::RegisterInternalCall("VelmoEngine.TinyProbe::GetAnswer", &TinyProbe_GetAnswer);
}

int GetTinyStartCount() { return s_Starts; }
