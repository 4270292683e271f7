/*
 * Draws a simulated cloth from a vertex buffer it refills on demand, and pauses the simulation
 * while the renderer is unseen. The component looks the cloth up before each use and hands it to
 * the logic object, which decides whether to refill, packs the vertices and updates the bounds.
 * The logic reaches the device only through the sink, in the order layout, map, write, unmap,
 * indices, then draw. The cloth's new-vertex count is the shared signal: non-zero asks for a
 * refill, and taking the vertices resets it to zero.
 */
#include "Runtime/Physics/ClothRenderer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Scene/Transform.h"

namespace clothrenderer
{
// Bytes per channel, indexed by ClothVertexChannel. The sizes written in UploadVertices and the
// component counts in kChannelDimensions describe the same layout, so the three must change
// together.
constexpr int kChannelSizes[kClothChannelCount] = {12, 12, 4, 8, 8, 16};
}  // namespace clothrenderer
using clothrenderer::kChannelSizes;

// Adds the sizes of the set bits. Mask 13 (position, colour, UV0) gives 12 + 4 + 8 = 24.
int ClothVertexStride(UInt32 channelMask)
{
    int stride = 0;
    for (int c = 0; c < kClothChannelCount; ++c)
        if (channelMask & (1u << c))
            stride += kChannelSizes[c];
    return stride;
}

void ClothRendererLogic::BecameVisible()
{
    // Tests the pause this renderer took, not m_PauseWhenNotVisible, so switching the option off
    // while the cloth is hidden still gives the suspension back.
    if (!m_PausedByVisibility || m_Cloth == nullptr)
        return;
    m_PausedByVisibility = false;
    m_Cloth->ChangeSuspendCount(false);
}

void ClothRendererLogic::BecameInvisible()
{
    // The flag lets one renderer add at most one suspension, however often this is called, which
    // keeps the cloth's suspend count balanced with BecameVisible.
    if (!m_PauseWhenNotVisible || m_PausedByVisibility || m_Cloth == nullptr)
        return;
    m_PausedByVisibility = true;
    m_Cloth->ChangeSuspendCount(true);
}

void ClothRendererLogic::UpdateTransformInfo()
{
    // The flag starts true and UpdateBounds clears it, so this path serves the first bounds; later
    // ones come from Render. Without a cloth the flag stays set and the next call tries again.
    if (m_BoundsDirty)
        UpdateFromCloth();
}

void ClothRendererLogic::UpdateFromCloth()
{
    if (m_Cloth == nullptr)
        return;
    // UpdateTornMesh comes first so that the bounds are taken from the positions it leaves.
    m_Cloth->UpdateTornMesh();
    m_Cloth->ClearNewVertexCount();
    UpdateBounds();
}

void ClothRendererLogic::UpdateBounds()
{
    const dynamic_array<Vector3f>& positions = m_Cloth != nullptr ? m_Cloth->GetSimPositions() : dynamic_array<Vector3f>();
    // Limited by both the known vertex count and the array length, so the loop stays inside the
    // array. No cloth or no vertices gives an empty box at the origin.
    const size_t count = m_Cloth != nullptr ? std::min<size_t>(m_Cloth->GetNumVertices(), positions.size()) : 0;
    if (count == 0)
        m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
    {
        // Grows a centre and half-size box point by point. For x values 0, 4, 10 the centre and
        // extent go from 0, 0 to 2, 2 and then 5, 5, which spans 0 to 10.
        Vector3f centre = positions[0], extent(0, 0, 0);
        for (size_t i = 1; i < count; ++i)
        {
            const Vector3f& p = positions[i];
            const Vector3f lo(std::min(p.x, centre.x - extent.x), std::min(p.y, centre.y - extent.y), std::min(p.z, centre.z - extent.z));
            const Vector3f hi(std::max(p.x, centre.x + extent.x), std::max(p.y, centre.y + extent.y), std::max(p.z, centre.z + extent.z));
            centre = (lo + hi) * 0.5f;
            extent = (hi - lo) * 0.5f;
        }
        m_Bounds = AABB(centre, extent);
    }
    m_BoundsDirty = false;
}

void ClothRendererLogic::Render(UInt32 requestedChannels)
{
    if (m_Cloth == nullptr || (m_Cloth->GetNumVertices() == 0 && m_Cloth->GetNewVertexCount() == 0))
        return;
    // Read before UpdateFromCloth, which sets the count to zero.
    const bool newVertices = m_Cloth->GetNewVertexCount() != 0;
    // A pass needing a subset of the uploaded channels reuses the buffer: with 3 uploaded, a
    // request for 1 leaves no bits. A request for 9 leaves bit 8 (UV0) and refills.
    if ((requestedChannels & ~m_UploadedChannels) != 0 || newVertices || m_Sink->IsVertexDataLost())
    {
        if (newVertices)
            UpdateFromCloth();
        UploadVertices(requestedChannels);
    }
    m_Sink->Draw(0, int(m_Cloth->GetNumRenderIndices()), 0, int(m_Cloth->GetNumRenderVertices()));
}

void ClothRendererLogic::UploadVertices(UInt32 requestedChannels)
{
    InteractiveCloth& cloth = *m_Cloth;
    const dynamic_array<Vector3f>& positions = cloth.GetRenderPositions();
    const dynamic_array<Vector3f>& normals = cloth.GetRenderNormals();
    const size_t n = positions.size();
    // Position, normal and colour are offered unconditionally, so normals must hold at least as
    // many entries as are written. The optional channels count only when their array matches the
    // positions in length, since they are read with the same index.
    UInt32 available = (1u << kClothChannelPosition) | (1u << kClothChannelNormal) | (1u << kClothChannelColor);
    if (cloth.GetUV0().size() == n)
        available |= 1u << kClothChannelUV0;
    if (cloth.GetUV1().size() == n)
        available |= 1u << kClothChannelUV1;
    if (cloth.GetTangents().size() == n)
        available |= 1u << kClothChannelTangent;
    dynamic_array<ColorRGBA32>& colors = cloth.GetColors();
    // Colours are brought to the position count because the write loop reads them without a
    // further check.
    if (colors.size() != n)
        colors.resize_initialized(n, ColorRGBA32(255, 255, 255, 255));

    m_MissingChannels = requestedChannels & ~available;
    const UInt32 used = requestedChannels & available;
    const int stride = ClothVertexStride(used);
    const int count = int(std::min<size_t>(cloth.GetNumRenderVertices(), n));
    m_Sink->UpdateVertexLayout(used, stride, count);
    // The size is widened before the multiplication, so the byte count is computed in size_t.
    UInt8* out = m_Sink->MapVertexStream(size_t(stride) * count);
    if (out == nullptr)
        return;
    // Advances the write pointer by each item's size, packing the channels without gaps.
    auto put = [&out](const void* data, int size) {
        std::memcpy(out, data, size);
        out += size;
    };
    for (int i = 0; i < count; ++i)
    {
        // The channel order here must match the offsets UpdateVertexLayout gives out, which follow
        // ascending bit order.
        if (used & (1u << kClothChannelPosition)) put(&positions[i], 12);
        if (used & (1u << kClothChannelNormal)) put(&normals[i], 12);
        if (used & (1u << kClothChannelColor)) put(&colors[i], 4);
        if (used & (1u << kClothChannelUV0)) put(&cloth.GetUV0()[i], 8);
        if (used & (1u << kClothChannelUV1)) put(&cloth.GetUV1()[i], 8);
        if (used & (1u << kClothChannelTangent)) put(&cloth.GetTangents()[i], 16);
    }
    m_Sink->UnmapVertexStream();
    // Replaces the previous set rather than adding to it, because the refilled buffer holds just
    // these channels.
    m_UploadedChannels = used;
    m_Sink->UpdateIndexData(cloth.GetRenderIndices().data(), int(cloth.GetNumRenderIndices()));
}

// ---- The component ----

IMPLEMENT_OBJECT_CLASS(ClothRenderer)

void RegisterClothRendererClass() { DeclareClass<ClothRenderer>(); }

namespace clothrenderer
{
constexpr UInt8 kClothRendererType = 3;
// Components per channel, not bytes: two floats make the 8 bytes of a UV, while colour's four
// components share 4 bytes.
constexpr UInt8 kChannelDimensions[kClothChannelCount] = {3, 3, 4, 2, 2, 4};

}  // namespace clothrenderer

// m_Logic keeps a pointer to m_Sink, so the sink is declared before it and outlives it.
ClothRenderer::ClothRenderer(MemLabelId label, int mode)
    : Renderer(clothrenderer::kClothRendererType, label, mode), m_Logic(m_Sink)
{
}

ClothRenderer::~ClothRenderer()
{
    // Without a device there is nothing to delete the buffer through, so the pointer is just
    // dropped.
    if (m_Sink.vbo != nullptr && IsGfxDevicePresent())
        GetGfxDevice().DeleteVBO(m_Sink.vbo);
    m_Sink.vbo = nullptr;
}

void ClothRenderer::PostLoad(int mode)
{
    Renderer::PostLoad(mode);
    // One buffer for the renderer's life; a second load keeps it.
    if (m_Sink.vbo == nullptr && IsGfxDevicePresent())
    {
        m_Sink.vbo = GetGfxDevice().CreateVBO();
        if (m_Sink.vbo != nullptr)
        {
            m_Sink.vbo->SetStreamAccess(0, kStreamModeDynamic);
            m_Sink.vbo->SetIndicesDynamic(true);
        }
    }
}

void ClothRenderer::Reset()
{
    Renderer::Reset();
    m_Logic.m_PauseWhenNotVisible = true;
}

// Looks the component up on every call instead of caching it, so a cloth added or removed later is
// noticed. No game object or no cloth stores null in the logic.
InteractiveCloth* ClothRenderer::FindCloth()
{
    GameObject* go = GetGameObjectOrNull();
    Component* cloth = go != nullptr ? go->QueryComponent(kInteractiveClothClassID) : nullptr;
    m_Logic.SetCloth(static_cast<InteractiveCloth*>(cloth));
    return m_Logic.GetCloth();
}

void ClothRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    FindCloth();
    m_Logic.BecameVisible();
}

void ClothRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    FindCloth();
    m_Logic.BecameInvisible();
}

void ClothRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    // The particles are already in world space; applying the transform again would move them
    // twice.
    info.worldMatrix.SetIdentity();
    info.transformType = kNoScaleTransform;
    info.invScale = 1.0f;
    FindCloth();
    m_Logic.UpdateTransformInfo();
    info.worldAABB = m_Logic.GetBounds();
    GameObject* go = GetGameObjectOrNull();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
    // Stands as the result when there is no transform; otherwise the world box is taken into the
    // transform's space.
    info.localAABB = info.worldAABB;
    if (transform != nullptr)
        TransformBoundsAffine(info.worldAABB, transform->GetWorldToLocalMatrixNoScale(), info.localAABB);
}

void ClothRenderer::Render(int, const ChannelAssigns& channels)
{
    InteractiveCloth* cloth = FindCloth();
    if (cloth == nullptr || m_Sink.vbo == nullptr)
        return;
    // Remembered here because the logic's Render clears the count, and it is needed after the
    // draw.
    const bool newVertices = cloth->GetNewVertexCount() != 0;
    // The sink borrows the pass's channels and properties for this one call; both are cleared
    // afterwards so no pointer outlives the pass.
    m_Sink.channels = &channels;
    m_Sink.properties = m_CustomProperties;
    m_Logic.Render(channels.GetSourceMap());
    m_Sink.channels = nullptr;
    m_Sink.properties = nullptr;
    // New particles moved the box culling uses.
    if (newVertices)
        SetBoundsDirty();
}

void ClothRenderer::VBOSink::UpdateVertexLayout(UInt32 channelMask, int stride, int vertexCount)
{
    VertexUpload upload;
    UInt8 offset = 0;
    for (int c = 0; c < kClothChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        // The channel number indexes the device's table directly, so both numberings must agree.
        // For mask 13 the offsets are 0, 12 and 16.
        ChannelInfo& channel = upload.channels[c];
        channel.stream = 0;
        channel.offset = offset;
        channel.format = c == kClothChannelColor ? kChannelFormatColor : kChannelFormatFloat;
        channel.dimension = clothrenderer::kChannelDimensions[c];
        offset = UInt8(offset + kChannelSizes[c]);
    }
    upload.streams[0].channelMask = channelMask;
    upload.streams[0].offset = 0;
    upload.streams[0].stride = UInt8(stride);
    upload.vertexCount = vertexCount;
    vbo->SetStreamAccess(0, kStreamModeWritePersist);
    vbo->UpdateVertexData(upload);
}

UInt8* ClothRenderer::VBOSink::MapVertexStream(size_t bytes)
{
    MappedStream mapped;
    if (!vbo->MapVertexStream(mapped, 0))
        return nullptr;
    // A stream smaller than the vertices written would be overrun.
    if (mapped.data == nullptr || size_t(mapped.stride) * size_t(mapped.vertexCount) < bytes)
    {
        // The caller unmaps only after a non-null result, so the mapping has to be closed here.
        vbo->UnmapVertexStream(0);
        return nullptr;
    }
    return static_cast<UInt8*>(mapped.data);
}

void ClothRenderer::VBOSink::UnmapVertexStream() { vbo->UnmapVertexStream(0); }

void ClothRenderer::VBOSink::UpdateIndexData(const UInt16* indices, int count)
{
    IndexUpload upload;
    upload.indices = indices;
    upload.count = count;
    vbo->UpdateIndexData(upload);
}

bool ClothRenderer::VBOSink::IsVertexDataLost() const { return vbo->HasLostVertexBuffer(); }

void ClothRenderer::VBOSink::Draw(int firstIndex, int indexCount, int firstVertex, int vertexCount)
{
    if (channels == nullptr)
        return;
    // After the refill: a cloth with nothing to draw leaves no properties
    // pending for the next renderer's draw.
    if (properties != nullptr)
        GetGfxDevice().SetMaterialProperties(*properties);
    // The first index becomes a byte offset, at 2 bytes for each UInt16 index.
    vbo->DrawVBO(*channels, UInt32(firstIndex) * 2, UInt32(indexCount), kPrimitiveTriangles, UInt32(firstVertex),
                 UInt32(vertexCount));
}
