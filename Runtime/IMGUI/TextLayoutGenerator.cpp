/*
 * Places text in one pass over its UTF-16 units and moves finished characters afterwards where a
 * line wraps, is aligned or makes room for taller text. Prepare must come before Layout, because
 * it counts the units, sizes the arrays and sets the base line height; Run calls both in order.
 * LayoutCharacters applies the markup due at a position, then hands the unit to the tab, blank,
 * line or character step. The steps share the pen, the line and word marks and the format stack.
 * Each handled position writes four vertices, so position i starts at vertex 4 * i.
 */
#include "Runtime/IMGUI/TextLayoutGenerator.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
// Rounds to the nearest whole size, halves going up: size 13 at scale 1.5 is 19.5 and becomes 20.
int ScaledSize(float scale, int size)
{
    return FloatToIntSaturated(std::floor(scale * static_cast<float>(size) + 0.5f));
}
} // namespace

TextLayoutGenerator::TextLayoutGenerator(const UTF16String& text, Font* font, ColorRGBA32 color, int fontSize,
                                         float maxWidth, float maxHeight, bool richText, int fontStyle,
                                         float lineSpacing, int alignment, int tabSize, bool pixelCorrect,
                                         float scale, dynamic_array<TextVertex>& vertices)
    : m_Vertices(vertices), m_Font(font), m_Text(text), m_Alignment(alignment), m_MaxWidth(maxWidth),
      m_MaxHeight(maxHeight), m_RichText(richText), m_PixelCorrect(pixelCorrect), m_FontStyle(fontStyle),
      m_TabSize(tabSize), m_LineSpacing(lineSpacing), m_Scale(scale), m_CharLineHeights(kMemFont),
      m_CursorPositions(kMemFont), m_LineStarts(kMemFont), m_LineHeights(kMemFont), m_CharAdvances(kMemFont)
{
    // Gives each index list the memory label that the other arrays get in the initializer list.
    for (dynamic_array<UInt16>& list : m_IndexLists)
        list = dynamic_array<UInt16>(kMemFont);
    // A size of 0 stands for the font's own size. Without a font it stays 0, so the null pointer
    // is not touched here and Prepare can report it.
    const int size = fontSize != 0 || font == nullptr ? fontSize : font->GetFontSize();
    m_ScaledFontSize = ScaledSize(scale, size);
    TextFormat base;
    base.style = static_cast<UInt32>(fontStyle);
    base.color = color;
    base.size = m_ScaledFontSize;
    base.material = 0;
    // The base format is the bottom of the stack. The steps read m_FormatStack.back() unchecked,
    // so the stack must keep at least one entry during the layout.
    m_FormatStack.push_back(base);
}

// Snaps to whole units in pixel-correct mode only, halves going up: 2.5 gives 3 and -2.5 gives -2.
float TextLayoutGenerator::Round(float v) const
{
    return m_PixelCorrect ? std::floor(v + 0.5f) : v;
}

// Uses m_Font unchecked, so Prepare may call this only after its null test.
float TextLayoutGenerator::LineHeightAt(int size) const
{
    return Round(m_Font->GetLineSpacing(size) * m_LineSpacing);
}

// Tells how far the first line has to move down for its size. With ascent 12, font size 16 and a
// line height that belongs to size 32, the offset is 12 * (32 / 16 - 1) = 12. A line of the font's
// own size gets 0, a smaller one a negative offset.
float TextLayoutGenerator::FirstLineOffsetFor(float lineHeight) const
{
    // The ascent grows with the size whose line spacing is the line's height.
    const float fontSize = static_cast<float>(m_Font->GetFontSize());
    if (fontSize == 0.0f || m_Font->m_LineSpacing == 0.0f)
        return 0.0f;
    const float offset = Round(m_Font->GetAscent() * (m_Font->GetFontSizeForLineHeight(lineHeight) / fontSize - 1.0f));
    return std::isfinite(offset) ? offset : 0.0f;
}

// The markup is parsed first, because its size tags decide both the glyph size to ask the font for
// and the base line height. A missing font also gives false.
bool TextLayoutGenerator::Prepare()
{
    m_FormatChanges.clear();
    if (m_RichText)
        ParseRichTextMarkup(m_Text, m_Scale, m_FormatChanges);

    // Sizes of size tags are scaled by the markup parser already; a closing
    // tag names no size.
    m_MaterialCount = 1;
    int largest = m_ScaledFontSize;
    // INT_MAX means that no size tag was seen; the minimum taken for the base line height then
    // falls back to the text's own size.
    int smallest = INT_MAX;
    for (TextFormatChange& change : m_FormatChanges)
    {
        if ((change.flags & kFormatClosing) != 0)
            continue;
        if ((change.flags & kFormatSize) != 0)
        {
            const int size = change.size == 0 ? m_ScaledFontSize : change.size;
            largest = std::max(largest, size);
            smallest = std::min(smallest, size);
        }
        if ((change.flags & (kFormatMaterial | kFormatQuad)) != 0)
        {
            // The material is used as an index into m_IndexLists, so it has to be in range before
            // any character is laid out.
            if (change.material < 0 || change.material >= kMaxMaterials)
            {
                WarningString(FormatString("Only %d materials are allowed per TextMesh.", int(kMaxMaterials)).c_str());
                change.material = 0;
            }
            // The count is the highest material plus one: a text that names only material 2 still
            // gets three lists.
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    // The quad's closing record is a copy of its opening one.
    for (TextFormatChange& change : m_FormatChanges)
        if (change.material < 0 || change.material >= kMaxMaterials)
            change.material = 0;

    m_CharCount = m_Text.IsEmpty() ? 0 : m_Text.length;
    // Indices have 16 bits. 16382 characters need 4 * 16382 + 4 = 65532 vertices and fit; one more
    // would need 65536, so longer text is cut. The 64-bit sum keeps a huge length from
    // overflowing.
    if (4 * static_cast<SInt64>(m_CharCount) + 4 >= 65536)
        m_CharCount = kMaxCharacters;

    m_CursorPositions.clear();
    // One entry more than there are characters: the last belongs to the position after the text,
    // where the closing newline is laid out.
    m_CursorPositions.resize_initialized(size_t(m_CharCount) + 1, Vector2f());
    m_CharAdvances.clear();
    m_CharAdvances.resize_initialized(size_t(m_CharCount) + 1, 0.0f);
    m_CharLineHeights.clear();
    m_CharLineHeights.resize_initialized(size_t(m_CharCount) + 1, 0.0f);
    // Filled in advance, so the steps can write by position, and positions that a cut layout never
    // reaches keep default vertices.
    m_Vertices.resize_initialized(size_t(GetReservedVertexCount()), TextVertex());
    m_WritePosition = m_WriteBase = 0;
    m_Pen = Vector3f();

    if (m_Font == nullptr)
    {
        ErrorString("The text layout has no font.");
        // A count of -1 also brings GetReservedVertexCount to 4 * -1 + 4 = 0.
        m_CharCount = -1; // Layout writes nothing
        return false;
    }

    m_Font->CacheFontForText(m_Text.text, m_Text.IsEmpty() ? 0 : m_Text.length, largest,
                             static_cast<UInt32>(m_FontStyle), std::vector<FormatChange>(m_FormatChanges));

    // A text of size 16 with one size tag of 10 takes the height of size 10 as its base. Taller
    // characters raise their own line above it later.
    m_BaseLineHeight = LineHeightAt(std::min(largest, smallest));
    m_CurrentLineHeight = m_BaseLineHeight;
    return m_BaseLineHeight <= m_MaxHeight;
}

// When the first line need not fit, the result of Prepare is ignored, and Layout itself turns away
// a missing font.
bool TextLayoutGenerator::Run(bool requireFirstLineFits)
{
    if (!Prepare() && requireFirstLineFits)
        return false;
    return Layout();
}

bool TextLayoutGenerator::Layout()
{
    if (m_Font == nullptr || m_CharCount < 0)
        return false;
    const bool result = LayoutCharacters();
    // A tag's own units have no cursor position of their own.
    for (size_t c = 0; c < m_NextChange && c < m_FormatChanges.size(); ++c)
    {
        const TextFormatChange& change = m_FormatChanges[c];
        // Added in 64 bits so that start plus length cannot overflow, and capped because a tag may
        // reach past the length limit.
        const SInt64 end = std::min<SInt64>(SInt64(change.start) + std::max<SInt32>(change.length, 0), m_CharCount);
        // Cleared only after the layout, because MoveCharacters shifts whole ranges, tag units
        // included, and would move a zero set earlier.
        for (SInt64 unit = std::max<SInt32>(change.start, 0); unit < end; ++unit)
            m_CursorPositions[size_t(unit)] = Vector2f();
    }
    return result;
}

bool TextLayoutGenerator::LayoutCharacters()
{
    // Runs up to and including m_CharCount. That extra round acts as a newline, so the last line
    // is aligned, measured and recorded like the others.
    for (m_CharIndex = 0; m_CharIndex <= m_CharCount; ++m_CharIndex)
    {
        // This can carry m_CharIndex past one or more tags, so i must be read after it.
        ApplyFormatChanges();
        const int i = m_CharIndex;
        const UInt16 ch = i == m_CharCount ? UInt16('\n') : m_Text[i];
        m_CursorPositions[i] = Vector2f(m_Pen.x, m_Pen.y);
        switch (ch)
        {
        case '\t':
            TabStep(i);
            break;
        case ' ':
            BlankStep(i);
            break;
        case '\n':
            // Running out of height is a cut only while text remains. At the closing newline
            // everything has been placed, so the result is true.
            if (!LineStep(i))
                return i == m_CharCount;
            break;
        default:
            if (!CharacterStep(i, ch))
                return false;
            break;
        }
    }
    return true;
}

// Fills the next four vertices with a single point at the pen and adds no triangles. The empty
// slot keeps vertex numbers in step with character positions.
void TextLayoutGenerator::DegenerateQuad()
{
    for (int k = 0; k < 4; ++k)
    {
        TextVertex& vertex = m_Vertices[size_t(m_WritePosition++)];
        vertex.position = m_Pen;
        vertex.color = ColorRGBA32();
        vertex.uv = Vector2f();
    }
}

// Loops because one tag can directly follow another: with tags on units 0 to 2 and 3 to 5, the
// first moves m_CharIndex to 3, where the second begins.
void TextLayoutGenerator::ApplyFormatChanges()
{
    while (m_NextChange < m_FormatChanges.size() && m_CharIndex >= m_FormatChanges[m_NextChange].start)
    {
        const TextFormatChange& change = m_FormatChanges[m_NextChange];
        const int tagStart = m_CharIndex;
        const SInt64 end = SInt64(m_CharIndex) + std::max<SInt32>(change.length, 0);
        const int tagEnd = int(std::min<SInt64>(end, m_CharCount));
        // Every position keeps its four vertices, even in a tag the length
        // limit cuts.
        for (int unit = tagStart; unit < tagEnd; ++unit)
        {
            DegenerateQuad();
            m_CharLineHeights[unit] = m_CurrentLineHeight;
        }
        m_CharIndex = tagEnd;
        // The tag runs past the last unit laid out. It is not applied, later tags are dropped, and
        // the layout goes on at the closing newline.
        if (end > m_CharCount)
        {
            m_CharLineHeights[m_CharCount] = m_CurrentLineHeight;
            m_NextChange = m_FormatChanges.size();
            return;
        }
        ApplyFormatChange(m_FormatStack, change);

        // The quad is drawn in the slot of the tag's last unit, whose first vertex is 4 * c - 4,
        // so the tag must have covered at least one unit.
        if ((change.flags & (kFormatClosing | kFormatQuad)) == kFormatQuad && m_CharIndex > tagStart)
        {
            const TextFormat& top = m_FormatStack.back();
            const float a = m_Font->GetAscent();
            const int fontSize = m_Font->GetFontSize();
            float h = a;
            // The ascent is scaled to the current size: ascent 12, font size 16 and size 32 give h
            // = 24, and the quad spans py - 12 to py + 12.
            if (fontSize != 0)
                h = static_cast<float>(top.size != 0 ? top.size : fontSize) / static_cast<float>(fontSize) * a;
            // A quad of no height (or a size that is not a number) takes no room.
            float w = 0.0f;
            if (change.quadHeight != 0.0f && std::isfinite(change.quadWidth) && std::isfinite(change.quadHeight))
                w = h * change.quadWidth / change.quadHeight;
            // A tiny quadHeight can still push the division to infinity, which would spoil every
            // later pen position.
            if (!std::isfinite(w))
                w = 0.0f;
            const float px = m_Pen.x, py = m_Pen.y, pz = m_Pen.z;
            const int c = m_CharIndex;
            TextVertex* v = &m_Vertices[size_t(m_WriteBase + 4 * c - 4)];
            v[0].position = Vector3f(px, py + a - h, pz);
            v[0].uv = Vector2f(change.quadX, change.quadY + change.quadHeight);
            v[1].position = Vector3f(px + w, py + a - h, pz);
            v[1].uv = Vector2f(change.quadX + change.quadWidth, change.quadY + change.quadHeight);
            v[2].position = Vector3f(px + w, py + a, pz);
            v[2].uv = Vector2f(change.quadX + change.quadWidth, change.quadY);
            v[3].position = Vector3f(px, py + a, pz);
            v[3].uv = Vector2f(change.quadX, change.quadY);
            for (int k = 0; k < 4; ++k)
                v[k].color = top.color;
            dynamic_array<UInt16>& list = m_IndexLists[top.material];
            const UInt16 base = UInt16(4 * c - 4);
            const UInt16 quadIndices[6] = {UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3), base};
            for (UInt16 index : quadIndices)
                list.push_back(index);
            m_Pen.x += Round(w);
            m_LineWidth = m_Pen.x;
            if (m_CurrentLineHeight < w)
                m_CurrentLineHeight = w;
        }
        ++m_NextChange;
    }
    // Stored after the tags here have been applied, so the character gets the height of the format
    // it is drawn in.
    if (m_CharIndex <= m_CharCount)
        m_CharLineHeights[m_CharIndex] = LineHeightAt(m_FormatStack.back().size);
}

// Blanks move the pen at once but enter m_LineWidth only when a visible character follows, so
// trailing blanks do not count. After two characters of 10 and two blanks of 5 the pen is at 30
// and m_LineWidth is still 20.
void TextLayoutGenerator::BlankStep(int i)
{
    DegenerateQuad();
    const TextFormat& top = m_FormatStack.back();
    const float advance = m_Font->GetAdvanceWidth(' ', top.size, top.style);
    m_CharAdvances[i] = advance;
    // Only the first blank of a run stores this width, by which a wrapped line is aligned.
    if (m_BlankRunWidth == 0.0f)
        m_LineWidthBeforeBlanks = m_Pen.x;
    m_BlankRunWidth += advance;
    m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_WordStartX = m_Pen.x + advance;
    m_Pen.x += advance;
}

void TextLayoutGenerator::TabStep(int i)
{
    if (m_BlankRunWidth == 0.0f)
        m_LineWidthBeforeBlanks = m_Pen.x;
    m_BlankRunWidth = 0.0f;
    // No tab stops at a size of 0 or less: the tab stays where the pen is.
    const float tabSize = static_cast<float>(m_TabSize);
    // The next multiple of the tab size, a full step if the pen is already on one: with size 40,
    // both 40 and 50 go to 80.
    const float stop = m_TabSize > 0 ? tabSize * (std::floor(m_Pen.x / tabSize) + 1.0f) : m_Pen.x;
    // The stop lies beyond the wrap width, so the tab ends the line and the next one begins one
    // tab size in.
    if (m_MaxWidth > 0.0f && stop > m_MaxWidth)
    {
        DegenerateQuad();
        m_CharAdvances[i] = 0.0f;
        AlignCharacters(m_LineStart, i - 1, m_LineWidth);
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(m_CurrentLineHeight);
        m_CurrentLineHeight = m_BaseLineHeight;
        m_Pen.y += m_BaseLineHeight;
        // The finished line counts in the bounds too.
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
        m_Pen.x = m_LineWidth = tabSize;
        m_WordStart = m_LineStart = i + 1;
        m_MaxLineWidth = std::max(m_MaxLineWidth, tabSize);
        return;
    }
    m_Pen.x = m_LineWidth = stop;
    DegenerateQuad();
    m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_WordStartX = m_Pen.x;
}

// The line is aligned and lowered while m_LineStart still marks it. The pen moves down before the
// height test, so GetBounds counts this line even if the layout stops here.
bool TextLayoutGenerator::LineStep(int i)
{
    DegenerateQuad();
    m_CharAdvances[i] = 0.0f;
    AlignCharacters(m_LineStart, i, m_LineWidth);
    float h;
    if (m_FirstLine && m_Font->IsDynamic())
    {
        m_FirstLineOffset = FirstLineOffsetFor(m_CurrentLineHeight);
        MoveCharacters(m_LineStart, i, 0.0f, m_FirstLineOffset);
        m_FirstLine = false;
        // The offset is part of the step down, so the second line keeps its distance: base 20 and
        // offset 6 move the pen by 26.
        h = m_BaseLineHeight + m_FirstLineOffset;
    }
    else
    {
        // Taller characters raised this line: with base 20 and current height 32 it moves down by
        // 12.
        if (m_CurrentLineHeight > m_BaseLineHeight)
            MoveCharacters(m_LineStart, i, 0.0f, m_CurrentLineHeight - m_BaseLineHeight);
        h = m_CurrentLineHeight;
        // After the first line, a line that nothing raised takes the height at its newline, so an
        // empty line inside a larger size tag is as tall as that size.
        if (!m_LineStarts.empty() && m_CurrentLineHeight == m_BaseLineHeight)
            h = m_CharLineHeights[i];
    }
    m_Pen.y += h;
    m_LineHeights.push_back(h);
    m_LineStarts.push_back(m_LineStart);
    m_CurrentLineHeight = m_BaseLineHeight;
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    if (m_Pen.y + m_BaseLineHeight - m_FirstLineOffset > m_MaxHeight)
        return false;
    m_Pen.x = m_LineWidth = m_BlankRunWidth = 0.0f;
    m_LineStart = m_WordStart = i + 1;
    return true;
}

// Pair values are held at the font's own size and scaled to the layout's: 2 at size 16 becomes 4
// at size 32. An unknown pair gives 0.
float TextLayoutGenerator::KerningFor(int previous, UInt16 ch) const
{
    const KerningValues& pairs = m_Font->GetKerningValues();
    KerningValues::const_iterator found = pairs.find(KerningPair(UInt16(previous), ch));
    if (found == pairs.end())
        return 0.0f;
    float k = found->second;
    const int fontSize = m_Font->GetFontSize();
    if (m_ScaledFontSize != 0 && fontSize != 0)
        k = Round(k * static_cast<float>(m_ScaledFontSize) / static_cast<float>(fontSize));
    return k;
}

// Writes the character at the pen before testing the width, so a wrap must move it along with the
// rest of its word.
bool TextLayoutGenerator::CharacterStep(int i, UInt16 ch)
{
    const TextFormat& top = m_FormatStack.back();
    Rectf vert, uv;
    bool flipped = false;
    m_Font->GetCharacterRenderInfo(ch, top.size, top.style, vert, uv, flipped);
    const float advance = Round(m_Font->GetAdvanceWidth(ch, top.size, top.style));
    m_CharAdvances[i] = advance;
    const float x = Round(vert.x), y = Round(vert.y), w = Round(vert.width), h = Round(vert.height);

    if (!m_Font->GetKerningValues().empty() && m_PreviousChar != -1)
        m_Pen.x += KerningFor(m_PreviousChar, ch);

    TextVertex* v = &m_Vertices[size_t(m_WritePosition)];
    m_WritePosition += 4;
    // The glyph rectangle's y is subtracted because pen y grows downwards.
    const float px = m_Pen.x, py = m_Pen.y, pz = m_Pen.z;
    v[0].position = Vector3f(px + x, py - y, pz);
    v[1].position = Vector3f(px + x + w, py - y, pz);
    v[2].position = Vector3f(px + x + w, py - (y + h), pz);
    v[3].position = Vector3f(px + x, py - (y + h), pz);
    v[0].uv = Vector2f(uv.x, uv.y + uv.height);
    v[1].uv = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[2].uv = Vector2f(uv.x + uv.width, uv.y);
    v[3].uv = Vector2f(uv.x, uv.y);
    // Swapping corners 0 and 2 exchanges the two texture directions across the quad.
    if (flipped)
        std::swap(v[0].uv, v[2].uv);
    for (int k = 0; k < 4; ++k)
        v[k].color = top.color;
    dynamic_array<UInt16>& list = m_IndexLists[top.material];
    // The largest value is 4 * 16381 + 3 = 65527, which the length limit in Prepare keeps within
    // 16 bits.
    const UInt16 base = UInt16(4 * i);
    // WithdrawTriangles relies on the sixth index being the quad's first vertex.
    const UInt16 indices[6] = {UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3), base};
    for (UInt16 index : indices)
        list.push_back(index);

    if (m_CharLineHeights[i] > m_CurrentLineHeight)
        m_CurrentLineHeight = m_CharLineHeights[i];

    // Take width 100 and "ab cd" with advances 30, 30, 10, 25, 25. At d the pen is 95, and 120 is
    // too wide. The word began at 70, so c and d move left by 70 to 0 and 25, the pen goes to 25,
    // and the old line is aligned by 60, its width without the blank.
    if (m_MaxWidth > 0.0f && m_Pen.x + advance > m_MaxWidth)
    {
        if (m_WordStart == m_LineStart)
        {
            // One word fills the line: break before this character.
            m_WordStart = i;
            m_WordWidth = 0.0f;
            m_LineWidthBeforeBlanks = m_WordStartX = m_Pen.x;
        }
        // The max matters when the line's very first character is too wide: the word then starts
        // at the line start, and the range would end before it begins.
        const float kept = LargestLineHeight(m_LineStart, std::max(m_WordStart - 1, m_LineStart));
        if (m_FirstLine && m_Font->IsDynamic())
        {
            m_FirstLineOffset = FirstLineOffsetFor(kept);
            MoveCharacters(m_LineStart, i, 0.0f, m_FirstLineOffset);
            m_Pen.y += m_FirstLineOffset;
            m_FirstLine = false;
        }
        else if (kept > m_BaseLineHeight)
        {
            MoveCharacters(m_LineStart, i, 0.0f, kept - m_BaseLineHeight);
            m_Pen.y += kept - m_BaseLineHeight;
        }
        // The new line starts with the height its moved word needs; taller characters left behind
        // no longer count.
        m_CurrentLineHeight = LargestLineHeight(m_WordStart, i);
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(m_CurrentLineHeight);
        AlignCharacters(m_LineStart, m_WordStart - 1, m_LineWidthBeforeBlanks);
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
        m_Pen.y += m_CurrentLineHeight;
        if (m_Pen.y + m_CurrentLineHeight - m_FirstLineOffset > m_MaxHeight)
        {
            // The word is withdrawn: its vertices and the triangles over them.
            m_WritePosition = m_WriteBase + 4 * m_WordStart;
            WithdrawTriangles(4 * m_WordStart);
            return false;
        }
        MoveCharacters(m_WordStart, i, -m_WordStartX, m_CurrentLineHeight);
        m_Pen.x -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        m_LineStart = m_WordStart;
        m_WordStartX = 0.0f;
        // The blanks before the word stay on the old line. Left set, they would be added to the
        // new line's width below.
        m_BlankRunWidth = 0.0f;
    }

    m_WordWidth += advance;
    m_Pen.x += advance;
    m_LineWidth += advance + m_BlankRunWidth;
    m_BlankRunWidth = 0.0f;
    m_PreviousChar = ch;
    return true;
}

// Popping from the end is enough, because the withdrawn word was laid out last. For a word
// starting at position 5, quads whose last index is 20 or more go.
void TextLayoutGenerator::WithdrawTriangles(int firstVertex)
{
    // Each list holds its quads in text order, six indices ending in the quad's first vertex.
    for (dynamic_array<UInt16>& list : m_IndexLists)
        while (list.size() >= 6 && int(list.back()) >= firstVertex)
            list.resize_uninitialized(list.size() - 6);
}

// The range includes last, and first is read even when last lies before it.
float TextLayoutGenerator::LargestLineHeight(int first, int last) const
{
    float largest = m_CharLineHeights[size_t(first)];
    for (int k = first + 1; k <= last; ++k)
        largest = std::max(largest, m_CharLineHeights[size_t(k)]);
    return largest;
}

// Cursor positions move with the vertices, so a caret stays at its character. The range includes
// last; if last lies before first, nothing moves.
void TextLayoutGenerator::MoveCharacters(int first, int last, float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return;
    for (int k = first; k <= last; ++k)
    {
        TextVertex* v = &m_Vertices[size_t(m_WriteBase + 4 * k)];
        for (int corner = 0; corner < 4; ++corner)
        {
            v[corner].position.x += dx;
            v[corner].position.y += dy;
        }
        m_CursorPositions[size_t(k)].x += dx;
        m_CursorPositions[size_t(k)].y += dy;
    }
}

void TextLayoutGenerator::AlignCharacters(int first, int last, float width)
{
    if (m_Alignment == 1)
        MoveCharacters(first, last, Round(-width * 0.5f), 0.0f);
    else if (m_Alignment == 2)
        MoveCharacters(first, last, -width, 0.0f);
}

// The pen's y holds the height of the lines plus the first line's offset, which is taken off
// again: a pen at 26 with offset 6 gives height 20.
Rectf TextLayoutGenerator::GetBounds() const
{
    Rectf bounds(0.0f, 0.0f, 0.0f, m_Pen.y - m_FirstLineOffset);
    switch (m_Alignment)
    {
    case 0:
        bounds.width = Round(m_MaxLineWidth);
        break;
    case 1:
        bounds.x = m_PixelCorrect ? -std::floor(m_MaxLineWidth * 0.5f + 0.5f) : -(m_MaxLineWidth * 0.5f);
        bounds.width = Round(m_MaxLineWidth);
        break;
    case 2:
        bounds.width = Round(m_MaxLineWidth);
        // Taken from the rounded width, so the right edge lies exactly at 0.
        bounds.x = -bounds.width;
        bounds.width = std::fabs(bounds.width);
        break;
    default:
        break;
    }
    return bounds;
}
