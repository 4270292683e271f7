#pragma once
// The GL objects behind every screen the game draws on: one rendering
// surface per display (the layer's colour buffer, an optional render-target
// texture at another size, optional multisample buffers, one depth buffer),
// wrapped as the device's render surfaces; the GL level choice, the
// capability probes and the device creation.
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace apple
{
class EAGLContext;
class GLLayer;
}
class GfxDevice;

struct VelmoRenderingSurface
{
    apple::GLLayer* layer = nullptr;      // not owned
    apple::EAGLContext* context = nullptr; // owned
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;

    RenderSurfaceHandle velmoColorBuffer;
    RenderSurfaceHandle velmoDepthBuffer;
    RenderSurfaceHandle systemColorBuffer; // only when rendering goes elsewhere
    RenderSurfaceHandle systemDepthBuffer;

    UInt32 systemFB = 0;
    UInt32 systemColorRB = 0;
    UInt32 targetFB = 0;
    UInt32 targetColorRT = 0;
    UInt32 msaaFB = 0;
    UInt32 msaaColorRB = 0;
    UInt32 depthRB = 0;

    UInt32 systemW = 0, systemH = 0;
    UInt32 targetW = 0, targetH = 0;
    UInt32 colorFormat = 0; // 0x8058 RGBA8, 0x8D62 RGB565
    UInt32 depthFormat = 0; // 0x81A5, 0x81A6 or 0x88F0
    SInt32 msaaSamples = 0;

    bool use32bitColor = false;
    bool use24bitDepth = false;
    bool allowScreenshot = false;
    bool useCVTextureCache = false;
};

// Rendering width/height 0 or less: the layer's size.
struct RenderingSurfaceParams
{
    SInt32 msaaSampleCount = 0;
    SInt32 renderW = -1;
    SInt32 renderH = -1;
    bool use32bitColor = true;
    bool use24bitDepth = true;
    bool useCVTextureCache = false;
};

// Set once by SetupGLCapabilities.
extern bool gDiscardSupported;
extern bool gMSAASupported;
extern bool gPackedDepthStencilSupported;

// The system's major version the level choice reads (8 until the shell
// sets its --sysver).
void SetGLSystemMajorVersion(int major);

// shared: a context of its level in its share group. Null: level 3 when the
// system is at least 7 and level 3 is allowed, else level 2.
apple::EAGLContext* CreateGLContext(apple::EAGLContext* shared);
// 3 only when targetGlesGraphics is above 1 or -1; 2 always.
bool IsGLESLevelAllowed(int level);
// The first level CreateGLContext tries: 3 when the system is at least 7
// and targetGlesGraphics allows it, else 2.
int ChooseGLESLevel(int systemMajorVersion, int targetGlesGraphics);
void SetupGLCapabilities(int level);

void BuildScreenBuffers(VelmoRenderingSurface* surface);
void ReleaseScreenBuffers(VelmoRenderingSurface* surface);
void BuildTargetBuffers(VelmoRenderingSurface* surface);
void ReleaseTargetBuffers(VelmoRenderingSurface* surface);
void BuildDepthBuffer(VelmoRenderingSurface* surface);
void ReleaseDepthBuffer(VelmoRenderingSurface* surface);
void BuildEngineSurfaces(VelmoRenderingSurface* surface);
void ReleaseEngineSurfaces(VelmoRenderingSurface* surface);

// Resolve, copy to the screen buffer and discards before the layer shows
// the frame.
void PreparePresentRenderingSurface(VelmoRenderingSurface* surface, apple::EAGLContext* mainContext);
// (velmoColorBuffer, velmoDepthBuffer) become the device's back buffer.
void ActivateRenderingSurface(VelmoRenderingSurface* surface);

// Prints "OpenGLES error 0x%04X in %s:%i\n" for a pending GL error.
void ReportGLError(const char* file, int line);

// The engine's device chooser: the main display's context and surface, the
// device of its level (null for another level).
bool InitMainDisplayRendering(void** window, int* width, int* height, int* level);
GfxDevice* CreateGfxDevice();
