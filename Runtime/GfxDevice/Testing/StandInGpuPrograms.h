#pragma once
// Stand-in GLSL programs for devices without GL (recording devices in tests,
// benchmarks and fuzzers). The factory makes one for each GLSL text its
// renderer takes ("!!GLES" on 8 and 10, "!!GLES3" on 11); other texts go to
// the GLES dispatch, which refuses or reports them without reaching GL.
// Words in a stand-in's text shape what creation reports:
//   "#fail"         the program reports itself unsupported;
//   "#error"        creation adds the message "stand-in error" (line 3);
//   "#textures=N"   its parameters hold N texture parameters (at most 64);
//   "#nochannels"   no channel assignment (else vertex -> position, normal -> normal);
//   "#fog"          one parameter set per fog mode (else one shared set).
#include "Runtime/GfxDevice/GpuProgram.h"

class RecordingGfxDevice;

class StandInGpuProgram : public GpuProgram
{
public:
    explicit StandInGpuProgram(bool failed = false)
    {
        m_Type = kGpuProgramGLSLES;
        m_NotSupported = failed;
    }
};

class StandInGpuProgramFactory final : public GpuProgramFactory
{
public:
    // recordOn, when given, records each creation as a "CreateGpuProgram" call
    // with the text (empty for null); it must outlive the factory's use.
    explicit StandInGpuProgramFactory(RecordingGfxDevice* recordOn = nullptr) : m_RecordOn(recordOn) {}
    GpuProgram* CreateGpuProgram(int renderer, const char* text, CreateGpuProgramOutput& output) override;

private:
    RecordingGfxDevice* m_RecordOn;
};
