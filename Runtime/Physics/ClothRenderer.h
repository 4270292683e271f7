#pragma once
// ClothRenderer (class 161, base Renderer, renderer type 3) draws the
// simulated mesh of the InteractiveCloth on its game object from a vertex
// buffer of its own, refilled when the cloth produced new vertices, a pass
// asks for channels not uploaded or the device lost the buffer. The cloth's
// vertices are in world space: it draws with the identity matrix. While
// m_PauseWhenNotVisible is set it pauses the cloth when no camera sees it.
// ClothRendererLogic holds what does not need the device (channels,
// interleaved vertices, white colours, bounds, pause pairing) over a vertex
// sink; the component's sink is its VBO. Main thread only.
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mesh/Renderer.h"

class VBO;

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

// The physics classes' registration (after InteractiveCloth).
void RegisterClothRendererClass();

class ClothRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ClothRenderer, Renderer, 161)
public:
    ClothRenderer(MemLabelId label, int mode);
    // Deletes the vertex buffer.
    ~ClothRenderer() override;

    // Renderer's, then the vertex buffer (stream 0 dynamic, dynamic indices).
    void PostLoad(int mode) override;
    // m_PauseWhenNotVisible true.
    void Reset() override;
    // Renderer's; the cloth resumes when this renderer paused it.
    void BecameVisible() override;
    // Renderer's; the cloth pauses with m_PauseWhenNotVisible.
    void BecameInvisible() override;
    // Identity matrix; world bounds around the particles, local bounds in the
    // transform's space without scale.
    void UpdateTransformInfo() override;
    // The cloth's triangles with the pass's channels (those it has).
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    bool GetPauseWhenNotVisible() const { return m_Logic.m_PauseWhenNotVisible; }
    void SetPauseWhenNotVisible(bool pause) { m_Logic.m_PauseWhenNotVisible = pause; }
    const ClothRendererLogic& GetLogic() const { return m_Logic; }
    VBO* GetVertexBuffer() const { return m_Sink.vbo; }

private:
    // The game object's InteractiveCloth, handed to the logic.
    InteractiveCloth* FindCloth();

    struct VBOSink final : ClothVertexSink
    {
        void UpdateVertexLayout(UInt32 channels, int stride, int vertexCount) override;
        UInt8* MapVertexStream(size_t bytes) override;
        void UnmapVertexStream() override;
        void UpdateIndexData(const UInt16* indices, int count) override;
        bool IsVertexDataLost() const override;
        void Draw(int firstIndex, int indexCount, int firstVertex, int vertexCount) override;

        VBO* vbo = nullptr;
        const ChannelAssigns* channels = nullptr; // the pass being drawn
        const MaterialPropertyBlock* properties = nullptr; // handed to the device only when it draws
    };
    VBOSink m_Sink;
    ClothRendererLogic m_Logic;
};

template<class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Logic.m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
}
