#pragma once
// The level camera's moves between its home (the play view) and the target near the level's first tile: a value
// tween on the mover's own object, so stopping its tweens cancels a move. The game manager sets the mode, starts
// the move and acts on MoveFinished, raised a settle time after the tween's last step. Without a camera object
// the tween still runs: the same duration and events, nothing moved.

#include "Game/Core/CountdownTimer.h"
#include "Game/Screens/Hud/ArrivalAction.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class CameraPathMover : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CameraPathMover, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, cameraObject, targetObject, moveSeconds, mode)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, settleTimer, MoveFinished, MoveStarted,
                 cameraHome, targetHome, tileReference)
    VELMO_EVENTS(MoveFinished, MoveStarted)
    VELMO_GETTERS(Mode, MoveSeconds)
    VELMO_METHODS(Awake, Prepare, AlignTarget, JumpToTarget, MoveToTarget, MoveHome, ResetTarget, SetModeBeginLevel,
                  SetModeResume, SetModePause, OnMoveBegin, SetCameraPosition, OnMoveEnd, RaiseMoveFinished)

public:
    using MoveHandler = managed::Func<void()>;

    // Callers name the mode through the mover too.
    using ArrivalAction = Game::ArrivalAction;

    static constexpr float kSettleSeconds = 0.33f;

    int32_t get_Mode() const { return mode; }
    float get_MoveSeconds() const { return moveSeconds; }
    void SetModeBeginLevel() { mode = static_cast<int32_t>(ArrivalAction::BeginLevel); }
    void SetModeResume() { mode = static_cast<int32_t>(ArrivalAction::Resume); }
    void SetModePause() { mode = static_cast<int32_t>(ArrivalAction::Pause); }

    void Awake();
    // Sets the tile reference; the first time without a camera, finds the camera and target by name and records
    // both homes.
    void Prepare();
    // Moves the target by tile 0's offset from the tile reference; nothing without tile 0 or its object.
    void AlignTarget();
    void JumpToTarget();
    // The camera from where it is to the target, or back home; a new move cancels a running one.
    void MoveToTarget();
    void MoveHome();
    void ResetTarget();

    // Tween messages.
    void OnMoveBegin();
    void SetCameraPosition(VelmoEngine::Vector3 position);
    void OnMoveEnd();
    void RaiseMoveFinished();

    void add_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Add(handler); }
    void remove_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Remove(handler); }
    void add_MoveStarted(managed::Ref<MoveHandler> handler) { MoveStarted.Add(handler); }
    void remove_MoveStarted(managed::Ref<MoveHandler> handler) { MoveStarted.Remove(handler); }

    managed::Ref<VelmoEngine::GameObject> cameraObject;
    managed::Ref<VelmoEngine::GameObject> targetObject;
    float moveSeconds = 1.0f;
    // An ArrivalAction's value.
    int32_t mode = static_cast<int32_t>(ArrivalAction::BeginLevel);
    managed::Ref<CountdownTimer> settleTimer;
    managed::EventField<void()> MoveFinished;
    managed::EventField<void()> MoveStarted;
    VelmoEngine::Vector3 cameraHome;
    VelmoEngine::Vector3 targetHome;
    VelmoEngine::Vector3 tileReference;

private:
    void StartMove(const VelmoEngine::Vector3& toward);
    VelmoEngine::Vector3 CameraPosition() const;

    // The homes are recorded once per lifetime, by the first preparation that finds the rig.
    bool m_HomesRecorded = false;
};

} // namespace Game
