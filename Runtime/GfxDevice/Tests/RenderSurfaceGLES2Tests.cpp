/*
 * Runs the level 2 render surface functions on a GL context and checks the records, the GL state,
 * the pixels and the number of GL calls. SetRenderTargetsGLES2 notes a pending target set, and
 * ApplyRenderTargetsGLES2 binds its framebuffer and carries out waiting clears, so a test sets,
 * applies and then looks. The fixture registers the headless display as the back buffer and keeps
 * the surfaces made by its helpers for TearDown to destroy. Capability flags and GL entry points
 * are globals: a test that changes them has to put them back before the next one runs.
 */
#include <cstring>
#include "Platform/Apple/EAGL.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES2.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Tests/RenderSurfaceTestSupport.h"

namespace
{
// The display's surfaces are held twice: m_DisplayColor and m_DisplayDepth are the handles that
// registration returned, for TearDown to delete, while back and backDepth are the device's back
// buffer handles, which the tests bind.
class RenderSurfaceGLES2Test : public RenderSurfaceTest
{
protected:
    void SetUp() override
    {
        SetUpForLevel(2);
        // A skipped test leaves m_DisplayColor invalid, and TearDown goes by that to leave out the
        // surface clean-up.
        if (IsSkipped())
            return;
        // Lets a clear reach a set that is still pending: ReadsTheActiveTargetBackIntoImages
        // clears right after SetRenderTargetsGLES2 with no apply of its own.
        device.beforeClear = &ApplyRenderTargetsGLES2;
        // The start has to come before the registration, because starting again leaves no display
        // surfaces registered, as BackBufferFormatsComeFromTheDisplay relies on.
        StartRenderSurfacesGLES2(device);
        // The headless display registers as the shell would.
        HeadlessDisplay& display = *GetGfxTestDisplay();
        const DisplaySurfaces registered =
            RegisterDisplayBuffersGLES2(display.GetFramebuffer(), display.GetColorRenderbuffer(),
                                        display.GetDepthRenderbuffer(), display.GetWidth(), display.GetHeight(), 1);
        m_DisplayColor = registered.color;
        m_DisplayDepth = registered.depth;
        // Matches the 16 x 16 default of Color and the fixed size of Depth.
        SetViewportGLES2(0, 0, 16, 16);
        SetScissorGLES2(0, 0, 16, 16);
        ApplyRenderTargetsGLES2();
        back[0] = device.GetBackBufferColorSurface();
        backDepth = device.GetBackBufferDepthSurface();
    }
    void TearDown() override
    {
        if (m_DisplayColor.IsValid())
        {
            // Destroying the active target logs a warning and switches targets, so the back buffer
            // is bound before the surfaces go.
            BindBack();
            // The list can hold invalid handles, from refused creations and from surfaces a test
            // destroyed itself, so the destroy has to accept them.
            for (RenderSurfaceHandle& surface : made)
                DestroyRenderSurfaceGLES2(surface);
            // DestroyRenderSurfaceGLES2 leaves display surfaces in place, so they need their own
            // delete.
            DeleteDisplaySurfaceGLES2(m_DisplayColor);
            DeleteDisplaySurfaceGLES2(m_DisplayDepth);
        }
        RenderSurfaceTest::TearDown();
    }

    // Without a texture, ID 0 is passed and the surface gets a render buffer. The reference points
    // into made and can dangle once another surface is added, so callers that go on to make more
    // copy the handle. A refused creation is added too, as an invalid handle.
    RenderSurfaceHandle& Color(int format, bool texture = true, int size = 16, int dimension = 2, UInt32 flags = 0)
    {
        made.push_back(CreateRenderColorSurfaceGLES2(texture ? device.CreateTextureID() : 0, 0, size, size,
                                                     dimension, flags, format, 1));
        return made.back();
    }
    // Makes a render buffer unless a texture is asked for, the reverse of Color's default. The
    // reference has the same short life as Color's.
    RenderSurfaceHandle& Depth(int format, bool texture = false)
    {
        made.push_back(CreateRenderDepthSurfaceGLES2(texture ? device.CreateTextureID() : 0, 0, 16, 16, 0, format, 1));
        return made.back();
    }
    // Sets and applies in one step. Tests of what happens between the two call the functions
    // separately.
    void Bind(RenderSurfaceHandle color, RenderSurfaceHandle depth = RenderSurfaceHandle(), int face = -1)
    {
        SetRenderTargetsGLES2(1, &color, depth, 0, face);
        ApplyRenderTargetsGLES2();
    }
    void BindBack() { Bind(back[0], backDepth); }
    // Reads through handle.object, so the handle must be valid and its surface not yet destroyed.
    static RenderSurfaceGLES2& Record(RenderSurfaceHandle handle) { return *static_cast<RenderSurfaceGLES2*>(handle.object); }

    // Owns the test's surfaces. Destroying one resets the handle it is given, so tests pass the
    // entry in this list: destroying a copy would leave a stale entry for TearDown to destroy
    // again.
    std::vector<RenderSurfaceHandle> made;
    // An array of one, so that it can be passed directly as the colour list of
    // SetRenderTargetsGLES2.
    RenderSurfaceHandle back[1];
    RenderSurfaceHandle backDepth;

private:
    RenderSurfaceHandle m_DisplayColor;
    RenderSurfaceHandle m_DisplayDepth;
};

TEST_F(RenderSurfaceGLES2Test, ColorSurfacesPerFormat)
{
    LogCapture log;
    struct Case
    {
        int format;
        bool texture;
        bool made;      // a record at all
        bool storage;   // a GL texture or render buffer
    };
    // The same format can differ by kind of storage: 5 is made as a texture but refused as a
    // render buffer. Format 1 yields a valid record that has neither texture nor render buffer.
    const Case cases[] = {
        {0, true, true, true},   {2, true, true, true},   {4, true, true, true},   {5, true, true, true},
        {6, true, true, true},   {12, true, true, true},  {13, true, true, true},  {14, true, true, true},
        {15, true, true, true},  {16, true, true, true},  {11, true, false, false}, {1, true, true, false},
        {0, false, true, true},  {4, false, true, true},  {7, true, false, false}, {25, true, false, false},
        {5, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << (c.texture ? " texture" : " render buffer"));
        const RenderSurfaceHandle surface = Color(c.format, c.texture);
        // The range check comes first so that a format at or past kRTFormatCount does not index
        // the table. A format the caps lack must give an invalid handle even where the case says
        // made.
        const bool supported = c.format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[c.format];
        ASSERT_EQ(surface.IsValid(), c.made && supported);
        // An error is demanded just where the caps list the format and the creation still refuses
        // it, as for format 5 without a texture.
        EXPECT_TRUE(c.made || !supported || HasLoggedError(log, "RenderTexture: no ")) << "refused with an error";

        if (!surface.IsValid())
            continue;
        RenderSurfaceGLES2& record = Record(surface);
        EXPECT_EQ(record.isColor, 1);
        EXPECT_EQ(record.samples, 1);
        // Looked up while the record exists, because the last check asks GL about this name after
        // the surface is destroyed.
        const GLuint texture = TextureIDMap::Get().Find(record.textureID);
        EXPECT_EQ(c.storage, (texture != 0 && gGL.IsTexture(texture)) || record.glRenderBuffer != 0);
        if (!c.storage)
            continue;
        Bind(surface);
        EXPECT_EQ(gGL.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // Leaves the surface first, so that the destroy does not take the path for an active
        // target.
        BindBack();
        DestroyRenderSurfaceGLES2(made.back());
        EXPECT_FALSE(made.back().IsValid());
        EXPECT_TRUE(texture == 0 || !gGL.IsTexture(texture));
    }
}

TEST_F(RenderSurfaceGLES2Test, BadRequestsAreRefusedWithAnError)
{
    struct Case
    {
        int count;
        bool colors;
        int dimension;
        const char* message;
    };
    RenderSurfaceHandle target = Color(0);
    // Counts outside 0 to 4 are refused, and so is a count of 1 with no colour list, with the same
    // message. Count 5 comes with a pointer to a single handle, so the refusal has to happen
    // before the list is read.
    const Case cases[] = {
        {5, true, 2, "SetRenderTargets: 5 colour targets (0 to 4)"},
        {-1, true, 2, "SetRenderTargets: -1 colour targets (0 to 4)"},
        {1, false, 2, "SetRenderTargets: 1 colour targets (0 to 4)"},
        {1, true, 3, "RenderTexture: dimension 3 cannot be rendered into"},
    };
    // The dimension picks the function under test: 2 goes to SetRenderTargetsGLES2, anything else
    // to the creation of a surface.
    for (const Case& c : cases)
    {
        LogCapture log;
        if (c.dimension != 2)
            EXPECT_FALSE(CreateRenderColorSurfaceGLES2(device.CreateTextureID(), 0, 16, 16, c.dimension, 0, 0, 1).IsValid());
        else
            EXPECT_FALSE(SetRenderTargetsGLES2(c.count, c.colors ? &target : nullptr, RenderSurfaceHandle(), 0, -1));
        EXPECT_TRUE(HasLoggedError(log, c.message)) << c.message;
        EXPECT_EQ(log.Count(), 1u);
    }
    // A refused set leaves the earlier one active, here the back buffer from SetUp.
    EXPECT_EQ(GetActiveColorSurfaceGLES2(), back[0]);
}

TEST_F(RenderSurfaceGLES2Test, DepthSurfacesFollowTheCaps)
{
    LogCapture log;
    struct Case
    {
        int format;
        GLint depthBits;   // of the render buffer, 0 = none made
        bool stencil;
    };
    const bool packed = gGraphicsCaps.hasPackedDepthStencil;
    // Format 0 gives a valid record without a buffer. Format 2 falls back by caps: with hasDepth24
    // but no packed format it has 24 bits and no stencil, and with neither it has 16 bits.
    const Case cases[] = {
        {0, 0, false},
        {1, 16, false},
        {2, packed || gGraphicsCaps.hasDepth24 ? 24 : 16, packed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth format " << c.format);
        const RenderSurfaceHandle surface = Depth(c.format);
        ASSERT_TRUE(surface.IsValid());
        RenderSurfaceGLES2& record = Record(surface);
        EXPECT_EQ(record.isColor, 0);
        EXPECT_EQ(record.packedDepthStencil, c.stencil ? 1 : 0);
        ASSERT_EQ(record.glRenderBuffer != 0, c.depthBits != 0);
        if (c.depthBits == 0)
            continue;
        // The size queries read the bound render buffer, so they report what GL allocated and not
        // what the record claims.
        gGL.BindRenderbuffer(GL_RENDERBUFFER, record.glRenderBuffer);
        GLint depthBits = 0, stencilBits = 0;
        gGL.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &depthBits);
        gGL.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_STENCIL_SIZE, &stencilBits);
        EXPECT_EQ(depthBits, c.depthBits);
        EXPECT_EQ(stencilBits != 0, c.stencil);
        // surface is a copy of the handle, so it stays usable when Color adds to the list.
        Bind(Color(0), surface);
        EXPECT_EQ(gGL.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    // A depth texture that compares.
    RenderSurfaceHandle& shadow = made.emplace_back(
        CreateRenderDepthSurfaceGLES2(device.CreateTextureID(), 0, 16, 16, kSurfaceCreateShadowmap, 1, 1));
    ASSERT_TRUE(shadow.IsValid());
    // The compare mode is state of the texture, so the shadow map must be bound before it is
    // queried.
    gGL.BindTexture(GL_TEXTURE_2D, TextureIDMap::Get().Find(shadow.object->textureID));
    GLint compare = 0;
    gGL.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, &compare);
    EXPECT_EQ(compare, GL_COMPARE_REF_TO_TEXTURE_EXT);
    // Falling back to fewer depth bits is no error, so nothing may have been logged.
    EXPECT_EQ(log.Count(), 0u);
}

// The cache key is the whole set. The colour a with depth, b with depth, and a alone take three
// framebuffers, and going back to the first set finds the first one again.
TEST_F(RenderSurfaceGLES2Test, FramebuffersAreCachedPerTargetSet)
{
    RenderSurfaceHandle a = Color(0), b = Color(0), depth = Depth(2);
    Bind(a, depth);
    const GLint first = Bound();
    EXPECT_NE(first, GLint(GetGfxTestDisplay()->GetFramebuffer()));
    BindBack();
    EXPECT_EQ(Bound(), GLint(GetGfxTestDisplay()->GetFramebuffer()));
    // Starts after the first framebuffer exists. The counts add up from here: 0 for the repeated
    // set, 1 after b with depth, 2 after a alone.
    CountingGLFunctions counter;
    Bind(a, depth);
    EXPECT_EQ(Bound(), first);
    EXPECT_EQ(counter.Count("glGenFramebuffers"), 0u);
    Bind(b, depth);
    EXPECT_NE(Bound(), first);
    EXPECT_EQ(counter.Count("glGenFramebuffers"), 1u);
    Bind(a);
    EXPECT_EQ(counter.Count("glGenFramebuffers"), 2u);
}

TEST_F(RenderSurfaceGLES2Test, ATargetSetAndLeftCostsNoGLCall)
{
    RenderSurfaceHandle a = Color(0), depth = Depth(2);
    // Binding once beforehand gets the framebuffer made, so that the counts below hold no
    // first-use work.
    Bind(a, depth);
    BindBack();
    const UInt32 changes = device.GetFrameStats().counters[GfxDeviceStats::kRenderTargetChanges];
    CountingGLFunctions counter;
    EXPECT_TRUE(SetRenderTargetsGLES2(1, &a, depth, 0, -1));
    // The same set is already pending, so nothing changes and the result is false.
    EXPECT_FALSE(SetRenderTargetsGLES2(1, &a, depth, 0, -1));
    EXPECT_EQ(GetActiveColorSurfaceGLES2(), a);
    EXPECT_TRUE(SetRenderTargetsGLES2(1, back, backDepth, 0, -1));
    ApplyRenderTargetsGLES2();
    EXPECT_EQ(counter.Total(), 0u);
    // Two changes, to a and back again. The repeated set between them does not count, while a set
    // that was left without being applied does.
    EXPECT_EQ(device.GetFrameStats().counters[GfxDeviceStats::kRenderTargetChanges], changes + 2);
    // A set that is drawn into binds at the apply, not before.
    SetRenderTargetsGLES2(1, &a, depth, 0, -1);
    // The viewport waits for the apply as well, which is why the total is still zero on the next
    // line.
    SetViewportGLES2(0, 0, 8, 8);
    EXPECT_EQ(counter.Total(), 0u);
    ApplyRenderTargetsGLES2();
    EXPECT_EQ(counter.Count("glBindFramebuffer"), 1u);
    GLint viewport[4] = {};
    gGL.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 8);
}

TEST_F(RenderSurfaceGLES2Test, DiscardedSurfacesAreClearedOnFirstUse)
{
    RenderSurfaceHandle a = Color(0), depth = Depth(2);
    Bind(a, depth);
    ClearTo(1, 0, 0, 1);
    ExpectNear(Pixel(3, 3), {255, 0, 0, 255});
    BindBack();
    DiscardContentsGLES2(a); // not the pending target: cleared when bound, nothing to discard
    // The two flags part the cases: discardPending stands for a discard to do when the set is
    // left, clearPending for a clear when the surface is next bound.
    EXPECT_EQ(Record(a).discardPending, 0);
    EXPECT_EQ(Record(a).clearPending, 1);
    device.ClearCalls();
    Bind(a, depth);
    EXPECT_EQ(device.GetCallNames(), "Clear");
    // The red drawn earlier is gone: the waiting clear filled the surface with opaque black.
    ExpectNear(Pixel(3, 3), {0, 0, 0, 255});
    EXPECT_EQ(Record(a).clearPending, 0);
}

// Goes in place of glDiscardFramebufferEXT, notes each attachment list and passes the call on. Its
// members are static because a GL entry point is a plain function pointer with no room for an
// object.
struct DiscardCapture
{
    static void Discard(GLenum target, GLsizei count, const GLenum* attachments)
    {
        // Copies the list, as the caller's array need not outlive the call.
        lists.emplace_back(attachments, attachments + count);
        real(target, count, attachments);
    }
    static inline std::vector<std::vector<GLenum>> lists;
    static inline PFNGLDISCARDFRAMEBUFFEREXTPROC real = nullptr;
};

TEST_F(RenderSurfaceGLES2Test, LeavingASetDiscardsWhatWasMarked)
{
    if (!gGraphicsCaps.hasDiscardFramebuffer)
        GTEST_SKIP() << "no discard extension";
    RenderSurfaceHandle a = Color(0), depth = Depth(2);
    CountingGLFunctions counter;
    // Static data lasts from test to test, so it is emptied first.
    DiscardCapture::lists.clear();
    // Fetched before the replacement goes in, because Discard calls through it.
    DiscardCapture::real = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(
        counter.Wrapper().GetReal(FindGLFunctionIndex("glDiscardFramebufferEXT")));
    counter.Wrapper().Replace("glDiscardFramebufferEXT", &DiscardCapture::Discard);

    Bind(a, depth);
    DiscardContentsGLES2(depth);
    BindBack();
    Bind(a, depth);
    DiscardContentsGLES2(a);
    DiscardContentsGLES2(depth);
    BindBack();
    // The back buffer on framebuffer 0 names its buffers.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, 0);
    DiscardAttachmentsGLES2(true, true);
    // The bind to framebuffer 0 went straight to GL, so the display's framebuffer is put back the
    // same way to match what the surface code last bound.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GetGfxTestDisplay()->GetFramebuffer());
    // One list per discard, in order: depth alone, then colour with depth, then framebuffer 0.
    // Marking depth names the stencil too, and framebuffer 0 takes the GL_COLOR_EXT family of
    // names in place of attachment points.
    const std::vector<std::vector<GLenum>> expected = {
        {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT},
        {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT},
        {GL_COLOR_EXT, GL_DEPTH_EXT, GL_STENCIL_EXT},
    };
    EXPECT_EQ(DiscardCapture::lists, expected);
}

TEST_F(RenderSurfaceGLES2Test, FramesClearTheBackBufferAndDiscardItsDepth)
{
    RenderSurfaceHandle a = Color(0);
    Bind(a);
    device.ClearCalls();
    BeginFrameGLES2(true);
    EXPECT_EQ(GetActiveColorSurfaceGLES2(), back[0]);
    // Beginning a frame makes the back buffer the pending target, but its clear waits for the
    // apply.
    EXPECT_EQ(device.GetCallNames(), "");
    ApplyRenderTargetsGLES2();
    EXPECT_EQ(Bound(), GLint(GetGfxTestDisplay()->GetFramebuffer()));
    ASSERT_EQ(device.GetCalls().size(), 1u);
    EXPECT_EQ(device.GetCalls()[0].name, "Clear");
    EXPECT_EQ(device.GetCalls()[0].arguments.substr(0, 2), "7,");
    BeginFrameGLES2(false);
    ApplyRenderTargetsGLES2();
    // Still the one call from before: a frame begun with false adds no clear.
    EXPECT_EQ(device.GetCalls().size(), 1u);

    CountingGLFunctions counter;
    EndFrameGLES2();
    EXPECT_EQ(counter.Count("glDiscardFramebufferEXT"), gGraphicsCaps.hasDiscardFramebuffer ? 1u : 0u);
    Bind(a);
    // Binding a makes GL calls of its own, which must not count against the end of the frame.
    counter.Reset();
    EndFrameGLES2(); // a render texture without the back buffer's depth: nothing
    EXPECT_EQ(counter.Total(), 0u);
}

TEST_F(RenderSurfaceGLES2Test, ContextLossForgetsFramebuffersWithoutDeleting)
{
    RenderSurfaceHandle a = Color(0);
    Bind(a);
    const GLint before = Bound();
    BindBack();
    CountingGLFunctions counter;
    ReloadRenderTargetsGLES2();
    // After a real loss the old names mean nothing, and deleting them could hit new objects that
    // have the same numbers. The cache is therefore dropped without a GL call.
    EXPECT_EQ(counter.Total(), 0u);
    // The context was not really lost here, so the framebuffer still exists, which shows that the
    // reload did not delete it. It also means GL cannot hand out the same name for the next one.
    EXPECT_TRUE(gGL.IsFramebuffer(GLuint(before)));
    Bind(a);
    EXPECT_NE(Bound(), before);
    EXPECT_EQ(counter.Count("glGenFramebuffers"), 1u);
    EXPECT_EQ(counter.Count("glDeleteFramebuffers"), 0u);
    // The cache no longer knows this framebuffer, so the test deletes it.
    const GLuint forgotten = GLuint(before);
    gGL.DeleteFramebuffers(1, &forgotten);
    // The shell registers its display again after a new context.
    HeadlessDisplay& display = *GetGfxTestDisplay();
    RegisterDisplayFramebufferGLES2(RenderSurfaceHandle(), RenderSurfaceHandle(), display.GetFramebuffer());
    BindBack();
    EXPECT_EQ(Bound(), GLint(display.GetFramebuffer()));
}

TEST_F(RenderSurfaceGLES2Test, RendersIntoASurfaceAndGrabsTheBackBuffer)
{
    RenderSurfaceHandle a = Color(0);
    Bind(a);
    ClearTo(0.2f, 0.4f, 0.6f, 1.0f);
    // Channels are the clear values times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    ExpectNear(Pixel(15, 15), {51, 102, 153, 255});
    BindBack();
    ClearTo(0.0f, 0.8f, 0.0f, 1.0f);
    GrabIntoSurfaceGLES2(a, 0, 0, 16, 16);
    // The grab copies from the active target and must leave that target bound.
    EXPECT_EQ(Bound(), GLint(GetGfxTestDisplay()->GetFramebuffer()));
    Bind(a);
    ExpectNear(Pixel(7, 7), {0, 204, 0, 255});
}

TEST_F(RenderSurfaceGLES2Test, DestroyingThePendingTargetFallsBackToTheBackBuffer)
{
    LogCapture log;
    RenderSurfaceHandle a = Color(0);
    // Set but not applied: GL still has the display's framebuffer bound, yet a already counts as
    // the active target when it is destroyed.
    SetRenderTargetsGLES2(1, &a, RenderSurfaceHandle(), 0, -1);
    DestroyRenderSurfaceGLES2(made.back());
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(GetActiveColorSurfaceGLES2(), back[0]);
    EXPECT_EQ(Bound(), GLint(GetGfxTestDisplay()->GetFramebuffer()));
    DestroyRenderSurfaceGLES2(back[0]); // display surfaces stay
    EXPECT_TRUE(back[0].IsValid());
}

TEST_F(RenderSurfaceGLES2Test, AutomaticMipsAreMadeWhenRenderingMovesOn)
{
    RenderSurfaceHandle a = Color(0, true, 16, 2, kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    Bind(a);
    CountingGLFunctions counter;
    BindBack();
    // The mips are made when the set is left, since the rendering into the top level is then
    // finished.
    EXPECT_EQ(counter.Count("glGenerateMipmap"), 1u);
    Bind(a);
    DestroyRenderSurfaceGLES2(made.back());
    // Destroying the active surface also leaves it, but must not spend a second mip generation on
    // a texture about to go.
    EXPECT_EQ(counter.Count("glGenerateMipmap"), 1u);
}

TEST_F(RenderSurfaceGLES2Test, CubeFaceMinusOneRendersIntoPlusX)
{
    RenderSurfaceHandle cube = Color(0, true, 16, 4);
    // Face -1 names no face, and a cube map can be attached only face by face, so +X is taken.
    Bind(cube, RenderSurfaceHandle(), -1);
    GLint face = 0;
    gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    EXPECT_EQ(face, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
}

TEST_F(RenderSurfaceGLES2Test, ADepthFormatColourSurfaceAttachesNothing)
{
    if (!gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        GTEST_SKIP() << "no depth render textures";
    // The depth surface is a texture so that the last query can tell it by GL_TEXTURE.
    RenderSurfaceHandle color = Color(kRTFormatDepth), depth = Depth(2, true);
    ASSERT_TRUE(color.IsValid());
    EXPECT_EQ(Record(color).glRenderBuffer, 0u);
    Bind(color, depth);
    EXPECT_FALSE(ActiveTargetHasColor());
    // GL_NONE is 0, so starting at -1 keeps a query that writes nothing from passing.
    GLint type = -1;
    gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_NONE);
    gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_TEXTURE);
}

// Mesa's level 2 has no APPLE multisampling; its context takes ES 3 calls, so the test stands the
// ES 3 equivalents behind the APPLE entry points and the capability flags.
class ScopedAppleMultisample
{
public:
    // Both global tables are copied whole before anything is changed, and the destructor puts the
    // copies back. Multisampled creation, resolve and read-back must happen while this object
    // lives.
    ScopedAppleMultisample() : m_Caps(gGraphicsCaps), m_Functions(gGL)
    {
        s_Storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(
            apple::EAGLGetProcAddress("glRenderbufferStorageMultisample"));
        s_Blit = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(apple::EAGLGetProcAddress("glBlitFramebuffer"));
        gGL.RenderbufferStorageMultisampleAPPLE = &Storage;
        gGL.ResolveMultisampleFramebufferAPPLE = &Resolve;
        gGraphicsCaps.hasMultiSample = gGraphicsCaps.hasAppleMultiSample = true;
        // Creation limits its sample count to this: a request for 8 samples gives a record with 4.
        gGraphicsCaps.maxSamples = 4;
    }
    ~ScopedAppleMultisample()
    {
        gGraphicsCaps = m_Caps;
        gGL = m_Functions;
    }
    static inline int size = 16; // what the resolve copies

private:
    static void GL_APIENTRY Storage(GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height)
    {
        s_Storage(target, samples, format, width, height);
    }
    static void GL_APIENTRY Resolve()
    {
        // The APPLE resolve takes no rectangle, so the whole size x size area is copied from the
        // read to the draw framebuffer. ES 3 requires equal source and destination rectangles when
        // the source is multisampled.
        s_Blit(0, 0, size, size, 0, 0, size, size, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    static inline PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC s_Storage = nullptr;
    static inline PFNGLBLITFRAMEBUFFERPROC s_Blit = nullptr;
    GraphicsCaps m_Caps;
    GLESFunctions m_Functions;
};

TEST_F(RenderSurfaceGLES2Test, MultisampleTargetsResolveAndGrabThroughAppleResolve)
{
    ScopedAppleMultisample apple;
    const RenderSurfaceHandle multisample =
        made.emplace_back(CreateRenderColorSurfaceGLES2(0, 0, 16, 16, 2, 0, kRTFormatARGB32, 8));
    ASSERT_TRUE(multisample.IsValid());
    // 8 samples were asked for and maxSamples is 4.
    EXPECT_EQ(Record(multisample).samples, 4);
    const RenderSurfaceHandle texture = Color(0);
    Bind(multisample);
    EXPECT_TRUE(ActiveTargetIsMultisampled());
    const GLint target = Bound();
    // A resolve; a grab of a part (through a temporary single-sample surface); a grab of the whole
    // target (resolved straight into the destination).
    struct Step
    {
        int grabSize; // 0: resolve
        float green;
        std::vector<int> inside, outside; // pixel (2, 2), pixel (12, 12)
    };
    // The order matters, because texture keeps its pixels between steps. The resolve fills it with
    // 0.6 (153). The 8 x 8 grab then changes pixels 0 to 7 to 0.2 (51), so (12, 12) still shows
    // 153. The 16 x 16 grab replaces both with 0.8 (204).
    const Step steps[] = {
        {0, 0.6f, {0, 153, 0, 255}, {0, 153, 0, 255}},
        {8, 0.2f, {0, 51, 0, 255}, {0, 153, 0, 255}},
        {16, 0.8f, {0, 204, 0, 255}, {0, 204, 0, 255}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "grab " << step.grabSize);
        // Each step ends with texture bound, so the multisampled target has to be made active
        // again.
        Bind(multisample);
        ClearTo(0.0f, step.green, 0.0f, 1.0f);
        if (step.grabSize == 0)
            ResolveColorSurfaceGLES2(multisample, texture);
        else
            GrabIntoSurfaceGLES2(texture, 0, 0, step.grabSize, step.grabSize);
        // Resolving and grabbing use other framebuffers on the way and must put this one back.
        EXPECT_EQ(Bound(), target);
        Bind(texture);
        ExpectNear(Pixel(2, 2), step.inside);
        ExpectNear(Pixel(12, 12), step.outside);
    }
    BindBack();
}

TEST_F(RenderSurfaceGLES2Test, ReadsTheActiveTargetBackIntoImages)
{
    struct Case
    {
        TextureFormat format;
        int bytes;                 // per pixel; 0: refused
        std::vector<int> expected; // the pixel's bytes in memory order
    };
    // One pixel in different layouts: ARGB32 has the alpha, 204, first, and Alpha8 keeps nothing
    // else. The float format is refused.
    const Case cases[] = {
        {kTexFormatRGBA32, 4, {51, 102, 153, 204}}, {kTexFormatRGB24, 3, {51, 102, 153}},
        {kTexFormatARGB32, 4, {204, 51, 102, 153}}, {kTexFormatAlpha8, 1, {204}},
        {kTexFormatARGBFloat, 0, {}},
    };
    RenderSurfaceHandle a = Color(0);
    SetRenderTargetsGLES2(1, &a, RenderSurfaceHandle(), 0, -1); // read-back applies the pending set
    ClearTo(0.2f, 0.4f, 0.6f, 0.8f);
    // Puts the display's framebuffer back in GL, so that the set below is merely pending. A
    // read-back that did not apply it would read the display.
    BindBack();
    SetRenderTargetsGLES2(1, &a, RenderSurfaceHandle(), 0, -1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "image format " << c.format);
        // An 8 x 8 block read into the top-right of a 12 x 10 image, and the whole width of an 8-wide one.
        for (int imageWidth : {12, 8})
        {
            // At least four bytes per pixel, which leaves padding after the smaller formats: a
            // 12-wide RGB24 row holds 36 bytes in a stride of 48. It also gives the refused format
            // a stride above zero.
            const int stride = imageWidth * std::max(c.bytes, 4);
            std::vector<UInt8> pixels(size_t(stride) * 10, 7);
            ImageView image(imageWidth, 10, stride, c.format, pixels.data());
            // Puts the block against the right edge: column 4 of the 12-wide image, column 0 of
            // the 8-wide one.
            const int destX = imageWidth - 8;
            ASSERT_EQ(ReadbackImageGLES2(image, 4, 4, 8, 8, destX, 2), c.bytes != 0);
            if (c.bytes == 0)
                continue;
            // Checks the block's last pixel: destination row 2 plus 8 rows ends at row 9, in the
            // image's last column.
            for (int i = 0; i < c.bytes; ++i)
                EXPECT_NEAR(pixels[size_t(stride) * 9 + (imageWidth - 1) * c.bytes + i], c.expected[i], 1);
            EXPECT_EQ(pixels[size_t(stride) * 1], 7); // row 1 untouched
        }
    }
    ApplyRenderTargetsGLES2();
    EXPECT_EQ(GetActiveColorSurfaceGLES2(), a);
    // A multisampled target is resolved first.
    ScopedAppleMultisample apple;
    const RenderSurfaceHandle multisample =
        made.emplace_back(CreateRenderColorSurfaceGLES2(0, 0, 16, 16, 2, 0, kRTFormatARGB32, 4));
    Bind(multisample);
    ClearTo(0.0f, 0.6f, 0.0f, 1.0f);
    const GLint target = Bound();
    UInt8 rgba[4] = {};
    ImageView pixel(1, 1, 4, kTexFormatRGBA32, rgba);
    ASSERT_TRUE(ReadbackImageGLES2(pixel, 5, 5, 1, 1, 0, 0));
    ExpectNear({rgba[0], rgba[1], rgba[2], rgba[3]}, {0, 153, 0, 255});
    // Reading through a resolve must not leave its framebuffer bound.
    EXPECT_EQ(Bound(), target);
}

TEST_F(RenderSurfaceGLES2Test, ResolveRefusesWrongSurfaces)
{
    RenderSurfaceHandle texture = Color(0), buffer = Color(0, false), depth = Depth(2);
    struct Case
    {
        RenderSurfaceHandle source, destination;
        const char* message;
    };
    // The third and fourth cases use valid colour surfaces and still get the NULL message: one has
    // a texture surface as its source, the other a render buffer as its destination. An empty
    // source handle must be refused before its record is read.
    const Case cases[] = {
        {depth, texture, "RenderTexture: Resolving non-color surfaces."},
        {buffer, depth, "RenderTexture: Resolving non-color surfaces."},
        {texture, texture, "RenderTexture: Resolving NULL buffers."},
        {buffer, buffer, "RenderTexture: Resolving NULL buffers."},
        {RenderSurfaceHandle(), texture, "RenderTexture: Resolving NULL buffers."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ResolveColorSurfaceGLES2(c.source, c.destination);
        EXPECT_TRUE(HasLoggedError(log, c.message)) << c.message;
        EXPECT_EQ(log.Count(), 1u);
    }
}

TEST_F(RenderSurfaceGLES2Test, BackBufferFormatsComeFromTheDisplay)
{
    EXPECT_EQ(GetDefaultRenderTextureFormatGLES2(), kRTFormatARGB32);
    RenderSurfaceHandle a = Color(4);
    SetRenderTargetsGLES2(1, &a, RenderSurfaceHandle(), 0, -1);
    // The default format follows the pending target, with no apply needed: it was ARGB32 on the
    // back buffer and is now that of a.
    EXPECT_EQ(GetDefaultRenderTextureFormatGLES2(), kRTFormatRGB565);
    EXPECT_FALSE(ActiveTargetIsMultisampled());
    // Without registered surfaces, the first target change reads the bound framebuffer.
    StartRenderSurfacesGLES2(device);
    RenderSurfaceHandle b = Color(0);
    SetRenderTargetsGLES2(1, &b, RenderSurfaceHandle(), 0, -1);
    EXPECT_EQ(GetBackBufferDepthFormatGLES2(), kDepthFormat24);
    ApplyRenderTargetsGLES2();
    // Fetched from the device again, because the handles from SetUp belong to the registration
    // before the restart.
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    SetRenderTargetsGLES2(1, &backColor, device.GetBackBufferDepthSurface(), 0, -1);
    ApplyRenderTargetsGLES2();
    EXPECT_EQ(Bound(), GLint(GetGfxTestDisplay()->GetFramebuffer()));
    // TearDown binds through back and backDepth, so they must name the new back buffer surfaces.
    back[0] = backColor;
    backDepth = device.GetBackBufferDepthSurface();
}
} // namespace
