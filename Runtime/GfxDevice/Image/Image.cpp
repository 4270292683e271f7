/*
 * Manages an image's own pixel buffer and works on pixel memory held by others. SetDimensions
 * keeps the buffer when the new layout fits and otherwise frees it and allocates again; a layout
 * that cannot be held leaves the size set and the data null. Conversions fill a second image and
 * swap it in. The free functions pad borders, build mip chains in place and move compressed
 * blocks, in memory the caller has sized.
 */
#include "Runtime/GfxDevice/Image/Image.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"

Image::Image(int width, int height, TextureFormat format)
{
    SetDimensions(width, height, format, true);
}

Image::~Image()
{
    Free();
}

// Only the fields change hands, so views of either buffer stay valid but now show the other
// image's pixels.
void Image::Swap(Image& other) noexcept
{
    std::swap(m_Format, other.m_Format);
    std::swap(m_Width, other.m_Width);
    std::swap(m_Height, other.m_Height);
    std::swap(m_RowBytes, other.m_RowBytes);
    std::swap(m_Data, other.m_Data);
}

namespace
{
// height × rowBytes plus one pixel: what SetDimensions compares.
SInt64 BufferMeasure(int height, int rowBytes, TextureFormat format)
{
    return (SInt64)height * rowBytes + GetBytesFromTextureFormat(format);
}

bool CanHoldPixels(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0 || !IsAnyPixelAccessTextureFormat(format))
        return false;
    // The row is tested first so that its product with the height fits 64 bits. 32768 × 16384
    // pixels of 4 bytes take 2^31 bytes and are refused.
    const SInt64 rowBytes = (SInt64)width * GetBytesFromTextureFormat(format);
    return rowBytes <= INT_MAX && rowBytes * height + 16 <= INT_MAX;
}
} // namespace

// Overwrites m_Data without freeing it, so Free has to come first. CanHoldPixels counts the same
// 16 extra bytes.
void Image::Allocate()
{
    m_Data = nullptr;
    if (CanHoldPixels(m_Width, m_Height, m_Format))
        m_Data = (UInt8*)VELMO_MALLOC_ALIGNED(kMemImageBuffer, (size_t)m_Height * m_RowBytes + 16, 16);
}

void Image::Free()
{
    if (m_Data)
        VELMO_FREE(kMemImageBuffer, m_Data);
    m_Data = nullptr;
}

void Image::SetDimensions(int width, int height, TextureFormat format, bool exactSize)
{
    const SInt64 oldMeasure = BufferMeasure(m_Height, m_RowBytes, m_Format);
    const SInt64 rowBytes = (SInt64)std::max(width, 0) * GetBytesFromTextureFormat(format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    // A row too long for an int keeps no buffer (and reads as empty).
    m_RowBytes = rowBytes <= INT_MAX ? (int)rowBytes : 0;
    const SInt64 newMeasure = BufferMeasure(m_Height, m_RowBytes, m_Format);
    // Without exactSize the test uses the last size set, not the size allocated: 64 × 64 pixels of
    // 4 bytes shrunk to 32 × 32 keep the buffer, but growing back allocates again. A kept buffer
    // keeps its old bytes, unconverted.
    const bool keep = m_Data && CanHoldPixels(width, height, format) &&
                      (exactSize ? oldMeasure == newMeasure : oldMeasure >= newMeasure);
    if (keep)
        return;
    Free();
    Allocate();
}

void Image::ReformatFrom(const ImageView& source, int width, int height, TextureFormat format, int blitMode)
{
    // source may be a view of this image: the old pixels live until fresh, which holds them after
    // the swap, is destroyed. Earlier views of this image dangle after that.
    Image fresh(width, height, format);
    fresh.GetView().CopyConverted(source, blitMode);
    Swap(fresh);
}

void Image::ReformatImage(int width, int height, TextureFormat format, int blitMode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ReformatFrom(GetView(), width, height, format, blitMode);
}

void PadImageBorder(const ImageView& image, int usedWidth, int usedHeight)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    if (image.IsEmpty() || usedWidth < 1 || usedHeight < 1)
        return;
    // With 5 × 3 pixels used of 8 × 4, columns 5 to 7 repeat column 4, then row 3 repeats row 2.
    usedWidth = std::min(usedWidth, w);
    usedHeight = std::min(usedHeight, h);
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    const int stride = image.GetRowBytes();
    UInt8* data = image.GetData();
    auto fillRight = [&](UInt8* row) {
        const UInt8* edge = row + (usedWidth - 1) * bpp;
        for (int x = usedWidth; x < w; ++x)
            memcpy(row + x * bpp, edge, bpp);
    };
    for (int y = 0; y < usedHeight; ++y)
        fillRight(data + (SInt64)y * stride);
    const UInt8* lastUsed = data + (SInt64)(usedHeight - 1) * stride;
    for (int y = usedHeight; y < h; ++y)
    {
        UInt8* row = data + (SInt64)y * stride;
        memcpy(row, lastUsed, (size_t)usedWidth * bpp);
        fillRight(row);
    }
}

// Levels follow each other without gaps, so data has to hold the whole chain: 4 × 4 pixels of 4
// bytes need 64 + 16 + 4 = 84 bytes.
void CreateMipMap(UInt8* data, int width, int height, int depth, TextureFormat format)
{
    const int bpp = GetBytesFromTextureFormat(format);
    if (!data || !IsAnyPixelAccessTextureFormat(format) || bpp == 0)
        return;
    const int levels = CalculateMipMapCount3D(width, height, depth);
    depth = std::max(depth, 1);
    UInt8* scratch = nullptr;
    // Sized for one slice of the first level made, the largest, and reused for the smaller ones.
    if (depth >= 2)
        scratch = (UInt8*)VELMO_MALLOC(kMemImageBuffer, (size_t)std::max(width / 2, 1) * std::max(height / 2, 1) * bpp + 16);
    UInt8* level = data;
    for (int i = 1; i < levels; ++i)
    {
        const int nw = std::max(width / 2, 1), nh = std::max(height / 2, 1), nd = std::max(depth / 2, 1);
        const size_t sliceBytes = (size_t)width * height * bpp, nextSliceBytes = (size_t)nw * nh * bpp;
        UInt8* next = level + sliceBytes * depth;
        if (depth <= 1)
            ImageView(nw, nh, nw * bpp, format, next).CopyConverted(ImageView(width, height, width * bpp, format, level), 2);
        for (int s = 0; depth > 1 && s < nd; ++s)
        {
            UInt8* out = next + nextSliceBytes * s;
            const ImageView outView(nw, nh, nw * bpp, format, out);
            outView.CopyConverted(ImageView(width, height, width * bpp, format, level + sliceBytes * 2 * s), 2);
            // An odd depth leaves out its last slice: 5 slices give 2, from slices 0 and 1 and
            // from 2 and 3.
            UInt8* second = level + sliceBytes * std::min(2 * s + 1, depth - 1);
            ImageView(nw, nh, nw * bpp, format, scratch).CopyConverted(ImageView(width, height, width * bpp, format, second), 2);
            for (size_t b = 0; b < nextSliceBytes; ++b)
                out[b] = (UInt8)((out[b] + scratch[b]) >> 1);
        }
        level = next;
        width = nw;
        height = nh;
        depth = nd;
    }
    if (scratch)
        VELMO_FREE(kMemImageBuffer, scratch);
}

namespace
{
// A format not listed counts as 16 bytes, so a new one with 8-byte blocks has to be added to the
// list.
int CompressedBlockBytes(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1: return 8;
    default: return 16;
    }
}
} // namespace

// The destination must be at least as wide and high in blocks as the source, or the unsigned
// destRow - sourceRow wraps. For 5 × 5 DXT1 pixels into 16 × 16, two rows copy 16 bytes and clear
// 16, then the 64 bytes below are cleared.
void CopyCompressedBlocks(TextureFormat format, const UInt8* source, int sourceWidth, int sourceHeight,
                          UInt8* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    const size_t block = CompressedBlockBytes(format);
    const size_t sourceRow = (size_t)((sourceWidth + 3) / 4) * block;
    const size_t destRow = (size_t)((destinationWidth + 3) / 4) * block;
    const int sourceRows = (sourceHeight + 3) / 4, destRows = (destinationHeight + 3) / 4;
    for (int y = 0; y < sourceRows; ++y)
    {
        UInt8* out = destination + destRow * y;
        memcpy(out, source + sourceRow * y, sourceRow);
        if (zeroFill)
            memset(out + sourceRow, 0, destRow - sourceRow);
    }
    if (zeroFill && destRows > sourceRows)
        memset(destination + destRow * sourceRows, 0, destRow * (destRows - sourceRows));
}

void ExpandDXT1ToDXT5Blocks(const UInt8* source, int width, int height, UInt8* destination, int destinationWidth)
{
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t destRow = (size_t)((destinationWidth + 3) / 4) * 16;
    for (int y = 0; y < blocksY; ++y)
    {
        UInt8* out = destination + destRow * y;
        for (int x = 0; x < blocksX; ++x, out += 16, source += 8)
        {
            // Eight 0xFF bytes form a DXT5 alpha block with both endpoints 255 and index 7
            // throughout, which decodes to 255 for every pixel.
            memset(out, 0xFF, 8);
            memcpy(out + 8, source, 8);
        }
    }
}
