/*
 * Declares a scrollable markup control whose input handlers, layout and drawing meet in a few
 * shared fields. Pointer, wheel and key handlers turn input into a new scroll position and pass it
 * through set_ScrollPosition, while drags and the wheel also leave a momentum that Update plays
 * out later. Hit tests and link clicks read the box tree kept in viewportBox, so they find nothing
 * until a layout exists. A click spans two calls: the press records a tag and a scroll position,
 * and the release compares against both.
 */
#pragma once
// The rich-text label: markup text parsed into elements, laid out into boxes whose root has the control's size,
// drawn as one buffer per box. It scrolls by drag, touch, wheel, arrow keys, two optional scroll bars and
// momentum, clips boxes that stand partly outside it, and raises LinkClicked for a click on a link.
// It re-parses only after an invalidating property change; a scroll re-gathers, a move rewrites matrices.

#include <cstdint>

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Markup/dfMarkupBox.h"
#include "GuiKit/Markup/dfMarkupElement.h"
#include "GuiKit/Markup/dfMarkupStyle.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEngineFont.h"

namespace GuiKit {

// The header names the tag classes only through Ref and handler signatures, so forward
// declarations are enough; code that casts to them or walks them includes dfMarkupTag.h.
class dfMarkupTag;
class dfMarkupTagAnchor;

// The control base supplies the input and frame callbacks overridden here, and those overrides in
// the input code call the base version as well. The second base is the interface whose
// RenderBuffers returns a list of buffers.
class dfRichTextLabel : public dfControl, public IDFMultiBufferControl
{
    // The macro lists name members by identifier, so a renamed or added field, property or event
    // has to be changed here as well as in its declaration. The serialized list keeps the same
    // order as the field declarations further down.
    VELMO_SCRIPT("", dfRichTextLabel, dfControl)
    VELMO_INTERFACES(IDFMultiBufferControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, font, text, blankTextureSprite, fontSize, lineHeight,
        textScaleMode, fontStyle, preserveWhitespace, align, allowScrolling, horzScrollbar, vertScrollbar,
        useScrollMomentum)
    VELMO_FIELDS(managed::kFieldNotSerialized, TextChanged, ScrollPositionChanged, LinkClicked, buffers, elements,
        viewportBox, mouseDownTag, clipPlanes)
    VELMO_EVENTS(TextChanged, ScrollPositionChanged, LinkClicked)
    VELMO_PROPERTIES(Atlas, Font, Text, BlankTextureSprite, FontSize, LineHeight, TextScaleMode, FontStyle,
        PreserveWhitespace, TextAlignment, AllowScrolling, UseScrollMomentum, HorizontalScrollbar, VerticalScrollbar,
        ScrollPosition)
    VELMO_METHODS(ScrollToTop, ScrollToBottom, ScrollToLeft, ScrollToRight, RenderBuffers)

public:
    using LinkClickedHandler = managed::Func<void(managed::Ref<dfRichTextLabel>, managed::Ref<dfMarkupTagAnchor>)>;
    using BufferList = dfList<managed::Ref<dfRenderData>>;
    using PlaneList = dfList<VelmoEngine::Plane>;
    using TextChangedHandler = dfPropertyChangedEventHandler<managed::Ref<managed::String>>;
    using ScrollChangedHandler = dfPropertyChangedEventHandler<VelmoEngine::Vector2>;

    dfRichTextLabel();

    // Without an atlas of its own: the root's default (kept).
    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<dfEngineFont> get_Font() const { return font; }
    void set_Font(managed::Ref<dfEngineFont> value);
    managed::Ref<managed::String> get_Text() const { return text; }
    void set_Text(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_BlankTextureSprite() const { return blankTextureSprite; }
    void set_BlankTextureSprite(managed::Ref<managed::String> value);
    int32_t get_FontSize() const { return fontSize; }
    void set_FontSize(int32_t value);
    int32_t get_LineHeight() const { return lineHeight; }
    void set_LineHeight(int32_t value);
    dfTextScaleMode get_TextScaleMode() const { return textScaleMode; }
    void set_TextScaleMode(dfTextScaleMode value);
    VelmoEngine::FontStyle get_FontStyle() const { return fontStyle; }
    void set_FontStyle(VelmoEngine::FontStyle value);
    bool get_PreserveWhitespace() const { return preserveWhitespace; }
    void set_PreserveWhitespace(bool value);
    dfMarkupTextAlign get_TextAlignment() const { return align; }
    void set_TextAlignment(dfMarkupTextAlign value);
    bool get_AllowScrolling() const { return allowScrolling; }
    void set_AllowScrolling(bool value);
    bool get_UseScrollMomentum() const { return useScrollMomentum; }
    void set_UseScrollMomentum(bool value);
    managed::Ref<dfScrollbar> get_HorizontalScrollbar() const { return horzScrollbar; }
    void set_HorizontalScrollbar(managed::Ref<dfScrollbar> value);
    managed::Ref<dfScrollbar> get_VerticalScrollbar() const { return vertScrollbar; }
    void set_VerticalScrollbar(managed::Ref<dfScrollbar> value);
    // Offset of the view into the content: x grows to the right and y grows downwards, so the down
    // key adds to y. Hit testing adds it to the pointer position to get content coordinates.
    VelmoEngine::Vector2 get_ScrollPosition() const { return scrollPosition; }
    // The input handlers pass the current position plus a delta without limiting it first, so a
    // wheel step of 48 at y = 20 asks for y = -28. They leave any range limit to this setter.
    void set_ScrollPosition(VelmoEngine::Vector2 value);

    void add_TextChanged(managed::Ref<TextChangedHandler> handler) { TextChanged.Add(handler); }
    void remove_TextChanged(managed::Ref<TextChangedHandler> handler) { TextChanged.Remove(handler); }
    void add_ScrollPositionChanged(managed::Ref<ScrollChangedHandler> handler) { ScrollPositionChanged.Add(handler); }
    void remove_ScrollPositionChanged(managed::Ref<ScrollChangedHandler> handler)
    {
        ScrollPositionChanged.Remove(handler);
    }
    void add_LinkClicked(managed::Ref<LinkClickedHandler> handler) { LinkClicked.Add(handler); }
    void remove_LinkClicked(managed::Ref<LinkClickedHandler> handler) { LinkClicked.Remove(handler); }

    void ScrollToTop();
    void ScrollToBottom();
    void ScrollToLeft();
    void ScrollToRight();

    // One buffer per drawn box, or null when invisible or without a font.
    managed::Ref<BufferList> RenderBuffers() override;

    // Advances the momentum glide by one step per call, unless the pointer is held down or
    // momentum is switched off.
    void Update() override;
    void LateUpdate() override;
    void OnEnable() override;
    void Awake() override;
    void OnLocalize() override;
    void Invalidate() override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnMouseUp(managed::Ref<dfMouseEventArgs> args) override;
    // Starts the press state that OnMouseMove, OnMouseUp and Update rely on, and stops a running
    // glide.
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseWheel(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseEnter(managed::Ref<dfMouseEventArgs> args) override;
    // Ends the pressed state as OnMouseUp does, but leaves the remembered tag and scroll position
    // alone.
    void OnDragEnd(managed::Ref<dfDragEventArgs> args) override;

    // The current layout (tests, hit testing); null before the first render.
    const managed::Ref<dfMarkupBox>& GetRootBox() const { return viewportBox; }
    // Parse-and-layout runs so far (tests count them).
    int32_t GetMarkupProcessCount() const { return markupProcessCount; }
    // The deepest tag under the pointer (its position plus the scroll position), null without layout or tag.
    managed::Ref<dfMarkupTag> HitTestTag(managed::Ref<dfMouseEventArgs> args);
    float GetTextScaleMultiplier();

    Event<managed::Ref<managed::String>> TextChanged;
    Event<VelmoEngine::Vector2> ScrollPositionChanged;
    // Carries the label and the anchor found at or above the pressed tag. Handlers run inside
    // OnMouseUp, after the script message for the same click.
    managed::EventField<void(managed::Ref<dfRichTextLabel>, managed::Ref<dfMarkupTagAnchor>)> LinkClicked;

    // Serialized, in order.
    managed::Ref<dfAtlas> atlas;
    managed::Ref<dfEngineFont> font;
    managed::Ref<managed::String> text;
    managed::Ref<managed::String> blankTextureSprite;
    // Besides setting the text size, this is the distance of one arrow key press and the base of
    // the wheel step when there is no vertical scroll bar.
    int32_t fontSize = 16;
    int32_t lineHeight = 16;
    dfTextScaleMode textScaleMode = dfTextScaleMode::None;
    VelmoEngine::FontStyle fontStyle = VelmoEngine::FontStyle::Normal;
    bool preserveWhitespace = false;
    dfMarkupTextAlign align = dfMarkupTextAlign::Left;
    // Tested by the drag and wheel handlers before they move the content.
    bool allowScrolling = false;
    managed::Ref<dfScrollbar> horzScrollbar;
    // When set, its line step replaces the font-based wheel distance.
    managed::Ref<dfScrollbar> vertScrollbar;
    // Also shortens the wheel step without a vertical scroll bar from three font sizes to one,
    // since the glide adds the rest.
    bool useScrollMomentum = false;

    // Run time.
    VelmoEngine::Vector2 scrollPosition{0, 0};
    managed::Ref<BufferList> buffers;
    managed::Ref<dfMarkupElement::ElementList> elements;
    managed::Ref<dfMarkupBox> viewportBox;
    // The tag under the pointer at the press, null when there was none. It is held only until the
    // release, which clears it.
    managed::Ref<dfMarkupTag> mouseDownTag;
    // Scroll position at the press; the release measures from it to tell a click from a scroll.
    VelmoEngine::Vector2 mouseDownScrollPosition{0, 0};
    // True from the press until the release or the end of a drag. It lets plain mouse moves scroll
    // and holds back the momentum in Update.
    bool isMouseDown = false;
    // Pointer position at the latest enter or press, in the coordinates of the event arguments;
    // the drag threshold is measured from here.
    VelmoEngine::Vector2 touchStartPosition{0, 0};
    // Distance to scroll in the next Update, per call and not per second, with the same axis
    // directions as scrollPosition.
    VelmoEngine::Vector2 scrollMomentum{0, 0};
    bool initialized = false;
    // Starts true, so a new label counts as not yet parsed.
    bool isMarkupInvalidated = true;
    VelmoEngine::Vector2 startSize{0, 0};
    managed::Ref<PlaneList> clipPlanes;
    int32_t markupProcessCount = 0;

private:
    void ProcessMarkup();
    void ReleaseMarkupReferences();
    void RebuildBuffers();
    void DropLayout();
    void GatherRenderBuffers(const managed::Ref<dfMarkupBox>& box, BufferList& list);
    int32_t GetBoxVisibility(dfMarkupBox& box);
    void ClipToControl(const managed::Ref<dfRenderData>& buffer);
    const managed::Ref<PlaneList>& GetViewportClipPlanes();
    VelmoEngine::Vector2 GetContentSize() const;
    void UpdateScrollbars();
    void InitializeScrolling();
    void OnScrollPositionChanged();
    void OnTextChanged();
    void HorizontalScrollbarChanged(managed::Ref<dfControl> control, float value);
    void VerticalScrollbarChanged(managed::Ref<dfControl> control, float value);
};

} // namespace GuiKit
