/*
 * Covers the control with repeated copies of one atlas sprite, shifted by a scroll value and
 * limited by the linear fill. A rebuild lays out whole tiles in pixels from the upper left corner,
 * with y going negative downwards, and cuts each to the visible rectangle as soon as it is added.
 * A last pass moves all vertices by the pivot and scales them to units, so everything before it
 * must stay in pixels. QuadUV is scratch space shared by all tile sprites and refilled per
 * rebuild, so two rebuilds must not overlap.
 */
#include "GuiKit/Controls/dfTileSprite.h"

#include "GuiKit/KitTexts.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cmath>
#include <limits>
#include <utility>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

const std::array<int32_t, 6> dfTileSprite::TriangleIndices = {0, 1, 3, 3, 1, 2};
std::array<Vector2, 4> dfTileSprite::QuadUV = {};

namespace tilesprite {

// The smallest positive float, so the setters below treat a value as unchanged only when it is
// practically identical.
constexpr float kTileEpsilon = std::numeric_limits<float>::denorm_min();

// Edges are in pixels with y upwards, so bottom is the smaller number: an area of 100 by 50 gives
// left 0, right 100, top 0, bottom -50.
struct TileVisibleRect
{
    float left, right, top, bottom;
};

// Cuts one tile (corners 0..3 from b) to the visible rectangle; its texture coordinates are cut to match.
void ClipTileQuad(dfList<Vector3>& vertices, dfList<Vector2>& uv, int32_t b, const TileVisibleRect& visible)
{
    // Works on copies and writes them back at the end. A tile wholly outside the rectangle is not
    // removed: its corners collapse onto an edge, leaving a quad without area, so the indices
    // already added stay valid.
    Vector3 v[4] = {vertices.get_Item(b), vertices.get_Item(b + 1), vertices.get_Item(b + 2),
                    vertices.get_Item(b + 3)};
    Vector2 t[4] = {uv.get_Item(b), uv.get_Item(b + 1), uv.get_Item(b + 2), uv.get_Item(b + 3)};
    float width = v[1].x - v[0].x;
    float height = v[0].y - v[3].y;

    if (v[0].x < visible.left)
    {
        // The share of the tile to cut away. For a tile from -8 to 24 and a left edge at 0 it is 8
        // / 32 = 0.25, so the left coordinate moves a quarter of the way to the right one.
        // Interpolating between the tile's own coordinates keeps this correct for flipped sprites.
        const float f = (visible.left - v[0].x) / width;
        for (Vector3& corner : v)
            corner.x = Mathf::Max(visible.left, corner.x);
        const float cut = Mathf::Lerp(t[0].x, t[1].x, f);
        t[0].x = cut;
        t[3].x = cut;
        // The next cut has to measure against what is left. With 24 pixels remaining and a right
        // edge at 20, the share is 4 / 24; the old width of 32 would give 4 / 32 and squeeze the
        // image.
        width = v[1].x - v[0].x;
    }
    if (v[1].x > visible.right)
    {
        const float f = (v[1].x - visible.right) / width;
        for (Vector3& corner : v)
            corner.x = Mathf::Min(corner.x, visible.right);
        const float cut = Mathf::Lerp(t[1].x, t[0].x, f);
        t[1].x = cut;
        t[2].x = cut;
        width = v[1].x - v[0].x;
    }
    if (v[3].y < visible.bottom)
    {
        // Measured from the bottom upwards: with the tile from 0 to -10 and the edge at -6 it is 1
        // - 6 / 10 = 0.4, the part that is lost.
        const float f = 1.0f - Mathf::Abs(v[0].y - visible.bottom) / height;
        for (Vector3& corner : v)
            corner.y = Mathf::Max(corner.y, visible.bottom);
        const float cut = Mathf::Lerp(t[3].y, t[0].y, f);
        t[3].y = cut;
        t[2].y = cut;
        height = Mathf::Abs(v[3].y - v[0].y);
    }
    if (v[0].y > visible.top)
    {
        const float f = Mathf::Abs(visible.top - v[0].y) / height;
        for (Vector3& corner : v)
            corner.y = Mathf::Min(corner.y, visible.top);
        const float cut = Mathf::Lerp(t[0].y, t[3].y, f);
        t[0].y = cut;
        t[1].y = cut;
    }
    for (int i = 0; i < 4; ++i)
    {
        vertices.set_Item(b + i, v[i]);
        uv.set_Item(b + i, t[i]);
    }
}

} // namespace tilesprite

dfTileSprite::dfTileSprite() = default;

Vector2 dfTileSprite::get_TileScale() { return tileScale; }

void dfTileSprite::set_TileScale(Vector2 value)
{
    if (Vector2::Distance(value, tileScale) <= tilesprite::kTileEpsilon)
        return;
    // Each component is held at 0.1 or more, so (0, 2) is stored as (0.1, 2). This keeps the tile
    // size from shrinking to nothing, which the loops in the rebuild could not handle.
    tileScale = Vector2::Max(value, Vector2(0.1f, 0.1f));
    Invalidate();
}

Vector2 dfTileSprite::get_TileScroll() { return tileScroll; }

void dfTileSprite::set_TileScroll(Vector2 value)
{
    if (Vector2::Distance(value, tileScroll) <= tilesprite::kTileEpsilon)
        return;
    tileScroll = value;
    Invalidate();
}

void dfTileSprite::OnRebuildRenderData()
{
    Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    Ref<dfAtlas::ItemInfo> item = get_SpriteInfo();
    if (!item)
        return;
    renderData->Material = current->get_Material();

    const VelmoEngine::Rect r = item->Region;
    QuadUV = {Vector2(r.x, r.y + r.height), Vector2(r.x + r.width, r.y + r.height), Vector2(r.x + r.width, r.y),
              Vector2(r.x, r.y)};
    // The flip value is tested bit by bit, so both directions can apply together. Each swaps the
    // coordinates of opposite corners and leaves the geometry alone.
    if ((static_cast<int32_t>(flip) & static_cast<int32_t>(dfSpriteFlip::FlipHorizontal)) != 0)
    {
        std::swap(QuadUV[0], QuadUV[1]);
        std::swap(QuadUV[3], QuadUV[2]);
    }
    if ((static_cast<int32_t>(flip) & static_cast<int32_t>(dfSpriteFlip::FlipVertical)) != 0)
    {
        std::swap(QuadUV[0], QuadUV[3]);
        std::swap(QuadUV[1], QuadUV[2]);
    }

    const Vector2 tile = Vector2::Scale(item->SizeInPixels, tileScale);
    const float tw = tile.x, th = tile.y;
    // Not (tw > 0): a NaN size draws nothing too.
    if (!(tw > 0.0f) || !(th > 0.0f))
    {
        // A zero step would never carry the loops below past the edge, so the rebuild ends here
        // without vertices.
        VelmoEngine::Debug::LogError(
            Ref<managed::Object>(Str(KitTexts::kTileSpriteItemWithoutSize)));
        return;
    }
    // Only the fraction matters, as whole tiles repeat: a scroll of 2.25 looks the same as 0.25.
    const float sx = std::fmod(tileScroll.x, 1.0f);
    const float sy = std::fmod(tileScroll.y, 1.0f);
    const Vector2 area = get_Size();
    const Color32 color = GetDrawColor();

    tilesprite::TileVisibleRect visible{0.0f, area.x, 0.0f, -area.y};
    if (fillAmount < 1.0f)
    {
        if (fillDirection == dfFillDirection::Horizontal)
        {
            // For a width of 200 and a fill of 0.25, the normal case shows 0 to 50 and the
            // inverted one 150 to 200. The vertical case below does the same from the top or from
            // the bottom.
            if (invertFill)
                visible.left = area.x - area.x * fillAmount;
            else
                visible.right = area.x * fillAmount;
        }
        else
        {
            if (invertFill)
                visible.top = -area.y * (1.0f - fillAmount);
            else
                visible.bottom = -area.y * fillAmount;
        }
    }

    dfList<Vector3>& vertices = *renderData->Vertices;
    dfList<Vector2>& uv = *renderData->UV;
    dfList<int32_t>& triangles = *renderData->Triangles;
    dfList<Color32>& colors = *renderData->Colors;
    // Starting before the edge fills the gap that scrolling would open. With tiles 64 wide, a
    // fraction of 0.25 and an area of 100, the columns start at -16 and 48, and the second is cut
    // at 100.
    for (float y = -Mathf::Abs(sy * th); y < area.y; y += th)
    {
        for (float x = -Mathf::Abs(sx * tw); x < area.x; x += tw)
        {
            // Taken before the corners are added, so it is the index of this tile's first corner,
            // for its triangles and for the cut.
            const int32_t b = vertices.get_Count();
            vertices.Add(Vector3(x, -y, 0.0f));
            vertices.Add(Vector3(x + tw, -y, 0.0f));
            vertices.Add(Vector3(x + tw, -y - th, 0.0f));
            vertices.Add(Vector3(x, -y - th, 0.0f));
            for (int32_t index : TriangleIndices)
                triangles.Add(b + index);
            for (const Vector2& coordinate : QuadUV)
                uv.Add(coordinate);
            for (int i = 0; i < 4; ++i)
                colors.Add(color);
            // Has to follow the adding of both corners and coordinates, because it reads and
            // rewrites four of each from b.
            tilesprite::ClipTileQuad(vertices, uv, b, visible);
        }
    }

    const float u = PixelsToUnits();
    const Vector3 offset = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    // The offset is in pixels too, so it is added before the scaling.
    for (int32_t i = 0; i < vertices.get_Count(); ++i)
        vertices.set_Item(i, Vector3::op_Multiply(Vector3::op_Addition(vertices.get_Item(i), offset), u));
}


} // namespace GuiKit
