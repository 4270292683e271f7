// The six primitive meshes' geometry: sizes, indices in range, unit normals
// and every triangle winding clockwise seen from the side its normals face;
// an unknown shape is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include "Tools/ContentBuilder/Internal/ContentPrimitives.h"

namespace ContentPrimitiveTests
{
struct Extent
{
    const char* name;
    Vector3f min, max;
};

TEST(ContentPrimitives, EachShapeHasItsSizeValidIndicesAndOutwardClockwiseTriangles)
{
    const Extent cases[] = {
        {"Sphere", Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)},
        {"Capsule", Vector3f(-0.5f, -1, -0.5f), Vector3f(0.5f, 1, 0.5f)},
        {"Cylinder", Vector3f(-0.5f, -1, -0.5f), Vector3f(0.5f, 1, 0.5f)},
        {"Cube", Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)},
        {"Plane", Vector3f(-5, 0, -5), Vector3f(5, 0, 5)},
        {"Quad", Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0)},
    };
    for (const Extent& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContentPrimitiveGeometry g;
        ASSERT_TRUE(MakeContentPrimitiveGeometry(c.name, g));
        ASSERT_FALSE(g.positions.empty());
        ASSERT_EQ(g.normals.size(), g.positions.size());
        ASSERT_EQ(g.uv.size(), g.positions.size());
        ASSERT_LT(g.positions.size(), 65000u);
        ASSERT_EQ(g.triangles.size() % 3, 0u);
        ASSERT_FALSE(g.triangles.empty());
        Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const Vector3f& p : g.positions)
        {
            lo = Vector3f(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi = Vector3f(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(lo[axis], c.min[axis], 1e-5f);
            EXPECT_NEAR(hi[axis], c.max[axis], 1e-5f);
        }
        for (const Vector3f& n : g.normals)
            EXPECT_NEAR(Magnitude(n), 1.0f, 1e-5f);
        for (size_t i = 0; i < g.triangles.size(); i += 3)
        {
            const UInt32 a = g.triangles[i], b = g.triangles[i + 1], d = g.triangles[i + 2];
            ASSERT_LT(std::max(a, std::max(b, d)), g.positions.size());
            const Vector3f face = Cross(g.positions[b] - g.positions[a], g.positions[d] - g.positions[a]);
            EXPECT_GT(Dot(face, g.normals[a] + g.normals[b] + g.normals[d]), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(ContentPrimitives, TheQuadFacesTheViewerAndTheCubeHasSixFlatFaces)
{
    ContentPrimitiveGeometry quad, cube;
    ASSERT_TRUE(MakeContentPrimitiveGeometry("Quad", quad));
    ASSERT_TRUE(MakeContentPrimitiveGeometry("Cube", cube));
    EXPECT_EQ(quad.positions.size(), 4u);
    EXPECT_EQ(quad.triangles.size(), 6u);
    EXPECT_EQ(quad.normals[0].z, -1.0f);
    EXPECT_EQ(cube.positions.size(), 24u);
    EXPECT_EQ(cube.triangles.size(), 36u);
}

TEST(ContentPrimitives, AnUnknownShapeIsRefused)
{
    ContentPrimitiveGeometry g;
    for (const char* name : {"Torus", "", "cube", "Icosphere"})
        EXPECT_FALSE(MakeContentPrimitiveGeometry(name, g)) << name;
}
} // namespace ContentPrimitiveTests
