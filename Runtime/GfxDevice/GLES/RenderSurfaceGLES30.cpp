/*
 * Creates the textures and render buffers that OpenGL ES 3.0 draws into, groups them into cached
 * framebuffers, and binds, resolves, discards and frees them. A request for targets becomes a key
 * of surface pointers, GetFramebufferGLES30 finds or builds the framebuffer for it, and
 * BindFramebufferGLES30 makes it current. The caches and the current and back-buffer records live
 * in the RenderTargetsGLES30 that callers pass in. Display surfaces wrap GL names created
 * elsewhere, so their framebuffer has to be registered before it is set as the back buffer. Since
 * keys hold raw pointers, destroying a surface first drops the framebuffers that use it.
 */
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES30.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
GLenum CubeFaceTargetGLES30(int face)
{
    // The six face enums are consecutive, so face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_Y. A face
    // of -1, meaning no particular face, clamps to 0 and gives positive X.
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(std::clamp(face, 0, 5));
}

// True for the two packed formats. Their one image has to be attached at the stencil point as well
// as the depth point, or stencil tests would have no buffer to work on.
bool HasStencilGLES30(GLenum internalFormat)
{
    return internalFormat == GL_DEPTH24_STENCIL8 || internalFormat == GL_DEPTH32F_STENCIL8;
}

// Binds the surface's texture on unit 0 through the device, so its texture cache stays true.
void BindOnUnit0GLES30(TextureID texture, int dimension)
{
    // The result is not used; the call is here so that the ID has a GL name before the device
    // binds it.
    GetOrCreateGLTexture(texture);
    GetGfxDevice().SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
}

// Works on whichever texture is bound to the target, so BindOnUnit0GLES30 has to run first. The
// null pointer reserves storage without filling it: the contents are undefined until something is
// drawn or cleared.
void AllocateTextureLevel0(GLenum target, GLenum internalFormat, int width, int height)
{
    // ES 3.0 accepts only certain format and type pairs for a sized internal format, even when no
    // pixels are passed.
    const GLExternalFormat external = GetTextureExternalFormat(internalFormat);
    gGL.TexImage2D(target, 0, GLint(internalFormat), width, height, 0, external.format, external.type, nullptr);
}

// Attaches level 0 to the framebuffer bound at the moment of the call. The name is looked up at
// each attach, not stored in the surface, so the texture ID must already be mapped to a GL name.
// Colour callers pass depth as false, which skips the stencil point.
void AttachTextureGLES30(GLenum attachment, GLenum target, TextureID texture, GLenum internalFormat, bool depth)
{
    const GLuint name = TextureIDMap::Get().Find(texture);
    gGL.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, name, 0);
    if (depth && HasStencilGLES30(internalFormat))
        gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, target, name, 0);
}

// An unchecked cast: the handle must hold a surface made by this backend. A null handle gives a
// null pointer, which callers test for or treat as an empty slot.
RenderSurfaceGLES30* SurfaceGLES30(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES30*>(handle.object);
}

// The handle is a plain pointer to the new object and frees nothing by itself. Surfaces end in
// DestroyRenderSurfaceGLES30 or, for display surfaces, DeleteDisplaySurfaceGLES30.
template<class T, class... Args>
RenderSurfaceHandle NewSurfaceGLES30(Args... args)
{
    return RenderSurfaceHandle(VELMO_NEW(T, kMemGfxDevice)(args...));
}

// The name to rebind after a temporary bind. When current is unknown it falls back to the back
// buffer's name, then to 0, the default framebuffer.
GLuint CurrentNameGLES30(const RenderTargetsGLES30& targets)
{
    if (targets.current != nullptr)
        return targets.current->name;
    return targets.backBuffer != nullptr ? targets.backBuffer->name : 0;
}

void DeleteFramebufferRecord(FramebufferGLES30* framebuffer)
{
    // Names handed in by the display are not owned and stay alive. Name 0 covers both the default
    // framebuffer and records whose name was cleared by ForgetFramebuffersGLES30.
    if (framebuffer->name != 0 && framebuffer->ownsName)
        gGL.DeleteFramebuffers(1, &framebuffer->name);
    VELMO_DELETE(framebuffer, kMemGfxDevice);
}

// Render-buffer kinds by dimension: 2D, cube, or none.
RenderSurfaceHandle MakeRenderBufferSurface(int width, int height, int samples, int dimension, GLenum internalFormat)
{
    // Clamped before construction, so the surface records the count its storage was really
    // requested with.
    samples = ClampSurfaceSamples(samples);
    if (dimension == 2)
        return NewSurfaceGLES30<RenderBufferGLES30>(width, height, samples, internalFormat, GLuint(0));
    if (dimension == 4)
        return NewSurfaceGLES30<RenderBufferCubeGLES30>(width, height, samples, internalFormat);
    // Any other dimension gives an invalid handle, so callers must test it before touching the
    // object.
    return RenderSurfaceHandle();
}

RenderSurfaceHandle MakeTextureSurface(TextureID texture, int width, int height, int dimension, GLenum internalFormat)
{
    // The final true makes the surface allocate the texture's storage and own it: destroying the
    // surface then deletes the texture too.
    if (dimension == 2)
        return NewSurfaceGLES30<RenderTexture2DGLES30>(texture, width, height, internalFormat, true);
    if (dimension == 4)
        return NewSurfaceGLES30<RenderTextureCubeGLES30>(texture, width, height, internalFormat);
    return RenderSurfaceHandle();
}
} // namespace

RenderSurfaceGLES30::RenderSurfaceGLES30(Kind kind, int width, int height, int samples, GLenum internalFormat)
    : kind(kind), internalFormat(internalFormat)
{
    // These members are inherited, so they cannot go in this constructor's initialiser list.
    this->width = width;
    this->height = height;
    this->samples = samples;
}

// One flag decides both storage and ownership. With allocate false, as for a display's texture,
// the constructor just records the ID and the destructor leaves the texture alone. Texture
// surfaces are single-sampled here, hence the fixed 1.
RenderTexture2DGLES30::RenderTexture2DGLES30(TextureID texture, int width, int height, GLenum internalFormat,
                                             bool allocate)
    : RenderSurfaceGLES30(kTexture2D, width, height, 1, internalFormat), m_OwnsTexture(allocate)
{
    textureID = texture;
    if (!allocate)
        return;
    BindOnUnit0GLES30(texture, 2);
    AllocateTextureLevel0(GL_TEXTURE_2D, internalFormat, width, height);
}

RenderTexture2DGLES30::~RenderTexture2DGLES30()
{
    // Deletion goes through the device and the texture ID, not a direct GL call, because the
    // texture was bound through the device's cache.
    if (m_OwnsTexture && textureID != 0)
        GetGfxDevice().DeleteTexture(textureID);
}

void RenderTexture2DGLES30::AttachColor(int index, int)
{
    AttachTextureGLES30(GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, textureID, internalFormat, false);
}

void RenderTexture2DGLES30::AttachDepth(int)
{
    AttachTextureGLES30(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textureID, internalFormat, true);
}

RenderTextureCubeGLES30::RenderTextureCubeGLES30(TextureID texture, int width, int height, GLenum internalFormat)
    : RenderSurfaceGLES30(kTextureCube, width, height, 1, internalFormat)
{
    textureID = texture;
    BindOnUnit0GLES30(texture, 4);
    // Each face needs storage of the same size and format, or the cube map is incomplete and
    // cannot be attached or sampled properly.
    for (int face = 0; face < 6; ++face)
        AllocateTextureLevel0(CubeFaceTargetGLES30(face), internalFormat, width, height);
}

RenderTextureCubeGLES30::~RenderTextureCubeGLES30()
{
    if (textureID != 0)
        GetGfxDevice().DeleteTexture(textureID);
}

void RenderTextureCubeGLES30::AttachColor(int index, int face)
{
    AttachTextureGLES30(GL_COLOR_ATTACHMENT0 + index, CubeFaceTargetGLES30(face), textureID, internalFormat, false);
}

void RenderTextureCubeGLES30::AttachDepth(int face)
{
    AttachTextureGLES30(GL_DEPTH_ATTACHMENT, CubeFaceTargetGLES30(face), textureID, internalFormat, true);
}

// An existing name of 0 means the surface generates its render buffer and owns it. Any other name
// is wrapped as it is: no storage call is made, and the size, samples and format are taken on the
// caller's word.
RenderBufferGLES30::RenderBufferGLES30(int width, int height, int samples, GLenum internalFormat, GLuint existing)
    : RenderSurfaceGLES30(kRenderBuffer, width, height, samples, internalFormat), glRenderBuffer(existing),
      m_OwnsRenderBuffer(existing == 0)
{
    if (existing != 0)
        return;
    gGL.GenRenderbuffers(1, &glRenderBuffer);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, glRenderBuffer);
    // Counts of 0 and 1 both mean plain storage; from 2 up the buffer is multisampled and has to
    // be resolved with a blit before it can be sampled as a texture.
    if (samples >= 2)
        gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gGL.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
}

RenderBufferGLES30::~RenderBufferGLES30()
{
    // ForgetFramebuffersGLES30 sets the name to 0 to make this destructor skip the GL call.
    if (m_OwnsRenderBuffer && glRenderBuffer != 0)
        gGL.DeleteRenderbuffers(1, &glRenderBuffer);
}

void RenderBufferGLES30::AttachColor(int index, int)
{
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_RENDERBUFFER, glRenderBuffer);
}

void RenderBufferGLES30::AttachDepth(int)
{
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, glRenderBuffer);
    if (HasStencilGLES30(internalFormat))
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, glRenderBuffer);
}

// GL has no cube render buffers, so the cube is emulated with six separate 2D ones, each owning
// its storage. Attaching picks one of them by face.
RenderBufferCubeGLES30::RenderBufferCubeGLES30(int width, int height, int samples, GLenum internalFormat)
    : RenderSurfaceGLES30(kRenderBufferCube, width, height, samples, internalFormat)
{
    for (RenderBufferGLES30*& face : faces)
        face = VELMO_NEW(RenderBufferGLES30, kMemGfxDevice)(width, height, samples, internalFormat);
}

RenderBufferCubeGLES30::~RenderBufferCubeGLES30()
{
    for (RenderBufferGLES30* face : faces)
        VELMO_DELETE(face, kMemGfxDevice);
}

void RenderBufferCubeGLES30::AttachColor(int index, int face)
{
    // The face is used up by choosing the buffer; the -1 passed on is ignored by
    // RenderBufferGLES30.
    faces[std::clamp(face, 0, 5)]->AttachColor(index, -1);
}

void RenderBufferCubeGLES30::AttachDepth(int face)
{
    faces[std::clamp(face, 0, 5)]->AttachDepth(-1);
}

// Strict ordering for the framebuffer map. Surfaces are compared by address, through std::less
// because a plain < on unrelated pointers has no guaranteed order. The count is compared first, so
// the loop sees equal counts, and colour entries beyond the count do not affect the result.
bool FramebufferKeyGLES30::operator<(const FramebufferKeyGLES30& other) const
{
    if (count != other.count)
        return count < other.count;
    if (depth != other.depth)
        return std::less<const void*>()(depth, other.depth);
    if (face != other.face)
        return face < other.face;
    for (int i = 0; i < count && i < 4; ++i)
    {
        if (color[i] != other.color[i])
            return std::less<const void*>()(color[i], other.color[i]);
    }
    return false;
}

GLenum GetColorBufferGLES30(GLuint framebuffer, int index)
{
    // The default framebuffer has no attachment points; its colour output can only be named
    // GL_BACK. For any other framebuffer, index 2 gives GL_COLOR_ATTACHMENT2.
    return framebuffer == 0 ? GLenum(GL_BACK) : GLenum(GL_COLOR_ATTACHMENT0 + index);
}

// Returns the cached record for the key, or makes one. An existingName of -1 asks for a new GL
// framebuffer with the key's surfaces attached; any other value, including 0 for the default
// framebuffer, is wrapped without being owned. On a hit existingName is ignored. The cache keeps
// the record, so callers must not delete it.
FramebufferGLES30* GetFramebufferGLES30(RenderTargetsGLES30& targets, const FramebufferKeyGLES30& key,
                                        GLint existingName)
{
    auto found = targets.framebuffers.find(key);
    if (found != targets.framebuffers.end())
        return found->second;
    FramebufferGLES30* framebuffer = VELMO_NEW(FramebufferGLES30, kMemGfxDevice)();
    framebuffer->key = key;
    // Attaching needs the new framebuffer bound, so the old binding is saved here and restored
    // below. A lookup therefore does not change what is being drawn into, and targets.current
    // stays true.
    GLint previous = 0;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (existingName != -1)
    {
        framebuffer->name = GLuint(existingName);
        framebuffer->ownsName = false;
    }
    else
    {
        gGL.GenFramebuffers(1, &framebuffer->name);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
        for (int i = 0; i < key.count; ++i)
        {
            // Dummies have no storage to attach, so their slot is left without an attachment.
            if (key.color[i] != nullptr && key.color[i]->kind != RenderSurfaceGLES30::kDummy)
                key.color[i]->AttachColor(i, key.face);
        }
        if (key.depth != nullptr)
            key.depth->AttachDepth(key.face);
        // Has to run before the old binding is restored, since completeness is tested on the bound
        // framebuffer.
        CheckFramebufferComplete();
        gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    }
    targets.framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

// Binds the framebuffer, sets its draw buffers and carries out discards that were postponed by
// DiscardContentsGLES30. It does not touch targets.current; callers set that themselves.
void BindFramebufferGLES30(FramebufferGLES30& framebuffer)
{
    // The default framebuffer names its buffers (GL_BACK, GL_COLOR...), never attachment points.
    const bool isDefault = framebuffer.name == 0;
    const FramebufferKeyGLES30& key = framebuffer.key;
    GLenum drawBuffers[4] = {};
    // Room for the worst case: four colour entries plus depth and stencil.
    GLenum invalidate[6] = {};
    int invalidateCount = 0;
    for (int i = 0; i < key.count; ++i)
    {
        RenderSurfaceGLES30* color = key.color[i];
        // A gap stays GL_NONE: entry i may only name attachment i.
        drawBuffers[i] = color != nullptr ? GetColorBufferGLES30(framebuffer.name, i) : GLenum(GL_NONE);
        if (color != nullptr && (color->invalidateBits & 1))
        {
            // The mark is cleared as it is used, so contents drawn after this bind survive the
            // next one.
            color->invalidateBits &= ~1u;
            invalidate[invalidateCount++] = isDefault ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i);
        }
    }
    RenderSurfaceGLES30* depth = key.depth;
    if (depth != nullptr && depth->kind != RenderSurfaceGLES30::kDummy && (depth->invalidateBits & 1))
    {
        depth->invalidateBits &= ~1u;
        invalidate[invalidateCount++] = isDefault ? GLenum(GL_DEPTH) : GLenum(GL_DEPTH_ATTACHMENT);
        invalidate[invalidateCount++] = isDefault ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT);
    }
    // Draw buffers and invalidation apply to the bound framebuffer, so both calls must follow the
    // bind.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer.name);
    // The default framebuffer accepts a single entry, GL_BACK, so a larger count is cut to 1. A
    // depth-only set passes 0 and writes no colour.
    gGL.DrawBuffers(isDefault ? std::min(key.count, 1) : key.count, drawBuffers);
    if (invalidateCount > 0)
        gGL.InvalidateFramebuffer(GL_FRAMEBUFFER, invalidateCount, invalidate);
}

// Works with or without a back-buffer record, falling back to framebuffer 0. Unlike
// BindFramebufferGLES30 it leaves postponed discards pending.
void BindDefaultFramebufferGLES30(RenderTargetsGLES30& targets)
{
    const GLuint name = targets.backBuffer != nullptr ? targets.backBuffer->name : 0;
    gGL.BindFramebuffer(GL_FRAMEBUFFER, name);
    const GLenum drawBuffer = GetColorBufferGLES30(name, 0);
    gGL.DrawBuffers(1, &drawBuffer);
}

// The surface must not be null: null would match the empty depth slot of a framebuffer that has no
// depth.
bool FramebufferUsesSurface(const FramebufferGLES30& framebuffer, const RenderSurfaceGLES30* surface)
{
    if (framebuffer.key.depth == surface)
        return true;
    for (int i = 0; i < framebuffer.key.count; ++i)
    {
        if (framebuffer.key.color[i] == surface)
            return true;
    }
    return false;
}

void RemoveSurfaceFramebuffersGLES30(RenderTargetsGLES30& targets, const RenderSurfaceGLES30* surface)
{
    // Users are collected first because erasing from the map inside the range loop would
    // invalidate its iterator.
    std::vector<FramebufferGLES30*> users;
    for (const auto& entry : targets.framebuffers)
    {
        if (FramebufferUsesSurface(*entry.second, surface))
            users.push_back(entry.second);
    }
    for (FramebufferGLES30* framebuffer : users)
    {
        // The entry is erased before the record is freed, since the key is read from that record.
        // Clearing current and backBuffer below keeps them from pointing at freed memory.
        targets.framebuffers.erase(framebuffer->key);
        if (targets.current == framebuffer)
            targets.current = nullptr;
        if (targets.backBuffer == framebuffer)
            targets.backBuffer = nullptr;
        DeleteFramebufferRecord(framebuffer);
    }
}

RenderBufferGLES30* GetCachedRenderBufferGLES30(RenderTargetsGLES30& targets, GLenum internalFormat, int width,
                                                int height)
{
    // The reference points into the map: a first request finds null there, and the new buffer is
    // stored by assigning through it. Later requests with the same format and size share that
    // buffer, which belongs to the cache.
    RenderBufferGLES30*& buffer = targets.renderBuffers[std::make_tuple(internalFormat, width, height)];
    if (buffer == nullptr)
        buffer = VELMO_NEW(RenderBufferGLES30, kMemGfxDevice)(width, height, 1, internalFormat);
    return buffer;
}

// A single-sampled scratch framebuffer for the given formats; a format of 0 leaves that part out.
// Repeated calls with the same arguments get the same buffers and so the same key, which makes the
// second call a cache hit. Its contents are shared between all users of that size and format.
FramebufferGLES30* GetResolveFramebufferGLES30(RenderTargetsGLES30& targets, GLenum colorFormat, GLenum depthFormat,
                                               int width, int height)
{
    FramebufferKeyGLES30 key;
    if (colorFormat != 0)
    {
        key.count = 1;
        key.color[0] = GetCachedRenderBufferGLES30(targets, colorFormat, width, height);
    }
    if (depthFormat != 0)
        key.depth = GetCachedRenderBufferGLES30(targets, depthFormat, width, height);
    return GetFramebufferGLES30(targets, key, -1);
}

void ForgetFramebuffersGLES30(RenderTargetsGLES30& targets)
{
    // With the names set to 0, the destroy call below frees the records without any GL delete.
    // That matters when the old names no longer belong to the context and could match newer
    // objects.
    for (auto& entry : targets.framebuffers)
        entry.second->name = 0;
    for (auto& entry : targets.renderBuffers)
        entry.second->glRenderBuffer = 0;
    DestroyFramebufferCacheGLES30(targets);
}

// Frees the framebuffer records and the cached scratch buffers. Surfaces that keys point to but
// that were created by the surface functions are left to their owners.
void DestroyFramebufferCacheGLES30(RenderTargetsGLES30& targets)
{
    for (auto& entry : targets.framebuffers)
        DeleteFramebufferRecord(entry.second);
    targets.framebuffers.clear();
    for (auto& entry : targets.renderBuffers)
        VELMO_DELETE(entry.second, kMemGfxDevice);
    targets.renderBuffers.clear();
    targets.current = targets.backBuffer = nullptr;
}

// A texture gets its own storage only when it is single-sampled. With texture 7 and 4 samples the
// result is a multisampled render buffer and the texture is left untouched, to be filled later by
// a resolve. No texture also means a render buffer, and no colour storage means a dummy that just
// carries the size.
RenderSurfaceHandle CreateRenderColorSurfaceGLES30(TextureID texture, int width, int height, int samples,
                                                   int dimension, int format, UInt32 flags)
{
    // The sRGB flag overrides the requested format: the surface is then 8 bits per channel
    // whatever format says.
    const GLenum internalFormat = (flags & kSurfaceCreateSRGB)
                                      ? GLenum(GL_SRGB8_ALPHA8)
                                      : GetRenderTextureGLFormat(RenderTextureFormat(format));
    RenderSurfaceHandle surface;
    // The depth formats have no colour storage either.
    if ((flags & kSurfaceCreateNoColorStorage) || internalFormat == 0)
        surface = NewSurfaceGLES30<DummyRenderSurfaceGLES30>(width, height);
    else if (texture != 0 && samples < 2)
        surface = MakeTextureSurface(texture, width, height, dimension, internalFormat);
    else
        surface = MakeRenderBufferSurface(width, height, samples, dimension, internalFormat);
    // An unsupported dimension leaves the handle invalid, so there may be no object to mark.
    if (surface.IsValid())
        surface.object->isColor = 1;
    return surface;
}

RenderSurfaceHandle CreateRenderDepthSurfaceGLES30(TextureID texture, int width, int height, int samples,
                                                   int dimension, int depthFormat, UInt32 flags)
{
    if (depthFormat == kDepthFormatNone || (flags & kSurfaceCreateNoColorStorage))
        return NewSurfaceGLES30<DummyRenderSurfaceGLES30>(width, height);
    const bool shadowMap = (flags & kSurfaceCreateShadowmap) != 0;
    const GLenum internalFormat = shadowMap ? GetDepthGLFormat(DepthBufferFormat(depthFormat))
                                            : GetDepthStencilGLFormat(DepthBufferFormat(depthFormat));
    if (internalFormat == 0)
    {
        ErrorString("RenderTexture: unknown depth format");
        return RenderSurfaceHandle();
    }
    if (texture == 0 || samples >= 2)
        return MakeRenderBufferSurface(width, height, samples, dimension, internalFormat);
    RenderSurfaceHandle surface = MakeTextureSurface(texture, width, height, dimension, internalFormat);
    if (surface.IsValid() && shadowMap)
    {
        const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // Comparison mode makes a shadow sampler return the result of the depth test instead of
        // the depth. These calls act on the bound texture and rely on the surface's constructor
        // having just bound it.
        gGL.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gGL.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return surface;
}

void DestroyRenderSurfaceGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* surface = SurfaceGLES30(handle);
    if (surface == nullptr)
        return;
    // Moves drawing to the back buffer before the surface goes, so GL is not left bound to a
    // framebuffer about to be deleted. If the back buffer uses this surface too, the removal below
    // sets both records to null.
    if (targets.current != nullptr && FramebufferUsesSurface(*targets.current, surface))
    {
        if (targets.backBuffer != nullptr)
            BindFramebufferGLES30(*targets.backBuffer);
        else
            BindDefaultFramebufferGLES30(targets);
        targets.current = targets.backBuffer;
    }
    RemoveSurfaceFramebuffersGLES30(targets, surface);
    VELMO_DELETE(surface, kMemGfxDevice);
    handle = RenderSurfaceHandle();
}

// Returns true when a bind was made, false when the set is already current or the arguments are
// rejected. Sets whose first colour and depth are both flagged as back buffer go to the registered
// display framebuffer, whichever records they are; other sets go through the cache.
bool SetRenderTargetsGLES30(RenderTargetsGLES30& targets, int count, const RenderSurfaceHandle* colors,
                            RenderSurfaceHandle depth, int face)
{
    if (count < 0 || count > 4 || (count > 0 && colors == nullptr))
    {
        ErrorString("SetRenderTargets: 0 to 4 colour targets");
        return false;
    }
    RenderSurfaceGLES30* depthSurface = SurfaceGLES30(depth);
    RenderSurfaceGLES30* firstColor = count > 0 ? SurfaceGLES30(colors[0]) : nullptr;
    if (firstColor != nullptr && depthSurface != nullptr && firstColor->isBackBuffer && depthSurface->isBackBuffer)
    {
        // A null current never counts as a match, so without a back-buffer record each call binds
        // again.
        if (targets.current != nullptr && targets.current == targets.backBuffer)
            return false;
        if (targets.backBuffer != nullptr)
            BindFramebufferGLES30(*targets.backBuffer);
        else
            BindDefaultFramebufferGLES30(targets);
        // Without a record framebuffer 0 is bound; current stays unknown.
        targets.current = targets.backBuffer;
    }
    else
    {
        FramebufferKeyGLES30 key;
        key.count = count;
        for (int i = 0; i < count; ++i)
            key.color[i] = SurfaceGLES30(colors[i]);
        key.depth = depthSurface;
        key.face = face;
        FramebufferGLES30* framebuffer = GetFramebufferGLES30(targets, key, -1);
        if (framebuffer == targets.current)
            return false;
        BindFramebufferGLES30(*framebuffer);
        targets.current = framebuffer;
    }
    ++GetGfxDevice().GetFrameStats().counters[GfxDeviceStats::kRenderTargetChanges];
    return true;
}

void ResolveColorSurfaceGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle source,
                               RenderSurfaceHandle destination)
{
    RenderSurfaceGLES30* from = SurfaceGLES30(source);
    RenderSurfaceGLES30* to = SurfaceGLES30(destination);
    if (from == nullptr || to == nullptr)
    {
        ErrorString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // The keys hold one colour and no depth, so a resolve gets framebuffers of its own, apart from
    // those used for drawing with depth. They stay cached for the next resolve.
    FramebufferKeyGLES30 key;
    key.count = 1;
    key.color[0] = from;
    FramebufferGLES30* read = GetFramebufferGLES30(targets, key, -1);
    key.color[0] = to;
    FramebufferGLES30* draw = GetFramebufferGLES30(targets, key, -1);
    // Both lookups must be finished by now: on a miss GetFramebufferGLES30 binds GL_FRAMEBUFFER,
    // which would replace the read and draw bindings together.
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, read->name);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw->name);
    // Both rectangles use the destination's size, as a multisampled source cannot be scaled while
    // it is resolved. A 512 by 256 destination receives the same 512 by 256 area of the source.
    gGL.BlitFramebuffer(0, 0, to->width, to->height, 0, 0, to->width, to->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, CurrentNameGLES30(targets));
}

// If the surface is part of the current framebuffer its contents are invalidated at once.
// Otherwise it is marked, and BindFramebufferGLES30 invalidates it when a framebuffer using it is
// next bound.
void DiscardContentsGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle handle)
{
    RenderSurfaceGLES30* surface = SurfaceGLES30(handle);
    if (surface == nullptr)
        return;
    if (FramebufferGLES30* current = targets.current)
    {
        const bool isDefault = current->name == 0;
        GLenum attachments[6] = {};
        int count = 0;
        for (int i = 0; i < current->key.count; ++i)
        {
            if (current->key.color[i] == surface)
                attachments[count++] = isDefault ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i);
        }
        if (current->key.depth == surface)
        {
            if (isDefault)
            {
                attachments[count++] = GL_DEPTH;
                attachments[count++] = GL_STENCIL;
            }
            else
            {
                attachments[count++] = GL_DEPTH_STENCIL_ATTACHMENT;
            }
        }
        if (count > 0)
        {
            gGL.InvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
            return;
        }
    }
    surface->invalidateBits |= 1;
}

// Copies the depth of the current framebuffer into the given depth surface, then rebinds the
// current one. The colour surface just completes the destination framebuffer; the blit does not
// write it. Does nothing when current is unknown, as there is no known source.
void ResolveDepthIntoTextureGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    RenderSurfaceGLES30* depthSurface = SurfaceGLES30(depth);
    if (targets.current == nullptr || depthSurface == nullptr)
        return;
    FramebufferKeyGLES30 key;
    key.count = 1;
    key.color[0] = SurfaceGLES30(color);
    key.depth = depthSurface;
    FramebufferGLES30* target = GetFramebufferGLES30(targets, key, -1);
    const int w = depthSurface->width, h = depthSurface->height;
    gGL.BindFramebuffer(GL_FRAMEBUFFER, target->name);
    // The read buffer is state of the bound framebuffer, so this must come while the target is
    // bound for reading, before the current one takes that binding.
    gGL.ReadBuffer(GL_NONE);
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, targets.current->name);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target->name);
    // Depth can only be blitted with GL_NEAREST, and the two depth formats must match.
    gGL.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, targets.current->name);
}

namespace
{
// Wraps buffers the display already has. Passing the previous surface keeps its texture ID, so
// users of that ID see the new GL texture; the previous object itself is not freed here. A nonzero
// glTexture takes precedence, and then glRenderBuffer and samples are not used.
RenderSurfaceHandle MakeDisplaySurfaceGLES30(RenderSurfaceHandle existing, GLuint glTexture, GLuint glRenderBuffer,
                                       int width, int height, GLenum internalFormat, int samples, bool isBackBuffer)
{
    const TextureID texture = existing.IsValid() ? existing.object->textureID : GetGfxDevice().CreateTextureID();
    TextureIDMap::Get().Set(texture, glTexture);
    RenderSurfaceHandle surface;
    if (glTexture != 0)
        surface = NewSurfaceGLES30<RenderTexture2DGLES30>(texture, width, height, internalFormat, false);
    else
        surface = NewSurfaceGLES30<RenderBufferGLES30>(width, height, ClampSurfaceSamples(samples), internalFormat,
                                                 glRenderBuffer);
    surface.object->textureID = texture;
    surface.object->isBackBuffer = isBackBuffer ? 1 : 0;
    return surface;
}

RenderSurfaceHandle MakeBackBufferDummy(bool color)
{
    // Has no size and no storage. The isBackBuffer flag is what counts: SetRenderTargetsGLES30
    // sends a set of two such surfaces to the back buffer.
    RenderSurfaceHandle surface = NewSurfaceGLES30<DummyRenderSurfaceGLES30>(0, 0);
    surface.object->isColor = color ? 1 : 0;
    surface.object->isBackBuffer = 1;
    return surface;
}

// Registering a display and setting it as back buffer both build their key here, so the second
// finds what the first stored.
FramebufferKeyGLES30 DisplayKeyGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FramebufferKeyGLES30 key;
    key.count = 1;
    key.color[0] = SurfaceGLES30(color);
    key.depth = SurfaceGLES30(depth);
    return key;
}
} // namespace

RenderSurfaceHandle CreateDisplayColorSurfaceGLES30(RenderSurfaceHandle existing, GLuint glTexture,
                                                    GLuint glRenderBuffer, int width, int height, bool color32Bit,
                                                    int samples, bool isBackBuffer)
{
    RenderSurfaceHandle surface = MakeDisplaySurfaceGLES30(existing, glTexture, glRenderBuffer, width, height,
                                                     color32Bit ? GL_RGBA8 : GL_RGB565, samples, isBackBuffer);
    surface.object->isColor = 1;
    return surface;
}

// The unnamed flag has no effect: depth is recorded as 24 bits with 8 bits of stencil in either
// case.
RenderSurfaceHandle CreateDisplayDepthSurfaceGLES30(RenderSurfaceHandle existing, GLuint glTexture,
                                                    GLuint glRenderBuffer, int width, int height, bool,
                                                    int samples, bool isBackBuffer)
{
    return MakeDisplaySurfaceGLES30(existing, glTexture, glRenderBuffer, width, height, GL_DEPTH24_STENCIL8, samples,
                              isBackBuffer);
}

// Frees the record, while GL names supplied by the display survive because the surface does not
// own them. The handle is passed by value, so the caller's copy still holds the old pointer
// afterwards.
void DeleteDisplaySurfaceGLES30(RenderSurfaceHandle surface)
{
    // The device must not keep a back buffer that is gone.
    if (surface.IsValid() && IsGfxDevicePresent())
    {
        GfxDevice& device = GetGfxDevice();
        if (device.GetBackBufferColorSurface().object == surface.object)
            device.SetBackBufferColorSurface(RenderSurfaceHandle());
        if (device.GetBackBufferDepthSurface().object == surface.object)
            device.SetBackBufferDepthSurface(RenderSurfaceHandle());
    }
    VELMO_DELETE(SurfaceGLES30(surface), kMemGfxDevice);
}

void RegisterDisplayFramebufferGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle color,
                                      RenderSurfaceHandle depth, GLuint glFramebuffer)
{
    FramebufferGLES30* framebuffer = GetFramebufferGLES30(targets, DisplayKeyGLES30(color, depth), GLint(glFramebuffer));
    framebuffer->name = glFramebuffer; // a display registered again (resized) keeps its record
    framebuffer->ownsName = false;
}

void SetBackBufferFramebufferGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle color,
                                    RenderSurfaceHandle depth)
{
    // Expects RegisterDisplayFramebufferGLES30 to have run for the same pair. The -1 then goes
    // unused; without that entry a new framebuffer would be generated instead of the display's
    // own.
    targets.backBuffer = GetFramebufferGLES30(targets, DisplayKeyGLES30(color, depth), -1);
    BindDefaultFramebufferGLES30(targets);
    targets.current = targets.backBuffer;
}

RenderSurfaceHandle CreateBackBufferColorDummy()
{
    return MakeBackBufferDummy(true);
}

RenderSurfaceHandle CreateBackBufferDepthDummy()
{
    return MakeBackBufferDummy(false);
}

DisplaySurfaces RegisterDisplayBuffersGLES30(RenderTargetsGLES30& targets, GLuint glFramebuffer,
                                            GLuint colorRenderBuffer, GLuint depthRenderBuffer, int width,
                                            int height, int samples)
{
    // The order matters: the surfaces form the key, registration stores the display's framebuffer
    // under it, and the last step looks that up and binds it. The caller owns the two returned
    // surfaces.
    DisplaySurfaces display;
    display.color = CreateDisplayColorSurfaceGLES30(RenderSurfaceHandle(), 0, colorRenderBuffer, width, height, true,
                                                    samples, true);
    display.depth = CreateDisplayDepthSurfaceGLES30(RenderSurfaceHandle(), 0, depthRenderBuffer, width, height, true,
                                                    samples, true);
    RegisterDisplayFramebufferGLES30(targets, display.color, display.depth, glFramebuffer);
    SetBackBufferFramebufferGLES30(targets, display.color, display.depth);
    return display;
}
