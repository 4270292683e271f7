// Feeds payloads, raw and LZMA-compressed, to the disk-cache streams and compares the folders they
// leave with the files put in. A payload either becomes a whole entry under Shared or gives an
// error text and no entry, and Temp must be empty in both cases. CommitRawPayload drives a stream
// from construction to End in one call; tests that must act between those steps drive a stream by
// hand. The commit step hook runs a second start-up inside a commit. The macro stands ahead of the
// includes so that the headers below it see it.
#define VELMO_LZMA_ENCODER 1
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Web/Tests/DownloadCacheTestSupport.h"
#include "Runtime/Player/Web/WebFileLzma.h"

namespace DownloadCacheStreamTests
{
using namespace DownloadCacheTesting;

const char* const kUrl = "http://host/bundles/level.unity3d?session=7";
// Compared as the whole error text, so a refusal for another reason does not pass for this one.
const char* const kBadDirectory = "Invalid Velmo Web File (Can't read Directory).";

// The first parameter is the allocator object the SDK hands back; malloc and free keep no state,
// so both functions ignore it.
void* LzmaTestAlloc(void*, size_t size) { return std::malloc(size); }
void LzmaTestFree(void*, void* address) { std::free(address); }

// The payload as one LZMA stream in the SDK's classic layout (13-byte header).
std::string CompressPayload(const std::string& payload)
{
    // One allocator serves as both the small-block and the big-block allocator of LzmaEncode.
    ISzAlloc alloc = {LzmaTestAlloc, LzmaTestFree};
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.dictSize = 1 << 16;
    // Pattern bytes hardly compress, so the buffer has room for half as much again plus 4096
    // bytes; a smaller one could make the encoder fail.
    std::string out(payload.size() + payload.size() / 2 + 4096, '\0');
    // Goes in as the room behind the 13-byte header and comes back as the number of bytes written,
    // which the final resize relies on.
    SizeT outSize = out.size() - 13;
    SizeT propsSize = 5;
    const SRes result =
        LzmaEncode(reinterpret_cast<Byte*>(&out[13]), &outSize, reinterpret_cast<const Byte*>(payload.data()),
                   payload.size(), &props, reinterpret_cast<Byte*>(&out[0]), &propsSize, 0, nullptr, &alloc, &alloc);
    EXPECT_EQ(result, SZ_OK);
    // The unpacked size as eight little-endian bytes after the five property bytes, the upper four
    // zero. The payload of m_Files has 440132 bytes, 0x6B744, stored as 44 B7 06 00 and four
    // zeros.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = static_cast<char>(i < 4 ? (payload.size() >> (8 * i)) & 0xFF : 0);
    out.resize(13 + outSize);
    return out;
}

class DiskCacheStreamTest : public CacheLibraryTest
{
protected:
    // Looks at version 0 of kUrl, so a test that calls this must have used that URL and version
    // for its failed download.
    void ExpectNothingCommitted()
    {
        EXPECT_FALSE(IsDirectoryCreated(EntryFolder(kUrl).c_str()));
        EXPECT_TRUE(FolderNames(Temp()).empty());
    }

    // The mix covers a file longer than the largest fixed piece (300000 against 262144), files
    // that share a piece with their neighbours, one of no bytes, and names with a leading dot or a
    // ".tmp" ending that must be kept like others.
    const std::vector<PayloadFile> m_Files = {
        {"CAB-main", PatternBytes(1, 300000)}, {"CAB-main.resS", PatternBytes(2, 5)}, {"empty", ""},
        {"sharedassets0.assets", PatternBytes(3, 140000)}, {".hidden", PatternBytes(12, 10)}, {"x.tmp", "t"}};
};

TEST_F(DiskCacheStreamTest, RawPayloadInAnyPiecesCommitsEveryFileByteForByte)
{
    const std::string payload = BuildPayload(m_Files);
    // The 440132 bytes arrive in 442, 4, 2 and 1 pieces, so file boundaries fall inside pieces as
    // well as files across them.
    for (size_t piece : {size_t(997), size_t(131072), size_t(262144), payload.size()})
    {
        SCOPED_TRACE(piece);
        EXPECT_EQ(CommitRawPayload(kUrl, 0, payload, piece, FilesCrc(m_Files)), "");
        ExpectEntryFiles(EntryFolder(kUrl), m_Files);
        EXPECT_TRUE(FolderNames(Temp()).empty());
        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        // From the second round on the commit replaces the entry of the round before, so one
        // record also shows that replacing adds none.
        ASSERT_EQ(cache.GetEntries().size(), 1u);
        // The description counts: the record is the folder's whole size.
        EXPECT_EQ(cache.GetUsedBytes(), static_cast<SInt64>(EntryBytes(EntryFolder(kUrl))));
        EXPECT_EQ(cache.GetEntries()[0].size, GetDirectorySize(EntryFolder(kUrl).c_str()));
    }
}

TEST_F(DiskCacheStreamTest, CompressedPayloadCommitsTheSameFiles)
{
    const std::string compressed = CompressPayload(BuildPayload(m_Files));
    for (size_t piece : {size_t(4096), compressed.size()})
    {
        SCOPED_TRACE(piece);
        {
            // Version 5 gives this entry a folder name other than that of version 0, which is why
            // EntryFolder gets the 5 below.
            CompressedFileStreamDiskCache stream(kUrl, 5);
            stream.SetExpectedCrc(FilesCrc(m_Files));
            for (size_t at = 0; at < compressed.size(); at += piece)
                stream.FeedData(reinterpret_cast<const UInt8*>(compressed.data()) + at,
                                std::min(piece, compressed.size() - at));
            // Read before End as well, so that a failure while unpacking is told apart from one in
            // the commit.
            EXPECT_EQ(stream.GetError(), "");
            EXPECT_EQ(stream.GetType(), kFileStreamCompressedDiskCache);
            stream.End();
            EXPECT_EQ(stream.GetError(), "");
            // Held while the entries are read, and released before the stream is destroyed, since
            // it is declared after it.
            MutexLock lock(stream.GetMutex());
            // The file contents went to disk, so no entry may hold memory blocks of them.
            for (const FileStreamEntry& entry : stream.GetEntries())
                EXPECT_EQ(entry.blocks, nullptr);
        }
        ExpectEntryFiles(EntryFolder(kUrl, 5), m_Files);
        EXPECT_TRUE(FolderNames(Temp()).empty());
    }
}

TEST_F(DiskCacheStreamTest, FilesStoredOutOfDirectoryOrderAreAllWritten)
{
    // Listed a, b, c; stored c, a, b: written in payload order, one file open at a time.
    const std::vector<PayloadFile> files = {
        {"a", PatternBytes(4, 70000)}, {"b", PatternBytes(5, 1)}, {"c", PatternBytes(6, 200000)}};
    // The directory takes 34 bytes, so c lies at 34, a at 200034 and b at 270034. The CRC still
    // runs over a, b, c, the directory order, whatever the placement.
    EXPECT_EQ(CommitRawPayload(kUrl, 0, BuildPayload(files, {2, 0, 1}), 50000, FilesCrc(files)), "");
    ExpectEntryFiles(EntryFolder(kUrl), files);
}

TEST_F(DiskCacheStreamTest, RefusedDirectoriesCommitNothing)
{
    struct Case
    {
        const char* what;
        std::vector<DirectoryRecord> records;
    };
    // The longest directory, that of the 256-byte name, takes 4 + 256 + 1 + 8 = 269 bytes. Keeping
    // the files behind it means a refusal cannot come from a file that runs into the directory.
    const UInt32 base = 300; // past every directory below
    // Ranges are half open: a at 300 with 10 bytes ends at 310, so b at 309 overlaps it. An empty
    // file strictly inside another is refused too. In the last case offset plus size wraps to 0x10
    // in 32 bits, which a plain sum would take for a range within the payload.
    const std::vector<Case> cases = {
        {"empty name", {{"", base, 4}}},
        {"dot", {{".", base, 4}}},
        {"dot dot", {{"..", base, 4}}},
        {"escape", {{"../x", base, 4}}},
        {"slash", {{"a/b", base, 4}}},
        {"info", {{"__info", base, 4}}},
        {"lock", {{"__lock", base, 4}}},
        {"line feed", {{"a\nb", base, 4}}},
        {"carriage return", {{"a\rb", base, 4}}},
        {"256 bytes", {{std::string(256, 'n'), base, 4}}},
        {"twice", {{"a", base, 4}, {"a", base + 4, 4}}},
        {"overlap", {{"a", base, 10}, {"b", base + 9, 4}}},
        {"overlap listed later first", {{"b", base + 9, 4}, {"a", base, 10}}},
        {"inside", {{"a", base, 100}, {"b", base + 10, 0}}},
        {"past the payload", {{"a", base, 301}}},
        {"wraps", {{"a", 0xFFFFFFF0u, 0x20}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommitRawPayload(kUrl, 0, BuildPayloadWithDirectory(c.records, 500), 1000), kBadDirectory);
        ExpectNothingCommitted();
    }
}

TEST_F(DiskCacheStreamTest, FilesOfNoBytesAndTouchingRangesAreWritten)
{
    // The directory ends at 67, so bytes 67 to 99 and 115 to 399 belong to no file, which is
    // allowed. Here b is empty at 110, where a ends and c begins, and "last" sits exactly at the
    // payload's end.
    const UInt32 base = 100;
    const std::string payload = BuildPayloadWithDirectory(
        {{"first-empty", base, 0}, {"a", base, 10}, {"b", base + 10, 0}, {"c", base + 10, 5}, {"last", 400, 0}}, 400);
    // The first piece ends at 105, in the middle of a.
    EXPECT_EQ(CommitRawPayload(kUrl, 0, payload, 105), "");
    ExpectEntryFiles(EntryFolder(kUrl), {{"first-empty", ""},
                                    {"a", payload.substr(base, 10)},
                                    {"b", ""},
                                    {"c", payload.substr(base + 10, 5)},
                                    {"last", ""}});
}

TEST_F(DiskCacheStreamTest, CrcIsCheckedOnTheFilesAsWritten)
{
    const std::string payload = BuildPayload(m_Files);
    // Flipping the lowest bit below gives a value sure to differ from the right one.
    const UInt32 crc = FilesCrc(m_Files);
    EXPECT_EQ(CommitRawPayload(kUrl, 0, payload, 65536, crc ^ 1),
              FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                           crc ^ 1, crc));
    ExpectNothingCommitted();

    // A file changed on disk after it was written fails the check too.
    {
        UncompressedFileStreamDiskCache stream(kUrl, 0);
        stream.SetTotalSize(static_cast<UInt32>(payload.size()));
        stream.SetExpectedCrc(crc);
        stream.FeedData(reinterpret_cast<const UInt8*>(payload.data()), payload.size());
        // The replacement text is five bytes long like the file it overwrites, so its length gives
        // nothing away and the contents must be read back to notice it. This has to happen after
        // the feeding and before End.
        const std::string file = std::string(stream.GetWorkFolder()) + "/CAB-main.resS";
        WriteWholeFile(file, "XXXXX");
        stream.End();
        EXPECT_NE(stream.GetError().find("CRC Mismatch"), EngineString::npos);
    }
    ExpectNothingCommitted();
}

TEST_F(DiskCacheStreamTest, ReplacingAnEntrySwapsItAndCountsItOnce)
{
    const std::vector<PayloadFile> older = {{"a", PatternBytes(7, 5000)}, {"gone", PatternBytes(8, 100)}};
    // The newer payload has no "gone"; ExpectEntryFiles compares the whole set of names, so a file
    // left over from the older entry would fail the test.
    const std::vector<PayloadFile> newer = {{"a", PatternBytes(9, 7000)}};
    ASSERT_EQ(CommitRawPayload(kUrl, 0, BuildPayload(older), 4096), "");
    ASSERT_EQ(CommitRawPayload(kUrl, 0, BuildPayload(newer), 4096), "");
    ExpectEntryFiles(EntryFolder(kUrl), newer);
    EXPECT_TRUE(FolderNames(Temp()).empty());
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    ASSERT_EQ(cache.GetEntries().size(), 1u);
    EXPECT_EQ(cache.GetUsedBytes(), static_cast<SInt64>(EntryBytes(EntryFolder(kUrl))));

    // Evicting the record deletes the new entry once, and the count reaches 0.
    cache.SetMaximumBytes(cache.GetUsedBytes());
    // The limit equals the used bytes, so room for a single byte already costs the one entry.
    EXPECT_TRUE(cache.FreeSpace(1));
    EXPECT_EQ(cache.GetUsedBytes(), 0);
}

TEST_F(DiskCacheStreamTest, AnythingButAFolderInTheEntrysPlaceIsDeleted)
{
    const std::string outside = m_Library + "/outside";
    WriteWholeFile(outside, "kept");
    struct Case
    {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // Each case has its own URL and so its own entry path. An ASSERT inside one of these functions
    // leaves that function, not the test.
    const std::vector<Case> cases = {
        {"file", [](const std::string& at) { WriteWholeFile(at, "stray"); }},
        {"empty file", [](const std::string& at) { WriteWholeFile(at, ""); }},
        {"dangling link", [](const std::string& at) { ASSERT_EQ(symlink("/nowhere/at/all", at.c_str()), 0); }},
        {"link to a file", [&](const std::string& at) { ASSERT_EQ(symlink(outside.c_str(), at.c_str()), 0); }},
    };
    const std::vector<PayloadFile> files = {{"a", PatternBytes(14, 2000)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string url = std::string("http://host/bundles/") + c.what;
        // The first case runs before a commit has made the Shared folder, and the stray item needs
        // it.
        ASSERT_TRUE(CreateDirectoryRecursive(Shared().c_str()));
        c.make(EntryFolder(url));
        EXPECT_EQ(CommitRawPayload(url, 0, BuildPayload(files), 4096), "");
        ExpectEntryFiles(EntryFolder(url), files);
        EXPECT_TRUE(FolderNames(Temp()).empty());
    }
    EXPECT_EQ(ReadWholeFile(outside), "kept"); // a link goes, not what it names
}

TEST_F(DiskCacheStreamTest, AnEntryInUseIsNotReplaced)
{
    const std::vector<PayloadFile> older = {{"a", PatternBytes(10, 3000)}};
    ASSERT_EQ(CommitRawPayload(kUrl, 0, BuildPayload(older), 4096), "");
    CacheEntryReadLock reader;
    ASSERT_TRUE(reader.Acquire(EntryFolder(kUrl).c_str()));
    // Old and new contents are both 3000 bytes, so it is the bytes compared next that show which
    // copy stayed.
    EXPECT_EQ(CommitRawPayload(kUrl, 0, BuildPayload({{"a", PatternBytes(11, 3000)}}), 4096),
              "Couldn't remove existing cached file.");
    ExpectEntryFiles(EntryFolder(kUrl), older);
    EXPECT_TRUE(FolderNames(Temp()).empty());
    reader.Release();
    EXPECT_EQ(CommitRawPayload(kUrl, 0, BuildPayload({{"a", PatternBytes(11, 3000)}}), 4096), "");
}

TEST_F(DiskCacheStreamTest, ARunningDownloadHoldsItsWorkFolderAndAnAbandonedOneLeavesNothing)
{
    const std::string payload = BuildPayload(m_Files);
    {
        UncompressedFileStreamDiskCache stream(kUrl, 0);
        stream.SetTotalSize(static_cast<UInt32>(payload.size()));
        // Half the payload is 220066 bytes, which ends inside CAB-main, so the work folder holds a
        // partly written file.
        stream.FeedData(reinterpret_cast<const UInt8*>(payload.data()), payload.size() / 2);
        const EngineString work = stream.GetWorkFolder();
        ASSERT_TRUE(IsFileCreated(work + "/__lock"));
        EXPECT_TRUE(IsFileOrFolderInUse(work));
        // The same clean-up a start-up runs; the held lock must keep it off this folder.
        CleanTempFolder();
        EXPECT_TRUE(IsDirectoryCreated(work));
        // The owner fails the stream half-way: End commits nothing.
        stream.SetError("Bad file length.");
        stream.End();
    }
    ExpectNothingCommitted();
    {
        // Stopped without End (its web stream destroyed): the same.
        CompressedFileStreamDiskCache stream(kUrl, 0);
        // The work folder exists from construction, before data arrives, so the destructor has
        // something to remove.
        EXPECT_TRUE(IsDirectoryCreated(stream.GetWorkFolder()));
    }
    ExpectNothingCommitted();
}

// Another process starting up at a commit step: its clean-up of Temp and its
// scan of the cache.
int g_StartUpAtStep = -1;
void StartUpAtStep(int step)
{
    // The variable is -1 except around the commit under test, so the commit that prepares the
    // older entry runs undisturbed.
    if (step != g_StartUpAtStep)
        return;
    CleanTempFolder();
    // A cache object apart from the manager's. Waiting for its scan makes the whole start-up
    // happen before the interrupted commit goes on.
    DownloadCache other;
    other.Init("Shared", true);
    other.WaitForScan();
}

TEST_F(DiskCacheStreamTest, AStartUpDuringACommitLeavesTheDownloadWhole)
{
    SetCacheCommitStepHook(StartUpAtStep);
    for (bool replacing : {false, true})
        for (int step = kCommitFilesWritten; step < kCommitStepCount; ++step)
        {
            SCOPED_TRACE(std::string(replacing ? "replacing, " : "first, ") + "step " + std::to_string(step));
            // Both passes use the same URL for a step. In the second pass "old" replaces the first
            // pass's entry, then the commit under test replaces "old".
            const std::string url = "http://host/bundles/step" + std::to_string(step) + ".unity3d";
            if (replacing)
            {
                ASSERT_EQ(CommitRawPayload(url, 0, BuildPayload({{"old", "x"}}), 4096), "");
            }
            const std::vector<PayloadFile> files = {{"a", PatternBytes(step, 3000)}, {"b", PatternBytes(13, 10)}};
            g_StartUpAtStep = step;
            EXPECT_EQ(CommitRawPayload(url, 0, BuildPayload(files), 1000, FilesCrc(files)), "");
            g_StartUpAtStep = -1;
            ExpectEntryFiles(EntryFolder(url), files); // no "__lock" left in the entry
            EXPECT_TRUE(FolderNames(Temp()).empty());
        }
}

TEST_F(DiskCacheStreamTest, PayloadWithoutADirectoryIsRefused)
{
    // The length is given because a string made from the literal alone would end at its first zero
    // byte. Two bytes are too few for the four-byte file count.
    EXPECT_EQ(CommitRawPayload(kUrl, 0, std::string("\0\0", 2), 1000), kBadDirectory);
    ExpectNothingCommitted();
    // The other extreme: a stream that is ended without ever being fed must report the same error.
    UncompressedFileStreamDiskCache stream(kUrl, 0);
    stream.SetTotalSize(0);
    stream.End();
    EXPECT_EQ(stream.GetError(), kBadDirectory);
}
} // namespace DownloadCacheStreamTests
