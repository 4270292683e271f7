#pragma once
// The bitmap-font component the text sprites share: the font's data, the material that draws it, the part of the
// texture holding the page and the spacings. It lays texts out (measure, wrap, emit glyph quads) and keeps the
// colour stack of the colour codes. A changed drawing property makes every enabled, active text sprite that uses
// the font rebuild. Main thread only: the colour stack is shared by every sprite on the font.

#include "Game/Sprites/Kit/BMFont.h"
#include "Game/Sprites/Kit/BetterList.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/StringBuilder.h"

#include <cstdint>

namespace Game {

class MeshTextFont;

// Managed "IMeshTextFontUser": what the font needs of a text sprite (MeshTextSprite implements it, after its
// managed base): the line height the layout steps by, and the font setter the refresh goes through.
class IMeshTextFontUser
{
    VELMO_MEMBERS(IMeshTextFontUser)
    VELMO_METHODS(GetLayoutLineHeight)
    VELMO_PROPERTIES(Font)

public:
    // Font pixels from one line to the next.
    virtual int32_t GetLayoutLineHeight() = 0;
    virtual managed::Ref<MeshTextFont> get_Font() = 0;
    // Setting the font (also none, then the same font again) makes the sprite rebuild.
    virtual void set_Font(managed::Ref<MeshTextFont> value) = 0;

protected:
    ~IMeshTextFontUser() = default;
};

class MeshTextFont : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", MeshTextFont, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, material)
    VELMO_FIELDS(managed::kFieldNotSerialized | managed::kFieldPublic, owner)
    VELMO_FIELDS(managed::kFieldSerializeField, bitmapFont, textureName)
    VELMO_FIELDS(managed::kFieldNotSerialized, loadedTexture, colorStack)
    VELMO_FIELDS(managed::kFieldSerializeField, uvRect, spacingX, spacingY)
    VELMO_GETTERS(bitmapFont, size, textureWidth, textureHeight)
    VELMO_PROPERTIES(material, uvRect, spacingX, spacingY)
    VELMO_GETTERS(texture)
    VELMO_METHODS(LoadTexture, RefreshTextSprites, IsSameFont, FontsMatch, LogNotice, MeasureText)
    VELMO_OVERLOADS(WrapText,
        managed::Ref<managed::String>(managed::Ref<managed::String>, float, bool, bool, SymbolTint),
        managed::Ref<managed::String>(managed::Ref<managed::String>, float, bool, bool),
        managed::Ref<managed::String>(managed::Ref<managed::String>, float, bool))
    VELMO_METHODS(TerminateLine, EmitGlyphs)

    // "MeshTextFont+LineAlignment": the edge a text sprite anchors; the layout itself starts every line at 0.
    enum class LineAlignment : int32_t
    {
        Left = 0,
        Center = 1,
        Right = 2,
    };
    // "MeshTextFont+SymbolTint": None matches no symbols; Plain draws them white with the current alpha; Tinted
    // in the current colour.
    enum class SymbolTint : int32_t
    {
        None = 0,
        Plain = 1,
        Tinted = 2,
    };

    using ColorStack = managed::List<VelmoEngine::Color>;
    using Vector3List = BetterList<VelmoEngine::Vector3>;
    using Vector2List = BetterList<VelmoEngine::Vector2>;
    using ColorList = BetterList<VelmoEngine::Color>;

    MeshTextFont();

    managed::Ref<sBMFont> get_bitmapFont() const { return bitmapFont; }
    // The character size; without bitmap font data NullReferenceException.
    int32_t get_size() const;
    // 1 without bitmap font data.
    int32_t get_textureWidth() const;
    int32_t get_textureHeight() const;

    managed::Ref<VelmoEngine::Material> get_material() const { return material; }
    // A different material (a destroyed one counts as none) is stored and the text sprites refreshed.
    void set_material(managed::Ref<VelmoEngine::Material> value);
    VelmoEngine::Rect get_uvRect() const { return uvRect; }
    void set_uvRect(VelmoEngine::Rect value);
    int32_t get_spacingX() const { return spacingX; }
    void set_spacingX(int32_t value);
    int32_t get_spacingY() const { return spacingY; }
    void set_spacingY(int32_t value);

    // The material's main texture; in play on a high-end device the high-quality page is loaded first (once it
    // is found) and set on the material. None without a material.
    managed::Ref<VelmoEngine::Texture> get_texture();
    // The high-quality page by textureName plus the quality suffix; none when missing or no texture.
    managed::Ref<VelmoEngine::Texture> LoadTexture();

    // Every enabled text sprite on an active object using this font: its font set to none and back.
    void RefreshTextSprites();
    // other is this same (live) component.
    bool IsSameFont(managed::Ref<MeshTextFont> other);
    static bool FontsMatch(managed::Ref<MeshTextFont> a, managed::Ref<MeshTextFont> b);
    // One informational line in the log.
    void LogNotice();

    // The layout, in font pixels. MeasureText and EmitGlyphs read owner's line height at each line break; without
    // an owner they raise NullReferenceException (for a text that needs it).
    // Width and height of the printed text; (0, 0) without valid font data or for a null or empty text.
    VelmoEngine::Vector2 MeasureText(managed::Ref<managed::String> text, bool encoding, SymbolTint symbolTint);
    // The text with line breaks where a line would pass width character sizes; a break swallows the space it
    // falls on; multiline off keeps only the first line. A line width below one pixel gives the text back.
    managed::Ref<managed::String> WrapText(managed::Ref<managed::String> text, float width, bool multiline,
                                           bool encoding, SymbolTint symbolTint);
    managed::Ref<managed::String> WrapText(managed::Ref<managed::String> text, float width, bool multiline,
                                           bool encoding);
    managed::Ref<managed::String> WrapText(managed::Ref<managed::String> text, float width, bool multiline);
    // Ends the builder's line: a trailing space (not the only character) becomes the line break, else one is
    // appended. A null builder raises NullReferenceException.
    static void TerminateLine(managed::Ref<managed::StringBuilder>& builder);
    // One quad (four vertices, UVs, colours) per visible glyph or symbol, appended; y grows downward in the layout
    // and is negated here. The colour stack is refilled from color. alignment and lineWidth are not used: every
    // line starts at x 0.
    void EmitGlyphs(managed::Ref<managed::String> text, VelmoEngine::Color color, managed::Ref<Vector3List> verts,
                    managed::Ref<Vector2List> uvs, managed::Ref<ColorList> cols, bool encoding,
                    SymbolTint symbolTint, LineAlignment alignment, int32_t lineWidth, VelmoEngine::Vector2 scale);

    // Stored with the scene, in this order (owner, loadedTexture and colorStack are run-time only).
    managed::Ref<VelmoEngine::Material> material;
    managed::Ref<IMeshTextFontUser> owner;  // the text sprite that took the font into use last
    managed::Ref<sBMFont> bitmapFont;
    managed::Ref<managed::String> textureName;
    managed::Ref<VelmoEngine::Texture> loadedTexture;
    managed::Ref<ColorStack> colorStack;
    VelmoEngine::Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    int32_t spacingX = 0;
    int32_t spacingY = 0;

private:
    int32_t OwnerLineHeight();
};

} // namespace Game
