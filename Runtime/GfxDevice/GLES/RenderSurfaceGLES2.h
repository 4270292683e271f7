#pragma once
// Render surfaces on OpenGL ES 2.0: surface creation, one framebuffer per
// distinct target set (cached), and lazy binding: SetRenderTargetsGLES2 only
// records the set, ApplyRenderTargetsGLES2 (called by the device before every
// draw, clear, read, plug-in event and state reset) binds it. A target set
// and left without drawing costs no GL call. The module state is the one
// OpenGL ES 2.0 device's (one per process); main thread only.
#include "Runtime/GfxDevice/GLES/RenderSurface.h"

class GfxDevice;
class ImageView;

struct RenderSurfaceGLES2 : RenderSurfaceBase
{
    GLuint glRenderBuffer = 0; // for display surfaces the shell's
    SInt32 format = 0;         // RenderTextureFormat (colour) or DepthBufferFormat (depth)
    SInt32 dimension = 2;      // colour: 2 = 2D, 4 = cube
    UInt8 packedDepthStencil = 0; // depth: the buffer also serves as stencil
};

// Two sets are the same when all fields are equal; empty colour entries are null.
struct RenderTargetSetGLES2
{
    RenderSurfaceGLES2* color[4] = {};
    RenderSurfaceGLES2* depth = nullptr;
    SInt32 count = 0;
    SInt32 mipLevel = 0;
    SInt32 face = -1;

    bool operator==(const RenderTargetSetGLES2&) const = default;
};

// Module start (device constructor): back-buffer records of size 0, the
// back-buffer set pending and applied, cached as framebuffer 0; device gets
// the two records as its back-buffer surfaces. Frees surfaces of nobody: a
// second start forgets the cache without deleting names.
void StartRenderSurfacesGLES2(GfxDevice& device);

RenderSurfaceHandle CreateRenderColorSurfaceGLES2(TextureID texture, GLuint glRenderBuffer, int width, int height,
                                                  int dimension, UInt32 flags, int format, int samples);
RenderSurfaceHandle CreateRenderDepthSurfaceGLES2(TextureID texture, GLuint glRenderBuffer, int width, int height,
                                                  UInt32 flags, int depthFormat, int samples);
// Frees a surface that is not a display surface and nulls the handle.
void DestroyRenderSurfaceGLES2(RenderSurfaceHandle& surface);

// True when the set differs from the pending one (counted as one target change).
bool SetRenderTargetsGLES2(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                           int face);
void ApplyRenderTargetsGLES2();
RenderSurfaceHandle GetActiveColorSurfaceGLES2();
RenderSurfaceHandle GetActiveDepthSurfaceGLES2();
// Marks the surface's contents as not needed: discarded when its set is left
// (with the discard extension), cleared when it is next bound.
void DiscardContentsGLES2(RenderSurfaceHandle surface);
void ResolveColorSurfaceGLES2(RenderSurfaceHandle source, RenderSurfaceHandle destination);
// Copies a rectangle of the active target into dst's texture (level 0 at 0,0).
void GrabIntoSurfaceGLES2(RenderSurfaceHandle destination, int x, int y, int width, int height);

// Reads a rectangle of the active target (multisampled ones resolved first) into image at
// (destX, destY): Alpha8, RGB24, RGBA32, ARGB32 and RGB565 images; false for other formats.
bool ReadbackImageGLES2(ImageView& image, int left, int bottom, int width, int height, int destX, int destY);

// Stored; issued at once only while the pending set is applied.
void SetViewportGLES2(int x, int y, int width, int height);
void SetScissorGLES2(int x, int y, int width, int height);

void BeginFrameGLES2(bool clearBackBuffer);
void EndFrameGLES2();
// After a lost context: forgets every cached framebuffer without deleting names.
void ReloadRenderTargetsGLES2();

int GetDefaultRenderTextureFormatGLES2();
bool ActiveTargetHasColor();
bool ActiveTargetIsMultisampled();
// The back buffer's DepthBufferFormat, found from GL's depth bits at the first target change.
int GetBackBufferDepthFormatGLES2();
// The cached framebuffer of a set, made and attached on a miss (and left bound then).
GLuint GetOrCreateFramebufferGLES2(const RenderTargetSetGLES2& set);
// Colour attachments, depth and stencil of the bound framebuffer are not needed any more.
void DiscardAttachmentsGLES2(bool color, bool depth);

// For the shell (or the headless display): records of the display's buffers.
// existing keeps its texture ID (else a fresh one, mapped to glTexture).
RenderSurfaceHandle CreateDisplayColorSurfaceGLES2(RenderSurfaceHandle existing, GLuint glTexture,
                                                   GLuint glRenderBuffer, int width, int height, bool color32Bit,
                                                   int samples, bool isBackBuffer);
RenderSurfaceHandle CreateDisplayDepthSurfaceGLES2(RenderSurfaceHandle existing, GLuint glTexture,
                                                   GLuint glRenderBuffer, int width, int height, bool depth24Bit,
                                                   int samples, bool isBackBuffer);
void DeleteDisplaySurfaceGLES2(RenderSurfaceHandle surface);
// The display's framebuffer for {[color], depth}; null stands for the back-buffer record.
void RegisterDisplayFramebufferGLES2(RenderSurfaceHandle color, RenderSurfaceHandle depth, GLuint glFramebuffer);
// Copies the records into the back-buffer records; the back-buffer set
// becomes pending (not applied) with both marked for clearing.
void SetBackBufferSurfacesGLES2(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The whole registration of a display drawn through render buffers (32-bit colour, 24-bit depth):
// the two records, the framebuffer, the back-buffer surfaces. Delete the records with
// DeleteDisplaySurfaceGLES2 when the display goes.
DisplaySurfaces RegisterDisplayBuffersGLES2(GLuint glFramebuffer, GLuint colorRenderBuffer, GLuint depthRenderBuffer,
                                           int width, int height, int samples);
