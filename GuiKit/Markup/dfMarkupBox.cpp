/*
 * Places markup boxes as they are added to a container, then answers offset, hit and render
 * queries on the tree. AddChild either stacks a box as a block or appends it to the open line.
 * Both paths share currentLine and currentLinePosition; EndCurrentLine aligns the line and resets
 * the two. The last line may still be open after the final AddChild, so FitToContents or Render
 * must run before its positions are final.
 */
#include "GuiKit/Markup/dfMarkupBox.h"

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupElement.h"

#include "Platform/Managed/Exception.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include <algorithm>
#include <limits>
#include <string>

namespace GuiKit {

namespace markupbox {

using VelmoEngine::prelude::Str;

using managed::Ref;
using VelmoEngine::Vector2;

// Whole pixels where the layout truncates; NaN and out-of-range values saturate.
int32_t Trunc(double value) { return VelmoEngine::detail::SaturatingToInt32(value); }

bool IsBlockLevel(dfMarkupDisplay display)
{
    return display == dfMarkupDisplay::Block || display == dfMarkupDisplay::ListItem ||
           display == dfMarkupDisplay::Table || display == dfMarkupDisplay::TableRow;
}

// Wider than IsBlockLevel: an InlineBlock or TableCell flows in its parent's line yet supplies the
// width for lines opened inside it.
bool EstablishesContainingBlock(dfMarkupDisplay display)
{
    return IsBlockLevel(display) || display == dfMarkupDisplay::InlineBlock || display == dfMarkupDisplay::TableCell;
}

bool IsWhitespaceText(const Ref<dfMarkupBox>& box)
{
    const dfMarkupTextBox* text = dynamic_cast<const dfMarkupTextBox*>(box.Get());
    return text && text->IsWhitespace;
}

// Left needs no work because AddInlineChild already packs boxes from the left. Trailing whitespace
// is skipped so that it cannot push visible text off centre or away from the right edge; the scan
// stops at index 0, so one box always remains.
void AlignHorizontally(dfMarkupBox& line)
{
    dfMarkupBox::BoxList& children = *line.Children;
    const int32_t count = children.GetCount();
    const dfMarkupTextAlign align = line.Style.Align;
    if (align == dfMarkupTextAlign::Left || count == 0)
        return;
    int32_t last = count - 1;
    while (last > 0 && IsWhitespaceText(children[last]))
        --last;
    const double available = static_cast<double>(line.Size.x) - line.Padding.left - line.Padding.right;
    switch (align)
    {
    case dfMarkupTextAlign::Center:
    {
        // Only widths count, not margins. With 100 available and boxes of 30 and 20, each box
        // moves right by 25.
        double used = 0;
        for (int32_t k = 0; k <= last; ++k)
            used += children[k]->Size.x;
        const float offset = static_cast<float>((available - used) * 0.5);
        for (int32_t k = 0; k <= last; ++k)
            children[k]->Position.x += offset;
        return;
    }
    case dfMarkupTextAlign::Right:
    {
        double x = available;
        for (int32_t k = last; k >= 0; --k)
        {
            dfMarkupBox& child = *children[k];
            child.Position.x = static_cast<float>(x - child.Size.x);
            x -= child.Size.x;
        }
        return;
    }
    case dfMarkupTextAlign::Justify:
    {
        // A line ended by a break or a following block keeps its natural spacing, which is why the
        // flag has to be set before the line is closed.
        if (count <= 1 || line.EndsWithBreak || children[count - 1]->EndsWithBreak)
            return;
        double extent = 0;
        for (int32_t k = 0; k <= last; ++k)
            extent = std::max(extent, static_cast<double>(children[k]->Position.x) + children[k]->Size.x);
        const double gap = (available - extent) / count;
        for (int32_t k = 1; k <= last; ++k)
            children[k]->Position.x = static_cast<float>(children[k]->Position.x + k * gap);
        children[last]->Position.x = static_cast<float>(available - children[last]->Size.x);
        return;
    }
    default:
        managed::Throw(managed::New<managed::NotImplementedException>(
            std::string(KitTexts::kUnknownAlignPrefix) + std::to_string(static_cast<int32_t>(align)) +
            std::string(KitTexts::kUnknownAlignSuffix)));
    }
}

// The order of the passes matters: baseline boxes move first, because the top and bottom edges
// used by the other alignments are measured from their new places.
void AlignVertically(dfMarkupBox& line)
{
    dfMarkupBox::BoxList& children = *line.Children;
    const int32_t count = children.GetCount();
    if (count == 0)
        return;
    // The lowest baseline wins. Boxes at y 0 with baselines 10 and 16 share 16, so the first drops
    // to y 6 and the second stays.
    float baseline = -std::numeric_limits<float>::infinity();
    for (const Ref<dfMarkupBox>& child : children)
        baseline = std::max(baseline, static_cast<float>(child->Position.y + static_cast<double>(child->Baseline)));
    for (const Ref<dfMarkupBox>& child : children)
        if (child->Style.VerticalAlign == dfMarkupVerticalAlign::Baseline)
            child->Position.y = static_cast<float>(baseline - static_cast<double>(child->Baseline));
    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    for (const Ref<dfMarkupBox>& child : children)
    {
        top = std::min(top, child->Position.y);
        bottom = std::max(bottom, static_cast<float>(static_cast<double>(child->Position.y) + child->Size.y));
    }
    for (const Ref<dfMarkupBox>& child : children)
    {
        switch (child->Style.VerticalAlign)
        {
        case dfMarkupVerticalAlign::Top: child->Position.y = top; break;
        case dfMarkupVerticalAlign::Bottom: child->Position.y = bottom - child->Size.y; break;
        case dfMarkupVerticalAlign::Middle:
            child->Position.y = static_cast<float>((static_cast<double>(line.Size.y) - child->Size.y) * 0.5);
            break;
        default: break;
        }
    }
    // One whole-pixel shift goes to each box, so their relative heights survive while the highest
    // ends less than a pixel from 0.
    int32_t minY = std::numeric_limits<int32_t>::max();
    for (const Ref<dfMarkupBox>& child : children)
        minY = std::min(minY, Trunc(child->Position.y));
    for (const Ref<dfMarkupBox>& child : children)
        child->Position.y = static_cast<float>(static_cast<double>(child->Position.y) - minY);
}

} // namespace markupbox

dfMarkupBox::dfMarkupBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display, dfMarkupStyle style)
    : Display(display), Style(style), Element(std::move(element)), Children(managed::New<BoxList>()),
      Baseline(style.FontSize)
{
}

int32_t dfMarkupBox::get_Width() const { return markupbox::Trunc(Size.x); }
void dfMarkupBox::set_Width(int32_t value) { Size.x = static_cast<float>(value); }
int32_t dfMarkupBox::get_Height() const { return markupbox::Trunc(Size.y); }
void dfMarkupBox::set_Height(int32_t value) { Size.y = static_cast<float>(value); }

void dfMarkupBox::AddChild(managed::Ref<dfMarkupBox> box)
{
    if (!box)
        managed::Throw(managed::New<managed::ArgumentNullException>("box"));
    if (markupbox::IsBlockLevel(box->Display))
        AddBlockChild(box);
    else
        AddInlineChild(box);
}

// The line is closed before GetVerticalPosition runs, because an empty line is removed and must
// not add its height above the block. The box joins Children last, or it would be measured as its
// own predecessor.
void dfMarkupBox::AddBlockChild(const managed::Ref<dfMarkupBox>& box)
{
    if (currentLine)
        currentLine->EndsWithBreak = true;
    EndCurrentLine(true);
    managed::Ref<dfMarkupBox> block = GetContainingBlock();
    if (!block)
    {
        // Layout runs under a block root; a detached inline container has nowhere to measure a block from.
        VelmoEngine::Debug::LogError(managed::Ref<managed::Object>(markupbox::Str(KitTexts::kNoContainingBlock)));
        return;
    }
    // A box without a size fills the containing block: width 200 with side margins of 10 each
    // gives 180, at one font size of height.
    if (VelmoEngine::Vector2::SqrMagnitude(box->Size) <= std::numeric_limits<float>::denorm_min())
        box->Size = VelmoEngine::Vector2(
            static_cast<float>(static_cast<double>(block->Size.x) - box->Margins.left - box->Margins.right),
            static_cast<float>(Style.FontSize));
    const int32_t top = GetVerticalPosition(box->Margins.top);
    box->Position = VelmoEngine::Vector2(static_cast<float>(box->Margins.left), static_cast<float>(top));
    Size.y = std::max(Size.y, static_cast<float>(static_cast<double>(box->Position.y) + box->Size.y));
    box->Parent = managed::Ref<dfMarkupBox>(this);
    Children->Add(box);
}

void dfMarkupBox::AddInlineChild(const managed::Ref<dfMarkupBox>& box)
{
    // A box ending exactly at the line's edge still fits: at position 80 in a line of 100, width
    // 20 stays and 21 wraps. Margins are not part of the test.
    const bool newLine =
        !currentLine || (!Style.Preformatted &&
                         static_cast<double>(currentLine->Size.x) < static_cast<double>(currentLinePosition) + box->Size.x);
    if (newLine)
    {
        EndCurrentLine(false);
        const int32_t top = GetVerticalPosition(box->Margins.top);
        managed::Ref<dfMarkupBox> block = GetContainingBlock();
        if (!block)
        {
            VelmoEngine::Debug::LogError(managed::Ref<managed::Object>(markupbox::Str(KitTexts::kNoContainingBlock)));
            return;
        }
        OpenLine(block, top, Style.get_LineHeight());
    }
    // Position 0 marks a line with nothing placed yet. Whitespace that did not fit may have just
    // opened this line; it is dropped and the line stays open for the next word.
    if (currentLinePosition == 0 && !box->Style.PreserveWhitespace && markupbox::IsWhitespaceText(box))
    {
        // Dropped for good: back to the pool, or every line start of every layout would cost a new box.
        box->Release();
        return;
    }
    box->Position = VelmoEngine::Vector2(static_cast<float>(static_cast<double>(currentLinePosition) + box->Margins.left),
                                         static_cast<float>(box->Margins.top));
    // The parent is the line, not this container, so GetOffset also adds the line's position.
    box->Parent = currentLine;
    currentLine->Children->Add(box);
    currentLinePosition = markupbox::Trunc(static_cast<double>(box->Position.x) + box->Size.x + box->Margins.right);
    currentLine->Size.x =
        std::max(currentLine->Size.x, static_cast<float>(static_cast<double>(box->Position.x) + box->Size.x));
    currentLine->Size.y =
        std::max(currentLine->Size.y, static_cast<float>(static_cast<double>(box->Position.y) + box->Size.y));
}

// Callers close the previous line first: this overwrites currentLine and relies on
// currentLinePosition already being 0. The height is a starting value that AddInlineChild raises
// for taller boxes.
void dfMarkupBox::OpenLine(const managed::Ref<dfMarkupBox>& block, int32_t top, int32_t height)
{
    managed::Ref<dfMarkupBox> line = managed::New<dfMarkupBox>(Element, dfMarkupDisplay::Block, Style);
    line->Size = VelmoEngine::Vector2(block->Size.x, static_cast<float>(height));
    line->Position = VelmoEngine::Vector2(0.0f, static_cast<float>(top));
    line->Parent = managed::Ref<dfMarkupBox>(this);
    currentLine = line;
    Children->Add(line);
}

// The line being ended is kept even when empty, so repeated breaks add blank space. In an empty
// container with font size 16 and zero margins, two breaks open lines at y 0 and 16.
void dfMarkupBox::AddLineBreak()
{
    if (currentLine)
        currentLine->EndsWithBreak = true;
    const int32_t top = GetVerticalPosition(0);
    EndCurrentLine(false);
    managed::Ref<dfMarkupBox> block = GetContainingBlock();
    if (!block)
    {
        VelmoEngine::Debug::LogError(managed::Ref<managed::Object>(markupbox::Str(KitTexts::kNoContainingBlock)));
        return;
    }
    OpenLine(block, top, Style.FontSize);
}

// Measures from the child that reaches lowest, margin included, which need not be the last one. A
// child ending at 20 with bottom margin 10, followed by a top margin of 15, gives 35, not 45.
int32_t dfMarkupBox::GetVerticalPosition(int32_t topMargin) const
{
    const int32_t count = Children->GetCount();
    if (count == 0)
        return topMargin;
    int32_t best = 0;
    int32_t extent = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const dfMarkupBox& child = *(*Children)[i];
        const double bottom = static_cast<double>(child.Position.y) + child.Size.y + child.Margins.bottom;
        if (bottom > extent)
        {
            extent = markupbox::Trunc(bottom);
            best = i;
        }
    }
    const dfMarkupBox& child = *(*Children)[best];
    return markupbox::Trunc(static_cast<double>(child.Position.y) + child.Size.y +
                            std::max(child.Margins.bottom, topMargin));
}

// Alignment must run once per line, since Center adds its offset to the current positions.
// Clearing currentLine ensures that: a second call returns at once, so Render may follow
// FitToContents.
void dfMarkupBox::EndCurrentLine(bool removeIfEmpty)
{
    if (!currentLine)
        return;
    if (currentLinePosition == 0)
    {
        if (removeIfEmpty)
            Children->Remove(currentLine);
    }
    else
    {
        markupbox::AlignHorizontally(*currentLine);
        markupbox::AlignVertically(*currentLine);
    }
    currentLine = nullptr;
    currentLinePosition = 0;
}

// Takes the far edges of the children, without margins or padding. Lines open as wide as the
// containing block, so they hold the width at that much or more. Without children only the height
// changes, to 0.
void dfMarkupBox::FitToContents()
{
    if (Children->GetCount() == 0)
    {
        Size.y = 0;
        return;
    }
    EndCurrentLine(false);
    VelmoEngine::Vector2 size(0, 0);
    for (const managed::Ref<dfMarkupBox>& child : *Children)
    {
        size.x = std::max(size.x, static_cast<float>(static_cast<double>(child->Position.x) + child->Size.x));
        size.y = std::max(size.y, static_cast<float>(static_cast<double>(child->Position.y) + child->Size.y));
    }
    Size = size;
}

// The search starts at this box itself; null means that no box up to the root qualifies.
managed::Ref<dfMarkupBox> dfMarkupBox::GetContainingBlock()
{
    for (dfMarkupBox* box = this; box; box = box->Parent.Get())
        if (markupbox::EstablishesContainingBlock(box->Display))
            return managed::Ref<dfMarkupBox>(box);
    return nullptr;
}

VelmoEngine::Vector2 dfMarkupBox::GetOffset()
{
    double x = 0, y = 0;
    for (const dfMarkupBox* box = this; box; box = box->Parent.Get())
    {
        x += box->Position.x;
        y += box->Position.y;
    }
    return VelmoEngine::Vector2(static_cast<float>(x), static_cast<float>(y));
}

// Children are tried only when the point lies inside this box, so a part sticking out of its
// parent is not found. On a shared edge the earlier child wins.
managed::Ref<dfMarkupBox> dfMarkupBox::HitTest(VelmoEngine::Vector2 point)
{
    const VelmoEngine::Vector2 o = GetOffset();
    if (point.x < o.x || point.x > static_cast<double>(o.x) + Size.x || point.y < o.y ||
        point.y > static_cast<double>(o.y) + Size.y)
        return nullptr;
    for (const managed::Ref<dfMarkupBox>& child : *Children)
        if (managed::Ref<dfMarkupBox> hit = child->HitTest(point))
            return hit;
    return managed::Ref<dfMarkupBox>(this);
}

managed::Ref<dfRenderData> dfMarkupBox::Render()
{
    EndCurrentLine(false);
    return OnRebuildRenderData();
}

// Children are released through the virtual call, so derived boxes run their own cleanup before
// the list is emptied. Size, Style, Baseline and EndsWithBreak keep their old values here, which
// matters if the box is reused.
void dfMarkupBox::Release()
{
    for (const managed::Ref<dfMarkupBox>& child : *Children)
        child->Release();
    Children->Clear();
    Element = nullptr;
    Parent = nullptr;
    Margins = dfMarkupBorders();
    currentLine = nullptr;
    currentLinePosition = 0;
}

} // namespace GuiKit
