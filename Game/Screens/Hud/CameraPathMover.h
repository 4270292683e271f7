#pragma once
// The camera's path moves: the level intro and the other move; it tells when a move ends.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class CameraPathMover : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CameraPathMover, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, mode, MoveFinished)
    VELMO_GETTERS(Mode)
    VELMO_METHODS(SetModeBeginLevel, MoveHome, MoveToTarget)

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
    void SetModeBeginLevel() { mode = static_cast<int32_t>(ArrivalAction::BeginLevel); }
    // The moves: the camera to the level's first tile, or back to its home; MoveFinished when done.
    void MoveToTarget() {}
    void MoveHome() {}
    void add_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Add(handler); }
    void remove_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Remove(handler); }

    // An ArrivalAction's value.
    int32_t mode = static_cast<int32_t>(ArrivalAction::Unset);
    managed::EventField<void()> MoveFinished;
};

} // namespace Game
