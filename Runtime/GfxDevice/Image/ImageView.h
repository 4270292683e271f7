#pragma once
// The non-owning view of a pixel rectangle through which CPU-side pixel moves
// go. Images are stored with row 0 at the bottom; nothing here flips
// implicitly.
#include "Runtime/GfxDevice/Image/ImageBlitter.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"

class ImageView
{
public:
    ImageView() = default;
    // Keeps data only for a pixel-addressable format and a non-empty size:
    // views of compressed data (and of Alpha16) are empty.
    ImageView(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    UInt8* GetData() const { return m_Data; }
    bool IsEmpty() const { return m_Data == nullptr; }

    // Copies source into this view converting the format (BlitMode: 0 copies
    // the overlapping rectangle, 1 resamples nearest, 2 bilinear). Nothing
    // happens when either view is empty.
    void CopyConverted(const ImageView& source, int blitMode) const;
    // Reverses the order of the rows in place.
    void FlipImageY() const;
    // A view of the rectangle (x, y, width, height) of source, clamped into
    // it; an empty source gives an empty view of its format.
    static ImageView SubView(const ImageView& source, int x, int y, int width, int height);

private:
    TextureFormat m_Format = (TextureFormat)0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    UInt8* m_Data = nullptr;
};

// The blitter's description of a format; all zero for formats that have no
// pixel access.
BlitterFormat GetBlitterFormat(TextureFormat format);

// Copies the whole source into dest with its first pixel at (x, y),
// converting the format, clipped to dest.
void BlitImageAt(const ImageView& dest, int x, int y, const ImageView& source);
