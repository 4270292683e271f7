/*
 * Edits GLSL sources as plain strings: it splits a combined program into two shader texts, inserts
 * a default precision and patches fog into finished shaders. Splitting extracts one section, then
 * the other from what the first step left over. The fog patch inserts declarations, computes the
 * factor behind the statement that sets the position, and redirects the fragment output into a
 * local that is blended at the end of main. Later steps search the text that earlier ones edited,
 * so their order matters. Matching is purely textual, without parsing.
 */
#include "Runtime/GfxDevice/GLES/GlslFogPatch.h"

#include <cstring>
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// A fixed set, independent of the C locale and, unlike std::isspace, defined for negative char
// values.
bool IsGlslSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Counts matches that do not overlap. The word must not be empty: the search would then never move
// on.
size_t CountTextOccurrences(const std::string& text, const char* what)
{
    size_t count = 0;
    const size_t length = std::strlen(what);
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + length))
        ++count;
    return count;
}

// Declarations and statements the patcher inserts, by form (0 one varying,
// 1 two varyings) and, for the declarations, by keyword set (0 "varying",
// 1 "out"/"in" from version 150 on).
const char* const kFogVertexDeclarations[2][2] = {
    {"uniform highp vec4 _velmo_FogParams;\nvarying lowp float _velmo_FogVar;\n",
     "uniform highp vec4 _velmo_FogParams;\nout lowp float _velmo_FogVar;\n"},
    {"uniform highp vec4 _velmo_FogParams;\nuniform lowp vec4 _velmo_FogColor;\n"
     "varying lowp vec4 _velmo_FogColorPreMul;\nvarying lowp vec4 _velmo_FogVar;\n",
     "uniform highp vec4 _velmo_FogParams;\nuniform lowp vec4 _velmo_FogColor;\n"
     "out lowp vec4 _velmo_FogColorPreMul;\nout lowp vec4 _velmo_FogVar;\n"},
};
// Names and types must match the vertex declarations above, or the two shaders will not link. The
// second form needs no colour uniform here, as the colour arrives multiplied by its weight.
const char* const kFogFragmentDeclarations[2][2] = {
    {"uniform lowp vec4 _velmo_FogColor;\nvarying lowp float _velmo_FogVar;\n",
     "uniform lowp vec4 _velmo_FogColor;\nin lowp float _velmo_FogVar;\n"},
    {"varying lowp vec4 _velmo_FogColorPreMul;\nvarying lowp vec4 _velmo_FogVar;\n",
     "in lowp vec4 _velmo_FogColorPreMul;\nin lowp vec4 _velmo_FogVar;\n"},
};

// The fog factor of modes 1-3 (index mode - 1), as its exponent lines and its
// clamped factor expression; the two forms wrap them differently.
const char* const kFogPatchExponent[3] = {
    "",
    "  float _patchFog = _velmo_FogParams.y * gl_Position.z;\n",
    "  float _patchFog = _velmo_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n",
};
// The last two entries are equal because the squaring already happened in the exponent lines.
const char* const kFogPatchFactor[3] = {
    "clamp (_velmo_FogParams.z * gl_Position.z + _velmo_FogParams.w, 0.0, 1.0)",
    "clamp (exp2(-_patchFog), 0.0, 1.0)",
    "clamp (exp2(-_patchFog), 0.0, 1.0)",
};

// The mode must be 1 to 3, as it indexes the tables with mode - 1; PatchShaderFog checks this
// first.
std::string FogPatchComputation(int fogMode, bool twoVaryings)
{
    std::string code = kFogPatchExponent[fogMode - 1];
    if (twoVaryings)
    {
        code += "  _velmo_FogVar = vec4(";
        code += kFogPatchFactor[fogMode - 1];
        // With a factor alpha of 1 the colour term's alpha is multiplied by 1 - 1 = 0, so the
        // final blend leaves the shader's own alpha alone.
        code += "); _velmo_FogVar.a = 1.0;\n  _velmo_FogColorPreMul = _velmo_FogColor * (vec4(1.0)-_velmo_FogVar);\n";
    }
    else
    {
        code += "  _velmo_FogVar = ";
        code += kFogPatchFactor[fogMode - 1];
        code += ";\n";
    }
    return code;
}

// In order of preference: the first name found in the text is the only one redirected.
const char* const kFogFragmentOutputs[] = {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor"};
} // namespace

void ExtractSection(std::string& section, const char* name, const std::string& text, std::string* rest)
{
    section.clear();
    const std::string directive = std::string("#ifdef ") + name;
    const size_t directiveAt = text.find(directive);
    if (directiveAt == std::string::npos)
        return;

    const size_t start = directiveAt + directive.size();
    size_t pos = start;
    // Counts open conditionals. In "#ifdef VERTEX a #if X b #endif c #endif" depth goes 1, 2, 1,
    // 0, so the section runs up to the last "#endif" and keeps the inner pair.
    int depth = 1;
    while (true)
    {
        const size_t endifAt = text.find("#endif", pos);
        if (endifAt == std::string::npos)
            return;
        // "#if" also finds "#ifdef" and "#ifndef".
        const size_t ifAt = text.find("#if", pos);
        if (ifAt != std::string::npos && ifAt < endifAt)
        {
            ++depth;
            // Steps over the 3 characters of "#if", otherwise the same directive would be counted
            // again.
            pos = ifAt + 3;
            continue;
        }
        pos = endifAt + 6;
        if (--depth > 0)
            continue;

        section = text.substr(start, endifAt - start);
        if (rest != nullptr)
        {
            // Built in a local string before the assignment, so rest may be the same string as
            // text. The 7 is "#endif" plus one character, and the length test keeps append from
            // starting past the end.
            std::string remaining = text.substr(0, directiveAt);
            if (endifAt + 7 < text.size())
                remaining.append(text, endifAt + 7, std::string::npos);
            *rest = std::move(remaining);
        }
        return;
    }
}

void SplitShaderSections(const std::string& program, std::string& vertexText, std::string& fragmentText)
{
    // Starting from the whole program covers a text without sections: both shaders then get all of
    // it.
    std::string common = program;
    std::string vertexSection;
    std::string fragmentSection;
    ExtractSection(vertexSection, "VERTEX", program, &common);
    std::string finalCommon = common;
    ExtractSection(fragmentSection, "FRAGMENT", common, &finalCommon);
    vertexText = finalCommon + vertexSection;
    fragmentText = finalCommon + fragmentSection;
}

size_t SkipPreprocessorLines(const std::string& text, size_t pos)
{
    while (pos < text.size())
    {
        if (IsGlslSpace(text[pos]))
        {
            ++pos;
        }
        else if (text[pos] == '#')
        {
            // Stops on the line break itself, which the next round skips as white space.
            pos = text.find('\n', pos);
            if (pos == std::string::npos)
                return text.size();
        }
        else
        {
            return pos;
        }
    }
    return text.size();
}

std::string AddDefaultPrecision(const std::string& fragmentText)
{
    std::string result = fragmentText;
    // GLSL wants "#version" before anything else, so the statement cannot simply go to the front.
    result.insert(SkipPreprocessorLines(result, 0), gGraphicsCaps.useHighpFloatByDefault ? "precision highp float;\n"
                                                                                          : "precision mediump float;\n");
    return result;
}

int GetGLSLVersion(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && IsGlslSpace(text[pos]))
        ++pos;
    if (pos >= text.size() || text[pos] != '#')
        return 0;
    ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (text.compare(pos, 7, "version") != 0)
        return 0;
    return StringToInt(text.c_str() + pos + 7);
}

bool FindStatementEnd(const std::string& text, size_t& pos)
{
    const size_t semicolon = text.find(';', pos);
    if (semicolon == std::string::npos)
    {
        pos = text.size();
        return false;
    }
    pos = semicolon + 1;
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
    return pos < text.size();
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with, size_t from)
{
    if (what.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // word does not loop for ever.
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool CountVaryingsFit(const std::string& vertexText)
{
    // With a limit of 8, six declarations fit (6 + 2 = 8) and seven do not.
    return static_cast<long long>(gGraphicsCaps.maxVaryingVectors) >= static_cast<long long>(CountTextOccurrences(vertexText, "varying ")) + 2;
}

bool PatchShaderFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool twoVaryings)
{
    if (fogMode < 1 || fogMode > 3)
        return false;
    const int form = twoVaryings ? 1 : 0;

    // Declarations go after any leading preprocessor lines ("#version" first).
    const size_t vertexAt = SkipPreprocessorLines(vertexText, 0);
    const size_t fragmentAt = SkipPreprocessorLines(fragmentText, 0);
    const int version = GetGLSLVersion(twoVaryings ? vertexText : fragmentText);
    // A text without "#version" gives 0 and so the old keyword; version 300 takes "in" and "out".
    const int keywords = version >= 150 ? 1 : 0;
    vertexText.insert(vertexAt, kFogVertexDeclarations[form][keywords]);
    fragmentText.insert(fragmentAt, kFogFragmentDeclarations[form][keywords]);

    // The fog code reads gl_Position.z, so it goes behind the first statement that names
    // gl_Position. The search comes after the insertion above, which would have shifted the
    // position.
    size_t statementEnd = vertexText.find("gl_Position");
    if (statementEnd == std::string::npos || !FindStatementEnd(vertexText, statementEnd))
        return false;
    vertexText.insert(statementEnd, FogPatchComputation(fogMode, twoVaryings));

    const char* output = nullptr;
    for (const char* candidate : kFogFragmentOutputs)
    {
        if (fragmentText.find(candidate) != std::string::npos)
        {
            output = candidate;
            break;
        }
    }
    if (output == nullptr)
        return false;

    const size_t mainAt = fragmentText.find("main");
    const size_t braceAt = mainAt == std::string::npos ? std::string::npos : fragmentText.find('{', mainAt);
    if (braceAt == std::string::npos)
        return false;
    fragmentText.insert(braceAt + 1, "\nlowp vec4 _patchFragColor;\n");
    // Starts inside main, so declarations ahead of it keep the output's name. It must run before
    // the blend is inserted, whose write to the real output would be renamed too.
    ReplaceAll(fragmentText, output, "_patchFragColor", braceAt + 1);

    // The closing brace of main. On a line of its own the blend goes before the
    // line break ahead of it; otherwise (a compact text) it becomes a statement
    // of its own after the last statement, or inner block, before the brace.
    const size_t closeAt = fragmentText.rfind('}');
    if (closeAt == std::string::npos || closeAt <= braceAt)
        return false;
    // In "x = y;\n}" this is the line break. In "x = y; }" it is a space, and the search below
    // moves the point to just behind the semicolon.
    size_t blendAt = closeAt - 1;
    if (fragmentText[blendAt] != '\n')
    {
        const size_t statementEnd = fragmentText.find_last_of(";}", closeAt - 1);
        blendAt = statementEnd != std::string::npos && statementEnd > braceAt ? statementEnd + 1 : closeAt;
    }
    std::string blend;
    // In the one-varying form a factor of 1 keeps the shader's colour and 0 gives pure fog; only
    // rgb is mixed, so alpha passes through.
    if (twoVaryings)
        blend = std::string("\n  ") + output + " = _patchFragColor * _velmo_FogVar + _velmo_FogColorPreMul;\n";
    else
        blend = std::string("\n  _patchFragColor.rgb = mix (_velmo_FogColor.rgb, _patchFragColor.rgb, _velmo_FogVar); ") +
                output + " = _patchFragColor;\n";
    fragmentText.insert(blendAt, blend);
    return true;
}
