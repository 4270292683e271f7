/*
 * Turns a queue range's nodes into sorted pass entries and draws them. The entry functions build
 * one loop object, call Prepare and then PerformRendering, which needs the arrays Prepare filled.
 * Prepare writes one object record per node, a light block for each drawable one, receiver bounds
 * for shadowed lights, and one entry per suitable pass. PerformRendering makes the shadow maps
 * from those bounds, then walks the entries, finding node, record and light block through the node
 * index. Prepare appends to the arrays and PerformRendering grows the bounds in place, neither
 * resetting first, so a loop object serves one run.
 */
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include <cmath>
#include <cstddef>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/LightmapBinding.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace forwardloop
{
// The subshader choice per rendering path of the parsed shader.
enum
{
    // These values index ParsedShader::bestForPath, so they must keep the order in which that
    // array is filled.
    kPathVertexLit = 0,
    kPathVertexLitLightmapped = 1,
    kPathForward = 2,
};

// Receiver bounds grow by this on every side before the shadow map is made.
const float kShadowBoundsMargin = 0.01f;

// Works in place, so a second call on the same bounds adds the margin again.
void GrowByMargin(MinMaxAABB& bounds)
{
    const Vector3f margin(kShadowBoundsMargin, kShadowBoundsMargin, kShadowBoundsMargin);
    bounds.m_Min = bounds.m_Min - margin;
    bounds.m_Max = bounds.m_Max + margin;
}

void Encapsulate(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetMin());
    bounds.Encapsulate(box.GetMax());
}

// Rejects negative indices too, so a bestForPath slot or node index that names no subshader leads
// to the fallback or a skip.
bool IsSubshaderIndex(const ShaderKit::ParsedShader& parsed, int index)
{
    return index >= 0 && index < parsed.GetSubShaderCount();
}

// A missing light gives 0, which the callers treat as casting no shadows.
int GetShadowType(const ActiveLight& light) { return light.light != nullptr ? light.light->GetShadows().m_Type : 0; }

// A missing light counts as a point light, so it never passes a test for a directional one.
int GetLightType(const ActiveLight& light) { return light.light != nullptr ? light.light->GetType() : kLightPoint; }

// Start value for the previous key in PerformRendering. A real entry has a pass index from 0 to
// 255 and receivesShadows of 0 or 1, so -1 there equals no real state. The first entry must count
// as changed, because the channels it draws with stay null until a pass is applied.
ForwardBatchKey MakeUnmatchableKey()
{
    ForwardBatchKey key = {};
    key.rendererType = -1;
    key.transformType = TransformType(0xFF); // no transform has every bit
    key.subshaderIndex = -1;
    key.passType = ShaderKit::kLightModeCount; // no light mode has this number
    key.passIndex = -1;
    key.receivesShadows = -1;
    key.lightmapIndex = -1;
    return key;
}

void RestoreSavedScissor(bool wasEnabled, const int rect[4]) { RestoreScissor(wasEnabled, rect, GetGfxDevice()); }
} // namespace forwardloop

// Every required option bit must be present in qualityOptions. With quality 0 a pass that requires
// 1 is dropped, with quality 1 it stays, and a pass that requires 0 is unaffected by quality.
bool IsPassSuitable(UInt32 qualityOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                    bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights)
{
    if ((qualityOptions & requiredOptions) != requiredOptions)
        return false;
    // Of the three vertex modes exactly one suits a given object, so it is not lit twice. A
    // lightmapped object without RGBM support, for example, takes VertexLM and refuses Vertex and
    // VertexLMRGBM.
    if (vertexLitFallback)
    {
        switch (lightMode)
        {
        case ShaderKit::kLightModeAlways: return true;
        case ShaderKit::kLightModeVertex: return !lightmapped;
        case ShaderKit::kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
        case ShaderKit::kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
        default: return false;
        }
    }
    // The base pass is drawn even when no light reaches the object, since it also carries ambient
    // and lightmaps. The additive pass needs at least one light in the block.
    switch (lightMode)
    {
    case ShaderKit::kLightModeAlways:
    case ShaderKit::kLightModeForwardBase: return true;
    case ShaderKit::kLightModeForwardAdd: return hasAdditiveLights;
    default: return false;
    }
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop(RenderLoop& context, RenderQueue& nodes)
    : m_Context(context),
      m_Nodes(nodes),
      m_ObjectRecords(kMemRenderer),
      m_LightRecords(kMemRenderer),
      m_PassEntries(kMemRenderer),
      m_ShadowLights(kMemRenderer),
      m_CollectorObjects(kMemRenderer)
{
}

// Blocks are found by byte offset because m_LightRecords may move while Prepare appends to it. The
// reference returned holds only until the array next grows, which does not happen during
// PerformRendering.
const ForwardLightsBlock& ForwardShaderRenderLoop::LightBlockOf(int object) const
{
    return GetForwardLightsBlock(m_LightRecords, size_t(m_ObjectRecords[size_t(object)].lightOffset));
}

void ForwardShaderRenderLoop::Prepare(bool opaque, const ActiveLights& activeLights, bool linearLighting)
{
    using namespace forwardloop;
    const ShadowQuality quality = GetCurrentShadowQuality();
    const float shadowDistance = quality.shadowDistance;
    const ShadowCullData* cullData = m_Context.shadowCullData;
    // Only the opaque range gathers receivers. For a transparent range the main shadow light stays
    // null and m_ShadowLights stays empty, so PerformRendering makes no shadow maps.
    const bool shadowsOn = opaque && cullData != nullptr && IsShadowRenderingSupported() && quality.shadows != 0 &&
                           shadowDistance > 0.0f;
    const bool localShadowsOn = shadowsOn && GetCameraSettings().buildHasLocalLightShadows;

    const GraphicsCaps& caps = gGraphicsCaps;
    const bool rgbmLightmaps = caps.maxTexImageUnits >= 3 && caps.hasRGBMLightmaps;

    const size_t count = m_Nodes.size();
    m_ObjectRecords.reserve(count);
    m_LightRecords.reserve(count * kForwardLightsBlockReserve);

    // Soft vegetation is option bit 0 in the word that IsPassSuitable compares with each pass's
    // required options.
    const UInt32 softVegetation = GetSoftVegetation() ? 1u : 0u;
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const bool lightmapsDual = lightmapSettings != nullptr && lightmapSettings->GetLightmapsMode() == 1;
    const RenderSettings* renderSettings = GetRenderSettingsPtr();
    // Without render settings the ambient colour is zero in all four channels.
    const ColorRGBAf ambient = GammaToActiveColorSpace(
        renderSettings != nullptr ? renderSettings->m_AmbientLight : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), linearLighting);

    // The fields set here hold for the whole run. objectLightmapped, vertexLitPass and
    // noAdditivePass are rewritten for each object before its block is built.
    ForwardLightsSettings lightSettings;
    lightSettings.dualLightmaps = lightmapsDual;
    lightSettings.pixelLightBudget = GetCameraSettings().pixelLightCount;
    lightSettings.ambient = ambient;
    lightSettings.deviceMaxLights = caps.maxLights;
    lightSettings.linearColorSpace = linearLighting;

    const CameraCullingResults* results = m_Context.currentCullResults;
    const Matrix4x4f& view = m_Context.worldToCamera;

    for (size_t i = 0; i < count; ++i)
    {
        // Pushed before any check can skip the node, so record i always belongs to node i. A
        // skipped node keeps the default record and gets no pass entry.
        m_ObjectRecords.push_back(ForwardObjectRecord());
        const RenderQueueNode& node = m_Nodes[i];
        if (node.visibleNode == nullptr || node.visibleNode->renderer == nullptr || node.shader == nullptr)
            continue;
        const VisibleNode& visible = *node.visibleNode;
        BaseRenderer& renderer = *visible.renderer;
        const bool lightmapped = renderer.IsLightmappedForRendering();

        const ShaderKit::ParsedShader* parsed = node.shader->GetShaderKitShader();
        if (parsed == nullptr)
            continue;
        // A subshader already chosen for the node wins over the shader's own best forward one.
        int subshader = node.subshaderIndex >= 0 ? node.subshaderIndex : parsed->bestForPath[kPathForward];
        bool vertexLitFallback = false;
        bool noAdditivePass;
        if (IsSubshaderIndex(*parsed, subshader))
            noAdditivePass = !parsed->GetSubShader(subshader).hasForwardAdd;
        else
        {
            // With no usable forward subshader the object falls back to a vertex-lit one, chosen
            // by whether it is lightmapped. The flag then switches both the light block and the
            // pass filter to vertex-lit rules.
            subshader = parsed->bestForPath[lightmapped ? kPathVertexLitLightmapped : kPathVertexLit];
            if (!IsSubshaderIndex(*parsed, subshader))
                continue; // nothing this loop can draw
            vertexLitFallback = true;
            noAdditivePass = false;
        }
        const ShaderKit::SubShader& sub = parsed->GetSubShader(subshader);

        ForwardObjectRecord& record = m_ObjectRecords[i];
        record.subshader = subshader;
        record.lightOffset = SInt32(m_LightRecords.size());

        const int* candidates = nullptr;
        int candidateCount = 0;
        if (results != nullptr && !results->perObjectLightOffsets.empty())
        {
            // A node from another list than the culling results' has no light list.
            const std::ptrdiff_t k = &visible - results->visibleNodes.data();
            // The offsets array must also have an entry after k. With five offsets, k may be 0 to
            // 3. A node that fails these checks keeps a null list and a count of zero.
            if (k >= 0 && size_t(k) < results->visibleNodes.size() &&
                size_t(k) + 1 < results->perObjectLightOffsets.size())
            {
                candidateCount = results->GetObjectLightCount(int(k));
                candidates = results->GetObjectLights(int(k));
            }
        }

        ForwardLightObject object;
        object.worldBounds = visible.worldAABB;
        object.localBounds = visible.localAABB;
        object.invScale = visible.invScale;
        object.layer = renderer.GetLayer();
        lightSettings.objectLightmapped = lightmapped;
        lightSettings.vertexLitPass = vertexLitFallback;
        lightSettings.noAdditivePass = noAdditivePass;
        // The offset the builder returns replaces the provisional one, and later lookups use it.
        record.lightOffset = SInt32(BuildForwardLightsBlock(m_LightRecords, candidates, candidateCount, activeLights,
                                                            object, lightSettings));
        // This reference points into m_LightRecords and is good only until the next object's block
        // is appended, so it must not be kept beyond this iteration.
        const ForwardLightsBlock& block = GetForwardLightsBlock(m_LightRecords, size_t(record.lightOffset));

        const bool within = shadowsOn && IsObjectWithinShadowRange(*cullData, visible.worldAABB);
        if (within)
        {
            // Objects in shadow range are collected even if they receive no shadows. The receiver
            // bounds below take only those that do.
            m_CollectorObjects.push_back(SInt32(i));
            if (renderer.GetReceiveShadows())
            {
                const ActiveLight* main = block.mainLight;
                if (main != nullptr && GetShadowType(*main) != 0)
                {
                    // The first shadowed main light met becomes the run's single main shadow
                    // light. Objects with another main light do not widen its bounds, and their
                    // base pass is drawn without its shadows.
                    if (m_MainShadowLight == nullptr)
                        m_MainShadowLight = main;
                    if (main == m_MainShadowLight)
                        Encapsulate(m_MainBounds, visible.worldAABB);
                }
                // Additive lights need shadow maps only if this subshader's additive pass can read
                // them.
                if (localShadowsOn && sub.forwardAddShadows)
                {
                    const ActiveLight* const* lights = block.GetLights();
                    for (int l = 0; l < block.lightCount; ++l)
                    {
                        const ActiveLight* light = lights[l];
                        if (light == nullptr || GetShadowType(*light) == 0)
                            continue;
                        // Each light has one entry, found by pointer. Later receivers only widen
                        // its bounds, so one shadow map covers them all.
                        ShadowedLightEntry* found = nullptr;
                        for (ShadowedLightEntry& entry : m_ShadowLights)
                            if (entry.light == light)
                                found = &entry;
                        if (found != nullptr)
                        {
                            Encapsulate(found->receiverBounds, visible.worldAABB);
                            continue;
                        }
                        if (GetLightType(*light) != kLightDirectional)
                        {
                            // Lights whose range ends before the shadow distance begins cast nothing here.
                            const Vector3f p = light->light->GetWorldPosition();
                            // Third row of the view matrix times the position. The camera looks
                            // along negative z, so -z is the light's distance in front of it.
                            const float z = view.Get(2, 0) * p.x + view.Get(2, 1) * p.y + view.Get(2, 2) * p.z +
                                            view.Get(2, 3);
                            // Compares the nearest depth the light reaches with the shadow
                            // distance. A light 100 units ahead with range 10 reaches back to 90,
                            // so a shadow distance of 80 skips it and 95 keeps it. The negated
                            // form also skips a NaN depth.
                            if (!(-z - light->light->GetRange() <= shadowDistance))
                                continue;
                        }
                        ShadowedLightEntry entry;
                        entry.light = light;
                        Encapsulate(entry.receiverBounds, visible.worldAABB);
                        m_ShadowLights.push_back(entry);
                    }
                }
            }
        }

        record.inverseScale = visible.invScale;
        record.lodFade = visible.lodFade;

        const bool hasAdditive = block.lightCount != 0;
        int suitable = 0;
        // Counting stops at two because only "more than one" matters. It must run before the loop
        // below, since the first entry written already carries the multi-pass bit.
        for (int p = 0; p < sub.GetPassCount() && suitable < 2; ++p)
        {
            const UInt32 word = UInt32(sub.GetPass(p)->lightModeAndOptions);
            if (IsPassSuitable(softVegetation, word & 0xFFFF, int(word >> 16), lightmapped, rgbmLightmaps,
                               vertexLitFallback, hasAdditive))
                ++suitable;
        }
        const UInt32 multi = suitable >= 2 ? kSortForwardMultiPassBit : 0;
        bool first = true;
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            const UInt32 word = UInt32(sub.GetPass(p)->lightModeAndOptions);
            const int lightMode = int(word >> 16);
            if (!IsPassSuitable(softVegetation, word & 0xFFFF, lightMode, lightmapped, rgbmLightmaps,
                                vertexLitFallback, hasAdditive))
                continue;
            ForwardPassEntry entry;
            entry.index = SInt32(i);
            // Packs what sorting and drawing need into one word. PerformRendering takes the pass
            // index back out with the index mask and the light mode as eight bits above the shift.
            entry.key = UInt32(p) | (UInt32(lightMode) << kSortForwardPassTypeShift) | multi |
                        (first ? kSortForwardFirstPassBit : 0);
            first = false;
            m_PassEntries.push_back(entry);
        }
    }

    SortPassEntries(opaque);

    RenderTexture* target = m_Context.camera != nullptr ? m_Context.camera->GetCurrentTargetTexture() : nullptr;
    // Conversion on write is wanted only in linear lighting, when drawing to the back buffer or to
    // a texture that is itself sRGB.
    m_SRGBWrite = linearLighting && (target == nullptr || target->GetSRGB());
}

// Entries carry their node index, so reordering them does not disturb the match between m_Nodes
// and m_ObjectRecords.
void ForwardShaderRenderLoop::SortPassEntries(bool opaque)
{
    if (opaque)
        SortForwardOpaque(m_PassEntries.data(), m_PassEntries.size(), m_Nodes);
    else
        SortForwardTransparent(m_PassEntries.data(), m_PassEntries.size(), m_Nodes);
}

// Repeats the receiver test of Prepare. The node pointers are used unchecked, which relies on
// object coming from a pass entry, as Prepare makes entries only for nodes with a visible node and
// a renderer.
bool ForwardShaderRenderLoop::IsReceiverHere(int object, bool anyShadows, const ShadowCullData* cullData) const
{
    const VisibleNode& visible = *m_Nodes[size_t(object)].visibleNode;
    return anyShadows && cullData != nullptr && visible.renderer->GetReceiveShadows() &&
           IsObjectWithinShadowRange(*cullData, visible.worldAABB);
}

// The context's camera must not be null here; DoForwardShaderRenderLoop returns early in that
// case.
void ForwardShaderRenderLoop::PerformRendering(const ActiveLight* mainLight, RenderTexture* deferredShadowTexture,
                                               const ShadowCullData* shadowCullData, bool disableBatching,
                                               bool sRGBWrite, bool clearFirst)
{
    using namespace forwardloop;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *m_Context.camera;

    SetNoShadowKeywords();
    // Saved because non-directional additive lights replace the scissor. It is put back after each
    // of them and once more at the end.
    const bool scissorWasOn = device.IsScissorEnabled();
    int savedScissor[4] = {0, 0, 0, 0};
    device.GetScissorRect(savedScissor);
    const bool softShadows = SoftShadowsEnabled();
    // A working copy, since rendering shadow maps takes the cull data as modifiable while the
    // caller's is const. The same copy later supplies the shadow properties.
    ShadowCullData cullCopy;
    if (shadowCullData != nullptr)
        cullCopy = *shadowCullData;

    const bool anyShadows = mainLight != nullptr || !m_ShadowLights.empty();
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const bool dualForward = lightmapSettings != nullptr && lightmapSettings->UseDualLightmapsInForward();
    const bool screenSpace = gGraphicsCaps.useScreenSpaceShadows;

    ShadowedLightEntry mainEntry;
    const ActiveLight* mainShadowLight = nullptr;
    if (mainLight != nullptr)
    {
        if (deferredShadowTexture != nullptr && screenSpace)
        {
            // The collected texture already holds the shadows in screen space.
            mainEntry.light = mainLight;
            mainEntry.shadowMap = deferredShadowTexture;
            mainShadowLight = mainLight;
        }
        else
        {
            mainEntry.light = mainLight;
            mainEntry.receiverBounds = m_MainBounds;
            GrowByMargin(mainEntry.receiverBounds);
            RenderLightShadowMaps(mainEntry, cullCopy, softShadows, dualForward, clearFirst);
            // If no shadow map came back, mainShadowLight stays null and the base passes are drawn
            // unshadowed.
            if (mainEntry.shadowMap != nullptr)
                mainShadowLight = mainLight;
        }
    }
    for (ShadowedLightEntry& entry : m_ShadowLights)
    {
        GrowByMargin(entry.receiverBounds);
        RenderLightShadowMaps(entry, cullCopy, softShadows, false, clearFirst);
    }
    if (anyShadows)
    {
        // Shadow maps are rendered into other targets, so the camera's target has to be set again
        // before its clear and draws. Keywords left from that work are removed too.
        camera.SetupRender(kRenderFlagSetRenderTarget);
        SetNoShadowKeywords();
    }

    device.SetViewMatrix(m_Context.worldToCamera.GetPtr());
    device.SetSRGBWrite(sRGBWrite);
    if (clearFirst)
        camera.Clear();
    else
        device.IgnoreNextRestoreOfActiveTarget();

    const RenderSettings* renderSettings = GetRenderSettingsPtr();
    const Matrix4x4f identity;
    ForwardBatchKey previous = MakeUnmatchableKey();
    // Outlives one iteration: an entry that shares the previous state draws with the channels of
    // the pass already applied.
    const ChannelAssigns* channels = nullptr;
    int currentQueue = m_Context.queueFirst;
    int nextHookQueue = m_Context.queueFirst;

    for (const ForwardPassEntry& entry : m_PassEntries)
    {
        const int object = entry.index;
        const RenderQueueNode& node = m_Nodes[size_t(object)];
        const ForwardObjectRecord& record = m_ObjectRecords[size_t(object)];
        const ForwardLightsBlock& block = LightBlockOf(object);
        const VisibleNode& visible = *node.visibleNode;
        BaseRenderer& renderer = *visible.renderer;

        if (node.renderQueue > currentQueue)
        {
            // Objects still waiting in the batch belong to earlier queues and must be drawn before
            // the hooks run. With queueFirst 2000, a first node of queue 2450 runs hooks 2000 to
            // 2450 and leaves 2451 as the next one due.
            m_Batch.Flush();
            // Hooks up to and including the node's queue run before it.
            RunRenderQueueCallbacks(m_Context, nextHookQueue, node.renderQueue + 1);
            nextHookQueue = node.renderQueue + 1;
            currentQueue = node.renderQueue;
        }

        const int lightMode = int((entry.key >> kSortForwardPassTypeShift) & 0xFF);
        const int passIndex = int(entry.key & kSortForwardPassIndexMask);
        const bool statBatched = node.staticBatchKey != 0;
        const bool receives = IsReceiverHere(object, anyShadows, shadowCullData);

        ForwardBatchKey state = {};
        state.rendererType = renderer.GetRendererType();
        state.transformType = visible.transformType;
        state.inverseScale = record.inverseScale;
        state.lodFade = record.lodFade;
        state.material = node.material;
        state.shader = node.shader;
        state.subshaderIndex = record.subshader;
        state.passType = lightMode;
        state.passIndex = passIndex;
        // The block's address stands for its lighting. It stays fixed here because m_LightRecords
        // does not grow while drawing.
        state.lightSetup = &block;
        state.receivesShadows = receives ? 1 : 0;
        state.lightmapIndex = UInt16(node.lightmapIndex);
        // Statically batched nodes use scale 1 and offset 0 in place of the renderer's own values,
        // so they do not differ in this part of the key.
        const Vector4f st = statBatched ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapST();
        state.lightmapST[0] = st.x;
        state.lightmapST[1] = st.y;
        state.lightmapST[2] = st.z;
        state.lightmapST[3] = st.w;
        state.propertyBlockHash = renderer.GetPropertyBlockHash();

        // Static batches are exempt from both conditions. For other objects, either one flushes
        // what is pending before this object without applying the pass again.
        const bool separate = !statBatched && (disableBatching || (entry.key & kSortForwardMultiPassBit) != 0);
        const bool castBreak = !statBatched && mainShadowLight != nullptr && renderer.GetCastShadows();
        bool changed;
        // Additive entries draw directly through the renderer, not through m_Batch, so pending
        // objects must be flushed first to keep the sorted order.
        if (lightMode == ShaderKit::kLightModeForwardAdd || !CanBatchForward(state, previous))
        {
            m_Batch.Flush();
            previous = state;
            changed = true;
        }
        else
        {
            changed = false;
            if (castBreak || separate)
                m_Batch.Flush();
        }

        if (renderSettings != nullptr)
            renderSettings->SetupAmbient();
        SetupObjectScaleAndLODFade(device, record.lodFade, record.inverseScale);
        if (node.material != nullptr)
            renderer.ApplyCustomProperties(*node.material, node.shader, record.subshader);

        if (node.material == nullptr)
            continue;
        Material& material = *node.material;

        if (lightMode == ShaderKit::kLightModeForwardAdd)
        {
            const ActiveLight* const* lights = block.GetLights();
            for (int l = 0; l < block.lightCount; ++l)
            {
                if (lights[l] == nullptr || lights[l]->light == nullptr)
                    continue;
                const ActiveLight& active = *lights[l];
                Light& light = *active.light;
                // Only the last light of the block is faded. With three lights, the first two are
                // drawn at 1 and the third at lastAddLightBlend.
                const float fade = l == block.lightCount - 1 ? block.lastAddLightBlend : 1.0f;
                SetupForwardAddLight(light, fade);
                const bool directional = light.GetType() == kLightDirectional;
                if (!directional)
                {
                    const Rectf& r = m_Context.renderRect;
                    const int viewport[4] = {FloatToIntSaturated(r.x), FloatToIntSaturated(r.y),
                                             FloatToIntSaturated(r.width), FloatToIntSaturated(r.height)};
                    // Limits the draw to the part of the screen the light can reach. A directional
                    // light reaches everywhere and keeps the current scissor.
                    SetLightScissorRect(active.screenRect, viewport, false, device);
                }
                const bool shadowed = receives && light.GetShadows().m_Type != 0;
                if (shadowed && !m_ShadowLights.empty())
                {
                    for (const ShadowedLightEntry& shadow : m_ShadowLights)
                    {
                        // A light without a finished shadow map still gets its draw, just without
                        // shadows.
                        if (shadow.light != &active || shadow.shadowMap == nullptr)
                            continue;
                        SetLightShadowProps(cullCopy, light, shadow.shadowMap, shadow.shadowMatrix, false);
                        SetShadowKeywords(light.GetType(), light.GetShadows().m_Type, directional, softShadows);
                        break;
                    }
                }
                // Comes after the light and shadow keywords are set, because they decide which
                // shader variant the pass uses. A null result skips the draw, but the cleanup
                // below still runs.
                const ChannelAssigns* addChannels = material.SetPassWithShader(passIndex, node.shader, record.subshader);
                if (addChannels != nullptr)
                {
                    ApplyWorldMatrixToDevice(visible.worldMatrix, visible.transformType);
                    renderer.Render(node.subsetIndex, *addChannels);
                }
                // Cleared per light, so the next light in the block does not inherit this one's
                // shadow variant.
                if (shadowed)
                    SetNoShadowKeywords();
                if (!directional)
                    RestoreSavedScissor(scissorWasOn, savedScissor);
            }
            continue;
        }

        if (changed)
        {
            // Cast to 16 bits without sign, so an index of -1 arrives as 65535.
            const int lightmapIndex = UInt16(node.lightmapIndex);
            // The range test relies on the three vertex-lit modes having consecutive values.
            if (lightMode >= ShaderKit::kLightModeVertex && lightMode <= ShaderKit::kLightModeVertexLMRGBM)
            {
                // Each object's own matrix goes to the batch in Add, so the device starts from
                // identity here.
                device.SetWorldMatrix(identity.GetPtr());
                if (lightmapSettings != nullptr)
                    SetupLightmaps(*lightmapSettings, lightmapIndex, st, true);
                SetupFixedFunctionLights(block.vertexLightCount, block.GetLights());
            }
            else if (lightMode == ShaderKit::kLightModeForwardBase)
            {
                device.SetWorldMatrix(identity.GetPtr());
                SetupForwardBaseLights(block);
                if (lightmapSettings != nullptr)
                    SetupLightmaps(*lightmapSettings, lightmapIndex, st, false);
                // The map holds one light's shadows, so an object whose main light is a different
                // one must not sample it.
                if (receives && mainShadowLight != nullptr && block.mainLight == mainShadowLight &&
                    mainShadowLight->light != nullptr)
                {
                    const Light& light = *mainShadowLight->light;
                    SetLightShadowProps(cullCopy, light, mainEntry.shadowMap, mainEntry.shadowMatrix, false);
                    SetShadowKeywords(light.GetType(), light.GetShadows().m_Type, true, softShadows);
                }
            }
            else
            {
                // Passes of the remaining mode are unlit. Lights and SH are zeroed so that values
                // from an earlier object do not reach them.
                device.DisableLights(0);
                const float zeroSH[kSHCoefficientCount][3] = {};
                SetSHConstants(zeroSH, device.GetBuiltinParamValues());
                if (lightmapSettings != nullptr)
                    SetupLightmaps(*lightmapSettings, lightmapIndex, st, false);
            }
            channels = material.SetPassWithShader(passIndex, node.shader, record.subshader);
        }
        // Adding only queues the object; it is drawn at a later flush under the pass applied
        // above. Null channels mean the pass could not be set, and the entry is dropped.
        if (channels != nullptr)
            m_Batch.Add(&renderer, node.subsetIndex, channels, visible.worldMatrix, visible.transformType);
        if (lightMode == ShaderKit::kLightModeForwardBase)
            SetNoShadowKeywords();
    }

    // The last batch may still read the shadow maps, so it must be drawn before they go back to
    // the pool.
    m_Batch.Flush();
    SetNoShadowKeywords();
    RestoreSavedScissor(scissorWasOn, savedScissor);

    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool != nullptr)
    {
        // The deferred shadow texture belongs to the caller, so only a map made in this run is
        // released.
        if (mainEntry.shadowMap != nullptr && mainEntry.shadowMap != deferredShadowTexture)
            pool->ReleaseTempBuffer(mainEntry.shadowMap);
        for (ShadowedLightEntry& entry : m_ShadowLights)
            if (entry.shadowMap != nullptr)
                pool->ReleaseTempBuffer(entry.shadowMap);
    }
    // The pool may hand these textures out again, so no pointer to them is kept.
    mainEntry.shadowMap = nullptr;
    for (ShadowedLightEntry& entry : m_ShadowLights)
        entry.shadowMap = nullptr;

    // Runs the hooks not yet reached. If no node had a queue above queueFirst, that is the whole
    // range.
    RunRenderQueueCallbacks(m_Context, nextHookQueue, m_Context.queueEnd);
    device.SetSRGBWrite(false);
    // Set again after the hooks, which may have left another view matrix on the device.
    device.SetViewMatrix(m_Context.worldToCamera.GetPtr());
}

void DoForwardShaderRenderLoop(RenderLoop& context, RenderQueue& nodes, bool opaque, bool disableBatching,
                               RenderTexture* deferredShadowTexture, ActiveLights& activeLights, bool linearLighting,
                               bool clearFirst)
{
    if (context.camera == nullptr)
        return;
    ForwardShaderRenderLoop loop(context, nodes);
    loop.Prepare(opaque, activeLights, linearLighting);
    // Passes the same shadow cull data that Prepare read from the context, so both steps agree on
    // which objects are receivers.
    loop.PerformRendering(loop.GetMainShadowLight(), deferredShadowTexture, context.shadowCullData, disableBatching,
                          loop.GetSRGBWrite(), clearFirst);
}

void DoForwardShaderRenderLoop(RenderLoop& context, const RenderQueueNode* nodes, size_t nodeCount, bool opaque,
                               bool disableBatching, RenderTexture* deferredShadowTexture, ActiveLights& activeLights,
                               bool linearLighting, bool clearFirst)
{
    RenderQueue queue(kMemTempAlloc);
    // The new elements hold no valid values until the loop below assigns every one of them. Only
    // the nodes are copied, so the visible nodes, materials and shaders they point to must live
    // until the call returns.
    queue.resize_uninitialized(nodeCount);
    for (size_t i = 0; i < nodeCount; ++i)
        queue[i] = nodes[i];
    DoForwardShaderRenderLoop(context, queue, opaque, disableBatching, deferredShadowTexture, activeLights,
                              linearLighting, clearFirst);
}
