#pragma once
// The pooled particle effects by kind; an instance is an index within its kind's pool, -1 for none. Never made on
// demand: the scene sets its effects up.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/GameObject.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class SFXManager : public Singleton<SFXManager>
{
    VELMO_SCRIPT("Game", SFXManager, Singleton<SFXManager>)

public:
    // An instance of kind at the manager's own position; -1 when none could be played.
    int32_t PlayAtManager(int32_t kind) { (void)kind; return -1; }
    void PauseInstance(int32_t kind, int32_t index) { (void)kind, (void)index; }
    void ResumeInstance(int32_t kind, int32_t index) { (void)kind, (void)index; }
    // With releaseNow the instance returns to its pool at once, else it finishes by itself.
    void Stop(int32_t kind, int32_t index, bool releaseNow) { (void)kind, (void)index, (void)releaseNow; }
    void PauseAll(int32_t kind, bool flag) { (void)kind, (void)flag; }
    void ResumeAll(int32_t kind, bool flag) { (void)kind, (void)flag; }
    void StopAll(int32_t kind, bool releaseNow) { (void)kind, (void)releaseNow; }
    managed::Ref<VelmoEngine::GameObject> GetInstanceObject(int32_t kind, int32_t index) const
    {
        (void)kind, (void)index;
        return nullptr;
    }
    // The game objects of every instance of kind (empty for none).
    managed::Ref<managed::Array<managed::Ref<VelmoEngine::GameObject>>> GetInstanceObjects(int32_t kind) const;
};

} // namespace Game
