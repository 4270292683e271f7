#pragma once

// What a scroll view keeps between events, one object per scroll view control ID (GUIUtility's state objects):
// its rectangles, the scroll position and whether a scroll made here replaces the caller's position at the next
// BeginScrollView.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class ScrollViewState : public managed::Object
{
    VELMO_MEMBERS(ScrollViewState)
    VELMO_FIELDS(managed::kFieldPublic, position, visibleRect, viewRect, scrollPosition, apply)
    VELMO_METHODS(ScrollTo, ScrollTowards, ScrollNeededToSee)

public:
    Rect position;        // the view on screen
    Rect visibleRect;     // the content's visible part: content origin, view size less the scrollbars
    Rect viewRect;        // the content rectangle the caller gave
    Vector2 scrollPosition;
    bool apply = false;   // scrollPosition was changed here: the next BeginScrollView returns it

    // Scrolls so that position (content coordinates) is visible.
    void ScrollTo(Rect position);
    // The same, moving at most maxDelta; false when it is visible already.
    bool ScrollTowards(Rect position, float maxDelta);
    // How far the view has to move to show position, kept within the content.
    Vector2 ScrollNeededToSee(Rect position);
};

} // namespace VelmoEngine
