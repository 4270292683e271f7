/*
 * Declares the module's seven classes to the class registry, one after another, behind a
 * process-wide flag.
 */
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void DeclareCameraClasses()
{
    static bool declared = false;
    if (declared)
        return;
    // Set before the declarations, so a call that came back in from one of them would return
    // instead of declaring twice.
    declared = true;
    DeclareClass<Camera>();
    DeclareClass<GraphicsSettings>();
    DeclareClass<HaloManager>();
    DeclareClass<Light>();
    DeclareClass<RenderSettings>();
    DeclareClass<FlareLayer>();
    DeclareClass<SceneSettings>();
}
