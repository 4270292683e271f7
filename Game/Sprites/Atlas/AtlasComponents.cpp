// The atlas family's script classes, declared in start-up order (parents first).
#include "Game/Sprites/Atlas/TPBaseAnimation.h"
#include "Game/Sprites/Atlas/TPMeshSpriteAnimation.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/Atlas/TPSpriteAnimation.h"
#include "Game/Sprites/Atlas/TPTextureBase.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/ScriptClass.h"

namespace Game {

void DeclareAtlasComponents(managed::Image& image)
{
    managed::DeclareScriptClasses<TPTextureBase>(image);
    // The class-wide list of shared meshes is made with the class: a script reading the static field finds it.
    TPTextureBase::GetSharedMeshes();
    managed::DeclareScriptClasses<TPMeshTexture, TPSkinnedMeshTexture, TPBaseAnimation, TPSpriteAnimation,
                                  TPSpriteTexture, TPMeshSpriteAnimation>(image);
}

} // namespace Game
