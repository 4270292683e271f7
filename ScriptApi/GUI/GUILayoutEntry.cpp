#include "ScriptApi/GUI/GUILayoutEntry.h"

namespace VelmoEngine {

int32_t LayoutEntry::indentLevel = 0;

void LayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, managed::Ref<GUIStyle> entryStyle)
{
    minWidth = minW, maxWidth = maxW, minHeight = minH, maxHeight = maxH;
    set_style(entryStyle ? entryStyle : GUIStyle::get_none());
}

void LayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, managed::Ref<GUIStyle> entryStyle,
                       managed::Ref<GUILayoutOptionArray> options)
{
    minWidth = minW, maxWidth = maxW, minHeight = minH, maxHeight = maxH;
    set_style(std::move(entryStyle));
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
    m_Style = value;
    ApplyStyle(std::move(value));
}

managed::Ref<RectOffset> LayoutEntry::get_margin()
{
    return nullptr;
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

void LayoutEntry::ApplyStyle(managed::Ref<GUIStyle> entryStyle)
{
    m_Style = std::move(entryStyle);
}

void LayoutEntry::ApplyOptions(managed::Ref<GUILayoutOptionArray> options)
{
    (void)options;
}

std::string LayoutEntry::DescribeEntry()
{
    return {};
}

managed::Ref<managed::String> LayoutEntry::ToString()
{
    return managed::String::FromUtf8(DescribeEntry());
}

} // namespace VelmoEngine
