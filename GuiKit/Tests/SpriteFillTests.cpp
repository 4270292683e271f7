// Golden buffers of the radial fan, the tiled sprite and the texture sprite, drawn by their controls under the
// kit fixture (one unit per pixel, top-left pivot unless a case says otherwise).
#include "GuiKit/Controls/dfRadialFillSprite.h"
#include "GuiKit/Controls/dfTextureSprite.h"
#include "GuiKit/Controls/dfTileSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

// Named: unity builds put test files into one translation unit.
namespace spritefilltest {

using GuiKit::dfFillDirection;
using GuiKit::dfPivotPoint;
using GuiKit::dfRenderData;
using GuiKit::dfSpriteFlip;
using managed::Ref;
using managed::String;
using spritetest::Coordinates;
using spritetest::Indices;
using spritetest::Vertices;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class SpriteFill : public spritetest::SpriteTest
{
};

// ---- Radial fill -------------------------------------------------------------------------------------------------

struct RadialCase
{
    const char* name;
    dfPivotPoint origin;
    float fill;
    bool invert;
    int32_t flip;
    std::vector<Vector3> vertices;
    std::vector<int32_t> indices;
    std::vector<Vector2> uv;
};

// 100 x 50 at the top-left pivot: the square's centre lies at (50, -25). The item is the whole texture.
const Vector3 C(50, -25, 0), T(50, 0, 0), TR(100, 0, 0), MR(100, -25, 0), BR(100, -50, 0), B(50, -50, 0),
    BL(0, -50, 0), ML(0, -25, 0), TL(0, 0, 0);
const Vector2 uC(0.5f, 0.5f), uT(0.5f, 1), uTR(1, 1), uMR(1, 0.5f), uBR(1, 0), uB(0.5f, 0), uBL(0, 0), uML(0, 0.5f),
    uTL(0, 1);

const std::vector<RadialCase> kRadialCases = {
    {"top-left origin, full", dfPivotPoint::TopLeft, 1, false, 0, {TL, TR, MR, BR, B, BL},
     {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, {uTL, uTR, uMR, uBR, uB, uBL}},
    {"middle centre, full", dfPivotPoint::MiddleCenter, 1, false, 0, {C, T, TR, MR, BR, B, BL, ML, TL, T},
     {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7, 0, 7, 8, 0, 8, 9},
     {uC, uT, uTR, uMR, uBR, uB, uBL, uML, uTL, uT}},
    // Five slices remain, the fifth of zero width: the right half.
    {"middle centre, half", dfPivotPoint::MiddleCenter, 0.5f, false, 0, {C, T, TR, MR, BR, B, B},
     {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6}, {uC, uT, uTR, uMR, uBR, uB, uB}},
    // The first three triangles dropped, the first left narrowed to nothing: the left half; every point stays.
    {"middle centre, half, inverted", dfPivotPoint::MiddleCenter, 0.5f, true, 0, {C, T, TR, MR, B, B, BL, ML, TL, T},
     {0, 4, 5, 0, 5, 6, 0, 6, 7, 0, 7, 8, 0, 8, 9}, {uC, uT, uTR, uMR, uB, uB, uBL, uML, uTL, uT}},
    // Two whole slices, the third narrowed to 0.4 of its width.
    {"middle centre, 0.3", dfPivotPoint::MiddleCenter, 0.3f, false, 0, {C, T, TR, MR, {100, -35, 0}},
     {0, 1, 2, 0, 2, 3, 0, 3, 4}, {uC, uT, uTR, uMR, {1, 0.3f}}},
    {"fill 0 leaves one slice of no width", dfPivotPoint::TopCenter, 0, false, 0, {T, TR, TR},
     {0, 1, 2}, {uT, uTR, uTR}},
    // Mirrored coordinates, the same fan.
    {"horizontal flip", dfPivotPoint::TopLeft, 1, false, 1, {TL, TR, MR, BR, B, BL},
     {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, {uTR, uTL, uML, uBL, uB, uBR}},
};

TEST_F(SpriteFill, RadialGoldenBuffers)
{
    for (const RadialCase& c : kRadialCases)
    {
        Ref<GuiKit::dfRadialFillSprite> sprite = AddControl<GuiKit::dfRadialFillSprite>();
        sprite->set_Atlas(m_Atlas);
        sprite->set_Size(Vector2(100, 50));
        sprite->set_SpriteName(String::FromUtf8("frame"));
        sprite->set_FillOrigin(c.origin);
        sprite->set_FillAmount(c.fill);
        sprite->set_InvertFill(c.invert);
        sprite->set_Flip(static_cast<dfSpriteFlip>(c.flip));
        Step();
        Ref<dfRenderData> data = RenderedBy(sprite);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(Vertices(spritetest::VerticesOf(data)), Vertices(c.vertices)) << c.name;
        EXPECT_EQ(Indices(spritetest::IndicesOf(data)), Indices(c.indices)) << c.name;
        EXPECT_EQ(Coordinates(spritetest::CoordinatesOf(data)), Coordinates(c.uv)) << c.name;
        EXPECT_EQ(data->Colors->get_Count(), static_cast<int32_t>(c.vertices.size())) << c.name;
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
}

// An origin outside 0..8 raises while the buffer is built.
TEST_F(SpriteFill, RadialOriginOutOfRangeRaises)
{
    Ref<GuiKit::dfRadialFillSprite> sprite = AddControl<GuiKit::dfRadialFillSprite>();
    sprite->set_Atlas(m_Atlas);
    sprite->set_SpriteName(String::FromUtf8("frame"));
    sprite->set_FillOrigin(static_cast<dfPivotPoint>(9));
    EXPECT_THROW(sprite->GetRenderData(), managed::ThrownException);
}

// ---- Tiles -------------------------------------------------------------------------------------------------------

// A 32 x 32 tile over the region (0, 0, 0.5, 0.5): its corners' coordinates.
const Vector2 tUL(0, 0.5f), tUR(0.5f, 0.5f), tLR(0.5f, 0), tLL(0, 0);

std::vector<Vector3> Quad(float x0, float y0, float x1, float y1)
{
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

struct TileCase
{
    const char* name;
    Vector2 size;
    Vector2 scroll;
    float fill;
    bool invert;
    int32_t quads;
    // The last quad appended.
    std::vector<Vector3> last;
    std::vector<Vector2> lastUV;
};

const std::vector<TileCase> kTileCases = {
    // Four columns, two rows; the last column keeps 4 pixels of its tile, the last row 8.
    {"100 x 40 of 32 x 32", {100, 40}, {0, 0}, 1, false, 8, Quad(96, -32, 100, -40),
     {{0, 0.5f}, {0.0625f, 0.5f}, {0.0625f, 0.375f}, {0, 0.375f}}},
    // Rows start half a tile to the left: columns from -16, the first cut to its right half, the last to 20 px.
    {"scroll half a tile", {100, 32}, {0.5f, 0}, 1, false, 4, Quad(80, 0, 100, -32),
     {tUL, {0.3125f, 0.5f}, {0.3125f, 0}, tLL}},
    {"scroll 1.5 is scroll 0.5", {100, 32}, {1.5f, 0}, 1, false, 4, Quad(80, 0, 100, -32),
     {tUL, {0.3125f, 0.5f}, {0.3125f, 0}, tLL}},
    {"scroll -0.5 is scroll 0.5", {100, 32}, {-0.5f, 0}, 1, false, 4, Quad(80, 0, 100, -32),
     {tUL, {0.3125f, 0.5f}, {0.3125f, 0}, tLL}},
    // Fill half: tiles beyond x 50 collapse onto it.
    {"fill half horizontal", {100, 32}, {0, 0}, 0.5f, false, 4, Quad(50, 0, 50, -32), {tUL, tUL, tLL, tLL}},
};

TEST_F(SpriteFill, TileGoldenBuffers)
{
    for (const TileCase& c : kTileCases)
    {
        Ref<GuiKit::dfTileSprite> sprite = AddControl<GuiKit::dfTileSprite>();
        sprite->set_Atlas(m_Atlas);
        sprite->set_Size(c.size);
        sprite->set_SpriteName(String::FromUtf8("tile"));
        sprite->set_TileScroll(c.scroll);
        sprite->set_FillAmount(c.fill);
        sprite->set_InvertFill(c.invert);
        Step();
        Ref<dfRenderData> data = RenderedBy(sprite);
        ASSERT_TRUE(data) << c.name;
        ASSERT_EQ(data->Vertices->get_Count(), 4 * c.quads) << c.name;
        const int32_t b = 4 * (c.quads - 1);
        const std::vector<Vector3> vertices = spritetest::VerticesOf(data);
        const std::vector<Vector2> uv = spritetest::CoordinatesOf(data);
        EXPECT_EQ(Vertices(std::vector<Vector3>(vertices.begin() + b, vertices.end())), Vertices(c.last)) << c.name;
        EXPECT_EQ(Coordinates(std::vector<Vector2>(uv.begin() + b, uv.end())), Coordinates(c.lastUV)) << c.name;
        EXPECT_EQ(Indices(std::vector<int32_t>(data->Triangles->end() - 6, data->Triangles->end())),
                  Indices({b, b + 1, b + 3, b + 3, b + 1, b + 2}))
            << c.name;
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
}

// The first tile of a scrolled pattern is cut on the left: its left coordinates move half-way in.
TEST_F(SpriteFill, TileScrollCutsTheFirstTile)
{
    Ref<GuiKit::dfTileSprite> sprite = AddControl<GuiKit::dfTileSprite>();
    sprite->set_Atlas(m_Atlas);
    sprite->set_Size(Vector2(100, 32));
    sprite->set_SpriteName(String::FromUtf8("tile"));
    sprite->set_TileScroll(Vector2(0.5f, 0));
    Step();
    Ref<dfRenderData> data = RenderedBy(sprite);
    ASSERT_TRUE(data);
    const std::vector<Vector3> vertices = spritetest::VerticesOf(data);
    const std::vector<Vector2> uv = spritetest::CoordinatesOf(data);
    EXPECT_EQ(Vertices({vertices.begin(), vertices.begin() + 4}), Vertices(Quad(0, 0, 16, -32)));
    EXPECT_EQ(Coordinates({uv.begin(), uv.begin() + 4}), Coordinates({{0.25f, 0.5f}, tUR, tLR, {0.25f, 0}}));
}

// The tile scale keeps each component at least 0.1.
TEST_F(SpriteFill, TileScaleFloor)
{
    Ref<GuiKit::dfTileSprite> sprite = AddControl<GuiKit::dfTileSprite>();
    sprite->set_TileScale(Vector2(0, 5));
    EXPECT_EQ(sprite->get_TileScale().x, 0.1f);
    EXPECT_EQ(sprite->get_TileScale().y, 5.0f);
}

// An item of no pixel size would never end the tile loops: nothing is drawn and an error says why.
TEST_F(SpriteFill, TileOfNoSizeDrawsNothing)
{
    Ref<GuiKit::dfTileSprite> sprite = AddControl<GuiKit::dfTileSprite>();
    sprite->set_Atlas(m_Atlas);
    sprite->set_Size(Vector2(100, 40));
    sprite->set_SpriteName(String::FromUtf8("empty"));
    Step();
    LogCapture log;
    Ref<dfRenderData> data = RenderedBy(sprite);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Vertices->get_Count(), 0);
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kTileSpriteItemWithoutSize)));
}

// Without the named item nothing is drawn.
TEST_F(SpriteFill, TileWithoutItemDrawsNothing)
{
    Ref<GuiKit::dfTileSprite> sprite = AddControl<GuiKit::dfTileSprite>();
    sprite->set_Atlas(m_Atlas);
    sprite->set_Size(Vector2(100, 40));
    sprite->set_SpriteName(String::FromUtf8("missing"));
    Step();
    Ref<dfRenderData> data = RenderedBy(sprite);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Vertices->get_Count(), 0);
}

// ---- Texture sprite ----------------------------------------------------------------------------------------------

struct TextureCase
{
    const char* name;
    int32_t flip;
    float fill;
    dfFillDirection direction;
    bool invert;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
};

const std::vector<TextureCase> kTextureCases = {
    {"whole texture", 0, 1, dfFillDirection::Horizontal, false, Quad(0, 0, 128, -64), {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    {"half a turn", 3, 1, dfFillDirection::Horizontal, false, Quad(0, 0, 128, -64), {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
    {"fill half cuts the right half", 0, 0.5f, dfFillDirection::Horizontal, false, Quad(0, 0, 64, -64),
     {{0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}}},
    {"fill half inverted cuts the left half", 0, 0.5f, dfFillDirection::Horizontal, true, Quad(64, 0, 128, -64),
     {{0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}}},
    {"fill half vertical keeps the top", 0, 0.5f, dfFillDirection::Vertical, false, Quad(0, 0, 128, -32),
     {{0, 1}, {1, 1}, {1, 0.5f}, {0, 0.5f}}},
};

TEST_F(SpriteFill, TextureGoldenBuffers)
{
    Ref<VelmoEngine::Texture2D> texture = VelmoEngine::Texture2D::Create(128, 64);
    for (const TextureCase& c : kTextureCases)
    {
        Ref<GuiKit::dfTextureSprite> sprite = AddControl<GuiKit::dfTextureSprite>();
        sprite->set_Material(m_Atlas->get_Material());
        sprite->set_Texture(texture);
        sprite->set_Flip(static_cast<dfSpriteFlip>(c.flip));
        sprite->set_FillAmount(c.fill);
        sprite->set_FillDirection(c.direction);
        sprite->set_InvertFill(c.invert);
        Step();
        Ref<dfRenderData> data = RenderedBy(sprite);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(Vertices(spritetest::VerticesOf(data)), Vertices(c.vertices)) << c.name;
        EXPECT_EQ(Coordinates(spritetest::CoordinatesOf(data)), Coordinates(c.uv)) << c.name;
        EXPECT_EQ(Indices(spritetest::IndicesOf(data)), Indices({0, 1, 3, 3, 1, 2})) << c.name;
        // Its own copy of the material, holding the texture.
        ASSERT_TRUE(sprite->get_RenderMaterial()) << c.name;
        EXPECT_NE(sprite->get_RenderMaterial().Get(), m_Atlas->get_Material().Get()) << c.name;
        EXPECT_EQ(data->Material.Get(), sprite->get_RenderMaterial().Get()) << c.name;
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
}

} // namespace spritefilltest
