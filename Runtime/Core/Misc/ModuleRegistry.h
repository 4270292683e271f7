#pragma once
// The module table: one entry per optional engine module, walked when the
// scripting runtime starts. Main thread only; no locks.

typedef void (*ModuleClassRegistrationFunction)();
typedef void (*ModuleStartHook)();

class ModuleTable
{
public:
    static constexpr int kMaxModules = 10;

    struct Entry
    {
        ModuleClassRegistrationFunction registerClasses;
        ModuleStartHook startHook;
    };

    constexpr ModuleTable() = default;

    // Appends a pair; past kMaxModules it is reported and dropped.
    void Register(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook);
    // On an empty table first registers the seven built-in modules (navigation,
    // animation, physics, terrain, 2D physics, audio, UI); then calls each
    // entry's start hook in order, skipping null ones.
    void RunStartHooks();

    int GetCount() const { return m_Count; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }

private:
    int m_Count = 0;
    Entry m_Entries[kMaxModules] = {};
};

// The program's entry for the 3D physics module, as the 2D one below.
void SetPhysicsModuleEntry(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook);
// The program's entry for the 2D physics module (its class declaration and
// the start hook of its bindings), used in place of the empty built-in one
// whenever the built-ins are registered. Before the first RunStartHooks.
void SetPhysics2DModuleEntry(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook);

// The process-wide table.
ModuleTable& GetModuleTable();
void RegisterModule(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook);
void RunModuleStartHooks();
