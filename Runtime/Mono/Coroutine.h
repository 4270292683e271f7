#pragma once
// The native record of one running coroutine: a script's enumerator stepped
// by the engine. Each step calls MoveNext; the value the enumerator then
// yields decides when the next step runs (next frame, after seconds, after
// the next fixed step, at the end of the frame, when another coroutine or an
// asynchronous operation finishes). The record is owned by its MonoBehaviour's
// coroutine list and kept alive by a reference count: the creator's during
// creation, one per step in progress and one per pending continuation
// (delayed call, wait on another coroutine, wait on an operation, download
// poll). When a managed Coroutine handle refers to the record, the record
// outlives its last reference until the handle is finalised.
// Main thread only.
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Value.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
class Object;

class Coroutine
{
public:
    // The DelayedCallManager callback (also used by asynchronous operations
    // and the download poll): runs a step when behaviour still owns it.
    static void Continue(Object* behaviour, void* coroutine);
    // One step (see the record's life above).
    static void Run(Coroutine* coroutine);
    // The clean-up given with every continuation: gives one reference back;
    // the last one ends the coroutine.
    static void Release(void* coroutine);
    // Unlinks from the owner and drops the owner; a pending delayed call is
    // cancelled by the caller (its clean-up releases).
    static void Stop(Coroutine* coroutine);
    // Deletes a record directly (only for records in no list, with no references).
    static void CleanupCoroutine(Coroutine* coroutine);
    // The resolver given with every delayed continuation: the owner while it
    // has one (an owner stops its coroutines before it goes), else null.
    static Object* ResolveOwner(void* coroutine);

    MonoBehaviour* GetOwner() const { return m_Owner; }
    ScriptingMethodPtr GetMethod() const { return m_Method; }
    int GetRefCount() const { return m_RefCount; }
    bool IsFinished() const { return m_IsFinished; }
    bool IsInList() const { return m_ListNode.IsInList(); }
    bool IsReferencedByManaged() const { return m_IsReferencedByMono != 0; }
    // The next coroutine of the owner's list, or null.
    Coroutine* GetNext() const;
    // The enumerator it steps (borrowed; the record keeps it alive).
    ScriptingObjectPtr GetEnumerator() const { return m_Enumerator.Get(); }

    // The hook an asynchronous operation keeps while a coroutine waits for it.
    typedef void ContinueFunction(Object* behaviour, void* coroutine);
    typedef void ReleaseFunction(void* coroutine);

private:
    friend class MonoBehaviour;
    friend void ProcessCoroutineYield(Coroutine* coroutine, const managed::Value& yielded);
    friend void CleanupCoroutineFromManaged(Coroutine* coroutine);

    Coroutine() = default;
    ~Coroutine();
    void RemoveFromList();
    // Calls MoveNext or Current on the enumerator: through its direct entry
    // when there is one, else the general invocation; an exception is logged
    // with the context object and comes back in *exception.
    managed::Value CallEnumerator(ScriptingMethodPtr method, managed::ResultEntry entry, SInt32 logContextInstanceID,
                                  ScriptingExceptionRef* exception);

    IntrusiveListNode<Coroutine> m_ListNode{this};   // in the owner's coroutine list
    managed::Ref<managed::Object> m_Enumerator;   // the handle that keeps it alive
    ScriptingMethodPtr m_Method = nullptr;        // null when started from an enumerator
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    // Their direct entries, set at creation when the enumerator's class
    // passed the receiver check (a class never changes, so no step repeats it).
    managed::ResultEntry m_MoveNextEntry = nullptr;
    managed::ResultEntry m_CurrentEntry = nullptr;
    MonoBehaviour* m_Owner = nullptr;
    SInt32 m_OwnerInstanceID = 0;                 // the log context, read without touching the owner
    SInt32 m_RefCount = 0;
    SInt32 m_IsReferencedByMono = 0;
    bool m_IsFinished = false;
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    void* m_AsyncOperation = nullptr;             // referenced through CoroutineAsyncHooks
};

// Schedules the next step by the class of the yielded value.
void ProcessCoroutineYield(Coroutine* coroutine, const managed::Value& yielded);
// The managed Coroutine handle's finaliser ("ReleaseCoroutine").
void CleanupCoroutineFromManaged(Coroutine* coroutine);
// The record a managed Coroutine handle names, or null.
Coroutine* GetCoroutineFromManaged(ScriptingObjectPtr handle);

// Asynchronous operations and downloads come with the loading subsystem,
// which implements these; with the defaults no value is an operation or a
// download (the yield then waits one frame).
class CoroutineAsyncHooks
{
public:
    // The native operation of a managed AsyncOperation (its first field), or null.
    virtual void* GetNativeAsyncOperation(ScriptingObjectPtr managedOperation) { return nullptr; }
    virtual bool IsDone(void* operation) { return false; }
    virtual bool HasCoroutineCallback(void* operation) { return false; }
    virtual void SetCoroutineCallback(void* operation, Coroutine::ContinueFunction* callback, Object* behaviour,
                                      Coroutine* coroutine, Coroutine::ReleaseFunction* cleanup) {}
    virtual void ClearCoroutineCallback(void* operation) {}
    virtual void Retain(void* operation) {}
    virtual void Release(void* operation) {}
    // Downloads: the native download of a managed WWW (null: none), and the
    // poll that calls callback(behaviour, coroutine) once done and
    // cleanup(coroutine) after.
    virtual void* GetNativeDownload(ScriptingObjectPtr managedWWW) { return nullptr; }
    virtual void PollDownload(void* download, Coroutine::ContinueFunction* callback, Object* behaviour,
                              Coroutine* coroutine, Coroutine::ReleaseFunction* cleanup) {}
    // The download poll's delayed-call function (cancelled by StopAllCoroutines), or null.
    typedef void DownloadPollFunction(Object* behaviour, void* userData);
    virtual DownloadPollFunction* GetDownloadPollCallback() { return nullptr; }
    // The managed classes "AsyncOperation" and "WWW" (null: not present).
    virtual ScriptingClassPtr GetAsyncOperationClass() { return nullptr; }
    virtual ScriptingClassPtr GetWWWClass() { return nullptr; }

protected:
    CoroutineAsyncHooks() = default;
    ~CoroutineAsyncHooks() = default;
};
// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetCoroutineAsyncHooks(CoroutineAsyncHooks* hooks);
CoroutineAsyncHooks& GetCoroutineAsyncHooks();
