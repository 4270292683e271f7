#pragma once

// The layout entry of word-wrapped content: its width range comes from the content, its height from the width it
// is given.

#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUILayoutEntry.h"

#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class WordWrapLayoutEntry : public LayoutEntry
{
    VELMO_MEMBERS(WordWrapLayoutEntry)
    VELMO_FIELDS(0, content, forcedMinHeight, forcedMaxHeight)
    VELMO_METHOD_AS(Ctor, ".ctor")

public:
    managed::Ref<GUIContent> content;  // a copy: the caller's content may be a shared temporary
    float forcedMinHeight = 0.0f;      // 0: not forced by an option
    float forcedMaxHeight = 0.0f;

    void Ctor(managed::Ref<GUIStyle> entryStyle, managed::Ref<GUIContent> entryContent,
              managed::Ref<GUILayoutOptionArray> options);
    static managed::Ref<WordWrapLayoutEntry> Create(managed::Ref<GUIStyle> entryStyle,
                                                    managed::Ref<GUIContent> entryContent,
                                                    managed::Ref<GUILayoutOptionArray> options);

    void CalcWidth() override;
    void CalcHeight() override;
};

} // namespace VelmoEngine
