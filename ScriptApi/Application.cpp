#include "ScriptApi/Application.h"

#include "ScriptApi/ApiSupport.h"
#include "ScriptApi/ApplicationCalls.h"

#include <mutex>

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

Ref<Application::LogCallback> Application::s_LogCallback;

namespace {

// Guards the copy and the assignment of the callback reference only: a Ref is not an atomic word, and the
// threaded callback is read on the reporting thread.
std::mutex s_LogCallbackMutex;

void SetLogCallbackDefined(bool defined, bool threaded)
{
    ec::Application_SetLogCallbackDefined(defined, threaded);
}

} // namespace

void Application::RegisterLogCallback(Ref<LogCallback> handler)
{
    const bool defined = handler.Get() != nullptr;
    {
        std::lock_guard<std::mutex> lock(s_LogCallbackMutex);
        s_LogCallback.Swap(handler);
    }
    SetLogCallbackDefined(defined, false);
}

void Application::RegisterLogCallbackThreaded(Ref<LogCallback> handler)
{
    const bool defined = handler.Get() != nullptr;
    {
        std::lock_guard<std::mutex> lock(s_LogCallbackMutex);
        s_LogCallback.Swap(handler);
    }
    SetLogCallbackDefined(defined, true);
}

void Application::CallLogCallback(Ref<String> logString, Ref<String> stackTrace, LogType type)
{
    // One read of the field: a concurrent registration is seen before or after, never half-way.
    Ref<LogCallback> callback;
    {
        std::lock_guard<std::mutex> lock(s_LogCallbackMutex);
        callback = s_LogCallback;
    }
    if (callback.Get())
        callback->Invoke(std::move(logString), std::move(stackTrace), type);
}

} // namespace VelmoEngine
