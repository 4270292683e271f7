/*
 * Keeps the installed hooks in one constant-initialised slot, so even other static initialisers
 * may use the accessors.
 */
#include "Runtime/Scene/PhysicsPlayerHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<PhysicsPlayerHooks> s_PhysicsPlayerHooks;
}

void SetPhysicsPlayerHooks(PhysicsPlayerHooks* hooks) { s_PhysicsPlayerHooks.Set(hooks); }
PhysicsPlayerHooks& GetPhysicsPlayerHooks() { return s_PhysicsPlayerHooks.Get(); }
