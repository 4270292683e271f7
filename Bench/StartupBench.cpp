// The shell's graphics start to its first presented frame (the display
// manager and main view, the context, the graphics device, the main
// surface, one cleared frame presented and read back from the layer)
// against the same frame on a bare EGL context (context, renderbuffer,
// clear, read back). One process, Mesa loaded before either. The player's
// start (scripting, data files) is not measured here yet: the shell's start
// sequence is not wired up in this benchmark. Goal: at most 5x.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <memory>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/QuietConsole.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/Velmo/GlesHelper.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/View.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

namespace
{
template<class F>
F BareGL(const char* name)
{
    return reinterpret_cast<F>(apple::EAGLGetProcAddress(name));
}

void BM_BareEGLClearedFrame(benchmark::State& state)
{
    std::vector<uint8_t> pixels(320 * 480 * 4);
    for (auto _ : state)
    {
        std::unique_ptr<apple::EAGLContext> context(apple::EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES2));
        apple::EAGLContext::SetCurrentContext(context.get());
        GLuint renderbuffer = 0, framebuffer = 0;
        BareGL<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(1, &renderbuffer);
        BareGL<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, renderbuffer);
        BareGL<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage")(GL_RENDERBUFFER, GL_RGBA8, 320, 480);
        BareGL<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
        BareGL<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer);
        BareGL<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                               GL_RENDERBUFFER, renderbuffer);
        BareGL<PFNGLCLEARCOLORPROC>("glClearColor")(0.2f, 0.4f, 0.6f, 1);
        BareGL<PFNGLCLEARPROC>("glClear")(GL_COLOR_BUFFER_BIT);
        BareGL<PFNGLREADPIXELSPROC>("glReadPixels")(0, 0, 320, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        BareGL<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &framebuffer);
        BareGL<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers")(1, &renderbuffer);
        apple::EAGLContext::SetCurrentContext(nullptr);
    }
}
BENCHMARK(BM_BareEGLClearedFrame)->Unit(benchmark::kMillisecond);

void BM_ShellFirstPresentedFrame(benchmark::State& state)
{
    std::vector<uint8_t> pixels;
    QuietConsole quiet; // the device prints its renderer at every start
    for (auto _ : state)
    {
        DisplayManager* manager = DisplayManager::Instance();
        DisplayConnection* main = manager->MainDisplay();
        main->CreateView(true);
        SetGfxDevice(CreateGfxDevice());
        RenderingSurfaceParams params;
        main->RecreateSurface(params);
        ActivateRenderingSurface(&main->surface);
        const float color[4] = {0.2f, 0.4f, 0.6f, 1};
        GetGfxDevice().Clear(kClearColor | kClearDepth, color, 1.f, 0);
        main->Present();
        {
            apple::EAGLContextScope scope(main->surface.context);
            main->surface.layer->ReadPixels(pixels);
        }
        benchmark::DoNotOptimize(pixels.data());
        DisplayManager::Destroy();
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(nullptr);
        VELMO_DELETE(device, kMemGfxDevice);
    }
}
BENCHMARK(BM_ShellFirstPresentedFrame)->Unit(benchmark::kMillisecond);

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            PrepareGfxTestProcess();
            apple::Screen::ConfigureMainScreen(320, 480, 1);
            RegisterGfxDeviceGLESFactories();
            // Mesa loaded (and its shader cache warm) before either side.
            std::unique_ptr<apple::EAGLContext> warm(apple::EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES2));
            return warm != nullptr;
        },
    .report =
        [](const RatioReporter& r) {
            bench::PrintRatio(r, "shell graphics start to the first presented frame / bare EGL cleared frame (goal <= 5)",
                              "BM_ShellFirstPresentedFrame", "BM_BareEGLClearedFrame");
        },
});
} // namespace
