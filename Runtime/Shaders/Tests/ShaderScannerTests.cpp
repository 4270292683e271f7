// The shader language's scanner, through token dumps: one line per token
// ("<line> <token> [<value>]") from a given scanner state, with the messages
// the scan adds.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"

namespace
{
using ShaderKit::ShaderScanState;

// Puts each recorded message on a line of its own, as line number, kind and text. An empty list
// gives an empty string, which is what a row without expected messages is compared with.
std::string ScannerMessages(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderError& e : errors)
        out += std::to_string(e.line) + (e.warning ? " warning " : " error ") + e.message + "\n";
    return out;
}

// One scan with its expected results. Rows are brace-initialised in this member order, so a new
// member belongs at the end with a default, or existing rows change meaning.
struct ScannerCase
{
    const char* name;
    ShaderScanState state;
    // A std::string because some rows hold zero bytes and give their length explicitly:
    // "Shader\0Pass" is 11 bytes, while a C string would stop after 6.
    std::string text;
    const char* tokens;
    // A row that leaves this out demands that the scan adds no message at all.
    const char* messages = "";
};

void ExpectScannerCases(const std::initializer_list<ScannerCase>& cases)
{
    for (const ScannerCase& c : cases)
    {
        ShaderErrors errors;
        // The dump has to run before the next check, because it fills errors. Passing the size
        // lets the scanner see that there are bytes behind a zero.
        EXPECT_EQ(c.tokens, ShaderKit::DumpShaderTokens(c.text.data(), c.text.size(), c.state, errors)) << c.name;
        EXPECT_EQ(c.messages, ScannerMessages(errors)) << c.name;
    }
}

// Starting in a given state leaves out the words that would enter it: from kFog, "Linear" is a fog
// mode without a leading "Fog {".
constexpr ShaderScanState kMain = ShaderKit::kScanMain;
constexpr ShaderScanState kTexture = ShaderKit::kScanTexture;
constexpr ShaderScanState kFog = ShaderKit::kScanFog;
constexpr ShaderScanState kColorMaterial = ShaderKit::kScanColorMaterial;
constexpr ShaderScanState kStencil = ShaderKit::kScanStencil;
constexpr ShaderScanState kTexGen = ShaderKit::kScanTexGen;
constexpr ShaderScanState kBind = ShaderKit::kScanBind;
constexpr ShaderScanState kCompare = ShaderKit::kScanCompare;
constexpr ShaderScanState kColorMask = ShaderKit::kScanColorMask;

// Keywords match in any letter case, but the longest match wins: "Passes" is one identifier, not
// PASS followed by "es". Identifiers keep their spelling.
TEST(ShaderScanner, KeywordsIdentifiersAndLetterCase)
{
    // Different words may share a value: ConstantColor gives factor 1 like One,
    // OneMinusConstantColor gives 0 like Zero, and Rect gives the 2 of 2D. Numbers take no
    // exponent, so "1e5" splits into 1 and "e5", while "2D" is longer than the number 2 and wins
    // as a dimension.
    ExpectScannerCases({
        {"keyword in any case", kMain, "pass PASS Pass Passes", "1 PASS\n1 PASS\n1 PASS\n1 IDENTIFIER \"Passes\"\n"},
        {"longer word", kMain, "Color2 SubShaderX _a#1", "1 IDENTIFIER \"Color2\"\n1 IDENTIFIER \"SubShaderX\"\n1 IDENTIFIER \"_a#1\"\n"},
        {"identifier keeps its case", kMain, "MyName", "1 IDENTIFIER \"MyName\"\n"},
        {"Int is Float", kMain, "Float int", "1 FLOAT\n1 FLOAT\n"},
        {"switch words", kMain, "On True off FALSE", "1 ON\n1 ON\n1 OFF\n1 OFF\n"},
        {"cull modes", kMain, "Front Back", "1 CULL_MODE 1\n1 CULL_MODE 2\n"},
        {"constant-colour factors", kMain, "ConstantColor ConstantAlpha OneMinusConstantColor OneMinusConstantAlpha",
         "1 BLEND_FACTOR 1\n1 BLEND_FACTOR 1\n1 BLEND_FACTOR 0\n1 BLEND_FACTOR 0\n"},
        {"factors", kMain, "SrcAlpha OneMinusSrcAlpha SrcAlphaSaturate",
         "1 BLEND_FACTOR 5\n1 BLEND_FACTOR 10\n1 BLEND_FACTOR 9\n"},
        {"operations", kMain, "RevSub LogicalOrInverted Max", "1 BLEND_OP 2\n1 BLEND_OP 20\n1 BLEND_OP 4\n"},
        {"dimensions", kMain, "2D", "1 TEXTURE_DIMENSION 2\n"},
        {"dimensions in texture state", kTexture, "3D Cube Rect Any", "1 TEXTURE_DIMENSION 3\n1 TEXTURE_DIMENSION 4\n1 TEXTURE_DIMENSION 2\n1 TEXTURE_DIMENSION 5\n"},
        {"no exponent", kMain, "1e5", "1 NUMBER 1\n1 IDENTIFIER \"e5\"\n"},
        {"bytes above 127", kMain, "\xC3\xA9", "1 0xC3\n1 0xA9\n"},
        {"single characters", kMain, "{}=,()*+-[]\"", "1 '{'\n1 '}'\n1 '='\n1 ','\n1 '('\n1 ')'\n1 '*'\n1 '+'\n1 '-'\n1 '['\n1 ']'\n1 '\"'\n"},
    });
}

// A token that cannot be completed falls back to its first character: an unclosed quote gives '"'
// and then the words behind it, and a '[' followed by a blank or digit gives '[' and then ordinary
// tokens.
TEST(ShaderScanner, NumbersStringsAndBracketNames)
{
    ExpectScannerCases({
        {"numbers", kMain, "1 -2 1.25 -.5 .75 3.", "1 NUMBER 1\n1 NUMBER -2\n1 NUMBER 1.25\n1 NUMBER -0.5\n1 NUMBER 0.75\n1 NUMBER 3\n"},
        {"minus and a blank", kMain, "- 5", "1 '-'\n1 NUMBER 5\n"},
        {"fraction weights", kMain, "0.1 0.333", "1 NUMBER 0.100000001\n1 NUMBER 0.333000004\n"},
        {"string", kMain, "\"Hello World\"", "1 STRING \"Hello World\"\n"},
        {"string with line breaks", kMain, "\"a\nb\n\" X", "3 STRING \"a\\nb\\n\"\n3 IDENTIFIER \"X\"\n"},
        {"empty string", kMain, "\"\"", "1 STRING \"\"\n"},
        {"unterminated string", kMain, "\"abc", "1 '\"'\n1 IDENTIFIER \"abc\"\n"},
        {"bracket name", kMain, "[_MainTex]", "1 BRACKET_NAME \"_MainTex\"\n"},
        {"bracket name with a tail", kMain, "[_Main Tex.x]", "1 BRACKET_NAME \"_Main Tex.x\"\n"},
        {"bracket name tail punctuation", kMain, "[A(1,2)]", "1 BRACKET_NAME \"A(1,2)\"\n"},
        {"blank first", kMain, "[ _X]", "1 '['\n1 IDENTIFIER \"_X\"\n1 ']'\n"},
        {"digit first", kMain, "[1a]", "1 '['\n1 NUMBER 1\n1 IDENTIFIER \"a\"\n1 ']'\n"},
    });
}

TEST(ShaderScanner, ZeroByteEndsTheText)
{
    // The lengths reach past the zero byte, so the missing later words show that the scanner
    // stopped at the zero. Whatever is open then counts as unfinished: the string falls back to a
    // lone quote and "ab", and the comment is reported as not closed.
    ExpectScannerCases({
        {"zero between tokens", kMain, std::string("Shader\0Pass", 11), "1 SHADER\n"},
        {"zero inside a string", kMain, std::string("\"ab\0cd\" Pass", 12), "1 '\"'\n1 IDENTIFIER \"ab\"\n"},
        {"zero inside a comment", kMain, std::string("A /* x\0 */ B", 12), "1 IDENTIFIER \"A\"\n",
         "1 error Parse error: Block comment not closed (EOF in comment)\n"},
        {"zero first", kMain, std::string("\0Pass", 5), ""},
    });
}

// CR LF counts as one line break everywhere here, but LF CR counts once between tokens and twice
// inside a block comment.
TEST(ShaderScanner, LineBreaksAndComments)
{
    ExpectScannerCases({
        {"pairs count once", kMain, "A\r\nB\n\rC\rD\nE\r\n\r\nF",
         "1 IDENTIFIER \"A\"\n2 IDENTIFIER \"B\"\n3 IDENTIFIER \"C\"\n4 IDENTIFIER \"D\"\n5 IDENTIFIER \"E\"\n7 IDENTIFIER \"F\"\n"},
        {"line comment", kMain, "A // Pass\r\nB", "1 IDENTIFIER \"A\"\n2 IDENTIFIER \"B\"\n"},
        {"nested block comment", kMain, "/* a /* b */ c */ d", "1 IDENTIFIER \"d\"\n"},
        {"close then open", kMain, "/* /* */* */ */ z", "1 IDENTIFIER \"z\"\n"},
        {"run of stars", kMain, "/*** x ***/ y", "1 IDENTIFIER \"y\"\n"},
        {"comment lines: CR LF once", kMain, "/*\r\n*/A", "2 IDENTIFIER \"A\"\n"},
        {"comment lines: lone CR", kMain, "/*\r*/A", "2 IDENTIFIER \"A\"\n"},
        {"comment lines: LF CR twice", kMain, "/*\n\r*/A", "3 IDENTIFIER \"A\"\n"},
        {"unclosed comment", kMain, "A /* b\n c", "1 IDENTIFIER \"A\"\n",
         "2 error Parse error: Block comment not closed (EOF in comment)\n"},
        {"unclosed nested comment", kMain, "/* /* */", "",
         "1 error Parse error: Block comment not closed (EOF in comment)\n"},
        {"tabs and blanks", kMain, "\tA  \t B", "1 IDENTIFIER \"A\"\n1 IDENTIFIER \"B\"\n"},
    });
}

// The line break after the digits of #line belongs to the directive, so the next line gets exactly
// that number. #warning and #error need both a message and a line break; without them the scan
// ends with a parse error and gives no later tokens.
TEST(ShaderScanner, Directives)
{
    ExpectScannerCases({
        {"line", kMain, "#line 100\nA", "100 IDENTIFIER \"A\"\n"},
        {"line with blanks between digits", kMain, "#line 4 0\nA", "40 IDENTIFIER \"A\"\n"},
        {"line ends at any character", kMain, "#line 7x A", "7 IDENTIFIER \"A\"\n"},
        {"line without digits", kMain, "#line\nA\nB", "0 IDENTIFIER \"A\"\n1 IDENTIFIER \"B\"\n"},
        {"line saturates", kMain, "#line 99999999999\nA\nB", "2147483647 IDENTIFIER \"A\"\n2147483647 IDENTIFIER \"B\"\n"},
        {"255 digits, the 256th ends it", kMain, "#line " + std::string(254, '0') + "73\nA", "8 IDENTIFIER \"A\"\n"},
        {"line as a longer identifier", kMain, "#line2 #warningX", "1 IDENTIFIER \"#line2\"\n1 IDENTIFIER \"#warningX\"\n"},
        {"line in an exclusive state", kFog, "#line 5\nMode", "5 MODE\n"},
        {"warning", kMain, "#warning  hello there\nA", "2 IDENTIFIER \"A\"\n", "1 warning hello there\n"},
        {"error", kMain, "A\n#error\tbad thing\r\nB", "1 IDENTIFIER \"A\"\n3 IDENTIFIER \"B\"\n", "2 error bad thing\n"},
        {"warning without a message", kMain, "#warning   \nA", "", "1 error Parse error: #warning not terminated\n"},
        {"error at the end", kMain, "#error msg", "", "1 error Parse error: #error not terminated\n"},
        {"warning before a zero byte", kMain, std::string("#warning msg\0\nA", 15), "",
         "1 error Parse error: #warning not terminated\n"},
    });
}

// The same word can be a different token after another word. ZTest opens the compare state and a
// compare function closes it, so the second Less is an identifier. Off, Cull, Back and a bracket
// name leave it open, while Pass and Blend close it. The closing brace of a fog, stencil or
// texture block brings the main meanings back.
TEST(ShaderScanner, StateSwitches)
{
    ExpectScannerCases({
        {"compare then main", kMain, "ZTest Less Less", "1 ZTEST\n1 COMPARE_FUNC 2\n1 IDENTIFIER \"Less\"\n"},
        {"a switch word keeps the compare state", kMain, "ZTest Off Cull Back Greater",
         "1 ZTEST\n1 OFF\n1 CULL\n1 CULL_MODE 2\n1 COMPARE_FUNC 5\n"},
        {"ZTest Off then SetTexture", kMain, "ZTest Off SetTexture", "1 ZTEST\n1 OFF\n1 IDENTIFIER \"SetTexture\"\n"},
        {"a property reference leaves compare open until Pass", kMain, "ZTest [_Z] Pass Less",
         "1 ZTEST\n1 BRACKET_NAME \"_Z\"\n1 PASS\n1 IDENTIFIER \"Less\"\n"},
        {"Blend ends an inclusive state", kMain, "AlphaTest [_A] Blend One Greater",
         "1 ALPHATEST\n1 BRACKET_NAME \"_A\"\n1 BLEND\n1 BLEND_FACTOR 1\n1 IDENTIFIER \"Greater\"\n"},
        {"colour masks", kMain, "ColorMask RGB ColorMask A ColorMask 0 ColorMask rgba0",
         "1 COLORMASK\n1 COLOR_MASK 14\n1 COLORMASK\n1 COLOR_MASK 1\n1 COLORMASK\n1 COLOR_MASK 0\n1 COLORMASK\n1 COLOR_MASK 15\n"},
        {"mask letters in main are identifiers", kMain, "RGB", "1 IDENTIFIER \"RGB\"\n"},
        {"mask state keeps numbers", kColorMask, "0.5 RGBX", "1 NUMBER 0.5\n1 IDENTIFIER \"RGBX\"\n"},
        {"bind channels", kMain, "Bind \"vertex\", Color Color",
         "1 BIND\n1 STRING \"vertex\"\n1 ','\n1 CHANNEL 2\n1 COLOR\n"},
        {"channel names", kBind, "Vertex", "1 CHANNEL 1\n"},
        {"channel names 2", kBind, "Color0", "1 CHANNEL 2\n"},
        {"channel names 3", kBind, "Normal", "1 CHANNEL 3\n"},
        {"channel names 4", kBind, "TexCoord", "1 CHANNEL 4\n"},
        {"channel names 5", kBind, "texcoord7", "1 CHANNEL 12\n"},
        {"channel names 6", kBind, "ATTR0", "1 CHANNEL 13\n"},
        {"channel names 7", kBind, "attr15", "1 CHANNEL 28\n"},
        {"no such channel", kBind, "ATTR16 TexCoord8 Vertex", "1 IDENTIFIER \"ATTR16\"\n1 IDENTIFIER \"TexCoord8\"\n1 CHANNEL 1\n"},
        {"texture stage", kMain, "SetTexture [_A] { combine texture * primary double } One",
         "1 SETTEXTURE\n1 BRACKET_NAME \"_A\"\n1 '{'\n1 COMBINE\n1 COMBINER_SOURCE 1\n1 '*'\n1 COMBINER_SOURCE 3\n"
         "1 DOUBLE\n1 '}'\n1 BLEND_FACTOR 1\n"},
        {"alpha sources", kTexture, "Previous Alpha texture alpha Constant Alpha PRIMARY ALPHA",
         "1 COMBINER_SOURCE 4\n1 COMBINER_SOURCE 5\n1 COMBINER_SOURCE 6\n1 COMBINER_SOURCE 7\n"},
        {"two blanks", kTexture, "Previous  Alpha", "1 COMBINER_SOURCE 0\n1 IDENTIFIER \"Alpha\"\n"},
        {"stage words", kTexture, "ConstantColor One Quad Lerp Dot3 Dot3rgba LightmapMode Color Pass",
         "1 CONSTANTCOLOR\n1 ONE\n1 QUAD\n1 LERP\n1 DOT3\n1 DOT3RGBA\n1 LIGHTMAPMODE\n1 IDENTIFIER \"Color\"\n"
         "1 IDENTIFIER \"Pass\"\n"},
        {"program items", kTexture, "Bind Float Int Vector Matrix Keywords ConstBuffer BindCB SetBuffer",
         "1 BIND\n1 FLOAT\n1 FLOAT\n1 VECTOR\n1 MATRIX\n1 KEYWORDS\n1 CONSTBUFFER\n1 BINDCB\n1 SETBUFFER\n"},
        {"program items 2", kTexture, "VectorInt ScalarInt VectorBool ScalarBool SetTexture",
         "1 VECTORINT\n1 SCALARINT\n1 VECTORBOOL\n1 SCALARBOOL\n1 SETTEXTURE\n"},
        {"texgen", kTexture, "TexGen CubeReflect Combine", "1 TEXGEN\n1 TEXGEN_MODE 4\n1 COMBINE\n"},
        {"texgen modes", kTexGen, "SphereMap", "1 TEXGEN_MODE 1\n"},
        {"texgen knows main words", kTexGen, "Cull Matrix", "1 CULL\n1 IDENTIFIER \"Matrix\"\n"},
        {"fog", kMain, "Fog { Mode Off Color (1,1,1,1) Density 0.5 Range 1, 2 } Off",
         "1 FOG\n1 '{'\n1 MODE\n1 FOG_MODE 0\n1 COLOR\n1 '('\n1 NUMBER 1\n1 ','\n1 NUMBER 1\n1 ','\n1 NUMBER 1\n1 ','\n"
         "1 NUMBER 1\n1 ')'\n1 DENSITY\n1 NUMBER 0.5\n1 RANGE\n1 NUMBER 1\n1 ','\n1 NUMBER 2\n1 '}'\n1 OFF\n"},
        {"fog modes", kFog, "Linear Exp Exp2 Global Pass", "1 FOG_MODE 1\n1 FOG_MODE 2\n1 FOG_MODE 3\n1 FOG_MODE -1\n1 IDENTIFIER \"Pass\"\n"},
        {"stencil", kMain, "Stencil { Ref 2 Comp Always Pass Replace Fail Zero } Zero",
         "1 STENCIL\n1 '{'\n1 REF\n1 NUMBER 2\n1 COMP\n1 COMPARE_FUNC 8\n1 STENCIL_PASS\n1 STENCIL_OP 2\n1 FAIL\n"
         "1 STENCIL_OP 1\n1 '}'\n1 BLEND_FACTOR 0\n"},
        {"stencil knows no Blend", kStencil, "Blend One Zero", "1 IDENTIFIER \"Blend\"\n1 IDENTIFIER \"One\"\n1 STENCIL_OP 1\n"},
        {"stencil words", kStencil, "ReadMask WriteMask CompFront CompBack ZFail PassFront FailFront ZFailFront",
         "1 READMASK\n1 WRITEMASK\n1 COMPFRONT\n1 COMPBACK\n1 ZFAIL\n1 PASSFRONT\n1 FAILFRONT\n1 ZFAILFRONT\n"},
        {"stencil words 2", kStencil, "PassBack FailBack ZFailBack Keep IncrSat DecrSat Invert IncrWrap DecrWrap",
         "1 PASSBACK\n1 FAILBACK\n1 ZFAILBACK\n1 STENCIL_OP 0\n1 STENCIL_OP 3\n1 STENCIL_OP 4\n1 STENCIL_OP 5\n"
         "1 STENCIL_OP 6\n1 STENCIL_OP 7\n"},
        {"stencil compares stay", kStencil, "Never Equal", "1 COMPARE_FUNC 1\n1 COMPARE_FUNC 3\n"},
        {"colour material skips everything else", kMain, "ColorMaterial x { // Emission\n Lighting",
         "1 COLORMATERIAL\n1 COLOR_MATERIAL_MODE 1\n2 LIGHTING\n"},
        {"colour material modes", kColorMaterial, "#line 9\nAmbientAndDiffuse Emission",
         "2 COLOR_MATERIAL_MODE 2\n2 EMISSION\n"},
        {"colour material to the end", kColorMaterial, "\"Emissio\"", ""},
    });
}
} // namespace
