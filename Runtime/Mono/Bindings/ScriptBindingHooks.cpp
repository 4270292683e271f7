/*
 * Keeps the installed hooks in one constant-initialised slot and supplies the only default hook
 * that is more than an inline stub.
 */
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"

#include "Runtime/Core/Misc/HookSlot.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"

namespace
{
constinit HookSlot<ScriptBindingHooks> s_Hooks;
}

void SetScriptBindingHooks(ScriptBindingHooks* hooks) { s_Hooks.Set(hooks); }
ScriptBindingHooks& GetScriptBindingHooks() { return s_Hooks.Get(); }

AsyncOperation* ScriptBindingHooks::CreateUnloadUnusedAssetsOperation()
{
    // The leading :: selects the free function; without it the member would call itself without
    // end.
    return ::CreateUnloadUnusedAssetsOperation();
}
