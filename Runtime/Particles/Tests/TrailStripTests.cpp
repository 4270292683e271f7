/*
 * Checks how a line of world-space points becomes a camera-facing triangle strip, and how the
 * strip is coloured and bounded. Build sizes the vertex array at two per point, runs
 * BuildTrailStrip and returns vertices, bounds and the written count together, so a test can
 * compare exact positions. Other tests call the builder directly where they need their own memory,
 * bounds or arguments: a device chunk, bounds that already hold something, or input that must be
 * refused. The expected numbers come from small cases worked by hand, mostly with the camera 10
 * units back.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Particles/TrailStrip.h"

namespace trailstriptests
{
// Channels rise in some segments and fall in others, alpha included, so swapped blend weights or
// the wrong pair of keys changes the expected numbers.
const ColorRGBA32 kColors[kTrailColorCount] = {
    ColorRGBA32(10, 20, 30, 40), ColorRGBA32(200, 100, 0, 255), ColorRGBA32(0, 255, 128, 64),
    ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 0)};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The camera 10 units back: world z = 0 lies at camera z = -10.
Matrix4x4f CameraBack10()
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    return m;
}

struct Strip
{
    std::vector<TrailStripVertex> vertices;
    MinMaxAABB bounds;
    int written = 0;
};

// The builder writes vertices 2i and 2i+1 for point i, so the array must hold twice the point
// count before the call. The returned count is kept apart from the array size: after a refusal the
// array still has its full length while written is 0.
Strip Build(const std::vector<Vector3f>& points, float startWidth, float endWidth,
            const Matrix4x4f& camera = CameraBack10(), const ColorRGBA32 (&colors)[kTrailColorCount] = kColors)
{
    Strip s;
    s.vertices.resize(2 * points.size());
    s.written = BuildTrailStrip(points.data(), int(points.size()), s.vertices.data(), s.bounds, colors, camera,
                                startWidth, endWidth);
    return s;
}

// Leaves z out: the two vertices of a point differ only in camera x and y, so this is the full
// width of the strip at that point.
float SideDistance(const TrailStripVertex& a, const TrailStripVertex& b)
{
    return std::hypot(b.position.x - a.position.x, b.position.y - a.position.y);
}

// Looks at positions only, not at colours or uvs. An empty strip passes, so the tests that use it
// check the written count as well.
bool AllFinite(const Strip& s)
{
    for (const TrailStripVertex& v : s.vertices)
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z))
            return false;
    return true;
}
}
using namespace trailstriptests;

// The strip is written straight into device memory through a TrailStripVertex pointer, so the
// struct's size and offsets must equal what the device derives from the channel mask. A reordered
// or padded member would make the device read colours or uvs from the wrong bytes.
TEST(TrailStrip, VertexLayoutIsTheDevicesStreamingLayout)
{
    EXPECT_EQ(GetStreamingStride(kTrailStripChannelMask), int(sizeof(TrailStripVertex)));
    EXPECT_EQ(GetStreamingChannelOffset(kTrailStripChannelMask, kShaderChannelVertex), 0);
    EXPECT_EQ(GetStreamingChannelOffset(kTrailStripChannelMask, kShaderChannelColor),
              int(offsetof(TrailStripVertex, color)));
    EXPECT_EQ(GetStreamingChannelOffset(kTrailStripChannelMask, kShaderChannelTexCoord0),
              int(offsetof(TrailStripVertex, uv)));
    // The bounds are six floats: minimum x, y, z, then maximum x, y, z.
    EXPECT_EQ(sizeof(MinMaxAABB), 24u);
    // The maximum follows three 4-byte floats, hence offset 12.
    EXPECT_EQ(offsetof(MinMaxAABB, m_Max), 12u);
}

// Widths 2 and 4 give half widths 1 and 2, so the first pair lies at y = -1 and 1 and the second
// at y = -2 and 2. Both pairs have z = -10 from the camera matrix.
TEST(TrailStrip, TwoPointsWriteFourVerticesByteForByte)
{
    Strip s = Build({Vector3f(0, 0, 0), Vector3f(2, 0, 0)}, 2.0f, 4.0f);
    ASSERT_EQ(s.written, 4);

    // Side (0, 1): vertex 2i below the point, 2i+1 above; u along, v 1 then 0.
    const float expected[4][5] = {{0, -1, -10, 0, 1}, {0, 1, -10, 0, 0}, {2, -2, -10, 1, 1}, {2, 2, -10, 1, 0}};
    // The last point does not reach the fifth colour exactly: its blue is 255 * 255 / 256, which
    // floors to 254.
    const ColorRGBA32 colors[4] = {kColors[0], kColors[0], ColorRGBA32(0, 0, 254, 0), ColorRGBA32(0, 0, 254, 0)};
    for (int i = 0; i < 4; ++i)
    {
        // Rebuilds a vertex by hand: position in bytes 0 to 11, colour in 12 to 15, uv in 16 to
        // 23. Comparing bytes is stricter than comparing floats, since a -0.0 where 0.0 is
        // expected fails too.
        UInt8 bytes[24];
        std::memcpy(bytes + 0, &expected[i][0], 12);
        bytes[12] = colors[i].r;
        bytes[13] = colors[i].g;
        bytes[14] = colors[i].b;
        bytes[15] = colors[i].a;
        std::memcpy(bytes + 16, &expected[i][3], 8);
        EXPECT_EQ(std::memcmp(&s.vertices[i], bytes, 24), 0) << "vertex " << i;
    }
}

// Follows the path a renderer takes: get a chunk, let the builder fill it in place, then release
// it with the number of vertices written. The recording device keeps the released bytes for the
// checks.
TEST(TrailStrip, StripFillsADynamicBufferChunk)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 1, 0)};
    void* memory = nullptr;
    // The last argument but one receives the vertex memory. The assertion has to stop the test
    // here, because the builder would otherwise be handed the null pointer.
    ASSERT_TRUE(vbo.GetChunk(kTrailStripChannelMask, 2 * points.size(), 0, kDrawTriangleStrip, &memory, nullptr));
    MinMaxAABB bounds;
    const int written = BuildTrailStrip(points.data(), int(points.size()), static_cast<TrailStripVertex*>(memory),
                                        bounds, kColors, CameraBack10(), 1.0f, 1.0f);
    vbo.ReleaseChunk(written, 0);

    // Read back the way the device reads its streaming layout.
    const RecordingDynamicVBO& chunk = device.GetRecordingDynamicVBO();
    ASSERT_EQ(chunk.releasedVertices, 6u);
    ASSERT_EQ(chunk.vertices.size(), 6u * GetStreamingStride(kTrailStripChannelMask));
    const int stride = GetStreamingStride(kTrailStripChannelMask);
    // The integer division v / 2 is intended: both vertices of a point share its position along
    // the trail. Vertices 2 and 3 give 1, and 1 / 2.0 is t = 0.5. Even vertices carry v = 1 and
    // odd ones v = 0.
    for (int v = 0; v < 6; ++v)
    {
        const UInt8* bytes = chunk.vertices.data() + v * stride;
        ColorRGBA32 color;
        std::memcpy(&color, bytes + GetStreamingChannelOffset(kTrailStripChannelMask, kShaderChannelColor), 4);
        EXPECT_EQ(color, TrailColorAt(kColors, (v / 2) / 2.0f)) << v;
        float uv[2];
        std::memcpy(uv, bytes + GetStreamingChannelOffset(kTrailStripChannelMask, kShaderChannelTexCoord0), 8);
        EXPECT_EQ(uv[0], (v / 2) / 2.0f) << v;
        EXPECT_EQ(uv[1], v % 2 == 0 ? 1.0f : 0.0f) << v;
    }
}

// The width is linear in the point's index, not in the distance covered: point i of n has t = i /
// (n - 1). Widening from 2 to 4 gives 2 + 0.5 * 2 = 3 at the middle point.
TEST(TrailStrip, WidthRunsFromStartToEnd)
{
    struct Case
    {
        const char* name;
        float startWidth, endWidth;
        float widths[3]; // at t = 0, 0.5, 1
    };
    const Case cases[] = {
        {"constant", 2.0f, 2.0f, {2.0f, 2.0f, 2.0f}},
        {"narrowing to a line", 2.0f, 0.0f, {2.0f, 1.0f, 0.0f}},
        {"widening", 2.0f, 4.0f, {2.0f, 3.0f, 4.0f}},
        {"from nothing", 0.0f, 1.0f, {0.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        Strip s = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, c.startWidth, c.endWidth);
        ASSERT_EQ(s.written, 6) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(SideDistance(s.vertices[2 * i], s.vertices[2 * i + 1]), c.widths[i]) << c.name << " " << i;
    }
    // With an end width of 0 both vertices of the last point must fall exactly on it, so the strip
    // closes to a tip.
    Strip line = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, 2.0f, 0.0f);
    EXPECT_EQ(line.vertices[4].position, Vector3f(2, 0, -10));
    EXPECT_EQ(line.vertices[5].position, Vector3f(2, 0, -10));
}

// The side comes from P x D, with P the point in camera space and D the step to the next point;
// vertex 2i lies on the side it points to. In the vertical case P = (0, 3, -10) and D = (0, 2, 0)
// give x = 20 and y = 0, so vertex 2 is at x = 1 and vertex 3 at x = -1. Where the x and y of P x
// D are both 0, the two vertices coincide on the point.
TEST(TrailStrip, SideVectorFollowsTheCameraSpaceSegment)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        Vector3f expected[2]; // vertices of point 1 (width 2)
    };
    const Case cases[] = {
        // Point 1 is the last: it keeps the direction of point 0.
        {"last keeps the previous direction", {Vector3f(0, 0, 0), Vector3f(2, 0, 0)},
         {Vector3f(2, -1, -10), Vector3f(2, 1, -10)}},
        {"vertical segment", {Vector3f(0, 0, 0), Vector3f(0, 3, 0), Vector3f(0, 5, 0)},
         {Vector3f(1, 3, -10), Vector3f(-1, 3, -10)}},
        // Along the line of sight: P x D has no x and y.
        {"pointing at the camera", {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(0, 0, 8)},
         {Vector3f(0, 0, -6), Vector3f(0, 0, -6)}},
        {"coincident points", {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)},
         {Vector3f(1, 1, -9), Vector3f(1, 1, -9)}},
    };
    for (const Case& c : cases)
    {
        Strip s = Build(c.points, 2.0f, 2.0f);
        ASSERT_EQ(s.written, int(2 * c.points.size())) << c.name;
        EXPECT_EQ(s.vertices[2].position, c.expected[0]) << c.name;
        EXPECT_EQ(s.vertices[3].position, c.expected[1]) << c.name;
        // Normalizing a zero-length side would divide by zero, so the degenerate cases must also
        // come out free of NaN, at their other points as well.
        EXPECT_TRUE(AllFinite(s)) << c.name;
    }
}

// A rotated and shifted camera shows errors that the plain translation hides, such as taking the
// side vector from world space.
TEST(TrailStrip, PointsAreInCameraSpaceAndStripFacesTheCamera)
{
    Matrix4x4f camera;
    camera.SetTRS(Vector3f(3, -2, 7), EulerToQuaternion(Vector3f(0.3f, 0.7f, -0.2f)), Vector3f(1, 1, 1));
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(1, 2, -1), Vector3f(4, 1, 2), Vector3f(5, 5, 5)};
    Strip s = Build(points, 1.0f, 3.0f, camera);
    ASSERT_EQ(s.written, 8);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f p = camera.MultiplyPoint3(points[i]);
        const TrailStripVertex& a = s.vertices[2 * i];
        const TrailStripVertex& b = s.vertices[2 * i + 1];
        // The midpoint is compared loosely because adding and subtracting the half width rounds.
        // The z values below are compared exactly, since the side vector never touches z.
        EXPECT_TRUE(CompareApproximately((a.position + b.position) * 0.5f, p)) << i;
        EXPECT_EQ(a.position.z, p.z);
        EXPECT_EQ(b.position.z, p.z);
        // The width runs from 1 to 3 over three segments, so point 1 expects 1 + 2 / 3, about
        // 1.667. The tolerance covers the rounding of the positions it is measured from.
        EXPECT_NEAR(SideDistance(a, b), 1.0f + 2.0f * i / 3.0f, 1e-5f) << i;
        EXPECT_FLOAT_EQ(a.uv.x, i / 3.0f);
        EXPECT_EQ(a.uv.x, b.uv.x);
    }
}

// The notes on q follow from t * 262143, cut to a whole number: q / 65536 picks the segment and
// the next eight bits are the weight out of 256. For a third, 87381 - 65536 = 21845 and 21845 /
// 256 gives 85, so red is (200 * 171 + 0 * 85) / 256 = 133.
TEST(TrailStrip, ColourTable)
{
    const ColorRGBA32 grey(90, 90, 90, 90);
    // Blending equal colours must not darken them: the weights add up to 256, so 90 * 171 + 90 *
    // 85 is exactly 90 * 256.
    const ColorRGBA32 allGrey[kTrailColorCount] = {grey, grey, grey, grey, grey};
    struct Case
    {
        const char* name;
        // A reference to the whole array keeps its length in the type, as TrailColorAt needs. Both
        // tables outlive the cases.
        const ColorRGBA32 (&colors)[kTrailColorCount];
        float t;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {"equal colours, start", allGrey, 0.0f, grey},
        {"equal colours, inside", allGrey, 0.3f, grey},
        {"equal colours, end", allGrey, 1.0f, grey},
        {"start is the first entry", kColors, 0.0f, kColors[0]},
        // q = 65535: the first entry 255/256 of the way to the second.
        {"a quarter", kColors, 0.25f, ColorRGBA32(199, 99, 0, 254)},
        // q = 131071; r falls 200 -> 0 and floors to 0, a falls 255 -> 64 to 64.
        {"half way", kColors, 0.5f, ColorRGBA32(0, 254, 127, 64)},
        {"three quarters", kColors, 0.75f, ColorRGBA32(254, 0, 0, 254)},
        // q = 87381: colour 1, weight 85.
        {"a third", kColors, 1.0f / 3.0f, ColorRGBA32(133, 151, 42, 191)},
        // q = 262143: the fourth entry 255/256 of the way to the fifth.
        {"end", kColors, 1.0f, ColorRGBA32(0, 0, 254, 0)},
        {"past the end", kColors, 2.0f, ColorRGBA32(0, 0, 254, 0)},
        {"before the start", kColors, -1.0f, kColors[0]},
        {"NaN", kColors, kNaN, kColors[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrailColorAt(c.colors, c.t), c.expected) << c.name;

    // Along a strip of five points each point takes the colour at i / 4.
    Strip s = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0), Vector3f(4, 0, 0)},
                    1.0f, 1.0f);
    ASSERT_EQ(s.written, 10);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(s.vertices[2 * i].color, TrailColorAt(kColors, i / 4.0f)) << i;
        EXPECT_EQ(s.vertices[2 * i + 1].color, s.vertices[2 * i].color) << i;
    }
    Strip grey5 = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 1, 0)}, 1.0f, 1.0f, CameraBack10(), allGrey);
    for (const TrailStripVertex& v : grey5.vertices)
        EXPECT_EQ(v.color, grey);
}

// A half width of 3 would push the minimum x to -7 if the builder widened the bounds, and camera
// space would shift z to -10..-1. Neither may happen: the caller adds the width itself.
TEST(TrailStrip, BoundsGrowByTheWorldPointsAlone)
{
    const std::vector<Vector3f> points = {Vector3f(1, 2, 3), Vector3f(-4, 5, 0), Vector3f(2, -1, 9)};
    Strip s = Build(points, 6.0f, 6.0f);
    EXPECT_EQ(s.bounds.m_Min, Vector3f(-4, -1, 0)); // world space, not widened by the half width
    EXPECT_EQ(s.bounds.m_Max, Vector3f(2, 5, 9));

    // Bounds the caller set up only grow.
    MinMaxAABB bounds(Vector3f(-10, 0, 0), Vector3f(0, 10, 4));
    std::vector<TrailStripVertex> vertices(6);
    ASSERT_EQ(BuildTrailStrip(points.data(), 3, vertices.data(), bounds, kColors, CameraBack10(), 1.0f, 1.0f), 6);
    // The union of the old box and the points: x keeps -10 and grows to 2, y grows down to -1 and
    // keeps 10, z keeps 0 and grows to 9.
    EXPECT_EQ(bounds.m_Min, Vector3f(-10, -1, 0));
    EXPECT_EQ(bounds.m_Max, Vector3f(2, 10, 9));
}

// A refused call must return 0, log one error and leave vertices and bounds alone. The cases also
// fix the order of the checks: an empty list reports too few points, although its data pointer may
// be null as well.
TEST(TrailStrip, BadInputIsRefusedWithAnError)
{
    Matrix4x4f nanCamera = CameraBack10();
    // Row 2, column 3 holds the z translation, so this NaN would reach the z of each vertex.
    nanCamera.Get(2, 3) = kNaN;
    Matrix4x4f unusedRowNaN = CameraBack10();
    unusedRowNaN.Get(3, 0) = kNaN; // the fourth row is never read
    const std::vector<Vector3f> two = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    // The count is separate from the points so that a case can lie about it. 1 << 30 points would
    // need 2^31 vertices, one more than an int can hold; only two points exist, so the refusal
    // must come before they are read.
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        int count; // -1: the points' count
        bool nullPoints, nullVertices;
        float startWidth, endWidth;
        Matrix4x4f camera;
        const char* message; // null: built
    };
    const Case cases[] = {
        {"no points", {}, -1, false, false, 1, 1, CameraBack10(), "Trail strip not built: it needs at least two points."},
        {"one point", {Vector3f(1, 2, 3)}, -1, false, false, 1, 1, CameraBack10(),
         "Trail strip not built: it needs at least two points."},
        {"negative count", two, -3, false, false, 1, 1, CameraBack10(),
         "Trail strip not built: it needs at least two points."},
        {"too many points", two, 1 << 30, false, false, 1, 1, CameraBack10(), "Trail strip not built: too many points."},
        {"null points", two, -1, true, false, 1, 1, CameraBack10(),
         "Trail strip not built: no points or no vertex memory."},
        {"null vertices", two, -1, false, true, 1, 1, CameraBack10(),
         "Trail strip not built: no points or no vertex memory."},
        {"NaN start width", two, -1, false, false, kNaN, 1, CameraBack10(), "Trail strip not built: a width is not finite."},
        {"infinite end width", two, -1, false, false, 1, kInf, CameraBack10(),
         "Trail strip not built: a width is not finite."},
        {"NaN in the camera matrix", two, -1, false, false, 1, 1, nanCamera,
         "Trail strip not built: the camera matrix is not finite."},
        {"NaN point", {Vector3f(0, 0, 0), Vector3f(1, kNaN, 0), Vector3f(2, 0, 0)}, -1, false, false, 1, 1,
         CameraBack10(), "Trail strip not built: a point is not finite."},
        {"infinite last point", {Vector3f(0, 0, 0), Vector3f(0, 0, -kInf)}, -1, false, false, 1, 1, CameraBack10(),
         "Trail strip not built: a point is not finite."},
        {"NaN in the unused matrix row", two, -1, false, false, 1, 1, unusedRowNaN, nullptr},
        {"negative widths are used as stored", two, -1, false, false, -1, -1, CameraBack10(), nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Only -1 stands for the real count; -3 passes through as the negative count under test.
        const int count = c.count >= 0 || c.count < -1 ? c.count : int(c.points.size());
        // Room for the two points of the cases that are built. The three-point case is refused
        // before it writes.
        std::vector<TrailStripVertex> vertices(4);
        // The fill pattern makes a stray write visible. With a NaN at point 1, vertices 0 and 1
        // must still hold it, so the points have to be checked before the first vertex is written.
        std::memset(static_cast<void*>(vertices.data()), 0xAB, vertices.size() * sizeof(TrailStripVertex));
        MinMaxAABB bounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        const int written =
            BuildTrailStrip(c.nullPoints ? nullptr : c.points.data(), count, c.nullVertices ? nullptr : vertices.data(),
                            bounds, kColors, c.camera, c.startWidth, c.endWidth);
        if (c.message == nullptr)
        {
            EXPECT_EQ(written, 4) << c.name;
            EXPECT_EQ(log.Count(), 0u) << c.name;
            // The checks below hold for refused calls only; a built strip has overwritten the
            // pattern.
            continue;
        }
        EXPECT_EQ(written, 0) << c.name;
        const std::vector<LogCapture::Entry> entries = log.Entries();
        // Guards the index below. As an assertion it ends the whole test, so later cases do not
        // run after it fails.
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].message, c.message) << c.name;
        EXPECT_EQ(entries[0].type, kLogTypeError) << c.name;
        // Nothing written, the bounds as they were.
        for (const TrailStripVertex& v : vertices)
        {
            UInt8 untouched[sizeof(TrailStripVertex)];
            std::memset(untouched, 0xAB, sizeof(untouched));
            EXPECT_EQ(std::memcmp(&v, untouched, sizeof(untouched)), 0) << c.name;
        }
        EXPECT_EQ(bounds.m_Min, Vector3f(-1, -1, -1)) << c.name;
        EXPECT_EQ(bounds.m_Max, Vector3f(1, 1, 1)) << c.name;
    }
}

// Finite input must be accepted without a message even when the arithmetic in between leaves the
// float range. For the huge points 1e30 * 1e30 exceeds the float maximum of about 3.4e38; for the
// tiny ones 1e-60 underflows to 0.
TEST(TrailStrip, ExtremeButFiniteCoordinatesGiveFiniteVertices)
{
    const Matrix4x4f identity;
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
    };
    const Case cases[] = {
        // P x D overflows: no side can be taken, the vertices sit on the points.
        {"huge", {Vector3f(1e30f, 0, 1e30f), Vector3f(-1e30f, 1e30f, 0), Vector3f(3e38f, -3e38f, 3e38f)}},
        {"tiny", {Vector3f(1e-30f, 0, 1e-30f), Vector3f(0, 1e-30f, 0), Vector3f(1e-38f, 0, 0)}},
        {"far from the origin", {Vector3f(1e7f, 1e7f, 1e7f), Vector3f(1e7f, 1e7f + 1, 1e7f)}},
    };
    // At 1e7 neighbouring floats are 1 apart, so a half width of 0.5 can round away. The loop
    // therefore asks for finite positions and the full count, not for a width.
    for (const Case& c : cases)
    {
        LogCapture log;
        Strip s = Build(c.points, 1.0f, 1.0f, identity);
        EXPECT_EQ(s.written, int(2 * c.points.size())) << c.name;
        EXPECT_TRUE(AllFinite(s)) << c.name;
        EXPECT_EQ(log.Count(), 0u) << c.name;
    }
}
