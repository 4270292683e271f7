#pragma once
// GPU skinning on OpenGL ES 3.0: the bind-pose vertices and their bone
// influences sit in a GL buffer, a generated vertex shader blends up to four
// bone matrices and transform feedback writes the skinned stream 0 of the
// destination GLES3VBO with rasterisation off. Bone matrices travel as 3 rows
// per bone through uniforms, a uniform buffer or a float texture, chosen by
// the limits. Programs are shared per key by every info of the process. Main
// thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include <string>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

class VBO;
class DataBufferGLES30;
struct ProgramBindingCache;

// What the device's skinning operations reach; the skinned renderer sets the
// five fields before the first update.
class GPUSkinningInfo
{
public:
    virtual ~GPUSkinningInfo() = default;
    virtual int GetVertexCount() const { return m_VertexCount; }
    virtual UInt32 GetChannelMask() const { return m_ChannelMask; }
    virtual int GetStride() const { return m_Stride; }
    virtual VBO* GetDestinationVBO() const { return m_DestinationVBO; }
    virtual int GetBonesPerVertex() const { return m_BonesPerVertex; }
    virtual void SetVertexCount(int count) { m_VertexCount = count; }
    virtual void SetChannelMask(UInt32 mask) { m_ChannelMask = mask; }
    virtual void SetStride(int stride) { m_Stride = stride; }
    virtual void SetDestinationVBO(VBO* vbo) { m_DestinationVBO = vbo; }
    virtual void SetBonesPerVertex(int bones) { m_BonesPerVertex = bones; }
    virtual void UpdateSourceData(const void* vertices, const void* boneInfluences, bool dirty) = 0;
    virtual void UpdateBonePoses(int boneCount, const Matrix4x4f* poses) = 0;
    virtual void SkinMesh(bool lastThisFrame) = 0;

protected:
    int m_VertexCount = 0;
    UInt32 m_ChannelMask = 0; // bit 0 position, 1 normal, 5 tangent
    int m_Stride = 0;
    VBO* m_DestinationVBO = nullptr;
    int m_BonesPerVertex = 4;
};

enum TFMethodKind : int
{
    kTFMethodUniform = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2,
};

// How bone matrices reach the skinning program.
class TFMethod
{
public:
    explicit TFMethod(TFMethodKind kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    virtual float* BeginWrite(int floatCount) = 0;
    virtual void EndWrite() = 0;
    virtual void BindBones(int location) = 0;
    virtual void UnbindBones() = 0;
    virtual bool CanHold(int boneCount) const = 0;
    TFMethodKind GetKind() const { return m_Kind; }

private:
    TFMethodKind m_Kind;
};

// The method the limits choose for b (rounded) bones: uniforms below
// (maxVertexUniformComponents / 4 - 10) / 3, else a uniform buffer when
// hasUniformBufferSkinning and maxUniformBlockSize / 48 >= b, else a texture.
TFMethod* CreateTFMethod(int roundedBoneCount);

struct TFProgramEntry;

class TransformFeedbackSkinningInfo : public GPUSkinningInfo
{
public:
    // programs: the device's program-binding cache (the passes bind their programs through it).
    explicit TransformFeedbackSkinningInfo(ProgramBindingCache& programs) : m_Programs(programs) {}
    ~TransformFeedbackSkinningInfo() override;

    void UpdateSourceData(const void* vertices, const void* boneInfluences, bool dirty) override;
    void UpdateBonePoses(int boneCount, const Matrix4x4f* poses) override;
    void SkinMesh(bool lastThisFrame) override;

    // For tests.
    const TFMethod* GetMethod() const { return m_Method; }
    int GetRoundedBoneCount() const { return m_RoundedBoneCount; }
    GLuint GetProgram() const;
    GLuint GetSourceBuffer() const { return m_SourceBuffer; }

    // Words of one source record: the vertex (stride / 4) and the influence (1, 4 or 8).
    int GetWordsPerVertex() const;

private:
    void BuildPass();
    static void RunQueue();

    ProgramBindingCache& m_Programs;
    GLuint m_SourceBuffer = 0;
    int m_SourceSize = 0;
    TFMethod* m_Method = nullptr;
    int m_RoundedBoneCount = 0;
    GLuint m_VertexArray = 0;
    GLuint m_TransformFeedback = 0;
    const TFProgramEntry* m_Entry = nullptr;
};

// The vertex shader text of a key (for tests and the program cache).
std::string GetTFSkinningVertexShader(UInt32 channelMask, int bonesPerVertex, TFMethodKind method,
                                      int roundedBoneCount);
// At device destruction: every cached program with its vertex shader, and the
// shared fragment shader, are deleted.
void CleanupTransformFeedbackSkinning();
// Programs in the cache (for tests).
size_t GetTFSkinningProgramCount();
