#include <gtest/gtest.h>
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include <cstring>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace physicsmoduletests
{
// The physics fixture, not the scene one: the process starts its classes once.
class MeshStandInsTest : public physicstest::PhysicsTest {};

TEST_F(MeshStandInsTest, ServicesAnswerFromTheStandIns)
{
    meshstandins::ScopedMeshStandIns meshes;
    Mesh* mesh = meshstandins::MakeBoxMesh();
    // MakeBoxMesh does not go through the fixture's MakeObject, so the mesh is entered in the
    // fixture's object list by hand.
    m_Objects.push_back(mesh->GetInstanceID());
    MeshServices& services = GetMeshServices();
    EXPECT_EQ(8, services.GetVertexCount(*mesh));
    EXPECT_EQ(12, services.GetPrimitiveCount(*mesh));
    // One bit only: MakeBoxMesh fills in positions, and the empty normal and uv arrays must not
    // count as channels.
    EXPECT_EQ(1u << kMeshChannelVertex, services.GetChannelMask(*mesh));
    EXPECT_EQ(&mesh->GetCollisionData(), services.GetCollisionData(*mesh));
}

TEST(MeshServicesTest, StripsBecomeListsWithoutDegenerates)
{
    // Seven indices give five windows: (0,1,2), (1,2,3), (2,3,3), (3,3,4) and (3,4,5). The third
    // and fourth repeat a corner and are dropped, but they still count for odd and even, so
    // (3,4,5) is number 4 and keeps its order.
    const UInt16 strip[] = {0, 1, 2, 3, 3, 4, 5};
    dynamic_array<UInt16> list;
    StripToTriangleList(strip, 7, list);
    const std::vector<UInt16> got(list.begin(), list.end());
    // Odd triangles come out as (s[i+1], s[i], s[i+2]): the same winding.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 2, 1, 3, 3, 4, 5}), got);
    EXPECT_EQ(3, CountStripTriangles(strip, 7));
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
    // A store that reaches or passes the capacity adds 4096 bytes, or twice its own size when it
    // is larger than 4096: 10000 adds 20000 and 5000 adds 10000. The check is made against the
    // capacity before the store, so a new stream that takes exactly 4096 bytes grows once and ends
    // up full.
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
        // Without caller memory the stream allocates its own block, even when the initial size is
        // 0.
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
    // The stream starts out on the caller's array and does not own it.
    MemoryStream stream(memory, sizeof(memory));
    EXPECT_FALSE(stream.OwnsBuffer());
    stream.storeDword(0xAABBCCDD);
    EXPECT_EQ(0xDDu, memory[0]);  // within capacity: written in place
    const UInt8 tail[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Four bytes are written and eight more need twelve, past the array's eight. The stream then
    // moves to a block of its own and takes the first four bytes with it.
    stream.storeBuffer(tail, sizeof(tail));
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_NE(memory, stream.GetBuffer());
    // Still the original value: no part of the store that did not fit may land in the caller's
    // array.
    EXPECT_EQ(5u, memory[4]);
    EXPECT_EQ(12u, stream.GetWritePosition());
    // Reading has its own position, which starts at 0 however much has been written.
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
    // Filled with ones, so that a failed read that touched the destination would be visible.
    UInt8 destination[4] = {1, 1, 1, 1};
    EXPECT_FALSE(stream.readBuffer(destination, 1));
    EXPECT_EQ(1u, destination[0]);
    // Failed reads do not move the position: it stays behind the two values that were really
    // there.
    EXPECT_EQ(8u, stream.GetReadPosition());

    UInt8 memory[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    // For caller memory the whole array counts as data from the start, without any store.
    MemoryStream caller(memory, sizeof(memory));
    EXPECT_EQ(1u, caller.readDword());
    // position 4 + n wraps to below the length.
    EXPECT_FALSE(caller.readBuffer(destination, 0xFFFFFFFEu));
    // In 32 bits 4 + 0xFFFFFFFE is 2, which a plain comparison of the sum with the length 8 would
    // accept. The read has to be refused with the position unchanged, so that the next dword is
    // still the second one.
    EXPECT_EQ(4u, caller.GetReadPosition());
    EXPECT_EQ(2u, caller.readDword());
    EXPECT_EQ(0.0, caller.readDouble());
}

TEST(MemoryStreamTest, TypedValuesRoundTrip)
{
    MemoryStream stream(nullptr, 0);
    stream.storeByte(0xAB).storeWord(0xBEEF).storeDword(0xDEADBEEF).storeFloat(-1.25f).storeDouble(3.5);
    // The values are packed without padding, 19 bytes in all, so the dword begins at offset 3.
    // They must be read in the order they were stored, since the stream keeps no types.
    EXPECT_EQ(1u + 2 + 4 + 4 + 8, stream.GetWritePosition());
    EXPECT_EQ(0xABu, stream.readByte());
    EXPECT_EQ(0xBEEFu, stream.readWord());
    EXPECT_EQ(0xDEADBEEFu, stream.readDword());
    EXPECT_EQ(-1.25f, stream.readFloat());
    EXPECT_EQ(3.5, stream.readDouble());
    EXPECT_EQ(0u, stream.readByte());
}

// --- Cooking and the module interface ---------------------------------------------

class PhysicsModuleTest : public physicstest::PhysicsTest
{
protected:
    // As a member it is in place before SetUp and goes only after TearDown, so the services also
    // cover the fixture's clean-up of the meshes.
    meshstandins::ScopedMeshStandIns m_Meshes;

    Mesh& MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<meshstandins::StandInSubMesh>& subMeshes)
    {
        Mesh& mesh = MakeObject<Mesh>();
        meshstandins::FillMesh(mesh, vertices, subMeshes);
        return mesh;
    }
    // The y of the first triangle's normal (the quad lies in the xz plane).
    static float FirstNormalY(const physics3d::TriangleMesh& mesh)
    {
        const std::vector<physics3d::Vec3>& v = mesh.getVertices();
        const std::vector<uint32_t>& i = mesh.getIndices();
        const Vector3f a(v[i[0]].x, v[i[0]].y, v[i[0]].z), b(v[i[1]].x, v[i[1]].y, v[i[1]].z),
            c(v[i[2]].x, v[i[2]].y, v[i[2]].z);
        // Only the sign matters to the callers: reversing the corner order turns the normal round
        // and flips it.
        return Cross(b - a, c - a).y;
    }
    static std::vector<Vector3f> Triangle() { return {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)}; }
};

TEST_F(PhysicsModuleTest, OneTriangleIsCookedTwice)
{
    Mesh& mesh = MakeMesh(Triangle(), {{{0, 1, 2}, kMeshTopologyTriangles}});
    PhysicsMesh* cooked = CreatePhysicsMeshFromMesh(&mesh, false, Matrix4x4f(), 0);
    ASSERT_NE(nullptr, cooked);
    physics3d::TriangleMesh* kit = ToTriangleMesh(cooked);
    // A mesh with a single triangle is handed to the kit with that triangle repeated. Both copies
    // must use the same corners in the same order.
    EXPECT_EQ(2u, kit->getTriangleCount());
    const std::vector<uint32_t>& indices = kit->getIndices();
    ASSERT_EQ(6u, indices.size());
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.begin() + 3),
              std::vector<uint32_t>(indices.begin() + 3, indices.end()));
    GetIPhysics()->ReleaseTriangleMesh(cooked);
}

TEST_F(PhysicsModuleTest, DuplicatedCornersAreWelded)
{
    // Two triangles of a quad, each with its own three corners of the four.
    Mesh& mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 0),
                           Vector3f(1, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
                          {{{0, 2, 1, 4, 3, 5}, kMeshTopologyTriangles}});
    PhysicsMesh* cooked = CreatePhysicsMeshFromMesh(&mesh, false, Matrix4x4f(), 0);
    ASSERT_NE(nullptr, cooked);
    // Eight vertices lie on four positions, so the weld leaves four. The triangle count stays at
    // two; the doubling applies to a lone triangle only.
    EXPECT_EQ(4u, ToTriangleMesh(cooked)->getVertexCount());
    EXPECT_EQ(2u, ToTriangleMesh(cooked)->getTriangleCount());
    GetIPhysics()->ReleaseTriangleMesh(cooked);
}

TEST_F(PhysicsModuleTest, MeshesThatCannotBeCooked)
{
    struct Case
    {
        std::vector<Vector3f> vertices;
        std::vector<meshstandins::StandInSubMesh> subMeshes;
        bool readable;
        const char* message;  // null: none
    };
    // An empty mesh fails silently, the other two with a message. In the last row one line
    // sub-mesh is enough to refuse the whole mesh, although its first sub-mesh is a good triangle.
    const Case cases[] = {
        {{}, {}, true, nullptr},
        {Triangle(), {{{0, 1, 2}, kMeshTopologyTriangles}}, false,
         "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"},
        {Triangle(), {{{0, 1, 2}, kMeshTopologyTriangles}, {{0, 1}, kMeshTopologyLines}}, true,
         "Failed to extract collision data: non-triangle mesh."},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh(c.vertices, c.subMeshes);
        mesh.SetIsReadable(c.readable);
        LogCapture log;
        EXPECT_EQ(nullptr, CreatePhysicsMeshFromMesh(&mesh, false, Matrix4x4f(), 0));
        // The routes report failure differently: this one returns a stream with nothing in it,
        // which the caller must still delete, while the direct cook and the interface return null.
        MemoryStream* stream = CookCollisionMeshToStream(&mesh, true);
        ASSERT_NE(nullptr, stream);
        EXPECT_EQ(0u, stream->GetWritePosition());  // returned empty
        GetIPhysics()->DeleteCookedStream(stream);
        EXPECT_EQ(nullptr, GetIPhysics()->CookMeshToStream(&mesh, kPhysicsTriangleMesh));
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        else
            EXPECT_EQ(0u, log.Count());
    }
}

TEST_F(PhysicsModuleTest, StripsMatricesAndMirroring)
{
    Matrix4x4f twice;
    twice.Get(0, 0) = 2.0f;
    twice.Get(1, 1) = 2.0f;
    twice.Get(2, 2) = 2.0f;
    struct Case
    {
        int topology;
        std::vector<UInt16> indices;
        int flags;
        UInt32 triangles;
        float maxX;            // the matrix applies only with flags
        bool flipped;          // winding against the unflipped cook
    };
    // The strip 0, 1, 3, 2 gives (0,1,3) and, turned round, (3,1,2): the same quad with the same
    // winding as the list. The doubling matrix is passed in every row but must be ignored when the
    // flags are 0, so the largest x stays 1. The mirrored flag applies it and also reverses the
    // winding, although the matrix itself mirrors nothing.
    const Case cases[] = {
        {kMeshTopologyTriangles, {0, 1, 2, 0, 2, 3}, 0, 2, 1.0f, false},
        {kMeshTopologyTriangleStrip, {0, 1, 3, 2}, 0, 2, 1.0f, false},
        {kMeshTopologyTriangles, {0, 1, 2, 0, 2, 3}, 1, 2, 2.0f, false},
        {kMeshTopologyTriangles, {0, 1, 2, 0, 2, 3}, kCollisionMeshMirrored, 2, 2.0f, true},
    };
    const std::vector<Vector3f> quad = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)};
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh(quad, {{c.indices, c.topology}});
        PhysicsMesh* cooked = CreatePhysicsMeshFromMesh(&mesh, false, twice, c.flags);
        // The reference for the winding: the same mesh cooked without matrix or flags.
        PhysicsMesh* plain = CreatePhysicsMeshFromMesh(&mesh, false, Matrix4x4f(), 0);
        ASSERT_NE(nullptr, cooked);
        ASSERT_NE(nullptr, plain);
        physics3d::TriangleMesh* kit = ToTriangleMesh(cooked);
        EXPECT_EQ(c.triangles, kit->getTriangleCount()) << c.flags;
        float maxX = 0.0f;
        for (const physics3d::Vec3& v : kit->getVertices())
            maxX = std::max(maxX, v.x);
        EXPECT_EQ(c.maxX, maxX) << c.flags;
        // The product of the two y values is negative exactly when the normals point to opposite
        // sides.
        EXPECT_EQ(c.flipped, FirstNormalY(*kit) * FirstNormalY(*ToTriangleMesh(plain)) < 0.0f) << c.flags;
        GetIPhysics()->ReleaseTriangleMesh(cooked);
        GetIPhysics()->ReleaseTriangleMesh(plain);
    }
}

TEST_F(PhysicsModuleTest, ConvexHullFromTheStreamThroughTheInterface)
{
    Mesh* box = meshstandins::MakeBoxMesh();
    m_Objects.push_back(box->GetInstanceID());
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    // The kind given here must be given again when the mesh is made from the stream.
    CookedMeshStream* stream = physics->CookMeshToStream(box, kPhysicsConvexMesh);
    ASSERT_NE(nullptr, stream);
    EXPECT_GT(static_cast<MemoryStream*>(stream)->GetWritePosition(), 0u);
    PhysicsMesh* convex = physics->CreatePhysicsMeshFromStream(*stream, kPhysicsConvexMesh);
    ASSERT_NE(nullptr, convex);
    EXPECT_EQ(8u, ToConvexMesh(convex)->getVertexCount());
    physics->ReleaseConvexMesh(convex);
    physics->DeleteCookedStream(stream);
    // Deleting a null stream is allowed, so callers need no check after a failed cook.
    physics->DeleteCookedStream(nullptr);
}

// The mesh's collision cache works through the module: shared meshes cooked
// on first use, streams cooked ahead and woken into meshes.
TEST_F(PhysicsModuleTest, TheMeshCollisionCacheCooksThroughTheModule)
{
    Mesh* box = meshstandins::MakeBoxMesh();
    m_Objects.push_back(box->GetInstanceID());
    MeshCollisionData& data = box->GetCollisionData();
    PhysicsMesh* triangles = data.GetSharedTriangleMesh(box);
    ASSERT_NE(nullptr, triangles);
    // The same pointer again: the second request is answered from the cache and does not cook.
    EXPECT_EQ(triangles, data.GetSharedTriangleMesh(box));
    EXPECT_EQ(12u, ToTriangleMesh(triangles)->getTriangleCount());

    // The threaded part only cooks into streams. PostLoad then turns them into kit meshes and lets
    // the streams go, so the two calls have to come in this order.
    data.PostLoadThreaded(box, kMeshUsagePrecookConvex);
    EXPECT_TRUE(data.HoldsCookedStreams());
    data.PostLoad(0x3);
    EXPECT_FALSE(data.HoldsCookedStreams());
    EXPECT_TRUE(data.HasConvex());
    EXPECT_EQ(8u, ToConvexMesh(data.GetSharedConvexMesh(box))->getVertexCount());
}

TEST_F(PhysicsModuleTest, InterfaceForwardsToTheManager)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    // Set on the manager and read through the interface; three different components would reveal a
    // mixed-up axis.
    GetPhysicsManager().SetGravity(Vector3f(0.0f, -3.0f, 1.0f));
    EXPECT_EQ(Vector3f(0.0f, -3.0f, 1.0f), physics->GetGravity());
}
} // namespace physicsmoduletests
