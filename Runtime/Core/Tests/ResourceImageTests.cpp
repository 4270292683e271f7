/*
 * Exercises arrays whose elements lie in a side file while the main stream holds only a count and
 * an offset. ImageFixture writes the side files and opens the group, ImageStream builds the main
 * stream, and ReadWithGroup ties the two together and reads an ImageArrays. The second array in
 * that object is stored inline, so it shows whether reading went back to the stream and stayed in
 * step. Failures are seen through the captured log and emptied arrays.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/ResourceImage.h"

namespace
{
// The process id keeps test processes running at the same time from overwriting each other's
// files.
EngineString ImageTestPath(const char* name)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "/tmp/velmo-resourceimage-%d-%s", (int)getpid(), name);
    return buffer;
}

// Image bytes 0, 1, 2, ... 63 in a "res" side file.
struct ImageFixture
{
    ImageFixture()
    {
        base = ImageTestPath("sharedassets0.assets");
        UInt8 bytes[64];
        for (int i = 0; i < 64; ++i)
            bytes[i] = (UInt8)i;
        WriteBytesToFile(bytes, 64, base + ".res");
        WriteBytesToFile(bytes, 8, base + ".resS");
        group.OpenForSerializedFile(base);
    }
    ~ImageFixture()
    {
        // The group lets go of its images before the files beneath them are deleted.
        group.Release();
        DeleteFileOrDirectory(base + ".res");
        DeleteFileOrDirectory(base + ".resS");
    }
    EngineString base;
    ResourceImageGroup group;
};

struct ImageArrays
{
    template<class TF> void Transfer(TF& t)
    {
        // The selection serves one array only. It has to come right before fromImage, and
        // fromStream is then read inline.
        t.SetActiveResourceImage(imageIndex);
        t.Transfer(fromImage, "fromImage");
        t.Transfer(fromStream, "fromStream");
    }
    int imageIndex = 1;
    dynamic_array<UInt32> fromImage;
    dynamic_array<UInt32> fromStream;
};

// count, offset, then a plain array of one element 0x55.
dynamic_array<UInt8> ImageStream(UInt32 count, UInt32 offset)
{
    dynamic_array<UInt8> bytes(16, 0);
    std::memcpy(&bytes[0], &count, 4);
    std::memcpy(&bytes[4], &offset, 4);
    UInt32 one = 1, value = 0x55;
    std::memcpy(&bytes[8], &one, 4);
    std::memcpy(&bytes[12], &value, 4);
    return bytes;
}

size_t ReadWithGroup(const dynamic_array<UInt8>& bytes, const ResourceImageGroup& group, ImageArrays& out)
{
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(0, source, 0, bytes.size());
    reader.GetCachedReader().SetResourceImageGroup(group);
    out.Transfer(reader);
    EXPECT_FALSE(reader.GetCachedReader().HasActiveResourceImage()); // cleared by the array
    return reader.End();
}
}

TEST(ResourceImage, GroupOpensOnlyExistingSideFiles)
{
    ImageFixture fixture;
    // The fixture writes no file for this slot, and a missing side file leaves it null.
    EXPECT_EQ(fixture.group.resourceImages[kResourceImageGPU], nullptr);
    ResourceImage* resident = fixture.group.resourceImages[kResourceImageResident];
    ASSERT_NE(resident, nullptr);
    EXPECT_EQ(resident->GetSize(), 64u);
    EXPECT_EQ(resident->GetPath(), fixture.base + ".res");
    EXPECT_EQ(resident->GetData()[63], 63);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(resident->GetData()) % 16, 0u);
    ResourceImage* streamed = fixture.group.resourceImages[kResourceImageStreamed];
    ASSERT_NE(streamed, nullptr);
    EXPECT_TRUE(streamed->IsStreamed());
    // The streamed image is known by its path only; its bytes are not held in memory.
    EXPECT_EQ(streamed->GetData(), nullptr);
    EXPECT_EQ(streamed->GetPath(), fixture.base + ".resS");
}

TEST(ResourceImage, ArrayReadFromImageThenFromStream)
{
    ImageFixture fixture;
    ImageArrays out;
    LogCapture log;
    // Three elements at offset 16 cover image bytes 16 to 27. Each byte equals its position, so
    // the first element is made of 0x10 to 0x13, lowest byte first. The 16 returned is the whole
    // main stream: two 4-byte fields for each array.
    EXPECT_EQ(ReadWithGroup(ImageStream(3, 16), fixture.group, out), 16u);
    ASSERT_EQ(out.fromImage.size(), 3u); // bytes 16 to 27 of the image
    EXPECT_EQ(out.fromImage[0], 0x13121110u);
    EXPECT_EQ(out.fromImage[2], 0x1B1A1918u);
    ASSERT_EQ(out.fromStream.size(), 1u); // the next array reads from the stream again
    EXPECT_EQ(out.fromStream[0], 0x55u);
    EXPECT_EQ(log.Count(), 0u);

    // The last element ending exactly at the image end is inside.
    ImageArrays edge;
    // 48 + 4 * 4 = 64, exactly the size of the image.
    ReadWithGroup(ImageStream(4, 48), fixture.group, edge);
    EXPECT_EQ(edge.fromImage.size(), 4u);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(ResourceImage, RangeOutsideImageIsCheckedIn64Bits)
{
    ImageFixture fixture;
    struct Case { const char* what; UInt32 count; UInt32 offset; };
    // The first case ends at 49 + 16 = 65, one past the 64 bytes. The second is refused although
    // it asks for no elements, because the offset alone is outside. In the last, 0xFFFFFFFE + 4
    // would wrap to 2 and look valid in 32 bits.
    const Case cases[] = {
        {"one past the end", 4, 49},
        {"offset past the end", 0, 65},
        {"count wraps 32 bits", 0x40000001u, 0}, // 0x40000001 * 4 wraps to 4 in 32 bits
        {"offset + size wraps 32 bits", 1, 0xFFFFFFFEu},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ImageArrays out;
        // Old contents must be dropped on failure, so the array starts out filled.
        out.fromImage = {1, 2};
        ReadWithGroup(ImageStream(c.count, c.offset), fixture.group, out);
        EXPECT_TRUE(out.fromImage.empty()) << c.what;
        EXPECT_TRUE(log.Contains("is corrupted!")) << c.what;
        EXPECT_TRUE(out.fromStream.empty()) << c.what; // the rest of the object reads zeros
    }
}

TEST(ResourceImage, AbsentOrStreamedImageLeavesArrayEmpty)
{
    ImageFixture fixture;
    // One slot is null and the other has no bytes in memory, and both must take the same path:
    // log, empty the array, carry on.
    for (int index : {kResourceImageGPU, kResourceImageStreamed})
    {
        LogCapture log;
        ImageArrays out;
        out.imageIndex = index;
        out.fromImage = {9};
        ReadWithGroup(ImageStream(3, 16), fixture.group, out);
        EXPECT_TRUE(out.fromImage.empty()) << index;
        EXPECT_TRUE(log.Contains("Resource image for 'MemoryStream' couldn't be loaded!")) << index;
        ASSERT_EQ(out.fromStream.size(), 1u) << index; // not a corrupt stream: reading goes on
        EXPECT_EQ(out.fromStream[0], 0x55u);
    }
}

TEST(ResourceImage, StreamedInfo)
{
    ImageFixture fixture;
    dynamic_array<UInt8> bytes = ImageStream(100, 8); // size, then offset
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(0, source, 0, bytes.size());
    reader.GetCachedReader().SetResourceImageGroup(fixture.group);
    UInt32 offset = 0, size = 0;
    EngineString path;
    // With no image selected the call fails without consuming anything, as the next call still
    // reads both fields from the start.
    EXPECT_FALSE(reader.ReadStreamedResourceInfo(offset, size, path));
    reader.SetActiveResourceImage(kResourceImageStreamed);
    EXPECT_TRUE(reader.ReadStreamedResourceInfo(offset, size, path));
    // The stream holds the size before the offset, the reverse of the parameter order.
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(path, fixture.base + ".resS");
    // Reading the info leaves the image selected, whereas reading an array clears it.
    EXPECT_TRUE(reader.GetCachedReader().HasActiveResourceImage());
    reader.End();
}
