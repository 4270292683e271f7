#pragma once
// A mesh's vertex store: up to six channels in up to four interleaved
// streams of one owned, 32-byte aligned block (16 spare bytes past the data;
// every stream on a 16-byte boundary). The layout is always computed from a
// channel mask, a stream layout and a channel-format table, never stored on
// its own. The channel and stream records are the device's (VertexData.h of
// the device), so a mesh hands them to its buffers unchanged.
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Scene/MeshServices.h"

// Channel masks (bit 1 << MeshChannel).
enum MeshChannelMask : UInt32
{
    kMeshChannelMaskVertex = 1u << kMeshChannelVertex,
    kMeshChannelMaskNormal = 1u << kMeshChannelNormal,
    kMeshChannelMaskColor = 1u << kMeshChannelColor,
    kMeshChannelMaskTexCoord0 = 1u << kMeshChannelTexCoord0,
    kMeshChannelMaskTexCoord1 = 1u << kMeshChannelTexCoord1,
    kMeshChannelMaskTangent = 1u << kMeshChannelTangent,
    kMeshChannelMaskAll = 0x3F,
};

// Component size in bytes of a VertexChannelFormat (float 4, half 2, colour 4, byte 1); 0 for unknown codes.
int GetVertexFormatSize(int format);

// Which channels go to which stream.
struct StreamLayout
{
    UInt32 channelMasks[kMaxVertexStreams] = {};
};

struct ChannelFormat
{
    UInt8 format = kChannelFormatFloat;
    UInt8 dimension = 0;
};

// A (format, dimension) pair per channel.
struct ChannelFormatTable
{
    ChannelFormat channels[kMeshChannelCount];
};

// Stream 0 holds all six channels.
const StreamLayout& GetDefaultStreamLayout();
// Stream 0 vertex, normal, tangent (what skinning rewrites); stream 1 colour and both uvs.
const StreamLayout& GetSkinningStreamLayout();
// Table 0 all float (colour packed), 1 half-float normals/uvs/tangents, 2 byte
// normals and tangents with half uvs; positions float in all. index outside 0-2 gives table 0.
const ChannelFormatTable& GetChannelFormatTable(int index);

// {pointer, stride} over one channel; null pointer when the channel is absent.
template<class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* data, int stride) : m_Data(static_cast<UInt8*>(data)), m_Stride(stride) {}
    T& operator*() const { return *reinterpret_cast<T*>(m_Data); }
    T* operator->() const { return reinterpret_cast<T*>(m_Data); }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Data + i * m_Stride); }
    StrideIterator& operator++() { m_Data += m_Stride; return *this; }
    StrideIterator operator+(size_t n) const { return StrideIterator(m_Data + n * m_Stride, m_Stride); }
    bool operator==(const StrideIterator& o) const { return m_Data == o.m_Data; }
    bool operator!=(const StrideIterator& o) const { return m_Data != o.m_Data; }
    bool IsNull() const { return m_Data == nullptr; }
    UInt8* GetPointer() const { return m_Data; }
    int GetStride() const { return m_Stride; }

private:
    UInt8* m_Data = nullptr;
    int m_Stride = 0;
};

class VertexData
{
public:
    // No channels, streams or vertices; no block.
    VertexData() = default;
    // Frees the block.
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Recomputes channels, streams, vertex size, current channels, count and
    // data size (not the block). Channels no stream of the layout takes are dropped.
    void UpdateLayout(UInt32 channelMask, UInt32 vertexCount, const StreamLayout& layout,
                      const ChannelFormatTable& formats);
    // Changes the layout, keeping the values of channels present before and
    // after for min(old, new) vertices (converted where formats differ).
    // New vertices and new channels hold zeros.
    void Resize(UInt32 vertexCount, UInt32 channelMask, const StreamLayout& layout, const ChannelFormatTable& formats);
    // Exchanges every field, the block included.
    void Swap(VertexData& other);
    // Frees the block; count, channels and layout stay (a mesh that uploaded and let go).
    void FreeData();

    StreamLayout GetStreamMasks() const;
    ChannelFormatTable GetChannelFormats() const;
    bool StreamsFitLayout(const StreamLayout& layout) const;
    bool FormatsMatch(const ChannelFormatTable& formats) const;

    // Copies and converts the channels of mask for the first vertexCount
    // vertices from source's layout to destination's. Only widening to float
    // converts; any other format change reports "Unsupported conversion of
    // vertex formats" and leaves that channel's destination as it was.
    static void CopyChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& source, VertexData& destination);

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    UInt32 GetVertexSize() const { return m_VertexSize; }
    UInt8* GetDataPtr() const { return m_Data; }
    UInt32 GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }
    UInt32 GetVertexCount() const { return m_VertexCount; }
    UInt32 GetDataSize() const { return m_DataSize; }
    // Start of the channel's first vertex; null when absent or without a block.
    UInt8* GetChannelPointer(int channel) const;
    int GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }
    template<class T> StrideIterator<T> MakeIterator(int channel) const
    {
        UInt8* p = GetChannelPointer(channel);
        return p ? StrideIterator<T>(p, GetChannelStride(channel)) : StrideIterator<T>();
    }
    template<class T> StrideIterator<T> MakeEnd(int channel) const
    {
        UInt8* p = GetChannelPointer(channel);
        return p ? StrideIterator<T>(p + size_t(m_VertexCount) * GetChannelStride(channel), GetChannelStride(channel))
                 : StrideIterator<T>();
    }

    // The file reader's way in: the layout was read, the block is filled by the caller.
    // Allocates m_DataSize + 16 bytes (32-byte aligned, zero-filled), freeing any old block.
    void AllocateForLayout();
    ChannelInfo* GetChannelsForWrite() { return m_Channels; }
    StreamInfo* GetStreamsForWrite() { return m_Streams; }
    void SetCounts(UInt32 currentChannels, UInt32 vertexCount, UInt32 vertexSize, UInt32 dataSize)
    {
        m_CurrentChannels = currentChannels;
        m_VertexCount = vertexCount;
        m_VertexSize = vertexSize;
        m_DataSize = dataSize;
    }

private:
    ChannelInfo m_Channels[kMeshChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    UInt32 m_VertexSize = 0;
    UInt8* m_Data = nullptr;
    UInt32 m_CurrentChannels = 0;
    UInt32 m_VertexCount = 0;
    UInt32 m_DataSize = 0;
};
