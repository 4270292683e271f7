#pragma once
// The one text layout behind the text mesh cache and the script generator:
// a string becomes four vertices per character position, up to eight index
// lists (one per material), the pen position and advance of every character,
// the start and height of every line, and the bounds. Built on the stack,
// run once, destroyed. Pen y grows downwards by one line height per line;
// callers flip or offset the result. Main thread only.
#include <vector>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/RichTextMarkup.h"
#include "Runtime/IMGUI/UTF16String.h"

// The vertex layout the text mesh and the dynamic vertex buffer share.
struct TextVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 24, "text vertices are 24 bytes");

// One level of the layout's format stack (the font's record).
typedef FormatEntry TextFormat;

class TextLayoutGenerator
{
public:
    enum { kMaxMaterials = 8, kMaxCharacters = 16382 };

    // fontSize 0: the font's size. maxWidth 0 or less: no wrapping.
    // vertices belongs to the caller; Prepare sizes it.
    TextLayoutGenerator(const UTF16String& text, Font* font, ColorRGBA32 color, int fontSize, float maxWidth,
                        float maxHeight, bool richText, int fontStyle, float lineSpacing, int alignment,
                        int tabSize, bool pixelCorrect, float scale, dynamic_array<TextVertex>& vertices);

    // Parses markup, sizes the arrays (vertices to GetReservedVertexCount()), asks the font for the glyphs; true
    // when one line of the base height fits in maxHeight.
    bool Prepare();
    // Lays out every character; false when the text was cut at maxHeight.
    bool Layout();
    // Prepare, then Layout unless Prepare failed and the first line must fit.
    bool Run(bool requireFirstLineFits);
    Rectf GetBounds() const;

    // Before Run: room for count indices in list 0 (its one growth).
    void ReserveIndices(size_t count) { m_IndexLists[0].reserve(count); }

    int GetMaterialCount() const { return m_MaterialCount; }
    // Lists 0 .. kMaxMaterials - 1; the caller may swap a list out.
    const dynamic_array<UInt16>& GetIndexList(int material) const { return m_IndexLists[material]; }
    dynamic_array<UInt16>& GetIndexList(int material) { return m_IndexLists[material]; }
    int GetCharCount() const { return m_CharCount; }
    int GetReservedVertexCount() const { return 4 * m_CharCount + 4; }
    int GetWrittenVertexCount() const { return m_WritePosition - m_WriteBase; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetCharAdvances() const { return m_CharAdvances; }
    const dynamic_array<SInt32>& GetLineStarts() const { return m_LineStarts; }
    const dynamic_array<float>& GetLineHeights() const { return m_LineHeights; }
    float GetCurrentLineHeight() const { return m_CurrentLineHeight; }
    float GetBaseLineHeight() const { return m_BaseLineHeight; }
    float GetFirstLineOffset() const { return m_FirstLineOffset; }
    const std::vector<TextFormatChange>& GetFormatChanges() const { return m_FormatChanges; }

private:
    bool LayoutCharacters();
    float Round(float v) const;
    float LineHeightAt(int size) const;
    float FirstLineOffsetFor(float lineHeight) const;
    void ApplyFormatChanges();
    void DegenerateQuad();
    void BlankStep(int i);
    void TabStep(int i);
    bool LineStep(int i);
    bool CharacterStep(int i, UInt16 ch);
    void MoveCharacters(int first, int last, float dx, float dy);
    void AlignCharacters(int first, int last, float width);
    float LargestLineHeight(int first, int last) const;
    void WithdrawTriangles(int firstVertex);
    float KerningFor(int previous, UInt16 ch) const;

    std::vector<TextFormatChange> m_FormatChanges;
    dynamic_array<UInt16> m_IndexLists[kMaxMaterials];
    dynamic_array<TextVertex>& m_Vertices;
    Font* m_Font;
    int m_ScaledFontSize;
    UTF16String m_Text;
    int m_Alignment;
    float m_MaxWidth, m_MaxHeight;
    bool m_RichText, m_PixelCorrect;
    int m_FontStyle;
    int m_TabSize;
    float m_LineSpacing;
    float m_Scale;

    bool m_FirstLine = true;
    size_t m_NextChange = 0;
    int m_CharIndex = 0;
    int m_PreviousChar = -1;
    int m_WordStart = 0, m_LineStart = 0;
    int m_CharCount = 0;
    int m_MaterialCount = 1;
    float m_FirstLineOffset = 0.0f;
    float m_CurrentLineHeight = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_LineWidthBeforeBlanks = 0.0f;
    float m_WordStartX = 0.0f;
    float m_BlankRunWidth = 0.0f;
    float m_MaxLineWidth = 0.0f;
    Vector3f m_Pen;
    std::vector<TextFormat> m_FormatStack;
    float m_BaseLineHeight = 0.0f;
    dynamic_array<float> m_CharLineHeights;
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<SInt32> m_LineStarts;
    dynamic_array<float> m_LineHeights;
    dynamic_array<float> m_CharAdvances;
    int m_WritePosition = 0, m_WriteBase = 0;
};
