/*
 * Tests block-wise reading and writing over memory and files. A CachedReader is given a byte range
 * of a source by Begin, moves through it with Read, Skip, Align and SetPosition, and returns its
 * absolute position from End; a CachedWriter fills a sink and needs Finish before the result is
 * checked. The test data makes each byte tell its own offset, so a misplaced copy shows up as a
 * wrong value. Much of the file covers failure: a read that can't be fully satisfied zeroes its
 * whole output and leaves the reader past the end.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/CachedReader.h"
#include "Runtime/Core/Transfer/CachedWriter.h"
#include "Runtime/Core/Transfer/FileCacherRead.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"

namespace
{
// Byte i holds i + 1, cut to 8 bits: offset 0 holds 1, and offset 299 holds 300 - 256 = 44.
dynamic_array<UInt8> Counting(size_t size)
{
    dynamic_array<UInt8> bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.push_back((UInt8)(i + 1));
    return bytes;
}

// A unique path under the system temporary folder.
EngineString TempPath(const char* name)
{
    // The process ID keeps test runs in parallel from sharing a file, and each test passes its own
    // name.
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "/tmp/velmo-cachedreader-%d-%s", (int)getpid(), name);
    return buffer;
}
}

TEST(CachedReader, ReadAcrossBlockBoundary)
{
    SplitBlocks blocks(Counting(32), 8);
    CachedReader reader;
    reader.Begin(blocks.Source(), 0, 32);
    reader.SetPosition(6);
    UInt8 four[4];
    reader.Read(four, 4);
    const UInt8 expected[4] = {7, 8, 9, 10}; // last two of block 0, first two of block 1
    EXPECT_EQ(std::memcmp(four, expected, 4), 0);
    EXPECT_EQ(reader.GetPosition(), 10u);
    UInt32 word;
    reader.Read(word);
    // Offsets 10 to 13 hold 0x0B to 0x0E, and the lowest address gives the lowest byte of the
    // word.
    EXPECT_EQ(word, 0x0E0D0C0Bu);
    EXPECT_FALSE(reader.IsPastEnd());
    EXPECT_EQ(reader.End(), 14u);
}

TEST(CachedReader, LargeReadsThroughWholeBlocks)
{
    // The sizes cover reads within a block, of exactly one block, and over several. Start 3 with
    // size 17 takes 5 bytes from block 0, all 8 of block 1 and 4 of block 2.
    for (size_t start : {0u, 3u, 8u})
        for (size_t size : {7u, 8u, 17u, 40u, 61u})
        {
            // Only combinations that fit in the 64 bytes are tried: 8 + 61 = 69 is skipped, while
            // 3 + 61 = 64 ends exactly at the end.
            if (start + size > 64)
                continue;
            SplitBlocks blocks(Counting(64), 8);
            CachedReader reader;
            reader.Begin(blocks.Source(), 0, 64);
            reader.SetPosition(start);
            std::vector<UInt8> out(size);
            reader.Read(out.data(), size);
            for (size_t i = 0; i < size; ++i)
                ASSERT_EQ(out[i], (UInt8)(start + i + 1)) << start << " " << size;
            // One more byte proves that the large read left the position right behind its last
            // byte, not just that it copied the right data.
            UInt8 next = 0;
            if (start + size < 64)
            {
                reader.Read(next);
                EXPECT_EQ(next, (UInt8)(start + size + 1));
            }
            EXPECT_FALSE(reader.IsPastEnd());
        }
}

TEST(CachedReader, RangeEndExactlyAndOneBytePast)
{
    SplitBlocks blocks(Counting(32), 8);
    {
        LogCapture log;
        CachedReader reader;
        reader.Begin(blocks.Source(), 4, 12); // the object's bytes are [4, 16)
        UInt8 buffer[12];
        reader.Read(buffer, 12);
        EXPECT_EQ(buffer[11], 16);
        EXPECT_FALSE(reader.IsPastEnd());
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(reader.End(), 16u);
    }
    {
        LogCapture log;
        CachedReader reader;
        reader.Begin(blocks.Source(), 4, 12);
        UInt8 buffer[13];
        std::memset(buffer, 0xAA, sizeof(buffer));
        reader.Read(buffer, 13);
        EXPECT_TRUE(reader.IsPastEnd());
        // The read fails as a whole: the 12 bytes that lay inside the range are zeroed too, not
        // only the thirteenth.
        for (UInt8 b : buffer)
            EXPECT_EQ(b, 0);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "The file 'none' is corrupted! Remove it and launch velmo again!\n[Position out of bounds! 17 > 16]");
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
        // Once past the end every read is zeros, even inside the range.
        reader.SetPosition(4); // does nothing now
        UInt32 value = 1;
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(log.Count(), 1u);
        // Neither failed read moved the position, so it is still where Begin put it.
        EXPECT_EQ(reader.End(), 4u);
    }
}

TEST(CachedReader, BoundsMessagesForSourceEndAndMinimum)
{
    SplitBlocks blocks(Counting(10), 8);
    LogCapture log;
    CachedReader reader;
    reader.Begin(blocks.Source(), 2, 100); // the range passes the source end
    UInt8 buffer[12];
    // The nearer limit counts: the range would run to 102, but the source ends at 10, and the read
    // would end at 2 + 12 = 14.
    reader.Read(buffer, 12); // end 14 > source length 10
    EXPECT_TRUE(log.Contains("[Position out of bounds! 14 > 10]"));
    EXPECT_EQ(buffer[0], 0);

    LogCapture log2;
    CachedReader below;
    below.Begin(blocks.Source(), 4, 4);
    // Moving before the start of the range is reported at once, without waiting for a read.
    below.SetPosition(2);
    EXPECT_TRUE(log2.Contains("[Position out of bounds! 2 < 4]"));
    EXPECT_TRUE(below.IsPastEnd());
}

// Align rounds the position up to a multiple of 4 and leaves an aligned one alone. Here 1 becomes
// 4, Skip(9) gives 13, the read byte is 13 + 1 = 14, and position 14 becomes 16.
TEST(CachedReader, SkipAndAlign)
{
    SplitBlocks blocks(Counting(32), 8);
    CachedReader reader;
    reader.Begin(blocks.Source(), 0, 32);
    UInt8 b;
    reader.Read(b);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.Skip(9);
    reader.Read(b);
    EXPECT_EQ(b, 14);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 16u);
    EXPECT_FALSE(reader.IsPastEnd());
}

TEST(CachedWriter, BlockBoundariesAndExactSize)
{
    dynamic_array<UInt8> bytes;
    MemoryCacheWriter sink(bytes);
    CachedWriter writer;
    writer.Begin(sink);
    std::vector<UInt8> first(252, 0x11);
    writer.Write(first.data(), first.size());
    UInt32 word = 0xA1B2C3D4;
    writer.Write(word); // exactly the bytes left: slow path, ends in block 1
    EXPECT_EQ(writer.GetPosition(), 256u);
    UInt32 second = 0x01020304;
    writer.Write(second);
    UInt8 odd = 7;
    writer.Write(odd);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 264u);
    std::vector<UInt8> big(700, 0x22); // more than two blocks at once
    writer.Write(big.data(), big.size());
    EXPECT_TRUE(writer.Finish());
    // 252 + 4 + 4 + 1 + 3 bytes of padding + 700 = 964. The padding must be written as zeros,
    // which bytes 261 and 263 check.
    ASSERT_EQ(bytes.size(), 964u);
    UInt32 check;
    std::memcpy(&check, &bytes[252], 4);
    EXPECT_EQ(check, word);
    std::memcpy(&check, &bytes[256], 4);
    EXPECT_EQ(check, second);
    EXPECT_EQ(bytes[260], 7);
    EXPECT_EQ(bytes[261], 0);
    EXPECT_EQ(bytes[263], 0);
    EXPECT_EQ(bytes[264], 0x22);
    EXPECT_EQ(bytes[963], 0x22);

    dynamic_array<UInt8> three;
    MemoryCacheWriter sink3(three);
    CachedWriter w3;
    w3.Begin(sink3);
    std::vector<UInt8> data(300, 5);
    w3.Write(data.data(), data.size());
    EXPECT_TRUE(w3.Finish());
    EXPECT_EQ(three.size(), 300u);
    // Finish leaves the array with exactly the bytes written, not with room for whole blocks.
    EXPECT_EQ(three.capacity(), 300u);
}

TEST(CachedWriter, BlockMemoryWriterReadsBack)
{
    BlockMemoryCacheWriter sink;
    {
        CachedWriter writer;
        writer.Begin(sink);
        for (UInt32 i = 0; i < 100; ++i)
            writer.Write(i);
        EXPECT_TRUE(writer.Finish());
    }
    EXPECT_EQ(sink.GetLength(), 400u);
    // 400 bytes fill one 256-byte block and part of a second, so the count is 1 + 1 = 2.
    EXPECT_EQ(sink.GetBlockCount(), 400u / 256 + 1);
    // The source must use the block size the sink wrote with, or offsets would lead to the wrong
    // block.
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), BlockMemoryCacheWriter::kBlockSize);
    CachedReader reader;
    reader.Begin(source, 0, source.GetLength());
    for (UInt32 i = 0; i < 100; ++i)
    {
        UInt32 value = 0;
        reader.Read(value);
        ASSERT_EQ(value, i);
    }
    EXPECT_EQ(reader.End(), 400u);
}

TEST(MemoryCacheReader, BlocksAndRanges)
{
    dynamic_array<UInt8> bytes = Counting(300);
    MemoryCacheReader source(bytes);
    EXPECT_EQ(source.GetPathName(), "MemoryStream");
    EXPECT_EQ(source.GetAddressOfMemory(), bytes.data());
    UInt8* begin;
    UInt8* end;
    source.AcquireBlock(1, &begin, &end);
    // Block 1 starts at 256, so only 300 - 256 = 44 of its bytes are valid. Block 2 starts beyond
    // the data and comes back as an empty range.
    EXPECT_EQ(end - begin, 44);
    EXPECT_EQ(source.GetLockCount(), 1);
    source.ReleaseBlock(1);
    source.AcquireBlock(2, &begin, &end);
    EXPECT_EQ(begin, end);
    source.ReleaseBlock(2);
    UInt8 buffer[8];
    std::memset(buffer, 0xAA, 8);
    // Offsets 296 to 299 exist and are copied; the other four bytes are zeroed and the result is
    // false.
    EXPECT_FALSE(source.ReadRange(buffer, 296, 8)); // past the end: zero-filled
    EXPECT_EQ(buffer[3], (UInt8)300);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[7], 0);
}

TEST(FileCacherRead, ReadsBlocksAndEvictsLeastRecentlyLocked)
{
    EngineString path = TempPath("blocks");
    dynamic_array<UInt8> bytes = Counting(40);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), 40, path));
    {
        // With 16-byte blocks the 40 bytes make blocks of 16, 16 and 8, and only two may stay
        // cached. Locking block 2 therefore pushes out block 0, the one locked longest ago.
        FileCacherRead source(path, 16, 2);
        EXPECT_TRUE(source.IsOpen());
        EXPECT_EQ(source.GetLength(), 40u);
        EXPECT_EQ(source.GetPathName(), path);
        UInt8* begin;
        UInt8* end;
        for (size_t block = 0; block < 3; ++block)
        {
            source.AcquireBlock(block, &begin, &end);
            EXPECT_EQ(begin[0], (UInt8)(block * 16 + 1));
            EXPECT_EQ((size_t)(end - begin), block == 2 ? 8u : 16u);
            source.ReleaseBlock(block);
        }
        EXPECT_EQ(source.GetCachedBlockCount(), 2u);
        EXPECT_FALSE(source.IsBlockCached(0));
        EXPECT_TRUE(source.IsBlockCached(1));
        EXPECT_TRUE(source.IsBlockCached(2));

        // Through a reader: an object inside the file reads its bytes.
        CachedReader reader;
        reader.Begin(source, 10, 30);
        UInt8 buffer[30];
        reader.Read(buffer, 30);
        EXPECT_EQ(buffer[0], 11);
        EXPECT_EQ(buffer[29], 40);
        EXPECT_FALSE(reader.IsPastEnd());
        reader.End();
    }
    // Deleted after the inner scope has destroyed the source that had the file open.
    DeleteFileOrDirectory(path);
}

TEST(FileCacherRead, FailedOpenGivesZerosAndPastEnd)
{
    LogCapture log;
    EngineString path = TempPath("missing");
    FileCacherRead source(path, 16, 2);
    EXPECT_TRUE(log.Contains(("Could not open file " + path + " for read").c_str()));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.GetLength(), 0u);
    UInt8* begin;
    UInt8* end;
    source.AcquireBlock(0, &begin, &end);
    EXPECT_EQ(begin, end); // no bytes it could vouch for
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(begin[i], 0); // and the block memory is zeroed
    source.ReleaseBlock(0);
    UInt8 range[8];
    std::memset(range, 0xAA, 8);
    EXPECT_FALSE(source.ReadRange(range, 0, 8));
    for (UInt8 b : range)
        EXPECT_EQ(b, 0);

    CachedReader reader;
    // The range asks for 8 bytes but the source's length is 0, so even the first read is out of
    // bounds.
    reader.Begin(source, 0, 8);
    UInt32 value = 7;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.IsPastEnd());
}

namespace
{
// A source that claims more bytes than it holds, the way a file truncated
// after it was opened behaves.
class ShortFile : public FileCacherRead
{
public:
    using FileCacherRead::FileCacherRead;
    // Reports 64 whatever the file holds, so the reader's bounds check passes and the shortage
    // only appears when the bytes are fetched.
    size_t GetLength() const override { return 64; }
};
}

TEST(FileCacherRead, ShortReadGivesZerosAndPastEnd)
{
    EngineString path = TempPath("short");
    dynamic_array<UInt8> bytes = Counting(20);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), 20, path));
    {
        LogCapture log;
        FileCacherRead file(path, 16, 2);
        // The file shrinks after the open.
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), 6, path));
        UInt8* begin;
        UInt8* end;
        file.AcquireBlock(1, &begin, &end);
        EXPECT_EQ(begin, end); // block 1 (bytes 16-19) is gone
        EXPECT_EQ(begin[0], 0);
        file.ReleaseBlock(1);
        UInt8 range[20];
        // ReadRange keeps what it could get: bytes 0 to 5 are real and 6 to 19 are zeroed, though
        // the result is still false.
        EXPECT_FALSE(file.ReadRange(range, 0, 20));
        EXPECT_EQ(range[5], 6);
        EXPECT_EQ(range[6], 0);
        EXPECT_EQ(range[19], 0);

        CachedReader reader;
        reader.Begin(file, 0, 20);
        UInt32 first;
        reader.Read(first);
        EXPECT_EQ(first, 0x04030201u);
        UInt32 second = 9; // bytes 4-7: only 4 and 5 are still in the file
        reader.Read(second);
        // The word is zero as a whole, not the two remaining bytes padded with zeros.
        EXPECT_EQ(second, 0u);
        EXPECT_TRUE(reader.IsPastEnd());
        EXPECT_TRUE(log.Contains("is corrupted!"));
    }
    {
        LogCapture log;
        ShortFile file(path, 16, 2);
        CachedReader reader;
        reader.Begin(file, 0, 64);
        UInt8 buffer[48];
        std::memset(buffer, 0xAA, sizeof(buffer));
        reader.Read(buffer, sizeof(buffer)); // goes through ReadRange for whole blocks
        EXPECT_TRUE(reader.IsPastEnd());
        // The file still has 6 bytes, yet the reader discards them: unlike ReadRange, it hands out
        // no partial result.
        for (UInt8 b : buffer)
            EXPECT_EQ(b, 0);
    }
    DeleteFileOrDirectory(path);
}

// Sources and sinks without one contiguous address answer null and log an error. MemoryCacheWriter
// is among them, even though its bytes end up in an array.
TEST(CacheReaderBase, AddressOfMemoryNotSupported)
{
    LogCapture log;
    FileCacherRead source(TempPath("none-such"), 16, 1);
    EXPECT_EQ(source.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));
    dynamic_array<UInt8> bytes;
    MemoryCacheWriter sink(bytes);
    EXPECT_EQ(sink.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}
