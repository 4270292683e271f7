/*
 * Passes setter and getter through one file-local slot that exists before dynamic initialisation
 * starts.
 */
#include "Runtime/Scene/PlayerModules.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<PlayerModules> g_PlayerModules;
}

void SetPlayerModules(PlayerModules* modules) { g_PlayerModules.Set(modules); }
PlayerModules& GetPlayerModules() { return g_PlayerModules.Get(); }
