#pragma once
// ProceduralTexture (class 186, base Texture): the texture that shows one
// output of a procedural material's graph. Its pixels come from the
// generation queue as rendered output images and go straight to the device
// (IntegrateOutput); baked pixels (m_BakedData) are uploaded instead where
// present, and until either arrives it shows a one-pixel placeholder. The
// texture owns its baked copy and its device texture; its material is
// referenced, never owned. Main thread only, except PostLoadThreaded.
//
// Registered only when procedural materials are enabled
// (EnableProceduralMaterials, ProceduralRegistration.h).
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

// A rendered output as the worker hands it over: level 0 then its mip
// levels, in the texture's computed format. The pixels are allocated under
// kMemSubstance and freed by the queue after integration.
struct ProceduralOutputImage
{
    UInt8* pixels = nullptr;
    UInt16 width = 0;
    UInt16 height = 0;
    UInt8 reserved[2] = {0, 0};
    // Levels in the buffer; 0 means the full chain (written back on integration).
    UInt8 mipCount = 0;
};

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, kProceduralTextureClassID)
public:
    // Layout of m_BakedData (format 60: nothing comparable).
    struct TextureParameters
    {
        SInt32 width = 0;
        SInt32 height = 0;
        SInt32 mipLevels = 0;
        SInt32 textureFormat = kTexFormatTotalCount;

        static const char* GetTypeString() { return "TextureParameters"; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(width, "width");
            transfer.Transfer(height, "height");
            transfer.Transfer(mipLevels, "mipLevels");
            transfer.Transfer(textureFormat, "textureFormat");
        }
        bool operator==(const TextureParameters&) const = default;
    };

    // What the device holds.
    enum UploadState : SInt32
    {
        kUploadNothing = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };
    // Bits of the flags word.
    static constexpr UInt32 kFlagDeviceTexture = 0x2;
    static constexpr UInt32 kFlagRepointMaterial = 0x4;

    ProceduralTexture(MemLabelId label, int mode);
    // Leaves the generation queue (through its material, with the object
    // registry unlocked meanwhile), frees the device texture and the baked copy.
    ~ProceduralTexture() override;

    // Loads the material (unless mode bit 2), uploads the baked data or the
    // placeholder, computes the texture format.
    void PostLoad(int mode) override;
    // Loading thread: UpdateFormat (this object only).
    void PostLoadThreaded() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Texture operations ----
    int GetDimension() const override { return kTexDim2D; }
    // Nothing is extracted (false).
    bool ExtractImage(const ImageView& destination, int imageIndex = 0) const override { return false; }
    int GetDataWidth() const override { return m_LastUpload.width; }
    int GetDataHeight() const override { return m_LastUpload.height; }
    bool HasMipMap() const override { return m_LastUpload.mipLevels != 1; }
    int CountMipmaps() const override { return m_LastUpload.mipLevels; }
    // Deletes the device texture when there is one (force is not looked at): upload state 0.
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // Baked textures only: the baked copy, or re-read from the serialized file when it was dropped.
    void UploadToGfxDevice() override;

    // ---- Procedural operations ----
    // The texture format from Format (0: 33, 2: 32, else 4); usage mode 3 becomes 4;
    // under usage modes 3 and 4 DXT1 becomes DXT5.
    void UpdateFormat();
    // Uploads a rendered output; the caller frees its pixels afterwards. A
    // mip count of 0 is replaced in image by the full chain's count.
    void IntegrateOutput(ProceduralOutputImage& image);
    // Uploads m_BakedData and drops it (the last upload becomes m_BakedParameters).
    // Baked data that does not hold what its parameters describe is refused (reported).
    void UploadBakedData();
    // Uploads the opaque blue 1 x 1 placeholder (the last upload record stays).
    void UploadPlaceholder();
    // A new texture showing the same output for material (the caller's, destroyed
    // with DeleteObject); it replaces this one in the material's properties on
    // its first integration.
    ProceduralTexture* CloneForMaterial(ProceduralMaterial& material);
    // The material's texture properties that showed the replaced texture show this one.
    void RepointMaterialProperties();
    // Sets the material pointer when none is set (its instance ID is kept, so
    // that a material destroyed first is not reached through the pointer).
    void SetMaterial(ProceduralMaterial* material);
    // m_SubstanceMaterial resolved (loaded when needed); null when it does not resolve.
    ProceduralMaterial* GetMaterial() const;
    // The material pointer as set (no lookup).
    ProceduralMaterial* GetMaterialPointer() const { return m_Material; }
    const PPtr<ProceduralMaterial>& GetMaterialReference() const { return m_SubstanceMaterial; }
    void SetMaterialReference(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }

    // ---- Fields ----
    // UIDs: low half the identifier in the linked graph, high half the one in the package.
    UInt64 GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    void SetSubstanceTextureUID(UInt64 uid) { m_SubstanceTextureUID = uid; }
    UInt64 GetAlphaSourceUID() const { return m_AlphaSourceUID; }
    void SetAlphaSourceUID(UInt64 uid) { m_AlphaSourceUID = uid; }
    UInt32 GetShuffleSourceID() const { return m_ShuffleSourceID; }
    void SetShuffleSourceID(UInt32 id) { m_ShuffleSourceID = id; }
    SInt32 GetOutputType() const { return m_Type; }
    void SetOutputType(SInt32 type) { m_Type = type; }
    SInt32 GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(SInt32 source) { m_AlphaSource = source; }
    bool GetAlphaSourceIsGrayscale() const { return m_AlphaSourceIsGrayscale; }
    void SetAlphaSourceIsGrayscale(bool grayscale) { m_AlphaSourceIsGrayscale = grayscale; }
    SInt32 GetMipmaps() const { return m_Mipmaps; }
    void SetMipmaps(SInt32 mipmaps) { m_Mipmaps = mipmaps; }
    SInt32 GetFormat() const { return m_Format; }
    // Stores Format (above 3 becomes 0) and recomputes the texture format.
    void SetFormat(SInt32 format);
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    // The computed format as it is (linking and tests set formats UpdateFormat never gives).
    void SetTextureFormat(TextureFormat format) { m_TextureFormat = format; }
    UInt32 GetFlags() const { return m_Flags; }
    SInt32 GetUploadState() const { return m_UploadState; }
    const TextureParameters& GetLastUpload() const { return m_LastUpload; }
    // Forgets the last upload, so that the next integration re-creates the device texture.
    void ForgetLastUpload() { m_LastUpload = TextureParameters(); }
    const std::vector<UInt8>& GetBakedData() const { return m_BakedData; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedData(const std::vector<UInt8>& data, const TextureParameters& parameters);
    TextureID GetPreviousTextureID() const { return m_PreviousTextureID; }

private:
    // The device upload of one image with the texture's sampling settings.
    void UploadImage(const UInt8* data, int dataSize, int width, int height, TextureFormat format, int mipCount,
                     UInt32 uploadFlags, int skipLevels, int colorSpace);
    bool BakedDataMatchesParameters() const;
    // The material pointer while its material is registered, else (without one)
    // m_SubstanceMaterial: resolved with load, else only when already loaded.
    ProceduralMaterial* FindLiveMaterial(bool load) const;

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Material = nullptr;
    SInt32 m_MaterialInstanceID = 0;
    UInt64 m_SubstanceTextureUID = 0;
    UInt32 m_ShuffleSourceID = 0;
    SInt32 m_Type = 0;
    SInt32 m_AlphaSource = 0;
    UInt64 m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    SInt32 m_Mipmaps = 0;
    UInt32 m_Flags = 0;
    SInt32 m_UploadState = kUploadNothing;
    SInt32 m_Format = 0;
    TextureFormat m_TextureFormat = TextureFormat(0);
    TextureParameters m_LastUpload;
    std::vector<UInt8> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_PreviousTextureID = 0;
};

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    if constexpr (TransferFunction::IsRemapping())
    {
        // The material is the only reference; Format is still brought into range.
        if (UInt32(m_Format) > 3)
            m_Format = 0;
    }
    else
    {
        transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
        transfer.Transfer(m_Type, "Type");
        transfer.Transfer(m_AlphaSource, "AlphaSource");
        transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
        transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
        transfer.Align();
        transfer.Transfer(m_Mipmaps, "m_Mipmaps");
        transfer.Transfer(m_Format, "Format");
        if (UInt32(m_Format) > 3)
            m_Format = 0;
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData");
        transfer.Align();
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
}
