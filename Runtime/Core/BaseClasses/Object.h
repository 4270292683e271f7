#pragma once
// Object: the base of every engine object. Each registered object has an
// instance ID, unique for the life of the process (run-time objects count
// down from -12, objects of serialized files get positive IDs from the
// persistent manager), and is found through the one process-wide
// InstanceIDMap. Objects are made by their class's factory (ProduceObject,
// ClassRegistry.h) and destroyed by DeleteObject, never by delete.
#include <atomic>
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class BinaryStreamWriter;
class BinaryStreamReader;
class ReferenceRemapper;
class TypeTreeBuilder;
class InstanceIDMap;
class Object;
namespace managed { class Object; }

// Creation modes of ProduceObject, passed on to the factory and constructor.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,              // registered in the InstanceIDMap at once
    kCreateObjectFromNonMainThread = 1,    // loading thread: registered later by the main thread
    kCreateObjectDefaultNoLock = 2,        // registered; the caller already holds the registry lock
};

// Object event types.
enum ObjectEventType
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,        // sent by DeleteObject under the registry lock
    kAnimatorClearEvent = 3,
};

// callback(userData, sender, eventType).
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventType);

// Implemented by the scripting bridge; with the defaults the managed twin is
// only stored and cleared.
class ScriptingObjectHooks
{
public:
    // A strong handle on the twin (0: none).
    virtual UInt32 AcquireStrongHandle(managed::Object* twin) { return 0; }
    virtual void ReleaseHandle(UInt32 handle) {}
    // The twin forgets its native object.
    virtual void ClearNativePointer(managed::Object* twin) {}

protected:
    ScriptingObjectHooks() = default;
    ~ScriptingObjectHooks() = default;
};
// Installs the implementation (null: the defaults); the caller keeps it alive.
// Before any twin exists; read from any thread that binds twins.
void SetScriptingObjectHooks(ScriptingObjectHooks* hooks);

class Object
{
public:
    static constexpr int kClassID = 0;
    typedef Object ThisType;

    // Header word layout.
    static constexpr UInt32 kMemLabelBits = 13;
    static constexpr UInt32 kMemLabelMask = (1u << kMemLabelBits) - 1;
    static constexpr UInt32 kAllocationHeaderBit = 1u << 13;
    static constexpr UInt32 kTemporaryMarkerBit = 1u << 14;
    static constexpr UInt32 kHideFlagsShift = 15;
    static constexpr UInt32 kHideFlagsMask = 0xFu << kHideFlagsShift;
    static constexpr UInt32 kPersistentBit = 1u << 19;
    static constexpr UInt32 kClassIDShift = 20;

    // Run-time counter start; SkipReservedInstanceIDs moves it to kReservedInstanceIDFloor.
    static constexpr SInt32 kInitialRuntimeInstanceID = -10;
    static constexpr SInt32 kReservedInstanceIDFloor = -10000;

    // Instance ID 0, no events, no twin; label in the header. The mode is for subclasses.
    Object(MemLabelId label, int mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in this slot order for every class.
    virtual ~Object(); // releases the managed twin
    virtual bool CleanupOnMainThread() { return false; }
    virtual void PostLoad(int mode) {}                   // 0 loaded, 4 made from code, 8 activated, ...
    virtual void PostLoadThreaded() {}                   // loading thread, right after the read
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ContextualReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool ClassFlagQuery() const { return false; }
    virtual void SetHideFlags(int flags);                // keeps the low 4 bits
    virtual int GetMemoryUsage() const { return 0; }
    virtual int GetClassID() const { return kClassID; }
    virtual bool HasPerInstanceTypeTree() const { return false; }
    virtual void TransferWrite(BinaryStreamWriter& transfer) {}
    virtual void TransferRead(BinaryStreamReader& transfer) {}
    virtual void TransferRemap(ReferenceRemapper& transfer) {}
    virtual void TransferTypeTree(TypeTreeBuilder& transfer);

    // Object has no serialized fields; every class's Transfer starts with Super::Transfer.
    template<class TransferFunction> void Transfer(TransferFunction& transfer) {}

    SInt32 GetInstanceID() const { return m_InstanceID; }
    MemLabelId GetMemoryLabel() const { return static_cast<MemLabelId>(m_Header & kMemLabelMask); }
    bool HasAllocationHeader() const { return (m_Header & kAllocationHeaderBit) != 0; }
    // Class ID cached when the object was registered (0 before).
    int GetCachedClassID() const { return static_cast<int>(m_Header >> kClassIDShift); }
    // ClassIDToString of the cached class ID.
    const char* GetClassName() const;
    int GetHideFlags() const { return static_cast<int>((m_Header & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Header & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    bool GetTemporaryMarker() const { return (m_Header & kTemporaryMarkerBit) != 0; }
    void SetTemporaryMarker(bool marked);
    UInt32 GetHeaderWord() const { return m_Header; }

    // Managed twin: with a twin, takes a strong handle and stores both
    // (a previous twin is released first); with null, tells the twin its
    // native object is gone, releases the handle and clears both.
    void SetCachedScriptingObject(managed::Object* twin);
    managed::Object* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    // Goes up whenever any object's twin is released or replaced: whoever
    // keeps twins beside their objects (the update lists' records) tells
    // by it that they may be stale.
    static UInt32 GetTwinReleaseCount() { return s_TwinReleases.load(std::memory_order_relaxed); }
    UInt32 GetScriptingObjectHandle() const { return m_ScriptingObjectHandle; }

    // Events (main thread). AddEvent prepends, so InvokeEvent calls newest
    // first; a callback may remove its own node while it runs.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData); // the first node with both values
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventType);

    // Registration. The variants ending in NoLock expect the caller to hold
    // the registry lock. Registering an ID that is present keeps the entry.
    // A new run-time ID, the class-ID cache and insertion, under the lock.
    static Object* AllocateAndAssignInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);      // takes the lock
    static void RegisterLoadedObjectNoLock(Object* object); // caches the class ID, then inserts
    // Destroyed event, removal from the map, instance ID 0 (lock held).
    static void UnregisterObject(Object* object);
    // Destructor, then free under the label in the header.
    static void DestroyAndFree(Object* object);
    // Moves the run-time counter to -10000 when it is above.
    static void SkipReservedInstanceIDs();
    // The run-time counter: the last run-time ID handed out (-10 before the first).
    static SInt32 GetRuntimeInstanceIDCounter();

    // Lookups: the map's entry or null; nothing is loaded. The main thread
    // uses IDToPointer without the lock; other threads IDToPointerThreadSafe.
    static Object* IDToPointer(SInt32 instanceID);
    static Object* IDToPointerThreadSafe(SInt32 instanceID);

    // The process-wide map (null before the runtime initialisation). Walks
    // and direct use require the registry lock or the main thread.
    static InstanceIDMap* GetInstanceIDMap();
    // Main thread: the registered objects whose cached class ID is classID
    // (below kClassIDCount), in no defined order; valid until the next
    // registration or removal.
    struct ObjectSpan
    {
        Object* const* data;
        size_t size;
    };
    static ObjectSpan GetRegisteredObjectsOfClass(int classID);

    // Runtime initialise / clean-up of the map, the event pool and the class
    // registry tables (registered with order 0).
    static void StaticInitialize();
    static void StaticDestroy();

    static void RegisterClass(); // Object's registration function (no factory, abstract)
    static const char* GetClassStringStatic() { return "Object"; }

protected:
    // For ProduceObject and the loaders: set the ID and cache the class ID.
    void SetInstanceIDAndCacheClassID(SInt32 instanceID);
    friend Object* ProduceObject(int classID, SInt32 instanceID, MemLabelId label, int mode);
    friend Object* AllocateAndAssignInstanceIDNoLock(Object* object);

private:
    struct EventEntry;

    SInt32 m_InstanceID = 0;
    UInt32 m_Header = 0;
    EventEntry* m_EventIndex = nullptr;
    UInt32 m_ScriptingObjectHandle = 0;
    // Where the object sits in its class's list of registered objects (in what was padding).
    UInt32 m_ClassListIndex = 0;
    managed::Object* m_CachedScriptingObject = nullptr;
    static std::atomic<UInt32> s_TwinReleases;

    friend void InsertIntoMap(Object* object);
    static void AddToClassList(Object* object);
    static void RemoveFromClassList(Object* object);
};

// The one recursive registry lock: guards the InstanceIDMap, the run-time
// counter and registration and deletion. It may be taken while the
// persistent manager's lock is held, never the other way round.
void LockObjectRegistry();
void UnlockObjectRegistry();

class ObjectRegistryLock
{
public:
    ObjectRegistryLock() { LockObjectRegistry(); }
    ~ObjectRegistryLock() { UnlockObjectRegistry(); }
    ObjectRegistryLock(const ObjectRegistryLock&) = delete;
    ObjectRegistryLock& operator=(const ObjectRegistryLock&) = delete;
};

// Main thread: null for 0 or below (a gone run-time object stays gone),
// else the persistent manager's ReadObject (null without a manager).
Object* LoadPersistentObject(SInt32 instanceID);
// Any thread: on the main thread as PPtr<Object>::Dereference; elsewhere a
// lookup under the lock, else the manager's ReadObjectThreaded.
Object* FindOrLoadObjectThreadSafe(SInt32 instanceID);
// Main thread: the object is loaded, or the persistent manager can load it.
bool IsObjectAvailable(SInt32 instanceID);
// Every ID of the array that is in the map becomes 0 (lock held).
void ClearLoadedInstanceIDs(SInt32* instanceIDs, int count);

// Destroys a registered object (null is ignored): a persistent object is
// first detached from its file through the persistent manager, then under
// the lock: destroyed event, removal from the map, destructor, free.
void DeleteObject(Object* object);
void DeleteObjectWithLock(Object* object);   // the same without the persistent-manager step
void DeleteObjectNoLock(Object* object);     // the caller holds the lock
// As DeleteObjectWithLock; the persistent manager keeps the file mapping, so
// the ID can be loaded again.
void UnloadObject(Object* object);
// Detaches the ID from its file (kDontDestroyFromFile), then deletes the
// object when it is loaded.
void UnloadObjectByInstanceID(SInt32 instanceID);

// Process-wide flag raised around script callbacks during which immediate
// destruction is refused (main thread).
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();
inline bool IsWorldPlaying() { return true; }
