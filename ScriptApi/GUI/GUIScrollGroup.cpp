#include "ScriptApi/GUI/GUIScrollGroup.h"

#include <algorithm>

namespace VelmoEngine {

using managed::Ref;

namespace scrollgroup {

// What a scroll view reports to its parent on an axis it scrolls: never more than this minimum.
constexpr float kMaxReportedMinimum = 32.0f;

// The room a bar takes at the view's bottom (horizontal) or right (vertical); none without a style.
float HorizontalBarRoom(const Ref<GUIStyle>& style)
{
    return style ? style->get_fixedHeight() + float(style->get_margin()->get_top()) : 0.0f;
}
float VerticalBarRoom(const Ref<GUIStyle>& style)
{
    return style ? style->get_fixedWidth() + float(style->get_margin()->get_left()) : 0.0f;
}

// One axis's size calculation: calc measures the content, with the options' limits cleared when the axis scrolls;
// the content's range is kept, extra (a planned bar's room) added, and the parent sees at most 32 pixels as the
// minimum unless the options set limits, which win.
template <class Calc>
void MeasureScrolled(bool scrolls, float& min, float& max, int32_t& stretch, float& contentMin, float& contentMax,
                     float extra, Calc calc)
{
    const float savedMin = min, savedMax = max;
    if (scrolls)
        min = max = 0.0f;
    calc();
    contentMin = min;
    contentMax = max;
    min += extra;
    max += extra;
    if (!scrolls)
        return;
    if (min > kMaxReportedMinimum)
        min = kMaxReportedMinimum;
    if (savedMin != 0.0f)
        min = savedMin;
    if (savedMax != 0.0f)
    {
        max = savedMax;
        stretch = 0;
    }
}

} // namespace scrollgroup

void ScrollLayoutGroup::Ctor()
{
    allowHorizontalScroll = true;
    allowVerticalScroll = true;
    LayoutGroup::Ctor();
}

Ref<ScrollLayoutGroup> ScrollLayoutGroup::Create()
{
    Ref<ScrollLayoutGroup> group = managed::New<ScrollLayoutGroup>();
    group->Ctor();
    return group;
}

void ScrollLayoutGroup::CalcWidth()
{
    scrollgroup::MeasureScrolled(allowHorizontalScroll, minWidth, maxWidth, stretchWidth, contentMinWidth,
                                 contentMaxWidth, 0.0f, [this] { LayoutGroup::CalcWidth(); });
}

void ScrollLayoutGroup::ArrangeHorizontal(float x, float width)
{
    float w = width;
    if (needsVerticalScrollbar)
        w -= scrollgroup::VerticalBarRoom(verticalScrollbar);
    if (allowHorizontalScroll && w < contentMinWidth)
    {
        // The content does not fit: it keeps its minimum and scrolls; the view keeps the width it was given.
        needsHorizontalScrollbar = true;
        minWidth = contentMinWidth;
        maxWidth = contentMaxWidth;
        LayoutGroup::ArrangeHorizontal(x, contentMinWidth);
        rect.width = width;
        clientWidth = contentMinWidth;
        return;
    }
    needsHorizontalScrollbar = alwaysShowHorizontal;
    if (allowHorizontalScroll)
    {
        minWidth = contentMinWidth;
        maxWidth = contentMaxWidth;
    }
    LayoutGroup::ArrangeHorizontal(x, w);
    rect.width = width;
    clientWidth = w;
}

void ScrollLayoutGroup::CalcHeight()
{
    // The horizontal placement, which ran before, decided on the bar.
    const float barRoom = needsHorizontalScrollbar ? scrollgroup::HorizontalBarRoom(horizontalScrollbar) : 0.0f;
    scrollgroup::MeasureScrolled(allowVerticalScroll, minHeight, maxHeight, stretchHeight, contentMinHeight,
                                 contentMaxHeight, barRoom, [this] { LayoutGroup::CalcHeight(); });
}

void ScrollLayoutGroup::ArrangeVertical(float y, float height)
{
    float h = height;
    if (needsHorizontalScrollbar)
        h -= scrollgroup::HorizontalBarRoom(horizontalScrollbar);
    if (allowVerticalScroll && h < contentMinHeight)
    {
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            // A vertical bar now takes room nobody set aside: lay the content out again narrower, so that
            // wrapped text gets its height for that width.
            clientWidth = std::max(rect.width - scrollgroup::VerticalBarRoom(verticalScrollbar), contentMinWidth);
            const float outer = rect.width;
            ArrangeHorizontal(rect.x, clientWidth);
            CalcHeight();
            rect.width = outer;
        }
        const float savedMin = minHeight, savedMax = maxHeight;
        minHeight = contentMinHeight;
        maxHeight = contentMaxHeight;
        LayoutGroup::ArrangeVertical(y, contentMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        rect.height = height;
        clientHeight = contentMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = contentMinHeight;
        maxHeight = contentMaxHeight;
    }
    LayoutGroup::ArrangeVertical(y, h);
    rect.height = height;
    clientHeight = h;
}

} // namespace VelmoEngine
