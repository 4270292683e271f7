/*
 * Checks which inputs WriteWebFile accepts, and where its stream header says each checkpoint ends.
 * One test runs a table of files and options and compares the result and the error text; the other
 * parses the written bytes back with the player's header parser. Both write uncompressed, so
 * payload offsets can be worked out from name lengths and file sizes.
 */
#include <gtest/gtest.h>
#include "Runtime/Player/Web/WebFile.h"
#include "Tools/ContentBuilder/WebFileWriter.h"

namespace webfile_writer_tests
{
WebFileSource File(const std::string& name, size_t size)
{
    return WebFileSource{name, std::vector<UInt8>(size, 0x42)};
}

TEST(WebFileWriter, RefusesWhatThePlayerCouldNotRead)
{
    struct Case
    {
        const char* label;
        std::vector<WebFileSource> files;
        std::vector<UInt32> checkpoints;
        SInt32 before;
        bool ok;
    };
    std::vector<WebFileSource> many;
    // The names take 102290 bytes in all; with 9 more per entry and 4 for the directory it comes
    // to 112194, over the limit.
    for (int i = 0; i < 1100; ++i)
        many.push_back(File(std::string(90, 'n') + std::to_string(i), 0)); // a directory past 102400 bytes
    // The explicit length 3 keeps the NUL, which would otherwise end the name at "a".
    const Case cases[] = {
        {"plain", {File("a", 3), File("b", 0)}, {}, -1, true},
        {"no files", {}, {}, -1, true},
        {"NUL in a name", {File(std::string("a\0b", 3), 1)}, {}, -1, false},
        {"directory past the first block", many, {}, -1, false},
        {"checkpoint past the files", {File("a", 3)}, {2}, -1, false},
        {"more needed than there are", {File("a", 3)}, {1}, 2, false},
    };
    for (const Case& c : cases)
    {
        WebFileWriteOptions options;
        options.compressed = false;
        options.checkpointFileCounts = c.checkpoints;
        options.levelsBeforeStreaming = c.before;
        std::vector<UInt8> out;
        EngineString error;
        EXPECT_EQ(WriteWebFile(c.files, options, out, &error), c.ok) << c.label;
        EXPECT_EQ(error.empty(), c.ok) << c.label << ": " << error;
    }
}

TEST(WebFileWriter, CheckpointsEndWithTheirLastFile)
{
    WebFileWriteOptions options;
    options.compressed = false;
    options.checkpointFileCounts = {0, 1, 2};
    options.levelsBeforeStreaming = 1;
    std::vector<UInt8> out;
    ASSERT_TRUE(WriteWebFile({File("a", 300), File("bb", 5000)}, options, out));
    WebStreamHeader header;
    ASSERT_EQ(ParseWebStreamHeader(header, out.data(), out.data() + out.size()), WebHeaderParseResult::Complete);
    // Ends count from the end of the header: the directory takes 25 bytes, so the checkpoints fall
    // at 25, 325 and 5325.
    const UInt32 directory = 4 + (1 + 9) + (2 + 9);
    ASSERT_EQ(header.checkpoints.size(), 3u);
    EXPECT_EQ(header.checkpoints[0].payloadEnd, directory);
    EXPECT_EQ(header.checkpoints[1].payloadEnd, directory + 300);
    EXPECT_EQ(header.checkpoints[2].payloadEnd, directory + 5300);
    EXPECT_EQ(header.levelsBeforeStreaming, 1u);
    EXPECT_EQ(header.completeFileSize, out.size());
    EXPECT_EQ(header.completeFileSize - header.headerSize, directory + 5300);
}
} // namespace webfile_writer_tests
