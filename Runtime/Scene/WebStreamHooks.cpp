/*
 * Keeps the installed web stream hooks in one process-wide slot, constant-initialized before any
 * dynamic initializer runs.
 */
#include "Runtime/Scene/WebStreamHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<WebStreamHooks> s_WebStreamHooks;
}

void SetWebStreamHooks(WebStreamHooks* hooks) { s_WebStreamHooks.Set(hooks); }
WebStreamHooks& GetWebStreamHooks() { return s_WebStreamHooks.Get(); }
