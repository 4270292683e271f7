/*
 * Moves the camera with a linear value tween that reports back to this object by method name:
 * OnMoveBegin, SetCameraPosition for the steps, then OnMoveEnd, which starts the countdown that
 * raises MoveFinished. Prepare has to run before the moves, because it finds the rig and records
 * the homes that MoveHome and ResetTarget use. The target marker is shifted to suit the level's
 * first tile just long enough to read its position, then put back.
 */
#include "Game/Screens/Hud/CameraPathMover.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Screens/ScreenTexts.h"

#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Collections.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

namespace {

// The first tile's position for which the target marker is placed as authored.
const VelmoEngine::Vector3 kMoverTileReference(-0.00669515f, 1.4546829f, -3.708026f);

Ref<managed::Object> MoverText(std::string_view text)
{
    return Ref<managed::Object>(managed::String::FromUtf8(text));
}

} // namespace

void CameraPathMover::Awake()
{
    settleTimer = get_gameObject()->AddComponent<CountdownTimer>();
    tileReference = kMoverTileReference;
}

void CameraPathMover::Prepare()
{
    tileReference = kMoverTileReference;
    if (m_HomesRecorded)
        return;
    // A rig set in the scene keeps its reference but still has its home recorded: without it the first move
    // home would fly to the world's origin.
    if (IsNone(cameraObject))
    {
        cameraObject = VelmoEngine::GameObject::Find(managed::String::FromUtf8(GameStrings::kCameraRigName));
        targetObject = VelmoEngine::GameObject::Find(managed::String::FromUtf8(GameStrings::kCameraTargetName));
    }
    if (IsNone(cameraObject))
        return;
    // Set only once a camera was found, so a call made before the rig exists leaves a later one
    // free to search again.
    m_HomesRecorded = true;
    cameraHome = cameraObject->get_transform()->get_position();
    if (IsSome(targetObject))
        targetHome = targetObject->get_transform()->get_position();
}

void CameraPathMover::AlignTarget()
{
    if (IsNone(targetObject) || !RotatingTileManager::get_IsAvailable())
        return;
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    const Ref<RotatingTile> tile = IsSome(tiles) ? tiles->GetTile(0) : nullptr;
    if (IsNone(tile) || IsNone(tile->get_gameObject()))
        return;
    // A first tile at x = 2.0 against the reference x of about -0.0067 gives an x offset of about
    // 2.0067. Translate adds to the current position, so aligning twice without ResetTarget in
    // between would shift the marker twice.
    targetObject->get_transform()->Translate(
        VelmoEngine::Vector3::op_Subtraction(tile->get_gameObject()->get_transform()->get_position(), tileReference));
}

void CameraPathMover::ResetTarget()
{
    if (IsSome(targetObject))
        targetObject->get_transform()->set_position(targetHome);
}

void CameraPathMover::JumpToTarget()
{
    AlignTarget();
    // A move still running would overwrite the jump at its next step, so it is stopped first.
    Tween::Tweener::Stop(get_gameObject());
    if (IsSome(cameraObject) && IsSome(targetObject))
        cameraObject->get_transform()->set_position(targetObject->get_transform()->get_position());
    ResetTarget();
}

void CameraPathMover::MoveToTarget()
{
    AlignTarget();
    Tween::Tweener::Stop(get_gameObject());
    // The destination is read before ResetTarget puts the marker back. Without a target the camera
    // tweens to where it already is, so the move still takes its time and raises its events.
    StartMove(IsSome(targetObject) ? targetObject->get_transform()->get_position() : CameraPosition());
    ResetTarget();
}

void CameraPathMover::MoveHome()
{
    Tween::Tweener::Stop(get_gameObject());
    StartMove(cameraHome);
}

VelmoEngine::Vector3 CameraPathMover::CameraPosition() const
{
    return IsSome(cameraObject) ? cameraObject->get_transform()->get_position() : VelmoEngine::Vector3();
}

void CameraPathMover::StartMove(const VelmoEngine::Vector3& toward)
{
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    // Starting from the current position lets a move that replaces a running one carry on without
    // a jump.
    table->Set(MoverText(kOrigin), managed::Box(CameraPosition()));
    table->Set(MoverText(kToward), managed::Box(toward));
    table->Set(MoverText(kDuration), managed::Box(moveSeconds));
    table->Set(MoverText(kEasing), managed::Box(Tween::Tweener::EaseType::Linear));
    // The callbacks are found by name, so renaming OnMoveBegin, SetCameraPosition or OnMoveEnd
    // means changing these ScreenTexts constants too.
    table->Set(MoverText(kOnBegin), MoverText(ScreenTexts::kCpmOnMoveBegin));
    table->Set(MoverText(kOnBeginHost), self);
    table->Set(MoverText(kOnStep), MoverText(ScreenTexts::kCpmSetCameraPosition));
    table->Set(MoverText(kOnStepHost), self);
    table->Set(MoverText(kOnFinish), MoverText(ScreenTexts::kCpmOnMoveEnd));
    table->Set(MoverText(kOnFinishHost), self);
    Tween::Tweener::ValueTo(get_gameObject(), table);
}

void CameraPathMover::OnMoveBegin()
{
    MoveStarted.Raise();
}

void CameraPathMover::SetCameraPosition(VelmoEngine::Vector3 position)
{
    if (IsSome(cameraObject))
        cameraObject->get_transform()->set_position(position);
}

void CameraPathMover::OnMoveEnd()
{
    if (IsNone(settleTimer))
        return;
    // Clears a countdown left from an earlier move, so MoveFinished is timed from the latest end:
    // with moveSeconds at 1.0, about 1.33 seconds after the start.
    settleTimer->Stop();
    settleTimer->StartCountdown(kSettleSeconds,
                                CountdownTimer::Callback::Bind<&CameraPathMover::RaiseMoveFinished>(
                                    Ref<CameraPathMover>(this)));
}

void CameraPathMover::RaiseMoveFinished()
{
    MoveFinished.Raise();
}

} // namespace Game
