/*
 * Holds one process-wide slot each for the layout and scripting hooks; getters return references,
 * so callers need no null check.
 */
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
// constinit makes both slots usable before any dynamic initializer runs.
constinit HookSlot<TextLayoutHooks> s_TextLayoutHooks;
constinit HookSlot<FontScriptingHooks> s_FontScriptingHooks;
} // namespace

void SetTextLayoutHooks(TextLayoutHooks* hooks) { s_TextLayoutHooks.Set(hooks); }
TextLayoutHooks& GetTextLayoutHooks() { return s_TextLayoutHooks.Get(); }
void SetFontScriptingHooks(FontScriptingHooks* hooks) { s_FontScriptingHooks.Set(hooks); }
FontScriptingHooks& GetFontScriptingHooks() { return s_FontScriptingHooks.Get(); }
