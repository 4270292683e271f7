/*
 * Gives bounds-checked access to pixel memory that a view points at but does not own. Copying,
 * flipping and placing describe each view to the blitter as a size, a row step and a set of
 * channel masks, and do nothing when a view involved is empty. Sub-views share the memory of their
 * source, so writing through one changes the other.
 */
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/GfxDevice/Image/ImageBlits.h"
#include <algorithm>

namespace
{
BlitterImage ToBlitterImage(const ImageView& view)
{
    return BlitterImage(view.GetWidth(), view.GetHeight(), view.GetRowBytes(), GetBlitterFormat(view.GetFormat()),
                        view.GetData());
}
} // namespace

ImageView::ImageView(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // The pointer is taken only for a positive size and a format with accessible pixels. The size
    // and format are stored even when it is not.
    if (data && width > 0 && height > 0 && IsAnyPixelAccessTextureFormat(format))
        m_Data = (UInt8*)data;
}

void ImageView::CopyConverted(const ImageView& source, int blitMode) const
{
    if (IsEmpty() || source.IsEmpty())
        return;
    BlitImage(ToBlitterImage(*this), ToBlitterImage(source), blitMode);
}

void ImageView::FlipImageY() const
{
    if (!IsEmpty())
        FlipBlitterImageY(ToBlitterImage(*this));
}

ImageView ImageView::SubView(const ImageView& source, int x, int y, int width, int height)
{
    if (source.IsEmpty())
        return ImageView(0, 0, 0, source.GetFormat(), nullptr);
    // The corner is clamped first because the room left for the size depends on it. In a source
    // 100 wide, x = 90 with width 20 gives a width of 10, and x = 100 leaves 0, for which the
    // constructor takes no pointer.
    x = std::clamp(x, 0, source.GetWidth());
    y = std::clamp(y, 0, source.GetHeight());
    width = std::clamp(width, 0, source.GetWidth() - x);
    height = std::clamp(height, 0, source.GetHeight() - y);
    UInt8* data = source.GetData() + (SInt64)y * source.GetRowBytes() +
                  (SInt64)x * GetBytesFromTextureFormat(source.GetFormat());
    // Keeps the source's row size, since stepping down a row must still cross the full source row.
    return ImageView(width, height, source.GetRowBytes(), source.GetFormat(), data);
}

void BlitImageAt(const ImageView& dest, int x, int y, const ImageView& source)
{
    if (dest.IsEmpty() || source.IsEmpty())
        return;
    BlitSubImage(ToBlitterImage(dest), x, y, ToBlitterImage(source));
}

// Masks are in the order red, green, blue, alpha and apply to the pixel read as a little-endian
// number, so the first byte in memory is 0xFF. ARGB32 stores alpha first, which gives alpha 0xFF
// and red 0xFF00. A wrong mask would swap channels in each conversion using that format.
BlitterFormat GetBlitterFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return BlitterFormat::WithKind(kBlitterInteger | kBlitterGrey | 8, 0, 0, 0, 0xFF);
    case kTexFormatARGB4444: return BlitterFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kBlitterInteger);
    case kTexFormatRGB24: return BlitterFormat(24, 0xFF, 0xFF00, 0xFF0000, 0, kBlitterInteger);
    case kTexFormatRGBA32: return BlitterFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, kBlitterInteger);
    case kTexFormatARGB32: return BlitterFormat(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, kBlitterInteger);
    // Float elements by position (A, R, G, B): compared, never shifted.
    case kTexFormatARGBFloat: return BlitterFormat(128, 1, 2, 3, 0, kBlitterFloat);
    case kTexFormatRGB565: return BlitterFormat(16, 0xF800, 0x07E0, 0x001F, 0, kBlitterInteger);
    case kTexFormatBGR24: return BlitterFormat(24, 0xFF0000, 0xFF00, 0xFF, 0, kBlitterInteger);
    case kTexFormatRGBA4444: return BlitterFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kBlitterInteger);
    case kTexFormatBGRA32: return BlitterFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kBlitterInteger);
    default: return BlitterFormat();
    }
}
