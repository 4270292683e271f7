/*
 * Gives markup tags their shared behaviour and drives layout down the tag tree, with span and
 * anchor as the two inline kinds. A tag receives its style by value, may change it from its
 * attributes and hands the result to its children, so a change reaches descendants but not
 * siblings. Span and anchor make no box of their own; their children go straight into the
 * container they were given. The tree can also be written back as markup text by two helpers that
 * call each other. Released spans enter one shared pool that Obtain draws from first, so a span
 * must not be used after its Release.
 */
#include "GuiKit/Markup/dfMarkupTag.h"

#include <deque>
#include <string>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupBox.h"
#include "Platform/Managed/Cast.h"

namespace GuiKit {

namespace markuptagfile {

// Never destroyed: pooled spans live for the whole run.
std::deque<managed::Ref<dfMarkupTagSpan>>& SpanPool()
{
    // Shared by every caller without a lock, so Obtain and Release must not run on different
    // threads at the same time.
    static auto* pool = new std::deque<managed::Ref<dfMarkupTagSpan>>;
    return *pool;
}

// Declared ahead because it and AppendTagMarkup call each other.
void AppendMarkup(std::u16string& out, const dfMarkupElement* element);

// Appends to the caller's buffer, so a whole subtree grows one string. A tag named b with the text
// child "hi" gives <b>hi</b>.
void AppendTagMarkup(std::u16string& out, const dfMarkupTag& tag)
{
    out += KitTexts::kTagOpen;
    if (tag.get_IsEndTag())
        out += KitTexts::kTagSlash;
    if (tag.TagName.Get())
        out += tag.TagName->GetChars();
    const int32_t attributes = tag.Attributes->GetCount();
    for (int32_t i = 0; i < attributes; ++i)
    {
        out += u' ';
        if (const managed::Ref<dfMarkupAttribute>& attribute = (*tag.Attributes)[i]; attribute.Get())
            out += attribute->ToString()->GetChars();
    }
    // Returns before the child loop: children of a self-closing tag are left out of the text, and
    // no end tag follows.
    if (tag.get_IsClosedTag())
    {
        out += KitTexts::kTagSlash;
        out += KitTexts::kTagClose;
        return;
    }
    out += KitTexts::kTagClose;
    const int32_t children = tag.ChildNodes->GetCount();
    for (int32_t i = 0; i < children; ++i)
        AppendMarkup(out, (*tag.ChildNodes)[i].Get());
    out += KitTexts::kEndTagOpener;
    if (tag.TagName.Get())
        out += tag.TagName->GetChars();
    out += KitTexts::kTagClose;
}

void AppendMarkup(std::u16string& out, const dfMarkupElement* element)
{
    // The cast only fits AsPointer's parameter; nothing is modified. Text is copied as it stands,
    // without escaping, and an element that is neither tag nor text adds nothing.
    auto* object = const_cast<dfMarkupElement*>(element);
    if (const dfMarkupTag* tag = managed::AsPointer<dfMarkupTag>(object))
        AppendTagMarkup(out, *tag);
    else if (const dfMarkupText* text = managed::AsPointer<dfMarkupText>(object); text && text->Text.Get())
        out += text->Text->GetChars();
}

bool IsLineFeed(const dfMarkupElement* element)
{
    // The node's whole text must be a single line feed; "\n\n" or "a\n" does not count.
    const dfMarkupText* text = managed::AsPointer<dfMarkupText>(const_cast<dfMarkupElement*>(element));
    return text && text->Text.Get() && text->Text->GetChars() == u"\n";
}

// Span and anchor: a line-feed node breaks the line only where whitespace is kept.
void LayoutInline(const dfMarkupTag& tag, const managed::Ref<dfMarkupBox>& container, const dfMarkupStyle& style)
{
    const int32_t count = tag.ChildNodes->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const managed::Ref<dfMarkupElement> child = (*tag.ChildNodes)[i];
        if (!child.Get())
            continue;
        // Settled before PerformLayout, so a line-feed node is never also laid out as text.
        if (IsLineFeed(child.Get()))
        {
            if (style.PreserveWhitespace)
                container->AddLineBreak();
            continue;
        }
        child->PerformLayout(container, style);
    }
}

managed::Ref<managed::String> TagText(std::u16string_view text)
{
    return managed::String::FromUtf16(text);
}

} // namespace markuptagfile

using namespace markuptagfile;

// ---- Generic tag ----

dfMarkupTag::dfMarkupTag(managed::Ref<managed::String> tagName)
    : Attributes(managed::New<AttributeList>()), TagName(std::move(tagName))
{
}

// The attribute list is shared, not copied, so a change made through either tag shows in both. The
// flags are read through the virtual getters, which lets an override in the source's class decide.
// The owner is not taken over and stays null until set_Owner runs.
dfMarkupTag::dfMarkupTag(managed::Ref<dfMarkupTag> source)
    : Attributes(source->Attributes), TagName(source->TagName), isEndTag(source->get_IsEndTag()),
      isClosedTag(source->get_IsClosedTag())
{
    const int32_t count = source->ChildNodes->GetCount();
    for (int32_t i = 0; i < count; ++i)
        AddChildNode((*source->ChildNodes)[i]);
}

// Attributes form the outer loop, so the order of names carries no priority: if the markup has
// kAttrFontFamily before kAttrFont, a search for both returns the former. Null entries and entries
// without a name are skipped, and no match gives null.
managed::Ref<dfMarkupAttribute> dfMarkupTag::FindAttribute(std::initializer_list<std::u16string_view> names) const
{
    const int32_t count = Attributes->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const managed::Ref<dfMarkupAttribute>& attribute = (*Attributes)[i];
        if (!attribute.Get() || !attribute->Name.Get())
            continue;
        for (std::u16string_view name : names)
        {
            if (attribute->Name->GetChars() == name)
                return attribute;
        }
    }
    return nullptr;
}

// Works on its own copy, so the caller's style does not change, and an absent attribute leaves the
// inherited value in place.
dfMarkupStyle dfMarkupTag::ApplyTextStyleAttributes(dfMarkupStyle style) const
{
    if (auto a = FindAttribute({KitTexts::kAttrFont, KitTexts::kAttrFontFamily}))
        style.Font = dfEngineFont::FindByName(a->Value);  // null when none: text in this scope is not laid out
    // The inherited style is passed in so that the two combine: italic inside bold gives
    // BoldAndItalic.
    if (auto a = FindAttribute({KitTexts::kAttrStyle, KitTexts::kAttrFontStyle}))
        style.FontStyle = dfMarkupStyle::ParseFontStyle(a->Value->GetChars(), style.FontStyle);
    // A percentage refers to the inherited size, so nested tags compound: "50%" of 20 is 10, and
    // "50%" inside that is 5.
    if (auto a = FindAttribute({KitTexts::kAttrSize, KitTexts::kAttrFontSize}))
        style.FontSize = dfMarkupStyle::ParseSize(a->Value->GetChars(), style.FontSize);
    if (auto a = FindAttribute({KitTexts::kAttrColor}))
    {
        style.Color = dfMarkupStyle::ParseColor(a->Value->GetChars(), style.Color);
        // A parsed colour brings its own alpha, 1 for the hexadecimal form, so the style's opacity
        // is put back over it.
        style.Color.a = style.Opacity;
    }
    if (auto a = FindAttribute({KitTexts::kAttrAlign, KitTexts::kAttrTextAlign}))
        style.Align = dfMarkupStyle::ParseTextAlign(a->Value->GetChars());
    if (auto a = FindAttribute({KitTexts::kAttrVAlign, KitTexts::kAttrVerticalAlign}))
        style.VerticalAlign = dfMarkupStyle::ParseVerticalAlign(a->Value->GetChars());
    // Has to follow the font size. With no line height stored, the base is FontSize, so a size of
    // 20 set above and "150%" here give 30.
    if (auto a = FindAttribute({KitTexts::kAttrLineHeight}))
        style.set_LineHeight(dfMarkupStyle::ParseSize(a->Value->GetChars(), style.get_LineHeight()));
    if (auto a = FindAttribute({KitTexts::kAttrTextDecoration}))
        style.TextDecoration = dfMarkupStyle::ParseTextDecoration(a->Value->GetChars());
    if (auto a = FindAttribute({KitTexts::kAttrBackground, KitTexts::kAttrBackgroundColor}))
    {
        style.BackgroundColor = dfMarkupStyle::ParseColor(a->Value->GetChars(), VelmoEngine::Color(0, 0, 0, 0));
        style.BackgroundColor.a = style.Opacity;
    }
    return style;
}

// Descends through child tags and passes over other nodes. It covers the tree as it stands now; a
// child added later is not reached by this call.
void dfMarkupTag::set_Owner(dfRichTextLabel* value)
{
    owner = value;
    const int32_t count = ChildNodes->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (dfMarkupTag* tag = managed::AsPointer<dfMarkupTag>((*ChildNodes)[i].Get()))
            tag->set_Owner(value);
    }
}

// Attributes and flags are not cleared at this step; for pooled spans, Obtain resets them.
void dfMarkupTag::Release()
{
    dfMarkupElement::Release();
}

managed::Ref<managed::String> dfMarkupTag::ToString() const
{
    std::u16string out;
    AppendTagMarkup(out, *this);
    return managed::String::FromUtf16(out);
}

void dfMarkupTag::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    if (get_IsEndTag())
        return;
    LayoutChildren(container, style);
}

// Unlike LayoutInline, this gives line-feed nodes to PerformLayout like any other child.
void dfMarkupTag::LayoutChildren(const managed::Ref<dfMarkupBox>& container, const dfMarkupStyle& style)
{
    const int32_t count = ChildNodes->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Held: a child's layout may not change the list, but the reference keeps it alive if it did.
        const managed::Ref<dfMarkupElement> child = (*ChildNodes)[i];
        if (child.Get())
            child->PerformLayout(container, style);
    }
}

// ---- Span ----

dfMarkupTagSpan::dfMarkupTagSpan() : dfMarkupTag(TagText(KitTexts::kTagSpan)) {}

dfMarkupTagSpan::dfMarkupTagSpan(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

// Reuses the span that was released longest ago. A non-empty attribute list is replaced, not
// cleared, because clearing would also empty it for the generic tag that shares it.
managed::Ref<dfMarkupTagSpan> dfMarkupTagSpan::Obtain()
{
    std::deque<managed::Ref<dfMarkupTagSpan>>& pool = SpanPool();
    if (pool.empty())
        return managed::New<dfMarkupTagSpan>();
    // Moved out before the pop, which destroys the slot.
    managed::Ref<dfMarkupTagSpan> span = std::move(pool.front());
    pool.pop_front();
    // A parsed span went to the pool with its markup's attributes (a list shared with the generic tag it came
    // from) and flags.
    if (span->Attributes->GetCount() != 0)
        span->Attributes = managed::New<AttributeList>();
    // A stale closed flag would make ToString drop the children of the reused span, and a stale
    // end flag would add a slash before its name.
    span->owner = nullptr;
    span->isEndTag = false;
    span->isClosedTag = false;
    return span;
}

// The base release comes first because, once pooled, the span may be handed out again. Call it
// once per use: a second call would enter the same span twice, and two later Obtain calls would
// return one object.
void dfMarkupTagSpan::Release()
{
    dfMarkupTag::Release();
    SpanPool().emplace_back(this);
}

// Counts idle spans only; one handed out by Obtain has left the pool.
int32_t dfMarkupTagSpan::GetPooledCount()
{
    return static_cast<int32_t>(SpanPool().size());
}

void dfMarkupTagSpan::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    LayoutInline(*this, container, ApplyTextStyleAttributes(style));
}

// ---- Anchor ----

dfMarkupTagAnchor::dfMarkupTagAnchor() : dfMarkupTag(TagText(KitTexts::kTagAnchor)) {}

dfMarkupTagAnchor::dfMarkupTagAnchor(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

managed::Ref<managed::String> dfMarkupTagAnchor::get_HRef() const
{
    // Only a missing attribute gives the empty string; a present one returns its Value unchanged.
    const managed::Ref<dfMarkupAttribute> attribute = FindAttribute({KitTexts::kAttrHRef});
    return attribute.Get() ? attribute->Value : managed::String::FromUtf16(u"");
}

void dfMarkupTagAnchor::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    // Underlined unless an attribute says otherwise.
    style.TextDecoration = dfMarkupTextDecoration::Underline;
    // Attributes are applied after the default so that they can override it: a text-decoration
    // value matching no keyword parses to None and removes the underline.
    LayoutInline(*this, container, ApplyTextStyleAttributes(style));
}

} // namespace GuiKit
