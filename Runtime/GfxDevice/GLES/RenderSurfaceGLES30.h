#pragma once
// Render surfaces on OpenGL ES 3.0: five surface kinds that attach
// themselves to the bound framebuffer, a cache of framebuffers keyed by their
// attachments, and the device's render-target operations over it. Targets
// bind at once. The device owns one RenderTargetsGLES30; main thread only.
#include <map>
#include <tuple>
#include "Runtime/GfxDevice/GLES/RenderSurface.h"

class RenderSurfaceGLES30 : public RenderSurfaceBase
{
public:
    enum Kind : SInt32
    {
        kTexture2D = 0,
        kTextureCube = 1,
        kRenderBuffer = 2,
        kRenderBufferCube = 3,
        kDummy = 4,
    };

    virtual ~RenderSurfaceGLES30() = default;
    // Attach to the bound framebuffer at level 0; a face is clamped to 0..5 (+X, -X, +Y, -Y, +Z, -Z).
    virtual void AttachColor(int index, int face) = 0;
    virtual void AttachDepth(int face) = 0;

    SInt32 kind;
    GLenum internalFormat;
    UInt32 invalidateBits = 0; // bit 0: contents go at the next bind of a framebuffer holding it

protected:
    RenderSurfaceGLES30(Kind kind, int width, int height, int samples, GLenum internalFormat);
};

class RenderTexture2DGLES30 : public RenderSurfaceGLES30
{
public:
    // allocate false wraps a texture someone else owns (a display's): no storage is made and
    // the texture is not deleted with the surface.
    RenderTexture2DGLES30(TextureID texture, int width, int height, GLenum internalFormat, bool allocate);
    ~RenderTexture2DGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;

private:
    bool m_OwnsTexture;
};

class RenderTextureCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderTextureCubeGLES30(TextureID texture, int width, int height, GLenum internalFormat);
    ~RenderTextureCubeGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
};

class RenderBufferGLES30 : public RenderSurfaceGLES30
{
public:
    // existing != 0 wraps that render buffer (a display's): no storage, not deleted with the surface.
    RenderBufferGLES30(int width, int height, int samples, GLenum internalFormat, GLuint existing = 0);
    ~RenderBufferGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;

    GLuint glRenderBuffer = 0;

private:
    bool m_OwnsRenderBuffer;
};

class RenderBufferCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderBufferCubeGLES30(int width, int height, int samples, GLenum internalFormat);
    ~RenderBufferCubeGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;

    RenderBufferGLES30* faces[6];
};

class DummyRenderSurfaceGLES30 : public RenderSurfaceGLES30
{
public:
    DummyRenderSurfaceGLES30(int width, int height) : RenderSurfaceGLES30(kDummy, width, height, 1, 0) {}
    void AttachColor(int, int) override {}
    void AttachDepth(int) override {}
};

struct FramebufferKeyGLES30
{
    SInt32 count = 0;
    RenderSurfaceGLES30* color[4] = {};
    RenderSurfaceGLES30* depth = nullptr;
    SInt32 face = -1;

    // count, depth, face, then the count colours, all as numbers.
    bool operator<(const FramebufferKeyGLES30& other) const;
};

struct FramebufferGLES30
{
    GLuint name = 0;
    FramebufferKeyGLES30 key;
    bool ownsName = true; // false for a wrapped (display) framebuffer: never deleted here

    RenderSurfaceGLES30* GetColorSurface(int index) const { return index >= 0 && index < key.count ? key.color[index] : nullptr; }
    RenderSurfaceGLES30* GetDepthSurface() const { return key.depth; }
};

// The render-target part of the OpenGL ES 3.0 device's state.
struct RenderTargetsGLES30
{
    std::map<FramebufferKeyGLES30, FramebufferGLES30*> framebuffers;
    std::map<std::tuple<GLenum, int, int>, RenderBufferGLES30*> renderBuffers; // single-sample, by format and size
    FramebufferGLES30* current = nullptr;    // bound now; null when unknown (after a state reset)
    FramebufferGLES30* backBuffer = nullptr; // the display's; null: framebuffer 0
};

// The buffer that names colour attachment index of a framebuffer in draw and
// read buffers: GL_BACK on the default framebuffer (0), else the attachment.
GLenum GetColorBufferGLES30(GLuint framebuffer, int index);

// Find or create; existingName -1 makes a GL framebuffer, any other value wraps that name.
FramebufferGLES30* GetFramebufferGLES30(RenderTargetsGLES30& targets, const FramebufferKeyGLES30& key,
                                        GLint existingName);
// Binds with its draw buffers and invalidates what its surfaces marked.
void BindFramebufferGLES30(FramebufferGLES30& framebuffer);
// The back buffer's record (framebuffer 0 without one) with its draw buffer.
void BindDefaultFramebufferGLES30(RenderTargetsGLES30& targets);
bool FramebufferUsesSurface(const FramebufferGLES30& framebuffer, const RenderSurfaceGLES30* surface);
void RemoveSurfaceFramebuffersGLES30(RenderTargetsGLES30& targets, const RenderSurfaceGLES30* surface);
RenderBufferGLES30* GetCachedRenderBufferGLES30(RenderTargetsGLES30& targets, GLenum internalFormat, int width,
                                                int height);
// Colour (when colorFormat != 0) and depth (when depthFormat != 0) from cached render buffers.
FramebufferGLES30* GetResolveFramebufferGLES30(RenderTargetsGLES30& targets, GLenum colorFormat, GLenum depthFormat,
                                               int width, int height);
// After a lost context: everything forgotten, no GL name deleted.
void ForgetFramebuffersGLES30(RenderTargetsGLES30& targets);
void DestroyFramebufferCacheGLES30(RenderTargetsGLES30& targets);

// The device's render-target operations.
// Flag 0x40 (and the depth formats) give a dummy; sRGB colour is GL_SRGB8_ALPHA8; a texture with
// fewer than 2 samples becomes a texture surface, anything else a render buffer; dimensions other
// than 2 and 4 give null.
RenderSurfaceHandle CreateRenderColorSurfaceGLES30(TextureID texture, int width, int height, int samples,
                                                   int dimension, int format, UInt32 flags);
// Depth format 0 or flag 0x40: a dummy. Shadow maps (0x08) are depth only and compare; other depth
// surfaces are packed depth-stencil.
RenderSurfaceHandle CreateRenderDepthSurfaceGLES30(TextureID texture, int width, int height, int samples,
                                                   int dimension, int depthFormat, UInt32 flags);
void DestroyRenderSurfaceGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle& surface);
// True when a framebuffer was bound (one render-target change counted).
bool SetRenderTargetsGLES30(RenderTargetsGLES30& targets, int count, const RenderSurfaceHandle* colors,
                            RenderSurfaceHandle depth, int face);
void ResolveColorSurfaceGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle source,
                               RenderSurfaceHandle destination);
void DiscardContentsGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle surface);
// Nothing without a current framebuffer.
void ResolveDepthIntoTextureGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth);

// For the shell (or the headless display): the display's buffers. existing keeps its texture ID
// (else a fresh one, mapped to glTexture). The GL objects stay the caller's.
RenderSurfaceHandle CreateDisplayColorSurfaceGLES30(RenderSurfaceHandle existing, GLuint glTexture,
                                                    GLuint glRenderBuffer, int width, int height, bool color32Bit,
                                                    int samples, bool isBackBuffer);
RenderSurfaceHandle CreateDisplayDepthSurfaceGLES30(RenderSurfaceHandle existing, GLuint glTexture,
                                                    GLuint glRenderBuffer, int width, int height, bool depth24Bit,
                                                    int samples, bool isBackBuffer);
void DeleteDisplaySurfaceGLES30(RenderSurfaceHandle surface);
void RegisterDisplayFramebufferGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle color,
                                      RenderSurfaceHandle depth, GLuint glFramebuffer);
// The record of {color, depth} becomes the back-buffer record, bound and current.
void SetBackBufferFramebufferGLES30(RenderTargetsGLES30& targets, RenderSurfaceHandle color,
                                    RenderSurfaceHandle depth);
RenderSurfaceHandle CreateBackBufferColorDummy();
RenderSurfaceHandle CreateBackBufferDepthDummy();
// The whole registration of a display drawn through render buffers (32-bit colour, 24-bit depth):
// the two records, the framebuffer, the back-buffer record (bound and current). Delete the records
// with DeleteDisplaySurfaceGLES30 when the display goes.
DisplaySurfaces RegisterDisplayBuffersGLES30(RenderTargetsGLES30& targets, GLuint glFramebuffer,
                                            GLuint colorRenderBuffer, GLuint depthRenderBuffer, int width,
                                            int height, int samples);
