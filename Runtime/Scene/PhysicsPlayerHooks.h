#pragma once
// The player's call into the physics module (Runtime/Physics), which
// installs it: the physics manager's step after a level's managers loaded.
// The default does nothing, the answer of a player without physics.
// Installed at start-up on the main thread (hook interfaces, README.md).

class PhysicsPlayerHooks
{
public:
    virtual void PostLoadPhysicsManager(int mode) {}

protected:
    PhysicsPlayerHooks() = default;
    ~PhysicsPlayerHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetPhysicsPlayerHooks(PhysicsPlayerHooks* hooks);
PhysicsPlayerHooks& GetPhysicsPlayerHooks();
