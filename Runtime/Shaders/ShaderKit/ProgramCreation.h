#pragma once
// From a parsed Program block to the runtime program of one pass slot: which
// labelled SubProgram blocks the running graphics interface skips, and the
// variants built from the others, one per keyword combination. Main thread.
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKit/Program.h"

namespace ShaderKit
{
struct ParserChannelBindings;
struct ParserMatrixParameter;
struct ParserProgram;
struct ParserSubProgram;
struct ParserValueParameter;
} // namespace ShaderKit

// True when label is given and does not contain the graphics interface name of
// rendererType ("gles " for 8, "glesdesktop " for 10, ...); false without a label
// or for a renderer type without a name (4, 5, 7, 11, 15 and above).
bool ShouldSkipSubProgram(int rendererType, const char* label);

namespace ShaderKit
{
// A new program for slot (1 vertex ... 5 domain) holding one reference (the
// caller's): one variant per distinct keyword mask of the block's
// sub-programs, in first-seen order, each the group's first usable build (or,
// when none is usable, its unusable ones, which the program then rejects).
// Sub-programs the device does not take are skipped. gpuProgramID: the pass
// state's, -1 none. Messages of program creation replace errors' content;
// parameter names the programs read enter names.
Program* CreateProgram(const ParserProgram& program, int slot, int gpuProgramID, ShaderErrors& errors,
                       PassPropertyNames& names);
// One variant built by the device from the parsed sub-program, with its
// parameters, constant buffers, textures and buffers added; the caller's.
// Its GPU program is marked failed when it reads more textures than the
// device has units.
SubProgram* CreateSubProgram(const ParserSubProgram& subProgram, ShaderErrors& errors, PassPropertyNames& names);

// Adds each value parameter, then each matrix parameter (four columns) to
// params, in constantBuffer (-1: the main list); names not built in enter
// names with their value's size (16, 68). Parameters whose numbers would
// overrun the device's buffers (index outside 0-65535, components or rows
// outside 1-4) are refused with an error.
void AddProgramParameters(GpuProgramParameters& params, const std::vector<ParserMatrixParameter>& matrices,
                          const std::vector<ParserValueParameter>& values, int constantBuffer,
                          PassPropertyNames& names);

// The parsed bindings as channel assignments (an unbound component stays
// unbound; a source outside the vertex channels binds nothing); out is
// replaced, and its directly-wired flag recomputed.
void CopyChannelBindings(const ParserChannelBindings& bindings, ChannelAssigns& out);
} // namespace ShaderKit
