#pragma once

// A node of the layout tree: stacks its entries along one axis, computes its own size range from theirs and
// shares the size it is given among them. During the events after the layout event it hands them out again, one
// per request.

#include "ScriptApi/GUI/GUILayoutEntry.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class LayoutGroup : public LayoutEntry
{
    VELMO_MEMBERS(LayoutGroup)
    VELMO_FIELDS(managed::kFieldPublic, entries, ownMargin, isVertical, resetsCoordinates, spacing, isWindow, windowID,
                 cursor, stretchableCountX, stretchableCountY, heightOptionGiven, widthOptionGiven, childMinWidth,
                 childMaxWidth, childMinHeight, childMaxHeight)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_METHODS(Add, ResetCursor, NextEntry)

public:
    using EntryList = managed::List<managed::Ref<LayoutEntry>>;

    managed::Ref<EntryList> entries;
    managed::Ref<RectOffset> ownMargin;
    bool isVertical = true;
    bool resetsCoordinates = false;
    float spacing = 0.0f;
    bool isWindow = false;
    int32_t windowID = -1;
    int32_t cursor = 0;
    int32_t stretchableCountX = 100;
    int32_t stretchableCountY = 100;
    bool heightOptionGiven = false;
    bool widthOptionGiven = false;
    float childMinWidth = 100.0f;
    float childMaxWidth = 100.0f;
    float childMinHeight = 100.0f;
    float childMaxHeight = 100.0f;

    // An empty vertical group with the empty style (its own ApplyStyle runs).
    void Ctor();
    static managed::Ref<LayoutGroup> Create();

    void Add(managed::Ref<LayoutEntry> entry);
    void ResetCursor() { cursor = 0; }
    // The next child; past the last one an argument error naming the position, the count and the event type.
    managed::Ref<LayoutEntry> NextEntry();

    managed::Ref<RectOffset> get_margin() override { return ownMargin; }
    void CalcWidth() override;
    void CalcHeight() override;
    void ArrangeHorizontal(float x, float width) override;
    void ArrangeVertical(float y, float height) override;
    void ApplyStyle(managed::Ref<GUIStyle> groupStyle) override;
    void ApplyOptions(managed::Ref<GUILayoutOptionArray> options) override;
    managed::Ref<managed::String> ToString() override;
};

} // namespace VelmoEngine
