// The mesh's draw buffers: one VBO per mesh holding the union of the channel
// sets drawn so far, refilled when the CPU data changed, uploaded once after
// loading.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/Mesh.h"

VBO* Mesh::GetVBO(UInt32 channelMask)
{
    // Frozen after upload: the CPU data may be gone. After a lost context a
    // frozen mesh that kept its vertices (for a buffer that cannot restore
    // itself) refills once.
    if (!m_IsReadable && !m_KeepVertices && m_VBO != nullptr)
    {
        if (m_ReloadPending)
            UpdateVBO(channelMask | m_VBOChannels);
        return m_VBO;
    }
    if (m_Dynamic && m_VBO != nullptr && m_VBO->HasLostVertexBuffer())
        m_VerticesDirty = true;
    if (channelMask == 0)
        channelMask = kMeshChannelMaskVertex;
    if (m_VBO == nullptr || (channelMask & ~m_VBOChannels) != 0 || m_VerticesDirty || m_IndicesDirty)
        UpdateVBO(channelMask);
    return m_VBO;
}

void Mesh::UpdateVBO(UInt32 channelMask)
{
    // Indices freed after upload live on in the buffer.
    if (m_IndexBuffer.empty() && !m_IndicesFreed)
    {
        if (m_VBO != nullptr)
        {
            if (IsGfxDevicePresent())
                GetGfxDevice().DeleteVBO(m_VBO);
            m_VBO = nullptr;
            m_VBOChannels = 0;
        }
        return;
    }
    if (!IsGfxDevicePresent())
        return;
    if (m_VBO == nullptr)
    {
        m_VBO = GetGfxDevice().CreateVBO();
        m_VBOChannels = 0;
        m_VerticesDirty = true;
        m_IndicesDirty = true;
        if (m_VBO == nullptr)
            return;
    }
    const UInt32 wanted = channelMask | m_VBOChannels;
    if (m_VerticesDirty || (channelMask & ~m_VBOChannels) != 0)
    {
        if (m_Dynamic)
            m_VBO->SetStreamAccess(0, kStreamModeDynamic);
        VertexBufferData vertices;
        GetVertexBufferData(vertices, wanted);
        // A mesh whose vertices stay refills its buffer after a lost context itself.
        m_VBO->SetSourceKeptByOwner(m_IsReadable || m_KeepVertices);
        m_VBO->UpdateVertexData(vertices);
    }
    if (m_IndicesDirty)
    {
        if (m_Dynamic)
            m_VBO->SetIndicesDynamic(true);
        IndexBufferData indices;
        GetIndexBufferData(indices);
        m_VBO->UpdateIndexData(indices);
    }
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_ReloadPending = false;
    m_VBOChannels = wanted;
}

bool Mesh::CopyToVBO(UInt32 channelMask, VBO& buffer)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData vertices;
    GetVertexBufferData(vertices, channelMask);
    buffer.UpdateVertexData(vertices);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    buffer.UpdateIndexData(indices);
    return true;
}

void Mesh::GetVertexBufferData(VertexBufferData& out, UInt32 channelMask)
{
    // A shader reading colours gets opaque white from a mesh without them; the mesh keeps the channel.
    if (m_VertexData.GetDataPtr() != nullptr && (channelMask & kMeshChannelMaskColor) != 0 &&
        !m_VertexData.HasChannel(kMeshChannelColor))
    {
        ResizeVertexDataForCurrentSettings(m_VertexData.GetVertexCount(),
                                           m_VertexData.GetChannelMask() | kMeshChannelMaskColor);
        InitChannelsToDefault(0, m_VertexData.GetVertexCount(), kMeshChannelMaskColor);
    }
    std::memcpy(out.channels, m_VertexData.GetChannels(), sizeof(ChannelInfo) * kMeshChannelCount);
    std::memcpy(out.streams, m_VertexData.GetStreams(), sizeof(StreamInfo) * kMaxVertexStreams);
    // Shaders reading the second uv set get the first when the mesh has only one.
    if (m_VertexData.HasChannel(kMeshChannelTexCoord0) && !m_VertexData.HasChannel(kMeshChannelTexCoord1))
    {
        out.channels[kMeshChannelTexCoord1] = out.channels[kMeshChannelTexCoord0];
        out.streams[out.channels[kMeshChannelTexCoord0].stream].channelMask |= kMeshChannelMaskTexCoord1;
    }
    out.buffer = m_VertexData.GetDataPtr();
    out.bufferSize = int(m_VertexData.GetDataSize());
    out.vertexCount = int(m_VertexData.GetVertexCount());
}

void Mesh::GetIndexBufferData(IndexBufferData& out, UInt32* topologyMask) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
    out.count = int(m_IndexBuffer.size() / 2);
    if (topologyMask != nullptr)
    {
        *topologyMask = 0;
        for (const SubMesh& s : m_SubMeshes)
            if (s.topology >= 0 && s.topology < 32)
                *topologyMask |= 1u << s.topology;
    }
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    ResizeVertexDataForCurrentSettings(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask());
    if (!m_Skin.empty())
        return;
    if (m_IsReadable)
    {
        UpdateVBO(m_VertexData.GetChannelMask());
        return;
    }
    // A buffer filled while the mesh was readable may hold no copy of its own: fill it again for keeps.
    if (m_VBO != nullptr && m_VBO->IsSourceKeptByOwner() && !m_KeepVertices)
        m_VerticesDirty = true;
    UpdateVBO(m_VertexData.GetChannelMask() | (m_KeepVertices ? 0u : UInt32(kMeshChannelMaskColor)));
    if (m_VBO == nullptr)
        return;
    if (!m_KeepVertices && !m_VBO->DrawsVerticesFromMemory() && m_VBO->RestoresUnloadedDataAfterLoss())
    {
        m_VertexData.FreeData();
        m_VBO->UnloadSourceData();
    }
    if (!m_KeepIndices && !m_VBO->HasLostIndexBuffer())
    {
        IndexContainer().swap(m_IndexBuffer);
        m_IndicesFreed = true;
    }
}

void Mesh::MarkBuffersDirtyForReload()
{
    // A frozen mesh has nothing to refill from: the device rebuilt its buffer from its own copy.
    if (m_VBO == nullptr || (m_VertexData.GetDataPtr() == nullptr && m_VertexData.GetVertexCount() != 0))
        return;
    m_VerticesDirty = true;
    m_IndicesDirty = !m_IndicesFreed;
    m_ReloadPending = true;
}
