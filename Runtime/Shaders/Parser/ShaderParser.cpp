/*
 * Runs a parse or a token dump around a context on the stack: ShaderScanBegin takes the text, the
 * grammar or the dump's own loop pulls tokens until code 0, and messages go to the caller's
 * ShaderErrors. Token texts come from a stack allocator the context points to, so it is set before
 * the scanner starts and outlives ShaderScanEnd. After a parse, the programs and states left in
 * the context are deleted, and the tree goes to the caller only on success.
 */
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Parser/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "ShaderGrammar.h"

namespace ShaderKit
{
namespace
{
// Token texts of one parse; released in about the order they were read.
constexpr UInt32 kParseTextBlockSize = 0x8000;

// Runs whatever the result was, since the default state pushed by ParseShaderText still needs an
// owner to delete it.
void ParseReleaseLeftovers(ShaderParseContext& context)
{
    for (ParserProgram*& program : context.programs)
    {
        delete program;
        program = nullptr;
    }
    // A syntax error can leave several states above the default one.
    while (!context.states.empty())
    {
        delete context.states.back();
        context.states.pop_back();
    }
}

// Line breaks, quotes and bytes outside printable ASCII escaped: one token a line.
void DumpTokenQuoted(std::string& out, const char* text)
{
    out += '"';
    for (const char* c = text; *c != '\0'; ++c)
    {
        // Where char is signed, the byte 0xE9 would be negative and print as \xFFFFFFE9; the
        // unsigned copy gives \xE9.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (*c == '"' || *c == '\\')
            (out += '\\') += *c;
        else if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else if (*c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte >= 0x7F)
            out += FormatString("\\x%02X", byte);
        else
            out += *c;
    }
    out += '"';
}

void DumpTokenValue(std::string& out, int token, const SHADER_YYSTYPE& value, ShaderParseContext& context)
{
    switch (ShaderTokenValue(token))
    {
    case kTokenValueText:
        out += ' ';
        DumpTokenQuoted(out, value.text);
        // No grammar takes the text over in a dump, so it goes back to the allocator once printed.
        context.FreeText(value.text);
        break;
    case kTokenValueNumber:
        out += FormatString(" %.9g", value.number);
        break;
    case kTokenValueEnum:
        out += FormatString(" %d", value.enumValue);
        break;
    case kTokenValueNone:
        break;
    }
}
} // namespace

char* ShaderParseContext::CopyText(const char* text, size_t length)
{
    // One byte more than length, for the terminator: "Pass" takes 5 bytes. Running out ends the
    // process, so callers need no null check.
    char* copy = static_cast<char*>(strings->Allocate(static_cast<UInt32>(length + 1), 1));
    if (copy == nullptr)
    {
        std::fputs("shader scanner: out of memory\n", stderr);
        std::exit(2);
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void ShaderParseContext::FreeText(char* text)
{
    strings->Deallocate(text);
}

void ShaderParseContext::AddMessage(const char* message, bool warning)
{
    errors->AddError(message, line, warning, false);
}

void ShaderParseError(ShaderParseContext& context, const char* message)
{
    context.errors->AddError(FormatString("Parse error: %s", message).c_str(), context.line, false, false);
}

ParserShader* ParseShaderText(const char* text, size_t length, int rendererType, ShaderErrors& errors)
{
    if (text == nullptr)
        length = 0;
    // The length test comes first so that memcmp reads neither a null text nor past a short one. A
    // 10-byte text with the mark goes on as 7 bytes.
    if (length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        length -= 3;
    }
    ShaderParseContext context;
    context.rendererType = rendererType;
    context.errors = &errors;
    context.states.push_back(new ParserState());
    SetCurrentShaderName("");
    // Owns the tree while the context only borrows it, so a failed parse deletes it on return.
    std::unique_ptr<ParserShader> shader(new ParserShader());
    context.shader = shader.get();

    int result;
    {
        StackAllocator strings(kParseTextBlockSize, "ALLOC_TEMP_STRINGS");
        context.strings = &strings;
        ShaderScanBegin(context, text, length, kScanMain);
        result = ShaderParse(context);
        ShaderScanEnd(context);
        context.strings = nullptr;
    }
    context.shader = nullptr;
    ParseReleaseLeftovers(context);
    return result == 0 ? shader.release() : nullptr;
}

std::string DumpShaderTokens(const char* text, size_t length, ShaderScanState start, ShaderErrors& errors)
{
    if (text == nullptr)
        length = 0;
    ShaderParseContext context;
    context.errors = &errors;
    StackAllocator strings(kParseTextBlockSize, "ALLOC_TEMP_STRINGS");
    context.strings = &strings;
    ShaderScanBegin(context, text, length, start);
    std::string out;
    SHADER_YYSTYPE value;
    for (int token; (token = ShaderScanNextToken(&value, context)) != 0;)
    {
        out += FormatString("%d ", context.line);
        if (const char* name = ShaderTokenName(token))
            out += name;
        else if (token > ' ' && token < 0x7F)
            out += FormatString("'%c'", token);
        else
            out += FormatString("0x%02X", token);
        DumpTokenValue(out, token, value, context);
        out += '\n';
    }
    ShaderScanEnd(context);
    return out;
}
} // namespace ShaderKit
