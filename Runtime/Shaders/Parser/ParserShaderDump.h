#pragma once
// A stable text form of a parse tree for golden tests and the shader tool:
// every field of the shader, its properties, subshaders, passes, states,
// texture stages and programs, one per line and indented by depth. Property
// names print as their texts, tags as their names.
#include <string>

namespace ShaderKit
{
struct ParserShader;

std::string DumpParserShader(const ParserShader& shader);
} // namespace ShaderKit
