#include "ScriptApi/GUI/GUILayoutUtility.h"

namespace VelmoEngine {

using Cache = GUILayoutUtility::LayoutCache;

managed::Ref<GUILayoutUtility::CacheMap> GUILayoutUtility::s_LayoutCaches;
managed::Ref<GUILayoutUtility::CacheMap> GUILayoutUtility::s_WindowCaches;
managed::Ref<Cache> GUILayoutUtility::current;
managed::Ref<GUIStyle> GUILayoutUtility::s_SpaceStyle;

void Cache::Ctor()
{
    topGroup = LayoutGroup::Create();
    groupStack = managed::New<GenericStack>();
    groupStack->Push(topGroup);
    floatingGroups = LayoutGroup::Create();
}

managed::Ref<Cache> Cache::Create()
{
    managed::Ref<Cache> cache = managed::New<Cache>();
    cache->Ctor();
    return cache;
}

managed::Ref<Cache> GUILayoutUtility::SelectCache(int32_t id, bool isWindow)
{
    (void)id, (void)isWindow;
    return current;
}

void GUILayoutUtility::BeginLayout(int32_t id) { (void)id; }

void GUILayoutUtility::BeginWindow(int32_t windowID, managed::Ref<GUIStyle> style,
                                   managed::Ref<GUILayoutOptionArray> options)
{
    (void)windowID, (void)style, (void)options;
}

void GUILayoutUtility::Layout() {}
void GUILayoutUtility::LayoutToScreen() {}
void GUILayoutUtility::LayoutFreeGroups(managed::Ref<LayoutGroup> container) { (void)container; }
void GUILayoutUtility::LayoutFreeGroup(managed::Ref<LayoutGroup> group) { (void)group; }

managed::Ref<LayoutGroup> GUILayoutUtility::CreateGroup(managed::Ref<managed::Type> groupType)
{
    (void)groupType;
    return LayoutGroup::Create();
}

managed::Ref<LayoutGroup> GUILayoutUtility::BeginLayoutGroup(managed::Ref<GUIStyle> style,
                                                             managed::Ref<GUILayoutOptionArray> options,
                                                             managed::Ref<managed::Type> groupType)
{
    (void)style, (void)options;
    return CreateGroup(std::move(groupType));
}

void GUILayoutUtility::EndLayoutGroup() {}

managed::Ref<LayoutGroup> GUILayoutUtility::BeginLayoutArea(managed::Ref<GUIStyle> style,
                                                            managed::Ref<managed::Type> groupType)
{
    (void)style;
    return CreateGroup(std::move(groupType));
}

Rect GUILayoutUtility::GetRect(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style)
{
    return GetRectForContent(std::move(content), std::move(style), nullptr);
}

Rect GUILayoutUtility::GetRect(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style,
                               managed::Ref<GUILayoutOptionArray> options)
{
    return GetRectForContent(std::move(content), std::move(style), std::move(options));
}

Rect GUILayoutUtility::GetRect(float width, float height)
{
    return GetRectForSize(width, width, height, height, GUIStyle::get_none(), nullptr);
}

Rect GUILayoutUtility::GetRect(float width, float height, managed::Ref<GUIStyle> style,
                               managed::Ref<GUILayoutOptionArray> options)
{
    return GetRectForSize(width, width, height, height, std::move(style), std::move(options));
}

Rect GUILayoutUtility::GetRectForContent(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style,
                                         managed::Ref<GUILayoutOptionArray> options)
{
    (void)content, (void)style, (void)options;
    return kPlaceholderRect;
}

Rect GUILayoutUtility::GetRectForSize(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                      managed::Ref<GUIStyle> style, managed::Ref<GUILayoutOptionArray> options)
{
    (void)minWidth, (void)maxWidth, (void)minHeight, (void)maxHeight, (void)style, (void)options;
    return kPlaceholderRect;
}

managed::Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    if (!s_SpaceStyle)
        s_SpaceStyle = GUIStyle::get_none();
    return s_SpaceStyle;
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    (void)windowID;
    return Rect();
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r)
{
    (void)windowID, (void)r;
}

} // namespace VelmoEngine
