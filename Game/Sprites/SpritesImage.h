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
// Atlas/TPAtlas.cpp: TPAtlasTexture and TPAtlas.
void DeclareAtlas(managed::Image& image);
// Atlas/TPAtlasLoader.cpp: the atlas registry.
void DeclareAtlasLoader(managed::Image& image);
// Atlas/TPUtils.cpp: TPShaders, TPUtils, MeshUtil, StringUtil.
void DeclareAtlasUtilities(managed::Image& image);
// Atlas/AtlasComponents.cpp: the frame-on-mesh components and the frame animations.
void DeclareAtlasComponents(managed::Image& image);
// (end of atlas declarations)

// Quad sprites, frame players, frame-name tables, switchers and variants.
// Atlas/TPSprite.cpp: TPSpriteFrame, ITPFrameTarget, TPSprite, TPStaticSprite.
void DeclareSprites(managed::Image& image);
// Atlas/TPFramePlayers.cpp: TPMeshAnimation, TPAnimation.
void DeclareFramePlayers(managed::Image& image);
// Atlas/TPMeshTextureSwitcher.cpp: TPFrameNameTable, TPMeshTextureSwitcher.
void DeclareFrameSwitching(managed::Image& image);
// Atlas/TPFrameVariants.cpp: the variant component types (after the classes they derive from).
void DeclareFrameVariants(managed::Image& image);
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
// MeshSprites/TouchableSprite.cpp: the touch event record, TouchableSprite and its routine.
void DeclareTouchableSprite(managed::Image& image);
// MeshSprites/TouchPicker.cpp: TouchPicker and its routine.
void DeclareTouchPicker(managed::Image& image);
// MeshSprites/TweenEventButtons.cpp.
void DeclareTweenEventButtons(managed::Image& image);
// (end of touch declarations)

// Text sprites.
// MeshSprites/MeshTextSprite.cpp: MeshTextSprite and its Effect enumeration (after the fonts and the mesh sprites).
void DeclareMeshTextSprite(managed::Image& image);
// (end of textsprite declarations)

} // namespace Game
