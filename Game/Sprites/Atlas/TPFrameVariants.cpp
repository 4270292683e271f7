#include "Game/Sprites/Atlas/TPFrameVariants.h"

#include "Game/Sprites/SpritesImage.h"

#include "Platform/Managed/Image.h"

namespace Game {

void DeclareFrameVariants(managed::Image& image)
{
    managed::DeclareScriptClasses<TPEmptyBehaviour, TPMeshAnimationVariant, TPMeshSpriteAnimationVariant,
                                  TPMeshTextureVariantA, TPMeshTextureVariantB, TPSkinnedMeshTextureVariant,
                                  TPSpriteAnimationVariant, TPSpriteVariant, TPSpriteTextureVariant,
                                  TPStaticSpriteVariant>(image);
}

} // namespace Game
