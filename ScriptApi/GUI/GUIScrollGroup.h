#pragma once

// The layout group of an automatically laid out scroll view: its content keeps its own size when the view gets
// less room (and a scrollbar is planned for it), while its parent sees a minimum of at most 32 pixels per axis.

#include "ScriptApi/GUI/GUILayoutGroup.h"
#include "ScriptApi/GUI/GUIStyle.h"

#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class ScrollLayoutGroup : public LayoutGroup
{
    VELMO_MEMBERS(ScrollLayoutGroup)
    VELMO_FIELDS(managed::kFieldPublic, contentMinWidth, contentMaxWidth, contentMinHeight, contentMaxHeight,
                 clientWidth, clientHeight, allowHorizontalScroll, allowVerticalScroll, needsHorizontalScrollbar,
                 needsVerticalScrollbar, alwaysShowHorizontal, horizontalScrollbar, verticalScrollbar)
    VELMO_METHOD_AS(Ctor, ".ctor")

public:
    float contentMinWidth = 0.0f;
    float contentMaxWidth = 0.0f;
    float contentMinHeight = 0.0f;
    float contentMaxHeight = 0.0f;
    float clientWidth = 0.0f;   // the scrolled area the view control gets
    float clientHeight = 0.0f;
    bool allowHorizontalScroll = true;
    bool allowVerticalScroll = true;
    bool needsHorizontalScrollbar = false;
    bool needsVerticalScrollbar = false;
    // The horizontal bar was asked for: it takes its room also when the content fits.
    bool alwaysShowHorizontal = false;
    managed::Ref<GUIStyle> horizontalScrollbar;  // its fixed height and top margin are the room it takes
    managed::Ref<GUIStyle> verticalScrollbar;    // its fixed width and left margin

    void Ctor();
    static managed::Ref<ScrollLayoutGroup> Create();

    void CalcWidth() override;
    void ArrangeHorizontal(float x, float width) override;
    void CalcHeight() override;
    void ArrangeVertical(float y, float height) override;
};

} // namespace VelmoEngine
