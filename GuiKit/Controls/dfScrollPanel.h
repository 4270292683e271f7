/*
 * Declares the scrolling container's state, its script-facing names and the hooks through which it
 * is driven. dfControl calls the overrides for frame updates, size and child changes and input,
 * while the private handlers take changes reported by single children and by the two bars.
 * Settings and the current scroll position are serialized; drag, touch and momentum state is not,
 * so it starts from the defaults below.
 */
#pragma once
// A container whose children form a content area larger than itself. Scrolling moves the children (whole pixels),
// clipped to the panel inset by ScrollInset; it can flow its children in rows or columns, keeps up to two scroll
// bars in step and scrolls by wheel, arrow keys, drags and touch with a decaying momentum.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Render/dfAtlas.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"

namespace GuiKit {

class dfScrollPanel : public dfControl
{
    // These lists name the members by identifier, so a member that is renamed, added or removed
    // must be changed here as well. The field lists follow the order of the declarations at the
    // end of the class: references, then the event, then plain values, then runtime state. Keep
    // both orders alike.
    VELMO_SCRIPT("", dfScrollPanel, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, backgroundSprite, scrollInset, flowMargin, horzScroll, vertScroll)
    VELMO_FIELDS(managed::kFieldNotSerialized, ScrollPositionChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, backgroundColor, autoReset, autoLayout, flowDirection, wrapLayout,
        scrollPosition, scrollWheelAmount, wheelScrollDirection, scrollWithArrowKeys, useScrollMomentum)
    VELMO_FIELDS(managed::kFieldNotSerialized, initialized, resetNeeded, scrolling, isMouseDown, touchStartPosition,
        scrollMomentum)
    VELMO_EVENTS(ScrollPositionChanged)
    VELMO_PROPERTIES(Atlas, BackgroundSprite, BackgroundColor, ScrollInset, FlowMargin, HorizontalScrollbar,
        VerticalScrollbar, AutoReset, AutoLayout, FlowDirection, WrapLayout, ScrollPosition, ScrollWheelAmount,
        WheelScrollDirection, ScrollWithArrowKeys, UseScrollMomentum)
    VELMO_METHODS(ScrollToTop, ScrollToBottom, ScrollToLeft, ScrollToRight, ScrollIntoView, FitToContents,
        CenterChildControls, Reset, AutoArrange)

    // Managed "dfScrollPanel+LayoutDirection".
    enum class LayoutDirection : int32_t
    {
        // The numbers are fixed because flowDirection and wheelScrollDirection are serialized;
        // renumbering would give stored panels another direction.
        Horizontal = 0,
        Vertical = 1,
    };

    dfScrollPanel();

    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_BackgroundSprite() { return backgroundSprite; }
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    VelmoEngine::Color32 get_BackgroundColor() { return backgroundColor; }
    void set_BackgroundColor(VelmoEngine::Color32 value);
    managed::Ref<VelmoEngine::RectOffset> get_ScrollInset();
    void set_ScrollInset(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<VelmoEngine::RectOffset> get_FlowMargin();
    void set_FlowMargin(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<dfScrollbar> get_HorizontalScrollbar() { return horzScroll; }
    void set_HorizontalScrollbar(managed::Ref<dfScrollbar> value);
    managed::Ref<dfScrollbar> get_VerticalScrollbar() { return vertScroll; }
    void set_VerticalScrollbar(managed::Ref<dfScrollbar> value);
    bool get_AutoReset() { return autoReset; }
    void set_AutoReset(bool value);
    bool get_AutoLayout() { return autoLayout; }
    void set_AutoLayout(bool value);
    LayoutDirection get_FlowDirection() { return flowDirection; }
    void set_FlowDirection(LayoutDirection value);
    bool get_WrapLayout() { return wrapLayout; }
    void set_WrapLayout(bool value);
    VelmoEngine::Vector2 get_ScrollPosition() { return scrollPosition; }
    void set_ScrollPosition(VelmoEngine::Vector2 value);
    int32_t get_ScrollWheelAmount() { return scrollWheelAmount; }
    // Stores the amount as given, without a range check, a layout pass or an event; zero and
    // negative amounts are kept.
    void set_ScrollWheelAmount(int32_t value) { scrollWheelAmount = value; }
    LayoutDirection get_WheelScrollDirection() { return wheelScrollDirection; }
    // Independent of FlowDirection: changing how the children flow does not turn the wheel's axis
    // with it.
    void set_WheelScrollDirection(LayoutDirection value) { wheelScrollDirection = value; }
    bool get_ScrollWithArrowKeys() { return scrollWithArrowKeys; }
    void set_ScrollWithArrowKeys(bool value) { scrollWithArrowKeys = value; }
    bool get_UseScrollMomentum() { return useScrollMomentum; }
    void set_UseScrollMomentum(bool value);

    void add_ScrollPositionChanged(managed::Ref<dfPropertyChangedEventHandler<VelmoEngine::Vector2>> handler);
    // Removal needs a delegate with the same function and target as the one added.
    void remove_ScrollPositionChanged(managed::Ref<dfPropertyChangedEventHandler<VelmoEngine::Vector2>> handler);

    void ScrollToTop();
    void ScrollToBottom();
    void ScrollToLeft();
    void ScrollToRight();
    // Scrolls the least that shows the descendant whole; nothing for a control below another container.
    void ScrollIntoView(managed::Ref<dfControl> control);
    void FitToContents();
    void CenterChildControls();
    void Reset();
    void AutoArrange();

    bool get_CanFocus() override;

    // Overrides, in the base's slot order.
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnResolutionChanged(VelmoEngine::Vector2 previousResolution, VelmoEngine::Vector2 currentResolution) override;
    void OnIsVisibleChanged() override;
    void OnSizeChanged() override;
    void OnControlRemoved(managed::Ref<dfControl> child) override;
    void OnControlAdded(managed::Ref<dfControl> child) override;
    void OnRebuildRenderData() override;
    managed::Ref<PlaneArray> GetClippingPlanes() override;
    void OnGotFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnMouseUp(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseWheel(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseEnter(managed::Ref<dfMouseEventArgs> args) override;
    void OnDragStart(managed::Ref<dfDragEventArgs> args) override;

    // The scrollable content size in pixels.
    VelmoEngine::Vector2 CalculateViewSize();
    // A dfScrollbar constrains its value again whenever its range, step or page size changes, and
    // raises ValueChanged at once if the value moves. The bar handlers below can therefore run in
    // the middle of a series of such settings, when only some of them are in place.
    void UpdateScrollbars();
    // (3.4028235e38, 3.4028235e38) when no child is enabled and active.
    VelmoEngine::Vector2 CalculateMinChildPosition();
    void ScrollChildControls(VelmoEngine::Vector3 delta);
    void Initialize();
    void OnScrollPositionChanged();

    // Fields, serialized in this order (from initialized on, runtime state).
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> backgroundSprite;
    // A shared managed object, not a plain value: a side changed through another reference to it
    // does not pass through set_ScrollInset. The same holds for flowMargin.
    managed::Ref<VelmoEngine::RectOffset> scrollInset;
    managed::Ref<VelmoEngine::RectOffset> flowMargin;
    managed::Ref<dfScrollbar> horzScroll;
    managed::Ref<dfScrollbar> vertScroll;
    // Left out of serialization, so listeners have to be added again in each run.
    Event<VelmoEngine::Vector2> ScrollPositionChanged;
    VelmoEngine::Color32 backgroundColor{255, 255, 255, 255};
    bool autoReset = true;
    bool autoLayout = false;
    LayoutDirection flowDirection = LayoutDirection::Horizontal;
    bool wrapLayout = false;
    // Serialized, unlike the momentum and the touch start, so a stored panel keeps its offset but
    // not a movement in progress.
    VelmoEngine::Vector2 scrollPosition;
    int32_t scrollWheelAmount = 10;
    // Starts as Horizontal, like flowDirection; a panel meant to scroll up and down by wheel has
    // to set this.
    LayoutDirection wheelScrollDirection = LayoutDirection::Horizontal;
    bool scrollWithArrowKeys = false;
    bool useScrollMomentum = false;
    // From here on the fields are runtime state and take these initial values instead of stored
    // ones.
    bool initialized = false;
    bool resetNeeded = false;
    bool scrolling = false;
    bool isMouseDown = false;
    VelmoEngine::Vector2 touchStartPosition;
    VelmoEngine::Vector2 scrollMomentum;

private:
    // This handler and the next two differ in the type of the value, since each must fit the
    // delegate of the property it listens to.
    void OnChildVisibleChanged(managed::Ref<dfControl> child, bool value);
    void OnChildVectorChanged(managed::Ref<dfControl> child, VelmoEngine::Vector2 value);
    void OnChildZOrderChanged(managed::Ref<dfControl> child, int32_t value);
    void ChildChanged();
    void WheelScroll(const managed::Ref<dfMouseEventArgs>& args);
    // Fits dfPropertyChangedEventHandler<float>, the delegate of dfScrollbar::ValueChanged, which
    // passes the bar as sender and its new value. The bar stores the value before raising the
    // event, so setting that same value on it again from here raises nothing further.
    void HorizontalScrollbarChanged(managed::Ref<dfControl> bar, float value);
    void VerticalScrollbarChanged(managed::Ref<dfControl> bar, float value);
};

} // namespace GuiKit
