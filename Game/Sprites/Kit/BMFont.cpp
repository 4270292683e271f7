/*
 * Stores a bitmap font's glyphs and symbols and finds them by character code or by text. The
 * glyphs list is the real store; glyphMap is an index over it, built on demand, and mappedGlyphs
 * remembers which list that index describes. Lookups therefore drop a stale map first, then clean
 * the list and rebuild the map if it is empty. An older array form, where the position is the
 * code, is converted into the list when the list has no glyphs. Symbols are few-step linear
 * searches in list order, with no index.
 */
#include "Game/Sprites/Kit/BMFont.h"

#include "Game/Sprites/SpriteStrings.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Object.h"

#include <string_view>
#include <unordered_set>

namespace Game {

// The amount belongs to the pair of the previous character and this glyph; a pair without an entry
// gives 0.
int32_t sBMGlyph::GetKerning(int32_t previous)
{
    if (!kerning)
        return 0;
    for (int32_t i = 0; i < kerning->GetCount(); ++i)
        if ((*kerning)[i].previousChar == previous)
            return (*kerning)[i].amount;
    return 0;
}

void sBMGlyph::SetKerning(int32_t previous, int32_t amount)
{
    if (!kerning)
        kerning = managed::New<KerningList>();
    for (int32_t i = 0; i < kerning->GetCount(); ++i)
        if ((*kerning)[i].previousChar == previous)
        {
            (*kerning)[i].amount = amount;
            // Replacing the amount in place keeps one entry per previous character, which
            // GetKerning relies on because it stops at the first match.
            return;
        }
    kerning->Add(Kerning{previous, amount});
}

void sBMGlyph::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    // Both far edges are taken before x, y and the size change, since the later tests need the
    // original edges. With x = 10, width = 20 and limits 15 to 25, right is 30. The left cut of 5
    // gives x = 15, width = 15 and adds 5 to offsetX, so the remaining pixels stay in place; the
    // right cut of 5 leaves width = 10.
    const int32_t right = BMFontWrapAdd(x, width);
    const int32_t bottom = BMFontWrapAdd(y, height);
    if (x < xMin)
    {
        const int32_t d = BMFontWrapSub(xMin, x);
        x = BMFontWrapAdd(x, d);
        width = BMFontWrapSub(width, d);
        offsetX = BMFontWrapAdd(offsetX, d);
    }
    if (y < yMin)
    {
        const int32_t d = BMFontWrapSub(yMin, y);
        y = BMFontWrapAdd(y, d);
        height = BMFontWrapSub(height, d);
        offsetY = BMFontWrapAdd(offsetY, d);
    }
    if (right > xMax)
        width = BMFontWrapSub(width, BMFontWrapSub(right, xMax));
    if (bottom > yMax)
        height = BMFontWrapSub(height, BMFontWrapSub(bottom, yMax));
}

int32_t sBMSymbol::get_length()
{
    // 0 stands for not yet computed, so an empty sequence is measured again on each call, while
    // any other length is kept even if sequence changes.
    if (cachedLength == 0)
    {
        if (!sequence)
            return 0;
        cachedLength = static_cast<int32_t>(sequence->GetLength());
    }
    return cachedLength;
}

sBMFont::sBMFont()
    : glyphs(managed::New<GlyphList>()), symbols(managed::New<SymbolList>()), glyphMap(managed::New<GlyphMap>()),
      mappedGlyphs(glyphs)
{
}

// Only replacing the whole list is noticed; glyphs added to or removed from the same list leave
// the map as it is.
void sBMFont::ForgetStaleMap()
{
    if (mappedGlyphs == glyphs)
        return;
    if (glyphMap)
        glyphMap->Clear();
    mappedGlyphs = glyphs;
}

// Removes absent entries and repeated codes, the first of each code winning: 65, none, 66, 65
// becomes 65, 66. It runs only while the map is empty, so a filled map never loses glyphs it
// refers to.
void sBMFont::MendGlyphs()
{
    if (!glyphs || glyphs->GetCount() == 0 || (glyphMap && glyphMap->GetCount() > 0))
        return;
    std::unordered_set<int32_t> codes;
    int32_t kept = 0;
    const int32_t count = glyphs->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        managed::Ref<sBMGlyph> glyph = (*glyphs)[i];
        if (!glyph || !codes.insert(glyph->index).second)
            continue;
        (*glyphs)[kept++] = std::move(glyph);
    }
    // The kept glyphs have been moved to the front, so the surplus is cut from the end. The list
    // object stays the same, and mappedGlyphs with it.
    while (glyphs->GetCount() > kept)
        glyphs->RemoveAt(glyphs->GetCount() - 1);
}

// Call this with glyphs present and the map empty: only then does MendGlyphs remove the absent
// entries that the loop would otherwise dereference.
void sBMFont::BuildGlyphMap()
{
    MendGlyphs();
    if (!glyphMap)
        glyphMap = managed::New<GlyphMap>();
    for (int32_t i = 0; i < glyphs->GetCount(); ++i)
        glyphMap->Set((*glyphs)[i]->index, (*glyphs)[i]);
}

bool sBMFont::get_isValid()
{
    ForgetStaleMap();
    MendGlyphs();
    if (glyphs && glyphs->GetCount() > 0)
        return true;
    return ConvertLegacyGlyphs();
}

int32_t sBMFont::get_glyphCount()
{
    // A true get_isValid also means that glyphs exists, because the conversion creates the list if
    // needed.
    return get_isValid() ? glyphs->GetCount() : 0;
}

bool sBMFont::ConvertLegacyGlyphs()
{
    if (!legacyGlyphs || legacyGlyphs->GetLength() == 0)
        return false;
    if (!glyphs)
        glyphs = managed::New<GlyphList>();
    if (!glyphMap)
        glyphMap = managed::New<GlyphMap>();
    ForgetStaleMap();
    // Glyphs already held keep their codes: the map must know them before the older ones join.
    if (glyphMap->GetCount() == 0 && glyphs->GetCount() > 0)
        BuildGlyphMap();
    // Also those added to glyphs past the map.
    std::unordered_set<const sBMGlyph*> taken;
    std::unordered_set<int32_t> codes;
    for (int32_t i = 0; i < glyphs->GetCount(); ++i)
        if (const managed::Ref<sBMGlyph>& held = (*glyphs)[i])
        {
            taken.insert(held.Get());
            codes.insert(held->index);
        }
    const managed::Ref<GlyphArray> legacy = legacyGlyphs;
    for (int32_t i = 0; i < legacy->GetLength(); ++i)
    {
        managed::Ref<sBMGlyph> glyph = (*legacy)[i];
        // Codes already in use win over the older array. The insert comes last, so a glyph counts
        // as taken only when it is really added; an object found in two slots keeps the code of
        // the first.
        if (!glyph || glyphMap->ContainsKey(i) || codes.contains(i) || !taken.insert(glyph.Get()).second)
            continue;
        glyph->index = i;
        glyphs->Add(glyph);
        glyphMap->Set(i, glyph);
    }
    // Dropping the array makes the conversion a one-time step; the next call returns false at the
    // top.
    legacyGlyphs = nullptr;
    return true;
}

// The bounds are exclusive: 255 gives 256, 256 gives 65536, 65536 gives 262144, and 262144 or more
// gives 0.
int32_t sBMFont::GetCollectionSize(int32_t maximum)
{
    if (maximum < 256)
        return 256;
    if (maximum < 65536)
        return 65536;
    if (maximum < 262144)
        return 262144;
    return 0;
}

managed::Ref<sBMGlyph> sBMFont::GetGlyph(int32_t code, bool createIfMissing)
{
    if (!glyphs)
        glyphs = managed::New<GlyphList>();
    if (!glyphMap)
        glyphMap = managed::New<GlyphMap>();
    ForgetStaleMap();
    if (glyphMap->GetCount() == 0)
    {
        MendGlyphs();
        if (glyphs->GetCount() == 0)
            ConvertLegacyGlyphs();
        else
            BuildGlyphMap();
    }
    managed::Ref<sBMGlyph> glyph;
    if (glyphMap->TryGetValue(code, glyph))
        return glyph;
    if (!createIfMissing)
        return nullptr;
    glyph = managed::New<sBMGlyph>();
    glyph->index = code;
    // The new glyph goes into both the list and the map, so neither needs rebuilding.
    glyphs->Add(glyph);
    glyphMap->Set(code, glyph);
    return glyph;
}

managed::Ref<sBMSymbol> sBMFont::GetSymbol(managed::Ref<managed::String> sequence, bool createIfMissing)
{
    if (!symbols)
        symbols = managed::New<SymbolList>();
    for (int32_t i = 0; i < symbols->GetCount(); ++i)
    {
        const managed::Ref<sBMSymbol>& symbol = (*symbols)[i];
        if (!symbol)
            continue;
        const bool bothAbsent = !symbol->sequence && !sequence;
        if (bothAbsent || (symbol->sequence && sequence && symbol->sequence->GetChars() == sequence->GetChars()))
            return symbol;
    }
    if (!createIfMissing)
        return nullptr;
    managed::Ref<sBMSymbol> symbol = managed::New<sBMSymbol>();
    symbol->sequence = std::move(sequence);
    symbols->Add(symbol);
    return symbol;
}

// Returns the first symbol in list order that fits at offset, not the longest: with ":" listed
// before ":)", the text ":)" matches ":".
managed::Ref<sBMSymbol> sBMFont::MatchSymbol(managed::Ref<managed::String> text, int32_t offset, int32_t textLength)
{
    if (!symbols || symbols->GetCount() == 0)
        return nullptr;
    if (!text)
        managed::RaiseNullReference();
    const std::u16string& chars = text->GetChars();
    const int32_t textChars = static_cast<int32_t>(chars.size());
    // With textLength 10 and offset 8 two characters remain, so a symbol of three is passed over
    // without reading the text.
    const int32_t remaining = BMFontWrapSub(textLength, offset);
    for (int32_t i = 0; i < symbols->GetCount(); ++i)
    {
        const managed::Ref<sBMSymbol> symbol = (*symbols)[i];
        // A symbol without a sequence matches nothing (its length is never computed).
        if (!symbol || !symbol->sequence)
            continue;
        const int32_t n = symbol->get_length();
        if (n == 0 || n > remaining)
            continue;
        const std::u16string& wanted = symbol->sequence->GetChars();
        bool same = true;
        for (int32_t j = 0; j < n && same; ++j)
        {
            const int32_t at = BMFontWrapAdd(offset, j);
            // textLength comes from the caller and may exceed the real text, so each position is
            // checked before it is read. A mismatch ends the loop first, so the exception arises
            // only if all earlier characters matched.
            if (at < 0 || at >= textChars)
                managed::detail::ThrowIndexOutOfRange(at, textChars);
            // A cached length past a sequence changed since is read as the string indexer would.
            if (j >= static_cast<int32_t>(wanted.size()))
                managed::detail::ThrowIndexOutOfRange(j, static_cast<int32_t>(wanted.size()));
            same = chars[static_cast<size_t>(at)] == wanted[static_cast<size_t>(j)];
        }
        if (same)
            return symbol;
    }
    return nullptr;
}

void sBMFont::Clear()
{
    // The older array has to go too, or the next get_isValid would find the list empty and convert
    // its glyphs back in. Symbols are kept.
    legacyGlyphs = nullptr;
    if (glyphMap)
        glyphMap->Clear();
    if (glyphs)
        glyphs->Clear();
}

void sBMFont::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    // The check also converts older glyphs, so they are trimmed as well.
    if (!get_isValid())
        return;
    for (int32_t i = 0; i < glyphs->GetCount(); ++i)
        if (const managed::Ref<sBMGlyph>& glyph = (*glyphs)[i])
            glyph->Trim(xMin, yMin, xMax, yMax);
}

void DeclareBMFont(managed::Image& image)
{
    using G = sBMGlyph;
    using K = sBMGlyph::Kerning;
    using S = sBMSymbol;
    using F = sBMFont;
    managed::ClassBuilder<K>(image, kSpritesNamespace, SpriteStrings::kKerningClassName,
                             managed::kClassSerializable).Members();
    managed::ClassBuilder<G>(image, kSpritesNamespace, SpriteStrings::kGlyphClassName,
                             managed::kClassSerializable).Members();
    managed::ClassBuilder<S>(image, kSpritesNamespace, SpriteStrings::kSymbolClassName,
                             managed::kClassSerializable).Members();
    managed::ClassBuilder<F>(image, kSpritesNamespace, SpriteStrings::kFontClassName,
                             managed::kClassSerializable).Members();
}

} // namespace Game
