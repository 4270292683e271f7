#pragma once
// A mesh's buffers on the device (VBO) and the device's one streaming buffer
// (DynamicVBO). The device kinds implement them; the device keeps every VBO
// it made in its registry so that it can rebuild them after a lost context.
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexData.h"

class ChannelAssigns;

enum StreamAccessMode : UInt8
{
    kStreamModeNoAccess = 0,
    kStreamModeWritePersist = 1, // mappable, the written data kept
    kStreamModeDynamic = 2, // rewritten often
};

// One mapped vertex stream: where to write and its layout.
struct MappedStream
{
    void* data = nullptr;
    UInt32 channelMask = 0;
    int stride = 0;
    int vertexCount = 0;
};

class VBO
{
public:
    VBO() : m_RegistryNode(this) {}
    virtual ~VBO() = default;
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexUpload& data) = 0;
    virtual void UpdateIndexData(const IndexUpload& data) = 0;
    virtual void DrawVBO(const ChannelAssigns& channels, UInt32 firstIndexByte, UInt32 indexCount,
                         GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                                   GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                   UInt32 drawVertexCount) = 0;
    virtual void Recreate() = 0;
    virtual bool MapVertexStream(MappedStream& out, int stream) = 0;
    virtual void UnmapVertexStream(int stream) = 0;
    virtual bool IsStreamMapped(int stream) const { return stream >= 0 && stream < kMaxVertexStreams && m_StreamMapped[stream] != 0; }
    virtual bool HasLostVertexBuffer() const { return false; }
    virtual bool HasLostIndexBuffer() const { return false; }
    virtual bool DrawsVerticesFromMemory() const { return false; }
    virtual bool KeepsIndexCopy() const { return false; }
    virtual void UnloadSourceData() {}
    // Whether the buffer brings its device data back after a lost context
    // even once its source data was unloaded; if not, the owner keeps its
    // CPU copy to refill it.
    virtual bool RestoresUnloadedDataAfterLoss() const { return true; }
    // The owner keeps the vertex source and uploads it again after a lost
    // context (and before any draw): a device kind may then keep no copy of
    // its own for the streams it does not map. Read at each vertex upload.
    void SetSourceKeptByOwner(bool kept) { m_SourceKeptByOwner = kept; }
    bool IsSourceKeptByOwner() const { return m_SourceKeptByOwner; }
    virtual void SetStreamAccess(int stream, StreamAccessMode mode)
    {
        if (stream >= 0 && stream < kMaxVertexStreams)
            m_StreamMode[stream] = mode;
    }
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    virtual int GetGpuMemorySize() const { return 0; }
    virtual void MarkBuffersLost() {}
    virtual void ReleaseBuffers() {}

    IntrusiveListNode<VBO>& GetRegistryNode() { return m_RegistryNode; }

protected:
    IntrusiveListNode<VBO> m_RegistryNode; // the device's VBO registry
    StreamInfo m_Streams[kMaxVertexStreams];
    UInt8 m_StreamMode[kMaxVertexStreams] = {};
    UInt8 m_StreamMapped[kMaxVertexStreams] = {};
    bool m_BuffersLost = false;
    bool m_IndicesDynamic = false;
    bool m_SourceKeptByOwner = false;
};

// Chunk modes of the streaming buffer.
enum DynamicVBOChunkMode : SInt32
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1,
    kDrawQuads = 2,
    kDrawIndexedTriangleStrip = 3,
    kDrawIndexedLines = 4,
    kDrawIndexedPoints = 5,
};

// One chunk at a time: GetChunk, write, ReleaseChunk with the counts really
// written, DrawChunk.
class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    virtual bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBOChunkMode mode,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels) = 0;
    virtual void Recreate() {}

    bool IsChunkOpen() const { return m_ChunkOpen; }

protected:
    UInt32 m_ChunkChannelMask = 0;
    UInt32 m_ChunkStride = 0;
    UInt32 m_LastChunkVertices = 0;
    UInt32 m_LastChunkIndices = 0;
    bool m_ChunkOpen = false;
};
