/*
 * Finds the menu manager by its object's name and keeps the object and its component in statics,
 * so that once found, later calls of get_Instance skip the search until DestroyInstance or
 * OnDisable clears them.
 */
#include "Game/Screens/Menu/MenuManager.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using managed::Ref;

void MenuManager::FindInstance()
{
    if (VelmoEngine::IsSome(instanceObject))
        return;
    instanceObject = VelmoEngine::GameObject::Find(managed::String::FromUtf8(GameStrings::kMenuManagerObjectName));
    if (!VelmoEngine::IsSome(instanceObject))
    {
        instanceObject = nullptr;
        instanceComponent = nullptr;
        return;
    }
    instanceComponent = instanceObject->GetComponent<MenuManager>();
    if (!VelmoEngine::IsSome(instanceComponent))
    {
        // The object stays cached although the component is null, so later calls return early and
        // the error is not logged again until the object is gone or the statics are cleared.
        instanceComponent = nullptr;
        VelmoEngine::Debug::LogError(std::string(GameStrings::kMenuManagerNoComponent));
    }
}

Ref<MenuManager> MenuManager::get_Instance()
{
    FindInstance();
    return instanceComponent;
}

Ref<VelmoEngine::GameObject> MenuManager::get_GameObject()
{
    FindInstance();
    return instanceObject;
}

void MenuManager::DestroyInstance()
{
    if (VelmoEngine::IsSome(instanceObject))
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(instanceObject));
    instanceObject = nullptr;
    instanceComponent = nullptr;
}

void MenuManager::OnDisable()
{
    instanceObject = nullptr;
    instanceComponent = nullptr;
}

} // namespace Game
