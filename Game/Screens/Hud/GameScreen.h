#pragma once
// The in-level screen: the call-next-wave button and the new-enemy notice (its look comes with the screens).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class GameScreen : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", GameScreen, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, callWaveButtonShown, waveShown)
    VELMO_METHODS(ShowCallWaveButton, HideCallWaveButton, HideCallWaveButtonNow, IsCallWaveButtonShown, ShowNewEnemy,
                  OnWaveStarted)

public:
    void ShowCallWaveButton() { callWaveButtonShown = true; }
    void HideCallWaveButton() { callWaveButtonShown = false; }
    void HideCallWaveButtonNow() { callWaveButtonShown = false; }
    bool IsCallWaveButtonShown() const { return callWaveButtonShown; }
    // Introduces a new enemy kind.
    void ShowNewEnemy(int32_t enemyKind) { (void)enemyKind; }

    // The wave counter shows wave (0-based); its label comes with the screens.
    void OnWaveStarted(int32_t wave) { waveShown = wave; }

    bool callWaveButtonShown = false;
    int32_t waveShown = -1;
};

} // namespace Game
