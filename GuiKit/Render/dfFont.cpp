/*
 * Serves glyph and kerning look-ups by character code from the font's stored lists, through hash
 * maps filled on the first request. FindGlyph and GetKerning each test their own flag and build
 * their own map, so callers need no set-up call. A new atlas or sprite passes through Invalidate,
 * which makes the next glyph look-up read the list again. Validity, texture and material are asked
 * of the atlas on each call and never cached here.
 */
#include "GuiKit/Render/dfFont.h"

#include "GuiKit/Render/dfBitmapTextRenderer.h"
#include "Platform/Managed/Exception.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace fontfile {
[[noreturn]] void RaiseAssetSetting() { managed::Raise(managed::New<managed::InvalidOperationException>()); }

// Compares instead of subtracting, because a difference such as INT32_MIN - 1 would overflow.
int32_t Order(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
} // namespace fontfile

using namespace fontfile;

// ---- records ---------------------------------------------------------------------------------------------------

int32_t dfFont::GlyphDefinition::CompareTo(const managed::Ref<GlyphDefinition>& other) const
{
    // Any glyph sorts after a missing one.
    return other ? Order(id, other->id) : 1;
}

int32_t dfFont::GlyphKerning::CompareTo(const managed::Ref<GlyphKerning>& other) const
{
    if (!other)
        return 1;
    // The second character only breaks ties: (65, 86) against (65, 84) has equal firsts, so
    // Order(86, 84) gives 1.
    return first != other->first ? Order(first, other->first) : Order(second, other->second);
}

void dfFont::GlyphKerningList::Add(const managed::Ref<GlyphKerning>& pair)
{
    if (!pair)
        managed::Raise(managed::New<managed::ArgumentNullException>(std::string("kerning")));
    m_Amounts[pair->second] = pair->amount;
}

// The first character is ignored: dfFont::GetKerning has already picked the list that belongs to
// it.
int32_t dfFont::GlyphKerningList::GetKerning(int32_t, int32_t second) const
{
    const auto found = m_Amounts.find(second);
    return found == m_Amounts.end() ? 0 : found->second;
}

// ---- the font --------------------------------------------------------------------------------------------------

dfFont::dfFont() : sprite(""_s), glyphs(managed::New<GlyphList>()), kerning(managed::New<KerningList>()), face(""_s)
{
}

managed::Ref<dfFontRendererBase> dfFont::ObtainRenderer()
{
    return dfBitmapTextRenderer::Obtain(managed::Ref<dfFont>(this));
}

void dfFont::set_LineHeight(int32_t) { RaiseAssetSetting(); }
void dfFont::set_FontSize(int32_t) { RaiseAssetSetting(); }
void dfFont::set_Material(managed::Ref<VelmoEngine::Material>) { RaiseAssetSetting(); }

bool dfFont::get_IsValid()
{
    // The atlas test must stay first, since its short circuit prevents a call through a missing
    // atlas.
    return VelmoEngine::Object::op_Implicit(atlas.Get()) && atlas->get_Item(sprite);
}

managed::Ref<VelmoEngine::Texture> dfFont::get_Texture()
{
    return VelmoEngine::Object::op_Implicit(atlas.Get()) ? managed::Ref<VelmoEngine::Texture>(atlas->get_Texture())
                                                         : nullptr;
}

managed::Ref<VelmoEngine::Material> dfFont::get_Material()
{
    return VelmoEngine::Object::op_Implicit(atlas.Get()) ? atlas->get_Material() : nullptr;
}

void dfFont::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (!VelmoEngine::Object::op_Inequality(value.Get(), atlas.Get()))
        return;
    atlas = std::move(value);
    Invalidate();
}

void dfFont::set_Sprite(managed::Ref<managed::String> value)
{
    // Two existing names are compared by text, so an equal string in another object keeps the map.
    // If either is null the pointers decide: null equals null, but differs from an empty name.
    const bool same = value && sprite ? value->GetChars() == sprite->GetChars() : value.Get() == sprite.Get();
    if (same)
        return;
    sprite = std::move(value);
    Invalidate();
}

void dfFont::Invalidate()
{
    // The flag has to fall with the map; left set, FindGlyph would search the emptied map and
    // report every character as missing.
    m_HasGlyphMap = false;
    m_GlyphMap.clear();
}

void dfFont::AddKerning(int32_t first, int32_t second, int32_t amount)
{
    managed::Ref<GlyphKerning> pair = managed::New<GlyphKerning>();
    pair->first = first;
    pair->second = second;
    pair->amount = amount;
    if (!kerning)
        kerning = managed::New<KerningList>();
    kerning->Add(std::move(pair));
}

void dfFont::BuildGlyphMap()
{
    m_GlyphMap.clear();
    if (glyphs)
        for (int32_t i = 0; i < glyphs->GetCount(); ++i)
            if (const managed::Ref<GlyphDefinition>& glyph = (*glyphs)[i])
                m_GlyphMap[glyph->id] = glyph;
    // Set even when the list is missing or empty, so a font without glyphs is not scanned again
    // for each character.
    m_HasGlyphMap = true;
}

void dfFont::BuildKerningMap()
{
    m_KerningMap.clear();
    if (kerning)
        for (int32_t i = 0; i < kerning->GetCount(); ++i)
            if (const managed::Ref<GlyphKerning>& pair = (*kerning)[i])
            {
                // The index operator inserts an empty reference for a new first character. Pairs
                // (65, 86, -2) and (65, 84, -1) thus share one list under 65, holding 86 to -2 and
                // 84 to -1.
                managed::Ref<GlyphKerningList>& list = m_KerningMap[pair->first];
                if (!list)
                    list = managed::New<GlyphKerningList>();
                list->Add(pair);
            }
    m_HasKerningMap = true;
}

const dfFont::GlyphDefinition* dfFont::FindGlyph(char16_t character)
{
    if (!m_HasGlyphMap)
        BuildGlyphMap();
    const auto found = m_GlyphMap.find(static_cast<int32_t>(character));
    // The pointer is borrowed from the map's reference, so do not keep it across a change to the
    // font.
    return found == m_GlyphMap.end() ? nullptr : found->second.Get();
}

managed::Ref<dfFont::GlyphDefinition> dfFont::GetGlyph(char16_t character)
{
    return managed::Ref<GlyphDefinition>(const_cast<GlyphDefinition*>(FindGlyph(character)));
}

int32_t dfFont::GetKerning(char16_t first, char16_t second)
{
    if (!m_HasKerningMap)
        BuildKerningMap();
    const auto found = m_KerningMap.find(static_cast<int32_t>(first));
    // The list is never null here, as BuildKerningMap fills each entry it inserts.
    return found == m_KerningMap.end() ? 0 : found->second->GetKerning(first, second);
}

} // namespace GuiKit
