#pragma once
// The base of the HUD's menus over a set of similar buttons (tower options, power-up buttons): the buttons, and the
// container whose game object is switched on and off to show and hide the menu. The buttons' cloning and layouts
// come with the screens.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

template <class T>
class MenuPanelBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", MenuPanelBase, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, container)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, options)
    VELMO_METHODS(Hide, IsOpen, IndexOf)

public:
    using OptionArray = managed::Array<managed::Ref<T>>;

    // Switches the container's object off; nothing without a container.
    void Hide()
    {
        if (VelmoEngine::IsSome(container))
            container->get_gameObject()->SetActive(false);
    }
    // Whether the container's object is active in the hierarchy; false without a container.
    bool IsOpen()
    {
        return VelmoEngine::IsSome(container) && container->get_gameObject()->get_activeInHierarchy();
    }
    // The index of the first button on that object; -1 for an object that is none of them.
    int32_t IndexOf(managed::Ref<VelmoEngine::GameObject> object) const
    {
        if (!options || VelmoEngine::IsNone(object))
            return -1;
        for (int32_t i = 0; i < options->GetLength(); ++i)
            if (const managed::Ref<T>& option = (*options)[i]; VelmoEngine::IsSome(option))
                if (VelmoEngine::Object::op_Equality(option->get_gameObject().Get(), object.Get()))
                    return i;
        return -1;
    }

    managed::Ref<VelmoEngine::Component> container;
    managed::Ref<OptionArray> options;
};

} // namespace Game
