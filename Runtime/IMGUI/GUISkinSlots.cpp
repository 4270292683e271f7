#include "Runtime/IMGUI/GUISkinSlots.h"

#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"

namespace
{
constexpr const char* kGameSkinResource = "GameSkin/GameSkin.guiskin";

// Instance IDs, so a skin unloaded behind the slot reads as empty rather than dangling.
PPtr<Object> s_Slots[kBuiltinSkinCount];
} // namespace

Object* GetBuiltinSkin(int index)
{
    if (index < 0 || index >= kBuiltinSkinCount)
        return nullptr;
    if (index == 0 && s_Slots[0].Dereference() == nullptr)
        s_Slots[0] = GetBuiltinResourceHooks().GetBuiltinResource(kMonoBehaviourClassID, kGameSkinResource);
    return s_Slots[index].Dereference();
}

Object* GetDefaultSkin()
{
    return GetBuiltinSkin(0);
}

void ClearBuiltinSkins()
{
    for (PPtr<Object>& slot : s_Slots)
        slot = PPtr<Object>();
}
