/*
 * Draws one atlas sprite as a backdrop and measures, centres and clips the child controls in front
 * of it. The appearance setters compare first and call Invalidate only on a change;
 * OnRebuildRenderData then draws from the stored atlas, sprite name, colour, pivot and size.
 * Padding does not affect that drawing: SizeToChildren adds its right and bottom sides, and
 * GetClippingPlanes moves the clip edges inwards by its four sides. OnEnable gives a panel of zero
 * size a size taken from the camera.
 */
#include "GuiKit/Controls/dfPanel.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {

namespace PanelLocal {

using GuiKit::SameText;

// Returns point + first * a + second * b. GetClippingPlanes uses it to move a corner along two
// directions at once, one for each padding side that meets there.
VelmoEngine::Vector3 Offset(const VelmoEngine::Vector3& point, const VelmoEngine::Vector3& first, float a,
                            const VelmoEngine::Vector3& second, float b)
{
    return VelmoEngine::Vector3::op_Addition(
        point, VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3::op_Multiply(first, a),
                                                 VelmoEngine::Vector3::op_Multiply(second, b)));
}

} // namespace PanelLocal

dfPanel::dfPanel() = default;

// The field itself goes through AtlasOrDefault before it is returned. The result can still be
// null, so OnRebuildRenderData tests it.
managed::Ref<dfAtlas> dfPanel::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfPanel::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = std::move(value);
    Invalidate();
}

void dfPanel::set_BackgroundSprite(managed::Ref<managed::String> value)
{
    // The text is localized before the comparison, so two inputs that localize to the stored name
    // cause no redraw.
    value = GetLocalizedValue(value);
    if (PanelLocal::SameText(value, backgroundSprite))
        return;
    backgroundSprite = std::move(value);
    Invalidate();
}

void dfPanel::set_BackgroundColor(VelmoEngine::Color32 value)
{
    const VelmoEngine::Color32 old = backgroundColor;
    if (value.r == old.r && value.g == old.g && value.b == old.b && value.a == old.a)
        return;
    backgroundColor = value;
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfPanel::get_Padding()
{
    // Created on first read, so SizeToChildren and GetClippingPlanes can use the result without a
    // null test.
    if (!padding)
        padding = VelmoEngine::RectOffset::Create();
    return padding;
}

void dfPanel::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    // Compares object identity after the constraint, not the four sides: a different object with
    // equal sides still counts as a change.
    if (value.Get() == padding.Get())
        return;
    padding = std::move(value);
    Invalidate();
}

void dfPanel::SizeToChildren()
{
    const managed::Ref<ControlList> children = get_Controls();
    // Without children the panel keeps its size instead of shrinking to its padding.
    if (!children || children->get_Count() == 0)
        return;
    VelmoEngine::Vector2 far;
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        const VelmoEngine::Vector2 childSize = child->get_Size();
        // Keeps the larger right and bottom edge per axis, so the two can come from different
        // children. A child at (10, 20) sized 100 x 50 reaches (110, 70); with right and bottom
        // padding of 5 the panel becomes 115 x 75.
        far = VelmoEngine::Vector2::Max(far, VelmoEngine::Vector2(position.x + childSize.x, position.y + childSize.y));
    }
    const managed::Ref<VelmoEngine::RectOffset> inset = get_Padding();
    set_Size(VelmoEngine::Vector2(far.x + static_cast<float>(inset->get_right()),
                                  far.y + static_cast<float>(inset->get_bottom())));
}

// Works in two passes, because the shift depends on the bounds of the whole block and must be
// known before the first child moves. Padding plays no part, and spacing between the children is
// kept.
void dfPanel::CenterChildren()
{
    const managed::Ref<ControlList> children = get_Controls();
    if (!children || children->get_Count() == 0)
        return;
    constexpr float kMax = 3.4028235e38f;
    // Starting from the opposite extremes lets the first child replace both corners. The return
    // above for an empty list keeps these start values out of the arithmetic below.
    VelmoEngine::Vector2 min(kMax, kMax), max(-kMax, -kMax);
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        const VelmoEngine::Vector2 childSize = child->get_Size();
        min = VelmoEngine::Vector2::Min(min, VelmoEngine::Vector2(position.x, position.y));
        max = VelmoEngine::Vector2::Max(max, VelmoEngine::Vector2(position.x + childSize.x, position.y + childSize.y));
    }
    // Half of the space left over on each axis. In a 200 x 100 panel a block from (10, 10) to
    // (110, 50) gives (50, 30). A block larger than the panel gives a negative offset and sticks
    // out equally on both sides.
    const VelmoEngine::Vector2 offset((size.x - (max.x - min.x)) * 0.5f, (size.y - (max.y - min.y)) * 0.5f);
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        // Subtracting min first takes the block's corner to (0, 0), then offset places it: with
        // the numbers above, a child at (10, 10) lands on (50, 30). The z of the position is reset
        // to 0.
        child->set_RelativePosition(
            VelmoEngine::Vector3(position.x - min.x + offset.x, position.y - min.y + offset.y, 0.0f));
    }
}

void dfPanel::OnEnable()
{
    dfControl::OnEnable();
    // A size that is already set is kept, so enabling the panel again does not undo it.
    if (!VelmoEngine::Vector2::op_Equality(size, VelmoEngine::Vector2::get_zero()))
        return;
    // Half the camera's pixel size; without a root or camera the panel stays unsized.
    if (!GetManager())
        return;
    const managed::Ref<VelmoEngine::Camera> camera = GetCamera();
    if (!camera)
        return;
    SuspendLayout();
    set_Size(VelmoEngine::Vector2(camera->get_pixelWidth() / 2.0f, camera->get_pixelHeight() / 2.0f));
    ResumeLayout();
}

void dfPanel::OnRebuildRenderData()
{
    const managed::Ref<dfAtlas> current = get_Atlas();
    if (!current || !backgroundSprite || backgroundSprite->GetLength() == 0)
        return;
    // An unknown sprite name ends the rebuild here, before the material is assigned.
    const managed::Ref<dfAtlas::ItemInfo> item = current->get_Item(backgroundSprite);
    if (!item)
        return;
    renderData->Material = current->get_Material();
    dfSprite::RenderOptions options{};
    options.Atlas = current;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(backgroundColor);
    options.FillAmount = 1.0f;
    options.Offset = dfPivotExtensions::TransformToUpperLeft(pivot, size);
    options.PixelsToUnits = PixelsToUnits();
    options.Size = size;
    const managed::Ref<VelmoEngine::RectOffset> border = item->Border;
    // Nine-slice drawing is chosen as soon as one pair of border sides has a nonzero sum;
    // otherwise the sprite is stretched as a single piece.
    if (!border || (border->get_horizontal() == 0 && border->get_vertical() == 0))
        dfSprite::RenderSprite(renderData, options);
    else
        dfNineSliceSprite::RenderSprite(renderData, options);
}

// Passes the stored name through localization again; the setter redraws only if the text comes out
// different.
void dfPanel::OnLocalize()
{
    dfControl::OnLocalize();
    set_BackgroundSprite(GetLocalizedValue(backgroundSprite));
}

// Returns null when clipping is off, otherwise four world-space planes whose normals point into
// the panel, so the visible area lies on the positive side of them.
managed::Ref<dfControl::PlaneArray> dfPanel::GetClippingPlanes()
{
    if (!clipChildren)
        return nullptr;
    const float units = PixelsToUnits();
    const managed::Ref<Vector3Array> corners = GetCorners();
    const managed::Ref<VelmoEngine::Transform> transform = get_transform();
    const VelmoEngine::Vector3 right = transform->TransformDirection(VelmoEngine::Vector3::get_right());
    const VelmoEngine::Vector3 left = transform->TransformDirection(VelmoEngine::Vector3::get_left());
    const VelmoEngine::Vector3 up = transform->TransformDirection(VelmoEngine::Vector3::get_up());
    const VelmoEngine::Vector3 down = transform->TransformDirection(VelmoEngine::Vector3::get_down());
    const managed::Ref<VelmoEngine::RectOffset> inset = get_Padding();
    // Padding is in pixels while the corners are in world space, hence the scale by units.
    const float l = static_cast<float>(inset->get_left()) * units;
    const float r = static_cast<float>(inset->get_right()) * units;
    const float t = static_cast<float>(inset->get_top()) * units;
    const float b = static_cast<float>(inset->get_bottom()) * units;
    // Corner 0 moves right and down, corner 1 left and down, corner 2 right and up. Three points
    // are enough, since a plane needs one point on its edge: c0 lies on both the left and the top
    // edge and serves the first and last plane.
    const VelmoEngine::Vector3 c0 = PanelLocal::Offset((*corners)[0], right, l, down, t);
    const VelmoEngine::Vector3 c1 = PanelLocal::Offset((*corners)[1], left, r, down, t);
    const VelmoEngine::Vector3 c2 = PanelLocal::Offset((*corners)[2], right, l, up, b);
    managed::Ref<PlaneArray> planes = PlaneArray::Create(4);
    (*planes)[0] = VelmoEngine::Plane(right, c0);
    (*planes)[1] = VelmoEngine::Plane(left, c1);
    (*planes)[2] = VelmoEngine::Plane(up, c2);
    (*planes)[3] = VelmoEngine::Plane(down, c0);
    return planes;
}

} // namespace GuiKit
