#pragma once
// The GL side of the generated fixed-function programs: the device kinds'
// compiler (compile, attribute binding, link, uniform discovery), the
// program record with its parameter set and uniform cache, the per-level
// static caches, and binding a program for a draw.
#include "Runtime/GfxDevice/GLES/FixedFunctionCache.h"
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"

class BuiltinShaderParamValues;

struct FixedFunctionProgramGLES : FixedFunctionProgram
{
    GpuProgramParameters params;
    GlslUniformCache uniforms;
};

// Compiles for a device of level 2 (GLSL 200) or 3 (GLSL 300).
class FixedFunctionCompilerGLES : public FixedFunctionCompiler
{
public:
    explicit FixedFunctionCompilerGLES(int level) : m_Level(level) {}
    int GlslVersion() const override { return m_Level == 3 ? 300 : 200; }
    UInt32 CompileShader(FixedFunctionShaderKind kind, const std::string& text) override;
    // Binds the attribute locations, links, sets the u_sampler%d units,
    // discovers the uniforms and registers the uniform blocks with the device.
    FixedFunctionProgram* CreateProgram(UInt32 vertexShader, UInt32 fragmentShader) override;
    void DeleteShader(UInt32 shader) override;
    void DestroyProgram(FixedFunctionProgram* program) override;

private:
    int m_Level;
};

// The process-wide caches of a device level (2 or 3) with that level's compiler.
FixedFunctionProgramCache& GetFixedFunctionProgramCache(int level);
FixedFunctionCompilerGLES& GetFixedFunctionCompiler(int level);
// Deletes every cached shader and program of a level (level-3 device destruction).
void ClearFixedFunctionCaches(int level);

// Makes program current and uploads its built-in values (vectors through the
// uniform cache, 3x3 and 4x4 matrices); on level 3
// (uniformBuffers set) the uniform-buffer bindings are reset first.
void BindFixedFunctionProgram(FixedFunctionProgramGLES& program, const BuiltinShaderParamValues& values,
                              ProgramBindingCache& programs,
                              ConstantBuffersGLES* uniformBuffers);
