#pragma once
// The on-disk cache of linked program binaries: its folder and whether it can
// be used. The capability code asks once per context.
#include "Runtime/Core/Containers/EngineString.h"

// False when the renderer string holds "Immersion" or "GC1000", when the
// program-binary entry points are missing or when GL offers no binary format
// (Mesa without its shader disk cache); otherwise makes the folder
// "<caches>/VelmoShaderCache/" when absent and answers true.
bool InitProgramBinaryCache();
// The folder of the last successful InitProgramBinaryCache, with its final
// "/"; empty before.
const EngineString& GetProgramBinaryCacheFolder();
