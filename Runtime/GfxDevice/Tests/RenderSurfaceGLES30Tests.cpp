/*
 * Tests the OpenGL ES 3.0 render surface code against a live context by creating colour and depth
 * surfaces, binding them and checking the records, GL state, number of GL calls and pixels that
 * result. The fixture registers the display's buffers as the back buffer, and most tests then work
 * through its one set of render targets, which tracks the current framebuffer and caches one
 * framebuffer per attachment set. Surfaces made by the helpers are kept in a list, so that
 * teardown can destroy them before the framebuffer cache and the display records. A test that
 * switches context or drops the cache has to leave the fixture in a state that this teardown can
 * still handle.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Tests/RenderSurfaceTestSupport.h"

namespace
{
// Tests may pick a surface out of made by its position, so the order in which Color and Depth are
// called matters to them.
class RenderSurfaceGLES30Test : public RenderSurfaceTest
{
protected:
    void SetUp() override
    {
        SetUpForLevel(3);
        // A skipped test returns before any display is registered, which leaves displayColor
        // invalid. TearDown relies on that to know there is nothing to release.
        if (IsSkipped())
            return;
        RegisterProcessDisplay();
        gGL.Viewport(0, 0, 16, 16);
    }
    // Where the process's display renders: its multisample buffers on a multisample display.
    void RegisterProcessDisplay()
    {
        HeadlessDisplay& display = *GetGfxTestDisplay();
        // The two framebuffers differ only on a multisample display, where rendering goes to a
        // separate one. The sample count below is raised to at least 1, so a display that reports
        // 0 is registered as single-sampled.
        const bool multisample = display.GetRenderFramebuffer() != display.GetFramebuffer();
        RegisterDisplay(multisample ? display.GetMultisampleColorRenderbuffer() : display.GetColorRenderbuffer(),
                        multisample ? display.GetMultisampleDepthRenderbuffer() : display.GetDepthRenderbuffer(),
                        display.GetRenderFramebuffer(), std::max(display.GetSamples(), 1), display.GetWidth());
    }
    void TearDown() override
    {
        // Release resets displayColor, so a test that has already released everything, or that
        // never got a display, does not release twice here.
        if (displayColor.IsValid())
            Release();
        RenderSurfaceTest::TearDown();
    }
    // The display is taken to be square: size is passed as both width and height. The returned
    // handles overwrite the fixture's, so earlier ones must be deleted first, by Release or by
    // hand.
    void RegisterDisplay(GLuint color, GLuint depth, GLuint framebuffer, int samples, int size)
    {
        const DisplaySurfaces registered =
            RegisterDisplayBuffersGLES30(targets, framebuffer, color, depth, size, size, samples);
        displayColor = registered.color;
        displayDepth = registered.depth;
    }
    // Everything made, and the display records.
    void Release()
    {
        // The list can hold invalid handles from refused creations and elements that a test has
        // already destroyed. Tests therefore destroy the element of made itself and not their own
        // copy of the handle, since the same element is passed again here.
        for (RenderSurfaceHandle& surface : made)
            DestroyRenderSurfaceGLES30(targets, surface);
        made.clear();
        // The cache goes after the surfaces that its framebuffers attach and before the display
        // records that its back buffer refers to.
        DestroyFramebufferCacheGLES30(targets);
        DeleteDisplaySurfaceGLES30(displayColor);
        DeleteDisplaySurfaceGLES30(displayDepth);
        displayColor = displayDepth = RenderSurfaceHandle();
    }

    // Makes a 16x16 surface, with texture ID 0 when no texture is wanted. The handle is returned
    // by value, so it stays usable when made grows and moves its elements. Dimension 2 gives a 2D
    // surface and 4 a cube.
    RenderSurfaceHandle Color(int format, int samples = 1, bool texture = true, int dimension = 2, UInt32 flags = 0)
    {
        made.push_back(CreateRenderColorSurfaceGLES30(texture ? device.CreateTextureID() : 0, 16, 16, samples,
                                                      dimension, format, flags));
        return made.back();
    }
    // The flags come before the sample count here, the reverse of Color, so check the order when
    // passing both.
    RenderSurfaceHandle Depth(int format, bool texture, UInt32 flags = 0, int samples = 1)
    {
        made.push_back(CreateRenderDepthSurfaceGLES30(texture ? device.CreateTextureID() : 0, 16, 16, samples, 2,
                                                      format, flags));
        return made.back();
    }
    // Binds one colour surface with an optional depth surface. The result is true when the render
    // target changed and false when the same set was already current. A face of 0 or more picks a
    // cube face; -1 is for surfaces where none is chosen.
    bool Bind(RenderSurfaceHandle color, RenderSurfaceHandle depth = RenderSurfaceHandle(), int face = -1)
    {
        return SetRenderTargetsGLES30(targets, 1, &color, depth, face);
    }
    bool BindBack() { return Bind(displayColor, displayDepth); }
    // The cast is unchecked and the pointer is dereferenced, so the handle must be valid and come
    // from the GLES30 creation functions.
    static RenderSurfaceGLES30& Record(RenderSurfaceHandle handle) { return *static_cast<RenderSurfaceGLES30*>(handle.object); }
    // Translates the device's texture ID into the GL name, which direct gGL calls need.
    static GLint Texture(RenderSurfaceHandle handle) { return GLint(TextureIDMap::Get().Find(handle.object->textureID)); }

    // Holds the current framebuffer, the back buffer, the cached framebuffers and the cached
    // renderbuffers used for resolves.
    RenderTargetsGLES30 targets;
    std::vector<RenderSurfaceHandle> made;
    RenderSurfaceHandle displayColor, displayDepth;
};

TEST_F(RenderSurfaceGLES30Test, ColorSurfacesPerFormat)
{
    struct Case
    {
        int format;
        int samples;
        bool texture;
        int dimension;
        UInt32 flags;
        SInt32 kind; // -1: none made
        GLenum internalFormat;
        int madeSamples;
    };
    // Sample counts are clamped to this limit. With a limit of 8, a request for 4 stays 4 and one
    // for 64 becomes 8, while a request for 0 is recorded as 1.
    const int maxSamples = gGraphicsCaps.maxSamples;
    // The row with 4 samples asks for a texture but expects a renderbuffer: multisampling takes
    // precedence over the texture request. Dimensions 3 and 5 are refused and yield an invalid
    // handle.
    const Case cases[] = {
        {0, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGBA8, 1},
        {2, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGBA16F, 1},
        {4, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGB565, 1},
        {5, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGBA4, 1},
        {6, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGB5_A1, 1},
        {7, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGBA8, 1},
        {8, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGB10_A2, 1},
        {9, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_R11F_G11F_B10F, 1},
        {17, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGBA32I, 1},
        {11, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RGBA32F, 1},
        {12, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RG32F, 1},
        {13, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_RG16F, 1},
        {14, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_R32F, 1},
        {15, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_R16F, 1},
        {16, 1, true, 2, 0, RenderSurfaceGLES30::kTexture2D, GL_R8, 1},
        {0, 1, true, 2, kSurfaceCreateSRGB, RenderSurfaceGLES30::kTexture2D, GL_SRGB8_ALPHA8, 1},
        {0, 1, true, 4, 0, RenderSurfaceGLES30::kTextureCube, GL_RGBA8, 1},
        {0, 0, false, 2, 0, RenderSurfaceGLES30::kRenderBuffer, GL_RGBA8, 1},
        {0, 4, true, 2, 0, RenderSurfaceGLES30::kRenderBuffer, GL_RGBA8, std::min(4, maxSamples)},
        {0, 64, false, 2, 0, RenderSurfaceGLES30::kRenderBuffer, GL_RGBA8, maxSamples},
        {0, 1, false, 4, 0, RenderSurfaceGLES30::kRenderBufferCube, GL_RGBA8, 1},
        {0, 1, true, 2, kSurfaceCreateNoColorStorage, RenderSurfaceGLES30::kDummy, 0, 1},
        {1, 1, true, 2, 0, RenderSurfaceGLES30::kDummy, 0, 1},
        {0, 1, true, 3, 0, -1, 0, 0},
        {0, 1, false, 5, 0, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " samples " << c.samples << " dimension "
                                        << c.dimension << " flags " << c.flags);
        const RenderSurfaceHandle surface = Color(c.format, c.samples, c.texture, c.dimension, c.flags);
        // This has to be an ASSERT, because Record would dereference a null object if creation
        // failed unexpectedly. For a row of kind -1 both sides are false and the loop moves on.
        ASSERT_EQ(surface.IsValid(), c.kind >= 0);
        if (!surface.IsValid())
            continue;
        RenderSurfaceGLES30& record = Record(surface);
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.internalFormat, c.internalFormat);
        EXPECT_EQ(record.samples, c.madeSamples);
        EXPECT_EQ(record.isColor, 1);
        // A dummy has no storage to attach, so binding it alone proves nothing. It stays in made
        // until Release.
        if (c.kind == RenderSurfaceGLES30::kDummy)
            continue;
        EXPECT_TRUE(Bind(surface));
        EXPECT_EQ(gGL.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // The GL name is looked up before the surface is destroyed, as the handle cannot be used
        // afterwards. The comparison relies on the texture kinds being numbered no higher than
        // kTextureCube; renderbuffers get 0, which skips the last check.
        const GLint texture = c.texture && c.kind <= RenderSurfaceGLES30::kTextureCube ? Texture(surface) : 0;
        DestroyRenderSurfaceGLES30(targets, made.back());
        // The surface is destroyed while bound, so the targets must fall back to the back buffer,
        // in the tracked state as well as in GL.
        EXPECT_EQ(targets.current, targets.backBuffer);
        EXPECT_EQ(Bound(), GLint(GetGfxTestDisplay()->GetRenderFramebuffer()));
        EXPECT_TRUE(texture == 0 || !gGL.IsTexture(GLuint(texture)));
    }
}

TEST_F(RenderSurfaceGLES30Test, DepthSurfacesPerFormat)
{
    struct Case
    {
        int format;
        bool texture;
        UInt32 flags;
        int samples;
        SInt32 kind;
        GLenum internalFormat;
    };
    // Formats 1 and 2 both become a combined depth and stencil format unless the shadowmap flag is
    // set. With it they become 16-bit and 24-bit depth without stencil.
    const Case cases[] = {
        {0, true, 0, 1, RenderSurfaceGLES30::kDummy, 0},
        {2, true, kSurfaceCreateNoColorStorage, 1, RenderSurfaceGLES30::kDummy, 0},
        {2, true, 0, 1, RenderSurfaceGLES30::kTexture2D, GL_DEPTH24_STENCIL8},
        {1, true, 0, 1, RenderSurfaceGLES30::kTexture2D, GL_DEPTH24_STENCIL8},
        {2, true, kSurfaceCreateShadowmap, 1, RenderSurfaceGLES30::kTexture2D, GL_DEPTH_COMPONENT24},
        {1, true, kSurfaceCreateShadowmap, 1, RenderSurfaceGLES30::kTexture2D, GL_DEPTH_COMPONENT16},
        {2, false, 0, 1, RenderSurfaceGLES30::kRenderBuffer, GL_DEPTH24_STENCIL8},
        {2, true, 0, 4, RenderSurfaceGLES30::kRenderBuffer, GL_DEPTH24_STENCIL8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth " << c.format << " flags " << c.flags << " samples " << c.samples);
        const RenderSurfaceHandle depth = Depth(c.format, c.texture, c.flags, c.samples);
        ASSERT_TRUE(depth.IsValid());
        EXPECT_EQ(Record(depth).kind, c.kind);
        EXPECT_EQ(Record(depth).internalFormat, c.internalFormat);
        if (c.kind == RenderSurfaceGLES30::kDummy)
            continue;
        // A shadow map is sampled through depth comparison, so its texture must already have the
        // compare mode set when it is created.
        if (c.flags & kSurfaceCreateShadowmap)
        {
            GLint mode = 0;
            gGL.BindTexture(GL_TEXTURE_2D, GLuint(Texture(depth)));
            gGL.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
            EXPECT_EQ(mode, GL_COMPARE_REF_TO_TEXTURE);
        }
        // A framebuffer is complete only if all its attachments have the same sample count, so the
        // colour surface takes the count of the depth surface and is a renderbuffer when
        // multisampled.
        EXPECT_TRUE(Bind(Color(0, c.samples, c.samples == 1), depth));
        EXPECT_EQ(gGL.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        GLint stencil = -1;
        gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencil);
        // GL reports GL_NONE for an empty attachment point, so a stencil attachment is expected
        // for the combined format and for no other.
        EXPECT_EQ(stencil != GL_NONE, c.internalFormat == GL_DEPTH24_STENCIL8);
    }
}

TEST_F(RenderSurfaceGLES30Test, FramebuffersAreCachedPerAttachmentSet)
{
    // These become made[0], made[1] and made[2], the positions used for the destroy calls below.
    const RenderSurfaceHandle a = Color(0), b = Color(0), depth = Depth(2, false);
    const UInt32 changes = device.GetFrameStats().counters[GfxDeviceStats::kRenderTargetChanges];
    EXPECT_TRUE(Bind(a, depth));
    FramebufferGLES30* first = targets.current;
    // Counting starts after the first bind, so the calls that built the framebuffer are left out
    // and the repeated bind must show zero.
    CountingGLFunctions counter;
    EXPECT_FALSE(Bind(a, depth));
    EXPECT_EQ(counter.Total(), 0u);
    // Two binds of the same set count as one render target change.
    EXPECT_EQ(device.GetFrameStats().counters[GfxDeviceStats::kRenderTargetChanges], changes + 1);
    EXPECT_TRUE(BindBack());
    counter.Reset();
    EXPECT_FALSE(BindBack()); // the back buffer while it is current: no GL call
    EXPECT_EQ(counter.Total(), 0u);
    EXPECT_TRUE(Bind(a, depth));
    EXPECT_EQ(targets.current, first);
    // Going back to {a, depth} finds the cached framebuffer, so no new one is generated after the
    // reset.
    EXPECT_EQ(counter.Count("glGenFramebuffers"), 0u);
    EXPECT_TRUE(Bind(b, depth));
    EXPECT_EQ(targets.framebuffers.size(), 3u); // display, {a, depth}, {b, depth}

    // Destroying a surface removes the framebuffers that use it and leaves the others.
    DestroyRenderSurfaceGLES30(targets, made[2]);
    // Both surface framebuffers used depth, so only the display's is left. The current one was
    // among those removed, hence the return to the back buffer.
    EXPECT_EQ(targets.framebuffers.size(), 1u);
    EXPECT_EQ(targets.current, targets.backBuffer);
    EXPECT_EQ(Bound(), GLint(GetGfxTestDisplay()->GetRenderFramebuffer()));
    EXPECT_TRUE(Bind(a));
    EXPECT_TRUE(Bind(b));
    DestroyRenderSurfaceGLES30(targets, made[0]);
    // The two binds raised the count from 1 to 3, and destroying a takes away its own framebuffer.
    // The current one uses b and stays bound.
    EXPECT_EQ(targets.framebuffers.size(), 2u);
    EXPECT_EQ(targets.current->GetColorSurface(0), b.object);
}

TEST_F(RenderSurfaceGLES30Test, FacesOfOneCubeAreTwoFramebuffers)
{
    const RenderSurfaceHandle cube = Color(0, 1, true, 4);
    EXPECT_TRUE(Bind(cube, RenderSurfaceHandle(), 0));
    FramebufferGLES30* plusX = targets.current;
    EXPECT_TRUE(Bind(cube, RenderSurfaceHandle(), 3));
    EXPECT_NE(targets.current, plusX);
    GLint face = 0;
    gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    // GL orders the faces +X, -X, +Y, -Y, +Z, -Z, so face 3 is negative Y.
    EXPECT_EQ(face, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
}

TEST_F(RenderSurfaceGLES30Test, ADummyColourStillHoldsTheFirstDrawBuffer)
{
    const RenderSurfaceHandle dummy = Color(0, 1, true, 2, kSurfaceCreateNoColorStorage), depth = Depth(2, true);
    EXPECT_TRUE(Bind(dummy, depth));
    EXPECT_EQ(gGL.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // The type starts at -1 because GL_NONE is 0: a query that wrote nothing would then fail the
    // check.
    GLint drawBuffer = 0, type = -1;
    gGL.GetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_COLOR_ATTACHMENT0);
    gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // The first draw buffer still names attachment 0 although nothing is attached there; the depth
    // texture alone makes the framebuffer complete.
    EXPECT_EQ(type, GL_NONE);
}

TEST_F(RenderSurfaceGLES30Test, MarkedSurfacesAreInvalidatedOnceAtTheNextBind)
{
    const RenderSurfaceHandle a = Color(0), depth = Depth(2, false);
    EXPECT_TRUE(Bind(a, depth));
    // Discarding is deferred only for surfaces outside the current framebuffer, so the pair has to
    // be unbound first.
    BindBack();
    CountingGLFunctions counter;
    DiscardContentsGLES30(targets, a); // not attached to the current framebuffer
    DiscardContentsGLES30(targets, depth);
    EXPECT_EQ(counter.Total(), 0u);
    EXPECT_EQ(Record(a).invalidateBits, 1u);
    Bind(a, depth);
    // Both marks are handled by a single call that covers the two attachments, and the bits are
    // then cleared.
    EXPECT_EQ(counter.Count("glInvalidateFramebuffer"), 1u);
    EXPECT_EQ(Record(a).invalidateBits, 0u);
    EXPECT_EQ(Record(depth).invalidateBits, 0u);
    BindBack();
    Bind(a, depth);
    // The count stays at 1: with the bits cleared, binding again must not throw away contents
    // drawn since.
    EXPECT_EQ(counter.Count("glInvalidateFramebuffer"), 1u);
    // Attached to the current framebuffer: invalidated at once.
    DiscardContentsGLES30(targets, depth);
    EXPECT_EQ(counter.Count("glInvalidateFramebuffer"), 2u);
    EXPECT_EQ(Record(depth).invalidateBits, 0u);
}

TEST_F(RenderSurfaceGLES30Test, RendersIntoASurfaceAndResolvesAMultisampleOne)
{
    const RenderSurfaceHandle texture = Color(0), multisample = Color(0, 4, false);
    // The count is clamped to the device limit, and with a single sample the resolve below would
    // not be tested.
    ASSERT_GT(Record(multisample).samples, 1);
    Bind(texture);
    ClearTo(0.2f, 0.4f, 0.6f, 1.0f);
    // Each channel is the clear value times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    ExpectNear(Pixel(15, 15), {51, 102, 153, 255});
    Bind(multisample);
    ClearTo(0.0f, 0.8f, 0.4f, 1.0f);
    ResolveColorSurfaceGLES30(targets, multisample, texture);
    // The resolve must leave GL bound to the framebuffer that targets tracks. Otherwise a later
    // bind of the tracked set would be skipped as unchanged and drawing would land elsewhere.
    EXPECT_EQ(GLuint(Bound()), targets.current->name);
    Bind(texture);
    ExpectNear(Pixel(8, 8), {0, 204, 102, 255});
}

TEST_F(RenderSurfaceGLES30Test, DepthResolvesIntoADepthTexture)
{
    // Source and destination share depth format 2 because ES 3.0 blits depth only between matching
    // formats.
    const RenderSurfaceHandle color = Color(0), depth = Depth(2, false), copyColor = Color(0), copy = Depth(2, true);
    CountingGLFunctions counter;
    targets.current = nullptr; // after a state reset: nothing to read from
    ResolveDepthIntoTextureGLES30(targets, copyColor, copy);
    EXPECT_EQ(counter.Total(), 0u);
    Bind(color, depth);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kClearDepth, black, 0.25f, 0);
    // The source is not passed in: depth is read from whichever framebuffer is current, here
    // {color, depth}.
    ResolveDepthIntoTextureGLES30(targets, copyColor, copy);
    EXPECT_EQ(counter.Count("glBlitFramebuffer"), 1u);
    EXPECT_EQ(GLuint(Bound()), targets.current->name);
    // A blit uses separate read and draw bindings, so the read binding is checked too and must be
    // back on the current framebuffer.
    GLint read = 0;
    gGL.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(read, Bound());
}

TEST_F(RenderSurfaceGLES30Test, ResolvesFromAMultisampleDisplay)
{
    // A display of its own (a second context): its errors are read with glGetError.
    Release();
    std::unique_ptr<HeadlessDisplay> display = HeadlessDisplay::Create(3, 16, 16, 4);
    ASSERT_NE(display, nullptr);
    RegisterDisplay(display->GetMultisampleColorRenderbuffer(), display->GetMultisampleDepthRenderbuffer(),
                    display->GetRenderFramebuffer(), 4, 16);
    EXPECT_EQ(Record(displayColor).samples, 4);
    // The viewport belongs to the context, so the one set in SetUp does not apply to this display.
    gGL.Viewport(0, 0, 16, 16);
    ClearTo(1.0f, 0.6f, 0.2f, 1.0f);
    const RenderSurfaceHandle texture = Color(0);
    ResolveColorSurfaceGLES30(targets, displayColor, texture);
    EXPECT_EQ(GLuint(Bound()), display->GetRenderFramebuffer());
    Bind(texture);
    ExpectNear(Pixel(4, 12), {255, 153, 51, 255});
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
    // The surfaces and records belong to this display's context, so they are released before it is
    // destroyed. The process display is then made current again for teardown and later tests.
    Release();
    display.reset();
    GetGfxTestDisplay()->MakeCurrent();
}

TEST_F(RenderSurfaceGLES30Test, TheDefaultFramebufferNamesItsBuffers)
{
    // Framebuffer 0 takes GL_BACK for draw and read buffers and GL_COLOR, GL_DEPTH, GL_STENCIL for
    // invalidation; attachment names there are errors (measured below).
    EXPECT_EQ(GetColorBufferGLES30(0, 0), GLenum(GL_BACK));
    EXPECT_EQ(GetColorBufferGLES30(5, 1), GLenum(GL_COLOR_ATTACHMENT1));
    // A separate set of targets keeps framebuffer 0 out of the fixture's cache.
    RenderTargetsGLES30 zero;
    BindDefaultFramebufferGLES30(zero);
    EXPECT_EQ(Bound(), 0);
    gGL.ReadBuffer(GetColorBufferGLES30(0, 0));
    const RenderSurfaceHandle color = CreateBackBufferColorDummy(), depth = CreateBackBufferDepthDummy();
    EXPECT_EQ(Record(color).kind, RenderSurfaceGLES30::kDummy);
    // The sum reaches 3 only if all three flags are 1.
    EXPECT_EQ(Record(color).isBackBuffer + Record(color).isColor + Record(depth).isBackBuffer, 3);
    EXPECT_EQ(Record(depth).isColor, 0);
    // The shell's buffers on framebuffer 0 (wrapped names, never attached here).
    RenderSurfaceHandle buffers[2] = {
        CreateDisplayColorSurfaceGLES30(RenderSurfaceHandle(), 0, 1, 16, 16, true, 1, true),
        CreateDisplayDepthSurfaceGLES30(RenderSurfaceHandle(), 0, 2, 16, 16, true, 1, true)};
    RegisterDisplayFramebufferGLES30(zero, buffers[0], buffers[1], 0);
    DiscardContentsGLES30(zero, buffers[0]); // nothing current: marked
    DiscardContentsGLES30(zero, buffers[1]);
    SetBackBufferFramebufferGLES30(zero, buffers[0], buffers[1]);
    EXPECT_EQ(zero.backBuffer->name, 0u);
    CountingGLFunctions counter;
    BindFramebufferGLES30(*zero.backBuffer); // GL_COLOR, GL_DEPTH, GL_STENCIL
    EXPECT_EQ(counter.Count("glInvalidateFramebuffer"), 1u);
    DiscardContentsGLES30(zero, buffers[0]); // current: at once
    DiscardContentsGLES30(zero, buffers[1]);
    // The bind used one call for both marks, and each immediate discard adds one: 1 + 2 = 3.
    EXPECT_EQ(counter.Count("glInvalidateFramebuffer"), 3u);
    {
        ExpectGLErrors errors;
        const GLenum attachment = GL_COLOR_ATTACHMENT0;
        gGL.DrawBuffers(1, &attachment);
        gGL.ReadBuffer(attachment);
        const GLenum depthStencil = GL_DEPTH_STENCIL_ATTACHMENT;
        gGL.InvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depthStencil);
        EXPECT_EQ(errors.Count(), 3);
        while (gGL.GetError() != GL_NO_ERROR)
        {
        } // the provoked errors leave no flag for later tests
    }
    // None of these four surfaces is in made, so Release would not reach them and they are deleted
    // here, after the cache that refers to two of them.
    DestroyFramebufferCacheGLES30(zero);
    for (RenderSurfaceHandle surface : {color, depth, buffers[0], buffers[1]})
        DeleteDisplaySurfaceGLES30(surface);
    GetGfxTestDisplay()->MakeCurrent();
}

TEST_F(RenderSurfaceGLES30Test, ContextLossForgetsWithoutDeleting)
{
    const RenderSurfaceHandle a = Color(0), depth = Depth(2, false);
    Bind(a, depth);
    // Asking for a resolve framebuffer with a colour and a depth format creates one cached
    // renderbuffer for each, hence the 2 below.
    GetResolveFramebufferGLES30(targets, GL_RGBA8, GL_DEPTH24_STENCIL8, 16, 16);
    EXPECT_EQ(targets.renderBuffers.size(), 2u);
    // A repeated request must return the cached renderbuffer. Comparing with the first entry
    // relies on the colour one coming first in the container.
    EXPECT_EQ(GetCachedRenderBufferGLES30(targets, GL_RGBA8, 16, 16), targets.renderBuffers.begin()->second);
    // The name is saved now because forgetting drops the record that holds it. The GL object
    // itself survives, as no GL call is made, so the test deletes it by hand.
    const GLuint name = targets.current->name;
    BindBack();
    CountingGLFunctions counter;
    ForgetFramebuffersGLES30(targets);
    EXPECT_EQ(counter.Total(), 0u);
    EXPECT_TRUE(targets.framebuffers.empty());
    EXPECT_EQ(targets.current, nullptr);
    EXPECT_TRUE(gGL.IsFramebuffer(name));
    gGL.DeleteFramebuffers(1, &name);
    // Forgetting also dropped the display's framebuffer, so the display is registered again for
    // TearDown. The old records go first because registering overwrites their handles.
    DeleteDisplaySurfaceGLES30(displayColor);
    DeleteDisplaySurfaceGLES30(displayDepth);
    RegisterProcessDisplay();
}
} // namespace
