/*
 * Draws one camera's view from its cull results. Visible nodes are expanded into one record per
 * material and split by render queue into an opaque and a transparent list. The opaque list is
 * drawn by the chosen rendering path, then come the skybox, the after-opaque image effects, the
 * transparent list and the depth textures. The loop object carries the camera state, the lists and
 * the lent temporary textures between these steps, and PrepareForRendering must reset it before
 * records are added. The cull result pointers in it are set just for the duration of DoRenderLoop.
 */
#include "Runtime/Camera/RenderLoop.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// Does nothing when the pool does not exist, so it can be called while a loop is deleted without
// one.
void ReturnTempTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

void EmptyTempTextures(RenderLoop& loop)
{
    // Whatever a run left behind goes back: nothing stays lent out past a frame.
    for (int i = 0; i < loop.tempTextureCount; ++i)
    {
        ReturnTempTexture(loop.tempTextures[i]);
        loop.tempTextures[i] = nullptr;
    }
    loop.tempTextureCount = 0;
}

// True for infinity and NaN, the values whose eight exponent bits are all set. Testing the bits
// avoids float comparisons, which are false for NaN.
bool HasNonFiniteExponent(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would typically give -25536
// and reverse the order.
SInt16 SaturateToInt16(int value)
{
    return static_cast<SInt16>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

// The replacement subshader for the object's shader: 0 without a tag; -1 when
// the object's shader has no such tag or no replacement subshader matches.
int FindReplacementSubshader(Shader& objectShader, Shader& replacement, bool hasTag, int tag)
{
    if (!hasTag)
        return 0;
    const ShaderKit::ParsedShader* runtime = objectShader.GetShaderKitShader();
    if (runtime == nullptr)
        return -1;
    const ShaderKit::ShaderTag value = runtime->GetTag(tag, true);
    if (value < 0)
        return -1;
    return replacement.FindSubShaderWithTagValue(tag, value);
}

// Adds a record for each material slot that ends up with a material and a shader. The records
// point at the node, so the cull results must outlive the queues' use. A node whose inverse scale
// is infinite or NaN is left out entirely.
void AddNodeRecords(RenderLoop& loop, const VisibleNode& node, const CameraCullingResults& results)
{
    BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || HasNonFiniteExponent(node.invScale))
        return;
    const Vector3f& center = node.worldAABB.m_Center;
    const float* m = loop.worldToCamera.m_Data;
    // The third row of the column-major matrix applied to the bounds centre, giving its
    // camera-space z. It is negative in front of the camera, which is why cameraDepth stores -z.
    const float z = m[2] * center.x + m[6] * center.y + m[10] * center.z + m[14];
    float sortDistance;
    if (loop.sortByDepth)
        sortDistance = z;
    else
    {
        const Vector3f d = loop.cameraPosition - center;
        // Negated squared distance, so that in both modes a larger value means nearer: an object 5
        // units away gets -25. The square root is not needed for ordering.
        sortDistance = -(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // A positive fudge makes the object sort as if it were farther away. In perspective mode it is
    // subtracted from a squared distance, so its effect there is not in world units.
    sortDistance -= renderer->GetSortingFudge();
    const UInt32 sortingKey = renderer->GetSortingKey();
    Shader* replacement = results.replacementShader;

    const int materialCount = renderer->GetMaterialCount();
    for (int slot = 0; slot < materialCount; ++slot)
    {
        Material* material = renderer->GetMaterial(slot);
        // An empty slot is drawn with the default material rather than skipped.
        if (material == nullptr)
            material = Material::GetDefault();
        if (material == nullptr)
            continue;
        Shader* shader = material->GetShader();
        if (shader == nullptr)
            continue;
        int subshader = -1;
        int queue;
        if (replacement != nullptr)
        {
            // With a replacement shader, a material whose shader has no matching subshader is not
            // drawn at all.
            subshader = FindReplacementSubshader(*shader, *replacement, results.hasReplacementTag, results.replacementTag);
            if (subshader < 0)
                continue;
        }
        // A custom queue on the object's own material wins even under a replacement shader.
        // Otherwise the queue comes from the chosen replacement subshader, then from the object's
        // own shader, with geometry as the fallback.
        if (material->GetCustomRenderQueue() >= 0)
            queue = material->GetCustomRenderQueue();
        else if (replacement != nullptr && replacement->GetShaderKitShader() != nullptr)
            queue = replacement->GetShaderKitShader()->GetSubShaderQueue(subshader);
        else
            queue = shader->GetShaderKitShader() ? shader->GetShaderKitShader()->queue : ShaderKit::kGeometryQueue;

        RenderQueueNode record;
        record.material = material;
        // Only the stored value is clamped; the choice between the opaque and transparent list
        // below uses the full queue number.
        record.renderQueue = SaturateToInt16(queue);
        record.subsetIndex = SaturateToInt16(renderer->GetSubsetIndex(slot));
        record.subshaderIndex = SaturateToInt16(subshader);
        record.materialSlot = SaturateToInt16(slot);
        record.lightmapIndex = renderer->GetLightmapIndex();
        record.staticBatchKey = renderer->GetStaticBatchIndex();
        record.sortDistance = sortDistance;
        record.cameraDepth = -z;
        record.visibleNode = &node;
        record.shader = replacement != nullptr ? replacement : shader;
        // The key packs the layer in its low 16 bits and the order in its high 16. The casts
        // restore the sign, so 0xFFFF reads as -1.
        record.sortingLayer = static_cast<SInt16>(sortingKey & 0xFFFFu);
        record.sortingOrder = static_cast<SInt16>(sortingKey >> 16);
        (queue <= kLastOpaqueRenderQueue ? loop.opaqueQueue : loop.transparentQueue).push_back(record);
    }
}
} // namespace

// The caller owns the loop and must free it with DeleteRenderLoop, which also frees the image
// filters created here.
RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = VELMO_NEW(RenderLoop, kMemRenderer)();
    loop->camera = &camera;
    loop->imageFilters = VELMO_NEW(ImageFilters, kMemRenderer)();
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    // Textures go back to the pool first, while the list that names them still exists.
    EmptyTempTextures(*loop);
    if (loop->imageFilters != nullptr)
        VELMO_DELETE(loop->imageFilters, kMemRenderer);
    VELMO_DELETE(loop, kMemRenderer);
}

void ApplyRendererCustomProperties(BaseRenderer& renderer, GfxDevice& device)
{
    if (const MaterialPropertyBlock* block = renderer.GetCustomProperties())
        device.SetMaterialProperties(*block);
}

// Takes a snapshot of the camera, so camera changes made after this point do not affect sorting in
// the current render. The queues and temporary textures of the previous run are cleared here too.
void RenderLoop::PrepareForRendering(RenderLoop& loop, bool suppressQueueCallbacks, bool hasReplacementShader)
{
    Camera& camera = *loop.camera;
    loop.worldToCamera = camera.GetWorldToCameraMatrix();
    loop.renderRect = camera.GetRenderRectangle();
    loop.cameraPosition = camera.GetPosition();
    const int sortMode = camera.GetTransparencySortMode();
    if (sortMode == kTransparencySortOrthographic)
        loop.sortByDepth = 1;
    else if (sortMode == kTransparencySortPerspective)
        loop.sortByDepth = 0;
    else
        loop.sortByDepth = camera.GetOrthographic() ? 1 : 0;
    loop.suppressQueueCallbacks = suppressQueueCallbacks ? 1 : 0;
    loop.hasReplacementShader = hasReplacementShader ? 1 : 0;
    loop.opaqueQueue.resize_uninitialized(0);
    loop.transparentQueue.resize_uninitialized(0);
    EmptyTempTextures(loop);
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullingResults& cullResults, bool suppressQueueCallbacks)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;

    // RunRenderQueueCallbacks reads this pointer and does nothing while it is null, so callbacks
    // run only inside this function.
    loop.currentCullResults = &cullResults;
    loop.shadowCullData = cullResults.shadowCullData.get();
    // Saved here and put back at the end, so wireframe changes made during the render do not leak
    // out.
    const bool wireframe = device.GetWireframe();

    // Must come before the nodes are added: it empties the queues and sets the matrix, position
    // and sort mode that AddNodeRecords reads.
    RenderLoop::PrepareForRendering(loop, suppressQueueCallbacks, cullResults.replacementShader != nullptr);
    for (const VisibleNode& node : cullResults.visibleNodes)
        AddNodeRecords(loop, node, cullResults);

    const bool linear = IsActiveColorSpaceLinear();
    ActiveLights& lights = cullResults.activeLights;

    // Limits queue callbacks to the opaque range during this half; the transparent half sets its
    // own range below. Without it, a wide range passed by a draw loop could run a callback in both
    // halves.
    loop.queueFirst = kOpaqueQueueFirst;
    loop.queueEnd = kOpaqueQueueEnd;
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthHasOwnDepth = false;
    if (renderingPath == kRenderPathDeferredLighting)
    {
        RenderQueue forwardRecords(kMemTempAlloc);
        RenderTexture* mainShadowTexture = nullptr;
        // Draws what the deferred path can handle and fills forwardRecords with the rest. It may
        // also hand back depth textures and the main light's shadow texture, which the forward
        // pass below reuses.
        RenderPrePass(loop, loop.opaqueQueue, forwardRecords, depthTexture, depthNormalsTexture, mainShadowTexture,
                      lights, linear, depthHasOwnDepth);
        if (!forwardRecords.empty())
        {
            // Records handed over by the deferred loop are drawn unbatched.
            DoForwardShaderRenderLoop(loop, forwardRecords, true, true, mainShadowTexture, lights, linear, false);
            // Forward-drawn objects were not part of the pre-pass, so they are added to its depth
            // textures afterwards.
            RenderLoop::RenderCameraDepthTextures(camera, depthTexture, depthNormalsTexture, forwardRecords,
                                                  depthHasOwnDepth, true, false);
        }
    }
    else if (renderingPath == kRenderPathForward)
        DoForwardShaderRenderLoop(loop, loop.opaqueQueue, true, false, nullptr, lights, linear, true);
    else
        RenderVertexLitQueue(loop, loop.opaqueQueue, true, lights, linear, true);

    // sRGB writes are enabled around the skybox only in linear colour space and are off again
    // before the image effects.
    device.SetSRGBWrite(linear);
    camera.RenderSkybox();
    device.SetSRGBWrite(false);

    // Runs after the skybox and before the transparent objects, so effects at this stage see the
    // opaque scene alone. It may also change the target the transparent half draws to.
    RenderLoop::RenderImageEffects(loop, camera.GetTargetTexture(), true);

    loop.queueFirst = kTransparentQueueFirst;
    loop.queueEnd = kTransparentQueueEnd;
    if (renderingPath != kRenderPathVertexLit)
        DoForwardShaderRenderLoop(loop, loop.transparentQueue, false, false, nullptr, lights, linear, false);
    else
        RenderVertexLitQueue(loop, loop.transparentQueue, false, lights, linear, false);

    // On the forward and vertex-lit paths both textures are still null here, as only the deferred
    // branch sets them.
    RenderLoop::RenderCameraDepthTextures(camera, depthTexture, depthNormalsTexture, loop.transparentQueue,
                                          depthHasOwnDepth, false, false);

    loop.currentCullResults = nullptr;
    loop.shadowCullData = nullptr;
    device.SetWireframe(wireframe);
}

// Runs one stage of image filters. When the camera draws straight to the back buffer, the picture
// is first copied into the filters' source texture, since the filters read from a texture. For the
// after-opaque stage the camera may then be pointed at the filters' final target.
void RenderLoop::RenderImageEffects(RenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque)
{
    Camera& camera = *loop.camera;
    ImageFilters* filters = loop.imageFilters;
    if (filters == nullptr)
        return;
    const bool needsIntermediate = camera.NeedsIntermediateTarget();
    const bool anyFilters = filters->HasImageFilters();
    const bool grabbed = anyFilters && camera.RendersToBackBufferDirectly(needsIntermediate);
    if (grabbed)
    {
        RenderTexture* source =
            afterOpaque ? filters->GetFirstTexture() : filters->GetStageSource(needsIntermediate, true);
        if (source != nullptr)
        {
            GfxDevice& device = GetGfxDevice();
            device.IgnoreNextRestoreOfActiveTarget();
            const RectInt rect = RoundRectToInt(camera.GetPixelRect());
            if (!source->IsCreated())
                source->Create();
            // The copy is cut to the smaller of the camera rectangle and the texture: an 800 wide
            // view into a 640 wide texture copies 640.
            const int width = std::min(rect.width, source->GetWidth());
            const int height = std::min(rect.height, source->GetHeight());
            device.GrabIntoRenderTexture(source->GetColorSurfaceHandle(), source->GetDepthSurfaceHandle(), rect.x,
                                         rect.y, width, height);
            source->SetTexelHeightSign(false);
        }
    }
    // Called even when there are no filters or nothing was grabbed, so the stage can still deliver
    // an intermediate target.
    filters->DoRender(targetTexture, needsIntermediate, afterOpaque, grabbed, camera.GetUsingHDR());
    // Without filters or an intermediate the camera keeps drawing where it was.
    if (afterOpaque && !grabbed && (anyFilters || filters->GetFinalTarget() != nullptr))
        camera.SetCurrentTargetTexture(filters->GetFinalTarget());
}

// The loop takes charge of returning the texture, at CleanupAfterRendering, at the next
// PrepareForRendering or on deletion. Callers must not release it themselves, even when the list
// is full, because it is then returned at once.
void RenderLoop::AddTempRenderTexture(RenderLoop& loop, RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (loop.tempTextureCount >= kMaxTempRenderTextures)
    {
        // Never write past the list; the texture goes back at once rather than stay lent out.
        ErrorString("Too many temporary render textures in one camera render");
        ReturnTempTexture(texture);
        return;
    }
    loop.tempTextures[loop.tempTextureCount++] = texture;
}

void RenderLoop::CleanupAfterRendering(RenderLoop& loop)
{
    EmptyTempTextures(loop);
    ShaderKit::ReleaseGrabTextures();
}

// Runs the callbacks registered for queues from fromQueue up to but not including toQueue, cut to
// the half being drawn. A request for 2000 to 3000 while the window ends at 2500 covers 2000 to
// 2499. Draw loops can therefore call it for each gap between records without running a callback
// twice, if their ranges do not overlap.
void RunRenderQueueCallbacks(const RenderLoop& loop, int fromQueue, int toQueue)
{
    if (loop.suppressQueueCallbacks || loop.currentCullResults == nullptr)
        return;
    CameraManager* manager = GetCameraManagerPtr();
    if (manager == nullptr)
        return;
    const int first = std::max(fromQueue, loop.queueFirst);
    const int end = std::min(toQueue, loop.queueEnd);
    if (first >= end)
        return;
    // Taken first: a callback may remove itself (or another) from the map.
    const CameraManager::RenderableMap& renderables = manager->GetRenderables();
    dynamic_array<Renderable*> callbacks(kMemTempAlloc);
    for (auto it = renderables.lower_bound(first); it != renderables.end() && it->first < end; ++it)
        callbacks.push_back(it->second);
    // The cull results are read again for each call, so they must stay set until the last callback
    // returns.
    for (Renderable* callback : callbacks)
        callback->RenderRenderable(*loop.currentCullResults);
}
