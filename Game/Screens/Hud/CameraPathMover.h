#pragma once
// The level camera's moves between its home (the play view) and the target near the level's first tile. The game
// manager sets the mode, starts the move and acts on MoveFinished, raised a settle time after the move ends.
// Without a camera object the move is a timed one: the same duration and event, nothing moved.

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
    VELMO_FIELDS(managed::kFieldPublic, cameraObject, targetObject, moveSeconds, settleSeconds, mode)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, MoveFinished, MoveStarted, cameraHome,
                 prepared, moving, settling, elapsed, moveFrom, moveTo)
    VELMO_EVENTS(MoveFinished, MoveStarted)
    VELMO_GETTERS(Mode, MoveSeconds, IsMoving)
    VELMO_METHODS(Prepare, SetModeBeginLevel, SetModeResume, SetModePause, MoveHome, MoveToTarget, Update)

public:
    using MoveHandler = managed::Func<void()>;

    // What the game manager does when the next move ends.
    enum class ArrivalAction : int32_t
    {
        Unset = -1,
        BeginLevel = 0,
        Resume = 1,
        Pause = 2,
    };

    int32_t get_Mode() const { return mode; }
    float get_MoveSeconds() const { return moveSeconds; }
    // A move or its settle time runs.
    bool get_IsMoving() const { return moving || settling; }
    void SetModeBeginLevel() { mode = static_cast<int32_t>(ArrivalAction::BeginLevel); }
    void SetModeResume() { mode = static_cast<int32_t>(ArrivalAction::Resume); }
    void SetModePause() { mode = static_cast<int32_t>(ArrivalAction::Pause); }

    // Records the camera's home, once.
    void Prepare();
    // The camera from where it is to the target, or back home; a new move replaces a running one.
    void MoveToTarget();
    void MoveHome();
    void Update();

    void add_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Add(handler); }
    void remove_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Remove(handler); }
    void add_MoveStarted(managed::Ref<MoveHandler> handler) { MoveStarted.Add(handler); }
    void remove_MoveStarted(managed::Ref<MoveHandler> handler) { MoveStarted.Remove(handler); }

    managed::Ref<VelmoEngine::GameObject> cameraObject;
    managed::Ref<VelmoEngine::GameObject> targetObject;
    float moveSeconds = 1.0f;
    float settleSeconds = 0.33f;
    // An ArrivalAction's value.
    int32_t mode = static_cast<int32_t>(ArrivalAction::Unset);
    managed::EventField<void()> MoveFinished;
    managed::EventField<void()> MoveStarted;
    VelmoEngine::Vector3 cameraHome;
    bool prepared = false;
    bool moving = false;
    bool settling = false;
    float elapsed = 0.0f;
    VelmoEngine::Vector3 moveFrom;
    VelmoEngine::Vector3 moveTo;

private:
    void StartMove(bool toTarget);
};

} // namespace Game
