#include "Game/Level/GameImage.h"

#include "Platform/Managed/Image.h"

namespace Game {

void DeclareSceneClasses(managed::Image& image)
{
    (void)image;
}

} // namespace Game
