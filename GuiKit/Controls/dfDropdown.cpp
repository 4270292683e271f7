/*
 * Keeps one selected index into a string array, draws that item's text, and builds a temporary
 * list box in which another item can be picked. OpenPopup passes the look and the items to a new
 * list and subscribes to its events; picks come back through set_SelectedIndex, and ClosePopup
 * unsubscribes and normally destroys the list. The popup field ties these paths together: null
 * means closed. Because the list receives its settings only on opening, many setters close it
 * before they store a new value. Drawing is cached: setters call Invalidate, and RenderBuffers
 * rebuilds only after that, otherwise it just moves the old buffers.
 */
#include "GuiKit/Controls/dfDropdown.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfButtonOffsets.h"
#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRectExtensions.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"

#include <algorithm>
#include <string>

namespace GuiKit {

using namespace VelmoEngine::prelude;


namespace dfDropdownLocal {
// These are compared with the KeyCode of key events. Return, escape and space equal their ASCII
// codes; the arrows, Home and End lie above that range.
constexpr int32_t kReturnKey = 13;
constexpr int32_t kEscapeKey = 27;
constexpr int32_t kSpaceKey = 32;
constexpr int32_t kUpArrow = 273;
constexpr int32_t kDownArrow = 274;
constexpr int32_t kHomeKey = 278;
constexpr int32_t kEndKey = 279;

using GuiKit::SameText;

managed::Ref<managed::String> EmptyText()
{
    return ""_s;
}

// A null array counts as empty, so callers can loop or clamp without a check of their own.
int32_t CountOf(const managed::Ref<managed::StringArray>& items)
{
    return items ? items->GetLength() : 0;
}

// Whether the ray meets a control's collider within distance.
bool HitsCollider(const managed::Ref<dfControl>& control, const VelmoEngine::Ray& ray, float distance)
{
    // The trigger button and the list's scroll bar are optional, so a null control is simply a
    // miss.
    if (!control)
        return false;
    managed::Ref<VelmoEngine::Collider> collider = managed::As<VelmoEngine::Collider>(control->get_collider());
    if (!collider)
        return false;
    VelmoEngine::RaycastHit hit;
    return collider->Raycast(ray, hit, distance);
}

using IndexHandler = managed::Func<void(managed::Ref<dfControl>, int32_t)>;
using FocusHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfFocusEventArgs>)>;
using KeyHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfKeyEventArgs>)>;
using ClickHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs>)>;
} // namespace dfDropdownLocal

// The buffer list is obtained once here, while the two render data it will carry are obtained by
// the first RenderBuffers call.
dfDropdown::dfDropdown()
    : itemHighlight(dfDropdownLocal::EmptyText()),
      itemHover(dfDropdownLocal::EmptyText()),
      listBackground(dfDropdownLocal::EmptyText()),
      items(managed::StringArray::Create(0)),
      buffers(RenderDataList::Obtain())
{
}

// ---- Properties ------------------------------------------------------------------------------------------------

managed::Ref<dfAbstractFont> dfDropdown::get_Font()
{
    // The default is written straight to the field, not through set_Font, so reading the font
    // while drawing neither closes the list nor asks for another redraw. Once stored, it stays
    // even if the manager's default changes later.
    if (!font)
    {
        if (managed::Ref<dfGUIManager> manager = GetManager())
            font = manager->get_DefaultFont();
    }
    return font;
}

void dfDropdown::set_Font(managed::Ref<dfAbstractFont> value)
{
    if (value == font)
        return;
    // An open list was given the old font when it opened. It is closed before the field changes,
    // so close handlers still see the old value.
    ClosePopup(true);
    font = std::move(value);
    Invalidate();
}

void dfDropdown::set_TriggerButton(managed::Ref<dfControl> value)
{
    if (value == triggerButton)
        return;
    // Detaching works on the triggerButton field, so it must come before the new control is
    // stored; otherwise the old trigger would keep its Click handler. A null value leaves the
    // dropdown without a trigger.
    DetachTriggerEvents();
    triggerButton = std::move(value);
    AttachTriggerEvents();
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfDropdown::get_TextFieldPadding()
{
    // Created on first read, so callers get an object and not null. It is the stored object
    // itself, not a copy.
    if (!textFieldPadding)
        textFieldPadding = offsets::Make(0, 0, 0, 0);
    return textFieldPadding;
}

void dfDropdown::set_TextFieldPadding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(std::move(value));
    // The comparison is by identity: a separate object with equal numbers still replaces the old
    // one and causes a redraw.
    if (value.Get() == textFieldPadding.Get())
        return;
    textFieldPadding = std::move(value);
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfDropdown::get_ListPadding()
{
    if (!listPadding)
        listPadding = offsets::Make(0, 0, 0, 0);
    return listPadding;
}

void dfDropdown::set_ListPadding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(std::move(value));
    if (value.Get() == listPadding.Get())
        return;
    listPadding = std::move(value);
    Invalidate();
}

void dfDropdown::set_ListScrollbar(managed::Ref<dfControl> value)
{
    if (value == listScrollbar)
        return;
    listScrollbar = std::move(value);
    Invalidate();
}

void dfDropdown::set_ItemHighlightSprite(managed::Ref<managed::String> value)
{
    if (dfDropdownLocal::SameText(value, itemHighlight))
        return;
    ClosePopup(true);
    itemHighlight = std::move(value);
    Invalidate();
}

void dfDropdown::set_ItemHoverSprite(managed::Ref<managed::String> value)
{
    if (dfDropdownLocal::SameText(value, itemHover))
        return;
    // The list stays open here and keeps the hover sprite it was given; the new one is used from
    // the next opening.
    itemHover = std::move(value);
    Invalidate();
}

void dfDropdown::set_ListBackgroundSprite(managed::Ref<managed::String> value)
{
    if (dfDropdownLocal::SameText(value, listBackground))
        return;
    ClosePopup(true);
    listBackground = std::move(value);
    Invalidate();
}

void dfDropdown::set_Items(managed::Ref<StringArray> value)
{
    // The open list still shows the old array, so it goes first. The selected index is left as it
    // was and may now lie past the end, for example 5 with three new items; get_SelectedValue and
    // RenderText check for that.
    ClosePopup(true);
    items = value ? std::move(value) : StringArray::Create(0);
    Invalidate();
}

void dfDropdown::set_SelectedIndex(int32_t value)
{
    // The lower bound -1 means nothing selected. With 4 items, 9 becomes 3 and -7 becomes -1; with
    // no items both bounds are -1, so every value ends as -1.
    value = std::clamp(value, -1, dfDropdownLocal::CountOf(items) - 1);
    if (value == selectedIndex)
        return;
    // An open list follows first; its notification comes back through OnPopupSelectedIndexChanged.
    if (popup)
        popup->set_SelectedIndex(value);
    selectedIndex = value;
    OnSelectedIndexChanged();
    Invalidate();
}

managed::Ref<managed::String> dfDropdown::get_SelectedValue()
{
    // The index can outlive the items it pointed into, because set_Items does not reset it.
    if (selectedIndex < 0 || selectedIndex >= dfDropdownLocal::CountOf(items))
        return nullptr;
    return (*items)[selectedIndex];
}

void dfDropdown::set_SelectedValue(managed::Ref<managed::String> value)
{
    // Starting from -1 makes a value that is not found clear the selection. The field is written
    // directly, so an open list is not told and keeps its own row.
    selectedIndex = -1;
    const int32_t count = dfDropdownLocal::CountOf(items);
    for (int32_t i = 0; i < count; ++i)
    {
        if (dfDropdownLocal::SameText((*items)[i], value))
        {
            selectedIndex = i;
            break;
        }
    }
    Invalidate();
}

void dfDropdown::set_DisabledTextColor(VelmoEngine::Color32 value)
{
    // There is no check for an equal color, so setting the same color again still closes an open
    // list and redraws.
    ClosePopup(true);
    disabledTextColor = value;
    Invalidate();
}

void dfDropdown::set_TextColor(VelmoEngine::Color32 value)
{
    ClosePopup(true);
    textColor = value;
    Invalidate();
}

void dfDropdown::set_TextScale(float value)
{
    // Scales below 0.1, zero and negatives included, become 0.1, so the text cannot vanish or
    // flip.
    value = std::max(0.1f, value);
    if (VelmoEngine::Mathf::Approximately(textScale, value))
        return;
    ClosePopup(true);
    textScale = value;
    Invalidate();
}

void dfDropdown::set_ListPosition(PopupListPosition value)
{
    if (value == listPosition)
        return;
    ClosePopup(true);
    listPosition = value;
    Invalidate();
}

void dfDropdown::set_MaxListHeight(int32_t value)
{
    // An open list keeps its height; CalculatePopupSize reads the new limit on the next opening.
    maxListHeight = value;
    Invalidate();
}

void dfDropdown::set_ItemHeight(int32_t value)
{
    // A row is at least 1 high, which keeps the height computed from the row count above zero.
    value = std::max(1, value);
    if (value == itemHeight)
        return;
    ClosePopup(true);
    itemHeight = value;
    Invalidate();
}

void dfDropdown::set_ListOffset(VelmoEngine::Vector2 value)
{
    // Moves of length 1 or less are ignored: from (0, 0), a change to (1, 0) is dropped and one to
    // (2, 0) is taken.
    if (VelmoEngine::Vector2::Distance(listOffset, value) <= 1.0f)
        return;
    listOffset = value;
    Invalidate();
}

void dfDropdown::set_Shadow(bool value)
{
    if (value == shadow)
        return;
    shadow = value;
    Invalidate();
}

void dfDropdown::set_ShadowColor(VelmoEngine::Color32 value)
{
    if (value.r == shadowColor.r && value.g == shadowColor.g && value.b == shadowColor.b && value.a == shadowColor.a)
        return;
    shadowColor = value;
    Invalidate();
}

void dfDropdown::set_ShadowOffset(VelmoEngine::Vector2 value)
{
    if (VelmoEngine::Vector2::op_Equality(value, shadowOffset))
        return;
    shadowOffset = value;
    Invalidate();
}

void dfDropdown::AddItem(managed::Ref<managed::String> text)
{
    // Managed arrays have a fixed length, so each append copies the whole array into one a slot
    // longer. When adding many items, building one array for set_Items is cheaper. An open list is
    // not handed the new array.
    const int32_t count = dfDropdownLocal::CountOf(items);
    managed::Ref<StringArray> longer = StringArray::Create(count + 1);
    for (int32_t i = 0; i < count; ++i)
        (*longer)[i] = (*items)[i];
    (*longer)[count] = std::move(text);
    items = std::move(longer);
}

void dfDropdown::OnSelectedIndexChanged()
{
    // The index is already stored when this runs, so receivers can read it back. The message goes
    // out before the event; an override that skips this base version silences both.
    SignalHierarchyMessage(KitTexts::kSelectedIndexMessage, {managed::Value::Int32(selectedIndex)});
    SelectedIndexChanged.Raise(managed::Ref<dfControl>(this), selectedIndex);
}

// ---- The list --------------------------------------------------------------------------------------------------

VelmoEngine::Vector2 dfDropdown::CalculatePopupSize()
{
    const float width = maxListWidth > 0 ? static_cast<float>(maxListWidth) : get_Size().x;
    // With the defaults and no padding, 5 items give 5 * 25 = 125, while 10 items give 250 and are
    // cut to 200.
    const int32_t height = std::min(maxListHeight, dfDropdownLocal::CountOf(items) * itemHeight + offsets::Vertical(get_ListPadding()));
    return VelmoEngine::Vector2(width, static_cast<float>(height));
}

void dfDropdown::OpenPopup()
{
    using namespace ControlMath;
    // A second list would leave the first one without an owner, so an open dropdown ignores the
    // call. That also covers Return or Space pressed while the list is open.
    if (popup || dfDropdownLocal::CountOf(items) == 0)
        return;
    // Without a root there is nowhere to put the list.
    managed::Ref<dfGUIManager> manager = GetManager();
    if (!manager)
        return;
    const VelmoEngine::Vector2 size = CalculatePopupSize();

    managed::Ref<dfListbox> list = manager->AddControl<dfListbox>();
    if (!list)
        return;
    // Stored before the list is set up, because CalculatePopupPosition and SubscribePopup both
    // work on this field.
    popup = list;
    managed::Ref<VelmoEngine::GameObject> listObject = list->get_gameObject();
    listObject->set_name(get_gameObject()->get_name() + KitTexts::kDropdownListSuffix);
    listObject->set_hideFlags(VelmoEngine::HideFlags::DontSave);

    list->set_Atlas(get_Atlas());
    list->set_Anchor(static_cast<dfAnchorStyle>(static_cast<int32_t>(dfAnchorStyle::Top) |
                                                static_cast<int32_t>(dfAnchorStyle::Left)));
    list->set_Color(get_Color());
    list->set_Font(get_Font());
    // With the pivot at the top left, the position set below is the list's upper left corner,
    // which is what CalculatePopupPosition returns.
    list->set_Pivot(dfPivotPoint::TopLeft);
    list->set_Size(size);
    list->set_ItemHeight(itemHeight);
    list->set_ItemHighlightSprite(itemHighlight);
    list->set_ItemHoverSprite(itemHover);
    list->set_ItemPadding(get_TextFieldPadding());
    list->set_ItemTextColor(textColor);
    list->set_ItemTextScale(textScale);
    // The list gets the same items in the same order, so its row numbers can be used as item
    // indexes without conversion.
    list->set_Items(items);
    list->set_ListPadding(get_ListPadding());
    list->set_BackgroundSprite(listBackground);
    list->set_Shadow(shadow);
    list->set_ShadowColor(shadowColor);
    list->set_ShadowOffset(shadowOffset);
    list->BringToFront();

    // Inside a modal dialog the list takes the input.
    if (dfGUIManager::GetModalControl())
        dfGUIManager::PushModal(managed::Ref<dfControl>(list));

    // A list at the height limit may hide rows, so it gets a bar. At the defaults this begins with
    // eight rows, as 8 * 25 = 200.
    if (list->get_Size().y >= static_cast<float>(maxListHeight) && listScrollbar)
    {
        // The scroll bar control serves as a template: every opening clones its game object, and
        // the original stays untouched.
        managed::Ref<VelmoEngine::GameObject> clone =
            managed::As<VelmoEngine::GameObject>(VelmoEngine::Object::Instantiate(listScrollbar->get_gameObject()));
        managed::Ref<dfScrollbar> bar = clone ? clone->GetComponent<dfScrollbar>() : nullptr;
        if (bar)
        {
            const float u = PixelsToUnits();
            managed::Ref<VelmoEngine::Transform> listTransform = list->get_transform();
            managed::Ref<VelmoEngine::Transform> barTransform = bar->get_transform();
            barTransform->set_parent(listTransform);
            // The list's own right direction is used so the bar lands correctly on a rotated list.
            // For a list 200 wide and a bar 16 wide, the bar is placed 184 pixels from the list's
            // position, converted to world units by u.
            const VelmoEngine::Vector3 right = listTransform->TransformDirection(VelmoEngine::Vector3(1.0f, 0.0f, 0.0f));
            barTransform->set_position(listTransform->get_position() +
                                       right * ((list->get_Width() - bar->get_Width()) * u));
            bar->set_Anchor(static_cast<dfAnchorStyle>(static_cast<int32_t>(dfAnchorStyle::Top) |
                                                       static_cast<int32_t>(dfAnchorStyle::Bottom)));
            bar->set_Height(list->get_Height());
            list->AddControl(managed::Ref<dfControl>(bar));
            // The rows give up the bar's width, 200 - 16 = 184, so they do not run beneath it.
            // This must follow the placement above, which needs the full width.
            list->set_Width(list->get_Width() - bar->get_Width());
            list->set_Scrollbar(bar);
            // The handler copies the list's height to the bar whenever the list is resized later.
            dfScrollbar* held = bar.Get();
            list->SizeChanged.Add(managed::Func<void(managed::Ref<dfControl>, VelmoEngine::Vector2)>::FromCallable(
                [held](managed::Ref<dfControl>, VelmoEngine::Vector2 listSize) { held->set_Height(listSize.y); }, managed::Ref<managed::Object>(bar)));
        }
        else if (clone)
        {
            // A template without a scroll bar gives the list none.
            VelmoEngine::Object::Destroy(clone);
        }
    }

    // The bar is already a child of the list, so it follows this move and rotation.
    list->get_transform()->set_position(CalculatePopupPosition());
    list->get_transform()->set_rotation(get_transform()->get_rotation());

    // Subscribing waits until the setup is done, so index changes the list raises while receiving
    // its items do not reach the dropdown.
    SubscribePopup(true);

    // With nothing selected the list starts on row 0. The handlers are attached by now, so if the
    // list reports that as a change, the dropdown selects the first item too.
    list->set_SelectedIndex(std::max(0, selectedIndex));
    list->EnsureVisible(list->get_SelectedIndex());
    list->Focus();

    // The handler type is shared with DropdownClose and needs a flag, but its value is not read
    // after opening.
    bool flag = false;
    DropdownOpen.Raise(managed::Ref<dfDropdown>(this), list, flag);
    SignalMessage(KitTexts::kOnDropdownOpen, {managed::Value::FromObject(managed::Ref<dfControl>(this)),
                                              managed::Value::FromObject(list)});
}

VelmoEngine::Vector3 dfDropdown::CalculatePopupPosition()
{
    using namespace ControlMath;
    const float u = PixelsToUnits();
    const VelmoEngine::Vector2 size = get_Size();
    // The transform sits at the pivot, so the pivot's offset is added to reach the upper left
    // corner, from which both placements are measured.
    const VelmoEngine::Vector3 corner =
        get_transform()->get_position() + dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size) * u;
    const VelmoEngine::Vector3 down = GetScaledDirection(VelmoEngine::Vector3(0.0f, -1.0f, 0.0f));
    const VelmoEngine::Vector3 offset = TransformOffset(VelmoEngine::Vector3(listOffset.x, listOffset.y, 0.0f));
    // The height comes from the open list, so the result for Above is right only once popup is set
    // and sized. For a dropdown 30 high and a list 125 high, below starts 30 under the corner and
    // above starts 125 over it.
    const float listHeight = popup ? popup->get_Size().y : 0.0f;
    const VelmoEngine::Vector3 below = corner + offset + down * (size.y * u);
    const VelmoEngine::Vector3 above = corner + offset - down * (listHeight * u);
    switch (listPosition)
    {
    case PopupListPosition::Below: return below;
    case PopupListPosition::Above: return above;
    default: break;
    }
    // Automatic: above when the list placed below would reach under the bottom of the screen.
    managed::Ref<VelmoEngine::Camera> camera = GetCamera();
    if (!camera)
        return below;
    // Screen y is 0 at the bottom edge and grows upward, so a lower edge at -20 flips the list
    // above and one at 0 leaves it below. The room above is not tested.
    const VelmoEngine::Vector3 lowerEdge = below + down * (listHeight * u);
    return camera->WorldToScreenPoint(lowerEdge).y < 0.0f ? above : below;
}

void dfDropdown::SubscribePopup(bool subscribe)
{
    if (!popup)
        return;
    // Handlers are bound afresh on each call, so removal relies on two handlers with the same
    // target and method comparing equal. Both branches must list the same four events.
    managed::Ref<dfDropdown> self(this);
    managed::Ref<dfDropdownLocal::IndexHandler> selected = dfDropdownLocal::IndexHandler::Bind<&dfDropdown::OnPopupSelectedIndexChanged>(self);
    managed::Ref<dfDropdownLocal::FocusHandler> leave = dfDropdownLocal::FocusHandler::Bind<&dfDropdown::OnPopupLeaveFocus>(self);
    managed::Ref<dfDropdownLocal::IndexHandler> clicked = dfDropdownLocal::IndexHandler::Bind<&dfDropdown::OnPopupItemClicked>(self);
    managed::Ref<dfDropdownLocal::KeyHandler> key = dfDropdownLocal::KeyHandler::Bind<&dfDropdown::OnPopupKeyDown>(self);
    if (subscribe)
    {
        popup->SelectedIndexChanged.Add(selected);
        popup->LeaveFocus.Add(leave);
        popup->ItemClicked.Add(clicked);
        popup->KeyDown.Add(key);
    }
    else
    {
        popup->SelectedIndexChanged.Remove(selected);
        popup->LeaveFocus.Remove(leave);
        popup->ItemClicked.Remove(clicked);
        popup->KeyDown.Remove(key);
    }
}

void dfDropdown::ClosePopup(bool allowOverride)
{
    if (!popup)
        return;
    // This local reference keeps the list at hand after popup is cleared.
    managed::Ref<dfListbox> list = popup;
    // Only a list that is itself the current modal control is popped, so a dialog beneath it keeps
    // its place on the stack.
    if (dfGUIManager::GetModalControl().Get() == list.Get())
        dfGUIManager::PopModal();
    // Must run while popup is still set. Once unsubscribed, the list losing focus or being
    // destroyed cannot call back into this method.
    SubscribePopup(false);
    if (!allowOverride)
    {
        popup = nullptr;
        VelmoEngine::Object::Destroy(list->get_gameObject());
        return;
    }
    bool handled = false;
    // While the handlers run, popup still refers to the list. A handler that sets the flag becomes
    // responsible for destroying it, and the close message is not sent.
    DropdownClose.Raise(managed::Ref<dfDropdown>(this), list, handled);
    // A handler that set the flag has taken the list over; the dropdown forgets it either way.
    popup = nullptr;
    if (!handled)
    {
        SignalMessage(KitTexts::kOnDropdownClose, {managed::Value::FromObject(managed::Ref<dfControl>(this)),
                                                   managed::Value::FromObject(list)});
        VelmoEngine::Object::Destroy(list->get_gameObject());
    }
}

void dfDropdown::OnPopupSelectedIndexChanged(managed::Ref<dfControl>, int32_t index)
{
    // The index is handed back to the list inside set_SelectedIndex before it is stored here, and
    // listeners are told from there.
    set_SelectedIndex(index);
    Invalidate();
}

void dfDropdown::OnPopupItemClicked(managed::Ref<dfControl>, int32_t)
{
    // The focus leaving the list closes it.
    Focus();
}

void dfDropdown::OnPopupLeaveFocus(managed::Ref<dfControl>, managed::Ref<dfFocusEventArgs>)
{
    // Focus that moves to a control inside the list, such as its scroll bar, does not count as
    // leaving.
    if (popup && !popup->get_ContainsFocus())
        ClosePopup(true);
}

void dfDropdown::OnPopupKeyDown(managed::Ref<dfControl>, managed::Ref<dfKeyEventArgs> args)
{
    if (args && (args->KeyCode == dfDropdownLocal::kEscapeKey || args->KeyCode == dfDropdownLocal::kReturnKey))
    {
        // The list is closed before focus returns, so the focus change finds its handler already
        // removed. Escape does not undo anything: the selection has followed the list's row all
        // along.
        ClosePopup(true);
        Focus();
    }
}

// ---- Input -----------------------------------------------------------------------------------------------------

void dfDropdown::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    // Checking the source keeps presses that come up from child controls from toggling the list.
    if (openOnMouseDown && args && !args->Used && args->Buttons == dfMouseButtons::Left &&
        args->Source.Get() == this)
    {
        // Used: the base only focuses and passes the notification on.
        args->Use();
        dfInteractiveBase::OnMouseDown(std::move(args));
        if (!popup)
            OpenPopup();
        else
            ClosePopup(true);
        return;
    }
    dfInteractiveBase::OnMouseDown(std::move(args));
}

void dfDropdown::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    if (args)
    {
        const int32_t count = dfDropdownLocal::CountOf(items);
        switch (args->KeyCode)
        {
        // With nothing selected, up gives max(0, -2) = 0 and so picks the first item. On an empty
        // dropdown set_SelectedIndex turns each of these targets into -1.
        case dfDropdownLocal::kUpArrow: set_SelectedIndex(std::max(0, selectedIndex - 1)); break;
        case dfDropdownLocal::kDownArrow: set_SelectedIndex(std::min(count - 1, selectedIndex + 1)); break;
        case dfDropdownLocal::kHomeKey: set_SelectedIndex(0); break;
        case dfDropdownLocal::kEndKey: set_SelectedIndex(count - 1); break;
        case dfDropdownLocal::kReturnKey:
        case dfDropdownLocal::kSpaceKey:
            if (openOnEnterOrSpace && get_IsInteractive())
                OpenPopup();
            break;
        default: break;
        }
    }
    // The key event is not marked as used here, so the base class handles arrows and Return as
    // well.
    dfInteractiveBase::OnKeyDown(std::move(args));
}

void dfDropdown::OnMouseWheel(managed::Ref<dfMouseEventArgs> args)
{
    // From index 3 a delta of 1 selects 2 and a delta of -1 selects 4. The lower end is held here,
    // the upper end by the clamp in set_SelectedIndex.
    if (args)
    {
        // A positive delta moves up; halves round to even.
        set_SelectedIndex(std::max(0, selectedIndex - VelmoEngine::Mathf::RoundToInt(args->WheelDelta)));
        args->Use();
    }
    dfInteractiveBase::OnMouseWheel(std::move(args));
}

void dfDropdown::TriggerClick(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    // Clicks that come from a child of the trigger, or that were already used, do not toggle the
    // list.
    if (!args || args->Used || args->Source.Get() != triggerButton.Get())
        return;
    args->Use();
    if (!popup)
        OpenPopup();
    else
        ClosePopup(true);
}

void dfDropdown::AttachTriggerEvents()
{
    // The flag makes repeated calls cheap and prevents a second subscription, which would make one
    // click open and close the list at once.
    if (!triggerButton || triggerAttached)
        return;
    triggerButton->Click.Add(dfDropdownLocal::ClickHandler::Bind<&dfDropdown::TriggerClick>(managed::Ref<dfDropdown>(this)));
    triggerAttached = true;
}

void dfDropdown::DetachTriggerEvents()
{
    if (!triggerButton || !triggerAttached)
        return;
    triggerButton->Click.Remove(dfDropdownLocal::ClickHandler::Bind<&dfDropdown::TriggerClick>(managed::Ref<dfDropdown>(this)));
    triggerAttached = false;
}

// ---- Per frame and life cycle ----------------------------------------------------------------------------------

void dfDropdown::Update()
{
    dfInteractiveBase::Update();
    CheckForPopupClose();
}

void dfDropdown::CheckForPopupClose()
{
    // Looks only at the frame in which the button goes down, and only while a list is open.
    if (!popup || !VelmoEngine::Input::GetMouseButtonDown(0))
        return;
    managed::Ref<VelmoEngine::Camera> camera = GetCamera();
    if (!camera)
        return;
    const VelmoEngine::Ray ray = camera->ScreenPointToRay(VelmoEngine::Input::get_mousePosition());
    const float distance = camera->get_farClipPlane();
    // A press on the dropdown or its trigger must not close the list here: their own handlers
    // toggle it, and would find it closed and open it again. A press on the list or its bar is
    // normal use.
    if (dfDropdownLocal::HitsCollider(triggerButton, ray, distance) || dfDropdownLocal::HitsCollider(managed::Ref<dfControl>(popup), ray, distance) ||
        dfDropdownLocal::HitsCollider(managed::Ref<dfControl>(popup->get_Scrollbar()), ray, distance) ||
        dfDropdownLocal::HitsCollider(managed::Ref<dfControl>(this), ray, distance))
        return;
    ClosePopup(true);
}

void dfDropdown::LateUpdate()
{
    dfInteractiveBase::LateUpdate();
    if (!IsPlaying())
        return;
    // A trigger loaded into the serialized field never passed through set_TriggerButton, so it is
    // attached here. After that the flag turns the call into a no-op.
    AttachTriggerEvents();
    // Catches a loss of focus that did not arrive through the LeaveFocus event.
    if (popup && !popup->get_ContainsFocus())
        ClosePopup(true);
}

void dfDropdown::OnEnable()
{
    dfInteractiveBase::OnEnable();
    if (!IsPlaying())
        return;
    // A font that is set but no longer valid is replaced as well, which get_Font does not do since
    // it tests only for null.
    if (!font || !font->get_IsValid())
    {
        // Without a root there is no default to take.
        if (managed::Ref<dfGUIManager> manager = GetManager())
            set_Font(manager->get_DefaultFont());
    }
}

void dfDropdown::OnDisable()
{
    dfInteractiveBase::OnDisable();
    // Closing without override leaves no chance for a handler to keep a list whose dropdown is
    // going away.
    ClosePopup(false);
}

void dfDropdown::OnDestroy()
{
    dfInteractiveBase::OnDestroy();
    ClosePopup(false);
    // Without this the trigger would go on calling a destroyed dropdown.
    DetachTriggerEvents();
}

void dfDropdown::OnLocalize()
{
    dfInteractiveBase::OnLocalize();
    bool changed = false;
    const int32_t count = dfDropdownLocal::CountOf(items);
    // Entries are replaced inside the stored array, so a caller that still holds the array given
    // to set_Items sees the translated texts too.
    for (int32_t i = 0; i < count; ++i)
    {
        managed::Ref<managed::String> localized = GetLocalizedValue((*items)[i]);
        if (!dfDropdownLocal::SameText(localized, (*items)[i]))
        {
            (*items)[i] = std::move(localized);
            changed = true;
        }
    }
    if (changed)
        Invalidate();
}

// ---- Rendering -------------------------------------------------------------------------------------------------

managed::Ref<dfDropdown::RenderDataList> dfDropdown::RenderBuffers()
{
    managed::Ref<dfAtlas> currentAtlas = get_Atlas();
    // Without an atlas, a font or visibility there is nothing to draw, and null says so. get_Font
    // may fetch the manager's default at this point.
    if (!currentAtlas || !get_Font() || !GetIsVisibleRaw())
        return nullptr;
    // Both buffers are obtained together, and a leftover text buffer is released first. New
    // buffers are empty, so a full rebuild is forced.
    if (!renderData)
    {
        renderData = dfRenderData::Obtain();
        if (textBuffer)
            textBuffer->Release();
        textBuffer = dfRenderData::Obtain();
        isControlInvalidated = true;
    }
    const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
    if (!isControlInvalidated)
    {
        // Nothing but the transform can have changed, so the existing geometry is kept and only
        // its matrix is updated.
        MoveRenderBuffers(*buffers, matrix);
        return buffers;
    }
    ResetRenderBuffers(*buffers, {renderData, textBuffer}, currentAtlas->get_Material(), matrix);
    RenderBackground();
    RenderText(textBuffer);
    isControlInvalidated = false;
    // The collider is refreshed with each rebuild, because the press tests in CheckForPopupClose
    // cast rays against it.
    UpdateCollider();
    return buffers;
}

void dfDropdown::RenderText(const managed::Ref<dfRenderData>& buffer)
{
    using namespace ControlMath;
    if (selectedIndex < 0 || selectedIndex >= dfDropdownLocal::CountOf(items))
        return;
    managed::Ref<dfAbstractFont> currentFont = get_Font();
    if (!currentFont)
        return;
    managed::Ref<managed::String> text = (*items)[selectedIndex];
    const float u = PixelsToUnits();
    const managed::Ref<VelmoEngine::RectOffset>& pad = get_TextFieldPadding();
    const VelmoEngine::Vector2 size = get_Size();
    // Padding shrinks the text area on both sides: 200 wide with 5 left and 5 right leaves 190.
    const VelmoEngine::Vector2 maxSize(size.x - static_cast<float>(offsets::Horizontal(pad)),
                          size.y - static_cast<float>(offsets::Vertical(pad)));
    const VelmoEngine::Vector3 corner = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size);
    // Y grows upward, so the top padding is subtracted while the left padding is added. The sum is
    // in pixels until u scales it.
    const VelmoEngine::Vector3 origin = VelmoEngine::Vector3(corner.x + static_cast<float>(offsets::Left(pad)),
                                   corner.y - static_cast<float>(offsets::Top(pad)), 0.0f) *
                           u;
    const VelmoEngine::Color32 color = get_IsEnabled() ? textColor : disabledTextColor;

    dfRendererScope renderer(currentFont->ObtainRenderer());
    if (!renderer.Get())
        return;
    renderer->set_WordWrap(false);
    renderer->set_MaxSize(maxSize);
    renderer->set_PixelRatio(u);
    renderer->set_TextScale(textScale);
    renderer->set_VectorOffset(origin);
    renderer->set_MultiLine(false);
    renderer->set_TextAlign(dfTextAlignment::Left);
    renderer->set_ProcessMarkup(true);
    renderer->set_DefaultColor(color);
    renderer->set_OverrideMarkupColors(false);
    renderer->set_Opacity(CalculateOpacity());
    renderer->set_Shadow(shadow);
    renderer->set_ShadowColor(shadowColor);
    renderer->set_ShadowOffset(shadowOffset);
    // Only the dynamic font renderer takes a sprite atlas and buffer; its sprites go into the same
    // buffer as the text.
    if (managed::Ref<dfDynamicFontRenderer> dynamic = managed::As<dfDynamicFontRenderer>(renderer.Get()))
    {
        dynamic->set_SpriteAtlas(get_Atlas());
        dynamic->set_SpriteBuffer(buffer);
    }
    renderer->Render(text, buffer);
}

// ---- Declaration -----------------------------------------------------------------------------------------------

void dfDropdown::DeclareNestedTypes(managed::Image& image)
{
    using P = PopupListPosition;
    // These names and values repeat the enum in the header, so a new position has to be added in
    // both places.
    managed::ClassBuilder<P>(image, "", "dfDropdown+PopupListPosition")
        .EnumValue("Below", P::Below)
        .EnumValue("Above", P::Above)
        .EnumValue("Automatic", P::Automatic);
    managed::ClassBuilder<dfDropdownPopupEventHandler>(image, "", "dfDropdownPopupEventHandler", managed::kClassSealed)
        .Parent<managed::MulticastDelegate>();
}

} // namespace GuiKit
