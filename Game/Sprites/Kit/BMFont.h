#pragma once
// A bitmap font as the text font component stores it: glyphs by character code (each with the kerning pairs in
// which it comes second), symbols (sequences drawn as one picture) and four font-wide integers. Nothing parses a
// font description at run time: the font arrives filled by the engine's loading of the component's fields.
//
// Stored data may break the glyph invariants (an absent entry, a code twice); the first use after loading (also
// into a live font) mends them: absent entries are dropped and a repeated code keeps its first glyph. Every sum
// over stored values wraps as the managed runtime's int32 does.

#include "Game/Sprites/SpritesImage.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {
class Object;
}

namespace Game {

// Managed "sBMGlyph": one character's picture on the page, its placement and advance.
class sBMGlyph final : public managed::Object
{
    VELMO_MEMBERS(sBMGlyph)
    VELMO_FIELDS(managed::kFieldPublic, kerning, index, x, y, width, height, offsetX, offsetY, advance, channel)
    VELMO_METHODS(GetKerning, SetKerning, Trim)

public:
    // Managed "sBMGlyph+Kerning": the correction between previousChar and this glyph, stored inline.
    struct Kerning
    {
        VELMO_MEMBERS(Kerning)
        VELMO_FIELDS(managed::kFieldPublic, previousChar, amount)
        int32_t previousChar = 0;
        int32_t amount = 0;
    };
    using KerningList = managed::List<Kerning>;

    // The amount of the first pair for previous; 0 without one (also without a list).
    int32_t GetKerning(int32_t previous);
    // Replaces the first pair's amount for previous, else appends a pair; creates the list when absent.
    void SetKerning(int32_t previous, int32_t amount);
    // Clips the picture to the region; what is cut from the left or top moves the offset by as much, so the
    // picture keeps its place on screen. Wholly outside: a zero or negative width or height.
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);

    // Stored, in this order.
    managed::Ref<KerningList> kerning;  // absent until the first SetKerning
    int32_t index = 0;                  // the character code (a UTF-16 code unit)
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t advance = 0;
    int32_t channel = 0;  // colour-channel mask; 0 and 15 both mean all
};

// Managed "sBMSymbol": a character sequence drawn as one picture; width is also its advance.
class sBMSymbol final : public managed::Object
{
    VELMO_MEMBERS(sBMSymbol)
    VELMO_FIELDS(managed::kFieldPublic, sequence, x, y, width, height)
    VELMO_FIELDS(managed::kFieldNotSerialized, cachedLength)
    VELMO_GETTERS(length)

public:
    // The sequence's length, cached on first use (0: not computed, so an empty or absent sequence is looked at
    // again each time and never matches; an absent sequence answers 0).
    int32_t get_length();

    // Stored.
    managed::Ref<managed::String> sequence;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Not stored.
    int32_t cachedLength = 0;
};

// Managed "sBMFont".
class sBMFont final : public managed::Object
{
    VELMO_MEMBERS(sBMFont)
    VELMO_FIELDS(managed::kFieldPublic, legacyGlyphs, auxiliaryReference, glyphs, symbols, size, baseOffset,
        textureWidth, textureHeight)
    VELMO_FIELDS(managed::kFieldNotSerialized, glyphMap, mappedGlyphs)
    VELMO_GETTERS(isValid, glyphCount)
    VELMO_METHODS(ConvertLegacyGlyphs, GetCollectionSize)
    VELMO_OVERLOADS(GetGlyph, managed::Ref<sBMGlyph>(int32_t, bool), managed::Ref<sBMGlyph>(int32_t))
    VELMO_METHODS(GetSymbol, MatchSymbol, Clear, Trim)

public:
    using GlyphList = managed::List<managed::Ref<sBMGlyph>>;
    using GlyphArray = managed::Array<managed::Ref<sBMGlyph>>;
    using SymbolList = managed::List<managed::Ref<sBMSymbol>>;
    using GlyphMap = managed::Dictionary<int32_t, managed::Ref<sBMGlyph>>;

    sBMFont();

    // Glyphs present, or else the result of converting the older stored form.
    bool get_isValid();
    int32_t get_glyphCount();

    // Moves the older array into glyphs (each present element taking its position as its code) and drops it;
    // false when there is no array or it is empty. An element whose code glyphs already holds, or one met twice,
    // is left out.
    bool ConvertLegacyGlyphs();

    // 256, 65536 or 262144: the first that is above maximum; 0 when none is.
    static int32_t GetCollectionSize(int32_t maximum);

    // The glyph of code, through the map built on the first lookup (after construction or Clear); with
    // createIfMissing a missing code gets a new empty glyph, appended and mapped.
    managed::Ref<sBMGlyph> GetGlyph(int32_t code, bool createIfMissing);
    managed::Ref<sBMGlyph> GetGlyph(int32_t code) { return GetGlyph(code, false); }

    // The first symbol whose sequence equals the given one; with createIfMissing a new one is appended when none
    // does. An absent sequence matches only a symbol without one.
    managed::Ref<sBMSymbol> GetSymbol(managed::Ref<managed::String> sequence, bool createIfMissing);
    // The first symbol, in list order, whose whole sequence stands in text at offset (within textLength).
    managed::Ref<sBMSymbol> MatchSymbol(managed::Ref<managed::String> text, int32_t offset, int32_t textLength);

    // Drops the older array and the glyphs; the symbols and the four integers stay.
    void Clear();
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);

    // Stored, in this order.
    managed::Ref<GlyphArray> legacyGlyphs;  // the older form: glyphs by position
    managed::Ref<VelmoEngine::Object> auxiliaryReference;  // kept with the font; nothing reads it
    managed::Ref<GlyphList> glyphs;
    managed::Ref<SymbolList> symbols;
    int32_t size = 0;
    int32_t baseOffset = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    // Not stored: the index over glyphs.
    managed::Ref<GlyphMap> glyphMap;
    // Not stored: the list the map indexes. Loading into a live font replaces glyphs; the map is then built again.
    managed::Ref<GlyphList> mappedGlyphs;

private:
    // Forgets the map when glyphs is another list than the one it was built over.
    void ForgetStaleMap();
    // Before the map exists: drops absent glyphs and a repeated code's later ones.
    void MendGlyphs();
    void BuildGlyphMap();
};

// The integer sums the font's data feeds, wrapping as managed int32 arithmetic does.
constexpr int32_t BMFontWrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t BMFontWrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace Game
