#pragma once
// The state of one parse, shared by the scanner, the grammar and the driver
// (private to Parser/). The driver owns it; the scanner and the grammar read
// and change it through the pointer they are given.
#include <climits>
#include <cstddef>
#include <deque>
#include "Runtime/Shaders/Parser/ShaderParser.h"

class StackAllocator;
union SHADER_YYSTYPE;

namespace ShaderKit
{
struct ParserProgram;
struct ParserShader;
struct ParserState;

struct ShaderParseContext
{
    enum { kProgramSlotCount = 6 };

    void* scanner = nullptr;           // the scanner's own state (yyscan_t)
    StackAllocator* strings = nullptr; // token texts, "ALLOC_TEMP_STRINGS"
    ShaderErrors* errors = nullptr;
    ParserShader* shader = nullptr;    // the tree under construction
    int rendererType = 0;
    int line = 1; // the scanner's current line
    bool ended = false;
    // The inherited states; the bottom one is the default state.
    std::deque<ParserState*> states;
    // The programs of the pass being read (slot 0 unused) and whether one is.
    ParserProgram* programs[kProgramSlotCount] = {};
    bool insidePass = false;
    // Set while a SubProgram block is for another platform.
    bool skipSubProgram = false;

    // A zero-terminated copy of length bytes from the text allocator.
    char* CopyText(const char* text, size_t length);
    void FreeText(char* text);
    void NextLine() { line = line < INT_MAX ? line + 1 : line; }
    void AddLines(int count)
    {
        line = line > INT_MAX - count ? INT_MAX : line + count;
    }
    // A "#warning" or "#error" message at the current line.
    void AddMessage(const char* message, bool warning);
};

// Adds "Parse error: <message>" as an error at the scanner's current line.
void ShaderParseError(ShaderParseContext& context, const char* message);

// The scanner (ShaderLexer.l). Begin copies the text (up to its first zero
// byte) and starts at line 1 in state; a token code of 0 ends the input,
// also after a comment or directive failure, and every later call gives 0.
void ShaderScanBegin(ShaderParseContext& context, const char* text, size_t length, ShaderScanState state);
int ShaderScanNextToken(SHADER_YYSTYPE* value, ShaderParseContext& context);
void ShaderScanEnd(ShaderParseContext& context);

// The grammar (ShaderGrammar.y): 0 when the text was one shader, 1 after a
// syntax error, 2 when the parse stacks would pass 10000 entries.
int ShaderParse(ShaderParseContext& context);
// The grammar's name of a token code ("SHADER", "STRING", ...); null for a
// single character.
const char* ShaderTokenName(int token);
// What a token's value holds.
enum ShaderTokenValueKind
{
    kTokenValueNone,
    kTokenValueText,
    kTokenValueNumber,
    kTokenValueEnum,
};
ShaderTokenValueKind ShaderTokenValue(int token);
} // namespace ShaderKit
