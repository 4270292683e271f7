/*
 * Builds, presents and releases the OpenGL ES buffers behind a display, on ES 2 or ES 3 contexts.
 * Rendering goes straight to the screen framebuffer, to a target texture when the size differs, or
 * to a multisample buffer that is resolved into one of them. Screen, target, depth and engine
 * surfaces are built in that order, because later steps test the GL names left by earlier ones,
 * with zero meaning absent. Before presenting, the frame is resolved, offered to the screenshot
 * writer, copied to the screen buffer if needed, and leftover attachments are discarded.
 */
#include "Classes/Velmo/GlesHelper.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES2.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES30.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/Screenshot.h"

using apple::EAGLContext;
using apple::EAGLContextScope;

// Set by SetupGLCapabilities when a root context is created, and read by the build and present
// steps; while gMSAASupported is false RecreateSurface stores 0 samples.
bool gDiscardSupported = false;
bool gMSAASupported = false;
bool gPackedDepthStencilSupported = false;

namespace
{
int gSystemMajorVersion = 8;

// The do-while makes the call and its error check one statement, so the macro can stand in an if
// or else without braces.
#define GLES_CHK(call) \
    do \
    { \
        call; \
        ReportGLError(__FILE__, __LINE__); \
    } while (0)

// Returns 0 when there is no context; CreateGfxDevice relies on this to give up.
int ContextLevel(const VelmoRenderingSurface* surface)
{
    return surface->context != nullptr ? int(surface->context->GetAPI()) : 0;
}

// The level-3 device's render-target state, null on level 2 or without a device.
RenderTargetsGLES30* RenderTargets30()
{
    if (!IsGfxDevicePresent() || GetGfxDevice().GetRenderer() != kGfxRendererOpenGLES30)
        return nullptr;
    // The renderer test above is what makes this cast valid.
    return &static_cast<GfxDeviceGLES30&>(GetGfxDevice()).GetRenderTargets();
}

void DiscardAttachments(int level, GLenum target, bool color)
{
    // The colour attachment stands first in the list, so keeping colour means starting one entry
    // later: count 2 from all + 1 covers depth and stencil. Level 2 needs the extension function
    // and does nothing without it.
    const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLsizei count = color ? 3 : 2;
    const GLenum* first = color ? all : all + 1;
    if (level == 3)
        GLES_CHK(gGL.InvalidateFramebuffer(target, count, first));
    else if (gGL.DiscardFramebufferEXT != nullptr)
        GLES_CHK(gGL.DiscardFramebufferEXT(target, count, first));
}

// The smaller target shown on the screen buffer: the screen manager's blit
// texture stands for the target's colour texture and the copy shader draws it
// over the whole screen, the window rectangle set to the screen's meanwhile.
void CopyTargetToScreen(VelmoRenderingSurface* surface)
{
    LowerResBlitTexture* blitTexture = static_cast<LowerResBlitTexture*>(GetScreenManager().GetLowerResBlitTexture());
    if (blitTexture == nullptr)
    {
        // The copy is repeated for every frame shown, so the message is given only the first time.
        static bool reported = false;
        if (!reported)
            ErrorString("The rendering surface cannot be shown: no blit texture");
        reported = true;
        return;
    }
    int x, y, width, height;
    CameraModuleHooks& cameras = GetCameraModuleHooks();
    cameras.GetCameraWindowRect(x, y, width, height);
    cameras.SetCameraWindowRect(0, 0, int(surface->systemW), int(surface->systemH));

    GfxDevice& device = GetGfxDevice();
    blitTexture->SetDataSize(int(surface->targetW), int(surface->targetH));
    // Registered again for each copy, since a rebuild can give the target texture a new GL name
    // and another display has its own.
    device.RegisterNativeTexture(blitTexture->GetUnscaledTextureID(), surface->targetColorRT);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(kClearColor, black, 1.0f, 0);
    // The copy must not write depth: the system depth surface is built without a renderbuffer.
    GfxDepthState noDepth;
    noDepth.depthWrite = false;
    noDepth.depthFunc = 0;
    if (const DeviceDepthState* state = device.CreateDepthState(noDepth))
        device.SetDepthState(state);
    BlitCopy(blitTexture, nullptr);

    cameras.SetCameraWindowRect(x, y, width, height);
}

// The scripts' request (the player's queue) goes to the screenshot writer,
// which reads the resolved frame before it is shown.
void TakeScreenshotOfFrame(VelmoRenderingSurface* surface)
{
    ScreenshotRequest request;
    if (TakeQueuedScreenshot(request))
        QueueScreenshot(request.path, request.superSize);
    if (!IsScreenshotPending())
        return;
    // A multisampled frame has been resolved by now, so the target or screen framebuffer holds the
    // picture and msaaFB is not read.
    GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, surface->targetFB != 0 ? surface->targetFB : surface->systemFB));
    TakePendingScreenshot();
}

// Frees a display surface the engine no longer uses; on level 3 its
// framebuffer records go first, so that no record keys on a freed surface.
void DropEngineSurface(RenderSurfaceHandle& handle, bool level3)
{
    if (!handle.IsValid())
        return;
    if (level3)
    {
        if (RenderTargetsGLES30* targets = RenderTargets30())
            RemoveSurfaceFramebuffersGLES30(*targets, static_cast<const RenderSurfaceGLES30*>(handle.object));
        DeleteDisplaySurfaceGLES30(handle);
    }
    else
        DeleteDisplaySurfaceGLES2(handle);
    handle = RenderSurfaceHandle();
}
} // namespace

void SetGLSystemMajorVersion(int major)
{
    gSystemMajorVersion = major;
}

void ReportGLError(const char* file, int line)
{
    // Before the GL functions are loaded there is no GetError to ask.
    if (gGL.GetError == nullptr)
        return;
    const GLenum error = gGL.GetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

namespace
{
bool IsGLESLevelAllowedFor(int level, int targetGlesGraphics)
{
    // Level 2 is always allowed. Level 3 needs a setting above 1 or exactly -1: 1 gives level 2
    // only, while 2 and -1 give both.
    return level == 2 || (level == 3 && (targetGlesGraphics > 1 || targetGlesGraphics == -1));
}

int TargetGlesGraphics()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without settings the value 1 keeps the player on level 2.
    return settings != nullptr ? settings->targetGlesGraphics : 1;
}
} // namespace

bool IsGLESLevelAllowed(int level)
{
    return IsGLESLevelAllowedFor(level, TargetGlesGraphics());
}

int ChooseGLESLevel(int systemMajorVersion, int targetGlesGraphics)
{
    // Version 8 with setting 2 gives 3; version 6 with setting 2, or version 8 with setting 1,
    // gives 2.
    return systemMajorVersion >= 7 && IsGLESLevelAllowedFor(3, targetGlesGraphics) ? 3 : 2;
}

EAGLContext* CreateGLContext(EAGLContext* shared)
{
    // GL textures are shared only within a share group, and the copy to the screen reads another
    // display's target texture under the main context, so the API and group are taken from the
    // shared context.
    if (shared != nullptr)
        return EAGLContext::Create(shared->GetAPI(), shared->GetSharegroup());
    EAGLContext* context = nullptr;
    if (ChooseGLESLevel(gSystemMajorVersion, TargetGlesGraphics()) == 3)
        context = EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3);
    // Also reached when the ES 3 context could not be created. If this fails too the caller gets
    // null; otherwise it owns the context, which ReleaseSurface deletes.
    if (context == nullptr)
        context = EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES2);
    return context;
}

// ES 3 has all three features in its core, so only level 2 looks at extensions. Those are read
// from the current context, which CreateContext therefore makes current first.
void SetupGLCapabilities(int level)
{
    if (level == 3)
    {
        gDiscardSupported = gMSAASupported = gPackedDepthStencilSupported = true;
        return;
    }
    gDiscardSupported = IsGLExtensionSupported("GL_EXT_discard_framebuffer");
    gMSAASupported = IsGLExtensionSupported("GL_APPLE_framebuffer_multisample");
    gPackedDepthStencilSupported = IsGLExtensionSupported("GL_OES_packed_depth_stencil");
}

void BuildScreenBuffers(VelmoRenderingSurface* surface)
{
    ReleaseScreenBuffers(surface);
    EAGLContextScope scope(surface->context);
    if (surface->layer != nullptr)
    {
        // The layer's properties are read when storage is allocated, so they are set before
        // RenderbufferStorageFromDrawable. Without retained backing the buffer's contents cannot
        // be relied on after presenting.
        surface->layer->opaque = true;
        surface->layer->retainedBacking = false;
        surface->layer->colorFormat = surface->use32bitColor ? apple::kGLLayerColorRGBA8 : apple::kGLLayerColorRGB565;
    }
    // Kept in the surface because the multisample buffer uses the same format, which the resolve
    // requires.
    surface->colorFormat = surface->use32bitColor ? GL_RGBA8 : GL_RGB565;
    GLES_CHK(gGL.GenRenderbuffers(1, &surface->systemColorRB));
    // RenderbufferStorageFromDrawable gives storage to the renderbuffer bound at that moment.
    GLES_CHK(gGL.BindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB));
    if (surface->context == nullptr || !surface->context->RenderbufferStorageFromDrawable(surface->layer))
        PrintConsole("The layer gave no storage to the screen buffer: %s\n", apple::GetEAGLError());
    GLES_CHK(gGL.GenFramebuffers(1, &surface->systemFB));
    GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, surface->systemFB));
    GLES_CHK(gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRB));
}

void ReleaseScreenBuffers(VelmoRenderingSurface* surface)
{
    if (surface->context == nullptr)
        return;
    EAGLContextScope scope(surface->context);
    GLES_CHK(gGL.BindRenderbuffer(GL_RENDERBUFFER, 0));
    GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, 0));
    if (surface->systemColorRB != 0)
    {
        GLES_CHK(gGL.BindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB));
        // Null storage detaches the renderbuffer from the layer before its name is deleted.
        surface->context->RenderbufferStorageFromDrawable(nullptr);
        GLES_CHK(gGL.BindRenderbuffer(GL_RENDERBUFFER, 0));
        GLES_CHK(gGL.DeleteRenderbuffers(1, &surface->systemColorRB));
        surface->systemColorRB = 0;
    }
    // The depth buffer hangs on the screen framebuffer only when nothing else exists.
    if (surface->depthRB != 0 && surface->targetFB == 0 && surface->msaaFB == 0)
    {
        GLES_CHK(gGL.DeleteRenderbuffers(1, &surface->depthRB));
        surface->depthRB = 0;
    }
    if (surface->systemFB != 0)
        GLES_CHK(gGL.DeleteFramebuffers(1, &surface->systemFB));
    // Zero tells EnsureDisplayReady and RecreateSurface that the screen has to be built.
    surface->systemFB = 0;
}

// Creates up to two render destinations. With a 2048 by 1536 screen, a 1024 by 768 target gets a
// texture and a framebuffer; 4 samples add a multisample buffer of the target's size; equal sizes,
// no cache mode and 0 or 1 samples create nothing, and rendering goes to systemFB.
void BuildTargetBuffers(VelmoRenderingSurface* surface)
{
    ReleaseTargetBuffers(surface);
    EAGLContextScope scope(surface->context);
    if (surface->targetW != surface->systemW || surface->targetH != surface->systemH || surface->useCVTextureCache)
    {
        // No video texture cache here: cache mode gets a plain target texture.
        GLES_CHK(gGL.GenTextures(1, &surface->targetColorRT));
        GLES_CHK(gGL.BindTexture(GL_TEXTURE_2D, surface->targetColorRT));
        // Linear filtering smooths the stretch to screen size. The texture has no mipmaps, and ES
        // 2 requires edge clamping for sizes that are not powers of two.
        GLES_CHK(gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // Level 3 names the sized format: a multisample resolve into the
        // texture needs the renderbuffer's exact format.
        const bool sized = ContextLevel(surface) == 3;
        if (surface->use32bitColor)
            GLES_CHK(gGL.TexImage2D(GL_TEXTURE_2D, 0, sized ? GL_RGBA8 : GL_RGBA, GLsizei(surface->targetW),
                                    GLsizei(surface->targetH), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        else
            GLES_CHK(gGL.TexImage2D(GL_TEXTURE_2D, 0, sized ? GL_RGB565 : GL_RGB, GLsizei(surface->targetW),
                                    GLsizei(surface->targetH), 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr));
        GLES_CHK(gGL.GenFramebuffers(1, &surface->targetFB));
        GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, surface->targetFB));
        GLES_CHK(gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT, 0));
        GLES_CHK(gGL.BindTexture(GL_TEXTURE_2D, 0));
    }
    // The multisample buffer resolves into targetFB if there is one and otherwise into systemFB,
    // so its size and format have to equal theirs.
    if (gMSAASupported && surface->msaaSamples > 1)
    {
        GLES_CHK(gGL.GenRenderbuffers(1, &surface->msaaColorRB));
        GLES_CHK(gGL.BindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRB));
        GLES_CHK(gGL.GenFramebuffers(1, &surface->msaaFB));
        GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, surface->msaaFB));
        if (ContextLevel(surface) == 3)
            GLES_CHK(gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, surface->msaaSamples, surface->colorFormat,
                                                        GLsizei(surface->targetW), GLsizei(surface->targetH)));
        else if (gGL.RenderbufferStorageMultisampleAPPLE != nullptr)
            GLES_CHK(gGL.RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, surface->msaaSamples, surface->colorFormat,
                                                             GLsizei(surface->targetW), GLsizei(surface->targetH)));
        GLES_CHK(gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRB));
    }
}

void ReleaseTargetBuffers(VelmoRenderingSurface* surface)
{
    if (surface->context == nullptr)
        return;
    EAGLContextScope scope(surface->context);
    if (surface->targetColorRT != 0)
        GLES_CHK(gGL.DeleteTextures(1, &surface->targetColorRT));
    surface->targetColorRT = 0;
    surface->cvTextureCacheTexture = surface->cvPixelBuffer = surface->cvTextureCache = nullptr;
    if (surface->targetFB != 0)
        GLES_CHK(gGL.DeleteFramebuffers(1, &surface->targetFB));
    if (surface->msaaColorRB != 0)
        GLES_CHK(gGL.DeleteRenderbuffers(1, &surface->msaaColorRB));
    if (surface->msaaFB != 0)
        GLES_CHK(gGL.DeleteFramebuffers(1, &surface->msaaFB));
    // The zeros matter: BuildDepthBuffer and BuildEngineSurfaces choose their framebuffer by
    // testing these names.
    surface->targetFB = surface->msaaColorRB = surface->msaaFB = 0;
}

void BuildDepthBuffer(VelmoRenderingSurface* surface)
{
    ReleaseDepthBuffer(surface);
    EAGLContextScope scope(surface->context);
    const bool packed = surface->use24bitDepth && gPackedDepthStencilSupported;
    // 24-bit depth with packing gives GL_DEPTH24_STENCIL8; 24-bit without it and 16-bit give depth
    // only, so no stencil buffer exists.
    surface->depthFormat = packed ? GL_DEPTH24_STENCIL8 : surface->use24bitDepth ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
    GLES_CHK(gGL.GenRenderbuffers(1, &surface->depthRB));
    GLES_CHK(gGL.BindRenderbuffer(GL_RENDERBUFFER, surface->depthRB));
    const GLsizei width = GLsizei(surface->targetW), height = GLsizei(surface->targetH);
    // Depth needs the same sample count as the colour buffer it is attached beside, or the
    // framebuffer is incomplete.
    if (gMSAASupported && surface->msaaSamples > 1)
    {
        if (ContextLevel(surface) == 3)
            GLES_CHK(gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, surface->msaaSamples, surface->depthFormat, width, height));
        else if (gGL.RenderbufferStorageMultisampleAPPLE != nullptr)
            GLES_CHK(gGL.RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, surface->msaaSamples, surface->depthFormat, width, height));
    }
    else
        GLES_CHK(gGL.RenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, width, height));
    // The framebuffer that is drawn into: multisample before target before screen.
    // BuildEngineSurfaces makes the same choice, and the two have to stay in step.
    const UInt32 framebuffer = surface->msaaFB != 0 ? surface->msaaFB : surface->targetFB != 0 ? surface->targetFB : surface->systemFB;
    GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    GLES_CHK(gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB));
    // Without packing the stencil point is cleared: a deleted packed buffer
    // stays attached to framebuffers that were not bound when it went.
    GLES_CHK(gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, packed ? surface->depthRB : 0));
}

void ReleaseDepthBuffer(VelmoRenderingSurface* surface)
{
    // ReleaseScreenBuffers may already have deleted the buffer; the zero name makes this a no-op
    // then.
    if (surface->context == nullptr || surface->depthRB == 0)
        return;
    EAGLContextScope scope(surface->context);
    GLES_CHK(gGL.DeleteRenderbuffers(1, &surface->depthRB));
    surface->depthRB = 0;
}

void BuildEngineSurfaces(VelmoRenderingSurface* surface)
{
    if (!IsGfxDevicePresent())
    {
        ErrorString("The rendering surface needs the graphics device");
        return;
    }
    EAGLContextScope scope(surface->context);
    const bool level3 = ContextLevel(surface) >= 3;
    RenderTargetsGLES30* targets = level3 ? RenderTargets30() : nullptr;
    if (level3 && targets == nullptr)
    {
        ErrorString("A level 3 surface needs the OpenGL ES 3.0 device");
        return;
    }
    // The screen buffer is the default. A multisample framebuffer wins even when a target texture
    // exists, because that texture then only receives the resolve.
    UInt32 framebuffer = surface->systemFB, texture = 0, renderbuffer = surface->systemColorRB;
    if (surface->msaaFB != 0)
        framebuffer = surface->msaaFB, renderbuffer = surface->msaaColorRB;
    else if (surface->targetFB != 0)
        framebuffer = surface->targetFB, texture = surface->targetColorRT, renderbuffer = 0;
    // 0 and 1 both count as one sample; 4 stays 4.
    const int samples = surface->msaaSamples > 1 ? surface->msaaSamples : 1;
    const int width = int(surface->targetW), height = int(surface->targetH);
    auto color = level3 ? CreateDisplayColorSurfaceGLES30 : CreateDisplayColorSurfaceGLES2;
    auto depth = level3 ? CreateDisplayDepthSurfaceGLES30 : CreateDisplayDepthSurfaceGLES2;
    // The surfaces built before keep their texture identifiers for the new ones, then go.
    RenderSurfaceHandle previous[4] = {surface->velmoColorBuffer, surface->velmoDepthBuffer, surface->systemColorBuffer,
                                       surface->systemDepthBuffer};
    surface->velmoColorBuffer = color(surface->velmoColorBuffer, texture, renderbuffer, width, height, surface->use32bitColor, samples, true);
    surface->velmoDepthBuffer = depth(surface->velmoDepthBuffer, 0, surface->depthRB, width, height, surface->use24bitDepth, samples, true);
    if (level3)
        RegisterDisplayFramebufferGLES30(*targets, surface->velmoColorBuffer, surface->velmoDepthBuffer, framebuffer);
    else
        RegisterDisplayFramebufferGLES2(surface->velmoColorBuffer, surface->velmoDepthBuffer, framebuffer);
    // Rendering goes elsewhere, so the screen buffer needs its own pair:
    // PreparePresentRenderingSurface draws the copy of a target texture into it. That pair has one
    // sample, the system size and no depth renderbuffer.
    if (surface->msaaFB != 0 || surface->targetFB != 0)
    {
        const int systemW = int(surface->systemW), systemH = int(surface->systemH);
        surface->systemColorBuffer = color(surface->systemColorBuffer, 0, surface->systemColorRB, systemW, systemH, surface->use32bitColor, 1, true);
        surface->systemDepthBuffer = depth(surface->systemDepthBuffer, 0, 0, systemW, systemH, surface->use24bitDepth, 1, true);
        if (level3)
            RegisterDisplayFramebufferGLES30(*targets, surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFB);
        else
            RegisterDisplayFramebufferGLES2(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFB);
    }
    else
    {
        // The system pair is gone: rendering goes straight to the screen buffer.
        surface->systemColorBuffer = surface->systemDepthBuffer = RenderSurfaceHandle();
    }
    // Runs after the new surfaces have taken over the identifiers. The copies in previous also
    // release a system pair whose fields were just cleared; invalid handles are skipped.
    for (RenderSurfaceHandle& handle : previous)
        DropEngineSurface(handle, level3);
}

void ReleaseEngineSurfaces(VelmoRenderingSurface* surface)
{
    // The level comes from the context, so this has to run before the context is deleted; a null
    // context would take the level 2 path.
    const bool level3 = ContextLevel(surface) >= 3;
    for (RenderSurfaceHandle* handle : {&surface->velmoColorBuffer, &surface->systemColorBuffer, &surface->velmoDepthBuffer,
                                        &surface->systemDepthBuffer})
    {
        if (IsGfxDevicePresent())
            DropEngineSurface(*handle, level3);
        *handle = RenderSurfaceHandle();
    }
}

// The order is fixed: the resolve fills the buffer that the screenshot reads and the copy draws
// from, and colour may be discarded only after both.
void PreparePresentRenderingSurface(VelmoRenderingSurface* surface, EAGLContext* mainContext)
{
    const int level = ContextLevel(surface);
    {
        EAGLContextScope scope(surface->context);
        if (surface->msaaSamples > 1 && gMSAASupported && surface->msaaFB != 0)
        {
            const UInt32 draw = surface->targetFB != 0 ? surface->targetFB : surface->systemFB;
            GLES_CHK(gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFB));
            GLES_CHK(gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw));
            // Only colour is resolved, so the samples' depth and stencil can be dropped before the
            // resolve.
            if (level == 3 || gDiscardSupported)
                DiscardAttachments(level, GL_READ_FRAMEBUFFER, false);
            // A multisample resolve needs equal source and destination rectangles, so this step
            // does not scale; CopyTargetToScreen does that.
            if (level == 3)
                GLES_CHK(gGL.BlitFramebuffer(0, 0, GLint(surface->targetW), GLint(surface->targetH), 0, 0, GLint(surface->targetW),
                                             GLint(surface->targetH), GL_COLOR_BUFFER_BIT, GL_NEAREST));
            else if (gGL.ResolveMultisampleFramebufferAPPLE != nullptr)
                GLES_CHK(gGL.ResolveMultisampleFramebufferAPPLE());
            GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, draw));
        }
        if (surface->allowScreenshot)
            TakeScreenshotOfFrame(surface);
    }
    // A target texture means the picture has not reached the screen buffer yet. The device draws
    // it there under the main context, which can read the texture through the share group.
    if (surface->targetColorRT != 0)
    {
        EAGLContextScope scope(mainContext);
        if (!surface->systemColorBuffer.IsValid() || !surface->systemDepthBuffer.IsValid())
            AssertString("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        else
        {
            GetGfxDevice().SetBackBufferColorSurface(surface->systemColorBuffer);
            GetGfxDevice().SetBackBufferDepthSurface(surface->systemDepthBuffer);
            CopyTargetToScreen(surface);
        }
    }
    // The frame is now in the screen buffer, so multisample and target contents can go completely.
    // The screen keeps its colour, which Present is about to show, and loses only depth and
    // stencil.
    if (gDiscardSupported)
    {
        EAGLContextScope scope(surface->context);
        if (surface->msaaFB != 0)
        {
            GLES_CHK(gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFB));
            DiscardAttachments(level, GL_READ_FRAMEBUFFER, true);
        }
        if (surface->targetFB != 0)
        {
            GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, surface->targetFB));
            DiscardAttachments(level, GL_FRAMEBUFFER, true);
        }
        GLES_CHK(gGL.BindFramebuffer(GL_FRAMEBUFFER, surface->systemFB));
        DiscardAttachments(level, GL_FRAMEBUFFER, false);
    }
}

// Makes the surface the device's back buffer. Nothing happens before BuildEngineSurfaces has made
// a valid colour surface.
void ActivateRenderingSurface(VelmoRenderingSurface* surface)
{
    if (!IsGfxDevicePresent() || !surface->velmoColorBuffer.IsValid())
        return;
    if (ContextLevel(surface) >= 3)
    {
        if (RenderTargetsGLES30* targets = RenderTargets30())
            SetBackBufferFramebufferGLES30(*targets, surface->velmoColorBuffer, surface->velmoDepthBuffer);
    }
    else
        SetBackBufferSurfacesGLES2(surface->velmoColorBuffer, surface->velmoDepthBuffer);
}

// Creates only the context, since engine surfaces need the device and the device is created after
// the context is current. Level 0 reports that no context could be made. Any output pointer may be
// null.
bool InitMainDisplayRendering(void** window, int* width, int* height, int* level)
{
    DisplayManager* manager = DisplayManager::Instance();
    DisplayConnection* main = manager->MainDisplay();
    // The device's target resolution is the screen's own until device
    // information provides another scale.
    const int requestW = int(main->screenSize.width), requestH = int(main->screenSize.height);
    RequestScreenResolution(unsigned(requestW), unsigned(requestH));
    main->CreateContext(nullptr);
    if (window != nullptr)
        *window = main->window;
    if (width != nullptr)
        *width = requestW;
    if (height != nullptr)
        *height = requestH;
    if (level != nullptr)
        *level = ContextLevel(&main->surface);
    EAGLContext::SetCurrentContext(main->surface.context);
    return true;
}

GfxDevice* CreateGfxDevice()
{
    int width = 0, height = 0, level = 0;
    InitMainDisplayRendering(nullptr, &width, &height, &level);
    GetCameraModuleHooks().SetCameraWindowRect(0, 0, width, height);
    if (level == 3)
        return CreateGfxDeviceGLES30();
    if (level == 2)
        return CreateGfxDeviceGLES20();
    // Level 0: no context was created.
    return nullptr;
}
