/*
 * Cooks small meshes into a memory stream, loads them back and uses them in rays, sweeps,
 * simulation and character movement. Data runs from a mesh descriptor through the cooker into
 * BytesStream, then through a create call into a mesh that a shape refers to. The corruption tests
 * patch the cooked bytes in place, so their offsets depend on the layout: five 4-byte header
 * fields, then the payload from byte 20. A mesh can be released only when no shape uses it, so
 * actors go first.
 */
#include "Platform/Physics3D/Physics3DController.h"
#include "Platform/Physics3D/Physics3DMesh.h"
#include "Platform/Physics3D/Physics3DSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DMeshTests
{
using physics3dtest::Errors;

// A bounded stream over a byte vector: reads stop at the data.
struct BytesStream : Stream
{
    // Writes append at the end while reads advance at, so a stream that has just been cooked into
    // can be read from the start without a rewind.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    // The value starts at zero and stays zero when too few bytes are left, so a typed read past
    // the end yields 0; only readBuffer reports the failure.
    template <class T>
    T read()
    {
        T v{};
        readBuffer(&v, sizeof v);
        return v;
    }
    uint8_t readByte() override { return read<uint8_t>(); }
    uint16_t readWord() override { return read<uint16_t>(); }
    uint32_t readDword() override { return read<uint32_t>(); }
    float readFloat() override { return read<float>(); }
    double readDouble() override { return read<double>(); }
    bool readBuffer(void* out, uint32_t n) override
    {
        // Since at never passes the size, the subtraction cannot wrap. A refused read copies
        // nothing and leaves the position where it was.
        if (n > bytes.size() - at) return false;
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return true;
    }
    Stream& storeByte(uint8_t v) override { return storeBuffer(&v, 1); }
    // Values go out in the machine's own byte order and with the widths that read() takes back,
    // which is why the tests can patch fields with a plain memcpy.
    Stream& storeWord(uint16_t v) override { return storeBuffer(&v, 2); }
    Stream& storeDword(uint32_t v) override { return storeBuffer(&v, 4); }
    Stream& storeFloat(float v) override { return storeBuffer(&v, 4); }
    Stream& storeDouble(double v) override { return storeBuffer(&v, 8); }
    Stream& storeBuffer(const void* p, uint32_t n) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

// The cooked format's payload checksum.
uint32_t fnv1a(const uint8_t* p, size_t n)
{
    uint32_t h = 2166136261u;
    // Xor first, then multiply, with unsigned wraparound keeping the low 32 bits. This must match
    // the cooker's sum exactly, or the payloads re-summed below would stop at the checksum and
    // never reach the later checks.
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Two triangles of a unit quad in the xz plane at y = 0, wound to face +y.
const float kQuad[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
// The shared diagonal is x = z: triangle 0 covers the half with x <= z, triangle 1 the half with x
// >= z. The ray and sweep tests pick their points by this split.
const uint16_t kQuadTris[] = {0, 1, 2, 0, 2, 3};

// Points into the constant arrays above, so the returned copy stays usable. The stride of 6 fits
// three 16-bit indices; passing flags without kMesh16BitIndices makes the description invalid,
// which one test relies on.
TriangleMeshDesc quadDesc(uint32_t flags = kMesh16BitIndices)
{
    TriangleMeshDesc d;
    d.numVertices = 4;
    d.numTriangles = 2;
    d.points = kQuad;
    d.triangles = kQuadTris;
    d.triangleStrideBytes = 6;
    d.flags = flags;
    return d;
}

BytesStream cookedQuad(uint32_t flags = kMesh16BitIndices)
{
    BytesStream s;
    // EXPECT and not ASSERT, since the fatal form returns void and cannot be used in a function
    // with a result.
    EXPECT_TRUE(cookTriangleMesh(quadDesc(flags), s));
    return s;
}

struct Physics3DMesh : physics3dtest::SceneTest
{

    // A static actor holding one mesh shape.
    Actor* meshActor(TriangleMesh* mesh, Pose pose)
    {
        // Leaving the body pointer unset is what makes the actor static.
        ActorDesc a;
        a.globalPose = pose;
        ShapeDesc s;
        s.type = ShapeType::TriangleMesh;
        s.triangleMesh = mesh;
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
    // The quad scaled by 20 and centred on the origin: a floor at y = 0.
    TriangleMesh* floorMesh()
    {
        std::vector<float> big(std::begin(kQuad), std::end(kQuad));
        // Every second of three coordinates is y and stays 0; the others map 0 to -10 and 1 to 10,
        // so corner (1, 0, 1) becomes (10, 0, 10). The diagonal stays on x = z, so face numbers
        // split the floor as they do the quad.
        for (size_t i = 0; i < big.size(); ++i) big[i] = i % 3 == 1 ? 0 : big[i] * 20 - 10;
        TriangleMeshDesc d = quadDesc();
        d.points = big.data();
        BytesStream s;
        EXPECT_TRUE(cookTriangleMesh(d, s));
        return createTriangleMesh(sdk, s);
    }
    ConvexMesh* cube(float half)
    {
        std::vector<float> points;
        // The three bits of i choose the signs of x, y and z: i = 5, binary 101, gives (half,
        // -half, half).
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k) points.push_back(i >> k & 1 ? half : -half);
        ConvexMeshDesc d;
        d.numVertices = 8;
        d.points = points.data();
        // Only points are given, no triangles; this flag has the cooker build the faces.
        d.flags = kConvexComputeHull;
        BytesStream s;
        EXPECT_TRUE(cookConvexMesh(d, s));
        return createConvexMesh(sdk, s);
    }
};

TEST_F(Physics3DMesh, CookedTriangleMeshReadsBackAsCooked)
{
    for (uint32_t flags : {kMesh16BitIndices, kMesh16BitIndices | kMeshFlipNormals})
    {
        BytesStream s = cookedQuad(flags);
        TriangleMesh* mesh = createTriangleMesh(sdk, s);
        ASSERT_NE(mesh, nullptr) << (errors.messages.empty() ? "" : errors.messages.back());
        EXPECT_EQ(mesh->getVertexCount(), 4u);
        EXPECT_EQ(mesh->getTriangleCount(), 2u);
        // Vertex 2 is (1, 0, 1), so this checks that cooking kept both the order and the
        // positions.
        EXPECT_FLOAT_EQ(mesh->getVertices()[2].x, 1);
        EXPECT_FLOAT_EQ(mesh->getVertices()[2].z, 1);
        // Flipping swaps the last two corners of every triangle.
        std::vector<uint32_t> want = flags & kMeshFlipNormals ? std::vector<uint32_t>{0, 2, 1, 0, 3, 2}
                                                              : std::vector<uint32_t>{0, 1, 2, 0, 2, 3};
        EXPECT_EQ(mesh->getIndices(), want);
        EXPECT_EQ(s.at, s.bytes.size());  // read exactly what was cooked
        releaseTriangleMesh(sdk, mesh);
    }
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Physics3DMesh, ConvexCookingKeepsTheHullOnly)
{
    // A cube's corners and its centre: the hull has the 8 corners, 6 faces as 12 triangles.
    std::vector<float> points;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) points.push_back(i >> k & 1 ? 1.0f : -1.0f);
    // The ninth point lies inside the cube and must be missing from the cooked vertices.
    points.insert(points.end(), {0, 0, 0});
    ConvexMeshDesc d;
    d.numVertices = 9;
    d.points = points.data();
    d.flags = kConvexComputeHull;
    BytesStream s;
    ASSERT_TRUE(cookConvexMesh(d, s));
    ConvexMesh* mesh = createConvexMesh(sdk, s);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getVertexCount(), 8u);
    EXPECT_EQ(mesh->getTriangleCount(), 12u);
    releaseConvexMesh(sdk, mesh);
}

TEST_F(Physics3DMesh, BadDescriptionsAreNotCooked)
{
    Errors cookErrors;
    uint16_t outOfRange[] = {0, 1, 7};
    TriangleMeshDesc badIndex = quadDesc();
    // The array holds just three indices, so the count drops to one triangle. Index 7 is past the
    // last vertex, 3.
    badIndex.numTriangles = 1;
    badIndex.triangles = outOfRange;
    TriangleMeshDesc noPoints = quadDesc();
    noPoints.points = nullptr;
    TriangleMeshDesc shortStride = quadDesc(0);  // 32-bit indices need 12 bytes a triangle
    for (const TriangleMeshDesc& d : {badIndex, noPoints, shortStride})
    {
        BytesStream s;
        EXPECT_FALSE(cookTriangleMesh(d, s, &cookErrors));
        // A refused description must leave the stream untouched, with no partial header.
        EXPECT_TRUE(s.bytes.empty());
    }
    // Flat points span no hull.
    ConvexMeshDesc flat;
    flat.numVertices = 4;
    flat.points = kQuad;
    BytesStream s;
    EXPECT_FALSE(cookConvexMesh(flat, s, &cookErrors));
    // Three triangle descriptions and the flat hull, with one message each.
    EXPECT_EQ(cookErrors.messages.size(), 4u);
    EXPECT_NE(cookErrors.messages.back().find("span no volume"), std::string::npos);
}

TEST_F(Physics3DMesh, TruncatedCookedDataGivesNullAndAClearError)
{
    const BytesStream whole = cookedQuad();
    // Tries every proper prefix, from the empty stream to one byte short, so the cut falls in each
    // header field and throughout the payload. Each must give one message and no mesh.
    for (size_t length = 0; length < whole.bytes.size(); ++length)
    {
        BytesStream s;
        s.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + length);
        errors.messages.clear();
        EXPECT_EQ(createTriangleMesh(sdk, s), nullptr) << length;
        ASSERT_EQ(errors.messages.size(), 1u) << length;
        EXPECT_NE(errors.messages[0].find("truncated"), std::string::npos) << errors.messages[0];
    }
}

TEST_F(Physics3DMesh, CorruptCookedDataIsRejected)
{
    const BytesStream whole = cookedQuad();
    // Every single flipped byte is caught: header fields by their checks, the payload by its checksum.
    for (size_t i = 0; i < whole.bytes.size(); ++i)
    {
        BytesStream s = whole;
        // Xor with a nonzero value always changes the byte. In the payload the sum is then sure to
        // differ: multiplying by an odd number modulo 2^32 can be undone, so two different running
        // values never meet again over equal remaining bytes.
        s.bytes[i] ^= 0x5A;
        s.at = 0;
        errors.messages.clear();
        EXPECT_EQ(createTriangleMesh(sdk, s), nullptr) << i;
        EXPECT_EQ(errors.messages.size(), 1u) << i;
    }
    struct Case
    {
        size_t offset;
        uint32_t value;
        const char* message;
    };
    // Offsets 0, 4, 8, 12 and 16 hold the magic, version, mesh kind, payload size and checksum.
    // The two sizes fail differently: 0xFFFFFFF0 is refused as out of range, while 1 << 20 is an
    // acceptable size but more than the stream holds.
    const Case cases[] = {
        {0, 0x4F4F4F4F, "createTriangleMesh: not cooked mesh data (bad magic)"},
        {4, 2, "createTriangleMesh: cooked mesh version 2 is not supported (expected 1)"},
        {8, 2, "createTriangleMesh: cooked data holds a convex mesh, not a triangle mesh"},
        {12, 0xFFFFFFF0u, "createTriangleMesh: cooked data is corrupt (payload size out of range)"},
        {12, 1u << 20, "createTriangleMesh: cooked data is truncated"},
        {16, 0, "createTriangleMesh: cooked data is corrupt (checksum mismatch)"},
    };
    for (const Case& c : cases)
    {
        BytesStream s = whole;
        s.at = 0;
        std::memcpy(&s.bytes[c.offset], &c.value, 4);
        errors.messages.clear();
        EXPECT_EQ(createTriangleMesh(sdk, s), nullptr);
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_EQ(errors.messages[0], c.message);
    }
    // Well-summed payloads that lie: each check behind the checksum.
    struct Lie
    {
        size_t offset;  // into the payload: counts, then vertices, then indices
        uint32_t value;
        const char* message;
    };
    const float nan = std::nanf("");
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    // The counts must account for the payload exactly: 5 vertices need more bytes than there are,
    // and 0 triangles leave some over. The last row skips 8 bytes of counts and 48 of vertices to
    // reach the indices, where 4 is one past the last vertex.
    const Lie lies[] = {
        {0, 5, "createTriangleMesh: cooked data is corrupt (counts disagree with its size)"},
        {4, 0, "createTriangleMesh: cooked data is corrupt (counts disagree with its size)"},
        {8, nanBits, "createTriangleMesh: cooked data is corrupt (vertex not finite)"},
        {8 + 48 + 4, 4, "createTriangleMesh: cooked data is corrupt (index out of range)"},
    };
    for (const Lie& lie : lies)
    {
        BytesStream s = whole;
        s.at = 0;
        std::memcpy(&s.bytes[20 + lie.offset], &lie.value, 4);
        // Sums the altered payload again and stores the result in the header at 16, so the
        // checksum passes and the check behind it has to catch the lie.
        uint32_t sum = fnv1a(s.bytes.data() + 20, s.bytes.size() - 20);
        std::memcpy(&s.bytes[16], &sum, 4);
        errors.messages.clear();
        EXPECT_EQ(createTriangleMesh(sdk, s), nullptr);
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_EQ(errors.messages[0], lie.message);
    }
    // A triangle mesh is no convex mesh.
    BytesStream s = whole;
    s.at = 0;
    errors.messages.clear();
    EXPECT_EQ(createConvexMesh(sdk, s), nullptr);
    EXPECT_EQ(errors.messages.at(0), "createConvexMesh: cooked data holds a triangle mesh, not a convex mesh");
}

TEST_F(Physics3DMesh, RayOnATriangleMeshNamesTheFaceAndItsUV)
{
    BytesStream cooked = cookedQuad();
    TriangleMesh* mesh = createTriangleMesh(sdk, cooked);
    ASSERT_NE(mesh, nullptr);
    // Turned a quarter about y and moved: rays are tested in the shape's own frame.
    const float h = std::sqrt(0.5f);
    // Sine and cosine of 45 degrees are both sqrt(0.5), which makes this quaternion a 90 degree
    // turn about +y.
    Pose pose{{10, 2, 0}, {0, h, 0, h}};
    Actor* actor = meshActor(mesh, pose);
    ASSERT_NE(actor, nullptr) << (errors.messages.empty() ? "" : errors.messages.back());
    struct Case
    {
        float x, z;  // the point in the mesh's frame
        bool fromBelow;
        uint32_t face;
        float u, v;  // point = (1 - u - v) v0 + u v1 + v v2
        float normalY;
    };
    // On face 0 the weights give x = v and z = u + v, so (0.25, 0.75) means v = 0.25 and u = 0.5.
    // On face 1 they give x = u + v and z = u, so (0.75, 0.25) means u = 0.25 and v = 0.5.
    const Case cases[] = {
        {0.25f, 0.75f, false, 0, 0.5f, 0.25f, 1},
        {0.75f, 0.25f, false, 1, 0.25f, 0.5f, 1},
        {0.25f, 0.75f, true, 0, 0.5f, 0.25f, -1},  // the back side is hit too, its normal towards the ray
        {0.5f, 0.9f, false, 0, 0.4f, 0.5f, 1},
    };
    for (const Case& c : cases)
    {
        // Local (x, 0, z) in world: the quarter turn maps x to -z and z to x.
        Vec3 world{10 + c.z, 2, -c.x};
        // Both starts are 5 away from the plane y = 2, so one expected distance serves rays from
        // either side.
        Vec3 origin{world.x, c.fromBelow ? -3.0f : 7.0f, world.z};
        RaycastHit hit;
        ASSERT_TRUE(scene->raycastClosestShape(origin, {0, c.fromBelow ? 1.0f : -1.0f, 0}, 100, false, ~0u, hit));
        EXPECT_EQ(hit.shape, actor->getShapes()[0].get());
        EXPECT_EQ(hit.faceID, c.face);
        EXPECT_NEAR(hit.u, c.u, 1e-5);
        EXPECT_NEAR(hit.v, c.v, 1e-5);
        EXPECT_NEAR(hit.distance, 5, 1e-5);
        EXPECT_NEAR(hit.point.x, world.x, 1e-5);
        EXPECT_NEAR(hit.point.z, world.z, 1e-5);
        EXPECT_NEAR(hit.normal.y, c.normalY, 1e-5);
    }
    // Beside the quad and short of it: no hit.
    RaycastHit hit;
    // In the world the quad covers x from 10 to 11 and z from -1 to 0. The first ray passes at x =
    // 12; the second is over the quad but ends at 4.9, just short of the 5 it needs.
    EXPECT_FALSE(scene->raycastClosestShape({12, 7, 0.5f}, {0, -1, 0}, 100, false, ~0u, hit));
    EXPECT_FALSE(scene->raycastClosestShape({10.5f, 7, -0.5f}, {0, -1, 0}, 4.9f, false, ~0u, hit));
    // A mesh in use stays until its shapes are gone.
    releaseTriangleMesh(sdk, mesh);
    // The refused release must leave the mesh working, which the next ray confirms. Once the actor
    // and its shape are gone, the same call succeeds silently.
    EXPECT_EQ(errors.messages.back(), "releaseTriangleMesh: the mesh is still used by 1 shape; release them first");
    ASSERT_TRUE(scene->raycastClosestShape({10.5f, 7, -0.5f}, {0, -1, 0}, 100, false, ~0u, hit));
    scene->releaseActor(actor);
    errors.messages.clear();
    releaseTriangleMesh(sdk, mesh);
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Physics3DMesh, ConvexBodyFallsAndRestsOnAMeshFloor)
{
    TriangleMesh* floor = floorMesh();
    ConvexMesh* hull = cube(0.5f);
    ASSERT_TRUE(floor && hull);
    Actor* ground = meshActor(floor, {});
    BodyDesc body;
    ActorDesc a;
    a.globalPose.p = {0, 3, 0};
    a.body = &body;
    // The body sets no mass, so it is derived: a cube of side 1 has volume 1, and density 2 makes
    // it 2.
    a.density = 2;
    ShapeDesc s;
    s.type = ShapeType::ConvexMesh;
    s.convexMesh = hull;
    a.shapes.push_back(s);
    Actor* box = scene->createActor(a);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->getMass(), 2.0f, 1e-4);  // density x the hull's volume
    // Three seconds: the fall of 2.5 takes about 0.7 s and the rest is for settling.
    for (int i = 0; i < 180; ++i) scene->simulate(1.0f / 60);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.05f);
    // Rays meet the hull exactly: its face, not its margin.
    RaycastHit hit;
    ASSERT_TRUE(scene->raycastClosestShape({box->getGlobalPose().p.x, 5, box->getGlobalPose().p.z}, {0, -1, 0}, 100,
                                           false, ~0u, hit));
    EXPECT_EQ(hit.shape, box->getShapes()[0].get());
    // Measured from the box's present height, so any small resting offset cancels out and the
    // tolerance can be tighter than the one for the resting height.
    EXPECT_NEAR(hit.point.y, box->getGlobalPose().p.y + 0.5f, 0.01f);
    EXPECT_NEAR(hit.normal.y, 1, 0.01f);
    scene->releaseActor(box);
    scene->releaseActor(ground);
    releaseConvexMesh(sdk, hull);
    releaseTriangleMesh(sdk, floor);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}

TEST_F(Physics3DMesh, SweepsAndControllersMeetMeshes)
{
    TriangleMesh* floor = floorMesh();
    ASSERT_NE(floor, nullptr);
    Actor* ground = meshActor(floor, {});
    ShapeDesc sphere;
    sphere.type = ShapeType::Sphere;
    sphere.radius = 0.5f;
    Pose from;
    // In the quad's frame (-5, 5) is (0.25, 0.75), on face 0. The sphere's underside starts at 4 -
    // 0.5 = 3.5, which is the sweep distance.
    from.p = {-5, 4, 5};  // above the first triangle (x <= z in the quad's frame)
    SweepHit hit;
    ASSERT_TRUE(sweepClosest(*scene, sphere, from, {0, -1, 0}, 10, SweepFilter{}, hit));
    EXPECT_EQ(hit.shape, ground->getShapes()[0].get());
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3);
    EXPECT_EQ(hit.faceIndex, 0u);
    from.p = {5, 4, -5};
    ASSERT_TRUE(sweepClosest(*scene, sphere, from, {0, -1, 0}, 10, SweepFilter{}, hit));
    EXPECT_EQ(hit.faceIndex, 1u);
    // A controller lands on the mesh.
    ControllerManager* manager = createControllerManager(nullptr);
    CapsuleControllerDesc d;
    d.position = {0, 3, 0};
    d.radius = 0.5f;
    d.height = 1;
    d.skinWidth = 0.05f;
    Controller* c = manager->createController(scene, d);
    ASSERT_NE(c, nullptr);
    uint32_t flags = 0;
    // Stops at the first move that reports ground, so flags holds that move's result. The drop
    // from 3 to 1.05 takes about 20 moves of 0.1; the bound of 60 ends the loop if the floor is
    // missed.
    for (int i = 0; i < 60 && !(flags & kControllerDown); ++i) c->move({0, -0.1f, 0}, ~0u, 0, flags);
    EXPECT_EQ(flags, kControllerDown);
    // Half the height, the radius and the skin: 0.5 + 0.5 + 0.05 = 1.05 above the floor.
    EXPECT_NEAR(c->getPosition().y, 1.05, 0.02);
    // Taken down from user to used: the controllers, then the actor with the mesh shape, then the
    // mesh.
    releaseControllerManager(manager);
    scene->releaseActor(ground);
    releaseTriangleMesh(sdk, floor);
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}
// Overlaps with a mesh name the mesh's shape, not its triangle: a controller
// sunk into the second triangle is pushed out of it.
TEST_F(Physics3DMesh, ControllersArePushedOutOfAnyTriangle)
{
    TriangleMesh* floor = floorMesh();
    ASSERT_NE(floor, nullptr);
    Actor* ground = meshActor(floor, {});
    ControllerManager* manager = createControllerManager(nullptr);
    CapsuleControllerDesc d;
    // The capsule reaches 0.5 + 0.5 = 1 below its centre, so its lowest point starts at -0.2.
    d.position = {5, 0.8f, -5};  // over triangle 1, 0.2 deep
    d.radius = 0.5f;
    d.height = 1;
    d.skinWidth = 0.05f;
    Controller* c = manager->createController(scene, d);
    ASSERT_NE(c, nullptr);
    uint32_t flags = 0;
    // The move itself only points down, so the rise from 0.8 to 1.05 can come only from resolving
    // the overlap.
    c->move({0, -0.01f, 0}, ~0u, 0, flags);
    EXPECT_EQ(flags, kControllerDown);
    EXPECT_NEAR(c->getPosition().y, 1.05, 0.02);
    releaseControllerManager(manager);
    scene->releaseActor(ground);
    releaseTriangleMesh(sdk, floor);
}
}  // namespace Physics3DMeshTests
