#pragma once
// The tower popup menu's backdrop: a press whose first hit is the backdrop's collider closes the menu.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class TowerPopupMenu;

class PopupCloser : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PopupCloser, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, menu, camera)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, backdropCollider)
    VELMO_METHODS(Awake, Update)

public:
    // Its own collider.
    void Awake();
    void Update();

    managed::Ref<VelmoEngine::Collider> backdropCollider;
    managed::Ref<TowerPopupMenu> menu;
    // The camera that sees the backdrop.
    managed::Ref<VelmoEngine::Camera> camera;
};

} // namespace Game
