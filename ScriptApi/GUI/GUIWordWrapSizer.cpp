/*
 * Measures a layout entry in two passes: CalcWidth asks the style for the content's width range,
 * and CalcHeight later asks for the height at the width in rect. A limit of zero means open in
 * both passes, so a non-zero limit from the options wins over the measured one.
 */
#include "ScriptApi/GUI/GUIWordWrapSizer.h"

namespace VelmoEngine {

void WordWrapLayoutEntry::Ctor(managed::Ref<GUIStyle> entryStyle, managed::Ref<GUIContent> entryContent,
                               managed::Ref<GUILayoutOptionArray> options)
{
    LayoutEntry::Ctor(0.0f, 0.0f, 0.0f, 0.0f, std::move(entryStyle));
    content = managed::New<GUIContent>();
    content->Ctor(entryContent);
    ApplyOptions(std::move(options));
    // What the options fixed stays; the rest follows the content.
    forcedMinHeight = minHeight;
    // CalcHeight overwrites minHeight and maxHeight, so without these copies a second pass would
    // mistake the first pass's height for an option.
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

void WordWrapLayoutEntry::CalcWidth()
{
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float contentMin = 0.0f, contentMax = 0.0f;
    m_Style->CalcMinMaxWidth(content, contentMin, contentMax);
    // With minWidth 100 from an option and maxWidth 0, only maxWidth takes the measured value.
    if (minWidth == 0.0f)
        minWidth = contentMin;
    if (maxWidth == 0.0f)
        maxWidth = contentMax;
}

// Runs after the width was arranged: the height is the content's at that width.
void WordWrapLayoutEntry::CalcHeight()
{
    if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
        return;
    const float height = m_Style->CalcHeight(content, rect.width);
    minHeight = forcedMinHeight != 0.0f ? forcedMinHeight : height;
    maxHeight = forcedMaxHeight != 0.0f ? forcedMaxHeight : height;
}

} // namespace VelmoEngine
