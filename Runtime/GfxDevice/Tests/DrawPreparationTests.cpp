// Draw preparation of the OpenGL ES device on Mesa: a fixed-function
// textured, coloured quad and GLSL quads through BeforeDrawCall, drawn from
// a raw GL buffer and read back; program selection, built-in uploads and
// the pending property block.
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/DrawPreparationTestSupport.h"
#include "Runtime/GfxDevice/Tests/GpuProgramsGLESTestSupport.h"

namespace draw_tests
{
namespace
{
using gpu_program_tests::ProgramText;

// Sheet values and block properties are both keyed by this index, so a test that names a property
// the same way in each reaches the same program value.
int NameIndex(const char* name)
{
    return FastPropertyName(name).index;
}

// Adds nothing to the fixture: it gives these tests their own suite name and is the base of
// GlslDraw below.
class DrawPreparation : public FixedFunctionDrawTest
{
};

// Each channel should come out as texel × colour / 255. With the vertex colour, 100 × 128 / 255
// gives 50; with the device colour, 200 × 128 / 255 gives 100. Channels multiplied by 255 keep the
// texel's value, and ExpectPixel allows a difference of 1 for rounding.
TEST_F(DrawPreparation, FixedFunctionTexturedColouredQuad)
{
    const UInt8 texel[4] = {200, 100, 50, 255};
    struct Case
    {
        bool vertexColor;
        UInt8 color[4];      // the vertex colour, else the device colour
        UInt8 expected[4];
    };
    const Case cases[] = {
        {true, {255, 128, 255, 255}, {200, 50, 50, 255}},
        {false, {128, 255, 255, 255}, {100, 100, 50, 255}},
    };
    // Must come before SelectStages, which copies m_Texture into the stage records.
    MakeTexture(texel);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertexColor ? "vertex colour" : "device colour");
        SelectStages(1, kModulateTexture, kModulateTexture);
        const float deviceColor[4] = {c.color[0] / 255.0f, c.color[1] / 255.0f, c.color[2] / 255.0f,
                                      c.color[3] / 255.0f};
        Device().SetColor(deviceColor);
        SetDrawPrimitiveType(kPrimitiveTriangles);
        // The flag and the quad's attribute 1 follow the same value. In the second case the buffer
        // still holds the colour but attribute 1 stays disabled, so a correct pixel has to come
        // from SetColor.
        SetDrawHasVertexColor(c.vertexColor);
        Device().BeforeDrawCall(false);
        EXPECT_NE(0, Device().GetState().programBinding.lastProgram);
        DrawTestQuad(c.color, c.vertexColor);
        const std::vector<UInt8> pixels = ReadDisplay();
        ExpectPixel(pixels, GetGfxTestDisplay()->GetWidth() / 2, GetGfxTestDisplay()->GetHeight() / 2, c.expected);
    }
}

// The world matrix reaches the generated program's glstate_matrix_mvp:
// half-size quad, corners stay clear.
TEST_F(DrawPreparation, FixedFunctionQuadThroughTheWorldMatrix)
{
    const UInt8 texel[4] = {255, 255, 255, 255};
    MakeTexture(texel);
    SelectStages(1, kModulateTexture, kModulateTexture);
    Matrix4x4f half;
    half.SetScale(Vector3f(0.5f, 0.5f, 1));
    // Scaling by 0.5 moves the quad's corners from ±1 to ±0.5, so it covers the middle half of the
    // display in each direction. The centre is then green, while pixels 2 from the edges keep the
    // zero colour that SetUp cleared to.
    Device().SetWorldMatrix(half.GetPtr());
    Device().BeforeDrawCall(false);
    const UInt8 green[4] = {0, 255, 0, 255};
    DrawTestQuad(green, true);
    const std::vector<UInt8> pixels = ReadDisplay();
    const int w = GetGfxTestDisplay()->GetWidth(), h = GetGfxTestDisplay()->GetHeight();
    const UInt8 clear[4] = {0, 0, 0, 0};
    ExpectPixel(pixels, w / 2, h / 2, green);
    ExpectPixel(pixels, 2, 2, clear);
    ExpectPixel(pixels, w - 3, h - 3, clear);
}

// A unit's texture matrix reaches the generated program (level 3: through its
// uniform block): halving u samples the left texel column everywhere.
TEST_F(DrawPreparation, FixedFunctionTextureMatrix)
{
    const UInt8 red[4] = {255, 0, 0, 255};
    // Creates the texture and its point sampling; the upload below then replaces the contents
    // under the same id.
    MakeTexture(red);
    // Both rows are the same, so only u decides the colour: red below 0.5, blue above it.
    const UInt8 texels[16] = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}; // red | blue
    Device().UploadTexture2D(m_Texture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    const UInt8 white[4] = {255, 255, 255, 255};
    const int w = GetGfxTestDisplay()->GetWidth(), h = GetGfxTestDisplay()->GetHeight();
    struct Case
    {
        bool halveU;
        UInt8 right[4];
    };
    // The identity case runs first, so no halved matrix from an earlier pass can be in force when
    // it draws.
    const Case cases[] = {{false, {0, 0, 255, 255}}, {true, {255, 0, 0, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.halveU ? "u halved" : "identity");
        SelectStages(1, kModulateTexture, kModulateTexture);
        if (c.halveU)
        {
            Matrix4x4f halveU;
            halveU.SetScale(Vector3f(0.5f, 1, 1));
            Device().SetTextureTransform(0, 2, kTexGenDisabled, false, halveU.GetPtr());
        }
        Device().BeforeDrawCall(false);
        DrawTestQuad(white, true);
        const std::vector<UInt8> pixels = ReadDisplay();
        ExpectPixel(pixels, 4, h / 2, red);
        // Near the right edge u is just under 1 and samples blue. Halved, it is just under 0.5 and
        // still falls in the red column. The left edge is red in both cases, so this pixel is the
        // one that tells them apart.
        ExpectPixel(pixels, w - 4, h / 2, c.right);
    }
}

// Declares a single built-in matrix and no colour or texture input. BuiltinsUploadedAsDeclared
// relies on that when it expects exactly one matrix upload.
const char kColorVertex[] =
    "attribute vec4 _glesVertex;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";

// Tests call MakeProgram first, which fills m_Program and m_Output, then Select, which builds the
// value buffer from m_Output's parameters and makes the program current. BeforeDrawCall comes
// after both.
class GlslDraw : public DrawPreparation
{
protected:
    // A program and its values from sheet.
    void MakeProgram(const std::string& vertex, const std::string& fragment)
    {
        m_Program = gpu_program_tests::MakeProgram(ProgramText(vertex, fragment), m_Output);
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_NE(nullptr, m_Program);
        ASSERT_TRUE(m_Program->IsSupported());
    }
    // Makes m_Program the current program with values taken from sheet; null is passed when a test
    // sets no values of its own. The program was built from the vertex and fragment text together,
    // so only the vertex slot is filled and the other slots stay null.
    void Select(const ShaderKit::PropertySheet* sheet)
    {
        GpuProgramParameters& params = *m_Output.parameters;
        // Sized by the parameters and zeroed before PrepareValues writes into it. Being a member,
        // the buffer outlives this call, so the pointer given to the device stays valid until the
        // next Select refills it.
        m_Values.assign(size_t(params.GetValuesSize()), 0);
        params.PrepareValues(sheet, m_Values.data(), m_Values.data(), nullptr, nullptr);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* paramSets[kShaderTypeCount] = {};
        const UInt8* buffers[kShaderTypeCount] = {};
        programs[kShaderVertex] = m_Program.get();
        paramSets[kShaderVertex] = &params;
        buffers[kShaderVertex] = m_Values.data();
        Device().SetShadersThreadable(programs, paramSets, buffers);
    }
    void TearDown() override
    {
        // Destroys the program before the base TearDown runs rather than afterwards with the other
        // members. After ShaderParametersPerFogMode the pointer is already null and this does
        // nothing.
        m_Program.reset();
        DrawPreparation::TearDown();
    }

    CreateGpuProgramOutput m_Output;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    std::vector<UInt8> m_Values;
};

TEST_F(GlslDraw, QuadReadsSheetValueAndWorldMatrix)
{
    MakeProgram(kColorVertex, "uniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n");
    ShaderKit::PropertySheet sheet;
    const float color[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    sheet.SetVector(NameIndex("_Color"), color);
    Select(&sheet);
    EXPECT_TRUE(Device().IsShaderActive(kShaderVertex));
    Matrix4x4f half;
    half.SetScale(Vector3f(0.5f, 0.5f, 1));
    Device().SetWorldMatrix(half.GetPtr());
    Device().BeforeDrawCall(false);
    // Compares addresses: the device must point at the program's own index table, not at a copy of
    // it.
    EXPECT_EQ(&m_Output.parameters->GetBuiltinParam(0), Device().GetBuiltinParamIndices(kShaderVertex));
    EXPECT_EQ(GLint(m_Program->GetGLProgram(0)), Device().GetState().programBinding.lastProgram);
    // Serves twice: as the quad's colour, which is not used because attribute 1 is off, and as the
    // cleared colour expected in the corner.
    const UInt8 any[4] = {0, 0, 0, 0};
    DrawTestQuad(any, false);
    const std::vector<UInt8> pixels = ReadDisplay();
    const UInt8 expected[4] = {51, 102, 153, 204};
    ExpectPixel(pixels, GetGfxTestDisplay()->GetWidth() / 2, GetGfxTestDisplay()->GetHeight() / 2, expected);
    ExpectPixel(pixels, 2, 2, any);
}

// Only the built-ins a program declares go up, on every draw; a singular
// world matrix gives an all-zero inverse.
TEST_F(GlslDraw, BuiltinsUploadedAsDeclared)
{
    MakeProgram("attribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\nuniform mat4 _World2Object;\n"
                "varying lowp vec4 v;\n"
                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v = _World2Object[0]; }\n",
                "varying lowp vec4 v;\nvoid main() { gl_FragColor = v; }\n");
    Select(nullptr);
    // An all-zero matrix has determinant 0 and therefore no inverse.
    const float singular[16] = {};
    Device().SetWorldMatrix(singular);
    for (int draw = 0; draw < 2; ++draw)
    {
        // A new counter for each pass, so both draws are held to the same count. The second draw
        // changes no state and must still upload both matrices.
        CountingGLFunctions calls;
        Device().BeforeDrawCall(false);
        EXPECT_EQ(2u, calls.Count("glUniformMatrix4fv")) << "draw " << draw;
        EXPECT_EQ(0u, calls.Count("glUniformMatrix3fv"));
    }
    const GLuint program = m_Program->GetGLProgram(0);
    float inverse[16];
    // Filled with a value other than 0, so the zeros checked below must have been read back from
    // GL.
    for (float& value : inverse)
        value = 7;
    gGL.GetUniformfv(program, gGL.GetUniformLocation(program, "_World2Object"), inverse);
    for (float value : inverse)
        EXPECT_EQ(0.0f, value);

    // The second program declares only glstate_matrix_mvp, so the count must drop from two uploads
    // to one.
    MakeProgram(kColorVertex, "void main() { gl_FragColor = vec4(1.0); }\n");
    Select(nullptr);
    CountingGLFunctions calls;
    Device().BeforeDrawCall(false);
    EXPECT_EQ(1u, calls.Count("glUniformMatrix4fv")) << "no inversion upload without _World2Object";
}

// Fixed function comes back only through the combiners or a non-GLSL
// program set; a property block set before a fixed-function draw is dropped.
TEST_F(GlslDraw, ProgramSelectionAndPropertyBlock)
{
    MakeProgram(kColorVertex, "uniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n");
    Select(nullptr);
    Device().BeforeDrawCall(false);
    const GLint glsl = GLint(m_Program->GetGLProgram(0));

    // A pending block overrides the sheet's value for one draw.
    MaterialPropertyBlock block;
    // The property entry and its data are stored apart: the four floats pushed next are the value
    // of _Color.
    block.properties.push_back(MaterialPropertyBlock::Property{NameIndex("_Color"), 1, 4, 0, 0, 0});
    for (float value : {1.0f, 0.0f, 1.0f, 1.0f})
        block.values.push_back(value);
    Device().SetMaterialProperties(block);
    Device().BeforeDrawCall(false);
    // The draw consumed the block, which is why it has to be set again before the fixed-function
    // draw below.
    EXPECT_TRUE(Device().GetPendingProperties().properties.empty());
    const UInt8 any[4] = {0, 0, 0, 0};
    DrawTestQuad(any, false);
    const UInt8 magenta[4] = {255, 0, 255, 255};
    ExpectPixel(ReadDisplay(), 4, 4, magenta);

    // A set with no program in any slot is what returns the device to fixed function here.
    GpuProgram* none[kShaderTypeCount] = {};
    const GpuProgramParameters* noParams[kShaderTypeCount] = {};
    const UInt8* noBuffers[kShaderTypeCount] = {};
    Device().SetShadersThreadable(none, noParams, noBuffers);
    EXPECT_FALSE(Device().IsShaderActive(kShaderVertex));
    Device().SetMaterialProperties(block);
    Device().BeforeDrawCall(false);
    EXPECT_NE(glsl, Device().GetState().programBinding.lastProgram) << "the generated program";
    EXPECT_TRUE(Device().GetPendingProperties().properties.empty());

    // Selects the GLSL program again, so that the combiners further down have a current program to
    // displace.
    Select(nullptr);
    Device().BeforeDrawCall(false);
    EXPECT_EQ(glsl, Device().GetState().programBinding.lastProgram);
    MakeTexture(magenta);
    SelectStages(1, kModulateTexture, kModulateTexture);
    Device().BeforeDrawCall(false);
    EXPECT_NE(glsl, Device().GetState().programBinding.lastProgram);
}

// A pending texture property binds at the program's sampler unit.
TEST_F(GlslDraw, PropertyBlockTextureBindsThroughTheDevice)
{
    MakeProgram("attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\nvarying mediump vec2 uv;\n"
                "uniform mat4 glstate_matrix_mvp;\n"
                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n",
                "uniform sampler2D _MainTex;\nvarying mediump vec2 uv;\n"
                "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n");
    const UInt8 texel[4] = {30, 60, 90, 255};
    const TextureID texture = MakeTexture(texel);
    Device().InvalidateState();
    Select(nullptr);
    // _MainTex is the program's only sampler, so it is the first texture parameter; its unit is
    // where the binding is checked below.
    const GpuProgramParameters::TextureParameter& sampler = m_Output.parameters->GetTextureParams()[0];
    MaterialPropertyBlock block;
    block.properties.push_back(MaterialPropertyBlock::Property{NameIndex("_MainTex"), 0, 0, 2, 0, 0});
    float bits;
    // Block values are floats, so the id travels as raw bits. A numeric conversion would change
    // them: id 1 would become 1.0f, whose bits are 0x3F800000 rather than 0x00000001.
    memcpy(&bits, &texture, sizeof(bits));
    block.values.push_back(bits);
    Device().SetMaterialProperties(block);
    Device().BeforeDrawCall(false);
    // The device state records GL's own texture name, so the device id is translated through
    // TextureIDMap before comparing.
    EXPECT_EQ(TextureIDMap::Get().Find(texture), Device().GetState().textureUnits[sampler.unit].texture);
    const UInt8 any[4] = {0, 0, 0, 0};
    DrawTestQuad(any, false);
    ExpectPixel(ReadDisplay(), 4, 4, texel);
}

// A sub-program's fog sets: built on first use, kept, the plain set for
// modes outside 1-3.
TEST_F(GlslDraw, ShaderParametersPerFogMode)
{
    MakeProgram(kColorVertex, "void main() { gl_FragColor = vec4(1.0); }\n");
    ShaderKit::SubProgram* sub = new ShaderKit::SubProgram();
    // Ownership of the program moves to sub: release() leaves m_Program null, and
    // DestroySubProgram ends sub's life below.
    sub->Adopt(m_Program.release(), m_Output);
    const GpuProgramParameters* plain = sub->GetParams(0);
    const GpuProgramParameters* linear = Device().CreateShaderParameters(sub, kFogLinear);
    ASSERT_NE(nullptr, linear);
    EXPECT_NE(plain, linear);
    EXPECT_NE(0u, static_cast<GlslGpuProgramGLES*>(sub->GetGpuProgram())->GetGLProgram(kFogLinear));
    // The same pointer comes back, so a second request reuses the linear set instead of building
    // another.
    EXPECT_EQ(linear, Device().CreateShaderParameters(sub, kFogLinear));
    EXPECT_EQ(plain, Device().CreateShaderParameters(sub, kFogUnknown));
    EXPECT_EQ(plain, Device().CreateShaderParameters(sub, kFogDisabled));
    EXPECT_EQ(nullptr, Device().CreateShaderParameters(nullptr, kFogLinear));
    Device().DestroySubProgram(sub);
    Device().DestroySubProgram(nullptr);
}

// Level 3: a built-in in a uniform block goes to its shadow copy and
// reaches GL in the same call (the buffers are sent last).
TEST_F(GlslDraw, BlockBuiltinReachesGLInTheSameCall)
{
    if (Level() != 3)
        GTEST_SKIP() << "uniform blocks are level 3's";
    MakeProgram("attribute vec4 _glesVertex;\nuniform DrawTransforms { highp mat4 glstate_matrix_mvp; };\n"
                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n",
                "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    Select(nullptr);
    Matrix4x4f half;
    half.SetScale(Vector3f(0.5f, 0.5f, 1));
    Device().SetWorldMatrix(half.GetPtr());
    CountingGLFunctions calls;
    Device().BeforeDrawCall(false);
    // A matrix inside a uniform block has no uniform location of its own, so no glUniformMatrix4fv
    // call is expected.
    EXPECT_EQ(0u, calls.Count("glUniformMatrix4fv"));
    const GpuProgramParameters::ConstantBuffer& block = m_Output.parameters->GetConstantBuffers()[0];
    const int entry = Device().GetState().constantBuffers.Find(block.name, -1, block.size);
    ASSERT_GE(entry, 0);
    EXPECT_FALSE(Device().GetState().constantBuffers.IsDirty(entry));
    // The first float is the matrix's top left element. Projection and view are identity from
    // SetUp, so it is the world scale, 0.5.
    EXPECT_EQ(0.5f, reinterpret_cast<const float*>(Device().GetState().constantBuffers.GetShadow(entry))[0]);
    const UInt8 any[4] = {0, 0, 0, 0};
    DrawTestQuad(any, false);
    const std::vector<UInt8> pixels = ReadDisplay();
    const UInt8 green[4] = {0, 255, 0, 255};
    ExpectPixel(pixels, GetGfxTestDisplay()->GetWidth() / 2, GetGfxTestDisplay()->GetHeight() / 2, green);
    ExpectPixel(pixels, 2, 2, any);
}
} // namespace
} // namespace draw_tests
