/*
 * Shares one constant-initialised slot between setter and getter; a reference kept across a set
 * still names the earlier object.
 */
#include "Runtime/Scene/PlayerSettingsQueries.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<PlayerSettingsQueries> s_PlayerSettingsQueries;
}

void SetPlayerSettingsQueries(PlayerSettingsQueries* queries) { s_PlayerSettingsQueries.Set(queries); }
PlayerSettingsQueries& GetPlayerSettingsQueries() { return s_PlayerSettingsQueries.Get(); }
