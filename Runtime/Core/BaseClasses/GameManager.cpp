/*
 * Holds the single manager context, an array of slots through which managers are stored and
 * fetched by index. Once classes are registered, InitializeClassIDs turns each slot's class name
 * into a class ID. A manager that is destroyed empties its own slots.
 */
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GameManager)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(GlobalGameManager)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(LevelGameManager)

namespace
{
ManagerContext s_ManagerContext;

// The position is the slot number, so the order must match ManagerContextSlot: entry 5,
// "MonoManager", belongs to kMonoManagerSlot.
const char* const kSlotClassNames[kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface", "NavMeshLayers",
    "Physics2DSettings", "SceneSettings", "RenderSettings", "HaloManager", "LightmapSettings",
    "NavMeshSettings"};
} // namespace

GameManager::~GameManager()
{
    // The loop does not stop at a match, so a manager held in two slots leaves no dangling
    // pointer.
    for (GameManager*& manager : s_ManagerContext.m_Managers)
        if (manager == this)
            manager = nullptr;
}

const char* ManagerContext::GetSlotClassName(int slot)
{
    return slot >= 0 && slot < kManagerCount ? kSlotClassNames[slot] : "";
}

void ManagerContext::InitializeClassIDs()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        m_ManagerClassIDs[slot] = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        m_ManagerClassIDs[slot] = StringToClassID(kSlotClassNames[slot]);
}

ManagerContext& GetManagerContext() { return s_ManagerContext; }
GameManager* GetManagerPtrFromContext(int slot) { return s_ManagerContext.m_Managers[slot]; }
// The slot must be filled, as its pointer is dereferenced unchecked.
GameManager& GetManagerFromContext(int slot) { return *s_ManagerContext.m_Managers[slot]; }
void SetManagerPtrInContext(int slot, GameManager* manager) { s_ManagerContext.m_Managers[slot] = manager; }
