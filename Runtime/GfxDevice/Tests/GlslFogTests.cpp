// Shader text processing: section cutting, default precision, the small text
// scanners and the fog patcher (golden texts under Fixtures/fog).
#include <string>
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GLES/GlslFogPatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"
#include "Runtime/GfxDevice/Tests/GlslFogTestSupport.h"

namespace glsl_fog_tests
{
// One cut of a shader text: the section expected between the directive and its matching #endif,
// and the text expected to remain once the block is gone.
struct SectionCase
{
    const char* text;
    const char* section;
    const char* rest; // null: rest left as it was
};

// The matching #endif is found by counting nested conditionals. If the block is absent or never
// closed, the section comes back empty and the rest is not written.
TEST(GlslFogText, ExtractSectionCutsTheMatchingBlock)
{
    const SectionCase cases[] = {
        {"common\n#ifdef VERTEX\nvoid main(){}\n#endif\ntail", "\nvoid main(){}\n", "common\ntail"},
        // Nested blocks of every "#if" kind stay in the section.
        {"#ifdef VERTEX\n#ifdef A\na\n#endif\n#ifndef B\nb\n#endif\n#if C\nc\n#endif\nv\n#endif\n",
         "\n#ifdef A\na\n#endif\n#ifndef B\nb\n#endif\n#if C\nc\n#endif\nv\n", ""},
        // The directive's own line belongs to the section; the character after
        // "#endif" goes with it.
        {"x #ifdef VERTEX // note\ny\n#endif;z", " // note\ny\n", "x z"},
        {"#ifdef VERTEX\nnever closed\n", "", nullptr},
        {"#ifdef VERTEX\n#ifdef A\nonly the inner one closes\n#endif\n", "", nullptr},
        {"#ifdef FRAGMENT\nf\n#endif\n", "", nullptr},
    };
    for (const SectionCase& c : cases)
    {
        // Both strings start with marker values. "stale" must be replaced even on failure, whereas
        // "untouched" must survive it.
        std::string section = "stale";
        std::string rest = "untouched";
        ExtractSection(section, "VERTEX", c.text, &rest);
        EXPECT_EQ(c.section, section) << c.text;
        EXPECT_EQ(c.rest != nullptr ? c.rest : "untouched", rest) << c.text;
    }
}

// Each stage receives the common text first and its own section after it. The section starts with
// the line break that followed its directive, which explains the blank line before V and F.
TEST(GlslFogText, SplitGivesEachStageTheCommonText)
{
    std::string vertex, fragment;
    SplitShaderSections("uniform vec4 a;\n#ifdef VERTEX\nV\n#endif\nmid\n#ifdef FRAGMENT\nF\n#endif\nend\n", vertex,
                        fragment);
    EXPECT_EQ("uniform vec4 a;\nmid\nend\n\nV\n", vertex);
    EXPECT_EQ("uniform vec4 a;\nmid\nend\n\nF\n", fragment);
}

// The precision statement has to come after #version, which must stay ahead of other statements.
// Leading directives and blank lines are therefore skipped, and the statement goes in front of the
// first ordinary one.
TEST(GlslFogText, DefaultPrecisionGoesAfterPreprocessorLines)
{
    struct Case
    {
        const char* text;
        bool highp;
        const char* expected;
    };
    const Case cases[] = {
        {"", false, "precision mediump float;\n"},
        {"", true, "precision highp float;\n"},
        {"void main(){}", false, "precision mediump float;\nvoid main(){}"},
        {"#version 300 es\nvoid main(){}", true, "#version 300 es\nprecision highp float;\nvoid main(){}"},
        {"\n  \t#version 100\n\n #define X 1\r\n\nvarying lowp vec4 c;", false,
         "\n  \t#version 100\n\n #define X 1\r\n\nprecision mediump float;\nvarying lowp vec4 c;"},
        {"#define ONLY", true, "#define ONLYprecision highp float;\n"},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop, so the capability record is restored after each case.
        ScopedGraphicsCaps caps;
        gGraphicsCaps.useHighpFloatByDefault = c.highp;
        EXPECT_EQ(c.expected, AddDefaultPrecision(c.text)) << c.text;
    }
}

TEST(GlslFogText, VersionAndScanners)
{
    // The version counts only when its directive is the first thing after white space. A comment
    // in front gives 0, while blanks between "#" and "version", or a line break before the number,
    // are accepted.
    const std::pair<const char*, int> versions[] = {
        {"#version 300 es\n", 300}, {"  \n# \tversion 150\n", 150}, {"#version\n100", 100},
        {"// comment\n#version 300 es", 0}, {"#define version 1", 0}, {"", 0}, {"#", 0},
    };
    for (const auto& v : versions)
        EXPECT_EQ(v.second, GetGLSLVersion(v.first)) << v.first;

    // The result is the first character that is neither white space nor part of a directive line.
    // This text has 9 characters, so the expected position is 8, that of the x.
    EXPECT_EQ(std::string("#a\n#b\n  x").size() - 1, SkipPreprocessorLines("#a\n#b\n  x", 0));
    // Stops at x, since a "#" later on the same line does not start a directive.
    EXPECT_EQ(3u, SkipPreprocessorLines("\v\f\tx #y", 0));
    // A directive without a line break runs to the end of the text, so the position equals the
    // length.
    EXPECT_EQ(5u, SkipPreprocessorLines("  \n#y", 0));

    size_t pos = 0;
    // The position moves past the semicolon and the white space after it: the semicolon is at 5
    // and c is at 9.
    EXPECT_TRUE(FindStatementEnd("a = b;\r\n\nc", pos));
    EXPECT_EQ(9u, pos);
    pos = 0;
    // A semicolon with nothing but white space behind it does not count; there has to be more text
    // to land on.
    EXPECT_FALSE(FindStatementEnd("a = b;\n\n", pos));
    pos = 0;
    EXPECT_FALSE(FindStatementEnd("no statement", pos));

    std::string text = "aXaXa";
    // The search starts at index 1, so the first a stays single. Inserted text is not searched
    // again, otherwise replacing "a" by "aa" would never finish.
    ReplaceAll(text, "a", "aa", 1);
    EXPECT_EQ("aXaaXaa", text);
    // An empty search string matches everywhere, so it has to leave the text alone.
    ReplaceAll(text, "", "z", 0);
    EXPECT_EQ("aXaaXaa", text);
}

// The two-varying form needs room for two more than the shader already declares. Here 3 + 2 = 5 is
// the smallest budget that fits, and "varyingx" must not count as a fourth.
TEST(GlslFogText, VaryingBudgetChoosesTheForm)
{
    const std::string vertex = "varying lowp vec4 a;\nvarying lowp vec4 b;\nvarying lowp vec4 c;\nvaryingx;\n";
    const std::pair<int, bool> budgets[] = {{8, true}, {5, true}, {4, false}, {0, false}};
    for (const auto& budget : budgets)
    {
        ScopedGraphicsCaps caps;
        gGraphicsCaps.maxVaryingVectors = budget.first;
        EXPECT_EQ(budget.second, CountVaryingsFit(vertex)) << budget.first;
    }
    ScopedGraphicsCaps caps;
    // Even a text without varyings needs the two added ones, so a budget of 1 is too small.
    gGraphicsCaps.maxVaryingVectors = 1;
    EXPECT_FALSE(CountVaryingsFit(""));
}

const char* const kVertex100 =
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying lowp vec4 xlv_COLOR;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  xlv_COLOR = vec4(1.0);\n"
    "}\n";
const char* const kFragment100 =
    "varying lowp vec4 xlv_COLOR;\n"
    "void main() {\n"
    "  gl_FragColor = xlv_COLOR;\n"
    "}\n";
// The #define behind the version line gives the placement test a second directive that the
// inserted declarations must come after.
const char* const kVertex300 =
    "#version 300 es\n"
    "#define SHADOWS 0\n"
    "in vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "out lowp vec4 xlv_COLOR;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  xlv_COLOR = vec4(1.0);\n"
    "}\n";
// Carries its own precision statement, which the placement test uses to show that declarations go
// in front of it.
const char* const kFragment300 =
    "#version 300 es\n"
    "precision mediump float;\n"
    "in lowp vec4 xlv_COLOR;\n"
    "out lowp vec4 _glesFragColor;\n"
    "void main() {\n"
    "  _glesFragColor = xlv_COLOR;\n"
    "}\n";
// Writes gl_FragData[0] and only mentions gl_FragColor.
const char* const kFragmentData =
    "varying lowp vec4 xlv_COLOR;\n"
    "void main() {\n"
    "  // not gl_FragColor\n"
    "  gl_FragData[0] = xlv_COLOR;\n"
    "  gl_FragData[0].a = 1.0;\n"
    "}\n";

// Compact texts: statements and braces on one line.
const char* const kVertexCompact =
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying lowp vec4 xlv_COLOR;\n"
    "void main(){gl_Position=glstate_matrix_mvp*_glesVertex;xlv_COLOR=vec4(1.0);}";
const char* const kFragmentCompact = "varying lowp vec4 xlv_COLOR;\nvoid main(){gl_FragColor=xlv_COLOR;}";
// The last statement sits in an inner block: the blend follows the block.
const char* const kFragmentCompactBlocks =
    "varying lowp vec4 xlv_COLOR;\n"
    "void main(){if(xlv_COLOR.a>0.5){gl_FragColor=xlv_COLOR;}else{gl_FragColor=vec4(0.0);} }\n";

// One shader pair and the way to patch it. The table feeds both the golden comparison and the
// compile test.
struct FogCase
{
    // Also the stem of the two golden files, so it has to be unique in the table.
    const char* name;
    const char* vertex;
    const char* fragment;
    // 1 is linear fog, 2 exponential and 3 exponential squared.
    int mode;
    bool twoVaryings;
    bool linkable; // the two texts form a program once patched
};

const FogCase kFogCases[] = {
    {"linear_one", kVertex100, kFragment100, 1, false, true},
    {"linear_two", kVertex100, kFragment100, 1, true, true},
    {"exp_one", kVertex100, kFragment100, 2, false, true},
    {"exp_two", kVertex100, kFragment100, 2, true, true},
    {"exp2_one", kVertex100, kFragment100, 3, false, true},
    {"exp2_two", kVertex100, kFragment100, 3, true, true},
    // Version 300: the vertex text's version decides the two-varying form,
    // the fragment text's the one-varying form (so a 300 vertex text with a
    // 100 fragment text gets "varying", which 300 rejects).
    {"es3_two", kVertex300, kFragment300, 1, true, true},
    {"es3_one", kVertex300, kFragment300, 2, false, true},
    {"es3_vertex_only_one", kVertex300, kFragment100, 2, false, false},
    {"fragdata_two", kVertex100, kFragmentData, 3, true, true},
    {"compact_one", kVertexCompact, kFragmentCompact, 1, false, true},
    {"compact_two", kVertexCompact, kFragmentCompact, 2, true, true},
    {"compact_blocks_one", kVertexCompact, kFragmentCompactBlocks, 3, false, true},
};

TEST(GlslFogPatch, GoldenTexts)
{
    for (const FogCase& c : kFogCases)
    {
        // Patching edits the strings in place, so each case works on copies of the shared
        // constants.
        std::string vertex = c.vertex;
        std::string fragment = c.fragment;
        ASSERT_TRUE(PatchShaderFog(vertex, fragment, c.mode, c.twoVaryings)) << c.name;
        // A missing golden file ends only the helper, not this test, so the remaining texts are
        // still compared.
        ExpectGoldenText(VELMO_TEST_FIXTURES, std::string("fog/") + c.name + ".vert", vertex);
        ExpectGoldenText(VELMO_TEST_FIXTURES, std::string("fog/") + c.name + ".frag", fragment);
    }
}

// Compiling needs a GL context, so this test has a fixture; the text-only tests use plain TEST and
// do without one.
class GlslFogMesa : public GfxContextTest
{
};

// The patched texts are valid GLSL ES: they compile and link as the device
// builds a fog variant (fragment text with its default precision).
TEST_F(GlslFogMesa, PatchedTextsCompileAndLink)
{
    for (const FogCase& c : kFogCases)
    {
        // Skips the pair of a version 300 vertex text and a version 100 fragment text, whose
        // patched form cannot be compiled.
        if (!c.linkable)
            continue;
        SCOPED_TRACE(c.name);
        std::string vertex = c.vertex;
        std::string fragment = c.fragment;
        ASSERT_TRUE(PatchShaderFog(vertex, fragment, c.mode, c.twoVaryings));
        const GLuint vertexShader = CompileShaderForTest(GL_VERTEX_SHADER, vertex);
        // Only the fragment text gets a default precision, because GLSL ES gives floats none in
        // fragment shaders. It is added after patching, and so also stands in front of the
        // inserted declarations.
        const GLuint fragmentShader =
            CompileShaderForTest(GL_FRAGMENT_SHADER, AddDefaultPrecision(fragment));
        const GLuint program = LinkProgramForTest(vertexShader, fragmentShader);
        EXPECT_NE(0u, program);
        gGL.DeleteProgram(program);
        gGL.DeleteShader(vertexShader);
        gGL.DeleteShader(fragmentShader);
    }
}

TEST(GlslFogPatch, DeclarationsFollowLeadingPreprocessorLines)
{
    std::string vertex = kVertex300;
    std::string fragment = kFragment300;
    ASSERT_TRUE(PatchShaderFog(vertex, fragment, 1, true));
    // Finding the text at position 0 makes this a prefix check: the directives keep their place
    // and the declarations follow them directly.
    EXPECT_EQ(0u, vertex.find("#version 300 es\n#define SHADOWS 0\nuniform highp vec4 _velmo_FogParams;\n"
                              "uniform lowp vec4 _velmo_FogColor;\nout lowp vec4 _velmo_FogColorPreMul;\n"));
    // A precision statement is no preprocessor line: the declarations go before it.
    EXPECT_EQ(0u, fragment.find("#version 300 es\nin lowp vec4 _velmo_FogColorPreMul;\nin lowp vec4 _velmo_FogVar;\n"
                                "precision mediump float;\n"));

    std::string fragData = kFragmentData;
    // The first patch changed this string, so it is set again before the second one.
    vertex = kVertex100;
    ASSERT_TRUE(PatchShaderFog(vertex, fragData, 2, false));
    EXPECT_NE(std::string::npos, fragData.find("// not gl_FragColor"));
    // The blended colour is written back to the output the shader really uses. The mention of
    // gl_FragColor in a comment neither decides that choice nor gets rewritten.
    EXPECT_NE(std::string::npos, fragData.find("_velmo_FogVar); gl_FragData[0] = _patchFragColor;"));
}

TEST(GlslFogPatch, UnpatchableShadersFail)
{
    struct Case
    {
        const char* vertex;
        const char* fragment;
        int mode;
    };
    // The vertex texts lack the gl_Position output, the closing brace or the semicolon. The
    // fragment texts lack a known output, a main body or its closing brace, or have their only
    // closing brace ahead of the body.
    const Case cases[] = {
        {"void main() { gl_Pos = x; }", kFragment100, 1},
        {"void main() {\n  gl_Position = x;\n", kFragment100, 1},
        {"void main() {\n  gl_Position = x\n}", kFragment100, 1},
        {kVertex100, "void main() { fragColor = c; }", 2},
        {kVertex100, "gl_FragColor", 2},
        {kVertex100, "void main() { gl_FragColor = c; ", 2},
        {kVertex100, "} main { gl_FragColor = c;", 3},
    };
    for (const Case& c : cases)
    {
        // Both forms have to refuse, so neither can skip a check that the other makes.
        for (bool two : {false, true})
        {
            std::string vertex = c.vertex;
            std::string fragment = c.fragment;
            EXPECT_FALSE(PatchShaderFog(vertex, fragment, c.mode, two)) << c.vertex << " / " << c.fragment;
        }
    }
    // Modes outside 1-3 are never patched and leave the texts alone.
    for (int mode : {0, -1, 4, 256})
    {
        std::string vertex = kVertex100;
        std::string fragment = kFragment100;
        EXPECT_FALSE(PatchShaderFog(vertex, fragment, mode, true));
        // The golden pair patches successfully with modes 1 to 3, so the refusal here can only
        // come from the mode, and it must come before any edit.
        EXPECT_EQ(kVertex100, vertex);
        EXPECT_EQ(kFragment100, fragment);
    }
}
} // namespace glsl_fog_tests
