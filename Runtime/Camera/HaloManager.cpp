#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(HaloManager)

HaloManager::~HaloManager() {}

HaloManager* GetHaloManagerPtr() { return static_cast<HaloManager*>(GetManagerPtrFromContext(kHaloManagerSlot)); }
