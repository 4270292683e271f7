#include "Game/Level/GameImage.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"

#include "Platform/Managed/Image.h"

namespace Game {

void DeclareBoardClasses(managed::Image& image)
{
    managed::DeclareScriptClasses<RotatingTile, RotatingTileManager, ComboManager>(image);
}

} // namespace Game
