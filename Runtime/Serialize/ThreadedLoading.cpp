// The PersistentManager's threaded loading: reads on the loading thread, the
// list that hands thread-loaded objects to the main thread, and integration.
#include <chrono>
#include <iterator>
#include <mutex>
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/InternedName.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// The longest the loading thread waits for integration without looking again.
constexpr double kIntegrationWaitSeconds = 0.1;

// Callers may load without a progress object, so null is accepted here instead of at each call.
void Advance(LoadProgress* progress)
{
    if (progress != nullptr)
        progress->Advance(1);
}

// The integration mutex as a lock of the standard waits.
struct IntegrationLock
{
    // Refers to the manager's mutex without owning it. The lower-case lock and unlock are the
    // names std::unique_lock and the condition wait call.
    Mutex& mutex;
    void lock() { mutex.Lock(); }
    void unlock() { mutex.Unlock(); }
};
}

// ---------------------------------------------------------------------------
// The thread-loaded list (integration mutex)

PersistentManager::ThreadLoadedEntry* PersistentManager::AddThreadLoadedEntry(SInt32 instanceID, bool addToRequested,
                                                                             bool skipRequested)
{
    // Returns null when the ID has an entry already or, with skipRequested, when it was requested.
    // The caller fills the returned entry after this lock is gone, so the list must not move its
    // entries when others are added.
    MutexLock lock(m_IntegrationMutex);
    if (skipRequested && m_Requested.find(instanceID) != m_Requested.end())
        return nullptr;
    // A file's objects come in ascending instance IDs: they go at the end
    // without a search.
    ThreadLoadedMap::iterator at = m_ThreadLoadedMap.end();
    // With 10 and 12 in the map, 14 is placed at the end at once, 11 searches and gets the
    // position of 12 as its hint, and 12 is refused as a duplicate.
    if (!m_ThreadLoadedMap.empty() && std::prev(at)->first >= instanceID)
    {
        at = m_ThreadLoadedMap.lower_bound(instanceID);
        if (at != m_ThreadLoadedMap.end() && at->first == instanceID)
            return nullptr;
    }
    ThreadLoadedEntry entry;
    entry.instanceID = instanceID;
    // The list keeps the order of loading, which is the order of integration, while the map finds
    // an entry by ID. Both change under the same lock so that no map iterator outlives its list
    // entry.
    ThreadLoadedList::iterator node = m_ThreadLoaded.insert(m_ThreadLoaded.end(), entry);
    m_ThreadLoadedMap.emplace_hint(at, instanceID, node);
    if (addToRequested)
        m_Requested.insert(instanceID);
    return &*node;
}

void PersistentManager::CompleteThreadLoadedEntry(ThreadLoadedEntry& entry, Object* object, bool typeTreeChanged)
{
    // The three fields change under one lock, so a thread that sees completed also sees the final
    // object. A read that gave no object completes its entry too; otherwise integration would
    // stall on it.
    MutexLock lock(m_IntegrationMutex);
    entry.object = object;
    entry.typeTreeChanged = typeTreeChanged;
    entry.completed = true;
}

void PersistentManager::RemoveThreadLoadedEntry(ThreadLoadedList::iterator entry)
{
    // The caller holds the integration mutex. The map goes first because its key is read from the
    // entry, which the list erase destroys.
    m_ThreadLoadedMap.erase(entry->instanceID);
    m_ThreadLoaded.erase(entry);
    // Wakes RequestIntegrationAndWait, which sleeps until the list is empty.
    if (m_ThreadLoaded.empty())
        m_ThreadLoadedEmptied.notify_all();
}

bool PersistentManager::IsRequested(SInt32 instanceID)
{
    MutexLock lock(m_IntegrationMutex);
    return m_Requested.find(instanceID) != m_Requested.end();
}

void PersistentManager::ClearRequested()
{
    MutexLock lock(m_IntegrationMutex);
    m_Requested.clear();
}

Object* PersistentManager::FindThreadLoadedObject(SInt32 instanceID)
{
    MutexLock lock(m_IntegrationMutex);
    // Null can mean no entry, an unfinished read, or a finished read that produced no object.
    ThreadLoadedMap::iterator found = m_ThreadLoadedMap.find(instanceID);
    if (found == m_ThreadLoadedMap.end() || !found->second->completed)
        return nullptr;
    return found->second->object;
}

bool PersistentManager::IsBeingThreadLoaded(SInt32 instanceID)
{
    MutexLock lock(m_IntegrationMutex);
    // An ID in m_Requested counts even after its entry has been integrated, until the running
    // batch clears the set.
    return m_ThreadLoadedMap.find(instanceID) != m_ThreadLoadedMap.end() ||
           m_Requested.find(instanceID) != m_Requested.end();
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    MutexLock lock(m_IntegrationMutex);
    return !m_ThreadLoaded.empty();
}

// ---------------------------------------------------------------------------
// Loading thread

void PersistentManager::ReadThreadedIntoEntry(SerializedAssetFile& file, SInt32 localIdentifier, SInt32 instanceID,
                                              bool persistent, ThreadLoadedEntry& entry)
{
    // The object stays local until the read is done: the entry's fields are
    // published under the integration mutex, which other threads read under.
    Object* object = nullptr;
    bool typeTreeChanged = false;
    file.ReadObject(localIdentifier, instanceID, kCreateObjectFromNonMainThread, persistent, typeTreeChanged, object);
    // Runs before the entry is completed, so the main thread cannot integrate the object while
    // this step is still working on it.
    if (object != nullptr)
        object->PostLoadThreaded();
    CompleteThreadLoadedEntry(entry, object, typeTreeChanged);
}

Object* PersistentManager::ReadObjectThreaded(SInt32 instanceID)
{
    // Reads a single object, or hands back what an existing entry holds, even if that entry is not
    // completed yet. ID 0 is the null reference and is never looked up.
    if (instanceID == 0)
        return nullptr;
    MutexLock lock(m_Mutex);
    {
        // Only this thread (holding the main mutex) can be writing the entry.
        MutexLock integrationLock(m_IntegrationMutex);
        ThreadLoadedMap::iterator found = m_ThreadLoadedMap.find(instanceID);
        if (found != m_ThreadLoadedMap.end())
            return found->second->object;
    }

    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedAssetFile* file = GetStream(identifier.serializedFileIndex);
    if (file == nullptr)
        return nullptr;

    // The file stays on the active stack for the duration of the read. There is no return between
    // the push and the pop, which keeps the stack balanced.
    PushActiveFile(identifier.serializedFileIndex);
    // The ID is also marked as requested, so a batch load that meets it later skips it even if its
    // entry has left the list by then.
    ThreadLoadedEntry* entry = AddThreadLoadedEntry(instanceID, true);
    // IDs from the range reserved by LoadFileCompletelyThreaded are read as not persistent, the
    // same choice that method makes for its own reads.
    bool persistent = !m_Remapper.IsInActiveRange(instanceID);
    if (entry != nullptr)
        ReadThreadedIntoEntry(*file, identifier.localIdentifierInFile, instanceID, persistent, *entry);
    PopActiveFile();

    MutexLock integrationLock(m_IntegrationMutex);
    return entry != nullptr ? entry->object : nullptr;
}

void PersistentManager::FilterIDsToLoad(SInt32* instanceIDs, int count)
{
    // Drops IDs by setting them to 0 in place, so the positions stay aligned with any parallel
    // array: 10, 12, 14 with an entry for 12 becomes 10, 0, 14.
    if (instanceIDs == nullptr || count <= 0)
        return;
    {
        MutexLock lock(m_IntegrationMutex);
        for (int i = 0; i < count; ++i)
            if (m_ThreadLoadedMap.find(instanceIDs[i]) != m_ThreadLoadedMap.end())
                instanceIDs[i] = 0;
    }
    // The integration lock is released before this one is taken, so the two are not held together
    // here.
    ObjectRegistryLock registryLock;
    ClearLoadedInstanceIDs(instanceIDs, count);
}

void PersistentManager::LoadObjectsThreaded(const SInt32* instanceIDs, int count, LoadProgress* progress)
{
    if (instanceIDs == nullptr || count <= 0)
        return;
    // Held for the whole batch, so reads by other threads that take this mutex wait until it ends.
    MutexLock lock(m_Mutex);
    // The filter writes zeros into its array, so it gets a copy and the caller's IDs stay as they
    // were.
    dynamic_array<SInt32> ids(kMemTempAlloc);
    ids.assign(instanceIDs, instanceIDs + count);
    FilterIDsToLoad(ids.data(), count);

    for (SInt32 id : ids)
    {
        // Asked again for each ID, since an earlier read in this loop may have requested it
        // meanwhile. Skipped IDs advance the progress as well: five IDs of which two are skipped
        // still make five steps.
        if (id == 0 || IsRequested(id))
        {
            Advance(progress);
            continue;
        }
        SerializedObjectIdentifier identifier;
        SerializedAssetFile* file = nullptr;
        if (m_Remapper.InstanceIDToSerializedObjectIdentifier(id, identifier))
            file = GetStream(identifier.serializedFileIndex);
        if (file == nullptr)
        {
            Advance(progress);
            continue;
        }
        PushActiveFile(identifier.serializedFileIndex);
        // A repeated ID in the array already has its entry from this batch.
        ThreadLoadedEntry* entry = AddThreadLoadedEntry(id, false);
        if (entry != nullptr)
        {
            Object* object = nullptr;
            bool typeTreeChanged = false;
            file->ReadObject(identifier.localIdentifierInFile, id, kCreateObjectFromNonMainThread, true, typeTreeChanged, object);
            Advance(progress);
            if (object != nullptr)
                object->PostLoadThreaded();
            CompleteThreadLoadedEntry(*entry, object, typeTreeChanged);
        }
        else
            Advance(progress);
        PopActiveFile();
    }
    // Requests are remembered only for the length of one batch; left in place, they would make
    // later batches skip these IDs.
    ClearRequested();
}

int PersistentManager::LoadFileCompletelyThreaded(const EngineString& path, const SInt32* localIdentifiers, int count,
                                                  dynamic_array<SInt32>& outInstanceIDs, bool preallocate,
                                                  LoadProgress* progress)
{
    // Reads the given local identifiers of one file, or every listed object when count is -1. A
    // count of 0 is valid even with a null array: nothing is read and the result is kFileRead.
    MutexLock lock(m_Mutex);
    outInstanceIDs.clear();
    SInt32 index = PathToFileIndex(path, true);
    SerializedAssetFile* file = index >= 0 ? GetStream(index) : nullptr;
    if (file == nullptr)
        return kFileNotFound;

    // Declared outside the branch because localIdentifiers may point into it until the last read.
    dynamic_array<SInt32> listed(kMemTempAlloc);
    if (count == -1)
    {
        file->ListObjects(listed);
        localIdentifiers = listed.data();
        count = static_cast<int>(listed.size());
        // Only here is the number of objects news to the caller, so only here does the total grow.
        if (progress != nullptr)
            progress->AddToTotal(count);
    }
    else if (count < 0 || (count > 0 && localIdentifiers == nullptr))
    {
        ErrorString(FormatString("LoadFileCompletelyThreaded: no local identifiers for a count of %d", count).c_str());
        return kFileNotFound;
    }
    // One slot for each local identifier, in the same order; the loops below rely on the shared
    // index.
    outInstanceIDs.resize_initialized(count, 0);

    if (preallocate)
    {
        // The range must cover the largest identifier, not the number of objects: for 4, 9 and 2
        // it is reserved up to 9.
        SInt32 highest = 0;
        for (int i = 0; i < count; ++i)
            if (localIdentifiers[i] > highest)
                highest = localIdentifiers[i];
        SInt32 first = 0;
        if (!m_Remapper.ReserveActiveRange(index, highest, first))
        {
            ErrorString(FormatString("The local identifiers of '%s' (up to %d) leave no room for their instance IDs; "
                                            "they are loaded one by one", path.c_str(), highest).c_str());
            // Falling back also changes the later steps: the IDs are filtered, the objects are
            // read as persistent, and no range is cleared at the end.
            preallocate = false;
        }
    }
    // Inside the active range each ID is first + 2 x local (refused outside
    // the file's identifiers); else each comes from the Remapper.
    for (int i = 0; i < count; ++i)
        outInstanceIDs[i] = m_Remapper.GetOrCreateInstanceID(SerializedObjectIdentifier{index, localIdentifiers[i]});
    // This filters the output array itself, so an ID dropped here is returned to the caller as 0.
    if (!preallocate)
        FilterIDsToLoad(outInstanceIDs.data(), count);

    PushActiveFile(index);
    // A file's many objects of one name share its block.
    InternedNameShareScope names;
    for (int i = 0; i < count; ++i)
    {
        SInt32 id = outInstanceIDs[i];
        // Null for an ID another read requested or that has its entry already.
        ThreadLoadedEntry* entry = id != 0 ? AddThreadLoadedEntry(id, false, true) : nullptr;
        if (entry == nullptr)
        {
            Advance(progress);
            continue;
        }
        Object* object = nullptr;
        bool typeTreeChanged = false;
        file->ReadObject(localIdentifiers[i], id, kCreateObjectFromNonMainThread, !preallocate, typeTreeChanged, object);
        Advance(progress);
        if (object != nullptr)
            object->PostLoadThreaded();
        CompleteThreadLoadedEntry(*entry, object, typeTreeChanged);
    }
    PopActiveFile();

    ClearRequested();
    // The range must last until all reads are done, since ReadObjectThreaded asks IsInActiveRange
    // for references read along the way.
    if (preallocate)
        m_Remapper.ClearActiveRange();
    return kFileRead;
}

void PersistentManager::SetIntegrationRequestCallback(IntegrationRequestCallback callback, void* userData)
{
    // The two fields are stored without a lock, so set them before a loading thread can request
    // integration.
    m_IntegrationRequestCallback = callback;
    m_IntegrationRequestUserData = userData;
}

void PersistentManager::RequestIntegrationAndWait()
{
    // The flag is raised before the callback, so a main thread woken by it already finds the
    // request. The callback runs without the integration lock, which integration needs.
    m_IntegrationRequested.store(true, std::memory_order_release);
    if (m_IntegrationRequestCallback != nullptr)
        m_IntegrationRequestCallback(m_IntegrationRequestUserData);
    IntegrationLock integration{m_IntegrationMutex};
    // The wait gives up the lock while it sleeps, which lets the main thread remove entries. The
    // loop tests the list again after each wake-up or timeout, so neither can end the wait early.
    std::unique_lock<IntegrationLock> lock(integration);
    while (!m_ThreadLoaded.empty())
        m_ThreadLoadedEmptied.wait_for(lock, std::chrono::duration<double>(kIntegrationWaitSeconds));
    // Cleared under the lock: the main thread reads the flag again once it
    // holds the lock, so it never takes what this thread reads next.
    m_IntegrationRequested.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Integration (main thread)

void PersistentManager::IntegrateEntryAndUnlock(Object* object)
{
    // Entered with the integration mutex held and left without it. The callers have already
    // removed the entry, so registering before the unlock leaves no gap in which a thread holding
    // the mutex finds the object in neither place.
    if (object != nullptr)
        Object::RegisterInstanceID(object);
    // Post-load code may load further objects: no integration lock while it runs.
    m_IntegrationMutex.Unlock();
    if (object != nullptr)
        object->PostLoad(3);
}

// The request is read again under the integration lock: read before it, it
// may already have ended, and the entries would be the next read's.
bool PersistentManager::TryLockRequestedIntegration()
{
    // Returns true with the lock held and false without it. TryLock keeps the main thread from
    // waiting for a loading thread; a missed turn is made up by a later call.
    if (!IsIntegrationRequested() || !m_IntegrationMutex.TryLock())
        return false;
    if (IsIntegrationRequested())
        return true;
    m_IntegrationMutex.Unlock();
    return false;
}

void PersistentManager::IntegrateThreadedObjects(double seconds)
{
    if (!TryLockRequestedIntegration())
        return;
    if (!m_ThreadLoaded.empty())
    {
        // The time is checked after each object, so at least one completed object is integrated
        // even when seconds is 0. With 0.01 seconds and objects of 0.004 each, the checks come at
        // 0.004, 0.008 and 0.012, and three are done.
        double start = Now();
        for (;;)
        {
            ThreadLoadedList::iterator first = m_ThreadLoaded.begin();
            // Integration keeps to the list order, so an unfinished first entry holds back
            // completed ones behind it.
            if (!first->completed)
            {
                ErrorString("Stalling Integration because ThreadAwake for object is not completed");
                break;
            }
            // Copied out first, because the removal destroys the entry.
            Object* object = first->object;
            RemoveThreadLoadedEntry(first);
            IntegrateEntryAndUnlock(object);
            // IntegrateEntryAndUnlock gave up the lock, so a failure here must return directly;
            // the breaks leave with the lock held and reach the unlock at the end.
            if (!TryLockRequestedIntegration())
                return;
            if (m_ThreadLoaded.empty() || Now() - start > seconds)
                break;
        }
    }
    m_IntegrationMutex.Unlock();
}

Object* PersistentManager::TakeThreadLoadedObject(SInt32 instanceID)
{
    // Locked by hand, not with a scoped lock, because IntegrateEntryAndUnlock releases the mutex
    // itself. Unlike IntegrateThreadedObjects, this needs no integration request and takes the
    // entry out of turn.
    m_IntegrationMutex.Lock();
    ThreadLoadedMap::iterator found = m_ThreadLoadedMap.find(instanceID);
    if (found != m_ThreadLoadedMap.end())
    {
        if (found->second->completed)
        {
            Object* object = found->second->object;
            RemoveThreadLoadedEntry(found->second);
            IntegrateEntryAndUnlock(object);
            return object;
        }
        // The unfinished entry stays in the list, since its loading thread still has to complete
        // it.
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
    }
    m_IntegrationMutex.Unlock();
    return nullptr;
}

void PersistentManager::MoveThreadedObjectsToQueue(ObjectAwakeQueue& queue)
{
    // With the main mutex no read is running, so no entry leaves while its
    // loading thread still fills it.
    MutexLock lock(m_Mutex);
    // Main mutex first, then integration mutex, as in ReadObjectThreaded; the opposite order could
    // deadlock with a read.
    MutexLock integrationLock(m_IntegrationMutex);
    for (ThreadLoadedEntry& entry : m_ThreadLoaded)
        if (entry.object != nullptr)
            queue.Add(*entry.object);
    // Entries without an object are dropped here too. The map holds iterators into the list, so
    // both are emptied under the same lock.
    m_ThreadLoadedMap.clear();
    m_ThreadLoaded.clear();
    m_ThreadLoadedEmptied.notify_all();
}

void PersistentManager::IntegrateAllThreadedObjects(MemLabelId queueLabel)
{
    ObjectAwakeQueue queue(queueLabel);
    // Both mutexes are released when this returns, so the post-load code below runs without them.
    MoveThreadedObjectsToQueue(queue);
    // The whole queue is registered before post-loading starts, whereas IntegrateThreadedObjects
    // finishes one object before the next.
    queue.RegisterAll();
    queue.CheckConsistencyAll();
    queue.PostLoadAll(3);
    queue.Clear();
}
