#pragma once
// The menu's screen flow, a state machine. Its states and screens come with the screens; here: the changes the
// catalogue asks for and the popup flag.

#include "Game/Core/FSM.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class MenuManager : public FSM
{
    VELMO_SCRIPT("Game", MenuManager, FSM)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, popupShown)
    VELMO_GETTERS(Instance, PopupShown)
    VELMO_SETTERS(PopupShown)
    VELMO_METHODS(GoToTitle, GoToLevelSelect, GoToLevelMap, GoToPauseMenu)

public:
    // None until the flow comes with the screens.
    static managed::Ref<MenuManager> get_Instance() { return nullptr; }
    bool get_PopupShown() const { return popupShown; }
    void set_PopupShown(bool value) { popupShown = value; }
    void GoToTitle() {}
    void GoToLevelSelect() {}
    void GoToLevelMap() {}
    void GoToPauseMenu() {}

    bool popupShown = false;
};

} // namespace Game
