// Screen-space shadow collection: a directional light's shadow map drawn through
// every collector object's shadow-collector pass into a screen-size texture that
// then stands in for the map. Only devices that report the capability collect.
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace screenshadows
{
// The low 14 bits of a sort key hold depth. Masking them off leaves the mesh key and the transform
// type, which decide whether neighbours can share a batch.
const UInt32 kDepthBits = 0x3FFF;

// The renderer's cached transform, refreshed when either mark is set.
void RefreshRendererTransform(BaseRenderer& renderer)
{
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
        renderer.GetWorldBounds(); // refreshes and clears both marks
}

// Checks the shader, its parsed data and the subshader range before reading the pass index, where
// a negative value means there is no collector pass.
bool HasCollectorPass(const RenderQueueNode& node, int subshader)
{
    if (node.shader == nullptr || node.shader->GetShaderKitShader() == nullptr)
        return false;
    const ShaderKit::ParsedShader& parsed = *node.shader->GetShaderKitShader();
    if (subshader < 0 || subshader >= parsed.GetSubShaderCount())
        return false;
    return parsed.GetSubShader(subshader).shadowCollectorPass >= 0;
}

// Equal material hashes end up next to each other, so the draw loop changes passes less often.
// Within one hash the key groups by mesh, then transform type, then depth.
bool CollectorKeyBefore(const ShadowCollectorKey& a, const ShadowCollectorKey& b)
{
    if (a.materialHash != b.materialHash)
        return a.materialHash < b.materialHash;
    return a.key < b.key;
}
} // namespace screenshadows

// The keys array must have room for one entry per collector object. The result is the number
// written, which is smaller when objects lack a material or a collector pass.
int ForwardShaderRenderLoop::SortShadowCollectorObjects(ShadowCollectorKey* keys)
{
    using namespace screenshadows;
    const Matrix4x4f& viewProj = m_Context.camera->GetViewProjectionMatrix();
    int count = 0;
    for (SInt32 object : m_CollectorObjects)
    {
        const RenderQueueNode& node = m_Nodes[size_t(object)];
        const int subshader = m_ObjectRecords[size_t(object)].subshader;
        if (node.material == nullptr || !HasCollectorPass(node, subshader))
            continue;
        BaseRenderer& renderer = *node.visibleNode->renderer;
        RefreshRendererTransform(renderer);
        const Vector3f c = node.visibleNode->worldAABB.m_Center;
        // Only the z and w rows of the product are needed, because the key uses just the projected
        // depth z / w of the bounds centre.
        const float z = viewProj.Get(2, 0) * c.x + viewProj.Get(2, 1) * c.y + viewProj.Get(2, 2) * c.z + viewProj.Get(2, 3);
        const float w = viewProj.Get(3, 0) * c.x + viewProj.Get(3, 1) * c.y + viewProj.Get(3, 2) * c.z + viewProj.Get(3, 3);
        const UInt32 depth = ShadowDepthKey(z / w);
        // The property sheet is built before the collector hash is read from the material below.
        if (node.material->GetPropertiesIfBuilt() == nullptr)
            node.material->RebuildPropertySheet();
        ShadowCollectorKey& key = keys[count++];
        // Bits 31 to 16 hold the mesh key, 15 and 14 the transform type, 13 to 0 the depth. Mesh
        // key 5, type 1 and depth 3 give 0x00054003.
        key.key = ((renderer.GetMeshSortKey() & 0xFFFFu) << 16) | ((UInt32(renderer.GetTransformType()) & 3u) << 14) |
                  (depth & kDepthBits);
        key.materialHash = node.material->GetShadowCollectorHash();
        key.object = object;
    }
    std::sort(keys, keys + count, CollectorKeyBefore);
    return count;
}

// Returns the map it was given when there is no pool, no area or no temporary texture. Otherwise
// the map goes back to the pool and the screen texture is returned, so the caller must carry on
// with the result and not with the pointer it passed in.
RenderTexture* ForwardShaderRenderLoop::CollectShadows(RenderTexture* shadowMap, const Light& light,
                                                       const Matrix4x4f shadowMatrices[4],
                                                       const float splitDistances[5], const Vector4f splitSpheres[4],
                                                       bool softShadows, bool noShadowFade, bool clearFirst)
{
    using namespace screenshadows;
    Camera& camera = *m_Context.camera;
    GfxDevice& device = GetGfxDevice();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return shadowMap;

    dynamic_array<ShadowCollectorKey> keys(kMemTempAlloc);
    // Sized for the worst case and left uninitialized; only the first count entries are valid
    // after the sort.
    keys.resize_uninitialized(m_CollectorObjects.size());
    const int count = SortShadowCollectorObjects(keys.data());

    RenderTexture* target = camera.GetCurrentTargetTexture();
    // The camera's depth buffer can be shared only when its target has one and is not
    // multisampled. Otherwise the temporary texture is requested with depth of its own.
    const bool useCameraDepth = target != nullptr && target->GetDepthFormat() != 0 && target->GetAntiAliasing() <= 1;
    if (useCameraDepth && !target->IsCreated())
        target->Create();

    // The size of what the camera renders into (its rectangle, or the intermediate texture).
    const int width = FloatToIntSaturated(std::floor(m_Context.renderRect.width + 0.5f));
    // Rounds to the nearest pixel: 540.4 gives 540 and 540.5 gives 541.
    const int height = FloatToIntSaturated(std::floor(m_Context.renderRect.height + 0.5f));
    RenderTexture* rt = width > 0 && height > 0 ? pool->GetTempBuffer(width, height, useCameraDepth ? 0 : 2, 0, 0,
                                                                      kTempBufferReadWriteLinear, 1)
                                                : nullptr;
    if (rt == nullptr)
        return shadowMap;
    if (useCameraDepth)
    {
        if (!rt->IsCreated())
            rt->Create();
        RenderSurfaceHandle color = rt->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &color, target->GetDepthSurfaceHandle(), rt, 0, kCubeFaceUnknown, 0);
    }
    else
        RenderTexture::SetActive(rt, 0, kCubeFaceUnknown, 0);

    // A shared depth buffer keeps the camera's depth unless clearFirst asks for a full clear; the
    // texture's own depth is cleared every time.
    const bool keepDepth = useCameraDepth && !clearFirst;
    // Pixels that no collector covers keep these values.
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    device.Clear(keepDepth ? UInt32(kClearColor) : UInt32(kClearAll), white, 1.0f, 0);
    if (keepDepth)
        device.IgnoreNextRestoreOfActiveTarget();

    camera.SetupRender(0);
    if (m_Context.shadowCullData != nullptr)
        SetLightShadowProps(*m_Context.shadowCullData, light, shadowMap, shadowMatrices[0], noShadowFade);
    SetCascadeShaderParams(shadowMatrices, splitDistances, splitSpheres);
    light.SetPropertiesForPass(1.0f);
    device.SetViewMatrix(m_Context.worldToCamera.GetPtr());
    device.SetInverseScale(1.0f);
    m_Batch.Flush();

    if (count >= 1)
    {
        const ChannelAssigns* channels = nullptr;
        UInt32 previousHash = 0;
        // Seeded from the first key so that the first object does not count as a change. That is
        // why its pass has to be set before the loop.
        UInt32 previousKeyHigh = keys[0].key & ~kDepthBits;
        UInt32 previousMaterialHash = keys[0].materialHash;
        {
            const RenderQueueNode& first = m_Nodes[size_t(keys[0].object)];
            channels = first.material->SetShadowCollectorPassWithShader(
                first.shader, m_ObjectRecords[size_t(keys[0].object)].subshader);
        }
        for (int k = 0; k < count; ++k)
        {
            const ShadowCollectorKey& key = keys[size_t(k)];
            // Objects that differ only in depth stay in one batch: 0x00054003 and 0x00054010 both
            // become 0x00054000.
            const UInt32 keyHigh = key.key & ~kDepthBits;
            const RenderQueueNode& node = m_Nodes[size_t(key.object)];
            const int subshader = m_ObjectRecords[size_t(key.object)].subshader;
            BaseRenderer& renderer = *node.visibleNode->renderer;
            RefreshRendererTransform(renderer);
            renderer.ApplyCustomProperties(*node.material, node.shader, subshader);
            const UInt32 hash = renderer.GetPropertyBlockHash();
            // The comparison is with the object just before, so returning to an earlier hash also
            // counts as a change. With a shared depth buffer no object reaches the batch.
            if (hash != previousHash || useCameraDepth)
            {
                // Its own property values (or the shared depth buffer): a draw of its own.
                m_Batch.Flush();
                channels = node.material->SetShadowCollectorPassWithShader(node.shader, subshader);
                if (channels != nullptr)
                {
                    ApplyWorldMatrixToDevice(renderer.GetWorldMatrix(), renderer.GetTransformType());
                    renderer.Render(node.subsetIndex, *channels);
                }
            }
            else
            {
                if (keyHigh != previousKeyHigh || key.materialHash != previousMaterialHash)
                {
                    // Waiting draws belong to the pass set before, so they must go out before the
                    // next pass is set.
                    m_Batch.Flush();
                    channels = node.material->SetShadowCollectorPassWithShader(node.shader, subshader);
                }
                // Null channels last until the pass is set again, so following objects with the
                // same keys are left out too.
                if (channels != nullptr)
                    m_Batch.Add(&renderer, node.subsetIndex, channels, renderer.GetWorldMatrix(),
                                renderer.GetTransformType());
            }
            previousHash = hash;
            previousKeyHigh = keyHigh;
            previousMaterialHash = key.materialHash;
        }
        m_Batch.Flush();
    }

    // The collector draws read the map, so it is released only after the last flush.
    pool->ReleaseTempBuffer(shadowMap);
    // Both the light and the caller must ask for soft shadows. The blur may hand back a different
    // texture, so rt takes its result.
    if (light.GetShadows().m_Type == kShadowSoft && softShadows)
        rt = BlurScreenSpaceShadows(rt, camera.GetFar(), light.GetShadows().m_Softness,
                                    light.GetShadows().m_SoftnessFade);
    return rt;
}
