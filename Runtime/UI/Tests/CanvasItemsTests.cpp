// Canvas items and the batched mesh: the item list's links, the overlap
// order, the batches and the mesh they are written into.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Tests/UIRendererTestSupport.h"

using namespace UI;
using uirenderertest::Quad;

namespace
{
// An item over vertices (kept by the caller), its rect the given one.
CanvasItem MakeItem(const std::vector<CanvasVertex>& vertices, SInt32 material, Rectf rect, SInt32 texture = 0)
{
    CanvasItem item;
    item.material = material;
    item.texture = texture;
    item.rect = rect;
    item.tint = ColorRGBA32(255, 255, 255, 255);
    // The item points into the vector instead of copying it, so passing a temporary here would
    // leave a dangling pointer by the time the mesh is built.
    item.vertices = vertices.data();
    item.vertexCount = SInt32(vertices.size());
    return item;
}

CanvasItem Placeholder(Rectf rect)
{
    // Carries no vertices, and its untouched material shows up as 0 in the lists the tests
    // compare.
    CanvasItem item;
    item.rect = rect;
    item.nested = true;
    return item;
}

// The tests use material IDs as labels, so this list shows the order in which items came out.
std::vector<SInt32> MaterialsOf(const dynamic_array<CanvasItem>& items)
{
    std::vector<SInt32> out;
    for (const CanvasItem& item : items)
        out.push_back(item.material);
    return out;
}

class CanvasItemsTest : public uirenderertest::UIRendererTest
{
protected:
    // Builds batches from items, keeping the vertices alive.
    void Build(const std::vector<CanvasItem>& items, float alpha = 1.0f, bool normals = false, bool positionUVs = false)
    {
        // An empty list passes a count of zero, which is how the test without items uses it.
        BuildBatchedMesh(items.data(), int(items.size()), alpha, normals, positionUVs, m_Batches);
    }
    std::vector<SInt32> BatchMaterials() const
    {
        return std::vector<SInt32>(m_Batches.materials.begin(), m_Batches.materials.end());
    }
    std::vector<int> NestedFlags() const
    {
        return std::vector<int>(m_Batches.nestedFlags.begin(), m_Batches.nestedFlags.end());
    }

    // Reused by each Build in a test. A rebuild destroys the previous mesh, so references into it
    // must not be used after the next Build.
    CanvasBatches m_Batches;
};

// The rects and materials run in parallel: entry i of each describes item i, in the order the
// items are submitted.
struct OrderCase
{
    const char* name;
    std::vector<Rectf> rects;
    std::vector<SInt32> materials;
    std::vector<SInt32> expected; // materials in drawing order
};

// An item's depth is one more than the deepest earlier item it overlaps, or 0 if it overlaps none;
// items sort by depth, then by material. In the "deepest overlap" case the depths are 0, 1, 0 and
// 2, so materials 2 and 4 come first, then 3, then 1.
TEST_F(CanvasItemsTest, ItemsSortByOverlapDepthThenMaterial)
{
    const std::vector<CanvasVertex> quad = Quad(0, 0, 1, 1);
    // Touching counts because the comparison includes equality: an edge at 10 against one at 10
    // gives depth 1 and keeps 9 before 3. From 10.5 both items have depth 0 and the material
    // decides.
    const std::vector<OrderCase> cases = {
        {"apart: A, B, A", {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}}, {7, 9, 7}, {7, 7, 9}},
        {"overlapping: the later one stays later", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {9, 3}, {9, 3}},
        {"edges touching count", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {9, 3}, {9, 3}},
        {"corners touching count", {{0, 0, 10, 10}, {10, 10, 10, 10}}, {9, 3}, {9, 3}},
        {"a gap does not", {{0, 0, 10, 10}, {10.5f, 0, 10, 10}}, {9, 3}, {3, 9}},
        {"the deepest overlap decides", {{0, 0, 10, 10}, {5, 0, 10, 10}, {30, 0, 5, 5}, {8, 0, 30, 10}},
         {4, 3, 2, 1}, {2, 4, 3, 1}},
        {"negative materials sort first", {{0, 0, 1, 1}, {5, 0, 1, 1}}, {1, -2}, {-2, 1}},
    };
    for (const OrderCase& c : cases)
    {
        std::vector<CanvasItem> items;
        for (size_t i = 0; i < c.rects.size(); ++i)
            items.push_back(MakeItem(quad, c.materials[i], c.rects[i]));
        dynamic_array<CanvasItem> sorted;
        SortCanvasItems(items.data(), int(items.size()), sorted);
        EXPECT_EQ(MaterialsOf(sorted), c.expected) << c.name;
    }
}

// Many items take the grid; the order must be the pairwise test's. Unique
// materials make the order complete.
TEST_F(CanvasItemsTest, ManyItemsSortAsThePairwiseTestOrdersThem)
{
    const std::vector<CanvasVertex> quad = Quad(0, 0, 1, 1);
    std::vector<CanvasItem> items;
    // A fixed seed makes repeated runs use the same rectangles, so a failure can be reproduced.
    UInt32 seed = 12345;
    auto next = [&seed](int range) {
        // The multiplication wraps in unsigned arithmetic, which is well defined. The shift drops
        // the lowest bits, which repeat with short periods in this kind of generator.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % UInt32(range));
    };
    for (int i = 0; i < 400; ++i)
    {
        Rectf rect(float(next(200)), float(next(120)), float(next(12)), float(next(12)));
        // Among 400 items each special shape turns up 11 times, at different places in the order,
        // so it meets both earlier and later neighbours.
        switch (i % 37)
        {
        case 3: rect = Rectf(-50, -50, 400, 300); break;           // over every cell
        case 7: rect.width = INFINITY; break;                       // unbounded
        case 11: rect.x = NAN; break;                               // overlaps nothing
        case 13: rect.width = -rect.width; break;                   // reversed span
        case 17: rect.width = rect.height = 0; break;               // a point
        case 19: rect.x = float(next(20) * 10); rect.width = 10; break; // edges on a shared line
        default: break;
        }
        items.push_back(MakeItem(quad, i, rect));
    }
    // The reference answer, worked out by comparing every pair. Items are taken in order, so
    // depth[j] is final when a later item reads it. Comparisons with NaN are false, which leaves
    // such an item at depth 0 with nothing stacked on it.
    std::vector<int> depth(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = 0; j < i; ++j)
        {
            const Rectf &a = items[j].rect, &b = items[i].rect;
            if (a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height)
                depth[i] = std::max(depth[i], depth[j] + 1);
        }
    // Each item's material is its own index, so a sorted list of indices can be compared directly
    // with the materials.
    std::vector<SInt32> expected;
    for (size_t i = 0; i < items.size(); ++i)
        expected.push_back(SInt32(i));
    std::sort(expected.begin(), expected.end(),
              [&depth](SInt32 a, SInt32 b) { return depth[a] != depth[b] ? depth[a] < depth[b] : a < b; });
    dynamic_array<CanvasItem> sorted;
    SortCanvasItems(items.data(), int(items.size()), sorted);
    EXPECT_EQ(MaterialsOf(sorted), expected);
    // Guards the test data: if hardly anything overlapped, the result would be little more than
    // material order and the comparison would prove little.
    EXPECT_GT(*std::max_element(depth.begin(), depth.end()), 3);
}

TEST_F(CanvasItemsTest, ApartItemsABAMakeTwoBatchesTheFirstWithBothA)
{
    // None of the three touch, so all have depth 0 and the second A may be drawn ahead of B.
    const std::vector<CanvasVertex> a1 = Quad(0, 0, 10, 10), b = Quad(20, 0, 10, 10), a2 = Quad(40, 0, 10, 10);
    Build({MakeItem(a1, 7, {0, 0, 10, 10}), MakeItem(b, 9, {20, 0, 10, 10}), MakeItem(a2, 7, {40, 0, 10, 10})});
    EXPECT_EQ(BatchMaterials(), (std::vector<SInt32>{7, 9}));
    EXPECT_EQ(NestedFlags(), (std::vector<int>{0, 0}));
    ASSERT_NE(m_Batches.mesh, nullptr);
    const Mesh& mesh = *m_Batches.mesh;
    ASSERT_EQ(mesh.GetSubMeshCount(), 2u);
    // Each quad takes four vertices and six indices, so two A quads give 12 indices and B's
    // vertices start at 8.
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 12u);
    EXPECT_EQ(mesh.GetSubMesh(1).indexCount, 6u);
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 8u);
    EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 4u);
    // The second A quad follows the first in the mesh.
    EXPECT_EQ(mesh.GetVertices()[4], Vector3f(40, 0, 0));
    // The boxes as the mesh itself computes them.
    EXPECT_EQ(mesh.GetBounds().m_Center, Vector3f(25, 5, 0));
    // The quads span 0 to 50 in x and 0 to 10 in y, hence centre (25, 5) and half size (25, 5). B
    // spans 20 to 30, so it shares the centre but has a half width of 5.
    EXPECT_EQ(mesh.GetBounds().m_Extent, Vector3f(25, 5, 0));
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB.m_Center, Vector3f(25, 5, 0));
    EXPECT_EQ(mesh.GetSubMesh(1).localAABB.m_Center, Vector3f(25, 5, 0));
    EXPECT_EQ(mesh.GetSubMesh(1).localAABB.m_Extent, Vector3f(5, 5, 0));
    // Taken as a copy, because RecalculateBounds rewrites the submesh's box and the old one is
    // needed for the comparison.
    const SubMesh first = mesh.GetSubMesh(0);
    m_Batches.mesh->RecalculateBounds();
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB.m_Extent, first.localAABB.m_Extent);
    EXPECT_EQ(mesh.GetBounds().m_Extent, Vector3f(25, 5, 0));
}

TEST_F(CanvasItemsTest, EightVerticesInOneItemGiveTwoQuadsOfIndices)
{
    std::vector<CanvasVertex> vertices = Quad(0, 0, 1, 1);
    const std::vector<CanvasVertex> second = Quad(2, 0, 1, 1);
    vertices.insert(vertices.end(), second.begin(), second.end());
    Build({MakeItem(vertices, 1, {0, 0, 3, 1})});
    const Mesh& mesh = *m_Batches.mesh;
    // Every group of four vertices becomes two triangles, 0 1 2 and 2 3 0, offset by the group's
    // first vertex; the second quad starts at 4.
    EXPECT_EQ(mesh.GetIndices(0), (std::vector<UInt32>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(mesh.GetSubMesh(0).firstVertex, 0u);
    EXPECT_EQ(mesh.GetSubMesh(0).vertexCount, 8u);
    EXPECT_EQ(mesh.GetVertexCount(), 8);
}

TEST_F(CanvasItemsTest, MeshIsNewEachBuildHiddenAndNamed)
{
    const std::vector<CanvasVertex> quad = Quad(0, 0, 1, 1);
    Build({MakeItem(quad, 1, {0, 0, 1, 1})});
    ASSERT_NE(m_Batches.mesh, nullptr);
    // The ID is kept instead of the pointer, because the second build destroys this mesh. Looking
    // the ID up afterwards shows that the old mesh is gone.
    const SInt32 first = m_Batches.mesh->GetInstanceID();
    EXPECT_STREQ(m_Batches.mesh->GetName(), "BatchedMesh");
    EXPECT_EQ(m_Batches.mesh->GetHideFlags(), 13);
    Build({MakeItem(quad, 1, {0, 0, 1, 1})});
    EXPECT_NE(m_Batches.mesh->GetInstanceID(), first);
    EXPECT_EQ(Object::IDToPointer(first), nullptr);
    ClearCanvasBatches(m_Batches);
    EXPECT_EQ(m_Batches.mesh, nullptr);
    EXPECT_TRUE(m_Batches.materials.empty());
    EXPECT_TRUE(m_Batches.propertyBlocks.empty());
    // The placeholder flags stay until the next build.
    EXPECT_EQ(m_Batches.nestedFlags.size(), 1u);
}

// The alpha here is the one given to the whole build, separate from the alpha byte inside the
// tint.
struct TintCase
{
    const char* name;
    ColorRGBA32 tint;
    float alpha;
    ColorRGBA32 vertex;
    ColorRGBA32 expected;
};

TEST_F(CanvasItemsTest, VertexColoursAreTintedAndFaded)
{
    // The expected bytes are products scaled back to 255: half of 255 is 127.5 and rounds to 128.
    // With alpha 2 the product is 510, which wraps to 254 because nothing clamps it.
    const std::vector<TintCase> cases = {
        {"white, alpha 1: unchanged", {255, 255, 255, 255}, 1.0f, {10, 128, 250, 255}, {10, 128, 250, 255}},
        {"white, alpha 0.5: 128", {255, 255, 255, 255}, 0.5f, {255, 255, 255, 255}, {255, 255, 255, 128}},
        {"half tint", {128, 0, 255, 128}, 1.0f, {255, 255, 255, 255}, {128, 0, 255, 128}},
        {"alpha 0", {255, 255, 255, 255}, 0.0f, {255, 255, 255, 255}, {255, 255, 255, 0}},
        {"alpha above 1 wraps the byte", {255, 255, 255, 255}, 2.0f, {255, 255, 255, 255}, {255, 255, 255, 254}},
    };
    for (const TintCase& c : cases)
    {
        const std::vector<CanvasVertex> quad = Quad(0, 0, 1, 1, c.vertex);
        CanvasItem item = MakeItem(quad, 1, {0, 0, 1, 1});
        // Replaces the white tint that MakeItem sets.
        item.tint = c.tint;
        Build({item}, c.alpha);
        const std::vector<ColorRGBA32> colors = m_Batches.mesh->GetColors32();
        ASSERT_EQ(colors.size(), 4u) << c.name;
        EXPECT_EQ(colors[0], c.expected) << c.name;
        EXPECT_EQ(m_Batches.alpha, c.alpha) << c.name;
    }
}

TEST_F(CanvasItemsTest, NestedPlaceholderBetweenTwoAItemsSplitsThem)
{
    // The second A starts at 12 and does not touch the first, which ends at 10. Only the
    // placeholder between them raises it to depth 2; without it both would share one batch.
    const std::vector<CanvasVertex> a1 = Quad(0, 0, 10, 10), a2 = Quad(12, 0, 10, 10);
    // Each overlaps the one before it: depths 0, 1, 2.
    Build({MakeItem(a1, 7, {0, 0, 10, 10}), Placeholder({5, 0, 10, 10}), MakeItem(a2, 7, {12, 0, 10, 10})});
    EXPECT_EQ(BatchMaterials(), (std::vector<SInt32>{7, 0, 7}));
    EXPECT_EQ(NestedFlags(), (std::vector<int>{0, 1, 0}));
    const Mesh& mesh = *m_Batches.mesh;
    ASSERT_EQ(mesh.GetSubMeshCount(), 3u);
    // A placeholder still takes a submesh, an empty one, so that batch index and submesh index
    // stay equal for the code that draws batch by batch.
    EXPECT_EQ(mesh.GetSubMesh(1).indexCount, 0u);
    // The placeholder adds no vertices, so the second A begins right after the first one's four.
    EXPECT_EQ(mesh.GetSubMesh(2).firstVertex, 4u);
    EXPECT_EQ(mesh.GetIndices(2), (std::vector<UInt32>{4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(m_Batches.propertyBlocks.size(), 3u);
}

TEST_F(CanvasItemsTest, PositionsMoveByTheItemMatrixNormalsAndPositionUVsOnRequest)
{
    const std::vector<CanvasVertex> quad = Quad(1, 2, 3, 4);
    CanvasItem item = MakeItem(quad, 1, {0, 0, 1, 1});
    // Different scales per axis plus a shift in x let each expected value show which part of the
    // matrix reached it.
    Matrix4x4f scale;
    scale.SetIdentity();
    scale.Get(0, 0) = 2.0f;
    scale.Get(1, 1) = 3.0f;
    scale.Get(2, 2) = 0.5f;
    scale.Get(0, 3) = 10.0f;
    item.matrix = scale;

    Build({item}, 1.0f, false, false);
    EXPECT_EQ(m_Batches.mesh->GetChannelMask(), 0x0Du);
    // Corner 2 of the quad is (4, 6), so it ends up at x = 10 + 2 * 4 = 18 and y = 3 * 6 = 18.
    EXPECT_EQ(m_Batches.mesh->GetVertices()[2], Vector3f(10 + 2 * 4, 3 * 6, 0));

    Build({item}, 1.0f, true, true);
    const Mesh& mesh = *m_Batches.mesh;
    // The three stream masks below, 0x0D, 0x22 and 0x10, share no bits and together make 0x3F.
    EXPECT_EQ(mesh.GetChannelMask(), 0x3Fu);
    const VertexData& data = mesh.GetVertexData();
    EXPECT_EQ(data.GetStream(0).channelMask, 0x0Du);
    EXPECT_EQ(data.GetStream(1).channelMask, 0x22u);
    EXPECT_EQ(data.GetStream(2).channelMask, 0x10u);
    // n = M (0, 0, -1), t = (M (1, 0, 0), -1), not normalised.
    EXPECT_EQ(mesh.GetNormals()[3], Vector3f(0, 0, -0.5f));
    // The scale by 2 shows in the tangent, but the shift of 10 does not, as directions ignore
    // translation.
    EXPECT_EQ(mesh.GetTangents()[3], Vector4f(2, 0, 0, -1));
    // The renderer's own positions, before the matrix.
    EXPECT_EQ(mesh.GetUv(1)[2], Vector2f(4, 6));
    EXPECT_EQ(mesh.GetUv(0)[2], Vector2f(1, 1));

    // Positions only as the second coordinates: the next stream after the first.
    Build({item}, 1.0f, false, true);
    // With normals this mask sat in stream 2; without them it moves up to stream 1, so no empty
    // stream is left between.
    EXPECT_EQ(m_Batches.mesh->GetVertexData().GetStream(1).channelMask, 0x10u);
}

TEST_F(CanvasItemsTest, ABatchWithATextureGetsItsMainTexBlock)
{
    Texture2D& texture = MakeObject<Texture2D>();
    // A live object of the wrong type, to show that an ID which resolves is not enough to get a
    // block.
    Mesh& notATexture = MakeObject<Mesh>();
    // The quads lie apart and their materials rise from 1 to 4, so batch i belongs to item i and
    // the blocks can be checked by position.
    const std::vector<CanvasVertex> q1 = Quad(0, 0, 1, 1), q2 = Quad(5, 0, 1, 1), q3 = Quad(10, 0, 1, 1),
                                    q4 = Quad(15, 0, 1, 1);
    Build({MakeItem(q1, 1, {0, 0, 1, 1}, texture.GetInstanceID()), MakeItem(q2, 2, {5, 0, 1, 1}, 0),
           MakeItem(q3, 3, {10, 0, 1, 1}, notATexture.GetInstanceID()), MakeItem(q4, 4, {15, 0, 1, 1}, 123456)});
    ASSERT_EQ(m_Batches.propertyBlocks.size(), 4u);
    const MaterialPropertyBlock* block = m_Batches.propertyBlocks[0];
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->properties.size(), 1u);
    EXPECT_EQ(block->properties[0].nameIndex, FastPropertyName("_MainTex").index);
    EXPECT_EQ(block->properties[0].texDim, texture.GetDimension());
    EXPECT_EQ(block->FindTexture(FastPropertyName("_MainTex").index), texture.GetTextureID());
    // No texture, a mesh, an ID that resolves to nothing: drawn with the material alone.
    EXPECT_EQ(m_Batches.propertyBlocks[1], nullptr);
    EXPECT_EQ(m_Batches.propertyBlocks[2], nullptr);
    EXPECT_EQ(m_Batches.propertyBlocks[3], nullptr);
    EXPECT_EQ(BatchMaterials(), (std::vector<SInt32>{1, 2, 3, 4}));
}

TEST_F(CanvasItemsTest, TextureSplitsBatchesOfOneMaterial)
{
    const std::vector<CanvasVertex> q = Quad(0, 0, 1, 1);
    // The rects lie apart, and one material leaves the texture to decide: ID 10 sorts before 20.
    // The first batch therefore holds one quad and the second holds the two with texture 20. All
    // three can share the same vertices because overlap is judged by the rects.
    Build({MakeItem(q, 1, {0, 0, 1, 1}, 20), MakeItem(q, 1, {5, 0, 1, 1}, 10), MakeItem(q, 1, {9, 0, 1, 1}, 20)});
    EXPECT_EQ(BatchMaterials(), (std::vector<SInt32>{1, 1}));
    EXPECT_EQ(m_Batches.mesh->GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(m_Batches.mesh->GetSubMesh(1).indexCount, 12u);
}

TEST_F(CanvasItemsTest, ItemsPastTheIndexRangeAreLeftOutWithOneError)
{
    // Three batches of 30 000 vertices: only two fit 16-bit indices.
    std::vector<CanvasVertex> many;
    // 7500 quads of four vertices make the 30 000.
    for (int q = 0; q < 7500; ++q)
    {
        const std::vector<CanvasVertex> quad = Quad(0, 0, 1, 1);
        many.insert(many.end(), quad.begin(), quad.end());
    }
    // The third item would bring the total to 90 000 vertices, past the 65 536 that 16-bit indices
    // can reach, so its batch is missing from the result.
    Build({MakeItem(many, 1, {0, 0, 1, 1}), MakeItem(many, 2, {5, 0, 1, 1}), MakeItem(many, 3, {10, 0, 1, 1})});
    EXPECT_EQ(CountLogged(kLogTypeError), 1);
    EXPECT_EQ(BatchMaterials(), (std::vector<SInt32>{1, 2}));
    EXPECT_EQ(m_Batches.mesh->GetVertexCount(), 60000);
    // 15 000 quads with six indices each. The last quad starts at vertex 59 996, and a quad's
    // final index returns to its first vertex.
    EXPECT_EQ(m_Batches.mesh->GetIndexCount(), 90000u);
    const std::vector<UInt32> last = m_Batches.mesh->GetIndices(1);
    EXPECT_EQ(last.back(), 59996u);

    // Exactly 65 536 fits.
    Log().Clear();
    // Grows the list to 35 536 vertices, which is 8884 whole quads and fills the range together
    // with the 30 000 of the other item. Only the counts matter here, not the positions.
    many.resize(65536 - 30000);
    std::vector<CanvasVertex> big(30000, many[0]);
    Build({MakeItem(big, 1, {0, 0, 1, 1}), MakeItem(many, 2, {5, 0, 1, 1})});
    EXPECT_EQ(CountLogged(kLogTypeError), 0);
    EXPECT_EQ(m_Batches.mesh->GetVertexCount(), 65536);
    // The last quad covers 65 532 to 65 535, the largest value a 16-bit index can hold.
    EXPECT_EQ(m_Batches.mesh->GetIndices(1).back(), 65532u);
}

TEST_F(CanvasItemsTest, OnlyWholeQuadsOfAnItemAreWritten)
{
    // Six vertices make one whole quad with two left over.
    std::vector<CanvasVertex> six = Quad(0, 0, 1, 1);
    six.push_back(six[0]);
    six.push_back(six[1]);
    const std::vector<CanvasVertex> next = Quad(5, 0, 1, 1);
    // Both items share a material and land in one batch, so leftover vertices of the first would
    // shift the second. Eight vertices, with the second item starting at 4, show that the two
    // extra ones were dropped.
    Build({MakeItem(six, 1, {0, 0, 1, 1}), MakeItem(next, 1, {5, 0, 1, 1})});
    EXPECT_EQ(m_Batches.mesh->GetVertexCount(), 8);
    EXPECT_EQ(m_Batches.mesh->GetIndices(0), (std::vector<UInt32>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(m_Batches.mesh->GetVertices()[4], Vector3f(5, 0, 0));
}

TEST_F(CanvasItemsTest, NoItemsGiveAnEmptyMeshAndNoBatches)
{
    Build({});
    // A mesh exists even when there is nothing to draw, so an empty canvas is recognised by its
    // batch count and not by a null mesh.
    ASSERT_NE(m_Batches.mesh, nullptr);
    EXPECT_EQ(m_Batches.mesh->GetVertexCount(), 0);
    EXPECT_TRUE(m_Batches.materials.empty());
    EXPECT_TRUE(m_Batches.nestedFlags.empty());
}

TEST_F(CanvasItemsTest, HandlesFollowTheirItemsUntilUnlinked)
{
    CanvasRenderData list, other;
    CanvasItemHandle a, b, moved;
    AddCanvasItem(a, list);
    AddCanvasItem(b, list);
    AddCanvasItem(moved, list);
    EXPECT_EQ(a.list, &list);
    EXPECT_EQ(b.index, 1);
    ASSERT_EQ(list.handles.size(), 3u);
    EXPECT_EQ(list.handles[1], &b);
    EXPECT_FALSE(list.items[1].nested);
    EXPECT_TRUE(list.itemsDirty && list.batchesDirty);

    // Cleared by hand so that the check below sees only what the removal itself sets.
    list.itemsDirty = list.batchesDirty = false;
    RemoveCanvasItem(a, list);
    EXPECT_EQ(a.list, nullptr);
    EXPECT_EQ(a.index, -1);
    // Removal empties the slot but does not close the gap. The item count stays at 3, so the
    // indices held by the other handles remain valid.
    EXPECT_EQ(list.handles[0], nullptr);
    EXPECT_EQ(list.items.size(), 3u);
    EXPECT_TRUE(list.itemsDirty && list.batchesDirty);
    // An unlinked handle still marks the list.
    list.itemsDirty = list.batchesDirty = false;
    RemoveCanvasItem(a, list);
    EXPECT_TRUE(list.itemsDirty && list.batchesDirty);

    // A handle that has moved to another list is left alone.
    AddCanvasItem(moved, other);
    // The old list still holds a pointer to the moved handle in its third slot. Clearing may reset
    // only handles whose own link still names this list, or it would cut the handle off from its
    // new one.
    ClearCanvasItems(list);
    EXPECT_EQ(b.list, nullptr);
    EXPECT_EQ(b.index, -1);
    EXPECT_EQ(moved.list, &other);
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.handles.empty());
    // Clearing keeps the memory for the next fill, whereas DestroyCanvasRenderData below gives it
    // back and unlinks the remaining handle.
    EXPECT_GT(list.items.capacity(), 0u);

    DestroyCanvasRenderData(other);
    EXPECT_EQ(moved.list, nullptr);
    EXPECT_EQ(other.items.capacity(), 0u);
    EXPECT_EQ(other.handles.capacity(), 0u);
}
} // namespace
