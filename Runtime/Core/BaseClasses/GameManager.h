#pragma once
// Game managers: singleton engine objects that hold the engine's settings
// (global managers, for the whole run) and per-scene state (level managers,
// replaced at each scene load). Every manager sits in one of the 22 slots of
// the manager context, through which the rest of the engine reaches it.
// Filling the slots from files is the scene runtime's (ManagerContextLoading).
// Main thread only.
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object, kGameManagerClassID)
public:
    GameManager(MemLabelId label, int mode) : Object(label, mode) {}
    // Clears every context slot that holds this manager.
    ~GameManager() override;

    // Called by the quit preparation / once per frame on the managers of
    // slots 13 and 14 when present. Nothing here.
    virtual void NetworkQuitHook() {}
    virtual void NetworkFrameHook() {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Managers of the whole run (context slots 0-16).
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, kGlobalGameManagerClassID)
public:
    GlobalGameManager(MemLabelId label, int mode) : GameManager(label, mode) {}
    // Named after the class.
    const char* GetName() const override { return GetClassName(); }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Managers of the current scene (context slots 17-21).
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, kLevelGameManagerClassID)
public:
    LevelGameManager(MemLabelId label, int mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetClassName(); }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Slots of the manager context.
enum ManagerContextSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshLayersSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kSceneSettingsSlot = 17,
    kRenderSettingsSlot = 18,
    kHaloManagerSlot = 19,
    kLightmapSettingsSlot = 20,
    kNavMeshSettingsSlot = 21,
    kManagerCount = 22,
    kGlobalManagerCount = 17 // slots 0..16 are global, 17..21 level
};

struct ManagerContext
{
    GameManager* m_Managers[kManagerCount] = {};
    // -1 while the slot's class is not registered.
    SInt32 m_ManagerClassIDs[kManagerCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // The class name a slot is looked up by ("PlayerSettings", ...).
    static const char* GetSlotClassName(int slot);
    // Once, after all classes are registered: each slot's class ID from its
    // name (-1 for names no class has).
    void InitializeClassIDs();
};

ManagerContext& GetManagerContext();
// No range check: valid slots are 0..21.
GameManager* GetManagerPtrFromContext(int slot);
GameManager& GetManagerFromContext(int slot);
// Null empties the slot.
void SetManagerPtrInContext(int slot, GameManager* manager);
