/*
 * Checks the cache's own bookkeeping: entry names and paths, the "__info" descriptions, the
 * start-up scan, the clean-up of Temp, and eviction by size. Tests of a start-up first lay out
 * folders on disk and then call ScannedCache, which creates the manager and waits for its scan;
 * folders made later would not be found by that scan. Results are compared both with the folders
 * left on disk and with the cache's records and byte count, because the two must agree. The last
 * test uses ScanPause to hold a scan while the cache changes under it.
 */
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Utilities/Sha1.h"
#include "Runtime/Player/Web/Tests/DownloadCacheTestSupport.h"

namespace DownloadCacheTests
{
using namespace DownloadCacheTesting;

class DownloadCacheTest : public CacheLibraryTest
{
protected:
    // An entry folder in Shared with a description of the given text and files.
    std::string MakeEntry(const std::string& name, const std::string& info, const std::vector<PayloadFile>& files)
    {
        std::string folder = Shared() + "/" + name;
        EXPECT_TRUE(CreateDirectoryRecursive(folder.c_str()));
        // With an empty text the entry gets no "__info" at all, which is another case than one
        // whose text cannot be read.
        if (!info.empty())
            WriteWholeFile(folder + "/__info", info);
        for (const PayloadFile& file : files)
            WriteWholeFile(folder + "/" + file.name, file.bytes);
        return folder;
    }
    // The layout ReadEntryInfo expects: a first line of -1, the time stamp, the number of files,
    // then their names. The one name is f, so entries made with it hold a file called f.
    static std::string InfoAt(long long stamp) { return "-1\n" + std::to_string(stamp) + "\n1\nf\n"; }
};

TEST_F(DownloadCacheTest, EntryNameHashesLastComponentWithoutQueryAndWithVersion)
{
    struct Case
    {
        const char* url;
        int version;
        const char* key;
    };
    // Host and folders do not count: file.bin at version 3 gives the same key from both hosts, so
    // such downloads share one entry. Version 0 adds nothing to the key, while other versions,
    // negative ones too, are appended after an "@".
    const Case cases[] = {
        {"http://host/a/file.bin?x=1", 0, "file.bin"},
        {"http://host/a/file.bin?x=1", 3, "file.bin@3"},
        {"http://other/b/file.bin", 3, "file.bin@3"},
        {"file.bin", -2, "file.bin@-2"},
        {"http://host/", 0, ""},
    };
    for (const Case& c : cases)
    {
        EngineString key = c.key;
        EXPECT_EQ(GetCacheEntryName(c.url, c.version), Sha1ToHex(key.data(), key.size())) << c.url << " " << c.version;
        // A SHA-1 of 20 bytes is 40 hex digits.
        EXPECT_EQ(GetCacheEntryName(c.url, c.version).size(), 40u);
    }
}

TEST_F(DownloadCacheTest, PathsSitInTheLibraryFolder)
{
    EXPECT_EQ(GetCacheRoot(), m_Library + "/VelmoCache");
    EXPECT_EQ(GetCachePath("", false), m_Library + "/VelmoCache");
    EngineString work = GetTemporaryCacheFolder();
    EXPECT_EQ(work.substr(0, Temp().size() + 1), Temp() + "/");
    // The work folder's own name has 32 characters; the 1 is the slash before it.
    EXPECT_EQ(work.size(), Temp().size() + 1 + 32);
    EXPECT_TRUE(IsDirectoryCreated(work));
    // Each call makes a new folder, so two downloads do not share one.
    EXPECT_NE(GetTemporaryCacheFolder(), work);
}

TEST_F(DownloadCacheTest, EntryInfoRoundTripsAndMalformedOnesReadAsNothing)
{
    std::string folder = Shared() + "/e";
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    // Taken before the write, so it is a lower bound for the stamp even if the second changes in
    // between.
    const int before = static_cast<int>(time(nullptr));
    // The result is the number of bytes written; 0 means failure, as the last line of this test
    // shows for a folder that does not exist.
    const UInt32 written = WriteEntryInfo(folder.c_str(), {"a", "b.bin"});
    EXPECT_EQ(written, ReadWholeFile(folder + "/__info").size());
    EXPECT_EQ(ReadWholeFile(folder + "/__info").substr(0, 3), "-1\n");
    // Stops the test here if there is no value, as the next line dereferences it.
    ASSERT_TRUE(ReadEntryInfo(folder.c_str()).has_value());
    EXPECT_GE(*ReadEntryInfo(folder.c_str()), before);
    EXPECT_EQ(ReadEntryInfoNames(folder.c_str()), (std::vector<EngineString>{"a", "b.bin"}));

    // Among these are a wrong first line, a description that ends before the file count, and one
    // that announces three names but lists one.
    for (const char* bad : {"", "1\n2\n3\n", "-1\n5\n", "x\n5\n0\n", "-1\n5\n3\na\n"})
    {
        WriteWholeFile(folder + "/__info", bad);
        EXPECT_EQ(ReadEntryInfoNames(folder.c_str()), std::nullopt) << bad;
    }
    WriteWholeFile(folder + "/__info", "-1\n5\n3\na\n");
    EXPECT_EQ(ReadEntryInfo(folder.c_str()), 5); // the stamp needs three lines only
    EXPECT_EQ(WriteEntryInfo((Shared() + "/missing").c_str(), {"a"}), 0u);
}

TEST_F(DownloadCacheTest, ScanCountsEntriesDeletesExpiredOnesAndKeepsUndatedOnes)
{
    const long long now = time(nullptr);
    const std::string fresh = MakeEntry("fresh", InfoAt(now - 10), {{"f", std::string(1000, 'f')}});
    // 100 seconds past the default period, a margin that a slow test run does not use up.
    const std::string old = MakeEntry("old", InfoAt(now - DownloadCache::kDefaultExpirationPeriod - 100),
                                      {{"f", std::string(500, 'o')}});
    // A description that cannot be read, or none as in the next entry, gives no date to expire by,
    // so these folders stay and are counted.
    const std::string undated = MakeEntry("undated", "garbage", {{"f", std::string(300, 'u')}});
    const std::string bare = MakeEntry("bare", "", {{"f", std::string(7, 'b')}});
    WriteWholeFile(Shared() + "/loose-file", "not an entry");

    DownloadCache& cache = ScannedCache();
    EXPECT_TRUE(cache.IsScanComplete());
    EXPECT_FALSE(IsDirectoryCreated(old.c_str()));
    std::vector<CacheEntry> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    // Undated entries come first (stamp 0), in folder order.
    EXPECT_EQ(entries[0].path, bare);
    EXPECT_EQ(entries[1].path, undated);
    EXPECT_EQ(entries[2].path, fresh);
    EXPECT_EQ(entries[2].timeStamp, now - 10);
    // Each "__info" counts along with the files. With ten-digit stamps that is 1018 for fresh, 307
    // for undated and 7 for bare, 1332 together; the loose file adds nothing.
    EXPECT_EQ(cache.GetUsedBytes(), static_cast<SInt64>(EntryBytes(fresh) + EntryBytes(undated) + EntryBytes(bare)));
    // The description: expiry, layout 1, oldest stamp (0 here), written whole.
    std::string info = ReadWholeFile(Shared() + "/__info");
    EXPECT_EQ(info, std::to_string(cache.GetExpirationTime()) + "\n1\n0\n");
    EXPECT_FALSE(FolderNames(Shared()).count("__info.tmp"));
}

TEST_F(DownloadCacheTest, DescriptionOfAnEmptyCacheEndsInZeroAndItsExpiryIsKept)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Shared().c_str()));
    // Read before the cache is made, so the expiry it computes from its own clock reading cannot
    // be below the bound.
    const long long now = time(nullptr);
    DownloadCache& cache = ScannedCache();
    EXPECT_GE(cache.GetExpirationTime(), now + DownloadCache::kDefaultExpirationPeriod);
    EXPECT_EQ(ReadWholeFile(Shared() + "/__info"), std::to_string(cache.GetExpirationTime()) + "\n1\n0\n");
    // The manager goes before the description is overwritten by hand, so that a live cache is not
    // working on the same file.
    DestroyCachingManager();

    // A later cache takes the recorded expiry; an unreadable description keeps its first line.
    DownloadCache later;
    WriteWholeFile(Shared() + "/__info", "12345\n1\n0\n");
    later.Init("Shared", false);
    EXPECT_EQ(later.GetExpirationTime(), 12345);
    WriteWholeFile(Shared() + "/__info", "777\n-4\n");
    // Reading fails on the second line, yet the expiry from the first has been taken over by then.
    EXPECT_FALSE(later.ReadInfo());
    EXPECT_EQ(later.GetExpirationTime(), 777);
}

TEST_F(DownloadCacheTest, StartUpDeletesWorkFoldersThatNoRunningDownloadHolds)
{
    for (const char* name : {"nolock", "stalelock", "heldlock"})
    {
        ASSERT_TRUE(CreateDirectoryRecursive((Temp() + "/" + name).c_str()));
        WriteWholeFile(Temp() + "/" + name + "/data", "partial");
    }
    WriteWholeFile(Temp() + "/stalelock/__lock", "");
    WriteWholeFile(Temp() + "/heldlock/__lock", "");
    // A flock belongs to the open file, not to the process, so this lock also shuts out the
    // start-up below although both run in one process. It must be taken before ScannedCache.
    const int held = open((Temp() + "/heldlock/__lock").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    // Called for its side effect: making the manager cleans Temp. In "stalelock" the lock file
    // exists but nobody holds it, so its presence alone does not protect the folder.
    ScannedCache();
    EXPECT_EQ(FolderNames(Temp()), std::set<std::string>{"heldlock"});
    close(held);
}

TEST_F(DownloadCacheTest, FreeSpaceOfAnUnlimitedCacheNeverDeletes)
{
    MakeEntry("a", InfoAt(time(nullptr)), {{"f", "x"}});
    DownloadCache& cache = ScannedCache();
    // The largest request a UInt32 can carry; with no maximum set it is granted without deleting.
    EXPECT_TRUE(cache.FreeSpace(0xFFFFFFFFu));
    EXPECT_EQ(cache.GetEntries().size(), 1u);
    EXPECT_TRUE(IsDirectoryCreated((Shared() + "/a").c_str()));
}

TEST_F(DownloadCacheTest, AddingAFolderAgainReplacesItsRecord)
{
    const std::string folder = MakeEntry("a", InfoAt(time(nullptr)), {{"f", std::string(100, 'a')}});
    DownloadCache& cache = ScannedCache();
    // The sizes are made up and differ from the folder's real one. The total must be 400, neither
    // the sum 650 nor a new measurement.
    cache.AddEntry(folder.c_str(), 250);
    cache.AddEntry(folder.c_str(), 400);
    ASSERT_EQ(cache.GetEntries().size(), 1u);
    EXPECT_EQ(cache.GetUsedBytes(), 400);
}

TEST_F(DownloadCacheTest, EvictionDeletesTheOldestEntriesNotInUse)
{
    const long long now = time(nullptr);
    const std::string a = MakeEntry("a", InfoAt(now - 30), {{"f", std::string(1000, 'a')}});
    const std::string b = MakeEntry("b", InfoAt(now - 20), {{"f", std::string(1000, 'b')}});
    const std::string c = MakeEntry("c", InfoAt(now - 10), {{"f", std::string(1000, 'c')}});
    DownloadCache& cache = ScannedCache();
    const SInt64 used = cache.GetUsedBytes();
    // With ten-digit stamps each entry has 1018 bytes, so 3054 are used and the limit is 3154.
    // Asking for 1000 needs 900 more free, which one entry gives.
    cache.SetMaximumBytes(used + 100);

    CacheEntryReadLock reader;
    ASSERT_TRUE(reader.Acquire(a.c_str()));
    // Needs one entry's room: a is in use, so b goes.
    EXPECT_TRUE(cache.FreeSpace(1000));
    EXPECT_TRUE(IsDirectoryCreated(a.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(b.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(c.c_str()));
    EXPECT_EQ(cache.GetUsedBytes(), static_cast<SInt64>(EntryBytes(a) + EntryBytes(c)));

    // More than all deletable entries give: c goes, a stays, no fit.
    EXPECT_FALSE(cache.FreeSpace(5000));
    EXPECT_TRUE(IsDirectoryCreated(a.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(c.c_str()));
    EXPECT_EQ(cache.GetUsedBytes(), static_cast<SInt64>(EntryBytes(a)));

    reader.Release();
    // Room for the whole limit means an empty cache, so a must go too now that its lock is
    // released.
    EXPECT_TRUE(cache.FreeSpace(static_cast<UInt32>(cache.GetMaximumBytes())));
    EXPECT_FALSE(IsDirectoryCreated(a.c_str()));
    EXPECT_EQ(cache.GetUsedBytes(), 0);
}

TEST_F(DownloadCacheTest, EvictionMakesRoomForNewDownloadsUnderASmallLimit)
{
    auto payloadOf = [](int i) { return BuildPayload({{"data", PatternBytes(i, 3000)}}); };
    ScannedCache();
    // The limit is set through the manager, so the cache is fetched again afterwards and its scan
    // waited for before the first download.
    GetCachingManager().SetCache("Shared", 10000);
    DownloadCache& cache = ScannedCache();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CommitRawPayload("http://h/file" + std::to_string(i), 0, payloadOf(i), 1000), "") << i;
    // Each entry is about 3040 bytes: three fit, the oldest were evicted first.
    std::vector<CacheEntry> entries = cache.GetEntries();
    // An ASSERT, because the lines below index three entries and lock each of them.
    ASSERT_EQ(entries.size(), 3u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(IsDirectoryCreated(EntryFolder("http://h/file" + std::to_string(i)).c_str()), i >= 3) << i;
    EXPECT_EQ(entries[0].path, EntryFolder("http://h/file3"));
    EXPECT_LE(cache.GetUsedBytes(), 10000);
    UInt64 sum = 0;
    for (const CacheEntry& entry : entries)
        sum += EntryBytes(entry.path);
    EXPECT_EQ(cache.GetUsedBytes(), static_cast<SInt64>(sum));

    // Every entry in use: the download does not fit, nothing is deleted.
    CacheEntryReadLock locks[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(locks[i].Acquire(entries[i].path));
    // The download is refused with an error, and the two checks after it show that the records and
    // Temp are as before.
    EXPECT_EQ(CommitRawPayload("http://h/file9", 0, payloadOf(9), 1000), "Not enough space in cache to write file.");
    EXPECT_EQ(cache.GetEntries().size(), 3u);
    EXPECT_TRUE(FolderNames(Temp()).empty());
}

// Holds the scan on the entry it has just measured until the test lets it go.
// Bounded: a scan that holds the cache's lock meanwhile keeps the test's own
// calls waiting, and must go on by itself.
struct ScanPause
{
    // Hook is static and has no object to work on, so it finds the shared state here. The object
    // outlives a test, hence Reset.
    static ScanPause& Get()
    {
        static ScanPause pause;
        return pause;
    }
    static void Hook(const EngineString&)
    {
        ScanPause& pause = Get();
        std::unique_lock<std::mutex> lock(pause.mutex);
        pause.paused = true;
        pause.changed.notify_all();
        // The wait gives up the mutex, so Resume can get in. Since resumed is tested first and
        // stays true, a Resume that comes early is not lost and later calls of the hook pass
        // straight through.
        pause.changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return pause.resumed; });
    }
    bool WaitUntilPaused()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // False when the scan has not reached the hook within ten seconds, so the test fails
        // instead of hanging.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return paused; });
    }
    // Must run before the hook is set, or flags from an earlier use would let the scan pass
    // unheld.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = resumed = false;
    }
    void Resume()
    {
        std::lock_guard<std::mutex> lock(mutex);
        resumed = true;
        changed.notify_all();
    }

    // Guards both flags, which the scan and the test touch from different threads.
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    bool resumed = false;
};

TEST_F(DownloadCacheTest, AnEntryReplacedAndEvictedWhileTheScanMeasuresItIsNotCounted)
{
    const std::string url = "http://host/bundles/level.unity3d";
    ASSERT_EQ(CommitRawPayload(url, 0, BuildPayload({{"a", PatternBytes(7, 5000)}}), 4096), "");
    ScannedCache();
    // Dropping the manager makes the next GetCachingManager a fresh start-up with a scan of its
    // own.
    DestroyCachingManager();

    // The next start-up's scan has measured the old copy when a download
    // replaces it and the cache evicts it.
    ScanPause& pause = ScanPause::Get();
    pause.Reset();
    SetCacheScanHook(&ScanPause::Hook);
    // Not ScannedCache: waiting for the scan here would use up the pause before the test could
    // act.
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    ASSERT_TRUE(pause.WaitUntilPaused());
    EXPECT_EQ(CommitRawPayload(url, 0, BuildPayload({{"a", PatternBytes(9, 7000)}}), 4096), "");
    // With the limit at the used bytes, asking for one byte more forces the new copy out while the
    // scan still holds its measurement of the old one.
    cache.SetMaximumBytes(cache.GetUsedBytes());
    EXPECT_TRUE(cache.FreeSpace(1));
    pause.Resume();
    // The scan must finish first, since a wrong record of the old copy would appear only once it
    // goes on.
    cache.WaitForScan();

    EXPECT_FALSE(IsDirectoryCreated(EntryFolder(url).c_str()));
    EXPECT_TRUE(cache.GetEntries().empty());
    EXPECT_EQ(cache.GetUsedBytes(), 0);
}
} // namespace DownloadCacheTests
