#pragma once
// The sprite kit's image: the atlas family, the kit's utilities and the mesh sprites, one compiled-in assembly.

namespace managed {
class Image;
}

namespace Game {

inline constexpr const char* kSpritesImageName = "Sprites";
// The managed namespace of the kit's classes.
inline constexpr const char* kSpritesNamespace = "Game";

// Declares the kit's classes into the image "Sprites" (after the engine API image). Idempotent.
void RegisterSpritesImage();

// Each family declares its own classes (called by RegisterSpritesImage).
// Kit/BetterList.cpp: the pooled lists of the four engine value types the kit builds.
void DeclareBetterLists(managed::Image& image);
// Kit/ByteReader.cpp.
void DeclareByteReader(managed::Image& image);
// Atlas/AtlasDocument.cpp: the atlas document's records and TPMeta.
void DeclareAtlasDocument(managed::Image& image);
// Kit/BMFont.cpp: the bitmap font data (sBMFont, sBMGlyph and its Kerning, sBMSymbol).
void DeclareBMFont(managed::Image& image);

// Atlases, frames, the registry, shaders and the frame components on meshes.
// (end of atlas declarations)

// Quad sprites, frame players, frame-name tables, switchers and variants.
// (end of frames declarations)

// Sprite tools, colour codes, the text font component and its geometry buffer.
// Kit/SpriteTools.cpp: SpriteTools and SpriteMath.
void DeclareSpriteTools(managed::Image& image);
// MeshSprites/MeshTextFont.cpp: IMeshTextFontUser, MeshTextFont with its two enumerations.
void DeclareMeshTextFont(managed::Image& image);
// MeshSprites/MeshTextGeometry.cpp.
void DeclareMeshTextGeometry(managed::Image& image);
// (end of text declarations)

// Mesh sprites and their screen layout.
// MeshSprites/MeshSpriteBase.cpp: AspectMode, ScreenSizeTable, MeshSpriteBase, MeshSprite and MeshImage.
void DeclareMeshSprites(managed::Image& image);
// (end of meshsprite declarations)

// Touchable sprites, touch picking and tween event buttons.
// (end of touch declarations)

// Text sprites.
// MeshSprites/MeshTextSprite.cpp: MeshTextSprite and its Effect enumeration (after the fonts and the mesh sprites).
void DeclareMeshTextSprite(managed::Image& image);
// (end of textsprite declarations)

} // namespace Game
