/*
 * Checks the parsing below the streams, on bytes in memory: the web file header, its checkpoints,
 * the payload's directory and the CRC. Headers come from the content builder's writer, and PutU32
 * with HeaderSizeField then overwrites single fields to make the faulty ones. Much of it turns on
 * NeedMoreData, where further bytes could still help, against Invalid, where they could not.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include "Runtime/Player/Web/Tests/WebFileTestSupport.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Player/Web/WebFile.h"
#include "Tools/ContentBuilder/WebFileWriter.h"

namespace webfile_format_tests
{
using webfile_test::Pattern;

// The parser sees only the first length bytes, like a download that has got that far.
WebHeaderParseResult Parse(const std::vector<UInt8>& bytes, size_t length, WebStreamHeader& header)
{
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + length);
}

std::vector<UInt8> Header(UInt32 version, const std::vector<std::pair<UInt32, UInt32>>& checkpoints,
                          SInt32 before = -1, bool compressed = true)
{
    WebFileWriteOptions options;
    options.formatVersion = version;
    options.levelsBeforeStreaming = before;
    options.compressed = compressed;
    // 1000 is the payload size entered in the header; no payload is attached.
    return BuildWebFileHeader(options, checkpoints, 1000);
}

// Writes in place, most significant byte first; the vector must already reach at + 4.
void PutU32(std::vector<UInt8>& bytes, size_t at, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = UInt8(value >> (24 - 8 * i));
}

// Offset of the headerSize field in a header of the writer's default texts.
size_t HeaderSizeField(const std::vector<UInt8>& header)
{
    // Walks past the signature, the version word, two texts and one more word. In a default header
    // that is 9 + 4 + 6 + 8 + 4 = 31. Walking keeps the offset right when a test swaps the
    // signature.
    size_t at = std::strlen(reinterpret_cast<const char*>(header.data())) + 1 + 4;
    at += std::strlen(reinterpret_cast<const char*>(header.data() + at)) + 1;
    at += std::strlen(reinterpret_cast<const char*>(header.data() + at)) + 1;
    return at + 4;
}

TEST(WebFileHeader, EveryCutBeforeHeaderSizeNeedsMoreDataAndTheWholeHeaderParses)
{
    // Cuts fall in the signature, both texts, the words and the checkpoint table.
    const std::vector<UInt8> header = Header(3, {{10, 20}, {30, 40}}, 1);
    // Reused for each attempt, so nothing a cut parse leaves behind, such as extra checkpoints,
    // may show in the final result.
    WebStreamHeader parsed;
    for (size_t length = 0; length < header.size(); ++length)
        ASSERT_EQ(Parse(header, length, parsed), WebHeaderParseResult::NeedMoreData) << "cut at " << length;
    ASSERT_EQ(Parse(header, header.size(), parsed), WebHeaderParseResult::Complete);
    EXPECT_TRUE(parsed.isComplete);
    EXPECT_EQ(parsed.formatVersion, 3u);
    EXPECT_EQ(parsed.firstVersionText, "3.x.x");
    EXPECT_EQ(parsed.secondVersionText, "4.5.4p2");
    EXPECT_EQ(parsed.headerSize, header.size());
    EXPECT_EQ(parsed.completeFileSize, header.size() + 1000);
    EXPECT_EQ(parsed.levelsBeforeStreaming, 1u);
    ASSERT_EQ(parsed.checkpoints.size(), 2u);
    EXPECT_EQ(parsed.checkpoints[1].storedEnd, 30u);
    EXPECT_EQ(parsed.checkpoints[1].payloadEnd, 40u);
}

TEST(WebFileHeader, AHeaderSizePastTheBufferNeedsMoreDataUntilItsBytesAreThere)
{
    std::vector<UInt8> header = Header(2, {{0, 5}});
    const size_t fields = header.size();
    // Declares 16 bytes more than the fields take. Every field can be read, but the header is
    // complete only once the buffer reaches headerSize.
    PutU32(header, HeaderSizeField(header), UInt32(fields + 16));
    WebStreamHeader parsed;
    EXPECT_EQ(Parse(header, fields, parsed), WebHeaderParseResult::NeedMoreData);
    header.resize(fields + 16, 0xAB); // ignored bytes up to headerSize
    EXPECT_EQ(Parse(header, header.size(), parsed), WebHeaderParseResult::Complete);
    EXPECT_EQ(parsed.headerSize, fields + 16);
}

TEST(WebFileHeader, SignatureDecidesCompressionOrRefuses)
{
    struct Case
    {
        const char* signature;
        WebHeaderParseResult result;
        bool compressed;
    };
    const Case cases[] = {{"VelmoWeb", WebHeaderParseResult::Complete, true},
                          {"VelmoRaw", WebHeaderParseResult::Complete, false},
                          {"Velmo", WebHeaderParseResult::Invalid, false},
                          {"VelmoWebX", WebHeaderParseResult::Invalid, false},
                          {"", WebHeaderParseResult::Invalid, false}};
    const std::vector<UInt8> good = Header(3, {{0, 0}});
    for (const Case& c : cases)
    {
        std::vector<UInt8> header(c.signature, c.signature + std::strlen(c.signature) + 1);
        header.insert(header.end(), good.begin() + 9, good.end());
        // A signature of another length moves the header's end, with "Velmo" from 59 to 56 bytes.
        // headerSize is set again so that only the signature decides the result.
        PutU32(header, HeaderSizeField(header), UInt32(header.size()));
        WebStreamHeader parsed;
        EXPECT_EQ(Parse(header, header.size(), parsed), c.result) << c.signature;
        EXPECT_EQ(parsed.isCompressed, c.compressed) << c.signature;
    }
}

TEST(WebFileHeader, LevelsBeforeStreamingMayNotExceedTheCount)
{
    struct Case
    {
        UInt32 before, count;
        WebHeaderParseResult result;
    };
    const Case cases[] = {{3, 2, WebHeaderParseResult::Invalid},
                          {2, 2, WebHeaderParseResult::Complete},
                          {0, 0, WebHeaderParseResult::Complete},
                          {0, 1, WebHeaderParseResult::Complete}};
    for (const Case& c : cases)
    {
        std::vector<UInt8> header = Header(3, std::vector<std::pair<UInt32, UInt32>>(c.count), 0);
        // The word after headerSize, patched into the finished header so that it can exceed the
        // count.
        PutU32(header, HeaderSizeField(header) + 4, c.before);
        WebStreamHeader parsed;
        EXPECT_EQ(Parse(header, header.size(), parsed), c.result) << c.before << " of " << c.count;
    }
}

// With one checkpoint, version 1 takes 51 bytes. Version 2 adds the file size, version 3 one more
// word, and 7 is read like 3. Without the file size word completeFileSize is 0.
TEST(WebFileHeader, FormatVersionDecidesTheTrailingWords)
{
    struct Case
    {
        UInt32 version;
        size_t extraBytes; // after the checkpoint table
        bool hasFileSize;
    };
    const Case cases[] = {{1, 0, false}, {2, 4, true}, {3, 8, true}, {7, 8, true}};
    const size_t base = Header(1, {{1, 2}}).size();
    for (const Case& c : cases)
    {
        const std::vector<UInt8> header = Header(c.version, {{1, 2}});
        EXPECT_EQ(header.size(), base + c.extraBytes) << c.version;
        WebStreamHeader parsed;
        ASSERT_EQ(Parse(header, header.size(), parsed), WebHeaderParseResult::Complete) << c.version;
        EXPECT_EQ(parsed.completeFileSize, c.hasFileSize ? header.size() + 1000 : 0u) << c.version;
        // One word short of the fields (headerSize still covered by padding).
        std::vector<UInt8> shortened = header;
        // The buffer keeps its length, but headerSize now leaves out the last word. Waiting for
        // data would not help, hence Invalid. In version 1 the missing word belongs to the
        // checkpoint table.
        shortened.resize(header.size() - 4);
        shortened.resize(header.size(), 0);
        PutU32(shortened, HeaderSizeField(shortened), UInt32(header.size() - 4));
        EXPECT_EQ(Parse(shortened, shortened.size(), parsed), WebHeaderParseResult::Invalid) << c.version;
    }
}

TEST(WebFileHeader, ACheckpointCountPastTheHeaderIsInvalidWithoutSizingTheTable)
{
    // levelCount 0xFFFFFFFF in a 60-byte header: 32 GiB of pairs that are not there.
    for (UInt32 count : {0xFFFFFFFFu, 0x10000000u, 2u})
    {
        std::vector<UInt8> header = Header(3, {{1, 2}}, 0);
        // The count is the second word after headerSize. With 2, the table's 16 bytes from offset
        // 43 run up to headerSize, 59, and leave nothing for the two trailing words; so up to two
        // checkpoints may have been read before the refusal.
        PutU32(header, HeaderSizeField(header) + 8, count);
        header.resize(header.size() + 64, 0); // bytes past headerSize do not count
        WebStreamHeader parsed;
        EXPECT_EQ(Parse(header, header.size(), parsed), WebHeaderParseResult::Invalid) << count;
        EXPECT_LE(parsed.checkpoints.size(), 2u) << count;
    }
}

TEST(WebFileHeader, ReadersStopAtTheEnd)
{
    const UInt8 bytes[] = {0x12, 0x34, 0x56, 0x78, 'a', 'b', 0, 'c'};
    const UInt8* cursor = bytes;
    UInt32 value = 0;
    // A failed read leaves the cursor where it was, so the same field can be tried again.
    EXPECT_FALSE(ReadBigEndianU32(cursor, bytes + 3, value));
    EXPECT_EQ(cursor, bytes);
    EXPECT_TRUE(ReadBigEndianU32(cursor, bytes + 8, value));
    EXPECT_EQ(value, 0x12345678u);
    EngineString text;
    EXPECT_TRUE(ReadCString(cursor, bytes + 8, text));
    EXPECT_EQ(text, "ab");
    EXPECT_FALSE(ReadCString(cursor, bytes + 8, text)); // "c" has no NUL
    EXPECT_EQ(cursor, bytes + 7);
}

// The second argument is the count already reached, and the result includes it: from 1, with 100
// bytes, it is 3. A checkpoint is complete as soon as the bytes equal its end, so the one ending
// at 0 is complete before any data.
TEST(WebFileHeader, CheckpointsCompleteAtTheirPayloadEnd)
{
    WebStreamHeader header;
    header.checkpoints = {{0, 0}, {0, 100}, {0, 100}, {0, 0xFFFFFFFFu}};
    EXPECT_EQ(CountCompleteCheckpoints(header, 0, 0), 1u);
    EXPECT_EQ(CountCompleteCheckpoints(header, 0, 99), 1u);
    EXPECT_EQ(CountCompleteCheckpoints(header, 1, 100), 3u);
    EXPECT_EQ(CountCompleteCheckpoints(header, 3, 0xFFFFFFFEu), 3u);
    EXPECT_EQ(CountCompleteCheckpoints(header, 0, 0xFFFFFFFFu), 4u);
}

// The reader is not given the payload's size, so 0xFFFFFFF0 + 0x0F = 0xFFFFFFFF is accepted and
// only a wrapping sum is Invalid; + 0x20 would give 0x10. Entries come out all or none: the fifth
// case holds one whole entry of two and lists none.
TEST(WebFileDirectory, ReadsEntriesAndRefusesAWrappingRange)
{
    struct Case
    {
        std::vector<UInt8> bytes;
        WebDirectoryReadResult result;
        size_t entries;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, WebDirectoryReadResult::Complete, 0},
        {{0, 0, 0}, WebDirectoryReadResult::NeedMoreData, 0},
        {{0, 0, 0, 1, 'a', 0, 0, 0, 0, 4, 0, 0, 0, 2}, WebDirectoryReadResult::Complete, 1},
        {{0, 0, 0, 1, 'a', 0, 0, 0, 0, 4, 0, 0, 0}, WebDirectoryReadResult::NeedMoreData, 0},
        {{0, 0, 0, 2, 'a', 0, 0, 0, 0, 4, 0, 0, 0, 2}, WebDirectoryReadResult::NeedMoreData, 0},
        // offset 0xFFFFFFF0 + size 0x20 wraps in 32 bits
        {{0, 0, 0, 1, 'a', 0, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0x20}, WebDirectoryReadResult::Invalid, 0},
        {{0, 0, 0, 1, 'a', 0, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0x0F}, WebDirectoryReadResult::Complete, 1},
        // a count of 4 billion in 4 bytes: no entries reserved for it
        {{0xFF, 0xFF, 0xFF, 0xFF}, WebDirectoryReadResult::NeedMoreData, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        std::vector<WebFileDirectoryEntry> entries;
        EXPECT_EQ(ReadWebFileDirectory(cases[i].bytes.data(), cases[i].bytes.size(), entries), cases[i].result) << i;
        EXPECT_EQ(entries.size(), cases[i].entries) << i;
    }
}

TEST(WebFileCrc, EqualsZlibOverAnySplit)
{
    const std::vector<UInt8> data = Pattern(300000, 3);
    for (size_t length : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(255), size_t(1000), data.size()})
    {
        const UInt32 expected = UInt32(crc32(crc32(0, nullptr, 0), data.data(), uInt(length)));
        // ComputeCRC32 passes on an unfinished state; CRC32Final is applied once, after the last
        // piece.
        EXPECT_EQ(CRC32Final(ComputeCRC32(CRC32Init, data.data(), length)), expected) << length;
        // The cut is at a third: 1000 gives 333 and 667, so the second piece starts at an odd
        // offset. For length 1 the first piece is empty and must leave the state unchanged.
        const size_t half = length / 3;
        const UInt32 split = ComputeCRC32(ComputeCRC32(CRC32Init, data.data(), half), data.data() + half, length - half);
        EXPECT_EQ(CRC32Final(split), expected) << length;
    }
    EXPECT_EQ(CRC32Final(ComputeCRC32(CRC32Init, nullptr, 0)), 0u);
    // The well-known check value of CRC-32 for these nine digits, which does not depend on zlib.
    EXPECT_EQ(CRC32Final(ComputeCRC32(CRC32Init, "123456789", 9)), 0xCBF43926u);
}
} // namespace webfile_format_tests
