// The deferred lighting path (DeferredRenderLoop.h); the stencil rules it
// sets are in DeferredStencilRules.cpp. Sections, in order (each opens with a
// "// ---- name ----" line):
//   light shapes         ChooseDeferredLightShape, DeferredLightBufferClearColor
//   the path's helpers   property names, hidden materials and built-in meshes, globals and
//                        keywords, probes and SH, subshaders, temporary textures, device states,
//                        BatchesWith
//   the base pass        PrePassState, the camera target, RenderPrePassBase
//   the final pass       RenderPrePassFinal
//   the light pass       LightPassContext, DrawLightShape, CollectMainLightShadows, RenderLight,
//                        RenderLighting
//   the path             RenderPrePass: the passes in order
#include "Runtime/Camera/DeferredRenderLoop.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/LightmapBinding.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ReplacementShaders.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/DrawMesh.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

// ---- light shapes ----
DeferredLightShape ChooseDeferredLightShape(int lightType, bool touchesNear, bool touchesFar, float screenRectHeight)
{
    // A light that reaches both the near and the far plane has a volume cut at both ends, so it
    // falls back to the flat quad, as type 1 does.
    if (lightType == 1 || (touchesNear && touchesFar))
        return kLightShapeQuad;
    if (lightType == 0)
        return kLightShapePyramid;
    // The comparison is strict: a height of 0.25 still takes the icosahedron, 0.3 takes the
    // icosphere. An icosphere follows the sphere more closely, which counts when the light covers
    // much of the screen.
    return screenRectHeight > 0.25f ? kLightShapeIcosphere : kLightShapeIcosahedron;
}

Vector4f DeferredLightBufferClearColor(bool hdr)
{
    // This is the buffer's value for "no light", and it has to match the neutral texture that
    // RenderPrePassFinal falls back to: black with HDR, white without. If the two differed, unlit
    // pixels would change brightness depending on whether a light buffer could be had.
    return hdr ? Vector4f(0, 0, 0, 0) : Vector4f(1, 1, 1, 1);
}

// ---- the path's helpers ----

namespace
{
enum : int
{
    kRendererTypeIntermediate = 9,
    kLightShapeQuadVertexCount = 4,
};

struct DeferredNames
{
    FastPropertyName cameraDepth{"_CameraDepthTexture"};
    FastPropertyName cameraNormals{"_CameraNormalsTexture"};
    FastPropertyName lightBuffer{"_LightBuffer"};
    FastPropertyName cameraDepthNormals{"_CameraDepthNormalsTexture"};
    FastPropertyName lightPos{"_LightPos"};
    FastPropertyName lightDir{"_LightDir"};
    FastPropertyName lightColor{"_LightColor"};
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName lightAsQuad{"_LightAsQuad"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
};
// The function-local static is built on the first call and not at program start, so the names are
// resolved once, when the path first runs.
const DeferredNames& Names()
{
    static const DeferredNames names;
    return names;
}

// Made once on first need and kept for the run.
struct DeferredResources
{
    PPtr<Material> lighting, collect, combine;
    PPtr<Mesh> icosphere, icosahedron, pyramid;
};
DeferredResources& Resources()
{
    static DeferredResources resources;
    return resources;
}

// Returns the slot's material while that still has a shader; otherwise looks the shader up by name
// and makes a new material. A failed lookup leaves the slot as it was, so the next call tries
// again and a shader that turns up later is picked up.
Material* HiddenMaterial(PPtr<Material>& slot, const char* shaderName)
{
    // Kept while its shader lives (an unloaded shader gets a new material).
    if (Material* material = slot)
        if (material->GetShader() != nullptr)
            return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->LookupShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr; // the feature is off without its shader
    Material* material = Material::CreateForShader(shader, 13);
    slot = material;
    return material;
}

Mesh* BuiltinMesh(PPtr<Mesh>& slot, const char* name)
{
    if (Mesh* mesh = slot)
        return mesh;
    // The cast gives null when the resource is missing or is not a mesh. That null goes into the
    // slot too, so the lookup is repeated on the next call, and DrawLightShape draws nothing for
    // the shape meanwhile.
    Object* object = GetBuiltinResourceHooks().GetBuiltinResource(kMeshClassID, name);
    Mesh* mesh = dynamic_cast<Mesh*>(object);
    slot = mesh;
    return mesh;
}

void SetGlobalVector(const FastPropertyName& name, const Vector4f& value)
{
    const float v[4] = {value.x, value.y, value.z, value.w};
    if (ShaderKit::g_GlobalProperties != nullptr)
        ShaderKit::g_GlobalProperties->SetVector(name.index, v);
}

void SetGlobalTexture(const FastPropertyName& name, Texture* texture)
{
    if (ShaderKit::g_GlobalProperties != nullptr)
        ShaderKit::g_GlobalProperties->SetTexture(name.index, texture);
}

void SetBuiltinVector(const char* name, const Vector4f& value)
{
    const int index = FindBuiltinVectorParam(name);
    // A negative index means there is no such built-in parameter. The value is then dropped
    // without an error, so a misspelt name shows up only as a wrong picture.
    if (index >= 0)
        GetBuiltinShaderParamValues().SetVectorParam(index, value);
}

void SetNamedKeyword(const char* name, bool on)
{
    const int keyword = ShaderKeywordRegistry::GetKeywordIndex(name);
    if (on)
        g_ShaderKeywords.Enable(keyword);
    else
        g_ShaderKeywords.Disable(keyword);
}

Vector4f ActiveColor(const ColorRGBAf& color, bool linear)
{
    const ColorRGBAf c = GammaToActiveColorSpace(color, linear);
    return Vector4f(c.r, c.g, c.b, c.a);
}

Vector4f SceneAmbient(bool linear)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? ActiveColor(settings->m_AmbientLight, linear) : Vector4f(0, 0, 0, 0);
}

// The installed probe set when it has cells to interpolate in, else null.
const LightProbeSet* ProbesInUse()
{
    const LightProbeSet* set = GetLightProbeSet();
    // A set without cells counts as no set, so callers need only test for null before they
    // interpolate.
    return set != nullptr && set->GetCellCount() > 0 ? set : nullptr;
}

// Lit by the probes in the final pass (not an intermediate renderer, and it asks for them).
bool RendererUsesProbes(const BaseRenderer& renderer)
{
    if (renderer.GetRendererType() == kRendererTypeIntermediate)
        return false;
    const Renderer* component = dynamic_cast<const Renderer*>(&renderer);
    return component != nullptr && component->GetUseLightProbes();
}

// Probe-lit objects keep the realtime-lit stencil bit off (dual lightmaps light them instead).
bool UsesLightProbes(const BaseRenderer& renderer)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const bool dual = settings != nullptr && settings->GetLightmapsMode() == 1;
    // Decides the base pass's stencil reference and nothing else. With dual lightmaps it answers
    // false even for a renderer that asks for probes, while SetFinalPassSH goes by
    // RendererUsesProbes and still adds the probes to that renderer's SH.
    return ProbesInUse() != nullptr && !dual && RendererUsesProbes(renderer);
}

// A constant colour as the first spherical-harmonics coefficient (2 sqrt(pi)).
const float kAmbientToSH = 3.5449078f;

// The final pass's SH: the ambient plus, for a probe-lit renderer, the probes at its position.
void SetFinalPassSH(BaseRenderer& renderer, const VisibleNode& node, const Vector4f& ambient, GfxDevice& device)
{
    float sh[kSHCoefficientCount][3] = {};
    const LightProbeSet* probes = ProbesInUse();
    if (probes != nullptr && RendererUsesProbes(renderer))
    {
        // The static_cast is valid because RendererUsesProbes has just found the renderer to be a
        // Renderer by dynamic_cast.
        Renderer& component = static_cast<Renderer&>(renderer);
        const Vector3f position = component.GetLightProbeInterpolationPosition(node.worldAABB.m_Center);
        float coefficients[kLightProbeCoefficientCount];
        float weights[4];
        int cell = -1, steps = 0;
        InterpolateLightProbes(*probes, position, nullptr, coefficients, cell, weights, steps);
        // The copy needs the probe coefficients laid out as sh is, three colour channels for each
        // coefficient, and at least as many floats as sh holds.
        std::memcpy(sh, coefficients, sizeof(sh));
    }
    // Added and not assigned, so the ambient and the probes sum up. The first basis function is
    // the constant 0.2820948: an ambient of 0.2 is stored as about 0.709, and 0.709 * 0.2820948
    // gives 0.2 again.
    sh[0][0] += ambient.x * kAmbientToSH;
    sh[0][1] += ambient.y * kAmbientToSH;
    sh[0][2] += ambient.z * kAmbientToSH;
    SetSHConstants(sh, device.GetBuiltinParamValues());
}

// The record's own choice wins; failing that, the shader's best subshader for path slot 3 is
// taken. The result can be -1, which ParsedSubShaderHas turns into false, and RenderPrePassBase
// then hands the record to the forward queue.
int DeferredSubShader(const RenderQueueNode& record)
{
    if (record.subshaderIndex >= 0)
        return record.subshaderIndex;
    const ShaderKit::ParsedShader* parsed = record.shader != nullptr ? record.shader->GetShaderKitShader() : nullptr;
    return parsed != nullptr ? parsed->bestForPath[3] : -1;
}

bool ParsedSubShaderHas(const RenderQueueNode& record, int subShader)
{
    const ShaderKit::ParsedShader* parsed = record.shader != nullptr ? record.shader->GetShaderKitShader() : nullptr;
    return parsed != nullptr && subShader >= 0 && subShader < parsed->GetSubShaderCount();
}

// Has no checks of its own: call it only after ParsedSubShaderHas has returned true for the same
// record and index.
const ShaderKit::SubShader& SubShaderOf(const RenderQueueNode& record, int subShader)
{
    return record.shader->GetShaderKitShader()->GetSubShader(subShader);
}

// Null when there is no pool or the pool has nothing to give, so callers must test the result. A
// texture taken here has to go back, either through ReleaseTexture or by handing it to the loop
// with AddTempRenderTexture.
RenderTexture* TakeTexture(int width, int height, int depthFormat, int colorFormat)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(width, height, depthFormat, colorFormat) : nullptr;
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    return texture;
}

void ReleaseTexture(RenderTexture* texture)
{
    if (texture != nullptr && GetTempRenderTexturePool() != nullptr)
        GetTempRenderTexturePool()->ReleaseTempBuffer(texture);
}

// Draws into the texture's colour while using a depth buffer that belongs to something else. This
// is how the normals and the light buffer share the camera's depth, and with it the stencil bits
// the base pass wrote.
void BindWithDepth(RenderTexture* texture, RenderSurfaceHandle depth)
{
    RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
    RenderTexture::SetActiveSurfaces(1, &color, depth, texture, 0, kCubeFaceUnknown, 0);
}

void ClearTarget(GfxDevice& device, UInt32 flags, const Vector4f& color)
{
    const float rgba[4] = {color.x, color.y, color.z, color.w};
    device.Clear(flags, rgba, 1.0f, 0);
}

void SetStencil(GfxDevice& device, const GfxStencilState& state, int ref)
{
    device.SetStencilState(device.CreateStencilState(state), ref);
}

void SetDepthAndCull(GfxDevice& device, const GfxDepthState& depth, int cullMode)
{
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = cullMode;
    device.SetRasterState(device.CreateRasterState(raster));
}

// Blending is plain replacement (source times one, target times zero) and only the channel mask
// varies. RenderLight passes 0 while it marks the stencil, then 15, all four channels, straight
// after.
void SetColorWrites(GfxDevice& device, int mask)
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = 1; // one
    blend.dstBlend = blend.dstBlendAlpha = 0; // zero
    blend.renderTargetWriteMask = mask;
    device.SetBlendState(device.CreateBlendState(blend), 0.0f);
}

GfxStencilState DisabledStencil()
{
    return GfxStencilState();
}

// Tells whether a can join the run that first opened. Comparing with the run's first record, and
// not with the one just before, keeps small differences from adding up: with a tolerance of 0.1,
// fades of 0.0, 0.08 and 0.16 break the run at the third.
bool BatchesWith(const RenderQueueNode& a, const RenderQueueNode& first, int subShaderA, int subShaderFirst,
                 float lodTolerance, bool lightmaps)
{
    const VisibleNode& na = *a.visibleNode;
    const VisibleNode& nf = *first.visibleNode;
    // A renderer with static batch index 0 never joins a run. For the others the transform type,
    // material, shader and subshader must be equal, because a batch is drawn with one set of them.
    if (na.renderer->GetStaticBatchIndex() == 0 || na.transformType != nf.transformType ||
        a.material != first.material || a.shader != first.shader || subShaderA != subShaderFirst)
        return false;
    if (lightmaps)
    {
        // The final pass asks for this because it sets the lightmap and its scale and offset
        // outside the batch, so one draw can use just one set of them.
        if (a.lightmapIndex != first.lightmapIndex)
            return false;
        const Vector4f& sa = na.renderer->GetLightmapST();
        const Vector4f& sf = nf.renderer->GetLightmapST();
        if (sa.x != sf.x || sa.y != sf.y || sa.z != sf.z || sa.w != sf.w)
            return false;
    }
    return std::fabs(na.invScale - nf.invScale) < 1e-6f && std::fabs(na.lodFade - nf.lodFade) < lodTolerance &&
           na.renderer->GetPropertyBlockHash() == nf.renderer->GetPropertyBlockHash();
}

// ---- the base pass ----
// What one run of the path keeps between its steps.
struct PrePassState
{
    RenderLoop* loop = nullptr;
    // The target as it was when the path began. The final pass returns to it after the normals,
    // light and shadow textures have been bound in its place.
    RenderSurfaceHandle cameraColor, cameraDepth;
    RenderTexture* cameraTexture = nullptr;
    int viewport[4] = {};
    int width = 0, height = 0;
    bool hdr = false;
    bool linear = false;
};

// The back buffer, or a texture without buffers of its own, is bound as a
// texture is; other targets by their surfaces. The camera's viewport, which
// binding a target replaces, comes back with it.
void BindCameraTarget(const PrePassState& state)
{
    RenderSurfaceHandle color = state.cameraColor;
    if (state.cameraTexture == nullptr || !color.IsValid())
        RenderTexture::SetActive(state.cameraTexture);
    else
        RenderTexture::SetActiveSurfaces(1, &color, state.cameraDepth, state.cameraTexture, 0, kCubeFaceUnknown, 0);
    GetGfxDevice().SetViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
}

// The run under way, for the light pass that its public entry cannot be told.
PrePassState* s_CurrentPrePass = nullptr;
PrePassState* CurrentPrePassState() { return s_CurrentPrePass; }
// Puts back the previous pointer and not null, so a nested run gives the outer one back.
// RenderPrePass declares it after the state it points at, so the pointer is withdrawn before the
// state is destroyed.
struct ScopedPrePassState
{
    explicit ScopedPrePassState(PrePassState& state) : previous(s_CurrentPrePass) { s_CurrentPrePass = &state; }
    ~ScopedPrePassState() { s_CurrentPrePass = previous; }
    PrePassState* previous;
};

// Reads the target and the viewport off the device, so it has to run before the path binds
// anything. Called later, it would record one of the path's own textures as the camera's target.
PrePassState MakePrePassState(RenderLoop& loop, bool linear)
{
    GfxDevice& device = GetGfxDevice();
    PrePassState state;
    state.loop = &loop;
    state.cameraColor = device.GetActiveRenderColorSurface(0);
    state.cameraDepth = device.GetActiveRenderDepthSurface();
    state.cameraTexture = RenderTexture::GetActive();
    if (!state.cameraDepth.IsValid() && state.cameraTexture == nullptr)
        state.cameraDepth = device.GetBackBufferDepthSurface();
    device.GetViewport(state.viewport);
    // The conversion to int cuts off the fraction, and a texture cannot have size 0: a width of
    // 0.4 becomes 0 and is then raised to 1.
    state.width = std::max(1, int(loop.renderRect.width));
    state.height = std::max(1, int(loop.renderRect.height));
    // HDR needs both the camera's wish and a device format for it. The light buffer's format,
    // clear colour, neutral texture, keyword and lighting pass are all chosen from this one flag,
    // so they stay in step.
    state.hdr = loop.camera != nullptr && loop.camera->GetHDR() && device.GetDefaultHDRRTFormat() != 0;
    state.linear = linear;
    return state;
}

// Walks the sorted queue once and splits it. Records with a usable deferred subshader are drawn
// into a new normals texture over the camera's depth, each with a stencil reference that the light
// pass tests later; the others are appended to forwardRecords in queue order. On the way
// receiverBounds grows to hold what may receive shadows. The normals texture is handed to the
// loop, so the caller must not release it.
RenderTexture* RenderPrePassBase(PrePassState& state, RenderQueue& queue, const LayerStencilMap& layers,
                                 RenderQueue& forwardRecords, MinMaxAABB& receiverBounds)
{
    RenderLoop& loop = *state.loop;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* normals = TakeTexture(state.width, state.height, 0, 0);
    if (normals == nullptr)
        return nullptr;
    BindWithDepth(normals, state.cameraDepth);
    RenderLoop::AddTempRenderTexture(loop, normals);
    const bool clearNothing = loop.camera != nullptr && loop.camera->GetClearFlags() == 4;
    // With clear flags 4 only the new normals texture is cleared, and the depth and stencil
    // already in the camera's target stay. Otherwise kClearAll reaches the shared depth buffer
    // too, which is why the final pass clears colour alone.
    ClearTarget(device, clearNothing ? kClearColor : kClearAll, Vector4f(0, 0, 0, 0));

    const GfxStencilState stencil = PrePassBaseStencilState();
    device.SetViewMatrix(loop.worldToCamera.GetPtr());

    const float shadowDistance = loop.shadowCullData != nullptr ? loop.shadowCullData->shadowDistance : 0.0f;
    const bool probesExist = ProbesInUse() != nullptr;
    BatchRenderer batch;
    const RenderQueueNode* runFirst = nullptr;
    int runSubShader = -1, runLength = 0, previousPass = -1, previousRef = -1;
    const ChannelAssigns* channels = nullptr;
    for (const RenderQueueNode& record : queue)
    {
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const Vector3f extent = node.worldAABB.m_Extent;
        const Matrix4x4f& view = loop.worldToCamera;
        // Half the box's size along the view axis: the absolute values of the view matrix's third
        // row weigh the extents, so the result holds for any camera rotation. For a camera looking
        // straight along z, an extent of (1, 1, 2) gives 2.
        const float projectedExtent = std::fabs(view.Get(2, 0)) * extent.x + std::fabs(view.Get(2, 1)) * extent.y +
                                      std::fabs(view.Get(2, 2)) * extent.z;
        // Compares the near side of the box with the shadow distance: depth 50 and half size 2 are
        // in range for a distance of 48 and out of range for 47. Without shadow data the distance
        // is 0.
        const bool inShadowRange = !(record.cameraDepth - projectedExtent > shadowDistance);
        const int subShader = DeferredSubShader(record);
        if (!ParsedSubShaderHas(record, subShader))
        {
            // A leftover widens the bounds only if it is in range and receives shadows, while a
            // record drawn below widens them whatever its settings.
            if (inShadowRange && renderer.GetReceiveShadows())
            {
                receiverBounds.Encapsulate(node.worldAABB.GetMin());
                receiverBounds.Encapsulate(node.worldAABB.GetMax());
            }
            forwardRecords.push_back(record);
            continue;
        }
        // runFirst points into the queue, so the queue must not change while the loop runs;
        // leftovers go into a separate one. The flush has to come before the next object's scale,
        // fade and properties are set, or the waiting draws would be made with them.
        if (runFirst == nullptr || !BatchesWith(record, *runFirst, subShader, runSubShader, kBatchLODFadeTolerance, false))
        {
            batch.Flush();
            runFirst = &record;
            runSubShader = subShader;
            runLength = 0;
        }
        ++runLength;
        SetupObjectScaleAndLODFade(device, node.lodFade, node.invScale);
        ApplyRendererCustomProperties(renderer, device);
        const bool probeLit = probesExist && UsesLightProbes(renderer);
        const int layer = renderer.GetLayer();
        // A layer outside 0 to 31 is not looked up in the map and passes -1 instead, which avoids
        // reading past its entries.
        const int ref = PrePassBaseStencilRef(renderer.IsLightmappedForRendering(), probeLit, inShadowRange,
                                              layer >= 0 && layer < 32 ? layers.layerBit[layer] : -1);
        const ShaderKit::SubShader& sub = SubShaderOf(record, subShader);
        for (int pass = 0; pass < sub.GetPassCount(); ++pass)
        {
            if (sub.GetPass(pass)->GetLightMode() != ShaderKit::kLightModePrePassBase)
                continue;
            // The pass and the stencil reference hold for a whole batch, so waiting draws go out
            // before either changes. Take A, B and C of one run with one base pass: A sets the
            // state, B and C reuse its channels and are just added. If C had another reference, A
            // and B would be flushed first.
            if (pass != previousPass || ref != previousRef)
            {
                batch.Flush();
                SetStencil(device, stencil, ref);
                channels = record.material->SetPassWithShader(pass, record.shader, subShader);
            }
            else if (runLength <= 1)
            {
                // The first record of a new run can meet the same pass number and reference with
                // another material. The batch was flushed when the run opened, so only the state
                // has to be set again.
                SetStencil(device, stencil, ref);
                channels = record.material->SetPassWithShader(pass, record.shader, subShader);
            }
            previousPass = pass;
            previousRef = ref;
            receiverBounds.Encapsulate(node.worldAABB.GetMin());
            receiverBounds.Encapsulate(node.worldAABB.GetMax());
            if (channels != nullptr)
                batch.Add(&renderer, record.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    // The last run has no successor whose start would flush it.
    batch.Flush();
    return normals;
}

// ---- the final pass ----
void RenderPrePassFinal(PrePassState& state, RenderQueue& queue, RenderTexture* lightBuffer)
{
    RenderLoop& loop = *state.loop;
    GfxDevice& device = GetGfxDevice();
    BindCameraTarget(state);
    const bool backBuffer = state.cameraTexture == nullptr;
    // Conversion on write is wanted only when linear colours go into a target that stores sRGB and
    // is not HDR. The back buffer test comes first because it also keeps a null cameraTexture from
    // being read.
    device.SetSRGBWrite(state.linear && !state.hdr && (backBuffer || state.cameraTexture->GetSRGB()));
    if (loop.camera != nullptr)
    {
        // Only the colour is cleared: the depth in the camera's target was laid down by the base
        // pass, and clearing it would lose what the objects are drawn against here.
        const UInt32 flags = loop.camera->GetClearFlags();
        if (flags == 1 || flags == 2)
            ClearTarget(device, kClearColor, ActiveColor(loop.camera->GetBackgroundColor(), state.linear));
    }
    // Used when there is no light buffer, so that materials read "no light" and not a texture left
    // in the global slot from an earlier render.
    Texture* neutral = state.hdr ? static_cast<Texture*>(GetBuiltinBlackTexture())
                                 : static_cast<Texture*>(GetBuiltinWhiteTexture());
    SetGlobalTexture(Names().lightBuffer, lightBuffer != nullptr ? lightBuffer : neutral);
    SetNamedKeyword("HDR_LIGHT_PREPASS_ON", state.hdr);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());

    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const Vector4f ambient = SceneAmbient(state.linear);
    BatchRenderer batch;
    const RenderQueueNode* runFirst = nullptr;
    int runSubShader = -1, runLength = 0, previousPass = -1;
    const ChannelAssigns* channels = nullptr;
    for (const RenderQueueNode& record : queue)
    {
        const int subShader = DeferredSubShader(record);
        // The same test as in the base pass, so both passes split the queue alike: what is skipped
        // here was put into forwardRecords there.
        if (!ParsedSubShaderHas(record, subShader))
            continue;
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // Unlike the base pass, this one compares lightmaps, so two objects that shared a batch
        // there may be drawn apart here.
        if (runFirst == nullptr || !BatchesWith(record, *runFirst, subShader, runSubShader, 1e-6f, true))
        {
            batch.Flush();
            runFirst = &record;
            runSubShader = subShader;
            runLength = 0;
        }
        ++runLength;
        SetupObjectScaleAndLODFade(device, node.lodFade, node.invScale);
        ApplyRendererCustomProperties(renderer, device);
        const ShaderKit::SubShader& sub = SubShaderOf(record, subShader);
        for (int pass = 0; pass < sub.GetPassCount(); ++pass)
        {
            if (sub.GetPass(pass)->GetLightMode() != ShaderKit::kLightModePrePassFinal)
                continue;
            SetFinalPassSH(renderer, node, ambient, device);
            if (lightmaps != nullptr)
                SetupLightmaps(*lightmaps, UInt16(record.lightmapIndex), renderer.GetLightmapST(), false);
            // No stencil reference changes in this pass, so a new pass or the first record of a
            // run is the only reason to flush and set the material again. Later records of the run
            // keep the channels.
            if (pass != previousPass || runLength <= 1)
            {
                batch.Flush();
                channels = record.material->SetPassWithShader(pass, record.shader, subShader);
            }
            previousPass = pass;
            if (channels != nullptr)
                batch.Add(&renderer, record.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    batch.Flush();
    // Turned off again so that draws into other targets after this pass do not inherit the
    // conversion.
    device.SetSRGBWrite(false);
}

// ---- the light pass ----
// The corner of the camera's far plane seen through viewport point (x, y), in camera space.
Vector3f CameraSpacePoint(const Matrix4x4f& inverseProjection, float x, float y, float clipZ)
{
    // Viewport 0 to 1 becomes clip -1 to 1, so (0.5, 0.5) is the centre of the view. clipZ picks
    // the plane: callers pass -1 for the near plane and 1 for the far one.
    const Vector4f clip(x * 2.0f - 1.0f, y * 2.0f - 1.0f, clipZ, 1.0f);
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = inverseProjection.Get(r, 0) * clip.x + inverseProjection.Get(r, 1) * clip.y +
                 inverseProjection.Get(r, 2) * clip.z + inverseProjection.Get(r, 3) * clip.w;
    // The division undoes the projection's perspective; a w of 0 is replaced by 1 so that nothing
    // is divided by zero.
    const float w = out[3] != 0.0f ? out[3] : 1.0f;
    return Vector3f(out[0] / w, out[1] / w, out[2] / w);
}

// The camera-space point at distance d along the ray through viewport point (x, y).
Vector3f CameraPointAtDistance(const Matrix4x4f& inverseProjection, float x, float y, float distance)
{
    // The distance is measured along the view axis and not along the slanted ray: the near-plane
    // point is scaled until its z is -distance. The point (0.1, 0.2, -0.3) with distance 0.6 is
    // scaled by 2 and gives (0.2, 0.4, -0.6). The camera looks down negative z, hence the changed
    // sign.
    const Vector3f p = CameraSpacePoint(inverseProjection, x, y, -1.0f);
    const float z = p.z != 0.0f ? -p.z : 1.0f;
    return p * (distance / z);
}

// Shared by the lights of one light pass and filled in by RenderLighting. Its values stay fixed
// while the lights are drawn, except for lightBuffer, which is null until the first light needs
// it.
struct LightPassContext
{
    PrePassState* state = nullptr;
    RenderTexture* normals = nullptr;
    RenderTexture* lightBuffer = nullptr;
    const LayerStencilMap* layers = nullptr;
    MinMaxAABB receiverBounds;
    Vector4f fade;
    int qualityShadows = 0;
    bool singleOrDirectionalLightmaps = true;
    bool dualLightmaps = false;
    Matrix4x4f projection;
    Matrix4x4f inverseProjection;
    float nearPlane = 0.3f, farPlane = 1000.0f;
};

// Takes the buffer when the first light is drawn, so a view without lights costs no full-size
// texture. Later calls return at once and must not clear, as the lights gather in the same buffer.
// The buffer can still be null afterwards, which RenderLight tests.
void TakeLightBuffer(LightPassContext& context)
{
    if (context.lightBuffer != nullptr)
        return;
    const PrePassState& state = *context.state;
    const int format = state.hdr ? GetGfxDevice().GetDefaultHDRRTFormat() : 0;
    context.lightBuffer = TakeTexture(state.width, state.height, 0, format);
    if (context.lightBuffer == nullptr)
        return;
    BindWithDepth(context.lightBuffer, context.normals->GetDepthSurfaceHandle().IsValid()
                                           ? context.normals->GetDepthSurfaceHandle()
                                           : state.cameraDepth);
    // Colour only: the depth and stencil bound with it carry the base pass's results, which the
    // light draws are tested against.
    ClearTarget(GetGfxDevice(), kClearColor, DeferredLightBufferClearColor(state.hdr));
}

// Covers the pixels the light can reach, with a screen rectangle or with a mesh fitted to its
// volume. RenderLight calls it once to mark the stencil, if it marks at all, and once for each
// lighting draw, so all of them cover the same area.
void DrawLightShape(LightPassContext& context, const ActiveLight& active, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    const Light& light = *active.light;
    const DeferredLightShape shape = ChooseDeferredLightShape(active.type, active.touchesNearPlane,
                                                              active.touchesFarPlane, active.screenRect.height);
    if (shape == kLightShapeQuad)
    {
        // Copied before the two matrices are replaced, so that the camera's view and projection
        // can be put back after the quad; further draws of the same light depend on them.
        float view[16], projection[16];
        std::memcpy(view, device.GetViewMatrix(), sizeof(view));
        std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));
        const Rectf& r = active.screenRect;
        const float corners[4][2] = {
            {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
        Matrix4x4f ortho;
        ortho.SetOrtho(0, 1, 0, 1, 0, context.farPlane);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity.GetPtr());
        device.SetProjectionMatrix(ortho.GetPtr());
        if (device.ImmediateBegin(kPrimitiveQuads))
        {
            for (const auto& corner : corners)
            {
                // The normal slot carries a camera-space position and not a surface normal: the
                // point where the corner's ray meets a plane just beyond the near plane. A near
                // plane of 0.3 gives a distance of 0.3003, which leaves a margin for rounding.
                const Vector3f p = CameraPointAtDistance(context.inverseProjection, corner[0], corner[1],
                                                         context.nearPlane * 1.001f);
                device.ImmediateNormal(p.x, p.y, p.z);
                device.ImmediateVertex(corner[0], corner[1], 0.0f);
            }
            device.ImmediateEnd();
        }
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        return;
    }
    Matrix4x4f localToWorld;
    InvertMatrix3x4(light.GetWorldToLocalMatrix(), localToWorld);
    const float range = light.GetRange();
    Matrix4x4f matrix;
    Mesh* mesh = nullptr;
    if (shape == kLightShapePyramid)
    {
        const float cotangent = light.GetSpotCotangent();
        // Dividing by the cotangent is multiplying by the tangent of the cone's angle: range 10
        // and cotangent 2 give 5. A cotangent of 0 falls back to the range and avoids a division
        // by zero.
        const float side = cotangent != 0.0f ? range / cotangent : range;
        matrix = localToWorld;
        for (int row = 0; row < 3; ++row)
        {
            // Scaling the columns stretches the mesh along the light's own axes before it is
            // rotated into the world. Column 3, the light's position, is left alone.
            matrix.Get(row, 0) *= side;
            matrix.Get(row, 1) *= side;
            matrix.Get(row, 2) *= range;
        }
        mesh = BuiltinMesh(Resources().pyramid, "pyramid.fbx");
    }
    else
    {
        matrix.SetIdentity();
        // A sphere looks the same from all sides, so the light's rotation is left out and only its
        // range and position go into the matrix.
        matrix.Get(0, 0) = matrix.Get(1, 1) = matrix.Get(2, 2) = range;
        const Vector3f& position = light.GetWorldPosition();
        matrix.Get(0, 3) = position.x;
        matrix.Get(1, 3) = position.y;
        matrix.Get(2, 3) = position.z;
        mesh = shape == kLightShapeIcosphere ? BuiltinMesh(Resources().icosphere, "icosphere.fbx")
                                             : BuiltinMesh(Resources().icosahedron, "icosahedron.fbx");
    }
    if (mesh != nullptr)
        DrawMeshWithMatrix(channels, *mesh, matrix, -1, kNoScaleTransform);
}

// Turns the main light's shadow map into a screen-sized texture by drawing one full-screen quad
// with the collect material. Null means that the material or the texture could not be had, and the
// light is then drawn without a shadow texture. It leaves its own target, view and projection set;
// RenderLight sets all three again.
RenderTexture* CollectMainLightShadows(LightPassContext& context, RenderTexture* shadowMap)
{
    Material* collect = HiddenMaterial(Resources().collect, "Hidden/Internal-PrePassCollectShadows");
    const PrePassState& state = *context.state;
    RenderTexture* screen = collect != nullptr ? TakeTexture(state.width, state.height, 0, 0) : nullptr;
    if (screen == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    BindWithDepth(screen, state.cameraDepth);
    // White stays wherever nothing is drawn, so the returned texture has a defined content even
    // when the pass cannot be set.
    ClearTarget(device, kClearColor, Vector4f(1, 1, 1, 1));
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho.GetPtr());
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.GetPtr());
    collect->SetTexture(Names().shadowMapTexture.index, shadowMap);
    if (collect->SetPass(0) != nullptr && device.ImmediateBegin(kPrimitiveQuads))
    {
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& corner : corners)
        {
            // The normal slot carries the far-plane corner. Interpolated over the quad it gives
            // each pixel's ray through the view, from which a position can be found once the
            // pixel's depth is known.
            const Vector3f n = CameraSpacePoint(context.inverseProjection, corner[0], corner[1], 1.0f);
            device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            device.ImmediateNormal(n.x, n.y, n.z);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    return screen;
}

// One light into the light buffer; the main light's screen-space shadow texture is returned.
RenderTexture* RenderLight(LightPassContext& context, const ActiveLight& active, bool isMain)
{
    GfxDevice& device = GetGfxDevice();
    const PrePassState& state = *context.state;
    RenderLoop& loop = *state.loop;
    Light& light = *active.light;
    // RenderLighting fills this slot before it draws the first light. Without the material no
    // light buffer is taken here, and RenderLighting falls back to its small neutral one.
    Material* lighting = Resources().lighting;
    if (lighting == nullptr)
        return nullptr;
    const int type = light.GetType();
    // A light that is not in the lightmaps gets mode 0 and a baked-only one gets 2; any other
    // light brings its own setting. The mode decides the number of draws, the stencil rules and
    // the fades below.
    const int mode = type == kLightBakedOnly ? 2 : (light.GetActuallyLightmapped() ? light.GetLightmappingMode() : 0);

    TakeLightBuffer(context);
    if (context.lightBuffer == nullptr)
        return nullptr;
    const DeferredNames& names = Names();
    light.SetLightKeyword();
    const ColorRGBAf& color = light.GetFinalColor();
    SetGlobalVector(names.lightColor, Vector4f(color.r * 2.0f, color.g * 2.0f, color.b * 2.0f, color.a * 2.0f));
    const float range = light.GetRange();
    const Vector3f& position = light.GetWorldPosition();
    // A range of 10 stores 0.01, so the shader can get squared distance over squared range with
    // one multiplication. A range of 0 stores 0 and avoids a division by zero.
    SetGlobalVector(names.lightPos, Vector4f(position.x, position.y, position.z,
                                             range > 0.0f ? 1.0f / (range * range) : 0.0f));
    const Matrix4x4f& worldToLight = light.GetWorldToLocalMatrix();
    SetGlobalVector(names.lightDir, Vector4f(worldToLight.Get(2, 0), worldToLight.Get(2, 1), worldToLight.Get(2, 2), 0));
    // DrawLightShape makes this choice again by the same rule. The two have to agree, because the
    // flag tells the shader which kind of geometry is coming.
    const bool quad = ChooseDeferredLightShape(type, active.touchesNearPlane, active.touchesFarPlane,
                                               active.screenRect.height) == kLightShapeQuad;
    // A float in the shader: a vector of that name would never reach it.
    if (ShaderKit::g_GlobalProperties != nullptr)
        ShaderKit::g_GlobalProperties->SetFloat(names.lightAsQuad.index, quad ? 1.0f : 0.0f);
    Matrix4x4f lightMatrix;
    light.SetupLightTextureMatrix(worldToLight, lightMatrix);
    GetBuiltinShaderParamValues().SetMatrixParam(kShaderMatLightMatrix, lightMatrix);
    // The light's own cookie wins; a spot light without one gets the default from the render
    // settings, if those are loaded.
    if (Texture* cookie = light.GetCookie())
        lighting->SetTexture(names.lightTexture0.index, cookie);
    else if (type == kLightSpot && GetRenderSettingsPtr() != nullptr)
        lighting->SetTexture(names.lightTexture0.index, GetRenderSettingsPtr()->GetDefaultSpotCookie());
    // "_LightTextureB0" (the built-in attenuation texture) is global already:
    // the render settings set it when they load.

    // Shadows: the map, and for the main light its screen-space collection.
    RenderTexture* shadowTexture = nullptr;
    Vector4f lightShadowData(1.0f - light.GetShadows().m_Strength, 0, 0, 0);
    // All four are needed: a shadow record for this light, the shadow data of the cull, something
    // that can receive a shadow, and a quality setting other than 0. Failing one, the light is
    // drawn with the no-shadow keywords.
    const bool castsShadows = active.shadowedLight != nullptr && loop.shadowCullData != nullptr &&
                              !context.receiverBounds.IsEmpty() && context.qualityShadows != 0;
    if (castsShadows)
    {
        // Quality 1 holds each light to shadow type 1. Any other quality keeps the light's own
        // type, and only type 2 is blurred further down.
        const int shadowType = context.qualityShadows == 1 ? 1 : light.GetShadows().m_Type;
        SetShadowKeywords(type, shadowType, false, true);
        device.SetViewMatrix(loop.worldToCamera.GetPtr());
        // The light drawn before this one left its stencil test on, which could cut holes into the
        // shadow map.
        SetStencil(device, DisabledStencil(), 0);
        Matrix4x4f shadowMatrices[kMaxShadowCascades];
        RenderTexture* shadowMap =
            RenderShadowMap(*loop.shadowCullData, active, context.receiverBounds, false, shadowMatrices);
        if (shadowMap != nullptr)
        {
            SetBuiltinVector("_LightShadowData", lightShadowData);
            if (type == kLightSpot || type == kLightDirectional)
                GetBuiltinShaderParamValues().SetMatrixParam(kShaderMatWorldToShadow, shadowMatrices[0]);
            if (type == kLightDirectional)
            {
                SetCascadedShadowConstants(shadowMatrices, *loop.shadowCullData);
                SetShadowKeywords(type, shadowType, false, false);
                // For a directional light the shadow map is only a step on the way. It is gathered
                // into a screen-sized texture and released at once, and from here on shadowTexture
                // means the screen texture. The keywords are switched around this draw, because
                // gathering and lighting need different variants.
                shadowTexture = CollectMainLightShadows(context, shadowMap);
                ReleaseTexture(shadowMap);
                SetShadowKeywords(type, shadowType, true, true);
                if (shadowTexture != nullptr && shadowType == 2 && SoftShadowsEnabled())
                    shadowTexture = BlurScreenSpaceShadows(shadowTexture, context.farPlane,
                                                           light.GetShadows().m_Softness,
                                                           light.GetShadows().m_SoftnessFade);
            }
            else
                shadowTexture = shadowMap;
            if (shadowTexture != nullptr)
            {
                Vector4f offsets[4];
                // The offsets must fit the texture that will be sampled: the screen texture for a
                // directional light, the shadow map itself for the others.
                CalculateShadowOffsets(shadowTexture->GetWidth(), shadowTexture->GetHeight(), offsets);
                SetBuiltinVector("_ShadowOffsets0", offsets[0]);
                SetBuiltinVector("_ShadowOffsets1", offsets[1]);
                SetBuiltinVector("_ShadowOffsets2", offsets[2]);
                SetBuiltinVector("_ShadowOffsets3", offsets[3]);
                lighting->SetTexture(names.shadowMapTexture.index, shadowTexture);
            }
            // Drawing the shadows has changed the bound target. Without this, the light would be
            // drawn into a shadow texture and not into the light buffer.
            BindWithDepth(context.lightBuffer, context.normals->GetDepthSurfaceHandle().IsValid()
                                                   ? context.normals->GetDepthSurfaceHandle()
                                                   : state.cameraDepth);
        }
        else
            SetNoShadowKeywords();
    }
    else
        SetNoShadowKeywords();
    // The full screen quad, from here on, with the camera's view and projection.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    device.SetProjectionMatrix(context.projection.GetPtr());

    const int passes = DeferredLightStencilPassCount(mode, context.singleOrDirectionalLightmaps);
    const int excluded = LightExcludedStencilBits(*context.layers, light.GetCullingMask());
    const bool pointOrSpot = type == kLightPoint || type == kLightSpot;
    // Marking suits only a point or spot light whose volume lies wholly between the near and far
    // planes. Where a plane cuts the shape, some of its faces are missing and the stencil would
    // miss pixels.
    bool marking = pointOrSpot && mode == 0 && !active.touchesNearPlane && !active.touchesFarPlane;
    if (marking)
    {
        // Without a pass to mark with, the light is drawn unmarked: marking
        // nothing would leave the light's pixels unlit.
        Material* plain = Material::GetDefault();
        const ChannelAssigns* channels = plain != nullptr ? plain->SetPass(0) : nullptr;
        marking = channels != nullptr;
        if (marking)
        {
            const DeferredLightPassState mark = DeferredLightMarkingState(excluded);
            // This draw is meant for the stencil alone. Colour writes come back right after it, or
            // the lighting draws below would leave nothing in the buffer.
            SetColorWrites(device, 0);
            SetDepthAndCull(device, mark.depth, mark.cullMode);
            SetStencil(device, mark.stencil, mark.stencilRef);
            DrawLightShape(context, active, *channels);
            SetColorWrites(device, 15);
        }
    }
    // HDR uses the material's second pass, but a material with a single pass falls back to pass 0,
    // since index 1 would be out of range.
    const int lightingPass = state.hdr && lighting->GetPassCount() >= 2 ? 1 : 0;
    const Vector4f& fade = context.fade;
    const float strength = light.GetShadows().m_Strength;
    for (int i = 0; i < passes; ++i)
    {
        // Shares a lightmapped light between draws with opposite fades. In mode 1 with two draws,
        // draw 0 puts fade.z and fade.w into the shadow data and zeros into the lightmap fade, and
        // draw 1 does the reverse. A mode 0 light keeps the first form throughout.
        const bool s = mode == 0 || i == 0;
        SetBuiltinVector("velmo_LightmapFade", Vector4f(fade.x, fade.y, s ? 0.0f : fade.z, s ? 0.0f : fade.w));
        SetBuiltinVector("_LightShadowData", Vector4f(1.0f - strength, fade.y, s ? fade.z : 0.0f, s ? fade.w : 0.0f));
        if (const ShaderKit::PropertySheet* sheet = lighting->GetProperties())
            if (ShaderKit::TexEnv* texEnv = sheet->GetTexEnv(names.lightTexture0.index))
                texEnv->SetMipBias(-8.0f);
        const ChannelAssigns* channels = lighting->SetPass(lightingPass);
        const DeferredLightPassState pass =
            DeferredLightPassStateFor(mode, context.singleOrDirectionalLightmaps, i, excluded, marking, pointOrSpot,
                                      active.touchesNearPlane, active.touchesFarPlane);
        SetStencil(device, pass.stencil, pass.stencilRef);
        SetDepthAndCull(device, pass.depth, pass.cullMode);
        if (channels != nullptr)
            DrawLightShape(context, active, *channels);
    }
    // Only the main light's shadow texture outlives its draw. Any other goes back to the pool now,
    // so that the next light can use it; a null texture is accepted here.
    if (!isMain)
    {
        ReleaseTexture(shadowTexture);
        return nullptr;
    }
    return shadowTexture;
}
} // namespace

// The light pass: sets up the context, draws the other lights, then the main one, and hands back
// the light buffer and the main light's shadow texture. It needs the normals and stencil of the
// base pass. The device's matrices and wireframe state are put back at the end, but the render
// target is not; RenderPrePassFinal binds the camera's again. Without normals both outputs are
// null.
void RenderLighting(RenderLoop& loop, RenderTexture* normalsBuffer, RenderTexture* depthTexture,
                    const Vector4f& shadowFadeValues, const LayerStencilMap& layerStencilMap, MinMaxAABB receiverBounds,
                    ActiveLights& activeLights, RenderTexture*& lightBuffer, RenderTexture*& mainShadowTexture)
{
    lightBuffer = nullptr;
    mainShadowTexture = nullptr;
    if (normalsBuffer == nullptr)
        return;
    PrePassState standalone = MakePrePassState(loop, false);
    // The run's own state wins when there is one: by now the active target is one of the path's
    // textures, and the standalone state would take that for the camera's. The standalone state
    // serves callers outside RenderPrePass.
    PrePassState* state = CurrentPrePassState() != nullptr ? CurrentPrePassState() : &standalone;
    GfxDevice& device = GetGfxDevice();
    const DeferredNames& names = Names();

    LightPassContext context;
    context.state = state;
    context.normals = normalsBuffer;
    context.layers = &layerStencilMap;
    context.fade = shadowFadeValues;
    context.qualityShadows = GetCurrentShadowQuality().shadows;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const int lightmapsMode = lightmaps != nullptr ? lightmaps->GetLightmapsMode() : 0;
    context.dualLightmaps = lightmapsMode == 1;
    context.singleOrDirectionalLightmaps = !context.dualLightmaps;
    if (!receiverBounds.IsEmpty())
    {
        // A flat receiver such as a ground plane gives a box without height, and growing it by
        // 0.01 on each side gives it some volume. An empty box is left as it is, so that
        // RenderLight still finds it empty and skips the shadows.
        const Vector3f grow(0.01f, 0.01f, 0.01f);
        receiverBounds = MinMaxAABB(receiverBounds.m_Min - grow, receiverBounds.m_Max + grow);
    }
    context.receiverBounds = receiverBounds;
    std::memcpy(context.projection.GetPtr(), device.GetProjectionMatrix(), sizeof(float) * 16);
    InvertMatrix4x4Full(context.projection, context.inverseProjection);
    // The planes are read back from the projection in use. Camera space looks down negative z, so
    // the sign is turned: a near plane at 0.3 gives a point at z -0.3 and a nearPlane of 0.3.
    context.nearPlane = CameraSpacePoint(context.inverseProjection, 0.5f, 0.5f, -1.0f).z * -1.0f;
    context.farPlane = CameraSpacePoint(context.inverseProjection, 0.5f, 0.5f, 1.0f).z * -1.0f;

    DeferredResources& resources = Resources();
    // The return value is not needed: the material lands in resources.lighting, where RenderLight
    // reads it.
    HiddenMaterial(resources.lighting, "Hidden/Internal-PrePassLighting");
    if (gGraphicsCaps.hasDepthTextures && depthTexture != nullptr)
        SetGlobalTexture(names.cameraDepth, depthTexture);
    SetGlobalTexture(names.cameraNormals, normalsBuffer);

    const bool wireframe = device.GetWireframe();
    // In wireframe only the edges of the light shapes and quads would be filled, and most pixels
    // would get no light.
    device.SetWireframe(false);
    float savedWorld[16], savedView[16], savedProjection[16];
    std::memcpy(savedWorld, device.GetWorldMatrix(), sizeof(savedWorld));
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    std::memcpy(savedProjection, device.GetProjectionMatrix(), sizeof(savedProjection));
    Matrix4x4f identity;
    identity.SetIdentity();
    // The quads' corners are given in final coordinates, so no world matrix left from an earlier
    // object may move them.
    device.SetWorldMatrix(identity.GetPtr());

    // A main light sits at index 0. The loop starts after it, so it is drawn once, as the last,
    // and without the screen rectangle test that the others must pass.
    const int first = activeLights.hasMainLight ? 1 : 0;
    for (size_t i = size_t(first); i < activeLights.lights.size(); ++i)
    {
        const ActiveLight& active = activeLights.lights[i];
        if (active.hasScreenRect && active.light != nullptr)
            RenderLight(context, active, false);
    }
    if (activeLights.hasMainLight && !activeLights.lights.empty() && activeLights.lights[0].light != nullptr)
    {
        mainShadowTexture = RenderLight(context, activeLights.lights[0], true);
        // Handed to the loop because it is used after this pass and must not go back to the pool
        // yet.
        if (mainShadowTexture != nullptr)
            RenderLoop::AddTempRenderTexture(loop, mainShadowTexture);
    }

    SetNoShadowKeywords();
    const Vector4f& fade = shadowFadeValues;
    // Each light overwrote this value for its own draws, so it is set once more for the final
    // pass: the real fade with dual lightmaps, otherwise 1 in both z and w.
    SetBuiltinVector("velmo_LightmapFade", Vector4f(fade.x, fade.y, context.dualLightmaps ? fade.z : 1.0f,
                                                    context.dualLightmaps ? fade.w : 1.0f));
    SetStencil(device, DisabledStencil(), 0);

    if (context.lightBuffer == nullptr)
    {
        // No light took a buffer, so a tiny one in the neutral colour will do: each sample reads
        // the same value whatever the size. If even this cannot be had, lightBuffer stays null and
        // the final pass uses a built-in texture.
        context.lightBuffer = TakeTexture(16, 16, 0, state->hdr ? device.GetDefaultHDRRTFormat() : 0);
        if (context.lightBuffer != nullptr)
        {
            RenderTexture::SetActive(context.lightBuffer);
            ClearTarget(device, kClearColor, DeferredLightBufferClearColor(state->hdr));
        }
    }
    lightBuffer = context.lightBuffer;

    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetWireframe(wireframe);
}

// ---- the path ----
void RenderPrePass(RenderLoop& loop, RenderQueue& opaqueQueue, RenderQueue& forwardRecords,
                   RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture,
                   RenderTexture*& mainShadowTexture, ActiveLights& activeLights, bool linear,
                   bool& depthHasOwnDepth)
{
    GfxDevice& device = GetGfxDevice();
    // The base and final passes batch only records that follow each other, so the order has to be
    // settled before either walks the queue.
    SortDeferredBasePass(opaqueQueue);

    // Has to come before the base pass, which binds the normals texture in place of the camera's
    // target.
    PrePassState state = MakePrePassState(loop, linear);
    ScopedPrePassState scoped(state);

    // The camera's shadow fade for strength 1.
    Vector4f fade(0, 0, 0, 0), fadeCenter(0, 0, 0, 0);
    if (loop.shadowCullData != nullptr)
        CalcLightShadowData(*loop.shadowCullData, 1.0f, fade, fadeCenter);
    SetBuiltinVector("velmo_LightmapFade", fade);
    SetBuiltinVector("velmo_ShadowFadeCenterAndType", fadeCenter);
    SetBuiltinVector("velmo_Ambient", SceneAmbient(linear));

    std::vector<UInt32> masks;
    // Walks the manager's whole light list and not just the lights active for this camera. The
    // layer map built from the masks must exist before the base pass, which writes the bits that
    // the lights test later.
    if (LightManager* lights = GetLightManagerPtr())
        for (Light* light = lights->GetFirstLight(); light != nullptr; light = light->GetNextInList())
            masks.push_back(light->GetCullingMask());
    LayerStencilMap layers;
    BuildLayerStencilMap(ComputeLightExcludedLayers(masks.data(), masks.size()), layers);

    MinMaxAABB receiverBounds;
    RenderTexture* normals = RenderPrePassBase(state, opaqueQueue, layers, forwardRecords, receiverBounds);

    depthTexture = nullptr;
    depthHasOwnDepth = false;
    const int renderer = int(device.GetRenderer());
    if (normals != nullptr && renderer == 8)
    {
        // Level 2: the depth is drawn again into a depth texture.
        depthTexture = TakeTexture(state.width, state.height, 2, 1);
        if (depthTexture != nullptr)
        {
            RenderTexture::SetActive(depthTexture);
            ClearTarget(device, kClearAll, Vector4f(0, 0, 0, 0));
            device.SetViewMatrix(loop.worldToCamera.GetPtr());
            for (const RenderQueueNode& record : opaqueQueue)
            {
                const int subShader = DeferredSubShader(record);
                if (!ParsedSubShaderHas(record, subShader))
                    continue;
                const VisibleNode& node = *record.visibleNode;
                SetupObjectScaleAndLODFade(device, node.lodFade, node.invScale);
                ApplyRendererCustomProperties(*node.renderer, device);
                const ShaderKit::SubShader& sub = SubShaderOf(record, subShader);
                for (int pass = 0; pass < sub.GetPassCount(); ++pass)
                {
                    if (sub.GetPass(pass)->GetLightMode() != ShaderKit::kLightModePrePassBase)
                        continue;
                    // The base passes are run again so that this depth comes from the same
                    // geometry as the normals. Nothing is batched here: each record sets its pass
                    // and draws itself.
                    if (const ChannelAssigns* channels = record.material->SetPassWithShader(pass, record.shader, subShader))
                    {
                        device.SetWorldMatrixAndType(node.worldMatrix.GetPtr(), node.transformType);
                        node.renderer->Render(record.subsetIndex, *channels);
                    }
                }
            }
            RenderLoop::AddTempRenderTexture(loop, depthTexture);
            depthHasOwnDepth = true;
        }
    }
    else if (normals != nullptr && renderer == 11)
    {
        // Level 3: the depth buffer is resolved into a texture.
        const int depthFormat = state.cameraTexture != nullptr ? state.cameraTexture->GetDepthFormat() : 2;
        depthTexture = TakeTexture(state.width, state.height, depthFormat, 1);
        if (depthTexture != nullptr)
        {
            RenderLoop::AddTempRenderTexture(loop, depthTexture);
            // Only the destination is named; the source is the depth buffer bound at this moment,
            // still the camera's from the base pass. Nothing may bind another target before this
            // call.
            device.ResolveDepthIntoTexture(depthTexture->GetColorSurfaceHandle(), depthTexture->GetDepthSurfaceHandle());
            depthHasOwnDepth = true;
        }
    }

    // The leftovers' depth joins the texture: the camera wants it, or the main
    // light's shadows are gathered from it (then only its receivers matter).
    const UInt32 depthMode = loop.camera != nullptr ? loop.camera->GetDepthTextureMode() : 0;
    const bool mainLightShadowed = activeLights.hasMainLight && !activeLights.lights.empty() &&
                                   activeLights.lights[0].shadowedLight != nullptr;
    Shader* depthShader = nullptr;
    // The shader is fetched at the end of the chain, so it is asked for only when there is
    // something to draw with it, and it is never null inside the block.
    if (depthTexture != nullptr && gGraphicsCaps.hasDepthTextures && ((depthMode & 1) != 0 || mainLightShadowed) &&
        !forwardRecords.empty() && (depthShader = GetCameraDepthTextureShader()) != nullptr)
    {
        RenderQueue drawn(kMemTempAlloc);
        for (const RenderQueueNode& record : forwardRecords)
        {
            const ShaderKit::ParsedShader* parsed = record.shader != nullptr ? record.shader->GetShaderKitShader() : nullptr;
            const bool forwardSubShader = parsed != nullptr && parsed->bestForPath[2] >= 0;
            // With the lowest bit of depthMode set, each leftover is drawn. Otherwise the depth
            // serves only the main light's shadows: a mode of 2 with a shadowed main light keeps
            // just the receivers whose shader has a subshader for path slot 2.
            if ((depthMode & 1) != 0 || (record.visibleNode->renderer->GetReceiveShadows() && forwardSubShader))
                drawn.push_back(record);
        }
        // A texture with depth of its own holds it there; the camera's depth would not reach it.
        if (depthHasOwnDepth)
            RenderTexture::SetActive(depthTexture);
        else
            BindWithDepth(depthTexture, state.cameraDepth);
        RenderQueueWithReplacement(drawn, loop.worldToCamera, depthShader, "RenderType");
    }

    RenderTexture* lightBuffer = nullptr;
    mainShadowTexture = nullptr;
    // Without normals there is no light pass; lightBuffer stays null and the final pass reads the
    // neutral texture.
    if (normals != nullptr)
        RenderLighting(loop, normals, depthTexture, fade, layers, receiverBounds, activeLights, lightBuffer,
                       mainShadowTexture);
    RenderPrePassFinal(state, opaqueQueue, lightBuffer);
    if (lightBuffer != nullptr)
    {
        device.SetSurfaceFlags(lightBuffer->GetColorSurfaceHandle(), 0, 0xFFFFFFFCu);
        device.SetSurfaceFlags(lightBuffer->GetDepthSurfaceHandle(), 0, 0xFFFFFFFCu);
        // The buffer becomes the loop's to release, after the final pass has read it.
        RenderLoop::AddTempRenderTexture(loop, lightBuffer);
    }

    depthNormalsTexture = nullptr;
    if (loop.camera != nullptr && (loop.camera->GetDepthTextureMode() & 2) != 0)
    {
        Material* combine = HiddenMaterial(Resources().combine, "Hidden/Internal-CombineDepthNormals");
        depthNormalsTexture = combine != nullptr ? TakeTexture(state.width, state.height, 0, 0) : nullptr;
        if (depthNormalsTexture != nullptr)
        {
            RenderTexture::SetActive(depthNormalsTexture);
            ClearTarget(device, kClearColor, Vector4f(0.5f, 0.5f, 1.0f, 1.0f));
            Blit(nullptr, depthNormalsTexture, combine, 0, false);
            RenderLoop::AddTempRenderTexture(loop, depthNormalsTexture);
            SetGlobalTexture(Names().cameraDepthNormals, depthNormalsTexture);
            // Filling the texture changed the bound target and its viewport, and whatever is drawn
            // after this path goes to the camera's.
            BindCameraTarget(state);
        }
    }
    // The steps above may have left another view matrix on the device, so the path ends with the
    // camera's.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
}
