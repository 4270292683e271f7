/*
 * Holds the settings and runtime state of a control that refers to at most one open list box at a
 * time. The setters add clamping, closing of the list and redraw requests on top of plain fields,
 * so code that writes a field directly skips all of that. Settings are serialized; the list, the
 * text buffer, the buffer list, the events and the trigger flag exist only at run time. The
 * registration macros name members one by one, so adding or renaming a member means updating those
 * lists as well.
 */
#pragma once
// A combo box: shows its selected item over its state background and opens a list box of all items, created on
// demand under the UI root, below or above it. Choosing a row selects it; Escape, Return, a click elsewhere or the
// focus moving away closes the list. Arrow, Home and End keys and the wheel change the selection with the list
// closed; a separate trigger control may toggle the list too.

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfInteractiveBase.h"
#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace GuiKit {

// Declared early because the handler type below names the class in its signature.
class dfDropdown;

// Open and close handlers: (dropdown, list, a flag a close handler sets to take the list over).
using dfDropdownPopupEventHandler =
    managed::Func<void(managed::Ref<dfDropdown>, managed::Ref<dfListbox>, bool&)>;

// It implements the multi-buffer interface because RenderBuffers returns two buffers, one for the
// control and one for its text.
class dfDropdown : public dfInteractiveBase, public IDFMultiBufferControl
{
    // The field lists decide what is saved. As triggerAttached is not serialized, a loaded
    // dropdown starts unattached and LateUpdate subscribes to its trigger.
    VELMO_SCRIPT("", dfDropdown, dfInteractiveBase)
    VELMO_INTERFACES(IDFMultiBufferControl)
    VELMO_FIELDS(managed::kFieldSerializeField, font, triggerButton, textFieldPadding, listPadding, listScrollbar,
        itemHighlight, itemHover, listBackground, items)
    VELMO_FIELDS(managed::kFieldNotSerialized, popup, textBuffer, buffers, DropdownOpen, DropdownClose,
        SelectedIndexChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, selectedIndex, disabledTextColor, textColor, textScale, listPosition,
        maxListWidth, maxListHeight, itemHeight, listOffset, shadow, shadowColor, shadowOffset, openOnMouseDown,
        openOnEnterOrSpace)
    VELMO_FIELDS(managed::kFieldNotSerialized, triggerAttached)
    VELMO_PROPERTIES(Font, TriggerButton, TextFieldPadding, ListPadding, ListScrollbar, ItemHighlightSprite,
        ItemHoverSprite, ListBackgroundSprite, Items, SelectedIndex, SelectedValue, DisabledTextColor, TextColor,
        TextScale, ListPosition, MaxListWidth, MaxListHeight, ItemHeight, ListOffset, Shadow, ShadowColor,
        ShadowOffset, OpenOnMouseDown, OpenOnEnterOrSpace)
    VELMO_EVENTS(DropdownOpen, DropdownClose, SelectedIndexChanged)
    VELMO_METHODS(AddItem, OpenPopup, ClosePopup, RenderBuffers, TriggerClick, AttachTriggerEvents,
        DetachTriggerEvents)

    // Managed "dfDropdown+PopupListPosition".
    enum class PopupListPosition : int32_t
    {
        // The list's top edge meets the dropdown's bottom edge, before ListOffset is added.
        Below = 0,
        // The list's bottom edge meets the dropdown's top edge, which needs the list's real
        // height.
        Above = 1,
        // Below, unless the list would then pass the bottom of the screen; without a camera it
        // stays below.
        Automatic = 2,
    };
    // Declares the nested position type and the popup handler type (before the class).
    static void DeclareNestedTypes(managed::Image& image);

    using IndexChangedHandler = managed::Func<void(managed::Ref<dfControl>, int32_t)>;
    using RenderDataList = dfList<managed::Ref<dfRenderData>>;
    using StringArray = managed::StringArray;

    dfDropdown();

    // ---- Properties ----------------------------------------------------------------------------------------
    managed::Ref<dfAbstractFont> get_Font();
    // Closes an open list when the font really changes.
    void set_Font(managed::Ref<dfAbstractFont> value);
    managed::Ref<dfControl> get_TriggerButton() { return triggerButton; }
    void set_TriggerButton(managed::Ref<dfControl> value);
    // Also given to the list as the padding of its rows, so closed and open text line up.
    managed::Ref<VelmoEngine::RectOffset> get_TextFieldPadding();
    void set_TextFieldPadding(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<VelmoEngine::RectOffset> get_ListPadding();
    void set_ListPadding(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<dfControl> get_ListScrollbar() { return listScrollbar; }
    // Takes a template that is cloned on each opening; it must carry a dfScrollbar, or the list
    // gets no bar.
    void set_ListScrollbar(managed::Ref<dfControl> value);
    managed::Ref<managed::String> get_ItemHighlightSprite() { return itemHighlight; }
    void set_ItemHighlightSprite(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_ItemHoverSprite() { return itemHover; }
    void set_ItemHoverSprite(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_ListBackgroundSprite() { return listBackground; }
    void set_ListBackgroundSprite(managed::Ref<managed::String> value);
    managed::Ref<StringArray> get_Items() { return items; }
    // Null is stored as an empty array. The selection index is kept, so callers that change the
    // items should set it again.
    void set_Items(managed::Ref<StringArray> value);
    int32_t get_SelectedIndex() const { return selectedIndex; }
    // Clamps to -1 through the last item, and notifies only when the clamped value differs from
    // the current one.
    void set_SelectedIndex(int32_t value);
    // Null with nothing selected.
    managed::Ref<managed::String> get_SelectedValue();
    // Selects the first equal item (none when absent) without notifying.
    void set_SelectedValue(managed::Ref<managed::String> value);
    VelmoEngine::Color32 get_DisabledTextColor() const { return disabledTextColor; }
    void set_DisabledTextColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_TextColor() const { return textColor; }
    void set_TextColor(VelmoEngine::Color32 value);
    float get_TextScale() const { return textScale; }
    void set_TextScale(float value);
    PopupListPosition get_ListPosition() const { return listPosition; }
    void set_ListPosition(PopupListPosition value);
    int32_t get_MaxListWidth() const { return maxListWidth; }
    // Neither redraws nor closes the list, since the width is read only when a list opens.
    void set_MaxListWidth(int32_t value) { maxListWidth = value; }
    int32_t get_MaxListHeight() const { return maxListHeight; }
    void set_MaxListHeight(int32_t value);
    int32_t get_ItemHeight() const { return itemHeight; }
    void set_ItemHeight(int32_t value);
    VelmoEngine::Vector2 get_ListOffset() const { return listOffset; }
    void set_ListOffset(VelmoEngine::Vector2 value);
    bool get_Shadow() const { return shadow; }
    void set_Shadow(bool value);
    VelmoEngine::Color32 get_ShadowColor() const { return shadowColor; }
    void set_ShadowColor(VelmoEngine::Color32 value);
    VelmoEngine::Vector2 get_ShadowOffset() const { return shadowOffset; }
    void set_ShadowOffset(VelmoEngine::Vector2 value);
    bool get_OpenOnMouseDown() const { return openOnMouseDown; }
    // Affects presses on the dropdown itself; a trigger control toggles the list whatever this
    // says.
    void set_OpenOnMouseDown(bool value) { openOnMouseDown = value; }
    bool get_OpenOnEnterOrSpace() const { return openOnEnterOrSpace; }
    void set_OpenOnEnterOrSpace(bool value) { openOnEnterOrSpace = value; }
    // The open list, null while closed.
    managed::Ref<dfListbox> get_Popup() { return popup; }

    // Handlers run once the list is filled, placed and focused, so they can adjust the finished
    // list.
    void add_DropdownOpen(managed::Ref<dfDropdownPopupEventHandler> handler) { DropdownOpen.Add(handler); }
    void remove_DropdownOpen(managed::Ref<dfDropdownPopupEventHandler> handler) { DropdownOpen.Remove(handler); }
    // Raised only by closings that allow an override, so not when the dropdown is disabled or
    // destroyed.
    void add_DropdownClose(managed::Ref<dfDropdownPopupEventHandler> handler) { DropdownClose.Add(handler); }
    void remove_DropdownClose(managed::Ref<dfDropdownPopupEventHandler> handler) { DropdownClose.Remove(handler); }
    void add_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler) { SelectedIndexChanged.Add(handler); }
    void remove_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler)
    {
        SelectedIndexChanged.Remove(handler);
    }

    // Appends an item without closing the list or redrawing.
    void AddItem(managed::Ref<managed::String> text);
    // Does nothing when a list is already open, there are no items, or no UI manager is found.
    void OpenPopup();
    // With allowOverride the close handlers may take the list over; without, the list goes silently.
    void ClosePopup(bool allowOverride);

    // ---- Overrides, in slot order --------------------------------------------------------------------------
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnDisable() override;
    void OnEnable() override;
    void OnLocalize() override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseWheel(managed::Ref<dfMouseEventArgs> args) override;

    // ---- New virtual operations ----------------------------------------------------------------------------
    managed::Ref<RenderDataList> RenderBuffers() override;
    // Runs after the new index is stored. Overrides should call this version, which sends the
    // message and raises the event.
    virtual void OnSelectedIndexChanged();

    // ---- Steps ---------------------------------------------------------------------------------------------
    VelmoEngine::Vector2 CalculatePopupSize();
    // The open list's world position for ListPosition.
    VelmoEngine::Vector3 CalculatePopupPosition();
    // Subscribed to the trigger's Click.
    void TriggerClick(managed::Ref<dfControl> control, managed::Ref<dfMouseEventArgs> args);
    // May be called repeatedly; a missing or already attached trigger makes it return at once.
    void AttachTriggerEvents();
    void DetachTriggerEvents();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<dfAbstractFont> font;
    managed::Ref<dfControl> triggerButton;
    managed::Ref<VelmoEngine::RectOffset> textFieldPadding;
    // Its vertical part is added to the height of the rows when the list is sized.
    managed::Ref<VelmoEngine::RectOffset> listPadding;
    managed::Ref<dfControl> listScrollbar;
    managed::Ref<managed::String> itemHighlight;
    managed::Ref<managed::String> itemHover;
    managed::Ref<managed::String> listBackground;
    // May be replaced by a longer array in AddItem, so a reference taken earlier can fall out of
    // date.
    managed::Ref<StringArray> items;
    // Set from OpenPopup until ClosePopup and tested throughout as the sign that the list is open.
    managed::Ref<dfListbox> popup;
    // Second buffer next to the inherited renderData; the two are obtained together.
    managed::Ref<dfRenderData> textBuffer;
    // The list returned by RenderBuffers, with renderData first and textBuffer second.
    managed::Ref<RenderDataList> buffers;
    managed::EventField<void(managed::Ref<dfDropdown>, managed::Ref<dfListbox>, bool&)> DropdownOpen;
    managed::EventField<void(managed::Ref<dfDropdown>, managed::Ref<dfListbox>, bool&)> DropdownClose;
    managed::EventField<void(managed::Ref<dfControl>, int32_t)> SelectedIndexChanged;
    // -1 means no selection. It can exceed the last item after set_Items, so check it before
    // indexing.
    int32_t selectedIndex = -1;
    // Used for the closed control's text while it is disabled; list rows get textColor.
    VelmoEngine::Color32 disabledTextColor{127, 127, 127, 255};
    VelmoEngine::Color32 textColor{255, 255, 255, 255};
    float textScale = 1.0f;
    PopupListPosition listPosition = PopupListPosition::Below;
    // Zero or less means the list is as wide as the dropdown.
    int32_t maxListWidth = 0;
    // Upper limit for the list's height, and also the height from which a scroll bar is added.
    int32_t maxListHeight = 200;
    int32_t itemHeight = 25;
    VelmoEngine::Vector2 listOffset;
    bool shadow = false;
    VelmoEngine::Color32 shadowColor{0, 0, 0, 255};
    VelmoEngine::Vector2 shadowOffset{1.0f, -1.0f};
    bool openOnMouseDown = true;
    bool openOnEnterOrSpace = true;
    // True while TriggerClick is subscribed to the current trigger; it guards against double
    // subscription and needless removal.
    bool triggerAttached = false;

private:
    // Called from Update to close the list when a press lands outside the dropdown, its trigger,
    // the list and the list's bar.
    void CheckForPopupClose();
    // Draws one line without wrapping, and nothing when the selection is out of range.
    void RenderText(const managed::Ref<dfRenderData>& buffer);
    void OnPopupSelectedIndexChanged(managed::Ref<dfControl> list, int32_t index);
    void OnPopupItemClicked(managed::Ref<dfControl> list, int32_t index);
    void OnPopupLeaveFocus(managed::Ref<dfControl> list, managed::Ref<dfFocusEventArgs> args);
    void OnPopupKeyDown(managed::Ref<dfControl> list, managed::Ref<dfKeyEventArgs> args);
    // Adds or removes the four handlers above on the current list, so popup must be set when it is
    // called.
    void SubscribePopup(bool subscribe);
};

} // namespace GuiKit
