#pragma once
// Base of the engine's asynchronous operations (level loads, asset unloading,
// authorization requests). Reference counted: the creator holds the first
// reference; whoever shares the operation takes one more with Retain, and the
// last Release deletes it. A waiting coroutine registers its callbacks; they
// run once, on the main thread.
#include <atomic>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

class AsyncOperation
{
public:
    // completion(behaviour, userData): resumes the waiting coroutine.
    typedef void CoroutineCallback(Object* behaviour, void* userData);
    // release(userData): gives the coroutine's hold back.
    typedef void CoroutineReleaseFunction(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // +1, atomically; any thread.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // -1, atomically; deletes the operation when the count reaches 0.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0; // 0..1
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int /*priority*/) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool /*allow*/) {}

    // Stores the four callback fields; the behaviour is kept by instance ID,
    // so one destroyed meanwhile is noticed. All null clears them. A null
    // behaviour: the completion always runs, with null.
    void SetCoroutineCallback(CoroutineCallback* completion, Object* behaviour, void* userData,
                              CoroutineReleaseFunction* release);
    bool HasCoroutineCallback() const { return m_Completion != nullptr; }
    // With a completion set: runs it when its behaviour still exists, then
    // the release; clears the completion first, so a second call does nothing.
    void InvokeCoroutineCallback();
    // With a completion set: only the release runs (the coroutine is dropped
    // without resuming), and the completion is cleared.
    void CleanupCoroutine();

protected:
    // Only Release deletes.
    virtual ~AsyncOperation() = default;

private:
    std::atomic<int> m_RefCount{1};
    CoroutineCallback* m_Completion = nullptr;
    CoroutineReleaseFunction* m_Release = nullptr;
    void* m_UserData = nullptr;
    SInt32 m_BehaviourID = 0;
};
