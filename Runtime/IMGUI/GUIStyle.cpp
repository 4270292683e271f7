/*
 * Picks what a GUIStyle draws with: the state record for a set of flags, and the font. Both are
 * fallback chains over object references that are resolved at the time of use, so a background or
 * font that no longer resolves is passed over for the next choice. The default fonts are shared by
 * the whole process; the index lookups go through tables of member pointers.
 */
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/IMGUI/GUIState.h"

GUIStyleState& GUIStyle::GetState(int index)
{
    // The table order is the index contract of GetState; index is not checked and must be 0 to 7.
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

namespace
{
// The GUI default font (SetDefaultFont) and the cached built-in one.
PPtr<Font> s_DefaultFont;
PPtr<Font> s_BuiltinDefaultFont;

bool HasBackground(const GUIStyleState& state)
{
    return state.m_Background.Dereference() != nullptr;
}
} // namespace

const GUIStyleState& GUIStyle::GetStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                             bool hasKeyboardFocus) const
{
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const bool enabled = state.enabled != 0;

    // Later tests win: hover, then focus, then active. Focus without its own background borrows
    // the hover look even when the pointer is elsewhere.
    const GUIStyleState* chosen = nullptr;
    if (isHover && HasBackground(hover))
        chosen = &hover;
    if (hasKeyboardFocus)
    {
        if (HasBackground(focused))
            chosen = &focused;
        else if (HasBackground(hover))
            chosen = &hover;
    }
    // Active needs the pointer over the control, so a pressed control whose pointer has left shows
    // its focus or normal look.
    if (isActive && isHover && HasBackground(active))
        chosen = &active;

    if (!on)
    {
        if (!enabled)
            chosen = &m_Normal;
        return chosen != nullptr && HasBackground(*chosen) ? *chosen : m_Normal;
    }
    // Disabled and on gives on-normal, or plain normal when on-normal has no background.
    if (chosen == nullptr || !HasBackground(*chosen) || !enabled)
        return HasBackground(m_OnNormal) ? m_OnNormal : m_Normal;
    return *chosen;
}

Font* GUIStyle::GetStyleFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    if (Font* font = s_DefaultFont.Dereference())
        return font;
    return GetBuiltinDefaultFont();
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetStyleFont();
    return font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

// Null stands for the built-in font (none when there is none).
void GUIStyle::SetDefaultFont(Font* font)
{
    s_DefaultFont = font != nullptr ? font : GetBuiltinFont();
}

Font* GUIStyle::GetDefaultFont()
{
    return s_DefaultFont.Dereference();
}

Font* GUIStyle::GetBuiltinDefaultFont()
{
    if (Font* font = s_BuiltinDefaultFont.Dereference())
        return font;
    Font* font = GetBuiltinFont();
    if (font == nullptr)
    {
        // The failure is not cached, so a later call looks for the font again and logs again.
        LogString("Couldn't load default font or font material!");
        return nullptr;
    }
    s_BuiltinDefaultFont = font;
    return font;
}
