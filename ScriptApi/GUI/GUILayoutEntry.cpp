/*
 * Keeps the size range, stretch weights, style and final rectangle of one item in an automatic
 * layout. Construction stores the raw sizes, then the style, which sets the stretch flags, then
 * any options, which can overrule both. The containing group reads those values when it measures
 * and writes the rectangle back through ArrangeHorizontal and ArrangeVertical. ApplyStyle,
 * ApplyOptions and the arranging are virtual, so a group runs its own versions along the same
 * path. The static indentLevel is shared by all entries and affects only the debugging text.
 */
#include "ScriptApi/GUI/GUILayoutEntry.h"


#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"

#include <cstdio>

namespace VelmoEngine {

int32_t LayoutEntry::indentLevel = 0;

void LayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, managed::Ref<GUIStyle> entryStyle)
{
    minWidth = minW, maxWidth = maxW, minHeight = minH, maxHeight = maxH;
    set_style(entryStyle ? std::move(entryStyle) : GUIStyle::get_none());
}

void LayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, managed::Ref<GUIStyle> entryStyle,
                       managed::Ref<GUILayoutOptionArray> options)
{
    minWidth = minW, maxWidth = maxW, minHeight = minH, maxHeight = maxH;
    set_style(std::move(entryStyle));
    // Must follow the style: set_style overwrites both stretch flags, so options applied earlier
    // would lose theirs.
    ApplyOptions(std::move(options));
}

managed::Ref<LayoutEntry> LayoutEntry::Create(float minW, float maxW, float minH, float maxH,
                                              managed::Ref<GUIStyle> entryStyle)
{
    managed::Ref<LayoutEntry> entry = managed::New<LayoutEntry>();
    entry->Ctor(minW, maxW, minH, maxH, std::move(entryStyle));
    return entry;
}

managed::Ref<LayoutEntry> LayoutEntry::Create(float minW, float maxW, float minH, float maxH,
                                              managed::Ref<GUIStyle> entryStyle,
                                              managed::Ref<GUILayoutOptionArray> options)
{
    managed::Ref<LayoutEntry> entry = managed::New<LayoutEntry>();
    entry->Ctor(minW, maxW, minH, maxH, std::move(entryStyle), std::move(options));
    return entry;
}

void LayoutEntry::set_style(managed::Ref<GUIStyle> value)
{
    // ApplyStyle is virtual and also stores the style itself, so calling it directly has the same
    // effect on m_Style.
    m_Style = value;
    ApplyStyle(std::move(value));
}

managed::Ref<RectOffset> LayoutEntry::get_margin()
{
    return m_Style->get_margin();
}

void LayoutEntry::ArrangeHorizontal(float x, float width)
{
    rect.x = x;
    rect.width = width;
}

void LayoutEntry::ArrangeVertical(float y, float height)
{
    rect.y = y;
    rect.height = height;
}

// The flags are read now: later changes to the style do not reach the entry.
void LayoutEntry::ApplyStyle(managed::Ref<GUIStyle> entryStyle)
{
    if (!entryStyle)
        managed::RaiseNullReference();
    // A fixed size in the style wins over its stretch flag: fixedWidth 80 with stretchWidth set
    // still gives 0.
    stretchWidth = entryStyle->get_fixedWidth() == 0.0f && entryStyle->get_stretchWidth() ? 1 : 0;
    stretchHeight = entryStyle->get_fixedHeight() == 0.0f && entryStyle->get_stretchHeight() ? 1 : 0;
    m_Style = std::move(entryStyle);
}

// One size option on its axis; the corrections keep min <= max with the values as they stand now.
void LayoutEntry::ApplySizeOption(LayoutOptionKind kind, float value)
{
    // The order of options matters. Starting from 0-0, a minimum of 50 and then a maximum of 30
    // ends as 30-30, while the reverse order ends as 50-50, because the later option moves the
    // other bound.
    const bool width = kind == LayoutOptionKind::FixedWidth || kind == LayoutOptionKind::MinWidth ||
                       kind == LayoutOptionKind::MaxWidth;
    float& min = width ? minWidth : minHeight;
    float& max = width ? maxWidth : maxHeight;
    int32_t& stretch = width ? stretchWidth : stretchHeight;
    switch (kind)
    {
    case LayoutOptionKind::FixedWidth:
    case LayoutOptionKind::FixedHeight:
        min = max = value;
        stretch = 0;
        break;
    case LayoutOptionKind::MinWidth:
    case LayoutOptionKind::MinHeight:
        // Unlike the fixed and maximum cases, a minimum leaves the stretch flag alone.
        min = value;
        if (max < min)
            max = min;
        break;
    default:  // the maximum
        max = value;
        if (min > max)
            min = max;
        stretch = 0;
        break;
    }
}

// Options run in array order, so a stretch option placed after a maximum turns stretching back on.
// The closing correction matters for an axis that had no size option: constructor sizes of 40-20
// become 40-40. A null array returns before it and leaves such sizes as they are.
void LayoutEntry::ApplyOptions(managed::Ref<GUILayoutOptionArray> options)
{
    if (!options)
        return;
    for (const managed::Ref<GUILayoutOption>& option : *options)
    {
        if (!option)
            managed::RaiseNullReference();
        switch (option->kind)
        {
        case LayoutOptionKind::FixedWidth:
        case LayoutOptionKind::FixedHeight:
        case LayoutOptionKind::MinWidth:
        case LayoutOptionKind::MinHeight:
        case LayoutOptionKind::MaxWidth:
        case LayoutOptionKind::MaxHeight:
            ApplySizeOption(option->kind, managed::UnboxChecked<float>(option->value));
            break;
        case LayoutOptionKind::StretchWidth:
            stretchWidth = managed::UnboxChecked<int32_t>(option->value);
            break;
        case LayoutOptionKind::StretchHeight:
            stretchHeight = managed::UnboxChecked<int32_t>(option->value);
            break;
        default:
            break;
        }
    }
    // A maximum of 0 stays: for a group it means "not limited".
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

namespace {

std::string Number(float value)
{
    char text[32];
    // %g keeps six significant digits, so 12.5 prints as is and 1234567 becomes 1.23457e+06; both
    // fit the buffer.
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

} // namespace

std::string LayoutEntry::DescribeEntry()
{
    std::string styleName = "<no style>";
    if (m_Style)
    {
        const managed::Ref<managed::String> name = m_Style->get_name();
        styleName = name ? name->ToUtf8() : std::string();
    }
    const managed::Class* klass = GetClass();
    // Ranges show start and end, not size: x 10 with width 100 prints as "x 10-110". A trailing +
    // marks an axis that stretches.
    std::string text = "[" + styleName + ", " + (klass ? klass->GetName() : std::string("LayoutEntry")) +
                       ": x " + Number(rect.x) + "-" + Number(rect.x + rect.width) + ", y " + Number(rect.y) + "-" +
                       Number(rect.y + rect.height) + "]";
    text += "   w: " + Number(minWidth) + "-" + Number(maxWidth) + (stretchWidth != 0 ? "+" : "");
    text += ", h: " + Number(minHeight) + "-" + Number(maxHeight) + (stretchHeight != 0 ? "+" : "");
    return text;
}

managed::Ref<managed::String> LayoutEntry::ToString()
{
    // A negative level counts as 0, since converting it to size_t would ask for an enormous
    // string.
    return managed::String::FromUtf8(std::string(size_t(indentLevel > 0 ? indentLevel : 0), ' ') + DescribeEntry());
}

} // namespace VelmoEngine
