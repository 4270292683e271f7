/*
 * Lets the user resize a parent control by dragging this one. OnMouseDown records the grab point,
 * the parent's rectangle and the range in which the moving edges may travel; OnMouseMove relies on
 * that state and computes the new rectangle from it; OnMouseUp snaps the result to pixels. The
 * edges field decides which sides move. The handle itself is drawn as a single atlas sprite.
 */
#include "GuiKit/Controls/dfResizeHandle.h"

#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

#include <limits>
#include <utility>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace resizehandle {

// Edges are bit flags, so one handle can move a horizontal and a vertical side together.
bool HasResizeEdge(dfResizeHandle::Edge edges, dfResizeHandle::Edge edge)
{
    return (static_cast<int32_t>(edges) & static_cast<int32_t>(edge)) != 0;
}

// The ray's point on the plane; its origin when the ray misses.
Vector3 ResizePlaneHit(const VelmoEngine::Plane& plane, const VelmoEngine::Ray& ray)
{
    float distance = 0.0f;
    plane.Raycast(ray, distance);
    return Vector3::op_Addition(ray.get_origin(), Vector3::op_Multiply(ray.get_direction(), distance));
}

} // namespace resizehandle

dfResizeHandle::dfResizeHandle() : spriteName(""_s) {}

Ref<dfAtlas> dfResizeHandle::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfResizeHandle::set_Atlas(Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(atlas, value))
        return;
    atlas = std::move(value);
    Invalidate();
}

Ref<String> dfResizeHandle::get_SpriteName() { return spriteName; }

void dfResizeHandle::set_SpriteName(Ref<String> value)
{
    // Equal when both are null or both hold the same characters; null and an empty text count as
    // different.
    const bool same = (!value && !spriteName) || (value && spriteName && value->GetChars() == spriteName->GetChars());
    if (same)
        return;
    spriteName = std::move(value);
    Invalidate();
}

dfResizeHandle::Edge dfResizeHandle::get_Edges() { return edges; }
void dfResizeHandle::set_Edges(Edge value) { edges = value; }

void dfResizeHandle::Start()
{
    // A handle that already has a size keeps its size, position and anchor.
    if (size.get_magnitude() > std::numeric_limits<float>::denorm_min())
        return;
    set_Size(Vector2(25.0f, 25.0f));
    if (Ref<dfControl> parent = get_Parent())
    {
        // Puts the handle in the parent's far corner: a 200 x 100 parent places it at (175, 75).
        // The size has to be set before this, as it is part of the subtraction.
        set_RelativePosition(Vector2::op_Implicit(Vector2::op_Subtraction(parent->get_Size(), get_Size())));
        set_Anchor(static_cast<dfAnchorStyle>(10));
    }
}

void dfResizeHandle::OnMouseDown(Ref<dfMouseEventArgs> args)
{
    // The press is used even if there is no parent to resize.
    args->Use();
    Ref<dfControl> parent = get_Parent();
    if (!parent)
        return;
    Ref<VelmoEngine::Transform> parentTransform = parent->get_transform();
    const VelmoEngine::Plane plane(parentTransform->TransformDirection(Vector3::get_back()),
                                   parentTransform->get_position());
    mouseAnchorPos = resizehandle::ResizePlaneHit(plane, args->get_Ray());

    startSize = parent->get_Size();
    startPosition = parent->get_RelativePosition();
    minEdgePos = Vector2(startPosition.x, startPosition.y);
    // Until the edge cases below, the two fields hold the parent's upper-left and lower-right
    // corners; from there on they are limits for a moving edge.
    maxEdgePos = Vector2::op_Addition(minEdgePos, startSize);

    const Vector2 minSize = parent->CalculateMinimumSize();
    // A maximum of (0, 0) stands for no limit and is replaced by 3000 x 3000.
    Vector2 maxSize = parent->get_MaximumSize();
    if (maxSize.get_magnitude() <= 0.0f)
        maxSize = Vector2(3000.0f, 3000.0f);

    if (resizehandle::HasResizeEdge(edges, Edge::Left))
    {
        // The right edge is fixed, so the limits of the left edge are measured back from it. A
        // parent at x = 100 with width 200, minimum 50 and maximum 400 has its right edge at 300,
        // and its left edge may go from -100 to 250. The minimum must be computed first, while
        // maxEdgePos.x still holds that right edge.
        minEdgePos.x = maxEdgePos.x - maxSize.x;
        maxEdgePos.x = maxEdgePos.x - minSize.x;
    }
    else if (resizehandle::HasResizeEdge(edges, Edge::Right))
    {
        // Here the left edge is fixed: the same parent lets its right edge go from 150 to 500. If
        // both flags are set, Left takes precedence.
        minEdgePos.x = startPosition.x + minSize.x;
        maxEdgePos.x = startPosition.x + maxSize.x;
    }
    if (resizehandle::HasResizeEdge(edges, Edge::Top))
    {
        minEdgePos.y = maxEdgePos.y - maxSize.y;
        maxEdgePos.y = maxEdgePos.y - minSize.y;
    }
    else if (resizehandle::HasResizeEdge(edges, Edge::Bottom))
    {
        minEdgePos.y = startPosition.y + minSize.y;
        maxEdgePos.y = startPosition.y + maxSize.y;
    }
}

void dfResizeHandle::OnMouseMove(Ref<dfMouseEventArgs> args)
{
    const bool left = (static_cast<int32_t>(args->get_Buttons()) & 1) != 0;
    // Without the button held, or with no edge to move, the event is left unused.
    if (!left || edges == Edge::None)
        return;
    args->Use();
    Ref<dfControl> parent = get_Parent();
    if (!parent)
        return;
    Ref<VelmoEngine::Camera> camera = GetCamera();
    if (!camera)
        return;
    // The drag is measured on a plane through the grab point that faces the camera, so an unmoved
    // pointer gives an offset of zero.
    const VelmoEngine::Plane plane(camera->get_transform()->TransformDirection(Vector3::get_back()), mouseAnchorPos);
    const Vector3 hit = resizehandle::ResizePlaneHit(plane, args->get_Ray());
    // World distance is converted to pixels, the unit of the parent's size and position. The next
    // line flips y, because relative positions grow downwards and world y grows upwards.
    Vector3 offset = Vector3::op_Division(Vector3::op_Subtraction(hit, mouseAnchorPos), PixelsToUnits());
    offset.y = -offset.y;

    // The edges start from the values saved at the press, not from the parent's current ones.
    // Since offset is the total movement, adding it to current values would count earlier moves
    // again.
    float leftEdge = startPosition.x, top = startPosition.y;
    float right = startPosition.x + startSize.x, bottom = startPosition.y + startSize.y;
    // With the limits -100 to 250 from a start at 100, an offset of -30 gives 70 and a width of
    // 230, while an offset of 180 stops at 250 and a width of 50. The opposite edge does not move.
    if (resizehandle::HasResizeEdge(edges, Edge::Left))
        leftEdge = Mathf::Min(maxEdgePos.x, Mathf::Max(minEdgePos.x, leftEdge + offset.x));
    else if (resizehandle::HasResizeEdge(edges, Edge::Right))
        right = Mathf::Min(maxEdgePos.x, Mathf::Max(minEdgePos.x, right + offset.x));
    if (resizehandle::HasResizeEdge(edges, Edge::Top))
        top = Mathf::Min(maxEdgePos.y, Mathf::Max(minEdgePos.y, top + offset.y));
    else if (resizehandle::HasResizeEdge(edges, Edge::Bottom))
        bottom = Mathf::Min(maxEdgePos.y, Mathf::Max(minEdgePos.y, bottom + offset.y));

    parent->set_Size(Vector2(right - leftEdge, bottom - top));
    // Written after the size, so the parent ends with its corner here even if resizing shifts it.
    // Left and Top drags need this, because they move the corner.
    parent->set_RelativePosition(Vector3(leftEdge, top, 0.0f));
    Ref<dfGUIManager> manager = parent->GetManager();
    // During the drag, snapping depends on the manager's setting; OnMouseUp does it regardless of
    // that setting.
    if (manager && manager->get_PixelPerfect())
        parent->MakePixelPerfect(true);
}

void dfResizeHandle::OnMouseUp(Ref<dfMouseEventArgs> args)
{
    if (Ref<dfControl> parent = get_Parent())
        parent->MakePixelPerfect(true);
    args->Use();
    dfControl::OnMouseUp(args);
}

// Without an atlas, a sprite name or a matching item nothing is drawn, though the mouse handlers
// do not depend on it.
void dfResizeHandle::OnRebuildRenderData()
{
    Ref<dfAtlas> current = get_Atlas();
    if (!current || !spriteName || spriteName->GetLength() == 0)
        return;
    Ref<dfAtlas::ItemInfo> item = current->get_Item(spriteName);
    if (!item)
        return;
    renderData->Material = current->get_Material();
    dfSprite::RenderOptions options;
    options.Atlas = current;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(get_IsEnabled() ? get_Color() : get_DisabledColor());
    options.FillAmount = 1.0f;
    options.Offset = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    options.PixelsToUnits = PixelsToUnits();
    options.Size = get_Size();
    // Nine-slice drawing needs a border object with a nonzero horizontal or vertical sum.
    const bool bordered =
        item->Border && (item->Border->get_horizontal() != 0 || item->Border->get_vertical() != 0);
    if (bordered)
        dfNineSliceSprite::RenderSprite(renderData, options);
    else
        dfSprite::RenderSprite(renderData, options);
}

void dfResizeHandle::DeclareEdge(managed::Image& image)
{
    // The plus sign is the managed notation for a nested type. A new Edge value has to be added to
    // this list as well to be registered by name.
    managed::ClassBuilder<Edge>(image, "", "dfResizeHandle+Edge")
        .EnumValue("None", Edge::None)
        .EnumValue("Left", Edge::Left)
        .EnumValue("Right", Edge::Right)
        .EnumValue("Top", Edge::Top)
        .EnumValue("Bottom", Edge::Bottom);
}


} // namespace GuiKit
