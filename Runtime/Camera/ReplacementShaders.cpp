/*
 * Gathers one draw record for each material slot that can use a replacement shader, sorts the
 * records and sends them to the device. The two entry points, one over visible nodes and one over
 * render queue records, differ in where the slot and the distance come from; both fill a temporary
 * array through AddReplacementDraw and pass it to DrawReplacements. The records hold plain
 * pointers to nodes, materials and the shader, so these must stay in place until the draws have
 * run. RenderCameraDepthTextures uses the queue path to fill the camera's depth and depth-normals
 * textures.
 */
#include "Runtime/Camera/ReplacementShaders.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Sorts the caller's array in place. The view matrix is set once because all records share one
// camera, while the world matrix is set again for each pass.
void DrawReplacements(ReplacementDraws& draws, const Matrix4x4f& worldToCamera)
{
    std::sort(draws.begin(), draws.end(), ReplacementDrawBefore);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera.GetPtr());
    for (const ReplacementDraw& draw : draws)
    {
        const VisibleNode& node = *draw.visibleNode;
        BaseRenderer* renderer = node.renderer;
        device.SetInverseScale(1.0f);
        renderer->ApplyCustomProperties(*draw.material, draw.shader, draw.subshaderIndex);
        const ShaderKit::ParsedShader* runtime = draw.shader->GetShaderKitShader();
        // Untagged records carry subshader 0 without a check that the shader has one, so the index
        // is tested here before GetSubShader uses it.
        if (runtime == nullptr || draw.subshaderIndex >= runtime->GetSubShaderCount())
            continue;
        const int passCount = runtime->GetSubShader(draw.subshaderIndex).GetPassCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* channels = draw.material->SetPassWithShader(pass, draw.shader, draw.subshaderIndex);
            // A pass that yields no channels is left out; the later passes of the same record are
            // still tried.
            if (channels == nullptr)
                continue;
            device.SetWorldMatrixAndType(node.worldMatrix.GetPtr(), node.transformType);
            renderer->Render(renderer->GetSubsetIndex(draw.materialSlot), *channels);
        }
    }
}

// Null and "" both give -1, which the callers turn into noTag by testing tagID < 0.
int TagOf(const char* tag)
{
    return tag != nullptr && tag[0] != '\0' ? ShaderKit::GetShaderTag(tag) : -1;
}
} // namespace

void AddReplacementDraw(ReplacementDraws& draws, Material* material, Shader& replacementShader, bool noTag, int tag,
                        const VisibleNode& node, int materialSlot, UInt32 sortingKey, float distance)
{
    if (material == nullptr)
        material = Material::GetDefault();
    // The default material can be missing too; the slot then adds no draw.
    if (material == nullptr)
        return;
    int subshader = 0;
    if (!noTag)
    {
        Shader* own = material->GetShader();
        const ShaderKit::ParsedShader* runtime = own != nullptr ? own->GetShaderKitShader() : nullptr;
        // A material without a shader, or a shader without parsed data, takes the same -1 path as
        // a shader that lacks the tag.
        const ShaderKit::ShaderTag value = runtime != nullptr ? runtime->GetTag(tag, true) : -1;
        if (value < 0)
            return;
        // If the object's own shader has value 7 for the tag and subshader 2 of the replacement
        // carries 7, the record gets subshader 2.
        subshader = replacementShader.FindSubShaderWithTagValue(tag, value);
        if (subshader < 0)
            return;
    }
    ReplacementDraw draw;
    draw.distance = distance;
    draw.subshaderIndex = subshader;
    draw.material = material;
    draw.visibleNode = &node;
    draw.shader = &replacementShader;
    draw.materialSlot = materialSlot;
    // The sorting key packs two signed 16-bit values, the layer in the low half and the order in
    // the high half: 0xFFFF0002 gives layer 2 and order -1.
    draw.sortingLayer = static_cast<SInt16>(sortingKey & 0xFFFFu);
    draw.sortingOrder = static_cast<SInt16>(sortingKey >> 16);
    draws.push_back(draw);
}

bool ReplacementDrawBefore(const ReplacementDraw& a, const ReplacementDraw& b)
{
    if (a.sortingLayer != b.sortingLayer)
        return a.sortingLayer < b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder < b.sortingOrder;
    // Subshader ranks above distance, so nearest-first holds only among draws of one layer, order
    // and subshader.
    if (a.subshaderIndex != b.subshaderIndex)
        return a.subshaderIndex < b.subshaderIndex;
    // A NaN distance counts as above every number: the order stays strict weak.
    if (std::isnan(a.distance) || std::isnan(b.distance))
        return std::isnan(a.distance) && !std::isnan(b.distance);
    // The larger value goes first. View-space z is negative in front of the camera, so with the
    // depths from RenderNodesWithReplacement an object at -2 is drawn before one at -10.
    return a.distance > b.distance;
}

void RenderNodesWithReplacement(const VisibleNode* nodes, size_t count, const Matrix4x4f& worldToCamera,
                                Shader* replacementShader, const char* tag)
{
    if (replacementShader == nullptr || nodes == nullptr || count == 0)
        return;
    const int tagID = TagOf(tag);
    ReplacementDraws draws(kMemTempAlloc);
    // A quarter of the count is only a starting capacity: a node can add several draws or none.
    draws.reserve(count / 4);
    const float* m = worldToCamera.m_Data;
    for (size_t i = 0; i < count; ++i)
    {
        const VisibleNode& node = nodes[i];
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        const Vector3f& c = node.worldAABB.m_Center;
        // The third row of the column-major view matrix applied to the bounds centre. With no
        // rotation, m[14] = -5 and a centre z of 2 give -3.
        const float z = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
        const int materials = renderer->GetMaterialCount();
        for (int slot = 0; slot < materials; ++slot)
            AddReplacementDraw(draws, renderer->GetMaterial(slot), *replacementShader, tagID < 0, tagID, node, slot,
                               renderer->GetSortingKey(), z);
    }
    DrawReplacements(draws, worldToCamera);
}

void RenderQueueWithReplacement(const RenderQueue& queue, const Matrix4x4f& worldToCamera, Shader* replacementShader,
                                const char* tag)
{
    if (replacementShader == nullptr || queue.empty())
        return;
    const int tagID = TagOf(tag);
    ReplacementDraws draws(kMemTempAlloc);
    draws.reserve(queue.size() / 4);
    for (const RenderQueueNode& record : queue)
    {
        // A record may lack its node or its renderer. Unlike the node path, each record adds at
        // most one draw, for its own slot.
        BaseRenderer* renderer = record.visibleNode != nullptr ? record.visibleNode->renderer : nullptr;
        if (renderer == nullptr)
            continue;
        AddReplacementDraw(draws, renderer->GetMaterial(record.materialSlot), *replacementShader, tagID < 0, tagID,
                           *record.visibleNode, record.materialSlot, renderer->GetSortingKey(), record.sortDistance);
    }
    DrawReplacements(draws, worldToCamera);
}

void RenderLoop::RenderCameraDepthTextures(Camera& camera, RenderTexture* depthTexture,
                                           RenderTexture* depthNormalsTexture, const RenderQueue& queue,
                                           bool depthTextureHasOwnDepth, bool opaqueStage,
                                           bool restoreFromIntermediate)
{
    if (depthTexture == nullptr || queue.empty())
        return;
    // The camera's own depth surface, which is paired below with the colour surface of a texture
    // that does not bring its own depth.
    RenderTexture* current = camera.GetCurrentTargetTexture();
    RenderSurfaceHandle targetDepth = current != nullptr ? current->GetDepthSurfaceHandle()
                                                         : GetGfxDevice().GetBackBufferDepthSurface();
    const int setupFlags = restoreFromIntermediate ? kRenderFlagSetRenderTarget
                                                   : (kRenderFlagSetRenderTarget | kRenderFlagUseSavedTarget);
    const UInt32 mode = camera.GetDepthTextureMode();
    // The opaque stage and the device's depth format limit only this block; the depth-normals
    // block below has its own, shorter test.
    if (gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] &&
        !opaqueStage && (mode & kCameraDepthTextureBit) != 0)
    {
        if (Shader* shader = GetCameraDepthTextureShader())
        {
            if (depthTextureHasOwnDepth)
                RenderTexture::SetActive(depthTexture, 0, -1, 0);
            else
            {
                RenderSurfaceHandle color = depthTexture->GetColorSurfaceHandle();
                RenderTexture::SetActiveSurfaces(1, &color, targetDepth, depthTexture, 0, -1, 0);
            }
            RenderQueueWithReplacement(queue, camera.GetWorldToCameraMatrix(), shader, "RenderType");
            // The replacement draws have changed the active target and the view matrix, so the
            // camera is set up again before anything else draws.
            camera.SetupRender(setupFlags);
        }
    }
    if (depthNormalsTexture != nullptr && (mode & kCameraDepthNormalsTextureBit) != 0)
    {
        if (Shader* shader = GetCameraDepthNormalsTextureShader())
        {
            RenderSurfaceHandle color = depthNormalsTexture->GetColorSurfaceHandle();
            RenderTexture::SetActiveSurfaces(1, &color, targetDepth, depthNormalsTexture, 0, -1, 0);
            RenderQueueWithReplacement(queue, camera.GetWorldToCameraMatrix(), shader, "RenderType");
            camera.SetupRender(setupFlags);
        }
    }
}
