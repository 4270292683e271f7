#include "Game/Sprites/SpritesImage.h"

#include "Game/Core/GameCore.h"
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
        return true;
    }();
    (void)registered;
}

} // namespace Game
