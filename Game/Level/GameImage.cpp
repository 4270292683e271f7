/*
 * Registers the game's classes with the managed runtime in one pass, the sprite kit's image ahead
 * of the game's own.
 */
#include "Game/Level/GameImage.h"

#include "Game/Sprites/SpritesImage.h"

#include "Platform/Managed/Image.h"

namespace Game {

void RegisterGameImage()
{
    // The static's initialiser runs once, even with several threads, so later calls skip the list.
    static const bool registered = [] {
        RegisterSpritesImage();
        managed::Image& image = managed::Image::Register(kGameImageName);
        DeclareScreenClasses(image);
        DeclareLevelRecords(image);
        DeclareBoardClasses(image);
        DeclareCombatClasses(image);
        DeclareServiceClasses(image);
        DeclareLevelClasses(image);
        DeclareProgressClasses(image);
        DeclareSceneClasses(image);
        DeclareMarkers(image);
        return true;
    }();
    (void)registered;
}

} // namespace Game
