// The OpenGL ES device on the headless Mesa context of the process's level:
// construction, life cycle, render-state caches (counted GL calls) and Clear.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// One/Zero for colour and alpha is the combination that switches blending off. Write mask 15 opens
// the four channels, with red as bit 8 and alpha as bit 1. Tests change fields of the returned
// copy to get their variants.
GfxBlendState GlesOpaqueBlend()
{
    GfxBlendState s;
    s.srcBlend = 1;
    s.dstBlend = 0;
    s.srcBlendAlpha = 1;
    s.dstBlendAlpha = 0;
    s.renderTargetWriteMask = 15;
    return s;
}

GfxBlendState GlesAlphaBlend()
{
    GfxBlendState s = GlesOpaqueBlend();
    s.srcBlend = s.srcBlendAlpha = 5;  // source alpha
    s.dstBlend = s.dstBlendAlpha = 10; // one minus source alpha
    return s;
}

// The write mask 0x0F differs from the read mask, so a mix-up of the two shows when GL is read
// back. Operations not set here keep the descriptor's defaults, which the device turns into
// GL_KEEP.
GfxStencilState GlesStencilWithCompare(int function)
{
    GfxStencilState s;
    s.stencilEnable = true;
    s.readMask = 0xFF;
    s.writeMask = 0x0F;
    s.frontFunc = s.backFunc = function;
    s.frontPassOp = s.backPassOp = 2; // replace
    return s;
}

// Pixel (x, y) of the display, y counted from the bottom as GL does.
const UInt8* GlesDisplayPixel(const std::vector<UInt8>& pixels, int x, int y)
{
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    // The rows in memory run from the top, so y is flipped: with a height of 256, y = 0 lies in
    // row 255. A pixel has four bytes. The pointer leads into the caller's vector and is good only
    // as long as that lives.
    return &pixels[(size_t(display.GetHeight() - 1 - y) * display.GetWidth() + x) * 4];
}

// A tolerance of 1 accepts either rounding of a value between two steps, such as 0.5 * 255 =
// 127.5.
void ExpectGlesPixel(const std::vector<UInt8>& pixels, int x, int y, int r, int g, int b, int a)
{
    const UInt8* p = GlesDisplayPixel(pixels, x, y);
    EXPECT_NEAR(r, p[0], 1) << "at " << x << ", " << y;
    EXPECT_NEAR(g, p[1], 1);
    EXPECT_NEAR(b, p[2], 1);
    EXPECT_NEAR(a, p[3], 1);
}

// Sets a capability flag for a scope and puts the filled value back.
class ScopedGlesCapsFlag
{
public:
    // The old value is copied in the initialiser list, before the body overwrites the flag. The
    // object holds a reference, so the flag must outlive it, as the fields of the global
    // gGraphicsCaps do.
    ScopedGlesCapsFlag(bool& flag, bool value) : m_Flag(flag), m_Saved(flag) { flag = value; }
    ~ScopedGlesCapsFlag() { m_Flag = m_Saved; }

private:
    bool& m_Flag;
    bool m_Saved;
};

// Records the reloads' order while registered for the three kinds.
struct GlesCountingReloads
{
    std::string order;
    static void Texture(void* self) { static_cast<GlesCountingReloads*>(self)->order += "T"; }
    static void Shader(void* self) { static_cast<GlesCountingReloads*>(self)->order += "S"; }
    static void RenderTexture(void* self) { static_cast<GlesCountingReloads*>(self)->order += "R"; }
    // The registrations hold this object's address and nothing removes them on destruction, so
    // Unregister has to be called before the object's scope ends, with the same function and
    // pointer for each kind.
    void Register()
    {
        AddGfxReloadCallback(kReloadTextures, &Texture, this);
        AddGfxReloadCallback(kReloadShadersAndMaterials, &Shader, this);
        AddGfxReloadCallback(kReloadRenderTextures, &RenderTexture, this);
    }
    void Unregister()
    {
        RemoveGfxReloadCallback(kReloadTextures, &Texture, this);
        RemoveGfxReloadCallback(kReloadShadersAndMaterials, &Shader, this);
        RemoveGfxReloadCallback(kReloadRenderTextures, &RenderTexture, this);
    }
};
} // namespace

// ---- construction and life cycle

TEST_F(GfxDeviceGLESTest, ConstructionPrintsItsLevelAndLeavesEveryCacheUnset)
{
    // The fixture's device goes before its successor is made, so that the captured message and the
    // GL state come from the new one. SetGfxDevice has to follow, because the global pointer still
    // names the old device until then.
    m_Device.reset();
    LogCapture log;
    m_Device.reset(Level() == 3 ? static_cast<GfxDeviceGLES*>(new GfxDeviceGLES30())
                                : static_cast<GfxDeviceGLES*>(new GfxDeviceGLES20()));
    SetGfxDevice(m_Device.get());
    EXPECT_TRUE(log.Contains(Level() == 3 ? "Creating OpenGL ES 3.0 graphics device\n"
                                          : "Creating OpenGLES2.0 graphics device\n"));
    EXPECT_EQ(Level() == 3 ? kGfxRendererOpenGLES30 : kGfxRendererOpenGLES20, Device().GetRenderer());
    EXPECT_EQ(Level(), Device().GetLevel());
    EXPECT_TRUE(Device().IsThreadable());
    EXPECT_TRUE(Device().UsesOpenGLTextureCoords());
    EXPECT_FALSE(Device().UsesHalfTexelOffset());
    EXPECT_EQ(&Device().GetState(), GetCurrentGLESDeviceState());
    EXPECT_EQ(&Device().GetBuiltinParamValues(), &GetBuiltinShaderParamValues());

    // GL as the reset leaves it: no depth test or write, clockwise front faces.
    EXPECT_FALSE(gGL.IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_FALSE, GetInteger(GL_DEPTH_WRITEMASK));
    EXPECT_EQ(GL_CW, GetInteger(GL_FRONT_FACE));

    CountingGLFunctions calls;
    // The reset has already put "no test, no write" into both GL and the cache, so this equal
    // state costs nothing. Blend, raster and stencil have no current object yet, so their first
    // sets are sent.
    Device().SetDepthState(Device().CreateDepthState(GfxDepthState{false, 0}));
    EXPECT_EQ(0u, calls.Total()) << "the reset's depth state is current";
    Device().SetBlendState(Device().CreateBlendState(GlesOpaqueBlend()), 0);
    EXPECT_GT(calls.Total(), 0u);
    calls.Reset();
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{}));
    EXPECT_GT(calls.Total(), 0u);
    calls.Reset();
    Device().SetStencilState(Device().CreateStencilState(GlesStencilWithCompare(0)), 0);
    EXPECT_GT(calls.Total(), 0u);
}

TEST_F(GfxDeviceGLESTest, ProgramsAreTheGLSLProgramsOfTheDevicesLevel)
{
    // Empty bodies: programs without GL objects, so only the dispatch is seen.
    CreateGpuProgramOutput output;
    // Both headers are tried on the same device: the one for its own level gives a GLSL program,
    // the other gives null.
    std::unique_ptr<GpuProgram> gles3(Device().CreateGpuProgram("!!GLES3", output));
    std::unique_ptr<GpuProgram> gles2(Device().CreateGpuProgram("!!GLES", output));
    GpuProgram* made = Level() == 3 ? gles3.get() : gles2.get();
    ASSERT_NE(nullptr, made);
    EXPECT_NE(nullptr, dynamic_cast<GlslGpuProgramGLES*>(made));
    EXPECT_EQ(nullptr, Level() == 3 ? gles2.get() : gles3.get());
}

TEST_F(GfxDeviceGLESTest, StartUpMakesTheLevelsDeviceThroughTheChooser)
{
    m_Device.reset();
    SetGfxDevice(nullptr);
    const GraphicsCaps savedCaps = gGraphicsCaps; // the factory refills it, initialisation completes it
    RegisterGfxDeviceGLESFactories();
    SetGfxDeviceChooser([]() { return CreateGfxDeviceForAPILevel(GetGfxTestLevel()); });
    // Set wrong on purpose, so that the right value after initialisation must have been written by
    // the factory.
    gGraphicsCaps.isGLES3Context = Level() != 3;
    ASSERT_TRUE(InitializeGfxDevice());
    SetGfxDeviceChooser(nullptr);
    GfxDevice* device = &GetGfxDevice();
    EXPECT_EQ(Level() == 3 ? kGfxRendererOpenGLES30 : kGfxRendererOpenGLES20, device->GetRenderer());
    EXPECT_EQ(Level() == 3, gGraphicsCaps.isGLES3Context) << "the factory filled the caps";
    // No factory exists for level 4, so the answer is null.
    EXPECT_EQ(nullptr, CreateGfxDeviceForAPILevel(4));
    // This device was made by a factory and does not belong to m_Device. It is taken out of the
    // global pointer first, then deleted with the memory label it belongs to. m_Device stays
    // empty, which TearDown's reset accepts.
    SetGfxDevice(nullptr);
    VELMO_DELETE(device, kMemGfxDevice);
    // Later tests install factories of their own (a level-2 factory left
    // here would refill the GL table at level 2 on a level-3 run).
    SetGfxDeviceFactory(2, nullptr);
    SetGfxDeviceFactory(3, nullptr);
    // The test entry's record (its overrides, no derived deferred-lighting flag) holds again.
    gGraphicsCaps = savedCaps;
}

TEST_F(GfxDeviceGLESTest, InvalidateStateUnsetsFogAndResetsTheFixedFunctionValues)
{
    const float color[4] = {0.5f, 0.5f, 0.5f, 1};
    GfxFogParams fog;
    fog.mode = kFogExp;
    fog.density = 0.3f;
    Device().EnableFog(fog);
    Device().SetColor(color);
    // The planted values differ from those the reset writes: fog goes from 1, 2, 3, 4 to zeros and
    // the diffuse colour from zeros to ones. A reset that skipped one of them would be seen.
    Device().GetBuiltinParamValues().SetVectorParam(kShaderVecFFFogParams, Vector4f(1, 2, 3, 4));
    Device().GetBuiltinParamValues().SetVectorParam(kShaderVecFFMatDiffuse, Vector4f(0, 0, 0, 0));
    Device().GetState().programBinding.lastProgram = 5;

    // Foreign code may have changed any GL state during a plugin event, so the return from one
    // throws away what the device believes about GL. The program cache goes to -1, a value no
    // program has.
    Device().RestoreAfterPluginEvent();
    EXPECT_EQ(-1, Device().GetState().programBinding.lastProgram);
    const GfxFogParams& reset = Device().GetFogParams();
    EXPECT_EQ(kFogUnknown, reset.mode);
    // -1 marks density and colour as unset; it lies outside the values real fog uses.
    EXPECT_EQ(-1.0f, reset.density);
    EXPECT_EQ(-1.0f, reset.color[2]);
    EXPECT_EQ(kFogDisabled, Device().GetAppliedFogMode()) << "the unset mode selects the no-fog variant";
    const BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
    EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(kShaderVecFFFogParams));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), values.GetVectorParam(kShaderVecFFMatDiffuse));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), values.GetVectorParam(kShaderVecFFMatShininess));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), values.GetVectorParam(kShaderVecFFColor));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(kShaderVecFFTextureEnvColor0 + 7));
    EXPECT_EQ(GLESDeviceState::kAllTransformsDirty, Device().GetState().transformDirty);

    // Draws before the next fog call apply no fog values.
    Device().ApplyFixedFunctionValues(true);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(kShaderVecFFFogParams));
}

TEST_F(GfxDeviceGLESTest, AppliedFogModeIsTheVariantIndex)
{
    // Modes 1 to 3 are passed through, while -1 and 4 lie outside them and give the no-fog
    // variant, so the result stays a usable index.
    const struct
    {
        int mode;
        FogMode applied;
    } cases[] = {{-1, kFogDisabled}, {0, kFogDisabled}, {1, kFogLinear}, {2, kFogExp}, {3, kFogExp2}, {4, kFogDisabled}};
    for (const auto& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        Device().EnableFog(fog);
        EXPECT_EQ(c.applied, Device().GetAppliedFogMode()) << "mode " << c.mode;
    }
}

TEST_F(GfxDeviceGLESTest, FrameBracketPresentAndPluginEvents)
{
    // The headless display keeps a record of each presented frame, as the platform layer receives it.
    ClearGfxTestFrameRecords();
    // Planted before the frame begins and expected in the record of the presented frame, so
    // neither BeginFrame nor EndFrame may clear the counter.
    Device().GetFrameStats().counters[GfxDeviceStats::kDrawCalls] = 7;
    // The rectangle is smaller than the display, so a clear of the whole display cannot leave it
    // in force; finding the test enabled after BeginFrame shows that it was put back.
    Device().SetScissorRect(8, 8, 16, 16);
    Device().BeginFrame();
    EXPECT_TRUE(Device().IsInsideFrame());
    // The level-3 clear before rendering restores the scissor test and viewport.
    EXPECT_TRUE(gGL.IsEnabled(GL_SCISSOR_TEST));
    GLint viewport[4];
    gGL.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GetGfxTestDisplay()->GetWidth(), viewport[2]);
    EXPECT_EQ(GetGfxTestDisplay()->GetHeight(), viewport[3]);
    Device().EndFrame();
    EXPECT_FALSE(Device().IsInsideFrame());
    EXPECT_TRUE(Device().PresentsAtEndOfFrame());
    Device().PresentFrame();
    ASSERT_EQ(1u, GetGfxTestFrameRecords().size());
    EXPECT_EQ(7u, GetGfxTestFrameRecords()[0].drawCalls);

    Device().PrepareForPluginEvent();
    Device().RestoreAfterPluginEvent();
    EXPECT_EQ(kFogUnknown, Device().GetFogParams().mode);
    EXPECT_TRUE(Device().IsValidState());
    EXPECT_TRUE(Device().HandleInvalidState());
    Device().FinishRendering();
}

TEST_F(GfxDeviceGLESTest, ReloadResourcesReloadsInOrderAndInvalidates)
{
    GlesCountingReloads hooks;
    hooks.Register();
    // 5 is just a mark, not a framebuffer made here. Level 2 must set the slot to 0 so that a new
    // one is made; level 3 must leave it alone.
    Device().GetState().scratchFramebuffers[0] = 5;
    Device().SetBlendState(Device().CreateBlendState(GlesOpaqueBlend()), 0);
    Device().ReloadResources();
    hooks.Unregister();
    EXPECT_EQ("TSR", hooks.order);
    EXPECT_EQ(nullptr, Device().GetState().currentBlend);
    EXPECT_EQ(kFogUnknown, Device().GetFogParams().mode);
    EXPECT_EQ(Level() == 2 ? 0u : 5u, Device().GetState().scratchFramebuffers[0])
        << "level 2 makes new scratch framebuffers after a reload";
}

TEST_F(GfxDeviceGLESTest, SmallOperations)
{
    DynamicVBO& dynamic = Device().GetDynamicVBO();
    EXPECT_EQ(&dynamic, &Device().GetDynamicVBO());
    EXPECT_FALSE(Device().GetSRGBWrite());
    EXPECT_FALSE(Device().GetWireframe());
    // The device ignores this request, so the getter still answers false.
    Device().SetInvertProjectionMatrix(true);
    EXPECT_FALSE(Device().GetInvertProjectionMatrix());
    EXPECT_EQ(0u, Device().LookupNativeTexture(123456));
    Device().RegisterNativeTexture(123456, 77);
    EXPECT_EQ(77u, Device().LookupNativeTexture(123456));
    // The map is shared by the whole process, so the entry is removed by hand to keep it from
    // later tests.
    TextureIDMap::Get().Remove(123456);
    // Level 3 answers format 2 without asking; level 2 does so where the caps support it and
    // otherwise falls back to 0.
    EXPECT_EQ(Level() == 3 ? 2 : (gGraphicsCaps.supportsRenderTextureFormat[2] ? 2 : 0), Device().GetDefaultHDRRTFormat());

    Device().RegisterConstantBuffer(7, 64);
    EXPECT_EQ(Level() == 3 ? 1 : 0, Device().GetState().constantBuffers.GetCount()) << "level 3 registers uniform buffers";

    LogCapture log;
    Device().UploadTexture3D(11, nullptr, 4, 4, 4, 0, 1);
    // The comparison works both ways: level 2 must log the error and level 3 must not.
    EXPECT_EQ(Level() == 2, HasLoggedError(log, "3D textures are not supported by OpenGLES!"));
    Device().SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_TRUE(HasLoggedError(log, "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}

// ---- state objects and caches

TEST_F(GfxDeviceGLESTest, EqualDescriptorsGiveTheSameObject)
{
    // State objects are looked up by the descriptor's values, so equal descriptors share one
    // pointer. Changing a single field, here alphaToMask, must lead to another object.
    GfxBlendState blend = GlesAlphaBlend();
    const DeviceBlendState* a = Device().CreateBlendState(blend);
    EXPECT_EQ(a, Device().CreateBlendState(blend));
    blend.alphaToMask = 1;
    EXPECT_NE(a, Device().CreateBlendState(blend));
    EXPECT_EQ(Device().CreateDepthState(GfxDepthState{true, 4}), Device().CreateDepthState(GfxDepthState{true, 4}));
    EXPECT_NE(Device().CreateDepthState(GfxDepthState{true, 4}), Device().CreateDepthState(GfxDepthState{false, 4}));
    EXPECT_EQ(Device().CreateRasterState(GfxRasterState{2, 1, 0.5f}), Device().CreateRasterState(GfxRasterState{2, 1, 0.5f}));
    EXPECT_EQ(Device().CreateStencilState(GlesStencilWithCompare(3)), Device().CreateStencilState(GlesStencilWithCompare(3)));

    const DeviceDepthState* depth = Device().CreateDepthState(GfxDepthState{true, 4});
    EXPECT_EQ(GLenum(GL_LEQUAL), depth->glFunc);
    // glValues holds values already converted for GL: entry 0 is the compare function and entry 3
    // the pass operation. Entry 1 is an operation the descriptor left at its default.
    const DeviceStencilState* stencil = Device().CreateStencilState(GlesStencilWithCompare(0));
    EXPECT_EQ(GLenum(GL_ALWAYS), stencil->glValues[0]) << "compare 0 passes on both levels";
    EXPECT_EQ(GLenum(GL_REPLACE), stencil->glValues[3]);
    EXPECT_EQ(GLenum(GL_KEEP), stencil->glValues[1]);
}

TEST_F(GfxDeviceGLESTest, DescriptorValuesOutsideTheTablesAreRefused)
{
    LogCapture log;
    GfxBlendState blend = GlesOpaqueBlend();
    // The bad values lie just outside the tables: blend factors end at 10, compare functions at 8,
    // and operations start at 0. Each refusal returns null and logs the offending number.
    blend.srcBlend = 11;
    EXPECT_EQ(nullptr, Device().CreateBlendState(blend));
    EXPECT_EQ(nullptr, Device().CreateDepthState(GfxDepthState{true, 9}));
    GfxStencilState stencil = GlesStencilWithCompare(1);
    stencil.backZFailOp = -1;
    EXPECT_EQ(nullptr, Device().CreateStencilState(stencil));
    EXPECT_TRUE(HasLoggedError(log, "Invalid blend factor 11"));
    EXPECT_TRUE(HasLoggedError(log, "Invalid compare function 9"));
    EXPECT_TRUE(HasLoggedError(log, "Invalid stencil operation -1"));
    CountingGLFunctions calls;
    // Since a refused descriptor gives null, setting null has to be harmless: it sends nothing to
    // GL.
    Device().SetDepthState(nullptr);
    EXPECT_EQ(0u, calls.Total());
}

// Each set: the first issues GL calls, the same again none, and after
// InvalidateState the same set issues its calls again.
TEST_F(GfxDeviceGLESTest, RedundantSetsIssueNoGLCall)
{
    GfxDeviceGLES& d = Device();
    const DeviceBlendState* blend = d.CreateBlendState(GlesAlphaBlend());
    // It must differ from the state the reset applies, which is no test and function 0. With that
    // one, the set after InvalidateState would find its values current and send nothing.
    const DeviceDepthState* depth = d.CreateDepthState(GfxDepthState{true, 4});
    const DeviceStencilState* stencil = d.CreateStencilState(GlesStencilWithCompare(3));
    const DeviceRasterState* raster = d.CreateRasterState(GfxRasterState{2, 1, 1.5f});
    const struct
    {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"blend", [&] { d.SetBlendState(blend, 0.5f); }},
        {"depth", [&] { d.SetDepthState(depth); }},
        {"stencil", [&] { d.SetStencilState(stencil, 3); }},
        {"raster", [&] { d.SetRasterState(raster); }},
        {"user backface", [&] { d.SetUserBackfaceMode(true); }},
        {"draw backface", [&] { d.SetNormalizationBackface(kNormalizationRescale, true); }},
        {"scissor", [&] { d.DisableScissor(); }},
    };
    for (const auto& c : cases)
    {
        CountingGLFunctions calls;
        c.set();
        EXPECT_GT(calls.Total(), 0u) << c.name;
        calls.Reset();
        c.set();
        EXPECT_EQ(0u, calls.Total()) << c.name << " again";
        // The invalidation issues GL calls of its own, so the counter is cleared after it and not
        // before.
        d.InvalidateState();
        calls.Reset();
        c.set();
        EXPECT_GT(calls.Total(), 0u) << c.name << " after InvalidateState";
    }
}

TEST_F(GfxDeviceGLESTest, BlendStateReachesGL)
{
    CountingGLFunctions calls;
    const DeviceBlendState* blend = Device().CreateBlendState(GlesAlphaBlend());
    Device().SetBlendState(blend, 0.5f);
    EXPECT_TRUE(gGL.IsEnabled(GL_BLEND));
    EXPECT_EQ(GL_SRC_ALPHA, GetInteger(GL_BLEND_SRC_RGB));
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, GetInteger(GL_BLEND_DST_ALPHA));
    EXPECT_EQ(GL_FUNC_ADD, GetInteger(GL_BLEND_EQUATION_RGB));
    // The reads above go through gGL as well and were counted, so the counter has to start again
    // here.
    calls.Reset();
    // Only the alpha reference changes: without the QCOM alpha test nothing reaches GL.
    Device().SetBlendState(blend, 0.6f);
    EXPECT_EQ(0u, calls.Total());
    EXPECT_EQ(0.6f, Device().GetState().alphaRef);

    // One/Zero/One/Zero switches blending off whatever its operations.
    GfxBlendState minMax = GlesOpaqueBlend();
    minMax.blendOp = 3;
    minMax.blendOpAlpha = 4;
    minMax.renderTargetWriteMask = 8 | 1; // red and alpha
    calls.Reset();
    Device().SetBlendState(Device().CreateBlendState(minMax), 0.6f);
    EXPECT_FALSE(gGL.IsEnabled(GL_BLEND));
    EXPECT_EQ(0u, calls.Count("glBlendEquationSeparate"));
    // GL reports red, green, blue, alpha, while the engine's mask has red in its highest bit: 8 |
    // 1 reads back as true, false, false, true.
    GLboolean mask[4];
    gGL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(GL_TRUE, mask[0]);
    EXPECT_EQ(GL_FALSE, mask[1]);
    EXPECT_EQ(GL_FALSE, mask[2]);
    EXPECT_EQ(GL_TRUE, mask[3]);

    // Null only forgets the current object.
    calls.Reset();
    Device().SetBlendState(nullptr, 0.6f);
    EXPECT_EQ(0u, calls.Total());
    EXPECT_EQ(nullptr, Device().GetState().currentBlend);
}

TEST_F(GfxDeviceGLESTest, AlphaTestNearZeroIsOffOnLevel2)
{
    GfxBlendState blend = GlesOpaqueBlend();
    blend.alphaTest = 5; // greater
    const DeviceBlendState* state = Device().CreateBlendState(blend);
    // The same state object is set twice and just the reference changes. Where the cap asks for
    // it, level 2 turns function 5 into 0 for a reference of 0.005, and 0.5 must bring 5 back. The
    // choice therefore has to be made again at each new reference, not once when the object is
    // created.
    Device().SetBlendState(state, 0.005f);
    const bool nearZeroOff = Level() == 2 && gGraphicsCaps.disableAlphaTestNearZero;
    EXPECT_EQ(nearZeroOff ? 0 : 5, Device().GetState().alphaTestFunc);
    Device().SetBlendState(state, 0.5f);
    EXPECT_EQ(5, Device().GetState().alphaTestFunc);
}

TEST_F(GfxDeviceGLESTest, DepthStateAfterClear)
{
    const float color[4] = {0, 0, 0, 1};
    // glClear writes depth only while the depth mask is open, so Clear opens it. It leaves the
    // mask open and the depth test off, and the cache must know both, or the call counts below
    // would differ.
    Device().Clear(kClearDepth, color, 1.0f, 0);
    EXPECT_FALSE(gGL.IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_TRUE, GetInteger(GL_DEPTH_WRITEMASK));
    CountingGLFunctions calls;
    Device().SetDepthState(Device().CreateDepthState(GfxDepthState{true, 4}));
    EXPECT_TRUE(gGL.IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_LEQUAL, GetInteger(GL_DEPTH_FUNC));
    EXPECT_EQ(1u, calls.Count("glEnable"));
    EXPECT_EQ(1u, calls.Count("glDepthFunc"));
    EXPECT_EQ(0u, calls.Count("glDepthMask")) << "Clear left depth writes on";
    calls.Reset();
    Device().SetDepthState(Device().CreateDepthState(GfxDepthState{false, 0}));
    EXPECT_FALSE(gGL.IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_FALSE, GetInteger(GL_DEPTH_WRITEMASK));
    // With the depth test off the compare function has no effect, so it is not sent.
    EXPECT_EQ(0u, calls.Count("glDepthFunc"));
}

TEST_F(GfxDeviceGLESTest, StencilStateReachesGLAndANewReferenceReissuesIt)
{
    const DeviceStencilState* stencil = Device().CreateStencilState(GlesStencilWithCompare(0));
    for (bool twoSided : {true, false})
    {
        // The cap is forced both ways, so both code paths run on the same context. The
        // invalidation after it starts each round from an unset cache instead of the previous
        // round's values.
        ScopedGlesCapsFlag caps(gGraphicsCaps.hasTwoSidedStencil, twoSided);
        Device().InvalidateState();
        Device().SetStencilState(stencil, 3);
        EXPECT_TRUE(gGL.IsEnabled(GL_STENCIL_TEST));
        EXPECT_EQ(GL_ALWAYS, GetInteger(GL_STENCIL_FUNC));
        EXPECT_EQ(GL_ALWAYS, GetInteger(GL_STENCIL_BACK_FUNC));
        EXPECT_EQ(GL_REPLACE, GetInteger(GL_STENCIL_PASS_DEPTH_PASS));
        EXPECT_EQ(3, GetInteger(GL_STENCIL_REF));
        EXPECT_EQ(0x0F, GetInteger(GL_STENCIL_WRITEMASK));

        CountingGLFunctions calls;
        // The reference is an argument of the stencil function call, not part of the state object,
        // so the same object with a new reference has to be sent again. Two-sided stencil takes
        // one call for front and one for back; otherwise a single call sets both faces.
        Device().SetStencilState(stencil, 4);
        EXPECT_EQ(4, GetInteger(GL_STENCIL_REF));
        EXPECT_EQ(4, GetInteger(GL_STENCIL_BACK_REF));
        EXPECT_EQ(twoSided ? 2u : 0u, calls.Count("glStencilFuncSeparate"));
        EXPECT_EQ(twoSided ? 2u : 0u, calls.Count("glStencilOpSeparate"));
        EXPECT_EQ(twoSided ? 0u : 1u, calls.Count("glStencilFunc"));
        EXPECT_EQ(twoSided ? 0u : 1u, calls.Count("glStencilOp"));
        EXPECT_EQ(1u, calls.Count("glStencilMask"));
        EXPECT_EQ(1u, calls.Count("glEnable"));
    }
}

TEST_F(GfxDeviceGLESTest, MinAndMaxNeedTheirCapOnLevel2)
{
    // Sets a known start with blending on and GL_FUNC_ADD, so that the next set differs in its
    // operations alone.
    Device().SetBlendState(Device().CreateBlendState(GlesAlphaBlend()), 0);
    GfxBlendState max = GlesAlphaBlend();
    max.blendOp = max.blendOpAlpha = 4;
    ScopedGlesCapsFlag caps(gGraphicsCaps.hasBlendMinMax, false);
    CountingGLFunctions calls;
    Device().SetBlendState(Device().CreateBlendState(max), 0);
    // Min and max belong to OpenGL ES 3.0 itself, so level 3 uses them whatever the cap says.
    // Level 2 without the cap keeps the equation it had.
    const bool applied = Level() == 3;
    EXPECT_EQ(applied ? 1u : 0u, calls.Count("glBlendEquationSeparate"));
    EXPECT_EQ(applied ? GL_MAX : GL_FUNC_ADD, GetInteger(GL_BLEND_EQUATION_RGB));
    // If the cache recorded GL_MAX while GL still adds, later sets would be compared with a value
    // GL never received.
    EXPECT_EQ(applied ? GL_MAX : GL_FUNC_ADD, Device().GetState().blendOp) << "the cache follows GL";
    EXPECT_TRUE(gGL.IsEnabled(GL_BLEND));
}

TEST_F(GfxDeviceGLESTest, Level3ClearsTheDisplayWhenTheFrameBegins)
{
    const float red[4] = {1, 0, 0, 1};
    for (bool clearFirst : {false, true})
    {
        ScopedGlesCapsFlag caps(gGraphicsCaps.needsClearBeforeRendering, clearFirst);
        // Red is painted before the counter exists, so this glClear is not counted. A clear by
        // BeginFrame turns the pixel into opaque black; without one it stays red.
        Device().Clear(kClearColor, red, 1, 0);
        CountingGLFunctions calls;
        Device().BeginFrame();
        Device().EndFrame();
        const bool cleared = clearFirst && Level() == 3;
        EXPECT_EQ(cleared ? 1u : 0u, calls.Count("glClear"));
        std::vector<UInt8> pixels = ReadDisplay();
        ExpectGlesPixel(pixels, 3, 3, cleared ? 0 : 255, 0, 0, 255);
    }
}

TEST_F(GfxDeviceGLESTest, RasterStateCullAndPolygonOffset)
{
    // The fields are cull mode, offset units and offset factor, as the reads below show: 1 culls
    // front faces, 2 ends up as the units and 0.5 as the factor.
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{1, 2, 0.5f}));
    EXPECT_TRUE(gGL.IsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GL_FRONT, GetInteger(GL_CULL_FACE_MODE));
    EXPECT_TRUE(gGL.IsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(0.5f, GetFloat(GL_POLYGON_OFFSET_FACTOR));
    EXPECT_EQ(2.0f, GetFloat(GL_POLYGON_OFFSET_UNITS));

    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{0, 0, 0}));
    EXPECT_FALSE(gGL.IsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(gGL.IsEnabled(GL_POLYGON_OFFSET_FILL));
    // One value other than zero is enough to switch the polygon offset on.
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{0, 1, 0}));
    EXPECT_TRUE(gGL.IsEnabled(GL_POLYGON_OFFSET_FILL));

    // A cull mode outside 0..2 is cached and issues nothing.
    CountingGLFunctions calls;
    // The offset values repeat those of the set before, so the cull mode is the one difference.
    // Otherwise offset calls would be counted as well.
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{5, 1, 0}));
    EXPECT_EQ(0u, calls.Total());
    EXPECT_EQ(5, Device().GetState().cullMode);
}

TEST_F(GfxDeviceGLESTest, FrontFaceFollowsBothBackfaceFlags)
{
    const struct
    {
        bool user, draw;
        // The flags act as an exclusive or: one of them turns the winding to counter-clockwise,
        // and both together cancel out to the default clockwise.
        GLint front;
    } cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW}};
    for (const auto& c : cases)
    {
        Device().SetUserBackfaceMode(c.user);
        Device().SetNormalizationBackface(kNormalizationDisabled, c.draw);
        EXPECT_EQ(c.front, GetInteger(GL_FRONT_FACE)) << c.user << " " << c.draw;
    }
    // The call carries the normalization mode along with the backface flag, and the mode is cached
    // in the device state.
    Device().SetNormalizationBackface(kNormalizationRescale, true);
    EXPECT_EQ(kNormalizationRescale, Device().GetState().normalization);
}

TEST_F(GfxDeviceGLESTest, ScissorCache)
{
    CountingGLFunctions calls;
    Device().SetScissorRect(1, 2, 3, 4);
    Device().SetScissorRect(5, 6, 7, 8);
    // The second rectangle finds the scissor test already on, so just the box is sent again.
    EXPECT_EQ(1u, calls.Count("glEnable"));
    EXPECT_EQ(2u, calls.Count("glScissor"));
    EXPECT_TRUE(Device().IsScissorEnabled());
    int rect[4];
    Device().GetScissorRect(rect);
    EXPECT_EQ(7, rect[2]);
    GLint box[4];
    gGL.GetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(5, box[0]);
    EXPECT_EQ(8, box[3]);
    Device().InvalidateState();
    calls.Reset();
    // After the invalidation the cache does not know whether the test is on, so the first call
    // must reach GL. The second finds it off and is dropped.
    Device().DisableScissor();
    Device().DisableScissor();
    EXPECT_EQ(1u, calls.Count("glDisable"));
    EXPECT_FALSE(gGL.IsEnabled(GL_SCISSOR_TEST));
}

// ---- Clear

TEST_F(GfxDeviceGLESTest, ClearWritesTheColourDepthAndStencilValues)
{
    // A colour mask of 0 from the last blend state: Clear opens it and forgets the blend state.
    GfxBlendState noColor = GlesOpaqueBlend();
    noColor.renderTargetWriteMask = 0;
    const DeviceBlendState* blend = Device().CreateBlendState(noColor);
    Device().SetBlendState(blend, 0);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Device().Clear(kClearAll, color, 0.25f, 5);
    EXPECT_EQ(nullptr, Device().GetState().currentBlend);
    EXPECT_EQ(0.25f, GetFloat(GL_DEPTH_CLEAR_VALUE));
    EXPECT_EQ(5, GetInteger(GL_STENCIL_CLEAR_VALUE));
    std::vector<UInt8> pixels = ReadDisplay();
    // The colours as bytes: 0.25 * 255 = 63.75 gives 64, 0.5 gives 127.5 and so 128, and 0.75
    // gives 191.25 and so 191. Two pixels far apart show that the clear was not cut to a small
    // area.
    ExpectGlesPixel(pixels, 0, 0, 64, 128, 191, 255);
    ExpectGlesPixel(pixels, 255, 255, 64, 128, 191, 255);

    // The forgotten blend state puts its mask back.
    CountingGLFunctions calls;
    Device().SetBlendState(blend, 0);
    // Clear opened the mask to get its colour through, so setting the same object again has to
    // close it. Had Clear kept currentBlend, this set would look redundant and the mask would stay
    // open.
    EXPECT_EQ(1u, calls.Count("glColorMask"));
}

TEST_F(GfxDeviceGLESTest, ClearKeepsToTheScissorAndAnEmptyMaskStillClears)
{
    const float black[4] = {0, 0, 0, 0};
    const float red[4] = {1, 0, 0, 1};
    Device().Clear(kClearColor, black, 1, 0);
    // The rectangle covers x from 0 to 15 and y from 0 to 7. The pixels checked below sit on
    // either side of its edge: (15, 7) is the last one inside, (16, 7) and (15, 8) are the first
    // ones outside.
    Device().SetScissorRect(0, 0, 16, 8);
    Device().Clear(kClearColor, red, 1, 0);
    Device().DisableScissor();
    std::vector<UInt8> pixels = ReadDisplay();
    ExpectGlesPixel(pixels, 15, 7, 255, 0, 0, 255);
    ExpectGlesPixel(pixels, 16, 7, 0, 0, 0, 0);
    ExpectGlesPixel(pixels, 15, 8, 0, 0, 0, 0);

    CountingGLFunctions calls;
    // With no flag set, glClear is still issued once, and the total of 1 shows that no mask or
    // clear value is sent along with it.
    Device().Clear(0, black, 1, 0);
    EXPECT_EQ(1u, calls.Count("glClear"));
    EXPECT_EQ(1u, calls.Total());
}

namespace
{
// A device whose active target has no colour attachment, or a multisampled one.
template<class Device>
class GlesTargetKindDevice : public Device
{
public:
    using GfxDevice::RegisterVBO;
    // Both flags are filled in after construction and read whenever the device asks about its
    // target. The starting values describe a plain target with colour and a single sample.
    bool hasColor = true;
    bool multisampled = false;

protected:
    bool ActiveTargetHasColor() override { return hasColor; }
    bool ActiveTargetIsMultisampled() override { return multisampled; }
};

// The flags are declared in the template and not in a common base, so the generic lambda takes the
// exact device type, sets them and then hands it over as the base type. The caller owns the
// result.
std::unique_ptr<GfxDeviceGLES> MakeGlesTargetKindDevice(int level, bool hasColor, bool multisampled)
{
    auto make = [&](auto* device) {
        device->hasColor = hasColor;
        device->multisampled = multisampled;
        return std::unique_ptr<GfxDeviceGLES>(device);
    };
    if (level == 3)
        return make(new GlesTargetKindDevice<GfxDeviceGLES30>());
    return make(new GlesTargetKindDevice<GfxDeviceGLES20>());
}
} // namespace

TEST_F(GfxDeviceGLESTest, ATargetWithoutColourTakesNoColour)
{
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // The ordinary device paints red before it is replaced. The device without colour then tries
    // green, and the red that remains proves that its clear wrote no colour.
    Device().Clear(kClearColor, red, 1, 0);
    m_Device.reset();
    m_Device = MakeGlesTargetKindDevice(Level(), false, false);
    SetGfxDevice(m_Device.get());

    CountingGLFunctions calls;
    Device().Clear(kClearColor, green, 1, 0);
    EXPECT_EQ(1u, calls.Count("glClear"));
    EXPECT_EQ(0u, calls.Count("glClearColor"));
    ExpectGlesPixel(ReadDisplay(), 3, 3, 255, 0, 0, 255);

    // The descriptor asks for the four channels, but the missing colour attachment reduces the
    // mask to 0 in GL and in the cache.
    Device().SetBlendState(Device().CreateBlendState(GlesAlphaBlend()), 0);
    GLboolean mask[4];
    gGL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (GLboolean channel : mask)
        EXPECT_EQ(GL_FALSE, channel);
    EXPECT_EQ(0, Device().GetState().colorMask);
}

TEST_F(GfxDeviceGLESTest, PartialMaskOnAMultisampledTargetWhileBlending)
{
    m_Device.reset();
    m_Device = MakeGlesTargetKindDevice(Level(), true, true);
    SetGfxDevice(m_Device.get());
    ScopedGlesCapsFlag caps(gGraphicsCaps.needsFullColorMaskWhenBlending, true);
    GfxBlendState blend = GlesAlphaBlend();
    // 8 + 4 + 2 = 14. With the cap set, a multisampled target and blending on, level 2 widens this
    // to 15, so alpha gets written although the descriptor leaves it out; level 3 keeps 14.
    blend.renderTargetWriteMask = 8 | 4 | 2; // no alpha
    Device().SetBlendState(Device().CreateBlendState(blend), 0);
    EXPECT_EQ(Level() == 2 ? 15 : 14, Device().GetState().colorMask);
    // Not blending: the mask stays partial on both levels.
    GfxBlendState opaque = GlesOpaqueBlend();
    opaque.renderTargetWriteMask = 14;
    Device().SetBlendState(Device().CreateBlendState(opaque), 0);
    EXPECT_EQ(14, Device().GetState().colorMask);
}

namespace
{
// Counts the two ways a reload can treat a buffer, Recreate and MarkBuffersLost. The remaining
// overrides do nothing, so the object needs no GL buffers.
struct GlesReloadCountingVBO : VBO
{
    int lost = 0, recreated = 0;
    void UpdateVertexData(const VertexUpload&) override {}
    void UpdateIndexData(const IndexUpload&) override {}
    void DrawVBO(const ChannelAssigns&, UInt32, UInt32, GfxPrimitiveType, UInt32, UInt32) override {}
    void DrawCustomIndexed(const ChannelAssigns&, const UInt16*, UInt32, GfxPrimitiveType, UInt32, UInt32,
                           UInt32) override {}
    void Recreate() override { ++recreated; }
    bool MapVertexStream(MappedStream&, int) override { return false; }
    void UnmapVertexStream(int) override {}
    void MarkBuffersLost() override { ++lost; }
};
} // namespace

TEST_F(GfxDeviceGLESTest, ReloadResourcesRemakesTheRegisteredBuffers)
{
    m_Device.reset();
    m_Device = MakeGlesTargetKindDevice(Level(), true, false);
    SetGfxDevice(m_Device.get());
    GlesReloadCountingVBO* vbos[2] = {new GlesReloadCountingVBO(), new GlesReloadCountingVBO()};
    for (GlesReloadCountingVBO* vbo : vbos)
    {
        // RegisterVBO is opened up by the test template, while Device() returns the base type, so
        // a cast to the exact device is needed. It must match the level the device was made for.
        if (Level() == 3)
            static_cast<GlesTargetKindDevice<GfxDeviceGLES30>&>(Device()).RegisterVBO(*vbo);
        else
            static_cast<GlesTargetKindDevice<GfxDeviceGLES20>&>(Device()).RegisterVBO(*vbo);
    }
    // Deleted before the reload, so the device must already have dropped it from its list, or the
    // reload would reach a buffer that is gone. The test does not touch this pointer again.
    Device().DeleteVBO(vbos[1]);
    Device().ReloadResources();
    // Level 3 recreates the buffer during the reload, while level 2 marks its contents lost; in
    // both cases exactly one of the two calls arrives, and once.
    EXPECT_EQ(Level() == 3 ? 1 : 0, vbos[0]->recreated);
    EXPECT_EQ(Level() == 3 ? 0 : 1, vbos[0]->lost);
    Device().DeleteVBO(vbos[0]);
    EXPECT_TRUE(Device().GetVBOList().IsEmpty());
}
