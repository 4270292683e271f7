#pragma once
// RenderTexture (class 84, base Texture): a texture the device renders into.
// It holds no CPU image: its contents live only in the render surfaces the
// device makes for it (colour, a resolve surface for multisampled rendering
// without the device's own resolve, depth). Parameters are settable until the
// surfaces exist (Create, or the first SetActive) and frozen afterwards: each
// setter then reports its refusal and changes nothing. Every render texture
// is in one process-wide list so that a device reset can drop all surfaces
// (ReleaseAll). The texture owns its surfaces and its depth texture ID.
// Main thread only.
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/Textures/Texture.h"

// Flags of SetActive / SetActiveSurfaces.
enum RenderTextureActivateFlags : UInt32
{
    kRTActivateKeepViewport = 1,
    kRTActivateForceResolve = 2, // resolve the previous target even when the colour surface stays
};

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, kRenderTextureClassID)
public:
    RenderTexture(MemLabelId label, int mode);
    // Release, unlink from the list, free the depth texture ID.
    ~RenderTexture() override;

    // Corrects the parameters (CheckParameters), links the texture at the end
    // of the list and updates the texel size.
    void PostLoad(int mode) override;
    // EstimateMemory x anti-aliasing (clamped to int).
    int GetMemoryUsage() const override;

    // Serialized: size, anti-aliasing, depth and colour formats, mip and sRGB
    // flags (aligned), then the sampling settings. Dimension, volume depth and
    // surfaces are run-time only.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Texture operations ----
    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(const ImageView& destination, int imageIndex = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override { return 1; }
    // A depth colour format or sampled depth clears m_Aniso first; the
    // settings go to the texture ID and, when depth is sampled, to the depth texture ID.
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override {}
    void UploadToGfxDevice() override {}

    // ---- Parameters (refused with a message once created) ----
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int depthFormat);
    // 7 becomes the device's default format; a depth format clears m_Aniso.
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    // Values other than 1, 2, 4, 8 are reported and not stored.
    void SetAntiAliasing(int antiAliasing);
    // Stores the effective value (the device's mipmapped-target support).
    void SetMipMap(bool mipMap);
    // Stores true only in linear rendering and not for the default HDR format.
    void SetSRGB(bool sRGB);
    // Not frozen: read after each render.
    void SetGenerateMips(bool generate) { m_GenerateMips = generate; }
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    // Set by the temporary pool.
    void SetDiscardOnReuse(bool discard) { m_DiscardOnReuse = discard; }
    bool GetDiscardOnReuse() const { return m_DiscardOnReuse; }
    void SetPooledDepthSurfaceFlag(bool flag) { m_PooledDepthSurfaceFlag = flag; }
    bool GetPooledDepthSurfaceFlag() const { return m_PooledDepthSurfaceFlag; }

    // ---- Surfaces ----
    // The device supports render textures.
    static bool IsUsable();
    // Makes the surfaces from the parameters (after checking them against the
    // device); false with a reported reason and no surface.
    bool Create();
    // Colour or depth surface exists.
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }
    // Destroys the surfaces and takes the memory off the total.
    void DestroySurfaces();
    // DestroySurfaces; when active, reports it and binds the back buffer first.
    void Release();
    // Binds the back buffer, then releases every render texture (device reset).
    static void ReleaseAll();
    // Resolves the multisampled colour surface into the resolve surface (when there is one).
    void ResolveAntiAliasedSurface();
    // Colour, resolve and depth contents are not needed any more.
    void DiscardContents();
    // Of texture (null: the back buffer): colour and resolve, and/or depth.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    // Copies a rectangle of the current target into the texture (created first).
    void GrabPixels(int x, int y, int width, int height);

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetDepthTextureID() const { return m_DepthTextureID; }
    bool IsDepthSampled() const { return m_DepthSampled; }
    SInt64 GetRegisteredMemory() const { return m_RegisteredMemory; }

    // ---- The active target ----
    // Binds texture (null: the back buffer), creating it when needed; a
    // texture that cannot be created binds the back buffer. False when the
    // same surfaces were bound already.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int face = kCubeFaceUnknown, UInt32 flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                  RenderTexture* texture, int mipLevel, int face, UInt32 flags);
    // The texture last bound, null for the back buffer (or without a device).
    static RenderTexture* GetActive();
    // The device's sRGB write: linear rendering and the back buffer or an sRGB texture.
    static void SetSRGBWrite(RenderTexture* texture);

    // ---- Shader-facing values ----
    // UV scale (1, 1) pushed to the environments; texel size 1 / size when the size is non-zero.
    void UpdateTexelSize();
    // Marks the contents upside down (false) or not (true) through the texel
    // height's sign; nothing on devices whose render textures need no flip.
    void SetTexelHeightSign(bool positive);
    // This texture under name on the global property sheet, identity matrix, scale-offset (1, 1, 0, 0).
    void SetGlobalShaderProperty(int name);

    // The post-load correction of the parameters.
    void CheckParameters();
    // Colour (times faces or slices, plus a third for mips) and depth bytes.
    SInt64 EstimateMemory() const;

    // ---- Process-wide figures the device would keep ----
    // Bytes of every created render texture.
    static SInt64 GetTotalMemory();
    // GrabPixels calls so far.
    static int GetGrabCount();
    // The list of all render textures, oldest first.
    static IntrusiveList<RenderTexture>& GetRenderTextureList();

    // Bytes per pixel of a colour format (0 outside the table) and of a depth format.
    static int GetColorBytesPerPixel(int format);
    static int GetDepthBytesPerPixel(int depthFormat);
    static bool IsDepthFormat(int format) { return format == kRTFormatDepth || format == kRTFormatShadowMap; }
    // Registers ReleaseAll as the device's render-texture reload (once).
    static void RegisterDeviceReload();
    static void UnregisterDeviceReload();

private:
    // True (and reported) when the surfaces exist.
    bool RefuseWhenCreated(const char* message) const;
    bool IsSizePowerOfTwo() const;
    bool EffectiveMipMap(bool requested) const;

    SInt32 m_Width = 256;
    SInt32 m_Height = 256;
    SInt32 m_AntiAliasing = 1;
    SInt32 m_VolumeDepth = 1;
    SInt32 m_ColorFormat = kRTFormatARGB32;
    SInt32 m_DepthFormat = kDepthFormat24;
    SInt32 m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_DiscardOnReuse = false;
    bool m_PooledDepthSurfaceFlag = false;
    TextureID m_DepthTextureID = 0;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    SInt64 m_RegisteredMemory = 0;
    IntrusiveListNode<RenderTexture> m_ListNode;
    bool m_DepthSampled = false;
};

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
