/*
 * Feeds web file bytes to a WebStream and checks what comes out: decoded files, readiness flags,
 * error texts, block counts and cache entries. The bytes come from MakeWebFile, a stored fixture
 * or made-up garbage and go in through FeedData, on the test's own thread or on a producer thread.
 * The stream's decode thread takes them block by block, and an update on the main thread
 * (WaitUntil, UpdateAll or the one inside WaitForDecodeThread) turns its progress into ready
 * levels and IsDone. The end of the bytes must be signalled before a join, which is refused
 * otherwise. The registry and the pool of free blocks are shared by the streams of the process, so
 * registry counts are compared with a value taken beforehand.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Player/Web/Tests/DownloadCacheTestSupport.h"
#include "Runtime/Player/Web/Tests/WebFileTestSupport.h"
#include "Runtime/Player/Web/Tests/WebStreamTestSupport.h"
#include "Runtime/Player/Web/WebStream.h"

namespace webstream_tests
{
// The tests place their cuts relative to this size, because the decode thread takes a block when
// it is full or when the end of the bytes is signalled.
constexpr size_t kBlock = WebStream::kBlockSize;

// A retained stream, released at scope end.
struct StreamRef
{
    // A crc of 0 means no check, so such a stream can be done before its last byte. Any other
    // value is compared with the CRC of the files' bytes.
    explicit StreamRef(UInt32 crc = 0, const std::string& cacheUrl = "") : stream(new WebStream(cacheUrl, 0, crc))
    {
        // A new stream starts with a count of 0, so this makes the Release in the destructor the
        // one that destroys it, unless a test retained it again.
        stream->Retain();
    }
    ~StreamRef() { stream->Release(); }
    WebStream* operator->() const { return stream; }
    WebStream* stream;
};

// Polls (the main thread's part included) until the condition holds; false
// after a generous bound, so a hang fails instead of blocking the run.
bool WaitUntil(const std::function<bool()>& condition)
{
    // At 1 ms or more per round, 20000 rounds give a condition at least 20 seconds.
    for (int i = 0; i < 20000; ++i)
    {
        // The update comes before the check, since the ready levels and IsDone change in an update
        // and not on the decode thread. A test that must see the state before an update cannot
        // wait with this function.
        WebStream::UpdateAll();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The entries of the stream's files with their bytes.
std::vector<WebFileSource> Contents(WebStream& stream)
{
    std::vector<WebFileSource> contents;
    FileStream* files = stream.GetFileStream();
    // There is no file stream until the decode thread has made one; the result is then empty and
    // not an error.
    if (files == nullptr)
        return contents;
    // Held for the whole walk, as the decode thread may still be adding to these entries while
    // their bytes are copied.
    MutexLock lock(files->GetMutex());
    for (const FileStreamEntry& entry : files->GetEntries())
        contents.push_back(WebFileSource{entry.name, webfile_test::EntryBytes(entry)});
    return contents;
}

// Splits the bytes into pieces of the given size, which must not be 0 or the loop would never
// advance. 2500 bytes in pieces of 1000 go in as 1000, 1000 and 500, and the last of these carries
// the end flag. Empty input never enters the loop, so its end is signalled by a call of its own.
void FeedInPieces(WebStream& stream, const std::vector<UInt8>& bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.size(); at += piece)
    {
        const size_t n = std::min(piece, bytes.size() - at);
        stream.FeedData(bytes.data() + at, n, at + n == bytes.size());
    }
    if (bytes.empty())
        stream.FeedData(nullptr, 0, true);
}

using webtest::HeaderOf;
using webtest::MakeWebFile;
using webtest::WebFileLayout;

std::vector<UInt8> Bytes(const std::string& text) { return std::vector<UInt8>(text.begin(), text.end()); }

// zlib's CRC of the files' bytes, the reference for the stream's check.
UInt32 ZlibCrc(const WebFileLayout& layout)
{
    // Starts from zlib's initial value and carries it from file to file, which gives the CRC of
    // all files joined in order. Names and header bytes do not count.
    uLong crc = crc32(0, nullptr, 0);
    for (const auto& file : layout.files)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(file.second.data()), static_cast<uInt>(file.second.size()));
    return static_cast<UInt32>(crc);
}

// Letters of a small alphabet at random: compresses to about a third, so
// compressed files still span several blocks.
std::string Letters(size_t size, UInt32 seed)
{
    std::string bytes(size, '\0');
    // The same seed gives the same text on each call, so a test can build a layout twice and get
    // equal bytes. The arithmetic wraps at 32 bits, which is well defined for unsigned values.
    UInt32 state = seed * 2654435761u + 1;
    for (char& c : bytes)
    {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper 16 are used.
        // An upper half of 10 gives 10 % 7 = 3, the letter 'd'; the letters run from 'a' to 'g'.
        // Seven equally likely letters hold about 2.8 bits each, hence the third of a byte.
        c = static_cast<char>('a' + (state >> 16) % 7);
    }
    return bytes;
}

// 600000 bytes of files in all, equal on each call. The error cases rely on that when they compute
// the CRC from one call and the web file from another.
WebFileLayout ThreeFiles(bool compressed)
{
    WebFileLayout layout;
    layout.compressed = compressed;
    layout.files = {{"first", Letters(100000, 1)}, {"second", Letters(200000, 2)}, {"third", Letters(300000, 3)}};
    return layout;
}

// A file that cannot be opened gives an empty vector, not an error here; the test that feeds it
// then fails on the stream's result. Binary mode keeps line-end bytes unchanged on platforms that
// translate them.
std::vector<UInt8> ReadFixture(const char* name)
{
    std::ifstream in(std::string(VELMO_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Streams: pieces from another thread equal the whole --------------------

struct FeedCase
{
    // Becomes part of the test's name, so it must be unique in the list and made of letters and
    // digits.
    const char* name;
    // Returns the web file's bytes and fills in the layout, from which the test takes the expected
    // names, contents and CRC.
    std::function<std::vector<UInt8>(WebFileLayout&)> make;
};

class WebStreamFeedTest : public testing::TestWithParam<FeedCase>
{
};

// Decodes the same file twice, once from a single call and once from 1000-byte pieces of another
// thread. The first result is checked against the layout, the second against the first.
TEST_P(WebStreamFeedTest, PiecesFromAnotherThreadEqualTheWholeAndPassZlibsCrc)
{
    WebFileLayout layout;
    const std::vector<UInt8> file = GetParam().make(layout);
    const UInt32 crc = ZlibCrc(layout);

    StreamRef whole(crc);
    whole->FeedData(file.data(), file.size(), true);
    ASSERT_TRUE(whole->WaitForDecodeThread());

    StreamRef pieces(crc);
    // Feeding runs beside the polling below, so pieces arrive while the main thread updates the
    // stream and the decode thread works.
    std::thread producer([&] { FeedInPieces(*pieces.stream, file, 1000); });
    const bool done = WaitUntil([&] { return pieces->IsDone(); });
    // Joined before the assertion: a failed ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the whole process.
    producer.join();
    ASSERT_TRUE(done);

    for (WebStream* stream : {whole.stream, pieces.stream})
    {
        EXPECT_TRUE(stream->IsDone());
        EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
        EXPECT_TRUE(stream->IsFinished());
        EXPECT_EQ(stream->GetError(), "");
    }
    const auto expected = Contents(*whole.stream);
    ASSERT_EQ(expected.size(), layout.files.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, layout.files[i].first);
        EXPECT_TRUE(expected[i].bytes == Bytes(layout.files[i].second)) << expected[i].name;
    }
    const std::vector<WebFileSource> fed = Contents(*pieces.stream);
    ASSERT_EQ(fed.size(), expected.size());
    for (size_t i = 0; i < fed.size(); ++i)
        EXPECT_TRUE(fed[i].name == expected[i].name && fed[i].bytes == expected[i].bytes) << fed[i].name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WebStreamFeedTest,
    testing::Values(FeedCase{"BuilderLzma", [](WebFileLayout& layout) { layout = ThreeFiles(true); return MakeWebFile(layout); }},
                    FeedCase{"Raw", [](WebFileLayout& layout) { layout = ThreeFiles(false); return MakeWebFile(layout); }},
                    FeedCase{"XzLzma",
                             [](WebFileLayout& layout) {
                                 // The files alone are filled in, as the expected result; the
                                 // bytes to decode come from the fixture and not from the writer,
                                 // so the layout's other settings have no effect here.
                                 for (const WebFileSource& file : webfile_test::XzFixtureFiles())
                                     layout.files.emplace_back(file.name,
                                                             std::string(file.bytes.begin(), file.bytes.end()));
                                 return ReadFixture("xz-default.web");
                             }}),
    [](const testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

// --- Readiness ---------------------------------------------------------------

// Three checkpoints, each a file's end; two must be complete before streaming.
WebFileLayout CheckpointedRaw()
{
    WebFileLayout layout = ThreeFiles(false);
    layout.checkpointFiles = {1, 2, 3}; // checkpoint i ends with file i's last byte
    // One less than the number of checkpoints, so a stream can be ready to stream while there is
    // still a level to come.
    layout.levelsBeforeStreaming = 2;
    return layout;
}

TEST(WebStream, WithoutCrcIsDoneOnceEnoughCheckpointsAreCompleteBeforeTheDownloadEnds)
{
    const WebFileLayout layout = CheckpointedRaw();
    const std::vector<UInt8> file = MakeWebFile(layout);
    const WebStreamHeader header = HeaderOf(file);
    // Counted from the start of the payload, so the header size is added below to get a position
    // in the file.
    const UInt32 secondEnd = header.checkpoints[1].payloadEnd;
    StreamRef stream(0);

    // Enough whole blocks for the first checkpoint only.
    const size_t firstPart = kBlock * 2;
    // These two checks tie the cut to the layout: two blocks must contain the first checkpoint's
    // end but not the second's. If sizes change, the test stops here instead of waiting for a
    // level that cannot come.
    ASSERT_LT(header.checkpoints[0].payloadEnd + HeaderOf(file).headerSize, firstPart);
    ASSERT_GT(secondEnd + HeaderOf(file).headerSize, firstPart);
    stream->FeedData(file.data(), firstPart, false);
    ASSERT_TRUE(WaitUntil([&] { return stream->GetLevelsReady() == 1; }));
    EXPECT_FALSE(stream->IsDone());
    EXPECT_FALSE(stream->IsReadyToStream());

    // Up to the block that completes the second checkpoint: done, not finished.
    const size_t secondPart = (secondEnd + HeaderOf(file).headerSize) / kBlock * kBlock + kBlock;
    // The cut is the block boundary after the checkpoint's end: with blocks of 100 bytes, an end
    // at 250 gives 300, and one at 300 gives 400. It must lie inside the file so that bytes remain
    // for the last feed.
    ASSERT_LT(secondPart, file.size());
    stream->FeedData(file.data() + firstPart, secondPart - firstPart, false);
    ASSERT_TRUE(WaitUntil([&] { return stream->GetLevelsReady() == 2; }));
    EXPECT_TRUE(stream->IsDone());
    EXPECT_FALSE(stream->IsFinished());
    // Still registered although done, because later updates have to report the third checkpoint.
    EXPECT_TRUE(stream->IsRegistered());

    stream->FeedData(file.data() + secondPart, file.size() - secondPart, true);
    ASSERT_TRUE(WaitUntil([&] { return stream->GetLevelsReady() == 3; }));
    EXPECT_TRUE(stream->WaitForDecodeThread());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->IsRegistered()); // finished, all checkpoints reported
}

TEST(WebStream, WithCrcIsDoneOnlyOnceFinished)
{
    const WebFileLayout layout = CheckpointedRaw();
    const std::vector<UInt8> file = MakeWebFile(layout);
    StreamRef stream(ZlibCrc(layout));
    // Rounded down to whole blocks, so all the fed bytes can be decoded while the end of the third
    // file is held back.
    const size_t part = file.size() / kBlock * kBlock;
    stream->FeedData(file.data(), part, false);
    ASSERT_TRUE(WaitUntil([&] { return stream->GetLevelsReady() == 2; }));
    EXPECT_TRUE(stream->IsReadyToStream());
    // Enough levels are there, but the CRC covers the files to their last byte and cannot be
    // compared yet.
    EXPECT_FALSE(stream->IsDone());
    stream->FeedData(file.data() + part, file.size() - part, true);
    ASSERT_TRUE(WaitUntil([&] { return stream->IsDone(); }));
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->HasFailed());
}

TEST(WebStream, ReadinessIsSetOnlyByAnUpdate)
{
    WebFileLayout layout = ThreeFiles(false);
    layout.checkpointFiles = {1};
    layout.levelsBeforeStreaming = 0;
    const std::vector<UInt8> file = MakeWebFile(layout);
    StreamRef stream(0);
    stream->FeedData(file.data(), file.size(), true);
    // Polls without WaitUntil, whose UpdateAll would set the very flag that has to be still unset
    // below. IsFinished comes from the decode thread and needs no update.
    for (int i = 0; i < 20000 && !stream->IsFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->IsDone());
    WebStream::UpdateAll();
    EXPECT_TRUE(stream->IsDone());
}

TEST(WebStream, WithoutCheckpointsIsReadyOnceFinished)
{
    WebFileLayout layout = ThreeFiles(true);
    const std::vector<UInt8> file = MakeWebFile(layout);
    ASSERT_TRUE(HeaderOf(file).checkpoints.empty());
    StreamRef stream(0);
    // All bytes are in, but the end is not signalled, so the last block cannot be told from one
    // that is still being filled.
    stream->FeedData(file.data(), file.size(), false);
    // Everything but the last, partly filled block is decoded; not done.
    ASSERT_GT(file.size(), kBlock);
    ASSERT_TRUE(WaitUntil([&] {
        return stream->GetFileStream() != nullptr && stream->GetOutstandingBlocks() == 1;
    }));
    // One more update after the wait, so that IsDone had its chance to be set before it is
    // checked.
    WebStream::UpdateAll();
    EXPECT_FALSE(stream->IsDone());
    EXPECT_FALSE(stream->IsFinished());
    // The end may come without bytes; it hands the partly filled block to the decode thread.
    stream->FeedData(nullptr, 0, true);
    ASSERT_TRUE(WaitUntil([&] { return stream->IsDone(); }));
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->HasFailed());
    EXPECT_FALSE(stream->IsRegistered());
    EXPECT_EQ(Contents(*stream.stream).size(), 3u);
}

TEST(WebStream, PiecesFillEachBlockBeforeTheDecodeThreadTakesIt)
{
    const WebFileLayout layout = ThreeFiles(false);
    const std::vector<UInt8> file = MakeWebFile(layout);
    StreamRef stream(0);
    // One full block and 500 bytes of the next. Fed in pieces of 1000, the last one cut short by
    // std::min.
    const size_t part = kBlock + 500;
    for (size_t at = 0; at < part; at += 1000)
        stream->FeedData(file.data() + at, std::min<size_t>(1000, part - at), false);
    // The processed size counts payload bytes, and the header takes up the start of the first
    // block.
    const UInt32 firstBlock = kBlock - HeaderOf(file).headerSize;
    ASSERT_TRUE(WaitUntil([&] {
        return stream->GetFileStream() != nullptr && stream->GetFileStream()->GetProcessedSize() == firstBlock;
    }));
    // The partly filled second block waits for more bytes or the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // The pause gives a decode thread that takes blocks too early the time to show it; the size
    // must not have moved.
    EXPECT_EQ(stream->GetFileStream()->GetProcessedSize(), firstBlock);
    // The one block out is the second, which the producer is still filling.
    EXPECT_EQ(stream->GetOutstandingBlocks(), 1);
    stream->FeedData(file.data() + part, file.size() - part, true);
    ASSERT_TRUE(stream->WaitForDecodeThread());
    EXPECT_EQ(stream->GetFileStream()->GetProcessedSize(), file.size() - HeaderOf(file).headerSize);
    EXPECT_EQ(stream->GetOutstandingBlocks(), 0);
}

// --- Errors ------------------------------------------------------------------

struct ErrorCase
{
    const char* name;
    // Called inside the test, so the web file is built when the case runs. The crc beside it is a
    // plain value, computed when the list of cases is made.
    std::function<std::vector<UInt8>()> make;
    UInt32 crc;
    std::string error; // a prefix of the stream's error text
};

class WebStreamErrorTest : public testing::TestWithParam<ErrorCase>
{
};

// Failure counts as done: whoever waits for IsDone must also ask HasFailed.
TEST_P(WebStreamErrorTest, FailsWithItsTextAndIsDone)
{
    const std::vector<UInt8> file = GetParam().make();
    LogCapture log;
    StreamRef stream(GetParam().crc);
    std::thread producer([&] { FeedInPieces(*stream.stream, file, 1000); });
    // The producer gets to its end without an update from the main thread, so feeding a stream
    // that fails must not depend on one.
    producer.join();
    ASSERT_TRUE(stream->WaitForDecodeThread());
    EXPECT_TRUE(stream->HasFailed());
    EXPECT_TRUE(stream->IsDone());
    // Compares as many characters as the case gives, since some texts go on with values, such as
    // the two CRCs. A shorter error text fails the comparison.
    EXPECT_EQ(stream->GetError().substr(0, GetParam().error.size()), GetParam().error) << stream->GetError();
    EXPECT_EQ(stream->GetOutstandingBlocks(), 0);
}

// Works on its own copy; drop must not exceed the file's size, or the subtraction would wrap
// around.
std::vector<UInt8> Truncated(std::vector<UInt8> file, size_t drop)
{
    file.resize(file.size() - drop);
    return file;
}

// Sizes and header stay valid, so for a raw file the CRC check alone can notice the change.
std::vector<UInt8> WithSecondFileBitFlipped(bool compressed)
{
    WebFileLayout layout = ThreeFiles(compressed);
    std::vector<UInt8> file = MakeWebFile(layout);
    // The raw payload holds the files as they are: change one byte of a file.
    const size_t at = file.size() - 10;
    // XOR with 1 changes the byte whatever its value: 'a' (0x61) becomes 0x60.
    file[at] ^= 1;
    return file;
}

std::vector<UInt8> HeaderLargerThanABlock()
{
    // Valid, but longer than the first block.
    WebFileLayout layout = ThreeFiles(false);
    // The padding alone fills a block, so the header cannot end within the first one, and the
    // stream gives its header error although the file is well formed.
    layout.headerPadding = kBlock;
    return MakeWebFile(layout);
}

std::vector<UInt8> RawVersion1()
{
    WebFileLayout layout = ThreeFiles(false);
    layout.formatVersion = 1;
    return MakeWebFile(layout);
}

std::vector<UInt8> NotAWebFile()
{
    std::vector<UInt8> bytes = Bytes(Letters(200000, 4));
    // Copies nine bytes, the eight characters and the closing zero, so the start reads as a
    // complete but wrong signature string. The letters behind it leave at least one whole block to
    // feed.
    std::memcpy(bytes.data(), "VelmoXYZ", 9);
    return bytes;
}

// Cases that fail before the CRC matters pass 0 for it. The two mismatch cases come from opposite
// sides: one changes the data under a correct CRC, the other keeps the data and flips a bit of the
// expected CRC.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebStreamErrorTest,
    testing::Values(
        ErrorCase{"HeaderBeyondTheFirstBlock", HeaderLargerThanABlock, 0, "Invalid Velmo Web File (Can't parse header)."},
        ErrorCase{"WrongSignature", NotAWebFile, 0, "Invalid Velmo Web File (Can't parse header)."},
        ErrorCase{"NothingFed", [] { return std::vector<UInt8>(); }, 0, "Bad file length."},
        ErrorCase{"RawTruncated", [] { return Truncated(MakeWebFile(ThreeFiles(false)), 1); }, 0, "Bad file length."},
        ErrorCase{"LzmaTruncated", [] { return Truncated(MakeWebFile(ThreeFiles(true)), 20); }, 0, "Bad file length."},
        ErrorCase{"RawFormatVersion1", RawVersion1, 0, "Invalid Velmo Web File (Bad payload size"},
        ErrorCase{"RawCrcMismatch", [] { return WithSecondFileBitFlipped(false); }, ZlibCrc(ThreeFiles(false)),
                  "CRC Mismatch. Provided "},
        ErrorCase{"LzmaWrongCrc", [] { return MakeWebFile(ThreeFiles(true)); }, ZlibCrc(ThreeFiles(true)) ^ 1,
                  "CRC Mismatch. Provided "}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(WebStream, CrcMismatchNamesTheExpectedValueThenTheComputedOne)
{
    const WebFileLayout layout = ThreeFiles(true);
    const std::vector<UInt8> file = MakeWebFile(layout);
    const UInt32 actual = ZlibCrc(layout);
    // Flipping one bit makes sure that the expected value differs from the real one, and makes the
    // two distinguishable in the text: a real value of ab would be expected as bb.
    StreamRef stream(actual ^ 0x10);
    stream->FeedData(file.data(), file.size(), true);
    ASSERT_TRUE(stream->WaitForDecodeThread());
    char expected[200];
    // Both values appear as lower-case hex without leading zeros, the expected one first.
    snprintf(expected, sizeof(expected),
             "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", actual ^ 0x10,
             actual);
    EXPECT_EQ(stream->GetError(), expected);
}

TEST(WebStream, AFailedStreamDropsFurtherBytesWithoutBlockingTheProducer)
{
    const std::vector<UInt8> garbage = NotAWebFile();
    StreamRef stream(0);
    // Exactly one full block, so the decode thread takes it and fails on the signature without
    // waiting for the end.
    stream->FeedData(garbage.data(), kBlock, false);
    ASSERT_TRUE(WaitUntil([&] { return stream->HasFailed(); }));
    // Far more than the stream may hold: every block is refused at once.
    const std::vector<UInt8> more(kBlock * 20, 0);
    stream->FeedData(more.data(), more.size(), true);
    EXPECT_EQ(stream->GetOutstandingBlocks(), 0);
    EXPECT_TRUE(stream->WaitForDecodeThread());
}

// --- Join rules ----------------------------------------------------------------

TEST(WebStream, JoinsOnlyAfterTheLastBytes)
{
    const std::vector<UInt8> file = MakeWebFile(ThreeFiles(true));
    StreamRef stream(0);
    stream->FeedData(file.data(), file.size(), false);
    {
        // Captures in a scope of its own, so the count covers just the refused join.
        LogCapture log;
        // The decode thread is still waiting for bytes, so joining now could never return. The
        // call logs an error and leaves the stream usable, which the rest of the test relies on.
        EXPECT_FALSE(stream->WaitForDecodeThread());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    }
    EXPECT_FALSE(stream->IsFinished());
    stream->FeedData(nullptr, 0, true);
    EXPECT_TRUE(stream->WaitForDecodeThread());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_TRUE(stream->IsDone()); // the join's Update reported the result
    EXPECT_FALSE(stream->HasFailed());
}

TEST(WebStream, BytesAfterTheLastAreDroppedWithAnError)
{
    const std::vector<UInt8> file = MakeWebFile(ThreeFiles(false));
    StreamRef stream(0);
    stream->FeedData(file.data(), file.size(), true);
    LogCapture log;
    // The end was already signalled, so these ten bytes are refused with a single log entry. The
    // stream itself must still finish well.
    stream->FeedData(file.data(), 10, false);
    EXPECT_EQ(log.Entries().size(), 1u);
    ASSERT_TRUE(stream->WaitForDecodeThread());
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
}

// --- Reference counting and registry ----------------------------------------

TEST(WebStream, RegistryHoldsEveryLiveStreamUntilReportedOrDestroyed)
{
    // Compared with this value instead of 0, as the registry is shared by the whole process.
    const int before = WebStream::GetRegisteredCount();
    WebStream* stream = new WebStream("", 0, 0);
    EXPECT_EQ(stream->GetReferenceCount(), 0);
    // The constructor registers the stream, before anyone holds a reference.
    EXPECT_TRUE(stream->IsRegistered());
    EXPECT_EQ(WebStream::GetRegisteredCount(), before + 1);
    stream->Retain();
    stream->Retain();
    EXPECT_EQ(stream->GetReferenceCount(), 2);
    stream->Release();
    EXPECT_EQ(stream->GetReferenceCount(), 1);
    EXPECT_EQ(WebStream::GetRegisteredCount(), before + 1);
    {
        StreamRef other(0);
        EXPECT_EQ(WebStream::GetRegisteredCount(), before + 2);
    }
    EXPECT_EQ(WebStream::GetRegisteredCount(), before + 1);
    stream->Release(); // the last reference destroys and unregisters it
    EXPECT_EQ(WebStream::GetRegisteredCount(), before);
}

TEST(WebStream, UpdateAllReportsEveryRegisteredStream)
{
    WebFileLayout layout = ThreeFiles(false);
    layout.checkpointFiles = {3};
    layout.levelsBeforeStreaming = 1;
    const std::vector<UInt8> file = MakeWebFile(layout);
    StreamRef a(0), b(0), c(0);
    for (WebStream* stream : {a.stream, b.stream, c.stream})
    {
        stream->FeedData(file.data(), file.size(), true);
        while (!stream->IsFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Finished but not reported: nothing has run an update so far, so one UpdateAll has to
        // serve all three.
        EXPECT_FALSE(stream->IsDone());
    }
    WebStream::UpdateAll();
    for (WebStream* stream : {a.stream, b.stream, c.stream})
    {
        EXPECT_TRUE(stream->IsDone());
        // A finished stream with its single checkpoint reported has nothing left to tell, and the
        // update takes it out of the registry while references remain.
        EXPECT_FALSE(stream->IsRegistered());
    }
}

TEST(WebStream, ReleasingWhileDataIsQueuedReturnsEveryBlock)
{
    WebFileLayout layout;
    // 2 MiB of letters, about a third of that when compressed. The check below makes sure this
    // still uses more blocks than the pool keeps; with fewer, a full pool at the end would prove
    // nothing.
    layout.files = {{"big", Letters(2 << 20, 5)}};
    const std::vector<UInt8> file = MakeWebFile(layout);
    ASSERT_GT(file.size(), kBlock * WebStream::kMaxFreePoolBlocks + kBlock / 2); // ends in a partly filled block
    const int before = WebStream::GetRegisteredCount();
    WebStream* stream = new WebStream("", 0, 0);
    stream->Retain();
    // The end is left out on purpose, so the last block is still with the producer when the stream
    // is released.
    stream->FeedData(file.data(), file.size(), false);
    EXPECT_LE(stream->GetOutstandingBlocks(), WebStream::kMaxOutstandingBlocks - 1);
    stream->Release(); // joins once the full blocks are decoded; the last one goes back unread
    EXPECT_EQ(WebStream::GetRegisteredCount(), before);
    // Every block came back: the pool holds as many as it keeps.
    EXPECT_EQ(WebStream::GetFreePoolBlockCount(), WebStream::kMaxFreePoolBlocks);
}

TEST(WebStream, AProducerFarAheadNeverHoldsMoreThanNineBlocks)
{
    WebFileLayout layout;
    std::string noise(2 << 20, '\0');
    UInt32 state = 9;
    // Advances the generator and takes its top eight bits, so all 256 byte values occur and the
    // compressed file stays about as large as the input.
    for (char& c : noise)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24); // incompressible
    layout.files = {{"big", noise}};
    layout.lzmaLevel = 0;
    const std::vector<UInt8> file = MakeWebFile(layout);
    StreamRef stream(ZlibCrc(layout));
    int most = 0;
    // Steps of half a block sample the count while blocks are being filled as well as when they
    // are full.
    for (size_t at = 0; at < file.size(); at += kBlock / 2)
    {
        const size_t n = std::min(kBlock / 2, file.size() - at);
        stream->FeedData(file.data() + at, n, at + n == file.size());
        // Read on the producer's side right after each feed, when the count is likely to be
        // highest.
        most = std::max(most, stream->GetOutstandingBlocks());
    }
    EXPECT_LE(most, WebStream::kMaxOutstandingBlocks - 1);
    ASSERT_TRUE(stream->WaitForDecodeThread());
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    EXPECT_EQ(stream->GetOutstandingBlocks(), 0);
}
TEST(WebStream, ShutdownStopsEveryRegisteredStreamWithoutFinishingIt)
{
    // The runtime clean-up runs once per process: in a child started afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child feeds two full blocks and ten bytes without an end, so its decode thread is left
    // waiting when the clean-up runs. It then needs both exit code 0 and the word "stopped" on
    // stderr to pass. _Exit leaves without destructors or exit handlers, so nothing touches the
    // retained stream or repeats the clean-up.
    EXPECT_EXIT(
        {
            const std::vector<UInt8> file = MakeWebFile(ThreeFiles(false));
            WebStream* stream = new WebStream("", 0, 0);
            stream->Retain();
            stream->FeedData(file.data(), kBlock * 2 + 10, false);
            RuntimeCleanup();
            const bool stopped = WebStream::GetRegisteredCount() == 0 && !stream->IsFinished() &&
                                 !stream->HasFailed() && WebStream::GetFreePoolBlockCount() == 0;
            std::fprintf(stderr, stopped ? "stopped\n" : "still running\n");
            std::_Exit(stopped ? 0 : 1);
        },
        testing::ExitedWithCode(0), "stopped");
}

// --- Cached downloads ------------------------------------------------------

class WebStreamCacheTest : public DownloadCacheTesting::CacheLibraryTest
{
};

TEST_F(WebStreamCacheTest, ACachedDownloadCommitsItsEntryAndIsReadyOnceFinished)
{
    // Both payload kinds run in the same cache, each under its own URL and so with its own entry.
    for (bool compressed : {true, false})
    {
        const std::string url = std::string("http://example.com/") + (compressed ? "lzma" : "raw") + ".web";
        const WebFileLayout layout = ThreeFiles(compressed);
        const std::vector<UInt8> file = MakeWebFile(layout);
        StreamRef stream(ZlibCrc(layout), url);
        EXPECT_TRUE(stream->IsCached());
        std::thread producer([&] { FeedInPieces(*stream.stream, file, 1000); });
        const bool done = WaitUntil([&] { return stream->IsDone(); });
        producer.join();
        ASSERT_TRUE(done);
        EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
        EXPECT_TRUE(stream->IsFinished());
        EXPECT_TRUE(stream->IsCached());
        EXPECT_EQ(stream->GetFileStream()->GetType(),
                  compressed ? kFileStreamCompressedDiskCache : kFileStreamUncompressedDiskCache);
        // The entries have no blocks: their files are read from the entry.
        const std::vector<WebFileSource> entries = [&] {
            // Names are collected under the lock, which the lambda gives back on return, before
            // the slower reads from disk.
            std::vector<WebFileSource> names;
            MutexLock lock(stream->GetFileStream()->GetMutex());
            for (const FileStreamEntry& entry : stream->GetFileStream()->GetEntries())
            {
                // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
                // with a result does not allow.
                EXPECT_EQ(entry.blocks, nullptr);
                names.push_back({entry.name, {}});
            }
            return names;
        }();
        ASSERT_EQ(entries.size(), layout.files.size());
        for (const auto& expected : layout.files)
            EXPECT_TRUE(DownloadCacheTesting::ReadWholeFile(EntryFolder(url) + "/" + expected.first) == expected.second)
                << expected.first;
    }
}

TEST_F(WebStreamCacheTest, ACachedDownloadTheCacheCannotTakeContinuesInMemory)
{
    ScannedCache().SetMaximumBytes(1000); // no entry to evict: no room
    const WebFileLayout layout = ThreeFiles(true);
    const std::vector<UInt8> file = MakeWebFile(layout);
    StreamRef stream(ZlibCrc(layout), "http://example.com/full.web");
    stream->FeedData(file.data(), file.size(), true);
    ASSERT_TRUE(stream->WaitForDecodeThread());
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    EXPECT_EQ(stream->GetError(), "");
    // A refusal by the cache is not a failure: the stream gives up caching, and its type below is
    // the memory one, with the files readable from its blocks.
    EXPECT_FALSE(stream->IsCached());
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(stream->GetFileStream()->GetType(), kFileStreamCompressedMemory);
    EXPECT_EQ(Contents(*stream.stream).size(), layout.files.size());
    EXPECT_TRUE(DownloadCacheTesting::FolderNames(Shared()).count(GetCacheEntryName("http://example.com/full.web", 0)) == 0);
}

TEST_F(WebStreamCacheTest, ANameTooLongForAFileKeepsTheDownloadInMemory)
{
    // The named file starts past the first block: the cache must refuse the
    // name with the directory, not fail writing the file later.
    for (size_t length : {size_t(255), size_t(300)})
    {
        // Adds the length to failure messages, as both rounds run through the same lines.
        SCOPED_TRACE(length);
        const std::string url = "http://example.com/long" + std::to_string(length) + ".web";
        WebFileLayout layout = ThreeFiles(false);
        layout.files.back().first = std::string(length, 'n');
        const std::vector<UInt8> file = MakeWebFile(layout);
        StreamRef stream(ZlibCrc(layout), url);
        stream->FeedData(file.data(), file.size(), true);
        ASSERT_TRUE(stream->WaitForDecodeThread());
        EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
        EXPECT_TRUE(stream->IsDone());
        const bool cached = length <= 255;
        EXPECT_EQ(stream->IsCached(), cached);
        if (cached)
        {
            EXPECT_TRUE(DownloadCacheTesting::ReadWholeFile(EntryFolder(url) + "/" + layout.files.back().first) ==
                        layout.files.back().second);
        }
        else
        {
            EXPECT_EQ(Contents(*stream.stream).size(), layout.files.size());
        }
        // The entry's folder exists exactly when the stream stayed cached; a refused name must not
        // leave one behind.
        EXPECT_EQ(DownloadCacheTesting::FolderNames(Shared()).count(GetCacheEntryName(url.c_str(), 0)), cached ? 1u : 0u);
    }
}

TEST_F(WebStreamCacheTest, ACachedDownloadReleasedBeforeItsEndLeavesNoEntryAndNoWorkFolder)
{
    const WebFileLayout layout = ThreeFiles(false);
    const std::vector<UInt8> file = MakeWebFile(layout);
    {
        // The inner scope releases the stream before the folders are looked at.
        StreamRef stream(0, "http://example.com/half.web");
        stream->FeedData(file.data(), file.size() / 2, false);
        // Waits for the file stream, so the release meets a download that is already under way and
        // not one that has yet to begin.
        ASSERT_TRUE(WaitUntil([&] { return stream->GetFileStream() != nullptr; }));
    }
    EXPECT_TRUE(DownloadCacheTesting::FolderNames(Temp()).empty());
    EXPECT_TRUE(DownloadCacheTesting::FolderNames(Shared()).count(GetCacheEntryName("http://example.com/half.web", 0)) == 0);
}
} // namespace webstream_tests
