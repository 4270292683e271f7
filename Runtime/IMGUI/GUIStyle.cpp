#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"

GUIStyleState& GUIStyle::GetState(int index)
{
    static constexpr GUIStyleState GUIStyle::*kStates[kStateCount] = {
        &GUIStyle::m_Normal, &GUIStyle::m_Hover, &GUIStyle::m_Active, &GUIStyle::m_Focused,
        &GUIStyle::m_OnNormal, &GUIStyle::m_OnHover, &GUIStyle::m_OnActive, &GUIStyle::m_OnFocused};
    return this->*kStates[index];
}

void GUIStyle::RemapReferences(ReferenceRemapper& remapper)
{
    for (int i = 0; i < kStateCount; ++i)
        GetState(i).m_Background.Transfer(remapper);
    m_Font.Transfer(remapper);
}

RectOffset& GUIStyle::GetRectOffset(int index)
{
    static constexpr RectOffset GUIStyle::*kOffsets[4] = {&GUIStyle::m_Border, &GUIStyle::m_Margin,
                                                           &GUIStyle::m_Padding, &GUIStyle::m_Overflow};
    return this->*kOffsets[index];
}

const GUIStyleState& GUIStyle::GetStyleState(const GUIState&, bool, bool, bool, bool) const { return m_Normal; }
Font* GUIStyle::GetStyleFont() const { return nullptr; }
float GUIStyle::GetLineHeight() const { return 0.0f; }
void GUIStyle::SetDefaultFont(Font*) {}
Font* GUIStyle::GetDefaultFont() { return nullptr; }
Font* GUIStyle::GetBuiltinDefaultFont() { return nullptr; }
void GUIStyle::Draw(GUIState&, const Rectf&, const GUIContent&, bool, bool, bool, bool) const {}
void GUIStyle::DrawWithControlID(GUIState&, const Rectf&, const GUIContent&, int, bool) const {}
void GUIStyle::DrawWithTextSelection(GUIState&, const Rectf&, const GUIContent&, bool, bool, bool, bool, bool, int,
                                     int, const ColorRGBAf&, const ColorRGBAf&) const
{
}
void GUIStyle::DrawCursor(GUIState&, const Rectf&, const GUIContent&, int, const ColorRGBAf&) const {}
float GUIStyle::GetCursorFlashOffset() { return 0.0f; }
Vector2f GUIStyle::CalcSize(GUIState&, const GUIContent&) const { return Vector2f(0.0f, 0.0f); }
float GUIStyle::CalcHeight(GUIState&, const GUIContent&, float) const { return 0.0f; }
void GUIStyle::CalcMinMaxWidth(GUIState&, const GUIContent&, float* minWidth, float* maxWidth) const
{
    *minWidth = *maxWidth = 0.0f;
}
Vector2f GUIStyle::GetCursorPixelPosition(GUIState&, const Rectf&, const GUIContent&, int) const
{
    return Vector2f(0.0f, 0.0f);
}
int GUIStyle::GetCursorStringIndex(GUIState&, const Rectf&, const GUIContent&, const Vector2f&) const { return 0; }
Material* GUIStyle::GetBlitMaterial() { return nullptr; }
Material* GUIStyle::GetClipMaterial() { return nullptr; }
Material* GUIStyle::GetClipTextMaterial() { return nullptr; }

GUIContentRects CalcContentRects(const Rectf&, Vector2f, Vector2f, int, int, Vector2f) { return GUIContentRects(); }
