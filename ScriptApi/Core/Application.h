#pragma once

// Application (for now only the log callback the engine calls by name), the asynchronous-operation handles and
// asset bundles. Level loading, paths and platform queries come with the application work.

#include "ScriptApi/Core/MonoBehaviour.h"

#include "Platform/Managed/Delegate.h"

namespace VelmoEngine {


enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

class Application : public managed::Object
{
public:
    // Message text, stack-trace text, kind.
    using LogCallback = managed::Func<void(managed::Ref<managed::String>, managed::Ref<managed::String>, LogType)>;

    // Stores the callback (null clears it) and tells the engine whether one exists; the threaded form lets the
    // engine call it from any thread.
    static void RegisterLogCallback(managed::Ref<LogCallback> handler);
    static void RegisterLogCallbackThreaded(managed::Ref<LogCallback> handler);
    // Called by the engine by name for every message; does nothing without a callback. The callback's
    // exceptions propagate to the engine's call.
    static void CallLogCallback(managed::Ref<managed::String> logString, managed::Ref<managed::String> stackTrace,
                                LogType type);

    // The static field behind the registration; the registration functions guard it.
    static managed::Ref<LogCallback> s_LogCallback;
};

// Handle of deferred engine work (level loads, bundle creation, unloading unused assets); made by the engine, waited
// on by coroutines. It holds one reference of the engine's operation, released by its finalizer.
class AsyncOperation : public YieldInstruction
{
public:
    AsyncOperation() { RegisterForFinalization(); }

    bool get_isDone();
    float get_progress();

    void* m_Ptr = nullptr;  // the engine's operation; the first member

protected:
    void Finalize() override;
};

class AssetBundleCreateRequest : public AsyncOperation
{
};

class AssetBundleRequest : public AsyncOperation
{
public:
    managed::Ref<managed::Object> m_AssetBundle;
    managed::Ref<managed::Object> m_Path;
    managed::Ref<managed::Object> m_Type;
};

class ResourceRequest : public AsyncOperation
{
};

class AssetBundle : public Object
{
};

// One entry of the download cache.
struct CacheIndex
{
    managed::Ref<managed::String> name;
    int32_t bytesUsed = 0;
    int32_t expires = 0;
};

} // namespace VelmoEngine
