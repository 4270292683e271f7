// The shader language's grammar: what each production builds, the messages of
// failed and flawed texts, and golden dumps of small shaders
// (Fixtures/Parser/*.shader; VELMO_UPDATE_GOLDEN=1 rewrites the .dump files).
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserShaderDump.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"

namespace
{
using namespace ShaderKit;

// The renderer number parses use unless a test passes another. It selects among labelled
// SubProgram blocks: under 8 the "gles " block is kept and the "gles3 " one is skipped, while
// unlabelled blocks stay.
const int kGrammarGLES2 = 8;

// The outcome of one parse: the tree, null when the text was refused, and what was reported on the
// way. The two are independent, since a flawed text can yield both a tree and errors.
struct GrammarParse
{
    std::unique_ptr<ParserShader> shader;
    ShaderErrors errors;

    std::string Messages() const
    {
        std::string out;
        for (const ShaderError& e : errors)
            out += std::to_string(e.line) + (e.warning ? " warning " : " error ") + e.message + "\n";
        return out;
    }
};

// Parses text and keeps the result on the heap, so a test can hold several parses or replace one
// by assignment. Replacing one frees its tree along with every reference taken into it.
std::unique_ptr<GrammarParse> GrammarParseText(const std::string& text, int renderer = kGrammarGLES2)
{
    auto parse = std::make_unique<GrammarParse>();
    // The parser hands back a raw pointer that reset takes over. The length goes along explicitly,
    // so the text's end does not depend on a terminator.
    parse->shader.reset(ParseShaderText(text.data(), text.size(), renderer, parse->errors));
    return parse;
}

// A shader of one pass around body.
std::string GrammarInPass(const std::string& body)
{
    return "Shader \"T\" { SubShader { Pass { " + body + " } } }";
}

// Fetches a pass as an ordinary one. The result points into the shader, so the parse must outlive
// it. at() throws on a bad index, which fails the test instead of reading past the vector.
const ParserPass& GrammarPass(const ParserShader& shader, size_t subShader = 0, size_t pass = 0)
{
    const ParserBasePass& base = *shader.subShaders.at(subShader)->passes.at(pass);
    // An ASSERT here would not compile, because it returns void from a function that returns a
    // reference.
    EXPECT_EQ(kParserPassNormal, base.type);
    return static_cast<const ParserPass&>(base);
}

std::string GrammarTagValue(const ShaderTagMap& tags, const char* key)
{
    const auto it = tags.find(GetShaderTag(key));
    return it != tags.end() ? GetShaderTagName(it->second) : "<none>";
}

// A number written in the shader has property index -1. The comparison is exact, so expected
// values must be floats that equal the parsed ones, such as 0.7f rather than a rounded neighbour.
void ExpectConstant(float expected, const FloatVal& value, const std::string& what)
{
    EXPECT_EQ(-1, value.propertyIndex) << what;
    EXPECT_EQ(expected, value.value) << what;
}

// A value bound to a property carries that property's name index, and its own number stays 0 until
// something resolves the binding.
void ExpectBound(const char* property, const FloatVal& value, const std::string& what)
{
    EXPECT_EQ(FastPropertyName(property).index, value.propertyIndex) << what;
    EXPECT_EQ(0.0f, value.value) << what;
}

std::string GrammarReadFile(const std::string& path)
{
    // Binary mode leaves line ends untouched, so dumps compare byte for byte on platforms that
    // would otherwise translate them. A file that can't be opened reads as "".
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ShaderGrammar, GoldenDumpsOfFixtures)
{
    const char* const kFixtures[] = {"minimal", "states", "properties", "stages", "programs", "passes"};
    // Only a value that starts with '1' turns rewriting on; an unset variable or "0" compares as
    // usual.
    const char* update = std::getenv("VELMO_UPDATE_GOLDEN");
    for (const char* name : kFixtures)
    {
        const std::string base = std::string(VELMO_TEST_FIXTURES) + "/Parser/" + name;
        const std::string text = GrammarReadFile(base + ".shader");
        // A missing fixture reads as empty text, so this stops with its path before the parser
        // reports a confusing syntax error.
        ASSERT_FALSE(text.empty()) << base;
        auto parse = GrammarParseText(text);
        ASSERT_NE(nullptr, parse->shader) << name << "\n" << parse->Messages();
        EXPECT_EQ("", parse->Messages()) << name;
        const std::string dump = DumpParserShader(*parse->shader);
        // Rewriting happens after the parse has been checked, so a fixture that no longer parses
        // ends the test before its dump is overwritten.
        if (update != nullptr && update[0] == '1')
        {
            std::ofstream(base + ".dump", std::ios::binary) << dump;
            continue;
        }
        // A dump that does not exist reads as "" and fails here, so a new fixture needs one update
        // run first.
        EXPECT_EQ(GrammarReadFile(base + ".dump"), dump) << "differs from " << base << ".dump";
    }
}

TEST(ShaderGrammar, MinimalShaderHoldsTheDefaultState)
{
    auto parse = GrammarParseText("Shader \"A\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader);
    const ParserShader& shader = *parse->shader;
    EXPECT_EQ("A", shader.name);
    // The current name is a C string; wrapping it makes the macro compare characters, not
    // pointers.
    EXPECT_EQ("A", std::string(GetCurrentShaderName()));
    ASSERT_EQ(1u, shader.subShaders.size());
    EXPECT_TRUE(shader.subShaders[0]->tags.empty());
    EXPECT_EQ(0, shader.subShaders[0]->lod);
    ASSERT_EQ(1u, shader.subShaders[0]->passes.size());
    const ParserPass& pass = GrammarPass(shader);
    for (const auto& program : pass.programs)
        EXPECT_EQ(nullptr, program);
    EXPECT_TRUE(pass.textureStages.empty());
    const ParserState& state = pass.state;
    // These are the values a pass has without any command. 4 is also what "ZTest On" yields, so
    // naming the default explicitly changes nothing.
    ExpectConstant(4, state.zTest, "zTest");
    ExpectConstant(1, state.zWrite, "zWrite");
    ExpectConstant(2, state.cullMode, "cull");
    // The mask is a set of bits: "ColorMask RGB" gives 14 and "ColorMask A" gives 1, so 15 writes
    // all four channels.
    ExpectConstant(15, state.colorMask, "colorMask");
    ExpectConstant(8, state.stencilGeneral.compare, "stencil compare");
    ExpectConstant(255, state.stencilReadMask, "read mask");
    // The global fog settings apply to a pass that never names fog.
    EXPECT_EQ(-1, state.fogMode);
    ExpectBound("velmo_FogStart", state.fogStart, "fog start");
    ExpectBound("velmo_FogDensity", state.fogDensity, "fog density");
    EXPECT_EQ(FastPropertyName("velmo_FogColor").index, state.fogColor.vectorPropertyIndex);
    EXPECT_TRUE(state.tags.empty());
    EXPECT_EQ(0, state.lod);
    EXPECT_EQ(-1, state.gpuProgramID);
}

TEST(ShaderGrammar, ByteOrderMarkIsSkipped)
{
    // A hex escape swallows every hex digit after it. The text may follow the mark directly only
    // because 'S' is not one; a letter from A to F would need a split literal.
    auto parse = GrammarParseText("\xEF\xBB\xBFShader \"Bom\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_EQ("Bom", parse->shader->name);
}

TEST(ShaderGrammar, CategoryStateAppliesInsideOnly)
{
    auto parse = GrammarParseText("Shader \"A\" { Category { ZWrite Off SubShader { Pass { } } "
                                  "SubShader { Pass { ZWrite On } } } SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader);
    ASSERT_EQ(3u, parse->shader->subShaders.size());
    // ZWrite Off, set before the subshaders, reaches the first pass by inheritance. The second
    // overrides it with On, and the third sees the default 1 again because the category's state
    // ended with its closing brace.
    ExpectConstant(0, GrammarPass(*parse->shader, 0).state.zWrite, "first");
    ExpectConstant(1, GrammarPass(*parse->shader, 1).state.zWrite, "second");
    ExpectConstant(1, GrammarPass(*parse->shader, 2).state.zWrite, "after the category");
}

TEST(ShaderGrammar, TagsOfEnclosingScopesStay)
{
    auto parse = GrammarParseText("Shader \"A\" { SubShader { Tags { \"Queue\"=\"Geometry\" } LOD 300 "
                                  "Pass { Tags { \"Queue\"=\"Transparent\" \"A\"=\"1\" \"A\"=\"2\" } LOD 100 } } }");
    ASSERT_NE(nullptr, parse->shader);
    const ParserSubShader& sub = *parse->shader->subShaders[0];
    // The lookup uses "queue" although the shader wrote "Queue": tag names match whatever their
    // case.
    EXPECT_EQ("Geometry", GrammarTagValue(sub.tags, "queue"));
    EXPECT_EQ("<none>", GrammarTagValue(sub.tags, "A"));
    EXPECT_EQ(300, sub.lod);
    const ParserState& pass = GrammarPass(*parse->shader).state;
    // The pass asked for "Transparent", but a tag already set by the enclosing scope is not
    // replaced.
    EXPECT_EQ("Geometry", GrammarTagValue(pass.tags, "Queue"));
    // Within a single Tags block the later duplicate wins, so "1" gives way to "2".
    EXPECT_EQ("2", GrammarTagValue(pass.tags, "A"));
    // Unlike tags, LOD is overridden by the inner scope: the pass has 100 while its subshader
    // keeps 300.
    EXPECT_EQ(100, pass.lod);
}

TEST(ShaderGrammar, RenderStateCommands)
{
    // One row parses a body and checks one field. The pointer to member lets a single table reach
    // any FloatVal of the state; value is ignored when property is set.
    struct Case
    {
        const char* body;
        FloatVal ParserState::*field;
        float value;
        const char* property; // null: a constant
    };
    // Several rows repeat a body to check its side effects. A single Blend pair or BlendOp also
    // sets the alpha half, and a part after the comma replaces it there. Blend Off writes factors
    // 1 and 0 to both halves. AlphaTest Off resets the function to 0 but leaves the reference
    // bound to _Cutoff, and setting only the fog mode leaves fogStart on its global property.
    const Case cases[] = {
        {"ZTest Off", &ParserState::zTest, 0, nullptr},
        {"ZTest On", &ParserState::zTest, 4, nullptr},
        {"ZTest Always", &ParserState::zTest, 8, nullptr},
        {"ZTest [_Z]", &ParserState::zTest, 0, "_Z"},
        {"ZWrite Off", &ParserState::zWrite, 0, nullptr},
        {"AlphaToMask On", &ParserState::alphaToMask, 1, nullptr},
        {"Cull Off", &ParserState::cullMode, 0, nullptr},
        {"Cull Front", &ParserState::cullMode, 1, nullptr},
        {"Cull [_Cull]", &ParserState::cullMode, 0, "_Cull"},
        {"Blend SrcAlpha OneMinusSrcAlpha", &ParserState::blendSourceAlpha, 5, nullptr},
        {"Blend SrcAlpha OneMinusSrcAlpha", &ParserState::blendDestinationAlpha, 10, nullptr},
        {"Blend One One, Zero [_Dst]", &ParserState::blendSourceAlpha, 0, nullptr},
        {"Blend One One, Zero [_Dst]", &ParserState::blendDestinationAlpha, 0, "_Dst"},
        {"Blend SrcAlpha One Blend Off", &ParserState::blendSource, 1, nullptr},
        {"Blend SrcAlpha One Blend Off", &ParserState::blendDestination, 0, nullptr},
        {"Blend SrcAlpha One Blend Off", &ParserState::blendSourceAlpha, 1, nullptr},
        {"Blend SrcAlpha One Blend Off", &ParserState::blendDestinationAlpha, 0, nullptr},
        {"BlendOp Sub", &ParserState::blendOperationAlpha, 1, nullptr},
        {"BlendOp Min, LogicalXor", &ParserState::blendOperationAlpha, 15, nullptr},
        {"ColorMask RGB", &ParserState::colorMask, 14, nullptr},
        {"ColorMask A", &ParserState::colorMask, 1, nullptr},
        {"ColorMask 0", &ParserState::colorMask, 0, nullptr},
        {"ColorMask Off", &ParserState::colorMask, 0, nullptr},
        {"ColorMask [_Mask]", &ParserState::colorMask, 0, "_Mask"},
        {"Offset -1, 2.5", &ParserState::offsetUnits, 2.5f, nullptr},
        {"AlphaTest Greater [_Cutoff]", &ParserState::alphaTestFunction, 5, nullptr},
        {"AlphaTest Greater [_Cutoff]", &ParserState::alphaTestReference, 0, "_Cutoff"},
        {"AlphaTest Greater [_Cutoff] AlphaTest Off", &ParserState::alphaTestFunction, 0, nullptr},
        {"AlphaTest Greater [_Cutoff] AlphaTest Off", &ParserState::alphaTestReference, 0, "_Cutoff"},
        {"AlphaTest On 0.5", &ParserState::alphaTestFunction, 4, nullptr},
        {"AlphaTest On 0.5", &ParserState::alphaTestReference, 0.5f, nullptr},
        {"Material { Shininess 0.7 }", &ParserState::shininess, 0.7f, nullptr},
        {"Fog { Density [_D] }", &ParserState::fogDensity, 0, "_D"},
        {"Fog { Range 1, 2 }", &ParserState::fogEnd, 2, nullptr},
        {"Fog { Mode Exp }", &ParserState::fogStart, 0, "velmo_FogStart"},
        {"Stencil { Ref 3 }", &ParserState::stencilReference, 3, nullptr},
        {"Stencil { WriteMask [_W] }", &ParserState::stencilWriteMask, 0, "_W"},
    };
    for (const Case& c : cases)
    {
        auto parse = GrammarParseText(GrammarInPass(c.body));
        ASSERT_NE(nullptr, parse->shader) << c.body << "\n" << parse->Messages();
        // Member access binds tighter than .*, so this reads as state.*(c.field). The reference
        // stays valid because parse lives to the end of the iteration.
        const FloatVal& value = GrammarPass(*parse->shader).state.*c.field;
        if (c.property != nullptr)
            ExpectBound(c.property, value, c.body);
        else
            ExpectConstant(c.value, value, c.body);
    }
}

TEST(ShaderGrammar, SwitchesModesAndBlocks)
{
    auto parse = GrammarParseText(GrammarInPass(
        "Lighting On SeparateSpecular On ColorMaterial Emission GpuProgramID 5 Name \"mixed Case\" "
        "Fog { Mode Exp2 } Stencil { Comp Less PassBack Keep FailFront DecrWrap } "
        "Material { Emission [_Glow] Diffuse (1, [_G], 0) }"));
    ASSERT_NE(nullptr, parse->shader) << parse->Messages();
    const ParserState& state = GrammarPass(*parse->shader).state;
    EXPECT_TRUE(state.lighting);
    EXPECT_TRUE(state.separateSpecular);
    EXPECT_EQ(1, state.colorMaterial);
    EXPECT_EQ(5, state.gpuProgramID);
    // Pass names are stored in upper case, so code that looks a pass up by name has to use upper
    // case too.
    EXPECT_EQ("MIXED CASE", state.name);
    EXPECT_EQ(3, state.fogMode);
    // A plain Comp goes to the general stencil state, while the Back and Front commands reach only
    // their own side.
    ExpectConstant(2, state.stencilGeneral.compare, "compare");
    ExpectConstant(0, state.stencilBack.pass, "pass back");
    ExpectConstant(7, state.stencilFront.fail, "fail front");
    // A colour bound as a whole keeps zero components.
    EXPECT_EQ(FastPropertyName("_Glow").index, state.emission.vectorPropertyIndex);
    ExpectConstant(0, state.emission.x, "emission x");
    // A colour of numbers binds components one by one; alpha 1 when left out.
    EXPECT_EQ(-1, state.diffuse.vectorPropertyIndex);
    // Here (1, [_G], 0) mixes kinds: x is the constant 1, y is bound to _G, and the absent fourth
    // component becomes 1.
    ExpectConstant(1, state.diffuse.x, "diffuse x");
    ExpectBound("_G", state.diffuse.y, "diffuse y");
    ExpectConstant(1, state.diffuse.w, "diffuse w");
    // Lighting Off and SeparateSpecular Off switch back.
    parse = GrammarParseText(GrammarInPass("Lighting On Lighting Off SeparateSpecular On SeparateSpecular Off"));
    // The assignment freed the first tree, and state with it, so the checks below fetch the pass
    // anew.
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_FALSE(GrammarPass(*parse->shader).state.lighting);
    EXPECT_FALSE(GrammarPass(*parse->shader).state.separateSpecular);
}

TEST(ShaderGrammar, Combiners)
{
    struct Case
    {
        const char* stage;
        UInt32 color;
        UInt32 alpha;
    };
    // Without a comma the alpha combiner equals the colour one; after a comma it is encoded from
    // its own expression. Compared row by row, the top byte follows the scale: 01 by default, 02
    // for double, 04 for quad. For two operands the third byte follows the operator, for example
    // 01 for "*", 02 for "+", 03 for "+ -", 04 for "-" and 06 for dot3.
    const Case cases[] = {
        {"combine texture", 0x01010000, 0x01010000},
        {"combine texture * primary double", 0x02010103, 0x02010103},
        {"combine previous lerp(texture) constant", 0x01008102, 0x01008102},
        {"combine texture + primary quad", 0x04010203, 0x04010203},
        {"combine texture + - primary", 0x01010303, 0x01010303},
        {"combine texture - primary", 0x01010403, 0x01010403},
        {"combine texture dot3 primary", 0x01010603, 0x01010603},
        {"combine texture dot3rgba primary", 0x01010703, 0x01010703},
        {"combine texture * primary + constant", 0x0101A302, 0x0101A302},
        {"combine texture * primary + - constant", 0x0101C302, 0x0101C302},
        {"combine texture * primary - constant", 0x0101E302, 0x0101E302},
        {"combine one - texture * one - primary alpha", 0x0109010F, 0x0109010F},
        {"combine texture, previous", 0x01010000, 0x01040004},
        {"combine texture, previous alpha * constant", 0x01010000, 0x01040106},
    };
    for (const Case& c : cases)
    {
        auto parse = GrammarParseText(GrammarInPass(std::string("SetTexture [_T] { ") + c.stage + " }"));
        ASSERT_NE(nullptr, parse->shader) << c.stage << "\n" << parse->Messages();
        const ParserPass& pass = GrammarPass(*parse->shader);
        // The checks below index element 0, so a missing stage must end the test here.
        ASSERT_EQ(1u, pass.textureStages.size());
        EXPECT_EQ(c.color, pass.textureStages[0].colorCombiner) << c.stage;
        EXPECT_EQ(c.alpha, pass.textureStages[0].alphaCombiner) << c.stage;
        EXPECT_EQ(FastPropertyName("_T").index, pass.textureStages[0].textureIndex);
    }
}

TEST(ShaderGrammar, Properties)
{
    auto parse = GrammarParseText("Shader \"P\" { Properties { [HideInInspector] [hideininspector] [Other] "
                                  "_X (\"x\", Float) = (1, 2, 3, 4) _R (\"r\", Range(-1, 2)) = 0.5 "
                                  "_T (\"t\", 2D) = \"bump\" { TexGen EyeLinear Cube } } SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader) << parse->Messages();
    const auto& properties = parse->shader->properties;
    ASSERT_EQ(3u, properties.size());
    // A float with a vector default is a vector property.
    EXPECT_EQ(ParserProperty::kVector, properties[0].type);
    EXPECT_EQ(ParserProperty::kHideInInspector, properties[0].flags);
    // Both spellings of HideInInspector turn into the flag and leave the attribute list, whatever
    // their case, so only "Other" remains.
    ASSERT_EQ(1u, properties[0].attributes.size());
    EXPECT_EQ("Other", properties[0].attributes[0]);
    EXPECT_EQ(4.0f, properties[0].defaultValue[3]);
    EXPECT_EQ(ParserProperty::kRange, properties[1].type);
    // A range stores its default first and its bounds after it: Range(-1, 2) = 0.5 becomes 0.5,
    // -1, 2.
    EXPECT_EQ(0.5f, properties[1].defaultValue[0]);
    EXPECT_EQ(-1.0f, properties[1].defaultValue[1]);
    EXPECT_EQ(2.0f, properties[1].defaultValue[2]);
    // The declared dimension replaces the one among the options.
    EXPECT_EQ(ParserProperty::kTexture, properties[2].type);
    EXPECT_EQ(2, properties[2].textureDimension);
    EXPECT_EQ(3, properties[2].texGenMode);
    EXPECT_EQ("bump", properties[2].defaultTextureName);
}

TEST(ShaderGrammar, Programs)
{
    const std::string text = "Shader \"P\" { SubShader {\n"
                             "Program \"vp\" { SubProgram { \"outside\" } }\n"
                             "Pass {\n"
                             "Program \"vp\" { SubProgram { \"first\" } }\n"
                             "Program \"vp\" { SubProgram { \"second\" } }\n"
                             "Program \"xp\" { SubProgram { \"odd\" } }\n"
                             "Program \"fp\" { SubProgram \"gles \" { \"gles\" } SubProgram \"gles3 \" { \"gles3\" } }\n"
                             "} } }";
    auto parse = GrammarParseText(text);
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_EQ("5 error Shader program of type 'vp' already exists\n6 error Shader program had errors\n",
              parse->Messages());
    const ParserPass& pass = GrammarPass(*parse->shader);
    ASSERT_NE(nullptr, pass.programs[kParserProgramVertex]);
    // The reported duplicate still replaces the earlier program instead of adding to it, so the
    // list holds "second" alone.
    ASSERT_EQ(1u, pass.programs[kParserProgramVertex]->subPrograms.size());
    EXPECT_EQ("second", pass.programs[kParserProgramVertex]->subPrograms[0]->text);
    // On OpenGL ES 2.0 the "gles3 " block is another platform's.
    ASSERT_NE(nullptr, pass.programs[kParserProgramFragment]);
    ASSERT_EQ(1u, pass.programs[kParserProgramFragment]->subPrograms.size());
    EXPECT_EQ("gles", pass.programs[kParserProgramFragment]->subPrograms[0]->text);
    // The block of type "xp" ended up in none of the slots.
    for (int slot : {0, 3, 4, 5})
        EXPECT_EQ(nullptr, pass.programs[slot]) << slot;

    // Renderer 11 has no label name, so it skips nothing.
    parse = GrammarParseText(text, 11);
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_EQ(2u, GrammarPass(*parse->shader).programs[kParserProgramFragment]->subPrograms.size());
}

TEST(ShaderGrammar, ChannelBindings)
{
    auto parse = GrammarParseText(GrammarInPass("BindChannels { Bind \"vertex\", vertex Bind \"Vertex\", texcoord0 "
                                                "Bind \"normal\", normal } "
                                                "Program \"vp\" { SubProgram { Bind \"vertex\" TexCoord0 } }"));
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_EQ("0 error Invalid channel binding (0 to 5)\n", parse->Messages());
    const ParserPass& pass = GrammarPass(*parse->shader);
    EXPECT_EQ(0, pass.state.channels.source[1]);
    EXPECT_EQ(-1, pass.state.channels.source[5]);
    EXPECT_EQ(1, pass.state.channels.source[3]);
    // The mask has one bit for each bound target: targets 1 and 3 give 2 | 8 = 10, and the refused
    // target 5 leaves no bit behind.
    EXPECT_EQ((1u << 1) | (1u << 3), pass.state.channels.targetMask);
    // Inside a compiled block the pair is bound unchecked.
    EXPECT_EQ(0, pass.programs[kParserProgramVertex]->subPrograms[0]->channels.source[5]);
}

TEST(ShaderGrammar, ShaderItems)
{
    auto parse = GrammarParseText("Shader \"I\" { SubShader { UsePass \"A/B/PASS\" GrabPass { Name \"g\" "
                                  "Tags { \"K\"=\"1\" } Tags { \"K\"=\"2\" } } } Fallback \"X\" Fallback \"Y\", 2 "
                                  "Dependency \"D\" = \"S\" CustomEditor \"E\" }");
    ASSERT_NE(nullptr, parse->shader) << parse->Messages();
    const ParserShader& shader = *parse->shader;
    // A later Fallback replaces an earlier one, and the number after the comma is accepted without
    // becoming part of the name.
    EXPECT_EQ("Y", shader.fallback);
    EXPECT_FALSE(shader.fallbackOff);
    ASSERT_EQ(1u, shader.dependencies.size());
    EXPECT_EQ("D", shader.dependencies[0].first);
    EXPECT_EQ("S", shader.dependencies[0].second);
    EXPECT_EQ("E", shader.customEditor);
    const auto& passes = shader.subShaders[0]->passes;
    ASSERT_EQ(2u, passes.size());
    ASSERT_EQ(kParserPassUse, passes[0]->type);
    EXPECT_EQ("A/B/PASS", static_cast<const ParserUsePass&>(*passes[0]).name);
    ASSERT_EQ(kParserPassGrab, passes[1]->type);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*passes[1]);
    EXPECT_EQ("G", grab.name);
    EXPECT_EQ("", grab.textureName);
    // With two separate Tags blocks the first value stays, in contrast to duplicates inside one
    // block.
    EXPECT_EQ("1", GrammarTagValue(grab.tags, "K"));

    parse = GrammarParseText("Shader \"I\" { Fallback \"X\" Fallback Off SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_TRUE(parse->shader->fallbackOff);
    // Fallback Off sets the flag but leaves the earlier name in place, so readers must test
    // fallbackOff before they use fallback.
    EXPECT_EQ("X", parse->shader->fallback);
}

TEST(ShaderGrammar, SyntaxErrors)
{
    struct Case
    {
        const char* name;
        // A std::string rather than a pointer, because some rows take the temporary that
        // GrammarInPass returns.
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"empty text", "", 1},
        {"state command after the last pass", "Shader \"A\" { SubShader { Pass { } ZWrite Off } }", 1},
        {"state command after a texture stage", GrammarInPass("SetTexture [_A] { } ZWrite Off"), 1},
        {"state command inside Shader", "Shader \"A\" {\nZWrite Off SubShader { Pass { } } }", 2},
        {"subshader without a pass", "Shader \"A\" { SubShader { } }", 1},
        {"Blend in a stencil block", GrammarInPass("Stencil { Blend One Zero }"), 1},
        {"ZTest Off keeps the compare state", GrammarInPass("ZTest Off SetTexture [_A]"), 1},
        {"range after a bare texture property",
         "Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\" _R (\"r\", Range(0, 1)) = 0.5 } }", 1},
        {"colour after a bare texture property",
         "Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\" _C (\"c\", Color) = (1, 1, 1, 1) } }", 1},
        {"unterminated string", "Shader \"A {", 1},
        {"a bracket", "Shader \"A\" { [ }", 1},
        {"text after the shader", "Shader \"A\" { SubShader { Pass { } } } Pass", 1},
        {"line directive", "Shader \"A\" {\n#line 100\n}}", 100},
        {"error deep inside", "Shader \"A\" { Category { SubShader { Pass { Program \"vp\" { SubProgram { "
                              "Keywords { \"A\" } Matrix 0 [_M] \"t\" } } SetTexture [_T] { combine texture * } } } } }",
         1},
    };
    for (const Case& c : cases)
    {
        auto parse = GrammarParseText(c.text);
        EXPECT_EQ(nullptr, parse->shader) << c.name;
        // Comparing the whole string also proves that parsing stops at the first syntax error,
        // with no follow-up messages.
        EXPECT_EQ(std::to_string(c.line) + " error Parse error: syntax error\n", parse->Messages()) << c.name;
    }
}

TEST(ShaderGrammar, StacksRunOutPastTenThousandEntries)
{
    // Every Category opened is closed again, so the text is well formed at any depth and only the
    // nesting can make it fail.
    const auto nested = [](int depth) {
        std::string text = "Shader \"Deep\" { ";
        for (int i = 0; i < depth; ++i)
            text += "Category { ";
        text += "SubShader { Pass { } } ";
        for (int i = 0; i < depth; ++i)
            text += "} ";
        return text + "}";
    };
    // Far past the first 200 entries, still within the limit.
    auto parse = GrammarParseText(nested(1000));
    ASSERT_NE(nullptr, parse->shader) << parse->Messages();
    EXPECT_EQ(1u, parse->shader->subShaders.size());

    parse = GrammarParseText(nested(5000));
    EXPECT_EQ(nullptr, parse->shader);
    // Running out of stack has its own message, which sets it apart from a badly written shader,
    // and it yields no tree.
    EXPECT_EQ("1 error Parse error: memory exhausted\n", parse->Messages());
}

TEST(ShaderGrammar, MessagesThatKeepTheTree)
{
    auto parse = GrammarParseText("#warning check me\nShader \"W\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader);
    // A #warning is recorded among the errors with its warning flag set, and HasErrors leaves it
    // out.
    EXPECT_FALSE(parse->errors.HasErrors());
    EXPECT_EQ("1 warning check me\n", parse->Messages());

    parse = GrammarParseText("Shader \"E\" {\n#error stop here\nSubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader);
    // Text with an #error still produces a tree, so a caller has to ask HasErrors as well as test
    // the pointer.
    EXPECT_TRUE(parse->errors.HasErrors());
    EXPECT_EQ("2 error stop here\n", parse->Messages());

    // A comment that never closes ends the input before the shader does.
    parse = GrammarParseText("Shader \"C\" { SubShader { Pass { } } /* }");
    EXPECT_EQ(nullptr, parse->shader);
    // Two reports come from one mistake: first the unclosed comment, then the syntax error, since
    // the shader's closing brace was swallowed by the comment.
    EXPECT_EQ("1 error Parse error: Block comment not closed (EOF in comment)\n1 error Parse error: syntax error\n",
              parse->Messages());
}

TEST(ShaderGrammar, ValuesOutOfRangeAreRefused)
{
    struct Case
    {
        const char* item;
        bool accepted;
    };
    // The rows sit on both sides of each limit: 65535 passes and 65536 fails as an index, and 15
    // passes and 16 fails for either number of SetTexture. The check sees the value after
    // truncation, so 0.9 counts as 0. A number too large for an int is refused like any other, not
    // wrapped into the valid range.
    const Case cases[] = {
        {"Matrix 0 [_M] 16", false},
        {"Matrix 0 [_M] 0", false},
        {"Matrix 65535 [_M] 4", true},
        {"Matrix 65536 [_M]", false},
        {"Vector 0 [_V] 5", false},
        {"Vector 0 [_V] 1", true},
        {"VectorInt 0 [_V] 0", false},
        {"VectorBool 0 [_V] 4", true},
        {"Float -1 [_F]", false},
        {"Float 99999999999999999999 [_F]", false},
        {"ScalarInt 0.9 [_F]", true},
        {"SetTexture 16 [_T] 2D", false},
        {"SetTexture 15 [_T] 2D 15", true},
        {"SetTexture 0 [_T] 2D 16", false},
        {"SetBuffer 65536 [_B]", false},
        {"ConstBuffer \"c\" 70000", false},
        {"ConstBuffer \"c\" 65535", true},
        {"BindCB \"c\" -1", false},
    };
    for (const Case& c : cases)
    {
        auto parse = GrammarParseText(GrammarInPass(std::string("Program \"vp\" { SubProgram { ") + c.item + " } }"));
        // A refused value is not a syntax error: the tree and the SubProgram around it survive,
        // and only the item is dropped.
        ASSERT_NE(nullptr, parse->shader) << c.item;
        EXPECT_EQ(c.accepted ? "" : "1 error Parse error: value out of range\n", parse->Messages()) << c.item;
        const ParserSubProgram& sub = *GrammarPass(*parse->shader).programs[kParserProgramVertex]->subPrograms[0];
        // Each kind of item has its own list, so the sum over them tells one stored item from none
        // without the row naming its list.
        const size_t items = sub.matrixParameters.size() + sub.valueParameters.size() +
                             sub.textureParameters.size() + sub.bufferParameters.size() +
                             sub.constantBuffers.size() + sub.constantBufferBindings.size();
        EXPECT_EQ(c.accepted ? 1u : 0u, items) << c.item;
    }

    // The seventeenth texture without a unit would take unit 16.
    std::string textures;
    for (int i = 0; i < 17; ++i)
        textures += "SetTexture [_T" + std::to_string(i) + "] 2D ";
    auto parse = GrammarParseText(GrammarInPass("Program \"vp\" { SubProgram { " + textures + "} }"));
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_EQ("1 error Parse error: value out of range\n", parse->Messages());
    // The sixteen before it keep units 0 to 15.
    EXPECT_EQ(16u, GrammarPass(*parse->shader).programs[kParserProgramVertex]->subPrograms[0]->textureParameters.size());

    // Another platform's block is not read for values.
    parse = GrammarParseText(GrammarInPass("Program \"vp\" { SubProgram \"gles3 \" { Matrix 0 [_M] 16 } }"));
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_EQ("", parse->Messages());
}

TEST(ShaderGrammar, IntegersTruncateAndSaturate)
{
    struct Case
    {
        const char* body;
        int lod;
        int programID;
    };
    // Fractions are cut towards zero, so -2.9 becomes -2 where rounding down would give -3.
    // Numbers beyond an int stop at its nearest limit instead of overflowing.
    const Case cases[] = {
        {"LOD 2.9 GpuProgramID -2.9", 2, -2},
        {"LOD 99999999999 GpuProgramID -99999999999", INT_MAX, INT_MIN},
    };
    for (const Case& c : cases)
    {
        auto parse = GrammarParseText(GrammarInPass(c.body));
        ASSERT_NE(nullptr, parse->shader) << c.body;
        EXPECT_EQ(c.lod, GrammarPass(*parse->shader).state.lod) << c.body;
        EXPECT_EQ(c.programID, GrammarPass(*parse->shader).state.gpuProgramID) << c.body;
    }
}

TEST(ShaderGrammar, CurrentShaderNameIsEmptiedFirst)
{
    auto parse = GrammarParseText("Shader \"Named\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parse->shader);
    EXPECT_EQ("Named", std::string(GetCurrentShaderName()));
    // This text fails before any name is read. Were the name not cleared at the start, "Named"
    // from the previous parse would still be reported here.
    parse = GrammarParseText("Pass");
    EXPECT_EQ(nullptr, parse->shader);
    EXPECT_EQ("", std::string(GetCurrentShaderName()));
}

// Each parse keeps its state to itself: trees of earlier parses stay as built.
TEST(ShaderGrammar, ParsesKeepTheirOwnState)
{
    auto outer = GrammarParseText("Shader \"Outer\" { SubShader { Pass { ZWrite Off } } }");
    auto inner = GrammarParseText("Shader \"Inner\" { SubShader { Pass { ZWrite On } Pass { } } }");
    ASSERT_NE(nullptr, outer->shader);
    ASSERT_NE(nullptr, inner->shader);
    // Checked only after the second parse has run: if the trees shared state, the inner ZWrite On
    // would show up here as 1.
    ExpectConstant(0, GrammarPass(*outer->shader).state.zWrite, "outer");
    EXPECT_EQ(2u, inner->shader->subShaders[0]->passes.size());
}
} // namespace
