#pragma once
// Base of the engine's asynchronous operations (level loads, asset unloading,
// authorization requests). Reference counted: the creator holds the first
// reference; whoever shares the operation takes one more with Retain, and the
// last Release deletes it. Completion runs once, on the main thread.
#include <atomic>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class AsyncOperation;

// callback(object, operation): registered for an object (a waiting behaviour);
// skipped when that object no longer exists at completion.
typedef void (*AsyncOperationCallback)(Object* object, AsyncOperation& operation);
// A plain function run after the callback.
typedef void (*AsyncOperationCompletionFunction)(AsyncOperation& operation);

class AsyncOperation
{
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // +1, atomically; any thread.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // -1, atomically; deletes the operation when the count reaches 0.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;

    // Stores the callback and the object it runs for (kept by instance ID, so
    // a destroyed object is noticed). A null object: the callback always runs,
    // with null.
    void SetCompletionCallback(AsyncOperationCallback callback, Object* object);
    void SetCompletionFunction(AsyncOperationCompletionFunction function);

    // Runs the callback (when its object still exists), then the plain
    // function, and clears both: a second call does nothing.
    void InvokeCompletion();

protected:
    // Only Release deletes.
    virtual ~AsyncOperation() = default;

private:
    std::atomic<int> m_RefCount{1};
    AsyncOperationCallback m_Callback = nullptr;
    SInt32 m_CallbackObjectID = 0;
    AsyncOperationCompletionFunction m_CompletionFunction = nullptr;
};
