// The nine-slice builder: golden buffers of bordered items under sizes, flips and fills, and the control's choice
// between nine slices and the plain quad.
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include <gtest/gtest.h>

// Named: unity builds put test files into one translation unit.
namespace spritenineslicetest {

using GuiKit::dfFillDirection;
using GuiKit::dfNineSliceSprite;
using GuiKit::dfRenderData;
using GuiKit::dfSprite;
using GuiKit::dfSpriteFlip;
using managed::Ref;
using spritetest::Coordinates;
using spritetest::Indices;
using spritetest::Vertices;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class SpriteNineSlice : public spritetest::SpriteTest
{
protected:
    dfSprite::RenderOptions Options(const char* item, Vector2 size)
    {
        dfSprite::RenderOptions options;
        options.Atlas = m_Atlas;
        options.SpriteInfo = m_Atlas->GetItem(std::string_view(item));
        options.Color = VelmoEngine::Color32(255, 255, 255, 255);
        options.PixelsToUnits = 1;
        options.Size = size;
        options.FillAmount = 1;
        return options;
    }
};

// The frame (border 10 on a 100 x 100 texture, region the whole texture) at 100 x 50.
const std::vector<Vector3> kFrameVertices = {
    {0, 0, 0},   {10, 0, 0},   {10, -10, 0},  {0, -10, 0},  {90, 0, 0},   {100, 0, 0},   {100, -10, 0},  {90, -10, 0},
    {0, -40, 0}, {10, -40, 0}, {10, -50, 0},  {0, -50, 0},  {90, -40, 0}, {100, -40, 0}, {100, -50, 0},  {90, -50, 0}};
const std::vector<Vector2> kFrameUV = {
    {0, 1},     {0.1f, 1},    {0.1f, 0.9f}, {0, 0.9f},    {0.9f, 1}, {1, 1},    {1, 0.9f}, {0.9f, 0.9f},
    {0, 0.1f},  {0.1f, 0.1f}, {0.1f, 0},    {0, 0},       {0.9f, 0.1f}, {1, 0.1f}, {1, 0},  {0.9f, 0}};

struct NineSliceCase
{
    const char* name;
    const char* item;
    Vector2 size;
    int32_t flip;
    float fill;
    dfFillDirection direction;
    bool invert;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
};

std::vector<Vector3> Moved(std::vector<Vector3> v, std::initializer_list<std::pair<int, Vector3>> changes)
{
    for (const auto& [index, value] : changes)
        v[index] = value;
    return v;
}
std::vector<Vector2> Moved(std::vector<Vector2> v, std::initializer_list<std::pair<int, Vector2>> changes)
{
    for (const auto& [index, value] : changes)
        v[index] = value;
    return v;
}

const dfFillDirection H = dfFillDirection::Horizontal;
const dfFillDirection V = dfFillDirection::Vertical;

const std::vector<NineSliceCase> kCases = {
    {"border 10 at 100 x 50", "frame", {100, 50}, 0, 1, H, false, kFrameVertices, kFrameUV},
    {"fill 1 skips the fill", "frame", {100, 50}, 0, 1, V, true, kFrameVertices, kFrameUV},
    // The right column ends at 11, the bottom row at -10; borders of 10 then overlap.
    {"size 10.5 rounds right up, bottom towards zero", "frame", {10.5f, 10.5f}, 0, 1, H, false,
     {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}, {1, 0, 0}, {11, 0, 0}, {11, -10, 0}, {1, -10, 0},
      {0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}, {1, 0, 0}, {11, 0, 0}, {11, -10, 0}, {1, -10, 0}},
     kFrameUV},
    // Half of 100: the vertices at 90 and 100 go to 50; those at 90 take the coordinate of 50 between 10 and 90.
    {"fill half horizontal", "frame", {100, 50}, 0, 0.5f, H, false,
     Moved(kFrameVertices, {{4, {50, 0, 0}}, {5, {50, 0, 0}}, {6, {50, -10, 0}}, {7, {50, -10, 0}},
                            {12, {50, -40, 0}}, {13, {50, -40, 0}}, {14, {50, -50, 0}}, {15, {50, -50, 0}}}),
     Moved(kFrameUV, {{4, {0.5f, 1}}, {7, {0.5f, 0.9f}}, {12, {0.5f, 0.1f}}, {15, {0.5f, 0}}})},
    // Inverted: the left part collapses onto x 50; the vertices at 10 take the coordinate of 50, those at 0 follow.
    {"fill half horizontal inverted", "frame", {100, 50}, 0, 0.5f, H, true,
     Moved(kFrameVertices, {{0, {50, 0, 0}}, {1, {50, 0, 0}}, {2, {50, -10, 0}}, {3, {50, -10, 0}},
                            {8, {50, -40, 0}}, {9, {50, -40, 0}}, {10, {50, -50, 0}}, {11, {50, -50, 0}}}),
     Moved(kFrameUV, {{0, {0.5f, 1}}, {1, {0.5f, 1}}, {2, {0.5f, 0.9f}}, {3, {0.5f, 0.9f}}, {8, {0.5f, 0.1f}},
                      {9, {0.5f, 0.1f}}, {10, {0.5f, 0}}, {11, {0.5f, 0}}})},
    // Vertical keeps the top: the rows at -40 and -50 move up to -25.
    {"fill half vertical", "frame", {100, 50}, 0, 0.5f, V, false,
     Moved(kFrameVertices, {{8, {0, -25, 0}}, {9, {10, -25, 0}}, {10, {10, -25, 0}}, {11, {0, -25, 0}},
                            {12, {90, -25, 0}}, {13, {100, -25, 0}}, {14, {100, -25, 0}}, {15, {90, -25, 0}}}),
     Moved(kFrameUV, {{8, {0, 0.5f}}, {9, {0.1f, 0.5f}}, {10, {0.1f, 0.5f}}, {11, {0, 0.5f}}, {12, {0.9f, 0.5f}},
                      {13, {1, 0.5f}}, {14, {1, 0.5f}}, {15, {0.9f, 0.5f}}})},
    // Left 4, right 8, top 2, bottom 6, flipped: the left cells are 8 wide and sample the right border, mirrored.
    {"horizontal flip exchanges the borders", "uneven", {40, 20}, 1, 1, H, false,
     {{0, 0, 0}, {8, 0, 0}, {8, -2, 0}, {0, -2, 0}, {36, 0, 0}, {40, 0, 0}, {40, -2, 0}, {36, -2, 0},
      {0, -14, 0}, {8, -14, 0}, {8, -20, 0}, {0, -20, 0}, {36, -14, 0}, {40, -14, 0}, {40, -20, 0}, {36, -20, 0}},
     {{1, 1}, {0.92f, 1}, {0.92f, 0.98f}, {1, 0.98f}, {0.04f, 1}, {0, 1}, {0, 0.98f}, {0.04f, 0.98f},
      {1, 0.06f}, {0.92f, 0.06f}, {0.92f, 0}, {1, 0}, {0.04f, 0.06f}, {0, 0.06f}, {0, 0}, {0.04f, 0}}},
    {"vertical flip exchanges top and bottom", "uneven", {40, 20}, 2, 1, H, false,
     {{0, 0, 0}, {4, 0, 0}, {4, -6, 0}, {0, -6, 0}, {32, 0, 0}, {40, 0, 0}, {40, -6, 0}, {32, -6, 0},
      {0, -18, 0}, {4, -18, 0}, {4, -20, 0}, {0, -20, 0}, {32, -18, 0}, {40, -18, 0}, {40, -20, 0}, {32, -20, 0}},
     {{0, 0}, {0.04f, 0}, {0.04f, 0.06f}, {0, 0.06f}, {0.92f, 0}, {1, 0}, {1, 0.06f}, {0.92f, 0.06f},
      {0, 0.98f}, {0.04f, 0.98f}, {0.04f, 1}, {0, 1}, {0.92f, 0.98f}, {1, 0.98f}, {1, 1}, {0.92f, 1}}},
    // Borders of 10 on a 15-wide sprite: the middle column has width -5; nothing clamps it.
    {"borders wider than the size overlap", "frame", {15, 50}, 0, 1, H, false,
     {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}, {5, 0, 0}, {15, 0, 0}, {15, -10, 0}, {5, -10, 0},
      {0, -40, 0}, {10, -40, 0}, {10, -50, 0}, {0, -50, 0}, {5, -40, 0}, {15, -40, 0}, {15, -50, 0}, {5, -50, 0}},
     kFrameUV},
};

std::vector<int32_t> TriangleTable(int32_t base)
{
    std::vector<int32_t> out;
    for (int32_t index : dfNineSliceSprite::TriangleIndices)
        out.push_back(base + index);
    return out;
}

TEST_F(SpriteNineSlice, GoldenBuffers)
{
    for (const NineSliceCase& c : kCases)
    {
        Ref<dfRenderData> data = dfRenderData::Obtain();
        dfSprite::RenderOptions options = Options(c.item, c.size);
        options.Flip = static_cast<dfSpriteFlip>(c.flip);
        options.FillAmount = c.fill;
        options.FillDirection = c.direction;
        options.InvertFill = c.invert;
        dfNineSliceSprite::RenderSprite(data, options);
        EXPECT_EQ(Vertices(spritetest::VerticesOf(data)), Vertices(c.vertices)) << c.name;
        EXPECT_EQ(Coordinates(spritetest::CoordinatesOf(data)), Coordinates(c.uv)) << c.name;
        EXPECT_EQ(Indices(spritetest::IndicesOf(data)), Indices(TriangleTable(0))) << c.name;
        EXPECT_EQ(data->Colors->get_Count(), 16) << c.name;
        data->Release();
    }
}

// The 54 indices cover the nine cells once each, two triangles a cell, all wound as the plain quad.
TEST_F(SpriteNineSlice, TrianglesCoverTheCellsWithTheQuadWinding)
{
    Ref<dfRenderData> data = dfRenderData::Obtain();
    dfNineSliceSprite::RenderSprite(data, Options("frame", {100, 50}));
    double area = 0;
    for (int32_t t = 0; t < 54; t += 3)
    {
        const Vector3 a = data->Vertices->get_Item(data->Triangles->get_Item(t));
        const Vector3 b = data->Vertices->get_Item(data->Triangles->get_Item(t + 1));
        const Vector3 c = data->Vertices->get_Item(data->Triangles->get_Item(t + 2));
        const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_LT(cross, 0.0) << "triangle " << t / 3 << " winds against the plain quad";
        area -= cross / 2;
    }
    EXPECT_EQ(area, 100.0 * 50.0);
    data->Release();
}

// Appended after a plain quad's four vertices: indices 4..19, and the fill touches only those vertices.
TEST_F(SpriteNineSlice, AppendsAfterExistingVertices)
{
    Ref<dfRenderData> data = dfRenderData::Obtain();
    dfSprite::RenderOptions plain = Options("plain", {40, 20});
    dfSprite::RenderSprite(data, plain);
    dfSprite::RenderOptions frame = Options("frame", {100, 50});
    frame.FillAmount = 0.5f;
    dfNineSliceSprite::RenderSprite(data, frame);
    ASSERT_EQ(data->Vertices->get_Count(), 20);
    std::vector<int32_t> expected = {0, 1, 3, 3, 1, 2};
    for (int32_t index : TriangleTable(4))
        expected.push_back(index);
    EXPECT_EQ(Indices(spritetest::IndicesOf(data)), Indices(expected));
    EXPECT_EQ(Vertices(std::vector<Vector3>(data->Vertices->begin(), data->Vertices->begin() + 4)),
              Vertices({{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}}));
    EXPECT_EQ(data->Vertices->get_Item(4 + 5).x, 50.0f);
    data->Release();
}

// A bordered item draws nine slices (16 vertices), a borderless one the plain quad (4); a bordered item whose atlas
// has no texture draws nothing.
TEST_F(SpriteNineSlice, ControlChoosesSlicesByBorder)
{
    struct Case
    {
        const char* item;
        bool textured;
        int32_t vertices;
    };
    const Case cases[] = {{"frame", true, 16}, {"plain", true, 4}, {"frame", false, 0}};
    for (const Case& c : cases)
    {
        Ref<GuiKit::dfNineSliceSprite> sprite = AddControl<GuiKit::dfNineSliceSprite>();
        m_Atlas->get_Material()->set_mainTexture(c.textured ? Ref<VelmoEngine::Texture>(m_Texture) : nullptr);
        sprite->set_Atlas(m_Atlas);
        sprite->set_SpriteName(managed::String::FromUtf8(c.item));
        Step();
        Ref<dfRenderData> data = RenderedBy(sprite);
        ASSERT_TRUE(data) << c.item;
        EXPECT_EQ(data->Vertices->get_Count(), c.vertices) << c.item << (c.textured ? "" : " without texture");
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
}

} // namespace spritenineslicetest
