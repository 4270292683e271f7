// Texture units of the OpenGL ES device on Mesa: the unit cache (counted GL
// calls), sampling parameters, texture transforms and texgen needs,
// combiners, deletion and the device's uploads binding through the cache.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/GfxDevice/GLES/TextureUnitsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// The bias argument for tests that are not about mip bias. Being one fixed value, it lets a
// repeated SetTexture match the earlier call in full and so count as redundant.
const float kNoBias = std::numeric_limits<float>::infinity();

// Fixture for the unit tests. Textures made with MakeTexture are remembered and deleted in
// TearDown, while the Bound and TexParameter helpers ask GL itself, so that a test can compare the
// device's cached state with what the driver really holds.
class TextureUnits : public GfxDeviceGLESTest
{
protected:
    // A 2x2 RGBA texture uploaded through the device.
    TextureID MakeTexture(UInt8 value = 200)
    {
        // CreateTextureID hands out an engine identifier; the GL name belonging to it is looked up
        // through TextureIDMap once the upload has made it.
        const TextureID id = Device().CreateTextureID();
        // 2 x 2 texels of 4 bytes are 16 bytes, with the same value in all four channels.
        const std::vector<UInt8> texels(16, value);
        // The upload leaves the texture bound on unit 0 with unit 0 active, so tests make their
        // textures before they start counting GL calls or set up the units they compare.
        Device().UploadTexture2D(id, 2, texels.data(), int(texels.size()), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        m_Textures.push_back(id);
        return id;
    }
    void TearDown() override
    {
        // The device is checked because it may not exist when set-up did not complete. The
        // deletions have to come before the base TearDown, while the device is still there to take
        // them. An identifier that a test has already deleted may stay in the list: deleting it
        // again issues no GL call.
        if (m_Device)
            for (TextureID id : m_Textures)
                Device().DeleteTexture(id);
        GfxDeviceGLESTest::TearDown();
    }
    // Asks GL, not the cache, which texture a unit holds. Binding queries answer for the active
    // unit, so the unit is switched for the query and then put back; without that the device's
    // record of the active unit would no longer match GL.
    GLint BoundOnUnit(int unit, GLenum binding = GL_TEXTURE_BINDING_2D)
    {
        const GLint active = GetInteger(GL_ACTIVE_TEXTURE);
        gGL.ActiveTexture(GL_TEXTURE0 + unit);
        const GLint bound = GetInteger(binding);
        gGL.ActiveTexture(GLenum(active));
        return bound;
    }
    // Reads a parameter back from GL. The texture is bound directly on whichever unit is active
    // and stays there without the cache knowing, so a test that goes on using the device calls
    // InvalidateState afterwards.
    GLint TexParameter(TextureID id, GLenum name)
    {
        GLint value = 0;
        gGL.BindTexture(GL_TEXTURE_2D, TextureIDMap::Get().Find(id));
        gGL.GetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
    // Identifiers that TearDown deletes; a test that creates one without MakeTexture adds it here
    // itself.
    std::vector<TextureID> m_Textures;
};

// Walks through three costs of SetTexture: nothing for a repeat, one bind for another texture on
// the active unit, and one unit switch plus one bind for another unit.
TEST_F(TextureUnits, RedundantSetTextureIssuesNoGLCall)
{
    const TextureID a = MakeTexture(), b = MakeTexture();
    Device().SetTexture(kShaderFragment, 1, 1, a, 2, kNoBias);
    // BoundOnUnit restores the active unit, so unit 1 is still active for the counts below.
    EXPECT_EQ(GLint(TextureIDMap::Get().Find(a)), BoundOnUnit(1));
    // The count is the highest unit set plus one: unit 1 gives 2 here, and unit 5 gives 6 further
    // down, although units 2 to 4 were not set.
    EXPECT_EQ(2, Device().GetState().activeTextureUnitCount);
    {
        CountingGLFunctions calls;
        Device().SetTexture(kShaderFragment, 1, 1, a, 2, kNoBias);
        EXPECT_EQ(0u, calls.Total()) << "unit 1 holds the texture and is GL's active unit";
        Device().SetTexture(kShaderFragment, 1, 1, b, 2, kNoBias);
        EXPECT_EQ(1u, calls.Count("glBindTexture"));
        EXPECT_EQ(0u, calls.Count("glActiveTexture"));
        // Drops the bind of b from the counts, so that the next expectations cover the move to
        // unit 5 alone.
        calls.Reset();
        Device().SetTexture(kShaderFragment, 5, 5, a, 2, kNoBias);
        EXPECT_EQ(1u, calls.Count("glActiveTexture"));
        EXPECT_EQ(1u, calls.Count("glBindTexture"));
    }
    EXPECT_EQ(6, Device().GetState().activeTextureUnitCount);
    // Setting unit 5 must not disturb unit 1, which still holds b.
    EXPECT_EQ(GLint(TextureIDMap::Get().Find(b)), BoundOnUnit(1));
    EXPECT_EQ(GLint(TextureIDMap::Get().Find(a)), BoundOnUnit(5));
}

// An identifier without a GL name: level 2 binds texture 0, level 3 ignores it.
TEST_F(TextureUnits, UnknownTextureBindsZeroOnLevel2Only)
{
    const TextureID a = MakeTexture();
    Device().SetTexture(kShaderFragment, 0, 0, a, 2, kNoBias);
    CountingGLFunctions calls;
    // The number was never handed out by CreateTextureID in this test, so the map finds no GL name
    // for it.
    Device().SetTexture(kShaderFragment, 0, 0, 123456, 2, kNoBias);
    if (Level() == 3)
    {
        // Level 3 leaves both GL and the unit alone, so the earlier texture remains bound.
        EXPECT_EQ(0u, calls.Total());
        EXPECT_EQ(GLint(TextureIDMap::Get().Find(a)), BoundOnUnit(0));
    }
    else
    {
        EXPECT_EQ(1u, calls.Count("glBindTexture"));
        EXPECT_EQ(0, BoundOnUnit(0));
    }
}

TEST_F(TextureUnits, MipBiasStoredOnLevel3Only)
{
    const TextureID a = MakeTexture();
    // Level 3 records the 0.5 in the unit's state. On level 2 the field still reads 1000000 after
    // this call, so the bias that was passed is not kept there.
    Device().SetTexture(kShaderFragment, 2, 2, a, 2, 0.5f);
    const float stored = Device().GetState().textureUnits[2].mipBias;
    if (Level() == 3)
        EXPECT_EQ(0.5f, stored);
    else
        EXPECT_EQ(1000000.0f, stored);
}

TEST_F(TextureUnits, ParametersByFilterWrapAndMipmaps)
{
    // One row holds the engine's filter (0 nearest, 1 bilinear, 2 trilinear), its wrap mode (0
    // repeat, 1 clamp) and the GL values they must turn into.
    struct Case
    {
        int filter, wrap;
        bool mipmaps;
        GLint mag, min, wrapGL;
    };
    // GL's magnification filter has no mipmapped form, so mag is either nearest or linear, and
    // filter 2 differs from filter 1 in min alone, and there only with mipmaps.
    const Case cases[] = {
        {0, 0, false, GL_NEAREST, GL_NEAREST, GL_REPEAT},
        {1, 1, false, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
        {2, 1, false, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE}, // trilinear without mipmaps: bilinear
        {0, 0, true, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_REPEAT},
        {1, 0, true, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT},
        {2, 0, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " mipmaps " << c.mipmaps);
        // A fresh texture for each row, so that values left by the row before cannot satisfy the
        // checks.
        const TextureID id = MakeTexture();
        CountingGLFunctions calls;
        Device().SetTextureParams(id, 2, c.filter, c.wrap, 16, c.mipmaps);
        // Four calls set the magnification filter, the minification filter and the wrap mode in S
        // and T. The fifth sets the anisotropy and is sent only where the capability is present.
        EXPECT_EQ(gGraphicsCaps.hasAnisoFilter ? 5u : 4u, calls.Count("glTexParameteri"));
        EXPECT_EQ(c.mag, TexParameter(id, GL_TEXTURE_MAG_FILTER));
        EXPECT_EQ(c.min, TexParameter(id, GL_TEXTURE_MIN_FILTER));
        EXPECT_EQ(c.wrapGL, TexParameter(id, GL_TEXTURE_WRAP_S));
        EXPECT_EQ(c.wrapGL, TexParameter(id, GL_TEXTURE_WRAP_T));
        Device().InvalidateState(); // the test's own binds above bypassed the cache
    }
}

// Anisotropy is clamped to the hardware's maximum, and never sent without support.
TEST_F(TextureUnits, AnisotropyClampedToTheMaximum)
{
    // Asking for 16 with a maximum of 4 gives 4, and asking for 2 stays 2. Without support nothing
    // is sent, so GL keeps its default of 1 whatever was asked.
    const struct
    {
        bool supported;
        int maximum, asked;
        GLint expected; // GL's value afterwards (1 is its default)
    } cases[] = {{true, 4, 16, 4}, {true, 4, 2, 2}, {false, 4, 16, 1}};
    // The loop changes the global capabilities that other tests read too, so the whole struct is
    // saved here and put back at the end. The EXPECT checks in between do not leave the function
    // on failure, so the restore is still reached.
    const GraphicsCaps saved = gGraphicsCaps;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "supported " << c.supported << " asked " << c.asked);
        gGraphicsCaps.hasAnisoFilter = c.supported;
        gGraphicsCaps.maxAnisoLevel = c.maximum;
        const TextureID id = MakeTexture();
        CountingGLFunctions calls;
        Device().SetTextureParams(id, 2, 1, 0, c.asked, false);
        EXPECT_EQ(c.supported ? 5u : 4u, calls.Count("glTexParameteri"));
        // This query goes to the driver whatever the changed flag says, so the unsupported row
        // needs a context that really has the extension: the helper's value starts at 0 and the
        // row expects 1.
        EXPECT_EQ(c.expected, TexParameter(id, GL_TEXTURE_MAX_ANISOTROPY_EXT));
        Device().InvalidateState(); // the test's own bind bypassed the cache
    }
    gGraphicsCaps = saved;
}

TEST_F(TextureUnits, ParametersBindThroughTheUnitCache)
{
    const TextureID id = MakeTexture();
    // This first call brings the cache to its settled state, so that the identical call below is
    // measured without any one-time binds.
    Device().SetTextureParams(id, 2, 1, 0, 1, false);
    CountingGLFunctions calls;
    Device().SetTextureParams(id, 2, 1, 0, 1, false);
    EXPECT_EQ(0u, calls.Count("glActiveTexture"));
    if (Level() == 3)
    {
        // On level 3 the texture stays bound on unit 0 after its parameters are set, and the
        // second call finds it there.
        EXPECT_EQ(0u, calls.Count("glBindTexture")) << "unit 0 holds the texture already";
        EXPECT_EQ(GLint(TextureIDMap::Get().Find(id)), BoundOnUnit(0));
    }
    else
    {
        // Level 2 puts texture 0 back on unit 0 after the parameters.
        EXPECT_EQ(2u, calls.Count("glBindTexture"));
        EXPECT_EQ(0, BoundOnUnit(0));
    }
}

TEST_F(TextureUnits, ParametersMakeAMissingGLName)
{
    // No upload follows, so the identifier has no GL name until SetTextureParams needs one to
    // bind.
    const TextureID id = Device().CreateTextureID();
    Device().SetTextureParams(id, 2, 0, 0, 1, false);
    const GLuint name = TextureIDMap::Get().Find(id);
    EXPECT_NE(0u, name);
    // The identifier did not come from MakeTexture, so it is added by hand for TearDown to delete.
    m_Textures.push_back(id);
}

// Gives eight units a transform one after another and checks what the device derives from it: the
// projective flag, the stored matrix, and the masks of units whose texgen mode needs positions or
// normals.
TEST_F(TextureUnits, TransformsSetProjectiveFlagAndTexGenNeeds)
{
    // Column-major with 2 as the last element: the bottom row is 0 0 0 2 rather than 0 0 0 1,
    // which is what makes the matrix count as projective.
    float projective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    struct Case
    {
        int unit, dimension;
        TexGenMode texGen;
        bool identity;
        bool projective, position, normal;
    };
    // Object and eye-linear texgen need the vertex position; sphere map, cube reflect and cube
    // normal need the normal; a disabled mode needs neither.
    const Case cases[] = {
        {0, 2, kTexGenDisabled, false, true, false, false},
        {1, 4, kTexGenDisabled, false, false, false, false}, // cube units are never projective
        {2, 2, kTexGenDisabled, true, false, false, false},
        {3, 2, kTexGenSphereMap, true, false, false, true},
        {4, 2, kTexGenObject, true, false, true, false},
        {5, 2, kTexGenEyeLinear, true, false, true, false},
        {6, 4, kTexGenCubeReflect, true, false, false, true},
        {7, 4, kTexGenCubeNormal, true, false, false, true},
    };
    GfxDeviceGLES& d = Device();
    const TextureID id = MakeTexture();
    for (const Case& c : cases)
    {
        d.SetTexture(kShaderFragment, c.unit, c.unit, id, c.dimension == 4 ? 2 : 2, kNoBias);
        // The texture bound is 2D on all eight units; the dimension 4 that marks a cube unit
        // reaches the device through this call.
        d.SetTextureTransform(c.unit, c.dimension, c.texGen, c.identity, projective);
        const TextureUnitState& unit = d.GetState().textureUnits[c.unit];
        EXPECT_EQ(c.projective, unit.projectiveMatrix) << c.unit;
        // With the identity flag the passed matrix is ignored, so element 15 is 1 and not the 2 of
        // the matrix above.
        EXPECT_EQ(c.identity ? 1.0f : 2.0f, unit.textureMatrix[15]) << c.unit;
        EXPECT_EQ(c.position, d.IsPositionRequiredForTexGen(c.unit)) << c.unit;
        EXPECT_EQ(c.normal, d.IsNormalRequiredForTexGen(c.unit)) << c.unit;
    }
    // One bit per unit: units 4 and 5 need positions, 0x10 + 0x20 = 0x30.
    EXPECT_EQ(0x30u, d.GetState().texGenPositionMask);
    // Units 3, 6 and 7 need normals, 0x08 + 0x40 + 0x80 = 0xC8.
    EXPECT_EQ(0xC8u, d.GetState().texGenNormalMask);
    EXPECT_TRUE(d.IsPositionRequiredForTexGenAnyUnit());
    EXPECT_FALSE(d.IsPositionRequiredForTexGen(9)) << "beyond the active units";
    // Both position users have to be switched off before the any-unit query turns false. A null
    // matrix is accepted here because the identity flag is set.
    d.SetTextureTransform(4, 2, kTexGenDisabled, true, nullptr);
    d.SetTextureTransform(5, 2, kTexGenDisabled, true, nullptr);
    EXPECT_FALSE(d.IsPositionRequiredForTexGenAnyUnit());
}

TEST_F(TextureUnits, TexGenMatrixValues)
{
    GfxDeviceGLES& d = Device();
    const TextureID id = MakeTexture();
    // Scales by 2 and 3 and moves x by 0.25, which is element 12 in column-major order. No two of
    // these values are alike, so a transposed or shifted copy would show.
    const float scaled[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
    d.SetTexture(kShaderFragment, 0, 0, id, 2, kNoBias);
    d.SetTexture(kShaderFragment, 1, 1, id, 2, kNoBias);
    d.SetTextureTransform(0, 2, kTexGenDisabled, false, scaled);
    d.SetTextureTransform(1, 2, TexGenMode(7), false, scaled); // outside 0-5: the identity
    // The capture starts after both SetTextureTransform calls, so the error expected below has to
    // come from ComputeBuiltinMatrices.
    LogCapture log;
    Matrix4x4f matrices[kBuiltinPerDrawMatrixCount];
    d.ComputeBuiltinMatrices(matrices);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(scaled[i], matrices[kShaderInstanceMatTexture0][i]) << i;
        // A default Matrix4x4f serves as the identity to compare with.
        EXPECT_EQ(Matrix4x4f()[i], matrices[kShaderInstanceMatTexture0 + 1][i]) << i;
        EXPECT_EQ(Matrix4x4f()[i], matrices[kShaderInstanceMatTexture0 + 2][i]) << "inactive unit, " << i;
    }
    EXPECT_TRUE(HasLoggedError(log, "Unknown TexGen mode 7"));
}

// A combiner set is refused when its count plus 4 exceeds the vertex attribute limit: with a limit
// of 16, 13 stages return null and 12 are made.
TEST_F(TextureUnits, CombinerHandlesByAttributeLimit)
{
    ShaderKit::TextureBinding bindings[16] = {};
    const int max = gGraphicsCaps.maxVertexAttribs;
    TextureCombiners* refused = Device().CreateTextureCombiners(max - 3, bindings);
    EXPECT_EQ(nullptr, refused);
    TextureCombiners* made = Device().CreateTextureCombiners(max - 4, bindings);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(max - 4, made->count);
    Device().DeleteTextureCombiners(made);
    // DeleteTextureCombiners also clears the caller's pointer, so the handle cannot be used again
    // by mistake.
    EXPECT_EQ(nullptr, made);
}

TEST_F(TextureUnits, CombinersSetUnitsAndSelectFixedFunction)
{
    GfxDeviceGLES& d = Device();
    const TextureID a = MakeTexture(), b = MakeTexture();
    // Four units start with eye-linear texgen, which sets four position bits. The two-stage
    // combiners set later must clear units 2 and 3 as well as replace units 0 and 1.
    for (int unit = 0; unit < 4; ++unit)
    {
        d.SetTexture(kShaderFragment, unit, unit, a, 2, kNoBias);
        d.SetTextureTransform(unit, 2, kTexGenEyeLinear, true, nullptr);
    }
    ShaderKit::TextureBinding bindings[2] = {};
    // The four combiner words differ from one another, so the checks below can tell a mix-up of
    // stages, or of colour and alpha, from a correct copy.
    bindings[0].colorCombiner = 0x01010201u;
    bindings[0].alphaCombiner = 0x01000001u;
    bindings[1].colorCombiner = 0x02020103u;
    bindings[1].alphaCombiner = 0x01000000u;
    TextureCombiners* combiners = d.CreateTextureCombiners(2, bindings);
    ASSERT_NE(nullptr, combiners);
    // These records carry what a property sheet would otherwise supply, so the threadable call can
    // be tested without one.
    ShaderKit::TexEnvData records[2] = {};
    records[0].textureID = b;
    records[0].flags = 2 | 0x100;
    records[1].textureID = a;
    // The texgen mode is stored from bit 4 upwards; unit 1 is expected to report sphere map from
    // it.
    records[1].flags = 2 | (kTexGenSphereMap << 4) | 0x100;
    for (ShaderKit::TexEnvData& record : records)
        for (int i = 0; i < 16; ++i)
            record.matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    const Vector4f colors[2] = {Vector4f(0.1f, 0.2f, 0.3f, 0.4f), Vector4f(1, 0, 1, 0)};
    d.SetTextureCombinersThreadable(combiners, records, colors);

    // With combiners set no vertex shader may stay active, since the stages belong to the
    // fixed-function pipeline.
    EXPECT_FALSE(d.IsShaderActive(kShaderVertex));
    EXPECT_EQ(2, d.GetState().activeTextureUnitCount);
    EXPECT_EQ(0u, d.GetState().texGenPositionMask) << "units 2 to 15 are clear";
    // Unit 1 uses sphere map and needs normals, which is bit 1, or 0x2.
    EXPECT_EQ(0x2u, d.GetState().texGenNormalMask);
    // The cache and GL must both end on unit 0; if they differed, a later bind could skip its unit
    // switch and land on the wrong unit.
    EXPECT_EQ(0, d.GetState().activeGLTextureUnit);
    EXPECT_EQ(GL_TEXTURE0, GetInteger(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(GLint(TextureIDMap::Get().Find(b)), BoundOnUnit(0));
    const TextureUnitState& unit0 = d.GetState().textureUnits[0];
    EXPECT_EQ(0x01010201, unit0.colorCombiner);
    EXPECT_EQ(0x01000001, unit0.alphaCombiner);
    EXPECT_EQ(0.3f, unit0.constantColor[2]);
    EXPECT_EQ(0x02020103, d.GetState().textureUnits[1].colorCombiner);
    EXPECT_EQ(kTexGenSphereMap, d.GetState().textureUnits[1].texGen);
    d.DeleteTextureCombiners(combiners);
}

// The sheet resolves each stage's texture and constant colour: a vector
// property, or literals with float properties overriding single components.
TEST_F(TextureUnits, CombinersResolvedFromASheet)
{
    const TextureID texture = MakeTexture();
    const int mainTex = FastPropertyName("_MainTex").index;
    const int tint = FastPropertyName("_TintColor").index;
    const int strength = FastPropertyName("_Strength").index;
    ShaderKit::PropertySheet sheet;
    // The sheet stores the texture's identifier; the binding's textureName is the property index
    // under which it is found.
    sheet.SetTextureByID(mainTex, texture, 2, 2, 0.5f, 0.5f, 1, 1);
    const float tintColor[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    sheet.SetVector(tint, tintColor);
    sheet.SetFloat(strength, 0.75f);

    ShaderKit::TextureBinding bindings[2] = {};
    for (ShaderKit::TextureBinding& binding : bindings)
    {
        binding.textureName = mainTex;
        binding.textureDimension = 2;
        binding.colorCombiner = binding.alphaCombiner = 0x01010100u;
        // A name of -1 means that no property is named, so the stage falls back to its literals.
        // The braces above leave 0 in these fields, so they are set explicitly.
        binding.constantColorName = -1;
        binding.matrixName = -1;
        for (SInt32& name : binding.constantColorComponentNames)
            name = -1;
    }
    bindings[0].constantColorName = tint;
    const float literals[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(literals, literals + 4, bindings[1].constantColor);
    // Stage 1 keeps its literals except for component 2, where the float property replaces 0.3
    // with 0.75.
    bindings[1].constantColorComponentNames[2] = strength;
    TextureCombiners* combiners = Device().CreateTextureCombiners(2, bindings);
    ASSERT_NE(nullptr, combiners);
    Device().SetTextureCombiners(combiners, &sheet);

    const GLESDeviceState& state = Device().GetState();
    EXPECT_EQ(2, state.activeTextureUnitCount);
    for (int unit = 0; unit < 2; ++unit)
        EXPECT_EQ(TextureIDMap::Get().Find(texture), state.textureUnits[unit].texture) << unit;
    const float expected[2][4] = {{0.9f, 0.8f, 0.7f, 0.6f}, {0.1f, 0.2f, 0.75f, 0.4f}};
    for (int unit = 0; unit < 2; ++unit)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(expected[unit][c], state.textureUnits[unit].constantColor[c]) << unit << ", " << c;
    Device().DeleteTextureCombiners(combiners);
}

// A stage's matrix name places its texture with that array property instead of the environment's matrix.
TEST_F(TextureUnits, CombinerStagesTakeTheirMatrixProperty)
{
    const TextureID texture = MakeTexture();
    const int mainTex = FastPropertyName("_MainTex").index;
    const int placement = FastPropertyName("_StagePlacement").index;
    ShaderKit::PropertySheet sheet;
    sheet.SetTextureByID(mainTex, texture, 2, 2, 0.5f, 0.5f, 1, 1);
    float matrix[16] = {};
    for (int i = 0; i < 16; ++i)
        matrix[i] = i % 5 == 0 ? 2.0f : 0.0f;
    // Breaks the symmetry of the scaled diagonal: a transposed copy would put the 0.25 at element
    // 3.
    matrix[12] = 0.25f;
    sheet.SetArray(placement, 16, matrix);

    ShaderKit::TextureBinding bindings[2] = {};
    for (ShaderKit::TextureBinding& binding : bindings)
    {
        binding.textureName = mainTex;
        binding.textureDimension = 2;
        binding.colorCombiner = binding.alphaCombiner = 0x01010100u;
        binding.constantColorName = -1;
        binding.matrixName = -1;
        for (SInt32& name : binding.constantColorComponentNames)
            name = -1;
    }
    // Stage 0 keeps -1 and serves as the control: it must still get the identity from the
    // texture's environment.
    bindings[1].matrixName = placement;
    TextureCombiners* combiners = Device().CreateTextureCombiners(2, bindings);
    ASSERT_NE(nullptr, combiners);
    Device().SetTextureCombiners(combiners, &sheet);
    const GLESDeviceState& state = Device().GetState();
    EXPECT_TRUE(state.textureUnits[0].identityMatrix);
    EXPECT_FALSE(state.textureUnits[1].identityMatrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], state.textureUnits[1].textureMatrix[i]) << i;
    Device().DeleteTextureCombiners(combiners);
}

TEST_F(TextureUnits, DeletingResetsEveryUnitShowingTheTexture)
{
    GfxDeviceGLES& d = Device();
    const TextureID a = MakeTexture(), b = MakeTexture();
    // Fetched before the deletion because the map forgets the name, and IsTexture needs it
    // afterwards.
    const GLuint name = TextureIDMap::Get().Find(a);
    d.SetTexture(kShaderFragment, 0, 0, a, 2, kNoBias);
    d.SetTexture(kShaderFragment, 3, 3, a, 2, kNoBias);
    d.SetTexture(kShaderFragment, 1, 1, b, 2, kNoBias);
    d.DeleteTexture(a);
    EXPECT_EQ(0u, TextureIDMap::Get().Find(a));
    EXPECT_EQ(GL_FALSE, gGL.IsTexture(name));
    // GL may hand a deleted name out again. If the units kept the old name, a new texture with the
    // same name would look already bound and its bind would be skipped.
    EXPECT_EQ(TextureUnitState::kUnsetTexture, d.GetState().textureUnits[0].texture);
    EXPECT_EQ(TextureUnitState::kUnsetTexture, d.GetState().textureUnits[3].texture);
    EXPECT_EQ(TextureIDMap::Get().Find(b), d.GetState().textureUnits[1].texture);

    CountingGLFunctions calls;
    // Unit 0 was reset by the deletion, so this bind has to reach GL.
    d.SetTexture(kShaderFragment, 0, 0, b, 2, kNoBias);
    EXPECT_EQ(1u, calls.Count("glBindTexture"));
    calls.Reset();
    d.DeleteTexture(a); // gone already
    EXPECT_EQ(0u, calls.Total());
}

// The device's uploads bind through SetTexture: the unit cache knows what
// they left on unit 0.
TEST_F(TextureUnits, UploadsBindThroughTheUnitCache)
{
    GfxDeviceGLES& d = Device();
    const TextureID a = MakeTexture();
    // Moves the active unit away from 0, so that the upload below has to switch back to it through
    // the cache.
    d.SetTexture(kShaderFragment, 2, 2, a, 2, kNoBias);
    const TextureID b = MakeTexture(); // binds b on unit 0, unit 0 left active
    EXPECT_EQ(0, d.GetState().activeGLTextureUnit);
    EXPECT_EQ(GLint(TextureIDMap::Get().Find(b)), BoundOnUnit(0));
    CountingGLFunctions calls;
    // No call at all shows that the cache knows both the texture and the active unit that the
    // upload left behind.
    d.SetTexture(kShaderFragment, 0, 0, b, 2, kNoBias);
    EXPECT_EQ(0u, calls.Total());
}

TEST_F(TextureUnits, Level2Refuses3DTextures)
{
    if (Level() != 2)
        GTEST_SKIP() << "level 2 only";
    LogCapture log;
    // 2 x 2 x 2 texels of 4 bytes are 32 bytes, so the data is complete and the refusal is due to
    // the level alone.
    const UInt8 texels[32] = {};
    Device().UploadTexture3D(Device().CreateTextureID(), texels, 2, 2, 2, kTexFormatRGBA32, 1);
    EXPECT_TRUE(HasLoggedError(log, "3D textures are not supported by OpenGLES!"));
}
} // namespace
