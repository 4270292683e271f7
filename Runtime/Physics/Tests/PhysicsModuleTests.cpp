#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"

namespace physicsmoduletests
{
class MeshStandInsTest : public scenetest::SceneTest {};

TEST_F(MeshStandInsTest, ServicesAnswerFromTheStandIns)
{
    meshstandins::ScopedMeshStandIns meshes;
    Mesh* mesh = meshstandins::MakeBoxMesh();
    MeshServices& services = GetMeshServices();
    EXPECT_EQ(8, services.GetVertexCount(*mesh));
    EXPECT_EQ(12, services.GetPrimitiveCount(*mesh));
    EXPECT_EQ(1u << kMeshChannelVertex, services.GetChannelMask(*mesh));
    EXPECT_EQ(&mesh->collisionData, services.GetCollisionData(*mesh));
    DeleteObject(mesh);
}

TEST(MeshServicesTest, StripsBecomeListsWithoutDegenerates)
{
    const UInt16 strip[] = {0, 1, 2, 3, 3, 4, 5};
    dynamic_array<UInt16> list;
    StripToTriangleList(strip, 7, list);
    const std::vector<UInt16> got(list.begin(), list.end());
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 1, 3, 2, 3, 4, 5}), got);
    EXPECT_EQ(3u, CountStripTriangles(strip, 7));
}

// --- MemoryStream ---------------------------------------------------------------

TEST(MemoryStreamTest, GrowsBySmallAndLargeSteps)
{
    struct Case
    {
        UInt32 initial;
        std::vector<UInt32> stores;
        UInt32 capacity;
    };
    const Case cases[] = {
        {0, {10}, 4096},
        {0, {10, 10000}, 4096 + 20000},
        {0, {4096}, 4096},           // a store of exactly 4096 grows by 4096
        {100, {50}, 100},            // fits
        {100, {100}, 100 + 4096},    // filling it exactly grows too
        {0, {5000}, 10000},
    };
    std::vector<UInt8> bytes(20000, 0x5A);
    for (const Case& c : cases)
    {
        MemoryStream stream(nullptr, c.initial);
        UInt32 written = 0;
        for (UInt32 n : c.stores)
        {
            stream.storeBuffer(bytes.data(), n);
            written += n;
        }
        EXPECT_EQ(c.capacity, stream.GetCapacity()) << c.initial;
        EXPECT_EQ(written, stream.GetWritePosition());
        EXPECT_TRUE(stream.OwnsBuffer());
    }
}

TEST(MemoryStreamTest, CallerMemoryIsLeftAloneWhenWrittenBeyond)
{
    UInt8 memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryStream stream(memory, sizeof(memory));
    EXPECT_FALSE(stream.OwnsBuffer());
    stream.storeDword(0xAABBCCDD);
    EXPECT_EQ(0xDDu, memory[0]);  // within capacity: written in place
    const UInt8 tail[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    stream.storeBuffer(tail, sizeof(tail));
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_NE(memory, stream.GetBuffer());
    EXPECT_EQ(5u, memory[4]);
    EXPECT_EQ(12u, stream.GetWritePosition());
    EXPECT_EQ(0xAABBCCDDu, stream.readDword());
    EXPECT_EQ(9u, stream.readByte());
}

// Reads end at the data, not at the capacity, and never wrap.
TEST(MemoryStreamTest, ReadsStopAtTheData)
{
    MemoryStream stream(nullptr, 64);
    stream.storeDword(7).storeFloat(2.5f);
    EXPECT_EQ(7u, stream.readDword());
    EXPECT_EQ(2.5f, stream.readFloat());
    // The block has 56 more bytes, none of them written.
    EXPECT_EQ(0u, stream.readDword());
    UInt8 destination[4] = {1, 1, 1, 1};
    EXPECT_FALSE(stream.readBuffer(destination, 1));
    EXPECT_EQ(1u, destination[0]);
    EXPECT_EQ(8u, stream.GetReadPosition());

    UInt8 memory[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    MemoryStream caller(memory, sizeof(memory));
    EXPECT_EQ(1u, caller.readDword());
    // position 4 + n wraps to below the length.
    EXPECT_FALSE(caller.readBuffer(destination, 0xFFFFFFFEu));
    EXPECT_EQ(4u, caller.GetReadPosition());
    EXPECT_EQ(2u, caller.readDword());
    EXPECT_EQ(0.0, caller.readDouble());
}

TEST(MemoryStreamTest, TypedValuesRoundTrip)
{
    MemoryStream stream(nullptr, 0);
    stream.storeByte(0xAB).storeWord(0xBEEF).storeDword(0xDEADBEEF).storeFloat(-1.25f).storeDouble(3.5);
    EXPECT_EQ(1u + 2 + 4 + 4 + 8, stream.GetWritePosition());
    EXPECT_EQ(0xABu, stream.readByte());
    EXPECT_EQ(0xBEEFu, stream.readWord());
    EXPECT_EQ(0xDEADBEEFu, stream.readDword());
    EXPECT_EQ(-1.25f, stream.readFloat());
    EXPECT_EQ(3.5, stream.readDouble());
    EXPECT_EQ(0u, stream.readByte());
}
} // namespace physicsmoduletests
