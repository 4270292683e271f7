#pragma once
// The shader language's parse: a shader text in, its parse tree out. Every
// parse keeps its scanner and parser state to itself, so a parse may start
// while another is under way (a lookup by name during a build); only the
// current shader name (GpuProgram.h) is process-wide. Main thread: the
// property names and tags the parse interns are.
#include <cstddef>
#include <string>

class ShaderErrors;

namespace ShaderKit
{
struct ParserShader;

// Parses length bytes of text (not necessarily zero-terminated; a zero byte
// ends the text, a leading UTF-8 byte-order mark is skipped). rendererType
// picks the labelled SubProgram blocks that are built. Every scanner and
// parser message goes to errors with its line. Empties the current shader
// name, which then holds the declared name.
// Returns the tree (the caller owns it and deletes it), or null after a
// syntax error or when the parse stacks run out. Other errors (a bad program
// kind, an invalid binding, "#error", a value out of range) keep the tree and
// leave an error in errors: the caller builds nothing from such a text.
ParserShader* ParseShaderText(const char* text, size_t length, int rendererType, ShaderErrors& errors);

// The scanner's states, to start a token dump in one.
enum ShaderScanState
{
    kScanMain,
    kScanTexture,
    kScanFog,
    kScanColorMaterial,
    kScanStencil,
    kScanTexGen,
    kScanBind,
    kScanCompare,
    kScanColorMask,
};

// The tokens of text as the parser would see them, starting in state start,
// one line each: "<line> <token> [<value>]" (texts quoted, numbers "%.9g",
// enumerations as numbers, single characters quoted or as "0xNN"), up to the
// end of the input. Scanner messages go to errors.
std::string DumpShaderTokens(const char* text, size_t length, ShaderScanState start, ShaderErrors& errors);
} // namespace ShaderKit
