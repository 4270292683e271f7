#pragma once
// A stable text form of a parse tree for golden tests and the shader tool:
// the shader, its properties, subshaders, passes with their texture stages
// and programs, one item per line, indented by depth. Empty names and the
// state fields equal to the default state's are left out. Property names
// print as their texts, tags upper-cased (they ignore case) and sorted.
#include <string>

namespace ShaderKit
{
struct ParserShader;

std::string DumpParserShader(const ParserShader& shader);
} // namespace ShaderKit
