#pragma once
// Font (class 128, base NamedObject): the font asset. A static font brings
// its glyph texture and one CharacterInfo per character; a dynamic font
// (m_ConvertCase -2) brings TrueType/OpenType data and renders glyphs on
// demand into a texture it packs and grows. Main thread only.
#include <set>
#include <vector>
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Fonts/FontEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

// One glyph. Only index, uv, vert, width and flipped are serialized.
struct CharacterInfo
{
    // Character code minus m_AsciiStartOffset; all bits set marks an empty entry.
    UInt32 index = 0xFFFFFFFFu;
    Rectf uv;   // texture coordinates of the glyph's box
    Rectf vert; // quad relative to the pen: x right, y up from the line top, negative height
    float width = 0.0f; // advance in pixels at the entry's size
    SInt32 size = 0;    // 0: the font's own size
    UInt32 style = 0;
    SInt32 lastUsedInFrame = 0;
    bool flipped = false; // stored turned in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// A kerning pair: first and second character.
typedef std::pair<UInt16, UInt16> KerningPair;
typedef std::map<KerningPair, float> KerningValues;

// A rich-text change as the text layout hands it to the font (markup parsed
// elsewhere): where the markup starts, how many code units it takes, and what
// it sets.
enum FormatChangeFlags : UInt32
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColor = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatQuad = 0x20,
    kFormatClosing = 0x8000,
};

struct FormatChange
{
    SInt32 start = 0;  // index of the markup's first code unit
    SInt32 length = 0; // code units of markup
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    SInt32 size = 0;
    SInt32 material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
    UInt32 flags = 0;
};

// One level of the format stack.
struct FormatEntry
{
    UInt32 style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    SInt32 size = 0;       // 0: the font's size
    SInt32 material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
};

// The format-stack step shared with the text layout: a closing change pops,
// any other pushes a changed copy of the top.
void ApplyFormatChange(std::vector<FormatEntry>& stack, const FormatChange& change);

// Packing positions and boxes, in cell coordinates.
struct FontPackPoint
{
    SInt32 x = 0, y = 0;
    bool operator==(const FontPackPoint& o) const { return x == o.x && y == o.y; }
};
// Nearest the cell's corner first: x + y, then x.
struct FontPackPointOrder
{
    bool operator()(const FontPackPoint& a, const FontPackPoint& b) const
    {
        const SInt64 sa = SInt64(a.x) + a.y, sb = SInt64(b.x) + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    }
};
struct FontPackRect
{
    SInt32 x = 0, y = 0, width = 0, height = 0;
};
typedef std::set<FontPackPoint, FontPackPointOrder> FontFreePositions;

enum FontRenderingMode : SInt32
{
    kFontRenderingSmooth = 0,
    kFontRenderingHintedSmooth = 1,
    kFontRenderingHintedRaster = 2,
    kFontRenderingOSDefault = 3,
};

constexpr SInt32 kDynamicFontConvertCase = -2;

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, kFontClassID)
public:
    Font(MemLabelId label, int mode);
    ~Font() override;

    // Class steps: FreeType and the system-font containers.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }

    // Character queries. Size 0 or m_FontSize is the font's own size.
    UInt32 GetCharacterIndex(UInt32 code) const;
    bool HasCharacter(UInt32 code);
    // Present with a non-zero advance (direct table) or found (sorted);
    // marks the entry used this frame.
    bool HasCharacterInTexture(UInt32 code, int size, UInt32 style);
    void GetCharacterRenderInfo(UInt32 code, int size, UInt32 style, Rectf& vert, Rectf& uv, bool& flipped) const;
    float GetAdvanceWidth(UInt32 code, int size, UInt32 style) const;
    float GetLineSpacing(int size = 0) const;
    // The font size whose line spacing is height.
    float GetFontSizeForLineHeight(float height) const;

    // Entry maintenance.
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, UInt32 code, bool flipped,
                               int size, UInt32 style);
    void AddToCharacterLookup(const CharacterInfo& entry);
    void RebuildCharacterLookup();
    // Replaces the entries (last-used frame 0) and rebuilds the lookup.
    void SetCharacterInfo(const dynamic_array<CharacterInfo>& entries);
    const dynamic_array<CharacterInfo>& GetCharacterInfo() const { return m_CharacterRects; }
    // Dynamic fonts only; a changed list resets the texture.
    void SetFontNames(const std::vector<EngineString>& names);
    const std::vector<EngineString>& GetFontNames() const { return m_FontNames; }

    // FreeType glue. Opens the faces of m_FontData into the face table.
    void LoadFontFromMemory();
    // An 8-bit coverage bitmap of rows x pitch bytes (row 0 at the top), or
    // null. Valid until the next call. Outputs untouched when no face draws
    // the character.
    const UInt8* RenderGlyph(UInt32 code, int size, UInt32 style, unsigned& width, unsigned& rows, int& pitch,
                             Rectf& vert, float& advance);
    FontFaceTable& GetFaceTable() { return m_FaceTable; }
    const dynamic_array<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    void SetFallbackFonts(const dynamic_array<PPtr<Font>>& fonts) { m_FallbackFonts = fonts; }

    // Dynamic texture (DynamicFontTexture.cpp).
    // True when every printable character is in the texture afterwards, or
    // for a static font. Rebuilds and notifies when a glyph does not fit.
    bool CacheFontForText(const UInt16* text, int length, int size = 0, UInt32 style = 0,
                          const std::vector<FormatChange>& changes = std::vector<FormatChange>());
    bool ResetCachedTexture();
    bool AddCharacterToTexture(UInt32 code, int size, UInt32 style);
    void GrowTexture(int largestSize);
    bool IsRectFree(SInt32 x, SInt32 y, SInt32 width, SInt32 height) const;
    void ResetPacking();
    // The text, then the code of each entry used this frame; sizes and styles
    // -1 for the text, the entry's for the rest.
    void CombineWithCharactersUsedThisFrame(const UInt16* text, int length, dynamic_array<UInt16>& outText,
                                            dynamic_array<SInt32>& outSizes, dynamic_array<SInt32>& outStyles) const;

    // Field access.
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    const dynamic_array<UInt8>& GetFontData() const { return m_FontData; }
    // Replaces the data; closes the faces first (FreeType reads it in place).
    void SetFontData(const dynamic_array<UInt8>& data);
    UInt32 GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(UInt32 style) { m_DefaultStyle = style; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }

    // Packing state access.
    UInt32 GetTexWidth() const { return m_TexWidth; }
    UInt32 GetTexHeight() const { return m_TexHeight; }
    UInt32 GetCellSize() const { return m_CellSize; }
    UInt32 GetCellIndex() const { return m_CellIndex; }

    // Kept public for the text layout, which reads them per glyph.
    KerningValues m_KerningValues;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    SInt32 m_CharacterSpacing = 1;
    SInt32 m_CharacterPadding = 0;
    SInt32 m_AsciiStartOffset = 0;
    SInt32 m_FontSize = 0;
    SInt32 m_ConvertCase = 0;

private:
    // The entry of the shared search (null: none), after the override check.
    const CharacterInfo* FindEntry(UInt32 code, int size, UInt32 style, bool& fromDirectTable) const;
    CharacterInfo* FindSortedEntry(UInt32 index, SInt32 size, UInt32 style);
    void ConvertOlderData();

    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects{kMemFont};
    // Lookup copies: the entries outside the direct table, ordered by
    // (index, size signed, style); and the 256-slot table.
    dynamic_array<CharacterInfo> m_SortedEntries{kMemFont};
    CharacterInfo m_DirectTable[256];
    dynamic_array<UInt8> m_FontData{kMemFont};
    std::vector<EngineString> m_FontNames;
    dynamic_array<PPtr<Font>> m_FallbackFonts{kMemFont};

    // Packing state of the dynamic texture (run time only).
    dynamic_array<FontPackRect> m_UsedRects{kMemFont};
    FontFreePositions m_FreePositions;
    FontFreePositions::iterator m_SearchPosition;
    UInt32 m_TexWidth = 256;
    UInt32 m_TexHeight = 256;
    UInt32 m_CellSize = 1;
    UInt32 m_CellIndex = 0;

    UInt32 m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    SInt32 m_FontRenderingMode = 0;
    FontFaceTable m_FaceTable;

    friend class FontTestAccess;
};

// The built-in "Arial.ttf" (none without one). The first fetch also enters a
// face of its data under each of its names that has none, style 0.
Font* GetBuiltinFont();

// Float to the integer font size: truncated toward zero, saturated, NaN 0.
SInt32 FontSizeFromFloat(float size);

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsRemapping())
    {
        // Only the references: the material, then the texture and the fallbacks.
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", kFieldFlagHidden);
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kFieldFlagHidden);
        return;
    }
    else
    {
        // FreeType reads m_FontData in place: no face may outlive the bytes
        // this read replaces. Post-load opens them again.
        if constexpr (TransferFunction::IsReading())
            CloseFontFaces(m_FaceTable);

        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_Kerning, "m_Kerning");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
        transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        {
            // A dynamic font's glyphs never come from (or go to) a file; a
            // static font's entries start empty before their stored fields.
            dynamic_array<CharacterInfo> rects(kMemFont);
            if constexpr (TransferFunction::IsWriting())
                if (!IsDynamic())
                    rects = m_CharacterRects;
            transfer.Transfer(rects, "m_CharacterRects");
            if constexpr (TransferFunction::IsReading())
                if (!IsDynamic())
                    m_CharacterRects.swap(rects);
        }
        transfer.Transfer(m_Texture, "m_Texture", kFieldFlagHidden);
        {
            std::vector<std::pair<KerningPair, float>> pairs;
            if constexpr (!TransferFunction::IsReading())
                pairs.assign(m_KerningValues.begin(), m_KerningValues.end());
            if constexpr (TransferFunction::IsTypeTree())
            {
                transfer.BeginTransfer("m_KerningValues", "map", &m_KerningValues, kFieldFlagHidden);
                transfer.TransferSTLStyleArray(pairs);
                transfer.EndTransfer();
            }
            else
                transfer.Transfer(pairs, "m_KerningValues", kFieldFlagHidden);
            if constexpr (TransferFunction::IsReading())
            {
                m_KerningValues.clear();
                for (const auto& pair : pairs)
                    m_KerningValues.insert(pair); // the first of equal keys stays
            }
        }
        transfer.Transfer(m_PixelScale, "m_PixelScale", kFieldFlagHidden);
        transfer.Align();
        transfer.Transfer(m_FontData, "m_FontData", kFieldFlagHidden);
        transfer.Align();
        float fontSize = static_cast<float>(m_FontSize);
        transfer.Transfer(fontSize, "m_FontSize", kFieldFlagHidden);
        if constexpr (TransferFunction::IsReading())
            m_FontSize = FontSizeFromFloat(fontSize);
        transfer.Transfer(m_Ascent, "m_Ascent", kFieldFlagHidden);
        transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kFieldFlagHidden);
        transfer.Transfer(m_FontNames, "m_FontNames", kFieldFlagHidden);
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kFieldFlagHidden);
        transfer.Align();
        transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    }
}
