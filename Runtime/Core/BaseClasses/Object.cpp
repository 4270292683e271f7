/*
 * Gives engine objects their identity and lifetime: it assigns instance IDs, finds objects by ID
 * or class, loads absent ones through the persistent manager, and deletes them. The ID map and the
 * per-class lists describe the same objects and change together under one registry lock. A new
 * object gets its ID and cached class ID first and is then inserted; deletion runs the destroy
 * callbacks, removes it from both tables, and only then destructs and frees it. StaticInitialize
 * must have run before objects can be registered or given events.
 */
#include "Runtime/Core/BaseClasses/Object.h"
#include <atomic>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/HookSlot.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Transfer/ReferenceTranslation.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

// The class registry's tables live with the object registry (ClassRegistry.cpp).
void StaticInitializeClassRegistry();
void StaticDestroyClassRegistry();

// One node of an object's singly linked callback list. Nodes come from s_EventPool, whose block
// size is the size of this struct, and go back there.
struct Object::EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
};

namespace
{
// Sized at start-up so that ordinary loading does not rebuild the table.
constexpr size_t kInitialInstanceIDMapBuckets = 0x20000;
constexpr int kEventPoolBubbleSize = 4096;

InstanceIDMap* s_InstanceIDMap = nullptr;
// The map's objects again, by cached class ID: a query for one class family
// (the level unload's game objects, a broadcast) then visits only its own
// objects instead of every bucket of the map. Guarded like the map.
typedef std::vector<Object*, stl_allocator<Object*, kMemBaseObject>> ClassObjectList;
// Order within a list is not registration order, because removal moves the last object into the
// gap.
struct ObjectsByClass
{
    ClassObjectList lists[kClassIDCount];
};
ObjectsByClass* s_ObjectsByClass = nullptr;
MemoryPool* s_EventPool = nullptr;
// Holds the last run-time ID handed out, not the next one. It only moves downwards and is guarded
// by the registry lock.
SInt32 s_RuntimeInstanceIDCounter = Object::kInitialRuntimeInstanceID;
bool s_DisableImmediateDestruction = false;
constinit HookSlot<ScriptingObjectHooks> s_ScriptingHooks;
// Atomic because loader threads read it without holding the registry lock.
std::atomic<PersistentManagerInterface*> s_PersistentManager{nullptr};

Mutex& ObjectRegistryMutex()
{
    // Exists for the whole process; first use is during static initialisation at the latest.
    static Mutex s_Mutex;
    return s_Mutex;
}
[[maybe_unused]] Mutex& s_EnsureRegistryMutex = ObjectRegistryMutex();

RegisterRuntimeInitializeAndCleanup s_RegisterObjectRegistry(Object::StaticInitialize, Object::StaticDestroy, 0);

}

// The caller holds the registry lock and has already set both the instance ID and the cached class
// ID, since the class list is chosen by the latter.
void InsertIntoMap(Object* object)
{
    if (s_InstanceIDMap == nullptr)
    {
        ErrorStringObject("The object registry is not initialised; the object is not registered", object);
        return;
    }
    if (object->GetInstanceID() == 0)
    {
        ErrorStringObject("An object without instance ID cannot be registered", object);
        return;
    }
    // An object the map does not accept stays out of the class lists too, so the two tables keep
    // agreeing.
    if (s_InstanceIDMap->Insert(object->GetInstanceID(), object))
        Object::AddToClassList(object);
}

// ---------------------------------------------------------------------------
// Persistent manager interface and reference translation

void SetPersistentManagerInterface(PersistentManagerInterface* manager) { s_PersistentManager.store(manager); }
PersistentManagerInterface* GetPersistentManagerInterface() { return s_PersistentManager.load(); }

void InstanceIDToLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID)
{
    // Both outputs are cleared first, so ID 0 or an absent manager yields the pair 0, 0 and not
    // stale values.
    fileID = 0;
    pathID = 0;
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    if (instanceID == 0 || manager == nullptr)
        return;
    manager->InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
}

SInt32 LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID)
{
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    if (manager == nullptr)
        return 0;
    return manager->LocalIdentifierToInstanceID(fileID, pathID);
}

void SetScriptingObjectHooks(ScriptingObjectHooks* hooks)
{
    s_ScriptingHooks.Set(hooks);
}

// ---------------------------------------------------------------------------
// Construction, header, twin

Object::Object(MemLabelId label, int)
{
    // Assigns the whole word, so the flags and the class ID start as zero; the class ID follows in
    // SetInstanceIDAndCacheClassID.
    m_Header = static_cast<UInt32>(label) & kMemLabelMask;
    // Only a block the label's allocator handed out has a header of its own
    // (objects made elsewhere, e.g. on a test's stack, do not).
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    // The allocator is asked whether it owns the block before its header is looked up, because
    // memory from elsewhere has no such header.
    if (allocator != nullptr && allocator->Contains(this) && allocator->GetAllocationHeader(this) != nullptr)
        m_Header |= kAllocationHeaderBit;
}

Object::~Object()
{
    // Detaches the twin so that it does not keep a pointer to freed memory, and gives its handle
    // back.
    if (m_CachedScriptingObject != nullptr)
        SetCachedScriptingObject(nullptr);
}

void Object::SetHideFlags(int flags)
{
    // Only the low four bits of flags are kept: 0x13 is stored as 0x3. The old field is cleared
    // first, so this replaces the flags and does not add to them.
    m_Header = (m_Header & ~kHideFlagsMask) | ((static_cast<UInt32>(flags) & 0xFu) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Header = persistent ? (m_Header | kPersistentBit) : (m_Header & ~kPersistentBit);
}

void Object::SetTemporaryMarker(bool marked)
{
    m_Header = marked ? (m_Header | kTemporaryMarkerBit) : (m_Header & ~kTemporaryMarkerBit);
}

void Object::SetInstanceIDAndCacheClassID(SInt32 instanceID)
{
    m_InstanceID = instanceID;
    // The mask keeps everything below the class ID field (label and flags) and replaces the rest.
    // An object that is already registered is not moved to another class list here;
    // RemoveFromClassList copes with that case.
    m_Header = (m_Header & ((1u << kClassIDShift) - 1)) | (static_cast<UInt32>(GetClassID()) << kClassIDShift);
}

const char* Object::GetClassName() const
{
    // Uses the cached class ID, so the answer is meaningful only after
    // SetInstanceIDAndCacheClassID.
    return ClassIDToString(GetCachedClassID()).c_str();
}

std::atomic<UInt32> Object::s_TwinReleases{0};

// Replaces the twin, or just releases it when twin is null. The old twin's native pointer is
// cleared before its handle is released, while the strong handle still keeps it alive.
void Object::SetCachedScriptingObject(managed::Object* twin)
{
    ScriptingObjectHooks& hooks = s_ScriptingHooks.Get();
    if (m_CachedScriptingObject != nullptr)
    {
        // The old twin no longer stands for this object.
        hooks.ClearNativePointer(m_CachedScriptingObject);
        if (m_ScriptingObjectHandle != 0)
            hooks.ReleaseHandle(m_ScriptingObjectHandle);
        m_ScriptingObjectHandle = 0;
        m_CachedScriptingObject = nullptr;
        // Relaxed order is enough for a plain count that publishes no other data.
        s_TwinReleases.fetch_add(1, std::memory_order_relaxed);
    }
    if (twin == nullptr)
        return;
    m_CachedScriptingObject = twin;
    m_ScriptingObjectHandle = hooks.AcquireStrongHandle(twin);
}

void Object::TransferTypeTree(TypeTreeBuilder& transfer)
{
    // The root node opened here must be closed by EndObjectTypeTree after the fields, so that they
    // become its children.
    BeginObjectTypeTree(transfer, this, GetClassStringStatic());
    Transfer(transfer);
    EndObjectTypeTree(transfer);
}

void BeginObjectTypeTree(TypeTreeBuilder& transfer, Object* object, const char* className)
{
    transfer.BeginTransfer("Base", className, object, 0);
}

void EndObjectTypeTree(TypeTreeBuilder& transfer) { transfer.EndTransfer(); }

void* AllocateObjectMemory(size_t size, size_t alignment, MemLabelId label)
{
    // Alignment is at least 16: a request for 8 gets 16, one for 32 stays 32. The block has to be
    // freed under the same label, as DestroyAndFree does.
    return MallocWithLabel(size, alignment > 16 ? alignment : 16, label, 0, __FILE__, __LINE__);
}

void Object::RegisterClass()
{
    RegisterClassInfo(kClassID, -1, GetClassStringStatic(), static_cast<int>(sizeof(Object)), nullptr, true);
}

// ---------------------------------------------------------------------------
// Events

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    // New entries go to the front, so callbacks run in reverse order of adding. Duplicates are not
    // filtered: a pair added twice is called twice and needs two RemoveEvent calls.
    if (s_EventPool == nullptr)
    {
        ErrorStringObject("The event pool is not initialised; the event is not added", this);
        return;
    }
    EventEntry* entry = static_cast<EventEntry*>(s_EventPool->Allocate(sizeof(EventEntry)));
    if (entry == nullptr)
        return;
    entry->userData = userData;
    entry->next = m_EventIndex;
    entry->callback = callback;
    m_EventIndex = entry;
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    // link is the address of the pointer that leads to the current entry, so unlinking the head
    // needs no special case. Only the first match is removed; no match changes nothing.
    for (EventEntry** link = &m_EventIndex; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            s_EventPool->Deallocate(entry);
            return;
        }
    }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    for (const EventEntry* entry = m_EventIndex; entry != nullptr; entry = entry->next)
        if (entry->callback == callback && entry->userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int eventType)
{
    // Entries added by a callback go in front of the walk and are first called at the next event.
    // The following entry must survive the call, since its address is already held.
    EventEntry* entry = m_EventIndex;
    while (entry != nullptr)
    {
        // The successor is read first: the callback may remove its own node.
        EventEntry* next = entry->next;
        entry->callback(entry->userData, this, eventType);
        entry = next;
    }
}

// ---------------------------------------------------------------------------
// Registration

void LockObjectRegistry() { ObjectRegistryMutex().Lock(); }
void UnlockObjectRegistry() { ObjectRegistryMutex().Unlock(); }

static SInt32 NextRuntimeInstanceID()
{
    // Steps first, then returns: from a counter of -10 the next two objects get -12 and -14. The
    // caller holds the registry lock, or two threads could draw the same ID.
    s_RuntimeInstanceIDCounter -= 2;
    return s_RuntimeInstanceIDCounter;
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    // One lock covers both drawing the ID and inserting the object.
    ObjectRegistryLock lock;
    object->SetInstanceIDAndCacheClassID(NextRuntimeInstanceID());
    InsertIntoMap(object);
    return object;
}

// ProduceObject's mode 2: the caller already holds the registry lock.
Object* AllocateAndAssignInstanceIDNoLock(Object* object)
{
    object->SetInstanceIDAndCacheClassID(NextRuntimeInstanceID());
    InsertIntoMap(object);
    return object;
}

void Object::RegisterInstanceIDNoLock(Object* object) { InsertIntoMap(object); }

void Object::RegisterInstanceID(Object* object)
{
    ObjectRegistryLock lock;
    InsertIntoMap(object);
}

void Object::RegisterLoadedObjectNoLock(Object* object)
{
    // A loaded object already carries its ID; passing it back in serves to cache the class ID,
    // which the insertion needs.
    object->SetInstanceIDAndCacheClassID(object->m_InstanceID);
    InsertIntoMap(object);
}

// Callbacks run while the object is still whole and registered, so they can still find it by its
// ID. A second call finds no events and ID 0 and does nothing.
void Object::UnregisterObject(Object* object)
{
    if (object->m_EventIndex != nullptr)
    {
        // The list is detached first: a callback that removes or adds nodes
        // while the object is being destroyed cannot disturb this walk.
        EventEntry* entry = object->m_EventIndex;
        object->m_EventIndex = nullptr;
        // All callbacks finish before the first entry is freed, so the walk never reads a released
        // node. Entries added meanwhile are freed below without being called.
        for (EventEntry* at = entry; at != nullptr; at = at->next)
            at->callback(at->userData, object, kWillDestroyEvent);
        while (entry != nullptr)
        {
            EventEntry* next = entry->next;
            s_EventPool->Deallocate(entry);
            entry = next;
        }
        // Nodes added during the callbacks go too.
        while (object->m_EventIndex != nullptr)
        {
            EventEntry* next = object->m_EventIndex->next;
            s_EventPool->Deallocate(object->m_EventIndex);
            object->m_EventIndex = next;
        }
    }
    // If the map holds a different object under this ID, that entry stays, and the class lists are
    // left alone as well.
    if (s_InstanceIDMap != nullptr && object->m_InstanceID != 0)
    {
        // Only the entry of this very object leaves the map.
        if (s_InstanceIDMap->EraseIfValue(object->m_InstanceID, object))
            RemoveFromClassList(object);
    }
    object->m_InstanceID = 0;
}

// The object must be unregistered first, or the tables would keep a dangling pointer.
void Object::DestroyAndFree(Object* object)
{
    // The label lives in the object's header, so it is read before the destructor runs.
    MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void Object::SkipReservedInstanceIDs()
{
    ObjectRegistryLock lock;
    // IDs run downwards, so a counter above the floor has not passed the reserved range yet. It is
    // lowered to the floor and the next ID is the floor minus 2; a counter already below stays.
    if (s_RuntimeInstanceIDCounter > kReservedInstanceIDFloor)
        s_RuntimeInstanceIDCounter = kReservedInstanceIDFloor;
}

SInt32 Object::GetRuntimeInstanceIDCounter()
{
    ObjectRegistryLock lock;
    return s_RuntimeInstanceIDCounter;
}

Object* Object::IDToPointer(SInt32 instanceID)
{
    // Looks only at registered objects and never loads. It takes no lock itself; other threads use
    // IDToPointerThreadSafe.
    return s_InstanceIDMap != nullptr ? s_InstanceIDMap->Find(instanceID) : nullptr;
}

Object* Object::IDToPointerThreadSafe(SInt32 instanceID)
{
    ObjectRegistryLock lock;
    return IDToPointer(instanceID);
}

InstanceIDMap* Object::GetInstanceIDMap() { return s_InstanceIDMap; }

void Object::AddToClassList(Object* object)
{
    const int classID = object->GetCachedClassID();
    if (s_ObjectsByClass == nullptr || classID >= kClassIDCount)
        return; // no class query can name it
    ClassObjectList& list = s_ObjectsByClass->lists[classID];
    // The object remembers its own slot, which lets removal skip the search.
    object->m_ClassListIndex = static_cast<UInt32>(list.size());
    list.push_back(object);
}

void Object::RemoveFromClassList(Object* object)
{
    if (s_ObjectsByClass == nullptr)
        return;
    const int classID = object->GetCachedClassID();
    ClassObjectList* list = classID < kClassIDCount ? &s_ObjectsByClass->lists[classID] : nullptr;
    size_t index = object->m_ClassListIndex;
    // The remembered slot is trusted only if it really holds this object in the list of its
    // current class.
    if (list == nullptr || index >= list->size() || (*list)[index] != object)
    {
        // The cached class ID changed after registration: look in every list.
        list = nullptr;
        for (int c = 0; c < kClassIDCount && list == nullptr; ++c)
        {
            ClassObjectList& candidate = s_ObjectsByClass->lists[c];
            for (size_t i = 0; i < candidate.size(); ++i)
                if (candidate[i] == object)
                {
                    list = &candidate;
                    index = i;
                    break;
                }
        }
        if (list == nullptr)
            return;
    }
    // The last object fills the gap, so nothing shifts: removing B from A, B, C, D gives A, D, C,
    // and D's slot becomes 1. If the object is itself last, it is written over itself and then
    // popped.
    Object* last = list->back();
    (*list)[index] = last;
    last->m_ClassListIndex = static_cast<UInt32>(index);
    list->pop_back();
}

// Lists objects of exactly this class, not of derived ones. The span points into the list's own
// storage, so registering or unregistering an object of the class may invalidate it; copy it
// before creating or deleting such objects in a loop.
Object::ObjectSpan Object::GetRegisteredObjectsOfClass(int classID)
{
    if (s_ObjectsByClass == nullptr || classID < 0 || classID >= kClassIDCount)
        return ObjectSpan{nullptr, 0};
    const ClassObjectList& list = s_ObjectsByClass->lists[classID];
    return ObjectSpan{list.data(), list.size()};
}

void Object::StaticInitialize()
{
    if (s_InstanceIDMap != nullptr)
        return;
    ObjectRegistryLock lock;
    s_InstanceIDMap = VELMO_NEW(InstanceIDMap, kMemBaseObject)(kInitialInstanceIDMapBuckets);
    s_ObjectsByClass = VELMO_NEW(ObjectsByClass, kMemBaseObject)();
    s_EventPool = VELMO_NEW(MemoryPool, kMemManager)(false, "EventManager", static_cast<int>(sizeof(EventEntry)),
                                                     kEventPoolBubbleSize, kMemPoolAlloc);
    StaticInitializeClassRegistry();
}

// The pointers are reset to null, so later lookups return null and StaticInitialize can build the
// tables again.
void Object::StaticDestroy()
{
    ObjectRegistryLock lock;
    StaticDestroyClassRegistry();
    VELMO_DELETE(s_EventPool, kMemManager);
    s_EventPool = nullptr;
    VELMO_DELETE(s_InstanceIDMap, kMemBaseObject);
    s_InstanceIDMap = nullptr;
    VELMO_DELETE(s_ObjectsByClass, kMemBaseObject);
    s_ObjectsByClass = nullptr;
}

// ---------------------------------------------------------------------------
// Resolution

Object* LoadPersistentObject(SInt32 instanceID)
{
    // Only positive IDs can name an object in a file; 0 means none and negative ones are made at
    // run time.
    if (instanceID <= 0)
        return nullptr;
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->ReadObject(instanceID) : nullptr;
}

// The registry comes first, so an object already in memory is not read again. The result is null
// when it cannot be loaded either.
Object* DereferenceObject(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return LoadPersistentObject(instanceID);
}

Object* FindOrLoadObjectThreadSafe(SInt32 instanceID)
{
    if (CurrentThreadIsMainThread())
        return DereferenceObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    // The registry lock is released again before the manager is called below, which respects the
    // lock order.
    if (Object* object = Object::IDToPointerThreadSafe(instanceID))
        return object;
    // Run-time identifiers never come from a file.
    if (instanceID < 0)
        return nullptr;
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->ReadObjectThreaded(instanceID) : nullptr;
}

bool IsObjectAvailable(SInt32 instanceID)
{
    // A negative ID is decided by the registry alone; a positive one may also be available through
    // the persistent manager.
    if (instanceID == 0)
        return false;
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    if (instanceID < 0)
        return false;
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    return manager != nullptr && manager->IsObjectAvailable(instanceID);
}

void ClearLoadedInstanceIDs(SInt32* instanceIDs, int count)
{
    if (instanceIDs == nullptr)
        return;
    // Entries keep their positions: with only 5 registered, {5, 0, 8} becomes {0, 0, 8}, and what
    // stays non-zero is not in memory yet.
    for (int i = 0; i < count; ++i)
        if (instanceIDs[i] != 0 && Object::IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
}

// ---------------------------------------------------------------------------
// Deletion

void DeleteObjectNoLock(Object* object)
{
    if (object == nullptr)
        return;
    // Unregistering calls back with the live object and needs its ID, so it must come before
    // destruction. The caller holds the registry lock.
    Object::UnregisterObject(object);
    Object::DestroyAndFree(object);
}

void DeleteObjectWithLock(Object* object)
{
    if (object == nullptr)
        return;
    ObjectRegistryLock lock;
    DeleteObjectNoLock(object);
}

// Deletes the object for good: a persistent one is also removed from its file, unlike in the
// unload functions below.
void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    // The persistent manager is called before the registry lock is taken
    // (its lock comes first in the lock order).
    if (object->IsPersistent())
    {
        if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
            manager->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
        object->SetIsPersistent(false);
    }
    DeleteObjectWithLock(object);
}

void UnloadObject(Object* object)
{
    // Does not inform the persistent manager; UnloadObjectByInstanceID does.
    DeleteObjectWithLock(object);
}

void UnloadObjectByInstanceID(SInt32 instanceID)
{
    if (instanceID == 0)
        return;
    // Told even if no object is registered under the ID, and before the registry lock is taken, as
    // the lock order demands. The stored copy in the file is kept.
    if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
        manager->MakeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    // Looked up under the lock: the object may have been made on another thread's behalf.
    ObjectRegistryLock lock;
    if (Object* object = Object::IDToPointer(instanceID))
        DeleteObjectNoLock(object);
}

// Only stores the flag; the delete functions above do not consult it.
void SetDisableImmediateDestruction(bool disable) { s_DisableImmediateDestruction = disable; }
bool GetDisableImmediateDestruction() { return s_DisableImmediateDestruction; }
