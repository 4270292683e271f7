/*
 * Keeps a font's glyph records and answers queries about them. m_CharacterRects is the master
 * list; a direct table for low indices and a sorted array hold lookup copies, each paired with the
 * position of its master record. Queries go through FindEntry, which normalises the request and
 * searches one of the two. New glyphs enter the list first and then the lookup, while PostLoad and
 * SetCharacterInfo rebuild the lookup from the list, so an edit made straight to the list needs
 * RebuildCharacterLookup before queries see it.
 */
#include "Runtime/Fonts/Font.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/PlayerFrameCounter.h"

namespace
{
const char* const kOverrideError = "Font size and style overrides are only supported for dynamic fonts.";

// Sorted-entry order: index unsigned, size signed, style unsigned.
bool KeyLess(const CharacterInfo& entry, UInt32 index, SInt32 size, UInt32 style)
{
    // Size decides before style: (300, 0, 1) sorts ahead of (300, 12, 0).
    if (entry.index != index)
        return entry.index < index;
    if (entry.size != size)
        return entry.size < size;
    return entry.style < style;
}

// Covers the 256 low indices at the font's own size and plain style. An index that wrapped below
// zero is huge here and goes to the sorted entries.
bool InDirectTable(UInt32 index, SInt32 size, UInt32 style) { return index <= 255 && size == 0 && style == 0; }
} // namespace

SInt32 FontSizeFromFloat(float size) { return FloatToIntSaturated(size); }

Font::Font(MemLabelId label, int mode) : NamedObject(label, mode)
{
    // -1 means no master record; a zero fill would point every slot at the first one.
    std::fill(std::begin(m_DirectSources), std::end(m_DirectSources), -1);
}

Font::~Font()
{
    // The table holds raw FreeType handles that its own destructor would not close, and they read
    // m_FontData in place, so they must go before the members do.
    CloseFontFaces(m_FaceTable);
}

void Font::InitializeClass() { InitializeFontEngine(); }
void Font::CleanupClass() { CleanupFontEngine(); }

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

UInt32 Font::GetCharacterIndex(UInt32 code) const
{
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // Case conversion works on the low byte, read signed.
        SInt32 c = static_cast<SInt8>(static_cast<UInt8>(code & 0xFF));
        if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        // With m_ConvertCase 1 and offset 32, 'a' (97) becomes 65 and yields 33. The unsigned
        // subtraction wraps when the offset exceeds the character.
        return static_cast<UInt32>(c) - static_cast<UInt32>(m_AsciiStartOffset);
    }
    return code - static_cast<UInt32>(m_AsciiStartOffset);
}

const CharacterInfo* Font::FindEntry(UInt32 code, int size, UInt32 style, SInt32& sortedSlot) const
{
    sortedSlot = -1;
    const UInt32 index = GetCharacterIndex(code);
    // Entries at the font's own size are stored with size 0. Mapping it before the override check
    // lets a static font accept its own size without an error.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString(kOverrideError);
        size = 0;
        style = 0;
    }
    // A direct slot is returned even when empty, with zero width, so a non-null result alone does
    // not prove that the glyph exists.
    if (InDirectTable(index, size, style))
        return &m_DirectTable[index];
    auto it = std::lower_bound(m_SortedEntries.begin(), m_SortedEntries.end(), 0,
                               [&](const CharacterInfo& entry, int) { return KeyLess(entry, index, size, style); });
    if (it == m_SortedEntries.end() || it->index != index || it->size != size || it->style != style)
        return nullptr;
    sortedSlot = static_cast<SInt32>(it - m_SortedEntries.begin());
    return &*it;
}

bool Font::HasCharacter(UInt32 code)
{
    if (IsDynamic())
        return code > 31;
    return HasCharacterInTexture(code, 0, 0);
}

bool Font::HasCharacterInTexture(UInt32 code, int size, UInt32 style)
{
    SInt32 sortedSlot;
    const CharacterInfo* found = FindEntry(code, size, style, sortedSlot);
    // A direct slot with no advance counts as missing (nothing in the sorted
    // entries has a direct-table key).
    if (found == nullptr || (sortedSlot < 0 && found->width == 0.0f))
        return false;
    const SInt32 frame = GetPlayerFrameCounter();
    // Both the lookup copy and the master record are stamped, because RebuildCharacterLookup
    // refills the lookup from m_CharacterRects and would otherwise lose the mark.
    CharacterInfo& copy = const_cast<CharacterInfo&>(*found);
    copy.lastUsedInFrame = frame;
    const SInt32 source = sortedSlot < 0 ? m_DirectSources[found - m_DirectTable] : m_SortedSources[sortedSlot];
    if (source >= 0 && size_t(source) < m_CharacterRects.size())
        m_CharacterRects[source].lastUsedInFrame = frame;
    return true;
}

void Font::GetCharacterRenderInfo(UInt32 code, int size, UInt32 style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    SInt32 sortedSlot;
    if (const CharacterInfo* found = FindEntry(code, size, style, sortedSlot))
    {
        vert = found->vert;
        uv = found->uv;
        flipped = found->flipped;
        return;
    }
    vert = Rectf();
    uv = Rectf();
    flipped = false;
}

float Font::GetAdvanceWidth(UInt32 code, int size, UInt32 style) const
{
    SInt32 sortedSlot;
    const CharacterInfo* found = FindEntry(code, size, style, sortedSlot);
    return found != nullptr ? m_Kerning * found->width : 0.0f;
}

float Font::GetLineSpacing(int size) const
{
    // Scales in proportion: spacing 20 at font size 16 gives 40 for size 32, and
    // GetFontSizeForLineHeight turns 40 back into 32.
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * static_cast<float>(size) / static_cast<float>(m_FontSize);
    return m_LineSpacing;
}

float Font::GetFontSizeForLineHeight(float height) const
{
    if (m_LineSpacing == 0.0f)
        return 0.0f;
    return height * static_cast<float>(m_FontSize) / m_LineSpacing;
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, UInt32 code, bool flipped,
                                 int size, UInt32 style)
{
    CharacterInfo entry;
    // No case conversion here, unlike GetCharacterIndex; the two agree unless m_ConvertCase is 1
    // or 2, and a dynamic font has -2.
    entry.index = code - static_cast<UInt32>(m_AsciiStartOffset);
    entry.uv = uv;
    entry.vert = vert;
    entry.width = advance;
    entry.size = size == m_FontSize ? 0 : size;
    entry.style = style;
    entry.lastUsedInFrame = GetPlayerFrameCounter();
    entry.flipped = flipped;
    m_CharacterRects.push_back(entry);
    // The position is passed explicitly because entry is a local, whose address says nothing about
    // its place in the list.
    AddToCharacterLookup(entry, static_cast<SInt32>(m_CharacterRects.size() - 1));
}

void Font::AddToCharacterLookup(const CharacterInfo& entry)
{
    SInt32 source = -1;
    if (!m_CharacterRects.empty() && &entry >= m_CharacterRects.begin() && &entry < m_CharacterRects.end())
        source = static_cast<SInt32>(&entry - m_CharacterRects.begin());
    AddToCharacterLookup(entry, source);
}

void Font::AddToCharacterLookup(const CharacterInfo& entry, SInt32 sourcePosition)
{
    if (InDirectTable(entry.index, entry.size, entry.style))
    {
        // A repeated key overwrites the slot here, whereas the sorted entries keep the first.
        m_DirectTable[entry.index] = entry;
        m_DirectSources[entry.index] = sourcePosition;
        return;
    }
    auto it = std::lower_bound(m_SortedEntries.begin(), m_SortedEntries.end(), 0, [&](const CharacterInfo& e, int) {
        return KeyLess(e, entry.index, entry.size, entry.style);
    });
    if (it != m_SortedEntries.end() && it->index == entry.index && it->size == entry.size && it->style == entry.style)
        return; // the first entry of a key stays
    // Taken before the insert, which can move the storage and invalidate the iterator. Both arrays
    // need the same slot, since m_SortedSources runs parallel to m_SortedEntries.
    const size_t slot = static_cast<size_t>(it - m_SortedEntries.begin());
    m_SortedEntries.insert(it, entry);
    m_SortedSources.insert(m_SortedSources.begin() + slot, sourcePosition);
}

void Font::RebuildCharacterLookup()
{
    std::fill(std::begin(m_DirectTable), std::end(m_DirectTable), CharacterInfo());
    std::fill(std::begin(m_DirectSources), std::end(m_DirectSources), -1);
    m_SortedEntries.clear();
    m_SortedSources.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& entry = m_CharacterRects[i];
        // A record without an index takes its position, so the one at position 65 gets index 65;
        // this is written back to the master list.
        if (entry.index == 0xFFFFFFFFu)
            entry.index = static_cast<UInt32>(i);
        AddToCharacterLookup(entry, static_cast<SInt32>(i));
    }
}

void Font::SetCharacterInfo(const dynamic_array<CharacterInfo>& entries)
{
    m_CharacterRects = entries;
    for (CharacterInfo& entry : m_CharacterRects)
        entry.lastUsedInFrame = 0;
    RebuildCharacterLookup();
}

void Font::SetFontNames(const std::vector<EngineString>& names)
{
    if (!IsDynamic())
    {
        ErrorString("Font.names can only be set for dynamic fonts.");
        return;
    }
    // The comparison includes order, so the same names rearranged still reset the texture.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

void Font::SetFontData(const dynamic_array<char>& data)
{
    CloseFontFaces(m_FaceTable);
    m_FontData = data;
}

void Font::ConvertOlderData()
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        if (Material* material = m_DefaultMaterial)
            texture = material->GetTexture(FastPropertyName("_MainTex").index);
    float scale = 1.0f;
    // A negative m_PixelScale marks the older layout. With -64 and a texture 256 wide, scale is
    // 0.25: quads become 4 by -4 and an advance of 0.5 becomes 2. Without a texture, scale stays
    // 1.
    if (texture != nullptr)
        scale = -m_PixelScale / static_cast<float>(texture->GetDataWidth());
    m_PixelScale = scale;
    for (CharacterInfo& entry : m_CharacterRects)
    {
        entry.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
        entry.width /= scale;
    }
    m_LineSpacing /= scale;
}

void Font::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Must precede the rebuild, which copies the converted quads and advances. The conversion
    // leaves m_PixelScale positive, so a second load does not repeat it.
    if (m_PixelScale < 0.0f)
        ConvertOlderData();
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        LoadFontFromMemory();
        ResetCachedTexture();
    }
    if ((mode & 1) == 0)
        TextMesh::RebuildAll();
}

Font* GetBuiltinFont()
{
    Object* object = GetBuiltinResourceHooks().GetBuiltinResource(kFontClassID, "Arial.ttf");
    // The class check guards the downcast below; a missing resource or one of another class yields
    // null.
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kFontClassID))
        return nullptr;
    Font* font = static_cast<Font*>(object);
    // The data's family is not "Arial": enter a face of the data under each
    // of the font's names that has none, so the fallback names find it.
    font->EnterFacesUnderNames();
    return font;
}

IMPLEMENT_OBJECT_CLASS(Font)
