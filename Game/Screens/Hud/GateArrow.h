#pragma once
// The arrow beside a spawn gate that points at upcoming enemies: two textures (normal or boss pair) on its
// renderers, and its animation played while it shows.

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class GateArrow : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", GateArrow, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, renderers, normalTextures, bossTextures)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, bossShown, showCount, restartCount)
    VELMO_METHODS(Show, Restart)

public:
    using RendererArray = managed::Array<managed::Ref<VelmoEngine::Renderer>>;
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture>>;

    // Texture i of the pair the flag picks goes to renderer i (without a renderer list: the arrow's own renderer
    // takes the first), then the animation starts.
    void Show(bool bossTint);
    // Starts the animation again from its beginning.
    void Restart();

    bool IsBossShown() const { return bossShown; }

    managed::Ref<RendererArray> renderers;
    managed::Ref<TextureArray> normalTextures;
    managed::Ref<TextureArray> bossTextures;

    bool bossShown = false;
    int32_t showCount = 0;
    int32_t restartCount = 0;

private:
    void PlayAnimation();
};

} // namespace Game
