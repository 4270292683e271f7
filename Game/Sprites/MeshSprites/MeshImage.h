#pragma once
// A plain mesh image: exactly the mesh sprite base under a component name of its own, for the scenes that name it
// (MeshSprite is its twin).

#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

namespace Game {

class MeshImage : public MeshSpriteBase
{
    VELMO_SCRIPT("Game", MeshImage, MeshSpriteBase)

public:
    MeshImage() = default;
};

} // namespace Game
