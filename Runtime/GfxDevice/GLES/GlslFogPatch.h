#pragma once
// Text editing on GLSL sources: cutting a program text into its vertex and
// fragment sections, the fragment's default precision, and the fog patcher
// that makes a fog variant of a shader that has no fog of its own. Pure text
// work, no GL; positions are byte offsets into std::string.
#include <cstddef>
#include <string>

// Cuts the "#ifdef <name>" ... matching "#endif" block out of text. section
// gets the block's body (from the rest of the directive's line on, up to the
// matching "#endif"); rest, when given, gets text without the block (the
// "#endif" and the one character after it dropped). Without the directive, or
// without its "#endif", section is empty and rest is left as it was.
void ExtractSection(std::string& section, const char* name, const std::string& text, std::string* rest);

// A program text holding "VERTEX" and "FRAGMENT" sections becomes two shader
// texts: the common rest followed by each section.
void SplitShaderSections(const std::string& program, std::string& vertexText, std::string& fragmentText);

// Inserts the default float precision after leading white space and
// preprocessor lines: highp when the capability flag useHighpFloatByDefault
// is set, else mediump.
std::string AddDefaultPrecision(const std::string& fragmentText);

// First position at or after pos that is neither white space nor inside a
// line whose first non-blank character is "#"; text.size() when none.
size_t SkipPreprocessorLines(const std::string& text, size_t pos);

// The number of a leading "#version" directive, 0 without one.
int GetGLSLVersion(const std::string& text);

// Moves pos just past the next ";" and the line breaks after it; false when
// no ";" follows or the text ends there.
bool FindStatementEnd(const std::string& text, size_t& pos);

// Replaces every occurrence of what at or after from; an empty what changes
// nothing.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with, size_t from);

// The two-varying fog form fits when the capability record's
// maxVaryingVectors holds the shader's own "varying " declarations plus two.
bool CountVaryingsFit(const std::string& vertexText);

// Rewrites both texts so the vertex shader computes the fog factor of fogMode
// (1 linear, 2 exponential, 3 exponential squared) and the fragment shader
// blends its output with the fog colour. twoVaryings chooses the form that
// also passes the premultiplied fog colour. False when the shader cannot be
// patched: the texts may then be half edited and are to be discarded. Modes
// outside 1-3 are refused with the texts unchanged.
bool PatchShaderFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool twoVaryings);
