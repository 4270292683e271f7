// Draw-call preparation of the OpenGL ES devices: the program slots and
// BeforeDrawCall, which the vertex-buffer code calls right before each draw.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include "Runtime/GfxDevice/GLES/FixedFunctionKey.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

namespace
{
// One built-in value of the coming draw: a plain uniform, or bytes of the
// shadow copy of the uniform block its record names (nothing when the
// program lists no such block).
void UploadBuiltin(const GpuProgramParameters& params, const GpuProgramParameters::BuiltinParamIndex& record,
                   const float* value, int kind, ConstantBuffersGLES* uniformBuffers)
{
    enum { kMatrix4 = 0, kMatrix3 = 1 };
    // A negative location means the program has no slot for this value, so nothing is sent.
    if (record.location < 0)
        return;
    // The meaning of location depends on this test. With no block, or no block store
    // (BeforeDrawCall passes one only at level 3), it is a uniform location; otherwise it is a
    // byte offset inside the named block.
    if (record.constantBuffer == -1 || uniformBuffers == nullptr)
    {
        if (kind == kMatrix3)
            gGL.UniformMatrix3fv(record.location, 1, GL_FALSE, value);
        else
            gGL.UniformMatrix4fv(record.location, 1, GL_FALSE, value);
        return;
    }
    for (const GpuProgramParameters::ConstantBuffer& block : params.GetConstantBuffers())
    {
        if (block.name != record.constantBuffer)
            continue;
        // The entry is found by name, bind point and size together. A negative entry drops the
        // value, since there is no shadow copy to write into.
        const int entry = uniformBuffers->Find(block.name, block.bindPoint, block.size);
        if (entry < 0)
            return;
        if (kind == kMatrix3) // std140: three 16-byte columns
        {
            // The source holds nine tightly packed floats while the block gives each column 16
            // bytes. Column 2 is read from value + 6 and written at location + 32; its 12 bytes
            // leave the column's padding alone.
            for (int column = 0; column < 3; ++column)
                uniformBuffers->SetData(entry, record.location + column * 16, value + column * 3, 12);
        }
        else
            uniformBuffers->SetData(entry, record.location, value, 64);
        return;
    }
}

// Sends the leading components of the scale vector, as many as the record's rowCount asks for. A
// count outside 1 to 4 sends nothing, which also keeps the reads within the four floats of the
// vector.
void UploadScale(const GpuProgramParameters& params, const GpuProgramParameters::BuiltinParamIndex& record,
                 const Vector4f& scale, ConstantBuffersGLES* uniformBuffers)
{
    const int components = record.rowCount;
    if (record.location < 0 || components < 1 || components > 4)
        return;
    if (record.constantBuffer == -1 || uniformBuffers == nullptr)
    {
        switch (components)
        {
        case 1: gGL.Uniform1fv(record.location, 1, &scale.x); break;
        case 2: gGL.Uniform2fv(record.location, 1, &scale.x); break;
        case 3: gGL.Uniform3fv(record.location, 1, &scale.x); break;
        default: gGL.Uniform4fv(record.location, 1, &scale.x); break;
        }
        return;
    }
    for (const GpuProgramParameters::ConstantBuffer& block : params.GetConstantBuffers())
    {
        if (block.name != record.constantBuffer)
            continue;
        const int entry = uniformBuffers->Find(block.name, block.bindPoint, block.size);
        // Four bytes per component: a three-component scale writes 12 bytes, so whatever the block
        // stores right after it is not overwritten.
        if (entry >= 0)
            uniformBuffers->SetData(entry, record.location, &scale.x, components * 4);
        return;
    }
}

// Picks the glUniform call by component count and ignores counts outside 1 to 4. The caller must
// supply at least that many floats at values.
void UploadVector(int location, int components, const float* values)
{
    switch (components)
    {
    case 1: gGL.Uniform1fv(location, 1, values); break;
    case 2: gGL.Uniform2fv(location, 1, values); break;
    case 3: gGL.Uniform3fv(location, 1, values); break;
    case 4: gGL.Uniform4fv(location, 1, values); break;
    default: break;
    }
}
} // namespace

// Records the vertex slot's program, parameters and a copy of its values for the next
// BeforeDrawCall; no GL call is made here. Only the kShaderVertex entry of each array is read.
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* programs[], const GpuProgramParameters* params[],
                                         const UInt8* paramBuffers[])
{
    GpuProgram* vertex = programs != nullptr ? programs[kShaderVertex] : nullptr;
    const GpuProgramParameters* vertexParams = params != nullptr ? params[kShaderVertex] : nullptr;
    // A null currentProgram is what BeforeDrawCall reads as fixed function, so a missing program,
    // a program of another type or missing parameters all select that path. Program and parameters
    // are cleared together because the shader path dereferences both.
    if (vertex == nullptr || vertex->GetType() != kGpuProgramGLSLES || vertexParams == nullptr)
    {
        m_State.currentProgram = nullptr;
        m_State.currentParams = nullptr;
        m_State.programValues.resize_uninitialized(0);
        return;
    }
    m_State.currentProgram = vertex;
    m_State.currentParams = vertexParams;
    const size_t size = size_t(std::max(vertexParams->GetValuesSize(), 0));
    const UInt8* values = paramBuffers != nullptr ? paramBuffers[kShaderVertex] : nullptr;
    // The values are copied, so the caller's buffer need not live until the draw. When given, that
    // buffer must hold at least GetValuesSize() bytes.
    m_State.programValues.resize_uninitialized(size);
    // Without a value buffer the draw reads zeros, never past the copy.
    if (size > 0 && values != nullptr)
        memcpy(m_State.programValues.data(), values, size);
    else if (size > 0)
        memset(m_State.programValues.data(), 0, size);
}

// Stores the primitive type that FillFixedFunctionState later puts into the fixed-function state,
// so it has to be set before BeforeDrawCall runs. Without a current device state the call does
// nothing.
void SetDrawPrimitiveType(GfxPrimitiveType type)
{
    if (GLESDeviceState* state = GetCurrentGLESDeviceState())
        state->drawPrimitive = type;
}

// Like the primitive type, this must be known before BeforeDrawCall, because it is part of the
// state from which the fixed-function key is built.
void SetDrawHasVertexColor(bool hasColor)
{
    if (GLESDeviceState* state = GetCurrentGLESDeviceState())
        state->vertexColorPresent = hasColor ? 1 : 0;
}

// Gathers the device state that decides which fixed-function program is needed. It only reads
// m_State, and BeforeDrawCall turns the result into the cache key.
void GfxDeviceGLES::FillFixedFunctionState(FixedFunctionStateGLES& out) const
{
    const GLESDeviceState& s = m_State;
    out.lighting = s.lightingOn != 0;
    out.separateSpecular = s.separateSpecular != 0;
    out.colorMaterial = s.colorMaterial;
    out.lightCount = s.activeLightCount;
    // Every light slot is copied, including those past activeLightCount; the count travels
    // separately in lightCount. The texture units below are handled the same way.
    for (int light = 0; light < kFixedFunctionMaxLights; ++light)
        out.lightTypes[light] = s.lightTypes[light];
    out.vertexColorPresent = s.vertexColorPresent != 0;
    out.primitiveType = s.drawPrimitive;
    out.activeTextureUnits = s.activeTextureUnitCount;
    for (int unit = 0; unit < kFixedFunctionMaxUnits; ++unit)
    {
        const TextureUnitState& record = s.textureUnits[unit];
        FixedFunctionUnitStateGLES& u = out.units[unit];
        u.colorCombiner = UInt32(record.colorCombiner);
        u.alphaCombiner = UInt32(record.alphaCombiner);
        u.dimension = record.dimension;
        u.texGen = record.texGen;
        u.identityMatrix = record.identityMatrix;
        u.projectiveMatrix = record.projectiveMatrix;
    }
    out.alphaTestFunction = s.alphaTestFunc;
}

// Chooses the program for the draw, then uploads built-in values, then pending material
// properties, and last pushes the uniform blocks. The program comes first because the uniform
// calls that follow act on the program in use.
void GfxDeviceGLES::BeforeDrawCall(bool)
{
    ApplyPendingTargets();
    const bool fixedFunction = m_State.currentProgram == nullptr;
    ApplyFixedFunctionValues(fixedFunction);
    ConstantBuffersGLES* uniformBuffers = m_Level == 3 ? &m_State.constantBuffers : nullptr;

    // Static because m_BuiltinParamIndices keeps a pointer into the chosen parameters after this
    // function returns. It also gives the code below a valid object to read when no fixed-function
    // program is found.
    static const GpuProgramParameters s_NoParameters;
    const GpuProgramParameters* params = &s_NoParameters;
    if (!fixedFunction)
    {
        // The cast relies on SetShadersThreadable, which stores a program only when its type is
        // kGpuProgramGLSLES.
        GlslGpuProgramGLES& program = *static_cast<GlslGpuProgramGLES*>(m_State.currentProgram);
        program.ApplyGpuProgram(*m_State.currentParams, m_State.programValues.data(),
                                GlslDrawState{m_State.programBinding, uniformBuffers});
        params = m_State.currentParams;
    }
    else
    {
        FixedFunctionStateGLES state;
        FillFixedFunctionState(state);
        FixedFunctionKey key;
        BuildFixedFunctionKey(key, state, GetAppliedFogMode());
        // The cache is chosen by device level and searched by key, with the compiler passed along.
        // On null, params stays at s_NoParameters and the rest of the function still runs.
        FixedFunctionProgram* found = GetFixedFunctionProgramCache(m_Level).GetProgram(key, GetFixedFunctionCompiler(m_Level));
        if (found != nullptr)
        {
            FixedFunctionProgramGLES& program = *static_cast<FixedFunctionProgramGLES*>(found);
            BindFixedFunctionProgram(program, m_BuiltinParamValues, m_State.programBinding, uniformBuffers);
            params = &program.params;
        }
    }
    // Keeps the address of the first built-in record, so the parameters selected above must stay
    // alive as long as this pointer is used.
    m_BuiltinParamIndices[kShaderVertex] = &params->GetBuiltinParam(0);

    // Every built-in value goes up on every draw: no per-uniform change test.
    enum { kMatrix4 = 0, kMatrix3 = 1 };
    Matrix4x4f matrices[kBuiltinPerDrawMatrixCount];
    ComputeBuiltinMatrices(matrices);
    static const int kOrder[] = {kShaderInstanceMatMVP,         kShaderInstanceMatMV, kShaderInstanceMatTransMV,
                                 kShaderInstanceMatInvTransMV, kShaderInstanceMatM,  kShaderInstanceMatInvM};
    for (int index : kOrder)
        UploadBuiltin(*params, params->GetBuiltinParam(index), matrices[index].GetPtr(), kMatrix4, uniformBuffers);
    // The matrix sits in a 4x4 slot, but the upload reads its first nine floats in a row, so
    // ComputeBuiltinMatrices must leave it packed as 3x3 there.
    UploadBuiltin(*params, params->GetBuiltinParam(kShaderInstanceMatNormalMatrix),
                  matrices[kShaderInstanceMatNormalMatrix].GetPtr(), kMatrix3, uniformBuffers);
    UploadScale(*params, params->GetBuiltinParam(kBuiltinScaleRecord), m_BuiltinParamValues.GetScaleParam(),
                uniformBuffers);
    // The texture matrices are addressed as kShaderInstanceMatTexture0 + unit, so their eight
    // indices must stay consecutive.
    for (int unit = 0; unit < 8; ++unit)
    {
        const int index = kShaderInstanceMatTexture0 + unit;
        UploadBuiltin(*params, params->GetBuiltinParam(index), matrices[index].GetPtr(), kMatrix4, uniformBuffers);
    }

    // Fixed function passes null, which discards the pending properties without applying them.
    ApplyPendingProperties(fixedFunction ? nullptr : params);
    // Must follow the uploads above: SetData has only changed the shadow copies, and values
    // written after this point would miss the draw.
    if (uniformBuffers != nullptr)
        uniformBuffers->Update();
}

// Applies the queued material properties to the program in use and then empties the queue, so a
// property affects one draw only. Null parameters skip straight to the emptying.
void GfxDeviceGLES::ApplyPendingProperties(const GpuProgramParameters* params)
{
    MaterialPropertyBlock& block = m_PendingProperties;
    if (params != nullptr)
    {
        GpuProgramParameters& lookup = const_cast<GpuProgramParameters&>(*params);
        for (const MaterialPropertyBlock::Property& property : block.properties)
        {
            // Skips a property whose offset does not point into the value array, before its
            // address is formed.
            if (property.offset < 0 || size_t(property.offset) >= block.values.size())
                continue;
            const float* value = &block.values[size_t(property.offset)];
            if (property.texDim != 0)
            {
                const GpuProgramParameters::TextureParameter* texture =
                    params->FindTextureParam(property.nameIndex, property.texDim);
                // A texture the program does not sample is skipped; the others are bound to the
                // units the program's parameter names.
                if (texture == nullptr)
                    continue;
                TextureID id;
                memcpy(&id, value, sizeof(id)); // texture properties carry the identifier's bits
                SetTexture(kShaderFragment, texture->unit, texture->samplerUnit, id, texture->dimension,
                           std::numeric_limits<float>::infinity());
                continue;
            }
            int list = -1;
            const GpuProgramParameters::ValueParameter* param = lookup.FindParam(property.nameIndex, &list);
            // Only a match outside the parameter lists (list still -1) with the same row count is
            // sent, because its location goes directly to glUniform.
            if (param == nullptr || list != -1 || param->rowCount != property.rows)
                continue;
            // A matrix needs 16 floats from its offset. With 20 stored values, offset 4 is
            // accepted (4 + 16 = 20) and offset 5 is skipped.
            if (property.rows == 4 && property.offset + 16 <= int(block.values.size()))
                gGL.UniformMatrix4fv(param->location, 1, GL_FALSE, value);
            else if (property.rows == 1)
                UploadVector(param->location, param->colCount, value);
        }
    }
    block.properties.resize_uninitialized(0);
    block.values.resize_uninitialized(0);
}

// Returns the parameters that fit the program to be drawn under the given fog mode: the fog
// variant's when one can be used, otherwise the plain ones at index 0. The result still belongs to
// the sub-program.
const GpuProgramParameters* GfxDeviceGLES::CreateShaderParameters(ShaderKit::SubProgram* subProgram, FogMode fog)
{
    if (subProgram == nullptr || subProgram->GetGpuProgram() == nullptr)
        return nullptr;
    GpuProgramParameters* plain = subProgram->GetParams(0);
    const int mode = fog;
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    // Fog variants exist only for modes kFogLinear to kFogExp2, for GLSL ES programs, and for
    // sub-programs that do not share their parameters.
    if (mode < kFogLinear || mode > kFogExp2 || gpuProgram->GetType() != kGpuProgramGLSLES ||
        subProgram->SharesParams())
        return plain;
    // The variant's parameters are passed to GetFogProgram by reference and returned only if it
    // answers with the requested mode.
    GpuProgramParameters* variant = subProgram->GetParams(mode);
    GlslGpuProgramGLES& program = *static_cast<GlslGpuProgramGLES*>(gpuProgram);
    // A variant that cannot be made draws the plain program with its parameters.
    return program.GetFogProgram(mode, *variant, subProgram->GetChannels()) == mode ? variant : plain;
}

void GfxDeviceGLES::DestroySubProgram(ShaderKit::SubProgram* subProgram)
{
    delete subProgram;
}
