/*
 * Turns shader texts into linked GLSL programs and feeds them values at draw time. A text's prefix
 * decides whether a program is made; its constructor loads a cached binary or compiles, then lists
 * the uniforms as parameters. Fog variants are patched and linked on request, beside the plain
 * program at index 0, and must exist before a draw can use them. A draw walks a byte buffer in the
 * exact order of the parameter list, so both must come from the same variant. Uniform caches are
 * kept per variant because GL stores uniform values per program.
 */
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GLES/GlslFogPatch.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

namespace
{
// Names the shader in messages only. It is a plain global without a lock, to be set before the
// programs of a shader are created.
std::string gCurrentShaderName;

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// "!!GLSL" does not catch the ES texts, which start with "!!GLES", so the callers may test this
// list first.
const char* const kARBPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
const char* const kOtherPlatformPrefixes[] = {
    "vs_1_1",         "vs_2_0",         "vs_3_0",      "ps_2_0",      "ps_3_0",     "vs_4_0_level_9",
    "ps_4_0_level_9", "vs_dx11",        "vs_4_0",      "vs_5_0",      "ps_dx11",    "ps_4_0",
    "ps_5_0",         "gs_4_0",         "gs_5_0",      "hs_5_0",      "ds_5_0",     "vs_360",
    "ps_360",         "sce_vp_rsx",     "sce_fp_rsx",  "agal_vs",     "agal_ps",    "sce_vp_psp2",
    "sce_fp_psp2",    "sce_vs",         "sce_ps",      "sce_hs",      "sce_ds",     "sce_gs"};
const char kATIPrefix[] = "!!ATIfs1.0";
const char kATIMessage[] = "@TODO: found ATIfs1.0 shader; those are not supported anymore\n";

template<size_t N>
bool StartsWithAny(const char* text, const char* const (&prefixes)[N])
{
    for (const char* prefix : prefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

// These renderers take "!!GLES" texts, while "!!GLES3" texts need renderer 11.
bool TakesGLES2Texts(int renderer)
{
    return renderer == 8 || renderer == 10;
}

// Vertex inputs by name: GL location (-1 none), channel (-1 none), shader input component.
struct AttributeBinding
{
    const char* name;
    int location;
    int channel;
    int component;
};
// From _glesMultiTexCoord0 on the location is the component minus 2 (5 gives 3, 12 gives 10).
// BindVertexAttributes relies on the same relation for the tangent, so the rows must keep it. The
// row with location -1 is skipped there.
const AttributeBinding kAttributes[] = {
    {"_glesVertex", 0, kShaderChannelVertex, 1},
    {"_glesColor", 1, kShaderChannelColor, 2},
    {"_glesNormal", 2, kShaderChannelNormal, 3},
    {"_gles_unused__", -1, -1, 4},
    {"_glesMultiTexCoord0", 3, kShaderChannelTexCoord0, 5},
    {"_glesMultiTexCoord1", 4, kShaderChannelTexCoord1, 6},
    {"_glesMultiTexCoord2", 5, -1, 7},
    {"_glesMultiTexCoord3", 6, -1, 8},
    {"_glesMultiTexCoord4", 7, -1, 9},
    {"_glesMultiTexCoord5", 8, -1, 10},
    {"_glesMultiTexCoord6", 9, -1, 11},
    {"_glesMultiTexCoord7", 10, -1, 12},
};
const char kTangentAttribute[] = "_glesTANGENT";

const char kFogParamsName[] = "_velmo_FogParams";
const char kFogColorName[] = "_velmo_FogColor";
const int kMaxUniformName = 1024;
const int kMaxArraySize = 99;

// The legacy light uniforms and the built-in names they stand for.
std::string TranslateLegacyName(const std::string& name)
{
    static const struct
    {
        const char* member;
        const char* builtin;
    } kLightMembers[] = {{"diffuse", "velmo_LightColor"},
                         {"position", "velmo_LightPosition"},
                         {"spotDirection", "velmo_SpotDirection"},
                         {"atten", "velmo_LightAtten"}};
    static const char kLightSource[] = "_glesLightSource[";
    if (name == "_glesLightModel.ambient")
        return "glstate_lightmodel_ambient";
    // sizeof counts the terminator: 18 for a prefix of 17 characters. The digit is thus at index
    // 17, "]." at 18 and 19, and the member starts at 20, which the size test guarantees to be a
    // legal position.
    if (name.compare(0, sizeof(kLightSource) - 1, kLightSource) != 0 || name.size() < sizeof(kLightSource) + 2)
        return name;
    const char light = name[sizeof(kLightSource) - 1];
    if (light < '0' || light > '3' || name.compare(sizeof(kLightSource), 2, "].") != 0)
        return name;
    // "_glesLightSource[2].atten" becomes "velmo_LightAtten2". A member outside the table leaves
    // the whole name unchanged.
    const std::string member = name.substr(sizeof(kLightSource) + 2);
    for (const auto& entry : kLightMembers)
        if (member == entry.member)
            return std::string(entry.builtin) + light;
    return name;
}

// Advances by one character, so overlapping matches count too.
int CountOccurrences(const std::string& text, const char* word)
{
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// Makes a program current for glUniform calls outside the device's binding
// cache, and puts the previous one back.
class ScopedCurrentProgram
{
public:
    // Only the first call saves and switches. Later calls do nothing, so one object must serve a
    // single program; FillParameters calls this once per sampler.
    void Use(GLuint program)
    {
        if (m_Active)
            return;
        gGL.GetIntegerv(GL_CURRENT_PROGRAM, &m_Previous);
        gGL.UseProgram(program);
        m_Active = true;
    }
    // Does nothing unless Use ran. If no program was current before, the saved name is 0,
    // IsProgram says no and 0 is bound again.
    ~ScopedCurrentProgram()
    {
        // A previous program deleted while current went when it stopped being current.
        if (m_Active)
            gGL.UseProgram(gGL.IsProgram(GLuint(m_Previous)) ? GLuint(m_Previous) : 0);
    }

private:
    GLint m_Previous = 0;
    bool m_Active = false;
};

// Programs can be created before a device exists; registration is then skipped.
void RegisterConstantBuffersWithDevice(const GpuProgramParameters& params)
{
    if (!IsGfxDevicePresent())
        return;
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
        GetGfxDevice().RegisterConstantBuffer(buffer.name, buffer.size);
}

bool IsBinaryFormatOffered(GLint format)
{
    GLint count = 0;
    gGL.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &count);
    if (count <= 0)
        return false;
    // GL writes as many values as it reported, so the buffer gets that size before the second
    // query.
    std::vector<GLint> formats(size_t(count), 0);
    gGL.GetIntegerv(GL_PROGRAM_BINARY_FORMATS_OES, formats.data());
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// stdio: a folder where the file would be reads as nothing, without an exception.
bool ReadWholeFile(const std::string& path, std::vector<char>& data)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    data.clear();
    char chunk[16384];
    size_t read;
    // fread returns 0 at the end and on an error alike; the ferror test below tells them apart.
    // After a failure data may hold the part that was read.
    while ((read = fread(chunk, 1, sizeof(chunk), file)) > 0)
        data.insert(data.end(), chunk, chunk + read);
    const bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

// One value of the parameter buffer: a single vector takes 16 bytes, a
// matrix or array a count and its floats.
struct BufferValue
{
    const float* floats;
    int count;
    const UInt8* next;
};
BufferValue ReadBufferValue(const GpuProgramParameters::ValueParameter& param, const UInt8* at)
{
    // A single vector takes 16 bytes even when it has fewer columns, so the step does not depend
    // on colCount.
    if (param.rowCount == 1 && param.arraySize == 1)
        return {reinterpret_cast<const float*>(at), 4, at + 16};
    SInt32 count;
    memcpy(&count, at, 4);
    // A negative count would move the cursor backwards. A count of 16 puts next 68 bytes on: 4 for
    // the count and 64 for the floats.
    count = std::max(count, 0);
    return {reinterpret_cast<const float*>(at + 4), count, at + 4 + size_t(count) * 4};
}

// Single vectors go through the cache, which can drop repeats; matrices and arrays are sent on
// each call. The program that owns the locations must be current.
void UploadValue(const GpuProgramParameters::ValueParameter& param, const BufferValue& value, GlslUniformCache& cache)
{
    if (param.rowCount == 1 && param.arraySize == 1)
    {
        // Bool parameters count as integers here, since GL accepts the integer calls for bool
        // uniforms.
        cache.SetVector(param.type != GpuProgramParameters::kValueFloat, param.location, value.floats, param.colCount);
        return;
    }
    // The buffer holds a full 4 x 4 matrix, of which floats 0-2, 4-6 and 8-10 are packed into
    // nine. With fewer than 16 floats the code falls through to the last branch, where 0 matrices
    // result and nothing is sent.
    if (param.rowCount == 3 && param.colCount == 3 && param.arraySize == 1 && value.count >= 16)
    {
        float m3[9];
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                m3[column * 3 + row] = value.floats[column * 4 + row];
        gGL.UniformMatrix3fv(param.location, 1, GL_FALSE, m3);
        return;
    }
    if (param.rowCount == 1)
    {
        // The smaller of declared and delivered elements, so that GL does not read beyond the
        // value's floats.
        const int elements = std::min(param.arraySize, value.count / 4);
        if (elements > 0)
            gGL.Uniform4fv(param.location, elements, value.floats);
        return;
    }
    const int matrices = std::min(param.arraySize, value.count / 16);
    if (matrices > 0)
        gGL.UniformMatrix4fv(param.location, matrices, GL_FALSE, value.floats);
}

// A uniform-block member into the block's shadow copy (std140: a 3 x 3
// matrix is three 16-byte columns).
void WriteBlockValue(ConstantBuffersGLES& buffers, int entry, const GpuProgramParameters::ValueParameter& param,
                     const BufferValue& value)
{
    if (param.rowCount == 1 && param.arraySize == 1)
    {
        // For block members location is a byte offset into the block, not a GL location.
        buffers.SetData(entry, param.location, value.floats, param.colCount * 4);
        return;
    }
    if (param.rowCount == 3 && param.colCount == 3 && param.arraySize == 1 && value.count >= 16)
    {
        // Each column writes 12 bytes at a step of 16 and leaves the padding alone.
        for (int column = 0; column < 3; ++column)
            buffers.SetData(entry, param.location + column * 16, value.floats + column * 4, 12);
        return;
    }
    // In std140 each array element of up to four floats takes 16 bytes, as in the buffer, so one
    // contiguous copy serves arrays and 4 x 4 matrices alike.
    const int floats = param.rowCount == 1 ? std::min(param.arraySize * 4, value.count)
                                           : std::min(param.arraySize * 16, value.count);
    if (floats > 0)
        buffers.SetData(entry, param.location, value.floats, floats * 4);
}
} // namespace

const char* GetCurrentShaderName()
{
    return gCurrentShaderName.c_str();
}

void SetCurrentShaderName(const char* name)
{
    gCurrentShaderName = name != nullptr ? name : "";
}

// Judges by the prefix alone, without compiling. Renderer 4 takes any text except null.
bool IsProgramTextSupported(const char* text, int renderer)
{
    if (text == nullptr)
        return false;
    if (renderer == 4)
        return true;
    if (StartsWithAny(text, kARBPrefixes))
        return false;
    // Has to come before the "!!GLES" test, which would match these texts as well.
    if (StartsWith(text, "!!GLES3"))
        return renderer == 11;
    if (StartsWith(text, "!!GLES"))
        return TakesGLES2Texts(renderer);
    if (StartsWith(text, kATIPrefix))
    {
        PrintConsole("%s", kATIMessage);
        return false;
    }
    // A text with no known prefix, even an empty one, passes here; CreateGpuProgram is what
    // reports it.
    return !StartsWithAny(text, kOtherPlatformPrefixes);
}

// Null means that no program was made. A program that is returned may still be marked unsupported
// by its constructor when compiling fails. It is made with new, and nothing here keeps ownership.
GpuProgram* CreateGpuProgram(int renderer, const char* text, CreateGpuProgramOutput& output)
{
    if (text == nullptr)
        text = "";
    if (StartsWithAny(text, kARBPrefixes))
        return nullptr;
    // The 7 skips the prefix, leaving plain GLSL with its sections.
    if (StartsWith(text, "!!GLES3"))
        return renderer == 11 ? new GlslGpuProgramGLES(text + 7, output) : nullptr;
    if (StartsWith(text, "!!GLES"))
        return TakesGLES2Texts(renderer) ? new GlslGpuProgramGLES(text + 6, output) : nullptr;
    if (StartsWith(text, kATIPrefix))
    {
        PrintConsole("%s", kATIMessage);
        return nullptr;
    }
    if (StartsWithAny(text, kOtherPlatformPrefixes))
        return nullptr;
    // Texts marked as errors are only logged and add nothing to the output's error list, unlike
    // empty and unknown ones.
    if (StartsWith(text, "!!error"))
        PrintConsole("Shader had programs with errors, disabling subshader\n");
    else if (text[0] == '\0')
        output.GetErrors().AddError("Empty program string", -1, false, false);
    else
        output.GetErrors().AddError(FormatString("Unrecognized program string: %.10s ...", text), -1, false, false);
    return nullptr;
}

namespace
{
class GLESProgramFactory final : public GpuProgramFactory
{
public:
    GpuProgram* CreateGpuProgram(int renderer, const char* text, CreateGpuProgramOutput& output) override
    {
        // The :: reaches the free function; the method would otherwise call itself.
        return ::CreateGpuProgram(renderer, text, output);
    }
};
} // namespace

GpuProgramFactory& GetGLESProgramFactory()
{
    static GLESProgramFactory s_Factory;
    return s_Factory;
}

bool CompileGLSLShader(GLuint shader, GlslObjectKind kind, const char* text)
{
    // The null length array makes GL read up to the terminating zero.
    gGL.ShaderSource(shader, 1, &text, nullptr);
    gGL.CompileShader(shader);
    GLint compiled = 0;
    gGL.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // The log belongs to the shader object, so it is fetched before the caller deletes that
    // object.
    if (!compiled)
        LogGLSLCompileErrors(shader, kind, text);
    return compiled != 0;
}

void LogGLSLCompileErrors(GLuint object, GlslObjectKind kind, const char* text)
{
    // Longer logs are cut to 4095 characters and a terminator.
    char log[4096] = {};
    GLsizei length = 0;
    if (kind == kGlslProgram)
        gGL.GetProgramInfoLog(object, sizeof(log), &length, log);
    else
        gGL.GetShaderInfoLog(object, sizeof(log), &length, log);
    if (length <= 0 || log[0] == '\0')
        return;
    // Linking passes no text, and then only the final error line is written.
    if (text != nullptr)
    {
        ErrorString(FormatString("-------- %s\n", GetCurrentShaderName()).c_str());
        ErrorString(FormatString("-------- failed compiling %s:\n",
                                 kind == kGlslVertexShader ? "vertex program" : "fragment shader")
                        .c_str());
        ErrorString(text);
    }
    ErrorString(FormatString("-------- GLSL error: %s\n\n", log).c_str());
}

// Lists blocks first and loose uniforms second, because block members need the buffer numbers
// gathered in the first loop. The program must be linked. The order in which parameters are added
// matters, as texture units are counted from it.
void FillParameters(GLuint program, GpuProgramParameters& params, PassPropertyNames* names, bool assignSamplers)
{
    char name[kMaxUniformName + 1];
    std::vector<int> blockBuffers; // constant buffer number of each block index
    if (gGraphicsCaps.isGLES3Context)
    {
        GLint blocks = 0;
        gGL.GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            GLint size = 0;
            gGL.GetActiveUniformBlockName(program, GLuint(i), kMaxUniformName, &length, name);
            gGL.GetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            blockBuffers.push_back(params.AddConstantBuffer(name, size, i));
            // Each block gets its own index as binding point, the same number that was just stored
            // with the constant buffer.
            gGL.UniformBlockBinding(program, GLuint(i), GLuint(i));
        }
    }

    ScopedCurrentProgram current;
    GLint uniforms = 0;
    gGL.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.GetActiveUniform(program, GLuint(i), kMaxUniformName, &length, &size, &type, name);
        std::string glName(name, size_t(std::max(length, 0)));
        // Left out of the parameter list: ApplyGpuProgram sets the fog uniforms itself, and GL
        // does not let a program set its built-ins.
        if (glName == kFogParamsName || glName == kFogColorName || glName.compare(0, 3, "gl_") == 0)
            continue;

        int location = gGL.GetUniformLocation(program, glName.c_str());
        int constantBuffer = -1;
        GLint arrayStride = 0;
        // Members of uniform blocks have no location. Their byte offset takes its place, and
        // constantBuffer tells the two meanings apart.
        if (location == -1 && gGraphicsCaps.isGLES3Context)
        {
            const GLuint index = GLuint(i);
            GLint offset = -1, block = -1;
            gGL.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            gGL.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            gGL.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &arrayStride);
            location = offset;
            if (block >= 0 && size_t(block) < blockBuffers.size())
                constantBuffer = blockBuffers[size_t(block)];
        }

        // GL reports an array under the name of its first element. "_Tint[0]" with size 3 yields
        // parameters _Tint0, _Tint1 and _Tint2, and an array of size 1 still gets its number.
        const bool endsWithIndex = glName.size() > 3 && glName.compare(glName.size() - 3, 3, "[0]") == 0;
        const bool isArray = endsWithIndex || size > 1;
        if (endsWithIndex)
            glName.resize(glName.size() - 3);
        // Translated after the index is cut off, while glName keeps the GLSL spelling for the
        // location queries below.
        const std::string engineName = TranslateLegacyName(glName);
        if (size > kMaxArraySize)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            size = kMaxArraySize;
        }
        const int elements = isArray ? std::max(size, 1) : 1;
        for (int element = 0; element < elements; ++element)
        {
            std::string elementName = engineName;
            int elementLocation = location;
            if (isArray)
            {
                // In a block, element 2 at offset 32 with stride 16 lies at 32 + 2 * 16 = 64.
                // Outside a block GL is asked for each element by name.
                elementName += std::to_string(element);
                if (constantBuffer >= 0)
                    elementLocation = location + element * arrayStride;
                else
                    elementLocation =
                        gGL.GetUniformLocation(program, (glName + "[" + std::to_string(element) + "]").c_str());
            }
            int columns = 0;
            int valueType = GpuProgramParameters::kValueFloat;
            int textureDimension = kTexDimNone;
            // Vectors leave with columns above 0 and samplers with 0. Matrices are added on the
            // spot, and unlisted types are passed over: continue moves on to the next array
            // element.
            switch (type)
            {
            case GL_FLOAT: columns = 1; break;
            case GL_FLOAT_VEC2: columns = 2; break;
            case GL_FLOAT_VEC3: columns = 3; break;
            case GL_FLOAT_VEC4: columns = 4; break;
            case GL_INT: columns = 1; valueType = GpuProgramParameters::kValueInt; break;
            case GL_INT_VEC2: columns = 2; valueType = GpuProgramParameters::kValueInt; break;
            case GL_INT_VEC3: columns = 3; valueType = GpuProgramParameters::kValueInt; break;
            case GL_INT_VEC4: columns = 4; valueType = GpuProgramParameters::kValueInt; break;
            case GL_BOOL: columns = 1; valueType = GpuProgramParameters::kValueBool; break;
            case GL_BOOL_VEC2: columns = 2; valueType = GpuProgramParameters::kValueBool; break;
            case GL_BOOL_VEC3: columns = 3; valueType = GpuProgramParameters::kValueBool; break;
            case GL_BOOL_VEC4: columns = 4; valueType = GpuProgramParameters::kValueBool; break;
            case GL_FLOAT_MAT3:
                params.AddMatrixParam(elementLocation, elementName.c_str(), 3, 3, constantBuffer, names);
                continue;
            case GL_FLOAT_MAT4:
                params.AddMatrixParam(elementLocation, elementName.c_str(), 4, 4, constantBuffer, names);
                continue;
            case GL_SAMPLER_2D:
            case GL_SAMPLER_2D_SHADOW: textureDimension = kTexDim2D; break;
            case GL_SAMPLER_3D: textureDimension = kTexDim3D; break;
            case GL_SAMPLER_CUBE:
            case GL_SAMPLER_CUBE_SHADOW: textureDimension = kTexDimCube; break;
            default: continue;
            }
            if (columns > 0)
            {
                params.AddVectorParam(elementLocation, valueType, columns, elementName.c_str(), constantBuffer, names);
                continue;
            }
            if (!assignSamplers)
                continue;
            // Units are handed out in order of discovery: the first sampler gets 0, the next 1. An
            // array of samplers takes one unit per element.
            const int unit = int(params.GetTextureParams().size());
            // Uniform1i acts on the current program, so this one is made current before its first
            // sampler is set.
            current.Use(program);
            gGL.Uniform1i(elementLocation, unit);
            params.AddTextureParam(unit, unit, elementName.c_str(), textureDimension, names);
        }
    }
}

void GlslUniformCache::Create(const GpuProgramParameters& params, int extraLocation1, int extraLocation2)
{
    // Absent uniforms have location -1 and do not raise the maximum. If all are absent the result
    // is no slot at all; a largest location of 5 gives 6 slots, or 96 bytes.
    int largest = std::max({params.GetBuiltinParam(kBuiltinScaleRecord).location, extraLocation1, extraLocation2});
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
        if (param.rowCount == 1 && param.arraySize == 1)
            largest = std::max(largest, param.location);
    m_Slots.assign(size_t(largest + 1) * 16, 0xFF);
}

// Sends a vector unless the slot already holds the same bytes. The cache must belong to the
// current program, otherwise a needed upload could be skipped. Location -1, an unused uniform, is
// ignored.
void GlslUniformCache::SetVector(bool isInt, int location, const void* values, int count)
{
    if (location < 0 || count < 1 || count > 4)
        return;
    // A location beyond the slots is still sent, only without a cache.
    if (location < GetSlotCount())
    {
        UInt8* slot = m_Slots.data() + size_t(location) * 16;
        // Compares bits, not numbers: 0.0 and -0.0 differ and cause an upload. Only the components
        // in use are compared.
        if (memcmp(slot, values, size_t(count) * 4) == 0)
            return;
        memcpy(slot, values, size_t(count) * 4);
    }
    if (isInt)
    {
        const GLint* ints = static_cast<const GLint*>(values);
        switch (count)
        {
        case 1: gGL.Uniform1iv(location, 1, ints); break;
        case 2: gGL.Uniform2iv(location, 1, ints); break;
        case 3: gGL.Uniform3iv(location, 1, ints); break;
        default: gGL.Uniform4iv(location, 1, ints); break;
        }
        return;
    }
    const GLfloat* floats = static_cast<const GLfloat*>(values);
    switch (count)
    {
    case 1: gGL.Uniform1fv(location, 1, floats); break;
    case 2: gGL.Uniform2fv(location, 1, floats); break;
    case 3: gGL.Uniform3fv(location, 1, floats); break;
    default: gGL.Uniform4fv(location, 1, floats); break;
    }
}

void ApplyTextureRecord(GfxDevice& device, int unit, int samplerUnit, const ShaderKit::TexEnvData& record)
{
    // The low four bits hold the dimension, the next four the coordinate generation mode and bit 8
    // a flag: 0x112 means dimension 2, mode 1 and the flag set.
    const int dimension = record.flags & 0xF;
    device.SetTexture(kShaderFragment, unit, samplerUnit, record.textureID, dimension, record.mipBias);
    // Only units 0 to 7 get a texture transform; higher ones just get their texture.
    if (unit < 8)
        device.SetTextureTransform(unit, dimension, TexGenMode((record.flags >> 4) & 0xF), (record.flags & 0x100) != 0,
                                   record.matrix);
}

// Must run before linking, since GL applies bound locations only at the next link. It also fills
// channels, which tells the device which vertex data the shader takes.
bool BindVertexAttributes(const std::string& vertexText, ChannelAssigns& channels, GLuint program)
{
    for (const AttributeBinding& attribute : kAttributes)
    {
        // A mention anywhere in the text is enough; binding a name that turns out unused does no
        // harm in GL.
        if (attribute.location < 0 || vertexText.find(attribute.name) == std::string::npos)
            continue;
        // Locations start at 0, so a limit of 8 permits up to 7.
        if (attribute.location >= gGraphicsCaps.maxVertexAttribs)
        {
            ErrorString("Shader uses too many vertex attributes for this platform");
            return false;
        }
        gGL.BindAttribLocation(program, GLuint(attribute.location), attribute.name);
        // Texture coordinates 2 to 7 have a location but no channel of their own.
        if (attribute.channel >= 0)
            channels.Bind(attribute.channel, attribute.component);
    }
    // A single mention would be a declaration without a use, so at least two are required.
    if (CountOccurrences(vertexText, "TANGENT") < 2)
        return true;
    for (int component = 7; component <= 11; ++component)
    {
        // Takes the first component from 7 to 11 that has no channel yet and stops there.
        // Component 7 leads to location 5, component 8 to location 6.
        if ((channels.GetTargetMap() & (1u << component)) != 0)
            continue;
        channels.Bind(kShaderChannelTangent, component);
        gGL.BindAttribLocation(program, GLuint(component - 2), kTangentAttribute);
        break;
    }
    return true;
}

std::string GetProgramBinaryPath(const std::string& vertexText, const std::string& fragmentText)
{
    const UInt64 vertexHash = MurmurHash64A(vertexText.data(), vertexText.size(), 0);
    const UInt64 fragmentHash = MurmurHash64A(fragmentText.data(), fragmentText.size(), 0);
    // Two hashes of 16 hex digits each and the terminator. An edited source gets another name, so
    // its old binary is not picked up.
    char name[33];
    snprintf(name, sizeof(name), "%016llx%016llx", static_cast<unsigned long long>(vertexHash),
             static_cast<unsigned long long>(fragmentHash));
    return GetProgramBinaryCacheFolder() + name;
}

// Every live GLSL program, for a lost context. Never destroyed: programs of
// function-local statics may go at exit after it. Main thread.
static std::vector<GlslGpuProgramGLES*>& LiveGlslPrograms()
{
    static std::vector<GlslGpuProgramGLES*>* programs = new std::vector<GlslGpuProgramGLES*>();
    return *programs;
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& source, CreateGpuProgramOutput& output)
{
    // Registered before the first return, so that a lost context also reaches programs that failed
    // or are empty.
    LiveGlslPrograms().push_back(this);
    m_Type = kGpuProgramGLSLES;
    output.perFogModeParameters = 1;
    if (source.empty())
        return;
    // Assumed unsupported until the end: the early return after a failed build leaves this mark in
    // place.
    m_NotSupported = true;
    output.channels = std::make_unique<ChannelAssigns>();
    std::string vertexText, fragmentText;
    SplitShaderSections(source, vertexText, fragmentText);
    // The program object must exist first, because CompileAndLink binds attribute locations on it.
    m_Programs[0] = gGL.CreateProgram();
    if (!CompileAndLink(0, vertexText, fragmentText, *output.channels))
    {
        DeleteVariant(0);
        WarningString(FormatString("Warning: Creation of shader '%s' failed.", GetCurrentShaderName()).c_str());
        return;
    }
    // Kept for later fog variants. They are stored only after success, so an empty fragment text
    // tells GetFogProgram that there is nothing to patch.
    m_VertexText = std::move(vertexText);
    m_FragmentText = std::move(fragmentText);
    m_Channels = *output.channels;

    output.parameters = std::make_unique<GpuProgramParameters>();
    FillParameters(m_Programs[0], *output.parameters, output.usedNames, true);
    RegisterConstantBuffersWithDevice(*output.parameters);
    // The plain program has no fog uniforms, hence the two -1.
    m_UniformCaches[0].Create(*output.parameters, -1, -1);
    // Using exactly as many textures as there are units is still allowed. One more marks the
    // program unsupported, though it stays linked.
    if (int(output.parameters->GetTextureParams().size()) <= gGraphicsCaps.maxTexUnits)
        m_NotSupported = false;
    else
        WarningString(FormatString("Warning: Shader '%s' exceeds the number of texture image units, marking as "
                                   "unsupported.",
                                   GetCurrentShaderName())
                          .c_str());
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    for (int variant = 0; variant < kFogVariantCount; ++variant)
        DeleteVariant(variant);
    std::vector<GlslGpuProgramGLES*>& live = LiveGlslPrograms();
    // The last entry takes the place of the removed one, since the list's order carries no
    // meaning.
    const auto it = std::find(live.begin(), live.end(), this);
    if (it != live.end())
    {
        *it = live.back();
        live.pop_back();
    }
}

void GlslGpuProgramGLES::ForgetAllGLObjects()
{
    for (GlslGpuProgramGLES* program : LiveGlslPrograms())
        program->ForgetGLObjects();
}

// Nothing is deleted in GL: the names died with the context, and a new context may have given the
// same numbers to other objects. The texts stay, and with program 0 at zero ApplyGpuProgram does
// nothing.
void GlslGpuProgramGLES::ForgetGLObjects()
{
    for (int variant = 0; variant < kFogVariantCount; ++variant)
    {
        m_VertexShaders[variant] = m_FragmentShaders[variant] = m_Programs[variant] = 0;
        m_UniformCaches[variant].Clear();
    }
}

// Also serves half-built variants, as names still at 0 are skipped. Zeroing the names makes a
// second call harmless.
void GlslGpuProgramGLES::DeleteVariant(int variant)
{
    if (m_VertexShaders[variant] != 0)
        gGL.DeleteShader(m_VertexShaders[variant]);
    if (m_FragmentShaders[variant] != 0)
        gGL.DeleteShader(m_FragmentShaders[variant]);
    if (m_Programs[variant] != 0)
        gGL.DeleteProgram(m_Programs[variant]);
    m_VertexShaders[variant] = m_FragmentShaders[variant] = m_Programs[variant] = 0;
    m_UniformCaches[variant].Clear();
}

void GlslGpuProgramGLES::BindAttributesOf(int variant, ChannelAssigns& channels)
{
    // Fog variants take the locations variant 0 linked with, and its channels.
    channels = m_Channels;
    // Variant 0 must be linked by now, since its active attributes are the source of the names and
    // locations. Shared locations let the same vertex setup serve each variant.
    GLint attributes = 0;
    gGL.GetProgramiv(m_Programs[0], GL_ACTIVE_ATTRIBUTES, &attributes);
    char name[kMaxUniformName + 1];
    for (GLint i = 0; i < attributes; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.GetActiveAttrib(m_Programs[0], GLuint(i), kMaxUniformName, &length, &size, &type, name);
        // Built-in inputs such as gl_VertexID can be listed but have no location, and cannot be
        // bound.
        const GLint location = gGL.GetAttribLocation(m_Programs[0], name);
        if (location >= 0)
            gGL.BindAttribLocation(m_Programs[variant], GLuint(location), name);
    }
}

// False is no error here: CompileAndLink then builds the program from source.
bool GlslGpuProgramGLES::LoadCachedBinary(int variant, const std::string& path, const std::string& vertexText,
                                          ChannelAssigns& channels)
{
    std::vector<char> data;
    // A file is four bytes of format followed by the binary, so anything below 5 bytes is empty.
    if (!ReadWholeFile(path, data) || data.size() < 5)
        return false;
    const GLuint program = m_Programs[variant];
    // The binary brings its own locations, but channels would stay unfilled without this step.
    if (variant == 0)
    {
        if (!BindVertexAttributes(vertexText, channels, program))
            return false;
    }
    else
        BindAttributesOf(variant, channels);
    GLint format;
    memcpy(&format, data.data(), 4);
    // A format GL does not offer would be an error, not a failed load.
    if (!IsBinaryFormatOffered(format))
        return false;
    gGL.ProgramBinary(program, GLenum(format), data.data() + 4, GLint(data.size() - 4));
    GLint linked = 0;
    gGL.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // A driver may refuse a binary, for example after an update, and it reports that as a failed
    // link.
    return linked != 0;
}

// Tries the cached binary first and builds from source otherwise. The program object must have
// been created; on false the caller cleans up with DeleteVariant.
bool GlslGpuProgramGLES::CompileAndLink(int variant, const std::string& vertexText, const std::string& fragmentText,
                                        ChannelAssigns& channels)
{
    const GLuint program = m_Programs[variant];
    std::string binaryPath;
    if (gGraphicsCaps.hasProgramBinary)
    {
        binaryPath = GetProgramBinaryPath(vertexText, fragmentText);
        if (LoadCachedBinary(variant, binaryPath, vertexText, channels))
            return true;
    }
    // Found by searching the text, before any GL object is made. It runs only after the cache
    // missed.
    if (gGraphicsCaps.maxVertexTextureUnits == 0 &&
        (vertexText.find("texture2D") != std::string::npos || vertexText.find("tex2D") != std::string::npos))
    {
        ErrorString(FormatString("GLES20: %s:\n", GetCurrentShaderName()).c_str());
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }

    // Stored in the member at once, so DeleteVariant finds the shader if a later step fails.
    m_VertexShaders[variant] = gGL.CreateShader(GL_VERTEX_SHADER);
    if (variant == 0)
        BindVertexAttributes(vertexText, channels, program);
    else
        BindAttributesOf(variant, channels);
    if (!CompileGLSLShader(m_VertexShaders[variant], kGlslVertexShader, vertexText.c_str()))
        return false;
    m_FragmentShaders[variant] = gGL.CreateShader(GL_FRAGMENT_SHADER);
    // Only the fragment text needs this: GLSL ES has no default float precision for fragment
    // shaders, while vertex shaders have one.
    const std::string fragment = AddDefaultPrecision(fragmentText);
    if (!CompileGLSLShader(m_FragmentShaders[variant], kGlslFragmentShader, fragment.c_str()))
        return false;

    gGL.AttachShader(program, m_VertexShaders[variant]);
    gGL.AttachShader(program, m_FragmentShaders[variant]);
    gGL.LinkProgram(program);
    GLint linked = 0;
    gGL.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        LogGLSLCompileErrors(program, kGlslProgram, nullptr);
        return false;
    }
    // The path is set only when program binaries are available, so this also guards the calls
    // below.
    if (!binaryPath.empty())
    {
        GLint length = 0;
        gGL.GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
        if (length > 0)
        {
            // The four extra bytes at the front take the format, the layout that LoadCachedBinary
            // expects.
            std::vector<char> data(size_t(length) + 4);
            GLsizei written = 0;
            GLenum format = 0;
            gGL.GetProgramBinary(program, length, &written, &format, data.data() + 4);
            memcpy(data.data(), &format, 4);
            std::ofstream file(binaryPath, std::ios::binary | std::ios::trunc);
            // Writes what GL delivered, which may be less than the announced length. If the file
            // cannot be opened the program still works and is merely compiled again next time.
            if (file && written > 0)
                file.write(data.data(), std::streamsize(written) + 4);
        }
    }
    return true;
}

// Returns the index of the variant to use, with 0 meaning the plain program. Params and channels
// are meant for a variant that is built in this call.
int GlslGpuProgramGLES::GetFogProgram(int fogMode, GpuProgramParameters& params, ChannelAssigns& channels,
                                      PassPropertyNames* names)
{
    if (fogMode < kFogLinear || fogMode > kFogExp2)
        return 0;
    // A failure is remembered, so a shader that cannot be patched does not cost another attempt
    // and message at each request.
    if (m_FogFailed[fogMode] || m_FragmentText.empty())
        return 0;
    // The variant exists already, and params and channels are left as they came.
    if (m_Programs[fogMode] != 0)
        return fogMode;
    // The patcher works on copies: it may leave a text half edited, and the next mode needs the
    // originals.
    std::string vertexText = m_VertexText;
    std::string fragmentText = m_FragmentText;
    if (!PatchShaderFog(vertexText, fragmentText, fogMode, CountVaryingsFit(vertexText)))
    {
        ErrorString("failed to patch fog code into shader");
        m_FogFailed[fogMode] = true;
        return 0;
    }
    m_Programs[fogMode] = gGL.CreateProgram();
    if (!CompileAndLink(fogMode, vertexText, fragmentText, channels))
    {
        DeleteVariant(fogMode);
        m_FogFailed[fogMode] = true;
        return 0;
    }
    FillParameters(m_Programs[fogMode], params, names, true);
    RegisterConstantBuffersWithDevice(params);
    // FillParameters leaves these two out, so their locations are kept here. A uniform the linker
    // removed gives -1, which SetVector ignores.
    m_FogParamsLocations[fogMode] = gGL.GetUniformLocation(m_Programs[fogMode], kFogParamsName);
    m_FogColorLocations[fogMode] = gGL.GetUniformLocation(m_Programs[fogMode], kFogColorName);
    params.Build();
    // Passing the fog locations makes the cache large enough to hold them too.
    m_UniformCaches[fogMode].Create(params, m_FogColorLocations[fogMode], m_FogParamsLocations[fogMode]);
    return fogMode;
}

// Makes the program current, then uploads values, blocks and textures from the buffer, and last
// the fog constants. It returns the variant used, so params and buffer have to belong to the
// variant that the fog mode selects.
int GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& params, const UInt8* buffer, GlslDrawState state)
{
    if (m_Programs[0] == 0)
        return 0;
    GfxDevice& device = GetGfxDevice();
    const GfxFogParams& fog = device.GetFogParams();
    // After a state reset the fog mode is -1: anything without a built variant draws the plain program.
    int variant = fog.mode;
    // The range tests come first, because the mode is used as an array index in the last one.
    if (variant < kFogLinear || variant > kFogExp2 || m_Programs[variant] == 0)
        variant = 0;
    // Must precede the uploads, as glUniform calls act on the current program.
    state.programs.UseProgramCached(m_Programs[variant]);
    GlslUniformCache& cache = m_UniformCaches[variant];

    const UInt8* at = buffer;
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        const BufferValue value = ReadBufferValue(param, at);
        UploadValue(param, value, cache);
        // The cursor moves by what each value really took; a skipped or reordered parameter would
        // misread all that follow.
        at = value.next;
    }
    if (state.uniformBuffers != nullptr)
        state.uniformBuffers->ResetBindings();
    for (const GpuProgramParameters::ConstantBuffer& block : params.GetConstantBuffers())
    {
        const int entry =
            state.uniformBuffers != nullptr ? state.uniformBuffers->Find(block.name, block.bindPoint, block.size) : -1;
        for (const GpuProgramParameters::ValueParameter& param : block.values)
        {
            // Read even when there is no buffer entry to write to, because the cursor has to pass
            // over the block's values.
            const BufferValue value = ReadBufferValue(param, at);
            if (entry >= 0)
                WriteBlockValue(*state.uniformBuffers, entry, param, value);
            at = value.next;
        }
    }
    for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
    {
        ShaderKit::TexEnvData record;
        // Copied out, since after values of varying length the record may not be aligned for its
        // type.
        memcpy(&record, at, sizeof(record));
        ApplyTextureRecord(device, texture.unit, texture.samplerUnit, record);
        at += sizeof(record);
    }

    if (variant > 0)
    {
        cache.SetVector(false, m_FogColorLocations[variant], fog.color, 4);
        // The shader uses exp2, and exp(-d) equals exp2(-1.442695 * d). The squared mode squares
        // its scaled depth, and 1.2011224 squared is again 1.442695.
        float fogParams[4] = {fog.density * 1.2011224f, fog.density * 1.442695f, 0.0f, 0.0f};
        const float range = fog.end - fog.start;
        // A range near zero would divide by almost nothing. Both terms then stay 0, which makes
        // the factor 0, full fog.
        if (variant == kFogLinear && std::fabs(range) > 0.0001f)
        {
            // With start 10 and end 110 the terms are -0.01 and 1.1: depth 10 gives 1 (no fog), 60
            // gives 0.5 and 110 gives 0.
            fogParams[2] = -1.0f / range;
            fogParams[3] = fog.end / range;
        }
        cache.SetVector(false, m_FogParamsLocations[variant], fogParams, 4);
    }
    return variant;
}
