#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Testing/StandInGpuPrograms.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Tests/GpuProgramsGLESTestSupport.h"

namespace gpu_program_tests
{
namespace
{
typedef GpuProgramParameters Params;

// A match anywhere in a message counts, and the entry's severity is not looked at.
bool LogHas(LogCapture& log, const std::string& text)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// Turns a name into the integer by which parameters, uniform blocks and property sheets are keyed.
int NameIndex(const char* name)
{
    return FastPropertyName(name).index;
}

// Texts of kinds the dispatch refuses or reports never reach GL.
TEST(GpuProgramTextKinds, DispatchByPrefixAndRenderer)
{
    struct Case
    {
        const char* text;
        int renderer;
        bool supported;
        bool created;
        const char* error;   // entry of the output's error list
        const char* console; // printed
    };
    // Supported and created are separate answers: an empty text or "!!GLES3" on renderer 4 counts
    // as supported but makes no program. A program comes only from "!!GLES3" on 11 and "!!GLES" on
    // 8 or 10. An unrecognized text is quoted up to its tenth character, so "0123456789ABCDEF" is
    // reported as "0123456789 ...".
    const Case cases[] = {
        {"!!GLES3", 11, true, true, nullptr, nullptr},
        {"!!GLES3", 8, false, false, nullptr, nullptr},
        {"!!GLES", 8, true, true, nullptr, nullptr},
        {"!!GLES", 10, true, true, nullptr, nullptr},
        {"!!GLES", 11, false, false, nullptr, nullptr},
        {"!!GLES3", 4, true, false, nullptr, nullptr},
        {"!!GLSL", 8, false, false, nullptr, nullptr},
        {"!!ARBvp1.0 MOV", 8, false, false, nullptr, nullptr},
        {"3.0-!!ARBfp1.0", 11, false, false, nullptr, nullptr},
        {"vs_2_0 dcl", 8, false, false, nullptr, nullptr},
        {"sce_fp_psp2", 11, false, false, nullptr, nullptr},
        {"!!ATIfs1.0", 8, false, false, nullptr, "@TODO: found ATIfs1.0 shader; those are not supported anymore\n"},
        {"!!error", 8, true, false, nullptr, "Shader had programs with errors, disabling subshader\n"},
        {"", 8, true, false, "Empty program string", nullptr},
        {"abcd", 11, true, false, "Unrecognized program string: abcd ...", nullptr},
        {"0123456789ABCDEF", 8, true, false, "Unrecognized program string: 0123456789 ...", nullptr},
        {"ps_3_0", 4, true, false, nullptr, nullptr},
        {nullptr, 8, false, false, "Empty program string", nullptr},
    };
    for (const Case& c : cases)
    {
        // The last case has a null text, from which no std::string may be built.
        SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(null)") + " on " + std::to_string(c.renderer));
        LogCapture log;
        EXPECT_EQ(c.supported, IsProgramTextSupported(c.text, c.renderer));
        // The support query may log as well; only what the creation prints is compared below.
        log.Clear();
        CreateGpuProgramOutput output;
        std::unique_ptr<GpuProgram> program(CreateGpuProgram(c.renderer, c.text, output));
        EXPECT_EQ(c.created, program != nullptr);
        if (program)
        {
            // The prefix alone: a supported program without GL objects.
            EXPECT_EQ(kGpuProgramGLSLES, program->GetType());
            EXPECT_TRUE(program->IsSupported());
            EXPECT_EQ(1, output.perFogModeParameters);
            EXPECT_EQ(0u, static_cast<GlslGpuProgramGLES*>(program.get())->GetGLProgram(0));
        }
        if (c.error != nullptr)
        {
            // The error list exists only when there is something to report, so it is asserted
            // before it is read.
            ASSERT_TRUE(output.errors);
            ASSERT_EQ(1u, output.errors->GetCount());
            EXPECT_EQ(c.error, output.errors->begin()->message);
            // The error concerns the text as a whole and has no line, which is given as -1.
            EXPECT_EQ(-1, output.errors->begin()->line);
            EXPECT_FALSE(output.errors->begin()->runtime);
        }
        else
            EXPECT_FALSE(output.errors);
        EXPECT_EQ(c.console != nullptr ? c.console : "", log.Console());
    }
}

TEST(GpuProgramTextKinds, DeviceCreatesByItsRenderer)
{
    ScopedRecordingGfxDevice device; // renderer 11
    ASSERT_EQ(kGfxRendererOpenGLES30, device->GetRenderer());
    CreateGpuProgramOutput output;
    std::unique_ptr<GpuProgram> gles3(device->CreateGpuProgram("!!GLES3", output));
    EXPECT_NE(nullptr, gles3);
    // Renderer 11 refuses the older prefix. The expected null leaves nothing to own, so the result
    // is not kept.
    EXPECT_EQ(nullptr, device->CreateGpuProgram("!!GLES", output));
}

// Adds nothing to GpuProgram: its type alone tells the test which factory made the object.
class MarkerProgram final : public GpuProgram
{
};

// Answers a marker program and keeps what it was asked.
class MarkerFactory final : public GpuProgramFactory
{
public:
    // The new program belongs to the caller, which puts it into a unique_ptr. The text is copied,
    // so it can be compared after the call.
    GpuProgram* CreateGpuProgram(int rendererType, const char* text, CreateGpuProgramOutput& output) override
    {
        renderer = rendererType;
        asked = text;
        return new MarkerProgram();
    }
    int renderer = 0;
    std::string asked;
};

TEST(GpuProgramFactories, DeviceAsksTheInstalledFactoryForItsRenderer)
{
    ScopedRecordingGfxDevice device;
    device->SetRenderer(8);
    MarkerFactory factory;
    device->SetGpuProgramFactory(&factory);
    CreateGpuProgramOutput output;
    // The GLES dispatch refuses "!!GLES3" on renderer 8, so a program here can only come from the
    // factory.
    std::unique_ptr<GpuProgram> program(device->CreateGpuProgram("!!GLES3 any", output));
    EXPECT_NE(nullptr, dynamic_cast<MarkerProgram*>(program.get())) << "not a program of the GLES dispatch";
    EXPECT_EQ(8, factory.renderer);
    EXPECT_EQ("!!GLES3 any", factory.asked);
}

TEST(GpuProgramFactories, DeviceWithoutAFactoryMakesNoProgramAndSaysSo)
{
    ScopedRecordingGfxDevice device;
    device->SetGpuProgramFactory(nullptr);
    LogCapture log;
    CreateGpuProgramOutput output;
    // The missing factory is reported in the log and not in the output's error list, which stays
    // unset.
    EXPECT_EQ(nullptr, device->CreateGpuProgram("!!GLES3", output));
    EXPECT_TRUE(LogHas(log, "no GPU program factory"));
    EXPECT_FALSE(output.errors);
}

// The recording device's stand-ins: the GLSL texts of its renderer, shaped by their words.
TEST(GpuProgramFactories, StandInsForTheRenderersGlslTexts)
{
    struct Case
    {
        const char* text;
        int renderer;
        bool created;
        bool supported;
        int textures;
        bool channels;
        int perFogMode;
        const char* error;
    };
    const Case cases[] = {
        {"!!GLES3 body", 11, true, true, 0, true, 0, nullptr},
        {"!!GLES body", 10, true, true, 0, true, 0, nullptr},
        {"!!GLES3 body", 8, false, false, 0, false, 0, nullptr}, // refused by the GLES dispatch
        {"!!GLES #fail #nochannels #fog", 8, true, false, 0, false, 1, nullptr},
        {"!!GLES #textures=3 #error", 8, true, true, 3, true, 0, "stand-in error"},
        {"!!GLES #textures=100", 8, true, true, 64, true, 0, nullptr},
        {"!!GLES #textures=-2", 8, true, true, 0, true, 0, nullptr},
        {"abcd", 8, false, false, 0, false, 0, "Unrecognized program string: abcd ..."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ScopedRecordingGfxDevice device;
        device->SetRenderer(c.renderer);
        // With true the device also records each creation; the test after this one shows that it
        // does not do so by default.
        device->UseStandInPrograms(true);
        CreateGpuProgramOutput output;
        std::unique_ptr<GpuProgram> program(device->CreateGpuProgram(c.text, output));
        // The call is recorded even when the text is refused, so this is checked before the
        // result.
        EXPECT_EQ("CreateGpuProgram", device->GetCallNames());
        EXPECT_EQ(c.text, device->GetCalls()[0].arguments);
        ASSERT_EQ(c.created, program != nullptr);
        if (c.error != nullptr)
        {
            ASSERT_TRUE(output.errors);
            EXPECT_EQ(c.error, output.errors->begin()->message);
        }
        else
            EXPECT_FALSE(output.errors);
        if (!c.created)
            continue;
        EXPECT_EQ(kGpuProgramGLSLES, program->GetType());
        EXPECT_EQ(c.supported, program->IsSupported());
        ASSERT_TRUE(output.parameters);
        EXPECT_EQ(size_t(c.textures), output.parameters->GetTextureParams().size());
        EXPECT_EQ(c.channels, output.channels != nullptr);
        EXPECT_EQ(c.perFogMode, output.perFogModeParameters);
    }
}

TEST(GpuProgramFactories, StandInsRecordOnlyWhenAsked)
{
    ScopedRecordingGfxDevice device;
    device->UseStandInPrograms();
    CreateGpuProgramOutput output;
    std::unique_ptr<GpuProgram> program(device->CreateGpuProgram("!!GLES3 body", output));
    EXPECT_NE(nullptr, program);
    EXPECT_EQ("", device->GetCallNames());
}

class GlslPrograms : public GpuProgramsTest
{
};

// Each attribute and uniform declared here is also used, because the linker may drop unused ones
// and they would then not be discovered. The array is indexed by an attribute value, which keeps
// all three elements active.
const char kTableVertex[] =
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "attribute vec3 _glesNormal;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "attribute vec4 _glesTANGENT;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "uniform highp vec4 velmo_Scale;\n"
    "uniform mat4 _ParamMatrix;\n"
    "uniform vec4 _ParamArray[3];\n"
    "uniform int _ParamInt;\n"
    "uniform vec2 _ParamVec2;\n"
    "varying lowp vec4 v_color;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex * velmo_Scale.x + _ParamMatrix * _glesTANGENT\n"
    "    + _ParamArray[int(_glesColor.x)] + vec4(_glesNormal, float(_ParamInt)) + _glesMultiTexCoord0\n"
    "    + vec4(_ParamVec2, 0.0, 0.0);\n"
    "  v_color = _glesColor;\n"
    "}\n";
// Adds the float, bool, integer, matrix and sampler types that the vertex text does not have. Of
// the light array only the diffuse member of element 1 is read, and the table below expects
// exactly that one.
const char kTableFragment[] =
    "struct LightSource { vec4 diffuse; vec4 position; };\n"
    "uniform LightSource _glesLightSource[4];\n"
    "uniform lowp vec4 _Color;\n"
    "uniform float _ParamFloat;\n"
    "uniform mat3 _ParamMatrix3;\n"
    "uniform bvec2 _ParamBool;\n"
    "uniform ivec3 _ParamInt3;\n"
    "uniform sampler2D _MainTex;\n"
    "uniform samplerCube _Cube;\n"
    "varying lowp vec4 v_color;\n"
    "void main() {\n"
    "  vec3 m = _ParamMatrix3 * vec3(_ParamFloat);\n"
    "  gl_FragColor = v_color * _Color * texture2D(_MainTex, m.xy) + textureCube(_Cube, m)\n"
    "    + _glesLightSource[1].diffuse + (_ParamBool.x ? 1.0 : 0.0) + float(_ParamInt3.y);\n"
    "}\n";

TEST_F(GlslPrograms, ParametersChannelsAndSamplersDiscovered)
{
    PassPropertyNames names;
    CreateGpuProgramOutput output;
    // Set before the creation, which enters the names it discovers.
    output.usedNames = &names;
    auto program = MakeProgram(ProgramText(kTableVertex, kTableFragment), output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_TRUE(output.parameters);
    ASSERT_TRUE(output.channels);
    const GLuint name = program->GetGLProgram(0);
    ASSERT_NE(0u, name);
    Params& params = *output.parameters;
    params.Build();

    struct Expected
    {
        const char* name;
        const char* glName; // the uniform the location belongs to
        int type;
        int rows;
        int columns;
    };
    // A vector counts as one row with its components as columns, so vec2 is 1 by 2 while mat3 is 3
    // by 3. Each array element is a parameter of its own with arraySize 1: _ParamArray[3] becomes
    // _ParamArray0 to _ParamArray2. The light's diffuse member is found under the built-in name
    // velmo_LightColor1.
    const Expected expected[] = {
        {"_Color", "_Color", Params::kValueFloat, 1, 4},
        {"_ParamFloat", "_ParamFloat", Params::kValueFloat, 1, 1},
        {"_ParamVec2", "_ParamVec2", Params::kValueFloat, 1, 2},
        {"_ParamInt", "_ParamInt", Params::kValueInt, 1, 1},
        {"_ParamInt3", "_ParamInt3", Params::kValueInt, 1, 3},
        {"_ParamBool", "_ParamBool", Params::kValueBool, 1, 2},
        {"_ParamMatrix", "_ParamMatrix", Params::kValueFloat, 4, 4},
        {"_ParamMatrix3", "_ParamMatrix3", Params::kValueFloat, 3, 3},
        {"_ParamArray0", "_ParamArray[0]", Params::kValueFloat, 1, 4},
        {"_ParamArray1", "_ParamArray[1]", Params::kValueFloat, 1, 4},
        {"_ParamArray2", "_ParamArray[2]", Params::kValueFloat, 1, 4},
        {"velmo_LightColor1", "_glesLightSource[1].diffuse", Params::kValueFloat, 1, 4},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        const Params::ValueParameter* param = params.FindParam(NameIndex(e.name));
        ASSERT_NE(nullptr, param);
        // The driver chooses the locations, so GL is asked for each instead of expecting fixed
        // numbers.
        EXPECT_EQ(gGL.GetUniformLocation(name, e.glName), param->location);
        EXPECT_EQ(e.type, param->type);
        EXPECT_EQ(e.rows, param->rowCount);
        EXPECT_EQ(e.columns, param->colCount);
        EXPECT_EQ(1, param->arraySize);
    }
    // One past the last element: the array has three, so no fourth parameter may appear.
    EXPECT_EQ(nullptr, params.FindParam(NameIndex("_ParamArray3")));
    // Per-draw built-ins only fill their index records.
    EXPECT_EQ(nullptr, params.FindParam(NameIndex("glstate_matrix_mvp")));
    EXPECT_EQ(gGL.GetUniformLocation(name, "glstate_matrix_mvp"), params.GetBuiltinParam(kShaderInstanceMatMVP).location);
    EXPECT_EQ(gGL.GetUniformLocation(name, "velmo_Scale"), params.GetBuiltinParam(kBuiltinScaleRecord).location);

    // Samplers take units in discovery order, set in the program.
    ASSERT_EQ(2u, params.GetTextureParams().size());
    const Params::TextureParameter* mainTex = params.FindTextureParam(NameIndex("_MainTex"), kTexDim2D);
    const Params::TextureParameter* cube = params.FindTextureParam(NameIndex("_Cube"), kTexDimCube);
    ASSERT_TRUE(mainTex != nullptr && cube != nullptr);
    // The order of discovery is the driver's, so it is only certain that the two units differ, not
    // which one is 0.
    EXPECT_NE(mainTex->unit, cube->unit);
    // Starts at a value that is no unit, so a query that writes nothing fails the comparison.
    GLint unit = -1;
    gGL.GetUniformiv(name, gGL.GetUniformLocation(name, "_Cube"), &unit);
    EXPECT_EQ(cube->unit, unit);
    EXPECT_EQ(cube->unit, cube->samplerUnit);

    // Property and texture names are collected, but not the light colour, a built-in that no
    // material has to supply.
    EXPECT_TRUE(names.Contains(NameIndex("_Color")));
    EXPECT_TRUE(names.Contains(NameIndex("_MainTex")));
    EXPECT_FALSE(names.Contains(NameIndex("velmo_LightColor1")));

    const ChannelAssigns& channels = *output.channels;
    // These targets are not GL locations: the tangent has target 7 but attribute location 5, and
    // the normal has target 3 but location 2.
    EXPECT_EQ(kShaderChannelVertex, channels.GetSourceForTarget(1));
    EXPECT_EQ(kShaderChannelColor, channels.GetSourceForTarget(2));
    EXPECT_EQ(kShaderChannelNormal, channels.GetSourceForTarget(3));
    EXPECT_EQ(kShaderChannelTexCoord0, channels.GetSourceForTarget(5));
    EXPECT_EQ(kShaderChannelTangent, channels.GetSourceForTarget(7));
    EXPECT_TRUE(channels.IsDirectlyWired());
    EXPECT_EQ(5, gGL.GetAttribLocation(name, "_glesTANGENT"));
    EXPECT_EQ(2, gGL.GetAttribLocation(name, "_glesNormal"));
    // The cache is indexed by location, so it needs at least one slot more than the location of
    // _Color.
    EXPECT_GT(program->GetUniformCache(0).GetSlotCount(), params.FindParam(NameIndex("_Color"))->location);
}

TEST_F(GlslPrograms, AttributeLimitAndTangentUse)
{
    struct Case
    {
        const char* name;
        int maxAttributes;
        const char* attributes; // declared
        const char* use;        // added to gl_Position
        bool tooMany;
        int tangentComponent; // -1 none
    };
    // A tangent that is declared but not used is dropped by the linker and gets no target. With a
    // limit of 8, texture coordinate 7 and the tangent are too many: the error is logged and the
    // tangent stays unassigned, yet the program links and counts as supported.
    const Case cases[] = {
        {"tangent used", 16, "attribute vec4 _glesTANGENT;\n", " + _glesTANGENT", false, 7},
        {"tangent declared only", 16, "attribute vec4 _glesTANGENT;\n", "", false, -1},
        {"coord 7 past 8 attributes", 8,
         "attribute vec4 _glesMultiTexCoord7;\nattribute vec4 _glesTANGENT;\n",
         " + _glesMultiTexCoord7 + _glesTANGENT", true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Changes the engine's own limit, not the driver's, and puts it back at the end of each
        // round, also when an assertion leaves the test early.
        ScopedValue<int> attributes(gGraphicsCaps.maxVertexAttribs, c.maxAttributes);
        const std::string vertex = std::string("attribute vec4 _glesVertex;\n") + c.attributes +
                                   "void main() { gl_Position = _glesVertex" + c.use + "; }\n";
        LogCapture log;
        CreateGpuProgramOutput output;
        auto program = MakeProgram(ProgramText(vertex, "void main() { gl_FragColor = vec4(1.0); }\n"), output);
        ASSERT_NE(nullptr, program);
        EXPECT_TRUE(program->IsSupported());
        EXPECT_NE(0u, program->GetGLProgram(0));
        EXPECT_EQ(c.tooMany, HasLoggedError(log, "Shader uses too many vertex attributes for this platform"));
        EXPECT_EQ(kShaderChannelVertex, output.channels->GetSourceForTarget(1));
        // Within 7 to 11 only the tangent's target may be set. With -1 no component matches, so
        // all five have to be empty.
        for (int component = 7; component <= 11; ++component)
            EXPECT_EQ(component == c.tangentComponent ? kShaderChannelTangent : -1,
                      output.channels->GetSourceForTarget(component));
    }
}

TEST_F(GlslPrograms, FailuresLeaveTheProgramUnsupported)
{
    const char kVertex[] = "attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n";
    const char kFragment[] = "void main() { gl_FragColor = vec4(1.0); }\n";
    struct Case
    {
        const char* name;
        std::string vertex;
        std::string fragment;
        const char* compiling; // "failed compiling ..." or null for a link failure
    };
    // In the link case both shaders compile on their own. The fragment shader reads a varying that
    // the vertex shader never writes, which shows only when the two are joined.
    const Case cases[] = {
        {"vertex", std::string(kVertex) + "this is no glsl;\n", kFragment, "-------- failed compiling vertex program:\n"},
        {"fragment", kVertex, std::string(kFragment) + "neither is this;\n",
         "-------- failed compiling fragment shader:\n"},
        {"link", kVertex, "varying lowp vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n", nullptr},
    };
    // Set before the programs are made, because the messages checked below contain this name.
    SetCurrentShaderName("FailingShader");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CreateGpuProgramOutput output;
        // Declared outside the block, which ends the tolerance for GL errors right after the
        // creation while the program is still needed.
        std::unique_ptr<GlslGpuProgramGLES> program;
        {
            // Mesa sends compile errors (not link errors) through KHR_debug as errors too.
            ExpectGLErrors compileErrors;
            program = MakeProgram(ProgramText(c.vertex, c.fragment), output);
            // Compile failures have to raise at least one GL error and the link failure none.
            EXPECT_EQ(c.compiling != nullptr, compileErrors.Count() > 0);
        }
        ASSERT_NE(nullptr, program);
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(0u, program->GetGLProgram(0));
        EXPECT_FALSE(output.parameters);
        EXPECT_TRUE(HasLoggedError(log, "-------- GLSL error: "));
        // Only a compile failure logs the shader's name on a line of its own; the warning checked
        // below names it in either case.
        EXPECT_EQ(c.compiling != nullptr, HasLoggedError(log, "-------- FailingShader\n"));
        if (c.compiling != nullptr)
            EXPECT_TRUE(HasLoggedError(log, c.compiling));
        EXPECT_TRUE(LogHas(log, "Warning: Creation of shader 'FailingShader' failed."));
        // Fog variants of a failed program are the plain (absent) program.
        Params params;
        ChannelAssigns channels;
        EXPECT_EQ(0, program->GetFogProgram(kFogLinear, params, channels));
        // No values are passed, as there is no GL program that could take them; the result is the
        // plain variant, 0.
        EXPECT_EQ(0, program->ApplyGpuProgram(params, nullptr, Device().DrawState()));
    }
}

// Capability limits a program exceeds: unsupported, with its message.
TEST_F(GlslPrograms, ProgramsBeyondTheDeviceLimitsAreUnsupported)
{
    struct Case
    {
        const char* name;
        // A pointer to a member of the capabilities, so that one loop can lower a different limit
        // in each case.
        int GraphicsCaps::*limit;
        const char* vertexComment;
        const char* fragment;
        bool linked; // the program was built all the same
        const char* message;
        const char* firstMessage; // logged before message, or null
    };
    // In the first case the word tex2D in a comment is enough: no texture is declared, and the
    // program is turned down without being built. In the second case the samplers are counted
    // after linking, so the GL program exists although it is marked unsupported.
    const Case cases[] = {
        {"vertex textures without vertex units", &GraphicsCaps::maxVertexTextureUnits, "// reads tex2D\n",
         "void main() { gl_FragColor = vec4(1.0); }\n", false, "GLES20: vprog textures are used, but not supported.\n",
         "GLES20: TestShader:\n"},
        {"more samplers than units", &GraphicsCaps::maxTexUnits, "",
         "uniform sampler2D _TexA;\nuniform sampler2D _TexB;\n"
         "void main() { gl_FragColor = texture2D(_TexA, vec2(0.5)) + texture2D(_TexB, vec2(0.5)); }\n",
         true, "Warning: Shader 'TestShader' exceeds the number of texture image units, marking as unsupported.",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Just below what each case needs: no vertex unit where the text names a vertex texture,
        // one unit where two samplers are read.
        ScopedValue<int> limit(gGraphicsCaps.*c.limit, c.limit == &GraphicsCaps::maxTexUnits ? 1 : 0);
        LogCapture log;
        CreateGpuProgramOutput output;
        auto program = MakeProgram(
            ProgramText(std::string("attribute vec4 _glesVertex;\n") + c.vertexComment +
                            "void main() { gl_Position = _glesVertex; }\n",
                        c.fragment),
            output);
        ASSERT_NE(nullptr, program);
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(c.linked, program->GetGLProgram(0) != 0);
        EXPECT_TRUE(LogHas(log, c.message));
        if (c.firstMessage != nullptr)
            EXPECT_TRUE(HasLoggedError(log, c.firstMessage));
        if (!c.linked)
            continue;
        ASSERT_TRUE(output.parameters);
        // Both samplers stay in the parameters, even though there is a unit for only one of them.
        EXPECT_EQ(2u, output.parameters->GetTextureParams().size());
    }
}

TEST_F(GlslPrograms, ArraysAbove99ElementsAreCut)
{
    LogCapture log;
    CreateGpuProgramOutput output;
    // The index comes from an attribute, so the linker cannot cut the array down to the elements
    // in use.
    auto program = MakeProgram(
        ProgramText("attribute vec4 _glesVertex;\nuniform vec4 _Big[120];\n"
                    "void main() { gl_Position = _Big[int(_glesVertex.x)]; }\n",
                    "void main() { gl_FragColor = vec4(1.0); }\n"),
        output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    EXPECT_TRUE(HasLoggedError(log, "GLSL: array sizes larger than 99 not supported"));
    Params& params = *output.parameters;
    params.Build();
    // Elements 0 to 98 are kept, which makes 99. The fragment text has no uniform, so these are
    // all the values there are.
    EXPECT_EQ(99u, params.GetValueParams().size());
    ASSERT_NE(nullptr, params.FindParam(NameIndex("_Big98")));
    EXPECT_EQ(gGL.GetUniformLocation(program->GetGLProgram(0), "_Big[98]"), params.FindParam(NameIndex("_Big98"))->location);
    EXPECT_EQ(nullptr, params.FindParam(NameIndex("_Big99")));
}

// With the fragment text below, the smallest program that takes fog code: it writes gl_Position.
// The fog tests and the draw tests share it.
const char kFogVertex[] = "attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n";
// _Color is the only uniform, so it is also the only vector that the plain program uploads.
const char kFogFragment[] = "uniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n";

GLint CurrentProgram()
{
    GLint program = 0;
    gGL.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

TEST_F(GlslPrograms, FogVariantsBuiltOnDemandAndChosenByTheDeviceFogMode)
{
    CreateGpuProgramOutput output;
    auto program = MakeProgram(ProgramText(kFogVertex, kFogFragment), output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    // Indexed by fog mode; slot 0 only serves the calls that are expected to build nothing.
    Params fogParams[4];
    ChannelAssigns channels[4];
    // 0 stands for the plain program, and -1 and 4 lie outside the variants. All are answered with
    // 0, and no GL program is made for them.
    for (int mode : {0, -1, 4})
        EXPECT_EQ(0, program->GetFogProgram(mode, fogParams[0], channels[0])) << mode;
    EXPECT_EQ(0u, program->GetGLProgram(1));

    // Linear only: exponential is asked of the device below but never built.
    ASSERT_EQ(kFogLinear, program->GetFogProgram(kFogLinear, fogParams[1], channels[1]));
    const GLuint linear = program->GetGLProgram(kFogLinear);
    EXPECT_NE(0u, linear);
    EXPECT_NE(program->GetGLProgram(0), linear);
    // Asking again gives the program that is already there; the equal GL name below shows that no
    // second one was linked.
    EXPECT_EQ(kFogLinear, program->GetFogProgram(kFogLinear, fogParams[1], channels[1]));
    EXPECT_EQ(linear, program->GetGLProgram(kFogLinear));
    EXPECT_EQ(GLint(fogParams[1].GetState()), GLint(Params::kStateBuilt));
    EXPECT_NE(nullptr, fogParams[1].FindParam(NameIndex("_Color")));
    // The fog uniforms are kept out of the parameters. The program holds their locations itself,
    // because ApplyGpuProgram fills them from the device's fog and not from the value buffer.
    EXPECT_EQ(nullptr, fogParams[1].FindParam(NameIndex("_velmo_FogParams")));
    EXPECT_EQ(*output.channels, channels[1]);
    ASSERT_GE(program->GetFogParamsLocation(kFogLinear), 0);
    ASSERT_GE(program->GetFogColorLocation(kFogLinear), 0);

    Params& plain = *output.parameters;
    // The plain program and the fog variant each have their own parameters, so each gets a buffer
    // of its own size.
    std::vector<UInt8> buffer(size_t(plain.GetValuesSize()), 0);
    ShaderKit::PropertySheet sheet;
    plain.PrepareValues(&sheet, buffer.data(), buffer.data(), nullptr, nullptr);
    std::vector<UInt8> linearBuffer(size_t(fogParams[1].GetValuesSize()), 0);
    fogParams[1].PrepareValues(&sheet, linearBuffer.data(), linearBuffer.data(), nullptr, nullptr);

    struct Case
    {
        int deviceMode;
        float start, end;
        int variant;
        float z, w;
    };
    // The last two numbers are -1 / (end - start) and end / (end - start): for 10 to 20 that is -1
    // / 10 = -0.1 and 20 / 10 = 2. With start equal to end the divisor would be 0, and both are
    // expected to be 0 instead. A device mode without a built variant draws with the plain
    // program.
    const Case cases[] = {
        {kFogUnknown, 0, 0, 0, 0, 0}, // after a state reset: mode -1
        {kFogExp, 0, 0, 0, 0, 0},     // no exponential variant built
        {kFogDisabled, 0, 0, 0, 0, 0},
        {kFogLinear, 10, 20, kFogLinear, -0.1f, 2.0f},
        {kFogLinear, 5, 5, kFogLinear, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deviceMode);
        GfxFogParams fog;
        fog.mode = c.deviceMode;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = 0.5f;
        fog.color[0] = 0.25f;
        Device().EnableFog(fog);
        // Parameters and buffer have to belong together and to the variant that will be applied,
        // since the buffer is read by the layout of the parameters.
        const Params& params = c.variant == 0 ? plain : fogParams[1];
        const UInt8* values = c.variant == 0 ? buffer.data() : linearBuffer.data();
        EXPECT_EQ(c.variant, program->ApplyGpuProgram(params, values, Device().DrawState()));
        EXPECT_EQ(GLint(program->GetGLProgram(c.variant)), CurrentProgram());
        if (c.variant == 0)
            continue;
        float uploaded[4] = {};
        gGL.GetUniformfv(linear, program->GetFogParamsLocation(kFogLinear), uploaded);
        // The two density terms are uploaded for linear fog too. For a density of 0.5 they are
        // about 0.6006 and 0.7213, whatever start and end are.
        EXPECT_FLOAT_EQ(0.5f * 1.2011224f, uploaded[0]);
        EXPECT_FLOAT_EQ(0.5f * 1.442695f, uploaded[1]);
        EXPECT_NEAR(c.z, uploaded[2], 1e-6f);
        EXPECT_NEAR(c.w, uploaded[3], 1e-6f);
        gGL.GetUniformfv(linear, program->GetFogColorLocation(kFogLinear), uploaded);
        EXPECT_FLOAT_EQ(0.25f, uploaded[0]);
    }
    Device().DisableFog();
}

TEST_F(GlslPrograms, UnpatchableFogFailsOnceAndDrawsPlain)
{
    CreateGpuProgramOutput output;
    // The empty main is the only difference from kFogVertex: without a write to gl_Position the
    // fog code cannot be put in, while the plain program still links.
    auto program = MakeProgram(ProgramText("attribute vec4 _glesVertex;\nvoid main() { }\n", kFogFragment), output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    Params params;
    ChannelAssigns channels;
    LogCapture log;
    EXPECT_EQ(0, program->GetFogProgram(kFogExp2, params, channels));
    EXPECT_TRUE(HasLoggedError(log, "failed to patch fog code into shader"));
    EXPECT_TRUE(program->HasFogVariantFailed(kFogExp2));
    log.Clear();
    // The failure is remembered, so the second request tries nothing and logs nothing. Otherwise
    // the error would come again with every request.
    EXPECT_EQ(0, program->GetFogProgram(kFogExp2, params, channels));
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ(0u, program->GetGLProgram(kFogExp2));
}

// Uniform cache: only changed vectors reach GL; matrices always do.
TEST_F(GlslPrograms, UnchangedVectorsAreNotSentAgain)
{
    CreateGpuProgramOutput output;
    auto program = MakeProgram(
        ProgramText("attribute vec4 _glesVertex;\nuniform mat4 _M;\nvoid main() { gl_Position = _M * _glesVertex; }\n",
                    kFogFragment),
        output);
    ASSERT_NE(nullptr, program);
    Params& params = *output.parameters;
    ShaderKit::PropertySheet sheet;
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    sheet.SetVector(NameIndex("_Color"), color);
    std::vector<UInt8> buffer(size_t(params.GetValuesSize()), 0);
    params.PrepareValues(&sheet, buffer.data(), buffer.data(), nullptr, nullptr);
    // With fog off the plain program is applied, and _Color is its only vector.
    Device().DisableFog();
    // Starts after the program was made, so only the two applications are counted.
    GLCallCounter counter;
    GLFunctionsWrapper wrapper(&counter);
    for (int pass = 1; pass <= 2; ++pass)
    {
        program->ApplyGpuProgram(params, buffer.data(), Device().DrawState());
        // Counts add up over both passes. The vector stays at 1 because its value is the same the
        // second time, while the matrix count follows the pass number.
        EXPECT_EQ(1u, counter.Count("glUniform4fv"));
        EXPECT_EQ(uint64_t(pass), counter.Count("glUniformMatrix4fv"));
    }
    // The device's ProgramBindingCache knows that the program is already bound and leaves out the
    // second call.
    EXPECT_EQ(1u, counter.Count("glUseProgram"));
}

// Covers the whole display with the program that is current, so ApplyGpuProgram has to come first.
void DrawQuad()
{
    HeadlessDisplay* display = GetGfxTestDisplay();
    display->MakeCurrent();
    // The corners of clip space in strip order: two triangles that share the middle two points.
    const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0;
    gGL.GenBuffers(1, &buffer);
    gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gGL.BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    gGL.EnableVertexAttribArray(0);
    // Attribute 0 is where _glesVertex is bound. Only x and y are given, and GL adds z = 0 and w =
    // 1, so the quad lies at depth 0, on which the fog test relies. With a buffer bound the null
    // pointer means offset 0.
    gGL.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gGL.Viewport(0, 0, display->GetWidth(), display->GetHeight());
    gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The attribute and the binding are reset so that later tests do not meet a deleted buffer.
    gGL.DisableVertexAttribArray(0);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.DeleteBuffers(1, &buffer);
}

void ExpectCentrePixel(const UInt8 (&expected)[4])
{
    HeadlessDisplay* display = GetGfxTestDisplay();
    display->Resolve(); // a multisample display
    const std::vector<UInt8> pixels = display->ReadPixels();
    // Four bytes a pixel, row after row: on a display of 64 by 64 this is (32 * 64 + 32) * 4 =
    // 8320. The centre is well inside the quad, away from its outer edges.
    const size_t at = (size_t(display->GetHeight() / 2) * display->GetWidth() + display->GetWidth() / 2) * 4;
    // A difference of 1 is allowed, since drivers may round a colour to eight bits differently.
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(int(expected[channel]), int(pixels[at + channel]), 1) << "channel " << channel;
}

// One value from the pass's sheet, one from the global sheet, one built-in
// from the device (sources 0-2); on level 3 a uniform-block member too, which
// reaches GL through the shadow copy of its uniform buffer.
TEST_F(GlslPrograms, DrawReadsSheetGlobalAndBuiltinValues)
{
    const bool blocks = GetGfxTestLevel() == 3;
    // Each channel of the output comes from a different source, so a value that gets lost shows in
    // its own channel.
    const std::string fragment =
        std::string("uniform lowp vec4 _SheetColor;\nuniform lowp vec4 _GlobalColor;\nuniform highp vec4 _Time;\n") +
        (blocks ? "uniform DrawBlock { lowp vec4 _BlockColor; };\n" : "") +
        "void main() { gl_FragColor = vec4(_SheetColor.r, _GlobalColor.g, _Time.b, " +
        (blocks ? "_BlockColor.a" : "1.0") + "); }\n";
    CreateGpuProgramOutput output;
    auto program = MakeProgram(ProgramText(kFogVertex, fragment), output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    Params& params = *output.parameters;
    if (blocks)
    {
        ASSERT_EQ(1u, params.GetConstantBuffers().size());
        EXPECT_EQ(NameIndex("DrawBlock"), params.GetConstantBuffers()[0].name);
        // The fixture's device is the current one, so the block registered while the program was
        // made ends up in its uniformBuffers.
        ASSERT_EQ(1, Device().uniformBuffers.GetCount()); // registered with the device
    }

    // The global sheet may exist already. It is made here only when it is missing, and then also
    // destroyed at the end.
    const bool ownGlobals = ShaderKit::g_GlobalProperties == nullptr;
    if (ownGlobals)
        ShaderKit::CreateGlobalProperties();
    ShaderKit::PropertySheet sheet;
    const float sheetColor[4] = {0.2f, 0, 0, 0};
    const float globalColor[4] = {0, 0.4f, 0, 0};
    const float blockColor[4] = {0, 0, 0, 0.8f};
    sheet.SetVector(NameIndex("_SheetColor"), sheetColor);
    sheet.SetVector(NameIndex("_BlockColor"), blockColor);
    ShaderKit::g_GlobalProperties->SetVector(NameIndex("_GlobalColor"), globalColor);
    GetBuiltinShaderParamValues().SetVectorParam(kShaderVecTime, Vector4f(0, 0, 0.6f, 0));

    std::vector<UInt8> buffer(size_t(params.GetValuesSize()), 0);
    Params::UsedValues usage(kMemTempAlloc);
    params.PrepareValues(&sheet, buffer.data(), buffer.data(), &usage, nullptr);
    // Neither name is in the pass's sheet, so a value pointer for each shows that it was found in
    // the global sheet or the device's built-ins.
    int fromGlobalOrDevice = 0;
    for (const Params::UsedValue& used : usage)
        if ((used.name == NameIndex("_GlobalColor") || used.name == NameIndex("_Time")) && used.value != nullptr)
            ++fromGlobalOrDevice;
    EXPECT_EQ(2, fromGlobalOrDevice);

    Device().DisableFog();
    {
        GLCallCounter counter;
        GLFunctionsWrapper wrapper(&counter);
        EXPECT_EQ(0, program->ApplyGpuProgram(params, buffer.data(), Device().DrawState()));
        // One call each for _SheetColor, _GlobalColor and _Time.
        EXPECT_EQ(3u, counter.Count("glUniform4fv")); // never for the block member
    }
    if (blocks)
    {
        const int entry = Device().uniformBuffers.Find(NameIndex("DrawBlock"), -1, params.GetConstantBuffers()[0].size);
        // Find gives a negative number when there is no such buffer, which must not be used as an
        // index below.
        ASSERT_GE(entry, 0);
        EXPECT_EQ(0, Device().uniformBuffers.GetBindingPoint(entry));
        EXPECT_EQ(0, memcmp(Device().uniformBuffers.GetShadow(entry), blockColor, 16));
        // Has to come before the draw: so far the value is only in the shadow copy, and this sends
        // it to GL.
        Device().uniformBuffers.Update();
    }
    DrawQuad();
    // The inputs times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives 204. Without
    // blocks the alpha is the constant 1.0, thus 255.
    const UInt8 expected[4] = {51, 102, 153, UInt8(blocks ? 204 : 255)};
    ExpectCentrePixel(expected);

    if (ownGlobals)
        ShaderKit::DestroyGlobalProperties();
}

// A linear fog variant drawn: the colour blended halfway to the fog colour.
TEST_F(GlslPrograms, DrawWithLinearFog)
{
    CreateGpuProgramOutput output;
    auto program = MakeProgram(ProgramText(kFogVertex, kFogFragment), output);
    ASSERT_NE(nullptr, program);
    Params params;
    ChannelAssigns channels;
    // Builds the variant before it is applied. A mode without a built variant would draw with the
    // plain program, and these parameters would not fit it.
    ASSERT_EQ(kFogLinear, program->GetFogProgram(kFogLinear, params, channels));
    ShaderKit::PropertySheet sheet;
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    sheet.SetVector(NameIndex("_Color"), color);
    std::vector<UInt8> buffer(size_t(params.GetValuesSize()), 0);
    params.PrepareValues(&sheet, buffer.data(), buffer.data(), nullptr, nullptr);
    GfxFogParams fog;
    fog.mode = kFogLinear;
    // With end - start = 4 the terms are -1 / 4 = -0.25 and 2 / 4 = 0.5, so at depth 0 the fog
    // factor is 0 * -0.25 + 0.5 = 0.5.
    fog.start = -2; // the quad's depth 0 is halfway
    fog.end = 2;
    fog.color[0] = fog.color[3] = 1.0f;
    Device().EnableFog(fog);
    EXPECT_EQ(kFogLinear, program->ApplyGpuProgram(params, buffer.data(), Device().DrawState()));
    DrawQuad();
    // Half the colour plus half the red fog: red 0.1 + 0.5 = 0.6 gives 153, green 0.2 gives 51,
    // and blue 0.3 gives 76.5, which the tolerance covers either way. Alpha is 1 in both and stays
    // 255.
    const UInt8 expected[4] = {153, 51, 77, 255};
    ExpectCentrePixel(expected);
    Device().DisableFog();
}

// Texture records of the buffer reach the device's texture operations.
TEST_F(GlslPrograms, TextureRecordsBindThroughTheDevice)
{
    CreateGpuProgramOutput output;
    auto program = MakeProgram(
        ProgramText(kFogVertex, "uniform sampler2D _MainTex;\nvoid main() { gl_FragColor = texture2D(_MainTex, vec2(0.5)); }\n"),
        output);
    ASSERT_NE(nullptr, program);
    Params& params = *output.parameters;
    ASSERT_EQ(1u, params.GetTextureParams().size());
    std::vector<UInt8> buffer(size_t(params.GetValuesSize()), 0);
    ShaderKit::TexEnvData record = {};
    record.textureID = 42;
    record.mipBias = 0.5f;
    // The dimension is in the low bits, the 3 is shifted up by four, and 0x100 is a flag. They
    // come back as 2, 3 and true in SetTextureTransform.
    record.flags = kTexDim2D | (3 << 4) | 0x100;
    // The record is written by hand in place of PrepareValues. The texture is the only parameter,
    // so its record starts at offset 0.
    memcpy(buffer.data(), &record, sizeof(record));
    Device().DisableFog();
    // Drops what was recorded up to here, so the counts below are those of this one application.
    Device().ClearCalls();
    program->ApplyGpuProgram(params, buffer.data(), Device().DrawState());
    ASSERT_EQ(1u, Device().CountCalls("SetTexture"));
    ASSERT_EQ(1u, Device().CountCalls("SetTextureTransform"));
    for (const RecordedCall& call : Device().GetCalls())
    {
        // The texture's 42 and the bias 0.5 arrive just as the record holds them.
        if (call.name == "SetTexture")
            EXPECT_EQ("2, 0, 0, 42, 2, 0.5", call.arguments);
        // Only the leading arguments are compared, those that come from the unit and the flags;
        // what follows them is left open.
        if (call.name == "SetTextureTransform")
            EXPECT_EQ(0u, call.arguments.find("0, 2, 3, true, ")) << call.arguments;
    }
}
} // namespace
} // namespace gpu_program_tests
