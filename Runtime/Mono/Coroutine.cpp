/*
 * Runs script enumerators as coroutines, one step at a time. Starting one creates a record in the
 * behaviour's list and runs its first step at once; Run calls MoveNext, then Current, and the
 * yielded value decides what will call Continue for the next step: a delayed call, another
 * coroutine, a download or an asynchronous operation. Whatever is pending holds one reference,
 * taken before the continuation is handed over and given back through Release, which ends the
 * record at zero. Stopping has two halves that belong together: cancelling the delayed calls,
 * whose clean-up releases, and Stop, which drops the owner and releases the waits no delayed call
 * stands for.
 */
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/Internal/ScriptReport.h"

#include <cstring>
#include <string>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/HookSlot.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace
{
constinit HookSlot<CoroutineAsyncHooks> g_AsyncHooks;

constexpr int kNextFrameMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

const CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// A class the runtime does not have comes in as null and matches nothing, so the yield tests can
// be written without checking each class first.
bool IsOfClass(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    return klass != nullptr && ScriptingClassIsSubclassOf(GetScriptingClassOfObject(object), klass);
}

// The caller has already counted a reference for the continuation, and this function takes charge
// of it.
void Schedule(Coroutine* coroutine, MonoBehaviour* behaviour, float delay, int mode)
{
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    if (delayed == nullptr)
    {
        // With no manager there will be no clean-up to return the reference, so it is given back
        // here. This can end the coroutine, and the caller must not use the record afterwards
        // unless it holds another reference.
        Coroutine::Release(coroutine);
        return;
    }
    // A step run by its own continuation keeps that record for the next one.
    if (delayed->CallRunningAgain(&Coroutine::Continue, coroutine, delay, mode))
        return;
    delayed->CallDelayed(&Coroutine::Continue, behaviour, delay, coroutine, 0.0f, &Coroutine::Release, mode,
                         &Coroutine::ResolveOwner);
}

// Turns the interface method into the enumerator's own implementation once, at creation, so that
// steps need no lookup. A null result makes CreateCoroutine refuse to start.
ScriptingMethodPtr ResolveEnumeratorMethod(ScriptingObjectPtr enumerator, ScriptingMethodPtr interfaceMethod)
{
    if (interfaceMethod == nullptr)
        return nullptr;
    return GetVirtualScriptingMethod(enumerator, interfaceMethod);
}

// The method's direct entry when the enumerator is a receiver it accepts, else null.
managed::ResultEntry DirectEntryFor(ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
{
    // The entry is called with the raw enumerator as receiver, so its class must be the method's
    // declaring class or derive from it. If this fails, CallEnumerator takes the general
    // invocation instead.
    if (method->resultEntry == nullptr || method->method == nullptr || enumerator->GetClass() == nullptr ||
        !enumerator->GetClass()->IsSubclassOf(method->method->GetDeclaringClass(), false))
        return nullptr;
    return method->resultEntry;
}
} // namespace

void SetCoroutineAsyncHooks(CoroutineAsyncHooks* hooks) { g_AsyncHooks.Set(hooks); }
CoroutineAsyncHooks& GetCoroutineAsyncHooks() { return g_AsyncHooks.Get(); }

Coroutine::~Coroutine()
{
    // Release has already unlinked a record it deletes, so this must work on a node that is in no
    // list. It matters for records deleted without passing through Release.
    RemoveFromList();
}

void Coroutine::RemoveFromList()
{
    m_ListNode.RemoveFromList();
}

Coroutine* Coroutine::GetNext() const
{
    // Stop clears the owner, so a stopped coroutine has no list left to walk.
    if (m_Owner == nullptr)
        return nullptr;
    const IntrusiveListNode<Coroutine>* next = m_Owner->m_Coroutines.Next(m_ListNode);
    return next != nullptr ? next->GetOwner() : nullptr;
}

void Coroutine::CleanupCoroutine(Coroutine* coroutine)
{
    delete coroutine;
}

Object* Coroutine::ResolveOwner(void* userData)
{
    return static_cast<Coroutine*>(userData)->m_Owner;
}

void Coroutine::Continue(Object* behaviour, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // A coroutine holding an operation waits on nothing else: this is that
    // operation resuming it, so its hold ends here (the next yield may take another).
    if (void* operation = coroutine->m_AsyncOperation)
    {
        // Cleared before the operation is released, so that a later Coroutine::Release does not
        // clear the callback and release the same operation a second time.
        coroutine->m_AsyncOperation = nullptr;
        g_AsyncHooks.Get().Release(operation);
    }
    // A coroutine stopped in the meantime has no owner and must not run. Its reference is not
    // returned here: the clean-up handed over with the continuation does that.
    if (coroutine->m_Owner == nullptr || static_cast<Object*>(coroutine->m_Owner) != behaviour)
    {
        ReportScriptMessage("Coroutine continue failure", kLogModeError, nullptr);
        return;
    }
    Run(coroutine);
}

managed::Value Coroutine::CallEnumerator(ScriptingMethodPtr method, managed::ResultEntry entry,
                                         SInt32 logContextInstanceID, ScriptingExceptionRef* exception)
{
    // Every path returns the one named result, so the entry writes straight
    // into the caller's value instead of a copy read back right after.
    managed::Value result;
    if (entry == nullptr)
    {
        ScriptingInvocationNoArgs call(method);
        call.object = m_Enumerator.Get();
        call.logContextInstanceID = logContextInstanceID;
        result = call.Invoke(exception);
        return result;
    }
    // Run holds the call scope across both steps.
    exception->Reset();
    entry(m_Enumerator.Get(), &result, exception);
    // The general invocation is given the log context ID, but a direct entry is not, so its
    // exception is logged here. An ID of 0 means no context object. Whatever the entry wrote into
    // the result is discarded.
    if (exception->Get() != nullptr)
    {
        LogScriptingException(*exception,
                              logContextInstanceID != 0 ? Object::IDToPointer(logContextInstanceID) : nullptr, nullptr);
        result = managed::Value();
    }
    return result;
}

void Coroutine::Run(Coroutine* coroutine)
{
    // One scope for MoveNext and Current: an instance the step frees stays
    // until both have returned.
    ScriptCallScope scope;
    // The script may stop its own coroutine inside MoveNext and so give back the pending
    // reference. This extra one keeps the record readable until the count has been checked.
    ++coroutine->m_RefCount;
    // The step reads nothing of the owner: its ID is kept in the record for
    // the log context.
    ScriptingExceptionRef exception;
    const managed::Value moved =
        coroutine->CallEnumerator(coroutine->m_MoveNext, coroutine->m_MoveNextEntry,
                                  coroutine->m_Owner != nullptr ? coroutine->m_OwnerInstanceID : 0, &exception);
    const bool keepGoing =
        exception.Get() == nullptr && moved.kind == managed::ValueKind::Boolean && moved.boolean;

    // The count is read before Release because the record may be gone after it. A step resumed by
    // a delayed call starts at 1 and runs at 2. If it is still 2 here, the step goes on; if the
    // script stopped the coroutine and the call's reference went, it is 1, Release takes it to 0
    // and nothing of the record may be touched.
    const int noted = coroutine->m_RefCount;
    Release(coroutine);
    if (noted == 1)
        return;  // stopped during the step: the step's reference was the last
    // After an exception nothing is scheduled, so the coroutine ends once its remaining references
    // go. A coroutine waiting for it is not resumed but let go by Release.
    if (exception.Get() != nullptr)
        return;

    if (keepGoing)
    {
        // The owner can be null with the record still alive: the step stopped the coroutine while
        // someone else held a reference.
        MonoBehaviour* owner = coroutine->m_Owner;
        if (owner == nullptr)
            return;
        managed::Value yielded = coroutine->CallEnumerator(coroutine->m_Current, coroutine->m_CurrentEntry,
                                                           coroutine->m_OwnerInstanceID, &exception);
        if (exception.Get() != nullptr)
            return;
        // The Current call may have stopped it.
        if (coroutine->m_Owner == nullptr)
            return;
        // Shortcut for a yield without a value. ProcessCoroutineYield would come to the same
        // one-frame wait after its class tests.
        if (yielded.kind == managed::ValueKind::None)
        {
            ++coroutine->m_RefCount;
            Schedule(coroutine, owner, 0.0f, kNextFrameMode);
        }
        else
            ProcessCoroutineYield(coroutine, yielded);
        return;
    }

    // MoveNext returned false, so the enumerator is done and its waiter takes its next step right
    // here, not in a later frame.
    if (Coroutine* waiting = coroutine->m_ContinueWhenFinished)
    {
        // Both ends of the link are cleared before the waiter runs, because its step may start a
        // new wait and because Release would otherwise let the same waiter go again.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiting->m_WaitingFor = nullptr;
        if (waiting->m_Owner != nullptr)
            Run(waiting);
        // Gives back the reference the wait held. If the step scheduled a new continuation, that
        // one has its own reference and the waiter lives on.
        Release(waiting);
    }
}

// A branch that defers the next step first counts a reference for it. A branch that returns
// without counting leaves nothing pending, so the coroutine ends when the caller of the current
// step gives back its reference.
void ProcessCoroutineYield(Coroutine* coroutine, const managed::Value& yielded)
{
    MonoBehaviour* owner = coroutine->m_Owner;
    const CommonScriptingClasses* common = Common();
    // A value that is not an object becomes null here, skips the class tests and waits one frame.
    ScriptingObjectPtr value = yielded.kind == managed::ValueKind::Object ? yielded.object.Get() : nullptr;

    if (value != nullptr && common != nullptr)
    {
        if (IsOfClass(value, common->waitForSeconds))
        {
            auto* wait = dynamic_cast<VelmoEngine::WaitForSeconds*>(value);
            ++coroutine->m_RefCount;
            // A yield of 2 seconds is scheduled with a delay of 2.0. If the cast fails, the delay
            // is 0 and the wait is the same as for an empty yield.
            Schedule(coroutine, owner, wait != nullptr ? wait->m_Seconds : 0.0f, kNextFrameMode);
            return;
        }
        if (IsOfClass(value, common->waitForFixedUpdate))
        {
            ++coroutine->m_RefCount;
            Schedule(coroutine, owner, 0.0f, DelayedCallManager::kRunFixedFrameRate);
            return;
        }
        if (IsOfClass(value, common->waitForEndOfFrame))
        {
            ++coroutine->m_RefCount;
            Schedule(coroutine, owner, 0.0f, DelayedCallManager::kEndOfFrame);
            return;
        }
        if (IsOfClass(value, common->coroutine))
        {
            Coroutine* other = GetCoroutineFromManaged(value);
            // There is nothing to wait for, so the next step runs nested in the current one. No
            // reference is taken, since nothing is pending and the caller of the current step
            // still holds its own.
            if (other == nullptr || other->m_IsFinished)
            {
                Coroutine::Continue(owner, coroutine);
                return;
            }
            // The record has a single slot for a waiter, and overwriting it would strand the first
            // one with a reference nobody returns.
            if (other->m_ContinueWhenFinished != nullptr)
            {
                ReportScriptMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                       kLogModeLog, owner);
                return;
            }
            // The reference belongs to the link between the two records. It is returned by Run
            // when the other finishes, by Release when the other ends early, or by Stop when this
            // one is stopped. The link is stored on both sides so that either can clear the
            // other's pointer.
            ++coroutine->m_RefCount;
            other->m_ContinueWhenFinished = coroutine;
            coroutine->m_WaitingFor = other;
            return;
        }
        CoroutineAsyncHooks& async = g_AsyncHooks.Get();
        if (IsOfClass(value, async.GetWWWClass()))
        {
            void* download = async.GetNativeDownload(value);
            if (download == nullptr)
                return;
            ++coroutine->m_RefCount;
            async.PollDownload(download, &Coroutine::Continue, owner, coroutine, &Coroutine::Release);
            return;
        }
        // The hooks may name the class themselves; otherwise the one from the common classes is
        // used.
        ScriptingClassPtr asyncClass = async.GetAsyncOperationClass();
        if (asyncClass == nullptr)
            asyncClass = common->asyncOperation;
        if (IsOfClass(value, asyncClass))
        {
            void* operation = async.GetNativeAsyncOperation(value);
            if (operation != nullptr)
            {
                // Counted once for the three ways out below, each of which passes the reference
                // on. A handle without a native operation skips this block and waits one frame.
                ++coroutine->m_RefCount;
                if (async.IsDone(operation))
                {
                    Schedule(coroutine, owner, 0.0f, kNextFrameMode);
                    return;
                }
                // An operation keeps one callback, so a second coroutine does not replace it and
                // waits a single frame instead.
                if (async.HasCoroutineCallback(operation))
                {
                    ReportScriptMessage("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.",
                           kLogModeError, nullptr);
                    Schedule(coroutine, owner, 0.0f, kNextFrameMode);
                    return;
                }
                async.SetCoroutineCallback(operation, &Coroutine::Continue, owner, coroutine, &Coroutine::Release);
                // A set pointer marks this record as holding the operation. Continue gives it up
                // when the operation resumes the coroutine, and Release does so when the coroutine
                // ends first. The Retain keeps the operation valid for as long as the pointer is
                // stored.
                coroutine->m_AsyncOperation = operation;
                async.Retain(operation);
                return;
            }
        }
    }
    // Reached by non-object values, objects of other classes, operation handles without a native
    // operation, and any value when the common classes are missing.
    ++coroutine->m_RefCount;
    Schedule(coroutine, owner, 0.0f, kNextFrameMode);
}

void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    // A managed handle can keep the record past this point. The flag lets a later yield on that
    // handle continue at once instead of waiting for something already over.
    coroutine->m_IsFinished = true;
    // Run clears this link on a normal finish, so a waiter found here belongs to a coroutine that
    // was stopped or threw. It loses its reference without being resumed. If A waits for B and B
    // for C, an exception in C ends B and then A.
    if (Coroutine* waiting = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiting->m_WaitingFor = nullptr;
        Release(waiting);
    }
    // This record was itself waiting; the other one would keep a pointer to freed memory if the
    // link stayed.
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    // The coroutine ends before its operation finished. The callback has to go first, while the
    // operation is still held, or the operation could later call into a dead record.
    if (coroutine->m_AsyncOperation != nullptr)
    {
        g_AsyncHooks.Get().ClearCoroutineCallback(coroutine->m_AsyncOperation);
        g_AsyncHooks.Get().Release(coroutine->m_AsyncOperation);
        coroutine->m_AsyncOperation = nullptr;
    }
    // The script's enumerator is let go even when the record stays behind for a managed handle.
    coroutine->m_Enumerator.Reset();
    // With a handle still referring to it, the record is left for CleanupCoroutineFromManaged to
    // delete.
    if (coroutine->m_IsReferencedByMono == 0)
        delete coroutine;
}

void Coroutine::Stop(Coroutine* coroutine)
{
    coroutine->RemoveFromList();
    // A null owner is the mark of a stopped coroutine, which Continue and Run test before going
    // on.
    coroutine->m_Owner = nullptr;
    // Waits on a coroutine or an operation are unknown to the delayed call manager, so their
    // reference is returned here. For a delayed call it comes back through the cancelled call's
    // clean-up, and releasing it here as well would count it twice.
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
        Release(coroutine);
    }
    else if (coroutine->m_AsyncOperation != nullptr)
        Release(coroutine);
}

void CleanupCoroutineFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->m_IsReferencedByMono == 0)
        return;
    // The handle goes while the coroutine is still in use. Clearing the flag passes the deletion
    // on to the last Release.
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_IsReferencedByMono = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        ReportScriptMessage("coroutine->IsInList()", kLogModeError, nullptr);
        coroutine->RemoveFromList();
    }
    delete coroutine;
}

// Gives null for a null handle, for an object of another class and for a handle whose pointer is
// not set.
Coroutine* GetCoroutineFromManaged(ScriptingObjectPtr handle)
{
    auto* managedCoroutine = dynamic_cast<VelmoEngine::Coroutine*>(handle);
    return managedCoroutine != nullptr ? static_cast<Coroutine*>(managedCoroutine->m_Ptr) : nullptr;
}

// --- MonoBehaviour's coroutine operations ----------------------------------------------------------------

Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
{
    const CommonScriptingClasses* common = Common();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (enumerator != nullptr && common != nullptr)
    {
        moveNext = ResolveEnumeratorMethod(enumerator, common->iEnumeratorMoveNext);
        current = ResolveEnumeratorMethod(enumerator, common->iEnumeratorCurrent);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        if (method != nullptr)
            ReportScriptMessage("Coroutine '" + std::string(GetScriptingMethodName(method)) + "' couldn't be started!", kLogModeLog,
                   this);
        else
            ReportScriptMessage("Coroutine couldn't be started!", kLogModeLog, this);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    coroutine->m_Enumerator = managed::Ref<managed::Object>(enumerator);
    // Stays null for a coroutine started from an enumerator, which is why stopping by name does
    // not find it.
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_MoveNextEntry = DirectEntryFor(enumerator, moveNext);
    coroutine->m_CurrentEntry = DirectEntryFor(enumerator, current);
    coroutine->m_Owner = this;
    coroutine->m_OwnerInstanceID = GetInstanceID();
    // The creator's reference keeps the record alive through the first step, even if the
    // enumerator finishes in it.
    coroutine->m_RefCount = 1;
    m_Coroutines.PushBack(coroutine->m_ListNode);

    Coroutine::Run(coroutine);
    // Tells whether the first step left something pending. If it yielded and was scheduled, the
    // count is 2 and the record is returned with 1 left. If it finished at once, the count is 1,
    // Release deletes the record and the caller gets null.
    const int noted = coroutine->m_RefCount;
    Coroutine::Release(coroutine);
    return noted >= 2 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::TryCreateCoroutine(ScriptingMethodPtr method, const managed::Value& returned)
{
    if (method == nullptr || returned.kind != managed::ValueKind::Object || returned.object.Get() == nullptr)
        return nullptr;
    const CommonScriptingClasses* common = Common();
    ScriptingClassPtr returnClass = GetScriptingMethodReturnClass(method);
    // The declared return type must be exactly the enumerator interface. A method declared to
    // return something else is not started, even if the object it returned is an enumerator.
    if (common == nullptr || returnClass == nullptr || returnClass != common->iEnumerator)
        return nullptr;
    return CreateCoroutine(returned.object.Get(), method);
}

managed::Ref<managed::Object> MonoBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    if (!IsGameObjectActive())
    {
        ReportScriptMessage("Coroutine couldn't be started because the the game object '" + std::string(GetName()) +
                   "' is inactive!",
               kLogModeError, this);
        return nullptr;
    }
    return WrapCoroutine(CreateCoroutine(enumerator, nullptr));
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, const managed::Value* argument)
{
    const std::string methodName = name != nullptr ? name : "";
    if (!IsGameObjectActive())
    {
        ReportScriptMessage("Coroutine '" + methodName + "' couldn't be started because the the game object '" +
                   std::string(GetName()) + "' is inactive!",
               kLogModeError, this);
        return nullptr;
    }
    ScriptingMethodPtr method = FindMethod(methodName.c_str());
    if (method == nullptr)
    {
        ReportScriptMessage("Coroutine '" + methodName + "' couldn't be started!", kLogModeError, this);
        return nullptr;
    }
    return InvokeMethodOrStartCoroutine(method, argument);
}

managed::Ref<managed::Object> MonoBehaviour::StartCoroutineManagedByName(const char* name,
                                                                         const managed::Value* argument)
{
    return WrapCoroutine(StartCoroutineByName(name, argument));
}

managed::Ref<managed::Object> MonoBehaviour::WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    const CommonScriptingClasses* common = Common();
    ScriptingClassPtr klass = common != nullptr ? common->coroutine : nullptr;
    if (klass == nullptr)
        return nullptr;
    managed::Ref<managed::Object> handle = ScriptingInstantiateObject(klass);
    auto* managedCoroutine = dynamic_cast<VelmoEngine::Coroutine*>(handle.Get());
    if (managedCoroutine == nullptr)
        return nullptr;
    // Set only once a handle exists to name the record; from here on Release leaves the deletion
    // to the handle's finaliser. The earlier null returns leave the coroutine running without a
    // handle.
    coroutine->m_IsReferencedByMono = 1;
    managedCoroutine->m_Ptr = coroutine;
    return handle;
}

namespace
{
// The parameters are untyped so that the delayed call manager can use this as its matcher too.
bool CoroutineHasMethodNamed(void* userData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    ScriptingMethodPtr method = coroutine->GetMethod();
    return method != nullptr && std::strcmp(GetScriptingMethodName(method), static_cast<const char*>(name)) == 0;
}
} // namespace

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    // Cancelling can return a record's last reference, which unlinks and deletes it, so the list
    // is walked only afterwards.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(this, &Coroutine::Continue, &CoroutineHasMethodNamed, const_cast<char*>(name));
    for (IntrusiveListNode<Coroutine>& node : m_Coroutines)
    {
        if (CoroutineHasMethodNamed(node.GetOwner(), const_cast<char*>(name)))
        {
            // Stop unlinks the node the loop stands on and may delete its record, so the loop must
            // not go on from it.
            Coroutine::Stop(node.GetOwner());
            return;
        }
    }
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
    {
        // A coroutine waiting for a download is pending under the poll function rather than
        // Continue, so both are cancelled when the hooks supply one.
        if (CoroutineAsyncHooks::DownloadPollFunction* poll = g_AsyncHooks.Get().GetDownloadPollCallback())
            delayed->CancelCallDelayed2(this, &Coroutine::Continue, poll);
        else
            delayed->CancelCallDelayed(this, &Coroutine::Continue, nullptr, nullptr);
    }
    // Takes the front anew each time, because Stop unlinks it and may delete it. This also reaches
    // coroutines that wait on others or on operations, which the cancelling above does not.
    while (!m_Coroutines.IsEmpty())
        Coroutine::Stop(m_Coroutines.Front()->GetOwner());
}
