// "VelmoEngine.Debug::...", "VelmoEngine.VelmoLogWriter::...",
// "VelmoEngine.UnhandledExceptionHandler::..." bindings and the log callback
// of "VelmoEngine.Application::SetLogCallbackDefined". The log writer and
// Internal_Log may run on any thread that runs managed code; the log callback
// on the reporting thread when installed as threaded.
#include <cstdlib>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/DebugCalls.h"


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
// Every central-log message to the managed Application.CallLogCallback (message, stack trace, type); nothing
// without a scripting manager or from a thread the runtime does not know.
void CallScriptLogCallback(const char* message, const char* stackTrace, LogType type)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || !IsScriptingThreadAttached())
        return;
    ScriptingMethodPtr method = manager->GetCommonClasses().callLogCallback;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddString(message);
    invocation.arguments.AddString(stackTrace);
    invocation.arguments.AddInt(type);
    // A report of the callback's own exception would come back here; the log drops it anyway.
    invocation.logException = false;
    invocation.Invoke();
}

void Application_SetLogCallbackDefined(bool defined, bool threaded)
{
    SetLogMessageCallback(defined ? &CallScriptLogCallback : nullptr, threaded);
}
} // namespace

void RegisterLogBindings()
{
    VELMO_BIND(Debug, Internal_Log, &Debug_Internal_Log);
    VELMO_BIND(Debug, Break, &Debug_Break);
    VELMO_BIND(Debug, get_isDebugBuild, &Debug_get_isDebugBuild);
    VELMO_BIND(VelmoLogWriter, WriteStringToVelmoLog, &VelmoLogWriter_WriteStringToVelmoLog);
    VELMO_BIND(UnhandledExceptionHandler, NativeUnhandledExceptionHandler,
               &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
    VELMO_BIND(Application, SetLogCallbackDefined, &Application_SetLogCallbackDefined);
}
