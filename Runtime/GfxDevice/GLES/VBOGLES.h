#pragma once
// A mesh's buffers on OpenGL ES (GLES2VBO, GLES3VBO) and the vertex-input
// pieces every GLES draw shares: the device's vertex-input record, attribute
// layouts built from a channel assignment, primitive modes and counts, and
// the quad-to-triangle index patterns. Main (rendering) thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/VBO.h"

class DataBufferGLES30;
class DataBufferPoolGLES30;
class DynamicGLES2VBO;

enum
{
    kGLESMaxVertexAttribs = 16,
    kGLESClientArrayLimit = 1024, // transient data up to this many bytes stays in client memory
};

// The vertex-input state the device owns in its GL state record and hands to
// its VBOs, its dynamic VBO and its skinning: the attribute arrays enabled on
// vertex array 0, and the per-draw values the draw preparation reads.
struct GLESVertexInputState
{
    int level = 2;
    UInt32 enabledAttribs = 0; // bit k: attribute k enabled on vertex array 0
    GfxPrimitiveType primitiveType = kPrimitiveTriangles; // of the draw being prepared
    bool hasVertexColor = false; // the colour input comes from the colour channel
    DynamicGLES2VBO* scratch = nullptr; // level 2: ring memory for quads and custom indices
    DataBufferPoolGLES30* pool = nullptr; // level 3's buffers; null: the process's pool

    DataBufferPoolGLES30& GetPool() const;
};

// The reset of a GL state reset: level 2 disables attributes 0-2 and 3 + unit
// for every texture unit below the attribute limit, level 3 every attribute
// below the limit; both clear the mask.
void ResetGLESVertexAttribs(GLESVertexInputState& state);

struct GLESVertexAttrib
{
    GLuint buffer = 0;
    const void* pointer = nullptr; // buffer offset, or an address when buffer is 0
    GLenum type = 0;
    GLint components = 0;
    GLsizei stride = 0;
    GLboolean normalized = GL_FALSE;
};

struct GLESVertexLayout
{
    UInt32 mask = 0;
    GLESVertexAttrib attribs[kGLESMaxVertexAttribs];
};

// Where one stream's vertices are read: a GL buffer and the stream's offset in
// it, or (buffer 0) its address.
struct GLESStreamSource
{
    GLuint buffer = 0;
    const UInt8* base = nullptr;
    GLsizei stride = 0;
};

// Attribute k (0..10) serves channel-assign target 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12.
extern const int kGLESAttribTargets[11];

// The layout for channels over the given channels and streams: a target whose
// source channel is absent or in a stream without source is left out. The
// position (normal) also feeds attribute 3 + unit for each unit below
// texGenUnits that generates coordinates from it. Sets hasVertexColor.
// A present channel of unknown format logs "Vertex channel has invalid type
// for GLES" (once per call) and is left out.
void BuildGLESVertexLayout(const ChannelAssigns& channels, const ChannelInfo* channelInfo,
                           const GLESStreamSource* streams, int texGenUnits, GLESVertexLayout& out,
                           bool& hasVertexColor);
// Points the attributes of vertex array 0 (or of the bound vertex array,
// tracked by enabledAttribs) at the layout; leaves GL_ARRAY_BUFFER at 0.
void ApplyGLESVertexLayout(const GLESVertexLayout& layout, UInt32& enabledAttribs);

// The streaming layout of a channel mask as channel records of stream 0.
void GetStreamingChannelInfo(UInt32 channelMask, ChannelInfo out[kShaderChannelCount]);

GLenum GetGLPrimitiveMode(GfxPrimitiveType type);
// Each quad (a, b, c, d) of source as (a, b, c, a, c, d).
void ConvertQuadsToTriangles(const UInt16* source, UInt32 quadCount, UInt16* out);
// Quad k of vertices 4k..4k+3 as (4k+1, 4k+2, 4k, 4k+2, 4k+3, 4k).
void FillQuadIndexPattern(UInt16* out, UInt32 quadCount);

// The common end of every GLES draw: primitive type and vertex colour to the
// record, then the device's pre-draw hook.
void PrepareGLESDraw(GLESVertexInputState& state, GfxPrimitiveType type, bool hasVertexColor);
// One draw call, its primitives, vertices and the ticks since startTicks to the frame statistics.
void AddGLESDrawStats(int primitives, int vertices, UInt64 startTicks);

// Source blocks too small for the streams they name are refused with an error.
bool ValidateVertexUpload(const VertexUpload& data);
// A negative count, or a positive one without indices, is refused with an error.
bool ValidateIndexUpload(const IndexUpload& data);

// OpenGL ES 2.0: a CPU copy of the vertex streams (kept while a stream is
// mappable), one or (dynamic) three rotating GL vertex buffers, and a copy of
// the indices: quads, client index arrays and Recreate read it, since the mesh
// may free its own indices after the upload.
class GLES2VBO : public VBO
{
public:
    explicit GLES2VBO(GLESVertexInputState& state) : m_State(state) {}
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexUpload& data) override;
    void UpdateIndexData(const IndexUpload& data) override;
    void DrawVBO(const ChannelAssigns& channels, UInt32 firstIndexByte, UInt32 indexCount, GfxPrimitiveType topology,
                 UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(MappedStream& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool HasLostVertexBuffer() const override { return m_UseVertexBuffer && m_VertexBuffers[m_CurrentBuffer] == 0; }
    bool HasLostIndexBuffer() const override { return m_UseIndexBuffer && m_IndexBuffer == 0; }
    bool DrawsVerticesFromMemory() const override { return m_VertexBuffers[0] == 0; }
    bool KeepsIndexCopy() const override { return true; }
    void UnloadSourceData() override;
    // Unloading frees the only copy; a lost context (marked lost at level 2) leaves nothing to rebuild from.
    bool RestoresUnloadedDataAfterLoss() const override { return false; }
    void MarkBuffersLost() override;
    void ReleaseBuffers() override;

    // For tests: the buffer the next draw reads, the CPU copy.
    GLuint GetCurrentVertexBuffer() const { return m_VertexBuffers[m_CurrentBuffer]; }
    int GetCurrentBufferIndex() const { return m_CurrentBuffer; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }
    const UInt8* GetCopy() const { return m_Copy; }

private:
    bool IsDynamic() const;
    void CopyVertexData(const VertexUpload& data);
    void FreeCopy();
    void BuildVertexBuffers(bool respecify, bool hasData);
    void UploadIndices();
    void DeleteVertexBuffers();
    void DeleteIndexBuffer();
    void UploadWholeCopy(GLuint buffer);
    void DrawIndices(const ChannelAssigns& channels, const UInt16* cpuIndices, UInt32 firstIndexByte,
                     UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount, bool fromCopy);

    GLESVertexInputState& m_State;
    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_CopyStreams[kMaxVertexStreams];
    UInt8* m_Copy = nullptr;
    int m_CopyUsed = 0;
    int m_CopyAllocated = 0;
    int m_VertexCount = 0;
    dynamic_array<UInt16> m_Indices = dynamic_array<UInt16>(kMemVertexData);
    dynamic_array<UInt16> m_QuadScratch = dynamic_array<UInt16>(kMemDynamicGeometry);
    GLuint m_VertexBuffers[3] = {};
    int m_BufferCount = 0;
    int m_CurrentBuffer = 0;
    GLuint m_IndexBuffer = 0;
    int m_IndexBufferSize = 0;
    GLenum m_VertexUsage = GL_STATIC_DRAW;
    GLenum m_IndexUsage = GL_STATIC_DRAW;
    bool m_UseVertexBuffer = true;
    bool m_UseIndexBuffer = true;
    bool m_MappedGL[kMaxVertexStreams] = {};
};

// OpenGL ES 3.0: per stream three pooled buffers and a CPU copy; a CPU copy
// of the indices; vertex arrays cached per buffer rotation and channel
// assignment (8 per data update).
class GLES3VBO : public VBO
{
public:
    explicit GLES3VBO(GLESVertexInputState& state) : m_State(state) {}
    ~GLES3VBO() override;

    void UpdateVertexData(const VertexUpload& data) override;
    void UpdateIndexData(const IndexUpload& data) override;
    void DrawVBO(const ChannelAssigns& channels, UInt32 firstIndexByte, UInt32 indexCount, GfxPrimitiveType topology,
                 UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(MappedStream& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool KeepsIndexCopy() const override { return true; }
    int GetGpuMemorySize() const override;
    void ReleaseBuffers() override;

    // Transform feedback writes stream 0: its current buffer as a kind-2
    // buffer of stride x vertex count bytes with storage, rotating past one
    // still in use; marked written. Null without a stream 0.
    DataBufferGLES30* AcquireTransformFeedbackOutput();

    // For tests.
    int GetVertexArrayCount() const;
    DataBufferGLES30* GetStreamBuffer(int stream) const { return m_Stream[stream].buffers[m_Stream[stream].current]; }

private:
    struct Stream
    {
        UInt32 channelMask = 0;
        int stride = 0;
        int current = 0;
        DataBufferGLES30* buffers[3] = {};
        dynamic_array<UInt8> copy = dynamic_array<UInt8>(kMemVertexData);
    };
    struct VertexArrayEntry
    {
        UInt32 key = 0xFFFFFFFFu;
        ChannelAssigns channels;
        GLuint vertexArray = 0;
    };

    void ReleaseStreams(bool forgetNames);
    void ClearVertexArrays(bool deleteNames);
    void AcquireIndexBuffer(int bytes);
    void BuildLayout(const ChannelAssigns& channels, GLESVertexLayout& layout, bool& hasColor, int texGenUnits);
    GLuint FindVertexArray(const ChannelAssigns& channels);
    void DrawIndexBuffer(const ChannelAssigns& channels, DataBufferGLES30* indexBuffer, UInt32 firstIndexByte,
                         UInt32 indexCount, GfxPrimitiveType topology, int primitives, UInt32 vertexCount);

    GLESVertexInputState& m_State;
    Stream m_Stream[kMaxVertexStreams];
    ChannelInfo m_Channels[kShaderChannelCount];
    int m_VertexCount = 0;
    dynamic_array<UInt16> m_Indices = dynamic_array<UInt16>(kMemVertexData);
    DataBufferGLES30* m_IndexBuffer = nullptr;
    VertexArrayEntry m_VertexArrays[8];
    int m_NextVertexArray = 0;
};
