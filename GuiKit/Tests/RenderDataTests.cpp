/*
 * Checks a render buffer through its life: taking it from the static pool and giving it back,
 * reserving room, validating, clearing and printing. The fixture empties the pool before each
 * test, so the pool test can expect exact counts and identities. The other tests make their
 * buffers with New and leave the pool alone. Fill gives the vertex, UV and colour lists separate
 * counts, which is how incomplete buffers are built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/String.h"

namespace renderdata_tests {

using GuiKit::dfIntersectionType;
using GuiKit::dfRenderData;
using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class RenderDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GuiKit::RegisterGuiKitImage();
        dfRenderData::FlushPool();
    }

    // n vertices with as many UVs and colours (counts given separately where a case needs them to differ).
    static void Fill(dfRenderData& buffer, int32_t vertices, int32_t uvs, int32_t colors)
    {
        // AddRange appends, so filling a buffer twice without Clear adds the counts up. A negative
        // count would turn into a huge size in the cast.
        buffer.Vertices->AddRange(std::vector<Vector3>(static_cast<size_t>(vertices), Vector3(1.0f, 0.0f, 0.0f)));
        buffer.UV->AddRange(std::vector<Vector2>(static_cast<size_t>(uvs)));
        buffer.Colors->AddRange(std::vector<Color32>(static_cast<size_t>(colors), Color32(255, 255, 255, 255)));
    }
};

TEST_F(RenderDataTest, ThePoolHandsBuffersBackOldestFirstAndCleared)
{
    Ref<dfRenderData> fresh = dfRenderData::Obtain();
    EXPECT_EQ(fresh->Vertices->get_Count(), 0);
    EXPECT_EQ(fresh->Vertices->get_Capacity(), 128);
    EXPECT_EQ(fresh->Triangles->get_Capacity(), 128);

    Ref<dfRenderData> other = dfRenderData::Obtain();
    Fill(*fresh, 4, 4, 4);
    fresh->Triangles->Add(0);
    fresh->Transform.m03 = 5.0f;
    fresh->Checksum = 7;
    fresh->Intersection = dfIntersectionType::Inside;
    // The order of release sets the order of return: fresh goes in first and has to come out
    // first.
    fresh->Release();
    other->Release();
    EXPECT_EQ(dfRenderData::GetPooledCount(), 2);

    Ref<dfRenderData> first = dfRenderData::Obtain();
    EXPECT_EQ(first.Get(), fresh.Get());
    EXPECT_EQ(dfRenderData::Obtain().Get(), other.Get());
    EXPECT_EQ(first->Material.Get(), nullptr);
    // Counts are never negative, so a sum of 0 means that each of the four lists is empty.
    EXPECT_EQ(first->Vertices->get_Count() + first->UV->get_Count() + first->Colors->get_Count() +
                  first->Triangles->get_Count(),
              0);
    EXPECT_EQ(first->Transform.m03, 0.0f);
    // With m03 back at 0, a 1 here tells an identity matrix from one merely zeroed.
    EXPECT_EQ(first->Transform.m00, 1.0f);
    EXPECT_EQ(first->Checksum, 0u);
    EXPECT_EQ(first->Intersection, dfIntersectionType::Outside);

    first->Dispose();
    // first still refers to the disposed buffer, so the buffer obtained after the flush can't
    // reuse its address and the inequality below is meaningful.
    dfRenderData::FlushPool();
    EXPECT_EQ(dfRenderData::GetPooledCount(), 0);
    EXPECT_NE(dfRenderData::Obtain().Get(), first.Get());
}

TEST_F(RenderDataTest, IsValidNeedsOneTo65000VerticesEachWithUvAndColour)
{
    struct Case
    {
        int32_t vertices, uvs, colors;
        bool valid;
    };
    // 65000 is still valid and 65001 is not, even with matching lists. The last two cases each
    // leave one list an entry short.
    for (const Case& c : {Case{0, 0, 0, false}, Case{4, 4, 4, true}, Case{65000, 65000, 65000, true},
                          Case{65001, 65001, 65001, false}, Case{4, 4, 3, false}, Case{4, 3, 4, false}})
    {
        Ref<dfRenderData> buffer = managed::New<dfRenderData>();
        Fill(*buffer, c.vertices, c.uvs, c.colors);
        EXPECT_EQ(buffer->IsValid(), c.valid) << c.vertices << " " << c.uvs << " " << c.colors;
    }
}

TEST_F(RenderDataTest, EnsureCapacityReservesOneAndAHalfIndicesPerVertex)
{
    struct Case
    {
        int32_t vertices;
        int32_t vertexCapacity, indexCapacity;  // the lists' block rule over n and ceil(1.5 n)
    };
    // Capacities come in blocks of 128. 170 vertices need 255 indices and fit 256; 171 need 256.5,
    // so 257, and take the next block, 384. An exact multiple moves on a block too, as 4096 does
    // below.
    for (const Case& c : {Case{0, 128, 128}, Case{1, 128, 128}, Case{200, 256, 384}, Case{11, 128, 128},
                          Case{170, 256, 256}, Case{171, 256, 384}})
    {
        Ref<dfRenderData> buffer = managed::New<dfRenderData>();
        buffer->EnsureCapacity(c.vertices);
        EXPECT_EQ(buffer->Vertices->get_Capacity(), c.vertexCapacity) << c.vertices;
        EXPECT_EQ(buffer->UV->get_Capacity(), c.vertexCapacity) << c.vertices;
        EXPECT_EQ(buffer->Colors->get_Capacity(), c.vertexCapacity) << c.vertices;
        EXPECT_EQ(buffer->Normals->get_Capacity(), c.vertexCapacity) << c.vertices;
        EXPECT_EQ(buffer->Tangents->get_Capacity(), c.vertexCapacity) << c.vertices;
        EXPECT_EQ(buffer->Triangles->get_Capacity(), c.indexCapacity) << c.vertices;
    }

    // The constructor's capacity follows the same rule: 32 gives 128, 4096 gives 4224.
    EXPECT_EQ(managed::New<dfRenderData>(4096)->Vertices->get_Capacity(), 4224);
}

TEST_F(RenderDataTest, ClearKeepsCapacities)
{
    Ref<dfRenderData> buffer = managed::New<dfRenderData>();
    Fill(*buffer, 500, 500, 500);
    // Read after the first fill has grown the list, so the second fill of 500 must fit in the room
    // already there.
    const int32_t capacity = buffer->Vertices->get_Capacity();
    buffer->Clear();
    Fill(*buffer, 500, 500, 500);
    EXPECT_EQ(buffer->Vertices->get_Capacity(), capacity);
}

TEST_F(RenderDataTest, ToStringNamesTheFourCounts)
{
    Ref<dfRenderData> buffer = managed::New<dfRenderData>();
    Fill(*buffer, 4, 3, 2);
    // The four counts all differ, so two swapped numbers would show. T is the number of indices, 6
    // for these two triangles.
    buffer->Triangles->AddRange(std::vector<int32_t>{0, 1, 2, 0, 2, 3});
    EXPECT_EQ(buffer->ToString()->ToUtf8(), "V:4 T:6 U:3 C:2");
}

} // namespace renderdata_tests
