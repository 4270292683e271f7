#pragma once
// Texture3D (class 117, base Texture): a volume texture. Its CPU copy holds
// width × height × depth texels of one uncompressed format (1-9): the level-0
// slices, then each further level of the optional 3D mip chain. The texture
// owns the copy (which survives uploads) and its device texture; it uploads
// only where the device has 3D textures. Main thread only, except the
// serialized read.
#include "Runtime/Textures/Texture.h"

// Largest side of a volume texture.
constexpr int kMaxTexture3DDimension = 1024;

class Texture3D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture, kTexture3DClassID)
public:
    Texture3D(MemLabelId label, int mode);
    // Frees the CPU copy and deletes the device texture.
    ~Texture3D() override;

    // Deletes the device texture, then Texture's release.
    bool CleanupOnMainThread() override;
    // Uploads, except for mode 0 or 4 without a CPU copy.
    void PostLoad(int mode) override;
    // Texture's reset, then the default sampling settings.
    void Reset() override;
    int GetMemoryUsage() const override { return int(m_DataSize); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Texture operations ----
    int GetDimension() const override { return kTexDim3D; }
    // The first slice of level 0, scaled into destination; false without a CPU copy.
    bool ExtractImage(const ImageView& destination, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override { Upload(true); }

    // Sets the texture up for new contents (CPU copy filled with 0xCD); no
    // upload. Sizes must be powers of two (0 counts as one slice) up to 1024
    // and the data must stay below 2^31 bytes; false (reported) leaves the
    // texture as it was.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmapped);
    // The 2D set-up of the base does not apply to volumes (false).
    using Texture::InitTexture;
    // Rebuilds the mip chain when updateMipmaps, then uploads.
    void Apply(bool updateMipmaps);
    // Sends the CPU copy to the device; false without 3D texture support.
    bool Upload(bool dontUseSubImage);
    // Recomputes the mip chain from level 0 (uncompressed formats).
    void RebuildMipMap() override;

    // ---- Fields ----
    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    UInt32 GetDataSize() const { return m_DataSize; }
    UInt8* GetImageData() { return m_Data; }
    const UInt8* GetImageData() const { return m_Data; }
    bool IsUploaded() const { return m_Uploaded; }

    // Bytes of the whole chain of that size and format (64-bit; levels as CountMipmaps counts them).
    static SInt64 ComputeDataSize(int width, int height, int depth, TextureFormat format, bool mipmapped);

private:
    void FreeImageData();
    void DeleteGfxTexture();
    // Checks the fields just read against the blob size; false (reported) refuses the image.
    bool ValidateSerializedImage(UInt32 blobSize);
    // A buffer of size plus one spare pixel under "Texture"; null when it cannot be had.
    UInt8* AllocateImageData(SInt64 size) const;

    SInt32 m_Width = 0;
    SInt32 m_Height = 0;
    SInt32 m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    UInt8* m_Data = nullptr;
    UInt32 m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_Depth, "m_Depth", 16);
    UInt32 format = UInt32(m_Format);
    transfer.Transfer(format, "m_Format", 16);
    m_Format = TextureFormat(format);
    transfer.Transfer(m_MipMap, "m_MipMap", 16);
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize", 16);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", 0);

    if constexpr (TransferFunction::IsRemapping())
        return;
    else if constexpr (TransferFunction::IsReading())
    {
        UInt32 blobSize = 0;
        transfer.TransferTypeless(&blobSize, "image data", 1);
        const bool valid = ValidateSerializedImage(blobSize);
        transfer.TransferTypelessData(blobSize, valid ? m_Data : nullptr, 1);
    }
    else
    {
        UInt32 blobSize = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypeless(&blobSize, "image data", 1);
        transfer.TransferTypelessData(blobSize, m_Data, 1);
    }
}
