/*
 * Turns generated shader texts into linked GL programs and feeds them their built-in values at
 * draw time. The compiler makes a record holding the program, its discovered parameters and a
 * uniform cache; BindFixedFunctionProgram later walks those parameters to upload values. Caches
 * and compilers exist once per device level and must be used in matching pairs. The calls that
 * create, bind or delete need a current GL context.
 */
#include "Runtime/GfxDevice/GLES/FixedFunctionProgramGLES.h"

#include <cstdio>
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLESDeviceState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

// Returns the shader name without looking at the compile status; a shader that did not compile
// makes the later link fail, which CreateProgram handles.
UInt32 FixedFunctionCompilerGLES::CompileShader(FixedFunctionShaderKind kind, const std::string& text)
{
    const bool vertex = kind == kFFVertexShader;
    const GLuint shader = gGL.CreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    CompileGLSLShader(shader, vertex ? kGlslVertexShader : kGlslFragmentShader, text.c_str());
    return shader;
}

FixedFunctionProgram* FixedFunctionCompilerGLES::CreateProgram(UInt32 vertexShader, UInt32 fragmentShader)
{
    FixedFunctionProgramGLES* record = new FixedFunctionProgramGLES();
    record->vertexShader = vertexShader;
    record->fragmentShader = fragmentShader;
    const GLuint program = gGL.CreateProgram();
    // Attribute locations take effect only at link time, so they are bound before LinkProgram.
    for (const FixedFunctionAttribute& attribute : FixedFunctionAttributeLocations(gGraphicsCaps.maxVertexAttribs))
        gGL.BindAttribLocation(program, GLuint(attribute.location), attribute.name);
    gGL.AttachShader(program, vertexShader);
    gGL.AttachShader(program, fragmentShader);
    gGL.LinkProgram(program);
    GLint linked = 0;
    gGL.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // On failure the record keeps its shader names but gets no program name, which is what
    // BindFixedFunctionProgram and DestroyProgram test for.
    if (!linked)
    {
        LogGLSLCompileErrors(program, kGlslProgram, nullptr);
        gGL.DeleteProgram(program);
        return record; // cached as failed: the key is not retried
    }
    record->program = program;

    // The samplers are set on the program made current through the device's
    // binding cache, so the cache stays true.
    GLESDeviceState* state = GetCurrentGLESDeviceState();
    if (state != nullptr)
        state->programBinding.UseProgramCached(program);
    else
        gGL.UseProgram(program);
    FillParameters(program, record->params, nullptr, false);
    // Sampler uniforms are program state, so setting them once here is enough: u_sampler3 reads
    // texture unit 3 from then on. A sampler the linked program does not use has location -1 and
    // is skipped.
    for (int unit = 0; unit < 8; ++unit)
    {
        char name[16];
        snprintf(name, sizeof(name), "u_sampler%d", unit);
        const GLint location = gGL.GetUniformLocation(program, name);
        if (location >= 0)
            gGL.Uniform1i(location, unit);
    }
    // Relies on FillParameters having already collected the uniform blocks.
    if (IsGfxDevicePresent())
    {
        for (const GpuProgramParameters::ConstantBuffer& block : record->params.GetConstantBuffers())
            GetGfxDevice().RegisterConstantBuffer(block.name, block.size);
    }
    record->params.Build();
    record->uniforms.Create(record->params, -1, -1);
    return record;
}

void FixedFunctionCompilerGLES::DeleteShader(UInt32 shader)
{
    gGL.DeleteShader(shader);
}

// The cast requires a record made by CreateProgram. The shaders stay alive, as they are deleted
// separately through DeleteShader and several programs may share one.
void FixedFunctionCompilerGLES::DestroyProgram(FixedFunctionProgram* program)
{
    if (program->program != 0)
        gGL.DeleteProgram(program->program);
    delete static_cast<FixedFunctionProgramGLES*>(program);
}

// Any level other than 3 gets the level-2 cache, and GetFixedFunctionCompiler chooses the same
// way, so equal arguments give a matching pair. The statics are constructed on the first call.
FixedFunctionProgramCache& GetFixedFunctionProgramCache(int level)
{
    static FixedFunctionProgramCache s_Level2, s_Level3;
    return level == 3 ? s_Level3 : s_Level2;
}

FixedFunctionCompilerGLES& GetFixedFunctionCompiler(int level)
{
    static FixedFunctionCompilerGLES s_Level2(2), s_Level3(3);
    return level == 3 ? s_Level3 : s_Level2;
}

void ClearFixedFunctionCaches(int level)
{
    GetFixedFunctionProgramCache(level).Clear(GetFixedFunctionCompiler(level));
}

void BindFixedFunctionProgram(FixedFunctionProgramGLES& program, const BuiltinShaderParamValues& values,
                              ProgramBindingCache& programs, ConstantBuffersGLES* uniformBuffers)
{
    // For a record whose link failed this makes program 0 current, and nothing is uploaded.
    programs.UseProgramCached(program.program);
    if (program.program == 0)
        return;
    if (uniformBuffers != nullptr)
    {
        // Only this program's blocks stay bound, at their block indices.
        uniformBuffers->ResetBindings();
        for (const GpuProgramParameters::ConstantBuffer& block : program.params.GetConstantBuffers())
            uniformBuffers->Find(block.name, block.bindPoint, block.size);
    }
    // Parameters whose names are neither built-in vectors nor built-in matrices are passed over
    // and keep the value they have in the program.
    for (const GpuProgramParameters::ValueParameter& param : program.params.GetValueParams())
    {
        const int index = GetBuiltinNameIndex(param.name);
        if (IsBuiltinVectorName(param.name))
        {
            // Uploads only as many components as the uniform declares, at most four.
            program.uniforms.SetVector(false, param.location, &values.GetVectorParam(index).x,
                                       std::min<int>(param.colCount, 4));
        }
        else if (IsBuiltinMatrixName(param.name))
        {
            const float* m = values.GetMatrixParam(index).GetPtr();
            if (param.rowCount == 3 && param.colCount == 3)
            {
                // Takes the upper-left 3x3 of a column-major 4x4 matrix: elements 3, 7 and 11, the
                // fourth of each column, drop out, and so does the last column.
                const float m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
                gGL.UniformMatrix3fv(param.location, 1, GL_FALSE, m3);
            }
            else
                gGL.UniformMatrix4fv(param.location, 1, GL_FALSE, m);
        }
    }
}
