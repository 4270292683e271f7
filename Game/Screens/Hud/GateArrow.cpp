/*
 * Counts each show and restart, and both entry points end in PlayAnimation, so the clip runs from
 * its start even when the textures do not change.
 */
#include "Game/Screens/Hud/GateArrow.h"

#include "ScriptApi/Rendering/Material.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>

namespace Game {

using managed::Ref;
using VelmoEngine::Renderer;
using VelmoEngine::Texture;

namespace {

void SetTexture(const Ref<Renderer>& renderer, const Ref<Texture>& texture)
{
    // A null texture leaves the renderer's current one in place.
    if (!renderer || !texture)
        return;
    if (const Ref<VelmoEngine::Material> material = renderer->get_material())
        material->set_mainTexture(texture);
}

} // namespace

void GateArrow::Show(bool bossTint)
{
    bossShown = bossTint;
    ++showCount;
    const Ref<TextureArray>& pair = bossTint ? bossTextures : normalTextures;
    if (pair)
    {
        if (renderers && renderers->GetLength() > 0)
        {
            // The shorter list sets the count: three renderers with two textures change only the
            // first two.
            const int32_t count = std::min(renderers->GetLength(), pair->GetLength());
            for (int32_t i = 0; i < count; ++i)
                SetTexture((*renderers)[i], (*pair)[i]);
        }
        else if (pair->GetLength() > 0)
            SetTexture(managed::As<Renderer>(get_renderer()), (*pair)[0]);
    }
    PlayAnimation();
}

void GateArrow::Restart()
{
    ++restartCount;
    PlayAnimation();
}

void GateArrow::PlayAnimation()
{
    const Ref<VelmoEngine::Animation> animation = managed::As<VelmoEngine::Animation>(get_animation());
    if (!animation)
        return;
    // Play alone lets a running clip go on from where it is, so Stop rewinds it first.
    animation->Stop();
    animation->Play();
}

} // namespace Game
