#pragma once

// How a control looks; owns a native style record. Its states and offsets are borrowed wrappers over the record.

#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUIStyleState.h"
#include "ScriptApi/GUI/RectOffset.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Text.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUIStyle : public managed::Object
{
    VELMO_MEMBERS(GUIStyle)
    VELMO_FIELDS(0, m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused,
                 m_Padding, m_Margin)
    VELMO_STATIC_FIELD_AS(0, s_None, "s_None")
    VELMO_STATIC_FIELDS(managed::kFieldPublic, showKeyboardFocus)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_GETTERS(none, normal, hover, active, focused, onNormal, onHover, onActive, onFocused)
    VELMO_PROPERTIES(margin, padding, name, wordWrap, contentOffset, fixedHeight, stretchWidth, stretchHeight)
    VELMO_GETTERS(imagePosition, fixedWidth, lineHeight, heightDependsOnWidth)
    VELMO_SETTERS(alignment, Internal_clipOffset, font, fontStyle)
    VELMO_OVERLOADS(Draw, void(Rect, bool, bool, bool, bool),
                    void(Rect, managed::Ref<GUIContent>, bool, bool, bool, bool),
                    void(Rect, managed::Ref<GUIContent>, int32_t), void(Rect, managed::Ref<GUIContent>, int32_t, bool))
    VELMO_METHODS(DrawCursor)
    VELMO_OVERLOADS(DrawWithTextSelection, void(Rect, managed::Ref<GUIContent>, int32_t, int32_t, int32_t),
                    void(Rect, managed::Ref<GUIContent>, int32_t, int32_t, int32_t, bool))
    VELMO_METHODS(GetCursorPixelPosition, GetCursorStringIndex, CalcSize, CalcHeight, CalcMinMaxWidth, op_Implicit,
                  ToString)

public:
    GUIStyle() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native style; the first member
    // Borrowed wrappers of the style's states (by state index) and offsets, made on first access; declared
    // fields, so the cycle each forms with this style (through its source style) can be collected.
    managed::Ref<GUIStyleState> m_Normal, m_Hover, m_Active, m_Focused;
    managed::Ref<GUIStyleState> m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    managed::Ref<RectOffset> m_Padding;
    managed::Ref<RectOffset> m_Margin;

    // The managed parameterless constructor: a new default native style, reported to the asset collection.
    void Ctor();
    // `new GUIStyle()` for managed code.
    static managed::Ref<GUIStyle> Create();
    // The empty style, made (with its native style) on first use.
    static managed::Ref<GUIStyle> get_none();

    static managed::Ref<GUIStyle> s_None;
    // Whether text fields show the keyboard focus (read when drawing with text selection).
    static bool showKeyboardFocus;

    managed::Ref<GUIStyleState> get_normal();
    managed::Ref<GUIStyleState> get_hover();
    managed::Ref<GUIStyleState> get_active();
    managed::Ref<GUIStyleState> get_focused();
    managed::Ref<GUIStyleState> get_onNormal();
    managed::Ref<GUIStyleState> get_onHover();
    managed::Ref<GUIStyleState> get_onActive();
    managed::Ref<GUIStyleState> get_onFocused();

    // Get: the borrowed wrapper; set: the given offset's values are copied into the style.
    managed::Ref<RectOffset> get_margin();
    void set_margin(managed::Ref<RectOffset> value);
    managed::Ref<RectOffset> get_padding();
    void set_padding(managed::Ref<RectOffset> value);

    managed::Ref<managed::String> get_name();
    void set_name(managed::Ref<managed::String> value);
    int32_t get_imagePosition();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    void set_Internal_clipOffset(Vector2 value);
    float get_fixedWidth();
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    void set_font(managed::Ref<Font> value);
    void set_fontStyle(int32_t value);
    // The native line height rounded to the nearest integer (halves to even).
    float get_lineHeight();
    // fixedHeight 0, word wrap on and not image only.
    bool get_heightDependsOnWidth();

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, managed::Ref<GUIContent> content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus);
    void Draw(Rect position, managed::Ref<GUIContent> content, int32_t controlID);
    // A null content logs an error and draws nothing.
    void Draw(Rect position, managed::Ref<GUIContent> content, int32_t controlID, bool on);
    // On repaint only: the caret at index, blinking with the skin's flash speed.
    void DrawCursor(Rect position, managed::Ref<GUIContent> content, int32_t controlID, int32_t characterIndex);
    void DrawWithTextSelection(Rect position, managed::Ref<GUIContent> content, int32_t controlID,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter);
    void DrawWithTextSelection(Rect position, managed::Ref<GUIContent> content, int32_t controlID,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                               bool drawSelectionAsComposition);

    Vector2 GetCursorPixelPosition(Rect position, managed::Ref<GUIContent> content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, managed::Ref<GUIContent> content, Vector2 cursorPixelPosition);
    Vector2 CalcSize(managed::Ref<GUIContent> content);
    float CalcHeight(managed::Ref<GUIContent> content, float width);
    void CalcMinMaxWidth(managed::Ref<GUIContent> content, float& minWidth, float& maxWidth);

    // A style by name from the current skin; without one, an error and the skin's error style.
    static managed::Ref<GUIStyle> op_Implicit(managed::Ref<managed::String> name);
    managed::Ref<managed::String> ToString();

protected:
    void Finalize() override;
};

} // namespace VelmoEngine
