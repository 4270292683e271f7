/*
 * Keeps the installed camera hooks in one constant-initialised slot, so even static constructors
 * can reach it.
 */
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<CameraModuleHooks> s_CameraModuleHooks;
}

void SetCameraModuleHooks(CameraModuleHooks* hooks) { s_CameraModuleHooks.Set(hooks); }
CameraModuleHooks& GetCameraModuleHooks() { return s_CameraModuleHooks.Get(); }
