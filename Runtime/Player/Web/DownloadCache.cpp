/*
 * Keeps downloaded files on disk as entry folders, each named by a hash of URL and version, and
 * accounts for their size and age. Init reads a cache's expiry and can start a thread that walks
 * the folder and hands each entry folder to AddEntry, which sorts it into a list by time stamp;
 * FreeSpace evicts from the front of that list. m_Mutex guards the list, while the byte counters
 * are atomics that can be read without it. Advisory flock locks on an entry's "__info" keep
 * readers and deleters apart. One manager, created on first use, owns the current cache.
 */
#include "Runtime/Player/Web/DownloadCache.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Apple/UserDirectories.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/Sha1.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// Used for two formats: an entry's description starts with a negative number, the cache's own one
// with its expiry time.
static const char* const kCacheInfoName = "__info";
static const char* const kCacheInfoTemporaryName = "__info.tmp"; // skipped by folder listings
static const char* const kCacheLockName = "__lock";

static int CacheNow() { return static_cast<int>(time(nullptr)); }

EngineString GetCacheRoot()
{
    EngineString library = apple::GetUserDomainDirectory(apple::kLibraryDirectory);
    if (library.empty())
        return EngineString();
    return AppendPathName(library, "VelmoCache");
}

EngineString GetCachePath(const EngineString& subPath, bool create)
{
    // Without a Library folder there is no cache: a relative path would land
    // in the data folder.
    EngineString root = GetCacheRoot();
    if (root.empty())
        return EngineString();
    if (subPath.empty() && !create)
        return root;
    EngineString path = AppendPathName(root, subPath);
    if (create && !CreateDirectoryRecursive(path))
        return EngineString();
    return path;
}

EngineString GetCacheEntryName(const EngineString& url, int version)
{
    // For "files/level.bin?x=1" and version 3 the hashed key is "level.bin@3"; for version 0 it is
    // "level.bin".
    EngineString key = GetLastPathNameComponent(url);
    size_t query = key.find('?');
    if (query != EngineString::npos)
        key.resize(query);
    if (version != 0)
        key += FormatString("@%d", version);
    return Sha1ToHex(key.data(), key.size());
}

EngineString GetTemporaryCacheFolder()
{
    if (GetCacheRoot().empty())
        return EngineString();
    // A fresh GUID for each call keeps parallel downloads in separate work folders.
    return GetCachePath(AppendPathName("Temp", GUIDToString()), true);
}

// The text's non-empty lines.
static std::vector<EngineString> SplitCacheLines(const EngineString& text)
{
    return FindSeparatedPathComponents(text.data(), text.size(), '\n');
}

// The whole text must be a number: "-1" passes, while "12x" fails because the parse stops before
// the end of the text.
static bool ParseCacheInt(const EngineString& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0';
}

UInt32 WriteEntryInfo(const EngineString& folder, const std::vector<EngineString>& names)
{
    EngineString text = FormatString("-1\n%d\n%d\n", CacheNow(), static_cast<int>(names.size()));
    for (const EngineString& name : names)
        text += name + "\n";
    File file;
    if (!file.Open(AppendPathName(folder, kCacheInfoName), kWritePermission, kRetryFileOpen | kSilentFileOpen))
        return 0;
    bool written = file.Write(0, text.data(), static_cast<SInt32>(text.size()));
    file.Close();
    return written ? static_cast<UInt32>(text.size()) : 0;
}

static std::optional<std::vector<EngineString>> ReadEntryInfoLines(const EngineString& folder)
{
    EngineString text;
    if (!ReadStringFromFile(&text, AppendPathName(folder, kCacheInfoName)))
        return std::nullopt;
    std::vector<EngineString> lines = SplitCacheLines(text);
    long long marker = 0;
    // An entry without any files still has its three header lines. The sign test also keeps a
    // cache description from being read as an entry.
    if (lines.size() < 3 || !ParseCacheInt(lines[0], marker) || marker >= 0)
        return std::nullopt;
    return lines;
}

std::optional<int> ReadEntryInfo(const EngineString& folder)
{
    std::optional<std::vector<EngineString>> lines = ReadEntryInfoLines(folder);
    long long stamp = 0;
    if (!lines || !ParseCacheInt((*lines)[1], stamp))
        return std::nullopt;
    return static_cast<int>(stamp);
}

std::optional<std::vector<EngineString>> ReadEntryInfoNames(const EngineString& folder)
{
    std::optional<std::vector<EngineString>> lines = ReadEntryInfoLines(folder);
    long long count = 0;
    // With two names the file has 5 lines and 5 - 3 matches the count of 2. A file cut off before
    // its last name fails this test.
    if (!lines || !ParseCacheInt((*lines)[2], count) || count < 0 ||
        static_cast<size_t>(count) != lines->size() - 3)
        return std::nullopt;
    return std::vector<EngineString>(lines->begin() + 3, lines->end());
}

UInt64 GetDirectorySize(const EngineString& path)
{
    // Every file counts, hidden names too: an entry's size must match the
    // bytes its stream wrote.
    DIR* folder = opendir(PathToAbsolutePath(path).c_str());
    if (folder == nullptr)
        return 0;
    UInt64 size = 0;
    while (dirent* item = readdir(folder))
    {
        const EngineString name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const EngineString child = AppendPathName(path, name);
        // lstat does not follow symbolic links, so a link is neither counted nor walked into and
        // cannot lead the recursion in a circle.
        struct stat info;
        if (lstat(PathToAbsolutePath(child).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            size += GetDirectorySize(child);
        else if (S_ISREG(info.st_mode))
            size += static_cast<UInt64>(info.st_size);
    }
    closedir(folder);
    return size;
}

void CleanTempFolder()
{
    EngineString temp = GetCachePath("Temp", false);
    std::set<EngineString> contents;
    if (temp.empty() || !GetFolderContentsAtPath(temp, contents))
        return;
    for (const EngineString& folder : contents)
    {
        // A running download holds its "__lock" exclusively.
        if (IsFileCreated(AppendPathName(folder, kCacheLockName)) && IsFileOrFolderInUse(folder))
            continue;
        if (!DeleteFileOrDirectory(folder))
            ErrorString(FormatString("Couldn't delete the cache work folder %s.", folder.c_str()).c_str());
    }
}

// A '/' would lead out of the entry folder, a line break would split the name into two lines of
// "__info", and the two reserved names would collide with the cache's own files.
bool IsValidCacheFileName(const EngineString& name)
{
    // A longer name cannot be created on the file systems we run on (NAME_MAX bytes).
    return !name.empty() && name.size() <= NAME_MAX && name != "." && name != ".." && name != kCacheInfoName &&
           name != kCacheLockName && name.find_first_of("/\n\r") == EngineString::npos;
}

// Closing the descriptor is what drops the flock, also after an Acquire that returned false. Use
// one object per Acquire, since the handle is released nowhere else.
CacheEntryWriteLock::~CacheEntryWriteLock()
{
    if (m_Handle >= 0)
        close(m_Handle);
}

// Does not wait: a shared lock held by a reader makes the exclusive request fail at once. When
// "__info" cannot be opened, the in-use test of the other files alone decides, so a folder without
// a description can still be evicted.
bool CacheEntryWriteLock::Acquire(const EngineString& entryFolder)
{
    m_Handle = open(PathToAbsolutePath(AppendPathName(entryFolder, kCacheInfoName)).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_Handle >= 0 && flock(m_Handle, LOCK_EX | LOCK_NB) != 0)
        return false;
    std::set<EngineString> contents;
    GetFolderContentsAtPath(entryFolder, contents);
    // "__info" is left out because this object has just locked that file itself.
    for (const EngineString& item : contents)
        if (GetLastPathNameComponent(item) != kCacheInfoName && IsFileOrFolderInUse(item))
            return false;
    return true;
}

static bool DeleteEntryIfUnused(const EngineString& folder)
{
    // The lock lives until the return, so it spans the deletion. A reader waiting for its shared
    // lock wakes up afterwards and sees that its file has no links left.
    CacheEntryWriteLock lock;
    return lock.Acquire(folder) && DeleteFileOrDirectory(folder);
}

bool CacheEntryReadLock::Acquire(const EngineString& entryFolder)
{
    Release();
    EngineString path = PathToAbsolutePath(AppendPathName(entryFolder, kCacheInfoName));
    // A replaced or deleted entry's "__info" is unlinked once its writer lets go: open again.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0)
            return false;
        struct stat info;
        // LOCK_SH blocks while a writer holds the file. The link count must be read after the lock
        // is granted: a count of 0 means the opened file was deleted during the wait, and a lock
        // on it would protect nothing.
        if (flock(handle, LOCK_SH) == 0 && fstat(handle, &info) == 0 && info.st_nlink > 0)
        {
            m_Handle = handle;
            return true;
        }
        close(handle);
    }
    return false;
}

void CacheEntryReadLock::Release()
{
    if (m_Handle >= 0)
        close(m_Handle);
    // Resetting the handle lets Release run again, from Acquire or the destructor, without closing
    // a descriptor number that may since belong to another file.
    m_Handle = -1;
}

static std::atomic<CacheCommitStepHook> g_CommitStepHook{nullptr};

void SetCacheCommitStepHook(CacheCommitStepHook hook) { g_CommitStepHook.store(hook); }

void CallCacheCommitStepHook(int step)
{
    // Loaded once into a local, so a hook removed by another thread between the test and the call
    // cannot lead to a null call.
    if (CacheCommitStepHook hook = g_CommitStepHook.load())
        hook(step);
}

static std::atomic<CacheScanHook> g_ScanHook{nullptr};

void SetCacheScanHook(CacheScanHook hook) { g_ScanHook.store(hook); }

// ---------------------------------------------------------------------------

DownloadCache::DownloadCache()
    : m_ExpirationTime(2147483647), m_UsedBytes(0), m_MaximumBytes(kUnlimitedBytes),
      m_ExpirationPeriod(kDefaultExpirationPeriod), m_ScanComplete(false)
{
}

DownloadCache::~DownloadCache()
{
    // The flag doubles as a stop signal: Scan tests it before each item and leaves its loop.
    m_ScanComplete.store(true);
    // Join before taking m_Mutex: the scan needs that mutex for each item, so waiting while
    // holding it would deadlock. The join must also come before the members the scan uses are
    // destroyed.
    m_ScanThread.WaitForExit(true);
    MutexLock lock(m_Mutex);
    m_Entries.clear();
}

void DownloadCache::Init(const EngineString& path, bool startScan)
{
    m_Path = path;
    // A default that stays in force when ReadInfo finds no readable description.
    m_ExpirationTime.store(CacheNow() + m_ExpirationPeriod);
    ReadInfo();
    if (!startScan)
    {
        m_ScanComplete.store(true);
        return;
    }
    // Must be cleared before the thread starts, or Scan would take it as a stop signal at its
    // first item.
    m_ScanComplete.store(false);
    {
        // The scan adds every folder's size again, so it has to start from an empty list and a
        // zero total.
        MutexLock lock(m_Mutex);
        m_UsedBytes.store(0);
        m_Entries.clear();
    }
    m_ScanThread.SetName("VelmoCacheScan");
    m_ScanThread.StartThread(ScanThreadMain, this);
}

EngineString DownloadCache::GetPath(const EngineString& subPath, bool create) const
{
    return GetCachePath(AppendPathName(m_Path, subPath), create);
}

SInt32 DownloadCache::ScanThreadMain(void* cache)
{
    static_cast<DownloadCache*>(cache)->Scan();
    return 0;
}

void DownloadCache::Scan()
{
    std::set<EngineString> contents;
    EngineString folder = GetPath(EngineString(), false);
    if (!folder.empty())
        GetFolderContentsAtPath(folder, contents);
    // The listing is a snapshot taken without the lock, so an item may be gone by the time its
    // turn comes.
    for (const EngineString& item : contents)
    {
        if (m_ScanComplete.load() || m_ScanThread.IsQuitRequested())
            break;
        // Measured and registered in one hold of the lock: an eviction or a
        // commit's registration in between would leave a record of a deleted
        // folder or of a replaced copy's size.
        MutexLock lock(m_Mutex);
        // Skips plain files such as the cache's "__info", and folders evicted since the listing.
        if (!IsDirectoryCreated(item))
            continue;
        // An entry's "__lock" is held only while its commit moves it in; one
        // no longer held was left by a kill.
        const EngineString lockFile = AppendPathName(item, kCacheLockName);
        if (IsFileCreated(lockFile) && !IsFileOrFolderInUse(lockFile))
            unlink(PathToAbsolutePath(lockFile).c_str());
        const UInt64 size = GetDirectorySize(item);
        if (CacheScanHook hook = g_ScanHook.load())
            hook(item);
        // AddEntry locks m_Mutex again on this thread, as WriteInfo does below, so the mutex has
        // to allow nested locking by its owner.
        AddEntry(item, size);
    }
    MutexLock lock(m_Mutex);
    // Leaves the expiry as it is and records the oldest stamp now that the list is filled. After a
    // full walk the completion flag is raised only once this has been attempted.
    WriteInfo(false);
    m_ScanComplete.store(true);
}

void DownloadCache::WaitForScan() { m_ScanThread.WaitForExit(false); }

void DownloadCache::AddEntry(const EngineString& folder, UInt64 size)
{
    // An unreadable description gives stamp 0. The expiry test below spares it, but it sorts to
    // the front of the list and is the first candidate for eviction.
    int stamp = ReadEntryInfo(folder).value_or(0);
    // With the default period and a present time of 1700000000 the limit is 1687040000: a stamp of
    // 1687039999 is deleted, one of 1687040000 is kept.
    if (stamp >= 1 && stamp < CacheNow() - m_ExpirationPeriod)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    MutexLock lock(m_Mutex);
    auto same = std::find_if(m_Entries.begin(), m_Entries.end(),
                             [&](const CacheEntry& entry) { return entry.path == folder; });
    if (same != m_Entries.end())
    {
        // The old size is taken off before the new one is added, so an entry committed again is
        // not counted twice.
        m_UsedBytes.fetch_sub(static_cast<SInt64>(same->size));
        m_Entries.erase(same);
    }
    m_UsedBytes.fetch_add(static_cast<SInt64>(size));
    // upper_bound places a new entry behind those with an equal stamp: into 5, 9, 12 another 9
    // goes just before 12. FreeSpace and WriteInfo rely on this order.
    auto after = std::upper_bound(m_Entries.begin(), m_Entries.end(), stamp,
                                  [](int value, const CacheEntry& entry) { return value < entry.timeStamp; });
    m_Entries.insert(after, CacheEntry{folder, size, stamp});
}

// With a maximum of 100, 90 used and 30 wanted, 10 are free; evicting entries of 15 and 10 raises
// that to 25 and then 35, and the loop stops. Entries in use are passed over, so the result can be
// false with records left.
bool DownloadCache::FreeSpace(UInt32 bytes)
{
    MutexLock lock(m_Mutex);
    // Signed, because the scan registers entries regardless of the maximum: 120 used of 100 makes
    // the free bytes -20.
    const SInt64 wanted = static_cast<SInt64>(bytes);
    size_t index = 0;
    while (GetFreeBytes() < wanted && index < m_Entries.size())
    {
        const CacheEntry& entry = m_Entries[index];
        // A folder already gone from disk needs no deletion; only its record and its bytes are
        // dropped.
        if (IsDirectoryCreated(entry.path) && !DeleteEntryIfUnused(entry.path))
        {
            ++index; // in use: never deleted
            continue;
        }
        // Read the size before the erase, which invalidates the reference. The index stays, as the
        // next entry moves into this place.
        m_UsedBytes.fetch_sub(static_cast<SInt64>(entry.size));
        m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return GetFreeBytes() >= wanted;
}

bool DownloadCache::WriteInfo(bool touch)
{
    EngineString folder = GetPath(EngineString(), false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return false;
    if (touch)
        m_ExpirationTime.store(CacheNow() + m_ExpirationPeriod);
    // Stays 0 for an empty list; otherwise the front entry has the lowest stamp.
    int oldest = 0;
    {
        MutexLock lock(m_Mutex);
        if (!m_Entries.empty())
            oldest = m_Entries.front().timeStamp;
    }
    EngineString text = FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime.load()), 1,
                                     static_cast<unsigned long long>(oldest));
    // A kill while writing leaves the old description whole.
    EngineString temporary = AppendPathName(folder, kCacheInfoTemporaryName);
    File file;
    if (!file.Open(temporary, kWritePermission, kRetryFileOpen | kSilentFileOpen))
        return false;
    bool written = file.Write(0, text.data(), static_cast<SInt32>(text.size()));
    file.Close();
    // The rename replaces the old description in one step, so the file must be written and closed
    // first; after a failed write the old one stays.
    return written && MoveFileOrDirectory(PathToAbsolutePath(temporary),
                                          PathToAbsolutePath(AppendPathName(folder, kCacheInfoName)));
}

bool DownloadCache::ReadInfo()
{
    EngineString text;
    EngineString folder = GetPath(EngineString(), false);
    if (folder.empty() || !ReadStringFromFile(&text, AppendPathName(folder, kCacheInfoName)))
        return false;
    std::vector<EngineString> lines = SplitCacheLines(text);
    long long value = 0;
    if (lines.empty() || !ParseCacheInt(lines[0], value))
        return false;
    m_ExpirationTime.store(static_cast<int>(value));
    // A description of one line is accepted. Once there is a second line it must be a positive
    // number and a third must follow.
    if (lines.size() >= 2 && (!ParseCacheInt(lines[1], value) || value <= 0 || lines.size() < 3))
        return false;
    return true;
}

std::vector<CacheEntry> DownloadCache::GetEntries()
{
    // The copy is made under the lock, so callers can walk the result while the scan goes on
    // inserting.
    MutexLock lock(m_Mutex);
    return m_Entries;
}

// ---------------------------------------------------------------------------

CachingManager::CachingManager()
{
    SetCache("Shared", DownloadCache::kUnlimitedBytes);
    // May run beside the scan just started, which walks the "Shared" folder and not "Temp".
    CleanTempFolder();
}

CachingManager::~CachingManager() { delete m_Cache; }

void CachingManager::SetCache(const EngineString& path, SInt64 maximumBytes)
{
    // Joins the old cache's scan; references obtained from GetCurrentCache are invalid from here
    // on.
    delete m_Cache;
    m_Cache = new DownloadCache();
    m_Cache->Init(path, false); // the folder, for the touch below
    m_Cache->WriteInfo(true);
    m_Cache->SetMaximumBytes(maximumBytes);
    // Reads back the expiry just touched and starts the scan. It comes last so that the limit and
    // the description are in place before the thread runs.
    m_Cache->Init(path, true);
}

static std::mutex g_ManagerMutex;
static CachingManager* g_Manager = nullptr;

CachingManager& GetCachingManager()
{
    // Guards only the creation and deletion of the manager. The returned reference is used outside
    // the lock and ends with DestroyCachingManager.
    std::lock_guard<std::mutex> lock(g_ManagerMutex);
    if (g_Manager == nullptr)
        g_Manager = new CachingManager();
    return *g_Manager;
}

// The scan is joined while g_ManagerMutex is held, so code on the scan thread, a scan hook
// included, must not call GetCachingManager: it would wait for this mutex forever.
void DestroyCachingManager()
{
    std::lock_guard<std::mutex> lock(g_ManagerMutex);
    delete g_Manager;
    g_Manager = nullptr;
}

// The scan thread is joined before the engine's clean-up ends.
static RegisterRuntimeInitializeAndCleanup s_RegisterCachingManager(nullptr, DestroyCachingManager);
