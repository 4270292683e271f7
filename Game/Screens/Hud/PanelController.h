#pragma once
// The HUD panel controller with its tutorial hints.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class PanelController : public Singleton<PanelController>
{
    VELMO_SCRIPT("Game", PanelController, Singleton<PanelController>)
    VELMO_FIELDS(managed::kFieldPublic, CurrentPanel, HintMode, HintFlag)

public:
    int32_t get_CurrentPanel() const { return CurrentPanel; }
    bool IsMainPanelShowing() const { return false; }
    void HideTutorialPanels() {}
    void ShowTutorialPanels() {}
    void SetupFirstLevelHud() {}
    // The hint shown: 0 none, 5 the flyer hint, 7 the call-next-wave hint.
    int32_t get_HintMode() const { return HintMode; }
    // Set when the controller is made, cleared when it shows hint mode 3.
    bool get_HintFlag() const { return HintFlag; }
    void HideHint() {}
    void ShowHintAgain() {}
    void CloseHint() {}
    void OnWaveCalledInHint() {}

    int32_t CurrentPanel = 0;
    int32_t HintMode = 0;
    bool HintFlag = true;
};

} // namespace Game
