/*
 * Skins meshes on the GPU by drawing their vertices as points and capturing the vertex shader's
 * outputs into the destination vertex buffer. An info uploads its source records first, then its
 * bone rows, which also picks the way bones travel, finds or builds the shared program and records
 * the vertex array. Skinning only queues a pass; the call marked as the frame's last runs all
 * queued passes together. Programs, the fragment shader, the queue and a staging array are
 * process-wide state, while buffers, vertex arrays and the bone method belong to each info.
 */
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GLES/VBOGLES.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// A location stays -1 when the linked program has no such attribute, for example weights with one
// bone per vertex; BuildPass skips negative locations.
struct TFProgramEntry
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLint bonesLocation = -1; // uniform location (uniforms, texture) or block index (uniform buffer)
    GLint vertexLocation = -1, normalLocation = -1, tangentLocation = -1, indicesLocation = -1,
          weightsLocation = -1;
};

namespace
{
// These are the channel mask's own bits, hence the gap: position, normal and tangent together give
// 1 + 2 + 32 = 35.
enum : UInt32
{
    kTFPositionBit = 1u << 0,
    kTFNormalBit = 1u << 1,
    kTFTangentBit = 1u << 5,
};

// The order puts the program first, so passes sharing a program run next to each other. Queuing
// the same info twice with unchanged names leaves one entry in the set.
struct TFPendingPass
{
    GLuint program;
    GLuint transformFeedback;
    TransformFeedbackSkinningInfo* info;
    bool operator<(const TFPendingPass& other) const
    {
        return std::tie(program, transformFeedback, info) <
               std::tie(other.program, other.transformFeedback, other.info);
    }
};

struct TFSkinningState
{
    // Infos keep pointers to these entries in m_Entry. A std::map leaves its elements in place
    // when others are inserted, so the container must keep that property.
    std::map<UInt64, TFProgramEntry> programs;
    GLuint fragmentShader = 0;
    std::set<TFPendingPass> queue;
    // Holds one method's bone rows only between its BeginWrite and EndWrite; the next BeginWrite
    // of any info may overwrite them. It grows and is not shrunk here, so its size says nothing
    // about the current bone count.
    dynamic_array<float> staging = dynamic_array<float>(kMemSkinning); // shared by the buffer and texture methods
};

// The state is never destroyed, so an info that dies during static destruction can still search
// the queue.
TFSkinningState& GetTFSkinningState()
{
    static TFSkinningState* state = new TFSkinningState(); // lives to the end of the process
    return *state;
}

// OpenGL ES needs a fragment shader to link a program, although rasterizer discard keeps this one
// from producing anything.
const char kTFFragmentShader[] =
    "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, "
    "1.0); }\n";

// A compiled shader, or 0 after printing message with the info log.
GLuint CompileTFShader(GLenum type, const char* text, const char* message)
{
    const GLuint shader = gGL.CreateShader(type);
    gGL.ShaderSource(shader, 1, &text, nullptr);
    gGL.CompileShader(shader);
    GLint compiled = 0;
    gGL.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    char log[512] = {};
    gGL.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
    PrintConsole(message, log);
    gGL.DeleteShader(shader);
    return 0;
}

// Packs the mask from bit 0, bones from bit 16, kind from bit 19 and the rounded count from bit
// 25. Mask 3, 4 bones, kind 1 and 24 rounded give 3 + 262144 + 524288 + 805306368 = 806092803.
// Keys stay distinct only while the mask is below 65536 and bones below 8.
UInt64 GetTFProgramKey(UInt32 mask, int bones, int kind, int rounded)
{
    return UInt64(mask) + UInt64(bones) * (1ull << 16) + UInt64(kind) * (1ull << 19) + UInt64(rounded) * (1ull << 25);
}

// Rounds up to a multiple of 8: 17 becomes 24 / 8 * 8 = 24, while 16 gives 23 / 8 * 8 = 16. Nearby
// bone counts thus share one program.
int RoundTFBoneCount(int count)
{
    return (count + 7) / 8 * 8;
}

// Keeps the rows in its own array, since uniforms can only be sent once the program is current.
// The upload therefore happens in BindBones, not in EndWrite.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kTFMethodUniform) {}
    float* BeginWrite(int floatCount) override
    {
        // The array takes exactly the requested size because BindBones derives the vec4 count from
        // it: 24 bones are 288 floats, or 72 vec4.
        m_Values.resize_initialized(size_t(floatCount), 0.0f);
        return m_Values.data();
    }
    void EndWrite() override {}
    void BindBones(int location) override
    {
        gGL.Uniform4fv(location, GLsizei(m_Values.size() / 4), m_Values.data());
    }
    void UnbindBones() override {}
    bool CanHold(int boneCount) const override
    {
        // A vec4 is four components, ten vec4 are held back and a bone takes three. With 1024
        // components that is (256 - 10) / 3 = 82, and the strict comparison admits at most 81
        // bones. Keep it equal to the test in CreateTFMethod.
        return boneCount < (gGraphicsCaps.maxVertexUniformComponents / 4 - 10) / 3;
    }

private:
    dynamic_array<float> m_Values = dynamic_array<float>(kMemSkinning);
};

// Takes a pooled buffer for each write and gives it back after the pass that read it. BindBones
// needs a held buffer, so each pass must be preceded by a BeginWrite and EndWrite.
class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kTFMethodUniformBuffer) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* BeginWrite(int floatCount) override
    {
        // A buffer is still held here when bones are written again before any pass has consumed
        // the previous ones.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        m_Size = floatCount * 4;
        m_Buffer = DataBufferPoolGLES30::GetPool().Acquire(m_Size, kDataBufferDynamicUniform);
        m_Buffer->EnsureSize(m_Size);
        m_Mapped = false;
        if (gGraphicsCaps.mapBuffersForWriting)
        {
            float* mapped = static_cast<float*>(
                m_Buffer->MapRange(0, m_Size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
            if (mapped != nullptr)
            {
                m_Mapped = true;
                return mapped;
            }
        }
        // Reached when mapping is off or returned null; m_Mapped stays false, which tells EndWrite
        // to copy from the staging array.
        dynamic_array<float>& staging = GetTFSkinningState().staging;
        if (staging.size() < size_t(floatCount))
            staging.resize_initialized(size_t(floatCount), 0.0f);
        return staging.data();
    }
    void EndWrite() override
    {
        // A mapped buffer has to be unmapped before GL may read it in a draw.
        if (m_Mapped)
            m_Buffer->Unmap();
        else
            m_Buffer->UpdateRange(0, m_Size, GetTFSkinningState().staging.data());
        m_Mapped = false;
        m_Buffer->MarkWritten();
    }
    // Binding point 0 is the one GetTFProgramEntry assigns to MtxBlock, so the location argument
    // is not needed.
    void BindBones(int) override { gGL.BindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer->GetBuffer()); }
    void UnbindBones() override
    {
        m_Buffer->MarkRendered();
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    bool CanHold(int boneCount) const override
    {
        // A bone is three vec4 of 16 bytes, 48 in all; a 16384-byte block holds 16384 / 48 = 341
        // bones.
        return gGraphicsCaps.hasUniformBufferSkinning && gGraphicsCaps.maxUniformBlockSize / 48 >= boneCount;
    }

private:
    DataBufferGLES30* m_Buffer = nullptr;
    int m_Size = 0;
    bool m_Mapped = false;
};

// Stores one bone per texture row as three RGBA float texels. Three textures take turns, moving on
// after each pass, so the next write does not touch the texture the last draw may still be
// reading.
class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod() : TFMethod(kTFMethodTexture) { gGL.GenTextures(3, m_Textures); }
    ~TextureTFMethod() override { gGL.DeleteTextures(3, m_Textures); }
    float* BeginWrite(int floatCount) override
    {
        m_Rows = floatCount / 12;
        dynamic_array<float>& staging = GetTFSkinningState().staging;
        if (staging.size() < size_t(floatCount))
            staging.resize_initialized(size_t(floatCount), 0.0f);
        return staging.data();
    }
    void EndWrite() override
    {
        gGL.BindTexture(GL_TEXTURE_2D, m_Textures[m_Current]);
        const float* data = GetTFSkinningState().staging.data();
        if (m_AllocatedRows[m_Current] < m_Rows)
        {
            // 32-bit float textures are not filterable in core ES 3.0, so nearest filtering is
            // required. Limiting the levels to 0 makes the texture complete without mipmaps.
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_Rows, 0, GL_RGBA, GL_FLOAT, data);
            m_AllocatedRows[m_Current] = m_Rows;
        }
        else
            gGL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Rows, GL_RGBA, GL_FLOAT, data);
        gGL.BindTexture(GL_TEXTURE_2D, 0);
    }
    void BindBones(int) override
    {
        // Unit 0 matches the sampler value stored in the program when it was built.
        gGL.ActiveTexture(GL_TEXTURE0);
        gGL.BindTexture(GL_TEXTURE_2D, m_Textures[m_Current]);
    }
    void UnbindBones() override
    {
        gGL.BindTexture(GL_TEXTURE_2D, 0);
        // Advancing here rather than in EndWrite means that repeated bone updates before a pass
        // rewrite the same texture, and BindBones still finds the latest one.
        m_Current = (m_Current + 1) % 3;
    }
    bool CanHold(int boneCount) const override { return boneCount <= gGraphicsCaps.maxTextureSize; }

private:
    GLuint m_Textures[3] = {};
    int m_Current = 0;
    int m_Rows = 0;
    int m_AllocatedRows[3] = {};
};
} // namespace

// The caller owns the result. The first two tests repeat the CanHold conditions of their classes
// and must change with them; the texture is the fallback and is not checked against its own limit
// here.
TFMethod* CreateTFMethod(int b)
{
    if (b < (gGraphicsCaps.maxVertexUniformComponents / 4 - 10) / 3)
        return new UniformTFMethod();
    if (gGraphicsCaps.hasUniformBufferSkinning && gGraphicsCaps.maxUniformBlockSize / 48 >= b)
        return new UniformBufferTFMethod();
    return new TextureTFMethod();
}

std::string GetTFSkinningVertexShader(UInt32 mask, int bones, TFMethodKind method, int rounded)
{
    const bool normal = (mask & kTFNormalBit) != 0, tangent = (mask & kTFTangentBit) != 0;
    // The rounded count is compiled into the text as the array size and row scale, so another
    // rounded count needs another program. In the texture variant, bone 5 of 24 is read at (5 +
    // 0.5) / 24, about 0.229, the centre of its row.
    std::string s = "#version 300 es\n\nconst int max_bone_count = " + std::to_string(rounded) +
                    ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float "
                    "half_texel = 0.5 * max_bone_count_inv; \nin vec3 in_vertex;\n";
    if (normal)
        s += "in vec3 in_normal;\n";
    if (tangent)
        s += "in vec4 in_tangent;\n";
    if (bones == 2)
        s += "in ivec2 in_boneIndices;\nin vec2  in_boneWeights;\n";
    else if (bones == 4)
        s += "in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n";
    else
        s += "in int in_boneIndices;\n";
    s += "out vec3 out_pos;\n";
    if (normal)
        s += "out vec3 out_normal;\n";
    if (tangent)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    // Each GET_MATRIX variant stops after the third row with mat4( still open; the text appended
    // after the branches supplies the last row and closes it. The texture variant's 0.166, 0.5 and
    // 0.833 are the centres of three texels across.
    if (method == kTFMethodUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n#define GET_MATRIX(idx) mat4( "
             "Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (method == kTFMethodTexture)
        s += "uniform sampler2D bones;\n#define GET_MATRIX(idx) mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], "
             "bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bones == 2 || bones == 4)
    {
        // The first influence is added unconditionally and the others only with a weight above
        // zero, which spares matrix fetches. Weights are used as given, without being normalised.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
             "\tif(in_boneWeights[1] > 0.0)\n"
             "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bones == 4)
            s += "\tif(in_boneWeights[2] > 0.0)\n"
                 "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n "
                 "\tif(in_boneWeights[3] > 0.0)\n"
                 "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // GLSL's mat4 constructor takes columns, but GET_MATRIX passes rows, so the matrix is
    // transposed and the vector has to stand on the left of the product.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the translation out of directions. The product's w is 0 too, so normalising
    // the vec4 gives the same xyz as normalising the vec3.
    if (normal)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
             "in_tangent.w);\n";
    s += "}\n";
    return s;
}

namespace
{
// The cached program of a key, built on the first request; null when it cannot be made.
const TFProgramEntry* GetTFProgramEntry(UInt32 mask, int bones, TFMethodKind kind, int rounded)
{
    TFSkinningState& state = GetTFSkinningState();
    const UInt64 key = GetTFProgramKey(mask, bones, kind, rounded);
    auto found = state.programs.find(key);
    // Only successful builds are stored, so a key that failed to compile or link is tried again on
    // the next request.
    if (found != state.programs.end())
        return &found->second;
    if (state.fragmentShader == 0)
    {
        state.fragmentShader = CompileTFShader(
            GL_FRAGMENT_SHADER, kTFFragmentShader,
            "ERROR: Unable to compile Transform Feedback fragment shader!\n Error log:\n%s");
        if (state.fragmentShader == 0)
            return nullptr;
    }
    const std::string text = GetTFSkinningVertexShader(mask, bones, kind, rounded);
    TFProgramEntry entry;
    entry.vertexShader = CompileTFShader(GL_VERTEX_SHADER, text.c_str(),
                                       "ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n%s");
    if (entry.vertexShader == 0)
        return nullptr;
    entry.program = gGL.CreateProgram();
    gGL.AttachShader(entry.program, entry.vertexShader);
    gGL.AttachShader(entry.program, state.fragmentShader);
    // The order position, normal, tangent is the layout of the skinned vertex, captured
    // interleaved without gaps. Mask 35 writes 3 + 3 + 4 floats, 40 bytes per vertex. The list
    // takes effect at linking, so it must be set before LinkProgram.
    const char* varyings[3];
    int count = 0;
    if (mask & kTFPositionBit)
        varyings[count++] = "out_pos";
    if (mask & kTFNormalBit)
        varyings[count++] = "out_normal";
    if (mask & kTFTangentBit)
        varyings[count++] = "out_tangent";
    gGL.TransformFeedbackVaryings(entry.program, count, varyings, GL_INTERLEAVED_ATTRIBS);
    gGL.LinkProgram(entry.program);
    GLint linked = 0;
    gGL.GetProgramiv(entry.program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        char log[512] = {};
        gGL.GetProgramInfoLog(entry.program, sizeof(log), nullptr, log);
        PrintConsole("ERROR: Unable to link Transform Feedback shader! Error: \n%s", log);
        // The fragment shader is kept, as other programs share it.
        gGL.DeleteProgram(entry.program);
        gGL.DeleteShader(entry.vertexShader);
        return nullptr;
    }
    if (kind == kTFMethodUniformBuffer)
    {
        entry.bonesLocation = GLint(gGL.GetUniformBlockIndex(entry.program, "MtxBlock"));
        gGL.UniformBlockBinding(entry.program, GLuint(entry.bonesLocation), 0);
    }
    else
    {
        entry.bonesLocation = gGL.GetUniformLocation(entry.program, "bones");
        if (kind == kTFMethodTexture)
        {
            // Uniform1i acts on the current program, so this one is made current briefly and the
            // previous one restored, which keeps any record of the bound program correct.
            GLint previous = 0;
            gGL.GetIntegerv(GL_CURRENT_PROGRAM, &previous);
            gGL.UseProgram(entry.program);
            gGL.Uniform1i(entry.bonesLocation, 0);
            gGL.UseProgram(GLuint(previous));
        }
    }
    entry.vertexLocation = gGL.GetAttribLocation(entry.program, "in_vertex");
    entry.normalLocation = gGL.GetAttribLocation(entry.program, "in_normal");
    entry.tangentLocation = gGL.GetAttribLocation(entry.program, "in_tangent");
    entry.indicesLocation = gGL.GetAttribLocation(entry.program, "in_boneIndices");
    entry.weightsLocation = gGL.GetAttribLocation(entry.program, "in_boneWeights");
    // Empties the GL error queue, including errors raised before this function was entered.
    while (gGL.GetError() != GL_NO_ERROR)
    {
    }
    return &state.programs.emplace(key, entry).first->second;
}

// Four bones take 4 weights and 4 indices, two take 2 and 2, and a single bone takes just its
// index.
int GetTFInfluenceWords(int bones)
{
    return bones == 4 ? 8 : bones == 2 ? 4 : 1;
}
} // namespace

TransformFeedbackSkinningInfo::~TransformFeedbackSkinningInfo()
{
    TFSkinningState& state = GetTFSkinningState();
    // Queued passes hold raw pointers to their info, so they must go before it does; RunQueue
    // would otherwise follow a dangling pointer.
    for (auto it = state.queue.begin(); it != state.queue.end();)
        it = it->info == this ? state.queue.erase(it) : std::next(it);
    if (m_SourceBuffer != 0)
    {
        UnregisterGpuMemory(m_SourceBuffer, __FILE__, __LINE__);
        gGL.DeleteBuffers(1, &m_SourceBuffer);
    }
    if (m_VertexArray != 0)
        gGL.DeleteVertexArrays(1, &m_VertexArray);
    if (m_TransformFeedback != 0)
        gGL.DeleteTransformFeedbacks(1, &m_TransformFeedback);
    delete m_Method;
}

// With a 40-byte stride and 4 bones this is 10 + 8 = 18 words, so records are 72 bytes apart.
int TransformFeedbackSkinningInfo::GetWordsPerVertex() const
{
    return m_Stride / 4 + GetTFInfluenceWords(m_BonesPerVertex);
}

GLuint TransformFeedbackSkinningInfo::GetProgram() const
{
    return m_Entry != nullptr ? m_Entry->program : 0;
}

void TransformFeedbackSkinningInfo::UpdateSourceData(const void* vertices, const void* boneInfluences, bool dirty)
{
    if (m_BonesPerVertex != 1 && m_BonesPerVertex != 2 && m_BonesPerVertex != 4)
    {
        ErrorString(FormatString("GPU skinning with %d bones per vertex refused", m_BonesPerVertex).c_str());
        return;
    }
    // The smallest record the mask allows: position always, plus normal and tangent when present.
    // A larger stride is accepted, and its extra bytes are copied but not read by the shader.
    const int floats = 3 + ((m_ChannelMask & kTFNormalBit) ? 3 : 0) + ((m_ChannelMask & kTFTangentBit) ? 4 : 0);
    if (m_VertexCount < 0 || m_Stride < floats * 4 || vertices == nullptr || boneInfluences == nullptr)
    {
        ErrorString("GPU skinning source data refused: no data, or a stride below its vertex record");
        return;
    }
    bool changed = false;
    if (m_SourceBuffer == 0)
    {
        gGL.GenBuffers(1, &m_SourceBuffer);
        changed = true;
    }
    const int words = GetWordsPerVertex();
    const int bytes = words * 4 * m_VertexCount;
    // The target is only a place to bind for the upload; BuildPass later uses the same buffer as a
    // vertex buffer.
    gGL.BindBuffer(GL_UNIFORM_BUFFER, m_SourceBuffer);
    // Storage is enlarged when too small, never for a smaller mesh. New storage has undefined
    // contents, so it forces an upload even when the caller reports nothing dirty.
    if (m_SourceSize < bytes)
    {
        gGL.BufferData(GL_UNIFORM_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        UnregisterGpuMemory(m_SourceBuffer, __FILE__, __LINE__);
        RegisterGpuMemory(m_SourceBuffer, bytes, this, __FILE__, __LINE__);
        m_SourceSize = bytes;
        changed = true;
    }
    // Changed vertices that fit the existing storage reach the GPU only if the caller passes
    // dirty.
    if (changed || dirty)
    {
        dynamic_array<UInt32> records(kMemSkinning);
        records.resize_uninitialized(size_t(words) * size_t(m_VertexCount));
        const int vertexBytes = m_Stride / 4 * 4;
        const int influenceBytes = GetTFInfluenceWords(m_BonesPerVertex) * 4;
        const UInt8* vertex = static_cast<const UInt8*>(vertices);
        const UInt8* influence = static_cast<const UInt8*>(boneInfluences);
        UInt8* out = reinterpret_cast<UInt8*>(records.data());
        // Interleaves the two inputs, each vertex followed directly by its influence, as the
        // offsets in BuildPass expect.
        for (int i = 0; i < m_VertexCount; ++i)
        {
            memcpy(out, vertex, size_t(vertexBytes));
            memcpy(out + vertexBytes, influence, size_t(influenceBytes));
            out += words * 4;
            vertex += vertexBytes;
            influence += influenceBytes;
        }
        if (gGraphicsCaps.avoidBufferSubData)
            gGL.BufferData(GL_UNIFORM_BUFFER, bytes, records.data(), GL_STATIC_DRAW);
        else
            gGL.BufferSubData(GL_UNIFORM_BUFFER, 0, bytes, records.data());
    }
    gGL.BindBuffer(GL_UNIFORM_BUFFER, 0);
}

void TransformFeedbackSkinningInfo::UpdateBonePoses(int boneCount, const Matrix4x4f* poses)
{
    if (boneCount <= 0 || poses == nullptr)
    {
        ErrorString("GPU skinning without bone poses refused");
        return;
    }
    const int b = RoundTFBoneCount(boneCount);
    // A new rounded count needs another program, so the vertex array is dropped to make BuildPass
    // run again. The method survives if it can hold the new count, even where CreateTFMethod would
    // now choose another. Going from 17 to 20 bones changes nothing, since both round to 24.
    if (b != m_RoundedBoneCount && m_Method != nullptr)
    {
        if (!m_Method->CanHold(b))
        {
            delete m_Method;
            m_Method = nullptr;
        }
        if (m_VertexArray != 0)
            gGL.DeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
    }
    m_RoundedBoneCount = b;
    if (m_Method == nullptr)
        m_Method = CreateTFMethod(b);
    float* rows = m_Method->BeginWrite(12 * b);
    if (rows != nullptr)
    {
        // Only the supplied poses are written; rows from boneCount up to the rounded count are not
        // set here, so vertex indices must stay below boneCount.
        for (int bone = 0; bone < std::min(b, boneCount); ++bone, rows += 12)
        {
            const float* m = poses[bone].GetPtr();
            // Turns the column-major matrix into three rows: the x translation m[12] lands in
            // rows[3]. The bottom row is dropped and the shader puts back 0, 0, 0, 1.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    rows[row * 4 + column] = m[column * 4 + row];
        }
    }
    m_Method->EndWrite();
    // Runs on the first update, after a change of rounded count, and again after a build that
    // failed. The build needs the source buffer, so UpdateSourceData has to come first.
    if (m_VertexArray == 0)
        BuildPass();
}

void TransformFeedbackSkinningInfo::BuildPass()
{
    m_Entry = GetTFProgramEntry(m_ChannelMask, m_BonesPerVertex, m_Method->GetKind(), m_RoundedBoneCount);
    if (m_Entry == nullptr || m_SourceBuffer == 0)
        return;
    gGL.GenVertexArrays(1, &m_VertexArray);
    gGL.BindVertexArray(m_VertexArray);
    gGL.BindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
    const GLsizei stride = GLsizei(GetWordsPerVertex() * 4);
    // The linker may remove attributes that do not affect any output, and those report -1.
    auto floats = [&](GLint location, int count, int offset) {
        if (location < 0)
            return;
        gGL.EnableVertexAttribArray(GLuint(location));
        gGL.VertexAttribPointer(GLuint(location), count, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(uintptr_t(offset)));
    };
    // For mask 35, stride 40 and 4 bones the offsets are position 0, normal 12, tangent 24,
    // weights 40 and indices 56, with 72 bytes per record.
    int offset = 0;
    floats(m_Entry->vertexLocation, 3, 0);
    offset = 12;
    if (m_ChannelMask & kTFNormalBit)
    {
        floats(m_Entry->normalLocation, 3, offset);
        offset += 12;
    }
    if (m_ChannelMask & kTFTangentBit)
        floats(m_Entry->tangentLocation, 4, offset);
    // The influence follows the whole vertex record.
    offset = m_Stride / 4 * 4;
    if (m_BonesPerVertex != 1)
    {
        floats(m_Entry->weightsLocation, m_BonesPerVertex, offset);
        offset += 4 * m_BonesPerVertex;
    }
    if (m_Entry->indicesLocation >= 0)
    {
        gGL.EnableVertexAttribArray(GLuint(m_Entry->indicesLocation));
        gGL.VertexAttribIPointer(GLuint(m_Entry->indicesLocation), m_BonesPerVertex, GL_INT, stride,
                                 reinterpret_cast<const void*>(uintptr_t(offset)));
    }
    gGL.BindVertexArray(0);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void TransformFeedbackSkinningInfo::SkinMesh(bool lastThisFrame)
{
    if (m_TransformFeedback == 0)
        gGL.GenTransformFeedbacks(1, &m_TransformFeedback);
    TFSkinningState& state = GetTFSkinningState();
    if (m_Entry != nullptr && m_VertexArray != 0)
    {
        // This check is what lets RunQueue use a static_cast, so the destination must remain a
        // GLES3VBO until the queue has run.
        if (dynamic_cast<GLES3VBO*>(m_DestinationVBO) != nullptr)
            state.queue.insert(TFPendingPass{m_Entry->program, m_TransformFeedback, this});
        else
            ErrorString("GPU skinning needs a destination VBO of the OpenGL ES 3 device");
    }
    // Runs the passes of every info, even when this one could not be queued. Without such a call,
    // passes stay pending.
    if (lastThisFrame)
        RunQueue();
}

void TransformFeedbackSkinningInfo::RunQueue()
{
    TFSkinningState& state = GetTFSkinningState();
    if (state.queue.empty())
        return;
    gGL.Enable(GL_RASTERIZER_DISCARD);
    for (const TFPendingPass& pass : state.queue)
    {
        TransformFeedbackSkinningInfo& info = *pass.info;
        if (gGraphicsCaps.isMaliEmulator)
            gGL.Flush();
        DataBufferGLES30* output = static_cast<GLES3VBO*>(info.m_DestinationVBO)->AcquireTransformFeedbackOutput();
        if (output == nullptr)
            continue;
        // The indexed buffer binding belongs to the transform feedback object, so the object is
        // bound before its output buffer.
        gGL.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, pass.transformFeedback);
        gGL.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, output->GetBuffer());
        // The program must be current before BindBones, because the uniform method writes to the
        // current program.
        info.m_Programs.UseProgramCached(pass.program);
        info.m_Method->BindBones(info.m_Entry->bonesLocation);
        gGL.BindVertexArray(info.m_VertexArray);
        // Points give exactly one output vertex per input vertex, in the same order, so the
        // destination's index data still fits.
        gGL.BeginTransformFeedback(GL_POINTS);
        gGL.DrawArrays(GL_POINTS, 0, info.m_VertexCount);
        gGL.EndTransformFeedback();
        gGL.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        info.m_Method->UnbindBones();
        gGL.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    }
    state.queue.clear();
    // Rasterisation must be switched back on here, or later draws would produce no pixels.
    gGL.Disable(GL_RASTERIZER_DISCARD);
    gGL.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    gGL.BindVertexArray(0);
    gGL.BindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    gGL.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
}

void CleanupTransformFeedbackSkinning()
{
    TFSkinningState& state = GetTFSkinningState();
    // Infos point into this map through m_Entry, so none may skin with its old entry after this
    // call.
    for (auto& [key, entry] : state.programs)
    {
        gGL.DeleteProgram(entry.program);
        gGL.DeleteShader(entry.vertexShader);
    }
    state.programs.clear();
    state.queue.clear();
    if (state.fragmentShader != 0)
        gGL.DeleteShader(state.fragmentShader);
    // Zero makes the next program request compile the fragment shader anew.
    state.fragmentShader = 0;
}

size_t GetTFSkinningProgramCount()
{
    return GetTFSkinningState().programs.size();
}
