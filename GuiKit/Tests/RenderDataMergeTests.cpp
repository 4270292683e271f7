#include <gtest/gtest.h>

#include <vector>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Exception.h"

namespace renderdatamerge_tests {

using GuiKit::dfIntersectionType;
using GuiKit::dfRenderData;
using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Matrix4x4;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using VelmoEngine::Vector4;

class RenderDataMerge : public testing::Test
{
protected:
    void SetUp() override { GuiKit::RegisterGuiKitImage(); }

    // n vertices at (first + i, i, 0) with UV (i, 0), colour i, normal (0, 0, -1), tangent (1, 0, 0, i); the
    // indices given.
    static Ref<dfRenderData> Make(int32_t n, float first, std::vector<int32_t> indices)
    {
        Ref<dfRenderData> buffer = managed::New<dfRenderData>();
        for (int32_t i = 0; i < n; ++i)
        {
            const float f = static_cast<float>(i);
            buffer->Vertices->Add(Vector3(first + f, f, 0.0f));
            buffer->UV->Add(Vector2(f, 0.0f));
            buffer->Colors->Add(Color32(static_cast<uint8_t>(i), 0, 0, 255));
            buffer->Normals->Add(Vector3(0.0f, 0.0f, -1.0f));
            buffer->Tangents->Add(Vector4(1.0f, 0.0f, 0.0f, f));
        }
        buffer->Triangles->AddRange(indices);
        return buffer;
    }

    static Matrix4x4 Translation(float x, float y, float z)
    {
        Matrix4x4 m = Matrix4x4::get_identity();
        m.m03 = x;
        m.m13 = y;
        m.m23 = z;
        return m;
    }

    static std::vector<int32_t> Indices(const dfRenderData& buffer)
    {
        return std::vector<int32_t>(buffer.Triangles->begin(), buffer.Triangles->end());
    }
};

// 3 vertices with indices 0, 1, 2 into a buffer of 4 vertices and 6 indices: 7 vertices, the new indices 4, 5, 6;
// with transformVertices only the appended vertices move, by the source's transform; normals are copied as they
// are; materials, transforms and clip results of both buffers stay.
TEST_F(RenderDataMerge, AppendsAndMovesOnlyTheAppended)
{
    for (bool transform : {false, true})
    {
        Ref<dfRenderData> target = Make(4, 0.0f, {0, 1, 2, 0, 2, 3});
        Ref<dfRenderData> source = Make(3, 100.0f, {0, 1, 2});
        target->Transform = Translation(-1.0f, 0.0f, 0.0f);
        target->Checksum = 5;
        target->Intersection = dfIntersectionType::Intersecting;
        source->Transform = Translation(10.0f, 0.0f, 0.0f);
        source->Checksum = 9;
        source->Intersection = dfIntersectionType::Inside;

        target->Merge(source, transform);

        EXPECT_EQ(Indices(*target), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
        ASSERT_EQ(target->Vertices->get_Count(), 7);
        EXPECT_EQ((*target->Vertices)[3].x, 3.0f) << "a vertex already there is not touched";
        EXPECT_EQ((*target->Vertices)[4].x, transform ? 110.0f : 100.0f);
        EXPECT_EQ((*target->Vertices)[6].x, transform ? 112.0f : 102.0f);
        EXPECT_EQ((*target->Vertices)[6].y, 2.0f);
        EXPECT_EQ(target->UV->get_Count(), 7);
        EXPECT_EQ((*target->UV)[6].x, 2.0f);
        EXPECT_EQ(target->Colors->get_Count(), 7);
        EXPECT_EQ((*target->Colors)[5].r, 1);
        ASSERT_EQ(target->Normals->get_Count(), 7);
        EXPECT_EQ((*target->Normals)[6].z, -1.0f);
        ASSERT_EQ(target->Tangents->get_Count(), 7);
        EXPECT_EQ((*target->Tangents)[6].w, 2.0f);

        EXPECT_EQ(target->Transform.m03, -1.0f);
        EXPECT_EQ(target->Checksum, 5u);
        EXPECT_EQ(target->Intersection, dfIntersectionType::Intersecting);
        EXPECT_EQ(source->Vertices->get_Count(), 3);
        EXPECT_EQ((*source->Vertices)[0].x, 100.0f);
        EXPECT_EQ(Indices(*source), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(source->Transform.m03, 10.0f);
        EXPECT_EQ(source->Checksum, 9u);
        EXPECT_EQ(source->Intersection, dfIntersectionType::Inside);
    }
}

// An empty buffer adds nothing; a buffer merged into itself doubles, its second half indexed past the first.
TEST_F(RenderDataMerge, EmptyAndSelf)
{
    Ref<dfRenderData> target = Make(4, 0.0f, {0, 1, 2, 0, 2, 3});
    target->Merge(managed::New<dfRenderData>(), true);
    EXPECT_EQ(target->Vertices->get_Count(), 4);
    EXPECT_EQ(target->Triangles->get_Count(), 6);
    EXPECT_EQ(target->UV->get_Count() + target->Colors->get_Count() + target->Normals->get_Count(), 12);

    Ref<dfRenderData> self = Make(3, 0.0f, {0, 1, 2});
    self->Transform = Translation(0.0f, 5.0f, 0.0f);
    self->Merge(self, true);
    EXPECT_EQ(Indices(*self), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(self->Vertices->get_Count(), 6);
    EXPECT_EQ((*self->Vertices)[1].y, 1.0f);
    EXPECT_EQ((*self->Vertices)[4].y, 6.0f);
}

// A null buffer raises a null-reference error before anything is appended.
TEST_F(RenderDataMerge, NullBufferRaises)
{
    Ref<dfRenderData> target = Make(4, 0.0f, {0, 1, 2});
    try
    {
        target->Merge(nullptr, true);
        ADD_FAILURE() << "no exception";
    }
    catch (const managed::ThrownException& thrown)
    {
        EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), "NullReferenceException");
    }
    EXPECT_EQ(target->Vertices->get_Count(), 4);
    EXPECT_EQ(target->Triangles->get_Count(), 3);
}

// Vertices as points (the perspective divide too), normals as directions without renormalising, only while the
// normal list holds any; the buffer's own Transform stays.
TEST_F(RenderDataMerge, ApplyTransform)
{
    Matrix4x4 scaleAndMove = Translation(1.0f, 2.0f, 3.0f);
    scaleAndMove.m00 = 2.0f;
    scaleAndMove.m22 = 2.0f;
    Matrix4x4 divide = Matrix4x4::get_identity();
    divide.m33 = 2.0f;
    struct Case
    {
        const char* name;
        Matrix4x4 matrix;
        bool normals;                 // the buffer has normals
        Vector3 vertex1, normal1;     // vertex 1 starts at (1, 1, 0), every normal at (0, 0, -1)
    };
    const Case cases[] = {
        {"translation, no normals", Translation(10.0f, 0.0f, 0.0f), false, {11, 1, 0}, {}},
        {"translation moves no normal", Translation(10.0f, 0.0f, 0.0f), true, {11, 1, 0}, {0, 0, -1}},
        {"scale turns normals unnormalised", scaleAndMove, true, {3, 3, 3}, {0, 0, -2}},
        {"perspective divide", divide, true, {0.5f, 0.5f, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        Ref<dfRenderData> buffer = Make(3, 0.0f, {0, 1, 2});
        if (!c.normals)
            buffer->Normals->Clear();
        buffer->ApplyTransform(c.matrix);
        const Vector3 v = (*buffer->Vertices)[1];
        EXPECT_EQ(v.x, c.vertex1.x) << c.name;
        EXPECT_EQ(v.y, c.vertex1.y) << c.name;
        EXPECT_EQ(v.z, c.vertex1.z) << c.name;
        ASSERT_EQ(buffer->Normals->get_Count(), c.normals ? 3 : 0) << c.name;
        if (c.normals)
        {
            EXPECT_EQ((*buffer->Normals)[2].z, c.normal1.z) << c.name;
            EXPECT_EQ((*buffer->Normals)[2].x, c.normal1.x) << c.name;
        }
        EXPECT_EQ(buffer->Transform.m03, 0.0f) << c.name;
        EXPECT_EQ(buffer->Transform.m33, 1.0f) << c.name;
    }
}

// Fewer normals than vertices: the normals present are turned, none is read or written past the list's count.
TEST_F(RenderDataMerge, ApplyTransformWithFewerNormals)
{
    Ref<dfRenderData> buffer = Make(3, 0.0f, {0, 1, 2});
    buffer->Normals->RemoveAt(2);
    buffer->Normals->data()[2] = Vector3(0.0f, 0.0f, -1.0f);  // a stale value in the slot past the count
    Matrix4x4 scale = Matrix4x4::get_identity();
    scale.m22 = 3.0f;
    buffer->ApplyTransform(scale);
    ASSERT_EQ(buffer->Normals->get_Count(), 2);
    EXPECT_EQ((*buffer->Normals)[1].z, -3.0f);
    EXPECT_EQ(buffer->Normals->data()[2].z, -1.0f) << "the slot past the count is left alone";
}

} // namespace renderdatamerge_tests
