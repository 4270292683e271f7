#pragma once
// The one object that connects serialized files with live objects. It gives
// every serialized file path a serialized file index (never reused), opens
// files on first use and keeps them open, pairs every persistent instance ID
// with (file index, local identifier) in its Remapper, loads objects on
// demand on the main thread and in batches on the loading thread, and hands
// thread-loaded objects to the main thread for integration.
//
// Locks, always taken in this order and never the other way round: the main
// mutex (files, streams, path tables, the Remapper, every object read; held
// by a loading thread for a whole batch and exposed as Lock/Unlock), the
// integration mutex (the thread-loaded list, the requested set; the main
// thread only try-locks it when integrating), then the object-registry lock
// of the object model. A third mutex guards only the set of memory files.
//
// The concrete manager is PathNamePersistentManager; creating one installs
// it as the object model's persistent manager and as GetPersistentManager.
#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <set>
#include <vector>
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialize/PoolNodeAllocator.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedAssetFile.h"

class Object;
class ObjectAwakeQueue;
struct LoadProgress;

class PersistentManager : public PersistentManagerInterface
{
public:
    // Block size of files opened from disk.
    static constexpr int kFileBlockSize = 7168;
    // Return values of LoadFileCompletelyThreaded.
    enum { kFileRead = 0, kFileNotFound = 1 };

    // cachedBlockCount: blocks each file reader may cache. Installs the
    // manager (SetPersistentManagerInterface, GetPersistentManager) and
    // registers the equivalent type names.
    explicit PersistentManager(int cachedBlockCount);
    // Under the main mutex destroys every open file and the Remapper's pairs
    // and clears the type-name registries; objects still waiting in the
    // thread-loaded list are freed. Uninstalls the manager.
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Path table (PathNamePersistentManager). PathToFileIndex: the index of
    // the path (case-insensitive); when absent and create is set the path is
    // added with the caller's letter case; else -1.
    virtual SInt32 PathToFileIndex(const EngineString& path, bool create) = 0;
    // The path of an index as first given; empty for an unknown index.
    virtual EngineString FileIndexToPath(SInt32 index) const = 0;
    // An external reference naming the index's path, type 0.
    virtual ExternalReference FileIndexToExternalReference(SInt32 index) const = 0;

    // After the global managers are loaded: the Remapper's counter becomes at
    // least 10000 and the run-time counter at most -10000.
    void ReserveLowInstanceIDs();

    // Main mutex, for callers that read a whole batch (level preloading,
    // asset bundles, global managers).
    void Lock();
    void Unlock();

    // Paths and files ------------------------------------------------------
    // The remap table's replacement (case-insensitive), else the absolute path.
    EngineString ResolvePath(const EngineString& path) const;
    // An empty replacement removes the entry.
    void SetPathRemap(const EngineString& path, const EngineString& replacement);
    // The path has an entry in the remap table (a file some owner placed elsewhere).
    bool HasPathRemap(const EngineString& path) const;
    // The index's open file, opening it when needed; null when the index has
    // no path or no loadable file. Caller holds the main mutex (or takes it
    // through this call; the file stays owned by the manager).
    SerializedAssetFile* GetStream(SInt32 index);
    // Opens a serialized file held in memory blocks of 102400 bytes (the
    // caller keeps the blocks alive while the file is open). Such files are
    // never unloaded. False when the data is not a valid file.
    bool OpenFileFromMemory(const EngineString& path, void** blocks, UInt32 offset, UInt32 totalLength);
    // Destroys the path's open file and forgets its reference tables.
    void CloseFile(const EngineString& path);
    bool IsMemoryFile(const EngineString& path);
    // The path's file is open now (nothing is opened).
    bool IsFileLoaded(const EngineString& path);
    // The path's file, opened when needed; null when it has none.
    SerializedAssetFile* GetSerializedFile(const EngineString& path);
    // Destroys every open file that is not memory-backed and prints the counts.
    void UnloadSerializedFiles();
    // The same for the files of which no object is loaded.
    void UnloadUnusedSerializedFiles();

    // Identifiers ----------------------------------------------------------
    // The ID of a local identifier of a file (created on demand).
    SInt32 GetInstanceIDFromPathAndFileID(const EngineString& path, SInt32 localIdentifier);
    // The class ID of an object of a file, -1 when the file or object is missing.
    int GetClassIDFromPathAndFileID(const EngineString& path, SInt32 localIdentifier);
    // Forgets every pair of the path's file; false when the path has no index.
    bool ForgetInstanceIDsOfFile(const EngineString& path);
    // Adds the IDs of the path's file whose objects are loaded.
    void GetLoadedInstanceIDsOfFile(const EngineString& path, std::set<SInt32>& outIDs);
    // (file index, local identifier) of an ID; false when unknown.
    bool InstanceIDToSerializedObjectIdentifier(SInt32 instanceID, SerializedObjectIdentifier& out);
    // Makes the file the current one of reference translation (the top of the
    // active-file stack); every push needs its pop. Object reads push
    // themselves; a writer pushes the file it writes.
    void PushActiveFile(SInt32 index);
    void PopActiveFile();
    // Reference translation of the stream backends, relative to the current file.
    void InstanceIDToLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID) override;
    SInt32 LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID) override;
    // The Remapper; use it under the main mutex.
    Remapper& GetRemapper() { return m_Remapper; }

    // Objects (main thread unless noted) ----------------------------------
    // Loads an object on demand (or takes over what the loading thread read),
    // registered and post-loaded with mode 1; null when it cannot be read.
    Object* ReadObject(SInt32 instanceID) override;
    // Re-reads an object in place from its file, then PostLoad(1).
    bool ReloadFromDisk(Object* object);
    // Being read on the loading thread, or its file holds it and its class
    // is registered and not abstract.
    bool IsObjectAvailable(SInt32 instanceID) override;
    // Detaches the ID from its file; mode kDestroyFromFile also marks it
    // destroyed in its open file.
    void MakeObjectUnpersistent(SInt32 instanceID, int mode) override;
    // Marks the ID's object destroyed in its open file.
    void DestroyFromFile(SInt32 instanceID);

    // Loading thread (each load holds the main mutex for its whole run) ----
    // One object read on this thread and kept for the main thread.
    Object* ReadObjectThreaded(SInt32 instanceID) override;
    // Reads the objects of the IDs that are neither loaded nor already read.
    void LoadObjectsThreaded(const SInt32* instanceIDs, int count, LoadProgress* progress);
    // Reads the given local identifiers of a file (count -1: all its
    // objects; localIdentifiers may then be null). outInstanceIDs receives
    // one ID per identifier (0 for those refused). With preallocate the IDs
    // are a contiguous range first + 2 x local identifier and the objects are
    // not persistent. kFileNotFound when the path has no file.
    int LoadFileCompletelyThreaded(const EngineString& path, const SInt32* localIdentifiers, int count,
                                   dynamic_array<SInt32>& outInstanceIDs, bool preallocate, LoadProgress* progress);
    // Sets to 0 every ID that has a thread-loaded entry or is loaded.
    void FilterIDsToLoad(SInt32* instanceIDs, int count);
    // Asks the main thread to integrate (calling the integration-request
    // callback) and waits until the thread-loaded list is empty: woken when
    // the main thread empties it, looking again at least every 0.1 s. Call
    // without the main mutex.
    void RequestIntegrationAndWait();
    // Called on the loading thread at each integration request, so a main
    // thread waiting for work can wake at once. Null: none. Set while no
    // loading thread runs.
    typedef void (*IntegrationRequestCallback)(void* userData);
    void SetIntegrationRequestCallback(IntegrationRequestCallback callback, void* userData);

    // Integration (main thread) -------------------------------------------
    // Integrates complete entries in read order, at least one per call when
    // the first is complete, until the list is empty or the budget is spent.
    // Does nothing unless integration was requested and the integration
    // mutex is free.
    void IntegrateThreadedObjects(double seconds);
    // A complete entry's object, integrated now; null otherwise.
    Object* TakeThreadLoadedObject(SInt32 instanceID);
    // Every entry through an awake queue: registered, then PostLoad(3) in
    // bucket order.
    void IntegrateAllThreadedObjects(MemLabelId queueLabel = kMemSerialization);
    // Moves every entry's object into the queue and empties the list. Takes
    // the main mutex, so no read is running while entries leave.
    void MoveThreadedObjectsToQueue(ObjectAwakeQueue& queue);

    // Either thread --------------------------------------------------------
    // The object of a complete entry, else null.
    Object* FindThreadLoadedObject(SInt32 instanceID);
    bool IsBeingThreadLoaded(SInt32 instanceID);
    bool HasThreadedObjectsToIntegrate();
    bool IsIntegrationRequested() const { return m_IntegrationRequested.load(std::memory_order_acquire); }

    // The clock of the integration budget, in seconds (default: a monotonic
    // clock). Tests install a clock of their own; null restores the default.
    typedef double (*ClockFunction)();
    void SetIntegrationClock(ClockFunction clock);

protected:
    // Gives a new index its (empty) stream entry and reference maps.
    void AddFileEntry();
    Mutex& GetMainMutex() const { return m_Mutex; }

private:
    typedef std::map<SInt32, SInt32, std::less<SInt32>, stl_allocator<std::pair<const SInt32, SInt32>, kMemSerialization>> IndexMap;
    struct FileEntry
    {
        SerializedAssetFile* file = nullptr;
        SInt32 highestLocalIdentifier = 0;
        ResourceImageGroup images; // side files of a file opened from disk; released with the file
        IndexMap globalToLocal; // global file index -> file ID as written in this file
        IndexMap localToGlobal; // file ID -> global file index
    };

    struct ThreadLoadedEntry
    {
        SInt32 instanceID = 0;
        SInt32 mode = 0;
        Object* object = nullptr;
        bool typeTreeChanged = false;
        bool completed = false;
    };
    typedef std::list<ThreadLoadedEntry, PoolNodeAllocator<ThreadLoadedEntry>> ThreadLoadedList;
    typedef std::map<SInt32, ThreadLoadedList::iterator, std::less<SInt32>,
                     PoolNodeAllocator<std::pair<const SInt32, ThreadLoadedList::iterator>>> ThreadLoadedMap;

    struct ICaseLess
    {
        bool operator()(const EngineString& a, const EngineString& b) const;
    };

    void RegisterExternals(SInt32 index);
    // Destroys the open disk files (with keepUsed: those without a loaded
    // object) and prints the counts.
    void UnloadFiles(bool keepUsed);
    void DestroyFile(SInt32 index);
    bool IsFileEntryValid(SInt32 index) const { return index >= 0 && static_cast<size_t>(index) < m_Files.size(); }
    SInt32 GetActiveFile() const;
    bool IsBuiltinResourcePath(const EngineString& path) const;

    // Adds an entry for a read that starts now; null when the ID has one (or,
    // with skipRequested, when another read requested it).
    ThreadLoadedEntry* AddThreadLoadedEntry(SInt32 instanceID, bool addToRequested, bool skipRequested = false);
    void CompleteThreadLoadedEntry(ThreadLoadedEntry& entry, Object* object, bool typeTreeChanged);
    bool IsRequested(SInt32 instanceID);
    void ClearRequested();
    // Reads one object on the loading thread into its entry (the file index
    // is on the active-file stack).
    void ReadThreadedIntoEntry(SerializedAssetFile& file, SInt32 localIdentifier, SInt32 instanceID, bool persistent,
                               ThreadLoadedEntry& entry);
    // Registers the object, releases the integration mutex (held by the
    // caller), then PostLoad(3).
    void IntegrateEntryAndUnlock(Object* object);
    // True, holding the integration mutex, while a loading thread asks for integration.
    bool TryLockRequestedIntegration();
    void RemoveThreadLoadedEntry(ThreadLoadedList::iterator entry);
    double Now() const;

    int m_CachedBlockCount;
    std::vector<FileEntry, stl_allocator<FileEntry, kMemSerialization>> m_Files;
    Remapper m_Remapper;
    std::map<EngineString, EngineString, ICaseLess, stl_allocator<std::pair<const EngineString, EngineString>, kMemSerialization>> m_PathRemaps;
    dynamic_array<SInt32> m_ActiveFileStack;
    std::set<EngineString, std::less<EngineString>, stl_allocator<EngineString, kMemSerialization>> m_MemoryFiles;

    mutable Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryFileMutex;
    std::atomic<bool> m_IntegrationRequested{false};
    std::condition_variable_any m_ThreadLoadedEmptied; // with the integration mutex
    IntegrationRequestCallback m_IntegrationRequestCallback = nullptr;
    void* m_IntegrationRequestUserData = nullptr;

    MemoryPool m_ThreadLoadedListPool;
    MemoryPool m_ThreadLoadedMapPool;
    ThreadLoadedList m_ThreadLoaded;
    ThreadLoadedMap m_ThreadLoadedMap;
    std::set<SInt32, std::less<SInt32>, stl_allocator<SInt32, kMemSerialization>> m_Requested;

    ClockFunction m_Clock = nullptr;
};

// The manager installed by the engine start (InitPersistentManager); it must
// exist when this is called.
PersistentManager& GetPersistentManager();
// The installed manager or null.
PersistentManager* GetPersistentManagerPtr();

// Engine start and shutdown: creates the one PathNamePersistentManager with
// 2 cached blocks per file / destroys it.
void InitPersistentManager();
void CleanupPersistentManager();
