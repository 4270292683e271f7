#pragma once
// The start scene's one behaviour: prepares the menu's start preferences, fixes the frame rate and, half a second
// later, loads the menu scene.

#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class StartSceneLoader : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", StartSceneLoader, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, timer)
    VELMO_METHODS(LoadMenu)

public:
    // Sets the menu's two start flags, deletes its highest-level and drag entries, saves, asks for 60 frames a
    // second and starts the countdown to the menu.
    void Start();
    // The countdown's end: the menu scene replaces this one.
    void LoadMenu();

    static constexpr float kDelaySeconds = 0.5f;
    static constexpr int32_t kTargetFrameRate = 60;

    managed::Ref<CountdownTimer> timer;
};

} // namespace Game
