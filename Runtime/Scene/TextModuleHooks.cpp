/*
 * Keeps the installed text hooks in one constant-initialized slot that both functions go through.
 */
#include "Runtime/Scene/TextModuleHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<TextModuleHooks> s_TextModuleHooks;
}

void SetTextModuleHooks(TextModuleHooks* hooks) { s_TextModuleHooks.Set(hooks); }
TextModuleHooks& GetTextModuleHooks() { return s_TextModuleHooks.Get(); }
