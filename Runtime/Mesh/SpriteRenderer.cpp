/*
 * Draws sprites through dynamic vertex buffers, one at a time or grouped into batches, and lets
 * animation curves swap the sprite shown. Changing the sprite marks the bounds stale and writes
 * its texture into the renderer's property block; the boxes are rebuilt at the next transform
 * update, and vertices, indices and colour are fetched at draw time. The default material and the
 * animation binding are shared statics: class initialisation registers the callback and the
 * binding that supply them, and class cleanup takes both back.
 */
#include "Runtime/Mesh/SpriteRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS(SpriteRenderer)

namespace spriterenderer
{
PPtr<Material> s_DefaultMaterial;
SpriteRendererAnimationBinding* s_Binding = nullptr;

FastPropertyName& MainTexName()
{
    static FastPropertyName name("_MainTex");
    return name;
}
FastPropertyName& MainTexTexelSizeName()
{
    static FastPropertyName name("_MainTex_TexelSize");
    return name;
}

// The sRGB decoding curve: 0.5 becomes about 0.214. From 1 upwards it is a plain power, which
// meets the curve at 1. Negative input stays negative and is clamped when packed.
float SRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

UInt8 PackSpriteChannel(float c)
{
    // NaN packs as 0.
    float v = c >= 0.0f ? std::min(c, 1.0f) : 0.0f;
    // Adding 0.5 rounds to nearest instead of truncating: 0.5 gives 128.0 and packs as 128.
    return UInt8(v * 255.0f + 0.5f);
}

// The box around the eight corners of local transformed by m.
AABB TransformBoundsByCorners(const AABB& local, const Matrix4x4f& m)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The inverted infinite box lets the first corner set both limits.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i choose the side on x, y and z, so 0 to 7 visits each corner once.
        // All eight are needed under rotation: half-extents of 1 turned 45 degrees about z grow to
        // about 1.414 in x and y.
        Vector3f corner(local.m_Center.x + ((i & 1) ? local.m_Extent.x : -local.m_Extent.x),
                        local.m_Center.y + ((i & 2) ? local.m_Extent.y : -local.m_Extent.y),
                        local.m_Center.z + ((i & 4) ? local.m_Extent.z : -local.m_Extent.z));
        Vector3f p = m.MultiplyPoint3(corner);
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// The cast is unchecked, so batches handed to this renderer must hold sprite renderers and nothing
// else.
SpriteRenderer& EntryRenderer(const BatchInstanceData& entry) { return *static_cast<SpriteRenderer*>(entry.renderer); }
} // namespace spriterenderer

using namespace spriterenderer;

SpriteRenderer::SpriteRenderer(MemLabelId label, int mode) : Renderer(kRendererSprite, label, mode)
{
    m_CastShadows = 0;
    m_ReceiveShadows = 0;
}

SpriteRenderer::~SpriteRenderer() {}

void SpriteRenderer::InitializeClass()
{
    // Calling the getters here creates both property names before the first sprite is set or
    // drawn.
    MainTexName();
    MainTexTexelSizeName();
    GetGlobalCallbacks().lists[kAfterGraphicsInitializeCallbacks].Register(&LoadDefaultSpriteMaterial);
    // The null test keeps a repeated call from leaking the first binding.
    if (s_Binding == nullptr)
    {
        s_Binding = new SpriteRendererAnimationBinding();
        RegisterAnimationBinding(kSpriteRendererClassID, kSpriteRendererSpriteBinding, s_Binding);
    }
}

void SpriteRenderer::CleanupClass()
{
    GetGlobalCallbacks().lists[kAfterGraphicsInitializeCallbacks].Unregister(&LoadDefaultSpriteMaterial);
    if (s_Binding != nullptr)
    {
        // The registry entry is cleared before the delete, so it doesn't point at freed memory.
        RegisterAnimationBinding(kSpriteRendererClassID, kSpriteRendererSpriteBinding, nullptr);
        delete s_Binding;
        s_Binding = nullptr;
    }
    s_DefaultMaterial = PPtr<Material>();
}

void SpriteRenderer::LoadDefaultSpriteMaterial()
{
    Object* object = GetBuiltinResourceHooks().GetBuiltinResource(kMaterialClassID, "Sprites-Default.mat");
    // Keeps the instance ID rather than the pointer; a missing resource gives ID 0.
    s_DefaultMaterial = PPtr<Material>(object != nullptr ? object->GetInstanceID() : 0);
}

Material* SpriteRenderer::GetDefaultSpriteMaterial() { return s_DefaultMaterial.Dereference(); }

// Repeats the refresh steps of SetSprite, since a sprite that arrives without that call would
// leave the bounds and the property block stale.
void SpriteRenderer::PostLoad(int mode)
{
    Renderer::PostLoad(mode);
    SetBoundsDirty();
    UpdateSpriteProperties();
}

void SpriteRenderer::ContextualReset()
{
    SetMaterialCount(1);
    // Loaded once at the end of engine initialisation; a renderer reset before that gets an empty slot.
    SetMaterial(PPtr<Material>(s_DefaultMaterial.Dereference()), 0);
}

// Without a sprite the box is a single point at the local origin, which ends up at the object's
// position in world space.
void SpriteRenderer::UpdateLocalBounds()
{
    if (Sprite* sprite = m_Sprite.Dereference())
        m_TransformInfo.localAABB = CalculateSpriteBounds(*sprite, 0.0f, 0.0f);
    else
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SpriteRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        const TransformType type = GetRenderTransform().CalculateTransformMatrix(info.worldMatrix);
        info.invScale = 1.0f;
        // Keeps just the odd-negative-scale bit of the computed type and reports non-uniform scale
        // whatever the transform holds.
        info.transformType = (type & kOddNegativeScaleTransform) | kNonUniformScaleTransform;
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    // Must come last, as it combines the matrix and the local box refreshed above. It runs on each
    // call, even when neither flag is set.
    info.worldAABB = TransformBoundsByCorners(info.localAABB, info.worldMatrix);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    // Assigning the sprite already shown costs nothing, which suits animation setting the same
    // value repeatedly.
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    SetBoundsDirty();
    UpdateSpriteProperties();
}

// Writes both properties even for a null texture, with ID 0 and a zero vector, so nothing from the
// previous sprite's texture lingers in the block. The vector holds the texel size in x and y, then
// the data width and height.
void SetSpriteTextureProperties(MaterialPropertyBlock& block, Texture2D* texture)
{
    float texel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TextureID id = 0;
    if (texture != nullptr)
    {
        id = texture->GetTextureID();
        texel[0] = texture->GetTexelSizeX();
        texel[1] = texture->GetTexelSizeY();
        texel[2] = float(texture->GetDataWidth());
        texel[3] = float(texture->GetDataHeight());
    }
    block.SetPropertyTexture(MainTexName().index, kTexDim2D, id);
    block.SetPropertyVector(MainTexTexelSizeName().index, texel);
}

void SpriteRenderer::UpdateSpriteProperties()
{
    Sprite* sprite = m_Sprite.Dereference();
    // Without a sprite the block keeps its old contents; drawing stops earlier because the sprite
    // data is empty.
    if (sprite == nullptr)
        return;
    SetSpriteTextureProperties(GetOrCreatePropertyBlock(), sprite->GetRenderData().texture.Dereference());
    // Rehashing comes after both writes so that it covers the new values.
    RehashPropertyBlock();
}

// Gives zero for both counts under the same test that makes GetSpriteVertexAndIndexData return
// empty data. RenderMultiple relies on this: the totals it reserves match what it then writes.
void SpriteRenderer::GetSpriteCounts(int& indexCount, int& vertexCount) const
{
    indexCount = vertexCount = 0;
    Sprite* sprite = m_Sprite.Dereference();
    if (sprite == nullptr || sprite->GetRenderData().indices.empty())
        return;
    indexCount = int(sprite->GetRenderData().indices.size());
    vertexCount = int(sprite->GetRenderData().vertices.size());
}

SpriteRenderData SpriteRenderer::GetSpriteVertexAndIndexData() const
{
    Sprite* sprite = m_Sprite.Dereference();
    if (sprite == nullptr || sprite->GetRenderData().indices.empty())
        return SpriteRenderData();
    return sprite->GetRenderData().GetView();
}

ColorRGBA32 ConvertSpriteColor(const ColorRGBAf& c, bool linearSpace)
{
    float r = c.r, g = c.g, b = c.b;
    if (linearSpace)
    {
        r = SRGBToLinear(r);
        g = SRGBToLinear(g);
        b = SRGBToLinear(b);
    }
    return ColorRGBA32(PackSpriteChannel(r), PackSpriteChannel(g), PackSpriteChannel(b), PackSpriteChannel(c.a));
}

ColorRGBA32 SpriteRenderer::ConvertSpriteColor() const { return ::ConvertSpriteColor(m_Color, GetActiveColorSpace() == 1); }

void SpriteRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    SpriteRenderData sprite = GetSpriteVertexAndIndexData();
    if (sprite.indexCount == 0)
        return;
    const UInt32 mask = GetSpriteVertexChannels(channels);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Reserves room for exactly this sprite; if the chunk is refused, the sprite is skipped for
    // this draw.
    if (!vbo.GetChunk(mask, UInt32(sprite.vertexCount), UInt32(sprite.indexCount), kDrawIndexedTriangles, &vertices,
                      &indices))
        return;
    // Sprite-local vertices: the caller has set the world matrix.
    TransferSpriteToChunk(static_cast<UInt8*>(vertices), static_cast<UInt16*>(indices), mask, Matrix4x4f(),
                          sprite.vertices, sprite.vertexCount, sprite.indices, sprite.indexCount,
                          ConvertSpriteColor().GetUInt32(), 0);
    // The chunk is filled, then released with the counts written, and only then drawn.
    vbo.ReleaseChunk(UInt32(sprite.vertexCount), UInt32(sprite.indexCount));
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    vbo.DrawChunk(channels);
}

// Packs consecutive entries into batches of at most kSpriteBatchMaxIndices indices, keeping their
// order. Vertices are totalled for the reservation but do not limit a batch.
void SpriteRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    const UInt32 mask = GetSpriteVertexChannels(channels);
    auto drawGroup = [&](size_t begin, size_t end, UInt32 vertexTotal, UInt32 indexTotal) {
        if (end > begin)
            if (const MaterialPropertyBlock* properties = EntryRenderer(entries[begin]).GetCustomProperties())
                device.SetMaterialProperties(*properties);
        const UInt32 token = UInt32(device.BeginBufferWrites());
        // No chunk: nothing is drawn (the sprites would only be refused one by one).
        if (device.BeginDynamicBatching(channels, mask, vertexTotal, indexTotal, kPrimitiveTriangles))
        {
            for (size_t i = begin; i < end; ++i)
            {
                SpriteRenderer& renderer = EntryRenderer(entries[i]);
                SpriteRenderData sprite = renderer.GetSpriteVertexAndIndexData();
                if (sprite.indexCount == 0)
                    continue;
                // Tags the sprite with the token of this write section, the same one for the whole
                // group.
                renderer.GetSprite()->MarkUsedByBatch(token);
                device.DynamicBatchSprite(entries[i].world, sprite, UInt32(sprite.vertexCount), sprite.indices,
                                          UInt32(sprite.indexCount), renderer.ConvertSpriteColor());
            }
            // Each sprite was submitted with its own world matrix, so the batch as a whole ends
            // with neutral scale settings.
            device.SetInverseScale(1.0f);
            device.EndDynamicBatching(kNoScaleTransform);
        }
        // Closes the section even when no batch could be started, keeping begin and end paired.
        device.EndBufferWrites();
    };

    size_t start = 0;
    UInt32 groupIndices = 0, groupVertices = 0;
    size_t i = 0;
    while (i < count)
    {
        int indexCount, vertexCount;
        EntryRenderer(entries[i]).GetSpriteCounts(indexCount, vertexCount);
        // With a limit of 100 and index counts 60, 30, 20, 150: the first two make 90, 20 would
        // make 110, so [0, 2) is drawn and 20 opens a new group. 150 doesn't fit either, so [2, 3)
        // is drawn, and 150 then goes out alone.
        if (groupIndices + UInt32(indexCount) <= kSpriteBatchMaxIndices)
        {
            groupIndices += UInt32(indexCount);
            groupVertices += UInt32(vertexCount);
            ++i;
            continue;
        }
        if (groupIndices > 0)
        {
            // This entry starts the next group and is examined again.
            drawGroup(start, i, groupVertices, groupIndices);
            start = i;
        }
        else
        {
            // One sprite above the limit is a batch of its own.
            drawGroup(i, i + 1, UInt32(vertexCount), UInt32(indexCount));
            // Entries without indices that were waiting before this one are passed over too; they
            // have nothing to draw.
            start = ++i;
        }
        groupIndices = groupVertices = 0;
    }
    // Draws the last open group; a zero total means the remaining entries are empty.
    if (groupIndices > 0)
        drawGroup(start, count, groupVertices, groupIndices);
}

// ---- Animation binding ----

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundProperty& bind, SInt32 instanceID) const
{
    // Targets of another type, or null, are ignored. Going through SetSprite keeps the bounds and
    // the property block in step with the curve.
    if (SpriteRenderer* renderer = dynamic_cast<SpriteRenderer*>(bind.targetObject))
        renderer->SetSprite(PPtr<Sprite>(instanceID));
}

SInt32 SpriteRendererAnimationBinding::GetPPtrValue(const BoundProperty& bind) const
{
    if (SpriteRenderer* renderer = dynamic_cast<SpriteRenderer*>(bind.targetObject))
        return renderer->GetSprite().GetInstanceID();
    // ID 0 stands for no sprite.
    return 0;
}

bool SpriteRendererAnimationBinding::GenerateBinding(const EngineString& attribute, bool pptrCurve,
                                                     GenericBinding& outputBinding) const
{
    // Accepts object-reference curves on the sprite field alone; on refusal outputBinding stays
    // untouched.
    if (!pptrCurve || attribute != "m_Sprite")
        return false;
    outputBinding.attribute = 0;
    return true;
}

int SpriteRendererAnimationBinding::GetValueTypeID(Object&, const GenericBinding&, BoundProperty&) const
{
    return kSpriteClassID;
}

// Null before InitializeClass and after CleanupClass. The object stays owned by this class, so
// callers must not delete it.
SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding() { return s_Binding; }
