/*
 * Manages textures that the graphics device renders into: their parameters, their surfaces and the
 * choice of the active target. Create checks the parameters against the device's capabilities,
 * makes colour, resolve and depth surfaces around the object's texture IDs and books their memory;
 * DestroySurfaces undoes that. SetActive creates a texture on demand and passes its surfaces to
 * SetActiveSurfaces, which resolves an outgoing multisampled target before viewport and projection
 * state follow the new one. Objects join a process-wide list in PostLoad, which ReleaseAll walks
 * when the device reloads.
 */
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include <algorithm>
#include <climits>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GLES/RenderSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/ActiveColorSpace.h"

IMPLEMENT_OBJECT_CLASS(RenderTexture)

namespace
{
constinit IntrusiveList<RenderTexture> s_RenderTextures;
// The sum of m_RegisteredMemory over the textures whose surfaces exist; Create adds to it and
// DestroySurfaces subtracts.
SInt64 s_TotalMemory = 0;
int s_GrabCount = 0;
bool s_ReloadRegistered = false;

// Bytes per pixel of each colour format, for memory accounting.
constexpr int kColorBytes[] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};

// Levels of a chain down to 1x1 from the larger side.
int CountLevels(int width, int height)
{
    // Only the larger side counts: 256x64 halves eight times to reach 1 and gives 9 levels.
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

bool IsHalfFloatOrDepthFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatARGBHalf || format == kRTFormatShadowMap ||
           format == kRTFormatRGHalf || format == kRTFormatRHalf;
}

bool IsLinearRendering() { return GetActiveColorSpace() == 1; }

bool IsBackBufferSurface(RenderSurfaceHandle surface)
{
    return surface.IsValid() && surface.object->isBackBuffer != 0;
}

void ReleaseAllForReload(void*) { RenderTexture::ReleaseAll(); }
} // namespace

// The depth texture ID is taken for the object's whole life, and Create decides whether a depth
// surface uses it. The object is not in the list yet, so ReleaseAll reaches it only after
// PostLoad.
RenderTexture::RenderTexture(MemLabelId label, int mode) : Texture(label, mode), m_ListNode(this)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    m_DepthTextureID = CreateTextureIDForTexture();
}

// Surfaces go first because they are built on the texture IDs; the depth ID is freed after them.
// Leaving the list keeps ReleaseAll from reaching a destroyed object.
RenderTexture::~RenderTexture()
{
    Release();
    m_ListNode.RemoveFromList();
    FreeTextureIDForTexture(m_DepthTextureID);
    m_DepthTextureID = 0;
}

void RenderTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The sizes must be clamped before the texel size is computed from them.
    CheckParameters();
    s_RenderTextures.PushBack(m_ListNode);
    UpdateTexelSize();
}

int RenderTexture::GetMemoryUsage() const
{
    // Samples multiply the whole estimate, and the result saturates instead of wrapping. A
    // 4096x4096 target with 16 bytes per pixel, 8 samples and no depth comes to 2147483648 bytes,
    // one more than INT_MAX, and is reported as INT_MAX.
    const SInt64 bytes = EstimateMemory() * std::max(m_AntiAliasing, 1);
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

// ---------------------------------------------------------------------------
// Parameters

bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    // A setter that gets true returns without a change, because the existing surfaces were made
    // from the old parameters.
    if (!IsCreated())
        return false;
    ReportTextureError(message, this);
    return true;
}

bool RenderTexture::IsSizePowerOfTwo() const { return IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height); }

bool RenderTexture::EffectiveMipMap(bool requested) const
{
    // No flags forbid mipmapped cube or volume targets on these devices.
    return requested && gGraphicsCaps.hasRenderTextureMips;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetDepthFormat(int depthFormat)
{
    if (RefuseWhenCreated("Setting depth of render texture that is loaded not supported!"))
        return;
    m_DepthFormat = depthFormat;
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhenCreated("Changing format of render texture that is loaded not supported!"))
        return;
    // The default format is exchanged for the device's own choice at once, so later checks see the
    // actual format. Without a device it stays as given.
    if (format == kRTFormatDefault && IsGfxDevicePresent())
        format = GetGfxDevice().GetDefaultRTFormat();
    m_ColorFormat = format;
    if (IsDepthFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    // The comparison comes before the guard, so setting the current dimension again is silent even
    // on a created texture.
    if (dimension == m_Dimension)
        return;
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetAntiAliasing(int antiAliasing)
{
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
    {
        ReportTextureError("Invalid antiAliasing value (must be 1, 2, 4 or 8)", this);
        return;
    }
    if (antiAliasing == m_AntiAliasing)
        return;
    if (RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = antiAliasing;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The comparison uses the effective value, so asking for mip maps on a device without support
    // counts as asking for none.
    const bool effective = EffectiveMipMap(mipMap);
    if (effective == m_MipMap)
        return;
    if (RefuseWhenCreated("Setting mipmap mode of render texture that is loaded not supported!"))
        return;
    m_MipMap = effective;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    if (RefuseWhenCreated("Changing srgb mode of render texture that is loaded not supported!"))
        return;
    // The result depends on the colour format held at this moment, so the format has to be set
    // first. The default HDR format does not get the flag, nor does any format outside linear
    // rendering.
    const int defaultHDR = IsGfxDevicePresent() ? GetGfxDevice().GetDefaultHDRRTFormat() : kRTFormatDefaultHDR;
    m_SRGB = sRGB && IsLinearRendering() && m_ColorFormat != defaultHDR;
}

void RenderTexture::CheckParameters()
{
    // The order matters: sizes are clamped, then a cube takes its height from its width, and only
    // then is the size tested for powers of two. A 256x100 cube thus becomes 256x256 and may keep
    // repeat wrapping, while a 256x100 2D texture is switched to clamp.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    if (!IsSizePowerOfTwo() && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsHalfFloatOrDepthFormat(m_ColorFormat) && !gGraphicsCaps.hasHalfFloatLinearFilter)
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
}

int RenderTexture::GetColorBytesPerPixel(int format)
{
    // A format outside the table, negative included, counts as 0 bytes instead of reading past the
    // array.
    return format >= 0 && format < int(sizeof(kColorBytes) / sizeof(kColorBytes[0])) ? kColorBytes[format] : 0;
}

int RenderTexture::GetDepthBytesPerPixel(int depthFormat)
{
    return depthFormat == kDepthFormat16 ? 2 : depthFormat == kDepthFormat24 ? 4 : 0;
}

SInt64 RenderTexture::EstimateMemory() const
{
    // The products are 64-bit so that large sizes do not overflow. For 256x256 at four bytes per
    // pixel the colour part is 262144, a mip chain adds a third (87381) and 24-bit depth adds
    // 262144 more: 611669 bytes. Cube faces and volume slices multiply the colour part only.
    const SInt64 pixels = SInt64(m_Width) * SInt64(m_Height);
    const bool depthAsColor = (m_ColorFormat == kRTFormatDepth && gGraphicsCaps.hasDepthTextures) ||
                              (m_ColorFormat == kRTFormatShadowMap && gGraphicsCaps.hasNativeShadowMaps);
    SInt64 color = depthAsColor ? 0 : pixels * GetColorBytesPerPixel(m_ColorFormat);
    if (m_Dimension == kTexDimCube)
        color *= 6;
    else if (m_Dimension == kTexDim3D)
        color *= m_VolumeDepth;
    if (m_MipMap && gGraphicsCaps.hasRenderTextureMips)
        color += color / 3;
    return color + pixels * GetDepthBytesPerPixel(m_DepthFormat);
}

// ---------------------------------------------------------------------------
// Surfaces

bool RenderTexture::IsUsable() { return gGraphicsCaps.hasRenderToTexture; }

bool RenderTexture::Create()
{
    if (!IsUsable() || !IsGfxDevicePresent())
        return false;
    // Surfaces of an earlier Create go first, while m_RegisteredMemory still holds their share. A
    // check that fails below therefore leaves the texture without surfaces.
    DestroySurfaces();
    GfxDevice& device = GetGfxDevice();
    // Surfaces made on a lost context must go when the device reloads.
    RegisterDeviceReload();

    if (m_Width < 1 || m_Height < 1)
    {
        ReportTextureError("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsSizePowerOfTwo() || m_Width != m_Height))
    {
        ReportTextureError("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                           this);
        return false;
    }
    // Only power-of-two sizes are shrunk to fit; any other size fails. Both sides halve together,
    // so 4096x1024 becomes 2048x512 on a device that stops at 2048, and the result has no side
    // below 4. The reduced size stays in m_Width and m_Height.
    if (!device.IsValidRenderTargetSize(m_Width, m_Height))
    {
        if (!IsSizePowerOfTwo())
        {
            ReportTextureError("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        if (gGraphicsCaps.maxRenderTextureSize <= 3)
        {
            ReportTextureError("RenderTexture.Create failed: maxRenderTextureSize is too small", this);
            return false;
        }
        // A device that refuses even 4x4 must not hold us here.
        while (!device.IsValidRenderTargetSize(m_Width, m_Height))
        {
            if (m_Width <= 4 && m_Height <= 4)
            {
                ReportTextureError("RenderTexture.Create failed: requested size is too large.", this);
                return false;
            }
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range test has to come before the table lookup, which uses the format as its index.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ReportTextureError("RenderTexture.Create failed: format unsupported.", this);
        return false;
    }
    const bool powerOfTwo = IsSizePowerOfTwo();
    if (!powerOfTwo && gGraphicsCaps.npotRenderTextureLevel == 0)
    {
        ReportTextureError("RenderTexture.Create failed: non-power-of-two sizes not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!gGraphicsCaps.hasRenderToCubemap || IsDepthFormat(m_ColorFormat)))
    {
        ReportTextureError("RenderTexture.Create failed: cubemap not supported.", this);
        return false;
    }
    // The 3D textures of these devices are renderable wherever they exist.
    if (m_Dimension == kTexDim3D && !gGraphicsCaps.has3DTextures)
    {
        ReportTextureError("RenderTexture.Create failed: volume texture not supported.", this);
        return false;
    }

    const bool mipmapped = EffectiveMipMap(m_MipMap) && powerOfTwo;
    // Only 2D targets on a device with multisampling get more than one sample. The others fall
    // back to 1 without an error, and m_AntiAliasing keeps the requested value.
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    if (!gGraphicsCaps.hasMultiSample || m_Dimension != kTexDim2D)
        samples = 1;
    // When the device does not resolve by itself, a second, single-sampled surface carries the
    // colour texture and the multisampled one gets none. The texture then shows new pixels only
    // after ResolveAntiAliasedSurface.
    const bool ownResolve = samples > 1 && !gGraphicsCaps.hasMultiSampleAutoResolve;

    TextureID colorTexture = 0, resolveTexture = 0, depthTexture = 0;
    // For depth and shadow-map formats that the device can sample, m_TextureID goes to the depth
    // surface, so sampling this texture reads depth.
    const bool depthIsTexture = (m_ColorFormat == kRTFormatDepth && gGraphicsCaps.hasDepthTextures) ||
                                (m_ColorFormat == kRTFormatShadowMap && gGraphicsCaps.hasNativeShadowMaps);
    m_DepthSampled = false;
    if (depthIsTexture)
        depthTexture = m_TextureID;
    else
    {
        if (ownResolve)
            resolveTexture = m_TextureID;
        else
            colorTexture = m_TextureID;
        // Depth textures as depth attachments: the packed depth-stencil textures.
        if (m_Dimension == kTexDim2D && m_DepthFormat != kDepthFormatNone && gGraphicsCaps.hasStencilDepthTextures &&
            samples <= 1)
        {
            depthTexture = m_DepthTextureID;
            m_DepthSampled = true;
        }
    }

    UInt32 colorFlags = 0;
    if (mipmapped && samples < 2)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_GenerateMips)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    // With fewer than two samples the colour texture is 0 only when the depth surface took
    // m_TextureID, and such a target needs no colour pixels.
    if (colorTexture == 0 && samples < 2)
        colorFlags |= kSurfaceCreateNoColorStorage;

    m_ColorHandle = device.CreateRenderColorSurface(colorTexture, m_Width, m_Height, samples, m_VolumeDepth,
                                                    m_Dimension, m_ColorFormat, colorFlags);
    if (ownResolve)
        m_ResolvedColorHandle = device.CreateRenderColorSurface(depthIsTexture ? 0 : resolveTexture, m_Width,
                                                                m_Height, 1, m_VolumeDepth, m_Dimension,
                                                                m_ColorFormat, colorFlags);
    UInt32 depthFlags = m_ColorFormat == kRTFormatShadowMap ? UInt32(kSurfaceCreateShadowmap) : 0u;
    if (m_PooledDepthSurfaceFlag)
        depthFlags |= 0x20;
    m_DepthHandle = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, m_Dimension,
                                                    m_DepthFormat, depthFlags);
    // One valid surface is enough to go on. When both are missing, a resolve surface that was made
    // is destroyed, since nothing could be resolved into it.
    if (!m_ColorHandle.IsValid() && !m_DepthHandle.IsValid())
    {
        if (m_ResolvedColorHandle.IsValid())
            device.DestroyRenderSurface(m_ResolvedColorHandle);
        m_DepthSampled = false;
        ReportTextureError("RenderTexture.Create failed", this);
        return false;
    }

    // The amount is stored so that DestroySurfaces takes off exactly what was added, whatever the
    // parameters are by then.
    m_RegisteredMemory = EstimateMemory() * std::max(m_AntiAliasing, 1);
    s_TotalMemory += m_RegisteredMemory;
    if (m_DiscardOnReuse)
    {
        device.SetSurfaceFlags(m_ColorHandle, 2, ~3u);
        device.SetSurfaceFlags(m_DepthHandle, 2, ~3u);
    }
    SetStoredColorSpace(m_SRGB ? 1 : 0);
    // Sampler settings go to the texture IDs chosen above, the depth one only if m_DepthSampled is
    // set. The texel size is computed again because the size may have been halved.
    ApplySettings();
    UpdateTexelSize();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated() && !m_ResolvedColorHandle.IsValid())
        return;
    s_TotalMemory -= m_RegisteredMemory;
    m_RegisteredMemory = 0;
    // Without a device the handles are only forgotten; the memory total has been corrected either
    // way.
    if (IsGfxDevicePresent())
    {
        GfxDevice& device = GetGfxDevice();
        device.DestroyRenderSurface(m_ColorHandle);
        device.DestroyRenderSurface(m_ResolvedColorHandle);
        device.DestroyRenderSurface(m_DepthHandle);
    }
    m_ColorHandle = m_ResolvedColorHandle = m_DepthHandle = RenderSurfaceHandle();
}

void RenderTexture::Release()
{
    // The device must not keep this object as its active texture once the surfaces, or after the
    // destructor the object itself, are gone.
    if (GetActive() == this)
    {
        ReportTextureError("Releasing render texture that is set to be RenderTexture.active!", this);
        SetActive(nullptr);
        // SetActive may keep it when the back buffer was bound already.
        GetGfxDevice().SetActiveRenderTexture(nullptr);
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Unbinding first spares the active texture the error in Release. The walk stays valid because
    // Release does not unlink a node; only the destructor does.
    if (IsGfxDevicePresent())
        SetActive(nullptr, 0, kCubeFaceUnknown, 0);
    for (IntrusiveListNode<RenderTexture>* node = s_RenderTextures.Front(); node != nullptr;
         node = s_RenderTextures.Next(*node))
        node->GetOwner()->Release();
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    if (m_ResolvedColorHandle.IsValid() && IsGfxDevicePresent())
        GetGfxDevice().ResolveColorSurface(m_ColorHandle, m_ResolvedColorHandle);
}

void RenderTexture::DiscardContents()
{
    if (IsCreated())
        DiscardContents(this, true, true);
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle colorSurface, resolveSurface, depthSurface;
    if (texture != nullptr)
    {
        colorSurface = texture->m_ColorHandle;
        resolveSurface = texture->m_ResolvedColorHandle;
        depthSurface = texture->m_DepthHandle;
    }
    else
    {
        // A null texture means the back buffer. It has no resolve surface here, so that handle
        // stays invalid and is passed over.
        colorSurface = device.GetBackBufferColorSurface();
        depthSurface = device.GetBackBufferDepthSurface();
    }
    if (color)
    {
        if (colorSurface.IsValid())
            device.DiscardContents(colorSurface);
        if (resolveSurface.IsValid())
            device.DiscardContents(resolveSurface);
    }
    if (depth && depthSurface.IsValid())
        device.DiscardContents(depthSurface);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated() && !Create())
        return;
    // The resolve surface holds the texture when there is one; when the device
    // resolves itself (or renders single-sampled) the colour surface does.
    const RenderSurfaceHandle target = m_ResolvedColorHandle.IsValid() ? m_ResolvedColorHandle : m_ColorHandle;
    if (!target.IsValid())
        return;
    // A negative origin cuts off the part outside the source: x of -10 with a width of 100 leaves
    // 90 columns from 0. This must happen before the call raises the origin to 0. The rest is
    // limited to the texture's size, and an empty rectangle grabs nothing.
    if (x < 0)
        width += x;
    if (y < 0)
        height += y;
    width = std::min(m_Width, width);
    height = std::min(m_Height, height);
    if (width <= 0 || height <= 0)
        return;
    GetGfxDevice().GrabIntoRenderTexture(target, m_DepthHandle, std::max(x, 0), std::max(y, 0), width, height);
    ++s_GrabCount;
}

void RenderTexture::ApplySettings()
{
    if (IsDepthFormat(m_ColorFormat) || m_DepthSampled)
        m_TextureSettings.m_Aniso = 0;
    ApplySettingsToDevice(m_TextureID, HasMipMap());
    if (m_DepthSampled)
        ApplySettingsToDevice(m_DepthTextureID, HasMipMap());
    NotifyMipBias();
}

// ---------------------------------------------------------------------------
// The active target

RenderTexture* RenderTexture::GetActive()
{
    return IsGfxDevicePresent() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int face, UInt32 flags)
{
    if (!IsGfxDevicePresent())
        return false;
    RenderTexture* bound = IsUsable() ? texture : nullptr;
    // Surfaces are made on first use. If that fails, the back buffer is bound instead, so
    // rendering still has a target.
    if (bound != nullptr && !bound->IsCreated())
    {
        bound->Create();
        if (!bound->IsCreated())
            bound = nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color, depth;
    int level = 0;
    if (bound != nullptr)
    {
        color = bound->m_ColorHandle;
        depth = bound->m_DepthHandle;
        level = bound->HasMipMap() ? mipLevel : 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
    }
    return SetActiveSurfaces(1, &color, depth, bound, level, face, flags);
}

bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                      RenderTexture* texture, int mipLevel, int face, UInt32 flags)
{
    if (!IsGfxDevicePresent())
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle backBufferColor;
    // Without render-to-texture support the caller's surfaces are replaced by the back buffer,
    // whatever was passed.
    if (!IsUsable())
    {
        backBufferColor = device.GetBackBufferColorSurface();
        count = 1;
        colors = &backBufferColor;
        depth = device.GetBackBufferDepthSurface();
        texture = nullptr;
    }
    const RenderSurfaceHandle first = count > 0 && colors != nullptr ? colors[0] : RenderSurfaceHandle();

    int width = 1, height = 1;
    if (first.IsValid() && !IsBackBufferSurface(first))
    {
        width = first.object->width;
        height = first.object->height;
    }
    // A 256x64 surface allows levels 0 to 8. The back buffer and an invalid surface keep the 1x1
    // size set above and so get level 0.
    mipLevel = std::clamp(mipLevel, 0, CountLevels(width, height) - 1);

    const RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    // The outgoing multisampled texture is resolved while the device still names it as active,
    // since its pixels would otherwise not reach the sampled surface. The force flag does this
    // even when the colour surface stays the same.
    if (!(first == previousColor) || (flags & kRTActivateForceResolve))
    {
        RenderTexture* active = device.GetActiveRenderTexture();
        if (active != nullptr && active->m_AntiAliasing >= 2)
            active->ResolveAntiAliasedSurface();
    }

    // Bit 1 of the flags moves to bit 3, and bits 2 and 3 move to bits 0 and 1: flags of 14 give 8
    // | 3 = 11.
    const UInt32 deviceFlags = ((flags << 2) & 8) | ((flags >> 2) & 3);
    device.SetRenderTargetsWithFlags(count, colors, depth, mipLevel, CubemapFace(face), deviceFlags);

    // Binding the same off-screen pair again returns false and leaves the active texture, viewport
    // and projection state alone. The back buffer is excepted, so its viewport is set again on
    // each bind.
    if (first == previousColor && depth == previousDepth && previousColor.IsValid() &&
        !IsBackBufferSurface(previousColor))
        return false;

    device.SetActiveRenderTexture(texture);
    // A surface bound without a RenderTexture still counts as off-screen unless it is invalid or
    // belongs to the back buffer.
    const bool toBackBuffer = texture == nullptr && (!first.IsValid() || IsBackBufferSurface(first));
    if (!toBackBuffer)
    {
        // The viewport covers the chosen level: 256x64 at level 3 gives 32x8, and at level 8 the
        // height would shift to 0, so it is held at 1.
        if (!(flags & kRTActivateKeepViewport))
            device.SetViewport(0, 0, std::max(width >> mipLevel, 1), std::max(height >> mipLevel, 1));
        device.SetInvertProjectionMatrix(!device.UsesOpenGLTextureCoords());
    }
    else
    {
        if (!(flags & kRTActivateKeepViewport))
        {
            int x = 0, y = 0, w = 0, h = 0;
            GetCameraModuleHooks().GetCameraWindowRect(x, y, w, h);
            device.SetViewport(x, y, w, h);
        }
        device.SetInvertProjectionMatrix(false);
    }
    return true;
}

void RenderTexture::SetSRGBWrite(RenderTexture* texture)
{
    if (!IsGfxDevicePresent())
        return;
    // In linear rendering a null texture, meaning the back buffer, is written as sRGB; a render
    // texture follows its own flag.
    GetGfxDevice().SetSRGBWrite(IsLinearRendering() && (texture == nullptr || texture->m_SRGB));
}

// ---------------------------------------------------------------------------
// Shader-facing values

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    // A zero side keeps the previous texel size, which avoids a division by zero.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

void RenderTexture::SetTexelHeightSign(bool positive)
{
    if (IsGfxDevicePresent() && GetGfxDevice().UsesOpenGLTextureCoords())
        return;
    // Starting from the magnitude makes repeated calls with the same sign harmless.
    // UpdateTexelSize computes the height anew from m_Height, so a negative sign has to be set
    // again after Create or a resize.
    const float magnitude = m_TexelSizeY < 0.0f ? -m_TexelSizeY : m_TexelSizeY;
    SetTexelSize(m_TexelSizeX, positive ? magnitude : -magnitude);
}

void RenderTexture::SetGlobalShaderProperty(int name)
{
    if (ShaderKit::g_GlobalProperties == nullptr)
        return;
    ShaderKit::PropertySheet& sheet = *ShaderKit::g_GlobalProperties;
    sheet.SetTexture(name, this);
    ShaderKit::TexEnv* texEnv = sheet.GetTexEnv(name);
    if (texEnv == nullptr)
        return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The slot may still hold the transform of an earlier texture, so matrix, scale and offset go
    // back to identity.
    texEnv->SetMatrix(kIdentity);
    texEnv->matrixIsIdentity = true;
    texEnv->matrixName = -1;
    texEnv->SetScale(1.0f, 1.0f);
    texEnv->SetOffset(0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Process-wide

SInt64 RenderTexture::GetTotalMemory() { return s_TotalMemory; }

int RenderTexture::GetGrabCount() { return s_GrabCount; }

IntrusiveList<RenderTexture>& RenderTexture::GetRenderTextureList() { return s_RenderTextures; }

void RenderTexture::RegisterDeviceReload()
{
    // The flag keeps repeated Create calls from adding the callback more than once.
    if (s_ReloadRegistered)
        return;
    s_ReloadRegistered = true;
    AddGfxReloadCallback(kReloadRenderTextures, &ReleaseAllForReload, nullptr);
}

void RenderTexture::UnregisterDeviceReload()
{
    if (!s_ReloadRegistered)
        return;
    // Clearing the flag lets a later Create register again; the removal passes the same arguments
    // as the registration.
    s_ReloadRegistered = false;
    RemoveGfxReloadCallback(kReloadRenderTextures, &ReleaseAllForReload, nullptr);
}
