#pragma once
// dfFont: the kit's bitmap font, its glyph images inside one sprite of an atlas. Glyphs and kerning pairs arrive
// with the scene data; the look-up maps are caches built on first use. The glyph map is dropped by Invalidate and
// by a new atlas or sprite; the kerning map, once built, stays for the object's life (later pairs never show).

#include <cstdint>
#include <unordered_map>

#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfAtlas.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfFont : public dfAbstractFont
{
    VELMO_SCRIPT("", dfFont, dfAbstractFont)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, sprite, glyphs, kerning, size, baseline, lineHeight, face,
        sourceFile, sourceTexture, sourceAtlas, bold, italic, charSet, stretchHeight, padding)
    VELMO_PROPERTIES(Atlas, Sprite)
    VELMO_GETTERS(Glyphs, Kerning, Count, Baseline, Face, SourceFile, SourceTexture, Bold, Italic)
    VELMO_METHODS(Invalidate, AddKerning, GetGlyph, GetKerning)

public:
    // "dfFont+GlyphDefinition": one glyph's image in the font's sprite and its metrics, texture pixels.
    class GlyphDefinition : public managed::Object
    {
        VELMO_SCRIPT_AS("", "dfFont+GlyphDefinition", GlyphDefinition, managed::Object)
        VELMO_FIELDS(managed::kFieldPublic, id, x, y, width, height, xoffset, yoffset, xadvance, layer)
        VELMO_METHODS(CompareTo)

    public:
        // By id.
        int32_t CompareTo(const managed::Ref<GlyphDefinition>& other) const;

        int32_t id = 0;        // UTF-16 code unit drawn
        int32_t x = 0;         // from the sprite's left edge
        int32_t y = 0;         // from the sprite's top edge, downwards
        int32_t width = 0;
        int32_t height = 0;
        int32_t xoffset = 0;   // quad from the pen, rightwards
        int32_t yoffset = 0;   // quad from the pen, downwards
        int32_t xadvance = 0;  // pen advance
        int32_t layer = 0;     // stored, read by nothing
    };

    // "dfFont+GlyphKerning": the pen correction between two characters.
    class GlyphKerning : public managed::Object
    {
        VELMO_SCRIPT_AS("", "dfFont+GlyphKerning", GlyphKerning, managed::Object)
        VELMO_FIELDS(managed::kFieldPublic, first, second, amount)
        VELMO_METHODS(CompareTo)

    public:
        // By first, then second.
        int32_t CompareTo(const managed::Ref<GlyphKerning>& other) const;

        int32_t first = 0;
        int32_t second = 0;
        int32_t amount = 0;
    };

    // "dfFont+GlyphKerningList": the amounts of the pairs sharing one first character, by second character.
    class GlyphKerningList : public managed::Object
    {
        VELMO_SCRIPT_AS("", "dfFont+GlyphKerningList", GlyphKerningList, managed::Object)
        VELMO_METHODS(Add, GetKerning)

    public:
        // A later amount for the same second character replaces the earlier one.
        void Add(const managed::Ref<GlyphKerning>& kerning);
        // The amount stored under second, else 0.
        int32_t GetKerning(int32_t first, int32_t second) const;

    private:
        std::unordered_map<int32_t, int32_t> m_Amounts;
    };

    using GlyphList = managed::List<managed::Ref<GlyphDefinition>>;
    using KerningList = managed::List<managed::Ref<GlyphKerning>>;

    dfFont();

    // The abstract font. Size, line height and material are the asset's: their setters raise
    // InvalidOperationException and change nothing.
    managed::Ref<dfFontRendererBase> ObtainRenderer() override;
    void set_LineHeight(int32_t value) override;
    int32_t get_LineHeight() override { return lineHeight; }
    void set_FontSize(int32_t value) override;
    int32_t get_FontSize() override { return size; }
    // An atlas holding an item named Sprite.
    bool get_IsValid() override;
    // The atlas's texture and material; none without an atlas.
    managed::Ref<VelmoEngine::Texture> get_Texture() override;
    void set_Material(managed::Ref<VelmoEngine::Material> value) override;
    managed::Ref<VelmoEngine::Material> get_Material() override;

    managed::Ref<dfAtlas> get_Atlas() const { return atlas; }
    // A different atlas (engine-object inequality) drops the glyph map.
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_Sprite() const { return sprite; }
    // A different name drops the glyph map.
    void set_Sprite(managed::Ref<managed::String> value);
    const managed::Ref<GlyphList>& get_Glyphs() const { return glyphs; }
    const managed::Ref<KerningList>& get_Kerning() const { return kerning; }
    int32_t get_Count() const { return glyphs ? glyphs->GetCount() : 0; }
    int32_t get_Baseline() const { return baseline; }
    managed::Ref<managed::String> get_Face() const { return face; }
    managed::Ref<VelmoEngine::Object> get_SourceFile() const { return sourceFile; }
    managed::Ref<VelmoEngine::Object> get_SourceTexture() const { return sourceTexture; }
    bool get_Bold() const { return bold; }
    bool get_Italic() const { return italic; }

    // Drops the glyph map; the kerning map stays.
    void Invalidate();
    // Appends a pair to the list; a kerning map already built does not see it.
    void AddKerning(int32_t first, int32_t second, int32_t amount);
    // The last glyph in list order for the character, else none.
    managed::Ref<GlyphDefinition> GetGlyph(char16_t character);
    // The pen correction between the two characters, else 0.
    int32_t GetKerning(char16_t first, char16_t second);
    // The glyph for the character without a counted reference (the text renderer's per-character look-up).
    const GlyphDefinition* FindGlyph(char16_t character);

    // Stored, in order.
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> sprite;
    managed::Ref<GlyphList> glyphs;
    managed::Ref<KerningList> kerning;
    int32_t size = 0;
    int32_t baseline = 0;  // read by no rendering
    int32_t lineHeight = 0;
    // Descriptive data of the asset, read by nothing at run time.
    managed::Ref<managed::String> face;
    managed::Ref<VelmoEngine::Object> sourceFile;
    managed::Ref<VelmoEngine::Object> sourceTexture;
    managed::Ref<VelmoEngine::Object> sourceAtlas;
    bool bold = false;
    bool italic = false;
    int32_t charSet = 0;
    int32_t stretchHeight = 0;
    int32_t padding = 0;

private:
    void BuildGlyphMap();
    void BuildKerningMap();

    // Run time: absent until the first look-up.
    bool m_HasGlyphMap = false;
    std::unordered_map<int32_t, managed::Ref<GlyphDefinition>> m_GlyphMap;
    bool m_HasKerningMap = false;
    std::unordered_map<int32_t, managed::Ref<GlyphKerningList>> m_KerningMap;
};

} // namespace GuiKit
