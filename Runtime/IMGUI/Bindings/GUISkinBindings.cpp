/*
 * Serves the managed GUIUtility's requests for the default skin and for built-in skins by index,
 * returning the scripting object that wraps the native skin.
 */
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"

#include "Runtime/IMGUI/GUISkinSlots.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/GUI/GUISkinCalls.h"

namespace
{
// The skin mode is not used: every mode has the one default skin.
managed::Ref<managed::Object> GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    return managed::Ref<managed::Object>(GetOrCreateScriptingObject(GetDefaultSkin()));
}

managed::Ref<managed::Object> GUIUtility_Internal_GetBuiltinSkin(int32_t skin)
{
    // The index comes from the managed caller, so it is tested before the lookup; the last one
    // accepted is kBuiltinSkinCount - 1.
    if (skin < 0 || skin >= kBuiltinSkinCount)
        RaiseArgumentException("There is no built-in skin %d (the built-in skins are 0 to %d).", skin,
                               kBuiltinSkinCount - 1);
    return managed::Ref<managed::Object>(GetOrCreateScriptingObject(GetBuiltinSkin(skin)));
}
} // namespace

void RegisterGUISkinBindings()
{
    VELMO_BIND(GUIUtility, Internal_GetDefaultSkin, &GUIUtility_Internal_GetDefaultSkin);
    VELMO_BIND(GUIUtility, Internal_GetBuiltinSkin, &GUIUtility_Internal_GetBuiltinSkin);
}
