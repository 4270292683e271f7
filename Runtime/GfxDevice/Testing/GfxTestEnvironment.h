#pragma once
// Test support: the one display of a test process (one device per process).
// Test mains, the demo and benchmarks prepare the process first.
#include <string>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/RenderSurface.h"

class GfxDevice;
class HeadlessDisplay;

struct GfxTestOptions
{
    int level = 3;         // --level 2|3
    std::string overrides; // --caps "name=value,..."
    int width = 256;
    int height = 256;
    int samples = 0; // --samples: a multisample display (level 3)
};

// Reads and removes "--level N", "--caps TEXT" and "--samples N" from the
// arguments; false (with a message on standard error) for a bad value.
bool ParseGfxTestOptions(int& argc, char** argv, GfxTestOptions& options);

// Points Mesa at its software rasterizer, its shader disk cache and the
// caches folder at a fresh temporary folder (removed at exit), whatever the
// caller's environment says. Call before the first context.
void PrepareGfxTestProcess();
// The temporary folder of PrepareGfxTestProcess.
const std::string& GetGfxTestTemporaryFolder();

// Makes the display, fills gGraphicsCaps for its level with the overrides,
// installs the KHR_debug error handler and the device chooser (the device of
// the display's level; InitializeGfxDevice makes it). False when no context
// can be made.
bool StartGfxTestDisplay(const GfxTestOptions& options, void (*onGLError)(const std::string& message));
// The options StartGfxTestDisplay was given.
const GfxTestOptions& GetGfxTestOptions();
// Null when StartGfxTestDisplay failed or was not called.
HeadlessDisplay* GetGfxTestDisplay();
// The display's level, 0 without a display.
int GetGfxTestLevel();
void StopGfxTestDisplay();
// A lost context: the display's context made anew (HeadlessDisplay::RemakeContext)
// with the KHR_debug handler installed on it again. Devices must then reload.
bool RemakeGfxTestContext();

// Registers the display with a GLES device of its level as the shell does: its render
// framebuffer (the multisample one when there is one) and that framebuffer's render buffers
// become the back buffer. The device made by the chooser is registered already. Delete the
// records with DeleteGfxTestDisplaySurfaces once that device is gone.
DisplaySurfaces RegisterGfxTestDisplay(GfxDevice& device);
void DeleteGfxTestDisplaySurfaces(DisplaySurfaces& surfaces);

// What the display keeps of each presented frame (the devices' frame report): the figures the
// platform layer receives, in presentation order.
struct GfxTestFrameRecord
{
    UInt32 drawCalls = 0;
    UInt32 primitives = 0;
    UInt32 vertices = 0;
    UInt32 batches = 0;
    UInt32 batchedDrawCalls = 0;
};
// The frames presented since StartGfxTestDisplay (or the last clear).
const std::vector<GfxTestFrameRecord>& GetGfxTestFrameRecords();
void ClearGfxTestFrameRecords();
