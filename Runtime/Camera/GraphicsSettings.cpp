#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(GraphicsSettings)

GraphicsSettings::~GraphicsSettings() {}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerPtrFromContext(kGraphicsSettingsSlot));
}
