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

// The limits the caller's options set win over the capped content size.
void CapReported(float& min, float& max, int32_t& stretch, float savedMin, float savedMax)
{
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
    const float savedMin = minWidth, savedMax = maxWidth;
    // Measure the content's own extent, not the limits of the options.
    if (allowHorizontalScroll)
        minWidth = maxWidth = 0.0f;
    LayoutGroup::CalcWidth();
    contentMinWidth = minWidth;
    contentMaxWidth = maxWidth;
    if (allowHorizontalScroll)
        scrollgroup::CapReported(minWidth, maxWidth, stretchWidth, savedMin, savedMax);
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
    needsHorizontalScrollbar = false;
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
    const float savedMin = minHeight, savedMax = maxHeight;
    if (allowVerticalScroll)
        minHeight = maxHeight = 0.0f;
    LayoutGroup::CalcHeight();
    contentMinHeight = minHeight;
    contentMaxHeight = maxHeight;
    // The horizontal placement, which ran before, decided on the bar.
    if (needsHorizontalScrollbar)
    {
        const float room = scrollgroup::HorizontalBarRoom(horizontalScrollbar);
        minHeight += room;
        maxHeight += room;
    }
    if (allowVerticalScroll)
        scrollgroup::CapReported(minHeight, maxHeight, stretchHeight, savedMin, savedMax);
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
