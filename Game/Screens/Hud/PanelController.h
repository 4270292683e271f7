#pragma once
// The HUD panel controller with its tutorial hints.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Math/Vector.h"
#include "Game/Level/BuildSlot.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

// The tutorial's step on screen.
enum class TutorialStep : int32_t
{
    Idle = 0,
    Waiting = 1,
    BuildTower = 2,
    UpgradeTower = 3,
    RotateTile = 4,
    ShowContent = 5,
    SellTower = 6,
    CallNextWave = 7,
    BuildSecondTower = 8,
    OpenPowerUps = 9,
};

class PanelController : public Singleton<PanelController>
{
    VELMO_SCRIPT("Game", PanelController, Singleton<PanelController>)
    VELMO_FIELDS(managed::kFieldPublic, CurrentPanel, HintMode, HintFlag)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, hintSlot, hintPosition, hideHintCount,
                 showHintAgainCount, closeHintCount, slotHintCount, spendingAllowed, showHandCount, step)
    VELMO_METHODS(ShowFlyerHint, SetHintSlot, ShowSlotHint, HideHint, ShowHintAgain, CloseHint, ShowHand)
    VELMO_GETTERS(HintSlot, SpendingAllowed, Step)

public:
    int32_t get_CurrentPanel() const { return CurrentPanel; }
    // The step shown; Idle until the tutorial's steps come with the screens.
    TutorialStep get_Step() const { return step; }
    bool IsMainPanelShowing() const { return false; }
    void HideTutorialPanels() {}
    void ShowTutorialPanels() {}
    void SetupFirstLevelHud() {}
    // The hint shown: 0 none, 5 the flyer hint, 7 the call-next-wave hint.
    int32_t get_HintMode() const { return HintMode; }
    // Set when the controller is made, cleared when it shows hint mode 3.
    bool get_HintFlag() const { return HintFlag; }
    // Hide the current hint's objects and show them again (pause and resume).
    void HideHint() { ++hideHintCount; }
    void ShowHintAgain() { ++showHintAgainCount; }
    void CloseHint()
    {
        ++closeHintCount;
        HintMode = 0;
    }
    // The bonus-flyer hint at that world position.
    void ShowFlyerHint(VelmoEngine::Vector3 position)
    {
        hintPosition = position;
        HintMode = 5;
    }
    // The slot the hints point at; the build-slot hint for it.
    void SetHintSlot(managed::Ref<BuildSlot> slot) { hintSlot = std::move(slot); }
    const managed::Ref<BuildSlot>& get_HintSlot() const { return hintSlot; }
    void ShowSlotHint() { ++slotHintCount; }
    void OnWaveCalledInHint() {}
    // The first level's permission to spend and sell.
    bool get_SpendingAllowed() const { return spendingAllowed; }
    // The pointing hand shown again (the tower popup menu closing during its step).
    void ShowHand() { ++showHandCount; }

    int32_t CurrentPanel = 0;
    int32_t HintMode = 0;
    bool HintFlag = true;
    managed::Ref<BuildSlot> hintSlot;
    VelmoEngine::Vector3 hintPosition;
    int32_t hideHintCount = 0;
    int32_t showHintAgainCount = 0;
    int32_t closeHintCount = 0;
    int32_t slotHintCount = 0;
    bool spendingAllowed = false;
    int32_t showHandCount = 0;
    TutorialStep step = TutorialStep::Idle;
};

} // namespace Game
