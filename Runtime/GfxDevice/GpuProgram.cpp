/*
 * Builds shader variants and tears them down. What the device creates goes through Adopt, which
 * swaps the program, rebuilds the fog-mode sets and then moves the created parameters in; the
 * destructor releases the sets and the program.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
void DeleteVariantGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    if (IsGfxDevicePresent())
        GetGfxDevice().DeleteGpuProgram(program);
    else
        delete program;
}
} // namespace

namespace ShaderKit
{
SubProgram::SubProgram(const char* source, ShaderErrors& errors, PassPropertyNames* names)
{
    CreateGpuProgramOutput output;
    output.usedNames = names;
    // Without a device (offline builds) the variant keeps no program.
    GpuProgram* program = IsGfxDevicePresent() ? GetGfxDevice().CreateGpuProgram(source, output) : nullptr;
    Adopt(program, output);
    if (output.errors != nullptr)
        errors = *output.errors; // made on the first message, so never empty here
}

SubProgram::~SubProgram()
{
    DeleteParams();
    DeleteVariantGpuProgram(m_GpuProgram);
}

void SubProgram::Adopt(GpuProgram* program, CreateGpuProgramOutput& output)
{
    // Adopting the program already held must not delete it, because it is stored again below.
    if (m_GpuProgram != program)
        DeleteVariantGpuProgram(m_GpuProgram);
    m_GpuProgram = program;
    RecreateParams(output.perFogModeParameters != 0);
    // This must follow RecreateParams, which deletes the old sets; with sharing, all four slots
    // see the moved contents.
    if (output.parameters != nullptr)
        *m_Params[0] = std::move(*output.parameters);
    if (output.channels != nullptr)
        m_Channels = *output.channels;
}

void SubProgram::DeleteParams()
{
    // Read before the loop: once slot 0 is null SharesParams returns false, and the freed set
    // would be deleted again.
    const bool shared = SharesParams();
    for (int mode = 0; mode < kFogModeCount; ++mode)
    {
        if (mode == 0 || !shared)
            delete m_Params[mode];
        m_Params[mode] = nullptr;
    }
}

void SubProgram::RecreateParams(bool perFogMode)
{
    DeleteParams();
    m_Params[0] = new GpuProgramParameters();
    for (int mode = 1; mode < kFogModeCount; ++mode)
        m_Params[mode] = perFogMode ? new GpuProgramParameters() : m_Params[0];
}
} // namespace ShaderKit
