/*
 * Checks the blob format, the gate bits, the plane extraction and the queries through the public
 * functions. Most tests follow one path: WriteData builds a blob, Load turns it into owned Data,
 * QueryFixture builds a query over it, and the test compares the answers. The random-box test
 * compares them with a separate reference implementation of the plane test. The fixture has to be
 * declared after the data it uses, because destruction runs in reverse and the query must end
 * first. All fixtures share one static buffer, so only one may be alive at a time.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Occlusion/Occlusion.h"

using namespace occlusion;

namespace
{
// Data is an incomplete type here, so a plain delete would not work; unique_ptr has to free it
// through ReleaseData.
struct DataDeleter
{
    void operator()(Data* d) const { ReleaseData(d); }
};
using DataPtr = std::unique_ptr<Data, DataDeleter>;

// A refused blob gives an empty pointer, which the tests check with ASSERT_TRUE.
DataPtr Load(const std::vector<uint8_t>& bytes) { return DataPtr(LoadData(bytes.data(), bytes.size())); }

// Overwrites four bytes in place, lowest first, to change one header field of a finished blob. The
// vector must already reach at + 4.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// One object has the user ID -1, the same value DataObjectUserId gives for a bad index, so a valid
// -1 has to survive the round trip. All boxes lie within 11 units of zero on each axis, which the
// tests with wide matrices rely on.
std::vector<ObjectRecord> SampleObjects()
{
    return {{7, {{-1, -2, -3}, {1, 2, 3}}}, {-1, {{10, 0, 0}, {11, 1, 1}}}, {42, {{0.5f, 0.25f, -8}, {0.75f, 9, 8}}}};
}

// Column-major perspective looking down -z from the origin (clip = M * p).
void Perspective(float fovY, float aspect, float zNear, float zFar, float m[16])
{
    // The cotangent of half the vertical angle: a point on the upper edge of the view then lands
    // at y = w.
    const float f = 1.0f / std::tan(fovY * 0.5f);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    // Makes clip w equal to -z. Together with m[10] and m[14] it maps z = -zNear to depth -1 and z
    // = -zFar to depth +1.
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / (zNear - zFar);
}

// The plane culling the camera does: row 3 +- row k, normalised, and the
// centre-extent box test against each plane.
std::vector<Plane> ReferencePlanes(const float m[16])
{
    auto at = [&](int row, int col) { return m[row + col * 4]; };
    std::vector<Plane> planes;
    // Rows and signs run in the same order as in FrustumPlanesFromMatrix: row 0 plus, row 0 minus,
    // row 1 plus and so on.
    for (int row = 0; row < 3; ++row)
        for (float sign : {1.0f, -1.0f})
        {
            float p[4];
            for (int col = 0; col < 4; ++col)
                p[col] = at(3, col) + sign * at(row, col);
            const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            planes.push_back(Plane{{p[0] / len, p[1] / len, p[2] / len}, p[3] / len});
        }
    return planes;
}

// Sums the terms in the same order as the code under test. Another order could round differently
// and flip the answer for a box that just touches a plane.
bool ReferenceVisible(const Box& b, const std::vector<Plane>& planes)
{
    for (const Plane& p : planes)
    {
        float c[3], e[3];
        for (int k = 0; k < 3; ++k)
        {
            c[k] = (b.min[k] + b.max[k]) * 0.5f;
            e[k] = (b.max[k] - b.min[k]) * 0.5f;
        }
        const float* n = p.normal;
        const float dot = n[0] * c[0] + n[1] * c[1] + n[2] * c[2];
        if (dot + p.distance + std::fabs(n[0]) * e[0] + std::fabs(n[1]) * e[1] + std::fabs(n[2]) * e[2] < 0.0f)
            return false;
    }
    return true;
}

// Query storage as the renderer scene keeps it.
struct QueryFixture
{
    // The 16-byte alignment is more than a convenience: QueryCreate returns null for storage that
    // does not suit Query.
    alignas(16) static unsigned char storage[kQueryStorageSize];
    Query* query = nullptr;
    // The query may come out null, so a test that depends on it can check the member first.
    explicit QueryFixture(const Data* data) { query = QueryCreate(storage, sizeof(storage), data); }
    ~QueryFixture() { QueryDestroy(query); }
};
alignas(16) unsigned char QueryFixture::storage[kQueryStorageSize];
} // namespace

TEST(OcclusionData, WriteThenLoadGivesTheSameObjectsGatesAndBytes)
{
    const std::vector<ObjectRecord> objects = SampleObjects();
    const int32_t gates[] = {3, 4, -5};
    const std::vector<uint8_t> blob = WriteData(objects.data(), int(objects.size()), gates, 3);
    // Here 16 + 3 * 28 + 3 * 4 = 112 bytes.
    ASSERT_EQ(blob.size(), kHeaderSize + 3 * kObjectRecordSize + 3 * kGateRecordSize);
    // The expected header is the magic, version 1, then 3 objects and 3 gates, each number with
    // its lowest byte first. The length is given because the text holds zero bytes.
    EXPECT_EQ(0, std::memcmp(blob.data(), "VOCC\x01\0\0\0\x03\0\0\0\x03\0\0\0", 16));
    // Little-endian records: the first object's user ID, then min x = -1.0f.
    EXPECT_EQ(blob[16], 7);
    // The first min x starts at byte 20, after the 16-byte header and the 4-byte ID. -1.0f is
    // 0xBF800000, so its top byte comes last, at 23.
    EXPECT_EQ(blob[20 + 3], 0xBF);

    DataPtr data = Load(blob);
    ASSERT_TRUE(data);
    EXPECT_EQ(0, DataValidate(data.get()));
    ASSERT_EQ(3, DataObjectCount(data.get()));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(objects[i].userId, DataObjectUserId(data.get(), i));
        Box box;
        ASSERT_TRUE(DataObjectBox(data.get(), i, &box));
        // Compares bits and not values, so even a change of sign on a zero would show.
        EXPECT_EQ(0, std::memcmp(&box, &objects[i].box, sizeof(Box)));
    }
    // With three objects, 3 is the first index past the end.
    EXPECT_EQ(-1, DataObjectUserId(data.get(), 3));
    EXPECT_EQ(-1, DataObjectUserId(data.get(), -1));
    Box unused;
    EXPECT_FALSE(DataObjectBox(data.get(), 3, &unused));
    ASSERT_EQ(3, DataGateCount(data.get()));
    EXPECT_EQ(-5, DataGateUserId(data.get(), 2));
    EXPECT_EQ(-1, DataGateUserId(data.get(), 3));
    // Three gates still take one whole 32-bit word.
    EXPECT_EQ(4u, DataGateStateSize(data.get()));
    // What the scene writes back is the loaded copy, byte for byte.
    ASSERT_EQ(blob.size(), DataSize(data.get()));
    EXPECT_EQ(0, std::memcmp(blob.data(), DataBytes(data.get()), blob.size()));
}

// A blob of just the 16-byte header is valid. It differs from a refused one: Load gives a real
// object whose counts are 0.
TEST(OcclusionData, EmptyDataLoadsWithNoObjectsOrGates)
{
    DataPtr data = Load(WriteData(nullptr, 0, nullptr, 0));
    ASSERT_TRUE(data);
    EXPECT_EQ(0, DataObjectCount(data.get()));
    EXPECT_EQ(0u, DataGateStateSize(data.get()));
    EXPECT_EQ(kHeaderSize, DataSize(data.get()));
}

// The good blob has 16 + 3 * 28 + 4 = 104 bytes, and the cases each damage one thing about it, so
// a case that loads points at the check that let it through.
TEST(OcclusionData, DamagedBlobsLoadAsNull)
{
    const std::vector<ObjectRecord> objects = SampleObjects();
    const int32_t gates[] = {9};
    const std::vector<uint8_t> good = WriteData(objects.data(), int(objects.size()), gates, 1);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Changes a copy, so the cases do not affect each other.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    // The last two cases stop at different checks. An object count of 0xFFFFFFFF is above the int
    // range. A gate count of 0x40000001 is within it, but its size of 0x100000004 bytes would wrap
    // to 4 in 32 bits, exactly the gate bytes present, so only the 64-bit sum refuses it.
    const Case cases[] = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 15)},
        {"bad magic", with([](std::vector<uint8_t>& b) { b[3] = 'X'; })},
        {"magic in the other byte order", with([](std::vector<uint8_t>& b) { std::swap(b[0], b[3]); std::swap(b[1], b[2]); })},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one byte over", with([](std::vector<uint8_t>& b) { b.push_back(0); })},
        {"object count one more", with([](std::vector<uint8_t>& b) { PutU32(b, 8, 4); })},
        {"gate count one less", with([](std::vector<uint8_t>& b) { PutU32(b, 12, 0); })},
        {"object count huge", with([](std::vector<uint8_t>& b) { PutU32(b, 8, 0xFFFFFFFFu); })},
        {"gate count wrapping the size", with([](std::vector<uint8_t>& b) { PutU32(b, 12, 0x40000001u); })},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, LoadData(c.bytes.data(), c.bytes.size()));
    }
    // The size alone would pass the header check, so the null pointer has to be refused before any
    // read.
    EXPECT_EQ(nullptr, LoadData(nullptr, 100));
}

// 0x01000000 is version 1 with its bytes reversed. The blob claims no objects or gates yet is
// stretched to 40 bytes, which the size check would refuse, so loading it shows that the version
// is looked at first.
TEST(OcclusionData, AnotherVersionLoadsAsOutdated)
{
    for (uint32_t version : {0u, 2u, 0x01000000u})
    {
        SCOPED_TRACE(version);
        std::vector<uint8_t> blob = WriteData(nullptr, 0, nullptr, 0);
        PutU32(blob, 4, version);
        // The body of another version is not ours to check.
        blob.resize(40, 0xAB);
        DataPtr data = Load(blob);
        ASSERT_TRUE(data);
        EXPECT_NE(0, DataValidate(data.get()));
        EXPECT_EQ(0u, DataSize(data.get()));
        EXPECT_EQ(nullptr, DataBytes(data.get()));
        EXPECT_EQ(0, DataObjectCount(data.get()));
    }
}

TEST(OcclusionGates, StatesAreOneBitPerGate)
{
    // Forty gates span two words, with the last 24 bits of the second unused.
    uint32_t words[2] = {};
    GateStateVector gates(words, 40);
    gates.SetState(0, true);
    gates.SetState(33, true);
    gates.SetState(40, true); // past the count: ignored
    gates.SetState(-1, true);
    EXPECT_EQ(1u, words[0]);
    // Gate 33 is bit 1 of the second word, value 2. Had gate 40 been accepted, bit 8 would be set
    // as well and the word would read 258.
    EXPECT_EQ(2u, words[1]);
    EXPECT_TRUE(gates.GetState(33));
    gates.SetState(33, false);
    EXPECT_FALSE(gates.GetState(33));
    EXPECT_EQ(0u, words[1]);
}

// With the identity matrix w is 1, so the planes bound -1 to 1 on each axis. The expected list
// also fixes the order: for each row the lower bound comes before the upper.
TEST(OcclusionPlanes, IdentityMatrixGivesTheUnitCube)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Plane planes[6];
    FrustumPlanesFromMatrix(identity, planes);
    const Plane expected[6] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
                               {{0, -1, 0}, 1}, {{0, 0, 1}, 1}, {{0, 0, -1}, 1}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(expected[i].normal[k], planes[i].normal[k]);
        EXPECT_FLOAT_EQ(expected[i].distance, planes[i].distance);
    }
}

TEST(OcclusionQuery, CullsLikePlaneCullingOnRandomBoxes)
{
    // A fixed seed gives the same boxes on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> position(-60.0f, 60.0f), size(0.01f, 6.0f);
    std::vector<ObjectRecord> objects(2000);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        objects[i].userId = int32_t(i);
        for (int k = 0; k < 3; ++k)
        {
            objects[i].box.min[k] = position(rng);
            // The size is at least 0.01, so max stays above min and no box is inverted.
            objects[i].box.max[k] = objects[i].box.min[k] + size(rng);
        }
    }
    DataPtr data = Load(WriteData(objects.data(), int(objects.size()), nullptr, 0));
    ASSERT_TRUE(data);
    QueryFixture fixture(data.get());
    ASSERT_TRUE(fixture.query);

    float m[16];
    Perspective(1.0f, 1.5f, 0.3f, 40.0f, m);
    const float origin[3] = {0, 0, 0};
    std::vector<Plane> planes = ReferencePlanes(m);
    // A slanted extra plane cuts the frustum further.
    const Plane extra{{0.8f, 0.6f, 0.0f}, 1.0f};

    // The camera is new in each round but the query is reused, so the second round also shows that
    // the stored camera is replaced.
    for (bool withExtra : {false, true})
    {
        SCOPED_TRACE(withExtra);
        QueryCamera camera;
        camera.SetViewProjection(m, origin);
        std::vector<Plane> reference = planes;
        if (withExtra)
        {
            camera.SetExtraPlanes(&extra, 1);
            reference.push_back(extra);
        }
        std::vector<int> indices(objects.size());
        // The count starts at -1 to show that the query sets it and does not add to what was
        // there.
        IndexList out{indices.data(), int(indices.size()), -1};
        // A distance limit of 0 turns the distance test off, leaving only the planes that the
        // reference knows.
        ASSERT_EQ(kQueryOk, QueryVisibility(fixture.query, kQueryFlagNoHiddenTest, nullptr, &camera, 0.0f, &out));
        std::vector<int> expected;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const bool visible = ReferenceVisible(objects[i].box, reference);
            if (visible)
                expected.push_back(int(i));
            // The box test of dynamic renderers agrees too.
            EXPECT_EQ(visible, QueryIsBoxVisible(fixture.query, objects[i].box.min, objects[i].box.max)) << i;
        }
        // Compares order as well as content: the query must list indices in rising order, as the
        // reference loop does.
        EXPECT_EQ(expected, std::vector<int>(indices.begin(), indices.begin() + out.count));
        // The random scene has both kinds.
        EXPECT_GT(out.count, 20);
        EXPECT_LT(out.count, int(objects.size()) - 20);
    }
}

TEST(OcclusionQuery, ClosedGatesHideNothing)
{
    const std::vector<ObjectRecord> objects = SampleObjects();
    const int32_t gateIds[] = {3};
    DataPtr data = Load(WriteData(objects.data(), int(objects.size()), gateIds, 1));
    QueryFixture fixture(data.get());
    // A zero word means the only gate is closed.
    uint32_t words[1] = {0};
    GateStateVector gates(words, 1);
    QuerySetGateStates(fixture.query, &gates);
    // A scale of 0.05 makes the visible cube reach from -20 to 20, which holds all three sample
    // boxes. Only the gate could then hide something.
    const float unit[16] = {0.05f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 1};
    QueryCamera camera;
    camera.SetViewProjection(unit, nullptr);
    int indices[3];
    IndexList out{indices, 3, 0};
    ASSERT_EQ(kQueryOk, QueryVisibility(fixture.query, 0, &gates, &camera, 0.0f, &out));
    EXPECT_EQ(3, out.count);
}

TEST(OcclusionQuery, WithoutACameraAnswersFailedAndListsNone)
{
    const std::vector<ObjectRecord> objects = SampleObjects();
    DataPtr data = Load(WriteData(objects.data(), int(objects.size()), nullptr, 0));
    QueryFixture fixture(data.get());
    // The -7 entries and the count of 99 are markers: the failed call must reset the count and
    // leave the indices alone.
    int indices[3] = {-7, -7, -7};
    IndexList out{indices, 3, 99};
    EXPECT_EQ(kQueryFailed, QueryVisibility(fixture.query, 0, nullptr, nullptr, 0.0f, &out));
    EXPECT_EQ(0, out.count);
    EXPECT_EQ(-7, indices[0]);
    // Before a successful query every box counts as visible.
    const float far[3] = {1e6f, 1e6f, 1e6f};
    // The box lies a million units away, so a true answer can only come from the missing camera.
    EXPECT_TRUE(QueryIsBoxVisible(fixture.query, far, far));
    // The null query is reported before the missing camera, which alone would give kQueryFailed.
    EXPECT_EQ(kQueryInvalidArgument, QueryVisibility(nullptr, 0, nullptr, nullptr, 0.0f, &out));
}

TEST(OcclusionQuery, TooSmallOrMisalignedStorageMakesNoQuery)
{
    // The extra byte leaves a full kQueryStorageSize after storage + 1, so that call can fail only
    // because of its alignment.
    alignas(16) static unsigned char storage[kQueryStorageSize + 1];
    EXPECT_EQ(nullptr, QueryCreate(storage, 8, nullptr));
    EXPECT_EQ(nullptr, QueryCreate(storage + 1, kQueryStorageSize, nullptr));
    EXPECT_EQ(nullptr, QueryCreate(nullptr, kQueryStorageSize, nullptr));
}

TEST(OcclusionQuery, ShadowCasterAndLightSphereQueriesKeepAll)
{
    const std::vector<ObjectRecord> objects = SampleObjects();
    DataPtr data = Load(WriteData(objects.data(), int(objects.size()), nullptr, 0));
    QueryFixture fixture(data.get());
    const float direction[3] = {0, -1, 0};
    // The first box is a million units away and is still kept, as the boxes play no part in the
    // answer.
    const Box boxes[2] = {{{1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}}, {{0, 0, 0}, {1, 1, 1}}};
    // Out of order on purpose of the check below: the values must come back as 5, 2, neither
    // sorted nor renumbered.
    const int dynamic[2] = {5, 2};
    alignas(16) static unsigned char work[kShadowWorkBufferSize];
    int staticIndices[3], dynamicIndices[2];
    IndexList staticOut{staticIndices, 3, 0}, dynamicOut{dynamicIndices, 2, 0};
    ASSERT_EQ(kQueryOk, QueryShadowCasters(fixture.query, direction, nullptr, boxes, dynamic, 2, work, sizeof(work),
                                           &staticOut, &dynamicOut));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), std::vector<int>(staticIndices, staticIndices + staticOut.count));
    EXPECT_EQ((std::vector<int>{5, 2}), std::vector<int>(dynamicIndices, dynamicIndices + dynamicOut.count));
    // Lists too small for all: refused, not overrun.
    IndexList small{staticIndices, 2, 0};
    // Two slots for three static objects: the room check refuses the call before anything is
    // written.
    EXPECT_EQ(kQueryInvalidArgument, QueryShadowCasters(fixture.query, direction, nullptr, boxes, dynamic, 2, work,
                                                        sizeof(work), &small, &dynamicOut));

    // Two spheres of four floats each, the second far out at x = 1e6, and both must be listed.
    const float spheres[8] = {0, 0, 0, 1, 1e6f, 0, 0, 1};
    int lights[2];
    IndexList lightOut{lights, 2, 0};
    ASSERT_EQ(kQueryOk, QueryLightSpheres(fixture.query, spheres, 2, &lightOut));
    EXPECT_EQ(2, lightOut.count);
    EXPECT_EQ(1, lights[1]);
}

TEST(OcclusionQuery, AFullListIsRefusedNotOverrun)
{
    const std::vector<ObjectRecord> objects = SampleObjects();
    DataPtr data = Load(WriteData(objects.data(), int(objects.size()), nullptr, 0));
    QueryFixture fixture(data.get());
    // A scale of 0.01 widens the visible cube to 100 units each way, so all three objects are
    // visible and the third finds no slot.
    const float wide[16] = {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1};
    QueryCamera camera;
    camera.SetViewProjection(wide, nullptr);
    int indices[2];
    IndexList out{indices, 2, 0};
    EXPECT_EQ(kQueryInvalidArgument, QueryVisibility(fixture.query, 0, nullptr, &camera, 0.0f, &out));
    // The two indices that fitted stay in the list although the call is refused.
    EXPECT_EQ(2, out.count);
}

TEST(OcclusionQuery, BoxCasesAgainstTheUnitCube)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float origin[3] = {0, 0, 0};
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Box box;
        float distanceLimit;
        bool visible;
    };
    // The matrix gives a cube from -1 to 1. The box just outside has centre 1.5005 and half-size
    // 0.4995 on x, so -1.5005 + 1 + 0.4995 = -0.001 and it is hidden. The two distance cases share
    // one box, inside the cube and 0.5 from the origin, so only the limit decides them.
    const Case cases[] = {
        {"inside", {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, 0.0f, true},
        {"touching a face", {{1, 0, 0}, {2, 1, 1}}, 0.0f, true},
        {"just outside a face", {{1.001f, 0, 0}, {2, 1, 1}}, 0.0f, false},
        {"enclosing the cube", {{-9, -9, -9}, {9, 9, 9}}, 0.0f, true},
        {"a point inside", {{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}}, 0.0f, true},
        {"NaN corners count as visible", {{nan, 0, 0}, {nan, 0, 0}}, 0.0f, true},
        {"within the distance limit", {{0.5f, 0, 0}, {0.9f, 0.1f, 0.1f}}, 0.6f, true},
        {"beyond the distance limit", {{0.5f, 0, 0}, {0.9f, 0.1f, 0.1f}}, 0.4f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectRecord object{0, c.box};
        DataPtr data = Load(WriteData(&object, 1, nullptr, 0));
        QueryFixture fixture(data.get());
        QueryCamera camera;
        camera.SetViewProjection(identity, origin);
        int index = -1;
        IndexList out{&index, 1, 0};
        ASSERT_EQ(kQueryOk, QueryVisibility(fixture.query, 0, nullptr, &camera, c.distanceLimit, &out));
        EXPECT_EQ(c.visible ? 1 : 0, out.count);
        // The query keeps the distance limit together with the camera, so the same box given loose
        // must get the same answer as the stored object.
        EXPECT_EQ(c.visible, QueryIsBoxVisible(fixture.query, c.box.min, c.box.max));
    }
}

TEST(OcclusionQuery, ExtraPlanesPastTheLimitAreIgnored)
{
    // Twenty planes that keep x >= 0, four more than the camera can hold.
    std::vector<Plane> planes(QueryCamera::kMaxExtraPlanes + 4, Plane{{1, 0, 0}, 0});
    // The first plane past the limit would hide everything.
    planes[QueryCamera::kMaxExtraPlanes] = Plane{{0, 0, 0}, -1};
    QueryCamera camera;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    camera.SetViewProjection(identity, nullptr);
    camera.SetExtraPlanes(planes.data(), int(planes.size()));
    EXPECT_EQ(6 + QueryCamera::kMaxExtraPlanes, camera.GetPlaneCount());
    EXPECT_TRUE(camera.IsBoxVisible(Box{{0.1f, 0, 0}, {0.2f, 0.1f, 0.1f}}));
    // This box lies inside the unit cube, so only the extra planes can hide it: -0.35 + 0.15 =
    // -0.2 is below 0.
    EXPECT_FALSE(camera.IsBoxVisible(Box{{-0.5f, 0, 0}, {-0.2f, 0.1f, 0.1f}}));
    // A negative count also drops the sixteen planes set before, leaving the six of the matrix.
    camera.SetExtraPlanes(planes.data(), -3);
    EXPECT_EQ(6, camera.GetPlaneCount());
}
