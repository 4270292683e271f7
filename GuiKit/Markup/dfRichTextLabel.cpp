/*
 * Shows markup text in a scrollable control. Property setters call Invalidate, which marks the
 * markup as stale; the next RenderBuffers call then parses the text, lays the elements out in
 * viewportBox and gathers one render buffer per visible box. Scrolling invalidates only the
 * control, so the existing boxes are kept and just gathered again, and a label that merely moved
 * reuses its buffers with a new transform. Elements and boxes are released before each new parse
 * so that they can be reused. Scroll position and scrollbars update each other, which ends once
 * the position no longer changes.
 */
#include "GuiKit/Markup/dfRichTextLabel.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Render/dfClippingUtil.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"

#include <exception>
#include <vector>

namespace GuiKit {

namespace richtextimpl {

// The smallest positive float. Comparing a squared length with it is in effect a test for zero.
constexpr float kSmallestFloat = 1.4e-45f;
// The float value of the largest int32: the setter clamps it to the end of the content.
constexpr float kScrollToEnd = 2147483648.0f;
constexpr int32_t kMinimumFontSize = 6;

inline VelmoEngine::Vector2 RoundToPixels(VelmoEngine::Vector2 value)
{
    return VelmoEngine::Vector2(static_cast<float>(VelmoEngine::Mathf::RoundToInt(value.x)),
                                static_cast<float>(VelmoEngine::Mathf::RoundToInt(value.y)));
}

// Takes a non-const reference because Record is given the address; the caller therefore needs a
// named variable, not a temporary.
inline managed::Value VectorValue(VelmoEngine::Vector2& value)
{
    return managed::Value::Record(&value, managed::ClassOf<VelmoEngine::Vector2>());
}

} // namespace richtextimpl

// The default text is written to the field directly, so no localization or change event runs
// during construction.
dfRichTextLabel::dfRichTextLabel()
{
    text = managed::String::FromUtf8(KitTexts::kRichTextDefaultText);
    buffers = BufferList::Obtain();
    elements = managed::New<dfMarkupElement::ElementList>();
}

// ---- Properties -------------------------------------------------------------------------------------------------

managed::Ref<dfAtlas> dfRichTextLabel::get_Atlas()
{
    // The result is dropped and the field returned, so a default atlas has to reach the caller
    // through the field.
    AtlasOrDefault(atlas);
    return atlas;
}

void dfRichTextLabel::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = value;
    Invalidate();
}

void dfRichTextLabel::set_Font(managed::Ref<dfEngineFont> value)
{
    if (!VelmoEngine::Object::op_Inequality(value.Get(), font.Get()))
        return;
    font = value;
    // The line height follows the font, but set_LineHeight never goes below fontSize: a font of
    // size 16 on a label with fontSize 24 gives 24. The Invalidate below is still needed, because
    // set_LineHeight returns early when its value does not change.
    if (font)
        set_LineHeight(font->get_FontSize());
    Invalidate();
}

void dfRichTextLabel::set_Text(managed::Ref<managed::String> value)
{
    // Looked up first, so the comparison is between the texts that are shown, and an unchanged
    // translation costs no new layout.
    value = GetLocalizedValue(value);
    if (SameText(value, text))
        return;
    text = value;
    // Written directly, because the setter would measure against the old text's layout. No scroll
    // event is raised, and the scrollbars catch up in the next RebuildBuffers.
    scrollPosition = VelmoEngine::Vector2(0.0f, 0.0f);
    Invalidate();
    OnTextChanged();
}

void dfRichTextLabel::set_BlankTextureSprite(managed::Ref<managed::String> value)
{
    if (SameText(value, blankTextureSprite))
        return;
    blankTextureSprite = value;
    Invalidate();
}

// Also resets the line height, even when the size is unchanged: with size 16 and line height 24,
// setting 16 again brings the line height to 16. The field must be updated first, since
// set_LineHeight uses it as a lower limit; going from 24 to 12 would otherwise keep 24.
void dfRichTextLabel::set_FontSize(int32_t value)
{
    value = value < richtextimpl::kMinimumFontSize ? richtextimpl::kMinimumFontSize : value;
    if (value != fontSize)
    {
        fontSize = value;
        Invalidate();
    }
    set_LineHeight(value);
}

void dfRichTextLabel::set_LineHeight(int32_t value)
{
    value = value < fontSize ? fontSize : value;
    if (value == lineHeight)
        return;
    lineHeight = value;
    Invalidate();
}

void dfRichTextLabel::set_TextScaleMode(dfTextScaleMode value)
{
    textScaleMode = value;
    Invalidate();
}

// Setters for fields that need only a comparison and an invalidation. The test matters because an
// invalidation means a full parse and layout.
#define GUIKIT_RICHTEXT_PLAIN_SETTER(Name, field)                                                                  \
    void dfRichTextLabel::set_##Name(decltype(field) value)                                                        \
    {                                                                                                              \
        if (value == field)                                                                                        \
            return;                                                                                                \
        field = value;                                                                                             \
        Invalidate();                                                                                              \
    }
GUIKIT_RICHTEXT_PLAIN_SETTER(FontStyle, fontStyle)
GUIKIT_RICHTEXT_PLAIN_SETTER(PreserveWhitespace, preserveWhitespace)
GUIKIT_RICHTEXT_PLAIN_SETTER(TextAlignment, align)
#undef GUIKIT_RICHTEXT_PLAIN_SETTER

void dfRichTextLabel::set_AllowScrolling(bool value)
{
    allowScrolling = value;
    // With scrolling off the setter turns every position into zero, so the label returns to its
    // top left corner.
    if (!value)
        set_ScrollPosition(VelmoEngine::Vector2(0.0f, 0.0f));
}

void dfRichTextLabel::set_UseScrollMomentum(bool value)
{
    useScrollMomentum = value;
    // Cleared whichever way the switch goes, so leftover speed from an earlier drag is not carried
    // over.
    scrollMomentum = VelmoEngine::Vector2(0.0f, 0.0f);
}

void dfRichTextLabel::set_HorizontalScrollbar(managed::Ref<dfScrollbar> value)
{
    horzScrollbar = value;
    UpdateScrollbars();
}

void dfRichTextLabel::set_VerticalScrollbar(managed::Ref<dfScrollbar> value)
{
    vertScrollbar = value;
    UpdateScrollbars();
}

// ---- Scrolling --------------------------------------------------------------------------------------------------

VelmoEngine::Vector2 dfRichTextLabel::GetContentSize() const { return viewportBox ? viewportBox->Size : size; }

// Limits the position to the content, rounds it to whole pixels and reports it only if it changed.
// Until the first layout the content size is the label's own size, so every position becomes zero.
void dfRichTextLabel::set_ScrollPosition(VelmoEngine::Vector2 value)
{
    if (!allowScrolling)
        value = VelmoEngine::Vector2(0.0f, 0.0f);
    const VelmoEngine::Vector2 content = GetContentSize();
    const VelmoEngine::Vector2 range(content.x - size.x, content.y - size.y);
    value = VelmoEngine::Vector2::Min(value, range);
    // Must come after Min. Content smaller than the label makes the range negative: with a height
    // of 150 in a label of 200 the range is -50, which Min lets through and Max raises to 0. With
    // a content height of 500, ScrollToBottom ends at 300.
    value = VelmoEngine::Vector2::Max(value, VelmoEngine::Vector2(0.0f, 0.0f));
    value = richtextimpl::RoundToPixels(value);
    const VelmoEngine::Vector2 change(value.x - scrollPosition.x, value.y - scrollPosition.y);
    if (change.get_sqrMagnitude() <= richtextimpl::kSmallestFloat)
        return;
    // Stored before the scrollbars are updated. Setting a bar's value can call back into this
    // setter through the changed handlers, and a call with the same position stops at the test
    // above.
    scrollPosition = value;
    UpdateScrollbars();
    OnScrollPositionChanged();
}

void dfRichTextLabel::ScrollToTop() { set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, 0.0f)); }

void dfRichTextLabel::ScrollToBottom()
{
    set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, richtextimpl::kScrollToEnd));
}

void dfRichTextLabel::ScrollToLeft() { set_ScrollPosition(VelmoEngine::Vector2(0.0f, scrollPosition.y)); }

void dfRichTextLabel::ScrollToRight()
{
    set_ScrollPosition(VelmoEngine::Vector2(richtextimpl::kScrollToEnd, scrollPosition.y));
}

// A scroll keeps the layout: only the buffers are gathered again.
void dfRichTextLabel::OnScrollPositionChanged()
{
    // Calls the base version on purpose: the override in this class would also mark the markup as
    // stale and cause a full parse for every scroll step.
    dfControl::Invalidate();
    VelmoEngine::Vector2 value = scrollPosition;
    SignalHierarchyMessage(KitTexts::kOnScrollPositionChanged, {richtextimpl::VectorValue(value)});
    ScrollPositionChanged.Raise(managed::Ref<dfControl>(this), value);
}

void dfRichTextLabel::OnTextChanged()
{
    Invalidate();
    SignalMessage(KitTexts::kTextChangedMessage, {managed::Value::FromObject(text)});
    TextChanged.Raise(managed::Ref<dfControl>(this), text);
}

// The limits and page size are set before the value, so that a bar holding an older, smaller range
// does not judge the new position by it. A label without bars skips this.
void dfRichTextLabel::UpdateScrollbars()
{
    const VelmoEngine::Vector2 content = GetContentSize();
    if (horzScrollbar)
    {
        horzScrollbar->set_MinValue(0.0f);
        horzScrollbar->set_MaxValue(content.x);
        horzScrollbar->set_PageSize(size.x);
        horzScrollbar->set_Value(scrollPosition.x);
    }
    if (vertScrollbar)
    {
        vertScrollbar->set_MinValue(0.0f);
        vertScrollbar->set_MaxValue(content.y);
        vertScrollbar->set_PageSize(size.y);
        vertScrollbar->set_Value(scrollPosition.y);
    }
}

void dfRichTextLabel::HorizontalScrollbarChanged(managed::Ref<dfControl>, float value)
{
    set_ScrollPosition(VelmoEngine::Vector2(value, scrollPosition.y));
}

void dfRichTextLabel::VerticalScrollbarChanged(managed::Ref<dfControl>, float value)
{
    set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, value));
}

// Once: a bar assigned later is kept in step but never scrolls the label.
void dfRichTextLabel::InitializeScrolling()
{
    initialized = true;
    // The handlers are connected only while playing; otherwise the bars show the position but do
    // not drive the label.
    if (IsPlaying())
    {
        const managed::Ref<dfRichTextLabel> self(this);
        if (horzScrollbar)
            horzScrollbar->ValueChanged.Add(
                dfPropertyChangedEventHandler<float>::Bind<&dfRichTextLabel::HorizontalScrollbarChanged>(self));
        if (vertScrollbar)
            vertScrollbar->ValueChanged.Add(
                dfPropertyChangedEventHandler<float>::Bind<&dfRichTextLabel::VerticalScrollbarChanged>(self));
    }
    Invalidate();
    set_ScrollPosition(VelmoEngine::Vector2(0.0f, 0.0f));
    // Needed even after the line above, since the setter returns early when the position is
    // already zero and would leave the bars unset.
    UpdateScrollbars();
}

// ---- Life cycle -------------------------------------------------------------------------------------------------

void dfRichTextLabel::LateUpdate()
{
    dfControl::LateUpdate();
    // Done on the first late update and not in Awake, which leaves time to assign the scrollbars
    // before their handlers are connected.
    if (!initialized)
        InitializeScrolling();
}

void dfRichTextLabel::OnEnable()
{
    dfControl::OnEnable();
    // A label without a size gets usable defaults. Setting the font size last also brings the line
    // height to 16, whatever it was before.
    if (size.get_sqrMagnitude() <= richtextimpl::kSmallestFloat)
    {
        set_Size(VelmoEngine::Vector2(320.0f, 200.0f));
        set_LineHeight(16);
        set_FontSize(16);
    }
}

void dfRichTextLabel::Awake()
{
    dfControl::Awake();
    // The starting size is the reference from which GetTextScaleMultiplier works out the text
    // scale.
    startSize = size;
}

// Runs the language lookup again; the base's walk is not wanted here.
void dfRichTextLabel::OnLocalize() { set_Text(text); }

// The additional flag is what separates a full rebuild from a scroll: RebuildBuffers parses again
// only when it is set.
void dfRichTextLabel::Invalidate()
{
    dfControl::Invalidate();
    isMarkupInvalidated = true;
}

// ---- Markup and layout ------------------------------------------------------------------------------------------

float dfRichTextLabel::GetTextScaleMultiplier()
{
    return TextScaleMultiplier(textScaleMode, startSize);
}

// Gives the previous parse's boxes and elements back. Afterwards no member may still refer to
// them, since a released object can return as part of another label's text.
void dfRichTextLabel::ReleaseMarkupReferences()
{
    mouseDownTag.Reset();
    if (viewportBox)
    {
        // Moved out of the member first, so viewportBox is already empty while the release runs.
        managed::Ref<dfMarkupBox> box = std::move(viewportBox);
        box->Release();
    }
    if (elements)
    {
        // Every element of the tree, not only the top level: released text nodes and spans are what the next
        // parse obtains, so a tree released at its top alone would make the pools useless. Gathered first, as a
        // release empties the child list; no recursion, whatever the depth.
        std::vector<managed::Ref<dfMarkupElement>> tree;
        for (int32_t i = 0; i < elements->GetCount(); ++i)
            if (const managed::Ref<dfMarkupElement>& element = elements->GetItem(i))
                tree.push_back(element);
        // The vector grows during the loop, so the size is read again each time and elements are
        // reached by index; an iterator would be invalidated by push_back. Two paragraphs with one
        // text node each start as 2 entries and end as 4.
        for (size_t i = 0; i < tree.size(); ++i)
        {
            const dfMarkupElement::ElementList& children = *tree[i]->ChildNodes;
            for (int32_t k = 0; k < children.GetCount(); ++k)
                if (const managed::Ref<dfMarkupElement>& child = children.GetItem(k))
                    tree.push_back(child);
        }
        for (const managed::Ref<dfMarkupElement>& element : tree)
            element->Release();
        elements->Clear();
    }
}

void dfRichTextLabel::ProcessMarkup()
{
    ++markupProcessCount;
    // Must come before the parse, which can then reuse the released elements.
    ReleaseMarkupReferences();
    elements = dfMarkupParser::Parse(this, text);

    const float scale = GetTextScaleMultiplier();
    // The root style that every top-level element starts from. Sizes are scaled and rounded up: a
    // font size of 16 at a scale of 1.1 is 17.6 and becomes 18.
    dfMarkupStyle style;
    style.Host = this;
    style.Atlas = get_Atlas();
    style.Font = font;
    style.FontSize = VelmoEngine::Mathf::CeilToInt(static_cast<float>(fontSize) * scale);
    style.FontStyle = fontStyle;
    style.set_LineHeight(VelmoEngine::Mathf::CeilToInt(static_cast<float>(lineHeight) * scale));
    style.Color = VelmoEngine::Color32::op_Implicit(ApplyOpacity(color));
    style.Opacity = CalculateOpacity();
    style.Align = align;
    style.PreserveWhitespace = preserveWhitespace;

    viewportBox = managed::New<dfMarkupBox>(nullptr, dfMarkupDisplay::Block, style);
    // Starts at the label's size so that the elements have a width to be laid out in.
    // FitToContents in RebuildBuffers later turns it into the content size that GetContentSize
    // reports.
    viewportBox->Size = size;
    if (!elements)
        return;
    for (int32_t i = 0; i < elements->GetCount(); ++i)
        if (managed::Ref<dfMarkupElement> element = elements->GetItem(i))
            element->PerformLayout(viewportBox, style);
}

// After a failed rebuild nothing of it may be drawn: its text boxes' buffers went back to the shared pool with
// their boxes, where other labels refill them.
void dfRichTextLabel::DropLayout()
{
    buffers->Clear();
    if (viewportBox)
    {
        managed::Ref<dfMarkupBox> box = std::move(viewportBox);
        box->Release();
    }
}

void dfRichTextLabel::RebuildBuffers()
{
    if (isMarkupInvalidated)
    {
        // Cleared before the work, not after: if the parse or layout throws, the same text is not
        // tried again on every frame.
        isMarkupInvalidated = false;
        ProcessMarkup();
    }
    buffers->Clear();
    if (!viewportBox)
        return;  // the last rebuild failed: nothing until the next invalidation
    // The scrollbars and the visibility tests below depend on the fitted size, so this has to come
    // first.
    viewportBox->FitToContents();
    UpdateScrollbars();
    GatherRenderBuffers(viewportBox, *buffers);
}

// Returns null when there is nothing to draw, that is, when the label is invisible or has no font.
// The returned list is the label's own and is refilled by the next rebuild, so a caller should not
// keep its contents.
managed::Ref<dfRichTextLabel::BufferList> dfRichTextLabel::RenderBuffers()
{
    if (!get_IsVisible() || !font)
        return nullptr;
    // Nothing changed except perhaps the transform, so the gathered vertices stay valid. After a
    // failed rebuild viewportBox is empty and this path is not taken.
    if (!isControlInvalidated && viewportBox)
    {
        MoveRenderBuffers(*buffers, get_transform()->get_localToWorldMatrix());
        return buffers;
    }
    // The base's own buffer stays empty; holding one lets a move take the cheap path of a kept buffer.
    if (!renderData)
        renderData = dfRenderData::Obtain();
    try
    {
        RebuildBuffers();
    }
    catch (...)
    {
        // The label is left empty but consistent before the exception goes on to the caller: no
        // stale buffers, and the collider up to date.
        DropLayout();
        isControlInvalidated = false;
        UpdateCollider();
        throw;
    }
    isControlInvalidated = false;
    UpdateCollider();
    return buffers;
}

// Returns 0 for a box that is hidden or outside the label, 1 for one fully inside and 2 for one
// that crosses an edge and needs clipping. In a label 200 high scrolled down by 50, a box at 30
// with height 40 spans -20 to 20 and gives 2. A box that only touches an edge from outside gives
// 0.
int32_t dfRichTextLabel::GetBoxVisibility(dfMarkupBox& box)
{
    if (box.Display == dfMarkupDisplay::None)
        return 0;
    const VelmoEngine::Vector2 offset = box.GetOffset();
    const float left = offset.x - scrollPosition.x;
    const float top = offset.y - scrollPosition.y;
    const float right = left + box.Size.x;
    const float bottom = top + box.Size.y;
    if (right <= 0.0f || bottom <= 0.0f || left >= size.x || top >= size.y)
        return 0;
    if (left < 0.0f || top < 0.0f || right > size.x || bottom > size.y)
        return 2;
    return 1;
}

// Walks the box tree depth first and adds a box's buffer before those of its children, so a
// background precedes its text. A box that is not visible is skipped together with its children,
// which are not tested themselves.
void dfRichTextLabel::GatherRenderBuffers(const managed::Ref<dfMarkupBox>& box, BufferList& list)
{
    const int32_t visibility = GetBoxVisibility(*box);
    if (visibility == 0)
        return;
    if (managed::Ref<dfRenderData> data = box->Render())
    {
        if (!data->Material)
            if (dfAtlas* own = AtlasOrDefault(atlas))
                data->Material = own->get_Material();
        const VelmoEngine::Vector2 offset = box->GetOffset();
        const float scrollX = static_cast<float>(VelmoEngine::Mathf::RoundToInt(scrollPosition.x));
        // Layout y grows downwards and local y upwards, so the scroll value is negated here and
        // again in origin. With upperLeft.y at 100, a scroll of 50 and an offset of 30, origin.y
        // is 50 - 30 + 100 = 120, which is 20 pixels above the top edge.
        const float scrollY = static_cast<float>(VelmoEngine::Mathf::RoundToInt(-scrollPosition.y));
        const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(pivot, size);
        const VelmoEngine::Vector3 origin(-scrollX + offset.x + upperLeft.x, -scrollY - offset.y + upperLeft.y,
                                          upperLeft.z);
        const float units = PixelsToUnits();
        // The vertices are overwritten in place, so this counts on Render supplying box-relative
        // positions on each call. Offsets are added in pixels and the sum is then scaled to units.
        VelmoEngine::Vector3* vertex = data->Vertices->data();
        for (int32_t i = 0, count = data->Vertices->get_Count(); i < count; ++i)
            vertex[i] = VelmoEngine::Vector3((origin.x + vertex[i].x) * units, (origin.y + vertex[i].y) * units,
                                             (origin.z + vertex[i].z) * units);
        // Has to follow the conversion, because the clip planes are in the same local units.
        if (visibility == 2)
            ClipToControl(data);
        data->Transform = get_transform()->get_localToWorldMatrix();
        list.Add(data);
    }
    if (!box->Children)
        return;
    for (int32_t i = 0; i < box->Children->GetCount(); ++i)
        GatherRenderBuffers(box->Children->GetItem(i), list);
}

// Clips into the scratch buffer and copies the result back, so the box keeps its own buffer
// object. Material and transform are saved first and restored last, as the buffer is cleared in
// between.
void dfRichTextLabel::ClipToControl(const managed::Ref<dfRenderData>& buffer)
{
    // One scratch buffer serves every label (main thread only); never freed, so nothing runs at exit.
    static auto* shared = new managed::Ref<dfRenderData>(dfRenderData::Obtain());
    const managed::Ref<dfRenderData>& scratch = *shared;
    const managed::Ref<VelmoEngine::Material> material = buffer->Material;
    const VelmoEngine::Matrix4x4 transform = buffer->Transform;
    scratch->Clear();
    dfClippingUtil::ClipToPlanes(GetViewportClipPlanes(), buffer, scratch);
    buffer->Clear();
    buffer->Merge(scratch, false);
    buffer->Material = material;
    buffer->Transform = transform;
}

// The control's rectangle in its local space (where the gathered vertices are), normals inward.
const managed::Ref<dfRichTextLabel::PlaneList>& dfRichTextLabel::GetViewportClipPlanes()
{
    // The list is obtained once and refilled on every call, because size, pivot or scale may have
    // changed. The returned reference is therefore only good until the next call.
    if (!clipPlanes)
        clipPlanes = PlaneList::Obtain();
    const float units = PixelsToUnits();
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(pivot, size);
    const VelmoEngine::Vector3 topLeft(upperLeft.x * units, upperLeft.y * units, upperLeft.z * units);
    const VelmoEngine::Vector3 topRight(topLeft.x + size.x * units, topLeft.y, topLeft.z);
    const VelmoEngine::Vector3 bottomLeft(topLeft.x, topLeft.y - size.y * units, topLeft.z);
    clipPlanes->Clear();
    // Each plane needs just one point on its edge, so three corners are enough: the top left
    // corner serves both the left and the top plane.
    clipPlanes->Add(VelmoEngine::Plane(VelmoEngine::Vector3(1.0f, 0.0f, 0.0f), topLeft));
    clipPlanes->Add(VelmoEngine::Plane(VelmoEngine::Vector3(-1.0f, 0.0f, 0.0f), topRight));
    clipPlanes->Add(VelmoEngine::Plane(VelmoEngine::Vector3(0.0f, 1.0f, 0.0f), bottomLeft));
    clipPlanes->Add(VelmoEngine::Plane(VelmoEngine::Vector3(0.0f, -1.0f, 0.0f), topLeft));
    return clipPlanes;
}

} // namespace GuiKit
