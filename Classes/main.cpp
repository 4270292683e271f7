// The player command: starts the program as the device would (launch, first
// activation, the start through the run loop, the frame tick), on a virtual
// 60 Hz display link headless, feeding the events of a script at their
// refreshes; after N frames the system terminates the application.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <syslog.h>
#include <vector>
#include "Classes/EventScript.h"
#include "Classes/RegistrationLists.h"
#include "Classes/VelmoAppController.h"
#include "Classes/VelmoPlayerShell.h"
#include "Game/Demo/DemoScripts.h"
#include "Platform/Apple/GLFunctions.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scene/PlayerModules.h"

namespace
{
struct Options
{
    std::string bundle;
    std::string home;
    int screenWidth = 320, screenHeight = 480; // points
    float scale = 2.0f;
    std::string model = "iPhone7,2";
    std::string systemVersion = "8.0";
    int frames = 600;
    std::string script;
    std::string dump;
    bool window = false;
};

const char* DefaultHome()
{
    static std::string home;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        home = std::string(data) + "/Velmo";
    else if (const char* user = std::getenv("HOME"))
        home = std::string(user) + "/.local/share/Velmo";
    return home.c_str();
}

void PrintUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: velmo [options]\n"
                 "  --bundle DIR      the application bundle (default: the program's folder)\n"
                 "  --home DIR        the application's home: Documents, Library, Library/Caches,\n"
                 "                    Library/Preferences (default: %s; VELMO_*_PATH win)\n"
                 "  --screen WxH@S    the main screen in points and its scale (default: 320x480@2)\n"
                 "  --model NAME      the device model (default: iPhone7,2)\n"
                 "  --sysver VERSION  the system version (default: 8.0)\n"
                 "  --frames N        frames before the system terminates the application (default: 600)\n"
                 "  --script FILE     events: lines 'at <refresh> <event>' (touch, accel, rotate, resign,\n"
                 "                    activate, background, foreground, memwarn, kbd-text, kbd-done,\n"
                 "                    kbd-cancel, screen-connect, screen-disconnect, dump, quit)\n"
                 "  --dump DIR        where 'dump <name>' writes <name>.png (default: the working folder)\n"
                 "  --window          show the frames in an X11 window, in real time\n"
                 "  --help            this text\n",
                 DefaultHome());
}

bool ParseScreen(const char* text, Options& options)
{
    int width = 0, height = 0;
    float scale = 0;
    char end = 0;
    if (std::sscanf(text, "%dx%d@%f%c", &width, &height, &scale, &end) != 3 || width <= 0 || height <= 0 ||
        width > 8192 || height > 8192 || !(scale >= 1.0f && scale <= 4.0f))
        return false;
    options.screenWidth = width;
    options.screenHeight = height;
    options.scale = scale;
    return true;
}

bool ParseCount(const char* text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || parsed < 0 || parsed > 100000000L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// 0: parsed; 1: --help; 2: a bad option (the usage printed).
int ParseOptions(int argc, char** argv, Options& options)
{
    options.home = DefaultHome();
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help")
            return PrintUsage(stdout), 1;
        if (option == "--window")
        {
            options.window = true;
            continue;
        }
        const bool takesValue = option == "--bundle" || option == "--home" || option == "--screen" ||
                                option == "--model" || option == "--sysver" || option == "--frames" ||
                                option == "--script" || option == "--dump";
        if (!takesValue || i + 1 >= argc)
        {
            std::fprintf(stderr, "velmo: %s '%s'\n", takesValue ? "no value for" : "unknown option", argv[i]);
            return PrintUsage(stderr), 2;
        }
        const char* value = argv[++i];
        bool good = value[0] != '\0';
        if (option == "--bundle")
            options.bundle = value;
        else if (option == "--home")
            options.home = value;
        else if (option == "--screen")
            good = ParseScreen(value, options);
        else if (option == "--model")
            options.model = value;
        else if (option == "--sysver")
            options.systemVersion = value;
        else if (option == "--frames")
            good = ParseCount(value, options.frames);
        else if (option == "--script")
            options.script = value;
        else
            options.dump = value;
        if (!good)
        {
            std::fprintf(stderr, "velmo: bad value '%s' for %s\n", value, option.c_str());
            return PrintUsage(stderr), 2;
        }
    }
    return 0;
}

// The home's folders reach the platform through its variables; variables
// already set win.
void SetHomeFolders(const Options& options)
{
    setenv("VELMO_DOCUMENTS_PATH", (options.home + "/Documents").c_str(), 0);
    setenv("VELMO_LIBRARY_PATH", (options.home + "/Library").c_str(), 0);
    setenv("VELMO_CACHES_PATH", (options.home + "/Library/Caches").c_str(), 0);
    setenv("VELMO_PREFERENCES_PATH", (options.home + "/Library/Preferences").c_str(), 0);
    if (!options.bundle.empty())
        setenv("VELMO_BUNDLE_PATH", options.bundle.c_str(), 1);
}

// The kept internal-call list: the player's script bindings beside the bridge's.
class ProgramScriptingServices final : public PlayerMonoManagerServices
{
public:
    void RegisterKeptInternalCalls() override { ::RegisterKeptInternalCalls(); }
};

// Until cameras render: the frame is cleared to the colour the demo's
// scripts set.
class DemoPlayerModules final : public PlayerModules
{
public:
    void RenderCameras() override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().Clear(kClearAll, Game::GetDemoClearColor(), 1.0f, 0);
    }
};

void PrintGLError(const std::string& message)
{
    ErrorString(message.c_str());
}

// The program's platform: the headless display (a virtual 60 Hz link), the
// frame counts and the dumps.
class ProgramLifeCycle final : public EngineLifeCycle
{
public:
    explicit ProgramLifeCycle(const Options& options) : m_Options(options) {}

    bool StartScriptingRuntime(const std::string& managedFolder) override
    {
        SetMonoManagerServices(&m_Services);
        return EngineLifeCycle::StartScriptingRuntime(managedFolder);
    }

    bool InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder) override
    {
        SetPlayerShell(&GetVelmoPlayerShell());
        SetPreferenceStore(&m_Preferences);
        SetPlayerModules(&m_Modules);
        InstallPreloadHooks();
        SetMonoManagerServices(&m_Services); // the preload hooks' services, with the kept list
        return EngineLifeCycle::InitEngineNoGraphics(dataFolder, bundleFolder);
    }

    bool InitializeGfxDevice() override
    {
        PrepareGfxTestProcess();
        GfxTestOptions options;
        options.level = IsSystemAtLeast(kSystemAtLeast7_0) ? 3 : 2;
        options.width = static_cast<int>(m_Options.screenWidth * m_Options.scale + 0.5f);
        options.height = static_cast<int>(m_Options.screenHeight * m_Options.scale + 0.5f);
        if (!StartGfxTestDisplay(options, &PrintGLError))
            return false;
        RegisterGfxDeviceGLESFactories();
        if (!EngineLifeCycle::InitializeGfxDevice())
            return false;
        SetGfxFrameReporter([](const GfxDeviceStats&) { ReportFramePresented(); });
        return true;
    }

    void PlayerLoop() override
    {
        EngineLifeCycle::PlayerLoop();
        ++m_Frames;
    }

    void PresentMainDisplay() override
    {
        ++m_Presented;
        if (m_PendingDump.empty())
            return;
        WriteDump(m_PendingDump);
        m_PendingDump.clear();
    }

    void Exit(int code) override
    {
        PrintSummary(code == 0 ? "the scripts quit" : "a failed start");
        StopGraphics();
        EngineLifeCycle::Exit(code);
    }

    void RequestDump(const std::string& name) { m_PendingDump = name; }
    int GetFrames() const { return m_Frames; }
    int GetPresented() const { return m_Presented; }
    int GetDumps() const { return m_Dumps; }

    void PrintSummary(const char* why)
    {
        PrintConsole("Summary: %d frames run, %d presented, %d dumps, level %d (%s); ended by %s\n", m_Frames,
                     m_Presented, m_Dumps, GetLoadedLevel(), GetLoadedLevelName().c_str(), why);
    }

    void StopGraphics()
    {
        SetGfxFrameReporter(nullptr);
        if (IsGfxDevicePresent())
        {
            GfxDevice* device = &GetGfxDevice();
            SetGfxDevice(nullptr);
            VELMO_DELETE(device, kMemGfxDevice);
        }
        StopGfxTestDisplay();
    }

private:
    // The presented frame's pixels (the display's framebuffer) as a PNG.
    void WriteDump(const std::string& name)
    {
        HeadlessDisplay* display = GetGfxTestDisplay();
        if (display == nullptr)
            return;
        const apple::GLFunctions& gl = apple::GetGLFunctions();
        const int width = display->GetWidth(), height = display->GetHeight();
        std::vector<uint8_t> pixels(size_t(width) * height * 4), flipped(pixels.size());
        GLint previous = 0;
        gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, display->GetFramebuffer());
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, previous);
        const size_t row = size_t(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(&flipped[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);
        const std::string folder = m_Options.dump.empty() ? "." : m_Options.dump;
        const std::string path = folder + "/" + name + ".png";
        std::string error;
        if (!apple::WritePNG(path, flipped.data(), width, height, error))
        {
            ErrorString(("Could not write " + path + ": " + error).c_str());
            return;
        }
        ++m_Dumps;
        PrintConsole("Dumped frame %d to %s\n", m_Frames, path.c_str());
    }

    const Options& m_Options;
    ProgramScriptingServices m_Services;
    MemoryPreferenceStore m_Preferences;
    DemoPlayerModules m_Modules;
    std::string m_PendingDump;
    int m_Frames = 0;
    int m_Presented = 0;
    int m_Dumps = 0;
};

double s_VirtualClock = 0.0;
double VirtualClock()
{
    return s_VirtualClock;
}

// One script event, as the platform would deliver it.
void DeliverEvent(const ShellEvent& event, ProgramLifeCycle& program)
{
    VelmoAppController& controller = VelmoAppController::Instance();
    PrintConsole("Event at refresh %d: %s\n", event.refresh, ShellEventName(event.kind));
    switch (event.kind)
    {
        case ShellEventKind::kResign: controller.WillResignActive(); break;
        case ShellEventKind::kActivate: controller.DidBecomeActive(); break;
        case ShellEventKind::kBackground: controller.DidEnterBackground(); break;
        case ShellEventKind::kForeground: controller.WillEnterForeground(); break;
        case ShellEventKind::kMemoryWarning: controller.DidReceiveMemoryWarning(); break;
        case ShellEventKind::kDump: program.RequestDump(event.text); break;
        case ShellEventKind::kQuit: break; // the caller terminates
        default:
            // Touches, sensors, rotations, the keyboard and screens come with
            // their pieces of the shell.
            PrintConsole("   (not delivered: no %s support in this build)\n", ShellEventName(event.kind));
            break;
    }
}

std::vector<ShellEvent> ReadScript(const std::string& path, bool& ok)
{
    ok = true;
    if (path.empty())
        return {};
    std::ifstream file(path);
    if (!file)
    {
        std::fprintf(stderr, "velmo: cannot read the script %s\n", path.c_str());
        ok = false;
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    EventScriptResult result = ParseEventScript(text.str());
    if (result.errorLine != 0)
    {
        std::fprintf(stderr, "velmo: %s:%d: %s\n", path.c_str(), result.errorLine, result.error.c_str());
        ok = false;
    }
    return std::move(result.events);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int parsed = ParseOptions(argc, argv, options); parsed != 0)
        return parsed == 1 ? 0 : 2;
    bool scriptOk = true;
    const std::vector<ShellEvent> events = ReadScript(options.script, scriptOk);
    if (!scriptOk)
        return 2;
    SetHomeFolders(options);

    ProgramLifeCycle program(options);
    SetEngineLifeCycle(&program);
    InitShellEnvironment(options.systemVersion.c_str(), options.home);
    InitializeMainThreadRuntime(); // EngineRuntimeInit
    const std::string bundle = GetApplicationBundlePath().c_str();
    if (!RegisterScriptModules((bundle + "/Data/Managed").c_str()))
    {
        PrintConsole("   %s\n", "mono intialization failed");
        return 1;
    }
    const void* modules = &program;
    syslog(LOG_NOTICE, "-> registered mono modules %p\n", modules);
    std::printf("-> registered mono modules %p\n", modules);

    // The virtual link's clock: a refresh advances it 1/60 s.
    SetTimeSinceStartupOverride(&VirtualClock);
    VelmoAppController& controller = VelmoAppController::Instance();
    controller.DidFinishLaunching(bundle);
    controller.DidBecomeActive();

    size_t next = 0;
    bool quit = false;
    auto deliverUpTo = [&](int refresh) {
        for (; next < events.size() && events[next].refresh <= refresh; ++next)
        {
            if (events[next].kind == ShellEventKind::kQuit)
                quit = true;
            DeliverEvent(events[next], program);
        }
    };
    deliverUpTo(0); // after the first activation, before the start
    RunPendingPerforms();
    for (int refresh = 1; !quit && program.GetFrames() < options.frames; ++refresh)
    {
        s_VirtualClock += 1.0 / 60.0;
        deliverUpTo(refresh);
        RunPendingPerforms();
        if (quit)
            break;
        if (controller.HasDisplayLink() && refresh % controller.GetFrameInterval() == 0)
        {
            controller.RepaintDisplayLink();
        }
    }

    program.PrintSummary(quit ? "a script's quit" : "the frame count");
    controller.WillTerminate();
    program.StopGraphics();
    SetTimeSinceStartupOverride(nullptr);
    ShutdownMainThreadRuntime();
    return 0;
}
