#pragma once
// The pool of chain popups: each shows a chain's length over the place it happened, rises and fades
// (ComboPopup).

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
    // count copies of prefab, active or not; depth written into every popup (a popup's own start-up replaces it
    // with its world z).
    void CreatePopups(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active, float depth);
    // The next pooled popup, activated and shown for the chain of comboCount at anchor.
    void Spawn(managed::Ref<VelmoEngine::GameObject> anchor, int32_t comboCount);
    // Every popup's rise, fade and effects frozen or continued.
    void PauseAll();
    void ResumeAll();
    // Every popup put away (inactive, scale 1, alpha 1).
    void RecycleAll();

    const managed::Ref<Game::Pool>& get_Pool() const { return pool; }

    managed::Ref<Game::Pool> pool;
    float zLimit = 0.0f;
};

} // namespace Game
