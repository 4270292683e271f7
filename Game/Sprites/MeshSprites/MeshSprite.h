#pragma once
// A plain mesh sprite: exactly the mesh sprite base under a component name of its own, for the scenes that name it
// (MeshImage is its twin).

#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

namespace Game {

class MeshSprite : public MeshSpriteBase
{
    VELMO_SCRIPT("Game", MeshSprite, MeshSpriteBase)

public:
    MeshSprite() = default;
};

} // namespace Game
