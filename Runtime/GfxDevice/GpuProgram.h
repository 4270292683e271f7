#pragma once
// A compiled GPU program; the program kinds derive from it and are made with
// new (the device's DeleteGpuProgram deletes them). Also the records program
// creation fills for its caller (the shader runtime's sub-programs).
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"

// Program type codes; -1 until a kind sets its own.
enum GpuProgramType : int
{
    kGpuProgramUnknown = -1,
    kGpuProgramGLSLES = 6,
};

class GpuProgram
{
public:
    virtual ~GpuProgram() = default;

    GpuProgramType GetType() const { return m_Type; }
    bool IsSupported() const { return !m_NotSupported; }

protected:
    GpuProgram() = default;

    GpuProgramType m_Type = kGpuProgramUnknown;
    bool m_NotSupported = false;
};

// Filled by CreateGpuProgram; what it makes belongs to the caller.
struct CreateGpuProgramOutput
{
    // 1: the program keeps one parameter set per fog mode (GLSL programs).
    int perFogModeParameters = 0;
    std::unique_ptr<GpuProgramParameters> parameters;
    std::unique_ptr<ShaderErrors> errors; // made on the first error
    std::unique_ptr<ChannelAssigns> channels;
    PassPropertyNames* usedNames = nullptr; // the caller's, may be null

    ShaderErrors& GetErrors()
    {
        if (!errors)
            errors = std::make_unique<ShaderErrors>();
        return *errors;
    }
};

// A shader pass's program as the device reaches it (the shader runtime's
// sub-program, minimal until that runtime exists): the program, its
// parameter set per fog mode (0 from creation, 1-3 made by the device's
// CreateShaderParameters) and its channel assignments. Made with new; the
// device's DestroySubProgram deletes it.
class SubProgram
{
public:
    enum { kFogModeCount = 4 };
    std::unique_ptr<GpuProgram> program;
    std::unique_ptr<GpuProgramParameters> parameters[kFogModeCount];
    std::unique_ptr<ChannelAssigns> channels;
};

// The name of the shader being loaded, which program messages print; the
// shader loader sets it (empty until then).
const char* GetCurrentShaderName();
void SetCurrentShaderName(const char* name);
