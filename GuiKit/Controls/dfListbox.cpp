/*
 * Shows a scrollable list of text rows, lets the user pick one by mouse, touch or keys, and builds
 * the geometry for it. Input handlers reduce to two pieces of state, selectedIndex and
 * scrollPosition, whose setters clamp the value and call Invalidate. The next RenderBuffers call
 * then redraws background, hover, selection and text in that order and cuts the rows at the list
 * edges. scrollPosition is measured in pixels from the top of the content, so row i starts at i *
 * itemHeight. An optional scroll bar is kept in step in both directions: its events set
 * scrollPosition, and SynchronizeScrollbar pushes the list's values back.
 */
#include "GuiKit/Controls/dfListbox.h"

#include "GuiKit/Controls/dfLabelCommon.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Render/dfNumberExtensions.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfVectorExtensions.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"

#include <cmath>

namespace GuiKit {

namespace listboximpl {
// Compared with get_KeyCode() cast to an integer in OnKeyDown, so they have to stay equal to the
// values of that enum.
constexpr int32_t kListUpArrow = 273;
constexpr int32_t kListDownArrow = 274;
constexpr int32_t kListHome = 278;
constexpr int32_t kListEnd = 279;
constexpr int32_t kListPageUp = 280;
constexpr int32_t kListPageDown = 281;
} // namespace listboximpl

dfListbox::dfListbox()
{
    items = StringArray::Create(0);
    buffers = dfList<managed::Ref<dfRenderData>>::Obtain();
}

managed::Ref<dfAbstractFont> dfListbox::get_Font()
{
    // The manager's default font is fetched on first use and then kept in the field. Without a
    // manager the field stays null and the next call tries again. RenderItems reads the field
    // directly and relies on RenderBuffers having called this getter first.
    if (!font)
    {
        if (managed::Ref<dfGUIManager> manager = GetManager())
            font = manager->get_DefaultFont();
    }
    return font;
}

void dfListbox::set_Font(managed::Ref<dfAbstractFont> value)
{
    if (!VelmoEngine::Object::op_Inequality(value.Get(), font.Get()))
        return;
    font = value;
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfListbox::get_ListPadding()
{
    // Created on demand, so the layout code can use the result without a null check.
    if (!listPadding)
        listPadding = VelmoEngine::RectOffset::Create();
    return listPadding;
}

void dfListbox::set_ListPadding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    if (value.Get() == listPadding.Get())
        return;
    listPadding = value;
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfListbox::get_ItemPadding()
{
    if (!itemPadding)
        itemPadding = VelmoEngine::RectOffset::Create();
    return itemPadding;
}

void dfListbox::set_ItemPadding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    if (value.Get() == itemPadding.Get())
        return;
    itemPadding = value;
    Invalidate();
}

managed::Ref<dfListbox::StringArray> dfListbox::get_Items()
{
    if (!items)
        items = StringArray::Create(0);
    return items;
}

void dfListbox::set_Items(managed::Ref<StringArray> value)
{
    // Compares references, not contents: assigning the same array again after editing its elements
    // returns here without a redraw. A null array is replaced by an empty one below. selectedIndex
    // is left as it was and may lie beyond the end of a shorter array.
    if (value.Get() == items.Get())
        return;
    scrollPosition = 0.0f;
    items = value ? value : StringArray::Create(0);
    Invalidate();
}

void dfListbox::set_ItemHighlightSprite(managed::Ref<managed::String> value)
{
    if (TextControls::SameText(value, itemHighlight))
        return;
    itemHighlight = value;
    Invalidate();
}

void dfListbox::set_ItemHoverSprite(managed::Ref<managed::String> value)
{
    if (TextControls::SameText(value, itemHover))
        return;
    itemHover = value;
    Invalidate();
}

void dfListbox::set_Scrollbar(managed::Ref<dfScrollbar> value)
{
    scrollPosition = 0.0f;
    if (value.Get() == scrollbar.Get())
        return;
    // Detaching works on the scrollbar field, so it has to run before the field is overwritten;
    // otherwise the old bar would keep calling this list.
    DetachScrollbarEvents();
    scrollbar = value;
    AttachScrollbarEvents();
    Invalidate();
}

void dfListbox::set_SelectedIndex(int32_t value)
{
    // Clamps to -1 (nothing selected) up to the last index. The upper limit is applied second so
    // that an empty list yields -1 for any input: with length 0, a value of 3 becomes min(-1, 3) =
    // -1.
    value = VelmoEngine::Mathf::Max(-1, value);
    value = VelmoEngine::Mathf::Min(get_Items()->GetLength() - 1, value);
    if (value == selectedIndex)
        return;
    selectedIndex = value;
    // The new index is stored and scrolled into view before the event goes out, so handlers see
    // the final state. A handler that sets the same index again ends at the comparison above. For
    // -1, EnsureVisible asks for a negative position, which is clamped to 0, so clearing the
    // selection scrolls to the top.
    EnsureVisible(value);
    OnSelectedIndexChanged();
    Invalidate();
}

managed::Ref<managed::String> dfListbox::get_SelectedItem()
{
    managed::Ref<StringArray> list = get_Items();
    // The upper check is needed because replacing the items does not adjust selectedIndex.
    if (selectedIndex < 0 || selectedIndex >= list->GetLength())
        return nullptr;
    return (*list)[selectedIndex];
}

managed::Ref<managed::String> dfListbox::get_SelectedValue() { return get_SelectedItem(); }

void dfListbox::set_SelectedValue(managed::Ref<managed::String> value)
{
    // With duplicate texts the first match wins, and a text that is not in the list leaves -1.
    selectedIndex = -1;
    managed::Ref<StringArray> list = get_Items();
    for (int32_t i = 0; i < list->GetLength(); ++i)
    {
        if (TextControls::SameText((*list)[i], value))
        {
            selectedIndex = i;
            return;
        }
    }
}

void dfListbox::set_ItemTextColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, itemTextColor))
        return;
    itemTextColor = value;
    Invalidate();
}

void dfListbox::set_ItemTextScale(float value)
{
    value = VelmoEngine::Mathf::Max(0.1f, value);
    if (VelmoEngine::Mathf::Approximately(value, itemTextScale))
        return;
    itemTextScale = value;
    Invalidate();
}

void dfListbox::set_ItemHeight(int32_t value)
{
    scrollPosition = 0.0f;
    // The minimum of 1 protects the divisions by itemHeight in the mouse, hover and paging code.
    value = VelmoEngine::Mathf::Max(1, value);
    if (value == itemHeight)
        return;
    itemHeight = value;
    Invalidate();
}

void dfListbox::set_Shadow(bool value)
{
    if (value == shadow)
        return;
    shadow = value;
    Invalidate();
}

void dfListbox::set_TextScaleMode(dfTextScaleMode value)
{
    textScaleMode = value;
    Invalidate();
}

void dfListbox::set_ShadowColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, shadowColor))
        return;
    shadowColor = value;
    Invalidate();
}

void dfListbox::set_ShadowOffset(VelmoEngine::Vector2 value)
{
    if (VelmoEngine::Vector2::op_Equality(value, shadowOffset))
        return;
    shadowOffset = value;
    Invalidate();
}

void dfListbox::set_ItemAlignment(dfTextAlignment value)
{
    if (value == itemAlignment)
        return;
    itemAlignment = value;
    Invalidate();
}

void dfListbox::set_ScrollPosition(float value)
{
    if (VelmoEngine::Mathf::Approximately(value, scrollPosition))
        return;
    // Clamping happens here, so callers such as the drag and wheel handlers may pass a position
    // beyond the end of the content.
    scrollPosition = ConstrainScrollPosition(value);
    Invalidate();
}

float dfListbox::ClientHeight() { return get_Size().y - static_cast<float>(get_ListPadding()->get_vertical()); }

float dfListbox::ContentHeight()
{
    return static_cast<float>(get_Items()->GetLength()) * static_cast<float>(itemHeight);
}

float dfListbox::ConstrainScrollPosition(float value)
{
    value = VelmoEngine::Mathf::Max(0.0f, value);
    const float content = ContentHeight();
    const float client = ClientHeight();
    // Content shorter than the view cannot scroll. Otherwise the limit puts the last row at the
    // bottom edge: 20 rows of 25 pixels in a view of 150 give 500 - 150 = 350, so a request for
    // 400 becomes 350.
    if (content < client)
        return 0.0f;
    return VelmoEngine::Mathf::Min(value, content - client);
}

void dfListbox::AddItem(managed::Ref<managed::String> item)
{
    // The array has a fixed length, so each added item copies the whole list into a new one. For
    // many items, build one array and assign it through set_Items. An array fetched earlier from
    // get_Items does not receive the new entry.
    managed::Ref<StringArray> old = get_Items();
    managed::Ref<StringArray> grown = StringArray::Create(old->GetLength() + 1);
    for (int32_t i = 0; i < old->GetLength(); ++i)
        (*grown)[i] = (*old)[i];
    (*grown)[old->GetLength()] = item;
    items = grown;
}

void dfListbox::EnsureVisible(int32_t index)
{
    // Scrolls by the smallest amount that shows the whole row, and not at all if it is already in
    // view. With rows of 25, a view of 150 and position 0, row 7 spans 175 to 200; 0 + 150 < 200,
    // so the position becomes 175 - 150 + 25 = 50 and the row sits at the bottom edge.
    const float top = static_cast<float>(index) * static_cast<float>(itemHeight);
    if (top < scrollPosition)
        set_ScrollPosition(top);
    const float client = ClientHeight();
    if (scrollPosition + client < top + static_cast<float>(itemHeight))
        set_ScrollPosition(top - client + static_cast<float>(itemHeight));
}

void dfListbox::OnSelectedIndexChanged()
{
    // This message travels up the hierarchy, whereas the click message below goes to the list's
    // own game object. In both cases the message is sent before the event is raised.
    TextControls::SignalUp(*this, KitTexts::kSelectedIndexChangedMessage, {managed::Value::Int32(selectedIndex)});
    SelectedIndexChanged.Raise(managed::Ref<dfControl>(this), selectedIndex);
}

void dfListbox::OnItemClicked()
{
    TextControls::SignalOwn(*this, KitTexts::kItemClickedMessage, {managed::Value::Int32(selectedIndex)});
    ItemClicked.Raise(managed::Ref<dfControl>(this), selectedIndex);
}

// ---- Pointer, touch and keys ------------------------------------------------------------------------------

void dfListbox::SelectItemUnderMouse(const managed::Ref<dfMouseEventArgs>& args)
{
    managed::Ref<VelmoEngine::RectOffset> pad = get_ListPadding();
    const VelmoEngine::Vector2 hit = GetHitPosition(args);
    // Distance in pixels below the top padding, growing downwards; a negative value means the
    // padding itself was hit.
    const float y = hit.y - static_cast<float>(pad->get_top());
    if (y < 0.0f || y > get_Size().y - static_cast<float>(pad->get_bottom()))
        return;
    // With position 30, y 25 and rows of 20 this is 55 / 20, so row 2. A hit below the last item
    // is clamped to the last item by the setter. The click is reported even when the selection did
    // not change.
    set_SelectedIndex(VelmoEngine::detail::SaturatingToInt32((scrollPosition + y) / static_cast<float>(itemHeight)));
    OnItemClicked();
}

void dfListbox::UpdateItemHover(const managed::Ref<dfMouseEventArgs>& args)
{
    if (!VelmoEngine::Application::get_isPlaying())
        return;
    managed::Ref<VelmoEngine::Collider> collider = GetComponent<VelmoEngine::Collider>();
    VelmoEngine::RaycastHit hitInfo;
    if (!collider || !collider->Raycast(args->get_Ray(), hitInfo, 1000.0f))
    {
        // Resetting the tween location too makes the next hover animation start from the top of
        // the content instead of from a stale row.
        hoverIndex = -1;
        hoverTweenLocation = 0.0f;
        return;
    }
    VelmoEngine::Vector2 hit;
    GetHitPosition(args->get_Ray(), hit);
    const float y = hit.y - static_cast<float>(get_ListPadding()->get_top());
    const int32_t index = VelmoEngine::detail::SaturatingToInt32(scrollPosition + y) / itemHeight;
    // The mouse moves far more often than it changes rows, so a redraw is requested only when the
    // row differs.
    if (index != hoverIndex)
    {
        hoverIndex = index;
        Invalidate();
    }
}

void dfListbox::OnMouseEnter(managed::Ref<dfMouseEventArgs> args)
{
    dfInteractiveBase::OnMouseEnter(args);
    touchStartPosition = args->get_Position();
}

void dfListbox::OnMouseLeave(managed::Ref<dfMouseEventArgs> args)
{
    dfInteractiveBase::OnMouseLeave(args);
    hoverIndex = -1;
}

void dfListbox::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    dfInteractiveBase::OnMouseDown(args);
    // A mouse press selects at once. A touch might be the start of a drag, so its position is only
    // recorded here and the selection waits for OnMouseUp.
    if (managed::Is<dfTouchEventArgs>(args))
        touchStartPosition = args->get_Position();
    else
        SelectItemUnderMouse(args);
}

void dfListbox::OnMouseUp(managed::Ref<dfMouseEventArgs> args)
{
    hoverIndex = -1;
    dfInteractiveBase::OnMouseUp(args);
    // A touch counts as a tap if it ends less than one row height, measured vertically, from where
    // it began.
    if (managed::Is<dfTouchEventArgs>(args) &&
        VelmoEngine::Mathf::Abs(args->get_Position().y - touchStartPosition.y) < static_cast<float>(itemHeight))
        SelectItemUnderMouse(args);
}

void dfListbox::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    dfInteractiveBase::OnMouseMove(args);
    if (managed::Is<dfTouchEventArgs>(args))
    {
        // Small finger movements are ignored until half a row is covered, so a tap does not jitter
        // the list. The division is in integers: rows of 25 give a threshold of 12.
        if (VelmoEngine::Mathf::Abs(args->get_Position().y - touchStartPosition.y) < static_cast<float>(itemHeight / 2))
            return;
        set_ScrollPosition(VelmoEngine::Mathf::Max(0.0f, scrollPosition + args->get_MoveDelta().y));
        // The bar may answer set_Value with a ValueChanged event, which comes back to
        // set_ScrollPosition. As the position is already stored, an equal value is dropped there
        // and the exchange ends.
        SynchronizeScrollbar();
        hoverIndex = -1;
        return;
    }
    UpdateItemHover(args);
}

void dfListbox::OnMouseWheel(managed::Ref<dfMouseEventArgs> args)
{
    dfInteractiveBase::OnMouseWheel(args);
    const int32_t rows = VelmoEngine::detail::SaturatingToInt32(args->get_WheelDelta());
    // A positive wheel delta moves towards the first row by whole rows: from position 60 with rows
    // of 25, a delta of 1 leads to 35.
    set_ScrollPosition(VelmoEngine::Mathf::Max(0.0f, scrollPosition - static_cast<float>(rows) * static_cast<float>(itemHeight)));
    SynchronizeScrollbar();
    UpdateItemHover(args);
}

void dfListbox::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    // Counts the rows that fit completely: a view of 130 with rows of 25 gives 5.
    const int32_t page = VelmoEngine::Mathf::FloorToInt(ClientHeight() / static_cast<float>(itemHeight));
    switch (static_cast<int32_t>(args->get_KeyCode()))
    {
    case listboximpl::kListUpArrow:
        // The lower limit of 0 keeps the up and page-up keys from clearing the selection, which -1
        // would do. The downward keys need no limit of their own, because set_SelectedIndex clamps
        // to the last row.
        set_SelectedIndex(VelmoEngine::Mathf::Max(0, selectedIndex - 1));
        break;
    case listboximpl::kListDownArrow:
        set_SelectedIndex(selectedIndex + 1);
        break;
    case listboximpl::kListPageUp:
        set_SelectedIndex(VelmoEngine::Mathf::Max(0, selectedIndex - page));
        break;
    case listboximpl::kListPageDown:
        set_SelectedIndex(selectedIndex + page);
        break;
    case listboximpl::kListHome:
        set_SelectedIndex(0);
        break;
    case listboximpl::kListEnd:
        // Passes one more than the last index on purpose of the clamp in set_SelectedIndex; an
        // empty list ends at -1.
        set_SelectedIndex(get_Items()->GetLength());
        break;
    default:
        break;
    }
    dfInteractiveBase::OnKeyDown(args);
}

// ---- Scroll bar ---------------------------------------------------------------------------------------------

void dfListbox::OnScrollbarValueChanged(managed::Ref<dfControl>, float value) { set_ScrollPosition(value); }

// Passes the focus from the bar to the list, so that using the bar leaves the list as the focused
// control.
void dfListbox::OnScrollbarGotFocus(managed::Ref<dfControl>, managed::Ref<dfFocusEventArgs>) { Focus(); }

void dfListbox::AttachScrollbarEvents()
{
    // eventsAttached makes this callable any number of times, which LateUpdate relies on, and
    // prevents a second subscription to the same bar.
    if (!scrollbar || eventsAttached)
        return;
    eventsAttached = true;
    // The delegates are created once and kept, so that DetachScrollbarEvents hands back the very
    // objects that were added.
    if (!m_ValueChangedHandler)
        m_ValueChangedHandler =
            dfPropertyChangedEventHandler<float>::Bind<&dfListbox::OnScrollbarValueChanged>(managed::Ref<dfListbox>(this));
    if (!m_GotFocusHandler)
        m_GotFocusHandler = dfFocusEventHandler::Bind<&dfListbox::OnScrollbarGotFocus>(managed::Ref<dfListbox>(this));
    scrollbar->add_ValueChanged(m_ValueChangedHandler);
    scrollbar->GotFocus.Add(m_GotFocusHandler);
}

void dfListbox::DetachScrollbarEvents()
{
    if (!scrollbar || !eventsAttached)
        return;
    eventsAttached = false;
    scrollbar->remove_ValueChanged(m_ValueChangedHandler);
    scrollbar->GotFocus.Remove(m_GotFocusHandler);
}

void dfListbox::SynchronizeScrollbar()
{
    if (!scrollbar)
        return;
    // Range and page size are set before the value, so the bar receives the position when it
    // already knows the current content height.
    scrollbar->set_LineStep(static_cast<float>(itemHeight));
    scrollbar->set_MinValue(0.0f);
    scrollbar->set_MaxValue(ContentHeight());
    scrollbar->set_PageSize(ClientHeight());
    scrollbar->set_Value(scrollPosition);
}

// ---- Engine messages ---------------------------------------------------------------------------------------

void dfListbox::Awake()
{
    dfInteractiveBase::Awake();
    // The size at start-up is the reference that GetTextScaleMultiplier passes on for scaling the
    // text.
    startSize = get_Size();
}

// The render pass re-invalidates an animated hover until it arrives: no per-frame request here.
void dfListbox::Update()
{
    dfInteractiveBase::Update();
    // A list without any size gets a default one. The field is written directly, so the size
    // setter is not involved.
    if (get_Size().get_magnitude() == 0.0f)
        size = VelmoEngine::Vector2(200.0f, 150.0f);
    // RenderBuffers clears this mark, so the bar is updated here while the change is still
    // pending; an unchanged list costs nothing.
    if (isControlInvalidated)
        SynchronizeScrollbar();
}

void dfListbox::LateUpdate()
{
    dfInteractiveBase::LateUpdate();
    // Runs each frame so that a list that was disabled and enabled again gets its bar events back.
    // When they are already attached the call returns at once.
    if (VelmoEngine::Application::get_isPlaying())
        AttachScrollbarEvents();
}

void dfListbox::OnDisable()
{
    dfInteractiveBase::OnDisable();
    DetachScrollbarEvents();
}

void dfListbox::OnDestroy()
{
    dfInteractiveBase::OnDestroy();
    // After an OnDisable this finds eventsAttached false and does nothing.
    DetachScrollbarEvents();
}

void dfListbox::OnLocalize()
{
    dfInteractiveBase::OnLocalize();
    bool changed = false;
    // Translated texts are written into the array in place, so an array that a caller passed to
    // set_Items changes as well.
    managed::Ref<StringArray> list = get_Items();
    for (int32_t i = 0; i < list->GetLength(); ++i)
    {
        managed::Ref<managed::String> localized = GetLocalizedValue((*list)[i]);
        if (!TextControls::SameText(localized, (*list)[i]))
        {
            (*list)[i] = localized;
            changed = true;
        }
    }
    if (changed)
        Invalidate();
}

float dfListbox::GetTextScaleMultiplier()
{
    return TextScaleMultiplier(textScaleMode, startSize);
}

// ---- Rendering ---------------------------------------------------------------------------------------------

managed::Ref<dfList<managed::Ref<dfRenderData>>> dfListbox::RenderBuffers()
{
    if (!get_Atlas() || !get_Font() || !isVisible)
        return nullptr;
    if (!renderData)
    {
        // A disable gave the control's buffer back; the text buffer stays the control's.
        renderData = dfRenderData::Obtain();
        if (!textRenderData)
            textRenderData = dfRenderData::Obtain();
        // The new buffer is empty, so the shortcut below must not be taken; the mark forces a full
        // rebuild.
        isControlInvalidated = true;
    }
    const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
    // Nothing but the transform can have changed, so the existing geometry is returned with the
    // current matrix.
    if (!isControlInvalidated)
    {
        MoveRenderBuffers(*buffers, matrix);
        return buffers;
    }
    ResetRenderBuffers(*buffers, {renderData, textRenderData}, atlas->get_Material(), matrix);
    // The mark is cleared before drawing: a hover sprite still on its way invalidates again for the next pass.
    isControlInvalidated = false;
    RenderBackground();
    // Marks where the row sprites begin. The background covers the padding too and must stay out
    // of the clipping, which cuts at the padding.
    const int32_t spriteStart = renderData->Vertices->get_Count();
    RenderHover();
    RenderSelection();
    RenderItems(textRenderData);
    // Has to follow RenderItems, because a dynamic font renderer adds the sprites embedded in the
    // text to renderData as well. Those need the same cut as the hover and selection sprites.
    ClipQuads(renderData, spriteStart);
    ClipQuads(textRenderData, 0);
    UpdateCollider();
    return buffers;
}

// offsetY is the top edge of the row in pixels relative to the pivot, with y pointing up. Unlike
// RenderItems this does not multiply by the unit factor; it is passed along in the options.
void dfListbox::RenderRowSprite(const managed::Ref<dfAtlas::ItemInfo>& item, float offsetY)
{
    managed::Ref<VelmoEngine::RectOffset> pad = get_ListPadding();
    const VelmoEngine::Vector2 size = get_Size();
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size);
    dfSprite::RenderOptions options{};
    options.Atlas = atlas;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(get_Color());
    options.FillAmount = 1.0f;
    options.PixelsToUnits = PixelsToUnits();
    options.Size = VelmoEngine::Vector2(size.x - static_cast<float>(pad->get_horizontal()), static_cast<float>(itemHeight));
    options.Offset = VelmoEngine::Vector3(upperLeft.x + static_cast<float>(pad->get_left()), offsetY, upperLeft.z);
    TextControls::DrawItem(renderData, options);
}

namespace listboximpl {
// Gives the top of row 0 in pixels, raised by the scroll position. For a height of 150 with a
// centred pivot, top padding 5 and position 40 this is 75 - 5 + 40 = 110. Row 2 with rows of 25
// then starts at 110 - 50 = 60, ten pixels below the inner edge at 70.
float ListRowOriginY(dfListbox& list)
{
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(list.get_Pivot(), list.get_Size());
    return upperLeft.y - static_cast<float>(list.get_ListPadding()->get_top()) + list.get_ScrollPosition();
}
} // namespace listboximpl

void dfListbox::RenderSelection()
{
    if (!atlas || selectedIndex < 0)
        return;
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(itemHighlight);
    if (!item)
        return;
    // A selected row outside the view is still drawn here; ClipQuads afterwards flattens it to
    // zero height at the edge.
    RenderRowSprite(item, listboximpl::ListRowOriginY(*this) - static_cast<float>(selectedIndex * itemHeight));
}

void dfListbox::RenderHover()
{
    if (!VelmoEngine::Application::get_isPlaying() || !atlas || !get_IsEnabled() || hoverIndex < 0 ||
        hoverIndex > get_Items()->GetLength() - 1 || TextControls::IsEmpty(itemHover))
        return;
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(itemHover);
    if (!item)
        return;
    const float target = static_cast<float>(hoverIndex * itemHeight);
    const float u = PixelsToUnits();
    if (animateHover)
    {
        const float distance = VelmoEngine::Mathf::Abs(hoverTweenLocation - target);
        const float half = ClientHeight() * 0.5f;
        // Limits the way the animation has to travel to half the view. With a view of 200, a
        // location of 500 and a target of 100, the location jumps to 200 and glides from there, so
        // a far row does not take long to reach.
        if (half < distance)
            hoverTweenLocation = target + VelmoEngine::Mathf::Sign(hoverTweenLocation - target) * half;
        // Dividing by the unit size turns the step into pixels: 0.02 seconds at 0.01 units per
        // pixel move the sprite 4 pixels. The location ends exactly on the target, which the plain
        // comparison further down needs in order to stop the redraws.
        hoverTweenLocation = VelmoEngine::Mathf::MoveTowards(hoverTweenLocation, target, VelmoEngine::Time::get_deltaTime() / u * 2.0f);
    }
    else
        hoverTweenLocation = target;
    RenderRowSprite(item, listboximpl::ListRowOriginY(*this) - dfNumberExtensions::Quantize(hoverTweenLocation, u));
    if (hoverTweenLocation != target)
        Invalidate();
}

void dfListbox::RenderItems(const managed::Ref<dfRenderData>& buffer)
{
    if (!font || get_Items()->GetLength() == 0)
        return;
    const float u = PixelsToUnits();
    managed::Ref<VelmoEngine::RectOffset> itemPad = get_ItemPadding();
    managed::Ref<VelmoEngine::RectOffset> listPad = get_ListPadding();
    const VelmoEngine::Vector2 size = get_Size();
    // The room for one text is the row less both paddings in width, but less only the item padding
    // in height, since the list padding does not repeat per row.
    const VelmoEngine::Vector2 rowSize(size.x - static_cast<float>(itemPad->get_horizontal() + listPad->get_horizontal()),
                          static_cast<float>(itemHeight - itemPad->get_vertical()));
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size);
    VelmoEngine::Vector3 position = VelmoEngine::Vector3::op_Multiply(
        VelmoEngine::Vector3(upperLeft.x + static_cast<float>(itemPad->get_left() + listPad->get_left()),
                upperLeft.y - static_cast<float>(itemPad->get_top() + listPad->get_top()), 0.0f),
        u);
    // Scrolling raises the first row above the top edge, and the loop then steps downwards from
    // there.
    position.y += scrollPosition * u;
    const VelmoEngine::Color32 color = get_IsEnabled() ? itemTextColor : get_DisabledColor();
    const float top = upperLeft.y * u;
    const float bottom = top - size.y * u;
    const float rowStep = static_cast<float>(itemHeight) * u;
    managed::Ref<StringArray> list = get_Items();
    for (int32_t i = 0; i < list->GetLength(); ++i)
    {
        // A renderer is obtained per row, so the complete set of options has to be assigned again
        // in each pass.
        dfRendererScope renderer(font->ObtainRenderer());
        renderer->WordWrap = false;
        renderer->MaxSize = rowSize;
        renderer->PixelRatio = u;
        renderer->TextScale = itemTextScale * GetTextScaleMultiplier();
        renderer->VectorOffset = position;
        renderer->MultiLine = false;
        renderer->TextAlign = itemAlignment;
        renderer->ProcessMarkup = true;
        renderer->DefaultColor = color;
        renderer->OverrideMarkupColors = false;
        renderer->Opacity = CalculateOpacity();
        renderer->Shadow = shadow;
        renderer->ShadowColor = shadowColor;
        renderer->ShadowOffset = shadowOffset;
        if (managed::Ref<dfDynamicFontRenderer> dynamic = managed::As<dfDynamicFontRenderer>(renderer.Get()))
        {
            // Lets sprites inside the text land in the background buffer, leaving the text buffer
            // to the glyphs.
            dynamic->SpriteAtlas = atlas;
            dynamic->SpriteBuffer = renderData;
        }
        // Skips rows that lie wholly above the control. In pixels, with the top at 75, position 60
        // and rows of 25 without padding, rows 0 and 1 end at 110 and 85 and are skipped, while
        // row 2 ends at 60 and is drawn. This is a coarse test against the control's edge;
        // ClipQuads makes the exact cut.
        if (position.y - rowStep <= top)
            renderer->Render((*list)[i], buffer);
        position.y -= rowStep;
        // The position already belongs to the next row here, so the loop stops once that row would
        // start below the control.
        if (position.y < bottom)
            break;
    }
}

// Rows cut at the list edges move their texture rows with the cut, so nothing is squeezed.
void dfListbox::ClipQuads(const managed::Ref<dfRenderData>& buffer, int32_t startIndex)
{
    const float u = PixelsToUnits();
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    const float top = (upperLeft.y - static_cast<float>(get_ListPadding()->get_top())) * u;
    const float bottom = top - ClientHeight() * u;
    auto& vertices = *buffer->Vertices;
    auto& uvs = *buffer->UV;
    const int32_t count = vertices.get_Count();
    // Expects four vertices per quad in the order upper left, upper right, lower right, lower
    // left. The i + 3 test ignores an incomplete group at the end.
    for (int32_t i = startIndex; i + 3 < count; i += 4)
    {
        VelmoEngine::Vector3 ul = vertices[i], ur = vertices[i + 1], br = vertices[i + 2], bl = vertices[i + 3];
        float h = ul.y - bl.y;
        if (bl.y < bottom)
        {
            // The share of the height that is cut off at the bottom. From 10 down to -10 with the
            // edge at -5 it is 1 - 15 / 20 = 0.25, so a texture range of 0 to 1 now begins at
            // 0.25.
            const float t = 1.0f - VelmoEngine::Mathf::Abs(ul.y - bottom) / h;
            for (Vector3* v : {&ul, &ur, &br, &bl})
                v->y = VelmoEngine::Mathf::Max(v->y, bottom);
            const float v = VelmoEngine::Mathf::Lerp(uvs[i + 3].y, uvs[i].y, t);
            VelmoEngine::Vector2 uvBl = uvs[i + 3], uvBr = uvs[i + 2];
            uvBl.y = v;
            uvBr.y = v;
            uvs[i + 3] = uvBl;
            uvs[i + 2] = uvBr;
            // A quad taller than the view is cut at both ends, so the top cut must work with the
            // shortened height. Continuing the example with the top edge at 5: the height is 15,
            // the share 5 / 15, and going from 1 towards 0.25 by a third gives 0.75, as it should.
            h = VelmoEngine::Mathf::Abs(bl.y - ul.y);
        }
        if (ul.y > top)
        {
            const float t = VelmoEngine::Mathf::Abs(top - ul.y) / h;
            for (Vector3* v : {&ul, &ur, &br, &bl})
                v->y = VelmoEngine::Mathf::Min(v->y, top);
            const float v = VelmoEngine::Mathf::Lerp(uvs[i].y, uvs[i + 3].y, t);
            VelmoEngine::Vector2 uvUl = uvs[i], uvUr = uvs[i + 1];
            uvUl.y = v;
            uvUr.y = v;
            uvs[i] = uvUl;
            uvs[i + 1] = uvUr;
        }
        vertices[i] = ul;
        vertices[i + 1] = ur;
        vertices[i + 2] = br;
        vertices[i + 3] = bl;
    }
}

} // namespace GuiKit
