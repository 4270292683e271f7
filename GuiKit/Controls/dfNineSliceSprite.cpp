/*
 * Turns a bordered atlas item into mesh data by appending to the parallel lists of a dfRenderData.
 * OnRebuildRenderData packs the control's state into RenderOptions, and the static RenderSprite
 * fixes the base index and runs the building steps. Those steps rely on one numbering: vertices
 * 0-3 are the upper-left corner cell, 4-7 the upper-right, 8-11 the lower-left and 12-15 the
 * lower-right, each clockwise from its own upper-left point. A partial fill runs last, because it
 * edits vertices and coordinates that are already in the lists.
 */
#include "GuiKit/Controls/dfNineSliceSprite.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/ClassBuilder.h"

#include <utility>

namespace GuiKit {

using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Each cell as (upper-left, upper-right, lower-left) and (lower-left, upper-right, lower-right): the glyph quads'
// winding. Cells: the four corners, then top, bottom, left, right edges and the centre.
const std::array<int32_t, 54> dfNineSliceSprite::TriangleIndices = {
    0, 1,  3,  3,  1,  2,  4,  5,  7,  7,  5,  6,  8,  9,  11, 11, 9,  10,
    12, 13, 15, 15, 13, 14, 1, 4,  2,  2,  4,  7,  9,  12, 10, 10, 12, 15,
    3, 2,  8,  8,  2,  9,  7,  6,  12, 12, 6,  13, 2,  7,  9,  9,  7,  12};

// Within a group the positions must run steadily along the fill axis, because ApplyFill treats
// neighbours in a group as the two ends of one cell. The top row 0, 1, 4, 5, for example, lies at
// x = 0, left border, width minus right border, width.
const dfNineSliceSprite::Groups dfNineSliceSprite::HorizontalFillGroups = {
    {{0, 1, 4, 5}, {3, 2, 7, 6}, {8, 9, 12, 13}, {11, 10, 15, 14}}};
const dfNineSliceSprite::Groups dfNineSliceSprite::VerticalFillGroups = {
    {{11, 8, 3, 0}, {10, 9, 2, 1}, {15, 12, 7, 4}, {14, 13, 6, 5}}};
dfNineSliceSprite::Groups dfNineSliceSprite::FillGroupScratch = {};
std::array<Vector3, 16> dfNineSliceSprite::VertexScratch = {};
std::array<Vector2, 16> dfNineSliceSprite::UVScratch = {};

namespace nineslicesprite {

constexpr int32_t kNineSliceFlipHorizontal = static_cast<int32_t>(dfSpriteFlip::FlipHorizontal);
constexpr int32_t kNineSliceFlipVertical = static_cast<int32_t>(dfSpriteFlip::FlipVertical);

// The flip value is a set of bits, so both directions can be on at once and are tested separately.
bool NineSliceHasFlag(dfSpriteFlip flip, int32_t flag) { return (static_cast<int32_t>(flip) & flag) != 0; }

// Picking the coordinate by number lets ApplyFill use the same code for both directions: 0 is x,
// anything else is y.
float NineSliceAxis(const Vector3& v, int axis) { return axis == 0 ? v.x : v.y; }
void NineSliceSetAxis(Vector3& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
float NineSliceAxis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
void NineSliceSetAxis(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// A bordered item needs the texture's size; without atlas, item or texture nothing is drawn.
bool NineSliceCanDraw(const dfSprite::RenderOptions& options)
{
    return options.Atlas && options.SpriteInfo && options.SpriteInfo->Border && options.Atlas->get_Texture();
}

} // namespace nineslicesprite

void dfNineSliceSprite::OnRebuildRenderData()
{
    Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    Ref<dfAtlas::ItemInfo> item = get_SpriteInfo();
    if (!item)
        return;
    // Set here because RenderSprite leaves the material to its caller.
    renderData->Material = current->get_Material();
    const Ref<VelmoEngine::RectOffset>& border = item->Border;
    // Only an item without borders on both axes goes to the plain sprite. With borders on one axis
    // alone the nine-slice path still runs, and the cells of the missing borders get zero width or
    // height.
    if (!border || (border->get_horizontal() == 0 && border->get_vertical() == 0))
    {
        dfSprite::OnRebuildRenderData();
        return;
    }
    RenderOptions options;
    options.Atlas = atlas;
    options.SpriteInfo = item;
    options.Color = GetDrawColor();
    options.FillAmount = fillAmount;
    options.FillDirection = fillDirection;
    options.Flip = flip;
    options.InvertFill = invertFill;
    // Moves the origin from the pivot to the upper-left corner, where the vertex grid has its (0,
    // 0).
    options.Offset = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    options.PixelsToUnits = PixelsToUnits();
    options.Size = get_Size();
    RenderSprite(renderData, options);
}

void dfNineSliceSprite::RenderSprite(Ref<dfRenderData> renderData, RenderOptions options)
{
    if (!nineslicesprite::NineSliceCanDraw(options))
        return;
    // Must be read before any vertex is appended: it is the index that this sprite's first vertex
    // will get. The options are passed by value, so the caller's copy keeps its old BaseIndex.
    options.BaseIndex = renderData->Vertices->get_Count();
    RebuildTriangles(renderData, options);
    RebuildVertices(renderData, options);
    RebuildUV(renderData, options);
    RebuildColors(renderData, options);
    // A fill of 1 or more leaves the full grid as built. Below 1 the cut needs the vertices and
    // coordinates of this sprite to be in the lists already.
    if (options.FillAmount < 1.0f)
        ApplyFill(renderData, options);
}

void dfNineSliceSprite::RebuildTriangles(Ref<dfRenderData> renderData, RenderOptions options)
{
    dfList<int32_t>& triangles = *renderData->Triangles;
    // Adding the base lets several sprites share one buffer. With 16 vertices already present, the
    // first triangle 0, 1, 3 becomes 16, 17, 19.
    for (int32_t index : TriangleIndices)
        triangles.Add(options.BaseIndex + index);
}

void dfNineSliceSprite::RebuildVertices(Ref<dfRenderData> renderData, RenderOptions options)
{
    const float W = Mathf::Ceil(options.Size.x);
    // Y runs downwards into negative numbers, so H is negative and the lower border is added to
    // it. Rounding up after the negation turns a height of 40.5 into -40, while a width of 40.5
    // becomes 41.
    const float H = Mathf::Ceil(-options.Size.y);
    const Ref<VelmoEngine::RectOffset>& border = options.SpriteInfo->Border;
    float bL = static_cast<float>(border->get_left());
    float bT = static_cast<float>(border->get_top());
    float bR = static_cast<float>(border->get_right());
    float bB = static_cast<float>(border->get_bottom());
    // A flipped sprite shows its right border on the left side, so the widths change places here
    // to match the coordinates that RebuildUV exchanges.
    if (nineslicesprite::NineSliceHasFlag(options.Flip, nineslicesprite::kNineSliceFlipHorizontal))
        std::swap(bL, bR);
    if (nineslicesprite::NineSliceHasFlag(options.Flip, nineslicesprite::kNineSliceFlipVertical))
        std::swap(bT, bB);

    // For a 100 by 40 sprite with borders of 10, the columns lie at x = 0, 10, 90, 100 and the
    // rows at y = 0, -10, -30, -40.
    const Vector2 grid[16] = {{0, 0},          {bL, 0},      {bL, -bT},         {0, -bT},
                              {W - bR, 0},     {W, 0},       {W, -bT},          {W - bR, -bT},
                              {0, H + bB},     {bL, H + bB}, {bL, H},           {0, H},
                              {W - bR, H + bB}, {W, H + bB}, {W, H},            {W - bR, H}};
    const Vector3& o = options.Offset;
    const float p = options.PixelsToUnits;
    dfList<Vector3>& vertices = *renderData->Vertices;
    for (int i = 0; i < 16; ++i)
    {
        const Vector3 v((grid[i].x + o.x) * p, (grid[i].y + o.y) * p, o.z * p);
        // Dividing by the unit size gives pixels again, so the position, offset included, snaps to
        // a whole pixel before it is scaled back. With p = 0.01, an x of 10.4 pixels ends up at
        // 0.1. The unit size must not be zero.
        VertexScratch[i] = Vector3(static_cast<float>(Mathf::RoundToInt(v.x / p)) * p,
                                   static_cast<float>(Mathf::RoundToInt(v.y / p)) * p,
                                   static_cast<float>(Mathf::RoundToInt(v.z / p)) * p);
        vertices.Add(VertexScratch[i]);
    }
}

void dfNineSliceSprite::RebuildUV(Ref<dfRenderData> renderData, RenderOptions options)
{
    Ref<VelmoEngine::Texture2D> texture = options.Atlas->get_Texture();
    const float tw = static_cast<float>(texture->get_width());
    const float th = static_cast<float>(texture->get_height());
    const Ref<VelmoEngine::RectOffset>& border = options.SpriteInfo->Border;
    // Borders are in pixels but the region is in texture coordinates, so each border is divided by
    // the size of the whole texture, not of the item. A left border of 8 in a texture 256 wide
    // gives 0.03125.
    const float uT = static_cast<float>(border->get_top()) / th;
    const float uB = static_cast<float>(border->get_bottom()) / th;
    const float uL = static_cast<float>(border->get_left()) / tw;
    const float uR = static_cast<float>(border->get_right()) / tw;
    const VelmoEngine::Rect r = options.SpriteInfo->Region;
    const float x = r.x, y = r.y, w = r.width, h = r.height;

    // This is a reference to the shared table. The assignment below refills all 16 entries, so a
    // flip from an earlier call does not carry over. V grows upwards, which puts the top row at y
    // + h.
    std::array<Vector2, 16>& uv = UVScratch;
    uv = {Vector2(x, y + h),          Vector2(x + uL, y + h),     Vector2(x + uL, y + h - uT),
          Vector2(x, y + h - uT),     Vector2(x + w - uR, y + h), Vector2(x + w, y + h),
          Vector2(x + w, y + h - uT), Vector2(x + w - uR, y + h - uT),
          Vector2(x, y + uB),         Vector2(x + uL, y + uB),    Vector2(x + uL, y),
          Vector2(x, y),              Vector2(x + w - uR, y + uB), Vector2(x + w, y + uB),
          Vector2(x + w, y),          Vector2(x + w - uR, y)};

    if (static_cast<int32_t>(options.Flip) != 0)
    {
        const bool horizontal = nineslicesprite::NineSliceHasFlag(options.Flip, nineslicesprite::kNineSliceFlipHorizontal);
        const bool vertical = nineslicesprite::NineSliceHasFlag(options.Flip, nineslicesprite::kNineSliceFlipVertical);
        // Each corner cell mirrored in place...
        for (int i = 0; i < 16; i += 4)
        {
            if (horizontal)
            {
                std::swap(uv[i], uv[i + 1]);
                std::swap(uv[i + 2], uv[i + 3]);
            }
            if (vertical)
            {
                std::swap(uv[i], uv[i + 3]);
                std::swap(uv[i + 1], uv[i + 2]);
            }
        }
        // ...then the cells change places across the flipped axis.
        auto exchangeBlocks = [&uv](int a, int b) {
            // The copy is needed because the loop overwrites block a before block b has taken its
            // values.
            const std::array<Vector2, 16> copy = uv;
            for (int k = 0; k < 4; ++k)
            {
                uv[a + k] = copy[b + k];
                uv[b + k] = copy[a + k];
            }
        };
        // After both steps of a horizontal flip, vertex 0 holds what was at vertex 5: the
        // mirroring moves 5 to 4, and the exchange moves 4 to 0.
        if (horizontal)
        {
            exchangeBlocks(0, 4);
            exchangeBlocks(8, 12);
        }
        if (vertical)
        {
            exchangeBlocks(0, 8);
            exchangeBlocks(4, 12);
        }
    }

    dfList<Vector2>& list = *renderData->UV;
    for (const Vector2& coordinate : uv)
        list.Add(coordinate);
}

void dfNineSliceSprite::RebuildColors(Ref<dfRenderData> renderData, RenderOptions options)
{
    dfList<Color32>& colors = *renderData->Colors;
    // One colour for each of the 16 vertices keeps this list as long as the vertex list.
    for (int i = 0; i < 16; ++i)
        colors.Add(options.Color);
}

dfNineSliceSprite::Groups& dfNineSliceSprite::FillGroups(dfFillDirection direction, int32_t baseIndex)
{
    // The constant tables stay untouched. The copy in the scratch table is rebuilt on each call,
    // so ApplyFill may reverse it, and its entries index the render data's lists directly.
    const Groups& source = direction == dfFillDirection::Horizontal ? HorizontalFillGroups : VerticalFillGroups;
    for (int g = 0; g < 4; ++g)
        for (int j = 0; j < 4; ++j)
            FillGroupScratch[g][j] = source[g][j] + baseIndex;
    return FillGroupScratch;
}

void dfNineSliceSprite::ApplyFill(Ref<dfRenderData> renderData, RenderOptions options)
{
    Groups& groups = FillGroups(options.FillDirection, options.BaseIndex);
    const bool vertical = options.FillDirection != dfFillDirection::Horizontal;
    // The columns run bottom to top, so a plain vertical fill keeps the top by walking them reversed.
    const bool invert = vertical ? !options.InvertFill : options.InvertFill;
    // After the reversal, group[0] is the end that stays and group[3] the end that is cut away
    // first, so in both directions g[j - 1] is the neighbour on the kept side.
    if (invert)
        for (std::array<int32_t, 4>& group : groups)
            std::swap(group[0], group[3]), std::swap(group[1], group[2]);
    const int axis = vertical ? 1 : 0;

    dfList<Vector3>& vertices = *renderData->Vertices;
    dfList<Vector2>& uv = *renderData->UV;
    // The first group is enough to find the span, since the four groups start and end at the same
    // two positions along the axis. Reading the vertices themselves brings in offset and scale.
    const float first = nineslicesprite::NineSliceAxis(vertices.get_Item(groups[0][0]), axis);
    const float last = nineslicesprite::NineSliceAxis(vertices.get_Item(groups[0][3]), axis);
    const float start = invert ? last : first;
    const float end = invert ? first : last;
    const float length = Mathf::Abs(end - start);
    // With a span from 0 to 100 and a fill of 0.25, the edge is at 25 for a normal fill, which
    // keeps 0 to 25, and at 75 for an inverted one, which keeps 75 to 100.
    const float edge = invert ? end - options.FillAmount * length : start + options.FillAmount * length;

    // Pulls one vertex back to the edge. The caller passes its old position, because the vertex is
    // moved before the fraction is worked out.
    auto cut = [&](int32_t index, int32_t previous, float pos) {
        Vector3 vertex = vertices.get_Item(index);
        nineslicesprite::NineSliceSetAxis(vertex, axis, edge);
        vertices.set_Item(index, vertex);
        const float prev = nineslicesprite::NineSliceAxis(vertices.get_Item(previous), axis);
        // The coordinate changes only if the kept-side neighbour is not beyond the edge, meaning
        // that the edge falls in this cell. Otherwise the cell collapses to zero size, and its
        // coordinate does not show.
        if (invert ? prev >= edge : prev <= edge)
        {
            const float f = (edge - prev) / (pos - prev);
            Vector2 coordinate = uv.get_Item(index);
            nineslicesprite::NineSliceSetAxis(coordinate, axis,
                         Mathf::Lerp(nineslicesprite::NineSliceAxis(uv.get_Item(previous), axis), nineslicesprite::NineSliceAxis(coordinate, axis), f));
            uv.set_Item(index, coordinate);
        }
    };
    for (const std::array<int32_t, 4>& g : groups)
    {
        if (!invert)
        {
            // Goes from the far end inwards, so each neighbour still has its uncut position. With
            // points at 0, 10, 90, 100 and the edge at 50, 100 moves to 50 and keeps its
            // coordinate, 90 moves to 50 with f = 40 / 80 = 0.5, and 10 stays.
            for (int j = 3; j >= 1; --j)
            {
                const float pos = nineslicesprite::NineSliceAxis(vertices.get_Item(g[j]), axis);
                if (pos < edge)
                    continue;
                cut(g[j], g[j - 1], pos);
            }
        }
        else
        {
            // Goes from the kept end outwards, so a neighbour may have been cut already. With
            // points at 100, 90, 10, 0 and the edge at 50, 10 moves to 50 with f = -40 / -80 =
            // 0.5. Then 0 finds its neighbour on the edge, gets f = 0 and takes over that
            // neighbour's coordinate.
            for (int j = 1; j <= 3; ++j)
            {
                const float pos = nineslicesprite::NineSliceAxis(vertices.get_Item(g[j]), axis);
                if (pos > edge)
                    continue;
                cut(g[j], g[j - 1], pos);
            }
        }
    }
}


} // namespace GuiKit
