/*
 * Builds serialized files byte by byte in memory and checks what SerializedAssetFile makes of
 * them, from the header through the metadata and object table to the objects themselves. A
 * TestFile describes the file, Metadata and Build turn it into bytes, and MemorySource with Open
 * hands those bytes to the loader, where a null result means the file was refused. The bad headers
 * tried here are refused without a log entry, while bad metadata also logs a corrupt-file message,
 * so tests start a LogCapture before the step they check. The later tests register a small object
 * class, read instances of it through a fixture and release them in its TearDown.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Serialize/SerializedAssetFile.h"

namespace
{
// Builds serialized files as bytes, laid out as the format defines them.
struct TestObject
{
    // Entries go into the table in the order given, so a valid file needs strictly ascending
    // identifiers.
    SInt32 localIdentifier;
    UInt32 byteStart; // relative to the data offset (version 9) or the file start
    UInt32 byteSize;
    SInt32 typeID;
    UInt16 classID;
    // This field and the next have defaults and stand last, so a five-value brace list describes a
    // live object with a 32-bit identifier.
    UInt16 destroyed = 0;
    UInt32 highWord = 0; // upper half of a 64-bit identifier
};

// How much of this reaches the file depends on the version: assetPath from version 6, guid and
// type from version 5, path in every version.
struct TestExternal
{
    std::string assetPath;
    UInt32 guid[4];
    SInt32 type;
    std::string path;
};

// Appends integers in one fixed byte order, whatever the byte order of the machine running the
// tests. The vector's length doubles as the current file offset, which Build relies on when it
// pads.
class Bytes
{
public:
    explicit Bytes(bool bigEndian) : m_BigEndian(bigEndian) {}
    void U32(UInt32 v)
    {
        // For 0x0A0B0C0D the big-endian shifts are 24, 16, 8, 0 and give 0A 0B 0C 0D; the
        // little-endian shifts run the other way and give 0D 0C 0B 0A.
        for (int i = 0; i < 4; ++i)
            m_Data.push_back(static_cast<UInt8>(m_BigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
    void U16(UInt16 v)
    {
        // The cast keeps the low 8 bits, so 1012 (0x03F4) is written as 03 F4 in big-endian order
        // and F4 03 in little-endian order.
        m_Data.push_back(static_cast<UInt8>(m_BigEndian ? v >> 8 : v));
        m_Data.push_back(static_cast<UInt8>(m_BigEndian ? v : v >> 8));
    }
    // Strings carry no length and no padding, just a closing zero, so whatever follows may start
    // at an unaligned offset.
    void Str(const std::string& s)
    {
        m_Data.insert(m_Data.end(), s.begin(), s.end());
        m_Data.push_back(0);
    }
    // Returned by reference so that callers can append raw bytes and pad with resize.
    std::vector<UInt8>& Data() { return m_Data; }

private:
    bool m_BigEndian;
    std::vector<UInt8> m_Data;
};

// The defaults describe a small valid version 9 file without objects. A test changes just the
// fields it is about, so a refusal can be traced to that change.
struct TestFile
{
    UInt32 version = 9;
    bool bigEndian = false;
    std::string engineVersion = "4.5.4p2";
    SInt32 targetPlatform = 9;
    UInt32 typeTreeFlag = 0;
    // Meant for version 7 and later, where the metadata has the flag that announces 64-bit
    // identifiers to the reader.
    bool wideIdentifiers = false;
    std::vector<TestObject> objects;
    std::vector<TestExternal> externals;
    std::string userString = "user";
    std::vector<UInt8> data; // the object data

    // Header words as built unless overridden.
    SInt64 metadataSizeOverride = -1;
    // Added to the header word alone. The bytes stay where they are, so the header then disagrees
    // with the real layout.
    SInt64 dataOffsetDelta = 0;
    SInt32 endiannessOverride = -1;
    // Held in 64 bits so that -1 can mean "not set" while 0x80000000 or 0xFFFFFFFF still count as
    // values to write.
    SInt64 objectCountOverride = -1;

    // Writes the metadata in the order the reader expects, leaving out fields that the chosen
    // version lacks. It is separate from Build so that a test can feed the metadata reader
    // directly, without a header.
    std::vector<UInt8> Metadata() const
    {
        // The metadata follows the file's own byte order, unlike the header, which Build writes
        // big-endian in both cases.
        Bytes m(bigEndian);
        if (version >= 7)
            m.Str(engineVersion);
        if (version >= 8)
            m.U32(static_cast<UInt32>(targetPlatform));
        m.U32(typeTreeFlag);
        if (version >= 7)
            m.U32(wideIdentifiers ? 1 : 0);
        // The override changes the count but not the entries that follow, which is how a table
        // that claims more than it holds is made.
        m.U32(objectCountOverride >= 0 ? static_cast<UInt32>(objectCountOverride) : static_cast<UInt32>(objects.size()));
        for (const TestObject& o : objects)
        {
            // U32 orders the bytes within one word only, so the order of the two words is chosen
            // here. High word 0x12345678 with identifier 2 gives 12 34 56 78 00 00 00 02 in
            // big-endian order and 02 00 00 00 78 56 34 12 in little-endian order.
            if (wideIdentifiers && bigEndian)
            {
                m.U32(o.highWord);
                m.U32(static_cast<UInt32>(o.localIdentifier));
            }
            else
            {
                m.U32(static_cast<UInt32>(o.localIdentifier));
                if (wideIdentifiers)
                    m.U32(o.highWord);
            }
            // From here an entry is the same for both identifier widths: 16 more bytes, so 20 in
            // total with a 32-bit identifier and 24 with a 64-bit one.
            m.U32(o.byteStart);
            m.U32(o.byteSize);
            m.U32(static_cast<UInt32>(o.typeID));
            m.U16(o.classID);
            m.U16(o.destroyed);
        }
        m.U32(static_cast<UInt32>(externals.size()));
        for (const TestExternal& e : externals)
        {
            if (version >= 6)
                m.Str(e.assetPath);
            if (version >= 5)
            {
                for (UInt32 g : e.guid)
                    m.U32(g);
                m.U32(static_cast<UInt32>(e.type));
            }
            m.Str(e.path);
        }
        if (version >= 5)
            m.Str(userString);
        return m.Data();
    }

    // Puts header, metadata and object data together. From version 9 on the metadata follows the
    // header and the data comes last; before that the data comes first and the metadata closes the
    // file.
    std::vector<UInt8> Build() const
    {
        std::vector<UInt8> metadata = Metadata();
        Bytes file(true); // the header is big-endian
        if (version >= 9)
        {
            UInt32 metadataSize = static_cast<UInt32>(metadata.size());
            // Rounds the end of the metadata up to a multiple of 16. The default file has 33 bytes
            // of metadata, so 20 + 33 = 53 becomes 64; with the three objects of FileWithObjects
            // it is 20 + 93 = 113, which becomes 128.
            UInt32 dataOffset = (20 + metadataSize + 15) / 16 * 16;
            // Uses the real offset, before dataOffsetDelta, so the size in the header matches the
            // bytes produced.
            UInt32 fileSize = dataOffset + static_cast<UInt32>(data.size());
            file.U32(metadataSizeOverride >= 0 ? static_cast<UInt32>(metadataSizeOverride) : metadataSize);
            file.U32(fileSize);
            file.U32(version);
            file.U32(static_cast<UInt32>(dataOffset + dataOffsetDelta));
            file.Data().push_back(static_cast<UInt8>(endiannessOverride >= 0 ? endiannessOverride : (bigEndian ? 1 : 0)));
            // The four words and the endianness byte fill 17 bytes; three zeros complete the
            // 20-byte header.
            file.Data().resize(20, 0);
            file.Data().insert(file.Data().end(), metadata.begin(), metadata.end());
            file.Data().resize(dataOffset, 0);
            file.Data().insert(file.Data().end(), data.begin(), data.end());
        }
        else
        {
            // Object data from the file start (after the header words), the
            // endianness byte and the metadata at the end.
            UInt32 metadataSize = static_cast<UInt32>(metadata.size()) + 1;
            // The metadata size here counts the endianness byte as well, so file size minus
            // metadata size is the offset of that byte and the end of the object data.
            UInt32 fileSize = 20 + static_cast<UInt32>(data.size()) + metadataSize;
            file.U32(metadataSizeOverride >= 0 ? static_cast<UInt32>(metadataSizeOverride) : metadataSize);
            file.U32(fileSize);
            file.U32(version);
            file.U32(0xDEADBEEF); // not used before version 9
            // Fills bytes 16 to 19. A reader that looked for the endianness at byte 16, as in
            // version 9, would find 0xEE, which is neither 0 nor 1.
            file.Data().resize(20, 0xEE);
            file.Data().insert(file.Data().end(), data.begin(), data.end());
            file.Data().push_back(static_cast<UInt8>(endiannessOverride >= 0 ? endiannessOverride : (bigEndian ? 1 : 0)));
            file.Data().insert(file.Data().end(), metadata.begin(), metadata.end());
        }
        return file.Data();
    }
};

// A file in one memory block (serialized files in memory use 102400-byte blocks).
struct MemorySource
{
    // The block list points into data, so data must not be reallocated after construction, and a
    // copy of this struct would still point at the original's bytes.
    explicit MemorySource(std::vector<UInt8> bytes) : data(std::move(bytes))
    {
        // An empty vector may return a null data pointer. Reserving one byte gives the block real
        // storage while the size stays 0.
        if (data.empty())
            data.reserve(1);
        blocks.push_back(data.data());
    }
    std::vector<UInt8> data;
    std::vector<void*> blocks;
};

// Opens the source under a fixed name and returns null when the loader refuses it. Note the order:
// this helper takes the load flags before the source offset, OpenMemory takes them after it.
std::unique_ptr<SerializedAssetFile> Open(MemorySource& source, UInt32 loadFlags = 0, UInt32 sourceOffset = 0)
{
    std::unique_ptr<SerializedAssetFile> file(new SerializedAssetFile());
    if (!file->OpenMemory("test.assets", source.blocks.data(), static_cast<UInt32>(source.data.size()), sourceOffset,
                          loadFlags))
        return nullptr;
    return file;
}

// Open passes the name "test.assets", yet the message for a memory file says 'none'; a file on
// disk is named by its path instead.
const char* const kCorrupt = "Failed to read file 'none' because it is corrupted.";

// Three objects that fill the 64 data bytes exactly: 0 to 16, 16 to 32 and 32 to 64. Identifiers 3
// and 4 are left free for lookups that must fail, and class 1012 is there because the loader
// renumbers it.
TestFile FileWithObjects()
{
    TestFile f;
    f.data.resize(64, 0xAB);
    f.objects = {{1, 0, 16, 1, 1}, {2, 16, 16, 4, 4}, {5, 32, 32, 1012, 1012}};
    return f;
}
}

TEST(SerializedFileHeader, ValidFileOpens)
{
    LogCapture log;
    TestFile f = FileWithObjects();
    // The second reference has an empty asset path and a zero GUID, so its record starts with a
    // lone terminator and the reader must still find the path behind it.
    f.externals = {{"Assets/a", {1, 2, 3, 4}, 3, "library/one"}, {"", {0, 0, 0, 0}, 0, "two.assets"}};
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(file->GetTargetPlatform(), 9);
    EXPECT_FALSE(file->IsBigEndian());
    EXPECT_TRUE(file->IsMemoryFile());
    // Open passed no flags, so the 0x100 is added by opening the file.
    EXPECT_EQ(file->GetLoadFlags(), 0x100u);
    EXPECT_EQ(file->GetHighestLocalID(), 5);
    ASSERT_EQ(file->GetObjectTable().size(), 3u);
    // The data is the last 64 bytes of the file. Entries are stored relative to it but the loaded
    // table holds offsets from the file start: the offset is 192 here, so object 2 moves from 16
    // to 208.
    UInt32 dataOffset = static_cast<UInt32>(source.data.size() - 64);
    EXPECT_EQ(file->FindEntry(2)->byteStart, dataOffset + 16);
    EXPECT_EQ(file->FindEntry(2)->byteSize, 16u);
    EXPECT_EQ(file->GetClassID(2), 4);
    // 1012 reads as 1011, in the class ID and the type ID.
    EXPECT_EQ(file->GetClassID(5), 1011);
    EXPECT_EQ(file->FindEntry(5)->typeID, 1011);
    EXPECT_TRUE(file->IsAvailable(1));
    EXPECT_FALSE(file->IsAvailable(3));

    ASSERT_EQ(file->GetExternalReferenceCount(), 2);
    const ExternalReference& first = file->GetExternalReference(0);
    EXPECT_EQ(first.path, "library/one");
    EXPECT_EQ(first.type, 3);
    EXPECT_EQ(first.guid[0], 1u);
    EXPECT_EQ(first.guid[3], 4u);
    EXPECT_EQ(file->GetExternalReference(1).path, "two.assets");
}

// Each case breaks one header value, and refusal must leave the log empty. Pushing a case copies
// the TestFile, so f can be altered again for the next one.
TEST(SerializedFileHeader, BadHeadersFailSilently)
{
    struct Case
    {
        const char* name;
        TestFile file;
    };
    std::vector<Case> cases;
    {
        TestFile f;
        f.version = 1;
        cases.push_back({"version 1", f});
        // Build gives version 10 the version 9 layout, so the version number is the only thing
        // wrong with this file.
        f.version = 10;
        cases.push_back({"version 10", f});
    }
    {
        TestFile f;
        f.metadataSizeOverride = 0xFFFFFFFF;
        cases.push_back({"metadata size -1", f});
        // Added to the 20-byte header in 32 bits this wraps to 4, which would look like a valid
        // end, so the bound has to be checked without overflow.
        f.metadataSizeOverride = 0xFFFFFFF0; // would reach past the file
        cases.push_back({"metadata past the file", f});
    }
    {
        TestFile f;
        f.endiannessOverride = 2;
        cases.push_back({"endianness 2", f});
        // The same wrong value now sits in another place: at the start of the trailing metadata
        // instead of byte 16.
        f.version = 8;
        cases.push_back({"endianness 2, version 8", f});
    }
    {
        TestFile f;
        f.version = 8;
        // The size includes the endianness byte, so before version 9 even an otherwise empty block
        // has size 1.
        f.metadataSizeOverride = 0;
        cases.push_back({"version 8, metadata size 0", f});
        // The start of the metadata is found by going back from the file end, and this size would
        // lead to before the file start.
        f.metadataSizeOverride = 100000;
        cases.push_back({"version 8, metadata larger than the file", f});
    }
    {
        TestFile f;
        f.dataOffsetDelta = 1; // data offset = file size + 1
        cases.push_back({"data offset past the file", f});
    }
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        MemorySource source(c.file.Build());
        EXPECT_EQ(Open(source), nullptr);
        EXPECT_EQ(log.Count(), 0u);
    }

    LogCapture log;
    std::vector<UInt8> bytes = TestFile().Build();
    // One byte less than the 20-byte header.
    bytes.resize(19);
    MemorySource source(bytes);
    EXPECT_EQ(Open(source), nullptr);
    MemorySource empty(std::vector<UInt8>{});
    EXPECT_EQ(Open(empty), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// Drops the last byte of a 64-byte file. The header still says 64 but the source has 63, so the
// file must be refused even though the missing byte is mere padding.
TEST(SerializedFileHeader, FileSizeMustFitTheSource)
{
    LogCapture log;
    MemorySource whole(TestFile().Build());
    std::vector<UInt8> cut = whole.data;
    cut.pop_back();
    MemorySource shortSource(cut);
    EXPECT_NE(Open(whole), nullptr);
    EXPECT_EQ(Open(shortSource), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// The boundary next to the "data offset past the file" case: 64 equals the file size of 64 and
// opens, 65 does not.
TEST(SerializedFileHeader, DataOffsetEqualToFileSizeIsAccepted)
{
    TestFile f; // no object data: the data offset is the file size
    f.dataOffsetDelta = 0;
    MemorySource source(f.Build());
    EXPECT_NE(Open(source), nullptr);
}

TEST(SerializedFileHeader, FileMayStartInsideItsSource)
{
    TestFile f = FileWithObjects();
    // Seven is odd on purpose for the check: the header words then lie at unaligned offsets within
    // the source.
    std::vector<UInt8> bytes(7, 0x55);
    std::vector<UInt8> built = f.Build();
    bytes.insert(bytes.end(), built.begin(), built.end());
    MemorySource source(bytes);
    std::unique_ptr<SerializedAssetFile> file = Open(source, 0, 7);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetHighestLocalID(), 5);
    // The same file at an offset that leaves it short of its source fails.
    EXPECT_EQ(Open(source, 0, 8), nullptr);
    // This offset plus the header's 20 bytes wraps to 4 in 32 bits, so a wrapped sum would wrongly
    // pass as inside the source. With offset 8 above, the header is read one byte late: its file
    // size of 192 becomes 49152, more than the source holds.
    EXPECT_EQ(Open(source, 0, 0xFFFFFFF0u), nullptr);
}

TEST(SerializedFileHeader, Version8KeepsItsMetadataAtTheEnd)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TestFile f = FileWithObjects();
        f.version = 8;
        f.bigEndian = bigEndian;
        // Objects count from the file start here; the header takes 20 bytes.
        for (TestObject& o : f.objects)
            o.byteStart += 20;
        // Gives the trailing metadata an external reference, so the parser has to get past the
        // object table in both byte orders.
        f.externals = {{"", {9, 8, 7, 6}, 2, "other.assets"}};
        MemorySource source(f.Build());
        std::unique_ptr<SerializedAssetFile> file = Open(source);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->IsBigEndian(), bigEndian);
        // The stored offset 16 + 20 is kept as 36. Nothing is added on loading, unlike in version
        // 9.
        EXPECT_EQ(file->FindEntry(2)->byteStart, 36u);
        EXPECT_EQ(file->GetClassID(2), 4);
        ASSERT_EQ(file->GetExternalReferenceCount(), 1);
        EXPECT_EQ(file->GetExternalReference(0).guid[0], 9u);
        EXPECT_EQ(file->GetExternalReference(0).type, 2);
        EXPECT_EQ(file->GetExternalReference(0).path, "other.assets");
    }
    // The data bound is the start of the metadata: an object reaching into it fails.
    TestFile f = FileWithObjects();
    f.version = 8;
    // The data ends at 20 + 64 = 84, where the endianness byte stands. This object ends at 20 + 65
    // = 85, still inside the file but one byte into the metadata block.
    f.objects = {{1, 20, 65, 1, 1}};
    MemorySource source(f.Build());
    LogCapture log;
    EXPECT_EQ(Open(source), nullptr);
    EXPECT_TRUE(log.Contains(kCorrupt));
}

TEST(SerializedFileMetadata, BigEndianWith64BitIdentifiers)
{
    TestFile f = FileWithObjects();
    f.bigEndian = true;
    f.wideIdentifiers = true;
    f.objects[1].highWord = 0x12345678; // only the low 32 bits count
    // GUID words with four different bytes show a missing byte swap, as 0x01020304 would then read
    // as 0x04030201.
    f.externals = {{"x", {0x01020304, 0, 0, 0x0A0B0C0D}, 7, "ext"}};
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsBigEndian());
    EXPECT_TRUE(file->IsAvailable(2));
    EXPECT_EQ(file->FindEntry(2)->byteSize, 16u);
    EXPECT_EQ(file->GetClassID(5), 1011);
    EXPECT_EQ(file->GetExternalReference(0).guid[0], 0x01020304u);
    EXPECT_EQ(file->GetExternalReference(0).guid[3], 0x0A0B0C0Du);
    EXPECT_EQ(file->GetExternalReference(0).type, 7);

    // The same content again with the low word of the identifier first. A reader that took the
    // wrong half would see 0x12345678 instead of 2.
    f.bigEndian = false;
    MemorySource little(f.Build());
    file = Open(little);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsAvailable(2));
    EXPECT_EQ(file->GetHighestLocalID(), 5);
}

// The file has no objects, so this check also applies to an empty table, where the engine version
// check is skipped. Two messages are expected: the reason and the general corrupt-file message.
TEST(SerializedFileMetadata, TargetPlatformMustBeNine)
{
    TestFile f;
    f.targetPlatform = 13;
    MemorySource source(f.Build());
    LogCapture log;
    EXPECT_EQ(Open(source), nullptr);
    EXPECT_TRUE(log.Contains("The file can not be loaded because it was created for another build target that is not "
                             "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                             "target platform that it is used by.\nFile's Build target is: 13\n"));
    EXPECT_TRUE(log.Contains(kCorrupt));
}

TEST(SerializedFileMetadata, EngineVersionRule)
{
    struct Case
    {
        std::string version;
        bool opens;
    };
    // The part after a line break counts too: "\n1" is accepted and "\n2" is refused, although the
    // text before the break is the same.
    const Case cases[] = {
        {"4.5.4p2", true}, {"4.5.4p2\n1", true}, {"4.5.4p3", false}, {"4.5.4p2\n2", false}, {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Objects are needed here because a file with an empty table opens with any version
        // string, as the next test shows.
        TestFile f = FileWithObjects();
        f.engineVersion = c.version;
        MemorySource source(f.Build());
        LogCapture log;
        EXPECT_EQ(Open(source) != nullptr, c.opens);
        if (!c.opens)
        {
            EXPECT_TRUE(log.Contains("Invalid serialized file version. File: \"none\". Expected version: 4.5.4p2. "
                                     "Actual version: " + c.version + "."));
            EXPECT_TRUE(log.Contains(kCorrupt));
        }
        else
            EXPECT_EQ(log.Count(), 0u);
    }
}

// Covers the cases in which a foreign version string is accepted: an empty table, the
// builtin-resource flag, and a file marked as having type trees. The log is shared by the blocks,
// so their order matters to the counts.
TEST(SerializedFileMetadata, EngineVersionCheckExceptions)
{
    LogCapture log;
    {
        TestFile f; // empty table
        f.engineVersion = "3.0";
        MemorySource source(f.Build());
        EXPECT_NE(Open(source), nullptr);
    }
    {
        TestFile f = FileWithObjects();
        f.engineVersion = "3.0";
        MemorySource source(f.Build());
        EXPECT_NE(Open(source, kSerializedFileBuiltinResource), nullptr);
    }
    EXPECT_EQ(log.Count(), 0u);
    {
        TestFile f = FileWithObjects();
        f.engineVersion = "3.0";
        // Lets the foreign version through at the cost of one warning. The count of 1 below holds
        // because the two blocks before logged nothing.
        f.typeTreeFlag = 1;
        MemorySource source(f.Build());
        EXPECT_NE(Open(source), nullptr);
        EXPECT_TRUE(log.Contains("Serialized file contains typetrees but the target can't use them. Will ignore typetrees."));
        EXPECT_EQ(log.Count(), 1u);
    }
    {
        // Version 6 has no version string: the check fails unless skipped.
        TestFile f = FileWithObjects();
        // Metadata then also leaves out the target platform and the identifier-width flag, so the
        // type tree flag is the first word.
        f.version = 6;
        for (TestObject& o : f.objects)
            o.byteStart += 20;
        MemorySource source(f.Build());
        log.Clear();
        EXPECT_EQ(Open(source), nullptr);
        EXPECT_TRUE(log.Contains("Actual version: ."));
        EXPECT_NE(Open(source, kSerializedFileBuiltinResource), nullptr);
    }
}

// Each case opens with a sound header and breaks the object table, so it must fail with the
// corrupt-file message and not silently.
TEST(SerializedFileMetadata, CorruptTablesAreRefused)
{
    struct Case
    {
        const char* name;
        TestFile file;
    };
    std::vector<Case> cases;
    TestFile base = FileWithObjects();
    {
        TestFile f = base;
        // Identifiers 1, 5, 2 go backwards. With the duplicate case below, this requires the table
        // to be strictly ascending.
        f.objects = {{1, 0, 16, 1, 1}, {5, 16, 16, 1, 1}, {2, 32, 16, 1, 1}};
        cases.push_back({"unsorted", f});
        f.objects = {{1, 0, 16, 1, 1}, {1, 16, 16, 1, 1}};
        cases.push_back({"duplicate identifier", f});
    }
    {
        TestFile f = base;
        // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would look like a range well inside the
        // file.
        f.objects = {{1, 0xFFFFFFF0u, 0x20, 1, 1}}; // wraps in 32 bits
        cases.push_back({"start + size overflows", f});
        // Start plus size still fits in 32 unsigned bits here. With one object the data offset is
        // 80 (0x50), and 0x7FFFFFF0 + 0x50 = 0x80000040 no longer fits in a signed 32-bit value.
        f.objects = {{1, 0x7FFFFFF0u, 0x20, 1, 1}};
        cases.push_back({"start + data offset overflows signed", f});
        f.objects = {{1, 0, 0x80000000u, 1, 1}};
        cases.push_back({"negative size", f});
        // 60 + 5 = 65 against 64 bytes of data; the check after the loop takes 60 + 4 = 64 as the
        // accepted boundary.
        f.objects = {{1, 60, 5, 1, 1}};
        cases.push_back({"one byte past the file", f});
    }
    {
        TestFile f = base;
        // After three entries the metadata has 9 bytes left, the external count and "user" with
        // its terminator, while an entry needs 20.
        f.objectCountOverride = 4; // the table ends before its fourth entry
        cases.push_back({"truncated table", f});
        f.objectCountOverride = 0x7FFFFFFF;
        cases.push_back({"huge object count", f});
        f.objectCountOverride = 0x80000000;
        cases.push_back({"negative object count", f});
    }
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemorySource source(c.file.Build());
        LogCapture log;
        EXPECT_EQ(Open(source), nullptr);
        EXPECT_TRUE(log.Contains(kCorrupt));
    }

    // An object that ends exactly at the file's end is fine.
    TestFile f = base;
    f.objects = {{1, 60, 4, 1, 1}};
    MemorySource source(f.Build());
    EXPECT_NE(Open(source), nullptr);
}

// The metadata is written by hand because TestFile has no override for the external count. Nothing
// follows the count, so a reader that trusted it would try to make room for over two billion
// references.
TEST(SerializedFileMetadata, HugeExternalCountIsRefusedBeforeAllocating)
{
    SerializedAssetFile file;
    Bytes m(false);
    m.Str("4.5.4p2");
    m.U32(9); // target
    m.U32(0); // type trees
    m.U32(0); // 64-bit identifiers
    m.U32(0); // objects
    m.U32(0x7FFFFFFF);
    LogCapture log;
    EXPECT_FALSE(file.ReadSerializedFileMetadata(false, 9, 0, m.Data().data(), m.Data().size(), 0));
    // The refused count must leave no references behind.
    EXPECT_EQ(file.GetExternalReferenceCount(), 0);
    // The metadata reader alone gives no corrupt message; the header reader does.
    EXPECT_EQ(log.Count(), 0u);
}

TEST(SerializedFileMetadata, EveryTruncationAndMutationIsHandled)
{
    TestFile f = FileWithObjects();
    f.externals = {{"a", {1, 2, 3, 4}, 1, "p"}};
    const std::vector<UInt8> good = f.Build();
    LogCapture log; // keeps the expected messages off the console
    // Truncations of the metadata (header kept, sizes shrunk to fit).
    std::vector<UInt8> metadata = f.Metadata();
    // Cuts at every byte, so the end falls inside each field in turn. The return value is ignored:
    // the point is that the reader stops at the given length, in either byte order.
    for (size_t length = 0; length < metadata.size(); ++length)
    {
        SerializedAssetFile file;
        file.ReadSerializedFileMetadata(false, 9, 0, metadata.data(), length, 1000);
        file.ReadSerializedFileMetadata(true, 9, 0, metadata.data(), length, 1000);
    }
    // Random byte changes of the whole file.
    std::mt19937 random(1234);
    // The fixed seed makes a failing round come up again in the next run.
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<UInt8> bytes = good;
        // One to four writes. Two may hit the same byte or store the value already there, so some
        // rounds may leave the file unchanged.
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<UInt8>(random());
        MemorySource source(bytes);
        std::unique_ptr<SerializedAssetFile> file = Open(source);
        // Refusing the file and opening it are both acceptable. If it opens, every table entry
        // must lie within the real bytes; the sum is formed in 64 bits so that a wrapped range
        // can't pass.
        if (file != nullptr)
        {
            for (const ObjectTableEntry& e : file->GetObjectTable())
                ASSERT_LE(UInt64(e.byteStart) + e.byteSize, bytes.size());
        }
    }
}

// Marking has two outcomes: a live entry is flagged and the call returns true, while an identifier
// without an entry gets a new, empty, destroyed entry and the call returns false.
TEST(SerializedFileObjects, MarkObjectDestroyed)
{
    TestFile f = FileWithObjects();
    f.objects[1].destroyed = 1;
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsAvailable(2));
    // An entry that was stored as destroyed doesn't make the file dirty; marking one does.
    EXPECT_FALSE(file->IsDirty());

    EXPECT_TRUE(file->MarkObjectDestroyed(1));
    EXPECT_TRUE(file->IsDirty());
    EXPECT_FALSE(file->IsAvailable(1));

    // These three go between, after and before the existing entries 1, 2 and 5. The table must end
    // up as -4, 1, 2, 3, 5, 100.
    EXPECT_FALSE(file->MarkObjectDestroyed(3));
    EXPECT_FALSE(file->MarkObjectDestroyed(100));
    EXPECT_FALSE(file->MarkObjectDestroyed(-4));
    EXPECT_FALSE(file->IsAvailable(3));
    ASSERT_NE(file->FindEntry(3), nullptr);
    EXPECT_EQ(file->FindEntry(3)->destroyed, 1);
    EXPECT_EQ(file->FindEntry(3)->byteSize, 0u);
    EXPECT_EQ(file->GetHighestLocalID(), 100);
    const dynamic_array<ObjectTableEntry>& table = file->GetObjectTable();
    // Lookups and the highest identifier depend on this order, so insertion has to keep it strict.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].localIdentifier, table[i].localIdentifier);
    EXPECT_TRUE(file->IsAvailable(5));
}

// Callers may hold on to a reference's address while more are added, so storage must grow without
// moving existing elements.
TEST(SerializedFileObjects, ExternalReferencesNeverMove)
{
    SerializedAssetFile file;
    ExternalReference reference;
    reference.path = "first";
    reference.type = 3;
    reference.guid[2] = 42;
    // The returned number counts from 1, while GetExternalReference counts from 0: the first
    // reference is returned as 1 and read at index 0.
    EXPECT_EQ(file.AddExternalReference(reference), 1);
    const ExternalReference* first = &file.GetExternalReference(0);
    for (int i = 1; i < 2500; ++i)
    {
        reference.path = "file" + std::to_string(i);
        ASSERT_EQ(file.AddExternalReference(reference), i + 1);
    }
    // Compares addresses, not contents; storage that reallocated while growing would fail here.
    EXPECT_EQ(&file.GetExternalReference(0), first);
    EXPECT_EQ(first->path, "first");
    EXPECT_EQ(first->guid[2], 42u);
    EXPECT_EQ(file.GetExternalReference(2499).path, "file2499");
    EXPECT_EQ(file.GetExternalReference(1024).path, "file1024");
}

TEST(SerializedFileObjects, EmptyTableHasHighestIDZero)
{
    TestFile f;
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);
    // Zero stands for "no objects", and identifier 0 is not available either.
    EXPECT_EQ(file->GetHighestLocalID(), 0);
    EXPECT_FALSE(file->IsAvailable(0));
    SerializedAssetFile unopened;
    EXPECT_TRUE(unopened.ReadSerializedFileHeader()); // no source counts as read
}

// ---------------------------------------------------------------------------
// Reading objects

namespace
{
// Class IDs free in this test binary: the transfer-utility tests register 229.
constexpr int kFileTestObjectClassID = 228;
// Has no factory in this test binary, so producing an object of this class must fail and be
// logged.
constexpr int kUnknownFileClassID = 233;

// Stream form: m_Value (4), m_Flag (1), align to 4, m_Scale (4): 12 bytes.
class FileTestObject : public Object
{
public:
    DECLARE_OBJECT_CLASS(FileTestObject, Object, kFileTestObjectClassID)
    FileTestObject(MemLabelId label, int mode) : Object(label, mode) {}

    // One function describes the layout for any transfer type. The bookkeeping runs only when
    // reading, so m_Reads and m_ReadFlags show whether and how the loader called it.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if (transfer.IsReading())
        {
            m_ReadFlags = transfer.GetFlags();
            ++m_Reads;
        }
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Flag, "m_Flag");
        // Moves from byte 5 to byte 8. ObjectBytes pads the same way, and the two must change
        // together.
        transfer.Align();
        transfer.Transfer(m_Scale, "m_Scale");
    }

    // Starting at -1, like m_Scale, lets a test tell an object that was created but not read from
    // one that read zeros.
    SInt32 m_Value = -1;
    bool m_Flag = false;
    float m_Scale = -1.0f;
    UInt32 m_ReadFlags = 0;
    int m_Reads = 0;
};
IMPLEMENT_OBJECT_CLASS(FileTestObject)

std::vector<UInt8> ObjectBytes(SInt32 value, bool flag, float scale, size_t extra = 0)
{
    // Writes little-endian in every case. ObjectBytes(42, true, 2.5f) gives 2A 00 00 00, 01 00 00
    // 00, 00 00 20 40.
    Bytes b(false);
    b.U32(static_cast<UInt32>(value));
    b.Data().push_back(flag ? 1 : 0);
    b.Data().resize(8, 0);
    UInt32 bits;
    // Copies the bit pattern, since a cast would convert the number: 2.5f is 0x40200000 as bits
    // but 2 as an integer.
    std::memcpy(&bits, &scale, 4);
    b.U32(bits);
    // The extra zeros enlarge the stored object beyond the 12 bytes that FileTestObject reads.
    b.Data().resize(12 + extra, 0);
    return b.Data();
}

// A file holding the given objects' bytes one after the other.
TestFile FileOf(const std::vector<std::pair<TestObject, std::vector<UInt8>>>& objects)
{
    TestFile f;
    // Takes each pair by value, as the start and size are filled in here; the zeros that callers
    // pass for them are placeholders. Entries keep the given order, so identifiers must ascend.
    for (auto object : objects)
    {
        // The data gathered so far is where this object starts. Object sizes that are multiples of
        // 4 keep the next start aligned, which FileTestObject's Align call needs.
        object.first.byteStart = static_cast<UInt32>(f.data.size());
        object.first.byteSize = static_cast<UInt32>(object.second.size());
        f.objects.push_back(object.first);
        f.data.insert(f.data.end(), object.second.begin(), object.second.end());
    }
    return f;
}

// Registers the test class and owns the objects that tests read, including any a test adds to
// m_Objects itself.
class SerializedFileReadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Class registration is process-wide, so the flag keeps it to one time even if the suite
        // is set up again in the same process.
        static bool s_Registered = false;
        if (!s_Registered)
        {
            s_Registered = true;
            DeclareClass<FileTestObject>();
            RegisterAllClasses();
        }
    }
    void TearDown() override
    {
        // An object that can be found by its ID is unloaded through the registry. One read in
        // loading-thread mode was not registered, so it is destroyed directly. The list is not
        // cleared here.
        for (Object* object : m_Objects)
        {
            if (Object::IDToPointer(object->GetInstanceID()) == object)
                UnloadObject(object);
            else
                Object::DestroyAndFree(object);
        }
    }
    // Reads localIdentifier with a new instance ID; the test owns the result.
    FileTestObject* Read(SerializedAssetFile& file, SInt32 localIdentifier, int mode = kCreateObjectDefault,
                         bool persistent = true)
    {
        Object* object = nullptr;
        bool typeTreeChanged = true;
        file.ReadObject(localIdentifier, NextID(), mode, persistent, typeTreeChanged, object);
        // Objects are noted at once, so they are released even if the test fails right after.
        if (object != nullptr)
            m_Objects.push_back(object);
        // The cast is unchecked, so use this for entries of the test class only; a null result
        // stays null.
        return static_cast<FileTestObject*>(object);
    }
    // The counter is shared by the tests in this process, so instance IDs don't repeat: 7000002,
    // 7000004 and so on.
    static SInt32 NextID()
    {
        static SInt32 s_Next = 7000000;
        return s_Next += 2;
    }
    std::vector<Object*> m_Objects;
};

const UInt16 kTestClass = kFileTestObjectClassID;
}

TEST_F(SerializedFileReadTest, ReadsFieldsOfAProducedObject)
{
    TestFile f = FileOf({{{3, 0, 0, kTestClass, kTestClass}, ObjectBytes(42, true, 2.5f)},
                         {{8, 0, 0, kTestClass, kTestClass}, ObjectBytes(-7, false, 0.25f)}});
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);

    LogCapture log;
    Object* object = nullptr;
    // Starts as true so that the check below proves ReadObject set it to false.
    bool typeTreeChanged = true;
    const SInt32 id = NextID();
    // Reads the second entry, so a reader that ignored the entry's offset would return 42 instead
    // of -7.
    file->ReadObject(8, id, kCreateObjectDefault, true, typeTreeChanged, object);
    ASSERT_NE(object, nullptr);
    m_Objects.push_back(object);
    FileTestObject* read = static_cast<FileTestObject*>(object);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(typeTreeChanged);
    EXPECT_EQ(read->GetInstanceID(), id);
    EXPECT_EQ(read->GetClassID(), kFileTestObjectClassID);
    EXPECT_EQ(Object::IDToPointer(id), object);
    EXPECT_TRUE(read->IsPersistent());
    EXPECT_EQ(read->m_Value, -7);
    EXPECT_FALSE(read->m_Flag);
    EXPECT_EQ(read->m_Scale, 0.25f);
    // The file's own 0x100 plus 0x1, which is added for the read.
    EXPECT_EQ(read->m_ReadFlags, 0x101u);
    EXPECT_EQ(read->GetHideFlags(), 0);

    // A handed-in object is read again in place.
    file->ReadObject(3, id, kCreateObjectDefault, false, typeTreeChanged, object);
    // The second call passes the existing object, so it must be reused and not replaced. Its
    // fields change to those of entry 3, and the persistent flag follows the new argument.
    EXPECT_EQ(object, read);
    EXPECT_EQ(read->m_Value, 42);
    EXPECT_TRUE(read->m_Flag);
    EXPECT_FALSE(read->IsPersistent());
    EXPECT_EQ(read->m_Reads, 2);
}

TEST_F(SerializedFileReadTest, LoadingThreadObjectsAreLeftUnregistered)
{
    TestFile f = FileOf({{{1, 0, 0, kTestClass, kTestClass}, ObjectBytes(5, true, 1.0f)}});
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);
    FileTestObject* read = Read(*file, 1, kCreateObjectFromNonMainThread);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Object::IDToPointer(read->GetInstanceID()), nullptr);
    // The 0x101 of a normal read plus 0x800000, which this mode adds.
    EXPECT_EQ(read->m_ReadFlags, 0x800101u);
    EXPECT_EQ(read->m_Value, 5);
}

TEST_F(SerializedFileReadTest, MissingDestroyedAndUnknownEntries)
{
    // Four entries: one stored as destroyed, one of a class without a factory, one of class 0, and
    // one that can be read.
    TestFile f = FileOf({{{1, 0, 0, kTestClass, kTestClass, 1}, ObjectBytes(5, true, 1.0f)},
                         {{2, 0, 0, kUnknownFileClassID, kUnknownFileClassID}, ObjectBytes(6, true, 1.0f)},
                         {{3, 0, 0, 0, 0}, ObjectBytes(6, true, 1.0f)},
                         {{4, 0, 0, kTestClass, kTestClass}, ObjectBytes(6, true, 1.0f)}});
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);

    LogCapture log;
    EXPECT_EQ(Read(*file, 1), nullptr); // destroyed
    EXPECT_EQ(Read(*file, 9), nullptr); // missing
    // A destroyed and a missing identifier are both normal results and stay silent; the unknown
    // class below is an error and is logged.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Read(*file, 2), nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID " + std::to_string(kUnknownFileClassID)));

    // Only live entries of classes with a factory are listed.
    dynamic_array<SInt32> listed;
    file->ListObjects(listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], 4);

    // An entry marked destroyed after opening is no longer read or listed.
    EXPECT_TRUE(file->MarkObjectDestroyed(4));
    EXPECT_EQ(Read(*file, 4), nullptr);
    listed.clear();
    file->ListObjects(listed);
    EXPECT_TRUE(listed.empty());
}

TEST_F(SerializedFileReadTest, SizeMismatchIsReportedAndTheObjectKept)
{
    // Both objects have 4 extra bytes, so 16 are stored and 12 are read. The fields are still
    // right, as the surplus lies behind them.
    TestFile f = FileOf({{{1, 0, 0, kTestClass, kTestClass}, ObjectBytes(11, true, 3.0f, 4)},
                         {{2, 0, 0, 114, 114}, ObjectBytes(12, true, 4.0f, 4)}});
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);

    LogCapture log;
    FileTestObject* read = Read(*file, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Value, 11);
    EXPECT_EQ(read->m_Scale, 3.0f);
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'FileTestObject'. (Read 12 bytes but expected 16 bytes)"));
    EXPECT_EQ(log.Count(), 1u);

    // A script component's entry (class 114) gives the script-layout message;
    // the test object stands in for the component.
    log.Clear();
    Object* object = ProduceObject(kFileTestObjectClassID, NextID(), kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    m_Objects.push_back(object);
    bool typeTreeChanged = true;
    // The object is handed in, so nothing of class 114 has to be produced. The choice of message
    // follows the class in the file's entry, not the class of the object.
    file->ReadObject(2, object->GetInstanceID(), kCreateObjectDefault, true, typeTreeChanged, object);
    EXPECT_EQ(static_cast<FileTestObject*>(object)->m_Value, 12);
    EXPECT_TRUE(log.Contains("A script behaviour has a different serialization layout when loading. (Read 12 bytes but "
                             "expected 16 bytes)\nDid you #ifdef VELMO_EDITOR a section of your serialized properties "
                             "in any of your scripts?"));
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(SerializedFileReadTest, OverrunningObjectReadsZerosPastItsRange)
{
    // Only 8 bytes stored: m_Scale lies past the object's range.
    std::vector<UInt8> shortData = ObjectBytes(13, true, 5.0f);
    shortData.resize(8);
    // The second object starts right after the 8 stored bytes. Its first bytes are 0E 00 00 00,
    // which would make m_Scale a tiny non-zero float if the read ran on into them.
    TestFile f = FileOf({{{1, 0, 0, kTestClass, kTestClass}, shortData},
                         {{2, 0, 0, kTestClass, kTestClass}, ObjectBytes(14, true, 6.0f)}});
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);

    LogCapture log;
    FileTestObject* read = Read(*file, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Value, 13);
    EXPECT_TRUE(read->m_Flag);
    EXPECT_EQ(read->m_Scale, 0.0f); // not the next object's bytes
    EXPECT_TRUE(log.Contains("Position out of bounds!"));
}

TEST_F(SerializedFileReadTest, BigEndianObjectsAreCreatedButNotRead)
{
    TestFile f = FileOf({{{1, 0, 0, kTestClass, kTestClass}, ObjectBytes(15, true, 7.0f)}});
    f.bigEndian = true;
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->IsBigEndian());

    LogCapture log;
    FileTestObject* read = Read(*file, 1);
    ASSERT_NE(read, nullptr);
    // Creation is complete, with an ID, registration and the persistent flag, but Transfer is not
    // called, so the fields keep their initial values and nothing is logged.
    EXPECT_NE(read->GetInstanceID(), 0);
    EXPECT_EQ(Object::IDToPointer(read->GetInstanceID()), read);
    EXPECT_TRUE(read->IsPersistent());
    EXPECT_EQ(read->m_Reads, 0);
    EXPECT_EQ(read->m_Value, -1);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SerializedFileReadTest, BuiltinResourceObjectsGetAllHideFlags)
{
    TestFile f = FileOf({{{1, 0, 0, kTestClass, kTestClass}, ObjectBytes(16, false, 8.0f)}});
    MemorySource source(f.Build());
    std::unique_ptr<SerializedAssetFile> file = Open(source, kSerializedFileBuiltinResource);
    ASSERT_NE(file, nullptr);
    // The flag passed to Open is kept next to the 0x100 that opening adds, and it reaches the
    // object's Transfer as well.
    EXPECT_EQ(file->GetLoadFlags(), 0x1000100u);
    FileTestObject* read = Read(*file, 1);
    ASSERT_NE(read, nullptr);
    // 15 sets the four lowest hide-flag bits; an object from an ordinary file has 0.
    EXPECT_EQ(read->GetHideFlags(), 15);
    EXPECT_EQ(read->m_ReadFlags, 0x1000101u);
}

TEST_F(SerializedFileReadTest, ReadsFromAFileOnDiskAcrossBlocks)
{
    // One object whose fields lie in both of the first two 7168-byte blocks
    // (objects start 4-aligned, as the stream's alignment counts from the
    // source start), one inside the second block.
    TestFile f;
    f.objects = {{1, 0, 12, kTestClass, kTestClass}, {2, 0, 12, kTestClass, kTestClass}};
    f.data.resize(8000, 0x11);
    // A first build yields the data offset, 96 for two entries. It stays valid after the starts
    // are filled in, because they don't change the size of the metadata.
    const UInt32 dataOffset = static_cast<UInt32>(f.Build().size() - f.data.size());
    // 7168 - 96 - 4 = 7068, which is file offset 7164. m_Value takes the last 4 bytes of the first
    // block, and m_Flag and m_Scale lie in the second.
    f.objects[0].byteStart = 7168 - dataOffset - 4;
    f.objects[1].byteStart = 7168 - dataOffset + 100;
    std::vector<UInt8> a = ObjectBytes(21, true, 9.0f), b = ObjectBytes(22, false, 10.0f);
    std::copy(a.begin(), a.end(), f.data.begin() + f.objects[0].byteStart);
    std::copy(b.begin(), b.end(), f.data.begin() + f.objects[1].byteStart);
    std::vector<UInt8> bytes = f.Build();

    // mkstemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/velmo-serialized-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);

    SerializedAssetFile file;
    ResourceImageGroup images;
    ASSERT_TRUE(file.OpenFile(pattern, images, 7168, 2, 0, 0));
    EXPECT_FALSE(file.IsMemoryFile());
    FileTestObject* first = Read(file, 1);
    FileTestObject* second = Read(file, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Value, 21);
    EXPECT_EQ(first->m_Scale, 9.0f);
    EXPECT_EQ(second->m_Value, 22);
    EXPECT_EQ(second->m_Scale, 10.0f);

    // A corrupt file on disk names its path.
    bytes[22] ^= 0x40; // the first byte of the engine version string
    // The metadata starts at byte 20, so byte 22 lies in the version string: the '5' of "4.5"
    // became 'u'. The header stays intact, so the failure comes from the version check and is
    // logged.
    fd = open(pattern, O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    LogCapture log;
    SerializedAssetFile corrupt;
    EXPECT_FALSE(corrupt.OpenFile(pattern, images, 7168, 2, 0, 0));
    EXPECT_TRUE(log.Contains(std::string("Failed to read file '") + pattern + "' because it is corrupted."));
    unlink(pattern);
}

// Goes one step beyond the mutation test for the tables: objects of files that still open are read
// as well. Their values aren't checked, since any byte may have changed.
TEST_F(SerializedFileReadTest, ReadingObjectsOfMutatedFilesIsSafe)
{
    TestFile f = FileOf({{{1, 0, 0, kTestClass, kTestClass}, ObjectBytes(1, true, 1.0f)},
                         {{2, 0, 0, kTestClass, kTestClass}, ObjectBytes(2, false, 2.0f)},
                         {{3, 0, 0, kTestClass, kTestClass}, ObjectBytes(3, true, 3.0f)}});
    const std::vector<UInt8> good = f.Build();
    LogCapture log;
    std::mt19937 random(99);
    for (int round = 0; round < 1000; ++round)
    {
        std::vector<UInt8> bytes = good;
        for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i)
            bytes[random() % bytes.size()] = static_cast<UInt8>(random());
        MemorySource source(bytes);
        std::unique_ptr<SerializedAssetFile> file = Open(source);
        if (file == nullptr)
            continue;
        for (const ObjectTableEntry& entry : file->GetObjectTable())
        {
            if (entry.classID != kTestClass)
                continue; // other classes are covered above; only the test class is registered here
            Read(*file, entry.localIdentifier);
        }
        // Releases this round's objects early. The list must then be cleared, or the fixture's own
        // TearDown would release them a second time.
        TearDown();
        m_Objects.clear();
    }
}

TEST_F(SerializedFileReadTest, ReadsFromSeveralMemoryBlocks)
{
    // 102400-byte memory blocks, allocated apart: an object whose fields lie
    // in both blocks is read through the block list.
    TestFile f;
    f.objects = {{1, 0, 12, kTestClass, kTestClass}};
    f.data.resize(110000, 0x22);
    // As in the disk test, a first build gives the data offset, here 80 for a single entry.
    const UInt32 dataOffset = static_cast<UInt32>(f.Build().size() - f.data.size());
    // 102400 - 80 - 4 = 102316, which is file offset 102396: m_Value ends the first block and the
    // other two fields are in the second.
    f.objects[0].byteStart = 102400 - dataOffset - 4;
    std::vector<UInt8> a = ObjectBytes(31, true, 11.0f);
    std::copy(a.begin(), a.end(), f.data.begin() + f.objects[0].byteStart);
    std::vector<UInt8> bytes = f.Build();

    // The split must fall exactly at 102400, the block size for files in memory. Two separate
    // vectors mean that reading on past the first block would not reach the second one's data.
    std::vector<UInt8> first(bytes.begin(), bytes.begin() + 102400), second(bytes.begin() + 102400, bytes.end());
    std::vector<void*> blocks = {first.data(), second.data()};
    SerializedAssetFile file;
    ASSERT_TRUE(file.OpenMemory("blocks.assets", blocks.data(), static_cast<UInt32>(bytes.size()), 0, 0));
    FileTestObject* read = Read(file, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Value, 31);
    EXPECT_TRUE(read->m_Flag);
    EXPECT_EQ(read->m_Scale, 11.0f);
}
