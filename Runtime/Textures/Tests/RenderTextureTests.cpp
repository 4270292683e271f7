/*
 * Tests render textures in two settings: on the recording device, where checks, flags, memory
 * figures, serialized bytes and bindings are compared with exact records, and on a real GL device,
 * where targets are cleared and their pixels read back. The usual path is to make a texture, set
 * its parameters while it has no surfaces, create it directly or by binding it, and then look at
 * the records or pixels. Caps, the active target, the log and the call list are shared by the
 * cases of a table, so loops clear or restore what the next case depends on. Reading back from GL
 * comes after the back buffer is bound again, which is also what resolves a multisampled target.
 */
#include <functional>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace
{
class RenderTextureTest : public RenderTextureDeviceTest
{
};

// The window rectangle the back buffer's viewport takes.
class WindowRectHooks : public CameraModuleHooks
{
public:
    void GetCameraWindowRect(int& x, int& y, int& width, int& height) override
    {
        // The offsets are not zero, which tells this rectangle from a texture's viewport starting
        // at 0, 0.
        x = 10;
        y = 20;
        width = 300;
        height = 200;
    }
};

class ScopedWindowRect
{
public:
    // The hooks live inside this object, so the destructor has to unregister them before the
    // member dies. It sets null and not the earlier hooks, so two of these cannot be nested.
    ScopedWindowRect() { SetCameraModuleHooks(&m_Hooks); }
    ~ScopedWindowRect() { SetCameraModuleHooks(nullptr); }

private:
    WindowRectHooks m_Hooks;
};

// Dereferences without a check: the handle must be valid, so callers create the texture first.
const RenderSurfaceBase& Record(RenderSurfaceHandle handle) { return *handle.object; }

std::vector<UInt8> Bytes(RenderTexture& texture)
{
    // Copied into a standard vector so that gtest can compare and print it. The bytes hold the
    // serialized fields, and the dimension is not among them.
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(texture);
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

std::vector<int> Viewport(GfxDevice& device)
{
    int viewport[4];
    device.GetViewport(viewport);
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

// ---------------------------------------------------------------------------
// Create

struct CreateCase
{
    const char* name;
    int width, height;
    int colorFormat;
    int dimension;
    // Runs after the caps have been saved and before the texture is made, so a case can change
    // caps and device alike.
    std::function<void(GraphicsCaps&, SurfaceRecordingDevice&)> setUp;
    bool created;
    // Read when created is true; failing cases leave both at 0.
    int createdWidth, createdHeight;
    const char* message; // null: no error
};

// A case either succeeds with the listed final size and no error, or fails with exactly one error,
// so a check that reports twice or falls through to a second check is caught as well.
TEST_F(RenderTextureTest, CreateChecksTheParametersAgainstTheDevice)
{
    auto none = [](GraphicsCaps&, SurfaceRecordingDevice&) {};
    // Power-of-two sizes above the maximum are halved: 4096, 2048, 1024. A side does not end below
    // 4, so 8 x 2 with a maximum of 4 becomes 4 x 4, the height growing from 2. With a maximum of
    // 3 that floor cannot fit, which has its own message. 3000 is not a power of two and is
    // refused without halving.
    const CreateCase cases[] = {
        {"halved twice", 4096, 4096, 0, 2, none, true, 1024, 1024, nullptr},
        {"NPOT too large", 3000, 3000, 0, 2, none, false, 0, 0, "RenderTexture.Create failed: requested size is too large."},
        {"halving stops at 4", 8, 2, 0, 2, [](GraphicsCaps& caps, SurfaceRecordingDevice&) { caps.maxRenderTextureSize = 4; },
         true, 4, 4, nullptr},
        {"tiny maximum", 8, 8, 0, 2, [](GraphicsCaps& caps, SurfaceRecordingDevice&) { caps.maxRenderTextureSize = 3; },
         false, 0, 0, "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        {"device refusing every size", 8, 8, 0, 2, [](GraphicsCaps&, SurfaceRecordingDevice& d) { d.refuseAllSizes = true; },
         false, 0, 0, "RenderTexture.Create failed: requested size is too large."},
        {"zero width", 0, 16, 0, 2, none, false, 0, 0, "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square", 256, 128, 0, 4, none, false, 0, 0,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"cube of depth", 256, 256, 1, 4, none, false, 0, 0, "RenderTexture.Create failed: cubemap not supported."},
        {"cube without cube targets", 256, 256, 0, 4,
         [](GraphicsCaps& caps, SurfaceRecordingDevice&) { caps.hasRenderToCubemap = false; }, false, 0, 0,
         "RenderTexture.Create failed: cubemap not supported."},
        {"unsupported format", 64, 64, 11, 2,
         [](GraphicsCaps& caps, SurfaceRecordingDevice&) { caps.supportsRenderTextureFormat[11] = false; }, false, 0, 0,
         "RenderTexture.Create failed: format unsupported."},
        {"format out of range", 64, 64, 42, 2, none, false, 0, 0, "RenderTexture.Create failed: format unsupported."},
        {"NPOT without NPOT targets", 100, 60, 0, 2,
         [](GraphicsCaps& caps, SurfaceRecordingDevice&) { caps.npotRenderTextureLevel = 0; }, false, 0, 0,
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"volume without 3D", 64, 64, 0, 3, [](GraphicsCaps& caps, SurfaceRecordingDevice&) { caps.has3DTextures = false; },
         false, 0, 0, "RenderTexture.Create failed: volume texture not supported."},
        {"no surface made", 64, 64, 0, 2,
         [](GraphicsCaps&, SurfaceRecordingDevice& d) { d.failColor = d.failDepth = true; }, false, 0, 0,
         "RenderTexture.Create failed"},
        {"NPOT", 100, 60, 0, 2, none, true, 100, 60, nullptr},
    };
    for (const CreateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The whole struct is copied because a case may change any cap; it is written back at the
        // end of the loop body.
        const GraphicsCaps saved = gGraphicsCaps;
        c.setUp(gGraphicsCaps, device);
        RenderTexture& texture = Make(c.width, c.height, c.colorFormat);
        texture.SetDimension(c.dimension);
        // Drops whatever making the texture and setting the dimension logged, so the count below
        // belongs to Create.
        log.Clear();
        EXPECT_EQ(texture.Create(), c.created);
        EXPECT_EQ(texture.IsCreated(), c.created);
        if (c.created)
        {
            EXPECT_EQ(texture.GetWidth(), c.createdWidth);
            EXPECT_EQ(texture.GetHeight(), c.createdHeight);
            // The surface must be made with the reduced size, not with the one asked for.
            EXPECT_EQ(Record(texture.GetColorSurfaceHandle()).width, c.createdWidth);
            EXPECT_EQ(ErrorCount(), 0);
        }
        else
        {
            EXPECT_TRUE(HasError(c.message));
            EXPECT_EQ(ErrorCount(), 1);
            // A failed creation must leave neither a resolve surface nor registered memory behind.
            EXPECT_FALSE(texture.GetResolvedColorSurfaceHandle().IsValid());
            EXPECT_EQ(texture.GetRegisteredMemory(), 0);
        }
        // Releasing is expected to work after a failure too, and in both outcomes no surface may
        // stay alive.
        texture.Release();
        EXPECT_EQ(device.LiveSurfaces(), 0u);
        gGraphicsCaps = saved;
        // The failure switches sit in the device, not in the caps, so restoring the caps does not
        // reset them.
        device.failColor = device.failDepth = device.refuseAllSizes = false;
    }
}

TEST_F(RenderTextureTest, CreateWithoutRenderTextureSupportFailsSilently)
{
    // Changed before the texture is made. Unlike the failures in the table above, this one logs
    // nothing and does not get as far as asking the device for a surface.
    gGraphicsCaps.hasRenderToTexture = false;
    RenderTexture& texture = Make();
    EXPECT_FALSE(RenderTexture::IsUsable());
    EXPECT_FALSE(texture.Create());
    EXPECT_EQ(ErrorCount(), 0);
    EXPECT_EQ(device.CountCalls("CreateRenderColorSurface"), 0u);
}

// The fixture's caps have no automatic resolve, so four samples need two colour surfaces: a
// multisampled one without a texture that is drawn to, and a single-sampled one over the texture
// that receives the result.
TEST_F(RenderTextureTest, MultisampledWithoutDeviceResolveGetsAResolveSurfaceOverTheTexture)
{
    RenderTexture& texture = Make(128, 128);
    texture.SetAntiAliasing(4);
    ASSERT_TRUE(texture.Create());
    const RenderSurfaceBase& color = Record(texture.GetColorSurfaceHandle());
    EXPECT_EQ(color.textureID, 0);
    EXPECT_EQ(color.samples, 4);
    const RenderSurfaceBase& resolve = Record(texture.GetResolvedColorSurfaceHandle());
    EXPECT_EQ(resolve.textureID, texture.GetTextureID());
    EXPECT_EQ(resolve.samples, 1);
    // Depth has to match the colour surface's sample count to be bound with it. It also loses its
    // texture, so the depth cannot be sampled by shaders.
    const RenderSurfaceBase& depth = Record(texture.GetDepthSurfaceHandle());
    EXPECT_EQ(depth.textureID, 0);
    EXPECT_EQ(depth.samples, 4);
    EXPECT_FALSE(texture.IsDepthSampled());
    // One sample takes 128 * 128 * 4 = 65536 bytes of colour and as much depth, 131072 together;
    // four samples make 524288. The single-sampled resolve surface is not part of either figure.
    EXPECT_EQ(texture.GetMemoryUsage(), 4 * texture.EstimateMemory());
    EXPECT_EQ(texture.GetRegisteredMemory(), 4 * (128 * 128 * 4 + 128 * 128 * 4));
}

struct SurfaceCase
{
    const char* name;
    int colorFormat, depthFormat, antiAliasing;
    bool autoResolve;
    bool expectResolve;
    // Which ID each surface carries: 'T' the texture ID, 'D' the depth texture ID, '0' none.
    char colorTexture, resolveTexture, depthTexture;
    // Compared as whole values, so an additional bit fails a case just as a missing one does.
    UInt32 colorFlags, depthFlags;
};

// Shows which surface holds the texture. A plain colour format puts it on the colour surface;
// formats 1 and 3 put it on the depth surface and leave colour without one; multisampling without
// device resolve moves it to the resolve surface. A separate depth texture appears with a single
// sample, not with two or four.
TEST_F(RenderTextureTest, SurfacesGetTheirTexturesAndFlags)
{
    const SurfaceCase cases[] = {
        {"colour with sampled depth", 0, 2, 1, false, false, 'T', '0', 'D', 0x80, 0},
        {"colour without depth", 0, 0, 1, false, false, 'T', '0', '0', 0x80, 0},
        {"depth texture", 1, 2, 1, false, false, '0', '0', 'T', 0x80 | 0x40, 0},
        {"shadow map", 3, 1, 1, false, false, '0', '0', 'T', 0x80 | 0x40, 8},
        {"device resolves", 0, 2, 4, true, false, 'T', '0', '0', 0x80, 0},
        {"own resolve", 0, 2, 2, false, true, '0', 'T', '0', 0x80, 0},
    };
    for (const SurfaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before Create, which is where the choice between a resolve surface and a
        // multisampled texture is made.
        gGraphicsCaps.hasMultiSampleAutoResolve = c.autoResolve;
        RenderTexture& texture = Make(64, 64, c.colorFormat, c.depthFormat);
        texture.SetAntiAliasing(c.antiAliasing);
        ASSERT_TRUE(texture.Create());
        // Takes the texture by reference and asks for the IDs when called, which is after Create.
        auto id = [&](char which) {
            return which == 'T' ? texture.GetTextureID() : which == 'D' ? texture.GetDepthTextureID() : 0;
        };
        EXPECT_EQ(Record(texture.GetColorSurfaceHandle()).textureID, id(c.colorTexture));
        EXPECT_EQ(Record(texture.GetColorSurfaceHandle()).flags, c.colorFlags);
        EXPECT_EQ(texture.GetResolvedColorSurfaceHandle().IsValid(), c.expectResolve);
        if (c.expectResolve)
        {
            EXPECT_EQ(Record(texture.GetResolvedColorSurfaceHandle()).textureID, id(c.resolveTexture));
        }
        EXPECT_EQ(Record(texture.GetDepthSurfaceHandle()).textureID, id(c.depthTexture));
        EXPECT_EQ(Record(texture.GetDepthSurfaceHandle()).flags, c.depthFlags);
        // Sampled depth means a depth texture beside the colour one. A depth format answers false
        // although its depth is in a texture, because that texture is the main one.
        EXPECT_EQ(texture.IsDepthSampled(), c.depthTexture == 'D');
        texture.Release();
    }
}

TEST_F(RenderTextureTest, MipSRGBAndPoolFlagsReachTheSurfaces)
{
    // All parameters are set before Create, because the flags checked below are those handed over
    // when the surfaces are made.
    RenderTexture& texture = Make(64, 64);
    texture.SetMipMap(true);
    texture.SetGenerateMips(false);
    texture.SetPooledDepthSurfaceFlag(true);
    texture.SetDiscardOnReuse(true);
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(Record(texture.GetColorSurfaceHandle()).flags, 2u);
    EXPECT_EQ(Record(texture.GetDepthSurfaceHandle()).flags, 0x20u);
    // The recording device counts these calls without applying them, so the flag values above are
    // not influenced by them.
    EXPECT_EQ(device.CountCalls("SetSurfaceFlags"), 2u);
    // A third more colour memory for the chain.
    EXPECT_EQ(texture.GetRegisteredMemory(), 64 * 64 * 4 + 64 * 64 * 4 / 3 + 64 * 64 * 4);

    // NPOT sizes drop the chain on the surface, not the flag.
    RenderTexture& npot = Make(100, 64);
    npot.SetMipMap(true);
    ASSERT_TRUE(npot.Create());
    // The setting itself survives, so the texture still answers true while its surface is made
    // without the mip bit.
    EXPECT_TRUE(npot.GetMipMap());
    EXPECT_EQ(Record(npot.GetColorSurfaceHandle()).flags & 2u, 0u);
}

TEST_F(RenderTextureTest, MemoryTotalFollowsCreateAndRelease)
{
    // The total is shared by every render texture of the process, so the test compares differences
    // from this starting point.
    const SInt64 before = RenderTexture::GetTotalMemory();
    RenderTexture& a = Make(64, 64, 0, 0);
    RenderTexture& b = Make(32, 32, 2, 1);
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    // 64 * 64 * 4 = 16384 for the first and 32 * 32 * 10 = 10240 for the second, whose format 2
    // takes 8 bytes a pixel and whose depth takes 2; the sum is 26624.
    EXPECT_EQ(RenderTexture::GetTotalMemory() - before, 64 * 64 * 4 + 32 * 32 * (8 + 2));
    // Create again re-makes the surfaces: counted once.
    ASSERT_TRUE(a.Create());
    // If the second Create did not take back what the first had registered, the difference would
    // be 16384 too large.
    EXPECT_EQ(RenderTexture::GetTotalMemory() - before, 64 * 64 * 4 + 32 * 32 * (8 + 2));
    a.Release();
    b.Release();
    EXPECT_EQ(RenderTexture::GetTotalMemory(), before);
}

struct MemoryCase
{
    const char* name;
    int width, height, colorFormat, depthFormat, dimension, volumeDepth;
    bool mipMap;
    // 64 bits wide because the largest case is 2147483648 bytes, one more than an int can hold.
    SInt64 bytes;
};

// The estimate comes from the parameters alone: none of these textures is created, so sizes above
// the device's maximum can be asked about too.
TEST_F(RenderTextureTest, EstimateMemoryTable)
{
    // A cube counts six faces and a volume its slices. The mipmapped case is 16384 + 5461 + 8192 =
    // 30037, with 16-bit depth outside the chain. A depth texture counts its depth once and adds
    // no colour.
    const MemoryCase cases[] = {
        {"RGBA with 24-bit depth", 256, 256, 0, 2, 2, 1, false, 256 * 256 * 8},
        {"cube of half floats", 64, 64, 2, 0, 4, 1, false, 64 * 64 * 8 * 6},
        {"volume of R8", 16, 16, 16, 0, 3, 8, false, 16 * 16 * 8},
        {"mipmapped", 64, 64, 0, 1, 2, 1, true, 64 * 64 * 4 + 64 * 64 * 4 / 3 + 64 * 64 * 2},
        {"depth texture", 64, 64, 1, 2, 2, 1, false, 64 * 64 * 4},
        {"16384 squared half float", 16384, 16384, 2, 0, 2, 1, false, 16384LL * 16384 * 8},
    };
    for (const MemoryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture& texture = Make(c.width, c.height, c.colorFormat, c.depthFormat);
        texture.SetDimension(c.dimension);
        texture.SetVolumeDepth(c.volumeDepth);
        texture.SetMipMap(c.mipMap);
        EXPECT_EQ(texture.EstimateMemory(), c.bytes);
    }
    // The memory report saturates instead of wrapping.
    RenderTexture& huge = Make(16384, 16384, 2, 0);
    // The estimate is 2^31 bytes, one past the largest int, so this is the smallest overflow there
    // can be; a wrapped value would come out negative.
    EXPECT_EQ(huge.GetMemoryUsage(), INT_MAX);
}

// ---------------------------------------------------------------------------
// Parameters

struct SetterCase
{
    const char* name;
    std::function<void(RenderTexture&)> set;
    const char* message;
};

// Once surfaces exist, their size and format are fixed, so a setter that stored a new value would
// leave the parameters describing something other than the surfaces. The test demands one error
// and an unchanged object.
TEST_F(RenderTextureTest, SettersRefuseOnceCreatedAndChangeNothing)
{
    // The last case passes the value the texture already has and still expects the error, whereas
    // anti-aliasing, dimension and mipmap accept an unchanged value silently, as the next test
    // shows.
    const SetterCase cases[] = {
        {"width", [](RenderTexture& t) { t.SetWidth(32); }, "Resizing of render texture that is loaded not supported!"},
        {"height", [](RenderTexture& t) { t.SetHeight(32); }, "Resizing of render texture that is loaded not supported!"},
        {"depth", [](RenderTexture& t) { t.SetDepthFormat(0); },
         "Setting depth of render texture that is loaded not supported!"},
        {"format", [](RenderTexture& t) { t.SetColorFormat(2); },
         "Changing format of render texture that is loaded not supported!"},
        {"dimension", [](RenderTexture& t) { t.SetDimension(4); },
         "Setting dimension of already created render texture is not supported!"},
        {"anti-aliasing", [](RenderTexture& t) { t.SetAntiAliasing(4); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {"mipmap", [](RenderTexture& t) { t.SetMipMap(true); },
         "Setting mipmap mode of render texture that is loaded not supported!"},
        {"srgb unchanged", [](RenderTexture& t) { t.SetSRGB(false); },
         "Changing srgb mode of render texture that is loaded not supported!"},
    };
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture& texture = Make(64, 64);
        ASSERT_TRUE(texture.Create());
        // The serialized bytes serve as a snapshot of the stored parameters in one comparison.
        const std::vector<UInt8> before = Bytes(texture);
        // Kept apart because the dimension is not serialized, so the byte comparison would miss a
        // change to it.
        const int dimension = texture.GetDimension();
        log.Clear();
        c.set(texture);
        EXPECT_TRUE(HasError(c.message));
        EXPECT_EQ(ErrorCount(), 1);
        EXPECT_EQ(Bytes(texture), before);
        EXPECT_EQ(texture.GetDimension(), dimension);
        texture.Release();
    }
}

// The other side of the refusals above: these three setters compare before they complain, so code
// that sets the same parameters again on a living texture does not fill the log.
TEST_F(RenderTextureTest, UnchangedValuesOnACreatedTextureReportNothing)
{
    RenderTexture& texture = Make(64, 64);
    ASSERT_TRUE(texture.Create());
    log.Clear();
    texture.SetAntiAliasing(1);
    texture.SetDimension(2);
    texture.SetMipMap(false);
    EXPECT_EQ(ErrorCount(), 0);
    // Mipmapping the device cannot do is no change either.
    gGraphicsCaps.hasRenderTextureMips = false;
    // With the cap off, a request for true amounts to the stored false, so the error for a created
    // texture does not come.
    texture.SetMipMap(true);
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(RenderTextureTest, InvalidAntiAliasingIsReportedAndNotStored)
{
    RenderTexture& texture = Make();
    for (int value : {0, 3, 16, -4})
    {
        // Without this, the message of the first value would satisfy the check for the later ones.
        log.Clear();
        texture.SetAntiAliasing(value);
        EXPECT_TRUE(HasError("Invalid antiAliasing value (must be 1, 2, 4 or 8)")) << value;
        EXPECT_EQ(texture.GetAntiAliasing(), 1);
    }
    // The upper end of the accepted range, tried last to show that earlier refusals do not block a
    // valid value.
    texture.SetAntiAliasing(8);
    EXPECT_EQ(texture.GetAntiAliasing(), 8);
}

TEST_F(RenderTextureTest, ColorFormatSettersResolveDefaultsAndDepth)
{
    // The default is a request and not a format of its own: the setter asks the device for its
    // choice and stores that, here RGB565, so the getter does not answer the default.
    device.defaultFormat = kRTFormatRGB565;
    RenderTexture& texture = Make();
    texture.SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(texture.GetColorFormat(), kRTFormatRGB565);
    // Written straight into the settings, so that the 0 found afterwards can be laid to the change
    // to a depth format.
    texture.GetSettings().m_Aniso = 4;
    texture.SetColorFormat(kRTFormatDepth);
    EXPECT_EQ(texture.GetSettings().m_Aniso, 0);
}

TEST_F(RenderTextureTest, SRGBIsStoredOnlyInLinearRenderingAndNotForTheHDRDefault)
{
    RenderTexture& texture = Make();
    texture.SetSRGB(true);
    // No player settings: not linear.
    EXPECT_FALSE(texture.GetSRGB());
}

// The first group goes in through serialized bytes, the expect fields are what has to be there
// after loading.
struct CheckCase
{
    const char* name;
    int width, height, antiAliasing, colorFormat, dimension, wrap, filter;
    bool halfFloatLinear;
    int expectWidth, expectHeight, expectAntiAliasing, expectWrap, expectFilter;
};

// Loaded files may hold values the setters would refuse, so loading repairs them where a setter
// would report. The test builds such bytes with a second texture and reads them into the one it
// checks.
TEST_F(RenderTextureTest, CheckParametersCorrectsLoadedValues)
{
    // Wrap 0 repeats and 1 clamps. Repeat survives for 256 x 256, but not for 300 x 200 nor for a
    // depth format of any size. Anti-aliasing is brought into 1 to 8, so 16 becomes 8 and 0
    // becomes 1, and the sizes 0 and -5 both become 1. A cube of 128 x 64 becomes 128 x 128.
    // Filter 2 drops to 0 for half floats the device cannot filter.
    const CheckCase cases[] = {
        {"NPOT repeat becomes clamp", 300, 200, 1, 0, 2, 0, 1, true, 300, 200, 1, 1, 1},
        {"POT keeps repeat", 256, 256, 1, 0, 2, 0, 1, true, 256, 256, 1, 0, 1},
        {"anti-aliasing above 8", 64, 64, 16, 0, 2, 0, 1, true, 64, 64, 8, 0, 1},
        {"sizes below 1", 0, -5, 0, 0, 2, 0, 1, true, 1, 1, 1, 0, 1},
        {"cube takes the width", 128, 64, 1, 0, 4, 0, 1, true, 128, 128, 1, 0, 1},
        {"depth clamps", 64, 64, 1, 1, 2, 0, 1, true, 64, 64, 1, 1, 1},
        {"half float without linear filter", 64, 64, 1, 2, 2, 0, 2, false, 64, 64, 1, 0, 0},
        {"half float with linear filter", 64, 64, 1, 13, 2, 0, 2, true, 64, 64, 1, 0, 2},
    };
    for (const CheckCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        gGraphicsCaps.hasHalfFloatLinearFilter = c.halfFloatLinear;
        RenderTexture& texture = Make();
        // Set on the receiving texture because the bytes do not carry a dimension.
        texture.SetDimension(c.dimension);
        // Values as a file brings them: straight into the fields through the read.
        RenderTexture& source = Make();
        source.SetWidth(c.width);
        source.SetHeight(c.height);
        source.SetColorFormat(c.colorFormat);
        // Wrap and filter are written after the format, since SetColorFormat may touch the
        // settings itself, as it does with the anisotropy for depth.
        source.GetSettings().m_WrapMode = c.wrap;
        source.GetSettings().m_FilterMode = c.filter;
        dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
        // m_AntiAliasing follows the two sizes after the name.
        const size_t antiAliasingAt = bytes.size() - 40 + 8;
        // Patched in the bytes because SetAntiAliasing does not store 0 or 16.
        memcpy(bytes.data() + antiAliasingAt, &c.antiAliasing, 4);
        ReadObjectFromBytes(texture, bytes);
        // The corrections are looked at after this step, so the sequence has to be the one of a
        // real load: read, then PostLoad.
        texture.PostLoad(0);
        EXPECT_EQ(texture.GetWidth(), c.expectWidth);
        EXPECT_EQ(texture.GetHeight(), c.expectHeight);
        EXPECT_EQ(texture.GetAntiAliasing(), c.expectAntiAliasing);
        EXPECT_EQ(texture.GetWrapMode(), c.expectWrap);
        EXPECT_EQ(texture.GetFilterMode(), c.expectFilter);
    }
}

// ---------------------------------------------------------------------------
// Serialized form

TEST_F(RenderTextureTest, SerializedFormRoundTripsByteExactWithItsTypeTree)
{
    // The values differ from one another and from the defaults where possible, so two fields
    // written in the wrong order change the bytes.
    RenderTexture& texture = Make(320, 240, kRTFormatARGBHalf, kDepthFormat16);
    texture.SetName("target");
    texture.SetAntiAliasing(2);
    texture.SetMipMap(true);
    texture.SetGenerateMips(false);
    texture.GetSettings().m_FilterMode = 2;
    texture.GetSettings().m_Aniso = 3;
    texture.GetSettings().m_MipBias = -0.5f;
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(texture);

    // The tail after the name: 5 ints, 3 bools and a pad byte, the 4 settings fields.
    ASSERT_GE(bytes.size(), 40u);
    // Addressed from the end, which keeps the offsets independent of the name and whatever is
    // written before it.
    const UInt8* tail = bytes.data() + bytes.size() - 40;
    const SInt32 ints[5] = {320, 240, 2, kDepthFormat16, kRTFormatARGBHalf};
    EXPECT_EQ(memcmp(tail, ints, 20), 0);
    // Mipmap is 1, generate-mips and sRGB are 0, and the fourth byte is padding that brings the
    // settings to a multiple of 4.
    EXPECT_EQ(tail[20], 1);
    EXPECT_EQ(tail[21], 0);
    EXPECT_EQ(tail[22], 0);
    EXPECT_EQ(tail[23], 0);
    // The wrap mode is not set above; 1 is what the texture holds without a setter.
    const SInt32 filter = 2, aniso = 3, wrap = 1;
    const float bias = -0.5f;
    EXPECT_EQ(memcmp(tail + 24, &filter, 4), 0);
    EXPECT_EQ(memcmp(tail + 28, &aniso, 4), 0);
    EXPECT_EQ(memcmp(tail + 32, &bias, 4), 0);
    EXPECT_EQ(memcmp(tail + 36, &wrap, 4), 0);

    // Made without the fixture's parameters, so equal bytes below can only come from reading, not
    // from building both textures alike.
    RenderTexture& copy = TextureObjects::Make<RenderTexture>();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(Bytes(copy), std::vector<UInt8>(bytes.begin(), bytes.end()));
    EXPECT_STREQ(copy.GetName(), "target");

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    texture.TransferTypeTree(builder);
    const char* const fields[] = {"m_Width", "m_Height", "m_AntiAliasing", "m_DepthFormat", "m_ColorFormat",
                                  "m_MipMap", "m_GenerateMips", "m_SRGB", "m_TextureSettings"};
    const char* const types[] = {"int", "int", "int", "int", "int", "bool", "bool", "bool", "GLTextureSettings"};
    std::vector<const TypeTree*> children;
    for (const TypeTree& child : tree.m_Children)
        children.push_back(&child);
    ASSERT_GE(children.size(), 9u);
    // Counted from the end because the fields of the base come first and their number is not this
    // test's concern.
    const size_t first = children.size() - 9;
    for (size_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(fields[i]);
        EXPECT_EQ(std::string(children[first + i]->m_Name.c_str()), fields[i]);
        EXPECT_EQ(std::string(children[first + i]->m_Type.c_str()), types[i]);
        // Only the last bool carries the alignment.
        EXPECT_EQ(children[first + i]->m_MetaFlag, i == 7 ? UInt32(kFieldFlagAlignAfter) : 0u);
    }
    const char* const settings[] = {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode"};
    size_t index = 0;
    for (const TypeTree& child : children[first + 8]->m_Children)
    {
        EXPECT_EQ(std::string(child.m_Name.c_str()), settings[index]);
        EXPECT_EQ(child.m_MetaFlag, 0u);
        ++index;
    }
    // The loop visits the children there are, so this is what notices a settings field that is
    // missing.
    EXPECT_EQ(index, 4u);
}

// ---------------------------------------------------------------------------
// The active target

TEST_F(RenderTextureTest, SetActiveCreatesBindsAndSetsTheViewport)
{
    // Has to be in place before the back buffer is bound, because that is when the window
    // rectangle is asked for.
    ScopedWindowRect window;
    RenderTexture& texture = Make(128, 64);
    // The texture has not been created yet, so binding has to do it; the handles compared below
    // exist only after that.
    EXPECT_TRUE(RenderTexture::SetActive(&texture));
    EXPECT_TRUE(texture.IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), &texture);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), texture.GetColorSurfaceHandle());
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), texture.GetDepthSurfaceHandle());
    EXPECT_EQ(Viewport(device), (std::vector<int>{0, 0, 128, 64}));

    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    // The viewport comes from the window hooks, not from the back buffer's own 640 x 480.
    EXPECT_EQ(Viewport(device), (std::vector<int>{10, 20, 300, 200}));
}

TEST_F(RenderTextureTest, SetActiveOfATextureThatCannotBeCreatedBindsTheBackBuffer)
{
    ScopedWindowRect window;
    // Another texture is bound first. Were the back buffer already bound, a failing call that did
    // nothing at all would pass the checks below.
    RenderTexture& other = Make(32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(&other));
    // Not a power of two and above the maximum of 1024, so the creation attempted by SetActive
    // fails.
    RenderTexture& broken = Make(3000, 3000);
    RenderTexture::SetActive(&broken);
    EXPECT_TRUE(HasError("RenderTexture.Create failed: requested size is too large."));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(Viewport(device), (std::vector<int>{10, 20, 300, 200}));
}

TEST_F(RenderTextureTest, BindingTheSameSurfacesTwiceAnswersFalse)
{
    RenderTexture& texture = Make(32, 32);
    EXPECT_TRUE(RenderTexture::SetActive(&texture));
    // A viewport no bind would produce. It is still there after the second SetActive, which shows
    // that a repeated bind leaves the viewport alone and so does not undo a caller's own setting.
    device.SetViewport(1, 2, 3, 4);
    EXPECT_FALSE(RenderTexture::SetActive(&texture));
    EXPECT_EQ(RenderTexture::GetActive(), &texture);
    EXPECT_EQ(Viewport(device), (std::vector<int>{1, 2, 3, 4}));
    // The back buffer binds every time.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
}

// The viewport has to follow the level drawn to. For 256 x 128, level 2 gives 256 / 4 = 64 by 128
// / 4 = 32.
TEST_F(RenderTextureTest, MipLevelsScaleTheViewportAndAreClamped)
{
    RenderTexture& texture = Make(256, 128);
    texture.SetMipMap(true);
    ASSERT_TRUE(RenderTexture::SetActive(&texture, 2));
    EXPECT_EQ(Viewport(device), (std::vector<int>{0, 0, 64, 32}));
    // Binding the back buffer in between makes the next bind a real change. The same surfaces
    // bound again would answer false and leave the viewport as it was.
    RenderTexture::SetActive(nullptr);
    // The chain of a 256 wide texture ends at level 8, so 20 is clamped to it. The width is 1
    // there, and the height, which would shift to 0, is held at 1.
    ASSERT_TRUE(RenderTexture::SetActive(&texture, 20));
    EXPECT_EQ(Viewport(device), (std::vector<int>{0, 0, 1, 1}));
    RenderTexture::SetActive(nullptr);
    device.SetViewport(5, 6, 7, 8);
    // With this flag the level is bound, but the viewport set just before must survive.
    RenderTexture::SetActive(&texture, 2, kCubeFaceUnknown, kRTActivateKeepViewport);
    EXPECT_EQ(Viewport(device), (std::vector<int>{5, 6, 7, 8}));
    // Without a chain the level is 0.
    RenderTexture& plain = Make(256, 128);
    ASSERT_TRUE(RenderTexture::SetActive(&plain, 3));
    EXPECT_EQ(Viewport(device), (std::vector<int>{0, 0, 256, 128}));
}

// The caps have no automatic resolve, so the samples reach the texture only through an explicit
// resolve, and the moment for it is when another target takes over.
TEST_F(RenderTextureTest, LeavingAMultisampledTargetResolvesIt)
{
    RenderTexture& msaa = Make(64, 64);
    msaa.SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(&msaa));
    // Binding alone must not resolve: nothing has been drawn yet.
    EXPECT_EQ(device.CountCalls("ResolveColorSurface"), 0u);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.CountCalls("ResolveColorSurface"), 1u);
    // Re-binding the same target resolves only when forced.
    RenderTexture::SetActive(&msaa);
    RenderTexture::SetActive(&msaa);
    EXPECT_EQ(device.CountCalls("ResolveColorSurface"), 1u);
    // Forcing serves callers that want to read the texture while it stays the target; the count
    // goes from 1 to 2 without a change of target.
    RenderTexture::SetActive(&msaa, 0, kCubeFaceUnknown, kRTActivateForceResolve);
    EXPECT_EQ(device.CountCalls("ResolveColorSurface"), 2u);
}

// Surfaces that are still bound cannot simply go away, so Release reports the situation, moves to
// the back buffer and then carries on with the release.
TEST_F(RenderTextureTest, ReleasingTheActiveTextureReportsAndBindsTheBackBuffer)
{
    RenderTexture& texture = Make(32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(&texture));
    texture.Release();
    EXPECT_TRUE(HasError("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_EQ(device.LiveSurfaces(), 0u);
    // It can be created again with the same parameters.
    ASSERT_TRUE(texture.Create());
    // Release gives up the surfaces and keeps the parameters, so the new surface has the old
    // width.
    EXPECT_EQ(Record(texture.GetColorSurfaceHandle()).width, 32);
}

// One texture is merely created and the other is the active target, so both ways of holding
// surfaces are covered.
TEST_F(RenderTextureTest, ReleaseAllDropsEverySurfaceAfterBindingTheBackBuffer)
{
    RenderTexture& a = Make(32, 32);
    RenderTexture& b = Make(16, 16);
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(RenderTexture::SetActive(&b));
    log.Clear();
    RenderTexture::ReleaseAll();
    // Releasing an active texture by itself logs an error; here the back buffer is bound first, so
    // there is nothing to report.
    EXPECT_EQ(ErrorCount(), 0);
    EXPECT_FALSE(a.IsCreated());
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(device.LiveSurfaces(), 0u);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(RenderTextureTest, TheDeviceReloadReleasesRenderTexturesAfterTheOtherKinds)
{
    // Reloading reaches render textures through this registration, so it has to come before the
    // calls below.
    RenderTexture::RegisterDeviceReload();
    RenderTexture& texture = Make(32, 32);
    ASSERT_TRUE(texture.Create());
    // Neither of these kinds covers render textures, so the surfaces must survive the first reload
    // and go with the second.
    ReloadGraphicsResources(kReloadTextures | kReloadShadersAndMaterials);
    EXPECT_TRUE(texture.IsCreated());
    ReloadGraphicsResources(kReloadRenderTextures);
    EXPECT_FALSE(texture.IsCreated());
    // The registration is global and would otherwise stay in force for the tests that run later.
    RenderTexture::UnregisterDeviceReload();
}

TEST_F(RenderTextureTest, DestroyingATextureLeavesTheListAndTheActiveSlot)
{
    // Counted by walking the list, since textures from elsewhere may be in it; the test compares
    // with this number and does not expect an empty list.
    const size_t before = [] {
        size_t n = 0;
        for (auto* node = RenderTexture::GetRenderTextureList().Front(); node != nullptr;
             node = RenderTexture::GetRenderTextureList().Next(*node))
            ++n;
        return n;
    }();
    // Not made through the fixture, because the test deletes it itself and the fixture would
    // destroy its own textures again at the end.
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    texture->SetWidth(16);
    texture->SetHeight(16);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    // A new texture is appended, so it is the last in the list.
    EXPECT_EQ(RenderTexture::GetRenderTextureList().Back()->GetOwner(), texture);
    DeleteObject(texture);
    // Deleting an active texture must clear the active slot, which would otherwise keep a dangling
    // pointer.
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.LiveSurfaces(), 0u);
    size_t after = 0;
    for (auto* node = RenderTexture::GetRenderTextureList().Front(); node != nullptr;
         node = RenderTexture::GetRenderTextureList().Next(*node))
        ++after;
    EXPECT_EQ(after, before);
}

// ---------------------------------------------------------------------------
// Contents

TEST_F(RenderTextureTest, GrabPixelsClipsTheRectangle)
{
    struct GrabCase
    {
        int x, y, width, height;
        const char* grabbed; // null: nothing grabbed
    };
    // A negative start is moved to 0 and the extent shrinks by as much: -10 with a width of 50
    // leaves 40, and -5 with a height of 20 leaves 15. Starting at -100, a width of 50 ends before
    // the texture begins, so nothing is left, as with a width of 0.
    const GrabCase cases[] = {
        {0, 0, 64, 32, "ptr, ptr, 0, 0, 64, 32"},
        {-10, -5, 50, 20, "ptr, ptr, 0, 0, 40, 15"},
        {8, 4, 500, 500, "ptr, ptr, 8, 4, 64, 32"},
        {-100, 0, 50, 10, nullptr},
        {0, 0, 0, 10, nullptr},
    };
    // Not created here: the first grab has to do that itself.
    RenderTexture& texture = Make(64, 32);
    for (const GrabCase& c : cases)
    {
        device.ClearCalls();
        // The counter is global and keeps running, so each case compares with its value just
        // before the grab.
        const int grabs = RenderTexture::GetGrabCount();
        texture.GrabPixels(c.x, c.y, c.width, c.height);
        const std::vector<std::string> calls = Arguments("GrabIntoRenderTexture");
        if (c.grabbed == nullptr)
        {
            // An empty rectangle reaches neither the device nor the counter.
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(RenderTexture::GetGrabCount(), grabs);
        }
        else
        {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], c.grabbed);
            EXPECT_EQ(RenderTexture::GetGrabCount(), grabs + 1);
        }
    }
}

// A grab has to write to the surface that carries the texture, and which one that is depends on
// the multisampling in force. Both textures are created by the grab.
TEST_F(RenderTextureTest, GrabPixelsOfAMultisampledTextureGoesWhereTheTextureIs)
{
    // Own resolve: into the resolve surface.
    RenderTexture& own = Make(32, 32);
    own.SetAntiAliasing(4);
    own.GrabPixels(0, 0, 32, 32);
    ASSERT_EQ(device.CountCalls("GrabIntoRenderTexture"), 1u);
    // Without multisampling the colour surface holds the texture.
    gGraphicsCaps.hasMultiSample = false;
    RenderTexture& single = Make(32, 32);
    single.SetAntiAliasing(4);
    single.GrabPixels(0, 0, 32, 32);
    // The call list is not cleared in between, so the 2 includes the first texture's grab.
    EXPECT_EQ(device.CountCalls("GrabIntoRenderTexture"), 2u);
    // Four samples were asked for, but without the cap the surface is single-sampled and holds the
    // texture directly.
    EXPECT_EQ(Record(single.GetColorSurfaceHandle()).textureID, single.GetTextureID());
}

TEST_F(RenderTextureTest, DiscardContentsOfTextureAndBackBuffer)
{
    RenderTexture& texture = Make(32, 32);
    texture.SetAntiAliasing(2);
    texture.DiscardContents();
    EXPECT_EQ(device.CountCalls("DiscardContents"), 0u); // not created
    ASSERT_TRUE(texture.Create());
    texture.DiscardContents();
    // With two samples and no device resolve there are three surfaces: multisampled colour, its
    // resolve surface and depth.
    EXPECT_EQ(device.CountCalls("DiscardContents"), 3u);
    device.ClearCalls();
    RenderTexture::DiscardContents(&texture, false, true);
    // Depth is a single surface and costs one call; colour would have cost two.
    EXPECT_EQ(device.CountCalls("DiscardContents"), 1u);
    device.ClearCalls();
    RenderTexture::DiscardContents(nullptr, true, true);
    // A null texture means the back buffer, which has one colour and one depth surface.
    EXPECT_EQ(device.CountCalls("DiscardContents"), 2u);
}

// ---------------------------------------------------------------------------
// Shader-facing values

TEST_F(RenderTextureTest, TexelSizeAndItsHeightSign)
{
    // The sign of the height tells shaders whether the image is upside down, so it must follow
    // both the argument and the device's texture coordinates.
    RenderTexture& texture = Make(256, 128);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 1.0f / 256);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), 1.0f / 128);
    // GL-style devices keep render textures the right way up: the sign stays.
    texture.SetTexelHeightSign(false);
    EXPECT_GT(texture.GetTexelSizeY(), 0.0f);
    device.SetUsesOpenGLTextureCoords(false);
    texture.SetTexelHeightSign(false);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), -1.0f / 128);
    // Repeated to show that the sign is set and not toggled: a plain negation would be positive
    // again here.
    texture.SetTexelHeightSign(false);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), -1.0f / 128);
    texture.SetTexelHeightSign(true);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), 1.0f / 128);
    // A height of 0 has no sign to change; the comparison accepts -0 as well, since the two are
    // equal.
    texture.SetTexelSize(0.5f, 0.0f);
    texture.SetTexelHeightSign(false);
    EXPECT_EQ(texture.GetTexelSizeY(), 0.0f);
}

TEST_F(RenderTextureTest, ApplySettingsReachesTheDepthTextureWhenDepthIsSampled)
{
    RenderTexture& texture = Make(64, 64);
    // Set before Create, which is expected to bring it down to 0 for a texture whose depth is
    // sampled.
    texture.GetSettings().m_Aniso = 4;
    ASSERT_TRUE(texture.Create());
    ASSERT_TRUE(texture.IsDepthSampled());
    EXPECT_EQ(texture.GetSettings().m_Aniso, 0);
    // Creation may have set texture parameters already; those calls must not mix with the two
    // counted here.
    device.ClearCalls();
    texture.ApplySettings();
    const std::vector<std::string> calls = Arguments("SetTextureParams");
    ASSERT_EQ(calls.size(), 2u);
    // The arguments are recorded as text with the texture ID in front, so the part before the
    // first comma names the texture. The colour texture comes first, then the depth texture.
    EXPECT_EQ(calls[0].substr(0, calls[0].find(',')), std::to_string(texture.GetTextureID()));
    EXPECT_EQ(calls[1].substr(0, calls[1].find(',')), std::to_string(texture.GetDepthTextureID()));
}

TEST_F(RenderTextureTest, SetGlobalShaderPropertyShowsTheTextureUnscaled)
{
    // Remembers whether the sheet was there before, so the test destroys it only if it was made
    // here and leaves one that others use.
    const bool made = ShaderKit::g_GlobalProperties == nullptr;
    ShaderKit::CreateGlobalProperties();
    const int name = 1234;
    RenderTexture& texture = Make(64, 32);
    // The entry starts with a scale and an offset that are not neutral. Otherwise a call that
    // replaced the texture and forgot the rest would pass.
    ShaderKit::g_GlobalProperties->SetTextureWithScaleOffset(name, &texture, 2.0f, 3.0f, 0.5f, 0.25f);
    ShaderKit::TexEnv* texEnv = ShaderKit::g_GlobalProperties->GetTexEnv(name);
    ASSERT_NE(texEnv, nullptr);
    // A leftover matrix name would let the old matrix apply to the new texture, so a value other
    // than -1 is planted to see it reset.
    texEnv->matrixName = 7;
    texture.SetGlobalShaderProperty(name);
    EXPECT_EQ(texEnv->texture, &texture);
    EXPECT_EQ(texEnv->matrixName, -1);
    EXPECT_TRUE(texEnv->matrixIsIdentity);
    EXPECT_EQ(texEnv->scale[0], 1.0f);
    EXPECT_EQ(texEnv->scale[1], 1.0f);
    EXPECT_EQ(texEnv->offset[0], 0.0f);
    EXPECT_EQ(texEnv->offset[1], 0.0f);
    if (made)
        ShaderKit::DestroyGlobalProperties();
}

TEST_F(RenderTextureTest, WithoutADeviceNothingIsCreatedOrBound)
{
    // Made while a device is present; the device is taken away afterwards so that each later call
    // has to cope without one.
    RenderTexture& texture = Make(32, 32);
    SetGfxDevice(nullptr);
    EXPECT_FALSE(texture.Create());
    EXPECT_FALSE(RenderTexture::SetActive(&texture));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // These two have no result to check: the test is that they return without touching a device.
    texture.GrabPixels(0, 0, 8, 8);
    texture.Release();
    // Put back so that the fixture destroys its textures with the device in place.
    SetGfxDevice(&device);
}
} // namespace

// ---------------------------------------------------------------------------
// On the real device (levels 2 and 3)

namespace
{
// Draws with a real context and judges by the pixels. ClearTarget leaves its texture bound, so
// depth is read right after it, while colour is read by texture ID once the back buffer has been
// bound.
class RenderTextureGLTest : public texturetest::TextureGLTest
{
protected:
    RenderTexture& MakeTarget(int width, int height, int colorFormat, int depthFormat = kDepthFormatNone)
    {
        return MakeRenderTexture(width, height, colorFormat, depthFormat);
    }
    // Binds the texture and clears it (colour and depth).
    void ClearTarget(RenderTexture& texture, const float color[4], float depth = 1.0f)
    {
        // The texture must not be the bound target already, as SetActive would answer false. A
        // failed assertion leaves this helper, not the calling test.
        ASSERT_TRUE(RenderTexture::SetActive(&texture));
        Device().Clear(kClearColor | kClearDepth, color, depth, 0);
    }
    // The texture's level 0 as floats (GL_RGBA, GL_FLOAT) through a framebuffer attachment.
    static std::vector<float> ReadTextureFloats(TextureID texture, int width, int height)
    {
        return ReadAttachedPixels<float>(texture, width, height, {}, GL_FLOAT);
    }
    // Depth of the bound target's lower-left pixel (NV_read_depth: fixed-point buffers read as unsigned ints).
    static double ReadBoundDepth()
    {
        GLuint depth = 0;
        gGL.ReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depth);
        // Scales the full range of an unsigned 32-bit value to 0..1. The divisor is a double
        // because a float cannot hold it exactly.
        return depth / 4294967295.0;
    }
    static GLint DepthAttachment(GLenum what)
    {
        // Stays 0 if the query fails, which matches neither a texture type nor a valid texture
        // name.
        GLint value = 0;
        gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, what, &value);
        return value;
    }
    static bool Has(const char* extension)
    {
        const char* extensions = reinterpret_cast<const char*>(gGL.GetString(GL_EXTENSIONS));
        // A null string counts as the extension being absent.
        return extensions != nullptr && strstr(extensions, extension) != nullptr;
    }
};

// A channel of bits bits (0: absent, reads as absentValue) as GL stores a clear value.
int Quantize(float value, int bits, int absentValue)
{
    if (bits == 0)
        return absentValue;
    // Rounds twice, as storing and reading do. For 0.4 in 6 bits the top is 63, 25.2 is stored as
    // 25, and 25 * 255 / 63 reads back as 101, while 8 bits would give 102.
    const int top = (1 << bits) - 1;
    const int stored = int(std::lround(value * top));
    return int(std::lround(stored * 255.0 / top));
}

// For floating formats the bits merely say whether a channel exists: 1 for present, 0 for absent.
struct ColorFormatCase
{
    int format;
    int bits[4];   // r, g, b, a; 0: absent
    bool floating; // read as floats
};

// Four different values, so channels that are swapped or copied show up in the comparison.
const float kClearValue[4] = {0.2f, 0.4f, 0.6f, 0.8f};

TEST_F(RenderTextureGLTest, EverySupportedColorFormatClearsAndReadsBack)
{
    const ColorFormatCase cases[] = {
        {kRTFormatARGB32, {8, 8, 8, 8}, false},   {kRTFormatRGB565, {5, 6, 5, 0}, false},
        {kRTFormatARGB4444, {4, 4, 4, 4}, false}, {kRTFormatARGB1555, {5, 5, 5, 1}, false},
        {kRTFormatA2R10G10B10, {10, 10, 10, 2}, false}, {kRTFormatR8, {8, 0, 0, 0}, false},
        {kRTFormatARGBHalf, {1, 1, 1, 1}, true},  {kRTFormatARGBFloat, {1, 1, 1, 1}, true},
        {kRTFormatRGFloat, {1, 1, 0, 0}, true},   {kRTFormatRGHalf, {1, 1, 0, 0}, true},
        {kRTFormatRFloat, {1, 0, 0, 0}, true},    {kRTFormatRHalf, {1, 0, 0, 0}, true},
    };
    // Counts the formats that were really drawn, because a loop that skipped them all would
    // otherwise pass.
    int tested = 0;
    for (const ColorFormatCase& c : cases)
    {
        if (!gGraphicsCaps.supportsRenderTextureFormat[c.format])
            continue;
        // Level 2 reads float attachments only in its own read format.
        if (c.floating && Level() == 2)
            continue;
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        RenderTexture& texture = MakeTarget(16, 8, c.format);
        ClearTarget(texture, kClearValue);
        RenderTexture::SetActive(nullptr);
        ++tested;
        if (c.floating)
        {
            const std::vector<float> pixels = ReadTextureFloats(texture.GetTextureID(), 16, 8);
            ASSERT_EQ(pixels.size(), 16u * 8 * 4);
            // What GL gives for channels a format lacks: 0 for the colours and 1 for alpha.
            const float absent[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            for (int channel = 0; channel < 4; ++channel)
            {
                const float expected = c.bits[channel] != 0 ? kClearValue[channel] : absent[channel];
                EXPECT_NEAR(pixels[channel], expected, 1.0 / 255) << "channel " << channel;
                // Checks the last pixel besides the first: of 16 * 8 * 4 = 512 floats it starts at
                // index 508. A clear limited to part of the target would miss one of them.
                EXPECT_NEAR(pixels[pixels.size() - 4 + channel], expected, 1.0 / 255) << "channel " << channel;
            }
        }
        else
        {
            const std::vector<UInt8> pixels = ReadTextureLevel(texture.GetTextureID(), 16, 8);
            ASSERT_EQ(pixels.size(), 16u * 8 * 4);
            std::vector<UInt8> expected;
            for (int pixel = 0; pixel < 16 * 8; ++pixel)
                for (int channel = 0; channel < 4; ++channel)
                    expected.push_back(UInt8(Quantize(kClearValue[channel], c.bits[channel], channel == 3 ? 255 : 0)));
            EXPECT_TRUE(texturetest::PixelsNear(pixels, expected));
        }
        texture.Release();
    }
    // Level 3 has to offer at least six of the listed formats; elsewhere, with the floating ones
    // skipped on level 2, a single one is enough.
    EXPECT_GE(tested, Level() == 3 ? 6 : 1);
}

TEST_F(RenderTextureGLTest, CubeTargetsRenderEachFace)
{
    RenderTexture& texture = MakeTarget(16, 16, kRTFormatARGB32, kDepthFormat24);
    // The dimension has to be set before Create, which makes the surfaces for it.
    texture.SetDimension(kTexDimCube);
    ASSERT_TRUE(texture.Create());
    for (int face = 0; face < 6; ++face)
    {
        // The same surfaces again: false, yet the device binds the face.
        EXPECT_EQ(RenderTexture::SetActive(&texture, 0, face), face == 0);
        // Each face gets its own colour, from 0, 1 on the first to 1, 0 on the last, so a face
        // that was drawn over another or not at all is found when reading.
        const float color[4] = {face / 5.0f, 1.0f - face / 5.0f, 0.5f, 1.0f};
        Device().Clear(kClearColor | kClearDepth, color, 1.0f, 0);
    }
    RenderTexture::SetActive(nullptr);
    ASSERT_NE(GetGfxDevice().GetNativeTextureID(texture.GetTextureID()), 0u);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(testing::Message() << "face " << face);
        const std::vector<UInt8> pixels = ReadCubeFace(texture.GetTextureID(), face, 16);
        ASSERT_EQ(pixels.size(), 16u * 16 * 4) << "the face attaches completely";
        std::vector<UInt8> expected;
        // The bytes follow from the clear colour: face 2 has 0.4 and 0.6, which give 102 and 153,
        // and 0.5 is 127.5, rounded to 128.
        for (int pixel = 0; pixel < 16 * 16; ++pixel)
            for (int value : {int(std::lround(face / 5.0 * 255)), int(std::lround((1.0 - face / 5.0) * 255)), 128, 255})
                expected.push_back(UInt8(value));
        EXPECT_TRUE(texturetest::PixelsNear(pixels, expected));
    }
}

TEST_F(RenderTextureGLTest, FourTimesMultisampledResolvesIntoTheTexture)
{
    if (Level() != 3)
        GTEST_SKIP() << "multisampled targets are resolved on level 3";
    RenderTexture& texture = MakeTarget(32, 32, kRTFormatARGB32, kDepthFormat24);
    texture.SetAntiAliasing(4);
    ASSERT_TRUE(texture.Create());
    // Asserted because the records are dereferenced just below.
    ASSERT_TRUE(texture.GetResolvedColorSurfaceHandle().IsValid());
    EXPECT_EQ(texture.GetColorSurfaceHandle().object->samples, 4);
    EXPECT_EQ(texture.GetResolvedColorSurfaceHandle().object->textureID, texture.GetTextureID());
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Clears the whole target first; the scissored clear then replaces the left 16 of the 32
    // columns.
    ClearTarget(texture, red);
    // Half of it green: the scissor keeps the edge between pixels.
    Device().SetScissorRect(0, 0, 16, 32);
    Device().Clear(kClearColor, green, 1.0f, 0);
    // The scissor is device state and would go on limiting later drawing.
    Device().DisableScissor();
    // Leaving the target resolves it.
    RenderTexture::SetActive(nullptr);
    const std::vector<UInt8> pixels = ReadTextureLevel(texture.GetTextureID(), 32, 32);
    ASSERT_EQ(pixels.size(), 32u * 32 * 4);
    std::vector<UInt8> expected;
    // With the edge between columns 15 and 16, all samples of a pixel have one colour, so
    // averaging them yields pure green or pure red and no mixed column is expected.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (UInt8 value : x < 16 ? std::vector<UInt8>{0, 255, 0, 255} : std::vector<UInt8>{255, 0, 0, 255})
                expected.push_back(value);
    EXPECT_TRUE(texturetest::PixelsNear(pixels, expected));
}

TEST_F(RenderTextureGLTest, DepthBuffersHoldTheClearedDepth)
{
    if (!Has("GL_NV_read_depth"))
        GTEST_SKIP() << "depth is not readable here";
    struct DepthCase
    {
        int colorFormat, depthFormat;
        float depth;
    };
    const DepthCase cases[] = {
        {kRTFormatARGB32, kDepthFormat24, 0.25f},
        {kRTFormatARGB32, kDepthFormat16, 0.75f},
        {kRTFormatDepth, kDepthFormat24, 0.5f},
    };
    for (const DepthCase& c : cases)
    {
        // Depth as a colour format depends on the caps, so that case is passed over where it is
        // missing.
        if (!gGraphicsCaps.supportsRenderTextureFormat[c.colorFormat])
            continue;
        SCOPED_TRACE(testing::Message() << "colour " << c.colorFormat << " depth " << c.depthFormat);
        RenderTexture& texture = MakeTarget(16, 16, c.colorFormat, c.depthFormat);
        const float black[4] = {0, 0, 0, 1};
        // Leaves the target bound, which both the depth read and the attachment queries below rely
        // on: they ask about the current framebuffer.
        ClearTarget(texture, black, c.depth);
        ASSERT_TRUE(texture.GetDepthSurfaceHandle().IsValid());
        EXPECT_EQ(texture.IsDepthSampled(), c.colorFormat != kRTFormatDepth && gGraphicsCaps.hasStencilDepthTextures);
        // The tolerance is far wider than one step of a 16-bit buffer, 1 / 65535, so the same
        // limit serves both depth formats.
        EXPECT_NEAR(ReadBoundDepth(), c.depth, 1.0 / 1000);
        // A depth colour format renders its depth into the texture itself.
        if (c.colorFormat == kRTFormatDepth)
        {
            EXPECT_EQ(DepthAttachment(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GLint(GL_TEXTURE));
            EXPECT_EQ(GLuint(DepthAttachment(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
                      GetGfxDevice().GetNativeTextureID(texture.GetTextureID()));
        }
        else if (texture.IsDepthSampled())
        {
            // Sampled depth must be attached as the separate depth texture itself and not as a
            // renderbuffer, or shaders would read something that was not drawn to.
            EXPECT_EQ(DepthAttachment(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GLint(GL_TEXTURE));
            EXPECT_EQ(GLuint(DepthAttachment(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
                      GetGfxDevice().GetNativeTextureID(texture.GetDepthTextureID()));
        }
        // Comes before Release, since releasing the active target logs an error.
        RenderTexture::SetActive(nullptr);
        texture.Release();
    }
}

TEST_F(RenderTextureGLTest, ReleaseAllThenRecreateRedrawsTheSamePixels)
{
    RenderTexture& texture = MakeTarget(16, 16, kRTFormatARGB32, kDepthFormat24);
    ClearTarget(texture, kClearValue);
    RenderTexture::SetActive(nullptr);
    // Read while the first surfaces are still there, as the reference for the second drawing.
    const std::vector<UInt8> before = ReadTextureLevel(texture.GetTextureID(), 16, 16);
    ASSERT_EQ(before.size(), 16u * 16 * 4);
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(texture.IsCreated());
    // The texture has no surfaces at this point. Binding it creates them anew from the parameters
    // it kept.
    ClearTarget(texture, kClearValue);
    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(texturetest::PixelsNear(ReadTextureLevel(texture.GetTextureID(), 16, 16), before));
}

TEST_F(RenderTextureGLTest, ARemadeContextReleasesAndTheRecreatedTextureRedraws)
{
    RenderTexture& texture = MakeTarget(16, 16, kRTFormatARGB32, kDepthFormat24);
    ClearTarget(texture, kClearValue);
    RenderTexture::SetActive(nullptr);
    // Copied to memory now, because the pixels are lost with the context.
    const std::vector<UInt8> before = ReadTextureLevel(texture.GetTextureID(), 16, 16);
    ASSERT_EQ(before.size(), 16u * 16 * 4);

    // From here on the GL objects of the old context are gone, so the device's resources and the
    // display surfaces have to be renewed before anything is drawn.
    ASSERT_TRUE(RemakeGfxTestContext());
    Device().ReloadResources();
    // The old display surfaces are deleted while m_Display still refers to them; the next line
    // overwrites it with the new ones.
    DeleteGfxTestDisplaySurfaces(m_Display);
    m_Display = RegisterGfxTestDisplay(Device());
    // The reload must have released the texture. If it still counted as created, the next bind
    // would use surfaces of the old context.
    EXPECT_FALSE(texture.IsCreated());

    ClearTarget(texture, kClearValue);
    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(texturetest::PixelsNear(ReadTextureLevel(texture.GetTextureID(), 16, 16), before));
}
} // namespace
