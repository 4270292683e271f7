/*
 * Holds the installed scripting bridge in one file-local slot behind a setter and getter, and logs
 * engine exceptions as errors by default.
 */
#include "Runtime/Scene/ScriptingBridgeHooks.h"

#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<ScriptingBridgeHooks> s_BridgeHooks;
}

void ScriptingBridgeHooks::RaiseEngineException(const char* message)
{
    ErrorString(message);
}

void SetScriptingBridgeHooks(ScriptingBridgeHooks* hooks) { s_BridgeHooks.Set(hooks); }
ScriptingBridgeHooks& GetScriptingBridgeHooks() { return s_BridgeHooks.Get(); }
