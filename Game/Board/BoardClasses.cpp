/*
 * Declares the board's script classes and the plain records and routines they use in the managed
 * image passed in, each plain type under the name given here.
 */
#include "Game/Level/GameImage.h"

#include "Game/Board/CoinPickup.h"
#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Board/SceneObjectManager.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

void DeclareBoardClasses(managed::Image& image)
{
    managed::DeclareScriptClasses<RotatingTile>(image);
    // A record the scene data holds by value in the manager's layout list.
    managed::ClassBuilder<TileLayout>(image, "Game", "TileLayout", managed::kClassSerializable | managed::kClassSealed)
        .Members();
    managed::DeclareScriptClasses<RotatingTileManager, ComboManager, CoinPickup, SceneObjectManager>(image);
    managed::ClassBuilder<ComboOnLevel>(image, "Game", "ComboOnLevel", managed::kClassSealed).Members();
    managed::ClassBuilder<Combo>(image, "Game", "Combo", managed::kClassSealed).Members();
    // The plus sign is reflection's notation for a nested type: the routine is declared as part of
    // ComboManager, although in C++ it is a class of its own.
    managed::ClassBuilder<ComboWaitRoutine>(image, "Game", "ComboManager+WaitThenInvoke", managed::kClassSealed)
        .Members();
}

} // namespace Game
