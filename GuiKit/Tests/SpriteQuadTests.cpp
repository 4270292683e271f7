// The plain quad builder on the kit fixture (an item's border is an engine object): golden buffers of one item under
// sizes, offsets, scales, flips and fills.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <sstream>
#include <string>
#include <vector>

// Named: unity builds put test files into one translation unit.
namespace spritequadtest {

using GuiKit::dfFillDirection;
using GuiKit::dfRenderData;
using GuiKit::dfSprite;
using GuiKit::dfSpriteFlip;
using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// The item's region corners: upper-left, upper-right, lower-right, lower-left (v upwards).
const Vector2 UL(0.25f, 0.75f), UR(0.75f, 0.75f), LR(0.75f, 0.5f), LL(0.25f, 0.5f);

// Formats the three buffers as one line, so a single string comparison covers them all and a
// mismatch prints both sides in full. Numbers go through the default stream format of six
// significant digits: differences beyond that don't show, while a negative zero prints as -0 and
// so does not match 0.
std::string Text(const std::vector<Vector3>& v, const std::vector<Vector2>& uv, const std::vector<int32_t>& i)
{
    std::ostringstream out;
    out << "v";
    for (const Vector3& p : v)
        out << " (" << p.x << "," << p.y << "," << p.z << ")";
    out << " | uv";
    for (const Vector2& p : uv)
        out << " (" << p.x << "," << p.y << ")";
    out << " | i";
    for (int32_t n : i)
        out << " " << n;
    return out.str();
}

// Copies the buffers out of the render data and hands them to the overload above. The vertex count
// bounds both lists, with each coordinate read at its vertex's index.
std::string Text(const Ref<dfRenderData>& data, int32_t from)
{
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<int32_t> i;
    for (int32_t k = from; k < data->Vertices->get_Count(); ++k)
        v.push_back(data->Vertices->get_Item(k)), uv.push_back(data->UV->get_Item(k));
    // The start index does not apply here: triangles are listed from the first one, with their
    // indices as stored.
    for (int32_t k = 0; k < data->Triangles->get_Count(); ++k)
        i.push_back(data->Triangles->get_Item(k));
    return Text(v, uv, i);
}

// One row of the table: the inputs of a single build and the quad expected from it. Vertices and
// coordinates run upper-left, upper-right, lower-right, lower-left. The triangle indices are the
// same for each row, so the test holds them instead.
struct QuadCase
{
    const char* name;
    Vector2 size;
    // In pixels, rounded before scaling: -20.5 becomes -20, which puts the right edge of a 40 wide
    // quad at 20.
    Vector3 offset;
    // Applied after rounding, to depth as well: a depth of 2.5 rounds to 2 and at 0.5 ends up at
    // 1.
    float pixelsToUnits;
    // 1 is horizontal, 2 vertical, 3 both. A flip exchanges coordinates between corners and leaves
    // the vertices where they are.
    int32_t flip;
    // The part kept, cut from positions and coordinates alike: half of a 40 wide quad ends at x
    // 20, where u is 0.5, midway between 0.25 and 0.75.
    float fill;
    dfFillDirection direction;
    // Keeps the opposite end: a vertical half moves the top edge from 0 to -10, and its v from
    // 0.75 to 0.625.
    bool invert;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
};

const dfFillDirection H = dfFillDirection::Horizontal;
const dfFillDirection V = dfFillDirection::Vertical;

// Size (40, 20) unless the case is about size; one unit per pixel unless it is about scale.
const std::vector<QuadCase> kQuadCases = {
    {"whole item", {40, 20}, {}, 1, 0, 1, H, false, {{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}},
     {UL, UR, LR, LL}},
    {"width rounds up, height towards zero", {10.5f, 10.5f}, {}, 1, 0, 1, H, false,
     {{0, 0, 0}, {11, 0, 0}, {11, -10, 0}, {0, -10, 0}}, {UL, UR, LR, LL}},
    {"offset halves go to even", {40, 20}, {-20.5f, 10.5f, 0}, 1, 0, 1, H, false,
     {{-20, 10, 0}, {20, 10, 0}, {20, -10, 0}, {-20, -10, 0}}, {UL, UR, LR, LL}},
    {"half a unit per pixel", {40, 20}, {-20, 10, 0}, 0.5f, 0, 1, H, false,
     {{-10, 5, 0}, {10, 5, 0}, {10, -5, 0}, {-10, -5, 0}}, {UL, UR, LR, LL}},
    {"offset depth rounds to even, then snaps", {40, 20}, {0, 0, 2.5f}, 0.5f, 0, 1, H, false,
     {{0, 0, 1}, {20, 0, 1}, {20, -10, 1}, {0, -10, 1}}, {UL, UR, LR, LL}},
    {"flip horizontal", {40, 20}, {}, 1, 1, 1, H, false, {{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}},
     {UR, UL, LL, LR}},
    {"flip vertical", {40, 20}, {}, 1, 2, 1, H, false, {{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}},
     {LL, LR, UR, UL}},
    {"flip both: half a turn", {40, 20}, {}, 1, 3, 1, H, false, {{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}},
     {LR, LL, UL, UR}},
    {"fill 0 onto the left edge", {40, 20}, {}, 1, 0, 0, H, false, {{0, 0, 0}, {0, 0, 0}, {0, -20, 0}, {0, -20, 0}},
     {UL, UL, LL, LL}},
    {"fill 0 inverted onto the right edge", {40, 20}, {}, 1, 0, 0, H, true,
     {{40, 0, 0}, {40, 0, 0}, {40, -20, 0}, {40, -20, 0}}, {UR, UR, LR, LR}},
    {"fill half vertical keeps the top", {40, 20}, {}, 1, 0, 0.5f, V, false,
     {{0, 0, 0}, {40, 0, 0}, {40, -10, 0}, {0, -10, 0}}, {UL, UR, {0.75f, 0.625f}, {0.25f, 0.625f}}},
    {"fill half vertical inverted keeps the bottom", {40, 20}, {}, 1, 0, 0.5f, V, true,
     {{0, -10, 0}, {40, -10, 0}, {40, -20, 0}, {0, -20, 0}}, {{0.25f, 0.625f}, {0.75f, 0.625f}, LR, LL}},
    {"flipped then filled shows the mirror's left half", {40, 20}, {}, 1, 1, 0.5f, H, false,
     {{0, 0, 0}, {20, 0, 0}, {20, -20, 0}, {0, -20, 0}}, {UR, {0.5f, 0.75f}, {0.5f, 0.5f}, LR}},
    {"fill -1 draws the whole item", {40, 20}, {}, 1, 0, -1, H, false,
     {{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}}, {UL, UR, LR, LL}},
    {"fill between -1 and 0 collapses", {40, 20}, {}, 1, 0, -0.5f, H, false,
     {{0, 0, 0}, {0, 0, 0}, {0, -20, 0}, {0, -20, 0}}, {UL, UL, LL, LL}},
};

class SpriteQuad : public guikittest::GuiKitTest
{
};

// The region starts at (0.25, 0.5) and measures 0.5 by 0.25, so u runs to 0.75 and v to 0.75. The
// corner constants UL, UR, LR and LL repeat these values and must change along with it.
Ref<GuiKit::dfAtlas::ItemInfo> Item()
{
    return GuiKit::dfAtlas::ItemInfo::Create("plain", VelmoEngine::Rect(0.25f, 0.5f, 0.5f, 0.25f), Vector2(40, 20));
}

TEST_F(SpriteQuad, GoldenBuffers)
{
    for (const QuadCase& c : kQuadCases)
    {
        Ref<dfRenderData> data = dfRenderData::Obtain();
        dfSprite::RenderOptions options;
        options.SpriteInfo = Item();
        // Four different channel values, so that exchanged channels would fail the check below.
        options.Color = Color32(10, 20, 30, 40);
        options.PixelsToUnits = c.pixelsToUnits;
        options.Size = c.size;
        options.Offset = c.offset;
        options.Flip = static_cast<dfSpriteFlip>(c.flip);
        options.FillAmount = c.fill;
        options.FillDirection = c.direction;
        options.InvertFill = c.invert;
        dfSprite::RenderSprite(data, options);
        // The triangles are upper-left, upper-right, lower-left and then lower-left, upper-right,
        // lower-right. A fill of 0 still yields four vertices and six indices; the quad merely has
        // no width.
        EXPECT_EQ(Text(data, 0), Text(c.vertices, c.uv, {0, 1, 3, 3, 1, 2})) << c.name;
        // Stops the test on a wrong count, because the loop below reads entries 0 to 3.
        ASSERT_EQ(data->Colors->get_Count(), 4) << c.name;
        for (int32_t k = 0; k < 4; ++k)
        {
            const Color32 color = data->Colors->get_Item(k);
            EXPECT_TRUE(color.r == 10 && color.g == 20 && color.b == 30 && color.a == 40) << c.name;
        }
        data->Release();
    }
}

// A record left zero (fill amount 0) draws a quad collapsed onto its left edge.
TEST_F(SpriteQuad, ZeroRecordCollapses)
{
    Ref<dfRenderData> data = dfRenderData::Obtain();
    dfSprite::RenderOptions options;
    options.SpriteInfo = Item();
    // Scale and size are set so that the collapse can come only from the fill: the height of 20
    // survives, which also shows that a zero record fills horizontally.
    options.PixelsToUnits = 1;
    options.Size = Vector2(40, 20);
    dfSprite::RenderSprite(data, options);
    EXPECT_EQ(Text(data, 0),
              Text({{0, 0, 0}, {0, 0, 0}, {0, -20, 0}, {0, -20, 0}}, {UL, UL, LL, LL}, {0, 1, 3, 3, 1, 2}));
    data->Release();
}

// Appended after four vertices: its indices start at 4, and a flip exchanges only its own coordinates.
TEST_F(SpriteQuad, AppendsAfterExistingVertices)
{
    Ref<dfRenderData> data = dfRenderData::Obtain();
    dfSprite::RenderOptions options;
    options.SpriteInfo = Item();
    options.PixelsToUnits = 1;
    options.Size = Vector2(40, 20);
    // Needed for a visible quad, since the record's own fill amount is 0.
    options.FillAmount = 1;
    options.BaseIndex = 99;  // replaced by the builder
    dfSprite::RenderSprite(data, options);
    options.Flip = dfSpriteFlip::FlipHorizontal;
    // The base index follows the vertices already present, 0 for the first call and 4 for this
    // one, so 0 1 3 3 1 2 becomes 4 5 7 7 5 6.
    dfSprite::RenderSprite(data, options);
    ASSERT_EQ(data->Vertices->get_Count(), 8);
    EXPECT_EQ(Text(data, 0),
              Text({{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}, {0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}},
                   {UL, UR, LR, LL, UR, UL, LL, LR}, {0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
    data->Release();
}

} // namespace spritequadtest
