#pragma once
// The cloth renderer's logic: channels, interleaved vertices, white
// colours, bounds and pause pairing, over a vertex sink that stands for the
// device's vertex buffer. The component (class 161 on Renderer) comes with
// the renderer; this class is what it will hold.
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class InteractiveCloth;

// Vertex channels in buffer order: bit, size.
enum ClothVertexChannel
{
    kClothChannelPosition = 0,  // 12 bytes
    kClothChannelNormal = 1,    // 12
    kClothChannelColor = 2,     // 4, packed
    kClothChannelUV0 = 3,       // 8
    kClothChannelUV1 = 4,       // 8
    kClothChannelTangent = 5,   // 16
    kClothChannelCount = 6
};
// Bytes per vertex of the channels in mask.
int ClothVertexStride(UInt32 channelMask);

// What the renderer hands vertices and indices to (the device's VBO).
class ClothVertexSink
{
public:
    virtual ~ClothVertexSink() = default;
    // Layout: the channel mask, its stride, the vertex count.
    virtual void UpdateVertexLayout(UInt32 channels, int stride, int vertexCount) = 0;
    // Null when mapping fails.
    virtual UInt8* MapVertexStream(size_t bytes) = 0;
    virtual void UnmapVertexStream() = 0;
    virtual void UpdateIndexData(const UInt16* indices, int count) = 0;
    virtual bool IsVertexDataLost() const { return false; }
    virtual void Draw(int firstIndex, int indexCount, int firstVertex, int vertexCount) = 0;
};

class ClothRendererLogic
{
public:
    explicit ClothRendererLogic(ClothVertexSink& sink) : m_Sink(&sink) {}

    // The cloth (the component finds the InteractiveCloth on its game
    // object); null draws nothing.
    void SetCloth(InteractiveCloth* cloth) { m_Cloth = cloth; }
    InteractiveCloth* GetCloth() const { return m_Cloth; }

    void BecameVisible();
    void BecameInvisible();
    // Bounds up to date (the component then sets world bounds = GetBounds()).
    void UpdateTransformInfo();
    void UpdateFromCloth();
    void UpdateBounds();
    // The draw of one pass needing the requested channels.
    void Render(UInt32 requestedChannels);
    void UploadVertices(UInt32 requestedChannels);

    const AABB& GetBounds() const { return m_Bounds; }
    UInt32 GetUploadedChannels() const { return m_UploadedChannels; }
    UInt32 GetMissingChannels() const { return m_MissingChannels; }
    bool IsPausedByVisibility() const { return m_PausedByVisibility; }
    bool m_PauseWhenNotVisible = true;

private:
    ClothVertexSink* m_Sink;
    InteractiveCloth* m_Cloth = nullptr;
    UInt32 m_UploadedChannels = 0;
    UInt32 m_MissingChannels = 0;
    AABB m_Bounds;
    bool m_PausedByVisibility = false;
    bool m_BoundsDirty = true;
};
