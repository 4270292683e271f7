#pragma once
// The owning image buffer and the image-level operations over views: border
// padding, mip generation and block copies of compressed images. Images are
// stored bottom row first; nothing here flips implicitly.
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/GfxDevice/Image/ImageView.h"

// Label of every image buffer.
constexpr MemLabelId kMemImageBuffer = kMemTexture;

class Image
{
public:
    Image() = default;
    // Allocates rows packed at width × bytes per pixel, 16-byte aligned with
    // 16 bytes of slack; no buffer for an empty size, a format without pixel
    // access, or a size whose bytes do not fit an int.
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept { Swap(other); }
    Image& operator=(Image&& other) noexcept
    {
        Swap(other);
        return *this;
    }

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    UInt8* GetData() const { return m_Data; }
    ImageView GetView() const { return ImageView(m_Width, m_Height, m_RowBytes, m_Format, m_Data); }
    operator ImageView() const { return GetView(); }

    // Sets the fields; keeps the old buffer when it is large enough (with
    // exactSize only when its measure is equal). Pixels are not converted.
    void SetDimensions(int width, int height, TextureFormat format, bool exactSize = false);
    // A new buffer for (width, height, format) filled from source with
    // CopyConverted (blitMode); source may be this image.
    void ReformatFrom(const ImageView& source, int width, int height, TextureFormat format, int blitMode);
    // ReformatFrom this image when any of the three differs.
    void ReformatImage(int width, int height, TextureFormat format, int blitMode);

    void Swap(Image& other) noexcept;

private:
    void Allocate();
    void Free();

    TextureFormat m_Format = (TextureFormat)0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    UInt8* m_Data = nullptr;
};

// Fills what lies outside the usedWidth × usedHeight corner at the origin by
// repeating its last column and row (both at least 1).
void PadImageBorder(const ImageView& image, int usedWidth, int usedHeight);

// Fills levels 1 .. n-1 of the contiguous mip chain whose level 0 is at data;
// volumes average pairs of slices. Compressed formats write nothing.
void CreateMipMap(UInt8* data, int width, int height, int depth, TextureFormat format);

// Copies a block-compressed image into a buffer of at least its size, block
// row by block row; zeroFill clears the rest of the destination.
void CopyCompressedBlocks(TextureFormat format, const UInt8* source, int sourceWidth, int sourceHeight,
                          UInt8* destination, int destinationWidth, int destinationHeight, bool zeroFill);

// Each 8-byte DXT1 block becomes a 16-byte DXT5 block with an opaque alpha half.
void ExpandDXT1ToDXT5Blocks(const UInt8* source, int width, int height, UInt8* destination, int destinationWidth);
