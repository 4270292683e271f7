#pragma once

// The automatic layout engine: one layout tree per GUI client and per window. The layout event records entries
// and groups into the current tree, Layout sizes and places it, and the following events read the rectangles back
// in the same order.

#include "ScriptApi/Core/SmallClasses.h"
#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUILayoutGroup.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/GUI/GUIWordWrapSizer.h"
#include "ScriptApi/Math/Rect.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class GUILayoutUtility : public managed::Object
{
public:
    // One client's or window's tree.
    class LayoutCache : public managed::Object
    {
        VELMO_MEMBERS(LayoutCache)
        VELMO_FIELDS(0, topGroup, groupStack, floatingGroups)
        VELMO_METHOD_AS(Ctor, ".ctor")

    public:
        managed::Ref<LayoutGroup> topGroup;         // receives new entries: the innermost open group
        managed::Ref<GenericStack> groupStack;      // open groups, the root at the bottom
        managed::Ref<LayoutGroup> floatingGroups;   // the areas, each laid out by itself

        // A new root group pushed on a new stack, and a new container of areas.
        void Ctor();
        static managed::Ref<LayoutCache> Create();
    };

    using CacheMap = managed::Dictionary<int32_t, managed::Ref<LayoutCache>>;

private:
    VELMO_MEMBERS(GUILayoutUtility)
    VELMO_STATIC_FIELDS(0, s_LayoutCaches, s_WindowCaches, current, s_SpaceStyle)
    VELMO_METHODS(SelectCache, BeginLayout, BeginWindow, Layout, LayoutToScreen, LayoutFreeGroups, LayoutFreeGroup,
                  CreateGroup, BeginLayoutGroup, EndLayoutGroup, BeginLayoutArea)
    VELMO_OVERLOADS(GetRect, Rect(managed::Ref<GUIContent>, managed::Ref<GUIStyle>),
                    Rect(managed::Ref<GUIContent>, managed::Ref<GUIStyle>, managed::Ref<GUILayoutOptionArray>),
                    Rect(float, float),
                    Rect(float, float, managed::Ref<GUIStyle>, managed::Ref<GUILayoutOptionArray>))
    VELMO_METHODS(GetRectForContent, GetRectForSize, Internal_GetWindowRect, Internal_MoveWindow)
    VELMO_GETTERS(spaceStyle)

public:
    static managed::Ref<CacheMap> s_LayoutCaches;  // by client (instance) ID
    static managed::Ref<CacheMap> s_WindowCaches;  // by window ID
    // Shared by every client and window; its three references are those of the cache in use.
    static managed::Ref<LayoutCache> current;
    static managed::Ref<GUIStyle> s_SpaceStyle;

    // current, made on first use (with its cache's groups) so that callers never meet a null one.
    static LayoutCache& GetCurrent();

    // What rectangle requests answer in the layout event.
    static constexpr Rect kPlaceholderRect{0.0f, 0.0f, 1.0f, 1.0f};

    // Makes the cache of id current (a new one for an unseen id) and returns it.
    static managed::Ref<LayoutCache> SelectCache(int32_t id, bool isWindow);
    static void BeginLayout(int32_t id);
    static void BeginWindow(int32_t windowID, managed::Ref<GUIStyle> style, managed::Ref<GUILayoutOptionArray> options);
    // End of a layout event: sizes and places the current tree.
    static void Layout();
    // The same over the whole screen, whatever the content allows.
    static void LayoutToScreen();
    static void LayoutFreeGroups(managed::Ref<LayoutGroup> container);
    static void LayoutFreeGroup(managed::Ref<LayoutGroup> group);

    // A new group of groupType (LayoutGroup or a subclass); an argument error for any other type.
    static managed::Ref<LayoutGroup> CreateGroup(managed::Ref<managed::Type> groupType);
    static managed::Ref<LayoutGroup> BeginLayoutGroup(managed::Ref<GUIStyle> style,
                                                      managed::Ref<GUILayoutOptionArray> options,
                                                      managed::Ref<managed::Type> groupType);
    static void EndLayoutGroup();
    static managed::Ref<LayoutGroup> BeginLayoutArea(managed::Ref<GUIStyle> style, managed::Ref<managed::Type> groupType);

    static Rect GetRect(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style);
    static Rect GetRect(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style,
                        managed::Ref<GUILayoutOptionArray> options);
    static Rect GetRect(float width, float height);
    static Rect GetRect(float width, float height, managed::Ref<GUIStyle> style,
                        managed::Ref<GUILayoutOptionArray> options);
    static Rect GetRectForContent(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style,
                                  managed::Ref<GUILayoutOptionArray> options);
    static Rect GetRectForSize(float minWidth, float maxWidth, float minHeight, float maxHeight,
                               managed::Ref<GUIStyle> style, managed::Ref<GUILayoutOptionArray> options);

    // The style of spaces: a default style whose stretch-width flag is cleared on every read.
    static managed::Ref<GUIStyle> get_spaceStyle();

    // The window list's rectangle of windowID, (0, 0, 0, 0) when there is none; moving resizes it.
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect r);
};

} // namespace VelmoEngine
