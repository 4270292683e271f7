// The engine's start on the shell to its first presented frame: launch (the
// views, the scripting runtime, "mainData" with the early managers), the first
// activation's start through the run loop (the context and graphics device,
// the main surface, the remaining managers, level 0 through the preload
// thread, the game shown after one unpresented and one presented frame) and
// the presented frame read back from the layer, against one cleared frame on a
// bare EGL context (context, renderbuffer, clear, read back), with the same
// sample count as the engine's main surface (4, the demo's quality level, and
// none). The engine starts once per process, so each start runs in a child
// process of this program (Mesa loaded before it); the child also times its GL
// calls (through the device's function table, and the read-back) and its EGL
// calls (the link wraps them), so the engine's own share is the start less
// both. Goal: the engine's share at most 5x the anchor.
#include <benchmark/benchmark.h>
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/QuietConsole.h"
#include "Classes/ModuleSettings.h"
#include "Classes/PlayerLifeCycle.h"
#include "Classes/RegistrationLists.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/VelmoAppController.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/SystemVersion.h"
#include "Platform/Apple/UserDirectories.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/CameraModuleHooks.h"

extern char** environ;

namespace
{
constexpr float kClearColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};
constexpr int kWidth = 320, kHeight = 480;
// The child's environment: the sample count of its start and where it writes its figures.
constexpr const char* kChildSamplesVariable = "VELMO_STARTUP_BENCH_SAMPLES";
constexpr const char* kChildResultVariable = "VELMO_STARTUP_BENCH_RESULT";

uint64_t NowNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Time inside the EGL calls while counting: the link wraps the calls of contexts and entry points.
bool s_CountEGL = false;
uint64_t s_EGLNanoseconds = 0;

class EGLCallTime
{
public:
    EGLCallTime() : m_Start(s_CountEGL ? NowNanoseconds() : 0) {}
    ~EGLCallTime()
    {
        if (s_CountEGL)
            s_EGLNanoseconds += NowNanoseconds() - m_Start;
    }

private:
    uint64_t m_Start;
};
} // namespace

extern "C" {
EGLContext __real_eglCreateContext(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
EGLBoolean __real_eglDestroyContext(EGLDisplay, EGLContext);
EGLBoolean __real_eglMakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext);
__eglMustCastToProperFunctionPointerType __real_eglGetProcAddress(const char*);

EGLContext __wrap_eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share, const EGLint* attributes)
{
    EGLCallTime time;
    return __real_eglCreateContext(display, config, share, attributes);
}
EGLBoolean __wrap_eglDestroyContext(EGLDisplay display, EGLContext context)
{
    EGLCallTime time;
    return __real_eglDestroyContext(display, context);
}
EGLBoolean __wrap_eglMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    EGLCallTime time;
    return __real_eglMakeCurrent(display, draw, read, context);
}
__eglMustCastToProperFunctionPointerType __wrap_eglGetProcAddress(const char* name)
{
    EGLCallTime time;
    return __real_eglGetProcAddress(name);
}
}

namespace
{
template<class F>
F BareGL(const char* name)
{
    return reinterpret_cast<F>(apple::EAGLGetProcAddress(name));
}

// A bare context's first frame: its colour renderbuffer (multisampled, when
// samples > 1, and resolved into the shown one), cleared and read back.
void BM_BareEGLClearedFrame(benchmark::State& state)
{
    const GLsizei samples = GLsizei(state.range(0));
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    for (auto _ : state)
    {
        std::unique_ptr<apple::EAGLContext> context(apple::EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3));
        apple::EAGLContext::SetCurrentContext(context.get());
        GLuint renderbuffers[2] = {}, framebuffers[2] = {};
        BareGL<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(samples > 1 ? 2 : 1, renderbuffers);
        BareGL<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(samples > 1 ? 2 : 1, framebuffers);
        const auto bindRenderbuffer = BareGL<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
        const auto bindFramebuffer = BareGL<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        const auto attach = BareGL<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
        bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        BareGL<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage")(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
        if (samples > 1)
        {
            bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
            BareGL<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>("glRenderbufferStorageMultisample")(
                GL_RENDERBUFFER, samples, GL_RGBA8, kWidth, kHeight);
            bindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
            attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[1]);
        }
        BareGL<PFNGLCLEARCOLORPROC>("glClearColor")(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
        BareGL<PFNGLCLEARPROC>("glClear")(GL_COLOR_BUFFER_BIT);
        if (samples > 1)
        {
            bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
            bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[0]);
            BareGL<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer")(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight,
                                                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
            bindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
        }
        BareGL<PFNGLREADPIXELSPROC>("glReadPixels")(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        BareGL<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(samples > 1 ? 2 : 1, framebuffers);
        BareGL<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers")(samples > 1 ? 2 : 1, renderbuffers);
        apple::EAGLContext::SetCurrentContext(nullptr);
    }
    if (pixels[2] < 140 || pixels[2] > 166) // blue 0.6 of 255
        state.SkipWithError("the bare frame is not the cleared one");
}

// ---- the child: one engine start

// Until cameras render, the frame is a clear.
class ClearingCameras final : public CameraModuleHooks
{
public:
    void RenderCameras() override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().Clear(kClearAll, kClearColor, 1.0f, 0);
    }
};

// The player's life cycle counting presents, with the quality level's sample
// count set after "mainData"; a failed start is recorded, not an exit.
class BenchLifeCycle final : public PlayerLifeCycle
{
public:
    bool InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder) override
    {
        SetCameraModuleHooks(&m_Cameras);
        if (!PlayerLifeCycle::InitEngineNoGraphics(dataFolder, bundleFolder))
            return false;
        QualitySettings* quality = GetQualitySettingsPtr();
        if (samples >= 0 && quality != nullptr && !quality->GetLevels().empty())
            quality->GetLevels()[size_t(quality->GetCurrentIndex())].antiAliasing = samples;
        PushPlayerSettingsToModules(); // the camera module reads the count from its record
        return true;
    }
    void PresentMainDisplay() override
    {
        ++presented;
        EngineLifeCycle::PresentMainDisplay();
    }
    void Exit(int code) override { exitCode = code; }
    int samples = -1; // the data's own
    int presented = 0;
    int exitCode = -1;

private:
    ClearingCameras m_Cameras;
};

BenchLifeCycle s_LifeCycle;
std::string s_Bundle;
std::string s_ChildResult;
// The device's GL calls go through the timer from before the engine fills the table until the end.
GLCallTimer s_GLTimer;
std::unique_ptr<GLFunctionsWrapper> s_GLWrapper;

// Writes "total gl egl calls" (nanoseconds, GL calls) to the result file.
void BM_EngineStartInThisProcess(benchmark::State& state)
{
    std::vector<uint8_t> pixels;
    VelmoAppController& controller = VelmoAppController::Instance();
    uint64_t total = 0, gl = 0, egl = 0;
    {
        QuietConsole quiet; // the start prints its progress
        for (auto _ : state)
        {
            s_GLTimer.Reset();
            s_EGLNanoseconds = 0;
            s_CountEGL = true;
            const uint64_t start = NowNanoseconds();
            controller.DidFinishLaunching(s_Bundle);
            controller.DidBecomeActive();
            RunPendingPerforms(); // the start
            const DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
            if (s_LifeCycle.presented == 0 || main->surface.context == nullptr)
                break;
            const uint64_t readStart = NowNanoseconds();
            {
                apple::EAGLContextScope scope(main->surface.context);
                main->surface.layer->ReadPixels(pixels);
            }
            const uint64_t end = NowNanoseconds();
            s_CountEGL = false;
            benchmark::DoNotOptimize(pixels.data());
            total = end - start;
            gl = s_GLTimer.GetNanoseconds() + (end - readStart); // the read-back is all GL
            egl = s_EGLNanoseconds;
        }
    }
    s_CountEGL = false;
    if (s_LifeCycle.exitCode >= 0 || s_LifeCycle.presented == 0)
        state.SkipWithError("the engine did not start to a presented frame");
    else if (pixels.size() < 4 || pixels[2] < 140 || pixels[2] > 166) // blue 0.6 of 255
        state.SkipWithError("the presented frame is not the cleared one");
    else
    {
        std::ofstream out(s_ChildResult);
        out << total << ' ' << gl << ' ' << egl << ' ' << s_GLTimer.GetCalls() << '\n';
    }
}

bool SetUpChild(int samples)
{
    const char* bundle = std::getenv("VELMO_BUNDLE_PATH");
    s_Bundle = bundle != nullptr && bundle[0] != '\0' ? bundle : VELMO_DEMO_BUNDLE;
    const std::string home = GetGfxTestTemporaryFolder() + "/home"; // removed at exit
    std::error_code error;
    std::filesystem::create_directories(home, error);
    apple::SetHomeDirectory(home);
    apple::ComputeSystemVersionFlags(apple::Device::Current().GetSystemVersion().c_str());
    apple::Screen::ConfigureMainScreen(kWidth, kHeight, 1);
    s_LifeCycle.samples = samples;
    SetEngineLifeCycle(&s_LifeCycle);
    if (!RegisterScriptModules((s_Bundle + "/Data/Managed").c_str()))
        return false;
    s_GLWrapper = std::make_unique<GLFunctionsWrapper>(&s_GLTimer);
    // The engine starts once per process.
    benchmark::RegisterBenchmark("BM_EngineStartInThisProcess", BM_EngineStartInThisProcess)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}

void TearDownChild()
{
    QuietConsole quiet;
    if (VelmoAppController::Instance().GetStartCount() > 0)
        VelmoAppController::Instance().WillTerminate();
    s_LifeCycle.StopGraphics();
    SetEngineLifeCycle(nullptr);
    s_GLWrapper.reset();
}

// ---- the parent: anchors, and the starts in children

struct StartFigures
{
    double total = 0, gl = 0, egl = 0; // seconds
    double calls = 0;
    double Engine() const { return std::max(0.0, total - gl - egl); }
};
std::map<int, std::vector<StartFigures>> s_Starts; // by sample count

std::string ProgramPath()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), size_t(length)) : std::string();
}

void PrintChildLog(const std::string& log)
{
    std::ifstream in(log);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
        std::fprintf(stderr, "  child: %s\n", lines[i].c_str());
}

// One engine start in a child process; false (the child's output on standard error) when it failed.
bool RunChildStart(int samples, StartFigures& figures)
{
    const std::string folder = GetGfxTestTemporaryFolder();
    const std::string result = folder + "/start-result.txt", log = folder + "/start-child.log";
    std::remove(result.c_str());
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("VELMO_STARTUP_BENCH_", 0) != 0)
            variables.emplace_back(*entry);
    variables.push_back(kChildSamplesVariable);
    variables.back().append("=").append(std::to_string(samples));
    variables.push_back(kChildResultVariable);
    variables.back().append("=").append(result);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = ProgramPath();
    char* arguments[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "The start's child process failed (%s)\n", spawned != 0 ? "not started" : "exit status");
        PrintChildLog(log);
        return false;
    }
    std::ifstream in(result);
    uint64_t total = 0, gl = 0, egl = 0, calls = 0;
    if (!(in >> total >> gl >> egl >> calls))
    {
        std::fprintf(stderr, "The start's child process wrote no figures\n");
        PrintChildLog(log);
        return false;
    }
    figures = StartFigures{double(total) * 1e-9, double(gl) * 1e-9, double(egl) * 1e-9, double(calls)};
    return true;
}

template<class F>
double Median(const std::vector<StartFigures>& starts, F value)
{
    std::vector<double> values;
    for (const StartFigures& start : starts)
        values.push_back(value(start));
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration one start in a child; its time is the child's start, the counters the medians of the split.
void BM_EngineStartToFirstPresentedFrame(benchmark::State& state)
{
    const int samples = int(state.range(0));
    std::vector<StartFigures>& starts = s_Starts[samples];
    for (auto _ : state)
    {
        StartFigures figures;
        if (!RunChildStart(samples, figures))
        {
            state.SkipWithError("the engine's start failed in the child process");
            break;
        }
        state.SetIterationTime(figures.total);
        starts.push_back(figures);
    }
    state.counters["gl_ms"] = Median(starts, [](const StartFigures& s) { return s.gl; }) * 1e3;
    state.counters["egl_ms"] = Median(starts, [](const StartFigures& s) { return s.egl; }) * 1e3;
    state.counters["engine_ms"] = Median(starts, [](const StartFigures& s) { return s.Engine(); }) * 1e3;
    state.counters["gl_calls"] = Median(starts, [](const StartFigures& s) { return s.calls; });
}

bool SetUpParent()
{
    benchmark::RegisterBenchmark("BM_BareEGLClearedFrame", BM_BareEGLClearedFrame)
        ->ArgName("samples")
        ->Arg(0)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EngineStartToFirstPresentedFrame", BM_EngineStartToFirstPresentedFrame)
        ->ArgName("samples")
        ->Arg(0)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    return true;
}

void Report(const RatioReporter& reporter)
{
    for (const auto& [samples, starts] : s_Starts)
    {
        const std::string arg = "/samples:" + std::to_string(samples);
        const double anchor = reporter.Time("BM_BareEGLClearedFrame" + arg) * 1e-3; // ms to s
        if (starts.empty() || anchor <= 0.0)
            continue;
        const double total = Median(starts, [](const StartFigures& s) { return s.total; });
        const double engine = Median(starts, [](const StartFigures& s) { return s.Engine(); });
        std::printf("  %d samples: start %.1f ms (GL %.1f, EGL %.1f, engine %.1f; medians of %zu), anchor %.2f ms\n",
                    samples, total * 1e3, Median(starts, [](const StartFigures& s) { return s.gl; }) * 1e3,
                    Median(starts, [](const StartFigures& s) { return s.egl; }) * 1e3, engine * 1e3, starts.size(),
                    anchor * 1e3);
        std::printf("  %d samples: engine start to the first presented frame / bare EGL cleared frame: %.2f\n",
                    samples, total / anchor);
        std::printf("  %d samples: engine's share (start less GL and EGL) / bare EGL cleared frame (goal <= 5): %.2f\n",
                    samples, engine / anchor);
    }
}

int s_ChildSamples = -1;

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            PrepareGfxTestProcess();
            if (const char* samples = std::getenv(kChildSamplesVariable))
            {
                const char* result = std::getenv(kChildResultVariable);
                s_ChildSamples = std::max(0, std::atoi(samples));
                s_ChildResult = result != nullptr ? result : "";
                if (s_ChildResult.empty() || !SetUpChild(s_ChildSamples))
                    return false;
            }
            else if (!SetUpParent())
                return false;
            // Mesa loaded (and its shader cache warm) before either side.
            std::unique_ptr<apple::EAGLContext> warm(apple::EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3));
            return warm != nullptr;
        },
    .report =
        [](const RatioReporter& reporter) {
            if (s_ChildSamples < 0)
                Report(reporter);
        },
    .tearDown =
        [] {
            if (s_ChildSamples >= 0)
                TearDownChild();
        },
});
} // namespace
