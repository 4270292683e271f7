#pragma once
// The record both GL devices keep for one colour or depth buffer that
// rendering can target (a render texture's part or the display's buffer). A
// RenderSurfaceHandle points at it; each device kind extends it.
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TexturesGLES.h" // GetOrCreateGLTexture
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Creation flags, built by the render texture.
enum RenderSurfaceCreateFlags : UInt32
{
    kSurfaceCreateMipmap = 0x02,      // the colour texture has a mip chain, made once at creation
    kSurfaceCreateSRGB = 0x04,        // sRGB colour
    kSurfaceCreateShadowmap = 0x08,   // a depth texture that compares (LEQUAL)
    kSurfaceCreateNoColorStorage = 0x40, // no GL storage at all (level 3)
    kSurfaceCreateAutoGenMips = 0x80, // mips regenerated when the surface stops being the bound target
};

struct RenderSurfaceBase
{
    TextureID textureID = 0; // 0: no texture (a render buffer only)
    SInt32 width = 0;
    SInt32 height = 0;
    SInt32 samples = 1;
    UInt32 flags = 0;
    UInt8 isColor = 0;
    UInt8 isBackBuffer = 0;   // a display surface: never destroyed by the device, never grabbed into
    UInt8 discardPending = 0; // contents go when its target set stops being bound
    UInt8 clearPending = 0;   // contents are cleared when it is next bound
};

// Logs "Framebuffer is not complete: %s" when the bound framebuffer is not
// complete; answers whether it is.
bool CheckFramebufferComplete();
// The sample count a surface gets: the request clamped to maxSamples, at least 1.
int ClampSurfaceSamples(int requested);

// The display's colour and depth records, as registered by the shell or the headless display.
struct DisplaySurfaces
{
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
};
