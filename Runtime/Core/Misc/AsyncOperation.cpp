/*
 * Keeps one waiting coroutine's callbacks for an operation and ends the wait by resuming the
 * coroutine or dropping it. Either way the stored fields are copied to locals and cleared before
 * anything is called, so each registration is used at most once.
 */
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/BaseClasses/Object.h"

void AsyncOperation::Release()
{
    // acq_rel: the deleting thread must see every write made before the other releases.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* completion, Object* behaviour, void* userData,
                                          CoroutineReleaseFunction* release)
{
    m_Completion = completion;
    m_BehaviourID = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    m_UserData = userData;
    m_Release = release;
}

void AsyncOperation::InvokeCoroutineCallback()
{
    // Cleared before running: the callbacks may complete, clear or release this operation again.
    CoroutineCallback* completion = m_Completion;
    if (completion == nullptr)
        return;
    CoroutineReleaseFunction* release = m_Release;
    void* userData = m_UserData;
    const SInt32 behaviourID = m_BehaviourID;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);

    // ID 0 means registered without a behaviour. An ID that no longer resolves skips the
    // completion, but the release below still runs.
    if (behaviourID == 0)
        completion(nullptr, userData);
    else if (Object* behaviour = Object::IDToPointer(behaviourID))
        completion(behaviour, userData);
    // Only locals are used from here: the completion may have dropped the last reference and
    // deleted this object.
    if (release != nullptr)
        release(userData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_Completion == nullptr)
        return;
    CoroutineReleaseFunction* release = m_Release;
    void* userData = m_UserData;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (release != nullptr)
        release(userData);
}
