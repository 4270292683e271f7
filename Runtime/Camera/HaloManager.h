#pragma once
// HaloManager (class 127, context slot 19): the scene's manager of light
// halos. No serialized fields of its own; the halo records and their drawing
// come with the lights. Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"

class HaloManager : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, kHaloManagerClassID)
public:
    HaloManager(MemLabelId label, int mode) : LevelGameManager(label, mode) {}
    ~HaloManager() override;
};

// The scene's manager in slot 19, or null.
HaloManager* GetHaloManagerPtr();
