/*
 * Brings up the process settings, the display and the device in that order and takes device and
 * display down in reverse, counting and printing GL errors in between.
 */
#include "Runtime/GfxDevice/Testing/GfxDemoSupport.h"
#include <cstdio>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

namespace gfxdemo
{
namespace
{
int gGLErrors = 0;
void PrintGLError(const std::string& message)
{
    ++gGLErrors;
    fprintf(stderr, "GL error: %s\n", message.c_str());
}
} // namespace

GfxDevice* StartDevice(const GfxTestOptions& options)
{
    gGLErrors = 0;
    PrepareGfxTestProcess();
    if (!StartGfxTestDisplay(options, &PrintGLError))
    {
        fprintf(stderr, "no OpenGL ES %d display\n", options.level);
        return nullptr;
    }
    RegisterGfxDeviceGLESFactories();
    if (!InitializeGfxDevice())
    {
        fprintf(stderr, "no OpenGL ES %d device\n", options.level);
        // The display is already running here, and a caller given null has no device to pass to
        // StopDevice.
        StopGfxTestDisplay();
        return nullptr;
    }
    printf("device: OpenGL ES level %d, %s\n", options.level, gGraphicsCaps.rendererString.c_str());
    return &GetGfxDevice();
}

int StopDevice(GfxDevice* device)
{
    // The global pointer is cleared before the device dies, and the display goes last so that its
    // context outlives the device.
    SetGfxDevice(nullptr);
    VELMO_DELETE(device, kMemGfxDevice);
    StopGfxTestDisplay();
    return gGLErrors;
}
} // namespace gfxdemo
