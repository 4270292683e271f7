/*
 * Chooses and draws a background that follows the control's enabled and focus state. Property
 * setters and the focus and mouse handlers only call Invalidate; the choice itself is made when
 * RenderBackground asks GetBackgroundSprite for the item and GetActiveColor for the tint. Both are
 * virtual, so a subclass can add states without replacing the drawing. The atlas field is filled
 * in on demand by get_Atlas, which therefore has to run before the field is read directly.
 */
#include "GuiKit/Controls/dfInteractiveBase.h"

#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/GUI/GUI.h"

#include "Platform/Managed/ClassBuilder.h"

#include <utility>

namespace GuiKit {

using managed::Ref;
using managed::String;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;

namespace interactivebase {

// Compares characters, so separate string objects with the same text count as equal and cause no
// redraw. Two nulls are equal, but null and an empty string are not.
bool InteractiveNamesEqual(const Ref<String>& a, const Ref<String>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->GetChars() == b->GetChars();
}

// The item must not be null; a missing border counts as no border.
bool InteractiveHasBorder(const Ref<dfAtlas::ItemInfo>& item)
{
    return item->Border && (item->Border->get_horizontal() != 0 || item->Border->get_vertical() != 0);
}

} // namespace interactivebase

dfInteractiveBase::dfInteractiveBase() = default;

Ref<dfAtlas> dfInteractiveBase::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfInteractiveBase::set_Atlas(Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(atlas, value))
        return;
    atlas = std::move(value);
    Invalidate();
}

Ref<String> dfInteractiveBase::get_BackgroundSprite() { return backgroundSprite; }

void dfInteractiveBase::set_BackgroundSprite(Ref<String> value)
{
    if (interactivebase::InteractiveNamesEqual(value, backgroundSprite))
        return;
    backgroundSprite = value;
    // Sizing comes before Invalidate, so the redraw is requested with the new size in place. The
    // name is used twice here, which is why it is copied into the field and not moved.
    SetDefaultSize(value);
    Invalidate();
}

Ref<String> dfInteractiveBase::get_DisabledSprite() { return disabledSprite; }
void dfInteractiveBase::set_DisabledSprite(Ref<String> value)
{
    if (interactivebase::InteractiveNamesEqual(value, disabledSprite))
        return;
    disabledSprite = std::move(value);
    Invalidate();
}

Ref<String> dfInteractiveBase::get_FocusSprite() { return focusSprite; }
void dfInteractiveBase::set_FocusSprite(Ref<String> value)
{
    if (interactivebase::InteractiveNamesEqual(value, focusSprite))
        return;
    focusSprite = std::move(value);
    Invalidate();
}

Ref<String> dfInteractiveBase::get_HoverSprite() { return hoverSprite; }
void dfInteractiveBase::set_HoverSprite(Ref<String> value)
{
    if (interactivebase::InteractiveNamesEqual(value, hoverSprite))
        return;
    hoverSprite = std::move(value);
    Invalidate();
}

bool dfInteractiveBase::get_CanFocus()
{
    if (get_IsEnabled() && get_IsVisible())
        return true;
    return dfControl::get_CanFocus();
}

// Fills in a size only while the control has none, so a size already chosen survives a sprite
// change. A missing atlas or an unknown sprite leaves the size alone.
void dfInteractiveBase::SetDefaultSize(Ref<String> spriteName)
{
    Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    Ref<dfAtlas::ItemInfo> item = current->get_Item(spriteName);
    if (item && Vector2::op_Equality(get_Size(), Vector2::get_zero()))
        set_Size(item->SizeInPixels);
}

// Keeps the control at least as large as the borders of the item it currently shows. A border
// totalling 8 across and 6 down with a MinimumSize of (5, 10) gives (8, 10). The result can change
// with the state, since the item does.
Vector2 dfInteractiveBase::CalculateMinimumSize()
{
    Ref<dfAtlas::ItemInfo> item = GetBackgroundSprite();
    if (!item || !item->Border)
        return get_MinimumSize();
    const int32_t horizontal = item->Border->get_horizontal();
    const int32_t vertical = item->Border->get_vertical();
    if (horizontal > 0 || vertical > 0)
        return Vector2::Max(get_MinimumSize(), Vector2(static_cast<float>(horizontal), static_cast<float>(vertical)));
    return get_MinimumSize();
}

void dfInteractiveBase::OnLostFocus(Ref<dfFocusEventArgs> args)
{
    dfControl::OnLostFocus(args);
    // Requested after the base class has handled the event, because GetBackgroundSprite depends on
    // the focus state.
    Invalidate();
}

void dfInteractiveBase::OnGotFocus(Ref<dfFocusEventArgs> args)
{
    dfControl::OnGotFocus(args);
    Invalidate();
}

void dfInteractiveBase::OnMouseLeave(Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseLeave(args);
    Invalidate();
}

// The item choice in this class ignores the mouse; the redraw serves subclasses whose
// GetBackgroundSprite or GetActiveColor reacts to hovering.
void dfInteractiveBase::OnMouseEnter(Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseEnter(args);
    Invalidate();
}

Ref<dfAtlas::ItemInfo> dfInteractiveBase::GetBackgroundSprite()
{
    Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return {};
    // Disabled is tested before focus, so a disabled control that still holds focus shows its
    // disabled look. The result can be null when the background name is not found either, and
    // callers must test for it.
    if (!get_IsEnabled())
    {
        if (Ref<dfAtlas::ItemInfo> item = current->get_Item(disabledSprite))
            return item;
        return current->get_Item(backgroundSprite);
    }
    if (get_HasFocus())
    {
        if (Ref<dfAtlas::ItemInfo> item = current->get_Item(focusSprite))
            return item;
        return current->get_Item(backgroundSprite);
    }
    return current->get_Item(backgroundSprite);
}

Color32 dfInteractiveBase::GetActiveColor()
{
    if (get_IsEnabled())
        return get_Color();
    Ref<dfAtlas> current = get_Atlas();
    // An existing disabled item already shows the state, so the normal colour is kept and
    // DisabledColor is not applied on top of it.
    if (current && current->get_Item(disabledSprite))
        return get_Color();
    return get_DisabledColor();
}

void dfInteractiveBase::RenderBackground()
{
    // This call also fills the atlas field, which is read directly below.
    if (!get_Atlas())
        return;
    Ref<dfAtlas::ItemInfo> item = GetBackgroundSprite();
    if (!item)
        return;
    dfSprite::RenderOptions options;
    options.Atlas = atlas;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(GetActiveColor());
    options.PixelsToUnits = PixelsToUnits();
    options.Size = get_Size();
    options.Offset = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    options.FillAmount = 1.0f;
    // Bordered items go through the nine-slice path, so that resizing stretches the middle and
    // leaves the corners undistorted.
    if (interactivebase::InteractiveHasBorder(item))
        dfNineSliceSprite::RenderSprite(renderData, options);
    else
        dfSprite::RenderSprite(renderData, options);
}


} // namespace GuiKit
