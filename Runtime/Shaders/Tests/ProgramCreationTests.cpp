/*
 * Checks how parsed shader programs become device programs: which texts a renderer keeps, which
 * builds survive for each keyword mask, and how channels, parameters and constant buffers are
 * carried over. Most of the work runs on a recording device, where markers in the text such as
 * #fail, #error, #textures and #nochannels steer what a build reports. In the main fixture Add
 * fills a parsed program, Build creates the real one from it, and TearDown releases the results.
 * Tests of a single sub-program call CreateSubProgram instead and destroy what it returns through
 * the device. The last fixture compiles real GLSL.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ProgramCreation.h"
#include "Runtime/Shaders/Tests/ProgramTestSupport.h"

using namespace programtest;
using ShaderKit::ParserProgram;
using ShaderKit::ParserSubProgram;
using ShaderKit::Program;
using ShaderKit::SubProgram;

namespace
{
// Parameters and pass names are stored by index, not by text, so the checks need the index of a
// name.
int ProgramNameIndex(const char* name)
{
    return FastPropertyName(name).index;
}

// Looks for the text anywhere in a message, but only among errors; a warning with the same words
// does not count.
bool ProgramLogHas(LogCapture& log, const std::string& text)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError && entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// Names in a label count only with their closing space: renderer 8 accepts "gles " but skips
// "gles" and "gles3 ". Having no label at all is different from an empty one, which is skipped.
// Renderers 4, 5, 7, 11, 15 and -1 skip none of the labels tried on them.
TEST(ShouldSkipSubProgram, LabelsNameTheGraphicsInterface)
{
    struct Case
    {
        int renderer;
        const char* label;
        bool skipped;
    };
    const Case cases[] = {
        {8, nullptr, false},          {8, "gles ", false},           {8, "d3d9 gles opengl ", false},
        {8, "gles3 ", true},          {8, "gles", true},             {8, "", true},
        {10, "glesdesktop ", false},  {10, "gles ", true},           {11, "d3d9 ", false},
        {11, "gles3 ", false},        {4, "d3d9 ", false},           {5, "x", false},
        {7, "x", false},              {15, "x", false},              {-1, "x", false},
        {0, "opengl ", false},        {0, "d3d9 ", true},            {1, "d3d11 ", true},
        {1, "d3d9 ", false},          {2, "d3d11 ", false},          {3, "ps3 ", false},
        {6, "xbox360 ", false},       {9, "flash ", false},          {12, "psp2 ", false},
        {13, "ps4 ", false},          {14, "xboxone ", false},       {13, "xboxone ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.skipped, ShouldSkipSubProgram(c.renderer, c.label))
            << "renderer " << c.renderer << ", label '" << (c.label != nullptr ? c.label : "(none)") << "'";
}

// Holds the input and the output of creation for one test. The parsed program, the errors and the
// names carry over from one Build to the next, so tests that loop over cases clear the parsed
// sub-programs themselves.
class ProgramCreationTest : public ProgramTest
{
protected:
    // Creation hands the caller one reference to each program. They are released before the base
    // fixture is torn down.
    void TearDown() override
    {
        for (Program* program : m_Programs)
            program->Release();
        ProgramTest::TearDown();
    }

    // Each parsed sub-program has its own allocation, so the returned reference stays good when
    // more are added. It ends when the list is cleared.
    ParserSubProgram& Add(const char* text, ShaderKeywordSet mask = ShaderKeywordSet())
    {
        m_Parsed.subPrograms.push_back(std::make_unique<ParserSubProgram>());
        ParserSubProgram& subProgram = *m_Parsed.subPrograms.back();
        subProgram.text = text;
        subProgram.keywordMask = mask;
        return subProgram;
    }
    // Creates a program of shader type 1 from what Add collected and keeps it for TearDown. An ID
    // of -1 means no GPU program ID was given.
    Program& Build(int gpuProgramID = -1)
    {
        Program* program = ShaderKit::CreateProgram(m_Parsed, 1, gpuProgramID, m_Errors, m_Names);
        m_Programs.push_back(program);
        return *program;
    }
    // The variants' program texts as creation saw them, "|"-joined.
    std::string CreatedTexts() const
    {
        std::string out;
        // Device() is not const, hence the cast; the calls are only read.
        for (const RecordedCall& call : const_cast<ProgramCreationTest*>(this)->Device().GetCalls())
            if (call.name == "CreateGpuProgram")
                out += (out.empty() ? "" : "|") + call.arguments;
        return out;
    }

    ParserProgram m_Parsed;
    ShaderErrors m_Errors;
    PassPropertyNames m_Names;
    // One entry for each Build, each holding the reference that TearDown gives back.
    std::vector<Program*> m_Programs;
};

// Which texts a renderer keeps: its own GLSL kind, every text on renderer 4.
TEST_F(ProgramCreationTest, TextKindsByRenderer)
{
    struct Case
    {
        int renderer;
        size_t variants;
        const char* created;
    };
    const Case cases[] = {
        {8, 1, "!!GLES two"},
        {11, 1, "!!GLES3 one"},
        {4, 3, "!!GLES3 one|!!GLES two|!!ARBvp1.0 three"}, // none makes a program; all kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer);
        UseRenderer(c.renderer);
        // CreatedTexts reads the calls recorded so far, so those of the previous case must go.
        Device().ClearCalls();
        m_Parsed.subPrograms.clear();
        // The three texts have different masks, so they never compete with each other and only the
        // renderer decides which remain.
        Add("!!GLES3 one", Keywords({kKeywordA}));
        Add("!!GLES two", Keywords({kKeywordB}));
        Add("!!ARBvp1.0 three", Keywords({kKeywordC}));
        Program& program = Build();
        EXPECT_EQ(c.variants, program.GetVariantCount());
        EXPECT_EQ(c.created, CreatedTexts());
        EXPECT_TRUE(program.IsSupported());
        EXPECT_EQ(1, program.GetShaderType());
    }
}

// On renderer 8 the SHADOWS_NATIVE variant is dropped when the capability is missing, leaving 1 of
// 2. Renderer 4 keeps both without it, as it keeps all texts. The program stays supported in each
// case because the plain variant has a mask of its own.
TEST_F(ProgramCreationTest, NativeShadowVariantsNeedTheCapability)
{
    struct Case
    {
        int renderer;
        bool nativeShadows;
        size_t variants;
    };
    for (const Case& c : {Case{8, true, 2}, Case{8, false, 1}, Case{4, false, 2}})
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << ", native shadows " << c.nativeShadows);
        UseRenderer(c.renderer);
        // The capabilities are global, so each case sets its own value before building.
        gGraphicsCaps.hasNativeShadowMaps = c.nativeShadows;
        m_Parsed.subPrograms.clear();
        Add("!!GLES plain", Keywords({"SHADOWS_DEPTH"}));
        Add("!!GLES native", Keywords({"SHADOWS_DEPTH", "SHADOWS_NATIVE"}));
        Program& program = Build();
        EXPECT_EQ(c.variants, program.GetVariantCount());
        EXPECT_TRUE(program.IsSupported());
    }
}

// Per keyword mask the usable builds win; a mask without one keeps its
// unusable builds, which the program rejects.
TEST_F(ProgramCreationTest, VariantGroupsByKeywordMask)
{
    const ShaderKeywordSet a = Keywords({kKeywordA}), b = Keywords({kKeywordB});
    // The texts of mask a are split by one without keywords, which shows that grouping goes by
    // mask and not by neighbouring position.
    Add("!!GLES a1 #fail", a);
    Add("!!GLES none");
    Add("!!GLES a2", a);
    Add("!!GLES a3", a);
    Add("!!GLES b1", b);
    Program& program = Build();
    // Five texts give four variants. Groups come in the order their masks first appear and keep
    // the text order inside: a2, a3, the one without keywords, b1.
    ASSERT_EQ(4u, program.GetVariantCount());
    EXPECT_EQ(a, program.GetVariantKeywords(0));
    EXPECT_EQ(a, program.GetVariantKeywords(1));
    EXPECT_EQ(ShaderKeywordSet(), program.GetVariantKeywords(2));
    EXPECT_EQ(b, program.GetVariantKeywords(3));
    EXPECT_EQ(1u, Device().CountCalls("DestroySubProgram")) << "the failed build of a";
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(program.GetVariant(0), program.GetMatchingSubProgram(a)) << "the first usable one";
}

TEST_F(ProgramCreationTest, FailedFirstValidSecondOfOneMask)
{
    Add("!!GLES first #fail");
    Add("!!GLES second");
    Program& program = Build();
    // The failed build comes first in the text but must not take the place of the usable one
    // behind it.
    ASSERT_EQ(1u, program.GetVariantCount());
    EXPECT_TRUE(program.GetVariant(0)->GetGpuProgram()->IsSupported());
    EXPECT_EQ(1u, Device().CountCalls("DestroySubProgram"));
    EXPECT_TRUE(program.IsSupported());
}

TEST_F(ProgramCreationTest, MaskWithoutUsableBuildRejectsTheProgram)
{
    // Set low so that the last variant below fails by its texture count rather than by its build.
    gGraphicsCaps.maxTexUnits = 2;
    Add("!!GLES good");
    Add("!!GLES bad #fail", Keywords({kKeywordA}));
    // One texture from creation and two parsed ones make 3, above the limit of 2. With the failed
    // build before it, mask A has no usable build left.
    ParserSubProgram& tooMany = Add("!!GLES #textures=1", Keywords({kKeywordA}));
    for (const char* name : {"_ProgTestT0", "_ProgTestT1"})
        tooMany.textureParameters.push_back({name, 0, 0, 2});
    Program& program = Build();
    EXPECT_FALSE(program.IsSupported());
    EXPECT_TRUE(program.HasRejectedVariants());
    // The good variant stays in the program although the program as a whole is not supported.
    ASSERT_EQ(1u, program.GetVariantCount());
    EXPECT_EQ(ShaderKeywordSet(), program.GetVariantKeywords(0));
    EXPECT_EQ(2u, Device().CountCalls("DestroySubProgram")) << "both builds of A, rejected";
}

// Textures found at creation and those in the parsed text are added up and compared with the
// smaller of the device's units and 16. So 2 + 1 = 3 fails on 2 units, 16 + 1 = 17 fails even on
// 40, and 15 + 1 = 16 just fits.
TEST_F(ProgramCreationTest, TooManyTexturesFailTheProgram)
{
    struct Case
    {
        int units;
        const char* text;
        int parsedTextures;
        bool usable;
    };
    const Case cases[] = {
        {2, "!!GLES", 2, true},
        {2, "!!GLES", 3, false},
        {2, "!!GLES #textures=2", 1, false}, // creation's own textures count too
        {40, "!!GLES #textures=16", 1, false}, // at most 16 units whatever the caps say
        {40, "!!GLES #textures=15", 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " + " << c.parsedTextures << " on " << c.units << " units");
        gGraphicsCaps.maxTexUnits = c.units;
        Device().ClearCalls();
        m_Parsed.subPrograms.clear();
        ParserSubProgram& parsed = Add(c.text);
        // Each parsed texture gets its own name and number, so none can be taken for a repeat of
        // another.
        for (int i = 0; i < c.parsedTextures; ++i)
            parsed.textureParameters.push_back({"_ProgTestTex" + std::to_string(i), i, i, 2});
        Program& program = Build();
        EXPECT_EQ(c.usable, program.IsSupported());
        // A usable build is kept as a variant and a refused one is destroyed, so exactly one of
        // the two counts is 1.
        EXPECT_EQ(c.usable ? 1u : 0u, program.GetVariantCount());
        EXPECT_EQ(c.usable ? 0u : 1u, Device().CountCalls("DestroySubProgram"));
    }
}

// An ID is enough for a supported program without any text; there is then no variant to match, so
// the lookup gives null. With neither an ID nor a text the program is not supported.
TEST_F(ProgramCreationTest, GpuProgramIdAlone)
{
    Program& program = Build(12);
    EXPECT_EQ(12, program.GetGpuProgramID());
    EXPECT_EQ(0u, program.GetVariantCount());
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(nullptr, program.GetMatchingSubProgram(ShaderKeywordSet()));
    EXPECT_EQ(1, program.GetRefCount()) << "the caller's reference";

    Program& none = Build();
    EXPECT_EQ(-1, none.GetGpuProgramID());
    EXPECT_FALSE(none.IsSupported());
}

TEST_F(ProgramCreationTest, CreationMessagesReplaceTheShadersErrors)
{
    // Put in beforehand to show that creation clears what parsing left and does not add to it.
    m_Errors.AddError("parser warning", 2, true, false);
    Add("!!GLES #error");
    Add("!!GLES fine", Keywords({kKeywordA}));
    Build();
    // The one entry is that of the #error text: the earlier warning is gone and the second variant
    // reported nothing.
    ASSERT_EQ(1u, m_Errors.GetErrors().size());
    EXPECT_EQ("stand-in error", m_Errors.GetErrors().begin()->message);
    EXPECT_EQ(3, m_Errors.GetErrors().begin()->line);
}

TEST_F(ProgramCreationTest, UnrecognisedTextFailsAtCreation)
{
    // The text has no kind marker at its start, yet it is not dropped beforehand; it reaches
    // creation and fails there with a message.
    UseRenderer(11);
    Add("vertex shader text");
    Program& program = Build();
    EXPECT_FALSE(program.IsSupported());
    ASSERT_EQ(1u, m_Errors.GetErrors().size());
    // The message quotes the first ten characters of the text, "vertex sha", and then the dots.
    EXPECT_EQ("Unrecognized program string: vertex sha ...", m_Errors.GetErrors().begin()->message);
}

// ---- one sub-program

TEST_F(ProgramCreationTest, ChannelsFromTheDeviceTheTextOrTheDefault)
{
    // One row of the channel test, with bindings written as target first and source second.
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<std::pair<int, int>> parsed; // target, source
        std::vector<std::pair<int, int>> expected;
        bool directlyWired;
    };
    // Rows in order of precedence. What the device reports wins, and the parsed pair 5 from 3 is
    // ignored. With #nochannels the text's bindings are used, and if there are none, target 1
    // takes source 0. Without a program on renderer 4 the text's bindings apply as well. Feeding
    // target 6 from source 3 is what makes the crossed row not directly wired.
    const Case cases[] = {
        {"the device's", "!!GLES", {{5, 3}}, {{1, 0}, {3, 1}}, true},
        {"the text's", "!!GLES #nochannels", {{1, 0}, {5, 3}, {2, 2}}, {{1, 0}, {5, 3}, {2, 2}}, true},
        {"the text's, crossed", "!!GLES #nochannels", {{1, 0}, {6, 3}}, {{1, 0}, {6, 3}}, false},
        {"none: the position", "!!GLES #nochannels", {}, {{1, 0}}, true},
        {"no program (renderer 4)", "!!GLES3", {{3, 1}}, {{3, 1}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The row's name also picks the renderer, so the words "renderer 4" in it are part of the
        // test and must survive a rewording.
        UseRenderer(std::string(c.what).find("renderer 4") != std::string::npos ? 4 : 8);
        ParserSubProgram parsed;
        parsed.text = c.text;
        for (auto [target, source] : c.parsed)
        {
            // The source table and both masks have to agree, as they do in parsed bindings.
            parsed.channels.source[target] = source;
            parsed.channels.targetMask |= 1u << target;
            parsed.channels.sourceMask |= 1u << source;
        }
        SubProgram* subProgram = ShaderKit::CreateSubProgram(parsed, m_Errors, m_Names);
        const ChannelAssigns& channels = subProgram->GetChannels();
        UInt32 targets = 0;
        for (auto [target, source] : c.expected)
        {
            EXPECT_EQ(source, channels.GetSourceForTarget(target)) << "target " << target;
            targets |= 1u << target;
        }
        // Comparing the whole map also catches a target that was bound but not expected.
        EXPECT_EQ(targets, channels.GetTargetMap());
        EXPECT_EQ(c.directlyWired, channels.IsDirectlyWired());
        // CreateSubProgram leaves the result to the caller, and no fixture list holds it, so it is
        // destroyed here.
        Device().DestroySubProgram(subProgram);
    }
}

TEST(CopyChannelBindings, SourcesTargetsAndMasks)
{
    ShaderKit::ParserChannelBindings parsed;
    parsed.source[1] = 0;
    parsed.source[3] = 1;
    parsed.source[5] = -1; // an unknown channel name: bound to nothing
    parsed.source[13] = 5;
    parsed.targetMask = (1u << 1) | (1u << 3) | (1u << 5) | (1u << 13);
    parsed.sourceMask = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 5); // 2: bound to component 0
    ChannelAssigns channels;
    // An earlier binding to target 6, which the parsed bindings lack; the copy must remove it
    // instead of merging.
    channels.Bind(kShaderChannelTexCoord1, 6); // replaced
    ShaderKit::CopyChannelBindings(parsed, channels);
    // Target 5 is in the parsed mask but has no source, so it is left out of the map.
    EXPECT_EQ((1u << 1) | (1u << 3) | (1u << 13), channels.GetTargetMap());
    // The source mask is taken over whole, including bit 2, which no target uses.
    EXPECT_EQ((1u << 0) | (1u << 1) | (1u << 2) | (1u << 5), channels.GetSourceMap());
    EXPECT_EQ(-1, channels.GetSourceForTarget(5));
    EXPECT_EQ(-1, channels.GetSourceForTarget(6));
    EXPECT_EQ(5, channels.GetSourceForTarget(13));
    EXPECT_FALSE(channels.IsDirectlyWired()) << "the tangent feeds an attribute";

    // The same source 5 now feeds target 7 instead of 13 and counts as directly wired. Using the
    // same object again shows that the flag is worked out anew by each copy.
    ShaderKit::ParserChannelBindings standard;
    standard.source[1] = 0;
    standard.source[7] = 5;
    standard.targetMask = (1u << 1) | (1u << 7);
    standard.sourceMask = 1u | (1u << 5);
    ShaderKit::CopyChannelBindings(standard, channels);
    EXPECT_TRUE(channels.IsDirectlyWired());
    EXPECT_EQ(standard.targetMask, channels.GetTargetMap());
}

// Parameters of the text go into fog mode 0's set; names that are not built
// in enter the pass's names with the space their values take.
TEST_F(ProgramCreationTest, ParametersAndPassPropertyNames)
{
    ParserSubProgram parsed;
    // With #nochannels the device reports no channels, so target 1 from source 0 is the default
    // here too.
    parsed.text = "!!GLES #nochannels";
    parsed.valueParameters.push_back({"_ProgTestColor", 0, 0, 4});
    parsed.valueParameters.push_back({"_ProgTestShift", 0, 1, 1});
    parsed.matrixParameters.push_back({"_ProgTestMatrix", 2, 4});
    parsed.matrixParameters.push_back({"glstate_matrix_mvp", 6, 4});
    parsed.textureParameters.push_back({"_ProgTestMain", 0, 0, 2});
    parsed.bufferParameters.push_back({"_ProgTestBuffer", 3});
    SubProgram* subProgram = ShaderKit::CreateSubProgram(parsed, m_Errors, m_Names);
    const GpuProgramParameters& params = *subProgram->GetParams(0);
    // Matrices are kept among the value parameters: two vectors and the one matrix that is not
    // built in.
    EXPECT_EQ(3u, params.GetValueParams().size()) << "the built-in matrix fills its record only";
    EXPECT_EQ(1u, params.GetTextureParams().size());
    EXPECT_EQ(1u, params.GetBufferParams().size());
    // 184 bytes in all, from the five parameters that are not built in; the built-in matrix adds
    // nothing.
    EXPECT_EQ(16 + 16 + 68 + 80 + 4, params.GetValuesSize());
    EXPECT_EQ(GpuProgramParameters::kStateBuilt, params.GetState()) << "finished";
    EXPECT_EQ(5u, m_Names.names.size());
    // The pass's names count the same 184 bytes as the parameter set, so the two sums must be kept
    // in step.
    EXPECT_EQ(16u + 16u + 68u + 80u + 4u, m_Names.valueBytes);
    EXPECT_FALSE(m_Names.Contains(ProgramNameIndex("glstate_matrix_mvp")));
    for (const char* name : {"_ProgTestColor", "_ProgTestShift", "_ProgTestMatrix", "_ProgTestMain", "_ProgTestBuffer"})
        EXPECT_TRUE(m_Names.Contains(ProgramNameIndex(name))) << name;
    Device().DestroySubProgram(subProgram);
}

// A constant buffer's size goes to the device rounded up to 16 bytes; its
// bind point is that of the last binding of its name.
TEST_F(ProgramCreationTest, ConstantBuffers)
{
    ParserSubProgram parsed;
    parsed.text = "!!GLES";
    // The sizes 20, 32 and 0 cover the rounding: 20 goes up to 32, 32 is already a multiple of 16,
    // and 0 stays 0.
    parsed.constantBuffers.push_back({"ProgTestGlobals", {{"_ProgTestM", 0, 4}}, {{"_ProgTestV", 0, 64, 4}}, 20});
    parsed.constantBuffers.push_back({"ProgTestLights", {}, {}, 32});
    parsed.constantBuffers.push_back({"ProgTestUnbound", {}, {}, 0});
    // Bindings are matched by name, not by position, and Lights appears twice, so its 5 replaces
    // the 1.
    parsed.constantBufferBindings.push_back({"ProgTestLights", 1});
    parsed.constantBufferBindings.push_back({"ProgTestGlobals", 2});
    parsed.constantBufferBindings.push_back({"ProgTestLights", 5});
    SubProgram* subProgram = ShaderKit::CreateSubProgram(parsed, m_Errors, m_Names);
    const dynamic_array<GpuProgramParameters::ConstantBuffer>& buffers = subProgram->GetParams(0)->GetConstantBuffers();
    ASSERT_EQ(3u, buffers.size());
    EXPECT_EQ(32, buffers[0].size);
    EXPECT_EQ(2, buffers[0].bindPoint);
    // The matrix and the vector of the buffer are held in one list.
    EXPECT_EQ(2u, buffers[0].values.size());
    EXPECT_EQ(32, buffers[1].size);
    EXPECT_EQ(5, buffers[1].bindPoint);
    EXPECT_EQ(0, buffers[2].size);
    // A buffer that no binding names keeps -1.
    EXPECT_EQ(-1, buffers[2].bindPoint);
    EXPECT_EQ(ProgramNameIndex("ProgTestGlobals"), buffers[0].name);
    // The sizes as the device received them, in the order of the text, already rounded.
    EXPECT_EQ("32|32|0", Device().registeredBuffers);
    Device().DestroySubProgram(subProgram);
}

// Numbers of the text that would overrun the parameter buffer are refused.
TEST_F(ProgramCreationTest, OutOfRangeParametersAreRefused)
{
    LogCapture log;
    ParserSubProgram parsed;
    parsed.text = "!!GLES";
    // Row counts of 16 and 0 are both refused, while the 4 rows two lines down are accepted. That
    // matrix is the only parameter here meant to survive.
    parsed.matrixParameters.push_back({"_ProgTestRows16", 0, 16});
    parsed.matrixParameters.push_back({"_ProgTestRows0", 1, 0});
    parsed.matrixParameters.push_back({"_ProgTestMatrixOk", 2, 4});
    // Each value breaks one limit: five components where four is the most, an index that is too
    // large, and a negative one.
    parsed.valueParameters.push_back({"_ProgTestWide", 0, 3, 5});
    parsed.valueParameters.push_back({"_ProgTestFar", 0, 65536, 4});
    parsed.valueParameters.push_back({"_ProgTestNegative", 0, -1, 4});
    // Units run from 0 to 15, so 16 is the first one refused.
    parsed.textureParameters.push_back({"_ProgTestUnit16", 16, 0, 2});
    parsed.bufferParameters.push_back({"_ProgTestBufferFar", 70000});
    // Rounding this size up to a multiple of 16 would overflow a signed 32-bit integer, so it has
    // to be refused before that.
    parsed.constantBuffers.push_back({"ProgTestHuge", {}, {}, 0x7FFFFFFF});
    SubProgram* subProgram = ShaderKit::CreateSubProgram(parsed, m_Errors, m_Names);
    GpuProgramParameters& params = *subProgram->GetParams(0);
    // Only _ProgTestMatrixOk is left, counted among the values.
    EXPECT_EQ(1u, params.GetValueParams().size());
    EXPECT_TRUE(params.GetTextureParams().empty());
    EXPECT_TRUE(params.GetBufferParams().empty());
    EXPECT_TRUE(params.GetConstantBuffers().empty());
    for (const char* name : {"_ProgTestRows16", "_ProgTestRows0", "_ProgTestWide", "_ProgTestFar", "_ProgTestNegative",
                             "_ProgTestUnit16", "_ProgTestBufferFar", "ProgTestHuge"})
        EXPECT_TRUE(ProgramLogHas(log, std::string("Program parameter '") + name + "' is out of range")) << name;
    // The matrix that stayed writes exactly the space it counted, whatever the sheet holds.
    ShaderKit::PropertySheet sheet;
    // Gives the sheet 64 floats for a matrix that needs 16, so a write that followed the sheet's
    // count would go too far.
    std::vector<float> many(64, 1.0f);
    sheet.SetArray(ProgramNameIndex("_ProgTestMatrixOk"), 64, many.data());
    // The spare 64 bytes give a slightly long write some room inside the vector; the end pointer
    // compared below is what reveals it.
    std::vector<UInt8> buffer(size_t(params.GetValuesSize()) + 64, 0xAB);
    UInt8* end = params.PrepareValues(&sheet, buffer.data(), buffer.data(), nullptr, nullptr);
    EXPECT_EQ(params.GetValuesSize(), end - buffer.data());
    Device().DestroySubProgram(subProgram);
}

// ---- on the process's real device: GLSL texts that compile or do not

class ProgramCreationGLTest : public GfxDeviceGLESTest
{
protected:
    // Wraps a fragment shader and a fixed vertex shader into one text, split by VERTEX and
    // FRAGMENT. The fragment must end with a newline, because #endif is put straight after it and
    // has to start its own line.
    static std::string Text(const char* fragment)
    {
        const std::string vertex = "attribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                                   "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
        // The #version line follows the marker without a line break, since GLSL ES 3.00 wants it
        // on the first line of the shader.
        if (GetGfxTestLevel() == 3)
            return std::string("!!GLES3#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform mat4 "
                               "glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                               "#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\n") +
                   fragment + "#endif\n";
        return "!!GLES#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n";
    }
    // GLSL ES 3.00 has no gl_FragColor, so at level 3 the shader writes to the output that Text
    // declares.
    static const char* ColorOutput() { return GetGfxTestLevel() == 3 ? "_glesFragColor" : "gl_FragColor"; }
};

TEST_F(ProgramCreationGLTest, CompiledVariantsAndABrokenOne)
{
    // The registry must exist before GetKeywordIndex is asked for a keyword below.
    ShaderKeywordRegistry::Create();
    LogCapture log;
    const std::string good = std::string("uniform lowp vec4 _ProgTestTint;\nvoid main() { ") + ColorOutput() +
                             " = _ProgTestTint; }\n";
    const std::string broken = "void main() { this is not GLSL }\n";
    ShaderKit::ParserProgram parsed;
    const ShaderKeywordSet a = [] {
        ShaderKeywordSet set;
        set.Enable(ShaderKeywordRegistry::GetKeywordIndex(kKeywordA));
        return set;
    }();
    // The broken text comes before the good one with the same mask, and a third has no keywords.
    // One failure therefore costs a build but no mask.
    for (auto [fragment, mask] : {std::pair{broken, a}, std::pair{good, a}, std::pair{good, ShaderKeywordSet()}})
    {
        parsed.subPrograms.push_back(std::make_unique<ParserSubProgram>());
        parsed.subPrograms.back()->text = Text(fragment.c_str());
        parsed.subPrograms.back()->keywordMask = mask;
    }
    ShaderErrors errors;
    PassPropertyNames names;
    Program* program = nullptr;
    {
        // The block limits the expected GL errors to creation, and the count is read before the
        // object goes.
        ExpectGLErrors compileErrors;
        program = ShaderKit::CreateProgram(parsed, 1, -1, errors, names);
        EXPECT_GT(compileErrors.Count(), 0);
    }
    EXPECT_TRUE(ProgramLogHas(log, "GLSL error")) << "the compile log";
    // Three texts went in. The good build of A stands in for the broken one, so the program
    // remains supported.
    ASSERT_EQ(2u, program->GetVariantCount()) << "the broken build of A is dropped";
    EXPECT_TRUE(program->IsSupported());
    for (size_t i = 0; i < program->GetVariantCount(); ++i)
    {
        const SubProgram& variant = *program->GetVariant(i);
        ASSERT_NE(nullptr, variant.GetGpuProgram());
        EXPECT_EQ(kGpuProgramGLSLES, variant.GetGpuProgram()->GetType());
        EXPECT_FALSE(variant.SharesParams()) << "GLSL keeps a set per fog mode";
        // Target 1 takes source 0 in both variants, so the vertex position reaches the shader's
        // attribute.
        EXPECT_EQ(0, variant.GetChannels().GetSourceForTarget(1)) << "the position attribute";
    }
    EXPECT_TRUE(names.Contains(ProgramNameIndex("_ProgTestTint"))) << "the device registers what GLSL reads";
    // This fixture keeps no list of programs, so the test gives back its reference itself.
    program->Release();
}
} // namespace
