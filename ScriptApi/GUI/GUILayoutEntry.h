#pragma once

// One control's entry in the automatic layout: the size range it accepts, how it stretches, the style whose
// margins separate it from its neighbours, and the rectangle the layout gives it.

#include "ScriptApi/GUI/GUILayoutOption.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/GUI/RectOffset.h"
#include "ScriptApi/Math/Rect.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string>

namespace VelmoEngine {

using GUILayoutOptionArray = managed::Array<managed::Ref<GUILayoutOption>>;

class LayoutEntry : public managed::Object
{
    VELMO_MEMBERS(LayoutEntry)
    VELMO_FIELDS(managed::kFieldPublic, minWidth, maxWidth, minHeight, maxHeight, rect, stretchWidth, stretchHeight)
    VELMO_FIELDS(0, m_Style)
    VELMO_STATIC_FIELDS(0, indentLevel)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(float, float, float, float, managed::Ref<GUIStyle>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor",
                      void(float, float, float, float, managed::Ref<GUIStyle>, managed::Ref<GUILayoutOptionArray>))
    VELMO_PROPERTIES(style)
    VELMO_GETTERS(margin)
    VELMO_METHODS(CalcWidth, CalcHeight, ArrangeHorizontal, ArrangeVertical, ApplyStyle, ApplyOptions, ToString)

public:
    float minWidth = 0.0f;
    float maxWidth = 0.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    Rect rect;
    int32_t stretchWidth = 0;
    int32_t stretchHeight = 0;
    managed::Ref<GUIStyle> m_Style;

    // Nesting depth of ToString's indentation.
    static int32_t indentLevel;

    // The sizes and the style (null stands for the empty style), assigned through the style setter.
    void Ctor(float minW, float maxW, float minH, float maxH, managed::Ref<GUIStyle> entryStyle);
    // The same without the null replacement, then the options.
    void Ctor(float minW, float maxW, float minH, float maxH, managed::Ref<GUIStyle> entryStyle,
              managed::Ref<GUILayoutOptionArray> options);
    static managed::Ref<LayoutEntry> Create(float minW, float maxW, float minH, float maxH,
                                            managed::Ref<GUIStyle> entryStyle);
    static managed::Ref<LayoutEntry> Create(float minW, float maxW, float minH, float maxH,
                                            managed::Ref<GUIStyle> entryStyle,
                                            managed::Ref<GUILayoutOptionArray> options);

    managed::Ref<GUIStyle> get_style() { return m_Style; }
    // Stores the style, then lets the entry take its stretch flags (ApplyStyle).
    void set_style(managed::Ref<GUIStyle> value);

    virtual managed::Ref<RectOffset> get_margin();
    virtual void CalcWidth() {}
    virtual void CalcHeight() {}
    virtual void ArrangeHorizontal(float x, float width);
    virtual void ArrangeVertical(float y, float height);
    virtual void ApplyStyle(managed::Ref<GUIStyle> entryStyle);
    virtual void ApplyOptions(managed::Ref<GUILayoutOptionArray> options);
    virtual managed::Ref<managed::String> ToString();

protected:
    void ApplySizeOption(LayoutOptionKind kind, float value);
    // The debugging line without the indentation.
    std::string DescribeEntry();
};

} // namespace VelmoEngine
