/*
 * Keeps a volume texture's pixels in one CPU buffer and sends the whole mip chain to the graphics
 * device from there. New contents arrive through InitTexture or from the serialized read, which
 * calls ValidateSerializedImage between the header fields and the pixel bytes; both size the
 * buffer with ComputeDataSize and AllocateImageData. Apply can refill the lower levels before
 * Upload hands the buffer to the device. m_Uploaded records whether there is a device texture to
 * delete, so deletion may be requested repeatedly, while m_Data stays until it is replaced or the
 * object is destroyed.
 */
#include "Runtime/Textures/Texture3D.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageView.h"

namespace
{
// Clearing the lowest set bit leaves zero only for zero or a power of two: 64 & 63 is 0, while 96
// & 95 is 64. The sign test comes first, so value - 1 cannot overflow on the smallest int.
bool IsPowerOfTwoOrZero(int value)
{
    return value >= 0 && (value & (value - 1)) == 0;
}

// Volume formats: the uncompressed ones of the first block.
bool IsTexture3DFormat(TextureFormat format)
{
    return format >= kTexFormatAlpha8 && format <= kTexFormatAlpha16 && IsValidTextureFormat(format);
}

constexpr const char* kRangeMessage = "Texture3D has out of range width / height / depth";
} // namespace

Texture3D::Texture3D(MemLabelId label, int mode) : Super(label, mode) {}

Texture3D::~Texture3D()
{
    FreeImageData();
    DeleteGfxTexture();
}

bool Texture3D::CleanupOnMainThread()
{
    // Clears m_Uploaded, so the destructor's own call then finds nothing to delete. The CPU copy
    // is kept until the destructor.
    DeleteGfxTexture();
    return Super::CleanupOnMainThread();
}

void Texture3D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode == 0 || mode == 4) && m_Data == nullptr)
        return;
    Upload(false);
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

bool Texture3D::ExtractImage(const ImageView& destination, int) const
{
    if (m_Data == nullptr)
        return false;
    // Rows are tightly packed, so the pitch is the width times the pixel size, and m_Data itself
    // is the start of the first slice.
    const ImageView slice(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Data);
    destination.CopyConverted(slice, 2);
    return true;
}

// Follows the same rule as ComputeDataSize, so the level count given to the device matches the
// levels the buffer was sized for.
int Texture3D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    DeleteGfxTexture();
}

SInt64 Texture3D::ComputeDataSize(int width, int height, int depth, TextureFormat format, bool mipmapped)
{
    const int levels = mipmapped ? CalculateMipMapCount3D(width, height, depth) : 1;
    const SInt64 bytesPerPixel = GetBytesFromTextureFormat(format);
    SInt64 size = 0;
    // Each side halves per level but stops at 1. With 4 bytes per pixel and three levels, 4x2x1
    // gives 32 + 8 + 4 = 44 bytes. The 64-bit pixel size leads the product, so all of it is
    // multiplied in 64 bits.
    for (int level = 0; level < levels; ++level)
        size += bytesPerPixel * std::max(width >> level, 1) * std::max(height >> level, 1) *
                std::max(depth >> level, 1);
    return size;
}

UInt8* Texture3D::AllocateImageData(SInt64 size) const
{
    const SInt64 total = size + GetBytesFromTextureFormat(m_Format);
    return static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemTexture, size_t(total), 32));
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmapped)
{
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height) || !IsPowerOfTwoOrZero(depth))
    {
        ReportTextureError("Texture3D has non-power of two size", this);
        return false;
    }
    if (!IsTexture3DFormat(format))
    {
        ReportTextureError("Invalid texture format for Texture3D", this);
        return false;
    }
    if (width > kMaxTexture3DDimension || height > kMaxTexture3DDimension || depth > kMaxTexture3DDimension)
    {
        ReportTextureError(kRangeMessage, this);
        return false;
    }
    // Summed in 64 bits: 1024³ RGBA32 alone is 4 GiB, past any 32-bit count.
    const SInt64 size = ComputeDataSize(width, height, depth, format, mipmapped);
    // Keeps the size within int, to which GetMemoryUsage casts it: 1024x1024x512 at 4 bytes per
    // pixel is exactly 2^31 and is refused.
    if (size > INT_MAX)
    {
        ReportTextureError(kRangeMessage, this);
        return false;
    }
    const TextureFormat previousFormat = m_Format;
    m_Format = format; // the spare pixel is one of the new format
    UInt8* data = AllocateImageData(size);
    // AllocateImageData reads m_Format, so the swap lasts only for that call, and a failed
    // allocation leaves the old format in place.
    m_Format = previousFormat;
    if (data == nullptr)
        return false;
    std::memset(data, 0xCD, size_t(size + GetBytesFromTextureFormat(format)));

    // The new buffer is already in hand, so the old pixels and device texture are given up only
    // from here on.
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipmapped;
    FreeImageData();
    DeleteGfxTexture();
    m_Data = data;
    m_DataSize = UInt32(size);
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    Upload(false);
}

bool Texture3D::Upload(bool dontUseSubImage)
{
    if (!IsGfxDevicePresent() || !gGraphicsCaps.has3DTextures || m_Data == nullptr)
        return false;
    // The device call re-creates the texture every time: it has no upload flags.
    GetGfxDevice().UploadTexture3D(m_TextureID, m_Data, m_Width, m_Height, m_Depth, m_Format, CountMipmaps());
    ApplySettings();
    m_Uploaded = true;
    return true;
}

void Texture3D::RebuildMipMap()
{
    if (!m_MipMap || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ReportTextureError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // Works inside m_Data: the lower levels follow level 0 there, and there is room for them
    // because m_MipMap was counted into the buffer's size.
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

// Leaves m_DataSize alone: ValidateSerializedImage calls this after that field was read from the
// stream and still has to check it.
void Texture3D::FreeImageData()
{
    VELMO_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

// Without a device only the flag is cleared.
void Texture3D::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (IsGfxDevicePresent())
        GetGfxDevice().DeleteTexture(m_TextureID);
    m_Uploaded = false;
}

bool Texture3D::ValidateSerializedImage(UInt32 blobSize)
{
    FreeImageData();
    DeleteGfxTexture();
    // The fields come from a file: a blob or size that disagrees with the
    // chain would be written past the copy or read past by pixel reads.
    const char* problem = nullptr;
    // The order matters: the format is checked before its pixel size is used, and the sides before
    // they enter the size product.
    if (!IsTexture3DFormat(m_Format))
        problem = "invalid format";
    else if (!IsPowerOfTwoOrZero(m_Width) || !IsPowerOfTwoOrZero(m_Height) || !IsPowerOfTwoOrZero(m_Depth) ||
             m_Width > kMaxTexture3DDimension || m_Height > kMaxTexture3DDimension ||
             m_Depth > kMaxTexture3DDimension)
        problem = "size not a power of two up to 1024";
    else if (SInt64(m_DataSize) != ComputeDataSize(m_Width, m_Height, m_Depth, m_Format, m_MipMap))
        problem = "data size does not match the size and format";
    else if (blobSize != m_DataSize)
        problem = "image data size does not match the data size";
    if (problem != nullptr)
    {
        ReportTextureError(
            FormatString("Texture3D '%s' has corrupt image data (%s): the image is dropped", GetName(), problem).c_str(),
            this);
        // The rejected values are replaced so that later calls see an empty texture with a volume
        // format. Returning false makes Transfer pass a null buffer for the blob.
        m_Width = m_Height = m_Depth = 0;
        m_DataSize = 0;
        if (!IsTexture3DFormat(m_Format))
            m_Format = kTexFormatARGB32;
        SetTexelSize(1.0f, 1.0f);
        return false;
    }
    SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    if (m_DataSize == 0)
        return false;
    // Only reserves the memory; Transfer reads the pixels into m_Data once this returns true.
    m_Data = AllocateImageData(m_DataSize);
    if (m_Data == nullptr)
    {
        ReportTextureError(FormatString("Texture3D '%s': no memory for its image", GetName()).c_str(), this);
        m_DataSize = 0;
        return false;
    }
    return true;
}

IMPLEMENT_OBJECT_CLASS(Texture3D)
