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

public:
    using MoveHandler = managed::Func<void()>;

    // Modes 0 and 1 play the intro move, 2 the other move.
    void StartIntroMove() {}
    void StartOtherMove() {}
    void add_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Add(handler); }
    void remove_MoveFinished(managed::Ref<MoveHandler> handler) { MoveFinished.Remove(handler); }

    // -1 unset, 0 the level intro, 1, 2.
    int32_t mode = -1;
    managed::EventField<void()> MoveFinished;
};

} // namespace Game
