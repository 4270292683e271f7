#pragma once
// A rating as a row of sprites: the first n show the filled texture, the others the empty one.

#include "Game/Sprites/MeshSprites/MeshSprite.h"

#include "GuiKit/Controls/dfControl.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class StarRow : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", StarRow, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, stars, emptyTexture, filledTexture, controlStars)
    VELMO_METHODS(Start, ShowCount, HideAll, Update)

public:
    using StarArray = managed::Array<managed::Ref<MeshSprite>>;
    using ControlArray = managed::Array<managed::Ref<GuiKit::dfControl>>;

    // While playing: both textures replaced by their quality's resources of the same name.
    void Start();
    // Every star on; the first n filled.
    void ShowCount(int32_t n);
    void HideAll();
    // The row stays upright whatever its parents do.
    void Update();

    managed::Ref<StarArray> stars;
    managed::Ref<VelmoEngine::Texture2D> emptyTexture;
    managed::Ref<VelmoEngine::Texture2D> filledTexture;
    // The UI kit's row; the game does not use it.
    managed::Ref<ControlArray> controlStars;
};

} // namespace Game
