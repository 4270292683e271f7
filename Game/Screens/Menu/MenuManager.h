#pragma once
// The screen flow of the menus and the in-level screens. Found through its named scene object; the states and
// screens come with the screens.

#include "Game/Core/FSM.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class MenuManager : public FSM
{
    VELMO_SCRIPT("Game", MenuManager, FSM)
    VELMO_STATIC_FIELDS(0, instanceComponent, instanceObject)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, popupShown)
    VELMO_METHODS(FindInstance, DestroyInstance, OnDisable)
    VELMO_GETTERS(Instance, GameObject, PopupShown)
    VELMO_SETTERS(PopupShown)
    VELMO_METHODS(GoToTitle, GoToLevelSelect, GoToLevelMap, GoToPauseMenu, OpenCatalog)

public:
    // Only while no object is cached: the named object and its component; none quietly when the scene has no such
    // object, an error when it lacks the component.
    static void FindInstance();
    static managed::Ref<MenuManager> get_Instance();
    static managed::Ref<VelmoEngine::GameObject> get_GameObject();
    static void DestroyInstance();

    // Set just before an advice dialog opens.
    bool get_PopupShown() const { return popupShown; }
    void set_PopupShown(bool value) { popupShown = value; }

    // The flow's changes the catalogue asks for; they come with the screens.
    void GoToTitle() {}
    void GoToLevelSelect() {}
    void GoToLevelMap() {}
    void GoToPauseMenu() {}
    // The pause menu's catalogue button; the catalogue state comes with the menu flow.
    void OpenCatalog() {}

    // The statics are cleared so the next access finds the object again.
    void OnDisable();

    bool popupShown = false;

    static inline managed::Ref<MenuManager> instanceComponent;
    static inline managed::Ref<VelmoEngine::GameObject> instanceObject;
};

} // namespace Game
