// The OpenGL ES 3.0 device: framebuffer objects bound at once, buffer
// objects from the pool, uniform buffers, transform-feedback skinning.
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

GfxDeviceGLES30::GfxDeviceGLES30()
    : GfxDeviceGLES(3, kGfxRendererOpenGLES30, "Creating OpenGL ES 3.0 graphics device\n")
{
    m_ColorDummy = CreateBackBufferColorDummy();
    m_DepthDummy = CreateBackBufferDepthDummy();
    SetBackBufferColorSurface(m_ColorDummy);
    SetBackBufferDepthSurface(m_DepthDummy);
}

GfxDeviceGLES30::~GfxDeviceGLES30()
{
    ClearFixedFunctionCaches(3);
    CleanupTransformFeedbackSkinning();
    DestroyFramebufferCacheGLES30(m_State.renderTargets);
    // Only the two dummies are the device's; surfaces a shell installed stay the shell's.
    GfxDevice::SetBackBufferColorSurface(RenderSurfaceHandle());
    GfxDevice::SetBackBufferDepthSurface(RenderSurfaceHandle());
    DeleteDisplaySurfaceGLES30(m_ColorDummy);
    DeleteDisplaySurfaceGLES30(m_DepthDummy);
    // The uniform buffers go with the state.
    m_State.constantBuffers.Clear();
}

void GfxDeviceGLES30::SetBackBufferColorSurface(RenderSurfaceHandle surface)
{
    GfxDevice::SetBackBufferColorSurface(surface.IsValid() ? surface : m_ColorDummy);
}

void GfxDeviceGLES30::SetBackBufferDepthSurface(RenderSurfaceHandle surface)
{
    GfxDevice::SetBackBufferDepthSurface(surface.IsValid() ? surface : m_DepthDummy);
}

void GfxDeviceGLES30::BindBackBufferFramebuffer()
{
    // Framebuffer 0 (no display registered) takes GL_BACK as its draw buffer.
    BindDefaultFramebufferGLES30(m_State.renderTargets);
    m_State.renderTargets.current = m_State.renderTargets.backBuffer;
}

void GfxDeviceGLES30::BeginFrame()
{
    m_InsideFrame = true;
    if (!gGraphicsCaps.needsClearBeforeRendering)
        return;
    BindBackBufferFramebuffer();
    const bool scissor = m_State.scissorEnabled == 1;
    if (scissor)
        gGL.Disable(GL_SCISSOR_TEST);
    gGL.Viewport(0, 0, 4096, 4096);
    gGL.ClearColor(0, 0, 0, 1);
    gGL.ClearStencil(0);
    gGL.ClearDepthf(1.0f);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const int* v = m_State.viewport;
    gGL.Viewport(v[0], v[1], v[2], v[3]);
    if (scissor)
        gGL.Enable(GL_SCISSOR_TEST);
}

void GfxDeviceGLES30::EndFrame()
{
    // No framebuffer object of ours is current: the frame went to the display.
    // Framebuffer 0 names its buffers GL_DEPTH etc. (attachment names are
    // refused there); the platform's display framebuffer takes attachments.
    GLint bound = 0;
    gGL.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    const GLenum depth = bound == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    gGL.InvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    DataBufferPoolGLES30::GetPool().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES30::ReloadResources()
{
    DataBufferPoolGLES30::GetPool().FreeAll();
    ForgetImmediateModeBuffers();
    // The uniform buffers went with the context: their shadows are sent again
    // in new buffers (forgotten before any new name is made).
    m_State.constantBuffers.ForgetLostBuffers();
    ReloadBuffersAndResources();
    m_State.constantBuffers.RecreateLostBuffers();
    ForgetFramebuffersGLES30(m_State.renderTargets);
    InvalidateState();
}

void GfxDeviceGLES30::RegisterConstantBuffer(int nameIndex, int size)
{
    m_State.constantBuffers.Create(nameIndex, size);
}

void GfxDeviceGLES30::UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth,
                                      int format, int mipCount)
{
    m_Uploader.UploadTexture3D(texture, data, width, height, depth, format, mipCount);
}
