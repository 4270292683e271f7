/*
 * Runs a camera's image filters in two stages, one after the opaque objects and one at the end.
 * Filters sit in two lists ordered by component position. Prepare takes the two stage textures
 * from the temporary pool, DoRender passes the image from filter to filter, and the final stage
 * gives the textures back, so the after-opaque stage has to run before it. While a stage runs,
 * s_Chain tells Blit which textures are its ends, so that a filter drawing to the stage's
 * destination can use the source's depth. Blit draws a full-screen quad and restores the device's
 * matrices.
 */
#include "Runtime/Camera/ImageFilters.h"
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
constexpr int kFilterHideFlags = 13;
constexpr int kFilterDepthFormat = 2;

// The blit chain: a stage started from inside a filter saves and restores it.
struct BlitChainState
{
    // True from the moment a filter's output is set up until its render function returns; source
    // and destination are the ends of the whole stage, not of the single filter.
    bool insideFilter = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
BlitChainState s_Chain;
bool s_ReportedUnusable = false;
SInt32 s_BlitCopyMaterialID = 0;

int MainTexName()
{
    static const int name = FastPropertyName("_MainTex").index;
    return name;
}

bool FiltersUsable()
{
    return RenderTexture::IsUsable() && gGraphicsCaps.npotRenderTextureLevel > 0;
}

// Takes a temporary texture from the pool, or returns null without a pool or device. sRGB
// conversion is requested only for LDR textures in linear colour space; HDR ones are always taken
// as linear.
RenderTexture* GetFilterTexture(bool withDepth, bool hdr, bool linear, int antiAliasing)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr || !IsGfxDevicePresent())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    const int readWrite = linear && !hdr ? kTempBufferReadWriteSRGB : kTempBufferReadWriteLinear;
    RenderTexture* texture =
        pool->GetTempBuffer(-1, -1, withDepth ? kFilterDepthFormat : 0, format, 0, readWrite, antiAliasing);
    // Blit reads the sign of the texel height to decide whether to flip, so it is set here rather
    // than left as an earlier user of the pooled texture had it.
    if (texture != nullptr)
        texture->SetTexelHeightSign(true);
    return texture;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

// Gives -1 for a missing component or one without a game object, which sorts such filters ahead of
// the others.
int ComponentPosition(const Component* component)
{
    if (component == nullptr)
        return -1;
    GameObject* gameObject = component->GetGameObject();
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

// The surfaces for rt, and whether the depth is the chain source's.
bool FilterTargetSurfaces(RenderTexture* rt, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    if (rt != nullptr && !rt->IsCreated())
        rt->Create();
    RenderTexture* source = s_Chain.source;
    // The source's depth is lent to the destination only inside a filter and only when both have
    // the same size, since colour and depth are bound together. Any other target uses its own
    // depth, and a null target means the back buffer.
    if (s_Chain.insideFilter && rt != nullptr && rt == s_Chain.destination && source != nullptr &&
        rt->GetWidth() == source->GetWidth() && rt->GetHeight() == source->GetHeight())
    {
        if (!source->IsCreated())
            source->Create();
        color = rt->GetColorSurfaceHandle();
        depth = source->GetDepthSurfaceHandle();
        return true;
    }
    if (rt != nullptr)
    {
        color = rt->GetColorSurfaceHandle();
        depth = rt->GetDepthSurfaceHandle();
    }
    else if (IsGfxDevicePresent())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    return false;
}

void DrawFullScreenQuad(GfxDevice& device, bool flip)
{
    if (!device.ImmediateBegin(kPrimitiveQuads))
        return;
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    static const float kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (const float* corner : kCorners)
    {
        // The corners run from 0 to 1 to match the orthographic projection Blit sets, and the
        // depth of 0.1 lies within its range. Flipping turns v into 1 - v, so the bottom edge
        // reads the top row.
        device.ImmediateTexCoordAll(corner[0], flip ? 1.0f - corner[1] : corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.1f);
    }
    device.ImmediateEnd();
}
} // namespace

// ---- The filter lists ----

ImageFilters::~ImageFilters()
{
    ReturnTexture(m_FirstTexture);
    // Both members may name the same texture, which must go back to the pool only once.
    if (m_SecondTexture != m_FirstTexture)
        ReturnTexture(m_SecondTexture);
}

void ImageFilters::ReturnTexture(RenderTexture* texture) { ReleaseToPool(texture); }

// Searches from the end for the last filter whose component is not after the new one and inserts
// behind it. With positions 1, 3, 3, a new 3 goes to index 3, a new 2 to index 1 and a new 0 to
// the front, so equal positions keep the order in which they were added.
void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaque : m_Final;
    const int position = ComponentPosition(filter.component);
    size_t insertAt = 0;
    for (size_t i = list.size(); i-- > 0;)
    {
        if (ComponentPosition(list[i].component) <= position)
        {
            insertAt = i + 1;
            break;
        }
    }
    list.insert(list.begin() + insertAt, filter);
}

// Looks in both lists whatever filter.afterOpaque says, and removes all entries with the same
// component and function. Walking backwards keeps an erase from shifting entries not yet visited.
void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    for (dynamic_array<ImageFilter>* list : {&m_AfterOpaque, &m_Final})
    {
        for (size_t i = list->size(); i-- > 0;)
        {
            const ImageFilter& entry = (*list)[i];
            if (entry.component == filter.component && entry.renderFunction == filter.renderFunction)
                list->erase(list->begin() + i);
        }
    }
}

// Must agree with GetStageDestination: the final stage reads the second texture exactly when an
// after-opaque filter has run and was sent there. With an empty after-opaque list nothing was
// written to it, so the first texture is still the source.
RenderTexture* ImageFilters::GetStageSource(bool usesOpaqueTarget, bool rendersToTarget) const
{
    const bool second = !m_AfterOpaque.empty() && (!m_Final.empty() || usesOpaqueTarget) &&
                        (usesOpaqueTarget || !rendersToTarget);
    return second ? m_SecondTexture : m_FirstTexture;
}

RenderTexture* ImageFilters::GetStageDestination(RenderTexture* target, bool usesOpaqueTarget,
                                                 bool rendersToTarget) const
{
    if ((!m_Final.empty() && !rendersToTarget) || usesOpaqueTarget)
        return m_SecondTexture;
    return target;
}

void ImageFilters::Prepare(bool usesOpaqueTarget, bool hdr, int antiAliasing)
{
    if (!HasImageFilters() && !usesOpaqueTarget)
        return;
    if (!FiltersUsable())
    {
        // Reported once, because this would otherwise be logged on every call.
        if (!s_ReportedUnusable)
        {
            s_ReportedUnusable = true;
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    const bool linear = IsActiveColorSpaceLinear();
    m_FirstTexture = GetFilterTexture(true, hdr, linear, antiAliasing);
    // The second texture receives the output of the after-opaque filters, so a single filter among
    // them that converts to LDR makes an HDR format needless there.
    bool hdr2 = hdr;
    for (const ImageFilter& filter : m_AfterOpaque)
        if (filter.transformsToLDR)
            hdr2 = false;
    m_SecondTexture = GetFilterTexture(false, hdr2, linear, antiAliasing);
}

void ImageFilters::DoRender(RenderTexture* target, bool usesOpaqueTarget, bool afterOpaque, bool rendersToTarget,
                            bool hdr)
{
    if (!FiltersUsable() || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    m_FinalTarget = device.GetActiveRenderTexture();

    RenderTexture* source;
    RenderTexture* destination;
    if (afterOpaque)
    {
        source = m_FirstTexture;
        destination = GetStageDestination(target, usesOpaqueTarget, rendersToTarget);
    }
    else
    {
        source = GetStageSource(usesOpaqueTarget, rendersToTarget);
        destination = target;
    }

    // Saved so that a stage started from inside another stage's filter can hand the outer chain
    // back at the end.
    const BlitChainState saved = s_Chain;
    s_Chain.source = source;
    s_Chain.destination = destination;
    s_Chain.insideFilter = false;

    const bool linear = IsActiveColorSpaceLinear();
    // hdr drops to false once a filter converts the image; stageHDR remembers how the stage began.
    const bool stageHDR = hdr;
    // A copy: a filter may add or remove filters while it runs.
    const dynamic_array<ImageFilter> filters = afterOpaque ? m_AfterOpaque : m_Final;
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    // Two textures take turns as input and output. With three filters, the first writes source to
    // a new spare, the second writes that back into source, and the third writes source to
    // destination; the spare left over then returns to the pool.
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* output;
        if (i + 1 < filters.size())
        {
            // After a conversion the rest of the chain is LDR, so an HDR spare is exchanged before
            // it is written to. If it was one of the stage textures, the member must follow, or it
            // would still name a texture already released.
            if (filter.transformsToLDR && hdr)
            {
                hdr = false;
                if (spare != nullptr)
                {
                    RenderTexture* replacement = GetFilterTexture(false, false, linear, 1);
                    if (spare == m_FirstTexture)
                        m_FirstTexture = replacement;
                    if (spare == m_SecondTexture)
                        m_SecondTexture = replacement;
                    ReleaseToPool(spare);
                    spare = replacement;
                }
            }
            if (spare == nullptr)
                spare = GetFilterTexture(false, hdr, linear, 1);
            output = spare;
        }
        else
            output = destination;

        s_Chain.insideFilter = true;
        RenderSurfaceHandle color, depth;
        const bool sharedDepth = FilterTargetSurfaces(output, color, depth);
        if (output != nullptr)
            device.DiscardContents(color);
        // Depth borrowed from the source, or belonging to the back buffer, has to survive, so it
        // is not discarded; an output's own depth holds nothing the filter needs.
        if (output == nullptr || sharedDepth)
            device.IgnoreNextRestoreOfSurface(depth);
        else
            device.DiscardContents(depth);
        if (filter.renderFunction != nullptr)
            filter.renderFunction(filter.component, current, output);
        s_Chain.insideFilter = false;

        // A spare the filter did not write into would be lost: back to the pool.
        if (spare != nullptr && spare != output && spare != m_FirstTexture && spare != m_SecondTexture)
            ReleaseToPool(spare);
        // The input of a converting filter is given back instead of becoming the next spare, so
        // the following filter takes a fresh LDR texture. The members are cleared first to keep
        // the end of the stage from releasing it again.
        if (filter.transformsToLDR && stageHDR && !hdr)
        {
            if (current == m_FirstTexture)
                m_FirstTexture = nullptr;
            if (current == m_SecondTexture)
                m_SecondTexture = nullptr;
            ReleaseToPool(current);
            spare = nullptr;
        }
        else
        {
            if (current != nullptr)
                current->SetTexelHeightSign(true);
            spare = current;
        }
        current = output;
    }

    // With no final filters nothing has moved the image out of the opaque target, so it is copied
    // to the destination here.
    if (!afterOpaque && usesOpaqueTarget && filters.empty())
    {
        BlitCopy(source, destination);
        m_FinalTarget = destination;
    }
    else if (!filters.empty())
        m_FinalTarget = destination;

    // The stage textures are left out because the members still own them, and the destination and
    // target because they belong to the caller or to the next stage.
    for (RenderTexture* texture : {spare, current})
    {
        if (texture != nullptr && texture != m_FirstTexture && texture != m_SecondTexture &&
            texture != destination && texture != target)
            ReleaseToPool(texture);
    }

    // The after-opaque stage keeps its textures for the final stage to read. Here they go back to
    // the pool, so m_FinalTarget must not go on naming the second one.
    if (!afterOpaque)
    {
        if (m_FinalTarget == m_SecondTexture)
            m_FinalTarget = nullptr;
        ReleaseToPool(m_FirstTexture);
        if (m_SecondTexture != m_FirstTexture)
            ReleaseToPool(m_SecondTexture);
        m_FirstTexture = nullptr;
        m_SecondTexture = nullptr;
    }

    device.SetSRGBWrite(false);
    s_Chain = saved;
}

// ---- Blit ----

void GetFilterTargetSurfaces(RenderTexture* rt, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    FilterTargetSurfaces(rt, color, depth);
}

bool IsInsideImageFilter() { return s_Chain.insideFilter; }

void ResetImageFilterErrorForTests() { s_ReportedUnusable = false; }

Material* GetBlitCopyMaterial()
{
    if (Material* material = PPtr<Material>::Dereference(s_BlitCopyMaterialID))
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->LookupShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateForShader(shader, kFilterHideFlags);
    s_BlitCopyMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Draws with all passes of the copy material and sets the destination itself; without the copy
// shader nothing is drawn.
void BlitCopy(Texture* source, RenderTexture* destination)
{
    Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
        return;
    Blit(source, destination, material, -1, true);
}

// Pass -1 draws every pass in order, and a material with three passes otherwise accepts 0 to 2. If
// setRenderTarget is false, the quad goes to the target already active, unless that one is
// multisampled.
void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool setRenderTarget)
{
    if (!IsGfxDevicePresent() || material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // A call from outside a frame opens one for itself and closes it at the end; inside a frame
    // the caller's is left open.
    const bool openedFrame = !device.IsInsideFrame();
    if (openedFrame)
    {
        device.BeginFrame();
        device.IsValidState();
    }

    RenderTexture* active = device.GetActiveRenderTexture();
    const bool msaa = active != nullptr && active->GetAntiAliasing() > 1;
    if (msaa || setRenderTarget)
    {
        RenderSurfaceHandle color, depth;
        FilterTargetSurfaces(destination, color, depth);
        RenderTexture::SetActiveSurfaces(1, &color, depth, destination, 0, kCubeFaceUnknown, msaa ? 2u : 0u);
        RenderTexture::SetSRGBWrite(destination);
    }

    bool flip = false;
    if (source != nullptr)
    {
        // A material without _MainTex is drawn as it is, and a null source leaves the texture the
        // material already has.
        if (material->HasProperty(MainTexName()))
            material->SetTexture(MainTexName(), source);
        flip = source->GetTexelSizeY() < 0.0f;
    }

    // The matrices are copied by value, because the sets below change the device's own.
    Matrix4x4f world, view, projection;
    std::memcpy(world.m_Data, device.GetWorldMatrix(), sizeof(world.m_Data));
    std::memcpy(view.m_Data, device.GetViewMatrix(), sizeof(view.m_Data));
    std::memcpy(projection.m_Data, device.GetProjectionMatrix(), sizeof(projection.m_Data));
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(identity.GetPtr());

    const int passCount = material->GetPassCount();
    if (pass == -1)
    {
        for (int i = 0; i < passCount; ++i)
        {
            material->SetPass(i, 0);
            DrawFullScreenQuad(device, flip);
        }
    }
    else if (pass >= 0 && pass < passCount)
    {
        material->SetPass(pass, 0);
        DrawFullScreenQuad(device, flip);
    }
    else
        ErrorString("Invalid pass number for Graphics.Blit");

    // An invalid pass also arrives here after its error, so the matrices and the frame are put
    // back in that case too.
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    if (openedFrame)
        device.EndFrame();
}
