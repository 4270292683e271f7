/*
 * Sets up the surroundings a GLES test runs in: a temporary folder and driver variables, a
 * headless display, and the hooks through which the device is created and its frames are recorded.
 * PrepareGfxTestProcess comes first, since the driver variables must be set before a display is
 * created. StartGfxTestDisplay then loads the functions and capabilities and installs the chooser,
 * which later builds the device and registers the display's buffers with it. The display, its
 * options and the registered surfaces are shared through globals until StopGfxTestDisplay.
 */
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES2.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES30.h"
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"

namespace
{
// Empty until the folder exists, which also marks the process as not yet prepared.
std::string gTemporaryFolder;
std::unique_ptr<HeadlessDisplay> gDisplay;
GfxTestOptions gOptions;
GLDebugErrorHandler gOnGLError = nullptr;
// The display records of the device the chooser made last.
DisplaySurfaces gChosenDisplay;
std::vector<GfxTestFrameRecord> gFrameRecords;

// The platform layer's side of PresentBackBuffer: the headless display has nothing to swap, it keeps the figures.
void RecordPresentedFrame(const GfxDeviceStats& stats)
{
    GfxTestFrameRecord record;
    record.drawCalls = stats.counters[GfxDeviceStats::kDrawCalls];
    record.primitives = stats.counters[GfxDeviceStats::kPrimitives];
    record.vertices = stats.counters[GfxDeviceStats::kVertices];
    record.batches = stats.counters[GfxDeviceStats::kBatches];
    record.batchedDrawCalls = stats.counters[GfxDeviceStats::kBatchedDrawCalls];
    gFrameRecords.push_back(record);
}

// The platform's chooser in tests: the device of the display's level.
GfxDevice* ChooseTestDevice()
{
    // Without a display there is no level to choose by, and the result is null.
    GfxDevice* device = gDisplay ? CreateGfxDeviceForAPILevel(gDisplay->GetLevel()) : nullptr;
    // Registered for the device's life; a later device's registration replaces the records.
    if (device != nullptr)
    {
        // Registration makes texture identifiers through the one device, which InitializeGfxDevice stores
        // only after the chooser returns.
        SetGfxDevice(device);
        DeleteGfxTestDisplaySurfaces(gChosenDisplay);
        gChosenDisplay = RegisterGfxTestDisplay(*device);
    }
    return device;
}

void RemoveTemporaryFolder()
{
    // The overload with an error code does not throw for a file system error, which would end the
    // process badly inside an exit handler.
    std::error_code ignored;
    std::filesystem::remove_all(gTemporaryFolder, ignored);
}
} // namespace

// Takes out the options it knows and closes the gaps in argv: "prog --level 3 foo" goes from argc
// 4 to 2 with foo at index 1. An option without a value at the end is kept like an unknown
// argument. On false argc is unchanged, though argv may already be partly shifted.
bool ParseGfxTestOptions(int& argc, char** argv, GfxTestOptions& options)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--level") == 0 && hasValue)
        {
            const char* value = argv[++i];
            if (strcmp(value, "2") != 0 && strcmp(value, "3") != 0)
            {
                fprintf(stderr, "--level takes 2 or 3, not %s\n", value);
                return false;
            }
            options.level = value[0] - '0';
        }
        else if (strcmp(argv[i], "--caps") == 0 && hasValue)
            options.overrides = argv[++i];
        else if (strcmp(argv[i], "--samples") == 0 && hasValue)
        {
            char* end = nullptr;
            const long samples = strtol(argv[++i], &end, 10);
            // The end pointer catches trailing text: "4x" stops at the x and is refused.
            if (*end != '\0' || samples < 0 || samples > 16)
            {
                fprintf(stderr, "--samples takes 0 to 16, not %s\n", argv[i]);
                return false;
            }
            options.samples = int(samples);
        }
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Keeps the C rule that argv ends with null. The slot exists because kept never exceeds the
    // old argc.
    argv[argc] = nullptr;
    return true;
}

void PrepareGfxTestProcess()
{
    if (!gTemporaryFolder.empty())
        return;
    // mkdtemp writes over the six X in place, so the string must be writable and holds the real
    // path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-gfx-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        fprintf(stderr, "no temporary folder at %s\n", pattern.c_str());
        return;
    }
    gTemporaryFolder = pattern;
    // Registered after gTemporaryFolder was constructed, so at exit the handler runs before that
    // string is destroyed.
    atexit(&RemoveTemporaryFolder);
    const std::string shaderCache = gTemporaryFolder + "/mesa-shader-cache";
    const std::string caches = gTemporaryFolder + "/caches";
    std::filesystem::create_directories(caches);
    // The same rasterizer everywhere (CI has no GPU), and no cache shared
    // with other runs; the shader disk cache stays on because program
    // binaries need it.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The last argument, 1, overrides a value inherited from the shell.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
    setenv("MESA_SHADER_CACHE_DIR", shaderCache.c_str(), 1);
    setenv("MESA_GLSL_CACHE_DIR", shaderCache.c_str(), 1);
    setenv("VELMO_CACHES_PATH", caches.c_str(), 1);
}

const std::string& GetGfxTestTemporaryFolder()
{
    return gTemporaryFolder;
}

// The order matters: the debug handler needs loaded functions, and the overrides must be in place
// when the capabilities are filled in. The device itself is made later, when InitializeGfxDevice
// calls the chooser.
bool StartGfxTestDisplay(const GfxTestOptions& options, void (*onGLError)(const std::string& message))
{
    gOptions = options;
    // A display from an earlier start is destroyed by this assignment, even when the new one could
    // not be made.
    gDisplay = HeadlessDisplay::Create(options.level, options.width, options.height, options.samples);
    if (!gDisplay)
        return false;
    // The handler first, so that errors of the capability probes count too.
    if (options.level == 2)
        InitGLES2ExtensionFunctions();
    else
        InitGLES3ExtensionFunctions();
    // Remembered because RemakeGfxTestContext has to install it again.
    gOnGLError = onGLError;
    InstallGLDebugErrorHandler(onGLError);
    SetGraphicsCapsOverrides(options.overrides.empty() ? nullptr : options.overrides.c_str());
    InitGraphicsCapsForLevel(gGraphicsCaps, options.level);
    SetGfxDeviceChooser(&ChooseTestDevice);
    SetGfxFrameReporter(&RecordPresentedFrame);
    gFrameRecords.clear();
    gDisplay->MakeCurrent();
    return true;
}

const std::vector<GfxTestFrameRecord>& GetGfxTestFrameRecords()
{
    return gFrameRecords;
}

void ClearGfxTestFrameRecords()
{
    gFrameRecords.clear();
}

const GfxTestOptions& GetGfxTestOptions()
{
    return gOptions;
}

HeadlessDisplay* GetGfxTestDisplay()
{
    return gDisplay.get();
}

// 0 means that no display is running.
int GetGfxTestLevel()
{
    return gDisplay ? gDisplay->GetLevel() : 0;
}

// Surfaces go before the display, because their deletion asks GetGfxTestLevel which function to
// use and would get 0 once the display is gone. The chooser stays installed but returns null from
// then on.
void StopGfxTestDisplay()
{
    SetGfxFrameReporter(nullptr);
    DeleteGfxTestDisplaySurfaces(gChosenDisplay);
    gDisplay.reset();
}

bool RemakeGfxTestContext()
{
    if (!gDisplay || !gDisplay->RemakeContext())
        return false;
    // Debug output and its callback are state of the context, so the new one starts without them.
    InstallGLDebugErrorHandler(gOnGLError);
    return true;
}

// Needs a running display, as gDisplay is dereferenced at once.
DisplaySurfaces RegisterGfxTestDisplay(GfxDevice& device)
{
    const HeadlessDisplay& display = *gDisplay;
    // Different framebuffers for rendering and for the result mean multisampling; the multisample
    // buffers are then registered with their sample count, otherwise the plain ones with 1.
    const bool multisample = display.GetRenderFramebuffer() != display.GetFramebuffer();
    const GLuint color = multisample ? display.GetMultisampleColorRenderbuffer() : display.GetColorRenderbuffer();
    const GLuint depth = multisample ? display.GetMultisampleDepthRenderbuffer() : display.GetDepthRenderbuffer();
    const int samples = multisample ? display.GetSamples() : 1;
    // The cast relies on a level 3 display being paired with a GfxDeviceGLES30.
    if (display.GetLevel() == 3)
        return RegisterDisplayBuffersGLES30(static_cast<GfxDeviceGLES30&>(device).GetRenderTargets(),
                                            display.GetRenderFramebuffer(), color, depth, display.GetWidth(),
                                            display.GetHeight(), samples);
    return RegisterDisplayBuffersGLES2(display.GetRenderFramebuffer(), color, depth, display.GetWidth(),
                                       display.GetHeight(), samples);
}

// Resets each handle it deletes, so a repeated call, or one on records never filled, does nothing.
// Call it while the display that made the surfaces is still running.
void DeleteGfxTestDisplaySurfaces(DisplaySurfaces& surfaces)
{
    // Pointers are used so that the reset reaches the caller's structure.
    for (RenderSurfaceHandle* surface : {&surfaces.color, &surfaces.depth})
    {
        if (!surface->IsValid())
            continue;
        if (GetGfxTestLevel() == 3)
            DeleteDisplaySurfaceGLES30(*surface);
        else
            DeleteDisplaySurfaceGLES2(*surface);
        *surface = RenderSurfaceHandle();
    }
}
