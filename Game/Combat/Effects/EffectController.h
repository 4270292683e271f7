#pragma once
// Plays named sprite clips on an animated object (enemies, the defended target, the loading screen's pieces).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class EffectController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", EffectController, VelmoEngine::MonoBehaviour)

public:
    void Play(managed::Ref<managed::String> name) { Play(std::move(name), false); }
    void Play(managed::Ref<managed::String> name, bool restart) { (void)name, (void)restart; }
    // Plays the named clip from the given step.
    void PlayAtStep(managed::Ref<managed::String> name, int32_t step) { (void)name, (void)step; }
    void Stop() {}
};

} // namespace Game
