#include "Runtime/Textures/CameraServices.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<CameraServices> s_CameraServices;
}

void SetCameraServices(CameraServices* services) { s_CameraServices.Set(services); }
CameraServices& GetCameraServices() { return s_CameraServices.Get(); }
