#pragma once
// Texture2D (class 28, base Texture): the texture with a CPU copy of its
// pixels (one image, or several equally sized ones such as a cube map's
// faces, each with an optional mip chain) in the stored TextureFormat, which
// it uploads to the graphics device. A device that refuses a size gets the
// image resampled to a size it takes (the main device texture) and, for
// callers that draw pixel-exactly, the pixels at their own scale in the
// corner of a larger one (the unscaled device texture).
//
// The texture owns its CPU copy (freed after an upload unless readable) and
// both device textures. The loading thread hands freshly read textures to
// the main thread through the pending-upload list (PostLoadThreaded /
// ProcessPendingUploads); everything else runs on the main thread.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/Textures/Texture.h"

// Bits of InitTexture's flags (the create flags): plain numbers, so that
// `mipmapped ? kTextureCreateMipMap : 0` stays one type.
constexpr UInt32 kTextureCreateMipMap = 1 << 0;
// The previous CPU copy and device textures are kept (the caller frees them).
constexpr UInt32 kTextureCreateKeepPreviousImage = 1 << 2;
// Adds upload flag 2 to every upload.
constexpr UInt32 kTextureCreateUploadFlag2 = 1 << 3;

// Bits of GfxDevice::UploadTexture2D's upload flags.
constexpr UInt32 kUploadTextureCreate = 1 << 0;
constexpr UInt32 kUploadTextureFlag2 = 1 << 1;

// Largest width or height a texture takes.
constexpr int kMaxTextureDimension = 10000;
// A pending batch larger than this keeps the list locked while it uploads.
constexpr SInt64 kPendingUploadUnlockedBatchBytes = 524288;

// Whether the device accepts a size that is not a power of two for a texture
// with (or without) a mip chain: level 2 with mips, level 1 or 2 without.
bool IsNPOTTextureAllowed(bool mipmapped);

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, kTexture2DClassID)
public:
    // Texture construction, the defaults and the unscaled texture ID.
    Texture2D(MemLabelId label, int mode);
    // Frees the CPU copy, deletes the device textures, leaves the pending list.
    ~Texture2D() override;

    // Deletes the device textures and frees the unscaled ID, then Texture's release.
    bool CleanupOnMainThread() override;
    // Uploads, except for mode 0 or 4 without a CPU copy, or with mode bit 1
    // when already uploaded.
    void PostLoad(int mode) override;
    // Loading thread: appends to the pending-upload list, then pauses 1 ms.
    void PostLoadThreaded() override;
    // Texture's reset, then the default sampling settings.
    void Reset() override;
    // Own instance size only (the image is not counted).
    int GetMemoryUsage() const override { return int(sizeof(*this)); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Texture operations ----
    int GetDimension() const override { return m_TextureDimension; }
    // Extraction in scaling mode.
    bool ExtractImage(const ImageView& destination, int imageIndex = 0) const override;
    TextureID GetUnscaledTextureID() const override
    {
        return m_UnscaledUploaded ? m_UnscaledTextureID : m_TextureID;
    }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool KeepsNonPowerOfTwoSize() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    // Levels on the device: the GL size's chain with mips, else 1.
    int CountMipmaps() const override;
    // The device settings on the main and (when it exists) unscaled texture, then NotifyMipBias.
    void ApplySettings() override;
    // Nothing for an upload-once texture unless forced; the IDs stay.
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // From the CPU copy, or by re-reading the file (settings in force survive).
    void UploadToGfxDevice() override;
    // Sends the CPU copy to the device (converted where the device needs it);
    // frees the copy afterwards unless readable.
    void UploadTexture(bool dontUseSubImage) override;
    // Sets the texture up for new contents (CPU copy filled with 0xCD, or a
    // native texture); no upload. False (with a report for a bad size or
    // format, silently on size overflow) leaves the texture as it was.
    bool InitTexture(int width, int height, TextureFormat format, UInt32 flags = kTextureCreateMipMap,
                     int imageCount = 1, UInt32 nativeTexture = 0) override;
    void UpdateImageData() override;
    void UpdateImageDataKeepMipmaps() override;
    // Recomputes every image's mip chain from level 0 (uncompressed formats).
    void RebuildMipMap() override;

    // ---- Further operations ----
    // Behind the script "Apply": makeNoLongerReadable drops readability for
    // good; uncompressed formats rebuild the chain when updateMipmaps.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // A view of one level of one image of the CPU copy; false without one or
    // for a compressed format. The caller passes a level below CountDataMipmaps.
    bool GetImageView(ImageView& view, int imageIndex = 0, int mipLevel = 0) const;
    // Levels of the CPU copy.
    int CountDataMipmaps() const;
    // Main thread: uploads what the loading thread queued and is not uploaded yet (see the .cpp).
    static void ProcessPendingUploads();
    // Whether the pending-upload list's mutex is held by another thread (tests).
    static bool IsPendingUploadListLocked();
    // Textures queued now (tests).
    static size_t GetPendingUploadCount();
    // The device size of one side: rounded to the format's block, raised to a
    // power of two where the device needs it.
    static int GLSize(int size, bool mipmapped, TextureFormat format);

    // ---- Fields ----
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    // Bytes of all images of the CPU copy (64-bit: complete size × count).
    SInt64 GetImageDataSize() const { return SInt64(m_CompleteImageSize) * m_ImageCount; }
    UInt8* GetRawImageData() { return m_ImageData; }
    const UInt8* GetRawImageData() const { return m_ImageData; }
    TextureID GetUnscaledTextureIDRaw() const { return m_UnscaledTextureID; }
    UInt32 GetCreateFlags() const { return m_CreateFlags; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUploadOnce() const { return m_UploadOnce; }
    // The device copy as the only valid contents: never unloaded (unless forced) nor re-uploaded from the CPU copy.
    void SetUploadOnce(bool uploadOnce) { m_UploadOnce = uploadOnce; }
    void SetTextureDimension(int dimension) { m_TextureDimension = dimension; }

    // ---- Pixel operations (Texture2DPixels.cpp) ----
    // True with a CPU copy; otherwise reports "has no data" or "is not readable".
    bool CheckReadable() const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    // White without a CPU copy or for an undefined image.
    ColorRGBAf GetPixel(int imageIndex, int x, int y) const;
    // A rectangle of one level from colorCount colours in row-major order.
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                   int mipLevel = 0, int imageIndex = 0);
    // One level of image 0 as RGBA32 into buffer (bufferSize bytes), decoding
    // compressed formats; false when it cannot.
    bool ReadPixelsRGBA32(int mipLevel, UInt8* buffer, size_t bufferSize) const;
    // The whole of one level as RGBA32 (empty when it cannot).
    bool GetPixels32(dynamic_array<ColorRGBA32>& out, int mipLevel = 0) const;
    // A rectangle of the current render target into level 0.
    void ReadPixels(int imageIndex, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipmaps);
    // codec 0 PNG, 1 JPEG (quality 1..100).
    bool EncodeTo(dynamic_array<UInt8>& output, int codec, int quality) const;
    bool EncodeToPNG(dynamic_array<UInt8>& output) const { return EncodeTo(output, 0, 0); }
    bool EncodeToJPG(dynamic_array<UInt8>& output, int quality) const { return EncodeTo(output, 1, quality); }
    // Re-creates the CPU copy at a new size and format.
    bool Resize(int width, int height, TextureFormat format, bool mipmapped);

    // ---- Image loading (ImageLoading.cpp) ----
    // JPEG, else PNG, else the 8x8 placeholder (true); then uploads.
    bool LoadImage(const void* data, size_t size, bool compress = false, bool markNonReadable = false);

protected:
    // Extraction: scaled (mode 1) or border-padded (mode 0) into destination.
    bool ExtractImageInternal(const ImageView& destination, bool scaled, int imageIndex) const;
    // The compressed blocks of the matching level into a dw × dh level (zeros elsewhere).
    void ExtractCompressedImage(UInt8* destination, int destWidth, int destHeight, int imageIndex) const;
    // The source level extraction reads for a destination of that size.
    int SourceLevelFor(int destWidth, int destHeight) const;
    // Deletes both device textures (as an unload with force).
    void DeleteGfxTextures();
    // Frees the CPU copy.
    void FreeImageData();
    // A buffer for image bytes under the texture's label (32-byte aligned);
    // null when size does not fit.
    UInt8* AllocateImageData(SInt64 size) const;
    MemLabelId GetImageMemoryLabel() const;
    // GL size, texel size and the clamp rule after the fields changed.
    void UpdateSizesAfterSetUp();
    // Checks the fields just read and takes the blob size; false (reported) refuses the image.
    bool ValidateSerializedImage(UInt32 blobSize);
    // The pending-upload list.
    void RemoveFromPendingUploads();

    UInt8* m_ImageData = nullptr;
    SInt32 m_Width = 0;
    SInt32 m_Height = 0;
    TextureFormat m_TextureFormat = kTexFormatARGB32;
    SInt32 m_CompleteImageSize = 0;
    TextureID m_UnscaledTextureID = 0;
    SInt32 m_ImageCount = 0;
    SInt32 m_TextureDimension = kTexDimNone;
    SInt32 m_GLWidth = 0;
    SInt32 m_GLHeight = 0;
    UInt32 m_CreateFlags = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_UploadOnce = false;
};

// One codec each: decode into the texture (re-set up when the size or format
// differs); false when decoding or the set-up fails (ImageLoading.cpp).
bool LoadJPEGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress);
bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress);

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", 16);
    SInt32 format = m_TextureFormat;
    transfer.Transfer(format, "m_TextureFormat", 1);
    m_TextureFormat = TextureFormat(format);
    transfer.Transfer(m_MipMap, "m_MipMap", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 0);
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", 0);
    transfer.Transfer(m_UsageMode, "m_LightmapFormat", 0);
    transfer.Transfer(m_ColorSpace, "m_ColorSpace", 0);

    if constexpr (TransferFunction::IsRemapping())
        return;
    else if constexpr (TransferFunction::IsReading())
    {
        UInt32 blobSize = 0;
        transfer.TransferTypeless(&blobSize, "image data", 1);
        if (ValidateSerializedImage(blobSize))
            transfer.TransferTypelessData(blobSize, m_ImageData, 1);
        else
            transfer.TransferTypelessData(blobSize, nullptr, 1);
        UpdateSizesAfterSetUp();
    }
    else
    {
        UInt32 blobSize = m_ImageData != nullptr ? UInt32(GetImageDataSize()) : 0;
        transfer.TransferTypeless(&blobSize, "image data", 1);
        transfer.TransferTypelessData(blobSize, m_ImageData, 1);
    }
}
