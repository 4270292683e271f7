/*
 * Links the script bridge's coroutines and script reload to the player's native operations,
 * downloads and preload queue. A managed handle is first unwrapped to a void pointer, which the
 * bridge then passes back to the other methods, where it is cast to its native type again.
 * Operation pointers and download pointers therefore must not be mixed. The two hook objects are
 * file-level statics, and installing them hands their addresses to the bridge.
 */
#include "Runtime/Player/AsyncOperationHooks.h"

#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/WWW.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Web/WWW.h"

namespace
{
PlayerCoroutineAsyncHooks s_CoroutineAsyncHooks;
PlayerMonoManagerServices s_MonoManagerServices;

// Unchecked cast: the pointer must come from GetNativeAsyncOperation and not be null, since the
// callers below dereference the result at once.
AsyncOperation* Native(void* operation) { return static_cast<AsyncOperation*>(operation); }
} // namespace

void* PlayerCoroutineAsyncHooks::GetNativeAsyncOperation(ScriptingObjectPtr managedOperation)
{
    // The cast gives null for a null object as well as for one of another class, so both read as
    // "no operation", just like a handle whose m_Ptr is null.
    auto* handle = dynamic_cast<VelmoEngine::AsyncOperation*>(managedOperation);
    return handle != nullptr ? handle->m_Ptr : nullptr;
}

bool PlayerCoroutineAsyncHooks::IsDone(void* operation) { return Native(operation)->IsDone(); }

bool PlayerCoroutineAsyncHooks::HasCoroutineCallback(void* operation)
{
    return Native(operation)->HasCoroutineCallback();
}

void PlayerCoroutineAsyncHooks::SetCoroutineCallback(void* operation, Coroutine::ContinueFunction* callback,
                                                     Object* behaviour, Coroutine* coroutine,
                                                     Coroutine::ReleaseFunction* cleanup)
{
    Native(operation)->SetCoroutineCallback(callback, behaviour, coroutine, cleanup);
}

void PlayerCoroutineAsyncHooks::ClearCoroutineCallback(void* operation)
{
    // Clearing goes through the same setter, with callback, behaviour, coroutine and cleanup all
    // null.
    Native(operation)->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
}

// This reference comes on top of the one the managed handle carries, so each Retain needs its own
// Release.
void PlayerCoroutineAsyncHooks::Retain(void* operation) { Native(operation)->Retain(); }
void PlayerCoroutineAsyncHooks::Release(void* operation) { Native(operation)->Release(); }

ScriptingClassPtr PlayerCoroutineAsyncHooks::GetAsyncOperationClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr;
}

void* PlayerCoroutineAsyncHooks::GetNativeDownload(ScriptingObjectPtr managedWWW)
{
    auto* handle = dynamic_cast<VelmoEngine::WWW*>(managedWWW);
    return handle != nullptr ? handle->m_Ptr : nullptr;
}

void PlayerCoroutineAsyncHooks::PollDownload(void* download, Coroutine::ContinueFunction* callback, Object* behaviour,
                                             Coroutine* coroutine, Coroutine::ReleaseFunction* cleanup)
{
    WWW::CallWhenDone(static_cast<WWW*>(download), callback, behaviour, coroutine, cleanup);
}

CoroutineAsyncHooks::DownloadPollFunction* PlayerCoroutineAsyncHooks::GetDownloadPollCallback()
{
    return &WWW::CallWhenDonePoll;
}

ScriptingClassPtr PlayerCoroutineAsyncHooks::GetWWWClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    // Looked up by name on each call and not kept here, so no class pointer is held across a
    // script reload.
    return manager != nullptr ? manager->GetEngineClass("WWW", true) : nullptr;
}

void PlayerMonoManagerServices::WaitForAllBackgroundOperations()
{
    GetPreloadManager().WaitForAllOperations();
}

void InstallPreloadHooks()
{
    // Called for its side effect: the queue exists before the bridge can reach
    // WaitForAllBackgroundOperations.
    GetPreloadManager();
    SetCoroutineAsyncHooks(&s_CoroutineAsyncHooks);
    // Replaces whatever services are installed, so a derived services object has to be set again
    // after a repeated call.
    SetMonoManagerServices(&s_MonoManagerServices);
}

void UninstallPreloadHooks()
{
    SetCoroutineAsyncHooks(nullptr);
    SetMonoManagerServices(nullptr);
}
