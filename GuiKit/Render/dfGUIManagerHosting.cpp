// Control hosting: new controls, existing ones and prefab copies below the root.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using managed::Ref;

// ---- Hosting ------------------------------------------------------------------------------------------------

Ref<dfControl> dfGUIManager::AddControl(Ref<managed::Type> type)
{
    managed::Class* klass = managed::GetClassFromType(type.Get());
    // Checked before the game object is created, so a refused type leaves no empty object in the
    // scene.
    if (klass == nullptr || !klass->IsSubclassOf(managed::ClassOf<dfControl>(), false))
        managed::Raise(managed::New<managed::InvalidCastException>(KitTexts::kAddControlNotAControl));
    Ref<VelmoEngine::GameObject> go = VelmoEngine::GameObject::Create(Str(klass->GetName()));
    // Parent and layer are set before the component is added, so the control is already below the
    // root when it comes to life.
    go->get_transform()->set_parent(get_transform());
    go->set_layer(get_gameObject()->get_layer());
    Ref<dfControl> control = managed::As<dfControl>(go->AddComponent(type));
    if (!control)
        return control;
    // One past the largest z-order, summed as the unsigned 32-bit sum it is (the largest wraps).
    control->set_ZOrder(static_cast<int32_t>(static_cast<uint32_t>(GetMaxZOrder()) + 1u));
    return control;
}

void dfGUIManager::AddControl(Ref<dfControl> control)
{
    // A null control is only logged here and the call returns normally, whereas the other two
    // hosting methods raise for unusable input.
    if (!control)
    {
        VelmoEngine::Debug::LogError(KitTexts::kAddControlNull);
        return;
    }
    control->get_transform()->set_parent(get_transform());
}

Ref<dfControl> dfGUIManager::AddPrefab(Ref<VelmoEngine::GameObject> prefab)
{
    // Only the prefab's own object is searched, not its children. Passing this test is also what
    // lets the code below use the copy's control without a null check.
    if (!prefab || !prefab->GetComponent<dfControl>())
        managed::Raise(managed::New<managed::InvalidCastException>(KitTexts::kAddPrefabNoControl));
    Ref<VelmoEngine::GameObject> copy =
        managed::As<VelmoEngine::GameObject>(VelmoEngine::Object::Instantiate(Ref<VelmoEngine::Object>(prefab)));
    if (!copy)
        return nullptr;
    // The copy must be below the root before BringToFront, which collects the root's children to
    // renumber them.
    copy->get_transform()->set_parent(get_transform());
    copy->set_layer(get_gameObject()->get_layer());
    Ref<dfControl> control = copy->GetComponent<dfControl>();
    control->get_transform()->set_parent(get_transform());
    control->PerformLayout();
    // Renumbers the siblings as well, closing gaps: with controls at 0, 4 and 7 they become 0, 1
    // and 2, and the copy gets 3.
    BringToFront(control);
    return control;
}

} // namespace GuiKit
