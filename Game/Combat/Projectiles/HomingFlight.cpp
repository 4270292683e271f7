/*
 * Holds the parts of homing flight that do not depend on the shell's class: measuring a step,
 * comparing tiles around a freeze, and reaching the renderer and effects manager. SharedTile's
 * result is kept by the shell and handed back to FlightCutOff when the freeze ends.
 */
#include "Game/Combat/Projectiles/HomingFlight.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"

namespace Game::homing_flight {

using namespace VelmoEngine::prelude;
using managed::Ref;
using VelmoEngine::Vector3;

float StepProgress(const PathArray& arc, float progress, float distance)
{
    float length = 0.0f;
    for (int32_t k = 0; k + 1 < arc.GetLength(); ++k)
        length += Vector3::Distance(arc[k], arc[k + 1]);
    // With five points 1 apart the length is 4, so a distance of 0.2 adds 0.05. The result is not
    // clamped and can pass 1.
    return length > 0.0f ? progress + distance / length : 1.0f;
}

Ref<RotatingTile> SharedTile(const Ref<BaseTower>& from, const Ref<BaseEnemy>& at)
{
    if (IsNone(from) || IsNone(at))
        return nullptr;
    const Ref<RotatingTile> tile = at->GetCurrentTile();
    return IsSome(tile) && tile.Get() == from->FindTile().Get() ? tile : nullptr;
}

bool FlightCutOff(const Ref<BaseTower>& from, const Ref<BaseEnemy>& at, const Ref<RotatingTile>& remembered)
{
    if (IsNone(from) || IsNone(at))
        return false;
    // Two missing tiles also compare equal; then only a remembered tile that has changed cuts the
    // flight off.
    if (at->GetCurrentTile().Get() == from->FindTile().Get())
        return IsSome(remembered) && remembered->get_Changed();
    if (!RotatingTileManager::get_IsAvailable())
        return false;
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    return IsSome(tiles) && tiles->FirstTilesChanged();
}

void ShowShell(VelmoEngine::Component& shell, bool shown)
{
    if (const Ref<VelmoEngine::Renderer> renderer = As<VelmoEngine::Renderer>(shell.get_renderer()))
        renderer->set_enabled(shown);
}

Ref<SFXManager> ShellEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

} // namespace Game::homing_flight
