/*
 * Computes where each vertex channel sits in one block and moves the values when that layout
 * changes. UpdateLayout only does arithmetic on the channel and stream records; Resize runs it,
 * then either reallocates the block in place or copies the shared channels into a new one. The
 * object owns the block through m_Data, and a null m_Data beside a filled-in layout is a normal
 * state.
 */
#include "Runtime/Mesh/VertexData.h"
#include <cstring>
#include <utility>
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Blocks are 32-byte aligned with 16 spare bytes past the data.
constexpr size_t kVertexBlockAlignment = 32;
constexpr size_t kVertexBlockPadding = 16;

UInt8* AllocateVertexBlock(size_t dataSize)
{
    UInt8* block = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemVertexData, dataSize + kVertexBlockPadding,
                                                            kVertexBlockAlignment));
    // The spare bytes are cleared too; Resize relies on these zeros for new vertices and channels.
    if (block != nullptr)
        std::memset(block, 0, dataSize + kVertexBlockPadding);
    return block;
}
} // namespace

VertexData::~VertexData()
{
    FreeData();
}

void VertexData::FreeData()
{
    VELMO_FREE(kMemVertexData, m_Data);
    // Without this the destructor or a second FreeData would free the same block again.
    m_Data = nullptr;
}

UInt8* VertexData::GetChannelPointer(int channel) const
{
    // The range test must precede the array access; dimension 0 marks an absent channel.
    if (channel < 0 || channel >= kMeshChannelCount || m_Data == nullptr || m_Channels[channel].dimension == 0)
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

void VertexData::UpdateLayout(UInt32 channelMask, UInt32 vertexCount, const StreamLayout& layout,
                              const ChannelFormatTable& formats)
{
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    size_t total = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        stream.channelMask = channelMask & layout.channelMasks[s] & kMeshChannelMaskAll;
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        for (int c = 0; c < kMeshChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            ChannelInfo& channel = m_Channels[c];
            channel.stream = UInt8(s);
            // The stride so far is this channel's offset: float channels of dimension 3, 3 and 2
            // land at 0, 12 and 24 and leave a stride of 32.
            channel.offset = stream.stride;
            channel.format = formats.channels[c].format;
            channel.dimension = formats.channels[c].dimension;
            stream.stride = UInt8(stream.stride + GetVertexFormatSize(channel.format) * channel.dimension);
        }
        // Rounds up to a multiple of 16: 10 vertices of stride 20 end at 200, so the next stream
        // starts at 208.
        total = (total + 15) & ~size_t(15);
        stream.offset = UInt32(total);
        m_VertexSize += stream.stride;
        total += size_t(vertexCount) * stream.stride;
    }
    // Stale records would let GetChannelPointer answer for a dropped channel and upset the
    // comparison in Resize.
    for (int c = 0; c < kMeshChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo();
    m_DataSize = UInt32(total);
}

void VertexData::Resize(UInt32 vertexCount, UInt32 channelMask, const StreamLayout& layout,
                        const ChannelFormatTable& formats)
{
    // Holds the former layout but no block yet, so the in-place path below keeps sole ownership in
    // m_Data.
    VertexData old;
    std::memcpy(old.m_Channels, m_Channels, sizeof(m_Channels));
    std::memcpy(old.m_Streams, m_Streams, sizeof(m_Streams));
    old.m_CurrentChannels = m_CurrentChannels;
    old.m_VertexCount = m_VertexCount;
    old.m_DataSize = m_DataSize;
    old.m_VertexSize = m_VertexSize;

    UpdateLayout(channelMask, vertexCount, layout, formats);

    // Stream offsets depend on the vertex count, so a new count can shift a second stream and fail
    // this test; a lone stream 0 stays at offset 0.
    const bool sameLayout = std::memcmp(old.m_Channels, m_Channels, sizeof(m_Channels)) == 0 &&
                            std::memcmp(old.m_Streams, m_Streams, sizeof(m_Streams)) == 0;
    if (m_Data != nullptr && sameLayout)
    {
        // In place; the grown part starts as zeros.
        UInt8* block = static_cast<UInt8*>(ReallocWithLabel(m_Data, size_t(m_DataSize) + kVertexBlockPadding,
                                                            kVertexBlockAlignment, kMemVertexData, 0, __FILE__, __LINE__));
        if (block == nullptr)
            return;
        m_Data = block;
        // Growing from 100 to 160 bytes clears 76 bytes from byte 100, old spare bytes included,
        // since they now hold vertices.
        if (m_DataSize > old.m_DataSize)
            std::memset(m_Data + old.m_DataSize, 0, size_t(m_DataSize) + kVertexBlockPadding - old.m_DataSize);
        return;
    }
    old.m_Data = m_Data;
    m_Data = AllocateVertexBlock(m_DataSize);
    if (old.m_Data != nullptr && m_Data != nullptr)
    {
        const UInt32 kept = old.m_VertexCount < m_VertexCount ? old.m_VertexCount : m_VertexCount;
        CopyChannels(kept, old.m_CurrentChannels & m_CurrentChannels, old, *this);
    }
    // old frees the previous block.
}

// Only the block pointer moves, so channel pointers taken earlier stay valid but belong to the
// other object afterwards.
void VertexData::Swap(VertexData& other)
{
    for (int c = 0; c < kMeshChannelCount; ++c)
        std::swap(m_Channels[c], other.m_Channels[c]);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        std::swap(m_Streams[s], other.m_Streams[s]);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

// Sizes the block from m_DataSize, so SetCounts or UpdateLayout must have run first.
void VertexData::AllocateForLayout()
{
    FreeData();
    m_Data = AllocateVertexBlock(m_DataSize);
}

// Lists only channels present now; passed back to Resize, it would drop a newly requested channel.
StreamLayout VertexData::GetStreamMasks() const
{
    StreamLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

ChannelFormatTable VertexData::GetChannelFormats() const
{
    ChannelFormatTable table;
    for (int c = 0; c < kMeshChannelCount; ++c)
    {
        table.channels[c].format = m_Channels[c].format;
        table.channels[c].dimension = m_Channels[c].dimension;
    }
    return table;
}

// A subset test per stream: mask 0x03 fits a layout mask of 0x0B, 0x07 does not because bit 0x04
// is left over.
bool VertexData::StreamsFitLayout(const StreamLayout& layout) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if ((m_Streams[s].channelMask & ~layout.channelMasks[s]) != 0)
            return false;
    return true;
}

// Absent channels are skipped, so a store without channels matches any table.
bool VertexData::FormatsMatch(const ChannelFormatTable& formats) const
{
    for (int c = 0; c < kMeshChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        if (channel.dimension != 0 &&
            (channel.format != formats.channels[c].format || channel.dimension != formats.channels[c].dimension))
            return false;
    }
    return true;
}
