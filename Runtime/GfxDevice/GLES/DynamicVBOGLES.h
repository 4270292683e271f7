#pragma once
// The device's one streaming buffer on OpenGL ES. Level 2 keeps transient
// data in client memory (PowerVR rules) or in rotating GL buffer rings;
// level 3 uses pooled buffers, mapped, for chunks of 1024 bytes or more.
// One chunk at a time: GetChunk on an open chunk, ReleaseChunk or DrawChunk
// out of turn, released counts above the chunk's maxima and quad runs beyond
// the quad index buffer are refused with an error. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GLES/VBOGLES.h"

class DataBufferGLES30;

enum
{
    kDynamicVBOQuadsGLES2 = 16380, // quads of the level-2 quad index buffer
    kDynamicVBOQuadsGLES3 = 16384, // quads 16-bit indices reach
};

// Rotating GL buffers of one target written through a staging block.
class DynamicVBORing
{
public:
    DynamicVBORing() = default;
    ~DynamicVBORing() { Destroy(true); }
    DynamicVBORing(const DynamicVBORing&) = delete;
    DynamicVBORing& operator=(const DynamicVBORing&) = delete;

    void Create(GLenum target, int count, int size);
    // Forgets (deleteNames false: after a context loss) or deletes the names.
    void Destroy(bool deleteNames);
    // New names and storage of the sizes recorded (after a context loss).
    void Regenerate();
    bool Exists() const { return !m_Names.empty(); }
    int GetNextSize() const { return m_Sizes.empty() ? 0 : m_Sizes[size_t(m_Next)]; }
    // The staging block for n bytes (contents not kept).
    void* Begin(int n);
    // Uploads m bytes (0: the begun size) into the next buffer, which becomes the written one.
    void Finish(int m);
    GLuint GetWritten() const { return m_Written >= 0 ? m_Names[size_t(m_Written)] : 0; }
    int GetWrittenPosition() const { return m_Written; }
    int GetSize(int position) const { return m_Sizes[size_t(position)]; }

private:
    void Specify(size_t i);

    GLenum m_Target = GL_ARRAY_BUFFER;
    dynamic_array<GLuint> m_Names = dynamic_array<GLuint>(kMemDynamicGeometry);
    dynamic_array<int> m_Sizes = dynamic_array<int>(kMemDynamicGeometry);
    int m_Next = 0;
    int m_Written = -1;
    dynamic_array<UInt8> m_Staging = dynamic_array<UInt8>(kMemDynamicGeometry);
    int m_Requested = 0;
};

class DynamicGLES2VBO : public DynamicVBO
{
public:
    explicit DynamicGLES2VBO(GLESVertexInputState& state);
    ~DynamicGLES2VBO() override;

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBOChunkMode mode,
                  void** outVertices, void** outIndices) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;
    void Recreate() override;

    // Scratch memory for the rest of the device: the client block (client
    // arrays, forceRing false) grown to bytes, else a ring write chosen by size.
    void* BorrowScratchBuffer(GLenum target, size_t bytes, bool forceRing);
    // 0 for client memory; else finishes the ring write and names its buffer.
    GLuint ReturnScratchBuffer(size_t bytes, bool forceRing);

    // For tests.
    bool HasRings() const { return m_SmallVertices.Exists(); }
    DynamicVBORing& GetRing(bool index, bool large);
    GLuint GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

private:
    DynamicVBORing* ChooseRing(bool index, int bytes);
    // A chunk's vertex or index memory: the client block grown to bytes, or the next buffer of the chosen ring.
    bool AcquireChunkMemory(bool client, bool index, UInt32 bytes, dynamic_array<UInt8>& clientMemory,
                            DynamicVBORing*& ring, void** out);

    GLESVertexInputState& m_State;
    DynamicVBOChunkMode m_Mode = kDrawIndexedTriangles;
    UInt32 m_MaxVertices = 0;
    UInt32 m_MaxIndices = 0;
    DynamicVBORing m_SmallVertices, m_LargeVertices, m_SmallIndices, m_LargeIndices;
    DynamicVBORing* m_VertexRing = nullptr; // written by the open chunk
    DynamicVBORing* m_IndexRing = nullptr;
    DynamicVBORing* m_BorrowedRing = nullptr;
    dynamic_array<UInt16> m_QuadIndices = dynamic_array<UInt16>(kMemDynamicGeometry);
    GLuint m_QuadIndexBuffer = 0;
    dynamic_array<UInt8> m_ClientVertices = dynamic_array<UInt8>(kMemDynamicGeometry);
    dynamic_array<UInt8> m_ClientIndices = dynamic_array<UInt8>(kMemDynamicGeometry);
    bool m_UseClientMemory = false;
};

class DynamicGLES3VBO : public DynamicVBO
{
public:
    explicit DynamicGLES3VBO(GLESVertexInputState& state) : m_State(state) {}
    ~DynamicGLES3VBO() override;

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBOChunkMode mode,
                  void** outVertices, void** outIndices) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;
    void Recreate() override;

    // For tests: whether the open (or released) chunk lives in GL buffers.
    bool HasVertexBuffer() const { return m_VertexBuffer != nullptr; }
    bool HasIndexBuffer() const { return m_IndexBuffer != nullptr; }

private:
    void ReleaseChunkBuffers();

    GLESVertexInputState& m_State;
    dynamic_array<UInt8> m_CPUVertices = dynamic_array<UInt8>(kMemDynamicGeometry);
    dynamic_array<UInt16> m_CPUIndices = dynamic_array<UInt16>(kMemDynamicGeometry);
    DataBufferGLES30* m_VertexBuffer = nullptr;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    bool m_VertexMapped = false;
    bool m_IndexMapped = false;
    DynamicVBOChunkMode m_Mode = kDrawIndexedTriangles;
    UInt32 m_MaxVertices = 0;
    UInt32 m_MaxIndices = 0;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
    UInt32 m_QuadCount = 0;
};
