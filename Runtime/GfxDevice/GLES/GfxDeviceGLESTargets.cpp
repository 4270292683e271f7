// The GLES devices' render targets and read-back. Level 2 forwards to the
// lazy target module (RenderSurfaceGLES2.h); level 3 binds framebuffer
// objects from its cache (RenderSurfaceGLES30.h) at once and resolves
// multisampled sources through temporary single-sample framebuffers.
#include <cmath>
#include <cstring>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES2.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES30.h"
#include "Runtime/GfxDevice/Image/ImageView.h"

// ---------------------------------------------------------------- level 2

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, int dimension, int format, UInt32 createFlags)
{
    // The unnamed int parameter is dropped: the module gets a constant 0 as its second argument,
    // and samples moves from the middle to the end of the list.
    return CreateRenderColorSurfaceGLES2(texture, 0, width, height, dimension, createFlags, format, samples);
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int, int depthFormat, UInt32 createFlags)
{
    return CreateRenderDepthSurfaceGLES2(texture, 0, width, height, createFlags, depthFormat, samples);
}

void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // An invalid handle leaves before the invalidation below, so destroying nothing does not cost
    // a state reset.
    if (!surface.IsValid())
        return;
    DestroyRenderSurfaceGLES2(surface);
    // GL itself resets the binding of a deleted texture or framebuffer to 0. A remembered binding
    // would not notice, so the state is dropped after the deletion.
    InvalidateState();
}

void GfxDeviceGLES20::SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                       int mipLevel, CubemapFace face)
{
    // The colour mask of the blend state depends on the target.
    if (SetRenderTargetsGLES2(count, colors, depth, mipLevel, int(face)))
        m_State.currentBlend = nullptr;
}

void GfxDeviceGLES20::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    ResolveColorSurfaceGLES2(source, destination);
}

void GfxDeviceGLES20::DiscardContents(RenderSurfaceHandle& surface)
{
    DiscardContentsGLES2(surface);
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int)
{
    // The index is ignored, so each index gets the same surface.
    return GetActiveColorSurfaceGLES2();
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface()
{
    return GetActiveDepthSurfaceGLES2();
}

bool GfxDeviceGLES20::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    // A read binds the pending targets like a draw, so it reads the active target.
    ApplyPendingTargets();
    // The origin is the lower left corner, and rgba32 must hold width * height * 4 bytes. A row of
    // RGBA bytes is a multiple of four long, so the default pack alignment adds no padding. No GL
    // error is asked for, hence the constant true.
    gGL.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

bool GfxDeviceGLES20::ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    return ReadbackImageGLES2(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                            int height)
{
    GrabIntoSurfaceGLES2(color, x, y, width, height);
}

bool GfxDeviceGLES20::ActiveTargetHasColor()
{
    // The leading :: picks the module's free function; without it the method would call itself
    // without end.
    return ::ActiveTargetHasColor();
}

bool GfxDeviceGLES20::ActiveTargetIsMultisampled()
{
    // The :: matters here for the same reason as in ActiveTargetHasColor.
    return ::ActiveTargetIsMultisampled();
}

// ---------------------------------------------------------------- level 3

namespace
{
// An unchecked cast: the handle must hold a level 3 surface. An empty handle gives null, which the
// caller has to test.
RenderSurfaceGLES30* SurfaceOf(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES30*>(handle.object);
}

// An allow list of normalised formats, which GL can return as RGBA unsigned bytes. Integer and
// floating-point formats fall to the default and are refused, since GL ES 3 reads those with other
// type arguments.
bool IsScreenshotFormatGLES30(GLenum format)
{
    switch (format)
    {
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_R8:
    case GL_RG8:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_RGB565: return true;
    default: return false;
    }
}

// The first colour slot of a framebuffer record that holds a surface, -1 without one.
int FirstColorSlot(const FramebufferGLES30& framebuffer)
{
    // Slots may have gaps: with a count of 2 and the colours null and A the answer is 1. A count
    // of 0 gives -1.
    for (int i = 0; i < framebuffer.key.count; ++i)
    {
        if (framebuffer.key.color[i] != nullptr)
            return i;
    }
    return -1;
}

// The display's colour format when no record tells (a 32-bit display).
const GLenum kDefaultColorFormatGLES30 = GL_RGBA8;

// The current record again (the back buffer's without one), read buffer at its first colour.
void RebindAfterCopy(RenderTargetsGLES30& targets)
{
    FramebufferGLES30* bound = targets.current;
    if (bound != nullptr)
        BindFramebufferGLES30(*bound);
    else
        BindDefaultFramebufferGLES30(targets);
    // After the default bind the back buffer's record serves only to supply a framebuffer name;
    // without that record the name is 0.
    if (bound == nullptr)
        bound = targets.backBuffer;
    // The read buffer belongs to the bound read framebuffer, so it is set after the bind. Setting
    // it earlier would change the framebuffer of the copy instead.
    gGL.ReadBuffer(GetColorBufferGLES30(bound != nullptr ? bound->name : 0, 0));
}

// Blits are clipped by the scissor test: off around them, then as the cache
// says again (an unknown state is left off, which the cache's -1 allows).
class ScopedNoScissorGLES30
{
public:
    explicit ScopedNoScissorGLES30(const GLESDeviceState& state) : m_Enabled(state.scissorEnabled)
    {
        // With 0 the test is off already and neither end of the scope touches GL. Both 1 and -1
        // disable it here, but only 1 enables it again.
        if (m_Enabled != 0)
            gGL.Disable(GL_SCISSOR_TEST);
    }
    ~ScopedNoScissorGLES30()
    {
        if (m_Enabled == 1)
            gGL.Enable(GL_SCISSOR_TEST);
    }
    // A copy's destructor would turn the test on again while the first object's scope is still
    // blitting.
    ScopedNoScissorGLES30(const ScopedNoScissorGLES30&) = delete;
    ScopedNoScissorGLES30& operator=(const ScopedNoScissorGLES30&) = delete;

private:
    int m_Enabled;
};

// Source and destination rectangles are the same on purpose: GL ES 3 resolves a multisampled
// source only with identical rectangles and matching formats. Callers bind both framebuffers and
// choose the read and draw buffers first.
void BlitColor(int width, int height)
{
    gGL.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}
} // namespace

// Asks GL about the bound framebuffer instead of a cached record; its callers here turn to it only
// when no record is current.
bool GfxDeviceGLES30::BoundFramebufferIsMultisampled()
{
    GLint sampleBuffers = 0, samples = 0;
    gGL.GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers > 0)
        return true;
    gGL.GetIntegerv(GL_SAMPLES, &samples);
    // One sample counts as single-sampled, so such a framebuffer is read without a resolve.
    return samples > 1;
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, int dimension, int format, UInt32 createFlags)
{
    return CreateRenderColorSurfaceGLES30(texture, width, height, samples, dimension, format, createFlags);
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, UInt32 createFlags)
{
    return CreateRenderDepthSurfaceGLES30(texture, width, height, samples, dimension, depthFormat, createFlags);
}

void GfxDeviceGLES30::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // Framebuffer keys hold plain surface pointers, so the target state goes along with the
    // surface: a record that outlived its surface would point at freed memory.
    DestroyRenderSurfaceGLES30(m_State.renderTargets, surface);
}

void GfxDeviceGLES30::SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int,
                                       CubemapFace face)
{
    // The unnamed int after depth is not passed on, so unlike at level 2 the mip level plays no
    // part here.
    if (SetRenderTargetsGLES30(m_State.renderTargets, count, colors, depth, int(face)))
        m_State.currentBlend = nullptr;
}

void GfxDeviceGLES30::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    // The resolve is a blit, so the guard has to live until the call below returns.
    const ScopedNoScissorGLES30 noScissor(m_State);
    ResolveColorSurfaceGLES30(m_State.renderTargets, source, destination);
}

void GfxDeviceGLES30::DiscardContents(RenderSurfaceHandle& surface)
{
    DiscardContentsGLES30(m_State.renderTargets, surface);
}

void GfxDeviceGLES30::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (m_State.renderTargets.current == nullptr || !depth.IsValid())
        return; // nothing to read from
    const ScopedNoScissorGLES30 noScissor(m_State);
    ResolveDepthIntoTextureGLES30(m_State.renderTargets, color, depth);
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderColorSurface(int index)
{
    const FramebufferGLES30* current = m_State.renderTargets.current;
    // Without a record the result is an empty handle, not one for the back buffer. Unlike at level
    // 2 the index counts.
    return current != nullptr ? RenderSurfaceHandle(current->GetColorSurface(index)) : RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderDepthSurface()
{
    const FramebufferGLES30* current = m_State.renderTargets.current;
    return current != nullptr ? RenderSurfaceHandle(current->GetDepthSurface()) : RenderSurfaceHandle();
}

bool GfxDeviceGLES30::ActiveTargetHasColor()
{
    const FramebufferGLES30* current = m_State.renderTargets.current;
    // No record means the target is unknown, and the display, which has colour, is assumed.
    if (current == nullptr)
        return true;
    const RenderSurfaceGLES30* color = current->GetColorSurface(0);
    // A surface of the dummy kind counts as colour only when it stands for the back buffer.
    return color != nullptr && (color->kind != RenderSurfaceGLES30::kDummy || color->isBackBuffer);
}

bool GfxDeviceGLES30::ActiveTargetIsMultisampled()
{
    const FramebufferGLES30* current = m_State.renderTargets.current;
    const RenderSurfaceGLES30* color = current != nullptr ? current->GetColorSurface(0) : nullptr;
    // Without a record, or without a first colour, the answer is false; GL is not asked here.
    return color != nullptr && color->samples > 1;
}

// Finds the colour source, then reads it directly or, when it is multisampled, through a resolved
// copy. On false rgba32 has not been written.
bool GfxDeviceGLES30::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    RenderTargetsGLES30& targets = m_State.renderTargets;
    FramebufferGLES30* current = targets.current;
    GLenum format = kDefaultColorFormatGLES30;
    GLenum readBuffer = GL_COLOR_ATTACHMENT0;
    bool multisampled = false;
    if (current != nullptr)
    {
        // The first filled slot is used rather than slot 0, which may be empty. A record without
        // any colour, such as a depth-only one, yields a null surface and the error below.
        const int slot = FirstColorSlot(*current);
        const RenderSurfaceGLES30* surface = slot >= 0 ? current->key.color[slot] : nullptr;
        if (surface == nullptr || !IsScreenshotFormatGLES30(surface->internalFormat))
        {
            ErrorString("Active FBO is not compatible with screenshots");
            return false;
        }
        format = surface->internalFormat;
        readBuffer = GetColorBufferGLES30(current->name, slot);
        multisampled = surface->samples > 1;
    }
    else
    {
        // No record tells what is bound (after a state reset): GL does.
        GLint bound = 0;
        gGL.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        readBuffer = GetColorBufferGLES30(GLuint(bound), 0);
        multisampled = BoundFramebufferIsMultisampled();
    }
    // Both ways below need this: ReadPixels and the resolving blit take their colour from the read
    // buffer chosen here.
    gGL.ReadBuffer(readBuffer);
    if (!multisampled)
    {
        gGL.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
        return true;
    }
    // The copy spans from the origin to the far corner of the rectangle, because a resolving blit
    // cannot shift pixels. With left 10 and width 100 it is 110 wide, and the final read can use
    // left 10 unchanged.
    const int w = left + width, h = bottom + height;
    const ScopedNoScissorGLES30 noScissor(m_State);
    // The copy gets the source's own format, since a resolve between different formats is a GL
    // error.
    FramebufferGLES30* resolve = GetResolveFramebufferGLES30(targets, format, 0, w, h);
    const GLenum attachment0 = GL_COLOR_ATTACHMENT0;
    // Only the draw binding moves, so the multisampled source stays bound for reading during the
    // blit. DrawBuffers acts on the framebuffer just bound and must follow it.
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve->name);
    gGL.DrawBuffers(1, &attachment0);
    BlitColor(w, h);
    // Now the single-sample copy becomes the read source; ReadPixels on a multisampled framebuffer
    // would fail.
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, resolve->name);
    gGL.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gGL.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    // Both bindings point at the temporary framebuffer by now, and later draws would land in it
    // without this.
    RebindAfterCopy(targets);
    return true;
}

// The direct way needs rows that match byte for byte. For a 256 x 256 RGBA32 image with 1024-byte
// rows and a read of 256 x 64, destY 192 passes (192 <= 256 - 64), while 193 goes through the
// block.
bool GfxDeviceGLES30::ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    // Straight into the image only when the rectangle lands inside it; otherwise
    // through a block, whose blit clips to the image.
    if (image.GetFormat() == kTexFormatRGBA32 && destX == 0 && image.GetRowBytes() == width * 4 && destY >= 0 &&
        destY <= image.GetHeight() - height)
        return CaptureScreenshot(left, bottom, width, height, image.GetData() + size_t(destY) * image.GetRowBytes());
    // The cast comes first so that the product is computed in size_t and not in int.
    dynamic_array<UInt8> block(size_t(width) * height * 4, UInt8(0), kMemTempAlloc);
    const bool read = CaptureScreenshot(left, bottom, width, height, block.data());
    // After a failed capture the block holds only its zeros, so the image is left as it was.
    if (read)
        BlitImageAt(image, destX, destY, ImageView(width, height, width * 4, kTexFormatRGBA32, block.data()));
    return read;
}

// Copies a rectangle of the active colour target to the lower left corner of a surface, by the
// cheapest way GL permits: a texture copy, one blit, or a resolve followed by a blit.
void GfxDeviceGLES30::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y,
                                            int width, int height)
{
    RenderSurfaceGLES30* color = SurfaceOf(colorHandle);
    // An empty handle is passed over without a message.
    if (color == nullptr)
        return;
    if (color->samples > 1)
    {
        ErrorString("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported");
        return;
    }
    RenderTargetsGLES30& targets = m_State.renderTargets;
    FramebufferGLES30* current = targets.current;
    const int slot = current != nullptr ? FirstColorSlot(*current) : -1;
    const RenderSurfaceGLES30* source = slot >= 0 ? current->key.color[slot] : nullptr;
    // With a current record its surface decides, and a record without colour counts as
    // single-sampled. GL is asked only when no record exists.
    const bool multisampled = current != nullptr ? source != nullptr && source->samples > 1
                                                 : BoundFramebufferIsMultisampled();
    // CopyTexSubImage2D reads the bound read framebuffer and raises an error when that is
    // multisampled, hence the last condition.
    if (color->kind == RenderSurfaceGLES30::kTexture2D && current == nullptr && !multisampled)
    {
        // The copy writes to whatever texture is bound, so the target texture is bound first. It
        // goes through the device's own method, because a raw GL bind would bypass its
        // bookkeeping.
        SetTexture(kShaderFragment, 0, 0, color->textureID, 2, INFINITY);
        gGL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }

    // The scissor test clips blits but not the texture copy above, so the guard starts only here.
    const ScopedNoScissorGLES30 noScissor(m_State);
    FramebufferKeyGLES30 key;
    key.count = 1;
    key.color[0] = color;
    FramebufferGLES30* destination = GetFramebufferGLES30(targets, key, -1);
    GLenum sourceFormat = kDefaultColorFormatGLES30;
    // Without a source surface the true size is unknown. The far corner of the rectangle is the
    // least that the intermediate copy must cover.
    int sourceWidth = x + width, sourceHeight = y + height;
    GLenum readBuffer = GL_COLOR_ATTACHMENT0;
    if (source != nullptr)
    {
        // The surface's real format and full size replace the guesses, so that a resolve meets the
        // rule of equal formats.
        sourceFormat = source->internalFormat;
        sourceWidth = source->width;
        sourceHeight = source->height;
        readBuffer = GetColorBufferGLES30(current->name, slot);
    }
    else if (current == nullptr)
    {
        GLint bound = 0;
        gGL.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        readBuffer = GetColorBufferGLES30(GLuint(bound), 0);
    }
    const GLenum attachment0 = GL_COLOR_ATTACHMENT0;
    // One blit is enough only when formats agree and the rectangle starts at 0, 0, for that is
    // also legal from a multisampled source. An x of 16 alone forces the intermediate copy.
    if (sourceFormat != color->internalFormat || x != 0 || y != 0)
    {
        // Formats differ or the rectangle moves: through a single-sample copy of the whole source.
        FramebufferGLES30* resolve = GetResolveFramebufferGLES30(targets, sourceFormat, 0, sourceWidth, sourceHeight);
        gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve->name);
        // The source is still bound for reading here, so this chooses its colour buffer, not one
        // of the copy.
        gGL.ReadBuffer(readBuffer);
        gGL.DrawBuffers(1, &attachment0);
        BlitColor(sourceWidth, sourceHeight);
        // The copy turns from destination into source. Being single-sampled, it may be blitted
        // with a shift and into another format.
        gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, resolve->name);
        gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, destination->name);
        gGL.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gGL.DrawBuffers(1, &attachment0);
    }
    else
    {
        gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, destination->name);
        gGL.DrawBuffers(1, &attachment0);
        gGL.ReadBuffer(readBuffer);
    }
    // The same source rectangle fits both branches, since the intermediate copy kept the source's
    // coordinates.
    gGL.BlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    RebindAfterCopy(targets);
}
