/*
 * Draws a render queue with the vertex-lit passes of its shaders. A first walk over the records
 * picks a subshader, builds a light list and emits one sort element for each accepted pass; the
 * elements are then sorted and drawn in that order. Elements refer back to their record by index,
 * and the per-record extras share that index. Light lists lie in one byte buffer that must be
 * complete before pointers into it are taken. Neighbouring elements with compatible keys share a
 * batch, and render queue callbacks run between queue values, after the pending batch is flushed.
 */
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include <cstring>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/LightmapBinding.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Per record, also for records that are not drawn, so that extras stay indexed by record.
struct VertexLitExtras
{
    float inverseScale = 1.0f;
    float lodFade = 0.0f;
    // Byte offset into the shared light list buffer, not a pointer, because the buffer may move
    // while it grows. -1 means that no list was built.
    int lightListOffset = -1;
    int subShader = -1;
};

// The caller narrows the index to UInt16, so -1 arrives as 65535 and is turned away by the count
// check rather than the negative one. An entry whose first texture ID is 0 also counts as not
// lightmapped.
bool IsLightmapped(const LightmapSettings* settings, int lightmapIndex)
{
    if (settings == nullptr || lightmapIndex < 0 || lightmapIndex >= settings->GetLightmapTextureIDCount())
        return false;
    const LightmapTextureIDs* ids = settings->GetLightmapTextureIDs();
    return ids != nullptr && ids[lightmapIndex].ids[0] != 0;
}
} // namespace

// Every bit in requiredMask must be present in passMask: a requirement of 1 fails against a mask
// of 0, while a requirement of 0 passes against both. Of the three vertex modes exactly one then
// fits an object, so a lightmapped object is not drawn again by its unlightmapped pass.
bool VertexLitPassAccepted(int passMask, int requiredMask, int passType, bool lightmapped, bool rgbmLightmaps)
{
    if ((requiredMask & ~passMask) != 0)
        return false;
    switch (passType)
    {
    case ShaderKit::kLightModeAlways: return true;
    case ShaderKit::kLightModeVertex: return !lightmapped;
    case ShaderKit::kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
    case ShaderKit::kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
    default: return false;
    }
}

void RenderVertexLitQueue(RenderLoop& loop, RenderQueue& queue, bool opaque, ActiveLights& activeLights, bool linear,
                          bool clearFirst)
{
    GfxDevice& device = GetGfxDevice();
    const int passMask = GetSoftVegetation() ? 1 : 0;
    // Off on both GLES devices.
    const bool rgbmLightmaps = gGraphicsCaps.maxTexImageUnits >= 3 && gGraphicsCaps.hasRGBMLightmaps;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const CameraCullingResults* cull = loop.currentCullResults;

    dynamic_array<VertexLitExtras> extras(kMemTempAlloc);
    extras.reserve(queue.size());
    dynamic_array<UInt8> lightLists(kMemTempAlloc);
    lightLists.reserve(queue.size() * 16);
    dynamic_array<RenderQueueSortElement> elements(kMemTempAlloc);
    elements.reserve(queue.size());

    for (size_t i = 0; i < queue.size(); ++i)
    {
        const RenderQueueNode& record = queue[i];
        extras.push_back(VertexLitExtras());
        VertexLitExtras& extra = extras.back();
        const bool lightmapped = IsLightmapped(lightmaps, UInt16(record.lightmapIndex));
        const ShaderKit::ParsedShader* parsed =
            record.shader != nullptr ? record.shader->GetShaderKitShader() : nullptr;
        if (parsed == nullptr)
            continue;
        // A subshader set on the record wins; otherwise the shader's best one for the lightmapped
        // or plain path is used, and it may be negative, which the check below skips.
        const int subShader = record.subshaderIndex >= 0 ? record.subshaderIndex
                                                         : parsed->bestForPath[lightmapped ? 1 : 0];
        if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
            continue;
        extra.subShader = subShader;
        const VisibleNode& node = *record.visibleNode;
        extra.inverseScale = node.invScale;
        extra.lodFade = node.lodFade;

        const int* lightIndices = nullptr;
        int lightCount = 0;
        if (cull != nullptr && !cull->visibleNodes.empty())
        {
            // Object lights are looked up by the node's position in visibleNodes, recovered here
            // from its address. Without a usable position the list is built from a null pointer
            // and a count of zero.
            const int nodeIndex = int(&node - cull->visibleNodes.data());
            if (nodeIndex >= 0 && size_t(nodeIndex) < cull->visibleNodes.size())
            {
                lightIndices = cull->GetObjectLights(nodeIndex);
                lightCount = cull->GetObjectLightCount(nodeIndex);
            }
        }
        ForwardLightObject object;
        object.worldBounds = node.worldAABB;
        object.localBounds = node.localAABB;
        object.invScale = node.invScale;
        object.layer = node.renderer->GetLayer();
        // The list is appended to the shared buffer, and only its offset is kept.
        extra.lightListOffset = int(BuildVertexLightList(lightLists, lightIndices, lightCount, activeLights, object,
                                                         gGraphicsCaps.maxLights));

        const ShaderKit::SubShader& sub = parsed->GetSubShader(subShader);
        // Counted ahead of the emitting loop because the first element's key must already say
        // whether more follow. Counting stops at 2, as only "more than one" matters.
        int accepted = 0;
        for (int pass = 0; pass < sub.GetPassCount() && accepted < 2; ++pass)
        {
            const ShaderKit::Pass& p = *sub.GetPass(pass);
            const int required = p.lightModeAndOptions & 0xFFFF;
            if (VertexLitPassAccepted(passMask, required, p.GetLightMode(), lightmapped, rgbmLightmaps))
                ++accepted;
        }
        bool first = true;
        for (int pass = 0; pass < sub.GetPassCount(); ++pass)
        {
            const ShaderKit::Pass& p = *sub.GetPass(pass);
            const int required = p.lightModeAndOptions & 0xFFFF;
            if (!VertexLitPassAccepted(passMask, required, p.GetLightMode(), lightmapped, rgbmLightmaps))
                continue;
            // The key packs the pass index with two flags. If passes 0 and 2 are accepted, the
            // first element carries index 0 with both flags and the second carries index 2 with
            // the multi-pass flag only.
            UInt32 key = UInt32(pass) & kVertexLitPassIndexMask;
            if (first)
                key |= kVertexLitFirstPassBit;
            if (accepted >= 2)
                key |= kVertexLitMultiPassBit;
            first = false;
            elements.push_back(RenderQueueSortElement{SInt32(i), key});
        }
    }
    if (opaque)
        SortVertexLitOpaque(elements.data(), elements.size(), queue);
    else
        SortVertexLitTransparent(elements.data(), elements.size(), queue);

    // The camera's current target, as the forward loop decides it.
    RenderTexture* target = loop.camera != nullptr ? loop.camera->GetCurrentTargetTexture() : RenderTexture::GetActive();
    const bool sRGBWrite = linear && (target == nullptr || target->GetSRGB());

    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    // Zeroing the whole struct also gives its padding bytes a fixed value, as is done for each key
    // below.
    VertexLitBatchKey previous;
    std::memset(&previous, 0, sizeof(previous));
    previous.rendererType = -1; // matches nothing
    device.SetSRGBWrite(sRGBWrite);
    // Comes after the view matrix and sRGB write state are set, and happens even if no element was
    // emitted.
    if (clearFirst && loop.camera != nullptr)
        loop.camera->Clear();

    BatchRenderer batch;
    int lastQueue = loop.queueFirst;
    // With queueFirst 0 and records in queues 2000 and 2450, hooks run for 0 to 2000, then 2001 to
    // 2450, and the rest after the loop.
    int nextHookQueue = loop.queueFirst; // hooks below it have run
    int batchLength = 0;
    const ChannelAssigns* channels = nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const RenderQueueSortElement& element : elements)
    {
        const RenderQueueNode& record = queue[size_t(element.index)];
        const VertexLitExtras& extra = extras[size_t(element.index)];
        if (record.renderQueue > lastQueue)
        {
            // Geometry still waiting in the batch belongs to earlier queues, so it must reach the
            // device before the hooks draw.
            batch.Flush();
            // Hooks up to and including the record's queue run before it.
            RunRenderQueueCallbacks(loop, nextHookQueue, record.renderQueue + 1);
            nextHookQueue = record.renderQueue + 1;
            lastQueue = record.renderQueue;
        }
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int pass = int(element.key & kVertexLitPassIndexMask);
        // The buffer no longer grows after the first walk, so this pointer stays valid for the
        // rest of the function.
        const VertexLightList* lights =
            extra.lightListOffset >= 0 ? reinterpret_cast<const VertexLightList*>(lightLists.data() + extra.lightListOffset)
                                       : nullptr;

        VertexLitBatchKey key;
        std::memset(&key, 0, sizeof(key));
        key.rendererType = renderer.GetRendererType();
        key.transformType = node.transformType;
        key.inverseScale = extra.inverseScale;
        key.lodFade = extra.lodFade;
        key.material = record.material;
        key.shader = record.shader;
        key.subshaderIndex = extra.subShader;
        key.passIndex = pass;
        key.vertexLights = lights != nullptr ? &lights->count : nullptr;
        key.lightmapIndex = UInt16(record.lightmapIndex);
        const Vector4f& st = renderer.GetLightmapST();
        key.lightmapST[0] = st.x;
        key.lightmapST[1] = st.y;
        key.lightmapST[2] = st.z;
        key.lightmapST[3] = st.w;
        key.propertyBlockHash = renderer.GetPropertyBlockHash();

        const bool multiPass = (element.key & kVertexLitMultiPassBit) != 0;
        // A multi-pass element whose static batch index is 0 starts a new batch even when its key
        // matches.
        if ((renderer.GetStaticBatchIndex() == 0 && multiPass) || !CanBatchVertexLit(key, previous))
        {
            batch.Flush();
            // Changes only when a batch starts, so each later element is compared with the batch's
            // first one.
            previous = key;
            batchLength = 0;
        }
        else
            ++batchLength;

        // The object's own matrix goes to the batch renderer below, so the device keeps an
        // identity world matrix.
        device.SetWorldMatrix(identity.GetPtr());
        if (RenderSettings* settings = GetRenderSettingsPtr())
            settings->SetupAmbient();
        SetupObjectScaleAndLODFade(device, extra.lodFade, extra.inverseScale);
        ApplyRendererCustomProperties(renderer, device);
        // Only the first element of a batch sets lightmaps, lights and the pass. The others rely
        // on that state and on the channels it returned, which is why the key must cover all of
        // it.
        if (batchLength == 0)
        {
            if (lightmaps != nullptr)
                SetupLightmaps(*lightmaps, UInt16(record.lightmapIndex), st, true);
            SetupFixedFunctionLights(lights != nullptr ? lights->count : 0,
                                     lights != nullptr ? lights->GetLights() : nullptr);
            channels = record.material->SetPassWithShader(pass, record.shader, extra.subShader);
        }
        // Null channels from the pass setup skip this element and the rest of its batch, since the
        // value is kept until the next batch starts.
        if (channels != nullptr)
            batch.Add(&renderer, record.subsetIndex, channels, node.worldMatrix, node.transformType);
    }
    // The last batch has to be drawn before the sRGB write state is switched off and the remaining
    // hooks run.
    batch.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    // Runs the hooks that no record reached; for a queue without elements that is the whole range
    // from queueFirst.
    RunRenderQueueCallbacks(loop, nextHookQueue, loop.queueEnd);
}
