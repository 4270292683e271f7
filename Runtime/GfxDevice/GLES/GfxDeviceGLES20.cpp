// The OpenGL ES 2.0 device: render targets bound lazily (at the next draw,
// clear, read or reset), client-side buffers where the caps ask for them.
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES2.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

GfxDeviceGLES20::GfxDeviceGLES20()
    : GfxDeviceGLES(2, kGfxRendererOpenGLES20, "Creating OpenGLES2.0 graphics device\n")
{
    m_State.scratchFramebuffers[0] = m_State.scratchFramebuffers[1] = 0;
    // The render-target module gives the device its two back-buffer surfaces.
    StartRenderSurfacesGLES2(*this);
}

GfxDeviceGLES20::~GfxDeviceGLES20() = default;

void GfxDeviceGLES20::InvalidatePendingTargets()
{
    if (IsGfxDevicePresent())
        ApplyPendingTargets();
}

void GfxDeviceGLES20::ApplyPendingTargets()
{
    ApplyRenderTargetsGLES2();
}

void GfxDeviceGLES20::PrepareForPluginEvent()
{
    ApplyPendingTargets();
}

void GfxDeviceGLES20::BeginFrame()
{
    m_InsideFrame = true;
    // The back buffer becomes the pending target, cleared when first bound.
    BeginFrameGLES2(true);
}

void GfxDeviceGLES20::EndFrame()
{
    EndFrameGLES2();
    m_InsideFrame = false;
}

void GfxDeviceGLES20::ReloadResources()
{
    ForgetImmediateModeBuffers();
    ReloadBuffersAndResources();
    ReloadRenderTargetsGLES2();
    m_State.scratchFramebuffers[0] = m_State.scratchFramebuffers[1] = 0;
    InvalidateState();
}

void GfxDeviceGLES20::UploadTexture3D(TextureID, const UInt8*, int, int, int, int, int)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

int GfxDeviceGLES20::GetDefaultRTFormat() const
{
    // The pending colour surface's format, else the back buffer's.
    const int format = GetDefaultRenderTextureFormatGLES2();
    return gGraphicsCaps.supportsRenderTextureFormat[format] ? format : 0;
}

int GfxDeviceGLES20::GetDefaultHDRRTFormat() const
{
    return gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf] ? int(kRTFormatARGBHalf) : GetDefaultRTFormat();
}
