// Building runtime shaders from shader texts: the parse entry, UsePass,
// Fallback and Dependency resolution, the default sheet, the state's
// property names, and the messages of each case.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using namespace ShaderKit;
using shadertest::SimpleShader;

namespace
{
// Runs a text through ParseShader and keeps everything it yields, so tests can look at the built
// shader, the parsed tree, the messages and the dependencies side by side.
class ShaderBuildTest : public shadertest::ShaderTest
{
protected:
    // The runtime shader of text for renderer 8, with its messages; parsed
    // receives the tree (deleted at the end of the test).
    ParsedShader* Build(const std::string& text, bool baked = false)
    {
        // Only the messages start afresh; the dependency list is passed on as it stands.
        m_Errors.Clear();
        // Starts as null, so a parse that hands out no tree leaves m_Parsed empty.
        ParserShader* parsed = nullptr;
        ParsedShader* result =
            ParseShader(text.data(), text.size(), m_Dependencies, baked, parsed, m_Errors, 8, nullptr);
        m_Parsed.reset(parsed);
        // Frees the result of the Build before. A pointer returned earlier in the same test is
        // dead from here on.
        m_Built.reset(result);
        return result;
    }
    bool HasMessage(const std::string& message, int line, bool warning) const
    {
        // All three values must match exactly, so a message with the right text but another line
        // or severity does not count.
        for (const ShaderError& error : m_Errors)
            if (error.message == message && error.line == line && error.warning == warning)
                return true;
        return false;
    }
    struct BuiltDeleter
    {
        // The shader comes from the engine's allocator, so it has to go back through the matching
        // macro and label; the default deleter would use plain delete.
        void operator()(ParsedShader* shader) const { VELMO_DELETE(shader, kMemShader); }
    };

    ShaderErrors m_Errors;
    ShaderDependencyList m_Dependencies;
    std::unique_ptr<ParserShader> m_Parsed;
    std::unique_ptr<ParsedShader, BuiltDeleter> m_Built;
};
} // namespace

TEST_F(ShaderBuildTest, ByteOrderMarkIsSkippedOnlyWhole)
{
    const std::string plain = SimpleShader("Marked");
    ASSERT_NE(Build(plain), nullptr);
    ParsedShader* marked = Build("\xEF\xBB\xBF" + plain);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->GetSubShaderCount(), 1);
    // The parse also leaves the shader's name behind as the current one, without the mark in it.
    EXPECT_STREQ(GetCurrentShaderName(), "Marked");

    struct Case
    {
        std::string text;
        const char* why;
    };
    const Case failing[] = {
        {"\xEF\xBB\xBF", "the mark alone is an empty text"},
        {"\xEF\xBB" + plain, "two bytes of a mark are text"},
    };
    for (const Case& c : failing)
    {
        EXPECT_EQ(Build(c.text), nullptr) << c.why;
        // No tree either: the failure comes from parsing and not from the build after it.
        EXPECT_EQ(m_Parsed, nullptr) << c.why;
    }
}

TEST_F(ShaderBuildTest, SyntaxErrorGivesNoTreeOtherErrorsKeepIt)
{
    // An empty SubShader block does not parse, so both the shader and the tree are missing. A text
    // that parses but cannot run still hands out its tree, as the test of shaders without a
    // runnable subshader shows.
    EXPECT_EQ(Build("Shader \"Broken\" { SubShader { } }"), nullptr);
    EXPECT_EQ(m_Parsed, nullptr);
    EXPECT_TRUE(m_Errors.HasErrors());
}

TEST_F(ShaderBuildTest, EarlierNonRuntimeMessagesAreCleared)
{
    // The last argument sets the two entries apart: true marks a runtime message, and only that
    // one outlives the next parse.
    m_Errors.AddError("left over", 3, false, false);
    m_Errors.AddError("from the device", 4, true, true);
    ShaderErrors& errors = m_Errors;
    ParserShader* parsed = nullptr;
    const std::string text = SimpleShader("Clean");
    // Called directly, because Build would clear the collection first and leave nothing to
    // observe.
    ParsedShader* result = ParseShader(text.data(), text.size(), m_Dependencies, false, parsed, errors, 8, nullptr);
    m_Parsed.reset(parsed);
    m_Built.reset(result);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(HasMessage("left over", 3, false));
    EXPECT_TRUE(HasMessage("from the device", 4, true));
}

TEST_F(ShaderBuildTest, FallbackToItsOwnNameIsAWarningAndNoFallback)
{
    LogCapture log;
    ParsedShader* shader = Build(SimpleShader("Self", "BASE", "Fallback \"Self\""));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(HasMessage("can't fallback to the same shader name 'Self'", 0, true));
    EXPECT_TRUE(shader->fallbackName.empty());
    // The name is compared before any lookup, so the console has no line about a fallback that was
    // not found.
    EXPECT_EQ(log.Console().find("fallback shader"), std::string::npos);

    // Another letter case is another name: looked up, and not found.
    ASSERT_NE(Build(SimpleShader("Self", "BASE", "Fallback \"self\"")), nullptr);
    EXPECT_FALSE(HasMessage("can't fallback to the same shader name 'self'", 0, true));
    EXPECT_NE(log.Console().find("Shader 'Self': fallback shader 'self' not found\n"), std::string::npos);
    EXPECT_EQ(materialtest::CountErrorsContaining(log, "fallback"), 0); // the console only
}

TEST_F(ShaderBuildTest, FallbackAppendsTheOtherShadersSubShadersSharingPasses)
{
    // The other shader has to be registered under its name before the build, as the fallback is
    // looked up by name during it.
    Shader* base = MakeNamedShader(SimpleShader("Base", "ONE"));
    ParsedShader* shader = Build(SimpleShader("Top", "TOP", "Fallback \"Base\""));
    ASSERT_NE(shader, nullptr);
    // The shader's own subshader comes first and Base's follows, so the fallback is at index 1.
    ASSERT_EQ(shader->GetSubShaderCount(), 2);
    Pass* shared = base->GetShaderKitShader()->GetSubShader(0).passes[0];
    EXPECT_EQ(shader->GetSubShader(1).passes[0], shared);
    // One reference from Base and one from the new shader. The pass is shared and not copied, so a
    // change to it would show in both.
    EXPECT_EQ(shared->GetReferenceCount(), 2);
    ASSERT_EQ(m_Dependencies.size(), 1u);
    EXPECT_EQ(m_Dependencies[0].GetInstanceID(), base->GetInstanceID());
}

TEST_F(ShaderBuildTest, UsePassSplitsAtTheLastSlash)
{
    // The shader name itself contains a slash. Splitting "A/B/C" at the first one would look for a
    // shader "A", which does not exist.
    Shader* slashed = MakeNamedShader(SimpleShader("A/B", "C"));
    ParsedShader* shader = Build("Shader \"User\" { SubShader { UsePass \"A/B/C\" } }");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    EXPECT_EQ(shader->GetSubShader(0).passCount, 1);
    EXPECT_EQ(shader->GetSubShader(0).passes[0], slashed->GetShaderKitShader()->GetSubShader(0).passes[0]);
}

TEST_F(ShaderBuildTest, UsePassWithoutAUsableSlashIsAnError)
{
    // In the first text the only slash is at the very start and leaves an empty shader name; the
    // second has none at all.
    const char* const texts[] = {"/X", "X"};
    for (const char* text : texts)
    {
        LogCapture log;
        EXPECT_EQ(Build(std::string("Shader \"User\" { SubShader { UsePass \"") + text + "\" } }"), nullptr) << text;
        EXPECT_TRUE(HasMessage(std::string("UsePass: unable to separate shader/passname part in '") + text + "'", -1,
                               false))
            << text;
        // Losing the only subshader leads to a second message, the same warning as for any shader
        // with nothing left to run.
        EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card", -1, true)) << text;
        EXPECT_EQ(log.Count(), 0u) << text; // messages of the collection, not of the log
    }
}

TEST_F(ShaderBuildTest, UsePassBringsEveryPassOfThatNameInOrder)
{
    Shader* two = MakeNamedShader(
        "Shader \"Two\" { SubShader { Pass { Name \"P\" Color (1,0,0,1) } Pass { Name \"Q\" } "
        "Pass { Name \"P\" Color (0,1,0,1) } } }");
    ParsedShader* shader = Build("Shader \"User\" { SubShader { UsePass \"Two/P\" Pass { Name \"OWN\" } } }");
    ASSERT_NE(shader, nullptr);
    const SubShader& sub = shader->GetSubShader(0);
    // Two passes named P and the shader's own one; the pass Q between them is skipped. The
    // imported passes stand where UsePass was written, ahead of OWN.
    ASSERT_EQ(sub.passCount, 3);
    const SubShader& source = two->GetShaderKitShader()->GetSubShader(0);
    EXPECT_EQ(sub.passes[0], source.passes[0]);
    EXPECT_EQ(sub.passes[1], source.passes[2]);
    EXPECT_EQ(sub.passes[2]->name, "OWN");
}

// Unlike a missing fallback or dependency, a UsePass that matches nothing leaves no line in the
// console and no message in the collection.
TEST_F(ShaderBuildTest, UsePassThatFindsNothingDropsTheSubShaderSilently)
{
    MakeNamedShader(SimpleShader("Lower", "BASE"));
    struct Case
    {
        const char* usePass;
        const char* why;
    };
    const Case cases[] = {
        {"Lower/base", "pass names are upper case, the UsePass text is not"},
        {"Lower/OTHER", "no pass of that name"},
        {"Missing/BASE", "no shader of that name"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The second subshader keeps the build from returning null, so what is checked is the loss
        // of the first one alone.
        ParsedShader* shader = Build(std::string("Shader \"User\" { SubShader { UsePass \"") + c.usePass +
                                     "\" } SubShader { Pass { Name \"KEPT\" } } }");
        ASSERT_NE(shader, nullptr) << c.why;
        ASSERT_EQ(shader->GetSubShaderCount(), 1) << c.why;
        EXPECT_EQ(shader->GetSubShader(0).passes[0]->name, "KEPT") << c.why;
        EXPECT_EQ(m_Errors.GetCount(), 0u) << c.why;
        EXPECT_EQ(log.Console(), "") << c.why;
    }
}

// The limit applies to the shader part of the UsePass text: 255 characters still resolve and 256
// do not. The long shader is registered and has the pass, so only the length can make the first
// case fail.
TEST_F(ShaderBuildTest, UsePassShaderNameOf256CharactersFindsNothing)
{
    const std::string longName(256, 'n');
    MakeNamedShader(SimpleShader(longName, "P"));
    EXPECT_EQ(Build("Shader \"User\" { SubShader { UsePass \"" + longName + "/P\" } }"), nullptr);
    EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card", -1, true));

    const std::string fits(255, 'f');
    MakeNamedShader(SimpleShader(fits, "P"));
    EXPECT_NE(Build("Shader \"User\" { SubShader { UsePass \"" + fits + "/P\" } }"), nullptr);
}

// With Fallback Off a shader that cannot run is accepted as intended, and the result is null
// without the warning. Without that line the same null comes with it.
TEST_F(ShaderBuildTest, NoRunnableSubShaderIsNullWithAWarningUnlessFallbackOff)
{
    struct Case
    {
        const char* extra;
        bool message;
    };
    const Case cases[] = {{"", true}, {"Fallback Off", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Build(std::string("Shader \"Only\" { SubShader { UsePass \"Gone/P\" } ") + c.extra + " }"), nullptr);
        EXPECT_EQ(HasMessage("No subshaders can run on this graphics card", -1, true), c.message) << c.extra;
        EXPECT_NE(m_Parsed, nullptr); // handed out for the caller to delete
    }
}

TEST_F(ShaderBuildTest, DependenciesAreLookedUpAndReportedWhenMissing)
{
    MakeNamedShader(SimpleShader("Present"));
    LogCapture log;
    ParsedShader* shader = Build(SimpleShader("Deps", "BASE",
                                              "Dependency \"Found\" = \"Present\" Dependency \"Lost\" = \"Absent\""));
    ASSERT_NE(shader, nullptr);
    // Both entries stay in the shader, found or not. Only the one whose shader exists gets into
    // the list of dependencies, which is why that list has one element below.
    ASSERT_EQ(shader->dependencies.size(), 2u);
    EXPECT_EQ(shader->dependencies[1].name, "Lost");
    EXPECT_STREQ(shader->FindDependency("Found"), "Present");
    EXPECT_EQ(log.Console(), "Shader 'Deps': dependency 'Lost' shader 'Absent' not found\n");
    EXPECT_EQ(m_Dependencies.size(), 1u);
}

TEST_F(ShaderBuildTest, DefaultSheetHoldsTheDeclaredDefaults)
{
    ParsedShader* shader = Build(
        "Shader \"Props\" { Properties { _Color (\"Tint\", Color) = (1,0.5,0.25,1) _Dir (\"Dir\", Vector) = (1,2,3,4) "
        "_Gloss (\"Gloss\", Float) = 0.5 _Cut (\"Cut\", Range(0, 2)) = 1.5 "
        "_MainTex (\"Base\", 2D) = \"white\" { TexGen SphereMap } } "
        "SubShader { Pass { } } }");
    ASSERT_NE(shader, nullptr);
    const PropertySheet* sheet = shader->GetDefaults();
    ASSERT_NE(sheet, nullptr);
    const int color = FastPropertyName("_Color").index;
    // Colors and plain vectors share one table, and this flag is what tells them apart.
    EXPECT_TRUE(sheet->IsColorProperty(color));
    EXPECT_EQ(sheet->GetVectors().at(color), Vector4f(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_FALSE(sheet->IsColorProperty(FastPropertyName("_Dir").index));
    EXPECT_EQ(sheet->GetVectors().at(FastPropertyName("_Dir").index), Vector4f(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(sheet->GetFloats().at(FastPropertyName("_Gloss").index), 0.5f);
    // A range is stored like a float; only its default of 1.5 goes into the table, not the limits
    // 0 and 2.
    EXPECT_FLOAT_EQ(sheet->GetFloats().at(FastPropertyName("_Cut").index), 1.5f);
    const TexEnv* texEnv = sheet->GetTexEnv(FastPropertyName("_MainTex").index);
    ASSERT_NE(texEnv, nullptr);
    EXPECT_EQ(texEnv->dimension, 2);
    EXPECT_EQ(texEnv->declaredDimension, 2);
    // The default texture is kept as the index of its name, not as a texture.
    EXPECT_EQ(texEnv->defaultTextureName, FastPropertyName("white").index);
    EXPECT_NE(texEnv->texGenMode, 0);
    // Declaring a texture also adds two vectors derived from its name. Scale 1 and offset 0 leave
    // the coordinates unchanged.
    EXPECT_EQ(sheet->GetVectors().at(FastPropertyName("_MainTex_ST").index), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(sheet->GetVectors().at(FastPropertyName("_MainTex_TexelSize").index), Vector4f(1, 1, 1, 1));
}

TEST_F(ShaderBuildTest, PropertyOfAnUnknownTypeAddsNothing)
{
    // The tree is put together by hand, so the type value 7 reaches the build without going
    // through the parser.
    ParserShader parsed;
    parsed.name = "Odd";
    parsed.properties.emplace_back(EngineString("_Odd"), EngineString("odd"), 7, std::vector<EngineString>());
    parsed.properties.emplace_back(EngineString("_Known"), EngineString("known"), ParserProperty::kFloat,
                                   std::vector<EngineString>());
    std::unique_ptr<ParsedShader, BuiltDeleter> shader(CreateParsedShader(parsed, m_Dependencies, false, m_Errors, nullptr));
    ASSERT_NE(shader, nullptr);
    // CreateParsedShader returns a shader even with no subshaders, where ParseShader gives null
    // for one that cannot run.
    EXPECT_EQ(shader->GetSubShaderCount(), 0);
    const PropertySheet* sheet = shader->GetDefaults();
    EXPECT_FALSE(sheet->HasProperty(FastPropertyName("_Odd").index));
    EXPECT_TRUE(sheet->HasProperty(FastPropertyName("_Known").index));
}

TEST_F(ShaderBuildTest, StatePropertyNamesAndTheirSizes)
{
    struct Case
    {
        const char* passBody;
        // Unused places are filled with null by the aggregate initialization, and the counting
        // loop below skips them.
        const char* names[3];
        UInt32 valueBytes;
        const char* why;
    };
    const Case cases[] = {
        {"Color [_Tint] Material { Diffuse [_Tint] }", {"_Tint"}, 16, "one vector named twice registers once"},
        {"AlphaTest Greater [_Cutoff]", {"_Cutoff"}, 4, "a float"},
        {"Color ([_R], 0, 0, 1)", {"_R"}, 4, "a named component"},
        {"Fog { Mode Linear }", {}, 0, "the default fog values are built-in names"},
        {"SetTexture [_MainTex] { Matrix [_Rotation] combine texture }", {"_MainTex", "_Rotation"}, 144,
         "a stage's texture and matrix"},
        {"Stencil { Ref [_Ref] }", {"_Ref"}, 4, "the stencil reference"},
    };
    for (const Case& c : cases)
    {
        ParsedShader* shader = Build(std::string("Shader \"S\" { SubShader { Pass { ") + c.passBody + " } } }");
        ASSERT_NE(shader, nullptr) << c.why;
        const Pass& pass = *shader->GetSubShader(0).passes[0];
        // The bytes are counted once per registered name: _Tint is used twice in the first row but
        // adds its 16 only once, while a single float adds 4.
        EXPECT_EQ(pass.propertyNames.valueBytes, c.valueBytes) << c.why;
        size_t count = 0;
        for (const char* name : c.names)
            if (name != nullptr)
            {
                ++count;
                EXPECT_TRUE(pass.propertyNames.Contains(FastPropertyName(name).index)) << c.why << ": " << name;
            }
        // Comparing the number of names as well makes any additional name fail, such as a built-in
        // one from the fog defaults.
        EXPECT_EQ(pass.propertyNames.names.size(), count) << c.why;
        // The fog defaults never enter the subshader's list either.
        for (SInt32 name : shader->GetSubShader(0).stateProperties)
            EXPECT_FALSE(IsBuiltinName(name)) << c.why;
    }
}

TEST_F(ShaderBuildTest, StencilFacesAreReorderedAndLiteralsLoseNames)
{
    // All four values differ, so an operation that lands in the wrong field of the face would
    // show.
    ParserStencilOperations parsed;
    parsed.pass = FloatVal{2.0f, -1};
    parsed.fail = FloatVal{3.0f, -1};
    // A value with a property index is bound to that name; -1 in the others marks a literal. The 9
    // here must not survive the conversion.
    parsed.zFail = FloatVal{9.0f, FastPropertyName("_ZFail").index};
    parsed.compare = FloatVal{5.0f, -1};
    StencilFaceVal face;
    ConvertStencilFace(face, parsed);
    EXPECT_EQ(face.func.value, 5.0f);
    EXPECT_EQ(face.passOp.value, 2.0f);
    EXPECT_EQ(face.failOp.value, 3.0f);
    EXPECT_EQ(face.zFailOp.value, 0.0f); // a bound value keeps only its name
    EXPECT_EQ(face.zFailOp.propertyIndex, FastPropertyName("_ZFail").index);

    VectorVal whole;
    whole.x = FloatVal{1.0f, FastPropertyName("_X").index};
    whole.vectorPropertyIndex = FastPropertyName("_V").index;
    // A name for the whole vector takes precedence: the component's own name and value are both
    // reset, so _X is not kept beside _V.
    const VectorVal converted = ConvertVectorVal(whole);
    EXPECT_EQ(converted.vectorPropertyIndex, whole.vectorPropertyIndex);
    EXPECT_EQ(converted.x.propertyIndex, -1);
    EXPECT_EQ(converted.x.value, 0.0f);
}

TEST_F(ShaderBuildTest, GrabPassTakesItsNameTagsAndTexture)
{
    ParsedShader* shader =
        Build("Shader \"Grab\" { SubShader { GrabPass { Name \"grab\" \"_Behind\" } GrabPass { } } }");
    ASSERT_NE(shader, nullptr);
    const SubShader& sub = shader->GetSubShader(0);
    ASSERT_EQ(sub.passCount, 2);
    EXPECT_EQ(sub.passes[0]->type, kPassGrab);
    // Pass names are stored in upper case, for grab passes as for ordinary ones.
    EXPECT_EQ(sub.passes[0]->name, "GRAB");
    EXPECT_EQ(sub.passes[0]->grabTextureName, FastPropertyName("_Behind").index);
    // A grab pass without a texture name has no property to point to, which -1 stands for.
    EXPECT_EQ(sub.passes[1]->grabTextureName, -1);
}

TEST_F(ShaderBuildTest, SourceParseNeedsNoDevice)
{
    ShaderErrors errors;
    const std::string text = SimpleShader("Offline");
    // Yields just the tree, which the caller then owns. No dependency list is passed in, so
    // nothing is resolved at this stage.
    std::unique_ptr<ParserShader> parsed(ParseShaderSource(text.data(), text.size(), 4, errors));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->name, "Offline");
    EXPECT_FALSE(errors.HasErrors());
    // The 8 is the length of the text without its terminator. The error goes into the same
    // collection that was still free of errors above.
    std::unique_ptr<ParserShader> broken(ParseShaderSource("Shader {", 8, 4, errors));
    EXPECT_EQ(broken, nullptr);
    EXPECT_TRUE(errors.HasErrors());
}

// Tools load shader assets with no graphics device: a fixed-function pass is
// kept, and its combiners are made when a device first applies it.
TEST_F(ShaderBuildTest, AFixedFunctionPassBuildsWithoutADeviceAndGetsItsCombinersAtTheFirstApply)
{
    GfxDevice* previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(nullptr);
    const std::string text = "Shader \"Offline\" { SubShader { Pass { SetTexture [_MainTex] { combine texture * primary } } } }";
    ParserShader* parsed = nullptr;
    std::unique_ptr<ParsedShader, BuiltDeleter> built(
        ParseShader(text.data(), text.size(), m_Dependencies, false, parsed, m_Errors, 4, nullptr));
    m_Parsed.reset(parsed);
    // Put back before the first assertion, because a failing ASSERT leaves the test at once and
    // would otherwise leave no device installed.
    SetGfxDevice(previous);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->GetSubShader(0).passCount, 1);
    Pass& pass = *built->GetSubShader(0).passes[0];
    EXPECT_EQ(pass.combiners, nullptr);
    // Sheets are reference counted, so the deleter releases the copy instead of deleting it.
    std::unique_ptr<PropertySheet, void (*)(PropertySheet*)> sheet(built->CreateDefaultSheetCopy(),
                                                                   [](PropertySheet* s) { s->Release(); });
    // The device is present again at this point, and the first apply has to make up for what the
    // build left out.
    pass.ApplyPass(0, *sheet, nullptr);
    EXPECT_NE(pass.combiners, nullptr);
}

TEST_F(ShaderBuildTest, FallbackCycleThroughAnotherNameEndsInTheNotFoundLine)
{
    // Ping falls back to Pong, Pong back to Ping. Unloaded, both parse on
    // demand: Ping's parse parses Pong, whose fallback cannot reach Ping
    // while Ping's own parse runs.
    Shader* pong = MakeNamedShader(SimpleShader("Pong", "PONG", "Fallback \"Ping\""));
    Shader* ping = MakeNamedShader(SimpleShader("Ping", "PING", "Fallback \"Pong\""));
    dynamic_array<SInt32> unloaded(kMemTempAlloc);
    Shader::UnloadAllShaders(unloaded);
    ASSERT_TRUE(ping->NeedsParse());
    // Capturing starts after the setup, so lines logged while the two shaders were first made are
    // not part of the exact comparison below.
    LogCapture log;
    ShaderDependencyList none;
    // Each parse sets the current shader name, and two of them are nested here. The outer name
    // must be back once the lookup returns.
    SetCurrentShaderName("Outside");
    EXPECT_EQ(FindShaderKitShader("Ping", none, false), ping);
    EXPECT_STREQ(GetCurrentShaderName(), "Outside");
    EXPECT_EQ(log.Console(), "Shader 'Pong': fallback shader 'Ping' not found\n");
    EXPECT_EQ(pong->GetSubShaderCount(), 1);
    // Ping has its own subshader and the one taken from Pong, while Pong is left with its own
    // alone.
    EXPECT_EQ(ping->GetSubShaderCount(), 2);
    // The nested parse counts as complete: Pong is not parsed again later to pick up Ping.
    EXPECT_FALSE(pong->NeedsParse());
}
