#pragma once
// The native records of the GUI's styles: RectOffset, GUIStyleState and
// GUIStyle, with their serialized field lists (templates over the transfer
// backends) and the style's object references. Plain values: copied
// member-wise, destroyed without work beyond the name.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Textures/Texture2D.h"

class ReferenceRemapper;
class Material;
struct GUIState;
struct GUIContent;
struct CachedTextMesh;

// The node flag of colour and vector fields in type trees.
constexpr UInt32 kGUIValueNodeFlag = 0x200000;

// Spacing on the four sides of a rectangle.
struct RectOffset
{
    int m_Left = 0;
    int m_Right = 0;
    int m_Top = 0;
    int m_Bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
    bool operator==(const RectOffset& o) const
    {
        return m_Left == o.m_Left && m_Right == o.m_Right && m_Top == o.m_Top && m_Bottom == o.m_Bottom;
    }
};
template<> struct TransferMinimumStreamSize<RectOffset> { static constexpr size_t Get() { return 16; } };

// How a control looks in one state: no background and black text by default.
struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor", kGUIValueNodeFlag);
    }
};

class GUIStyle
{
public:
    static constexpr int kStateCount = 8;

    // Empty name, default states, zero offsets, no font, rich text and
    // stretching in width on, everything else 0.
    GUIStyle() = default;

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The nine references, the eight state backgrounds in state order and
    // then the font, through the remapper's functor with its current field
    // flags (stored back only when it writes back).
    void RemapReferences(ReferenceRemapper& remapper);

    // 0 normal, 1 hover, 2 active, 3 focused, 4..7 the same when on.
    GUIStyleState& GetState(int index);
    const GUIStyleState& GetState(int index) const { return const_cast<GUIStyle*>(this)->GetState(index); }
    // 0 border, 1 margin, 2 padding, 3 overflow.
    RectOffset& GetRectOffset(int index);

    // The state drawn for these flags: only states with a live background
    // are chosen, falling back to normal (on-normal, then normal, when on).
    const GUIStyleState& GetStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                       bool hasKeyboardFocus) const;
    // The style's font, else the GUI default font, else the built-in one.
    Font* GetStyleFont() const;
    // The font's line spacing at m_FontSize (0 without a font).
    float GetLineHeight() const;

    // The GUI default font; null means the built-in font.
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();
    // The built-in "Arial.ttf", cached; null (logged) when there is none.
    static Font* GetBuiltinDefaultFont();

    // Drawing (repaint events only; positions are local to the clip top).
    void Draw(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive,
              bool on, bool hasKeyboardFocus) const;
    // Hover, active and focus taken from the control ID and the GUI state.
    void DrawWithControlID(GUIState& state, const Rectf& position, const GUIContent& content, int controlID,
                           bool on) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int firstPos, int lastPos, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    void DrawCursor(GUIState& state, const Rectf& position, const GUIContent& content, int pos,
                    const ColorRGBAf& cursorColor) const;
    // The time of the last input event; text fields blink relative to it.
    static float GetCursorFlashOffset();

    // Measuring and cursor queries.
    Vector2f CalcSize(GUIState& state, const GUIContent& content) const;
    float CalcHeight(GUIState& state, const GUIContent& content, float width) const;
    void CalcMinMaxWidth(GUIState& state, const GUIContent& content, float* minWidth, float* maxWidth) const;
    Vector2f GetCursorPixelPosition(GUIState& state, const Rectf& position, const GUIContent& content,
                                    int index) const;
    int GetCursorStringIndex(GUIState& state, const Rectf& position, const GUIContent& content,
                             const Vector2f& point) const;

    // The GUI materials, made on first use (with the clip texture) and kept.
    static Material* GetBlitMaterial();
    static Material* GetClipMaterial();
    static Material* GetClipTextMaterial();
    // Forgets the three materials without destroying them, so the next use
    // makes them from the built-in shaders again (tests that switch devices).
    static void ResetMaterials();

private:
    void DrawBackground(GUIState& state, const Rectf& r, const GUIStyleState& s) const;
    void DrawContent(GUIState& state, const Rectf& r, const GUIContent& content, const GUIStyleState& s) const;
    void DrawText(GUIState& state, const Rectf& textRect, CachedTextMesh& mesh) const;
    void DrawSelection(GUIState& state, const Rectf& r, const GUIContent& content, int first, int last,
                       const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawComposition(GUIState& state, const Rectf& r, const GUIContent& content, int first, int last,
                         const GUIStyleState& s) const;
    // The clip of selections and underlines: the visible rect, or with text
    // clipping the content rect cut to it and moved by the offsets (true).
    bool SetTextClip(GUIState& state, const Rectf& contentRect) const;
    // The text mesh every measure and cursor query uses (null without a font).
    CachedTextMesh* GetMeasureTextMesh(GUIState& state, const Rectf& rect, const GUIContent& content) const;

public:

    EngineString m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    PPtr<Font> m_Font;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int m_TextClipping = 0;
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
    Vector2f m_ClipOffset; // set by scripts, not serialized
};
// Where the image and the text of a content go inside the content
// rectangle c (images shrink to fit, never grow).
struct GUIContentRects
{
    Rectf imageRect;
    Rectf textRect;
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
};
GUIContentRects CalcContentRects(const Rectf& c, Vector2f imageSize, Vector2f textSize, int imagePosition,
                                 int alignment, Vector2f offset);

// The stream form of a style with an empty name.
template<> struct TransferMinimumStreamSize<GUIStyle> { static constexpr size_t Get() { return 312; } };

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Normal, "m_Normal");
    transfer.Transfer(m_Hover, "m_Hover");
    transfer.Transfer(m_Active, "m_Active");
    transfer.Transfer(m_Focused, "m_Focused");
    transfer.Transfer(m_OnNormal, "m_OnNormal");
    transfer.Transfer(m_OnHover, "m_OnHover");
    transfer.Transfer(m_OnActive, "m_OnActive");
    transfer.Transfer(m_OnFocused, "m_OnFocused");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset", kGUIValueNodeFlag);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}
