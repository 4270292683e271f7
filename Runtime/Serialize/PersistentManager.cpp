/*
 * Gives serialized files an index, opens them on demand and translates between instance IDs and
 * pairs of file index and local identifier. ReadObject follows the whole path: the remapper names
 * the file and the object in it, GetStream supplies the open file, and the active file stack tells
 * the reference translators whose numbering applies while fields are read. Methods call each other
 * with m_Mutex held, so that mutex has to be re-entrant. PathNamePersistentManager, at the end,
 * supplies the path table and keeps it in step with m_Files.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include <chrono>
#include <climits>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace
{
// Set by the constructor and cleared by the destructor, not by the Init and Cleanup functions
// themselves.
PersistentManager* s_PersistentManager = nullptr;

// Node sizes of the thread-loaded list and map on a 64-bit build.
constexpr int kThreadLoadedPoolBlockSize = 48;
constexpr int kThreadLoadedPoolBubbleSize = 16 * 1024;
constexpr int kActiveFileStackBlock = 128;

// Seconds since the first call, which itself returns about 0. The steady clock does not jump when
// the system time is changed.
double DefaultClock()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

// Does not check for null, so it may be called only while a manager exists;
// GetPersistentManagerPtr serves callers that may run outside that time.
PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

void InitPersistentManager()
{
    // The new pointer is not stored here because the constructor publishes the object itself. A
    // second call does nothing while a manager exists.
    if (s_PersistentManager == nullptr)
        VELMO_NEW(PathNamePersistentManager, kMemSerialization)(2);
}

void CleanupPersistentManager()
{
    VELMO_DELETE(s_PersistentManager, kMemSerialization);
}

// Orders keys without regard to letter case, so two spellings that differ only in case count as
// the same key.
bool PersistentManager::ICaseLess::operator()(const EngineString& a, const EngineString& b) const
{
    return StrICmp(a.c_str(), b.c_str()) < 0;
}

// The list and the map allocate their nodes from the two pools, whose addresses they receive here.
// The pools must therefore be declared before the containers, so that they are built earlier and
// destroyed later.
PersistentManager::PersistentManager(int cachedBlockCount)
    : m_CachedBlockCount(cachedBlockCount)
    , m_ActiveFileStack(kMemSerialization)
    , m_ThreadLoadedListPool(false, "Remapper pool", kThreadLoadedPoolBlockSize, kThreadLoadedPoolBubbleSize, kMemPoolAlloc)
    , m_ThreadLoadedMapPool(false, "RemapperMap pool", kThreadLoadedPoolBlockSize, kThreadLoadedPoolBubbleSize, kMemPoolAlloc)
    , m_ThreadLoaded(PoolNodeAllocator<ThreadLoadedEntry>(&m_ThreadLoadedListPool))
    , m_ThreadLoadedMap(std::less<SInt32>(), PoolNodeAllocator<std::pair<const SInt32, ThreadLoadedList::iterator>>(&m_ThreadLoadedMapPool))
{
    // Files can be read while another read is in progress; nesting up to this depth needs no
    // reallocation.
    m_ActiveFileStack.reserve(kActiveFileStackBlock);
    RegisterPersistentManagerEquivalentTypeNames();
    s_PersistentManager = this;
    SetPersistentManagerInterface(this);
}

// Unpublishes the manager first, then frees the files under m_Mutex and the undelivered objects
// under m_IntegrationMutex. The first lock is released before the second is taken.
PersistentManager::~PersistentManager()
{
    // Another manager may have registered itself since, as the constructor overwrites both
    // pointers; only this object's own registration is withdrawn.
    if (GetPersistentManagerInterface() == this)
        SetPersistentManagerInterface(nullptr);
    if (s_PersistentManager == this)
        s_PersistentManager = nullptr;

    {
        MutexLock lock(m_Mutex);
        for (size_t i = 0; i < m_Files.size(); ++i)
            DestroyFile(static_cast<SInt32>(i));
        m_Files.clear();
        ClearSerializationRegistries();
    }

    // Objects read on a loading thread but never handed to the main thread
    // are registered nowhere: free them here.
    MutexLock lock(m_IntegrationMutex);
    for (ThreadLoadedEntry& entry : m_ThreadLoaded)
        if (entry.object != nullptr)
            Object::DestroyAndFree(entry.object);
    // The map holds iterators into the list, so it is emptied first.
    m_ThreadLoadedMap.clear();
    m_ThreadLoaded.clear();
    m_Requested.clear();
}

void PersistentManager::AddFileEntry()
{
    m_Files.emplace_back();
}

// Raises the remapper's counter and Object's own one together, since both hand out instance IDs.
// The manager's lock is released before Object is called.
void PersistentManager::ReserveLowInstanceIDs()
{
    {
        MutexLock lock(m_Mutex);
        m_Remapper.RaiseCounter(10000);
    }
    Object::SkipReservedInstanceIDs();
}

void PersistentManager::Lock()
{
    m_Mutex.Lock();
}

void PersistentManager::Unlock()
{
    m_Mutex.Unlock();
}

// ---------------------------------------------------------------------------
// Paths and files

EngineString PersistentManager::ResolvePath(const EngineString& path) const
{
    MutexLock lock(m_Mutex);
    auto found = m_PathRemaps.find(path);
    if (found != m_PathRemaps.end())
        return found->second;
    return PathToAbsolutePath(path);
}

// An empty replacement removes the remap. A file that is already open stays as it is, because
// GetStream resolves the path only when it opens one.
void PersistentManager::SetPathRemap(const EngineString& path, const EngineString& replacement)
{
    MutexLock lock(m_Mutex);
    if (replacement.empty())
        m_PathRemaps.erase(path);
    else
        m_PathRemaps[path] = replacement;
}

bool PersistentManager::HasPathRemap(const EngineString& path) const
{
    MutexLock lock(m_Mutex);
    return m_PathRemaps.find(path) != m_PathRemaps.end();
}

// Compares the whole path as the caller named it. GetStream and OpenFileFromMemory therefore pass
// the path from before ResolvePath, as an absolute one would not match.
bool PersistentManager::IsBuiltinResourcePath(const EngineString& path) const
{
    return StrICmp(path.c_str(), "library/velmo default resources") == 0 ||
           StrICmp(path.c_str(), "library/velmo_web_old") == 0 ||
           StrICmp(path.c_str(), "library/velmo editor resources") == 0;
}

// Returns the open file of an index, opening it on the first request. Null means an invalid index,
// a path without a file or a failed open; failure is not remembered, so the next call tries again.
SerializedAssetFile* PersistentManager::GetStream(SInt32 index)
{
    MutexLock lock(m_Mutex);
    if (!IsFileEntryValid(index))
        return nullptr;
    if (m_Files[index].file != nullptr)
        return m_Files[index].file;

    EngineString path = FileIndexToPath(index);
    if (path.empty())
        return nullptr;
    EngineString resolved = ResolvePath(path);
    // Stops here for a missing file, before any resource image is opened or a file object is
    // allocated.
    if (!IsFileCreated(resolved))
        return nullptr;
    bool builtin = IsBuiltinResourcePath(path);

    ResourceImageGroup images;
    images.OpenForSerializedFile(resolved);

    SerializedAssetFile* file = VELMO_NEW(SerializedAssetFile, kMemSerialization)();
    if (!file->OpenFile(resolved, images, kFileBlockSize, static_cast<UInt32>(m_CachedBlockCount),
                        builtin ? static_cast<UInt32>(kSerializedFileBuiltinResource) : 0u, 0))
    {
        VELMO_DELETE(file, kMemSerialization);
        // No entry has taken the images over yet, so they are released here; after success
        // DestroyFile does it.
        images.Release();
        return nullptr;
    }
    // Has to be stored before RegisterExternals, which takes the file from the entry.
    m_Files[index].file = file;
    m_Files[index].images = images;
    RegisterExternals(index);
    return file;
}

// Opens a file whose bytes are already in memory, under the index its path has or now gets. The
// old file is closed before the new one is tried, so a failed open leaves the entry without a
// file.
bool PersistentManager::OpenFileFromMemory(const EngineString& path, void** blocks, UInt32 offset, UInt32 totalLength)
{
    MutexLock lock(m_Mutex);
    SInt32 index = PathToFileIndex(path, true);
    if (!IsFileEntryValid(index))
        return false;
    DestroyFile(index); // a file opened again replaces the old one
    bool builtin = IsBuiltinResourcePath(path);
    SerializedAssetFile* file = VELMO_NEW(SerializedAssetFile, kMemSerialization)();
    if (!file->OpenMemory(ResolvePath(path), blocks, totalLength, offset,
                          builtin ? (static_cast<UInt32>(kSerializedFileBuiltinResource) | 0x100u) : 0x100u))
    {
        VELMO_DELETE(file, kMemSerialization);
        return false;
    }
    m_Files[index].file = file;
    RegisterExternals(index);
    // Taken while m_Mutex is held. Code that needs both must keep this order, or two threads could
    // block each other.
    MutexLock memoryLock(m_MemoryFileMutex);
    m_MemoryFiles.insert(path);
    return true;
}

// Builds the two tables between the file's own reference numbers and global indices. Number 0 is
// the file itself and reference k gets k + 1. For a file with index 5 that refers to files 2 and
// 7, localToGlobal becomes 0 to 5, 1 to 2 and 2 to 7.
void PersistentManager::RegisterExternals(SInt32 index)
{
    SerializedAssetFile* file = m_Files[index].file;
    // Only ever raised here, and DestroyFile leaves it alone, so the highest identifier seen
    // survives closing and reopening.
    if (file->GetHighestLocalID() > m_Files[index].highestLocalIdentifier)
        m_Files[index].highestLocalIdentifier = file->GetHighestLocalID();
    int count = file->GetExternalReferenceCount();
    for (int k = 0; k < count; ++k)
    {
        // May add an index, which moves m_Files: index afresh every time.
        SInt32 global = PathToFileIndex(file->GetExternalReference(k).path, true);
        // A reference without an index is left out but still uses up its number, so the later ones
        // keep the numbers stored in the file.
        if (global < 0)
            continue;
        m_Files[index].globalToLocal[global] = k + 1;
        m_Files[index].localToGlobal[k + 1] = global;
    }
    // Written last, so that a file listing itself as an external still maps its own index to 0.
    m_Files[index].globalToLocal[index] = 0;
    m_Files[index].localToGlobal[0] = index;
}

// Closes the file but keeps its entry, so its index and the instance IDs that refer to it stay
// valid and GetStream can open it again. Callers hold m_Mutex.
void PersistentManager::DestroyFile(SInt32 index)
{
    FileEntry& entry = m_Files[index];
    VELMO_DELETE(entry.file, kMemSerialization);
    entry.file = nullptr;
    // The file copied the image pointers; they go with it.
    entry.images.Release();
    entry.globalToLocal.clear();
    entry.localToGlobal.clear();
}

void PersistentManager::CloseFile(const EngineString& path)
{
    MutexLock lock(m_Mutex);
    // Looks the path up without creating it: closing an unknown file must not give it an index.
    SInt32 index = PathToFileIndex(path, false);
    if (!IsFileEntryValid(index) || m_Files[index].file == nullptr)
        return;
    DestroyFile(index);
    MutexLock memoryLock(m_MemoryFileMutex);
    m_MemoryFiles.erase(path);
}

// Takes only m_MemoryFileMutex, so the question can be answered while another thread holds m_Mutex
// for a long read.
bool PersistentManager::IsMemoryFile(const EngineString& path)
{
    MutexLock memoryLock(m_MemoryFileMutex);
    return m_MemoryFiles.find(path) != m_MemoryFiles.end();
}

bool PersistentManager::IsFileLoaded(const EngineString& path)
{
    MutexLock lock(m_Mutex);
    SInt32 index = PathToFileIndex(path, false);
    return IsFileEntryValid(index) && m_Files[index].file != nullptr;
}

// Gives an unknown path an index, then opens its file if there is one.
SerializedAssetFile* PersistentManager::GetSerializedFile(const EngineString& path)
{
    MutexLock lock(m_Mutex);
    SInt32 index = PathToFileIndex(path, true);
    return GetStream(index);
}

void PersistentManager::UnloadSerializedFiles()
{
    UnloadFiles(false);
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    UnloadFiles(true);
}

// Closes files opened from disk; memory files always stay. With keepUsed, a disk file also stays
// while any object from it is loaded. Without it the set remains empty and each disk file is
// closed.
void PersistentManager::UnloadFiles(bool keepUsed)
{
    MutexLock lock(m_Mutex);
    int destroyed = 0;
    int open = 0;
    std::set<SInt32> loaded;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        SerializedAssetFile* file = m_Files[i].file;
        if (file == nullptr)
            continue;
        if (keepUsed && !file->IsMemoryFile())
        {
            // Keeps the object registry unchanged while the IDs are checked against it. It is
            // taken inside m_Mutex, the same order as in GetLoadedInstanceIDsOfFile.
            ObjectRegistryLock registryLock;
            m_Remapper.CollectLoadedIDs(static_cast<SInt32>(i), loaded);
        }
        if (file->IsMemoryFile() || !loaded.empty())
        {
            // The set is shared by all rounds; IDs left in it would make the next file look used.
            loaded.clear();
            ++open;
            continue;
        }
        DestroyFile(static_cast<SInt32>(i));
        ++destroyed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                 destroyed, open, 0);
}

// ---------------------------------------------------------------------------
// Identifiers

SInt32 PersistentManager::GetInstanceIDFromPathAndFileID(const EngineString& path, SInt32 localIdentifier)
{
    MutexLock lock(m_Mutex);
    SInt32 index = PathToFileIndex(path, true);
    return m_Remapper.GetOrCreateInstanceID(SerializedObjectIdentifier{index, localIdentifier});
}

// Opens the file if needed, but reads no object. The result is -1 when the file cannot be opened
// or does not list the identifier.
int PersistentManager::GetClassIDFromPathAndFileID(const EngineString& path, SInt32 localIdentifier)
{
    MutexLock lock(m_Mutex);
    SerializedAssetFile* file = GetStream(PathToFileIndex(path, true));
    if (file == nullptr || !file->IsAvailable(localIdentifier))
        return -1;
    return file->GetClassID(localIdentifier);
}

// True means that the path is known, not that any ID was dropped. The path keeps its index, and
// the removed IDs are collected only because RemoveFile reports them.
bool PersistentManager::ForgetInstanceIDsOfFile(const EngineString& path)
{
    MutexLock lock(m_Mutex);
    SInt32 index = PathToFileIndex(path, false);
    if (index < 0)
        return false;
    dynamic_array<SInt32> ids(kMemTempAlloc);
    m_Remapper.RemoveFile(index, ids);
    return true;
}

// Adds nothing for an unknown path and does not create an index for it.
void PersistentManager::GetLoadedInstanceIDsOfFile(const EngineString& path, std::set<SInt32>& outIDs)
{
    MutexLock lock(m_Mutex);
    SInt32 index = PathToFileIndex(path, false);
    if (index < 0)
        return;
    ObjectRegistryLock registryLock;
    m_Remapper.CollectLoadedIDs(index, outIDs);
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(SInt32 instanceID, SerializedObjectIdentifier& out)
{
    MutexLock lock(m_Mutex);
    return m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, out);
}

// Each push needs a matching PopActiveFile, since the top entry decides how file numbers in
// references are understood.
void PersistentManager::PushActiveFile(SInt32 index)
{
    MutexLock lock(m_Mutex);
    m_ActiveFileStack.push_back(index);
}

void PersistentManager::PopActiveFile()
{
    MutexLock lock(m_Mutex);
    if (m_ActiveFileStack.empty())
    {
        ErrorString("The active serialized file stack is empty");
        return;
    }
    m_ActiveFileStack.pop_back();
}

// Takes no lock itself; the two translators below call it with m_Mutex held. The result -1 means
// that no file is being read or written.
SInt32 PersistentManager::GetActiveFile() const
{
    return m_ActiveFileStack.empty() ? -1 : m_ActiveFileStack.back();
}

// Turns a reference as stored in the active file into an instance ID. With file 5 active and its
// number 1 standing for file 2, the reference (1, 40) becomes the ID of object 40 in file 2. A
// path ID of 0 is the null reference; without a valid active file or a known number the result is
// 0 too.
SInt32 PersistentManager::LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID)
{
    if (pathID == 0)
        return 0;
    MutexLock lock(m_Mutex);
    SInt32 current = GetActiveFile();
    if (!IsFileEntryValid(current))
        return 0;
    SInt32 global = current;
    if (fileID != 0)
    {
        const IndexMap& localToGlobal = m_Files[current].localToGlobal;
        IndexMap::const_iterator found = localToGlobal.find(fileID);
        if (found == localToGlobal.end())
            return 0;
        global = found->second;
    }
    return m_Remapper.GetOrCreateInstanceID(SerializedObjectIdentifier{global, pathID});
}

// The reverse of LocalIdentifierToInstanceID, for writing. Both outputs are zeroed first, so an ID
// that has no place in a file, or a call without a valid active file, yields the null reference.
void PersistentManager::InstanceIDToLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return;
    MutexLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return;
    SInt32 current = GetActiveFile();
    if (!IsFileEntryValid(current))
        return;

    // Stays 0 when the object lives in the active file itself.
    SInt32 local = 0;
    if (identifier.serializedFileIndex != current)
    {
        IndexMap::const_iterator found = m_Files[current].globalToLocal.find(identifier.serializedFileIndex);
        if (found != m_Files[current].globalToLocal.end())
            local = found->second;
        else
        {
            ExternalReference reference = FileIndexToExternalReference(identifier.serializedFileIndex);
            SerializedAssetFile* file = m_Files[current].file;
            // The open file assigns the number, so that its own reference list and the tables here
            // agree.
            if (file != nullptr)
                local = file->AddExternalReference(reference);
            else
            {
                // A file being written has no file object yet: number its
                // references by the table alone.
                local = 1;
                // Ends one above the highest number in use: with 0, 1 and 2 taken, local becomes
                // 3. Starting from 1 keeps 0 for the file itself even when the table is empty.
                for (const auto& pair : m_Files[current].localToGlobal)
                    if (pair.first >= local)
                        local = pair.first + 1;
            }
            // Both directions are recorded, so the next reference to that file reuses the number
            // and reading can translate it back.
            m_Files[current].globalToLocal[identifier.serializedFileIndex] = local;
            m_Files[current].localToGlobal[local] = identifier.serializedFileIndex;
        }
    }
    fileID = local;
    pathID = identifier.localIdentifierInFile;
}

// ---------------------------------------------------------------------------
// Objects

namespace
{
// A manager read on its own is checked (its clamps) before its PostLoad: it
// refers to no object of its batch. Scene objects read one by one are not:
// their hierarchy is still being resolved; a batch load checks them once the
// whole batch is registered (ObjectAwakeQueue::CheckConsistencyAll).
void CheckConsistencyAndPostLoad(Object& object)
{
    if (IsDerivedFromClassID(object.GetClassID(), GameManager::kClassID))
        object.CheckConsistency();
    object.PostLoad(1);
}
} // namespace

// Returns the object of an ID, reading it from its file only if it exists nowhere yet. The lock is
// held from the look-ups to the end of the read, so two threads using this method cannot both
// create the object. Null means an ID of 0, an ID without a place in a file, a file that cannot be
// opened or a failed read.
Object* PersistentManager::ReadObject(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    MutexLock lock(m_Mutex);

    // Asked first, because an object finished by a loading thread must be handed over rather than
    // read again.
    if (Object* integrated = TakeThreadLoadedObject(instanceID))
        return integrated;

    // A second read of a loaded ID would make a twin that the map refuses.
    if (Object* loaded = Object::IDToPointerThreadSafe(instanceID))
        return loaded;

    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedAssetFile* file = GetStream(identifier.serializedFileIndex);
    if (file == nullptr)
        return nullptr;

    Object* object = nullptr;
    bool typeTreeChanged = false;
    // While the fields are read, their references are numbered relative to this file. The previous
    // active file returns with the pop, which lets reads nest.
    PushActiveFile(identifier.serializedFileIndex);
    file->ReadObject(identifier.localIdentifierInFile, instanceID, kCreateObjectDefault, true, typeTreeChanged, object);
    PopActiveFile();

    if (object != nullptr)
        CheckConsistencyAndPostLoad(*object);
    return object;
}

// Reads the stored state into an object that already exists, keeping its instance ID. The two
// failures that can be seen beforehand are reported and leave the object untouched.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    MutexLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object);
        return false;
    }
    SerializedAssetFile* file = GetStream(identifier.serializedFileIndex);
    if (file == nullptr || !file->IsAvailable(identifier.localIdentifierInFile))
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object);
        return false;
    }
    bool typeTreeChanged = false;
    PushActiveFile(identifier.serializedFileIndex);
    // Passes the existing object in, where ReadObject passes null.
    file->ReadObject(identifier.localIdentifierInFile, object->GetInstanceID(), kCreateObjectDefault, true,
                     typeTreeChanged, object);
    PopActiveFile();
    CheckConsistencyAndPostLoad(*object);
    return true;
}

// Tells whether the object could be read, without reading it, though its file may be opened for
// the answer. An ID whose class is unknown or abstract counts as unavailable, since no object of
// it can be made.
bool PersistentManager::IsObjectAvailable(SInt32 instanceID)
{
    // Asked before m_Mutex is taken, so an object that is on its way needs no wait for that lock.
    if (IsBeingThreadLoaded(instanceID))
        return true;
    MutexLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    SerializedAssetFile* file = GetStream(identifier.serializedFileIndex);
    if (file == nullptr || !file->IsAvailable(identifier.localIdentifierInFile))
        return false;
    const ClassInfo* info = FindClassInfo(file->GetClassID(identifier.localIdentifierInFile));
    return info != nullptr && !info->isAbstract;
}

// Cuts the tie between an ID and its place in a file. An ID with no object loaded is handled too;
// a loaded object that is not persistent has nothing to cut.
void PersistentManager::MakeObjectUnpersistent(SInt32 instanceID, int mode)
{
    Object* object = Object::IDToPointerThreadSafe(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    MutexLock lock(m_Mutex);
    // Must come before the Remove below, because DestroyFromFile finds the file and identifier
    // through that mapping.
    if (mode == kDestroyFromFile)
        DestroyFromFile(instanceID);
    m_Remapper.Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

void PersistentManager::DestroyFromFile(SInt32 instanceID)
{
    MutexLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return;
    // Only an open file has a table to mark; a closed one is read afresh.
    if (!IsFileEntryValid(identifier.serializedFileIndex))
        return;
    SerializedAssetFile* file = m_Files[identifier.serializedFileIndex].file;
    if (file != nullptr)
        file->MarkObjectDestroyed(identifier.localIdentifierInFile);
}

// Null brings DefaultClock back, as Now chooses between the two on each call.
void PersistentManager::SetIntegrationClock(ClockFunction clock)
{
    m_Clock = clock;
}

double PersistentManager::Now() const
{
    return m_Clock != nullptr ? m_Clock() : DefaultClock();
}

// ---------------------------------------------------------------------------
// PathNamePersistentManager

PathNamePersistentManager::PathNamePersistentManager(int cachedBlockCount)
    : PersistentManager(cachedBlockCount)
{
}

PathNamePersistentManager::~PathNamePersistentManager() = default;

// Finds the index of a path by its lower-cased form, or assigns the next one when create is set.
// If "Data/A" came first and got 0, "data/a" also gives 0. An unknown path without create, and an
// empty path, give -1.
SInt32 PathNamePersistentManager::PathToFileIndex(const EngineString& path, bool create)
{
    MutexLock lock(GetMainMutex());
    EngineString key = ToLower(path);
    auto found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create || path.empty())
        return -1;
    // The position in m_Paths is also the position in m_Files, so each new path needs exactly one
    // AddFileEntry under the same lock. Entries are never removed here, which keeps old indices
    // valid.
    SInt32 index = static_cast<SInt32>(m_Paths.size());
    m_Paths.push_back(path);
    m_PathToIndex.insert(std::make_pair(key, index));
    AddFileEntry();
    return index;
}

EngineString PathNamePersistentManager::FileIndexToPath(SInt32 index) const
{
    MutexLock lock(GetMainMutex());
    // The empty path stands for an unknown index; GetStream tests for it.
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return EngineString();
    return m_Paths[index];
}

ExternalReference PathNamePersistentManager::FileIndexToExternalReference(SInt32 index) const
{
    ExternalReference reference;
    // An invalid index gives a reference with an empty path.
    reference.path = FileIndexToPath(index);
    reference.type = 0;
    return reference;
}
