/*
 * Puts one of three images on a device texture: a placeholder, baked pixels or a rendered output.
 * All three pass through UploadImage, which sets the flag that UnloadFromGfxDevice tests, while
 * m_UploadState records which image is shown. m_LastUpload keeps the layout of the last baked or
 * rendered upload, and IntegrateOutput compares against it to choose between updating the device
 * texture and creating it anew. Clones start without pixels and take over the original's place in
 * their material's properties on their first integration.
 */
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include <algorithm>
#include <climits>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Procedural/Internal/ProceduralReport.h"
#include "Runtime/Shaders/Procedural/ProceduralGenerationQueue.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Opaque blue in ARGB32 bytes.
const UInt8 kProceduralPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
} // namespace

ProceduralTexture::ProceduralTexture(MemLabelId label, int mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture()
{
    // Without loading anything. The registry lock stays held: nothing the
    // worker does while it is waited for takes it.
    m_Material = FindLiveMaterial(false);
    // m_Material was refreshed just above, so the queue finds either a registered material or null
    // here, not a dangling pointer. The texture leaves the queue before its device texture is
    // released.
    if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
        queue->RemoveTexture(*this);
    UnloadFromGfxDevice(false);
}

void ProceduralTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Called only for its side effect: resolving the reference loads the material. Mode bit 2
    // suppresses that load.
    if ((mode & 2) == 0)
        GetMaterial();
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // A baked or generated image already on the device is kept, so loading again does not put
        // baked pixels over a rendered output.
        if (m_UploadState == kUploadNothing || m_UploadState == kUploadPlaceholder)
            UploadBakedData();
    }
    // Also after refused baked data: something is shown.
    if (m_UploadState == kUploadNothing)
        UploadPlaceholder();
    // Can follow the uploads because neither depends on m_TextureFormat: baked pixels use the
    // format in their parameters and the placeholder is fixed to ARGB32.
    UpdateFormat();
}

void ProceduralTexture::PostLoadThreaded() { UpdateFormat(); }

void ProceduralTexture::UpdateFormat()
{
    // Values 1 and 3 have no case of their own and end up as RGBA32.
    switch (m_Format)
    {
    case 0: m_TextureFormat = kTexFormatPVRTC_RGBA4; break;
    case 2: m_TextureFormat = kTexFormatPVRTC_RGB4; break;
    default: m_TextureFormat = kTexFormatRGBA32; break;
    }
    if (m_UsageMode == 3)
        m_UsageMode = 4;
    if ((m_UsageMode == 3 || m_UsageMode == 4) && m_TextureFormat == kTexFormatDXT1)
        m_TextureFormat = kTexFormatDXT5;
}

void ProceduralTexture::SetFormat(SInt32 format)
{
    // The unsigned cast catches negative values too: -1 becomes 4294967295, which is above 3, and
    // is stored as 0.
    m_Format = UInt32(format) > 3 ? 0 : format;
    UpdateFormat();
}

void ProceduralTexture::SetBakedData(const std::vector<UInt8>& data, const TextureParameters& parameters)
{
    // Copies without checking or uploading. A mismatch between bytes and parameters comes to light
    // in UploadBakedData.
    m_BakedData = data;
    m_BakedParameters = parameters;
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    // The flag makes repeated calls harmless, which lets the upload paths call this without first
    // checking whether a texture exists.
    if ((m_Flags & kFlagDeviceTexture) == 0)
        return;
    // With no device there is nothing to delete, but the flag and state below are still reset so
    // that the bookkeeping stays consistent.
    if (IsGfxDevicePresent())
        GetGfxDevice().DeleteTexture(m_TextureID);
    m_Flags &= ~kFlagDeviceTexture;
    m_UploadState = kUploadNothing;
}

void ProceduralTexture::UploadToGfxDevice()
{
    // Width 0 means the texture has no baked layout, so one that has shown only rendered output
    // without keeping its pixels is left alone.
    if (m_BakedParameters.width == 0)
        return;
    // Bytes are still in memory when they were never uploaded or when IntegrateOutput kept a copy.
    // After a baked upload they are gone while the parameters remain, and that combination leads
    // to the reload from disk.
    if (!m_BakedData.empty())
    {
        UploadBakedData();
        return;
    }
    // The file's read and post-load upload the baked pixels again.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(this);
}

void ProceduralTexture::UploadImage(const UInt8* data, int dataSize, int width, int height, TextureFormat format,
                                    int mipCount, UInt32 uploadFlags, int skipLevels, int colorSpace)
{
    if (IsGfxDevicePresent())
        GetGfxDevice().UploadTexture2D(m_TextureID, kTexDim2D, data, dataSize, width, height, format, mipCount,
                                       uploadFlags, skipLevels, colorSpace);
    // Set even without a device, so upload state and flag move together in both cases.
    m_Flags |= kFlagDeviceTexture;
}

void ProceduralTexture::UploadPlaceholder()
{
    // The old texture goes first because the placeholder is created as a new 1 x 1 texture. This
    // call also resets m_UploadState, so the new state has to be set after it.
    UnloadFromGfxDevice(false);
    UploadImage(kProceduralPlaceholderPixel, 4, 1, 1, kTexFormatARGB32, 1, kUploadTextureCreate, 0, 0);
    m_UploadState = kUploadPlaceholder;
    ApplySettingsToDevice(m_TextureID, false);
}

bool ProceduralTexture::BakedDataMatchesParameters() const
{
    const TextureParameters& p = m_BakedParameters;
    const TextureFormat format = TextureFormat(p.textureFormat);
    if (!IsValidTextureFormat(format) || p.width < 1 || p.height < 1 || p.width > kMaxTextureDimension ||
        p.height > kMaxTextureDimension)
        return false;
    // The level count may not exceed the full chain: a 4 x 4 image has levels of 4, 2 and 1
    // pixels, so 3 is accepted and 4 is refused.
    if (p.mipLevels < 1 || p.mipLevels > CalculateMipMapCount3D(p.width, p.height, 1))
        return false;
    // Computed in 64 bits so that large dimensions cannot wrap to a small size and pass. For 4 x 4
    // RGBA32 with 3 levels, 64 + 16 + 4 = 84 bytes are needed: 83 are refused, while surplus bytes
    // are accepted. The INT_MAX limit protects the cast to int in UploadBakedData.
    const SInt64 needed = CalculateMipMapOffset64(p.width, p.height, format, p.mipLevels);
    return m_BakedData.size() <= size_t(INT_MAX) && SInt64(m_BakedData.size()) >= needed;
}

void ProceduralTexture::UploadBakedData()
{
    // Stored data: parameters that promise more than the bytes hold would
    // have the device read past them.
    if (!BakedDataMatchesParameters())
    {
        ReportProceduralError("ProceduralTexture baked data does not match its size, format and mip count", this);
        // Swapping with a temporary releases the memory, which clear() would keep as capacity.
        // m_UploadState is untouched, so PostLoad still sees that nothing was uploaded and shows
        // the placeholder.
        std::vector<UInt8>().swap(m_BakedData);
        return;
    }
    UnloadFromGfxDevice(false);
    const TextureParameters& p = m_BakedParameters;
    UploadImage(m_BakedData.data(), int(m_BakedData.size()), p.width, p.height, TextureFormat(p.textureFormat),
                p.mipLevels, kUploadTextureCreate, 0, GetDeviceColorSpace());
    m_UploadState = kUploadBaked;
    ApplySettingsToDevice(m_TextureID, p.mipLevels != 1);
    m_LastUpload = m_BakedParameters;
    // Only the bytes are dropped. m_BakedParameters keeps its nonzero width, by which
    // UploadToGfxDevice recognizes a baked texture whose pixels must be read again.
    std::vector<UInt8>().swap(m_BakedData);
}

void ProceduralTexture::IntegrateOutput(ProceduralOutputImage& image)
{
    if (image.mipCount == 0)
        image.mipCount = UInt8(CalculateMipMapCount3D(image.width, image.height, 1));
    const int width = image.width;
    const int height = image.height;
    const int mipCount = image.mipCount;
    UInt32 uploadFlags = 0;
    // A new texture starts with a zero m_LastUpload, so its first output takes this branch and
    // creates the device texture. Later outputs of the same layout update it in place, with no
    // create flag.
    if (width != m_LastUpload.width || height != m_LastUpload.height || mipCount != m_LastUpload.mipLevels ||
        m_TextureFormat != m_LastUpload.textureFormat)
    {
        UnloadFromGfxDevice(false);
        uploadFlags = kUploadTextureCreate;
    }
    const int dataSize = CalculateMipMapOffset(width, height, m_TextureFormat, mipCount);
    // At least the smallest level survives: with 3 levels and a limit of 5, 2 are skipped; with a
    // single level, none.
    const int skipLevels = std::min(GetMasterTextureLimit(), mipCount - 1);
    UploadImage(image.pixels, dataSize, width, height, m_TextureFormat, mipCount, uploadFlags, skipLevels,
                GetDeviceColorSpace());
    m_LastUpload = {width, height, mipCount, m_TextureFormat};

    ProceduralMaterial* material = FindLiveMaterial(true);
    // Restricted to the two formats with four bytes per pixel, since the copy is sized as width *
    // height * 4: 256 x 128 keeps 131072 bytes. The copy is needed because the queue frees
    // image.pixels after integration.
    if (material != nullptr && material->HasFlag(ProceduralKeepPixels) &&
        (m_TextureFormat == kTexFormatRGBA32 || m_TextureFormat == kTexFormatARGB32))
    {
        // Level 0 only, and said so: described with the image's mip count, a
        // later upload of the copy would read past its end.
        m_BakedData.assign(image.pixels, image.pixels + size_t(width) * height * 4);
        m_BakedParameters = {width, height, 1, m_TextureFormat};
    }
    if ((m_Flags & kFlagRepointMaterial) != 0)
        RepointMaterialProperties();
    ApplySettingsToDevice(m_TextureID, image.mipCount != 1);
    m_UploadState = kUploadGenerated;
}

void ProceduralTexture::RepointMaterialProperties()
{
    ProceduralMaterial* material = FindLiveMaterial(true);
    if (material != nullptr)
    {
        // The search below reads the built sheet, so it is built first; otherwise the old
        // texture's properties would not be found.
        if (material->GetPropertiesIfBuilt() == nullptr)
            material->RebuildPropertySheet();
        std::vector<int> names;
        if (const ShaderKit::PropertySheet* sheet = material->GetPropertiesIfBuilt())
            for (const auto& entry : sheet->GetTextures())
                if (entry.second.texEnv != nullptr && entry.second.texEnv->assignedTexture == m_PreviousTextureID)
                    names.push_back(entry.first);
        // Collected first: setting a texture may touch the sheet's map.
        for (int name : names)
            material->SetTexture(name, this);
    }
    // Cleared even when no material was found, so the replacement is attempted once and not on
    // every output.
    m_Flags &= ~kFlagRepointMaterial;
}

// Copies the output's description but not the baked pixels or the upload record, so the clone has
// nothing on the device until its own upload. Returns null when the object cannot be created.
ProceduralTexture* ProceduralTexture::CloneForMaterial(ProceduralMaterial& material)
{
    ProceduralTexture* clone = CreateObjectFromCode<ProceduralTexture>(4);
    if (clone == nullptr)
        return nullptr;
    clone->m_SubstanceMaterial = &material;
    clone->m_Material = &material;
    clone->m_MaterialInstanceID = material.GetInstanceID();
    clone->m_SubstanceTextureUID = m_SubstanceTextureUID;
    clone->m_Type = m_Type;
    clone->m_AlphaSource = m_AlphaSource;
    clone->m_AlphaSourceUID = m_AlphaSourceUID;
    clone->m_AlphaSourceIsGrayscale = m_AlphaSourceIsGrayscale;
    clone->m_Mipmaps = m_Mipmaps;
    clone->m_Format = m_Format;
    clone->m_TextureFormat = m_TextureFormat;
    // Remembers the original's device ID, by which RepointMaterialProperties recognizes the
    // properties to switch over to the clone.
    clone->m_PreviousTextureID = m_TextureID;
    clone->SetName(GetName());
    clone->m_Flags |= kFlagRepointMaterial;
    clone->SetUsageMode(GetUsageMode());
    clone->SetColorSpace(GetStoredColorSpace());
    return clone;
}

void ProceduralTexture::SetMaterial(ProceduralMaterial* material)
{
    // The first material wins: later calls are ignored, and null does not clear the pointer.
    if (m_Material != nullptr || material == nullptr)
        return;
    m_Material = material;
    m_MaterialInstanceID = material->GetInstanceID();
}

ProceduralMaterial* ProceduralTexture::GetMaterial() const { return m_SubstanceMaterial.Dereference(); }

ProceduralMaterial* ProceduralTexture::FindLiveMaterial(bool load) const
{
    // The pointer is trusted only while its material is still registered: a
    // material destroyed first leaves it dangling.
    if (m_Material == nullptr)
    {
        if (load)
            return GetMaterial();
        // Looks only among objects that already exist, so the destructor can use it without
        // starting a load. The class is checked before the cast because the ID alone does not
        // prove the type.
        Object* object = Object::IDToPointer(m_SubstanceMaterial.GetInstanceID());
        return object != nullptr && IsDerivedFromClassID(object->GetClassID(), kProceduralMaterialClassID)
                   ? static_cast<ProceduralMaterial*>(object)
                   : nullptr;
    }
    // Compares addresses without touching the material. When the ID no longer leads to this
    // pointer the result is null, with no fallback to m_SubstanceMaterial.
    return Object::IDToPointer(m_MaterialInstanceID) == m_Material ? m_Material : nullptr;
}

IMPLEMENT_OBJECT_CLASS(ProceduralTexture)
