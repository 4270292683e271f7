#pragma once
// Building a runtime shader from a shader text: the parse, then the
// conversion of the parse tree, object by object, into the runtime shader,
// its subshaders, passes and programs. UsePass, Fallback and Dependency
// entries are resolved through the lookup by name (ShaderLookup.h); passes
// and subshaders the device cannot run are dropped. Problems go to the
// caller's ShaderErrors, a few to the console. Main thread.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Shaders/ShaderLookup.h"

class ShaderErrors;
struct PassPropertyNames;

namespace ShaderKit
{
struct ParserShader;
struct ParserSubShader;
class ParserPass;
class ParserGrabPass;
struct ParserState;
struct ParserStencilOperations;
struct FloatVal;
struct VectorVal;
class ParsedShader;
class SubShader;
class Pass;
class ShaderState;
struct StencilFaceVal;

// The runtime shader of text for the device's renderer type, or null (the
// text has errors, or no subshader can run). parsed receives the parse tree,
// which the caller deletes, except after a syntax error (null then).
// dependencies and baked are the owning shader's (ShaderLookup.h).
ParsedShader* ParseShader(const char* text, size_t length, ShaderDependencyList& dependencies, bool baked,
                          ParserShader*& parsed, ShaderErrors& errors, int rendererType, Shader* shader);

// The parse tree of text (the caller deletes it), or null after a syntax
// error; no device is needed (the content builder uses renderer type 4).
ParserShader* ParseShaderSource(const char* text, size_t length, int rendererType, ShaderErrors& errors);

// The runtime shader of a parse tree (never null; it may have no subshader).
ParsedShader* CreateParsedShader(const ParserShader& parsed, ShaderDependencyList& dependencies, bool baked,
                                 ShaderErrors& errors, Shader* shader);
// A runtime subshader, or null when one of its UsePass entries brought no pass.
SubShader* CreateSubShader(const ParserSubShader& parsed, ShaderDependencyList& dependencies, bool baked,
                           ShaderErrors& errors, Shader* shader);
// A normal pass; names its state reads join stateProperties (the subshader's).
Pass* CreatePass(const ParserPass& parsed, ShaderErrors& errors, dynamic_array<SInt32>& stateProperties,
                 Shader* shader);
Pass* CreateGrabPass(const ParserGrabPass& parsed);

// The parsed render state into state, registering the property names it reads.
void ConvertShaderState(ShaderState& state, const ParserState& parsed, dynamic_array<SInt32>& stateProperties,
                        PassPropertyNames& names);
// Adds a plain (not built-in, not -1) name to the pass's names (with its
// value size) and, once, to the subshader's state property list.
void RegisterStateProperty(dynamic_array<SInt32>& stateProperties, PassPropertyNames& names, int name, UInt32 size);
// A whole-vector name with 16 bytes, else each component name with 4.
void RegisterVectorVal(dynamic_array<SInt32>& stateProperties, PassPropertyNames& names, const VectorVal& value);
// The parsed vector as the state keeps it: a whole-vector name drops the components.
VectorVal ConvertVectorVal(const VectorVal& parsed);
// A parsed stencil face (pass, fail, z-fail, compare) in the state's order
// (compare, pass, fail, z-fail).
void ConvertStencilFace(StencilFaceVal& out, const ParserStencilOperations& parsed);
} // namespace ShaderKit
