/*
 * Ties the camera manager's lifetime to this class's start and clean-up, and fetches the settings
 * object from its slot in the manager context.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(GraphicsSettings)

GraphicsSettings::~GraphicsSettings() {}

void GraphicsSettings::InitializeClass() { CreateCameraManager(); }

void GraphicsSettings::CleanupClass() { DestroyCameraManager(); }

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerPtrFromContext(kGraphicsSettingsSlot));
}
