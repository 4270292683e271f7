#include "ScriptApi/Core/Application.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/ApplicationCalls.h"

#include "Platform/Managed/ClassBuilder.h"

#include <mutex>

namespace VelmoEngine {

using managed::ClassBuilder;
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

bool AsyncOperation::get_isDone()
{
    return ec::AsyncOperation_get_isDone(this);
}

float AsyncOperation::get_progress()
{
    return ec::AsyncOperation_get_progress(this);
}

void AsyncOperation::Finalize()
{
    // A handle the engine never filled holds no reference.
    detail::FinalizeNativeHandle(this, m_Ptr, ec::AsyncOperation_InternalDestroy, "AsyncOperation");
}

void DeclareLogType(managed::Image& image)
{
    ClassBuilder<LogType>(image, kNs, "LogType")
        .EnumValue("Error", LogType::Error)
        .EnumValue("Assert", LogType::Assert)
        .EnumValue("Warning", LogType::Warning)
        .EnumValue("Log", LogType::Log)
        .EnumValue("Exception", LogType::Exception);
}

void DeclareApplication(managed::Image& image)
{
    using A = Application;
    ClassBuilder<A>(image, kNs, "Application", managed::kClassSealed)
        .StaticField<&A::s_LogCallback>("s_LogCallback")
        .Method<&A::RegisterLogCallback>("RegisterLogCallback")
        .Method<&A::RegisterLogCallbackThreaded>("RegisterLogCallbackThreaded")
        .Method<&A::CallLogCallback>("CallLogCallback");
    ClassBuilder<AsyncOperation>(image, kNs, "AsyncOperation")
        .Parent<YieldInstruction>()
        .Method<&AsyncOperation::get_isDone>("get_isDone")
        .Method<&AsyncOperation::get_progress>("get_progress");
    ClassBuilder<AssetBundleCreateRequest>(image, kNs, "AssetBundleCreateRequest").Parent<AsyncOperation>();
    ClassBuilder<AssetBundleRequest>(image, kNs, "AssetBundleRequest")
        .Parent<AsyncOperation>()
        .Field<&AssetBundleRequest::m_AssetBundle>("m_AssetBundle")
        .Field<&AssetBundleRequest::m_Path>("m_Path")
        .Field<&AssetBundleRequest::m_Type>("m_Type");
    ClassBuilder<ResourceRequest>(image, kNs, "ResourceRequest").Parent<AsyncOperation>();
    ClassBuilder<AssetBundle>(image, kNs, "AssetBundle").Parent<VelmoEngine::Object>();
    ClassBuilder<CacheIndex>(image, kNs, "CacheIndex")
        .Field<&CacheIndex::name>("name", managed::kFieldPublic)
        .Field<&CacheIndex::bytesUsed>("bytesUsed", managed::kFieldPublic)
        .Field<&CacheIndex::expires>("expires", managed::kFieldPublic);
}

} // namespace VelmoEngine
