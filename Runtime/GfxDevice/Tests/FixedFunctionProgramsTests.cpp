// The generated fixed-function programs on GL through the device: the
// per-level caches (sharing, clearing on reload and, on level 3, at device
// destruction), sampler units, the key read from the device state, and fog.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GLES/FixedFunctionKey.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/DrawPreparationTestSupport.h"

namespace draw_tests
{
namespace
{
// The base fixture owns the device, the texture and the combiners. This class adds a white texture
// and a shortcut to the program cache of the level under test.
class FixedFunctionPrograms : public FixedFunctionDrawTest
{
protected:
    void SetUp() override
    {
        FixedFunctionDrawTest::SetUp();
        // A skip raised in the base SetUp ends just that function, so it has to be tested for here
        // before the device is used.
        if (IsSkipped())
            return;
        // White is neutral under modulate, so a textured draw keeps its vertex colour; the fog
        // test's expected pixels depend on that.
        const UInt8 white[4] = {255, 255, 255, 255};
        MakeTexture(white);
    }
    FixedFunctionProgramCache& Cache() { return GetFixedFunctionProgramCache(Level()); }
};

TEST_F(FixedFunctionPrograms, CachedPerKeyWithSharedShaders)
{
    // The cache belongs to the level and can hold programs from earlier tests, so it is emptied
    // before exact counts are compared.
    ClearFixedFunctionCaches(Level());
    SelectStages(1, kModulateTexture, kModulateTexture);
    Device().BeforeDrawCall(false);
    const GLint first = Device().GetState().programBinding.lastProgram;
    EXPECT_NE(0, first);
    EXPECT_EQ(1u, Cache().ProgramCount());
    {
        // Preparing the same state again must find the program cached and still current. The three
        // counts are unsigned, so a sum of 0 means each of them is 0.
        CountingGLFunctions calls;
        Device().BeforeDrawCall(false);
        EXPECT_EQ(0u, calls.Count("glLinkProgram") + calls.Count("glCompileShader") + calls.Count("glUseProgram"));
    }
    EXPECT_EQ(1u, Cache().ProgramCount());

    // Only the alpha combiner differs: the vertex shader is shared.
    SelectStages(1, kModulateTexture, kReplaceTexture);
    Device().BeforeDrawCall(false);
    EXPECT_NE(first, Device().GetState().programBinding.lastProgram);
    EXPECT_EQ(2u, Cache().ProgramCount());
    EXPECT_EQ(1u, Cache().VertexShaderCount());
    EXPECT_EQ(2u, Cache().FragmentShaderCount());

    // Points write gl_PointSize: a vertex shader of their own.
    SetDrawPrimitiveType(kPrimitivePoints);
    Device().BeforeDrawCall(false);
    SetDrawPrimitiveType(kPrimitiveTriangles);
    // The points program pairs a new vertex shader with the fragment shader of the alpha-replace
    // program, so programs go from 2 to 3 while fragment shaders stay at 2.
    EXPECT_EQ(3u, Cache().ProgramCount());
    EXPECT_EQ(2u, Cache().VertexShaderCount());
    EXPECT_EQ(2u, Cache().FragmentShaderCount());
}

TEST_F(FixedFunctionPrograms, SamplersSetToTheirUnits)
{
    SelectStages(2, kModulateTexture, kModulateTexture);
    Device().BeforeDrawCall(false);
    const GLuint program = GLuint(Device().GetState().programBinding.lastProgram);
    ASSERT_NE(0u, program);
    for (int unit = 0; unit < 2; ++unit)
    {
        const std::string name = "u_sampler" + std::to_string(unit);
        // Starts at -1 so that a query that writes nothing cannot pass for unit 0. A sampler
        // uniform nobody sets reads 0 in GL, so unit 1 is the telling case.
        GLint value = -1;
        gGL.GetUniformiv(program, gGL.GetUniformLocation(program, name.c_str()), &value);
        EXPECT_EQ(unit, value) << name;
    }
    if (Level() == 3)
    {
        EXPECT_GE(Device().GetState().constantBuffers.GetCount(), 1) << "_ffTransform registered";
    }
}

TEST_F(FixedFunctionPrograms, KeyReadFromTheDeviceState)
{
    SelectStages(2, kModulateTexture, kReplaceTexture);
    Device().SetFFLighting(true, true, ColorMaterialMode(2));
    SetDrawHasVertexColor(false);
    SetDrawPrimitiveType(kPrimitivePoints);
    FixedFunctionStateGLES state;
    Device().FillFixedFunctionState(state);
    FixedFunctionKey key;
    // The fog mode is not part of the filled state; it is passed separately from the mode the
    // device last applied.
    BuildFixedFunctionKey(key, state, Device().GetAppliedFogMode());
    EXPECT_EQ(2, key.unitCount);
    EXPECT_EQ(kModulateTexture, key.colorCombiner[1]);
    EXPECT_EQ(kReplaceTexture, key.alphaCombiner[1]);
    // No light is set up here, and kFFAllLightsDirectional is still expected: with no light of
    // another type the condition holds. Colour material mode 2 gives kFFAmbientDiffuseFromColor.
    EXPECT_EQ(kFFLighting | kFFSeparateSpecular | kFFAllLightsDirectional | kFFPoints | kFFNoVertexColor |
                  kFFAmbientDiffuseFromColor,
              key.flags);
    EXPECT_EQ(0, key.fogMode) << "the unset fog mode after InvalidateState draws without fog";
}

// Linear fog from -1 to 1 halves the colour towards the fog colour at z 0;
// after InvalidateState (mode -1) the same draw has no fog.
TEST_F(FixedFunctionPrograms, FogVariantByTheAppliedMode)
{
    struct Case
    {
        bool fog;
        UInt8 expected[4];
    };
    // At z 0 the linear factor is (1 - 0) / (1 - -1) = 0.5, so red 255 and fog blue 255 both end
    // near 127.5, read back as 128. The fogged case runs first, so the second also shows that
    // InvalidateState drops the fog.
    const Case cases[] = {{true, {128, 0, 128, 255}}, {false, {255, 0, 0, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fog ? "fog" : "after InvalidateState");
        Device().InvalidateState();
        const Matrix4x4f identity;
        Device().SetWorldMatrix(identity.GetPtr());
        if (c.fog)
        {
            GfxFogParams fog;
            fog.mode = kFogLinear;
            fog.start = -1;
            fog.end = 1;
            // Red and green keep their defaults; the expected 128 and 0 need both to be 0.
            fog.color[2] = fog.color[3] = 1;
            Device().EnableFog(fog);
        }
        SelectStages(1, kModulateTexture, kModulateTexture);
        Device().BeforeDrawCall(false);
        const UInt8 red[4] = {255, 0, 0, 255};
        DrawTestQuad(red, true);
        ExpectPixel(ReadDisplay(), 4, 4, c.expected);
    }
}

TEST_F(FixedFunctionPrograms, ClearedOnReloadAndByTheLevel3Device)
{
    SelectStages(1, kModulateTexture, kModulateTexture);
    Device().BeforeDrawCall(false);
    // A lower bound is enough, since earlier tests may have left programs in this cache.
    ASSERT_GE(Cache().ProgramCount(), 1u);
    Device().ReloadResources();
    EXPECT_EQ(0u, Cache().ProgramCount());
    EXPECT_EQ(0u, Cache().VertexShaderCount());

    SelectStages(1, kModulateTexture, kModulateTexture);
    Device().BeforeDrawCall(false);
    const GLuint program = GLuint(Device().GetState().programBinding.lastProgram);
    // The texture and combiners are deleted through the device that made them, before it is
    // replaced.
    Device().DeleteTexture(m_Texture);
    Device().DeleteTextureCombiners(m_Combiners);
    m_Texture = 0;
    SetGfxDevice(nullptr);
    // The new device is constructed before reset destroys the old one, so the cache clearing at
    // level 3 comes after the new constructor has run.
    m_Device.reset(Level() == 3 ? static_cast<GfxDeviceGLES*>(new GfxDeviceGLES30())
                                : static_cast<GfxDeviceGLES*>(new GfxDeviceGLES20()));
    SetGfxDevice(m_Device.get());
    if (Level() == 3)
    {
        EXPECT_EQ(0u, Cache().ProgramCount());
        gGL.UseProgram(0); // a deleted program goes once it is no longer current
        EXPECT_EQ(GL_FALSE, gGL.IsProgram(program));
    }
    else
    {
        // Exactly one program is left: the reload emptied the cache and a single key was drawn
        // after it.
        EXPECT_EQ(1u, Cache().ProgramCount()) << "the level-2 device keeps its caches";
        EXPECT_EQ(GL_TRUE, gGL.IsProgram(program));
    }
}
} // namespace
} // namespace draw_tests
