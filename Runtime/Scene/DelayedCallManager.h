#pragma once
// DelayedCallManager (class 98, context slot 8): runs functions later, after
// a delay on the time manager's clock and only at the passes of the frame
// whose mode mask meets the call's mode. Each call names an object; when the
// object is no longer loaded when the call is due, the call is dropped. The
// manager owns its records; the user data belongs to the caller, who gets it
// back in the clean-up function once the call is finished, cancelled,
// dropped or cleared. Main thread only.
#include <cstddef>
#include <map>
#include <unordered_map>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Memory/STLAllocator.h"

class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, kDelayedCallManagerClassID)
public:
    typedef void DelayedCallFunction(Object* object, void* userData);
    typedef void CleanupFunction(void* userData);
    typedef bool ShouldCancelCallFunction(void* userData, void* cancelArgument);
    // Answers the call's object from its user data when the caller can vouch
    // that it is alive, which spares the instance-ID look-up when the call is
    // due; null: the look-up decides.
    typedef Object* ResolveObjectFunction(void* userData);

    // Mode bits of a call; the same bits make a pass's mask.
    enum
    {
        kRunFixedFrameRate = 1,     // after each fixed step
        kRunDynamicFrameRate = 2,   // after the Update and after the LateUpdate behaviours
        kRunStartupFrame = 4,       // before the fixed steps
        kWaitForNextFrame = 8,      // not a pass: not before the next frame
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
    };

    // Empty, pass counter 0.
    DelayedCallManager(MemLabelId label, int mode);
    // Calls every remaining clean-up (due-time order), then frees the records.
    ~DelayedCallManager() override;

    // Schedules function(object, userData). Due at the active time plus
    // delay (a delay of exactly 0 counts as -1: due at the next pass of its
    // mode); a non-zero repeatRate makes the call repeat at that rate. The
    // object is kept by instance ID (null: the call is dropped when due).
    // A NaN delay or rate is refused with an error (clean-up called).
    // resolve (may be null) answers the object when the call is due; see
    // ResolveObjectFunction.
    void CallDelayed(DelayedCallFunction* function, Object* object, float delay, void* userData,
                     float repeatRate, CleanupFunction* cleanup, int mode, ResolveObjectFunction* resolve = nullptr);
    // Removes every call of the object with this function (and, with a
    // predicate, for which predicate(userData, argument) is true), calling
    // its clean-up. Safe from inside a running call. Walks only the object's
    // own calls (the index by object).
    void CancelCallDelayed(Object* object, DelayedCallFunction* function,
                           ShouldCancelCallFunction* predicate, void* predicateArgument);
    // The same for every call of the object whose function is either one.
    void CancelCallDelayed2(Object* object, DelayedCallFunction* function, DelayedCallFunction* otherFunction);
    // From inside a one-shot call's function: schedules that same call
    // again (its function, object, user data, clean-up and resolver) with a
    // new delay and mode, as CallDelayed would, moving its record in place.
    // False, with nothing scheduled, when the pass is not running such a
    // call with this function and user data, or it was scheduled again already.
    bool CallRunningAgain(DelayedCallFunction* function, void* userData, float delay, int mode);

    // One pass: runs, in due-time order, the due calls whose mode meets
    // modeMask and that were not scheduled during this very pass.
    virtual void Update(int modeMask);

    // For tests and diagnostics.
    size_t GetCallCount() const { return m_CallCount; }
    SInt32 GetPassCount() const { return m_PassCount; }

    // Node allocator of the time map: blocks of the one process-wide pool.
    template<class T>
    struct PoolAllocator
    {
        typedef T value_type;
        PoolAllocator() noexcept = default;
        template<class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}
        T* allocate(size_t count) { return static_cast<T*>(AllocateRecordMemory(count * sizeof(T))); }
        void deallocate(T* p, size_t count) noexcept { FreeRecordMemory(p, count * sizeof(T)); }
        template<class U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
        template<class U> bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
    };

private:
    struct DelayedCall;
    struct ObjectCalls;
    // The calls by due time: one bucket per distinct due time, holding its
    // calls in scheduling order, so equal times keep that order and a call
    // joins or leaves its bucket without touching the tree (calls scheduled
    // in one pass for the next frame share a due time).
    typedef IntrusiveList<DelayedCall> Bucket;
    typedef std::map<float, Bucket, std::less<float>, PoolAllocator<std::pair<const float, Bucket>>> TimeMap;

    struct DelayedCall
    {
        float time;          // due time
        SInt32 frame;        // not before this frame count; -1 any
        float repeatRate;
        bool repeat;
        bool running;        // its function runs: out of the time order, hidden from cancellation
        void* userData;
        DelayedCallFunction* function;
        CleanupFunction* cleanup;
        ResolveObjectFunction* resolve;
        SInt32 object;       // instance ID
        SInt32 mode;
        SInt32 pass;         // pass counter when scheduled
        ObjectCalls* calls;  // the object's entry of the index
        TimeMap::iterator bucket;
        IntrusiveListNode<DelayedCall> timeNode{this};
        IntrusiveListNode<DelayedCall> objectNode{this};
    };

    // The calls of one object, in scheduling order. An entry lives while it
    // has calls or is pinned (a call of its object is running or its calls
    // are being cancelled).
    struct ObjectCalls
    {
        IntrusiveList<DelayedCall> calls;
        int pins = 0;
    };
    typedef std::unordered_map<SInt32, ObjectCalls, std::hash<SInt32>, std::equal_to<SInt32>,
                               stl_allocator<std::pair<const SInt32, ObjectCalls>, kMemManager>> ObjectIndex;

    // A cancellation walking an object's calls, which removals must keep
    // valid (clean-ups may cancel further calls).
    struct WalkCursor
    {
        DelayedCall** next;
        WalkCursor* outer;
    };

    // The object's entry (made when missing) and its instance ID.
    ObjectCalls& EntryFor(Object* object, SInt32* instanceID);
    // Drops the entry when it has no calls and no pins.
    void ReleaseEntryIfUnused(SInt32 instanceID, ObjectCalls& entry);
    // The first call in due-time order / the one after call; null: none.
    DelayedCall* First() const;
    DelayedCall* Next(const DelayedCall& call) const;
    // Puts the call behind the calls of its due time / takes it out of the order.
    void LinkByTime(DelayedCall& call);
    void UnlinkByTime(DelayedCall& call);
    // Takes the record out of both orders and destroys it, first moving the
    // pass cursor and every walk cursor that points at it to the next record;
    // its memory stays with the caller.
    void Detach(DelayedCall& call);
    // Detach, then frees the memory.
    void Erase(DelayedCall& call);
    // Erase, then the clean-up with the user data when both are set.
    void EraseAndCleanup(DelayedCall& call);
    // When a call scheduled now with this delay and mode is due: inside a
    // pass against the pass's time and frame.
    void DueAt(float delay, int mode, float& time, SInt32& frame) const;
    // Puts back what the running call's object was before a pass ran it.
    void RestoreRunning(ObjectCalls* entry, SInt32 object, Object* pointer)
    {
        m_RunningEntry = entry;
        m_RunningObject = object;
        m_RunningObjectPointer = pointer;
    }
    // The shared walk of both cancellations.
    template<class Match> void CancelMatching(SInt32 instanceID, Match match);

    static void* AllocateRecordMemory(size_t size);
    static void FreeRecordMemory(void* p, size_t size);

    TimeMap m_Times;
    size_t m_CallCount = 0;
    DelayedCall* m_Cursor = nullptr;
    ObjectIndex m_Index;
    ObjectCalls* m_RunningEntry = nullptr;  // of the call the pass is running
    SInt32 m_RunningObject = 0;
    Object* m_RunningObjectPointer = nullptr;
    WalkCursor* m_Walks = nullptr;
    SInt32 m_PassCount = 0;
    // While a pass runs: its time and frame (what a call scheduled by its
    // functions is due against), the one-shot call whose function is
    // running (its record stays in its object's list until the function
    // returns, so CallRunningAgain can move it without touching the index),
    // and whether a repeating call was put back behind calls of the pass (a
    // bucket then no longer holds the pass's calls last).
    int m_PassDepth = 0;
    double m_PassTime = 0.0;
    SInt32 m_PassFrame = 0;
    DelayedCall* m_RunningCall = nullptr;
    bool m_RepeatRelinked = false;
};

// The manager in slot 8 (must be there) / null when the slot is empty.
DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();
