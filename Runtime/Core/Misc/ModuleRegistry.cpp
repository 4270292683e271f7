#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Log/Log.h"

// The built-in modules' class registration functions are not called through
// the table (their classes come from the central class list), and their start
// hooks have nothing to do yet. The program replaces the physics modules'
// empty pairs with the modules' own (SetPhysicsModuleEntry,
// SetPhysics2DModuleEntry).
static void RegisterNavigationModuleClasses() {}
static void RegisterAnimationModuleClasses() {}
static void RegisterPhysicsModuleClasses() {}
static void RegisterTerrainModuleClasses() {}
static void RegisterPhysics2DModuleClasses() {}
static void RegisterAudioModuleClasses() {}
static void RegisterUIModuleClasses() {}

static void NavigationModuleStart() {}
static void AnimationModuleStart() {}
static void PhysicsModuleStart() {}
static void TerrainModuleStart() {}
static void Physics2DModuleStart() {}
static void AudioModuleStart() {}
static void UIModuleStart() {}

constinit static ModuleTable s_ModuleTable;
constinit static ModuleTable::Entry s_PhysicsEntry = {RegisterPhysicsModuleClasses, PhysicsModuleStart};
constinit static ModuleTable::Entry s_Physics2DEntry = {RegisterPhysics2DModuleClasses, Physics2DModuleStart};

void SetPhysicsModuleEntry(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook)
{
    s_PhysicsEntry = ModuleTable::Entry{registerClasses, startHook};
}

void SetPhysics2DModuleEntry(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook)
{
    s_Physics2DEntry = ModuleTable::Entry{registerClasses, startHook};
}

ModuleTable& GetModuleTable() { return s_ModuleTable; }
void RegisterModule(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook)
{
    s_ModuleTable.Register(registerClasses, startHook);
}
void RunModuleStartHooks() { s_ModuleTable.RunStartHooks(); }

void ModuleTable::Register(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook)
{
    if (m_Count >= kMaxModules)
    {
        ErrorString("Too many engine modules registered; the module is ignored");
        return;
    }
    m_Entries[m_Count++] = Entry{registerClasses, startHook};
}

void ModuleTable::RunStartHooks()
{
    if (m_Count == 0)
    {
        Register(RegisterNavigationModuleClasses, NavigationModuleStart);
        Register(RegisterAnimationModuleClasses, AnimationModuleStart);
        Register(s_PhysicsEntry.registerClasses, s_PhysicsEntry.startHook);
        Register(RegisterTerrainModuleClasses, TerrainModuleStart);
        Register(s_Physics2DEntry.registerClasses, s_Physics2DEntry.startHook);
        Register(RegisterAudioModuleClasses, AudioModuleStart);
        Register(RegisterUIModuleClasses, UIModuleStart);
    }
    // The count is read again each time: a start hook may register a module.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].startHook != nullptr)
            m_Entries[i].startHook();
}
