#include "Game/Sprites/SpritesImage.h"

#include "Game/Core/GameCore.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptApiImage.h"

namespace Game {

void RegisterSpritesImage()
{
    static const bool registered = [] {
        VelmoEngine::RegisterEngineApiImage();
        managed::Image& image = managed::Image::Register(kSpritesImageName);
        DeclareBetterLists(image);
        DeclareByteReader(image);
        // Atlases.
        DeclareAtlasDocument(image);
        // Bitmap fonts.
        DeclareBMFont(image);
        // The game core's pieces the kit uses.
        DeclareGameCore(image);

        // Atlases, frames, the registry, shaders and the frame components on meshes.
        DeclareAtlas(image);
        DeclareAtlasLoader(image);
        DeclareAtlasUtilities(image);
        DeclareAtlasComponents(image);
        // (end of atlas)

        // Quad sprites, frame players, frame-name tables, switchers and variants.
        DeclareSprites(image);
        DeclareFramePlayers(image);
        DeclareFrameSwitching(image);
        DeclareFrameVariants(image);
        // (end of frames)

        // Sprite tools, colour codes, the text font component and its geometry buffer.
        DeclareSpriteTools(image);
        DeclareMeshTextFont(image);
        DeclareMeshTextGeometry(image);
        // (end of text)

        // Mesh sprites and their screen layout.
        DeclareMeshSprites(image);
        // (end of meshsprite)

        // Touchable sprites, touch picking and tween event buttons.
        DeclareTouchableSprite(image);
        DeclareTouchPicker(image);
        DeclareTweenEventButtons(image);
        // (end of touch)

        // Text sprites.
        DeclareMeshTextSprite(image);
        // (end of textsprite)
        return true;
    }();
    (void)registered;
}

} // namespace Game
