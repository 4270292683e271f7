/*
 * Narrows the 2D texture to six square faces held in one CPU copy. Set-up checks the shape before
 * the base class sees it, and upload passes the whole copy to the device in one call. Mip
 * rebuilding and upload both use m_CompleteImageSize as the byte distance between faces.
 */
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image/Image.h"

Cubemap::Cubemap(MemLabelId label, int mode) : Super(label, mode), m_SourceTextures(kCubemapFaceCount) {}

Cubemap::~Cubemap() = default;

bool Cubemap::InitTexture(int width, int height, TextureFormat format, UInt32 flags, int, UInt32 nativeTexture)
{
    if (!::IsPowerOfTwo(width) || !::IsPowerOfTwo(height))
    {
        ReportTextureError("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ReportTextureError("Cubemap faces must be square", this);
        return false;
    }
    return Super::InitTexture(width, width, format, flags, kCubemapFaceCount, nativeTexture);
}

void Cubemap::UploadTexture(bool dontUseSubImage)
{
    if (m_ImageData == nullptr)
    {
        ReportTextureError("No Texture memory available to upload", this);
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    // Six faces are read from the copy: one that holds fewer must not go up.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != kCubemapFaceCount)
    {
        ReportTextureError("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", this);
        return;
    }
    // Without a device (content builder, tools) the copy stays as it is.
    if (!IsGfxDevicePresent())
        return;
    // Until a first upload has gone through, m_Uploaded is false and forces creation, even if the
    // caller allows a sub-image update.
    const UInt32 uploadFlags = dontUseSubImage || !m_Uploaded ? UInt32(kUploadTextureCreate) : 0u;
    GetGfxDevice().UploadTextureCube(m_TextureID, m_ImageData, m_CompleteImageSize, GetGLWidth(), m_TextureFormat,
                                     CountMipmaps(), uploadFlags, GetDeviceColorSpace());
    // Set before ApplySettings, so each upload replaces whatever wrap mode was chosen earlier.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_Uploaded = true;
    if (!m_IsReadable)
    {
        // The size is cleared along with the copy, so it never describes freed memory.
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::RebuildMipMap()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ReportTextureError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    if (m_ImageCount != kCubemapFaceCount)
    {
        ReportTextureError("Cubemap must have 6 faces", this);
        return;
    }
    // Each face's stride includes its mip chain: a 4x4 RGBA32 face takes 64 + 16 + 4 = 84 bytes,
    // so face 2 starts at byte 168.
    for (int face = 0; face < kCubemapFaceCount; ++face)
        CreateMipMap(m_ImageData + size_t(face) * m_CompleteImageSize, m_Width, m_Width, 1, m_TextureFormat);
}

IMPLEMENT_OBJECT_CLASS(Cubemap)
