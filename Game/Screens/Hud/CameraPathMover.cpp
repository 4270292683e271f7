#include "Game/Screens/Hud/CameraPathMover.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

#include <algorithm>

namespace Game {

using namespace VelmoEngine::prelude;

void CameraPathMover::Prepare()
{
    if (prepared || IsNone(cameraObject))
        return;
    cameraHome = cameraObject->get_transform()->get_position();
    prepared = true;
}

void CameraPathMover::MoveToTarget() { StartMove(true); }
void CameraPathMover::MoveHome() { StartMove(false); }

void CameraPathMover::StartMove(bool toTarget)
{
    Prepare();
    if (IsSome(cameraObject))
    {
        moveFrom = cameraObject->get_transform()->get_position();
        moveTo = toTarget ? (IsSome(targetObject) ? targetObject->get_transform()->get_position() : moveFrom)
                          : cameraHome;
    }
    moving = true;
    settling = false;
    elapsed = 0.0f;
    MoveStarted.Raise();
}

void CameraPathMover::Update()
{
    if (!moving && !settling)
        return;
    elapsed += VelmoEngine::Time::get_deltaTime();
    if (moving)
    {
        const float t = moveSeconds > 0.0f ? std::min(1.0f, elapsed / moveSeconds) : 1.0f;
        if (IsSome(cameraObject))
            cameraObject->get_transform()->set_position(VelmoEngine::Vector3::Lerp(moveFrom, moveTo, t));
        if (t < 1.0f)
            return;
        moving = false;
        settling = true;
        elapsed = 0.0f;
    }
    if (elapsed < settleSeconds)
        return;
    settling = false;
    MoveFinished.Raise();
}

} // namespace Game
