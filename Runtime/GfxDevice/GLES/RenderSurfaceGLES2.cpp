/*
 * Keeps the render targets of the OpenGL ES 2 device: the surface records with their textures or
 * render buffers, and one cached framebuffer per target set. Switching is lazy:
 * SetRenderTargetsGLES2 only records a pending set, and ApplyRenderTargetsGLES2 later binds it,
 * runs the marked clears and rebuilds the mips of the target it left. Viewport and scissor wait
 * along with the set. Readback, grab and resolve bind other framebuffers for a moment and put the
 * old binding back. Everything shares gES2, so StartRenderSurfacesGLES2 must run before the rest.
 */
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES2.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"

namespace
{
// A target set and its GL framebuffer. The set holds plain surface pointers and is matched by
// them, so an entry has to go before one of its surfaces is freed.
struct CachedFramebufferGLES2
{
    RenderTargetSetGLES2 set;
    GLuint name;
};

// The state behind all functions here. "pending" is what callers asked for last, "applied" is the
// set last handed to GL, and isApplied tells whether the two have been brought together.
struct SurfacesGLES2
{
    GfxDevice* device = nullptr;
    // The back buffer's records live inside this object and their addresses are the key of the
    // back buffer set. They are therefore overwritten in place and never freed.
    RenderSurfaceGLES2 backBufferColor;
    RenderSurfaceGLES2 backBufferDepth;
    RenderTargetSetGLES2 pending;
    RenderTargetSetGLES2 applied;
    bool isApplied = true;
    // GL'gES2 binding may not be the applied set'gES2 (a new frame, a lost context): the next apply binds.
    bool forceBind = false;
    // False until the back buffer's framebuffer name and formats have been read from GL or
    // supplied by a display.
    bool initialized = false;
    // The last requested rectangles, kept after they are issued because every bind sends them
    // again.
    int viewport[4] = {};
    int scissor[4] = {};
    // Stored while the pending set was not applied: the next apply issues them.
    bool viewportDirty = false;
    bool scissorDirty = false;
    // A plain vector: this record outlives the memory manager at process exit, and its labelled memory would be
    // freed into an allocator that is already gone.
    std::vector<CachedFramebufferGLES2> framebuffers;
};
SurfacesGLES2 gES2;

// Every surface handled here was created as a RenderSurfaceGLES2, which makes the downcast valid.
// A handle with a null object gives null.
RenderSurfaceGLES2* SurfaceGLES2(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES2*>(handle.object);
}

// Builds a set of one colour slot. The count is 1 even when color is null, and the mip level and
// face keep the set's defaults.
RenderTargetSetGLES2 MakeSetGLES2(RenderSurfaceGLES2* color, RenderSurfaceGLES2* depth)
{
    RenderTargetSetGLES2 set;
    set.color[0] = color;
    set.depth = depth;
    set.count = 1;
    return set;
}

RenderTargetSetGLES2 BackBufferSetGLES2()
{
    return MakeSetGLES2(&gES2.backBufferColor, &gES2.backBufferDepth);
}

// A colour surface of these formats is a mere record without colour storage. Creation, framebuffer
// building and ActiveTargetHasColor all depend on this test.
bool IsDepthColorFormatGLES2(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

// The surface must not be null, as a set without depth would then count as holding it.
bool SetHoldsGLES2(const RenderTargetSetGLES2& set, const RenderSurfaceGLES2* surface)
{
    if (set.depth == surface)
        return true;
    for (int i = 0; i < set.count; ++i)
    {
        if (set.color[i] == surface)
            return true;
    }
    return false;
}

GLint GetBoundFramebufferGLES2()
{
    GLint bound = 0;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return bound;
}

CachedFramebufferGLES2* FindCachedGLES2(const RenderTargetSetGLES2& set)
{
    for (CachedFramebufferGLES2& entry : gES2.framebuffers)
    {
        if (entry.set == set)
            return &entry;
    }
    return nullptr;
}

// Replaces the name if the set is already known, which keeps one entry per set; FindCachedGLES2
// stops at the first match. The former name is forgotten, not deleted.
void CacheFramebufferGLES2(const RenderTargetSetGLES2& set, GLuint name)
{
    if (CachedFramebufferGLES2* entry = FindCachedGLES2(set))
        entry->name = name;
    else
        gES2.framebuffers.push_back({set, name});
}

// Starts the record from defaults. The isBackBuffer mark is what makes DestroyRenderSurfaceGLES2
// and GrabIntoSurfaceGLES2 leave it alone.
void ResetBackBufferRecord(RenderSurfaceGLES2& record, bool color)
{
    record = RenderSurfaceGLES2();
    record.isBackBuffer = 1;
    record.isColor = color ? 1 : 0;
}

// The bound framebuffer names the back buffer; its colour format and depth format come from its bit depths.
void InitializeBackBufferGLES2()
{
    // Works once per start or reload. The first call has to come while the display's framebuffer
    // is still bound, because the current binding is taken as the back buffer's name.
    if (gES2.initialized)
        return;
    gES2.initialized = true;
    CacheFramebufferGLES2(BackBufferSetGLES2(), GLuint(GetBoundFramebufferGLES2()));
    GLint r = 0, g = 0, b = 0, a = 0, depth = 0;
    gGL.GetIntegerv(GL_RED_BITS, &r);
    gGL.GetIntegerv(GL_GREEN_BITS, &g);
    gGL.GetIntegerv(GL_BLUE_BITS, &b);
    gGL.GetIntegerv(GL_ALPHA_BITS, &a);
    gGL.GetIntegerv(GL_DEPTH_BITS, &depth);
    // Bit depths that match none of the cases, such as 8, 8, 8, 8, stay ARGB32.
    int format = kRTFormatARGB32;
    if (r == 4 && g == 4 && b == 4 && a == 4)
        format = kRTFormatARGB4444;
    else if (r == 5 && g == 6 && b == 5 && a == 0)
        format = kRTFormatRGB565;
    else if (r == 5 && g == 5 && b == 5 && a == 1)
        format = kRTFormatARGB1555;
    gES2.backBufferColor.format = format;
    // No depth bits give no depth format, 16 bits the 16-bit one, and any other count, 24 or 32
    // for example, the 24-bit one.
    gES2.backBufferDepth.format = depth == 0 ? kDepthFormatNone : depth == 16 ? kDepthFormat16 : kDepthFormat24;
}

void RenderbufferStorageGLES2(GLenum internalFormat, int width, int height, int samples)
{
    // One sample, or a device without multisampling, takes the plain call; otherwise the entry
    // point depends on which extension the caps report.
    if (samples > 1 && gGraphicsCaps.hasMultiSample)
    {
        if (gGraphicsCaps.hasAppleMultiSample)
            gGL.RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, samples, internalFormat, width, height);
        else
            gGL.RenderbufferStorageMultisampleEXT(GL_RENDERBUFFER, samples, internalFormat, width, height);
    }
    else
    {
        gGL.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    }
}

// Leaves the new render buffer bound. The caller owns the name.
GLuint MakeRenderbufferGLES2(GLenum internalFormat, int width, int height, int samples)
{
    GLuint name = 0;
    gGL.GenRenderbuffers(1, &name);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, name);
    RenderbufferStorageGLES2(internalFormat, width, height, samples);
    return name;
}

void BindSetFramebufferGLES2(const RenderTargetSetGLES2& set)
{
    // GetOrCreateFramebufferGLES2 may bind a framebuffer while building it or bind nothing on a
    // cache hit, so the bind here is needed in both cases.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GetOrCreateFramebufferGLES2(set));
    // The latest rectangles go out with every bind, including those stored while the set was
    // waiting, so both dirty flags can be dropped.
    gGL.Viewport(gES2.viewport[0], gES2.viewport[1], gES2.viewport[2], gES2.viewport[3]);
    gGL.Scissor(gES2.scissor[0], gES2.scissor[1], gES2.scissor[2], gES2.scissor[3]);
    gES2.viewportDirty = gES2.scissorDirty = false;
}

// Leaving the applied set: its first colour and its depth go when marked.
void ExecutePendingDiscardsGLES2()
{
    // This has to run while the applied set's framebuffer is still bound, since the discard names
    // attachments of the bound one. The marks are reset even when the device cannot discard.
    bool color = false, depth = false;
    if (RenderSurfaceGLES2* surface = gES2.applied.color[0])
    {
        color = surface->discardPending != 0;
        surface->discardPending = 0;
    }
    if (RenderSurfaceGLES2* surface = gES2.applied.depth)
    {
        depth = surface->discardPending != 0;
        surface->discardPending = 0;
    }
    DiscardAttachmentsGLES2(color, depth);
}

// Entering the applied set: its first colour and its depth are cleared when marked.
void ExecutePendingClearsGLES2()
{
    // The marks are taken off whether or not a clear follows, so an old mark cannot clear the
    // surface at some later bind.
    UInt32 flags = 0;
    if (RenderSurfaceGLES2* surface = gES2.applied.color[0])
    {
        if (surface->clearPending)
            flags |= kClearColor;
        surface->clearPending = 0;
    }
    if (RenderSurfaceGLES2* surface = gES2.applied.depth)
    {
        if (surface->clearPending)
            flags |= kClearDepth | kClearStencil;
        surface->clearPending = 0;
    }
    if (flags != 0 && gGraphicsCaps.needsClearBeforeRendering)
    {
        // Opaque black, the farthest depth and stencil 0.
        const float color[4] = {0, 0, 0, 1};
        gES2.device->Clear(flags, color, 1.0f, 0);
    }
}

// Allocates the record that DestroyRenderSurfaceGLES2 or DeleteDisplaySurfaceGLES2 later frees.
// The sample count is clamped here, so storage must be made from surface->samples and not from the
// request. A surface that lives in a texture gets its GL texture name at this point.
RenderSurfaceGLES2* NewSurfaceGLES2(TextureID texture, GLuint glRenderBuffer, int width, int height, UInt32 flags,
                               int format, int samples, bool color)
{
    RenderSurfaceGLES2* surface = VELMO_NEW(RenderSurfaceGLES2, kMemGfxDevice)();
    surface->textureID = texture;
    surface->glRenderBuffer = glRenderBuffer;
    surface->width = width;
    surface->height = height;
    surface->flags = flags;
    surface->format = format;
    surface->isColor = color ? 1 : 0;
    surface->samples = ClampSurfaceSamples(samples);
    if (texture != 0 && glRenderBuffer == 0)
        GetOrCreateGLTexture(texture);
    return surface;
}

struct ColorFormatGLES2
{
    GLenum format;
    GLenum type;
};

// Answers format and type for glTexImage2D, or two zeros for a format without texture storage,
// which the caller refuses. The half-float type is read from the caps because the ES 2 extension
// and ES 3 use different values for it.
ColorFormatGLES2 GetColorFormatGLES2(int format)
{
    switch (format)
    {
    case kRTFormatARGB32: return {GL_RGBA, GL_UNSIGNED_BYTE};
    case kRTFormatARGBHalf: return {GL_RGBA, GLenum(gGraphicsCaps.halfFloatType)};
    case kRTFormatRGB565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case kRTFormatARGB4444: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case kRTFormatARGB1555: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    case kRTFormatARGBFloat: return {GL_RGBA, GL_FLOAT};
    case kRTFormatRGFloat: return {GL_RG_EXT, GL_FLOAT};
    case kRTFormatRGHalf: return {GL_RG_EXT, GLenum(gGraphicsCaps.halfFloatType)};
    case kRTFormatRFloat: return {GL_RED_EXT, GL_FLOAT};
    case kRTFormatRHalf: return {GL_RED_EXT, GLenum(gGraphicsCaps.halfFloatType)};
    case kRTFormatR8: return {GL_RED_EXT, GL_UNSIGNED_BYTE};
    default: return {0, 0};
    }
}

// Removes every cached framebuffer that uses the surface. Erasing moves the next entry into slot
// i, so i advances only past entries that stay. Entries named 0 are kept, as 0 is the default
// framebuffer and cannot be deleted.
void DeleteCachedFramebuffersOf(const RenderSurfaceGLES2* surface)
{
    for (size_t i = 0; i < gES2.framebuffers.size();)
    {
        CachedFramebufferGLES2& entry = gES2.framebuffers[i];
        if (!SetHoldsGLES2(entry.set, surface) || entry.name == 0)
        {
            ++i;
            continue;
        }
        // The old binding is put back after the detaching. If it was the very framebuffer being
        // deleted, GL falls back to 0, and DestroyRenderSurfaceGLES2 then binds the back buffer.
        const GLint previous = GetBoundFramebufferGLES2();
        gGL.BindFramebuffer(GL_FRAMEBUFFER, entry.name);
        // Attaching render buffer 0 empties the attachment point, whatever it held.
        for (int c = 0; c < entry.set.count; ++c)
            gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + c, GL_RENDERBUFFER, 0);
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        gGL.DeleteFramebuffers(1, &entry.name);
        gES2.framebuffers.erase(gES2.framebuffers.begin() + i);
    }
}
} // namespace

// Puts everything back to an untouched back buffer without asking GL anything; that waits for
// InitializeBackBufferGLES2. The device gets handles to the two records inside gES2.
void StartRenderSurfacesGLES2(GfxDevice& device)
{
    gES2.device = &device;
    ResetBackBufferRecord(gES2.backBufferColor, true);
    ResetBackBufferRecord(gES2.backBufferDepth, false);
    gES2.pending = gES2.applied = BackBufferSetGLES2();
    gES2.isApplied = true;
    gES2.forceBind = false;
    gES2.initialized = false;
    gES2.viewportDirty = gES2.scissorDirty = false;
    gES2.framebuffers.clear();
    // A provisional name. Without this entry, a lookup of the back buffer set would generate a new
    // framebuffer for it.
    CacheFramebufferGLES2(BackBufferSetGLES2(), 0);
    device.SetBackBufferColorSurface(RenderSurfaceHandle(&gES2.backBufferColor));
    device.SetBackBufferDepthSurface(RenderSurfaceHandle(&gES2.backBufferDepth));
}

// Makes a colour surface in one of three ways: in the given texture, around the given render
// buffer, or with a render buffer of its own when both are 0. All checks come before the
// allocation, so a refused request has nothing to free and answers an empty handle.
RenderSurfaceHandle CreateRenderColorSurfaceGLES2(TextureID texture, GLuint glRenderBuffer, int width, int height,
                                                  int dimension, UInt32 flags, int format, int samples)
{
    if (!gGraphicsCaps.hasRenderToTexture || format < 0 || format >= kRTFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return RenderSurfaceHandle();
    // Dimension 2 is a flat texture and 4 a cube map.
    if (dimension != 2 && dimension != 4)
    {
        ErrorString(FormatString("RenderTexture: dimension %d cannot be rendered into", dimension).c_str());
        return RenderSurfaceHandle();
    }
    // Formats GL has no storage for here (the default ones are resolved by the caller).
    const bool renderBuffer = texture == 0 && glRenderBuffer == 0;
    // A render buffer can only be ARGB32 or RGB565, while a texture can have any format that
    // GetColorFormatGLES2 knows. ARGBHalf, for example, is refused without a texture and accepted
    // with one, if the caps allow it.
    if (!IsDepthColorFormatGLES2(format) && glRenderBuffer == 0 &&
        (renderBuffer ? format != kRTFormatARGB32 && format != kRTFormatRGB565 : GetColorFormatGLES2(format).format == 0))
    {
        ErrorString(FormatString("RenderTexture: no %s of format %d", renderBuffer ? "render buffer" : "texture", format).c_str());
        return RenderSurfaceHandle();
    }
    RenderSurfaceGLES2* surface = NewSurfaceGLES2(texture, glRenderBuffer, width, height, flags, format, samples, true);
    surface->dimension = dimension;
    // Only the record is needed here. Framebuffers built with it get no colour image.
    if (IsDepthColorFormatGLES2(format))
        return RenderSurfaceHandle(surface);

    if (texture != 0 && glRenderBuffer == 0)
    {
        ColorFormatGLES2 gl = GetColorFormatGLES2(format);
        // ES 2 wants the internal format to equal the format, which is why the sRGB case changes
        // both.
        GLenum internalFormat = gl.format;
        if ((flags & kSurfaceCreateSRGB) && format == kRTFormatARGB32)
            internalFormat = gl.format = GL_SRGB_ALPHA_EXT;
        // TexImage2D and TexParameteri act on the bound texture, so it is put on unit 0 first.
        gES2.device->SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
        if (dimension == 4)
        {
            // The six face targets are consecutive enums. A null pointer allocates the storage and
            // leaves its contents undefined.
            for (int face = 0; face < 6; ++face)
                gGL.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(internalFormat), width, height, 0,
                               gl.format, gl.type, nullptr);
        }
        else
        {
            gGL.TexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, gl.format, gl.type, nullptr);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // This creates the smaller levels, so level 0 must have its storage by now.
        if (flags & kSurfaceCreateMipmap)
            gGL.GenerateMipmap(dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
    else if (glRenderBuffer == 0)
    {
        surface->glRenderBuffer =
            MakeRenderbufferGLES2(format == kRTFormatARGB32 ? GL_RGBA8_OES : GL_RGB565, width, height, surface->samples);
    }
    return RenderSurfaceHandle(surface);
}

// Makes a depth surface in a texture, around a given render buffer or with its own render buffer.
// A kDepthFormatNone request without a texture yields a valid record that has no storage.
RenderSurfaceHandle CreateRenderDepthSurfaceGLES2(TextureID texture, GLuint glRenderBuffer, int width, int height,
                                                  UInt32 flags, int depthFormat, int samples)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return RenderSurfaceHandle();
    RenderSurfaceGLES2* surface =
        NewSurfaceGLES2(texture, glRenderBuffer, width, height, flags, depthFormat, samples, false);

    // Begins with 16 bits and improves on it where the device can. A 24-bit request prefers packed
    // depth and stencil, then plain 24 bits; if neither exists it ends up with 16 bits.
    // internalFormat is for render buffers, textureFormat and type are for textures.
    GLenum internalFormat = GL_DEPTH_COMPONENT16, textureFormat = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_SHORT;
    if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasPackedDepthStencil)
    {
        internalFormat = GL_DEPTH24_STENCIL8_OES;
        textureFormat = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
        surface->packedDepthStencil = 1;
    }
    else if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasDepth24)
    {
        internalFormat = GL_DEPTH_COMPONENT24_OES;
        type = GL_UNSIGNED_INT;
    }
    else if (gGraphicsCaps.hasNonLinearDepth)
    {
        internalFormat = GL_DEPTH_COMPONENT16_NONLINEAR_NV;
    }

    // NewSurfaceGLES2 has already asked for the GL name, so a texture that is in use is found in
    // the map here.
    if (TextureIDMap::Get().Find(texture) != 0 && glRenderBuffer == 0)
    {
        gES2.device->SetTexture(kShaderFragment, 0, 0, texture, 2, INFINITY);
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GLint(textureFormat), width, height, 0, textureFormat, type, nullptr);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With the compare mode on, sampling answers the result of the depth comparison instead of
        // the stored depth.
        if (flags & kSurfaceCreateShadowmap)
        {
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        // Leaves unit 0 empty. Sampling a texture that is also attached to the bound framebuffer
        // is undefined in GL.
        gES2.device->SetTexture(kShaderFragment, 0, 0, 0, 2, INFINITY);
    }
    else if (depthFormat != kDepthFormatNone && glRenderBuffer == 0)
    {
        surface->glRenderBuffer = MakeRenderbufferGLES2(internalFormat, width, height, surface->samples);
    }
    return RenderSurfaceHandle(surface);
}

// On a cache hit GL is not touched; on a miss the new framebuffer is left bound. Callers must
// therefore bind what they need afterwards, and read the old binding beforehand if they want it
// back.
GLuint GetOrCreateFramebufferGLES2(const RenderTargetSetGLES2& set)
{
    if (const CachedFramebufferGLES2* entry = FindCachedGLES2(set))
        return entry->name;
    GLuint name = 0;
    gGL.GenFramebuffers(1, &name);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, name);

    GLenum drawBuffers[4] = {};
    for (int i = 0; i < set.count; ++i)
    {
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        drawBuffers[i] = attachment;
        const RenderSurfaceGLES2* color = set.color[i];
        // An empty slot keeps its place in the draw buffer list, so the later outputs still reach
        // their own attachments.
        if (color == nullptr)
        {
            drawBuffers[i] = GL_NONE;
            continue;
        }
        const GLuint texture = TextureIDMap::Get().Find(color->textureID);
        if (texture == 0 || IsDepthColorFormatGLES2(color->format))
        {
            gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, color->glRenderBuffer);
            // A record without storage, such as a depth-format colour surface, receives no colour
            // output.
            if (color->glRenderBuffer == 0)
                drawBuffers[i] = GL_NONE;
        }
        else if (color->dimension == 4)
        {
            // Faces outside the cube are pulled to its ends: -1 becomes 0 and 7 becomes 5.
            const int face = std::clamp(set.face, 0, 5);
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture,
                                     set.mipLevel);
        }
        else if (color->samples > 1 && gGraphicsCaps.hasMultiSampleRenderToTexture)
        {
            // With this extension the driver resolves the samples into the texture by itself, so
            // no separate resolve is needed.
            gGL.FramebufferTexture2DMultisampleEXT(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, set.mipLevel,
                                                   color->samples);
        }
        else
        {
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, set.mipLevel);
        }
    }
    if (gGraphicsCaps.hasNVDrawBuffers)
        gGL.DrawBuffersNV(set.count, drawBuffers);

    if (const RenderSurfaceGLES2* depth = set.depth)
    {
        const GLuint texture = TextureIDMap::Get().Find(depth->textureID);
        if (texture != 0)
        {
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            // A packed texture also serves as the stencil attachment. Otherwise name 0 leaves that
            // point empty.
            const bool stencil = gGraphicsCaps.hasPackedDepthStencilCube && depth->packedDepthStencil;
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, stencil ? texture : 0, 0);
        }
        else
        {
            // ES 2 has no combined attachment point, so a packed render buffer is attached twice.
            gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->glRenderBuffer);
            gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                        depth->packedDepthStencil ? depth->glRenderBuffer : 0);
        }
    }
    // An incomplete framebuffer is logged but still cached, so the message comes once per set and
    // not at every bind.
    CheckFramebufferComplete();
    gES2.framebuffers.push_back({set, name});
    return name;
}

// Tells GL that the contents of the bound framebuffer need not be kept, which spares tile-based
// GPUs from writing them to memory. The applied set has to be the bound one.
void DiscardAttachmentsGLES2(bool color, bool depth)
{
    if ((!color && !depth) || !gGraphicsCaps.hasDiscardFramebuffer)
        return;
    // The default framebuffer names its buffers, not attachment points.
    const bool defaultFramebuffer =
        gES2.applied.color[0] != nullptr && gES2.applied.color[0]->isBackBuffer && GetBoundFramebufferGLES2() == 0;
    const GLenum attachments[3] = {defaultFramebuffer ? GLenum(GL_COLOR_EXT) : GLenum(GL_COLOR_ATTACHMENT0),
                                   defaultFramebuffer ? GLenum(GL_DEPTH_EXT) : GLenum(GL_DEPTH_ATTACHMENT),
                                   defaultFramebuffer ? GLenum(GL_STENCIL_EXT) : GLenum(GL_STENCIL_ATTACHMENT)};
    // Selects a run of the array: colour alone is entry 0, depth alone is entries 1 and 2 because
    // the stencil goes with it, and both together are all three.
    const int first = color ? 0 : 1;
    const int count = color && depth ? 3 : color ? 1 : 2;
    gGL.DiscardFramebufferEXT(GL_FRAMEBUFFER, count, attachments + first);
}

// Frees a surface with its texture, framebuffers and render buffer, then empties the caller's
// handle. Null and back buffer surfaces are left alone, and for those the handle stays as it was.
void DestroyRenderSurfaceGLES2(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES2* surface = SurfaceGLES2(handle);
    if (surface == nullptr || surface->isBackBuffer)
        return;
    if (surface->textureID != 0)
        gES2.device->DeleteTexture(surface->textureID);
    // Must come before the record is freed: sets are compared by address, and a new surface at the
    // same address would find the old framebuffer.
    DeleteCachedFramebuffersOf(surface);
    if (SetHoldsGLES2(gES2.pending, surface))
    {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // The surface was the requested target, so both sets go to the back buffer and count as
        // applied, which makes the bind below necessary.
        gES2.pending = gES2.applied = BackBufferSetGLES2();
        gES2.isApplied = true;
        BindSetFramebufferGLES2(gES2.applied);
    }
    else if (SetHoldsGLES2(gES2.applied, surface))
    {
        // Here another set is already waiting. Only the applied side is replaced; pending stays,
        // and the next apply still switches to it.
        gES2.applied = BackBufferSetGLES2();
        BindSetFramebufferGLES2(gES2.applied);
    }
    if (surface->glRenderBuffer != 0)
        gGL.DeleteRenderbuffers(1, &surface->glRenderBuffer);
    VELMO_DELETE(surface, kMemGfxDevice);
    handle = RenderSurfaceHandle();
}

// Records the wanted set and binds nothing. True means the pending set has changed; false covers
// both a refused call and a set that was already pending.
bool SetRenderTargetsGLES2(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                           int face)
{
    if (count < 0 || count > 4 || (count > 0 && colors == nullptr))
    {
        ErrorString(FormatString("SetRenderTargets: %d colour targets (0 to 4)", count).c_str());
        return false;
    }
    RenderTargetSetGLES2 set;
    for (int i = 0; i < count; ++i)
        set.color[i] = SurfaceGLES2(colors[i]);
    set.depth = SurfaceGLES2(depth);
    set.count = count;
    set.mipLevel = mipLevel;
    set.face = face;
    // Compared with the pending set, not the applied one. Going from A to B and back to A before
    // an apply therefore counts as two changes, although GL never leaves A.
    if (set == gES2.pending)
        return false;
    ++gES2.device->GetFrameStats().counters[GfxDeviceStats::kRenderTargetChanges];
    // The first change is the last moment when the display's own framebuffer is sure to be bound,
    // so its name is read now.
    InitializeBackBufferGLES2();
    // Done before the switch, while the framebuffer being left is still bound.
    ExecutePendingDiscardsGLES2();
    gES2.pending = set;
    gES2.isApplied = false;
    return true;
}

void ApplyRenderTargetsGLES2()
{
    if (gES2.isApplied)
        return;
    // Set before the work starts, so a call that comes back here from the clear below returns at
    // once.
    gES2.isApplied = true;
    InitializeBackBufferGLES2();
    // Kept because applied is overwritten before the mips of the old target are made.
    RenderSurfaceGLES2* oldColor = gES2.applied.color[0];
    // Back to the set GL still holds (a target set and left): nothing to bind.
    const bool changed = !(gES2.pending == gES2.applied);
    gES2.applied = gES2.pending;
    if (changed || gES2.forceBind)
    {
        BindSetFramebufferGLES2(gES2.applied);
        gES2.forceBind = false;
    }
    else
    {
        // The binding is already right, so only rectangles that were held back need to go out.
        if (gES2.viewportDirty)
            gGL.Viewport(gES2.viewport[0], gES2.viewport[1], gES2.viewport[2], gES2.viewport[3]);
        if (gES2.scissorDirty)
            gGL.Scissor(gES2.scissor[0], gES2.scissor[1], gES2.scissor[2], gES2.scissor[3]);
        gES2.viewportDirty = gES2.scissorDirty = false;
    }
    // Clears act on the bound framebuffer and have to follow the bind.
    ExecutePendingClearsGLES2();
    // Both flags are required. Moving from A to B rebuilds the mips of A here, once rendering into
    // it has ended; going from A to B and back without an apply rebuilds nothing. Only the first
    // colour target is considered.
    const UInt32 autoMips = kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
    if (changed && oldColor != nullptr && (oldColor->flags & autoMips) == autoMips)
    {
        gES2.device->SetTexture(kShaderFragment, 0, 0, oldColor->textureID, oldColor->dimension, INFINITY);
        gGL.GenerateMipmap(oldColor->dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
}

// Answers from the pending set, so a caller sees the target it has just set even before GL is
// switched.
RenderSurfaceHandle GetActiveColorSurfaceGLES2()
{
    return RenderSurfaceHandle(gES2.pending.color[0]);
}

RenderSurfaceHandle GetActiveDepthSurfaceGLES2()
{
    return RenderSurfaceHandle(gES2.pending.depth);
}

// Only places marks. The discard waits until the target set is left, so it is marked only for a
// surface that is a current target; the clear waits until the surface is next entered. Each mark
// is set only where the device has a use for it.
void DiscardContentsGLES2(RenderSurfaceHandle handle)
{
    RenderSurfaceGLES2* surface = SurfaceGLES2(handle);
    if (surface == nullptr)
        return;
    const bool pendingTarget = surface->isColor ? gES2.pending.color[0] == surface : gES2.pending.depth == surface;
    surface->discardPending = pendingTarget && gGraphicsCaps.hasDiscardFramebuffer ? 1 : 0;
    surface->clearPending = gGraphicsCaps.needsClearBeforeRendering ? 1 : 0;
}

// Resolves the bound framebuffer into the destination's texture. The source handle is only
// checked, never bound, so the source must already be the colour attachment of the bound
// framebuffer. Without Apple's extension nothing happens.
void ResolveColorSurfaceGLES2(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurfaceGLES2* source = SurfaceGLES2(sourceHandle);
    RenderSurfaceGLES2* destination = SurfaceGLES2(destinationHandle);
    if (source != nullptr && destination != nullptr && (!source->isColor || !destination->isColor))
    {
        ErrorString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (source == nullptr || destination == nullptr || TextureIDMap::Get().Find(destination->textureID) == 0 ||
        source->glRenderBuffer == 0)
    {
        ErrorString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    if (!gGraphicsCaps.hasAppleMultiSample)
        return;
    // The marked depth is dropped before the resolve, while its framebuffer is bound for both
    // reading and drawing.
    if (gES2.applied.depth != nullptr && gES2.applied.depth->discardPending)
    {
        DiscardAttachmentsGLES2(false, true);
        gES2.applied.depth->discardPending = 0;
    }
    // Read before the next line, which may bind a newly built framebuffer.
    const GLint bound = GetBoundFramebufferGLES2();
    const GLuint target = GetOrCreateFramebufferGLES2(MakeSetGLES2(destination, &gES2.backBufferDepth));
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, target);
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, GLuint(bound));
    gGL.ResolveMultisampleFramebufferAPPLE();
    // Both bindings back to the multisampled target, so the lazy binding'gES2 view of GL stays true.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    // With the mark gone, leaving the set does not throw the multisampled colour away.
    if (gES2.applied.color[0] != nullptr)
        gES2.applied.color[0]->discardPending = 0;
}

namespace
{
// A single-sample copy of a multisampled source, bound; null when the source needs none.
RenderSurfaceHandle ResolveIntoTemporaryGLES2(RenderSurfaceGLES2* source)
{
    // glReadPixels and glCopyTexSubImage2D cannot read a multisampled framebuffer, hence the copy.
    if (source == nullptr || source->samples <= 1 || !gGraphicsCaps.hasAppleMultiSample)
        return RenderSurfaceHandle();
    RenderSurfaceHandle temporary = CreateRenderColorSurfaceGLES2(gES2.device->CreateTextureID(), 0, source->width,
                                                                  source->height, 2, 0, source->format, 1);
    if (!temporary.IsValid())
        return temporary;
    ResolveColorSurfaceGLES2(RenderSurfaceHandle(source), temporary);
    // This set has no depth, unlike the one the resolve used, so the temporary gets two cached
    // framebuffers. Destroying it removes both.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GetOrCreateFramebufferGLES2(MakeSetGLES2(SurfaceGLES2(temporary), nullptr)));
    return temporary;
}

void ReleaseTemporaryGLES2(RenderSurfaceHandle& temporary, GLint previous)
{
    if (!temporary.IsValid())
        return;
    // The old framebuffer is bound first, so that the one deleted with the temporary is not in
    // use.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    DestroyRenderSurfaceGLES2(temporary);
}

// Zero bytes mark an image format that cannot be read back. A format of 0 with a byte count means
// it can be, but only through the RGBA conversion.
struct ReadbackFormatGLES2
{
    GLenum format;
    GLenum type;
    int bytes;
};

// The GL layout of the image formats read back; ARGB32 has none (always converted).
ReadbackFormatGLES2 GetReadbackFormatGLES2(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return {GL_ALPHA, GL_UNSIGNED_BYTE, 1};
    case kTexFormatRGB24: return {GL_RGB, GL_UNSIGNED_BYTE, 3};
    case kTexFormatRGBA32: return {GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case kTexFormatARGB32: return {0, 0, 4};
    case kTexFormatRGB565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    default: return {0, 0, 0};
    }
}
} // namespace

// Copies a rectangle of the current target into the image. It answers false, without touching GL,
// for an unsupported image format, an empty image or a rectangle without area.
bool ReadbackImageGLES2(ImageView& image, int left, int bottom, int width, int height, int destX, int destY)
{
    const ReadbackFormatGLES2 layout = GetReadbackFormatGLES2(image.GetFormat());
    if (layout.bytes == 0 || image.IsEmpty() || width <= 0 || height <= 0)
        return false;
    ApplyRenderTargetsGLES2();
    const GLint previous = GetBoundFramebufferGLES2();
    RenderSurfaceHandle temporary = ResolveIntoTemporaryGLES2(gES2.pending.color[0]);
    // Rows are packed without padding. At the default alignment of 4, a row of 5 RGB24 pixels
    // would take 16 bytes instead of 15.
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint readFormat = 0, readType = 0;
    // Asked after the temporary is bound, because the answer depends on the bound framebuffer.
    // Apart from this pair, ES 2 guarantees only RGBA with unsigned bytes.
    gGL.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    gGL.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    // Straight into the image only when the rectangle lands inside it; the
    // blit of the other path clips.
    const bool direct = layout.format != 0 && GLenum(readFormat) == layout.format && GLenum(readType) == layout.type &&
                        width == image.GetWidth() && image.GetRowBytes() == width * layout.bytes && destX == 0 &&
                        destY >= 0 && destY <= image.GetHeight() - height;
    if (direct)
    {
        // Moves to row destY: with 400 bytes per row, destY 2 starts at byte 800. The rows are
        // full width, so GL can write them in one run.
        UInt8* destination = image.GetData() + size_t(destY) * image.GetRowBytes();
        gGL.ReadPixels(left, bottom, width, height, layout.format, layout.type, destination);
    }
    else
    {
        // The cast makes the product a size_t from the first factor on, so large rectangles do not
        // overflow int.
        dynamic_array<UInt8> scratch(size_t(width) * height * 4, UInt8(0), kMemTempAlloc);
        gGL.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
        BlitImageAt(image, destX, destY, ImageView(width, height, width * 4, kTexFormatRGBA32, scratch.data()));
    }
    ReleaseTemporaryGLES2(temporary, previous);
    return true;
}

// Copies part of the current colour target into level 0 of the destination's texture, starting at
// its corner. Back buffers and null are ignored.
void GrabIntoSurfaceGLES2(RenderSurfaceHandle destinationHandle, int x, int y, int width, int height)
{
    RenderSurfaceGLES2* destination = SurfaceGLES2(destinationHandle);
    if (destination == nullptr || destination->isBackBuffer)
        return;
    if (TextureIDMap::Get().Find(destination->textureID) == 0)
    {
        ErrorString("RenderTexture: Grabbing into a surface without a texture.");
        return;
    }
    ApplyRenderTargetsGLES2();
    RenderSurfaceGLES2* source = gES2.pending.color[0];
    const GLint previous = GetBoundFramebufferGLES2();
    // A grab of the whole multisampled source resolves straight into the destination and saves the
    // temporary copy.
    if (source != nullptr && source->samples > 1 && gGraphicsCaps.hasAppleMultiSample && x == 0 && y == 0 &&
        width == source->width && height == source->height)
    {
        ResolveColorSurfaceGLES2(RenderSurfaceHandle(source), destinationHandle);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        return;
    }
    RenderSurfaceHandle temporary = ResolveIntoTemporaryGLES2(source);
    // CopyTexSubImage2D writes to the bound texture and reads from the bound framebuffer, which is
    // the temporary if one was made.
    gES2.device->SetTexture(kShaderFragment, 0, 0, destination->textureID, 2, INFINITY);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    ReleaseTemporaryGLES2(temporary, previous);
}

// The rectangle is stored in any case, because each bind sends it again. It goes to GL at once
// only if no target set is waiting.
void SetViewportGLES2(int x, int y, int width, int height)
{
    const int rect[4] = {x, y, width, height};
    std::copy(rect, rect + 4, gES2.viewport);
    if (gES2.isApplied)
        gGL.Viewport(x, y, width, height);
    else
        gES2.viewportDirty = true;
}

void SetScissorGLES2(int x, int y, int width, int height)
{
    const int rect[4] = {x, y, width, height};
    std::copy(rect, rect + 4, gES2.scissor);
    if (gES2.isApplied)
        gGL.Scissor(x, y, width, height);
    else
        gES2.scissorDirty = true;
}

// Returns to the back buffer for a new frame. The bind is forced even if the set has not changed,
// since GL may have another framebuffer bound by now. The clear marks take effect only on devices
// that need a clear before rendering.
void BeginFrameGLES2(bool clearBackBuffer)
{
    gES2.backBufferColor.clearPending = gES2.backBufferDepth.clearPending = clearBackBuffer ? 1 : 0;
    gES2.pending = BackBufferSetGLES2();
    gES2.isApplied = false;
    gES2.forceBind = true;
}

void EndFrameGLES2()
{
    // Depth and stencil are not needed once the frame is done; the colour is kept for display. If
    // another target is still applied, the bound framebuffer is not the back buffer's and nothing
    // is dropped.
    if (gES2.applied.depth == &gES2.backBufferDepth)
        DiscardAttachmentsGLES2(false, true);
}

// For a new GL context: the old names mean nothing there, so the cache is emptied without deleting
// them. The pending set survives and is bound again, with a new framebuffer where needed, at the
// next apply.
void ReloadRenderTargetsGLES2()
{
    gES2.framebuffers.clear();
    CacheFramebufferGLES2(BackBufferSetGLES2(), 0);
    gES2.initialized = false;
    gES2.forceBind = true;
    gES2.isApplied = false;
}

// Follows the pending colour target, so a texture made while rendering into another one gets the
// same format.
int GetDefaultRenderTextureFormatGLES2()
{
    return gES2.pending.color[0] != nullptr ? gES2.pending.color[0]->format : gES2.backBufferColor.format;
}

// A set without any colour surface also answers true. Only a depth or shadow-map format outside
// the back buffer answers false, and then SetBlendState masks all channels and Clear skips the
// colour.
bool ActiveTargetHasColor()
{
    const RenderSurfaceGLES2* color = gES2.pending.color[0];
    return color == nullptr || color->isBackBuffer || !IsDepthColorFormatGLES2(color->format);
}

bool ActiveTargetIsMultisampled()
{
    return gES2.pending.color[0] != nullptr && gES2.pending.color[0]->samples > 1;
}

int GetBackBufferDepthFormatGLES2()
{
    return gES2.backBufferDepth.format;
}

// Makes a new record around GL objects that the display owns. If an existing surface is passed,
// its texture id is reused and now leads to the new GL texture; the old record is neither changed
// nor freed.
RenderSurfaceHandle CreateDisplayColorSurfaceGLES2(RenderSurfaceHandle existing, GLuint glTexture,
                                                   GLuint glRenderBuffer, int width, int height, bool color32Bit,
                                                   int samples, bool isBackBuffer)
{
    const TextureID texture = existing.IsValid() ? existing.object->textureID : gES2.device->CreateTextureID();
    TextureIDMap::Get().Set(texture, glTexture);
    RenderSurfaceGLES2* surface = NewSurfaceGLES2(texture, glRenderBuffer, width, height, 0,
                                             color32Bit ? kRTFormatARGB32 : kRTFormatRGB565, samples, true);
    surface->isBackBuffer = isBackBuffer ? 1 : 0;
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle CreateDisplayDepthSurfaceGLES2(RenderSurfaceHandle existing, GLuint glTexture,
                                                   GLuint glRenderBuffer, int width, int height, bool depth24Bit,
                                                   int samples, bool isBackBuffer)
{
    const TextureID texture = existing.IsValid() ? existing.object->textureID : gES2.device->CreateTextureID();
    TextureIDMap::Get().Set(texture, glTexture);
    RenderSurfaceGLES2* surface = NewSurfaceGLES2(texture, glRenderBuffer, width, height, 0,
                                             depth24Bit ? kDepthFormat24 : kDepthFormat16, samples, false);
    // Set from the request and the caps, as the given render buffer is not examined. With the
    // mark, the framebuffer attaches it as stencil too.
    surface->packedDepthStencil = depth24Bit && gGraphicsCaps.hasPackedDepthStencil ? 1 : 0;
    surface->isBackBuffer = isBackBuffer ? 1 : 0;
    return RenderSurfaceHandle(surface);
}

// Frees only the record. The GL texture and render buffer are left to the display. The two records
// inside gES2 are not heap memory and must never reach the delete.
void DeleteDisplaySurfaceGLES2(RenderSurfaceHandle handle)
{
    RenderSurfaceGLES2* surface = SurfaceGLES2(handle);
    if (surface == nullptr || surface == &gES2.backBufferColor || surface == &gES2.backBufferDepth)
        return;
    // The device must not keep a back buffer that is gone: its own records take over.
    if (IsGfxDevicePresent() && &GetGfxDevice() == gES2.device)
    {
        if (gES2.device->GetBackBufferColorSurface().object == surface)
            gES2.device->SetBackBufferColorSurface(RenderSurfaceHandle(&gES2.backBufferColor));
        if (gES2.device->GetBackBufferDepthSurface().object == surface)
            gES2.device->SetBackBufferDepthSurface(RenderSurfaceHandle(&gES2.backBufferDepth));
    }
    // The display's framebuffers are its owner's, but their records go: a later surface at this address must not
    // find a framebuffer that its owner may have deleted.
    std::erase_if(gES2.framebuffers,
                  [surface](const CachedFramebufferGLES2& entry) { return SetHoldsGLES2(entry.set, surface); });
    VELMO_DELETE(surface, kMemGfxDevice);
}

// Ties the display's own framebuffer to its surfaces, so later lookups of this set find it and do
// not build another. An empty handle stands for the matching built-in record.
void RegisterDisplayFramebufferGLES2(RenderSurfaceHandle color, RenderSurfaceHandle depth, GLuint glFramebuffer)
{
    RenderSurfaceGLES2* c = color.IsValid() ? SurfaceGLES2(color) : &gES2.backBufferColor;
    RenderSurfaceGLES2* d = depth.IsValid() ? SurfaceGLES2(depth) : &gES2.backBufferDepth;
    CacheFramebufferGLES2(MakeSetGLES2(c, d), glFramebuffer);
}

void SetBackBufferSurfacesGLES2(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    RenderSurfaceGLES2* c = color.IsValid() ? SurfaceGLES2(color) : &gES2.backBufferColor;
    RenderSurfaceGLES2* d = depth.IsValid() ? SurfaceGLES2(depth) : &gES2.backBufferDepth;
    // Looked up before the copies below, under the addresses of the display's surfaces, where
    // RegisterDisplayFramebufferGLES2 has put it.
    const GLuint framebuffer = GetOrCreateFramebufferGLES2(MakeSetGLES2(c, d));
    // The contents are copied into the built-in record, whose address stays the key of the back
    // buffer set. Handles to it therefore remain good.
    if (c != &gES2.backBufferColor)
        gES2.backBufferColor = *c;
    if (d != &gES2.backBufferDepth)
        gES2.backBufferDepth = *d;
    // The copied records may come from surfaces that were not marked as back buffers.
    gES2.backBufferColor.isBackBuffer = gES2.backBufferDepth.isBackBuffer = 1;
    CacheFramebufferGLES2(BackBufferSetGLES2(), framebuffer);
    // Keeps InitializeBackBufferGLES2 from replacing the name and the formats with whatever GL
    // reports.
    gES2.initialized = true;
    gES2.backBufferColor.clearPending = gES2.backBufferDepth.clearPending = 1;
    gES2.pending = BackBufferSetGLES2();
    gES2.isApplied = false;
    gES2.forceBind = true;
}

// Sets up a display from its framebuffer and render buffers in one call, with 32-bit colour and
// 24-bit depth. The caller keeps the two records and gives them to DeleteDisplaySurfaceGLES2 when
// done.
DisplaySurfaces RegisterDisplayBuffersGLES2(GLuint glFramebuffer, GLuint colorRenderBuffer, GLuint depthRenderBuffer,
                                           int width, int height, int samples)
{
    DisplaySurfaces display;
    display.color = CreateDisplayColorSurfaceGLES2(RenderSurfaceHandle(), 0, colorRenderBuffer, width, height, true,
                                                   samples, true);
    display.depth = CreateDisplayDepthSurfaceGLES2(RenderSurfaceHandle(), 0, depthRenderBuffer, width, height, true,
                                                   samples, true);
    // Must come before the next call, which would otherwise find no framebuffer for these surfaces
    // and build its own.
    RegisterDisplayFramebufferGLES2(display.color, display.depth, glFramebuffer);
    SetBackBufferSurfacesGLES2(display.color, display.depth);
    return display;
}
