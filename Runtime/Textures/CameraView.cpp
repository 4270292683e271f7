/*
 * Keeps the installed camera views and a plain stencil flag, both initialised at compile time, so
 * other files' static constructors find them ready.
 */
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<CameraViews> s_CameraViews;
bool s_GlobalStencilSwitch = true;
}

void SetCameraViews(CameraViews* views) { s_CameraViews.Set(views); }
CameraViews& GetCameraViews() { return s_CameraViews.Get(); }

bool IsGlobalStencilSwitchOn() { return s_GlobalStencilSwitch; }
void SetGlobalStencilSwitch(bool on) { s_GlobalStencilSwitch = on; }
