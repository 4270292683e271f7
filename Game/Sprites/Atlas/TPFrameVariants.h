#pragma once
// Component types of their own for scenes, each only its base's behaviour.

#include "Game/Sprites/Atlas/TPFramePlayers.h"
#include "Game/Sprites/Atlas/TPMeshSpriteAnimation.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/Atlas/TPSpriteAnimation.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace Game {

class TPEmptyBehaviour : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TPEmptyBehaviour, VelmoEngine::MonoBehaviour)
};

class TPMeshAnimationVariant : public TPMeshAnimation
{
    VELMO_SCRIPT("Game", TPMeshAnimationVariant, TPMeshAnimation)
};

class TPMeshSpriteAnimationVariant : public TPMeshSpriteAnimation
{
    VELMO_SCRIPT("Game", TPMeshSpriteAnimationVariant, TPMeshSpriteAnimation)
};

// The mesh-component type a TPSprite prefers when its object has one.
class TPMeshTextureVariantA : public TPMeshTexture
{
    VELMO_SCRIPT("Game", TPMeshTextureVariantA, TPMeshTexture)
};

class TPMeshTextureVariantB : public TPMeshTexture
{
    VELMO_SCRIPT("Game", TPMeshTextureVariantB, TPMeshTexture)
};

class TPSkinnedMeshTextureVariant : public TPSkinnedMeshTexture
{
    VELMO_SCRIPT("Game", TPSkinnedMeshTextureVariant, TPSkinnedMeshTexture)
};

class TPSpriteAnimationVariant : public TPSpriteAnimation
{
    VELMO_SCRIPT("Game", TPSpriteAnimationVariant, TPSpriteAnimation)
};

class TPSpriteVariant : public TPSprite
{
    VELMO_SCRIPT("Game", TPSpriteVariant, TPSprite)
};

class TPSpriteTextureVariant : public TPSpriteTexture
{
    VELMO_SCRIPT("Game", TPSpriteTextureVariant, TPSpriteTexture)
};

class TPStaticSpriteVariant : public TPStaticSprite
{
    VELMO_SCRIPT("Game", TPStaticSpriteVariant, TPStaticSprite)
};

} // namespace Game
