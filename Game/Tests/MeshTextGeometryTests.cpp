/*
 * Follows text geometry from its source lists to a mesh's buffers: points, UVs and colours are
 * filled in, TransformVertices writes moved copies into a second list, and AppendTo adds those to
 * the caller's lists. The order matters, since a vertex added after a transform makes the geometry
 * count as untransformed until the next one. Normal and tangent are single values for the whole
 * geometry, worked out by a transform and repeated per vertex when appended.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/MeshSprites/MeshTextGeometry.h"

#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Math/Quaternion.h"

namespace {

using Game::MeshTextGeometry;
using Game::Tests::RaisedClass;
using Game::Tests::SpritesTest;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Matrix4x4;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using VelmoEngine::Vector4;

// A scale by s and a move by t, written out (TRS is an engine call).
Matrix4x4 GeometryScaleMove(float s, Vector3 t)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m00 = s;
    m.m11 = s;
    m.m22 = s;
    // The move sits in the fourth column: with s = 2 and t = (5, 6, 7) the point (1, -1, 0)
    // becomes (2 + 5, -2 + 6, 0 + 7) = (7, 4, 7).
    m.m03 = t.x;
    m.m13 = t.y;
    m.m23 = t.z;
    return m;
}

// 90 degrees about z: x goes to y.
Matrix4x4 GeometryQuarterTurn()
{
    Matrix4x4 m = Matrix4x4::get_identity();
    // For the point (1, -1, 0) these rows give x = -1 * -1 = 1 and y = 1 * 1 = 1.
    m.m00 = 0.0f;
    m.m01 = -1.0f;
    m.m10 = 1.0f;
    m.m11 = 0.0f;
    return m;
}

// Appends n entries to each of the three lists, which keeps them equally long. Numbering starts at
// 0 on each call, so a second call repeats the first points. Entry 3 is the point (3, -3, 0) with
// u 0.3 and alpha 0.3.
void GeometryFill(MeshTextGeometry& g, int n)
{
    for (int i = 0; i < n; ++i)
    {
        g.vertices->Add(Vector3(static_cast<float>(i), static_cast<float>(-i), 0.0f));
        g.uvs->Add(Vector2(0.1f * static_cast<float>(i), 0.5f));
        g.colors->Add(Color(1.0f, 0.0f, 0.0f, static_cast<float>(i) / 10.0f));
    }
}

void GeometryExpectVector3(const Vector3& got, const Vector3& want, const char* where)
{
    EXPECT_NEAR(got.x, want.x, 1e-6f) << where;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << where;
    EXPECT_NEAR(got.z, want.z, 1e-6f) << where;
}

TEST_F(SpritesTest, GeometryFlagsFollowItsLists)
{
    Ref<MeshTextGeometry> g = managed::New<MeshTextGeometry>();
    EXPECT_FALSE(g->get_HasGeometry());
    EXPECT_FALSE(g->get_IsTransformed());
    EXPECT_EQ(g->normal.x, 0.0f);
    EXPECT_EQ(g->tangent.w, 0.0f);

    GeometryFill(*g, 4);
    EXPECT_TRUE(g->get_HasGeometry());
    EXPECT_FALSE(g->get_IsTransformed());
    g->TransformVertices(Matrix4x4::get_identity(), true);
    EXPECT_TRUE(g->get_IsTransformed());
    // One more vertex: stale until the next transform.
    GeometryFill(*g, 1);
    EXPECT_FALSE(g->get_IsTransformed());
    g->TransformVertices(Matrix4x4::get_identity(), false);
    EXPECT_TRUE(g->get_IsTransformed());
    EXPECT_EQ(g->transformed->count, 5);

    const int32_t capacity = g->vertices->GetCapacity();
    g->Clear();
    EXPECT_FALSE(g->get_HasGeometry());
    EXPECT_FALSE(g->get_IsTransformed());
    EXPECT_EQ(g->uvs->count, 0);
    EXPECT_EQ(g->colors->count, 0);
    EXPECT_EQ(g->vertices->GetCapacity(), capacity);  // storage kept for the next rebuild
}

TEST_F(SpritesTest, GeometryNormalAndTangentByMatrix)
{
    struct Case
    {
        const char* what;
        Matrix4x4 matrix;
        // Normal and tangent are directions: they keep length 1 under the scale of 2, and the move
        // does not touch them.
        Vector3 normal;
        Vector4 tangent;
        Vector3 firstPoint;  // the vertex (1, -1, 0)
    };
    const Case cases[] = {
        {"identity", Matrix4x4::get_identity(), {0, 0, -1}, {1, 0, 0, -1}, {1, -1, 0}},
        {"scale 2 and move", GeometryScaleMove(2.0f, {5, 6, 7}), {0, 0, -1}, {1, 0, 0, -1}, {7, 4, 7}},
        {"quarter turn about z", GeometryQuarterTurn(), {0, 0, -1}, {0, 1, 0, -1}, {1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<MeshTextGeometry> g = managed::New<MeshTextGeometry>();
        // Two points are enough, as index 1 is the point (1, -1, 0) that firstPoint is worked out
        // from.
        GeometryFill(*g, 2);
        g->TransformVertices(c.matrix, true);
        GeometryExpectVector3(g->normal, c.normal, c.what);
        EXPECT_NEAR(g->tangent.x, c.tangent.x, 1e-6f) << c.what;
        EXPECT_NEAR(g->tangent.y, c.tangent.y, 1e-6f) << c.what;
        EXPECT_NEAR(g->tangent.z, c.tangent.z, 1e-6f) << c.what;
        EXPECT_EQ(g->tangent.w, -1.0f) << c.what;
        GeometryExpectVector3((*g->transformed)[1], c.firstPoint, c.what);
    }
}

TEST_F(SpritesTest, GeometryTransformWithoutVerticesKeepsNormalAndTangent)
{
    Ref<MeshTextGeometry> g = managed::New<MeshTextGeometry>();
    GeometryFill(*g, 4);
    g->TransformVertices(GeometryQuarterTurn(), true);
    g->Clear();
    // With no vertices the transform leaves both values alone: the quarter turn's tangent (0, 1,
    // 0) survives, where identity would have given y = 0.
    g->TransformVertices(Matrix4x4::get_identity(), true);
    EXPECT_FALSE(g->get_IsTransformed());
    EXPECT_NEAR(g->tangent.y, 1.0f, 1e-6f);
    EXPECT_EQ(g->transformed->count, 0);
}

TEST_F(SpritesTest, GeometryAppendTo)
{
    Ref<MeshTextGeometry> g = managed::New<MeshTextGeometry>();
    Ref<MeshTextGeometry::Vector3List> v = managed::New<MeshTextGeometry::Vector3List>();
    Ref<MeshTextGeometry::Vector2List> uv = managed::New<MeshTextGeometry::Vector2List>();
    Ref<MeshTextGeometry::ColorList> c = managed::New<MeshTextGeometry::ColorList>();
    Ref<MeshTextGeometry::Vector3List> n = managed::New<MeshTextGeometry::Vector3List>();
    Ref<MeshTextGeometry::Vector4List> t = managed::New<MeshTextGeometry::Vector4List>();

    // Nothing transformed: nothing appended, not even checked.
    GeometryFill(*g, 4);
    g->AppendTo(nullptr, nullptr, nullptr, nullptr, nullptr);

    g->TransformVertices(GeometryScaleMove(1.0f, {0, 0, 1}), true);
    v->Add(Vector3(9, 9, 9));  // appended after what is there
    g->AppendTo(v, uv, c, nullptr, nullptr);
    ASSERT_EQ(v->count, 5);
    EXPECT_EQ(uv->count, 4);
    EXPECT_EQ(c->count, 4);
    EXPECT_EQ(n->count, 0);
    // Index 0 holds the (9, 9, 9) added before, so index 2 is the geometry's vertex 1, (1, -1, 0)
    // moved by 1 in z.
    GeometryExpectVector3((*v)[2], {1, -1, 1}, "moved");
    EXPECT_FLOAT_EQ((*uv)[1].x, 0.1f);
    EXPECT_FLOAT_EQ((*c)[3].a, 0.3f);

    g->AppendTo(v, uv, c, n, t);
    EXPECT_EQ(n->count, 4);
    EXPECT_EQ(t->count, 4);
    GeometryExpectVector3((*n)[3], {0, 0, -1}, "normal");
    EXPECT_EQ((*t)[0].w, -1.0f);

    // A normal list without a tangent list, or fewer UVs than vertices, raise.
    EXPECT_NE(RaisedClass([&] { g->AppendTo(v, uv, c, n, nullptr); }), nullptr);
    // The fifth vertex gets no UV or colour. It is transformed all the same, so that AppendTo has
    // current geometry to append and goes on to the lists that are too short.
    g->vertices->Add(Vector3());
    g->TransformVertices(Matrix4x4::get_identity(), true);
    g->uvs->Release();
    EXPECT_NE(RaisedClass([&] { g->AppendTo(v, uv, c, nullptr, nullptr); }), nullptr);
}

} // namespace
