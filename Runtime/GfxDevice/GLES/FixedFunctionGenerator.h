#pragma once
// GLSL ES text of the programs that emulate the fixed-function pipeline, one
// vertex and one fragment text per key. Version 200 (the GLES2 device) writes
// GLSL ES 1.00; 300 (the GLES3 device) writes "#version 300 es" texts.
#include <string>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionKey.h"

// With the capability flag isGLES3Context the transform matrices go into the
// uniform blocks "_ffTransform" and "_ffUVTransform".
std::string GenerateFixedFunctionVertexText(const FixedFunctionKey& key, int glslVersion);
std::string GenerateFixedFunctionFragmentText(const FixedFunctionKey& key, int glslVersion);

// Combiner write kinds: the whole colour, its RGB only, its alpha only.
enum CombinerWriteKind { kCombinerWriteRGBA = 0, kCombinerWriteRGB = 1, kCombinerWriteAlpha = 2 };

// Appends the statement of one combiner word of unit to out.
void EmitCombiner(std::string& out, int unit, UInt32 word, int writeKind);
// Appends one operand: source (0 previous, 1 texture, 2 constant colour,
// 3 vertex colour) with its modifier (0 none, 1 alpha, 2 one minus, 3 one minus
// alpha), swizzled for operandKind (a CombinerWriteKind).
void EmitCombinerSource(std::string& out, int unit, int operandKind, int modifier, int source);
