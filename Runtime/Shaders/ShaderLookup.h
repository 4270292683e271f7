#pragma once
// Finding shaders by the names their texts declare: the legacy-name table and
// the lookup the shader build uses for fallbacks, UsePass and dependencies.
// Main thread.
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"

class Shader;

// The shaders a shader's text names (its m_Dependencies): searched instead of
// the ScriptMapper when the shader is baked, filled by the lookups otherwise.
typedef std::vector<PPtr<Shader>> ShaderDependencyList;

// The current name of a legacy shader name (exact, case-sensitive match of the
// whole name against the 37 pairs, in table order), or null.
const char* LookupLegacyShaderName(const char* name);

// The shader named name for the shader being parsed (its dependency list and
// baked flag): baked, the first shader of the list declaring name (or name's
// current legacy name); else ScriptMapper::LookupShader, and the shader found
// joins the list once. The shader found is parsed on demand; the parser's
// current shader name is kept. A shader whose own parse is under way is never
// found (so a chain of fallbacks or UsePass back to it ends). Null when none.
Shader* FindShaderKitShader(const char* name, ShaderDependencyList& dependencies, bool baked);
