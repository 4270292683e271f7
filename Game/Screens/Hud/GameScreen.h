#pragma once
// The in-level screen: the call-next-wave button and the new-enemy notice.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class GameScreen : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", GameScreen, VelmoEngine::MonoBehaviour)

public:
    void ShowCallWaveButton() {}
    void HideCallWaveButton() {}
    void HideCallWaveButtonNow() {}
    bool IsCallWaveButtonShown() const { return false; }
    // Introduces a new enemy kind.
    void ShowNewEnemy(int32_t enemyKind) { (void)enemyKind; }
};

} // namespace Game
