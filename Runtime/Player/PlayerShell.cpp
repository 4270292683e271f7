/*
 * Keeps the installed shell in one slot that both functions share.
 */
#include "Runtime/Player/PlayerShell.h"

#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<PlayerShell> s_Shell;
}

void SetPlayerShell(PlayerShell* shell) { s_Shell.Set(shell); }
PlayerShell& GetPlayerShell() { return s_Shell.Get(); }
