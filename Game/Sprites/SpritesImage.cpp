#include "Game/Sprites/SpritesImage.h"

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
        // Bitmap fonts.
        DeclareBMFont(image);
        return true;
    }();
    (void)registered;
}

} // namespace Game
