/*
 * Checks the streams that take a web file's payload in pieces and list the files in it, both LZMA
 * and raw. Helpers build files with the content builder's writer or load fixtures, and zlib
 * supplies the expected CRC. Some tests run a whole file through DecodeWebFile, while others feed
 * a stream by hand to stop at one state. A raw stream gets its total size before any data, the
 * expected CRC is set before End, and entries are read under the stream's mutex.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <fstream>
#include <iterator>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Player/Web/Tests/WebFileTestSupport.h"
#include "Tools/ContentBuilder/WebFileWriter.h"

namespace webfile_stream_tests
{
using namespace webfile_test;

// A fixture that cannot be opened gives an empty vector, not an error. Callers notice by testing
// for empty or because the header parse does not complete.
std::vector<UInt8> ReadFixture(const char* name)
{
    std::ifstream in(std::string(VELMO_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One running CRC over the files' contents in order; names and directory stay out of it.
UInt32 ZlibCrc(const std::vector<WebFileSource>& files)
{
    uLong crc = crc32(0, nullptr, 0);
    for (const WebFileSource& file : files)
        if (!file.bytes.empty()) // zlib answers 0 for a null buffer
            crc = crc32(crc, file.bytes.data(), uInt(file.bytes.size()));
    return UInt32(crc);
}

// The files are a few bytes, noise that LZMA can hardly shrink and that spans several blocks, an
// empty file, and one exactly a block long. The short-payload test depends on this order and on
// the noise staying incompressible.
std::vector<WebFileSource> BuilderFiles()
{
    std::vector<UInt8> noise(250000);
    UInt32 x = 99;
    // The generator advances inside the cast. Its fixed seed makes each call return equal files,
    // so a test can build from one call and compare with another.
    for (UInt8& byte : noise)
        byte = UInt8((x = x * 1664525u + 1013904223u) >> 24);
    return {Source("first", "five!"), Source("noise.bin", noise), Source("nothing", ""),
            Source("block.bin", Pattern(kWebFileBlockSize, 5))};
}

std::vector<UInt8> Built(const std::vector<WebFileSource>& files, bool compressed)
{
    WebFileWriteOptions options;
    options.compressed = compressed;
    std::vector<UInt8> out;
    EngineString error;
    EXPECT_TRUE(WriteWebFile(files, options, out, &error)) << error;
    return out;
}

void ExpectFiles(const Decoded& decoded, const std::vector<WebFileSource>& files, const char* label)
{
    EXPECT_EQ(decoded.error, "") << label;
    EXPECT_EQ(decoded.processed, decoded.total) << label;
    // A differing count stops here, before the loop could index past the decoded entries. ASSERT
    // leaves only this function; the calling test goes on.
    ASSERT_EQ(decoded.files.size(), files.size()) << label;
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(decoded.files[i].name, files[i].name) << label;
        EXPECT_TRUE(decoded.files[i].bytes == files[i].bytes) << label << " " << files[i].name;
    }
}

// Both ways of feeding must give the same entries, so the decoder has to keep its state across
// cuts anywhere in the data. Pieces end at multiples of 1000 in the file, so the first one is
// shorter by the header's size.
TEST(WebFileStream, PiecesOfAThousandBytesGiveWhatTheWholeFileGives)
{
    struct Case
    {
        const char* label;
        std::vector<UInt8> file;
        std::vector<WebFileSource> files;
    };
    const Case cases[] = {
        {"builder LZMA", Built(BuilderFiles(), true), BuilderFiles()},
        {"builder raw", Built(BuilderFiles(), false), BuilderFiles()},
        {"xz LZMA", ReadFixture("xz-default.web"), XzFixtureFiles()},
        {"xz LZMA, 64 MiB dictionary", ReadFixture("xz-large-dictionary.web"), XzFixtureFiles()},
    };
    for (const Case& c : cases)
    {
        ASSERT_FALSE(c.file.empty()) << c.label;
        const UInt32 crc = ZlibCrc(c.files);
        ExpectFiles(DecodeWebFile(c.file, 0, crc), c.files, c.label);
        ExpectFiles(DecodeWebFile(c.file, 1000, crc), c.files, c.label);
        // Our CRC of the files is zlib's; a wrong one fails the stream.
        EXPECT_EQ(WebFileContentCrc(c.files), crc) << c.label;
        const Decoded wrong = DecodeWebFile(c.file, 1000, crc ^ 1);
        EXPECT_EQ(wrong.error, FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load "
                                            "AssetBundle", crc ^ 1, crc))
            << c.label;
    }
}

TEST(WebFileStream, AShortPayloadLeavesProcessedBelowTotal)
{
    // The web stream's length check ("Bad file length.") compares these two.
    for (bool compressed : {true, false})
    {
        std::vector<UInt8> file = Built(BuilderFiles(), compressed);
        // Raw, the 5000 bytes come out of block.bin alone and the three files before it stay
        // whole. Compressed, the repeating block.bin takes far less than 5000 bytes, so the cut
        // reaches into the noise and only "first" is left; the empty file lies behind the noise.
        file.resize(file.size() - 5000);
        const Decoded decoded = DecodeWebFile(file, 1000);
        EXPECT_LT(decoded.processed, decoded.total) << compressed;
        // The files that arrived whole are listed.
        EXPECT_EQ(decoded.files.size(), compressed ? 1u : 3u) << compressed;
    }
}

TEST(WebFileStream, TheSizeFieldIsReadFromItsLowFourBytes)
{
    for (const char* fixture : {"xz-default.web"})
    {
        std::vector<UInt8> file = ReadFixture(fixture);
        WebStreamHeader header;
        ASSERT_EQ(ParseWebStreamHeader(header, file.data(), file.data() + file.size()), WebHeaderParseResult::Complete);
        // An LZMA header is one properties byte, four dictionary bytes and eight size bytes, low
        // byte first. Bytes 9 to 12 are the size's upper half, which must not count.
        for (int i = 9; i < 13; ++i)
            file[header.headerSize + i] = 0xFF;
        ExpectFiles(DecodeWebFile(file, 1000), XzFixtureFiles(), fixture);
    }
}

TEST(WebFileStream, ADictionaryAboveThePayloadIsLowered)
{
    // A 4 GiB dictionary from 13 bytes would be refused by the allocator.
    std::vector<UInt8> file = Built(BuilderFiles(), true);
    WebStreamHeader header;
    ASSERT_EQ(ParseWebStreamHeader(header, file.data(), file.data() + file.size()), WebHeaderParseResult::Complete);
    // Bytes 1 to 4 are the dictionary size, here 0xFFFFFFFF. Lowering it loses nothing, as a match
    // cannot reach back past the start of the payload.
    for (int i = 1; i < 5; ++i)
        file[header.headerSize + i] = 0xFF;
    ExpectFiles(DecodeWebFile(file, 1000), BuilderFiles(), "4 GiB dictionary");
}

TEST(WebFileStream, CompressedFailuresStopDecoding)
{
    const std::vector<UInt8> file = Built(BuilderFiles(), true);
    WebStreamHeader header;
    ASSERT_EQ(ParseWebStreamHeader(header, file.data(), file.data() + file.size()), WebHeaderParseResult::Complete);
    const UInt8* payload = file.data() + header.headerSize;

    CompressedFileStreamMemory shortHeader;
    // The first feed must hold all 13 header bytes; with 12 the stream fails at once instead of
    // waiting, and the error is final.
    shortHeader.FeedData(payload, 12);
    EXPECT_EQ(shortHeader.GetError(), "Invalid Velmo Web File (LZMA header to short, got 12, needed 13).");
    shortHeader.FeedData(payload, 2000); // ignored
    EXPECT_EQ(shortHeader.GetProcessedSize(), 0u);
    EXPECT_EQ(shortHeader.GetError(), "Invalid Velmo Web File (LZMA header to short, got 12, needed 13).");

    std::vector<UInt8> badProps(payload, payload + 2000);
    // The byte packs (pb * 5 + lp) * 9 + lc with maxima 4, 4 and 8, so 224 is the largest valid
    // value and 225, e1 in the message, the first bad one.
    badProps[0] = 225; // lc/lp/pb past their range
    CompressedFileStreamMemory props;
    props.FeedData(badProps.data(), badProps.size());
    EXPECT_EQ(props.GetError(), FormatString("Invalid Velmo Web File (Couldn't Decode LZMA Header, Error 4, props: "
                                             "e1%02x%02x%02x%02x)",
                                             payload[1], payload[2], payload[3], payload[4]));

    std::vector<UInt8> hugeSize(payload, payload + 2000);
    // Byte 8 is the top byte of the size's low word: 0x40 adds 0x40000000 to the real size and
    // takes it past the limit.
    hugeSize[8] = 0x40; // 1 GiB and more
    CompressedFileStreamMemory huge;
    huge.FeedData(hugeSize.data(), hugeSize.size());
    EXPECT_EQ(huge.GetError().rfind("Invalid Velmo Web File (Bad payload size ", 0), 0u) << huge.GetError();

    std::vector<UInt8> corrupt(payload, payload + file.size() - header.headerSize);
    // The damage starts behind the 13-byte header, so the header is still accepted and the failure
    // comes from the data.
    for (size_t i = 40; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5A;
    CompressedFileStreamMemory broken;
    broken.FeedData(corrupt.data(), corrupt.size());
    broken.End();
    EXPECT_FALSE(broken.GetError().empty());
}

// A raw stream of the given payload, total = payload size unless given.
std::unique_ptr<UncompressedFileStream> RawStream(UInt32 total)
{
    auto stream = std::make_unique<UncompressedFileStream>();
    // The size is checked here, so a bad total sets the error before any byte is fed.
    stream->SetTotalSize(total);
    return stream;
}

std::vector<UInt8> Payload(const std::vector<WebFileSource>& files)
{
    std::vector<UInt8> payload;
    EngineString error;
    EXPECT_TRUE(BuildWebFilePayload(files, payload, &error)) << error;
    return payload;
}

// The size is an unsigned difference, so a file size below the header size wraps and the one upper
// limit catches it too: 58 - 59 gives 4294967295. Exactly 1 GiB is accepted, one byte more is not.
TEST(WebFileStream, RawPayloadSizeOutsideTheLimitFails)
{
    struct Case
    {
        UInt32 completeFileSize, headerSize;
        bool fails;
    };
    const Case cases[] = {
        {0, 59, true},                               // format version 1
        {58, 59, true},                              // below the header
        {59, 59, false},                             // empty payload (the directory then fails)
        {59 + kWebFileMaxPayloadSize, 59, false},    // 1 GiB
        {60 + kWebFileMaxPayloadSize, 59, true},     // above
    };
    LogCapture log; // the empty payload's overrun
    for (const Case& c : cases)
    {
        const UInt32 size = c.completeFileSize - c.headerSize;
        std::unique_ptr<UncompressedFileStream> stream = RawStream(size);
        EXPECT_EQ(stream->GetError(), c.fails ? FormatString("Invalid Velmo Web File (Bad payload size %u).", size) : "")
            << c.completeFileSize;
        // Blocks are made as the payload reaches them, not for the size claimed.
        const UInt8 bytes[10] = {};
        stream->FeedData(bytes, sizeof(bytes));
        // A failed stream takes no block, and with a total of 0 all ten bytes are overrun. Only
        // the 1 GiB case stores them, in a single block.
        EXPECT_EQ(stream->GetBlockTable().GetAllocatedCount(), c.fails || size == 0 ? 0u : 1u) << c.completeFileSize;
    }
}

// An exact block gets a second slot that stays empty. The allocated count rounds up instead: a
// full block gives 1, one byte more gives 2, a total of 0 gives none.
TEST(WebFileStream, BlockTableHasTotalOverBlockSizePlusOneSlots)
{
    struct Case
    {
        UInt32 total;
        UInt32 slots;
    };
    const Case cases[] = {{0, 1}, {kWebFileBlockSize - 1, 1}, {kWebFileBlockSize, 2}, {kWebFileBlockSize + 1, 2}};
    for (const Case& c : cases)
    {
        std::unique_ptr<UncompressedFileStream> stream = RawStream(c.total);
        const std::vector<UInt8> bytes(c.total, 0x11);
        stream->FeedData(bytes.data(), bytes.size());
        EXPECT_EQ(stream->GetBlockTable().GetSlotCount(), c.slots) << c.total;
        // The last byte of an exact block lies in block 0: no second block.
        EXPECT_EQ(stream->GetBlockTable().GetAllocatedCount(), (c.total + kWebFileBlockSize - 1) / kWebFileBlockSize)
            << c.total;
    }
}

TEST(WebFileStream, EntriesAppearOnceTheirBytesHaveArrived)
{
    const std::vector<WebFileSource> files = {Source("a", Pattern(3000, 1)), Source("b", Pattern(5000, 2))};
    const std::vector<UInt8> payload = Payload(files);
    std::unique_ptr<UncompressedFileStream> stream = RawStream(UInt32(payload.size()));
    EXPECT_TRUE(stream->UpdateDirectory(true)); // nothing yet: not an error
    stream->FeedData(payload.data(), payload.size() - 1);
    EXPECT_TRUE(stream->UpdateDirectory(true));
    {
        MutexLock lock(stream->GetMutex());
        ASSERT_EQ(stream->GetEntries().size(), 1u);
        EXPECT_TRUE(EntryBytes(stream->GetEntries()[0]) == files[0].bytes);
    }
    stream->FeedData(payload.data() + payload.size() - 1, 1);
    EXPECT_TRUE(stream->UpdateDirectory(true));
    // Declared after the stream, so it is destroyed first and the mutex is released while the
    // stream still exists.
    MutexLock lock(stream->GetMutex());
    ASSERT_EQ(stream->GetEntries().size(), 2u);
    EXPECT_TRUE(EntryBytes(stream->GetEntries()[1]) == files[1].bytes);
}

TEST(WebFileStream, ADirectoryCutAtTheFirstBlockFailsOnlyAtTheEnd)
{
    // 1200 entries of 90-character names: the directory passes 102400 bytes.
    std::vector<UInt8> payload = {0, 0, 0x04, 0xB0};
    // Each entry takes 99 bytes: the name, its NUL, and a zero offset and size. With the four
    // count bytes (0x04B0 is 1200) that makes 118804.
    for (int i = 0; i < 1200; ++i)
    {
        EngineString name = FormatString("%04d", i) + EngineString(86, 'n');
        payload.insert(payload.end(), name.begin(), name.end());
        payload.insert(payload.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    ASSERT_GT(payload.size(), kWebFileBlockSize);
    std::unique_ptr<UncompressedFileStream> stream = RawStream(UInt32(payload.size()));
    stream->FeedData(payload.data(), payload.size());
    // All bytes are there, yet the call only returns false; it is End that turns an unread
    // directory into an error.
    EXPECT_FALSE(stream->UpdateDirectory(true));
    EXPECT_EQ(stream->GetError(), "");
    stream->End();
    EXPECT_EQ(stream->GetError(), "Invalid Velmo Web File (Can't read Directory).");
}

// A refused directory lists no entry, even if its first one was valid. Offsets count from the
// payload's start: with a total of 32, offset 10 and size 22 end at the limit, size 23 one past
// it. 0xFFFFFFFF + 2 wraps to 1, which a plain comparison with 32 would let through.
TEST(WebFileStream, DirectoryFaultsFailTheDirectory)
{
    struct Case
    {
        const char* label;
        std::vector<UInt8> directory;
        bool ok;
        size_t entries;
    };
    const Case cases[] = {
        {"no files", {0, 0, 0, 0}, true, 0},
        {"one file", {0, 0, 0, 1, 'a', 0, 0, 0, 0, 10, 0, 0, 0, 6}, true, 1},
        {"ends at the payload's end", {0, 0, 0, 1, 'a', 0, 0, 0, 0, 10, 0, 0, 0, 22}, true, 1},
        {"ends past the payload", {0, 0, 0, 1, 'a', 0, 0, 0, 0, 10, 0, 0, 0, 23}, false, 0},
        {"offset + size wraps", {0, 0, 0, 1, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}, false, 0},
        {"cut in an entry", {0, 0, 0, 2, 'a', 0, 0, 0, 0, 10, 0, 0, 0, 6, 'b', 0}, false, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt8> payload = c.directory;
        // In the last case the fill also supplies the second entry's offset and size, 0x33333333
        // each, and their sum 0x66666666 lies far past the payload.
        payload.resize(32, 0x33);
        std::unique_ptr<UncompressedFileStream> stream = RawStream(32);
        stream->FeedData(payload.data(), payload.size());
        stream->SetExpectedCrc(0);
        stream->End();
        EXPECT_EQ(stream->GetError(), c.ok ? "" : "Invalid Velmo Web File (Can't read Directory).") << c.label;
        MutexLock lock(stream->GetMutex());
        EXPECT_EQ(stream->GetEntries().size(), c.entries) << c.label;
    }
}

// A file that never completed is left out of the CRC, so the value of "a" alone passes and that of
// both fails. An expected value of 0 passes without a match.
TEST(WebFileStream, CrcCoversOnlyTheEntriesPresentAfterTheLastRead)
{
    const std::vector<WebFileSource> files = {Source("a", Pattern(3000, 1)), Source("b", Pattern(5000, 2))};
    const std::vector<UInt8> payload = Payload(files);
    const UInt32 crcOfFirst = ZlibCrc({files[0]});
    struct Case
    {
        UInt32 expected;
        bool fails;
    };
    const Case cases[] = {{0, false}, {crcOfFirst, false}, {ZlibCrc(files), true}};
    for (const Case& c : cases)
    {
        std::unique_ptr<UncompressedFileStream> stream = RawStream(UInt32(payload.size()));
        stream->SetExpectedCrc(c.expected);
        stream->FeedData(payload.data(), payload.size() - 100); // "b" never completes
        stream->End();
        EXPECT_EQ(!stream->GetError().empty(), c.fails) << c.expected;
    }
}

TEST(WebFileStream, AnOverrunIsLoggedAndNotCopied)
{
    const std::vector<UInt8> payload = Payload({Source("a", "abcdef")});
    std::unique_ptr<UncompressedFileStream> stream = RawStream(UInt32(payload.size()));
    stream->FeedData(payload.data(), payload.size());
    LogCapture log;
    const std::vector<UInt8> extra(10, 0xEE);
    stream->FeedData(extra.data(), extra.size());
    EXPECT_TRUE(log.Contains(FormatString("Processing more than expected, %d < %d", int(payload.size() + 10),
                                          int(payload.size()))))
        << log.Console();
    // The surplus is counted although it is not stored, so processed differs from total while the
    // stream itself reports no error.
    EXPECT_EQ(stream->GetProcessedSize(), payload.size() + 10);
    EXPECT_EQ(stream->GetError(), "");
    stream->End();
    MutexLock lock(stream->GetMutex());
    ASSERT_EQ(stream->GetEntries().size(), 1u);
    EXPECT_EQ(EntryBytes(stream->GetEntries()[0]), std::vector<UInt8>({'a', 'b', 'c', 'd', 'e', 'f'}));
}

// A stream holds the kept dictionary until End, even once its whole payload has been fed, so the
// second has to do without it. The dictionary must be free when this test starts: a stream left
// holding it by an earlier test would break the first expectation.
TEST(WebFileStream, OneDecoderAtATimeHoldsTheKeptDictionary)
{
    // The builder's streams ask for exactly the kept 8 MiB.
    const std::vector<UInt8> file = Built({Source("a", "abc")}, true);
    WebStreamHeader header;
    ASSERT_EQ(ParseWebStreamHeader(header, file.data(), file.data() + file.size()), WebHeaderParseResult::Complete);
    const UInt8* payload = file.data() + header.headerSize;
    const size_t length = file.size() - header.headerSize;

    CompressedFileStreamMemory first, second, third;
    first.FeedData(payload, length);
    second.FeedData(payload, length);
    EXPECT_TRUE(first.UsesCachedDictionary());
    EXPECT_FALSE(second.UsesCachedDictionary());
    first.End();
    third.FeedData(payload, length);
    EXPECT_TRUE(third.UsesCachedDictionary());
    second.End();
    third.End();
    // Bytes left in the dictionary by the previous stream must not disturb the next decode.
    EXPECT_EQ(third.GetError(), "");
}
} // namespace webfile_stream_tests
