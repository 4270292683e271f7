/*
 * Builds a triangle fan over a unit square, trims it to the fill amount and maps it onto the
 * sprite's size and atlas region. RadialBuildPoints orders the boundary points for the chosen
 * origin, and OnRebuildRenderData makes the triangles, drops the empty slices and shortens the
 * slice at the cut. Positions and texture coordinates are both computed from the trimmed points,
 * so the image is cropped and not squeezed.
 */
#include "GuiKit/Controls/dfRadialFillSprite.h"

#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <vector>

namespace GuiKit {

using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

const std::array<Vector3, 8> dfRadialFillSprite::RadialPoints = {
    Vector3(0.0f, 0.5f, 0.0f),   Vector3(0.5f, 0.5f, 0.0f),   Vector3(0.5f, 0.0f, 0.0f),  Vector3(0.5f, -0.5f, 0.0f),
    Vector3(0.0f, -0.5f, 0.0f),  Vector3(-0.5f, -0.5f, 0.0f), Vector3(-0.5f, 0.0f, 0.0f), Vector3(-0.5f, 0.5f, 0.0f)};

namespace radialfillsprite {

// Moves the points from index k to the end, in order, to the front.
void RadialRotateTo(std::vector<Vector3>& points, size_t k)
{
    // The tail is copied first and the head appended, so the clockwise order survives and the
    // former point k becomes the fan's hub at index 0.
    std::vector<Vector3> rotated(points.begin() + static_cast<std::ptrdiff_t>(k), points.end());
    rotated.insert(rotated.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(k));
    points = std::move(rotated);
}

void RadialRemoveAt(std::vector<Vector3>& points, size_t index)
{
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(index));
}

// The fan's points for an origin (the centre first, then clockwise round the square) and its slice count.
int32_t RadialBuildPoints(dfPivotPoint origin, std::vector<Vector3>& points)
{
    switch (origin)
    {
    case dfPivotPoint::TopLeft:
        // A corner hub drops the midpoints of its two adjoining edges, as they lie in line with it
        // and would give triangles without area. The higher index goes first so that the lower one
        // still fits. Six points remain with the top left at index 5, hence the rotation by 5 and
        // four slices.
        RadialRemoveAt(points, 6), RadialRemoveAt(points, 0), RadialRotateTo(points, 5);
        return 4;
    case dfPivotPoint::TopCenter:
        // For an edge midpoint the eight points stay and the hub is one of them, which leaves 8 -
        // 2 = 6 slices.
        RadialRotateTo(points, 0);
        return 6;
    case dfPivotPoint::TopRight:
        RadialRemoveAt(points, 2), RadialRemoveAt(points, 0), RadialRotateTo(points, 0);
        return 4;
    case dfPivotPoint::MiddleLeft:
        RadialRotateTo(points, 6);
        return 6;
    case dfPivotPoint::MiddleCenter:
        // The first boundary point is repeated at the end to close the circle, then the centre
        // goes in front: ten points and eight slices. The copy must be made before the insert,
        // while index 0 is still the top centre.
        points.push_back(points[0]);
        points.insert(points.begin(), Vector3(0.0f, 0.0f, 0.0f));
        RadialRotateTo(points, 0);
        return 8;
    case dfPivotPoint::MiddleRight:
        RadialRotateTo(points, 2);
        return 6;
    case dfPivotPoint::BottomLeft:
        RadialRemoveAt(points, 6), RadialRemoveAt(points, 4), RadialRotateTo(points, 4);
        return 4;
    case dfPivotPoint::BottomCenter:
        RadialRotateTo(points, 4);
        return 6;
    case dfPivotPoint::BottomRight:
        RadialRemoveAt(points, 4), RadialRemoveAt(points, 2), RadialRotateTo(points, 2);
        return 4;
    }
    managed::Throw(managed::New<managed::InvalidOperationException>());
}

} // namespace radialfillsprite

dfRadialFillSprite::dfRadialFillSprite() = default;

dfPivotPoint dfRadialFillSprite::get_FillOrigin() { return fillOrigin; }

void dfRadialFillSprite::set_FillOrigin(dfPivotPoint value)
{
    if (value == fillOrigin)
        return;
    fillOrigin = value;
    Invalidate();
}

void dfRadialFillSprite::OnRebuildRenderData()
{
    Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    Ref<dfAtlas::ItemInfo> item = get_SpriteInfo();
    if (!item)
        return;
    renderData->Material = current->get_Material();

    // A working copy, since the points are reordered and cut below while RadialPoints is shared by
    // the instances.
    std::vector<Vector3> points(RadialPoints.begin(), RadialPoints.end());
    const int32_t n = radialfillsprite::RadialBuildPoints(fillOrigin, points);
    std::vector<int32_t> indices;
    // Each triangle joins the hub to two neighbouring points, giving points.size() - 2 triangles,
    // which equals n for each origin.
    for (int32_t i = 1; i <= static_cast<int32_t>(points.size()) - 2; ++i)
        indices.insert(indices.end(), {0, i, i + 1});

    const float step = 1.0f / static_cast<float>(n);
    // Rounds the fill down to whole slices. With n = 8 and a fill of 0.3, step is 0.125 and filled
    // is 0.25; keep becomes 3, for two full slices and a partial one.
    const float filled = Mathf::Floor(fillAmount / step) * step;
    const int32_t keep = Mathf::CeilToInt(filled / step) + 1;
    for (int32_t slice = keep; slice < n; ++slice)
    {
        if (!invertFill)
        {
            // A normal fill shrinks from the end, so the last point goes together with its
            // triangle.
            points.pop_back();
            indices.resize(indices.size() - 3);
        }
        else
        {
            // An inverted fill drops triangles from the front. The points stay, because the
            // remaining indices still refer to their positions.
            indices.erase(indices.begin(), indices.begin() + 3);
        }
    }
    if (fillAmount < 1.0f && !indices.empty())
    {
        // Position of the cut within the partial slice: (0.3 - 0.25) / 0.125 = 0.4. At a fill of 0
        // one slice is left and t is 0, which collapses it to nothing.
        const float t = (fillAmount - filled) / step;
        const size_t count = indices.size();
        const int32_t a = invertFill ? indices[2] : indices[count - 2];
        const int32_t b = invertFill ? indices[1] : indices[count - 1];
        // Moves the slice's outer point back towards its neighbour. The movement is linear along
        // the square's edge and not by angle. For an inverted fill a and b swap roles, so the cut
        // is at the front of the fan.
        points[b] = Vector3::Lerp(points[a], points[b], t);
    }

    VelmoEngine::Rect r = item->Region;
    // Mirrors by starting at the far edge with a negative width: x = 0.2 and width 0.3 become 0.5
    // and -0.3, so the left side samples 0.5 and the right side 0.2.
    if ((static_cast<int32_t>(flip) & static_cast<int32_t>(dfSpriteFlip::FlipHorizontal)) != 0)
        r = VelmoEngine::Rect(r.x + r.width, r.y, -r.width, r.height);
    if ((static_cast<int32_t>(flip) & static_cast<int32_t>(dfSpriteFlip::FlipVertical)) != 0)
        r = VelmoEngine::Rect(r.x, r.y + r.height, r.width, -r.height);

    const float s = PixelsToUnits();
    const Vector2 scaled = Vector2::op_Multiply(get_Size(), s);
    const Vector3 centre = Vector3::op_Multiply(dfPivotExtensions::TransformToCenter(get_Pivot(), get_Size()), s);
    const Color32 color = GetDrawColor();

    dfList<Vector3>& vertices = *renderData->Vertices;
    dfList<Vector2>& uv = *renderData->UV;
    dfList<int32_t>& triangles = *renderData->Triangles;
    dfList<Color32>& colors = *renderData->Colors;
    for (const Vector3& p : points)
        vertices.Add(Vector3(p.x * scaled.x + centre.x, p.y * scaled.y + centre.y, centre.z));
    for (int32_t index : indices)
        triangles.Add(index);
    // Adding 0.5 shifts the square from -0.5..0.5 to 0..1 before it is scaled into the region.
    for (const Vector3& p : points)
        uv.Add(Vector2((p.x + 0.5f) * r.width + r.x, (p.y + 0.5f) * r.height + r.y));
    for (size_t i = 0; i < points.size(); ++i)
        colors.Add(color);
}


} // namespace GuiKit
