#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/BaseClasses/Object.h"

void AsyncOperation::Release()
{
    // acq_rel: the deleting thread must see every write made before the other releases.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(AsyncOperationCallback callback, Object* object)
{
    m_Callback = callback;
    m_CallbackObjectID = object != nullptr ? object->GetInstanceID() : 0;
}

void AsyncOperation::SetCompletionFunction(AsyncOperationCompletionFunction function)
{
    m_CompletionFunction = function;
}

void AsyncOperation::InvokeCompletion()
{
    // Cleared before running, so a callback that completes the operation again does nothing.
    AsyncOperationCallback callback = m_Callback;
    const SInt32 objectID = m_CallbackObjectID;
    AsyncOperationCompletionFunction function = m_CompletionFunction;
    m_Callback = nullptr;
    m_CallbackObjectID = 0;
    m_CompletionFunction = nullptr;

    if (callback != nullptr)
    {
        if (objectID == 0)
            callback(nullptr, *this);
        else if (Object* object = Object::IDToPointer(objectID))
            callback(object, *this);
    }
    if (function != nullptr)
        function(*this);
}
