/*
 * Cooks small meshes, hangs cloths made from them in a scene, steps them and checks the positions,
 * indices and parents that come back. A Grid supplies the points and triangles, cook turns them
 * into a ClothMesh, and describe points a ClothDesc at the fixture's own vectors, which the steps
 * then fill. Those vectors are shared by the cloths of a test, so one cloth is described, run and
 * read before the next. The last test does without the fixture, to count what the SDK takes from
 * its allocator.
 */
#include "Platform/Physics3D/Physics3DCloth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DClothTests
{
using physics3dtest::Errors;

// An n x n grid in the xz plane, spacing s, centred on the origin.
struct Grid
{
    std::vector<Vec3> points;
    std::vector<uint16_t> tris;
    Grid(int n, float s)
    {
        // Points go row by row, so vertex (x, z) has index z * n + x and the first n lie at the
        // lowest z. Grid(3, 1) puts index 0 at (-1, 0, -1) and index 8 at (1, 0, 1).
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                points.push_back({(x - (n - 1) * 0.5f) * s, 0, (z - (n - 1) * 0.5f) * s});
        for (int z = 0; z + 1 < n; ++z)
            for (int x = 0; x + 1 < n; ++x)
            {
                // With n = 3, the cell at x = 1, z = 0 has corners a = 1, b = 2, c = 4, d = 5 and
                // gives triangles (1, 4, 2) and (2, 4, 5). Both wind so that their normals point
                // to +y.
                uint16_t a = uint16_t(z * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
                tris.insert(tris.end(), {a, c, b, b, c, d});
            }
    }
    // The description holds raw pointers into this Grid's vectors, so the Grid must stay alive and
    // unchanged until the description has been used. The strides are three floats and three 16-bit
    // indices.
    ClothMeshDesc desc(uint32_t flags = kClothMesh16BitIndices) const
    {
        ClothMeshDesc d;
        d.numVertices = uint32_t(points.size());
        d.numTriangles = uint32_t(tris.size() / 3);
        d.pointStrideBytes = 12;
        d.triangleStrideBytes = 6;
        d.points = points.data();
        d.triangles = tris.data();
        d.flags = flags;
        return d;
    }
};

struct ClothScene : physics3dtest::SceneTest
{
    // Cloths write here through raw pointers, so these vectors must not be resized while a cloth
    // that uses them is still being stepped.
    std::vector<Vec3> positions, normals;
    std::vector<uint16_t> indices, parents;
    uint32_t numVertices = 0, numIndices = 0, numParents = 0;
    std::vector<ClothMesh*> meshes;

    ~ClothScene() override
    {
        // Cloths go before meshes, because a mesh is not released while a cloth still refers to
        // it.
        releaseSceneCloths(*scene);
        for (ClothMesh* m : meshes)
            releaseClothMesh(sdk, m);
    }
    ClothMesh* cook(const ClothMeshDesc& d)
    {
        std::vector<uint8_t> data;
        if (!cookClothMesh(d, data))
            return nullptr;
        ClothMesh* m = createClothMesh(sdk, data.data(), data.size());
        meshes.push_back(m);
        return m;
    }
    // A description writing into this fixture's buffers, sized for maxVertices.
    ClothDesc describe(ClothMesh* mesh, uint32_t maxVertices)
    {
        // Assigning may move the storage that an earlier cloth was told to write to, so release
        // that cloth before calling this again if it could still be stepped.
        positions.assign(maxVertices, Vec3{});
        normals.assign(maxVertices, Vec3{});
        parents.assign(maxVertices, 0);
        // The index buffer is sized by the mesh's triangles and not by maxVertices, so a test can
        // change the vertex capacity alone.
        indices.assign(mesh->getNumTriangles() * 3, 0);
        ClothDesc d;
        d.clothMesh = mesh;
        d.meshData.verticesPos = positions.data();
        d.meshData.verticesNormal = normals.data();
        d.meshData.maxVertices = maxVertices;
        d.meshData.numVerticesPtr = &numVertices;
        d.meshData.indices = indices.data();
        d.meshData.maxIndices = uint32_t(indices.size());
        d.meshData.numIndicesPtr = &numIndices;
        d.meshData.parentIndices = parents.data();
        d.meshData.maxParentIndices = maxVertices;
        d.meshData.numParentIndicesPtr = &numParents;
        d.meshData.flags = kMeshData16BitIndices;
        return d;
    }
    Actor* staticBox(Vec3 p, Vec3 half)
    {
        // No body is set, which makes the actor static. The half vector holds half extents: centre
        // y = -1 with half 0.5 puts the top at -0.5.
        ActorDesc a;
        a.globalPose.p = p;
        ShapeDesc s;
        s.dimensions = half;
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
    void run(int steps, float dt = 1.0f / 60)
    {
        for (int i = 0; i < steps; ++i)
            stepCloths(*scene, dt);
    }
};

TEST_F(ClothScene, CookedMeshRoundTripsAndBadDataIsRefused)
{
    Grid g(3, 1);
    ClothMesh* m = cook(g.desc());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getNumVertices(), 9u);
    EXPECT_EQ(m->getNumTriangles(), 8u);
    EXPECT_FLOAT_EQ(m->points[8].x, 1.0f);

    std::vector<uint8_t> data;
    ASSERT_TRUE(cookClothMesh(g.desc(), data));
    // The damaged byte stays in place for the second call, which also passes only 10 bytes. Each
    // refusal adds one message, hence the count of two.
    data[4] = 9;  // version
    EXPECT_EQ(createClothMesh(sdk, data.data(), data.size()), nullptr);
    EXPECT_EQ(createClothMesh(sdk, data.data(), 10), nullptr);
    EXPECT_EQ(errors.messages.size(), 2u);

    Grid bad(2, 1);
    bad.tris[0] = 7;  // beyond the vertices
    EXPECT_FALSE(cookClothMesh(bad.desc(), data));
}

TEST_F(ClothScene, SixteenBitBuffersBeyond65536VerticesAreRefused)
{
    Grid g(3, 1);
    ClothMesh* m = cook(g.desc());
    struct Row
    {
        uint32_t maxVertices;
        bool valid;
    };
    // 65536 vertices use indices 0 to 65535, the last that 16 bits can hold; a 65537th vertex
    // would need index 65536. describe asks for 16-bit indices, so the limit applies.
    for (Row r : {Row{9, true}, Row{65536, true}, Row{65537, false}, Row{131072, false}})
    {
        ClothDesc d = describe(m, r.maxVertices);
        EXPECT_EQ(d.isValid(), r.valid) << r.maxVertices;
    }
}

TEST_F(ClothScene, SheetFallsAndRestsOnABox)
{
    staticBox({0, -1, 0}, {2, 0.5f, 2});  // top at y = -0.5
    Grid g(5, 0.25f);
    ClothDesc d = describe(cook(g.desc()), 25);
    // The sheet rests this far above the box: -0.5 + 0.05 = -0.45, the height checked below.
    d.thickness = 0.05f;
    Cloth* c = createCloth(*scene, d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(numVertices, 0u);  // written by the steps
    run(120);
    EXPECT_EQ(numVertices, 25u);
    // 4 x 4 cells of two triangles with three indices each: 16 * 2 * 3 = 96.
    EXPECT_EQ(numIndices, 96u);
    for (uint32_t i = 0; i < 25; ++i)
    {
        EXPECT_NEAR(positions[i].y, -0.45f, 0.02f) << i;
        EXPECT_NEAR(std::fabs(normals[i].y), 1.0f, 0.05f);
    }

    // Without collision it falls through.
    c->setFlags(c->getFlags() | kClothDisableCollision);
    // A cloth that has come to rest may be asleep, and a sleeping cloth does not move, so it is
    // woken before the fall is measured.
    c->wakeUp();
    run(60);
    EXPECT_LT(positions[0].y, -1.0f);
}

TEST_F(ClothScene, AttachedParticlesStayWhileTheRestHangs)
{
    Grid g(5, 0.25f);
    ClothDesc d = describe(cook(g.desc()), 25);
    Cloth* c = createCloth(*scene, d);
    // A thin box over the first row (z = -0.5).
    Actor* bar = staticBox({0, 0, -0.5f}, {1, 0.05f, 0.05f});
    // Attaching takes the particles that lie inside the shape. The bar covers z from -0.55 to
    // -0.45, so it holds vertices 0 to 4 and misses the next row at z = -0.25.
    c->attachToShape(bar->getShapes()[0].get(), 0);
    run(120);
    for (int x = 0; x < 5; ++x)
        EXPECT_NEAR(positions[x].y, 0.0f, 1e-4f);
    // Vertex 24 is the far corner of the last row, a whole sheet length of 1 from the bar.
    EXPECT_LT(positions[24].y, -0.5f);
}

TEST_F(ClothScene, TearingSplitsVerticesWithParentsUpToTheBuffer)
{
    Grid g(6, 0.2f);
    ClothMesh* mesh = cook(g.desc(kClothMesh16BitIndices | kClothMeshTearable));
    struct Row
    {
        uint32_t flags;
        uint32_t capacity;
        bool tears;
    };
    // The mesh has 36 vertices. The first row shows that a tearable mesh stays whole unless the
    // cloth has the flag too; the last leaves room for just two new vertices, so tearing has to
    // stop at 38.
    for (Row r : {Row{kClothGravity, 72, false}, Row{kClothGravity | kClothTearable, 72, true},
                  Row{kClothGravity | kClothTearable, 38, true}})
    {
        ClothDesc d = describe(mesh, r.capacity);
        d.flags = r.flags;
        // A low tear limit and a strong downward pull make the sheet rip within the 30 steps while
        // its first row is held.
        d.tearFactor = 1.1f;
        d.externalAcceleration = {0, -400, 0};
        Cloth* c = createCloth(*scene, d);
        ASSERT_NE(c, nullptr);
        Actor* bar = staticBox({0, 0, -0.5f}, {1, 0.05f, 0.05f});
        c->attachToShape(bar->getShapes()[0].get(), 0);
        run(30);
        EXPECT_EQ(numVertices > 36, r.tears) << r.flags;
        EXPECT_LE(numVertices, r.capacity);
        EXPECT_EQ(numParents, numVertices);
        // Vertices made by tearing follow the 36 cooked ones. Their parent must be a cooked
        // vertex, even when the vertex that split was itself made by a tear.
        for (uint32_t i = 36; i < numVertices; ++i)
            EXPECT_LT(parents[i], 36) << i;
        for (uint32_t i = 0; i < numIndices; ++i)
            ASSERT_LT(indices[i], numVertices);
        releaseCloth(*scene, c);
        scene->releaseActor(bar);
    }
}

TEST_F(ClothScene, PressureInflatesAClosedMesh)
{
    // An octahedron.
    std::vector<Vec3> p{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The faces wind outwards: 0, 2, 4 has its normal along (1, 1, 1). Pressure depends on a
    // closed surface with consistent winding.
    std::vector<uint16_t> t{0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    ClothMeshDesc md;
    md.numVertices = 6;
    md.numTriangles = 8;
    md.triangleStrideBytes = 6;
    md.points = p.data();
    md.triangles = t.data();
    md.flags = kClothMesh16BitIndices;
    ClothMesh* mesh = cook(md);
    // Returns the distance between the two x tips after a second, 2 in the undeformed mesh. The
    // flags are replaced and not added to, so gravity is off and the pressure flag is the only
    // difference between the two runs.
    auto extent = [&](uint32_t flags) {
        ClothDesc d = describe(mesh, 6);
        d.flags = flags;
        d.pressure = 2;
        d.stretchingStiffness = 0.2f;
        Cloth* c = createCloth(*scene, d);
        run(60);
        float e = positions[0].x - positions[1].x;
        releaseCloth(*scene, c);
        return e;
    };
    EXPECT_NEAR(extent(0), 2.0f, 1e-4f);
    EXPECT_GT(extent(kClothPressure), 2.1f);
}

TEST_F(ClothScene, ZeroMaxDistanceHoldsParticlesOnTheirTargets)
{
    Grid g(3, 1);
    ClothDesc d = describe(cook(g.desc()), 9);
    Cloth* c = createCloth(*scene, d);
    std::vector<Vec3> targets(g.points);
    for (Vec3& v : targets)
        v.y = 2;
    std::vector<ClothConstrainCoefficients> k(9);
    // Only the centre particle gets some play. Its target is at y = 2, so gravity may pull it down
    // to 1.5 but no further, while the others are lifted from y = 0 and pinned.
    k[4].maxDistance = 0.5f;
    c->setConstrainPositions(targets.data(), 12);
    c->setConstrainCoefficients(k.data(), sizeof(ClothConstrainCoefficients));
    run(60);
    for (int i = 0; i < 9; ++i)
        if (i != 4)
            EXPECT_NEAR(positions[i].y, 2.0f, 1e-4f) << i;
    EXPECT_LT(positions[4].y, 1.99f);
    EXPECT_GE(positions[4].y, 1.5f - 1e-4f);
}

TEST_F(ClothScene, StaticOrSleepingClothsDoNotMoveAndCallsAreRecorded)
{
    Grid g(3, 1);
    ClothDesc d = describe(cook(g.desc()), 9);
    d.flags |= kClothStatic;
    Cloth* c = createCloth(*scene, d);
    run(10);
    EXPECT_EQ(positions[0].y, 0.0f);
    // This replaces the whole flag set and so drops kClothStatic. From here on only sleep can hold
    // the cloth still.
    c->setFlags(kClothGravity);
    c->putToSleep();
    run(10);
    EXPECT_EQ(positions[0].y, 0.0f);
    EXPECT_TRUE(c->isSleeping());

    // Recording starts after the setup, so the log holds the three setter calls below; the step
    // adds no entry.
    sdk.setRecording(true);
    c->wakeUp(0.39999998f);
    c->setBendingStiffness(0.5f);
    c->setExternalAcceleration({1, 2, 3});
    run(1);
    EXPECT_LT(positions[0].y, 0.0f);
    ASSERT_EQ(sdk.log().size(), 3u);
    EXPECT_EQ(sdk.log()[0].op, "Cloth.wakeUp");
    EXPECT_EQ(sdk.log()[1].op, "Cloth.setBendingStiffness");
    EXPECT_EQ(sdk.log()[2].values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(getCloths(*scene).size(), 1u);
    EXPECT_EQ(getCloths(*scene)[0]->getClothMesh()->getReferenceCount(), 1u);
    EXPECT_FALSE(releaseClothMesh(sdk, c->getClothMesh()));
}
TEST_F(ClothScene, ScenesStepTheirClothsAndReleaseThem)
{
    Grid g(3, 1);
    ClothMesh* mesh = cook(g.desc());
    SceneDesc desc;
    desc.gravity = Vec3{0, 0, 5};
    Scene* other = sdk.createScene(desc);
    Cloth* c = createCloth(*other, describe(mesh, 9));
    ASSERT_NE(c, nullptr);
    // No stepCloths call here: simulating the scene must step its cloths itself. Vertex 0 starts
    // at z = -1, and its y stays exactly 0 because the gravity has no y part.
    other->simulate(0.1f);  // the scene's own gravity, along +z
    EXPECT_GT(positions[0].z, -1.0f + 0.01f);
    EXPECT_EQ(positions[0].y, 0.0f);
    EXPECT_EQ(mesh->getReferenceCount(), 1u);
    // Releasing the scene must release its cloth too, which drops the mesh's count to zero and
    // lets the fixture release the mesh later.
    sdk.releaseScene(other);
    EXPECT_EQ(mesh->getReferenceCount(), 0u);
    EXPECT_TRUE(getCloths(*scene).empty());
}
// Counts the blocks it hands out.
struct CountingAllocator : Allocator
{
    long live = 0;
    void* malloc(size_t size) override
    {
        ++live;
        return std::malloc(size);
    }
    void free(void* memory) override
    {
        if (memory != nullptr)
            --live;
        std::free(memory);
    }
};

TEST(ClothMemory, ClothStorageComesFromTheSdkAllocator)
{
    CountingAllocator counting;
    {
        // The inner scope destroys the SDK before the final check for zero, so the SDK's own
        // blocks are counted as well.
        SDK sdk(&counting, nullptr);
        Scene* scene = sdk.createScene(SceneDesc{});
        Grid g(4, 0.5f);
        std::vector<uint8_t> data;
        ASSERT_TRUE(cookClothMesh(g.desc(), data));
        ClothMesh* mesh = createClothMesh(sdk, data.data(), data.size());
        // Taken after the scene and mesh exist, so the difference belongs to the cloth and its
        // steps. The cloth gets no output buffers here.
        const long before = counting.live;
        ClothDesc d;
        d.clothMesh = mesh;
        Cloth* c = createCloth(*scene, d);
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < 10; ++i)
            stepCloths(*scene, 0.02f);
        EXPECT_GT(counting.live, before);
        releaseCloth(*scene, c);
        EXPECT_EQ(counting.live, before);
        EXPECT_TRUE(releaseClothMesh(sdk, mesh));
    }
    EXPECT_EQ(counting.live, 0);
}
}  // namespace Physics3DClothTests
