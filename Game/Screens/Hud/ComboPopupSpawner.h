#pragma once
// The pool of chain popups: each shows a chain's length over the place it happened. The popups' rise and fade
// come with the screens.

#include "Game/Core/Pool.h"
#include "ScriptApi/Core/GameObject.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

class ComboPopupSpawner final : public managed::Object
{
    VELMO_MEMBERS(ComboPopupSpawner)
    VELMO_FIELDS(0, pool, zLimit)
    VELMO_METHODS(CreatePopups, Spawn, PauseAll, ResumeAll, RecycleAll)
    VELMO_GETTERS(Pool)

public:
    // count copies of prefab, active or not; zLimit the depth every popup keeps.
    void CreatePopups(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active, float depth);
    // The next pooled popup, activated, for the chain of comboCount at anchor.
    void Spawn(managed::Ref<VelmoEngine::GameObject> anchor, int32_t comboCount);
    void PauseAll() {}
    void ResumeAll() {}
    // Every popup inactive.
    void RecycleAll();

    const managed::Ref<Game::Pool>& get_Pool() const { return pool; }

    managed::Ref<Game::Pool> pool;
    float zLimit = 0.0f;
};

} // namespace Game
