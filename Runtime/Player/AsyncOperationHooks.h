#pragma once
// The player's side of the bridge's hooks for asynchronous operations:
// coroutines yielding a managed AsyncOperation wait on its native operation,
// and the script reload waits for the preload queue.
//
// Layout read: a managed VelmoEngine::AsyncOperation (ScriptApi; also its
// subclasses) holds the native operation in its first member, `void* m_Ptr`,
// an `::AsyncOperation*` (null: none) carrying one reference of its own.
// Downloads: the managed class "WWW" of the engine's assembly, found by name;
// a VelmoEngine::WWW holds its native `::WWW*` in `void* m_Ptr` (null: none).
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"

// CoroutineAsyncHooks for native AsyncOperations and downloads (WWW).
class PlayerCoroutineAsyncHooks : public CoroutineAsyncHooks
{
public:
    void* GetNativeAsyncOperation(ScriptingObjectPtr managedOperation) override;
    bool IsDone(void* operation) override;
    bool HasCoroutineCallback(void* operation) override;
    void SetCoroutineCallback(void* operation, Coroutine::ContinueFunction* callback, Object* behaviour,
                              Coroutine* coroutine, Coroutine::ReleaseFunction* cleanup) override;
    void ClearCoroutineCallback(void* operation) override;
    void Retain(void* operation) override;
    void Release(void* operation) override;
    ScriptingClassPtr GetAsyncOperationClass() override;

    void* GetNativeDownload(ScriptingObjectPtr managedWWW) override;
    // WWW::CallWhenDone: callback(behaviour, coroutine) once the download is done.
    void PollDownload(void* download, Coroutine::ContinueFunction* callback, Object* behaviour,
                      Coroutine* coroutine, Coroutine::ReleaseFunction* cleanup) override;
    DownloadPollFunction* GetDownloadPollCallback() override;
    ScriptingClassPtr GetWWWClass() override;
};

// WaitForAllBackgroundOperations is the preload manager's WaitForAllOperations.
// RegisterKeptInternalCalls keeps the default: the shell's services derive
// from this class to add its kept list, and install themselves after
// InstallPreloadHooks.
class PlayerMonoManagerServices : public MonoManagerServices
{
public:
    void WaitForAllBackgroundOperations() override;
};

// Start-up: creates the preload manager (the queue below the player) and
// installs the two hook objects above. Again: installs them again.
void InstallPreloadHooks();
// Shutdown: puts the bridge's defaults back (the manager is left to DestroyPreloadManager).
void UninstallPreloadHooks();
