/*
 * Checks how a GraphicsCaps record is filled from driver answers, corrected by override strings
 * and dumped as text. The GraphicsCapsMesa tests run against a live Mesa context at GLES level 2
 * or 3, and many of them put a ScriptedGL in place first so that chosen queries return prepared
 * values. They then fill a fresh record and compare its fields, leaving the process-wide
 * gGraphicsCaps for the tests that examine start-up results. The plain TEST cases start from a
 * default-constructed record and need no context. Expectations often differ by level, so a changed
 * rule may need updating in both branches.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"
#include <cstring>
#include <map>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Testing/ScriptedGL.h"

namespace
{
// Level 2 takes the GLES 2.0 path and any other level the 3.0 path. The choice comes from the test
// options, not from the version string, so scripting GL_VERSION does not switch paths.
void Fill(GraphicsCaps& caps)
{
    if (GetGfxTestLevel() == 2)
        InitGLES20Caps(caps);
    else
        InitGLES30Caps(caps);
}

// Builds a new record on each call, so a ScriptedGL must be set up before the call for its values
// to show in the result.
GraphicsCaps Filled()
{
    GraphicsCaps caps;
    Fill(caps);
    return caps;
}

} // namespace

class GraphicsCapsMesa : public GfxContextTest
{
};

TEST_F(GraphicsCapsMesa, RecordOfTheLevel)
{
    // Overrides are already applied to gGraphicsCaps, so the fixed values below would not hold
    // with them in force.
    if (!GetGfxTestOptions().overrides.empty())
        GTEST_SKIP() << "capability overrides in force";
    const GraphicsCaps& caps = gGraphicsCaps;
    const bool two = GetGfxTestLevel() == 2;
    // Expected on Mesa too, and RendererStringSelectsGpuRules expects it beside the Adreno, Mali
    // and Tegra flags, so this flag does not exclude the others.
    EXPECT_TRUE(caps.isPowerVR);
    EXPECT_EQ(caps.useClientArraysForTransients, two);
    EXPECT_EQ(caps.disableAlphaTestNearZero, two);
    EXPECT_EQ(caps.maxTexUnits, 16);
    EXPECT_EQ(caps.maxTexImageUnits, 16);
    EXPECT_EQ(caps.maxVertexAttribs, two ? 16 : 11); // Mesa offers 16
    EXPECT_EQ(caps.maxMRTs, 4);                     // of 8
    EXPECT_EQ(caps.hasMultiSample, !two);
    EXPECT_EQ(caps.maxSamples, two ? 0 : 4);
    EXPECT_FALSE(caps.hasAlphaTestQCOM);
    EXPECT_FALSE(caps.hasSRGBReadWrite);
    // A default record has this format on, so at level 3 the fill has to clear it, not merely
    // leave it alone.
    EXPECT_EQ(caps.supportsTextureFormat[kTexFormatBGRA32], two);
    EXPECT_EQ(caps.isGLES3Context, !two);
    // The two constants have different numeric values, so the type has to match the context level.
    EXPECT_EQ(caps.halfFloatType, two ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT);
    EXPECT_TRUE(caps.hasDebugKHR);
    EXPECT_EQ(caps.shaderLevel, 30);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // driver text is printed on failure.
    EXPECT_EQ(caps.driverBuildString.rfind("Mesa ", 0), 0u) << caps.driverBuildString;
    if (two)
    {
        // Keys are render format indices. Indices 1, 3, 7 and 9 are absent, so this test says
        // nothing about them.
        const std::map<int, bool> renderFormats = {{0, true},  {2, true},  {4, true},  {5, true},  {6, true},
                                                   {8, false}, {10, false}, {11, false}, {12, true}, {13, true},
                                                   {14, true}, {15, true}, {16, true}};
        for (auto [format, supported] : renderFormats)
            EXPECT_EQ(caps.supportsRenderTextureFormat[format], supported) << "render format " << format;
        EXPECT_TRUE(caps.hasMapBuffer && caps.hasMapBufferRange && caps.hasDiscardFramebuffer && caps.hasNVDrawBuffers);
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatARGB32]);
    }
    else
    {
        EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatETC2_RGBA8]);
        EXPECT_TRUE(caps.hasTransformFeedbackSkinning);
        EXPECT_TRUE(caps.mapBuffersForWriting);
        EXPECT_FALSE(caps.hasMapBuffer);
    }
}

TEST_F(GraphicsCapsMesa, ProcessOverridesReachTheRecord)
{
    const std::string& overrides = GetGfxTestOptions().overrides;
    if (overrides.empty())
        GTEST_SKIP() << "no capability overrides";
    GraphicsCaps fresh;
    Fill(fresh);
    // The overrides must change at least one value. With only maxMRTs=4, which Mesa already
    // yields, the two dumps would be equal and this would fail.
    EXPECT_NE(DumpGraphicsCaps(fresh), DumpGraphicsCaps(gGraphicsCaps));
    EXPECT_TRUE(ApplyGraphicsCapsOverrides(fresh, overrides.c_str()));
    // Comparing dumps covers the whole listing at once: a fresh fill plus the same overrides must
    // reproduce the start-up record.
    EXPECT_EQ(DumpGraphicsCaps(fresh), DumpGraphicsCaps(gGraphicsCaps));
}

TEST_F(GraphicsCapsMesa, ProbesLeaveBindingsAndRaiseNoErrors)
{
    GLuint framebuffer = 0;
    gGL.GenFramebuffers(1, &framebuffer);
    // A generated framebuffer name is never 0, so a probe that restored binding 0 instead of the
    // previous one would be caught below.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GraphicsCaps caps;
    Fill(caps);
    GLint bound = 0;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), framebuffer);
    // Rebind the display's framebuffer before deleting: deleting a bound framebuffer drops the
    // binding to 0, which need not be the one the display renders to.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GetGfxTestDisplay()->GetRenderFramebuffer());
    gGL.DeleteFramebuffers(1, &framebuffer);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsCapsMesa, TextureUnitsAreClamped)
{
    // Pairs of driver answer and expected result, clamped to 1 through 16: 32 becomes 16, 4 stays,
    // and both 0 and -3 become 1.
    const std::pair<GLint, int> cases[] = {{32, 16}, {16, 16}, {4, 4}, {1, 1}, {0, 1}, {-3, 1}};
    for (auto [units, expected] : cases)
    {
        ScriptedGL gl;
        gl.SetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, units);
        GraphicsCaps caps = Filled();
        EXPECT_EQ(caps.maxTexUnits, expected) << units;
        EXPECT_EQ(caps.maxTexCoords, expected);
    }
}

TEST_F(GraphicsCapsMesa, RenderTargetsAreAtMostFour)
{
    const std::pair<GLint, int> cases[] = {{8, 4}, {4, 4}, {2, 2}, {0, 1}};
    for (auto [buffers, expected] : cases)
    {
        ScriptedGL gl;
        // The limit comes from a different query at each level, so the matching one must be
        // scripted. An answer of 8 is cut to 4, and 0 is raised to 1.
        gl.SetInteger(GetGfxTestLevel() == 2 ? GL_MAX_DRAW_BUFFERS_NV : GL_MAX_COLOR_ATTACHMENTS, buffers);
        EXPECT_EQ(Filled().maxMRTs, expected) << buffers;
    }
}

TEST_F(GraphicsCapsMesa, RendererStringSelectsGpuRules)
{
    struct Case
    {
        const char* renderer;
        bool adreno, mali, tegra;
    };
    const Case cases[] = {
        {"Adreno (TM) 330", true, false, false},
        {"Mali-400 MP", false, true, false},
        {"NVIDIA Tegra 3", false, false, true},
        {"llvmpipe", false, false, false},
    };
    for (const Case& c : cases)
    {
        ScriptedGL gl;
        gl.SetString(GL_RENDERER, c.renderer);
        GraphicsCaps caps = Filled();
        EXPECT_EQ(caps.isAdreno, c.adreno) << c.renderer;
        EXPECT_EQ(caps.isMali, c.mali) << c.renderer;
        EXPECT_EQ(caps.isTegra, c.tegra) << c.renderer;
        EXPECT_TRUE(caps.isPowerVR);
        if (GetGfxTestLevel() == 2)
        {
            EXPECT_TRUE(caps.useClientArraysForTransients);
            EXPECT_TRUE(caps.disableAlphaTestNearZero);
            // The two rules differ in reach: "NVIDIA Tegra 3" gets highp by default but no flush
            // after upload, while "Adreno (TM) 330" gets both.
            EXPECT_EQ(caps.flushAfterTextureUpload, c.adreno) << c.renderer;
            EXPECT_EQ(caps.useHighpFloatByDefault, c.adreno || c.tegra) << c.renderer;
        }
        else
        {
            // At level 3 Adreno loses both write mapping and uniform buffer skinning; the other
            // three renderers keep them.
            EXPECT_EQ(caps.mapBuffersForWriting, !c.adreno);
            EXPECT_EQ(caps.hasUniformBufferSkinning, !c.adreno);
            EXPECT_TRUE(caps.useHighpFloatByDefault);
        }
    }
}

TEST_F(GraphicsCapsMesa, StringsAndTheirFallbacks)
{
    struct Case
    {
        const char* version;
        const char* build;
    };
    // The build string is what follows "OpenGL ES", the version number and a space. With nothing
    // after the number it is empty; a string that does not begin in that form, such as "OpenGL
    // ES-CM 1.1", gives "n/a".
    const Case cases[] = {
        {"OpenGL ES 2.0 IMGSGX543-63.14.2", "IMGSGX543-63.14.2"},
        {"OpenGL ES 3.0 Apple A7 GPU - 53.13", "Apple A7 GPU - 53.13"},
        {"OpenGL ES 3.0", ""},
        {"OpenGL ES-CM 1.1", "n/a"},
        {"WebGL 1.0 (OpenGL ES 2.0)", "n/a"},
    };
    for (const Case& c : cases)
    {
        ScriptedGL gl;
        gl.SetString(GL_VERSION, c.version);
        GraphicsCaps caps = Filled();
        EXPECT_EQ(caps.versionString, c.version);
        EXPECT_EQ(caps.driverVersionString, c.version);
        EXPECT_EQ(caps.driverBuildString, c.build) << c.version;
    }
}

TEST_F(GraphicsCapsMesa, MissingExtensionStringIsLoggedAndClearsExtensionFlags)
{
    ScriptedGL gl;
    // A null string stands for a failed query. The fill must carry on, treating it as no
    // extensions at all.
    gl.SetString(GL_EXTENSIONS, nullptr);
    LogCapture log;
    GraphicsCaps caps = Filled();
    EXPECT_TRUE(log.Contains("glGetString(GL_EXTENSIONS) - failure"));
    // The renderer is still reported, so the failed extension query does not stop the fill or its
    // logging.
    EXPECT_TRUE(log.Contains("Renderer: llvmpipe"));
    EXPECT_FALSE(caps.hasDebugKHR);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT1]);
    if (GetGfxTestLevel() == 2)
    {
        EXPECT_FALSE(caps.hasMapBuffer);
        EXPECT_FALSE(caps.hasPackedDepthStencil);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatR8]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatARGBHalf]);
    }
    else
        EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatARGBHalf]);
}

TEST_F(GraphicsCapsMesa, ExtensionsDecideFormats)
{
    ScriptedGL gl;
    gl.SetString(GL_EXTENSIONS, "GL_IMG_texture_compression_pvrtc GL_AMD_compressed_ATC_texture GL_APPLE_texture_format_BGRA8888 "
                         "GL_CHROMIUM_texture_compression_dxt5 GL_KHR_debug");
    GraphicsCaps caps = Filled();
    // Walks the enum by value, so a format inserted between these two ends is tested as well.
    // ETC_RGB4 has no extension in the list and is expected only at level 3.
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatATC_RGBA8; ++format)
        EXPECT_EQ(caps.supportsTextureFormat[format], format != kTexFormatETC_RGB4 || GetGfxTestLevel() == 3) << format;
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatBGRA32]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT1]);
    // DXT5 is on while DXT1 is off: each follows its own extension, and neither implies the other.
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT5]);
    EXPECT_EQ(caps.supportsTextureFormat[kTexFormatASTC_RGB_4x4], false);
}

TEST(GraphicsCaps, DefaultsBeforeAnyContext)
{
    const GraphicsCaps caps;
    EXPECT_EQ(caps.shaderLevel, 20);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_TRUE(caps.hasFixedFunction);
    // Index 14 is kTexFormatBGRA32, the last texture format that is on before a context has been
    // examined.
    for (int format = 0; format < kTexFormatTotalCount; ++format)
        EXPECT_EQ(caps.supportsTextureFormat[format], format <= 14) << format;
    for (int format = 0; format < kRTFormatCount; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], format == 7 || format == 9) << format;
}

TEST(GraphicsCaps, VideoMemoryIsAQuarterOfThePowerOfTwo)
{
    // The size is rounded up to a power of two, then quartered: 1000 becomes 1024 and gives 256,
    // while 1025 becomes 2048 and gives 512. Zero stays zero.
    const std::pair<int, float> cases[] = {{512, 128.0f}, {1000, 256.0f}, {1024, 256.0f}, {1025, 512.0f}, {3, 1.0f}, {0, 0.0f}};
    for (auto [physical, video] : cases)
        EXPECT_EQ(ComputeVideoMemoryMB(physical), video) << physical;
}

TEST(GraphicsCaps, DeferredLightingNeedsEveryPart)
{
    GraphicsCaps ready;
    ready.shaderLevel = 30;
    ready.hasRenderToTexture = ready.hasPackedDepthStencilCube = ready.hasTwoSidedStencil = true;
    ready.supportsRenderTextureFormat[kRTFormatDepth] = true;
    // The threshold is 450 MB inclusive. A size of 0 is exempt from it and passes.
    const std::pair<int, bool> memory[] = {{450, true}, {449, false}, {0, true}, {2048, true}};
    for (auto [megabytes, expected] : memory)
    {
        // Work on a copy, because the call writes its result into the record and ready must stay
        // unchanged for the next case.
        GraphicsCaps caps = ready;
        ComputeDeferredLightingCaps(caps, megabytes);
        EXPECT_EQ(caps.hasDeferredLighting, expected) << megabytes;
    }
    // Each flag is cleared alone, with 1024 MB that passes the memory rule, so a refusal can come
    // only from that flag.
    bool GraphicsCaps::*parts[] = {&GraphicsCaps::hasRenderToTexture, &GraphicsCaps::hasPackedDepthStencilCube,
                                   &GraphicsCaps::hasTwoSidedStencil};
    for (auto part : parts)
    {
        GraphicsCaps caps = ready;
        caps.*part = false;
        ComputeDeferredLightingCaps(caps, 1024);
        EXPECT_FALSE(caps.hasDeferredLighting);
    }
    GraphicsCaps low = ready;
    low.shaderLevel = 20;
    ComputeDeferredLightingCaps(low, 1024);
    EXPECT_FALSE(low.hasDeferredLighting);
    EXPECT_EQ(GetUnsupportedGPUMessage(ready), "");
}

TEST(GraphicsCapsOverrides, ApplyToTheFilledRecordOnly)
{
    GraphicsCaps caps;
    caps.hasPackedDepthStencil = caps.hasTwoSidedStencil = true;
    LogCapture log;
    // Mixes the accepted forms: items split by comma, space or both, a decimal fraction, an array
    // index in brackets and a hexadecimal number.
    EXPECT_TRUE(ApplyGraphicsCapsOverrides(caps, "hasPackedDepthStencil=0, maxSamples=8,videoMemoryMB=64.5 supportsTextureFormat[14]=0 maxMRTs=0x2"));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(caps.hasPackedDepthStencil);
    EXPECT_TRUE(caps.hasTwoSidedStencil); // derived flags are not derived again
    EXPECT_EQ(caps.maxSamples, 8);
    EXPECT_EQ(caps.videoMemoryMB, 64.5f);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatBGRA32]);
    // Another entry of the same array keeps its default, so an indexed override does not spill
    // over.
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRGBA4444]);
    EXPECT_EQ(caps.maxMRTs, 2);
    // Null and empty text count as success, so callers can pass an unset option straight through.
    EXPECT_TRUE(ApplyGraphicsCapsOverrides(caps, nullptr));
    EXPECT_TRUE(ApplyGraphicsCapsOverrides(caps, ""));
}

TEST(GraphicsCapsOverrides, BadItemsAreRefusedOneByOne)
{
    struct Case
    {
        const char* item;
        const char* message;
    };
    // Three groups of message: malformed items, names or indices that match no field, and unusable
    // values. An array without an index and a plain field with one both count as unknown. The last
    // value does not fit a 32-bit int.
    const Case cases[] = {
        {"hasWings=1", "Unknown capability in override: hasWings=1"},
        {"hasMapBuffer=2", "Invalid value in capability override: hasMapBuffer=2"},
        {"maxSamples=four", "Invalid value in capability override: maxSamples=four"},
        {"maxSamples=", "Invalid value in capability override: maxSamples="},
        {"maxSamples", "Invalid capability override: maxSamples"},
        {"=1", "Invalid capability override: =1"},
        {"supportsTextureFormat=1", "Unknown capability in override: supportsTextureFormat=1"},
        {"maxSamples[1]=1", "Unknown capability in override: maxSamples[1]=1"},
        {"supportsTextureFormat[60]=1", "Capability index out of range in override: supportsTextureFormat[60]=1"},
        {"supportsTextureFormat[x]=1", "Invalid capability override: supportsTextureFormat[x]=1"},
        {"maxSamples=99999999999", "Invalid value in capability override: maxSamples=99999999999"},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        const EngineString before = DumpGraphicsCaps(caps);
        LogCapture log;
        // A valid item follows each bad one, so the call must return false and still apply the
        // rest.
        EXPECT_FALSE(ApplyGraphicsCapsOverrides(caps, (std::string(c.item) + ",maxLights=2").c_str())) << c.item;
        // ASSERT rather than EXPECT, since reading entry 0 of an empty log below would be out of
        // bounds.
        ASSERT_EQ(log.Count(), 1u) << c.item;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
        EXPECT_EQ(caps.maxLights, 2); // the good item still applies
        // 8 is the default for maxLights. Putting it back lets the dump comparison show that the
        // bad item changed nothing; a new default must be mirrored here.
        caps.maxLights = 8;
        EXPECT_EQ(DumpGraphicsCaps(caps), before) << c.item;
    }
}

TEST(GraphicsCapsOverrides, DumpListsEveryFieldInOrder)
{
    GraphicsCaps caps;
    const EngineString dump = DumpGraphicsCaps(caps);
    EXPECT_EQ(dump.rfind("shaderLevel 20\nvideoMemoryMB 16\n", 0), 0u);
    // The newlines on both sides pin the whole line, so it has exactly 20 entries, with 7 and 9
    // set as in the defaults test.
    EXPECT_NE(dump.find("\nsupportsRenderTextureFormat 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 0 0 0 0 0\n"), EngineString::npos);
    EXPECT_NE(dump.find("\nisMaliEmulator 0\n"), EngineString::npos);
}

TEST_F(GraphicsCapsMesa, ProgramBinaryCacheNeedsFormatsAndAKnownRenderer)
{
    // The test process keeps Mesa's shader disk cache on, in a temporary folder.
    EXPECT_TRUE(gGraphicsCaps.hasProgramBinary);
    const EngineString folder = GetGfxTestTemporaryFolder() + "/caches/VelmoShaderCache/";
    EXPECT_EQ(GetProgramBinaryCacheFolder(), folder);
    EXPECT_TRUE(IsDirectoryCreated(folder));

    // A null renderer keeps Mesa's own string, so the first two cases vary only the format count.
    // The last two offer a format and are refused for the renderer name alone.
    const struct
    {
        const char* renderer;
        GLint formats;
        bool usable;
    } cases[] = {{nullptr, 1, true}, {nullptr, 0, false}, {"Vivante GC1000", 1, false}, {"Immersion.16", 1, false}};
    for (const auto& c : cases)
    {
        ScriptedGL gl;
        if (c.renderer != nullptr)
            gl.SetString(GL_RENDERER, c.renderer);
        // The OES constant has the same value as the GLES 3.0 one, so this scripts the query at
        // both levels.
        gl.SetInteger(GL_NUM_PROGRAM_BINARY_FORMATS_OES, c.formats);
        EXPECT_EQ(InitProgramBinaryCache(), c.usable) << (c.renderer ? c.renderer : "Mesa") << " " << c.formats;
        // The flag in a freshly filled record must agree with what the cache itself reported.
        EXPECT_EQ(Filled().hasProgramBinary, c.usable);
    }
}
