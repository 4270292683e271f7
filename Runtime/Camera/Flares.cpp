#include "Runtime/Camera/Flares.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(FlareLayer)

FlareLayer::~FlareLayer() {}
void FlareLayer::AddToManager() {}
void FlareLayer::RemoveFromManager() {}
