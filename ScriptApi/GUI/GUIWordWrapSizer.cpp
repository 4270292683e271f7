#include "ScriptApi/GUI/GUIWordWrapSizer.h"

namespace VelmoEngine {

void WordWrapLayoutEntry::Ctor(managed::Ref<GUIStyle> entryStyle, managed::Ref<GUIContent> entryContent,
                               managed::Ref<GUILayoutOptionArray> options)
{
    LayoutEntry::Ctor(0.0f, 0.0f, 0.0f, 0.0f, std::move(entryStyle));
    content = std::move(entryContent);
    ApplyOptions(std::move(options));
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

managed::Ref<WordWrapLayoutEntry> WordWrapLayoutEntry::Create(managed::Ref<GUIStyle> entryStyle,
                                                              managed::Ref<GUIContent> entryContent,
                                                              managed::Ref<GUILayoutOptionArray> options)
{
    managed::Ref<WordWrapLayoutEntry> entry = managed::New<WordWrapLayoutEntry>();
    entry->Ctor(std::move(entryStyle), std::move(entryContent), std::move(options));
    return entry;
}

void WordWrapLayoutEntry::CalcWidth() {}
void WordWrapLayoutEntry::CalcHeight() {}

} // namespace VelmoEngine
