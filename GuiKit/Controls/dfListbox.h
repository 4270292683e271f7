/*
 * Declares a list control whose settings sit in serialized fields behind get_ and set_ pairs,
 * while hover, touch and scroll bar bookkeeping stays out of the saved data. Input arrives through
 * the key and mouse overrides, and the drawing leaves through RenderBuffers as a list of render
 * data. Row choice and row clicks are reported by two events that carry an int32_t. The private
 * methods fall into three groups: heights and scroll limits, the link to the scroll bar, and the
 * drawing passes.
 */
#pragma once
// A scrolling list of text rows with one selection: the state background of the interactive base, a hover sprite
// behind the row under the pointer, a highlight behind the selected row and the row texts, clipped to the list
// area. Scrolls by wheel, by touch drag and through a linked scroll bar; the keys move the selection.

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfInteractiveBase.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfFontRendererBase.h"

#include "Platform/Managed/Array.h"

namespace GuiKit {

class dfListbox : public dfInteractiveBase, public IDFMultiBufferControl
{
    // The macro lists name members declared further down, so renaming or removing a field,
    // property, event or method means changing its entry here too. The VELMO_FIELDS lists follow
    // the order of the field declarations and switch between serialized and not serialized as that
    // order requires. The two handler references at the end of the class are in none of them.
    VELMO_SCRIPT("", dfListbox, dfInteractiveBase)
    VELMO_INTERFACES(IDFMultiBufferControl)
    VELMO_FIELDS(managed::kFieldSerializeField, font, listPadding, itemPadding, items, itemHighlight, itemHover,
        scrollbar)
    VELMO_FIELDS(managed::kFieldNotSerialized, textRenderData, buffers, SelectedIndexChanged, ItemClicked)
    VELMO_FIELDS(managed::kFieldSerializeField, selectedIndex, itemTextColor, itemTextScale, itemHeight, animateHover,
        shadow, textScaleMode, shadowColor, shadowOffset, itemAlignment)
    VELMO_FIELDS(managed::kFieldNotSerialized, eventsAttached)
    VELMO_FIELDS(managed::kFieldSerializeField, scrollPosition)
    VELMO_FIELDS(managed::kFieldNotSerialized, hoverIndex, hoverTweenLocation, touchStartPosition, startSize)
    VELMO_PROPERTIES(Font, ListPadding, ItemPadding, Items, ItemHighlightSprite, ItemHoverSprite, Scrollbar,
        SelectedIndex)
    VELMO_GETTERS(SelectedItem)
    VELMO_PROPERTIES(SelectedValue, ItemTextColor, ItemTextScale, ItemHeight, AnimateHover, Shadow, TextScaleMode,
        ShadowColor, ShadowOffset, ItemAlignment, ScrollPosition)
    VELMO_EVENTS(SelectedIndexChanged, ItemClicked)
    VELMO_METHODS(AddItem, EnsureVisible, RenderBuffers)

    using StringArray = managed::Array<managed::Ref<managed::String>>;
    using IndexChangedHandler = dfPropertyChangedEventHandler<int32_t>;

    dfListbox();

    managed::Ref<dfAbstractFont> get_Font();
    void set_Font(managed::Ref<dfAbstractFont> value);
    managed::Ref<VelmoEngine::RectOffset> get_ListPadding();
    void set_ListPadding(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<VelmoEngine::RectOffset> get_ItemPadding();
    void set_ItemPadding(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<StringArray> get_Items();
    void set_Items(managed::Ref<StringArray> value);
    managed::Ref<managed::String> get_ItemHighlightSprite() { return itemHighlight; }
    void set_ItemHighlightSprite(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_ItemHoverSprite() { return itemHover; }
    void set_ItemHoverSprite(managed::Ref<managed::String> value);
    managed::Ref<dfScrollbar> get_Scrollbar() { return scrollbar; }
    void set_Scrollbar(managed::Ref<dfScrollbar> value);
    int32_t get_SelectedIndex() { return selectedIndex; }
    void set_SelectedIndex(int32_t value);
    // Null with no selection and for an index past the items.
    managed::Ref<managed::String> get_SelectedItem();
    managed::Ref<managed::String> get_SelectedValue();
    void set_SelectedValue(managed::Ref<managed::String> value);
    VelmoEngine::Color32 get_ItemTextColor() { return itemTextColor; }
    void set_ItemTextColor(VelmoEngine::Color32 value);
    float get_ItemTextScale() { return itemTextScale; }
    void set_ItemTextScale(float value);
    int32_t get_ItemHeight() { return itemHeight; }
    void set_ItemHeight(int32_t value);
    bool get_AnimateHover() { return animateHover; }
    // Unlike the other setters this one is a plain store: changing the flag requests no redraw and
    // raises no event.
    void set_AnimateHover(bool value) { animateHover = value; }
    bool get_Shadow() { return shadow; }
    void set_Shadow(bool value);
    dfTextScaleMode get_TextScaleMode() { return textScaleMode; }
    void set_TextScaleMode(dfTextScaleMode value);
    VelmoEngine::Color32 get_ShadowColor() { return shadowColor; }
    void set_ShadowColor(VelmoEngine::Color32 value);
    VelmoEngine::Vector2 get_ShadowOffset() { return shadowOffset; }
    void set_ShadowOffset(VelmoEngine::Vector2 value);
    dfTextAlignment get_ItemAlignment() { return itemAlignment; }
    void set_ItemAlignment(dfTextAlignment value);
    float get_ScrollPosition() { return scrollPosition; }
    void set_ScrollPosition(float value);

    // Both events share one handler type. Removal takes the handler itself and not a token, so a
    // subscriber that wants to leave later has to keep the reference it added.
    void add_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler) { SelectedIndexChanged.Add(handler); }
    void remove_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler) { SelectedIndexChanged.Remove(handler); }
    void add_ItemClicked(managed::Ref<IndexChangedHandler> handler) { ItemClicked.Add(handler); }
    void remove_ItemClicked(managed::Ref<IndexChangedHandler> handler) { ItemClicked.Remove(handler); }

    void AddItem(managed::Ref<managed::String> item);
    void EnsureVisible(int32_t index);

    // Returns a list instead of a single buffer, which lets the row texts live in textRenderData,
    // apart from the sprites.
    managed::Ref<dfList<managed::Ref<dfRenderData>>> RenderBuffers() override;

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnDisable() override;
    void Awake() override;
    void OnLocalize() override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnMouseUp(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseWheel(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseLeave(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseEnter(managed::Ref<dfMouseEventArgs> args) override;

    float GetTextScaleMultiplier();

protected:
    // Neither hook receives the index, although the events carry one, so an override has to read
    // it from the fields.
    virtual void OnItemClicked();
    virtual void OnSelectedIndexChanged();

public:
    // The fields are public, but writing one directly skips whatever its setter does beyond the
    // store. Go through the set_ methods unless that is intended.
    managed::Ref<dfAbstractFont> font;
    managed::Ref<VelmoEngine::RectOffset> listPadding;
    managed::Ref<VelmoEngine::RectOffset> itemPadding;
    managed::Ref<StringArray> items;
    managed::Ref<managed::String> itemHighlight;
    managed::Ref<managed::String> itemHover;
    managed::Ref<dfScrollbar> scrollbar;
    managed::Ref<dfRenderData> textRenderData;
    managed::Ref<dfList<managed::Ref<dfRenderData>>> buffers;
    // Subscriptions are not serialized, so handlers have to be added again after a load.
    Event<int32_t> SelectedIndexChanged;
    Event<int32_t> ItemClicked;
    // Starts at -1 because 0 is already the first row. The value may also lie past the end of the
    // items, as get_SelectedItem allows for, so check both bounds before using it as an array
    // index.
    int32_t selectedIndex = -1;
    VelmoEngine::Color32 itemTextColor{255, 255, 255, 255};
    float itemTextScale = 1.0f;
    // One whole-number height serves the entire list; there is no place to store a height for a
    // single row.
    int32_t itemHeight = 25;
    bool animateHover = false;
    bool shadow = false;
    dfTextScaleMode textScaleMode = dfTextScaleMode::None;
    VelmoEngine::Color32 shadowColor{0, 0, 0, 255};
    VelmoEngine::Vector2 shadowOffset{1.0f, -1.0f};
    dfTextAlignment itemAlignment = dfTextAlignment::Left;
    // Kept out of serialization like the subscriptions it goes with, so a loaded list starts from
    // false and does not claim handlers that were not added.
    bool eventsAttached = false;
    // Serialized, unlike the fields on either side of it, so the saved scroll position comes back
    // with the control.
    float scrollPosition = 0.0f;
    // Uses -1 in the same way as selectedIndex, since 0 would mean that the first row is hovered.
    int32_t hoverIndex = -1;
    float hoverTweenLocation = 0.0f;
    VelmoEngine::Vector2 touchStartPosition{0.0f, 0.0f};
    VelmoEngine::Vector2 startSize{0.0f, 0.0f};

private:
    // No field caches this height or the content height, so there is nothing to invalidate when
    // the items, the paddings or the row height change.
    float ClientHeight();
    float ContentHeight();
    // Hands the result back and takes its argument by value, so the caller has to store what it
    // returns.
    float ConstrainScrollPosition(float value);
    void SelectItemUnderMouse(const managed::Ref<dfMouseEventArgs>& args);
    void UpdateItemHover(const managed::Ref<dfMouseEventArgs>& args);
    void AttachScrollbarEvents();
    void DetachScrollbarEvents();
    // Changes can travel both ways, from the list to the bar here and from the bar to the list
    // through OnScrollbarValueChanged. Keep an update from bouncing between the two when changing
    // either side.
    void SynchronizeScrollbar();
    void OnScrollbarValueChanged(managed::Ref<dfControl> control, float value);
    void OnScrollbarGotFocus(managed::Ref<dfControl> control, managed::Ref<dfFocusEventArgs> args);
    void RenderHover();
    void RenderSelection();
    void RenderItems(const managed::Ref<dfRenderData>& buffer);
    // Takes a float offset and not a row index, so a sprite can also stand between two rows.
    void RenderRowSprite(const managed::Ref<dfAtlas::ItemInfo>& item, float offsetY);
    // The start index lets a pass clip its own quads and leave alone what was put in the buffer
    // before them.
    void ClipQuads(const managed::Ref<dfRenderData>& buffer, int32_t startIndex);

    // Both handlers are held as members so that the references used for attaching are still at
    // hand for detaching.
    managed::Ref<dfPropertyChangedEventHandler<float>> m_ValueChangedHandler;
    managed::Ref<dfFocusEventHandler> m_GotFocusHandler;
};

} // namespace GuiKit
