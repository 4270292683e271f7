#pragma once
// What the graphics benchmarks share: the headless level-3 display (256x256
// RGBA8, GL errors printed) with an OpenGL ES 3 device on it, installed as the
// process's device, and their stop.
//   s_Device = bench::StartGLES3Device();   // in setUp; null: no display
//   bench::StopGLES3Device(s_Device);       // in tearDown
#include <cstdio>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

namespace bench {

inline void PrintGLError(const std::string& message)
{
    std::fprintf(stderr, "GL error: %s\n", message.c_str());
}

// Null (with a message) when the display cannot be made.
inline std::unique_ptr<GfxDeviceGLES30> StartGLES3Device()
{
    PrepareGfxTestProcess();
    GfxTestOptions options;
    if (!StartGfxTestDisplay(options, &PrintGLError))
    {
        std::fprintf(stderr, "No OpenGL ES 3 display\n");
        return nullptr;
    }
    std::unique_ptr<GfxDeviceGLES30> device(new GfxDeviceGLES30());
    SetGfxDevice(device.get());
    return device;
}

inline void StopGLES3Device(std::unique_ptr<GfxDeviceGLES30>& device)
{
    SetGfxDevice(nullptr);
    device.reset();
    StopGfxTestDisplay();
}

} // namespace bench
