#include "Runtime/Mono/Bindings/ScriptBindings.h"

#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
ScriptBindingHooks s_Hooks = {};
}

void SetScriptBindingHooks(const ScriptBindingHooks* hooks)
{
    s_Hooks = hooks != nullptr ? *hooks : ScriptBindingHooks{};
}

const ScriptBindingHooks& GetScriptBindingHooks()
{
    return s_Hooks;
}

void RegisterScriptBindings()
{
    InstallScriptingObjectHooks();
    RegisterObjectBindings();
    RegisterComponentBindings();
    RegisterGameObjectBindings();
    RegisterTransformBindings();
    RegisterResourceBindings();
    RegisterBehaviourBindings();
    RegisterLogBindings();
}
