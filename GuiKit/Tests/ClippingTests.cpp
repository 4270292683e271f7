#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfClippingUtil.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Exception.h"

namespace clipping_tests {

using GuiKit::dfClippingUtil;
using GuiKit::dfRenderData;
using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Plane;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using PlaneList = dfClippingUtil::PlaneList;

// One output corner: position (x, y), UV, colour.
struct Corner
{
    float x, y;
    Vector2 uv;
    Color32 color;
};
using Triangle = std::vector<Corner>;

// The source triangle A (0, 0), B (4, 0), C (0, 4), counter-clockwise: UVs (0, 0), (1, 0), (0, 1); blue at A, red
// at B, green at C, so each channel of a cut point tells how far along which edge it lies.
const Corner kA{0, 0, {0, 0}, {0, 0, 255, 255}};
const Corner kB{4, 0, {1, 0}, {255, 0, 0, 255}};
const Corner kC{0, 4, {0, 1}, {0, 255, 0, 255}};

Ref<dfRenderData> MakeSource(const std::vector<Triangle>& triangles)
{
    Ref<dfRenderData> source = managed::New<dfRenderData>();
    for (const Triangle& triangle : triangles)
        for (const Corner& corner : triangle)
        {
            source->Triangles->Add(source->Vertices->get_Count());
            source->Vertices->Add(Vector3(corner.x, corner.y, 0.0f));
            source->UV->Add(corner.uv);
            source->Colors->Add(corner.color);
        }
    return source;
}

Ref<PlaneList> MakePlanes(const std::vector<Plane>& planes)
{
    Ref<PlaneList> list = managed::New<PlaneList>();
    for (const Plane& plane : planes)
        list->Add(plane);
    return list;
}

// The plane n · p + d = 0 with the inside where n · p + d > 0 (normals need not be unit length).
Plane MakePlane(float nx, float ny, float d)
{
    Plane plane;
    plane.normal = Vector3(nx, ny, 0.0f);
    plane.distance = d;
    return plane;
}

// Twice the signed area in the xy plane: positive counter-clockwise.
float Winding(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

std::string Describe(const dfRenderData& out)
{
    std::string text;
    for (int32_t i = 0; i < out.Vertices->get_Count(); ++i)
    {
        const Vector3 v = (*out.Vertices)[i];
        text += "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
        text += (i % 3 == 2) ? "\n" : " ";
    }
    return text;
}

// Colours within colourTolerance per channel (cut points interpolate in floats and truncate).
void ExpectTriangles(const dfRenderData& out, const std::vector<Triangle>& expected, const std::string& name,
                     int colourTolerance = 0)
{
    SCOPED_TRACE(name + "\n" + Describe(out));
    ASSERT_EQ(out.Vertices->get_Count(), static_cast<int32_t>(expected.size() * 3));
    ASSERT_EQ(out.UV->get_Count(), out.Vertices->get_Count());
    ASSERT_EQ(out.Colors->get_Count(), out.Vertices->get_Count());
    ASSERT_EQ(out.Triangles->get_Count(), out.Vertices->get_Count());
    for (size_t t = 0; t < expected.size(); ++t)
        for (size_t k = 0; k < 3; ++k)
        {
            const int32_t i = static_cast<int32_t>(t * 3 + k);
            const Corner& want = expected[t][k];
            const Vector3 v = (*out.Vertices)[i];
            EXPECT_NEAR(v.x, want.x, 1e-5f) << "triangle " << t << " corner " << k;
            EXPECT_NEAR(v.y, want.y, 1e-5f) << "triangle " << t << " corner " << k;
            EXPECT_EQ(v.z, 0.0f);
            EXPECT_NEAR((*out.UV)[i].x, want.uv.x, 1e-6f) << "triangle " << t << " corner " << k;
            EXPECT_NEAR((*out.UV)[i].y, want.uv.y, 1e-6f) << "triangle " << t << " corner " << k;
            const Color32 c = (*out.Colors)[i];
            const int got[] = {c.r, c.g, c.b, c.a};
            const int wanted[] = {want.color.r, want.color.g, want.color.b, want.color.a};
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(got[channel], wanted[channel], colourTolerance)
                    << "triangle " << t << " corner " << k << " channel " << channel;
            EXPECT_EQ((*out.Triangles)[i], i);
        }
}

class Clipping : public testing::Test
{
protected:
    void SetUp() override { GuiKit::RegisterGuiKitImage(); }
};

// Cut points of the source triangle: along B→C and B→A a quarter and three quarters of the way.
const Corner kBC3{1, 3, {0.25f, 0.75f}, {63, 191, 0, 255}};  // three quarters from B towards C
const Corner kBA3{1, 0, {0.25f, 0.0f}, {63, 0, 191, 255}};
const Corner kBC1{3, 1, {0.75f, 0.25f}, {191, 63, 0, 255}};  // one quarter from B towards C
const Corner kBA1{3, 0, {0.75f, 0.0f}, {191, 0, 63, 255}};

TEST_F(Clipping, TrianglesAgainstPlanes)
{
    struct Case
    {
        std::string name;
        std::vector<Plane> planes;
        std::vector<Triangle> expected;
    };
    const std::vector<Case> cases = {
        {"no planes: copied through", {}, {{kA, kB, kC}}},
        {"wholly inside", {MakePlane(1, 0, 1), MakePlane(0, 1, 1)}, {{kA, kB, kC}}},
        {"wholly outside", {MakePlane(1, 0, -5)}, {}},
        // x > 1: only B inside; the piece starts at B and keeps the rotation B, C, A.
        {"one corner inside", {MakePlane(1, 0, -1)}, {{kB, kBC3, kBA3}}},
        // x < 3: B outside; both pieces share C, the corner after the outside one.
        {"two corners inside", {MakePlane(-1, 0, 3)}, {{kBC1, kC, kBA1}, {kBA1, kC, kA}}},
        // Through A only, B and C behind: nothing (a corner on the plane is outside).
        {"corner on the plane, others outside", {MakePlane(-1, -1, 0)}, {}},
        // Through B only, A and C inside: a piece of zero area at B, then the input's corners from B on.
        {"corner on the plane, others inside", {MakePlane(-1, -0.5f, 4)}, {{kB, kC, kB}, {kB, kC, kA}}},
        // Two planes in turn: x > 1 leaves (B, BC3, BA3); x < 3 then cuts off B.
        {"two planes crossed",
         {MakePlane(1, 0, -1), MakePlane(-1, 0, 3)},
         {{{3, 1, {0.75f, 0.25f}, {191, 63, 0, 255}}, kBC3, {3, 0, {0.75f, 0.0f}, {191, 0, 63, 255}}},
          {{3, 0, {0.75f, 0.0f}, {191, 0, 63, 255}}, kBC3, kBA3}}},
        // Behind the first plane: later planes are not reached.
        {"gone after the first plane", {MakePlane(1, 0, -5), MakePlane(-1, 0, 3)}, {}},
    };
    for (const Case& c : cases)
    {
        Ref<dfRenderData> source = MakeSource({{kA, kB, kC}});
        Ref<dfRenderData> out = managed::New<dfRenderData>();
        dfClippingUtil::ClipToPlanes(MakePlanes(c.planes), source, out);
        ExpectTriangles(*out, c.expected, c.name, 1);
        // Every piece keeps the input's winding (counter-clockwise here) or has no area.
        for (int32_t i = 0; i + 2 < out->Vertices->get_Count(); i += 3)
            EXPECT_GE(Winding((*out->Vertices)[i], (*out->Vertices)[i + 1], (*out->Vertices)[i + 2]), 0.0f)
                << c.name << ", triangle " << i / 3;
    }
}

// A clockwise triangle stays clockwise through one-inside and two-inside cuts.
TEST_F(Clipping, ClockwiseWindingIsKept)
{
    for (const Plane& plane : {MakePlane(1, 0, -1), MakePlane(-1, 0, 3), MakePlane(0, 1, -1)})
    {
        Ref<dfRenderData> source = MakeSource({{kA, kC, kB}});
        Ref<dfRenderData> out = managed::New<dfRenderData>();
        dfClippingUtil::ClipToPlanes(MakePlanes({plane}), source, out);
        ASSERT_GT(out->Vertices->get_Count(), 0);
        for (int32_t i = 0; i + 2 < out->Vertices->get_Count(); i += 3)
            EXPECT_LT(Winding((*out->Vertices)[i], (*out->Vertices)[i + 1], (*out->Vertices)[i + 2]), 0.0f);
    }
}

// Vertices go through the source's transform first: the planes see world positions, the destination gets them,
// and what the destination held stays; indices follow its vertices.
TEST_F(Clipping, SourceTransformedAndAppended)
{
    Ref<dfRenderData> source = MakeSource({{kA, kB, kC}});
    source->Transform.m03 = 10.0f;  // x + 10
    Ref<dfRenderData> out = MakeSource({{kA, kB, kC}});
    dfClippingUtil::ClipToPlanes(MakePlanes({MakePlane(1, 0, -11)}), source, out);
    const Triangle moved = {{14, 0, kB.uv, kB.color}, {11, 3, kBC3.uv, kBC3.color}, {11, 0, kBA3.uv, kBA3.color}};
    ExpectTriangles(*out, {{kA, kB, kC}, moved}, "translated", 1);
    // The source is not changed.
    EXPECT_EQ((*source->Vertices)[1].x, 4.0f);
}

// An empty or missing plane list copies every triangle once, colours through floats and back unchanged.
TEST_F(Clipping, NoPlanesCopiesEveryTriangle)
{
    const Corner odd{2, 2, {0.5f, 0.5f}, {1, 128, 254, 77}};
    for (const Ref<PlaneList>& planes : {MakePlanes({}), Ref<PlaneList>()})
    {
        Ref<dfRenderData> source = MakeSource({{kA, kB, kC}, {kB, odd, kC}});
        Ref<dfRenderData> out = managed::New<dfRenderData>();
        dfClippingUtil::ClipToPlanes(planes, source, out);
        ExpectTriangles(*out, {{kA, kB, kC}, {kB, odd, kC}}, planes ? "empty list" : "no list");
    }
}

// Many planes cut one triangle into more pieces than the first-use buffers hold; the pieces stay inside every plane
// and cover the region the planes leave.
TEST_F(Clipping, ManyPlanesGrowTheBuffers)
{
    // Sixteen planes around the point (1, 1), radius 0.9, each a tangent of a circle: the pieces form a polygon.
    std::vector<Plane> planes;
    for (int i = 0; i < 16; ++i)
    {
        const float angle = static_cast<float>(i) * 0.39269908f;
        const float nx = -std::cos(angle), ny = -std::sin(angle);
        planes.push_back(MakePlane(nx, ny, 0.9f - (nx * 1.0f + ny * 1.0f)));
    }
    Ref<dfRenderData> source = MakeSource({{kA, kB, kC}});
    Ref<dfRenderData> out = managed::New<dfRenderData>();
    dfClippingUtil::ClipToPlanes(MakePlanes(planes), source, out);
    ASSERT_GT(out->Vertices->get_Count(), 0);
    float area = 0.0f;
    for (int32_t i = 0; i + 2 < out->Vertices->get_Count(); i += 3)
        area += Winding((*out->Vertices)[i], (*out->Vertices)[i + 1], (*out->Vertices)[i + 2]) * 0.5f;
    for (int32_t i = 0; i < out->Vertices->get_Count(); ++i)
        for (const Plane& plane : planes)
            EXPECT_GE(plane.GetDistanceToPoint((*out->Vertices)[i]), -1e-5f);
    // The regular 16-gon around a circle of radius 0.9: 16 tan(pi / 16) r^2.
    EXPECT_NEAR(area, 16.0f * 0.19891237f * 0.81f, 1e-3f);
}

// Bad input: null buffers raise before anything is appended; an index past the vertices raises with the triangles
// before it appended; a last group of fewer than three indices is no triangle.
TEST_F(Clipping, BadInput)
{
    Ref<dfRenderData> source = MakeSource({{kA, kB, kC}});
    Ref<dfRenderData> out = managed::New<dfRenderData>();
    EXPECT_THROW(dfClippingUtil::ClipToPlanes(MakePlanes({}), nullptr, out), managed::ThrownException);
    EXPECT_THROW(dfClippingUtil::ClipToPlanes(MakePlanes({}), source, nullptr), managed::ThrownException);
    EXPECT_EQ(out->Vertices->get_Count(), 0);

    source->Triangles->Add(0);
    source->Triangles->Add(1);
    dfClippingUtil::ClipToPlanes(MakePlanes({}), source, out);
    EXPECT_EQ(out->Vertices->get_Count(), 3);

    source->Triangles->Add(7);
    Ref<dfRenderData> bad = managed::New<dfRenderData>();
    EXPECT_THROW(dfClippingUtil::ClipToPlanes(MakePlanes({}), source, bad), managed::ThrownException);
    EXPECT_EQ(bad->Vertices->get_Count(), 3);
}

} // namespace clipping_tests
