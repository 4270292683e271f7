/*
 * One constant-initialized slot holds the texture hooks; the setter fills it and the getter reads
 * it.
 */
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<TextureModuleHooks> s_TextureModuleHooks;
}

void SetTextureModuleHooks(TextureModuleHooks* hooks) { s_TextureModuleHooks.Set(hooks); }
TextureModuleHooks& GetTextureModuleHooks() { return s_TextureModuleHooks.Get(); }
