#pragma once
// Shader tags: every tag text (key or value) is interned once per process in
// a case-insensitive registry and afterwards handled as its number. Numbers
// count from 0 in the order texts are first seen and are valid until the
// registry is cleared (CleanupShaderKit, the runtime clean-up); they are never
// stored. Also the start-up and shutdown of the shader system's globals.
// Main thread only.
#include <map>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace ShaderKit
{
// An interned tag text; -1 is no tag.
typedef SInt32 ShaderTag;
// Tag key -> tag value, as passes and subshaders keep them.
typedef std::map<ShaderTag, ShaderTag> ShaderTagMap;

// The number of text, ASCII case ignored; a new text takes the next number
// and keeps the letter case of this first use. Null counts as the empty text.
ShaderTag GetShaderTag(const char* text);
// The text of tag as first interned, or "<unknown tag>".
EngineString GetShaderTagName(ShaderTag tag);
// The number of interned texts (the next number handed out).
int GetShaderTagCount();

// Makes the global property sheet and resets the six default texture
// environments, and sets the global maximum shader LOD to no limit. Once:
// later calls return at once until CleanupShaderKit.
void InitShaderKit();
// Releases the global sheet, resets the default texture environments, clears
// the property-name, tag and keyword registries and empties the current
// shader name. InitShaderKit may run again afterwards.
void CleanupShaderKit();
bool IsShaderKitInitialized();

// Subshaders with a larger LOD than this are skipped (2147483647: no limit).
int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int lod);
} // namespace ShaderKit
