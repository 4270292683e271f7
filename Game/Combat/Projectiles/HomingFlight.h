#pragma once
// What the homing shells share: the step along a curve rebuilt every frame, the cut-off of a flight by a turn during
// a freeze, and the vanishing with its effect. The shells keep their own fields (declared on each class); these
// work on them.

#include "Game/Combat/Effects/SFXManager.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Math/Vector.h"
#include "Platform/Managed/Array.h"
#include "Tween/Tweener.h"

#include <cstdint>

namespace Game {

class BaseEnemy;
class BaseTower;
class RotatingTile;

namespace homing_flight {

using PathArray = managed::Array<VelmoEngine::Vector3>;

// One step of progress along the path's control polygon (a polygon of length 0 is done at once).
float StepProgress(const PathArray& arc, float progress, float distance);
// The tile the target and the tower share at a freeze's start, else none.
managed::Ref<RotatingTile> SharedTile(const managed::Ref<BaseTower>& from, const managed::Ref<BaseEnemy>& at);
// At a freeze's end: whether a turn cut the flight off (the shared tile turned, or, on different tiles, the active
// layout's first tiles did).
bool FlightCutOff(const managed::Ref<BaseTower>& from, const managed::Ref<BaseEnemy>& at,
                  const managed::Ref<RotatingTile>& remembered);
// The renderer on or off (when there is one).
void ShowShell(VelmoEngine::Component& shell, bool shown);
// The effects manager, when there is one.
managed::Ref<SFXManager> ShellEffects();

// The curve rebuilt towards the target, one frame's step along it; the shell moves to the new point, returned.
template <class Shell>
VelmoEngine::Vector3 StepAlongPath(Shell& shell)
{
    shell.BuildPath();
    shell.progress = StepProgress(*shell.path, shell.progress, shell.speed * VelmoEngine::Time::get_deltaTime());
    const VelmoEngine::Vector3 point = Tween::Tweener::PathPoint(shell.path, shell.progress);
    shell.get_transform()->set_position(point);
    return point;
}

// At a freeze's start: held, and the tile it shares with its target remembered.
template <class Shell>
void StartFreeze(Shell& shell)
{
    shell.paused = true;
    shell.rememberedTile = SharedTile(shell.tower, shell.target);
}

// At a freeze's end: going on; whether it must vanish (only a shell still on its way can be cut off; one whose
// impact plays goes home with it).
template <class Shell>
bool EndFreeze(Shell& shell)
{
    shell.paused = false;
    return shell.inFlight && FlightCutOff(shell.tower, shell.target, shell.rememberedTile);
}

// Off the screen with the effect kind, home when it is over (at once without one).
template <int32_t Effect, class Shell>
void Vanish(Shell& shell)
{
    ShowShell(shell, false);
    shell.inFlight = false;
    const managed::Ref<SFXManager> effects = ShellEffects();
    shell.effectIndex =
        VelmoEngine::IsSome(effects) ? effects->PlayAt(Effect, shell.get_transform()->get_position(), false) : -1;
    if (shell.effectIndex == -1)
    {
        shell.ReturnToTower();
        return;
    }
    effects->AddFinishedHandler(Effect, shell.effectIndex,
                                SFXManager::Handler::template Bind<&Shell::ReturnToTower>(managed::Ref<Shell>(&shell)));
}

// Ends a playing effect of the kind without its call back.
template <int32_t Effect, class Shell>
void ReleaseEffect(Shell& shell)
{
    if (shell.effectIndex == -1)
        return;
    if (const managed::Ref<SFXManager> effects = ShellEffects())
    {
        effects->RemoveFinishedHandler(
            Effect, shell.effectIndex,
            SFXManager::Handler::template Bind<&Shell::ReturnToTower>(managed::Ref<Shell>(&shell)));
        effects->Stop(Effect, shell.effectIndex, true);
    }
    shell.effectIndex = -1;
}

} // namespace homing_flight

} // namespace Game
