// The fixed-function program key, its generated GLSL (golden texts under
// Fixtures/ff), the combiner translation and the program caches over a fake
// compiler.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionCache.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGenerator.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionKey.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"
#include "Runtime/GfxDevice/Tests/GlslFogTestSupport.h"

namespace fixed_function_tests
{
// Operand sources as a combiner word stores them, two bits each. In the generated text they become
// prev, texture, _glesTextureEnvColor with the unit number, and v_color.
enum { kPrev = 0, kTexture = 1, kConstant = 2, kVertexColor = 3 };
// Bit 0 takes the alpha swizzle and bit 1 takes one minus the source, so 3 gives (vec4(1.0) -
// x).aaaa in an RGBA write.
enum { kModNone = 0, kModAlpha = 1, kModOneMinus = 2, kModOneMinusAlpha = 3 };
enum { kReplace = 0, kMultiply = 1, kAdd = 2, kAddSigned = 3, kSubtract = 4, kLerp = 5, kDot3 = 6, kDot3Alpha = 7 };
// Choices for the three-operand form, stored in bits 13 and 14 of the word. Value 2 has no
// translation and falls back to lerp with a warning.
enum { kThreeLerp = 0, kThreeMultiplyAdd = 1, kThreeUnsupported = 2, kThreeMultiplySubtract = 3 };

// Packs a two-operand word: source1 in bits 0-1, modifier1 from bit 2, the operation from bit 8,
// source0 in bits 16-17, modifier0 from bit 18 and the scale from bit 24. Bit 15 stays clear for
// the operations used here, which tells the word from the three-operand form.
constexpr UInt32 Combine(int op, int source0, int modifier0, int source1, int modifier1, int scale = 1)
{
    return UInt32(source1) | UInt32(modifier1) << 2 | UInt32(op) << 8 | UInt32(source0) << 16 |
           UInt32(modifier0) << 18 | UInt32(scale) << 24;
}

// Three-operand form: the third operand is source2's alpha, or one minus it.
constexpr UInt32 Combine3(int choice, int source0, int source1, int source2, bool oneMinusAlpha, int scale = 1)
{
    // Bit 15 (0x8000) marks the three-operand form, and bits 8-14 then hold source2, the one-minus
    // flag and the choice instead of an operation. A lerp of texture, prev and one minus the
    // constant's alpha packs to 0x01018A00: 0x200 for the constant, 0x800 for the flag, 0x8000 for
    // the form, 0x10000 for texture and 0x1000000 for scale 1.
    return UInt32(source1) | UInt32(source2) << 8 | UInt32(oneMinusAlpha ? 1 : 0) << 11 | UInt32(choice) << 13 |
           0x8000u | UInt32(source0) << 16 | UInt32(scale) << 24;
}

// Packs to 0x01010100: scale 1, source0 texture, operation multiply, and source1 prev, which is 0.
const UInt32 kModulate = Combine(kMultiply, kTexture, kModNone, kPrev, kModNone);

// Builds a key from a freshly constructed state that setUp changes, so a test names just the
// fields it cares about. The fog mode is a separate argument because BuildFixedFunctionKey takes
// it apart from the state.
FixedFunctionKey KeyOf(const std::function<void(FixedFunctionStateGLES&)>& setUp, int fogMode = 0,
                       bool hasAlphaTestQCOM = false)
{
    FixedFunctionStateGLES state;
    setUp(state);
    ScopedGraphicsCaps caps;
    // Has to be set before the key is built: with this capability the alpha test is left out of
    // the key.
    gGraphicsCaps.hasAlphaTestQCOM = hasAlphaTestQCOM;
    FixedFunctionKey key;
    BuildFixedFunctionKey(key, state, fogMode);
    return key;
}

// Uniform blocks follow the context capability and not the GLSL version, so the two are separate
// parameters; version 300 text without blocks is possible and is used below.
std::string VertexText(const FixedFunctionKey& key, int version, bool uniformBlocks)
{
    ScopedGraphicsCaps caps;
    gGraphicsCaps.isGLES3Context = uniformBlocks;
    return GenerateFixedFunctionVertexText(key, version);
}

void Texture(FixedFunctionStateGLES& state, int unit, UInt32 color, UInt32 alpha, int texGen = 0, int dimension = 2)
{
    // Raises the active count and never lowers it, so units can be set in any order. A unit
    // skipped in between counts as active with its reset values.
    state.activeTextureUnits = std::max(state.activeTextureUnits, unit + 1);
    state.units[unit].colorCombiner = color;
    state.units[unit].alphaCombiner = alpha;
    state.units[unit].texGen = texGen;
    state.units[unit].dimension = dimension;
}

TEST(FixedFunctionKey, ResetStateGivesTheEmptyKey)
{
    const FixedFunctionKey key = KeyOf([](FixedFunctionStateGLES&) {});
    // All ones stands for no lights: each light has four bits, and an unused slot holds 0xF.
    EXPECT_EQ(0xFFFFFFFFu, key.lightTypes);
    EXPECT_EQ(0u, key.texCoordFlags);
    EXPECT_EQ(0, key.cubeMask);
    EXPECT_EQ(0, key.unitCount);
    EXPECT_EQ(0, key.lightCount);
    EXPECT_EQ(0, key.fogMode);
    EXPECT_EQ(0, key.alphaTest);
    EXPECT_EQ(0, key.flags);
    // Units past the active count keep all-ones combiner words but a texgen of 0, so equal states
    // give equal values in the unused slots too.
    for (int i = 0; i < kFixedFunctionMaxUnits; ++i)
    {
        EXPECT_EQ(0xFFFFFFFFu, key.colorCombiner[i]);
        EXPECT_EQ(0xFFFFFFFFu, key.alphaCombiner[i]);
        EXPECT_EQ(0, key.texGen[i]);
    }
    EXPECT_EQ(0xFF, key.unused[0]);
    EXPECT_EQ(0xFF, key.unused[1]);
}

TEST(FixedFunctionKey, LightingFields)
{
    struct Case
    {
        bool lighting;
        int lightCount;
        // Copied into the state's fixed light array from index 0; lights that a case leaves out
        // keep their reset types.
        std::vector<int> types;
        bool separateSpecular;
        int colorMaterial;
        UInt32 lightTypes;
        int count;
        UInt8 flags;
        bool error;
    };
    // Light 0 sits in the lowest four bits of lightTypes, so types {1, 1, 2} give 0xFFFFF211. The
    // all-directional flag holds while no counted light differs from type 1, which includes having
    // no lights. Colour material 1 sets the emission flag, 2 the ambient-diffuse flag and 0
    // neither; 7 logs an error and sets neither.
    const Case cases[] = {
        // Light fields are ignored while lighting is off.
        {false, 2, {0, 2}, true, 1, 0xFFFFFFFFu, 0, 0, false},
        {true, 0, {}, false, 0, 0xFFFFFFFFu, 0, kFFLighting | kFFAllLightsDirectional, false},
        {true, 1, {1}, false, 0, 0xFFFFFFF1u, 1, kFFLighting | kFFAllLightsDirectional, false},
        {true, 2, {0, 2}, true, 2, 0xFFFFFF20u, 2, kFFLighting | kFFSeparateSpecular | kFFAmbientDiffuseFromColor, false},
        {true, 3, {1, 1, 2}, false, 1, 0xFFFFF211u, 3, kFFLighting | kFFEmissionFromColor, false},
        {true, 1, {1}, false, 7, 0xFFFFFFF1u, 1, kFFLighting | kFFAllLightsDirectional, true},
        // Counts beyond the eight recorded lights are cut; negative counts are none.
        {true, 12, {1, 1, 1, 1, 1, 1, 1, 1}, false, 0, 0x11111111u, 8, kFFLighting | kFFAllLightsDirectional, false},
        {true, -3, {}, false, 0, 0xFFFFFFFFu, 0, kFFLighting | kFFAllLightsDirectional, false},
    };
    for (const Case& c : cases)
    {
        // A capture for each case, so an error logged by one cannot satisfy or spoil the next.
        LogCapture log;
        const FixedFunctionKey key = KeyOf([&](FixedFunctionStateGLES& s) {
            s.lighting = c.lighting;
            s.lightCount = c.lightCount;
            for (size_t i = 0; i < c.types.size(); ++i)
                s.lightTypes[i] = c.types[i];
            s.separateSpecular = c.separateSpecular;
            s.colorMaterial = c.colorMaterial;
        });
        EXPECT_EQ(c.lightTypes, key.lightTypes) << c.lightCount;
        EXPECT_EQ(c.count, key.lightCount);
        EXPECT_EQ(c.flags, key.flags);
        // Compared both ways: the supported modes, and a bad mode while lighting is off, must not
        // log.
        EXPECT_EQ(c.error, log.Contains("Unsupported color material mode"));
    }
}

TEST(FixedFunctionKey, DrawFogAndAlphaFields)
{
    EXPECT_EQ(kFFNoVertexColor, KeyOf([](FixedFunctionStateGLES& s) { s.vertexColorPresent = false; }).flags);
    // Primitive type 5 is points and is the value that sets the flag; its neighbour 4 leaves the
    // flags at 0.
    EXPECT_EQ(kFFPoints, KeyOf([](FixedFunctionStateGLES& s) { s.primitiveType = 5; }).flags);
    EXPECT_EQ(0, KeyOf([](FixedFunctionStateGLES& s) { s.primitiveType = 4; }).flags);

    // The unset mode -1 becomes 0, no fog. 0x102 becomes 2, so the higher bit does not reach the
    // key.
    const std::pair<int, int> fog[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {0x102, 2}};
    for (const auto& f : fog)
        EXPECT_EQ(f.second, KeyOf([](FixedFunctionStateGLES&) {}, f.first).fogMode) << f.first;

    struct AlphaCase
    {
        int function;
        bool qcom;
        int expected;
        bool error;
    };
    // Function 5 turns into 0 when the GL extension does the test, so the shader needs no variant
    // for it. 0, 8 and 255 mean no shader test and pass silently, while 20 also gives 0 but logs
    // an error.
    const AlphaCase alpha[] = {
        {5, false, 5, false}, {5, true, 0, false}, {1, false, 1, false}, {7, false, 7, false},
        {0, false, 0, false}, {8, false, 0, false}, {255, false, 0, false}, {20, false, 0, true},
    };
    for (const AlphaCase& a : alpha)
    {
        LogCapture log;
        const FixedFunctionKey key = KeyOf([&](FixedFunctionStateGLES& s) { s.alphaTestFunction = UInt8(a.function); },
                                           0, a.qcom);
        EXPECT_EQ(a.expected, key.alphaTest) << a.function;
        EXPECT_EQ(a.error, log.Contains("Unsupported alpha test function 20")) << a.function;
    }
}

TEST(FixedFunctionKey, TextureUnitFields)
{
    // Each unit shows one way for a coordinate to be treated, so that every expected flag bit
    // below can be traced to one unit.
    const FixedFunctionKey key = KeyOf([](FixedFunctionStateGLES& s) {
        Texture(s, 0, kModulate, kModulate);
        Texture(s, 1, 11, 12, 0, 4);              // cube, identity: no matrix
        Texture(s, 2, 21, 22, 3);                 // texgen with an identity matrix
        Texture(s, 3, 31, 32);
        s.units[3].identityMatrix = false;        // through its matrix
        Texture(s, 4, 41, 42);
        s.units[4].identityMatrix = false;
        s.units[4].projectiveMatrix = true;
        Texture(s, 5, 51, 52, -1);                // unset texgen counts as none
        s.units[6].colorCombiner = 99;            // beyond the active count
    });
    EXPECT_EQ(6, key.unitCount);
    EXPECT_EQ(0x02, key.cubeMask);
    // Two bits per unit, starting at bit 2 * unit. Texgen on unit 2 and the matrix on unit 3 set
    // the lower bit, at 4 and 6; the projective matrix on unit 4 sets both, at 8 and 9. Units 0, 1
    // and 5 add nothing.
    EXPECT_EQ((1u << 4) | (1u << 6) | (1u << 8) | (1u << 9), key.texCoordFlags);
    EXPECT_EQ(31u, key.colorCombiner[3]);
    EXPECT_EQ(32u, key.alphaCombiner[3]);
    EXPECT_EQ(3, key.texGen[2]);
    // The unset value is stored as it stands, although it sets no coordinate flag.
    EXPECT_EQ(-1, key.texGen[5]);
    EXPECT_EQ(0xFFFFFFFFu, key.colorCombiner[6]);
    EXPECT_EQ(0, key.texGen[6]);

    // The unit count is held between 0 and 8, so the per-unit arrays of the key are never indexed
    // out of range.
    EXPECT_EQ(8, KeyOf([](FixedFunctionStateGLES& s) { s.activeTextureUnits = 16; }).unitCount);
    EXPECT_EQ(0, KeyOf([](FixedFunctionStateGLES& s) { s.activeTextureUnits = -2; }).unitCount);
}

// The three orderings decide what the cache shares: keys that are equivalent under the vertex or
// fragment ordering use one shader for that stage, while the program ordering tells apart keys
// that differ in either.
TEST(FixedFunctionKey, OrderingsCompareOnlyTheirFields)
{
    const auto base = [](FixedFunctionStateGLES& s) {
        s.lighting = true;
        s.lightCount = 1;
        Texture(s, 0, kModulate, kModulate);
    };
    const FixedFunctionKey a = KeyOf(base);
    // Differs only beyond the unit count: the same for all three.
    FixedFunctionKey unused = a;
    // The base key has one active unit, so slots 3 and 5 must not count. If they did, stale values
    // there would create duplicate programs.
    unused.colorCombiner[3] = 7;
    unused.texGen[5] = 2;
    // Differs in the fragment stage only.
    const FixedFunctionKey alpha = KeyOf([&](FixedFunctionStateGLES& s) { base(s); s.units[0].alphaCombiner = 1; });
    const FixedFunctionKey test = KeyOf([&](FixedFunctionStateGLES& s) { base(s); s.alphaTestFunction = 2; });
    // Differs in the vertex stage only.
    const FixedFunctionKey light = KeyOf([&](FixedFunctionStateGLES& s) { base(s); s.lightTypes[0] = 2; });
    const FixedFunctionKey points = KeyOf([&](FixedFunctionStateGLES& s) { base(s); s.primitiveType = 5; });

    // Equivalence as an ordered map sees it: neither key sorts before the other.
    const auto same = [](auto less, const FixedFunctionKey& x, const FixedFunctionKey& y) {
        return !less(x, y) && !less(y, x);
    };
    FixedFunctionProgramLess program;
    FixedFunctionVertexLess vertex;
    FixedFunctionFragmentLess fragment;
    EXPECT_TRUE(same(program, a, unused) && same(vertex, a, unused) && same(fragment, a, unused));
    for (const FixedFunctionKey* k : {&alpha, &test})
    {
        EXPECT_FALSE(same(program, a, *k));
        EXPECT_TRUE(same(vertex, a, *k));
        EXPECT_FALSE(same(fragment, a, *k));
    }
    for (const FixedFunctionKey* k : {&light, &points})
    {
        EXPECT_FALSE(same(program, a, *k));
        EXPECT_FALSE(same(vertex, a, *k));
        EXPECT_TRUE(same(fragment, a, *k));
    }
    // Fields compare as numbers in their order: lightTypes decides before the unit count.
    FixedFunctionKey low = a, high = a;
    // The two fields are made to disagree. low has the smaller lightTypes but 5 units against 1,
    // so it would sort second if the unit count were compared first.
    low.lightTypes = 1;
    low.unitCount = 5;
    high.lightTypes = 2;
    EXPECT_TRUE(program(low, high));
    EXPECT_FALSE(program(high, low));
}

// One row of the golden table. The name is also the file stem: unlit_200 is compared with
// ff/unlit_200.vert and ff/unlit_200.frag.
struct GoldenCase
{
    const char* name;
    int version;
    // Affects the vertex text alone; the fragment generator is called without it.
    bool uniformBlocks;
    int fogMode;
    std::function<void(FixedFunctionStateGLES&)> setUp;
};

// Keys of every kind of fixed-function state, with the text version and
// uniform-block choice of their golden texts.
std::vector<GoldenCase> GoldenCases()
{
    // Unit 0 has equal colour and alpha words, while unit 1 has different ones, a scale of 2 and a
    // projective matrix. Both GLSL versions use this setup, so their golden texts differ by
    // version, fog and uniform blocks and not by state.
    const auto texturedCombiners = [](FixedFunctionStateGLES& s) {
        Texture(s, 0, kModulate, kModulate);
        Texture(s, 1, Combine(kAdd, kTexture, kModNone, kConstant, kModNone, 2),
                Combine(kMultiply, kTexture, kModAlpha, kPrev, kModNone));
        s.units[1].identityMatrix = false;
        s.units[1].projectiveMatrix = true;
        s.alphaTestFunction = 5;
    };
    // Puts a different texgen mode on each of the first three units and a plain cube lookup on the
    // fourth, and mixes two- and three-operand words. Points without vertex colour are included so
    // that both flags reach the golden text.
    const auto texGens = [](FixedFunctionStateGLES& s) {
        Texture(s, 0, Combine3(kThreeLerp, kTexture, kPrev, kConstant, true),
                Combine3(kThreeLerp, kTexture, kPrev, kConstant, true), 4, 4); // cube reflection
        Texture(s, 1, Combine(kDot3, kTexture, kModNone, kPrev, kModNone),
                Combine(kReplace, kPrev, kModNone, kPrev, kModNone), 2);      // object linear
        Texture(s, 2, Combine3(kThreeMultiplyAdd, kTexture, kPrev, kVertexColor, false),
                Combine(kSubtract, kTexture, kModOneMinus, kPrev, kModOneMinusAlpha), 1); // sphere map
        Texture(s, 3, kModulate, kModulate, 0, 4);                           // cube, identity
        s.alphaTestFunction = 1;
        s.primitiveType = 5;
        s.vertexColorPresent = false;
    };
    return {
        {"unlit_200", 200, false, 0, [](FixedFunctionStateGLES&) {}},
        {"unlit_300_ubo", 300, true, 0, [](FixedFunctionStateGLES&) {}},
        {"lit_directional_200", 200, false, 0,
         [](FixedFunctionStateGLES& s) {
             s.lighting = true;
             s.colorMaterial = 0;
             // The light's type is left at its reset value, which is directional.
             s.lightCount = 1;
         }},
        {"lit_spot_point_specular_linear_200", 200, false, 1,
         [](FixedFunctionStateGLES& s) {
             s.lighting = true;
             s.separateSpecular = true;
             s.colorMaterial = 2;
             s.lightCount = 2;
             s.lightTypes[0] = 0;
             s.lightTypes[1] = 2;
             Texture(s, 0, kModulate, kModulate);
         }},
        {"lit_emission_nolights_exp_300_ubo", 300, true, 2,
         [](FixedFunctionStateGLES& s) {
             // Lighting with no light count set: the text has to work with lighting on and nothing
             // to add up.
             s.lighting = true;
             s.colorMaterial = 1;
         }},
        {"textured_combiners_exp2_200", 200, false, 3, texturedCombiners},
        {"textured_combiners_300_ubo", 300, true, 0, texturedCombiners},
        {"texgen_200", 200, false, 0, texGens},
        {"texgen_300_ubo", 300, true, 0, texGens},
    };
}

TEST(FixedFunctionText, GoldenTexts)
{
    for (const GoldenCase& c : GoldenCases())
    {
        // One key feeds both generators, as in the cache, so the two golden files of a case
        // describe stages that belong together.
        const FixedFunctionKey key = KeyOf(c.setUp, c.fogMode);
        ExpectGoldenText(VELMO_TEST_FIXTURES, std::string("ff/") + c.name + ".vert",
                         VertexText(key, c.version, c.uniformBlocks));
        ExpectGoldenText(VELMO_TEST_FIXTURES, std::string("ff/") + c.name + ".frag",
                         GenerateFixedFunctionFragmentText(key, c.version));
    }
}

int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping matches count as well: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(FixedFunctionText, AlphaTestConditions)
{
    // Indexed by alpha function. These are the conditions for discarding, the opposite of the
    // comparison that passes: function 5 passes greater values, so its text discards on <=.
    // Entries 0 and 1 are blank because the loop starts at 2.
    const char* const conditions[] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
    for (int function = 2; function <= 7; ++function)
    {
        const FixedFunctionKey key = KeyOf([&](FixedFunctionStateGLES& s) { s.alphaTestFunction = UInt8(function); });
        const std::string text = GenerateFixedFunctionFragmentText(key, 200);
        // The pattern runs to the closing brace of the function, so it also checks that the test
        // is the last statement, after the combiners have produced the final alpha.
        EXPECT_NE(std::string::npos, text.find(std::string("    if (color.a ") + conditions[function] +
                                               "_glesAlphaTestReference)\n        discard;\n}\n"))
            << function;
    }
    // With GL doing the test there is no discard at all.
    const FixedFunctionKey qcom = KeyOf([](FixedFunctionStateGLES& s) { s.alphaTestFunction = 5; }, 0, true);
    const std::string text = GenerateFixedFunctionFragmentText(qcom, 200);
    EXPECT_EQ(std::string::npos, text.find("discard"));
    EXPECT_EQ(std::string::npos, text.find("_glesAlphaTestReference"));
}

TEST(FixedFunctionText, OneCombinerLineWhenColourAndAlphaAgree)
{
    const FixedFunctionKey key = KeyOf([](FixedFunctionStateGLES& s) {
        Texture(s, 0, kModulate, kModulate);
        Texture(s, 1, kModulate, Combine(kReplace, kTexture, kModNone, kPrev, kModNone));
        Texture(s, 2, kModulate, kModulate);
    });
    const std::string text = GenerateFixedFunctionFragmentText(key, 300);
    // Units 0 and 2 each write the whole colour in one line. Unit 1 has a different alpha word and
    // is split into an rgb line and an alpha line, which gives counts of 2, 1 and 1.
    EXPECT_EQ(2, Occurrences(text, "        color = "));
    EXPECT_EQ(1, Occurrences(text, "        color.rgb = "));
    EXPECT_EQ(1, Occurrences(text, "        color.a = "));
}

TEST(FixedFunctionText, DirectionalLightNeedsNoEyePosition)
{
    // The light type is not set, so this uses the reset type, directional. Such a light is
    // computed from the normal alone, and the modelview matrix and eye position can be left out of
    // the vertex shader.
    const FixedFunctionKey key = KeyOf([](FixedFunctionStateGLES& s) {
        s.lighting = true;
        s.colorMaterial = 0;
        s.lightCount = 1;
    });
    const std::string text = VertexText(key, 200, false);
    EXPECT_EQ(std::string::npos, text.find("highp vec4 eyePosition"));
    EXPECT_EQ(std::string::npos, text.find("glstate_matrix_modelview0"));
    EXPECT_EQ(1, Occurrences(text, "color += computeDirLight(light0, eyeNormal, vertexColor);"));
    EXPECT_EQ(0, Occurrences(text, "color += computeSpotLight"));
}

TEST(FixedFunctionText, LightCallsStopAtFourLights)
{
    const FixedFunctionKey key = KeyOf([](FixedFunctionStateGLES& s) {
        s.lighting = true;
        s.colorMaterial = 0;
        // Six lights fit in the key, which records up to eight, but the text calls the light
        // function for the first four.
        s.lightCount = 6;
        // All slots become point lights, so that each emitted call has the same form and can be
        // counted with one pattern.
        for (int& type : s.lightTypes)
            type = 2;
    });
    const std::string text = VertexText(key, 300, false);
    EXPECT_EQ(4, Occurrences(text, "    color += computePointLight(light"));
    // Index 3 belongs to the fourth and last light used. Uniform blocks are off here, so its
    // parameters are declared as plain uniforms even in version 300.
    EXPECT_EQ(1, Occurrences(text, "uniform vec4 velmo_LightAtten3;\n"));
    EXPECT_NE(std::string::npos, text.find("highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;"));
}

struct CombinerCase
{
    UInt32 word;
    // Shows up in the output just through the constant colour's name, such as
    // _glesTextureEnvColor3 for unit 3.
    int unit;
    int writeKind;
    // Empty where the write kind has nothing to emit.
    const char* line;
};

TEST(FixedFunctionText, CombinerTranslation)
{
    // Scale 1 adds no factor. The dot products write all four channels during the RGB pass, so
    // their alpha pass emits nothing and cannot overwrite the result. The two-operand lerp is
    // 0x01020500: its operation value 5 puts 01 in bits 8-9, which reads as texture, and leaves
    // bit 11 clear, so the blend factor is the plain texture alpha.
    const CombinerCase cases[] = {
        {Combine(kReplace, kTexture, kModNone, kPrev, kModNone), 0, kCombinerWriteRGBA, "        color = (texture).rgba;\n"},
        {kModulate, 0, kCombinerWriteRGBA, "        color = (texture).rgba * (prev).rgba;\n"},
        {Combine(kMultiply, kTexture, kModNone, kPrev, kModNone, 2), 0, kCombinerWriteRGB,
         "        color.rgb = (texture).rgb * (prev).rgb * float(2.0);\n"},
        {Combine(kAdd, kTexture, kModNone, kConstant, kModNone, 4), 3, kCombinerWriteAlpha,
         "        color.a = ((texture).a + (_glesTextureEnvColor3).a) * float(4.0);\n"},
        {Combine(kAddSigned, kTexture, kModNone, kVertexColor, kModNone), 0, kCombinerWriteRGB,
         "        color.rgb = ((texture).rgb + (v_color).rgb - vec3(0.5));\n"},
        {Combine(kAddSigned, kTexture, kModNone, kVertexColor, kModNone), 0, kCombinerWriteAlpha,
         "        color.a = ((texture).a + (v_color).a - float(0.5));\n"},
        {Combine(kSubtract, kTexture, kModOneMinus, kPrev, kModOneMinusAlpha), 0, kCombinerWriteRGBA,
         "        color = ((vec4(1.0) - texture).rgba - (vec4(1.0) - prev).aaaa);\n"},
        {Combine(kMultiply, kTexture, kModAlpha, kPrev, kModOneMinusAlpha), 0, kCombinerWriteRGB,
         "        color.rgb = (texture).aaa * (vec4(1.0) - prev).aaa;\n"},
        // Two-operand lerp: its third operand decodes from the operation bits (texture alpha).
        {Combine(kLerp, kConstant, kModNone, kPrev, kModNone), 1, kCombinerWriteRGBA,
         "        color = mix((prev).rgba, (_glesTextureEnvColor1).rgba, (texture).a);\n"},
        {Combine(kDot3, kTexture, kModNone, kPrev, kModNone), 0, kCombinerWriteRGB,
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5))), (texture).a);\n"},
        {Combine(kDot3, kTexture, kModNone, kPrev, kModNone), 0, kCombinerWriteAlpha, ""},
        {Combine(kDot3Alpha, kTexture, kModNone, kVertexColor, kModNone, 2), 0, kCombinerWriteRGBA,
         "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))) * float(2.0);\n"},
        {Combine(kDot3Alpha, kTexture, kModNone, kVertexColor, kModNone), 0, kCombinerWriteAlpha, ""},
        {Combine3(kThreeLerp, kTexture, kPrev, kConstant, true), 2, kCombinerWriteRGBA,
         "        color = mix((prev).rgba, (texture).rgba, (vec4(1.0) - _glesTextureEnvColor2).a);\n"},
        {Combine3(kThreeMultiplyAdd, kTexture, kPrev, kVertexColor, false), 0, kCombinerWriteRGB,
         "        color.rgb = ((texture).rgb * (v_color).aaa + (prev).rgb);\n"},
        {Combine3(kThreeMultiplySubtract, kTexture, kPrev, kVertexColor, true), 0, kCombinerWriteAlpha,
         "        color.a = ((texture).a * (vec4(1.0) - v_color).a - (prev).a);\n"},
        // Modifiers above 3 take no swizzle.
        {Combine(kReplace, kTexture, 5, kPrev, kModNone), 0, kCombinerWriteRGBA, "        color = (texture);\n"},
        // Scale 0 is written as it stands.
        {Combine(kReplace, kPrev, kModNone, kPrev, kModNone, 0), 0, kCombinerWriteRGBA,
         "        color = (prev).rgba * float(0.0);\n"},
    };
    for (const CombinerCase& c : cases)
    {
        LogCapture log;
        std::string out;
        EmitCombiner(out, c.unit, c.word, c.writeKind);
        EXPECT_EQ(c.line, out) << std::hex << c.word;
        // Translating these words must not log, not even for the modifier above 3 or the scale of
        // 0.
        EXPECT_EQ(0u, log.Count()) << log.Console();
    }
}

TEST(FixedFunctionText, CombinerFaultsAreReported)
{
    {
        LogCapture log;
        std::string out;
        // The fallback still emits a complete lerp line, so the shader compiles and the fault
        // shows up as a warning.
        EmitCombiner(out, 0, Combine3(kThreeUnsupported, kTexture, kPrev, kConstant, false), kCombinerWriteRGB);
        EXPECT_EQ("        color.rgb = mix((prev).rgb, (texture).rgb, (_glesTextureEnvColor0).a);\n", out);
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ(kLogTypeWarning, log.Entries()[0].type);
        EXPECT_TRUE(log.Contains("Combiner function not supported by OpenGLES, defaulting to LERP!"));
    }
    // The substitute is opaque white in the width of the write: a vec4, a vec3 or a float. A
    // mismatched width would not compile.
    const std::pair<int, const char*> unsupported[] = {
        {kCombinerWriteRGBA, "        color = vec4(1.0);\n"},
        {kCombinerWriteRGB, "        color.rgb = vec3(1.0);\n"},
        {kCombinerWriteAlpha, "        color.a = float(1.0);\n"},
    };
    for (const auto& u : unsupported)
    {
        LogCapture log;
        std::string out;
        // Operation 12 leaves bit 15 clear, so the word is read as a two-operand one and its
        // number appears in the message.
        EmitCombiner(out, 0, Combine(12, kTexture, kModNone, kPrev, kModNone), u.first);
        EXPECT_EQ(u.second, out);
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
        EXPECT_TRUE(log.Contains("Error: Unsupported combiner operation 12"));
    }
    {
        LogCapture log;
        std::string out;
        // Source 4 does not fit the two bits a word has for a source, so the source emitter is
        // called directly. The modifier is still applied to the white substitute, which gives one
        // minus one.
        EmitCombinerSource(out, 0, kCombinerWriteRGB, kModOneMinus, 4);
        EXPECT_EQ("(vec4(1.0) - vec4(1.0)).rgb", out);
        EXPECT_EQ("Error: Unsupported combiner source 4\n", log.Console());
        EXPECT_EQ(0u, log.Count()); // console only
    }
}

// Counts the GL work the caches ask for and hands out fresh names.
class FakeCompiler : public FixedFunctionCompiler
{
public:
    int version = 200;
    bool linkFails = false;
    // Shaders and programs draw from one counter, so no two objects share a name. It starts at 1
    // because 0 stands for a failed program.
    UInt32 nextName = 1;
    // Kept in the order of compilation, so an index tells which request produced a text.
    std::vector<std::string> vertexTexts, fragmentTexts;
    std::vector<UInt32> deletedShaders;
    int programsDestroyed = 0;
    // Copies, not pointers, so the records stay valid after DestroyProgram deletes the originals.
    std::vector<FixedFunctionProgram> links;

    int GlslVersion() const override { return version; }
    UInt32 CompileShader(FixedFunctionShaderKind kind, const std::string& text) override
    {
        (kind == kFFVertexShader ? vertexTexts : fragmentTexts).push_back(text);
        return nextName++;
    }
    FixedFunctionProgram* CreateProgram(UInt32 vertexShader, UInt32 fragmentShader) override
    {
        FixedFunctionProgram* program = new FixedFunctionProgram;
        // A failed link still returns an object, with program 0. The cache therefore has something
        // to store for that key.
        program->program = linkFails ? 0 : nextName++;
        program->vertexShader = vertexShader;
        program->fragmentShader = fragmentShader;
        links.push_back(*program);
        return program;
    }
    void DeleteShader(UInt32 shader) override { deletedShaders.push_back(shader); }
    void DestroyProgram(FixedFunctionProgram* program) override
    {
        ++programsDestroyed;
        // Programs are allocated in CreateProgram and released here; the cache holds them in
        // between and hands them back on Clear.
        delete program;
    }
};

TEST(FixedFunctionCache, ProgramsShareTheStageTheyAgreeOn)
{
    ScopedGraphicsCaps caps;
    // GetProgram generates the vertex text from this capability, so it must match the
    // uniform-block argument of the VertexText call it is compared with below.
    gGraphicsCaps.isGLES3Context = true;
    FakeCompiler compiler;
    compiler.version = 300;
    FixedFunctionProgramCache cache;
    const auto base = [](FixedFunctionStateGLES& s) { Texture(s, 0, kModulate, kModulate); };
    const FixedFunctionKey a = KeyOf(base);
    // Differs from the base key in the alpha word alone, which is a fragment-stage field.
    const FixedFunctionKey alpha = KeyOf([&](FixedFunctionStateGLES& s) {
        base(s);
        s.units[0].alphaCombiner = Combine(kReplace, kTexture, kModNone, kPrev, kModNone);
    });
    const FixedFunctionKey points = KeyOf([&](FixedFunctionStateGLES& s) { base(s); s.primitiveType = 5; });

    FixedFunctionProgram* first = cache.GetProgram(a, compiler);
    FixedFunctionProgram* second = cache.GetProgram(alpha, compiler);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->vertexShader, second->vertexShader);
    EXPECT_NE(first->fragmentShader, second->fragmentShader);
    // Two programs from three compilations: the second key reused the vertex shader, and just its
    // fragment text was new.
    EXPECT_EQ(1u, compiler.vertexTexts.size());
    EXPECT_EQ(2u, compiler.fragmentTexts.size());
    EXPECT_EQ(VertexText(a, 300, true), compiler.vertexTexts[0]);
    EXPECT_EQ(GenerateFixedFunctionFragmentText(alpha, 300), compiler.fragmentTexts[1]);

    // The reverse case: points change the vertex stage, and the fragment shader of the first
    // program is reused.
    FixedFunctionProgram* third = cache.GetProgram(points, compiler);
    EXPECT_NE(first->vertexShader, third->vertexShader);
    EXPECT_EQ(first->fragmentShader, third->fragmentShader);

    // Known keys cost no GL work.
    EXPECT_EQ(first, cache.GetProgram(a, compiler));
    EXPECT_EQ(3u, compiler.links.size());
    EXPECT_EQ(3u, cache.ProgramCount());
    EXPECT_EQ(2u, cache.VertexShaderCount());
    EXPECT_EQ(2u, cache.FragmentShaderCount());

    cache.Clear(compiler);
    // Two vertex and two fragment shaders. Three programs refer to them, but each shared shader is
    // deleted once.
    EXPECT_EQ(4u, compiler.deletedShaders.size());
    EXPECT_EQ(3, compiler.programsDestroyed);
    EXPECT_EQ(0u, cache.ProgramCount() + cache.VertexShaderCount() + cache.FragmentShaderCount());
    cache.GetProgram(a, compiler);
    // Clearing forgets the shaders as well as the programs, so the known key compiles its vertex
    // text again, the third in total.
    EXPECT_EQ(3u, compiler.vertexTexts.size());
    cache.Clear(compiler);
}

// A program that fails to link keeps its entry, so drawing with the same key again does not repeat
// the compile and link.
TEST(FixedFunctionCache, FailedProgramsStayCached)
{
    FakeCompiler compiler;
    compiler.linkFails = true;
    FixedFunctionProgramCache cache;
    const FixedFunctionKey key = KeyOf([](FixedFunctionStateGLES&) {});
    FixedFunctionProgram* program = cache.GetProgram(key, compiler);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(0u, program->program);
    // The same object comes back, and callers tell the failure by its program name of 0, not by a
    // null pointer.
    EXPECT_EQ(program, cache.GetProgram(key, compiler));
    EXPECT_EQ(1u, compiler.links.size());
    cache.Clear(compiler);
    // The failed entry owns an object as well and has to go through DestroyProgram like the
    // others.
    EXPECT_EQ(1, compiler.programsDestroyed);
}

TEST(FixedFunctionCache, AttributeLocationsBelowTheLimit)
{
    const auto eight = FixedFunctionAttributeLocations(8);
    // The limit cuts the table at locations 0 to 7. Texture coordinates start at location 3, so
    // _glesMultiTexCoord4 is the last that fits.
    ASSERT_EQ(8u, eight.size());
    EXPECT_STREQ("_glesVertex", eight[0].name);
    EXPECT_STREQ("_glesNormal", eight[2].name);
    EXPECT_EQ(2, eight[2].location);
    EXPECT_STREQ("_glesMultiTexCoord4", eight[7].name);
    EXPECT_EQ(7, eight[7].location);
    const auto sixteen = FixedFunctionAttributeLocations(16);
    // The whole table has eleven entries, so a higher limit adds nothing.
    ASSERT_EQ(11u, sixteen.size());
    EXPECT_STREQ("_glesMultiTexCoord7", sixteen[10].name);
    EXPECT_EQ(10, sixteen[10].location);
    EXPECT_TRUE(FixedFunctionAttributeLocations(0).empty());
}

// The caches over the process's context: what the device's compiler does,
// without the program's parameter discovery.
class MesaCompiler : public FixedFunctionCompiler
{
public:
    // Follows the level the process was started with, since a context accepts just the versions it
    // supports.
    int GlslVersion() const override { return GetGfxTestLevel() == 3 ? 300 : 200; }
    UInt32 CompileShader(FixedFunctionShaderKind kind, const std::string& text) override
    {
        return CompileShaderForTest(kind == kFFVertexShader ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, text);
    }
    FixedFunctionProgram* CreateProgram(UInt32 vertexShader, UInt32 fragmentShader) override
    {
        FixedFunctionProgram* program = new FixedFunctionProgram;
        program->vertexShader = vertexShader;
        program->fragmentShader = fragmentShader;
        // In GL an attribute binding takes effect at the next link, so the locations are bound in
        // the callback given to the link helper and not on the finished program.
        program->program = LinkProgramForTest(vertexShader, fragmentShader, [](GLuint name) {
            for (const FixedFunctionAttribute& attribute : FixedFunctionAttributeLocations(gGraphicsCaps.maxVertexAttribs))
                gGL.BindAttribLocation(name, attribute.location, attribute.name);
        });
        return program;
    }
    void DeleteShader(UInt32 shader) override { gGL.DeleteShader(shader); }
    void DestroyProgram(FixedFunctionProgram* program) override
    {
        // A failed link has no GL program to delete, but its object is still freed.
        if (program->program != 0)
            gGL.DeleteProgram(program->program);
        delete program;
    }
};

// Adds nothing to the context fixture; it gives these tests a suite name of their own.
class FixedFunctionMesa : public GfxContextTest
{
};

// Every golden key's texts, in the version of the process's level, compile
// and link, with the attributes at their fixed locations.
TEST_F(FixedFunctionMesa, GeneratedProgramsCompileAndLink)
{
    MesaCompiler compiler;
    // A local cache, apart from the per-level ones the device uses, so that the test neither finds
    // nor leaves programs there.
    FixedFunctionProgramCache cache;
    for (const GoldenCase& c : GoldenCases())
    {
        SCOPED_TRACE(c.name);
        // The version and uniform-block fields of the golden case are not used here; the compiler
        // and the current context decide both.
        FixedFunctionProgram* program = cache.GetProgram(KeyOf(c.setUp, c.fogMode), compiler);
        ASSERT_NE(nullptr, program);
        // A failed link stops the test here, because the attribute queries below need a linked
        // program.
        ASSERT_NE(0u, program->program);
        // The position is used by every generated vertex shader, so it must be active at 0; the
        // loop below would also accept -1.
        EXPECT_EQ(0, gGL.GetAttribLocation(program->program, "_glesVertex"));
        // Attributes the program does not use are inactive (-1).
        for (const FixedFunctionAttribute& attribute : FixedFunctionAttributeLocations(gGraphicsCaps.maxVertexAttribs))
        {
            const GLint location = gGL.GetAttribLocation(program->program, attribute.name);
            EXPECT_TRUE(location == -1 || location == attribute.location) << attribute.name << " at " << location;
        }
    }
    // The GL objects are released through the compiler that created them, while the context still
    // exists.
    cache.Clear(compiler);
}
} // namespace fixed_function_tests
