// The player command: starts the program as the device would (launch, first
// activation, the start through the run loop, the frame tick), on a virtual
// 60 Hz display link headless, feeding the events of a script at their
// refreshes; after N frames the system terminates the application.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <syslog.h>
#include <thread>
#include <unistd.h>
#include <chrono>
#include <vector>
#include "Classes/Bindings/DisplayBindings.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Classes/EventScript.h"
#include "Classes/ShellEntryPoints.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/VelmoAppController+ViewHandling.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/Velmo/GlesHelper.h"
#include "Classes/PlayerLifeCycle.h"
#include "Classes/RegistrationLists.h"
#include "Classes/Velmo/MotionSensors.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Classes/Velmo/TouchInput.h"
#include "Classes/VelmoAppController.h"
#include "Classes/VelmoPlayerShell.h"
#include "Game/Demo/DemoScripts.h"
#include "Classes/Velmo/PlayerPrefs.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/Keyboard.h"
#include "Platform/Apple/RunLoop.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/Sensors.h"
#include "Platform/Apple/Touch.h"
#include "Platform/Apple/UserDirectories.h"
#include "Platform/Apple/View.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/WebStreamHooks.h"

namespace
{
// Plays an application bundle from the command line, with a loop in main standing in for the
// device's display link. Options are parsed and made absolute, handed to the platform layer, and
// kept by ProgramLifeCycle, which the application controller drives as its engine. Each refresh
// advances s_VirtualClock, delivers the script events that are due, turns the run loop once and
// then ticks the controller. Dump requests wait in ProgramLifeCycle until a present of the main
// display fulfils them, and a failed one changes the exit code. Order matters at both ends: paths
// and hooks are set before the launch, and strings in engine memory are freed before the runtime
// shuts down.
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
    std::string level; // empty: the bundle's level 0
    bool window = false;
    std::string audioOut;
};

// The static string keeps the returned pointer valid after the call, until a later call assigns it
// again. A relative XDG_DATA_HOME is passed over for HOME: with XDG_DATA_HOME=/data the result is
// /data/Velmo, with only HOME=/home/u it is /home/u/.local/share/Velmo. With neither set the
// string stays empty.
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
                 "  --level NAME      start at the first level of that name in the bundle's list (after its\n"
                 "                    global managers) instead of level 0\n"
                 "  --script FILE     events: lines 'at <refresh> <event>' (touch, accel, rotate, resign,\n"
                 "                    activate, background, foreground, memwarn, kbd-text, kbd-done,\n"
                 "                    kbd-cancel, screen-connect, screen-disconnect, dump, quit)\n"
                 "  --dump DIR        where 'dump <name>' writes <name>.png, made when missing (default: the\n"
                 "                    working folder)\n"
                 "  --window          show the frames in an X11 window, in real time\n"
                 "  --audio-out FILE  mix the sound into FILE (16-bit WAV) and say how many frames went there;\n"
                 "                    else no sound is written\n"
                 "  --help            this text\n"
                 "Exits with 0 after the frames or a quit, 1 after a failed start or when a frame could not be\n"
                 "dumped (at the run's end) or when the bundle has no level of the --level name, 2 for a bad option\n"
                 "or script line.\n",
                 DefaultHome());
}

bool ParseScreen(const char* text, Options& options)
{
    int width = 0, height = 0;
    float scale = 0;
    char end = 0;
    // The trailing %c catches leftovers: "320x480@2" converts three fields and passes,
    // "320x480@2x" converts four and fails. The scale test is written as a negated range so that a
    // NaN, which fails every comparison, is refused too. Options are written only after all
    // checks, so a refused text changes nothing.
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
    // strtol reports overflow only through errno and leaves it alone on success, so an old value
    // must be cleared first. The end pointer must reach the terminator: "12x" stops at the x and
    // is refused. The upper limit of 100000000 keeps the cast to int lossless.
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
    // Set before the loop so that --home can replace it.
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
                                option == "--script" || option == "--dump" || option == "--audio-out" ||
                                option == "--level";
        // Checked before argv[++i] below, which therefore never reads past the last argument.
        if (!takesValue || i + 1 >= argc)
        {
            std::fprintf(stderr, "velmo: %s '%s'\n", takesValue ? "no value for" : "unknown option", argv[i]);
            return PrintUsage(stderr), 2;
        }
        const char* value = argv[++i];
        bool good = value[0] != '\0';
        // The last else can only mean --dump, because takesValue has already turned away every
        // name not on its list. A new option with a value needs both an entry there and a branch
        // here; with the entry alone its value would land in the dump folder.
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
        else if (option == "--audio-out")
            options.audioOut = value;
        else if (option == "--level")
            options.level = value;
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

// The frames of a 16-bit WAV file (its data chunk over its block size); -1
// when the file is not one.
long long WavFrames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The RIFF header is 12 bytes: the tag, a size that is not needed here, and the form type.
    // Chunks follow, each with a four-byte tag and a four-byte size.
    char riff[12];
    if (!file.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return -1;
    int blockAlign = 0;
    char header[8];
    while (file.read(header, 8))
    {
        // The size is little-endian and is built byte by byte, so the host's byte order does not
        // matter; the casts through uint8_t stop a negative char from spreading its sign. Bytes 10
        // B1 02 00 give 176400, and with a block size of 4 that is 44100 frames.
        const uint32_t size = uint32_t(uint8_t(header[4])) | uint32_t(uint8_t(header[5])) << 8 |
                              uint32_t(uint8_t(header[6])) << 16 | uint32_t(uint8_t(header[7])) << 24;
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16)
        {
            char format[16];
            if (!file.read(format, 16))
                return -1;
            blockAlign = uint8_t(format[12]) | uint8_t(format[13]) << 8;
            // Skips what is left of the format chunk after the 16 bytes read, plus the pad byte
            // that follows a chunk of odd size. A size of 18 skips 2 bytes. Without the pad the
            // next header would be read one byte off.
            file.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        }
        else if (std::memcmp(header, "data", 4) == 0)
            return blockAlign > 0 ? (long long)(size / uint32_t(blockAlign)) : -1;
        else
            file.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
    }
    return -1;
}

// A folder against the working folder, without "." parts or trailing
// slashes; ".." stays (the folders may be links). The engine takes a data
// name that does not start with "/" as relative to the data folder, so the
// bundle and the home must be absolute before anything reads them.
std::string AbsoluteFolder(const std::string& folder)
{
    std::string path = folder;
    // An empty folder is not joined to the working folder: it stays empty, which SetPlatform takes
    // as no bundle given.
    if (!path.empty() && path[0] != '/')
    {
        char working[4096];
        if (getcwd(working, sizeof(working)) == nullptr)
        {
            std::fprintf(stderr, "velmo: no working folder (%s); '%s' stays relative\n", std::strerror(errno),
                         folder.c_str());
            return folder;
        }
        path = std::string(working) + "/" + path;
    }
    std::string normal;
    for (const EngineString& part : FindSeparatedPathComponents(path.data(), path.size(), '/'))
        if (part != ".")
            normal += "/" + part;
    // A path of slashes alone has no components, so the root is put back by hand. For example,
    // "./game/" under /work becomes "/work/./game/" and then "/work/game".
    return normal.empty() && !path.empty() ? "/" : normal;
}

// The home, the bundle and the device the platform answers with (the
// VELMO_*_PATH variables still win over the home's folders).
void SetPlatform(const Options& options)
{
    apple::SetHomeDirectory(options.home);
    // The last argument overwrites an existing variable. When the bundle came from that same
    // variable, this writes it back in its absolute form.
    if (!options.bundle.empty())
        setenv("VELMO_BUNDLE_PATH", options.bundle.c_str(), 1);
    apple::Device::Current().SetHardwareModel(options.model);
    apple::Device::Current().SetSystemVersion(options.systemVersion);
}

// The program's web streams advance once a frame.
class ProgramWebStreams final : public WebStreamHooks
{
public:
    void UpdateWebStreams() override { WebStream::UpdateAll(); }
};

// The program's platform: the main display's surfaces, the frame counts and
// the dumps.
class ProgramLifeCycle final : public PlayerLifeCycle
{
public:
    explicit ProgramLifeCycle(const Options& options) : m_Options(options) {}

    bool InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder) override
    {
        // The hooks go in before the base class starts the engine. The web-stream hook is given
        // the address of a member, so this object has to outlive the engine's use of it; main
        // holds it until it returns.
        InstallCameraModuleHooks();
        SetWebStreamHooks(&m_WebStreams);
        return PlayerLifeCycle::InitEngineNoGraphics(dataFolder, bundleFolder);
    }

    // The game view built the main surface; the window shows its layer.
    void PrepareMainSurface() override
    {
        EngineLifeCycle::PrepareMainSurface();
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        // Failing to open the window is only reported and the run goes on. WindowClosed asks
        // HasWindow first, so a run without a window is not taken for one whose window was closed.
        if (m_Options.window && main->surface.layer != nullptr && !main->surface.layer->OpenWindow("Velmo"))
            std::fprintf(stderr, "velmo: no window (%s)\n", main->surface.layer->GetLastError().c_str());
    }

    // The main data's managers and level 0 first: the build settings that name the levels come with them. The
    // named level then replaces level 0 before its first frame, so level 0's scripts never start.
    void EnterFirstLevel() override
    {
        EngineLifeCycle::EnterFirstLevel();
        if (m_Options.level.empty())
            return;
        // Without build settings the index stays -1 and the list of names stays empty, so the
        // message below says "none".
        BuildSettings* settings = GetBuildSettingsPtr();
        const int index = settings != nullptr ? settings->GetLevelIndexByName(m_Options.level.c_str()) : -1;
        if (index < 0)
        {
            std::string names;
            for (int i = 0; settings != nullptr && i < settings->GetLevelCount(); ++i)
                names += (i > 0 ? ", " : "") + std::string(settings->GetLevelName(i).c_str());
            // Standard output may be buffered while standard error is not; flushing first keeps
            // the lines printed so far ahead of the error.
            std::fflush(stdout);
            std::fprintf(stderr, "velmo: the bundle has no level named '%s' (its levels: %s)\n",
                         m_Options.level.c_str(), names.empty() ? "none" : names.c_str());
            Exit(1);
            return;
        }
        // Held as its own object, so the name does not depend on the settings while the level
        // loads and the messages are printed.
        const EngineString name = settings->GetLevelName(index);
        PrintConsole("Starting at level %d (%s)\n", index, name.c_str());
        PreloadLevelOperation* operation = LoadLevelAsync(name, index, false, true);
        if (operation == nullptr)
        {
            std::fflush(stdout);
            std::fprintf(stderr, "velmo: level %d (%s) could not be loaded\n", index, name.c_str());
            Exit(1);
            return;
        }
        // The load was started asynchronously, so it is waited for here, before the first frame.
        // The operation is released only once the wait is over, and the time manager is reset
        // last, so that it starts afresh from the loaded level.
        GetPreloadManager().WaitForAllOperations();
        operation->Release();
        GetTimeManager().ResetTime();
    }

    void PlayerLoop() override
    {
        // Makes the main surface current before the frame draws, whatever was active before.
        // Without a context there is nothing to activate and the frame still runs.
        if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay(); main->surface.context != nullptr)
            ActivateRenderingSurface(&main->surface);
        EngineLifeCycle::PlayerLoop();
        // This is the count that main compares with --frames. A refresh on which the controller
        // does not run PlayerLoop adds nothing, so the number of refreshes can be larger than the
        // number of frames.
        ++m_Frames;
    }

    void PresentMainDisplay() override
    {
        ++m_Presented;
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        // The layer is null here either because no dump was asked for or because the surface has
        // none. Both present as usual; in the second case the request stays for a later present.
        apple::GLLayer* layer = m_PendingDump.empty() ? nullptr : main->surface.layer;
        if (layer == nullptr)
        {
            EngineLifeCycle::PresentMainDisplay();
            return;
        }
        const std::string folder = m_Options.dump.empty() ? std::string(".") : m_Options.dump;
        const std::string path = folder + "/" + m_PendingDump + ".png";
        std::string error;
        // create_directories answers false both on failure and when the folder already exists, so
        // the error code is what tells them apart. A folder that cannot be made still lets the
        // frame be presented, only without a picture request.
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made)
            error = "cannot make the folder " + folder + ": " + made.message();
        else
            layer->RequestPNG(path);
        // The request must reach the layer before this call, since presenting is what fulfils it.
        // With --dump out and an event naming "shot", the picture goes to out/shot.png.
        EngineLifeCycle::PresentMainDisplay();
        // A frame not presented leaves the request to the next present.
        if (error.empty() && layer->IsPNGPending())
            return;
        if (error.empty())
            error = layer->GetPNGError();
        if (error.empty())
        {
            PrintConsole("Dumped frame %d to %s\n", m_Frames, path.c_str());
            ++m_Dumps;
        }
        else
        {
            std::fflush(stdout);
            std::fprintf(stderr, "velmo: frame %d not dumped to %s (%s)\n", m_Frames, path.c_str(), error.c_str());
            ++m_FailedDumps;
        }
        // Reached after success and after failure alike, so a failed dump is counted once and not
        // tried again at the next present.
        m_PendingDump.clear();
    }

    bool WindowClosed()
    {
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        // HasWindow comes before WindowClosed, so headless runs answer false and end by their
        // frame count or a quit.
        return main->surface.layer != nullptr && main->surface.layer->HasWindow() && main->surface.layer->WindowClosed();
    }

    void Exit(int code) override
    {
        // The summary and the graphics teardown come first because the base Exit ends the process
        // and main's own ending is not reached. A code of 0 is replaced by GetExitCode, so a run
        // whose scripts quit after one failed dump exits with 1; any other code is passed on
        // unchanged.
        PrintSummary(code == 0 ? "the scripts quit" : "a failed start");
        StopGraphics();
        EngineLifeCycle::Exit(code == 0 ? GetExitCode() : code);
    }

    // Only stores the name; the next PresentMainDisplay that has a layer takes the picture. There
    // is room for one request, so a second dump before that present replaces the first.
    void RequestDump(const std::string& name) { m_PendingDump = name; }
    // A long name's buffer is engine memory: it must go while the memory manager still routes.
    void ForgetPendingDump() { std::string().swap(m_PendingDump); }
    int GetFrames() const { return m_Frames; }
    int GetPresented() const { return m_Presented; }
    int GetDumps() const { return m_Dumps; }
    // 1 once a frame could not be dumped, else 0.
    int GetExitCode() const { return m_FailedDumps > 0 ? 1 : 0; }

    void PrintSummary(const char* why)
    {
        PrintConsole("Summary: %d frames run, %d presented, %d dumps, level %d (%s); ended by %s\n", m_Frames,
                     m_Presented, m_Dumps, GetLoadedLevel(), GetLoadedLevelName().c_str(), why);
    }

private:
    // A reference, not a copy: the Options object must outlive this one, which main ensures by
    // declaring it first.
    const Options& m_Options;
    ProgramWebStreams m_WebStreams;
    std::string m_PendingDump;
    int m_Frames = 0;
    int m_Presented = 0;
    int m_Dumps = 0;
    int m_FailedDumps = 0;
};

// Seconds since the start of the run, advanced only by main's loop. The engine's time, the run
// loop and the stamps on touches and accelerometer samples all read it, so they agree; after 90
// refreshes it stands at about 1.5.
double s_VirtualClock = 0.0;
double VirtualClock()
{
    return s_VirtualClock;
}

// The fingers of the script's touches, on the game view (points).
struct ScriptTouches
{
    // Keyed by the script's finger id. A map does not move its elements when others come or go, so
    // a finger keeps the same apple::Touch address from its first event to its last.
    std::map<int, apple::Touch> fingers;

    void Deliver(const ShellEvent& event)
    {
        apple::Touch& touch = fingers[event.id];
        // The old position has to be saved before it is overwritten, while a new touch takes its
        // own position as the previous one. A touch that begins at (10, 20) has both there; moved
        // to (30, 20), it has (10, 20) as previous.
        if (event.phase != apple::kTouchPhaseBegan)
            touch.previousLocation = touch.location;
        touch.phase = static_cast<apple::TouchPhase>(event.phase);
        touch.location = apple::Point{event.x, event.y};
        if (event.phase == apple::kTouchPhaseBegan)
            touch.previousLocation = touch.location;
        touch.tapCount = event.taps;
        touch.timestamp = s_VirtualClock;
        touch.view = GetVelmoView();
        // The platform's form is kept: one list of what changed and one of all fingers, including
        // a finger that is just ending.
        std::vector<apple::Touch*> all;
        for (auto& [id, finger] : fingers)
            all.push_back(&finger);
        apple::Touch* changed[] = {&touch};
        ProcessTouches(changed, all);
        // Erased only after ProcessTouches, because both lists point into the map. A later event
        // with the same id then starts a fresh touch.
        if (event.phase == apple::kTouchPhaseEnded || event.phase == apple::kTouchPhaseCancelled)
            fingers.erase(event.id);
    }
};
ScriptTouches s_Touches;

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
        case ShellEventKind::kTouch: s_Touches.Deliver(event); break;
        case ShellEventKind::kAccel:
            // A false answer means the sample was not taken. Otherwise the newest queued entry is
            // printed, which shows the values as the game receives them along with the content
            // orientation.
            if (!apple::SensorScript::PostAccelerometerSample(event.x, event.y, event.z, s_VirtualClock))
                PrintConsole("   (the accelerometer is off)\n");
            else if (const std::vector<AccelerationEvent> queued = GetAccelerationEvents(); !queued.empty())
                PrintConsole("   queued (%g, %g, %g) in orientation %d\n", queued.back().x, queued.back().y,
                             queued.back().z, GetContentOrientation());
            break;
        case ShellEventKind::kRotate:
            // The event's id field carries the orientation here, not a finger. The tests run left
            // to right, so a missing view hierarchy or root controller counts as a refused
            // rotation instead of being dereferenced.
            if (VelmoViewHierarchy* views = GetViewHierarchy(); views == nullptr || views->GetRootController() == nullptr ||
                !views->GetRootController()->DeviceDidRotate(apple::InterfaceOrientation(event.id)))
                PrintConsole("   (the game did not rotate to %d)\n", event.id);
            else if (const DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
                PrintConsole("   rotated to %d: surface %ux%u\n", event.id, main->surface.systemW, main->surface.systemH);
            break;
        // The platform's screens; their displays follow once the display
        // manager runs the surfaces.
        case ShellEventKind::kScreenConnect: apple::Screen::Connect(float(event.id), float(event.taps)); break;
        case ShellEventKind::kScreenDisconnect:
            // Takes away the external screen connected last; with none connected the event does
            // nothing.
            if (apple::Screen* external = apple::Screen::LastExternalScreen())
                apple::Screen::Disconnect(external);
            break;
        case ShellEventKind::kKeyboardText:
            if (!apple::Keyboard::TypeText(event.text))
                PrintConsole("   (no keyboard is shown)\n");
            break;
        case ShellEventKind::kKeyboardDone:
        case ShellEventKind::kKeyboardCancel:
            // Existing can answer null, so it is tested before IsActive. Done and cancel share
            // this path and differ only in the call made on an active keyboard.
            if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing(); keyboard != nullptr && keyboard->IsActive())
                event.kind == ShellEventKind::kKeyboardDone ? keyboard->TextInputDone() : keyboard->TextInputCancel();
            else
                PrintConsole("   (no keyboard is shown)\n");
            break;
        case ShellEventKind::kQuit: break; // the caller terminates
    }
}

// An empty path is no error and gives no events. ok turns false for a file that cannot be opened
// and for a script with a parse error, where errorLine is not 0; the caller must test it before
// using the events.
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
    // A member of a local is not moved by a plain return, so the move is spelled out to avoid
    // copying the vector.
    return std::move(result.events);
}
} // namespace

#if defined(VELMO_SANITIZE)
// The system's GL driver (Mesa and its LLVM) keeps memory to the process's end: not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer's runtime calls this function by its fixed name. Each "leak:" line drops the
    // reports whose stack matches that text in a function, source file or module name.
    return "leak:libLLVM\nleak:libgallium\nleak:_dri.so\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libglapi\n";
}
#endif

int main(int argc, char** argv)
{
    Options options;
    if (const int parsed = ParseOptions(argc, argv, options); parsed != 0)
        return parsed == 1 ? 0 : 2;
    options.home = AbsoluteFolder(options.home);
    if (options.bundle.empty())
        if (const char* variable = std::getenv("VELMO_BUNDLE_PATH"))
            options.bundle = variable;
    options.bundle = AbsoluteFolder(options.bundle);
    // Headless the mixer follows the frames; with a window, real time.
    SetAudioOutputOptions(!options.window, options.audioOut);
    bool scriptOk = true;
    // Read before any part of the engine starts, so a bad script can leave with 2 and nothing to
    // shut down.
    const std::vector<ShellEvent> events = ReadScript(options.script, scriptOk);
    if (!scriptOk)
        return 2;
    SetPlatform(options);

    ProgramLifeCycle program(options);
    // Must precede the controller's launch, which would otherwise drive the default life cycle,
    // without the frame counts and dumps that the loop below relies on.
    SetEngineLifeCycle(&program);
    InitShellEnvironment(options.systemVersion.c_str(), options.home);
    InstallUncaughtExceptionLogger();
    InstallDisplayManagerForScripts();
    InitializeMainThreadRuntime(); // EngineRuntimeInit
    std::string bundle = GetApplicationBundlePath().c_str();
    if (!RegisterScriptModules((bundle + "/Data/Managed").c_str()))
    {
        PrintConsole("   %s\n", "mono intialization failed");
        return 1;
    }
    const void* modules = &program;
    syslog(LOG_NOTICE, "-> registered mono modules %p\n", modules);
    std::printf("-> registered mono modules %p\n", modules);

    // With a window the frames run in real time on the X11 display's contexts;
    // without one the link is virtual.
    if (options.window && !apple::EAGLUseX11Display())
        std::fprintf(stderr, "velmo: no X11 display (%s); the frames run headless, in real time\n",
                     apple::GetEAGLError());
    // The link's clock: a refresh advances it 1/60 s.
    SetTimeSinceStartupOverride(&VirtualClock);
    const auto realStart = std::chrono::steady_clock::now();
    apple::RunLoop::Main().SetClock(&VirtualClock);
    // The activation below schedules the engine's start through this performer. Without it the
    // action would wait in the controller's own queue, which main does not run. The lambda
    // captures nothing, as it must to convert to a plain function pointer.
    SetShellPerformer([](ShellPerform action) { apple::RunLoop::Main().Perform(std::move(action)); });
    apple::Screen::ConfigureMainScreen(float(options.screenWidth), float(options.screenHeight), options.scale);
    // The scripts' display list, and their callback in the next frame.
    SetDisplayListReceiver([](const std::vector<void*>& screens) {
        // The list is rebuilt before the callback is marked pending, so scripts that answer the
        // callback find the new displays.
        RecreateDisplayListInScripts(screens);
        SetPendingScriptCallback(kPendingDisplaysUpdated);
    });
    // Headless the loads follow the frames too: a run plays the same frames on any machine.
    GetPreloadManager().SetFrameLocked(!options.window);
    VelmoAppController& controller = VelmoAppController::Instance();
    controller.DidFinishLaunching(bundle);
    // Comes after the launch, which creates the view that touches are measured against.
    SetTouchMainView(GetVelmoView());
    controller.DidBecomeActive();

    // Index of the first event not yet delivered, so each is delivered once. With events at
    // refreshes 0, 3, 3 and 7, deliverUpTo(3) hands over what is left up to both 3s and stops at
    // the 7. A quit sets the flag but does not end the loop: later events due by the same refresh
    // still go out.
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
    // Runs the start that the activation scheduled, now that the events of refresh 0 have been
    // delivered.
    apple::RunLoop::Main().RunOnce();
    for (int refresh = 1; !quit && program.GetFrames() < options.frames; ++refresh)
    {
        // Advanced before the events, so that those of refresh 1 carry the time 1/60 s and not 0.
        s_VirtualClock += 1.0 / 60.0;
        // Sleeps to a point counted from the fixed start, not for a fixed length, so a slow frame
        // does not delay all the later ones. Refresh 90 is due about 1.5 s after realStart.
        if (options.window)
            std::this_thread::sleep_until(realStart + std::chrono::microseconds(int64_t(s_VirtualClock * 1e6)));
        deliverUpTo(refresh);
        // Actions queued by this refresh's events run here, ahead of its frame. A quit or a closed
        // window then leaves the loop before the tick, so that refresh draws nothing.
        apple::RunLoop::Main().RunOnce();
        if (!quit && program.WindowClosed())
        {
            PrintConsole("The window was closed\n");
            quit = true;
        }
        if (quit)
            break;
        // The link test must come first: the interval starts at 0, and a remainder by 0 is
        // undefined. An interval of 2 ticks at refreshes 2, 4 and 6, which is 30 times a second.
        if (controller.HasDisplayLink() && refresh % controller.GetFrameInterval() == 0)
        {
            controller.RepaintDisplayLink();
        }
    }

    // Printed before WillTerminate, while the engine can still name the loaded level.
    program.PrintSummary(quit ? "a script's quit" : "the frame count");
    controller.WillTerminate();
    program.StopGraphics();
    // The hooks are taken out before the runtime goes down, so nothing later calls through them.
    SetShellPerformer(nullptr);
    apple::RunLoop::Main().SetClock(nullptr);
    SetTouchMainView(nullptr);
    SetTimeSinceStartupOverride(nullptr);
    // Swapping with an empty string gives the buffer back at once; clear() would keep it allocated
    // until the end of main, after the runtime has shut down.
    std::string().swap(bundle); // engine memory: freed while the memory manager still routes
    program.ForgetPendingDump();
    ShutdownMainThreadRuntime();
    // The kit closed the file with the audio system.
    if (!options.audioOut.empty())
    {
        // A missing or malformed file gives -1 and only a message; the exit code below depends on
        // the dumps alone.
        const long long frames = WavFrames(options.audioOut);
        if (frames < 0)
            std::fprintf(stderr, "velmo: no sound was written to '%s'\n", options.audioOut.c_str());
        else
            std::printf("Audio: %lld frames written to %s\n", frames, options.audioOut.c_str());
    }
    return program.GetExitCode();
}
