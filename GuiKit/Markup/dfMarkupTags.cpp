/*
 * Lays out the markup tags: each OnPerformLayout receives the parent's box and a style by value,
 * adjusts that style, and places the tag's content in the box. Because the style is a copy, a
 * change reaches the tag's descendants but not its siblings. Block tags create a box, add it to
 * the container, lay out their children in it and then fit it to them, while bold, italic and font
 * only change the style and leave the rest to the base class. Lists and items cooperate: the list
 * measures BulletWidth first, and its items read it through Parent.
 */
#include "GuiKit/Markup/dfMarkupTag.h"

#include <limits>
#include <string>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupBox.h"
#include "GuiKit/Markup/dfRichTextLabel.h"
#include "Platform/Managed/Cast.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

namespace markuptagsfile {

managed::Ref<managed::String> TagsText(std::u16string_view text)
{
    return managed::String::FromUtf16(text);
}

// Sizes come from markup and can be far out of range, where a plain C++ cast from floating point
// to int is undefined. Going through double keeps every int32 and float value exact before the
// conversion.
int32_t ToInt(double value)
{
    return VelmoEngine::detail::SaturatingToInt32(value);
}

// The comparison is exact, so case matters, and an element that is not a tag, such as a text node,
// gives false. The const_cast is there only because the cast helper is given a non-const pointer;
// nothing is modified.
bool IsTagNamed(const dfMarkupElement* element, std::u16string_view name)
{
    const dfMarkupTag* tag = managed::AsPointer<dfMarkupTag>(const_cast<dfMarkupElement*>(element));
    return tag && tag->TagName.Get() && tag->TagName->GetChars() == name;
}

// Counts just the children that dfMarkupTagList::OnPerformLayout will lay out, so the marker width
// is based on the same items that get a number.
int32_t CountListItems(const dfMarkupTag& list)
{
    int32_t items = 0;
    const int32_t count = list.ChildNodes->GetCount();
    for (int32_t i = 0; i < count; ++i)
        items += IsTagNamed((*list.ChildNodes)[i].Get(), KitTexts::kTagListItem) ? 1 : 0;
    return items;
}

// Paragraphs and preformatted blocks: margin and padding attributes replace the defaults.
void ApplySpacingAttributes(const dfMarkupTag& tag, dfMarkupBox& box)
{
    // The parsed borders replace the whole set: a margin attribute on a paragraph also removes its
    // line-height spacing. A missing attribute leaves the box as the caller prepared it, so
    // defaults must be set before this call.
    if (auto margin = tag.FindAttribute({KitTexts::kAttrMargin}))
        box.Margins = dfMarkupBorders::Parse(margin->Value);
    if (auto padding = tag.FindAttribute({KitTexts::kAttrPadding}))
        box.Padding = dfMarkupBorders::Parse(padding->Value);
}

// A block drawn with the owner's blank sprite tinted by the background colour.
dfMarkupStyle BackgroundStyle(dfMarkupStyle style)
{
    // Works on its own copy. The caller's style keeps the text colour, which the children still
    // need after the background box has been made.
    style.Color = style.BackgroundColor;
    return style;
}

// Whether LoadImage would find the owner's blank sprite: it raises without an atlas or the sprite, and a markup
// value must never make the layout fail.
bool HasBlankSprite(dfRichTextLabel* owner)
{
    if (!owner)
        return false;
    const managed::Ref<managed::String> sprite = owner->get_BlankTextureSprite();
    if (!sprite.Get() || sprite->GetLength() == 0)
        return false;
    const managed::Ref<dfAtlas> atlas = owner->get_Atlas();
    return atlas.Get() && atlas->get_Item(sprite).Get();
}

// Compares in place without building a lower-case copy of the source. Only the source's characters
// are lowered, so the scheme constant itself must be lower case to match.
bool StartsWithRemoteScheme(const managed::Ref<managed::String>& source)
{
    const std::u16string& chars = source->GetChars();
    if (chars.size() < KitTexts::kRemoteScheme.size())
        return false;
    for (size_t i = 0; i < KitTexts::kRemoteScheme.size(); ++i)
    {
        if (managed::String::ToLowerChar(chars[i]) != KitTexts::kRemoteScheme[i])
            return false;
    }
    return true;
}

// Tries the atlas first and the texture cache second, so a sprite hides a texture of the same
// name. A source with the remote scheme, or one found in neither place, gives null, and the caller
// then adds no box. The source must not be null.
managed::Ref<dfMarkupBox> CreateImageBox(dfMarkupTag& tag, const managed::Ref<dfAtlas>& atlas,
                                         const managed::Ref<managed::String>& source, const dfMarkupStyle& style)
{
    if (StartsWithRemoteScheme(source))
        return nullptr;
    const managed::Ref<dfMarkupElement> element(&tag);
    if (atlas.Get() && atlas->get_Item(source).Get())
    {
        managed::Ref<dfMarkupSpriteBox> box = managed::New<dfMarkupSpriteBox>(element, dfMarkupDisplay::Inline, style);
        box->LoadImage(atlas, source);
        return box;
    }
    if (managed::Ref<VelmoEngine::Texture2D> texture = dfMarkupTextureCache::Load(source))
    {
        managed::Ref<dfMarkupTextureBox> box =
            managed::New<dfMarkupTextureBox>(element, dfMarkupDisplay::Inline, style);
        box->LoadTexture(texture);
        return box;
    }
    return nullptr;
}

// Bold and italic accumulate: normal takes the added one, the other one makes both.
VelmoEngine::FontStyle AddFontStyle(VelmoEngine::FontStyle current, VelmoEngine::FontStyle added)
{
    if (current == VelmoEngine::FontStyle::Normal)
        return added;
    if (current == VelmoEngine::FontStyle::Bold || current == VelmoEngine::FontStyle::Italic)
        return current == added ? current : VelmoEngine::FontStyle::BoldAndItalic;
    // BoldAndItalic ends up here: it already contains either style, so adding one changes nothing.
    return current;
}

} // namespace markuptagsfile

using namespace markuptagsfile;

// ---- List ----

dfMarkupTagList::dfMarkupTagList() : dfMarkupTag(TagsText(KitTexts::kTagUnorderedList)) {}

// Only passes the tag to the base. BulletWidth gets its value later, in OnPerformLayout, before an
// item reads it.
dfMarkupTagList::dfMarkupTagList(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

void dfMarkupTagList::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    // An empty list adds no box at all, so it leaves no gap in the container.
    if (ChildNodes->GetCount() == 0)
        return;
    // The items receive this style too, so a centred or right-aligned parent does not shift the
    // list's contents.
    style.Align = dfMarkupTextAlign::Left;
    managed::Ref<dfMarkupBox> box = managed::New<dfMarkupBox>(managed::Ref<dfMarkupElement>(this),
                                                              dfMarkupDisplay::Block, style);
    container->AddChild(box);
    // Must run before the loop: each item takes BulletWidth for its marker box, and a value from
    // an earlier layout could belong to another font or item count.
    CalculateBulletWidth(style);
    const int32_t count = ChildNodes->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Text and other tags inside a list are ignored.
        const managed::Ref<dfMarkupElement> child = (*ChildNodes)[i];
        if (IsTagNamed(child.Get(), KitTexts::kTagListItem))
            child->PerformLayout(box, style);
    }
    box->FitToContents();
}

// Finds one width that suits the marker of every item, so that the contents line up. An unordered
// list measures the bullet itself. Any other list name is treated as numbered and measures one X
// per digit of the item count plus the suffix: 12 items give "XX" and the suffix, so the markers
// of items 1 to 9 get the same width as those of 10 to 12.
void dfMarkupTagList::CalculateBulletWidth(const dfMarkupStyle& style)
{
    std::u16string marker;
    if (TagName->GetChars() == KitTexts::kTagUnorderedList)
        marker = KitTexts::kBulletText;
    else
    {
        marker.assign(std::to_string(CountListItems(*this)).size(), u'X');
        marker += KitTexts::kNumberSuffix;
    }
    if (!style.Font)
    {
        // Without a font there is nothing to measure with; zero also replaces a width left from an
        // earlier layout.
        BulletWidth = 0;
        return;
    }
    const VelmoEngine::Vector2 size =
        style.Font->MeasureText(TagsText(marker), style.FontSize, static_cast<int32_t>(style.FontStyle));
    // Rounded up, so a fraction of a pixel does not make the marker wider than its box.
    BulletWidth = VelmoEngine::Mathf::CeilToInt(size.x);
}

// ---- List item ----

dfMarkupTagListItem::dfMarkupTagListItem() : dfMarkupTag(TagsText(KitTexts::kTagListItem)) {}

dfMarkupTagListItem::dfMarkupTagListItem(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

// Builds an item box holding two inline blocks side by side: a right-aligned marker as wide as the
// list's BulletWidth, and a content box that receives the children. The container is expected to
// be the list's own box, because the item's number is taken from its child count.
void dfMarkupTagListItem::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    if (ChildNodes->GetCount() == 0)
        return;
    // Read before the item is added, and used below to work out how much width is left for the
    // content.
    const int32_t containerWidth = container->get_Width();
    const managed::Ref<dfMarkupElement> self(this);
    managed::Ref<dfMarkupBox> item = managed::New<dfMarkupBox>(self, dfMarkupDisplay::ListItem, style);
    item->Margins.top = 10;
    container->AddChild(item);
    // The parent is checked by type, not by name, since BulletWidth exists only on the list class.
    const dfMarkupTagList* list = managed::AsPointer<dfMarkupTagList>(Parent.Get());
    if (!list)
    {
        // Outside a list the item box stays empty.
        LayoutChildren(container, style);
        return;
    }
    std::u16string marker;
    if (list->TagName->GetChars() == KitTexts::kTagUnorderedList)
        marker = KitTexts::kBulletText;
    else
    {
        // The item was added to the container above, so the count already includes it: the first
        // item gets 1, the second 2. Moving that AddChild below this point would start the
        // numbering at 0.
        const std::string number = std::to_string(container->Children->GetCount());
        marker.assign(number.begin(), number.end());
        marker += KitTexts::kNumberSuffix;
    }
    dfMarkupStyle markerStyle = style;
    // The marker has its own copy of the style, so its right alignment and baseline setting do not
    // reach the item's content.
    markerStyle.VerticalAlign = dfMarkupVerticalAlign::Baseline;
    markerStyle.Align = dfMarkupTextAlign::Right;
    managed::Ref<dfMarkupTextBox> markerBox = dfMarkupTextBox::Obtain(self, dfMarkupDisplay::InlineBlock, markerStyle);
    markerBox->SetText(TagsText(marker));
    markerBox->set_Width(list->BulletWidth);
    // The indent grows with the text: a font size of 16 puts the marker 32 pixels in.
    markerBox->Margins.left = ToInt(2.0 * style.FontSize);
    item->AddChild(markerBox);

    managed::Ref<dfMarkupBox> content = managed::New<dfMarkupBox>(self, dfMarkupDisplay::InlineBlock, style);
    // What remains after the marker, its indent and one font size. With a container of 300, a
    // marker of 20 and a font size of 16 this is 300 - 20 - 32 - 16 = 232. The subtraction is done
    // in 64 bits so that extreme sizes cannot overflow before ToInt brings the result back into
    // range.
    const int64_t contentWidth = static_cast<int64_t>(containerWidth) - markerBox->get_Width() -
                                 markerBox->Margins.left - style.FontSize;
    content->set_Width(ToInt(static_cast<double>(contentWidth)));
    content->set_Height(style.FontSize);
    // Half a font size separates marker and content, 8 pixels at size 16; it comes out of the full
    // font size already subtracted from the content width.
    content->Margins.left = ToInt(0.5f * static_cast<float>(style.FontSize));
    item->AddChild(content);
    LayoutChildren(content, style);
    // Fitted from the inside out: the content first, then whatever box AddChild placed it in, then
    // the item. An outer box fitted earlier would use the content's provisional height of one font
    // size.
    content->FitToContents();
    if (content->Parent.Get())
        content->Parent->FitToContents();
    item->FitToContents();
}

// ---- Paragraph ----

dfMarkupTagParagraph::dfMarkupTagParagraph() : dfMarkupTag(TagsText(KitTexts::kTagParagraph)) {}

dfMarkupTagParagraph::dfMarkupTagParagraph(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

void dfMarkupTagParagraph::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    if (ChildNodes->GetCount() == 0)
        return;
    // Attributes come first because the margins below use the line height of the resulting style.
    style = ApplyTextStyleAttributes(style);
    // The first box in a container gets no space above it; later paragraphs are set off by one
    // line height. The count has to be read before this paragraph's own box is added.
    const int32_t topMargin = container->Children->GetCount() == 0 ? 0 : style.get_LineHeight();
    const managed::Ref<dfMarkupElement> self(this);
    managed::Ref<dfMarkupBox> box;
    // A nearly transparent background is treated as none, and the paragraph then gets a plain box
    // with no sprite to draw.
    if (style.BackgroundColor.a > 0.005f)
    {
        managed::Ref<dfMarkupSpriteBox> sprite =
            managed::New<dfMarkupSpriteBox>(self, dfMarkupDisplay::Block, BackgroundStyle(style));
        if (owner)
        {
            // Atlas and sprite name are assigned directly instead of through LoadImage, which
            // raises when either is missing. Without an owner both keep their initial values.
            sprite->Atlas = owner->get_Atlas();
            sprite->Source = owner->get_BlankTextureSprite();
        }
        box = sprite;
    }
    else
        box = managed::New<dfMarkupBox>(self, dfMarkupDisplay::Block, style);
    box->Margins = dfMarkupBorders(0, 0, topMargin, style.get_LineHeight());
    ApplySpacingAttributes(*this, *box);
    container->AddChild(box);
    LayoutChildren(box, style);
    // A justified last line is not stretched.
    if (const int32_t count = box->Children->GetCount(); count > 0)
        (*box->Children)[count - 1]->EndsWithBreak = true;
    box->FitToContents();
}

// ---- Bold, italic ----

dfMarkupTagBold::dfMarkupTagBold() : dfMarkupTag(TagsText(KitTexts::kTagBold)) {}

dfMarkupTagBold::dfMarkupTagBold(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

// The attributes are applied before bold is added, so an italic set by an attribute ends up as
// bold and italic, and no attribute on this tag can take the bold away.
void dfMarkupTagBold::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    style = ApplyTextStyleAttributes(style);
    style.FontStyle = AddFontStyle(style.FontStyle, VelmoEngine::FontStyle::Bold);
    dfMarkupTag::OnPerformLayout(container, style);
}

dfMarkupTagItalic::dfMarkupTagItalic() : dfMarkupTag(TagsText(KitTexts::kTagItalic)) {}

dfMarkupTagItalic::dfMarkupTagItalic(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

void dfMarkupTagItalic::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    style = ApplyTextStyleAttributes(style);
    style.FontStyle = AddFontStyle(style.FontStyle, VelmoEngine::FontStyle::Italic);
    dfMarkupTag::OnPerformLayout(container, style);
}

// ---- Heading ----

dfMarkupTagHeading::dfMarkupTagHeading() : dfMarkupTag(TagsText(KitTexts::kTagHeadings[0])) {}

dfMarkupTagHeading::dfMarkupTagHeading(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

// Finds the level by comparing the tag name with the heading names, whose order the scale tables
// follow. A name that matches none keeps both scales at 1. It returns the new style and writes the
// top and bottom of margins; the left and right are untouched.
dfMarkupStyle dfMarkupTagHeading::ApplyHeadingStyle(dfMarkupStyle style, dfMarkupBorders& margins) const
{
    // Largest (level 0) to smallest; the fourth level has no margin.
    static constexpr float kFontScales[] = {2.0f, 1.5f, 1.35f, 1.15f, 0.85f, 0.75f};
    static constexpr float kMarginScales[] = {0.65f, 0.75f, 0.85f, 0.0f, 1.5f, 1.75f};
    // A heading name added without a font scale stops the build here. The margin table has no such
    // check and must be kept at the same length by hand.
    static_assert(std::size(kFontScales) == std::size(KitTexts::kTagHeadings));
    float fontScale = 1.0f;
    float marginScale = 1.0f;
    for (size_t level = 0; level < std::size(KitTexts::kTagHeadings); ++level)
    {
        if (TagName->GetChars() == KitTexts::kTagHeadings[level])
        {
            fontScale = kFontScales[level];
            marginScale = kMarginScales[level];
            break;
        }
    }
    style.FontSize = ToInt(static_cast<float>(style.FontSize) * fontScale);
    style.FontStyle = VelmoEngine::FontStyle::Bold;
    style.Align = dfMarkupTextAlign::Left;
    // Uses the font size that was just scaled, not the incoming one. For the first level at size
    // 16 the font becomes 32 and the margin is computed from 0.65 * 32 = 20.8.
    margins.top = margins.bottom = ToInt(marginScale * static_cast<float>(style.FontSize));
    return style;
}

void dfMarkupTagHeading::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    dfMarkupBorders margins;
    // Heading defaults go in first, so the tag's own attributes can override its size, weight and
    // alignment. The margins are already fixed by then: a size attribute does not change them,
    // only the margin attribute below does.
    style = ApplyTextStyleAttributes(ApplyHeadingStyle(style, margins));
    if (auto margin = FindAttribute({KitTexts::kAttrMargin}))
        margins = dfMarkupBorders::Parse(margin->Value);
    managed::Ref<dfMarkupBox> box =
        managed::New<dfMarkupBox>(managed::Ref<dfMarkupElement>(this), dfMarkupDisplay::Block, style);
    box->Margins = margins;
    container->AddChild(box);
    LayoutChildren(box, style);
    box->FitToContents();
}

// ---- Preformatted ----

dfMarkupTagPreformatted::dfMarkupTagPreformatted() : dfMarkupTag(TagsText(KitTexts::kTagPreformatted)) {}

dfMarkupTagPreformatted::dfMarkupTagPreformatted(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source))
{
}

void dfMarkupTagPreformatted::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    style = ApplyTextStyleAttributes(style);
    // Set after the attributes, so none of them can turn whitespace handling off for this tag.
    style.PreserveWhitespace = true;
    style.Preformatted = true;
    // Stretching the gaps between words would break the column alignment that preformatted text
    // depends on.
    if (style.Align == dfMarkupTextAlign::Justify)
        style.Align = dfMarkupTextAlign::Left;
    const managed::Ref<dfMarkupElement> self(this);
    managed::Ref<dfMarkupBox> box;
    // Without the owner's atlas or blank sprite the background is not drawn: a plain block instead.
    if (style.BackgroundColor.a > 0.1f && HasBlankSprite(owner))
    {
        managed::Ref<dfMarkupSpriteBox> sprite =
            managed::New<dfMarkupSpriteBox>(self, dfMarkupDisplay::Block, BackgroundStyle(style));
        // Requires the HasBlankSprite test above, as LoadImage raises when the atlas or sprite is
        // missing. Backgrounds also need more alpha here than in a paragraph: 0.05 is drawn there
        // but not here.
        sprite->LoadImage(owner->get_Atlas(), owner->get_BlankTextureSprite());
        box = sprite;
    }
    else
        box = managed::New<dfMarkupBox>(self, dfMarkupDisplay::Block, style);
    ApplySpacingAttributes(*this, *box);
    container->AddChild(box);
    LayoutChildren(box, style);
    box->FitToContents();
}

// ---- Line break ----

dfMarkupTagLineBreak::dfMarkupTagLineBreak() : dfMarkupTag(TagsText(KitTexts::kTagLineBreak))
{
    set_IsClosedTag(true);
}

dfMarkupTagLineBreak::dfMarkupTagLineBreak(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source))
{
    set_IsClosedTag(true);
}

// Adds no box of its own; the container decides what the break does, and the incoming style is not
// used.
void dfMarkupTagLineBreak::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle)
{
    container->AddLineBreak();
}

// ---- Image ----

dfMarkupTagImage::dfMarkupTagImage() : dfMarkupTag(TagsText(KitTexts::kTagImage))
{
    set_IsClosedTag(true);
}

dfMarkupTagImage::dfMarkupTagImage(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source))
{
    set_IsClosedTag(true);
}

void dfMarkupTagImage::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    // The owner supplies the atlas and the fallback colour below, so without one the image is
    // reported and skipped while the rest of the layout goes on.
    if (!owner)
    {
        VelmoEngine::Debug::LogError(std::string(KitTexts::kImageWithoutOwner) + ToString()->ToUtf8());
        return;
    }
    // Only the vertical alignment and the colour apply to an image.
    if (auto a = FindAttribute({KitTexts::kAttrVAlign}))
        style.VerticalAlign = dfMarkupStyle::ParseVerticalAlign(a->Value->GetChars());
    if (auto a = FindAttribute({KitTexts::kAttrColor}))
    {
        style.Color = dfMarkupStyle::ParseColor(a->Value->GetChars(), VelmoEngine::Color32::op_Implicit(owner->get_Color()));
        // Alpha is taken from the inherited opacity, so an alpha given in the colour attribute has
        // no effect and the image fades with the label.
        style.Color.a = style.Opacity;
    }
    const managed::Ref<dfMarkupAttribute> source = FindAttribute({KitTexts::kAttrSource});
    if (!source.Get())
        return;
    managed::Ref<dfMarkupBox> box = CreateImageBox(*this, owner->get_Atlas(), source->Value, style);
    if (!box.Get())
        return;
    // Saved before box->Size is overwritten: it is the base for percentages and for the aspect
    // ratio.
    const VelmoEngine::Vector2 natural = box->Size;
    VelmoEngine::Vector2 size(0, 0);
    // Percentages are of the image's own size.
    if (auto height = FindAttribute({KitTexts::kAttrHeight}))
        size.y = static_cast<float>(dfMarkupStyle::ParseSize(height->Value->GetChars(), ToInt(natural.y)));
    if (auto width = FindAttribute({KitTexts::kAttrWidth}))
        size.x = static_cast<float>(dfMarkupStyle::ParseSize(width->Value->GetChars(), ToInt(natural.x)));
    // In effect a test for zero: with neither size given, or both zero, the image keeps its
    // natural size. With one given, the other follows the aspect ratio. For a 64 by 32 image with
    // only a height of 16, the width becomes 16 * 64 / 32 = 32. With both given, the image is
    // stretched to them.
    if (size.x * size.x + size.y * size.y <= std::numeric_limits<float>::denorm_min())
        size = natural;
    else if (size.x == 0)
        size.x = size.y * natural.x / natural.y;
    else if (size.y == 0)
        size.y = size.x * natural.y / natural.x;
    box->Size = size;
    // Its bottom sits on the baseline.
    box->Baseline = ToInt(size.y);
    container->AddChild(box);
}

// ---- Font ----

dfMarkupTagFont::dfMarkupTagFont() : dfMarkupTag(TagsText(KitTexts::kTagFont)) {}

dfMarkupTagFont::dfMarkupTagFont(managed::Ref<dfMarkupTag> source) : dfMarkupTag(std::move(source)) {}

// Each attribute changes the style only if present, and the children are then laid out by the base
// with the result, without a box being made here. Name and size are each accepted under two
// attribute names.
void dfMarkupTagFont::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    // A font name that is not found keeps the current font.
    if (auto a = FindAttribute({KitTexts::kAttrFontName, KitTexts::kAttrFontFace}))
    {
        if (managed::Ref<dfEngineFont> font = dfEngineFont::FindByName(a->Value))
            style.Font = font;
    }
    // The current size is passed as the base, so a relative size refers to the surrounding text.
    if (auto a = FindAttribute({KitTexts::kAttrSize, KitTexts::kAttrFontSize}))
        style.FontSize = dfMarkupStyle::ParseSize(a->Value->GetChars(), style.FontSize);
    if (auto a = FindAttribute({KitTexts::kAttrColor}))
    {
        // An unknown colour name gives red.
        style.Color = dfMarkupStyle::ParseColor(a->Value->GetChars(), VelmoEngine::Color(1, 0, 0, 1));
        style.Color.a = style.Opacity;
    }
    if (auto a = FindAttribute({KitTexts::kAttrStyle}))
        style.FontStyle = dfMarkupStyle::ParseFontStyle(a->Value->GetChars(), style.FontStyle);
    dfMarkupTag::OnPerformLayout(container, style);
}

} // namespace GuiKit
