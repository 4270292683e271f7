#include "Game/Level/GameImage.h"

#include "Game/Services/InstallTracker.h"

#include "Platform/Managed/Image.h"

namespace Game {

void DeclareServiceClasses(managed::Image& image)
{
    managed::DeclareScriptClasses<InstallTracker>(image);
}

} // namespace Game
