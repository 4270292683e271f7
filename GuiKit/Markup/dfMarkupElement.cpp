/*
 * Implements the nodes of the markup tree, above all text: linking and releasing them, preparing
 * their characters, splitting them into words and laying them out. A text node replaces entities,
 * line ends and tabs as soon as it is set up, so splitting and layout work on the final
 * characters. Layout turns a text node into one inline text box in the container. Text nodes are
 * recycled through a shared queue, so a node must not be used after its Release.
 */
#include "GuiKit/Markup/dfMarkupElement.h"

#include <array>
#include <deque>
#include <string>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupBox.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "Platform/Managed/Regex.h"
#include "Platform/Managed/Value.h"

namespace GuiKit {

namespace markupelementfile {

// Never destroyed: pooled nodes live for the whole run.
std::deque<managed::Ref<dfMarkupText>>& TextPool()
{
    static auto* pool = new std::deque<managed::Ref<dfMarkupText>>;
    return *pool;
}

const managed::Regex& TextWhitespacePattern()
{
    static auto* pattern = new managed::Ref<managed::Regex>(managed::New<managed::Regex>(KitTexts::kWhitespacePattern));
    return **pattern;
}

// Every occurrence of from, left to right without overlaps.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    // The search runs over the original text while out collects the result, so inserted characters
    // are not searched again. from must not be empty: start would then never advance and the loop
    // would not end.
    size_t at = text.find(from);
    if (at == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(text.size());
    size_t start = 0;
    for (; at != std::u16string::npos; at = text.find(from, start))
    {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    out.append(text, start, std::u16string::npos);
    text.swap(out);
}

// CR LF has to go first: if single CRs were replaced before it, "a\r\nb" would become "a\n\nb",
// with two line breaks for one.
std::u16string Normalize(std::u16string text)
{
    ReplaceAll(text, u"\r\n", u"\n");
    ReplaceAll(text, u"\r", u"\n");
    ReplaceAll(text, u"\t", u"    ");
    return text;
}

// A null string reads as empty text. The view borrows the string's characters and is valid only
// while that string lives.
std::u16string_view ElementChars(const managed::Ref<managed::String>& text)
{
    return text.Get() ? std::u16string_view(text->GetChars()) : std::u16string_view();
}

} // namespace markupelementfile

using namespace markupelementfile;

// ---- Element ----

dfMarkupElement::dfMarkupElement() : ChildNodes(managed::New<ElementList>()) {}

void dfMarkupElement::AddChildNode(managed::Ref<dfMarkupElement> node)
{
    // Done before the move below, which empties node. The child is not removed from an earlier
    // parent's list.
    node->Parent = managed::Ref<dfMarkupElement>(this);
    ChildNodes->Add(std::move(node));
}

void dfMarkupElement::PerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    OnPerformLayout(std::move(container), style);
}

void dfMarkupElement::Release()
{
    Parent = nullptr;
    ChildNodes->Clear();
}

// ---- Text node ----

dfMarkupText::dfMarkupText(managed::Ref<managed::String> text)
{
    Initialize(std::move(text));
}

void dfMarkupText::Initialize(managed::Ref<managed::String> text)
{
    // Entities go first, so characters they produce are normalized too.
    Text = managed::String::FromUtf16(Normalize(dfMarkupCharEntity::Replace(ElementChars(text))));
    IsWhitespace = TextWhitespacePattern().IsMatch(Text->GetChars());
}

managed::Ref<dfMarkupText> dfMarkupText::Obtain(managed::Ref<managed::String> text)
{
    std::deque<managed::Ref<dfMarkupText>>& pool = TextPool();
    if (pool.empty())
        return managed::New<dfMarkupText>(std::move(text));
    managed::Ref<dfMarkupText> node = std::move(pool.front());
    pool.pop_front();
    node->Initialize(std::move(text));
    return node;
}

// Cuts Text so that the pieces, joined in order, give it back: "ab  cd\ne" becomes "ab", "  ",
// "cd", "\n", "e". Each line feed gets a node of its own, even within a whitespace run. Empty text
// gives a span without children. At the top of each pass start equals i, and each pass consumes at
// least one character.
managed::Ref<dfMarkupTagSpan> dfMarkupText::SplitWords()
{
    managed::Ref<dfMarkupTagSpan> span = dfMarkupTagSpan::Obtain();
    const std::u16string& chars = Text->GetChars();
    const size_t length = chars.size();
    size_t i = 0;
    size_t start = 0;
    const auto piece = [&](size_t from, size_t to) {
        span->AddChildNode(Obtain(managed::String::FromUtf16(std::u16string_view(chars).substr(from, to - from))));
    };
    while (i < length)
    {
        while (i < length && !managed::String::IsWhiteSpace(chars[i]))
            ++i;
        if (i > start)
        {
            piece(start, i);
            start = i;
        }
        while (i < length && chars[i] != u'\n' && managed::String::IsWhiteSpace(chars[i]))
            ++i;
        if (i > start)
        {
            piece(start, i);
            start = i;
        }
        if (i < length && chars[i] == u'\n')
        {
            span->AddChildNode(Obtain(managed::String::FromUtf16(u"\n")));
            ++i;
            start = i;
        }
    }
    return span;
}

// Queued last, once its links are cleared. A second Release without an Obtain between would queue
// the node twice and give it to two users.
void dfMarkupText::Release()
{
    dfMarkupElement::Release();
    TextPool().emplace_back(this);
}

int32_t dfMarkupText::GetPooledCount()
{
    return static_cast<int32_t>(TextPool().size());
}

void dfMarkupText::OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style)
{
    if (!style.Font)
        return;
    // A whitespace run collapses to one space.
    managed::Ref<managed::String> shown =
        style.PreserveWhitespace || !IsWhitespace ? Text : managed::String::FromUtf16(u" ");
    managed::Ref<dfMarkupTextBox> box =
        dfMarkupTextBox::Obtain(managed::Ref<dfMarkupElement>(this), dfMarkupDisplay::Inline, style);
    // Measured before it joins the container, so AddChild receives a box whose Size and Baseline
    // are already set.
    box->SetText(std::move(shown));
    container->AddChild(box);
}

// ---- Attribute ----

managed::Ref<managed::String> dfMarkupAttribute::ToString() const
{
    const std::array<managed::Value, 2> values = {managed::Value::FromObject(Name), managed::Value::FromObject(Value)};
    return managed::Format(managed::String::FromUtf8(KitTexts::kAttributeFormat).Get(), values);
}

// ---- Entities ----

std::u16string dfMarkupCharEntity::Replace(std::u16string_view text)
{
    // The two tables run in parallel: the name at index i is replaced by the single UTF-16 unit at
    // index i.
    std::u16string buffer(text);
    // In table order over one buffer: "&amp;lt;" becomes "&lt;", then "<".
    for (size_t i = 0; i < std::size(KitTexts::kEntityNames); ++i)
        ReplaceAll(buffer, KitTexts::kEntityNames[i], std::u16string_view(&KitTexts::kEntityChars[i], 1));
    return buffer;
}

managed::Ref<managed::String> dfMarkupCharEntity::Replace(managed::Ref<managed::String> text)
{
    return managed::String::FromUtf16(Replace(ElementChars(text)));
}

} // namespace GuiKit
