/*
 * Writes byte patterns through a cached writer into a sink that stores them in 256-byte blocks,
 * then reads them back through the matching block reader. The block count is checked along with
 * the content, since it follows from the size as size / 256 + 1 and must shrink when a sink is
 * reused. The last test covers how the sink describes itself and that it has no single address to
 * give.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/CachedReader.h"
#include "Runtime/Core/Transfer/CachedWriter.h"
#include "Runtime/Core/Transfer/MemoryCacherReadBlocks.h"

namespace
{
std::vector<UInt8> Pattern(size_t size, UInt8 seed)
{
    std::vector<UInt8> bytes(size);
    // The cast wraps at 256: with seed 3 the bytes start 3, 10, 17, and index 37 gives 262, stored
    // as 6.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<UInt8>(seed + i * 7);
    return bytes;
}

void WriteAll(BlockMemoryCacheWriter& sink, const std::vector<UInt8>& bytes)
{
    CachedWriter writer;
    writer.Begin(sink);
    writer.Write(bytes.data(), bytes.size());
    EXPECT_TRUE(writer.Finish());
}

std::vector<UInt8> ReadBack(const BlockMemoryCacheWriter& sink)
{
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), BlockMemoryCacheWriter::kBlockSize);
    std::vector<UInt8> bytes(sink.GetLength());
    EXPECT_TRUE(source.ReadRange(bytes.data(), 0, bytes.size()));
    return bytes;
}
} // namespace

TEST(BlockMemoryCacheWriterTest, KeepsBytesInBlocksAndTrimsToTheLastSize)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    const std::vector<UInt8> large = Pattern(600, 3);
    WriteAll(sink, large);
    EXPECT_EQ(600u, sink.GetLength());
    EXPECT_EQ(3u, sink.GetBlockCount()); // 600 / 256 + 1
    // The third block starts at offset 512, so only 600 - 512 = 88 of its bytes are data.
    EXPECT_EQ(0, std::memcmp(sink.GetBlocks()[2], large.data() + 512, 88));
    EXPECT_EQ(large, ReadBack(sink));

    // Reused for a smaller object: the size wins, the extra blocks go.
    const std::vector<UInt8> small = Pattern(10, 99);
    WriteAll(sink, small);
    EXPECT_EQ(10u, sink.GetLength());
    EXPECT_EQ(1u, sink.GetBlockCount());
    EXPECT_EQ(small, ReadBack(sink));

    // Exactly one block's worth keeps an (empty) second block.
    WriteAll(sink, Pattern(256, 1));
    // 256 / 256 + 1 = 2, while the length stays 256.
    EXPECT_EQ(2u, sink.GetBlockCount());
    EXPECT_EQ(Pattern(256, 1), ReadBack(sink));
}

TEST(BlockMemoryCacheWriterTest, DescribesItselfAsAMemoryStreamWithoutOneRunOfMemory)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    EXPECT_EQ("MemoryStream", sink.GetPathName());
    EXPECT_EQ(256u, sink.GetBlockSize());
    EXPECT_EQ(0u, sink.GetLength());

    // Must exist before the call below, whose error message it captures.
    LogCapture log;
    EXPECT_EQ(nullptr, sink.GetAddressOfMemory());
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("GetAddressOfMemory called on CacheWriterBase which does not support it", log.Entries()[0].message);
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
}
