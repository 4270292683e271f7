#pragma once
// BaseRenderer: what culling and the render loops see of anything drawable,
// the scene's renderer components (Renderer.h) and the one-frame renderers
// alike. It carries lightmap data, shadow flags, the cached world matrix and
// bounds, the custom property block and its hash and the sorting key; its
// virtual operations are the only way the loops draw a renderer or ask it
// about materials and batching. The device's batching sees it as a
// BatchRenderable (its renderer type and its draw). Main thread only.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/BatchRenderer.h"

class Material;
class MaterialPropertyBlock;
class Shader;

// The renderer type byte.
enum RendererType : UInt8
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererTrail = 6,
    kRendererParticleSystem = 8,
    kRendererIntermediateMesh = 9,
};

constexpr UInt8 kNoLightmapIndex = 255;
// Lightmap index 254 names no lightmap either when drawing.
constexpr UInt8 kLightmapIndexNotLightmapped = 254;

class BaseRenderer : public BatchRenderable
{
public:
    explicit BaseRenderer(UInt8 rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // ---- The render-side operations ----
    // Render(subsetIndex, channels) is BatchRenderable's: every renderer draws.
    // Recomputes world matrix, transform type, inverse scale and bounds (the
    // caller clears the dirty flags).
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    // The layer (0..31) of the renderer's game object.
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    // The mesh subset material index draws: the index itself unless stored.
    virtual int GetSubsetIndex(int index) const { return index; }
    // The combined mesh's instance ID of a statically batched renderer, else 0.
    virtual int GetStaticBatchIndex() const { return 0; }
    // A key of the mesh drawn (groups shadow-collector draws), 0 without one.
    virtual UInt32 GetMeshSortKey() const { return 0; }

    UInt8 GetRendererType() const override { return m_RendererType; }

    // ---- Cached state ----
    // Refreshes the transform info first when either dirty flag is set (and clears both).
    const AABB& GetWorldBounds();
    const AABB& GetLocalBounds() const { return m_TransformInfo.localAABB; }
    const Matrix4x4f& GetWorldMatrix() const { return m_TransformInfo.worldMatrix; }
    TransformType GetTransformType() const { return m_TransformInfo.transformType; }
    float GetInverseScale() const { return m_TransformInfo.invScale; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }

    // ---- Lightmaps and shadows ----
    // The index, or -1 for 255.
    int GetLightmapIndexInt() const { return m_LightmapIndex == kNoLightmapIndex ? -1 : m_LightmapIndex; }
    UInt8 GetLightmapIndex() const { return m_LightmapIndex; }
    // -1 stores 255; any other value outside 0..255 stores 255 and reports
    // "Lightmap index must be less than 256".
    void SetLightmapIndex(int index);
    bool IsLightmappedForRendering() const { return m_LightmapIndex < kLightmapIndexNotLightmapped; }
    bool HasLightmapIndex() const { return m_LightmapIndex != kNoLightmapIndex; }
    const Vector4f& GetLightmapST() const { return m_LightmapST; }
    void SetLightmapST(const Vector4f& scaleOffset) { m_LightmapST = scaleOffset; }
    bool GetCastShadows() const { return m_CastShadows != 0; }
    void SetCastShadows(bool cast) { m_CastShadows = cast ? 1 : 0; }
    bool GetReceiveShadows() const { return m_ReceiveShadows != 0; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive ? 1 : 0; }

    // ---- Custom properties ----
    // The renderer's own property overrides, or null (the owner keeps the block).
    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    // MurmurHash2A (seed 0x9747B28C) of the block's float values; 0 without a block.
    void RehashPropertyBlock();
    UInt32 GetPropertyBlockHash() const { return m_PropertyBlockHash; }
    // Right before a pass is applied: writes the block's floats, vectors and
    // matrices that the shader's subshader uses into the material itself (so
    // materials batch only with equal hashes). Other shapes are left alone.
    // The material's own values come back first: no renderer draws with the
    // values another renderer's block left in a shared material, and the
    // material's saved (serialized) values never take block values.
    void ApplyCustomProperties(Material& material, Shader* shader, int subshaderIndex) const;
    // Puts back what blocks wrote into material (null: into every material);
    // a value changed since the block wrote it stays. At the end of a frame.
    static void RestoreCustomPropertyOverrides(Material* material);

    // (sorting order << 16) | (sorting layer value & 0xFFFF): the render queue
    // reads both halves as signed.
    UInt32 GetSortingKey() const { return m_SortingKey; }

    struct TransformInfo
    {
        Matrix4x4f worldMatrix;
        AABB worldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        AABB localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        float invScale = 1.0f;
        TransformType transformType = kNoScaleTransform;
    };
    // The cached transform data as one record (read as is: no refresh).
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }

protected:
    Vector4f m_LightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    UInt8 m_RendererType;
    UInt8 m_LightmapIndex = kNoLightmapIndex;
    UInt8 m_CastShadows = 1;
    UInt8 m_ReceiveShadows = 1;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    UInt32 m_PropertyBlockHash = 0;
    UInt32 m_SortingKey = 0;
};

// The sorting key of an order and a layer value.
inline UInt32 MakeRendererSortingKey(SInt16 sortingOrder, SInt16 sortingLayerValue)
{
    return (static_cast<UInt32>(static_cast<UInt16>(sortingOrder)) << 16) | static_cast<UInt16>(sortingLayerValue);
}
