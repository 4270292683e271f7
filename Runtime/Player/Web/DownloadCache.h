#pragma once
// The download cache: the unpacked files of downloaded web files kept in the
// Library folder, one entry folder per URL and version, so a later request can
// be served from disk. Layout below the root <Library>/VelmoCache:
//   Shared/__info          the cache description (expiry, oldest time stamp)
//   Shared/<sha1>/...      one committed entry: its files and its "__info"
//   Temp/<guid>/...        one download in progress ("__lock" held while it runs)
// A cache scans its folder on a thread of its own at start-up.
#include <atomic>
#include <optional>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

// <Library>/VelmoCache; empty when the platform has no Library folder.
EngineString GetCacheRoot();
// The root for an empty sub-path without create, else the sub-path below the
// root; with create the folder is made with its parents (empty on failure).
EngineString GetCachePath(const EngineString& subPath, bool create);
// Sha1ToHex of the URL's last path component (cut before '?'), with "@version"
// appended unless the version is 0.
EngineString GetCacheEntryName(const EngineString& url, int version);
// A new, existing work folder Temp/<guid>; empty when it cannot be made.
EngineString GetTemporaryCacheFolder();

// Writes the entry description "__info" ("-1", now, count, one name a line)
// into the folder: the bytes written, 0 on failure.
UInt32 WriteEntryInfo(const EngineString& folder, const std::vector<EngineString>& names);
// The entry's time stamp when its "__info" has at least three lines, the
// first a negative number.
std::optional<int> ReadEntryInfo(const EngineString& folder);
// The entry's file names as its "__info" lists them; nothing when unreadable.
std::optional<std::vector<EngineString>> ReadEntryInfoNames(const EngineString& folder);
// Sum of the lengths of all files below the folder (hidden ones too); 0 when
// it is no folder.
UInt64 GetDirectorySize(const EngineString& path);
// Deletes every work folder of Temp that is not held by a running download.
void CleanTempFolder();
// A directory name that may become a file of an entry folder: not empty, at
// most 255 bytes, not ".", "..", "__info" or "__lock", without '/' or a line break.
bool IsValidCacheFileName(const EngineString& name);

struct CacheEntry
{
    EngineString path; // the entry folder
    UInt64 size = 0;   // its files' total size
    int timeStamp = 0; // from its "__info"; 0 when unreadable
};

class DownloadCache
{
public:
    static constexpr int kDefaultExpirationPeriod = 12960000; // 150 days
    static constexpr SInt64 kUnlimitedBytes = 0x7FFFFFFFFFFFFFFFLL;

    DownloadCache();
    ~DownloadCache(); // stops and joins the scan
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // Reads the expiry from the description; with startScan the entry list is
    // rebuilt by the scan thread, else the cache counts as scanned.
    void Init(const EngineString& path, bool startScan);
    // GetCachePath of the sub-path inside this cache's folder.
    EngineString GetPath(const EngineString& subPath, bool create) const;

    // Registers a committed or found entry: an expired one is deleted instead;
    // a record of the same folder is replaced.
    void AddEntry(const EngineString& folder, UInt64 size);
    // Deletes the oldest entries not in use until bytes fit; whether they fit.
    bool FreeSpace(UInt32 bytes);
    // maximumBytes - usedBytes, read without the lock.
    SInt64 GetFreeBytes() const { return m_MaximumBytes.load() - m_UsedBytes.load(); }

    // Writes the cache description (via a temporary file and a rename) when
    // the cache folder exists; with touch the expiry moves to now + period.
    bool WriteInfo(bool touch);
    // Takes the expiry from the description; false when it is unreadable.
    bool ReadInfo();

    void SetMaximumBytes(SInt64 bytes) { m_MaximumBytes.store(bytes); }
    SInt64 GetMaximumBytes() const { return m_MaximumBytes.load(); }
    SInt64 GetUsedBytes() const { return m_UsedBytes.load(); }
    int GetExpirationTime() const { return m_ExpirationTime.load(); }
    bool IsScanComplete() const { return m_ScanComplete.load(); }
    // Joins the scan thread (it ends by itself once the folder is walked).
    void WaitForScan();
    // A copy of the entry list, oldest first.
    std::vector<CacheEntry> GetEntries();

private:
    static SInt32 ScanThreadMain(void* cache);
    void Scan();

    EngineString m_Path;
    std::atomic<int> m_ExpirationTime;
    std::atomic<SInt64> m_UsedBytes;
    std::atomic<SInt64> m_MaximumBytes;
    int m_ExpirationPeriod;
    Thread m_ScanThread;
    Mutex m_Mutex;
    std::atomic<bool> m_ScanComplete;
    std::vector<CacheEntry> m_Entries; // by time stamp, oldest first
};

// The process-wide owner of the current cache ("Shared", unlimited).
class CachingManager
{
public:
    // Creates the shared cache (its scan started) and cleans the work folders.
    CachingManager();
    ~CachingManager();
    DownloadCache& GetCurrentCache() { return *m_Cache; }
    // Replaces the current cache by a new one of that folder and limit.
    void SetCache(const EngineString& path, SInt64 maximumBytes);

private:
    DownloadCache* m_Cache = nullptr;
};

// Creates the manager on first use.
CachingManager& GetCachingManager();
// Destroys the manager (its cache's scan joined); the next use makes a new one.
void DestroyCachingManager();

// Holds a shared advisory lock on an entry's "__info" while a reader uses the
// entry: it is then in use, so neither evicted nor replaced.
class CacheEntryReadLock
{
public:
    CacheEntryReadLock() = default;
    ~CacheEntryReadLock() { Release(); }
    CacheEntryReadLock(const CacheEntryReadLock&) = delete;
    CacheEntryReadLock& operator=(const CacheEntryReadLock&) = delete;
    // False (nothing held) when the folder's "__info" cannot be opened or locked.
    bool Acquire(const EngineString& entryFolder);
    void Release();

private:
    int m_Handle = -1;
};

// An exclusive lock on an entry's "__info" while the entry is deleted or
// replaced: a reader's shared lock waits meanwhile and then finds the file
// unlinked.
class CacheEntryWriteLock
{
public:
    CacheEntryWriteLock() = default;
    ~CacheEntryWriteLock();
    CacheEntryWriteLock(const CacheEntryWriteLock&) = delete;
    CacheEntryWriteLock& operator=(const CacheEntryWriteLock&) = delete;
    // False when a reader holds the entry or another of its files is in use.
    bool Acquire(const EngineString& entryFolder);

private:
    int m_Handle = -1;
};

// Steps of committing an entry, for the kill test's hook (in this order).
enum CacheCommitStep
{
    kCommitFilesWritten = 0,   // payload complete, CRC read back
    kCommitInfoWritten = 1,    // the entry's "__info" written
    kCommitMoving = 2,         // about to move the work folder, "__lock" still held
    kCommitMoved = 3,          // the work folder is the entry, with "__lock" (old copy in Temp)
    kCommitLockRemoved = 4,    // the entry's "__lock" deleted and closed
    kCommitOldCopyDeleted = 5, // the replaced copy deleted
    kCommitRegistered = 6,     // the entry added to the cache
    kCommitStepCount = 7,
};
typedef void (*CacheCommitStepHook)(int step);
// Null removes it. Tests only.
void SetCacheCommitStepHook(CacheCommitStepHook hook);
void CallCacheCommitStepHook(int step);

// Called by the scan with each entry folder it has measured, before it is
// registered. Null removes it. Tests only.
typedef void (*CacheScanHook)(const EngineString& folder);
void SetCacheScanHook(CacheScanHook hook);
