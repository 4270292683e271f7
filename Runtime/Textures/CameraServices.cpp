/*
 * Holds the process-wide camera hook and the stencil flag in file-local variables; constinit has
 * the hook ready before any dynamic initialiser runs.
 */
#include "Runtime/Textures/CameraServices.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<CameraServices> s_CameraServices;
bool s_GlobalStencilSwitch = true;
}

void SetCameraServices(CameraServices* services) { s_CameraServices.Set(services); }
CameraServices& GetCameraServices() { return s_CameraServices.Get(); }

bool IsGlobalStencilSwitchOn() { return s_GlobalStencilSwitch; }
void SetGlobalStencilSwitch(bool on) { s_GlobalStencilSwitch = on; }
