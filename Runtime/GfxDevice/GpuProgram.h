#pragma once
// A compiled GPU program; the program kinds derive from it and are made with
// new (the device's DeleteGpuProgram deletes them). Also the records program
// creation fills for its caller, the factory a device makes programs with, and
// the shader runtime's compiled variant (ShaderKit::SubProgram), which the
// device creates parameters for and destroys.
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
    // The shader build marks a program failed (too many textures for the device).
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }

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

// Makes the program kinds of one device family from program texts; each device
// kind installs its own in the device (the GLES one: GetGLESProgramFactory).
class GpuProgramFactory
{
public:
    virtual ~GpuProgramFactory() = default;
    // The program of text for the renderer type, or null; the program is the caller's.
    virtual GpuProgram* CreateGpuProgram(int renderer, const char* text, CreateGpuProgramOutput& output) = 0;
};

// Whether the device kind of renderer takes a program text (4 takes everything,
// 8 and 10 "!!GLES", 11 "!!GLES3"); unknown texts are accepted so that creation
// reports them, null is refused. Defined with the GLES programs.
bool IsProgramTextSupported(const char* text, int renderer);

namespace ShaderKit
{
// One compiled variant of a shader program: the device's program, its
// parameter sets indexed by fog mode 0-3 (four distinct sets, or one set in
// all four slots) and the vertex channels it reads. Made with new; the device's
// DestroySubProgram deletes it. The program and the sets are owned. Main thread.
class SubProgram
{
public:
    enum { kFogModeCount = 4 };

    // No program, no parameter sets, empty channels.
    SubProgram() = default;
    // Asks the current device to create the program of source (names: the
    // pass's property names, may be null) and takes what creation made: one
    // parameter set per fog mode when the device asks for it, else one shared;
    // creation's parameters in fog mode 0; its channels. When creation
    // reported messages they replace the whole content of errors.
    SubProgram(const char* source, ShaderErrors& errors, PassPropertyNames* names);
    // Deletes the program through the device (directly without one) and the sets (a shared one once).
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Takes a program made by the caller with its creation output, as the
    // creating constructor does (the program becomes the sub-program's).
    void Adopt(GpuProgram* program, CreateGpuProgramOutput& output);
    // Deletes the current sets, then makes four (perFogMode) or one referenced four times.
    void RecreateParams(bool perFogMode);

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    // The set of a fog mode 0-3 (null outside, or before any set exists).
    GpuProgramParameters* GetParams(int fogMode) const
    {
        return fogMode >= 0 && fogMode < kFogModeCount ? m_Params[fogMode] : nullptr;
    }
    // True when one set stands in all four slots.
    bool SharesParams() const { return m_Params[0] != nullptr && m_Params[0] == m_Params[1]; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }

private:
    void DeleteParams();

    GpuProgramParameters* m_Params[kFogModeCount] = {};
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram = nullptr;
};
} // namespace ShaderKit

// The name of the shader being loaded, which program messages print; the
// shader loader sets it (empty until then).
const char* GetCurrentShaderName();
void SetCurrentShaderName(const char* name);
