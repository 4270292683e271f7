// "VelmoEngine.Debug::...", "VelmoEngine.VelmoLogWriter::..." and
// "VelmoEngine.UnhandledExceptionHandler::..." bindings. The log writer and
// Internal_Log may run on any thread that runs managed code.
#include <cstdlib>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/EngineCalls.h"

namespace EC = VelmoEngine::EngineCall;

namespace
{
SInt32 ScriptLogModeForLevel(int32_t level)
{
    switch (level)
    {
    case 0:
        return kLogModeScriptLog;
    case 1:
        return kLogModeScriptWarning;
    default:
        return kLogModeScriptError;
    }
}

void Debug_Internal_Log(int32_t level, const managed::String* msg, managed::Object* context)
{
    const EngineString text = BindingStringArgument(msg);
    // The context is not resolved: the log only points at what is loaded.
    ReportMessage(text.c_str(), 0, "VelmoEngineDebug", 49, ScriptLogModeForLevel(level),
                  GetCachedPtrFromScriptingObject(context), 0);
}

void Debug_Break()
{
}

bool Debug_get_isDebugBuild()
{
    return GetScriptBindingHooks().IsDebugBuild();
}

void VelmoLogWriter_WriteStringToVelmoLog(const managed::String* text)
{
    if (text == nullptr)
        return;
    PrintConsole("%s", ScriptingStringToEngineString(text).c_str());
}

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    // The managed handler has logged it; on the main thread the crash reporter must see the process end.
    if (CurrentThreadIsMainThread())
        std::abort();
}
} // namespace

void RegisterLogBindings()
{
    RegisterBinding<EC::Debug_Internal_Log>("VelmoEngine.Debug::Internal_Log", &Debug_Internal_Log);
    RegisterBinding<EC::Debug_Break>("VelmoEngine.Debug::Break", &Debug_Break);
    RegisterBinding<EC::Debug_get_isDebugBuild>("VelmoEngine.Debug::get_isDebugBuild", &Debug_get_isDebugBuild);
    RegisterBinding<EC::VelmoLogWriter_WriteStringToVelmoLog>("VelmoEngine.VelmoLogWriter::WriteStringToVelmoLog",
                                                              &VelmoLogWriter_WriteStringToVelmoLog);
    RegisterBinding<EC::UnhandledExceptionHandler_NativeUnhandledExceptionHandler>(
        "VelmoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
        &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
}
