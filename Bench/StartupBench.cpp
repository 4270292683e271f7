// The engine's start on the shell to its first presented frame: launch (the
// views, the scripting runtime, "mainData" with the early managers), the first
// activation's start through the run loop (the context and graphics device,
// the main surface, the remaining managers, level 0 through the preload
// thread, the game shown after one unpresented and one presented frame) and
// the presented frame read back from the layer, against one cleared frame on a
// bare EGL context (context, renderbuffer, clear, read back). One process,
// Mesa loaded before either; the engine starts once per process, so its side
// is one timed run. Goal: at most 5x. On Mesa's software rasteriser most of
// the start is the demo's 4-sample main surface (its storage, and its first
// resolve at the present); a level-2 start without multisampling takes about
// a fifth of it.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/QuietConsole.h"
#include "Classes/PlayerLifeCycle.h"
#include "Classes/RegistrationLists.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/VelmoAppController.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/UserDirectories.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/Scene/PlayerModules.h"

namespace
{
constexpr float kClearColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};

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
        std::unique_ptr<apple::EAGLContext> context(apple::EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3));
        apple::EAGLContext::SetCurrentContext(context.get());
        GLuint renderbuffer = 0, framebuffer = 0;
        BareGL<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(1, &renderbuffer);
        BareGL<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, renderbuffer);
        BareGL<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage")(GL_RENDERBUFFER, GL_RGBA8, 320, 480);
        BareGL<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
        BareGL<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer);
        BareGL<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                               GL_RENDERBUFFER, renderbuffer);
        BareGL<PFNGLCLEARCOLORPROC>("glClearColor")(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
        BareGL<PFNGLCLEARPROC>("glClear")(GL_COLOR_BUFFER_BIT);
        BareGL<PFNGLREADPIXELSPROC>("glReadPixels")(0, 0, 320, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        BareGL<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &framebuffer);
        BareGL<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers")(1, &renderbuffer);
        apple::EAGLContext::SetCurrentContext(nullptr);
    }
}
BENCHMARK(BM_BareEGLClearedFrame)->Unit(benchmark::kMillisecond);

// Until cameras render, the frame is a clear.
class ClearingModules final : public PlayerModules
{
public:
    void RenderCameras() override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().Clear(kClearAll, kClearColor, 1.0f, 0);
    }
};

// The player's life cycle counting presents; a failed start is recorded, not an exit.
class BenchLifeCycle final : public PlayerLifeCycle
{
public:
    bool InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder) override
    {
        SetPlayerModules(&m_Modules);
        return PlayerLifeCycle::InitEngineNoGraphics(dataFolder, bundleFolder);
    }
    void PresentMainDisplay() override
    {
        ++presented;
        EngineLifeCycle::PresentMainDisplay();
    }
    void Exit(int code) override { exitCode = code; }
    int presented = 0;
    int exitCode = -1;

private:
    ClearingModules m_Modules;
};

BenchLifeCycle s_LifeCycle;
std::string s_Bundle;

void BM_EngineStartToFirstPresentedFrame(benchmark::State& state)
{
    std::vector<uint8_t> pixels;
    VelmoAppController& controller = VelmoAppController::Instance();
    {
        QuietConsole quiet; // the start prints its progress
        for (auto _ : state)
        {
            controller.DidFinishLaunching(s_Bundle);
            controller.DidBecomeActive();
            RunPendingPerforms(); // the start
            const DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
            if (s_LifeCycle.presented == 0 || main->surface.context == nullptr)
                break;
            apple::EAGLContextScope scope(main->surface.context);
            main->surface.layer->ReadPixels(pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    if (s_LifeCycle.exitCode >= 0 || s_LifeCycle.presented == 0)
        state.SkipWithError("the engine did not start to a presented frame");
    else if (pixels.size() < 4 || pixels[2] < 140 || pixels[2] > 166) // blue 0.6 of 255
        state.SkipWithError("the presented frame is not the cleared one");
}
// The engine starts once per process.
BENCHMARK(BM_EngineStartToFirstPresentedFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            PrepareGfxTestProcess();
            const char* bundle = std::getenv("VELMO_BUNDLE_PATH");
            s_Bundle = bundle != nullptr && bundle[0] != '\0' ? bundle : VELMO_DEMO_BUNDLE;
            char home[] = "/tmp/velmo-startup-bench-XXXXXX";
            if (mkdtemp(home) == nullptr)
                return false;
            apple::SetHomeDirectory(home);
            ComputeSystemVersionFlags(apple::Device::Current().GetSystemVersion().c_str());
            apple::Screen::ConfigureMainScreen(320, 480, 1);
            SetEngineLifeCycle(&s_LifeCycle);
            if (!RegisterScriptModules((s_Bundle + "/Data/Managed").c_str()))
                return false;
            // Mesa loaded (and its shader cache warm) before either side.
            std::unique_ptr<apple::EAGLContext> warm(apple::EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3));
            return warm != nullptr;
        },
    .report =
        [](const RatioReporter& r) {
            bench::PrintRatio(r, "engine start to the first presented frame / bare EGL cleared frame (goal <= 5)",
                              "BM_EngineStartToFirstPresentedFrame/iterations:1", "BM_BareEGLClearedFrame");
        },
    .tearDown =
        [] {
            QuietConsole quiet;
            if (VelmoAppController::Instance().GetStartCount() > 0)
                VelmoAppController::Instance().WillTerminate();
            s_LifeCycle.StopGraphics();
            SetEngineLifeCycle(nullptr);
        },
});
} // namespace
