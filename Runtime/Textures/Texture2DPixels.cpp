// Texture2D's pixel operations: single pixels, rectangles, whole levels as
// RGBA32, read-back of the current render target, encoding and resizing.
// They all work on the CPU copy; none uploads (Apply does).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Image/ImagePixels.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Shared by SetPixel and EncodeTo, which both refuse compressed data because it has no
// individually addressable pixels to hand out as a view.
const char kUnsupportedWriteFormat[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char kNoImageReference[] = "Unable to retrieve image reference";

// The attribute has the compiler check arguments against the format string: parameter 2 is the
// format, and the checked values start at 3.
void ReportFormatted(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportFormatted(const Object* context, const char* format, ...)
{
    // vsnprintf cuts a longer message at 511 characters and still terminates it, so a very long
    // texture name shortens the report and cannot overrun the buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ReportTextureError(text, context);
}

// Maps 0..255 onto 0..1, so 255 gives exactly 1.0 and 51 gives 0.2.
ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// DXT levels through the image layer's S3TC block decoder, clipped to the
// level; the source holds whole 4x4 blocks.
void DecodeDXTLevel(TextureFormat format, const UInt8* source, int width, int height, UInt8* destination)
{
    // DXT1 packs a 4x4 block into 8 bytes, DXT3 and DXT5 into 16. This is the stride between
    // blocks in the source.
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Rounded up, since a partly covered block is still stored whole: a 10 pixel wide level has
    // (10 + 3) / 4 = 3 blocks per row.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    ColorRGBA32 pixels[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            DecodeDXTBlock(format, source + (size_t(by) * blocksX + bx) * blockBytes, pixels);
            // The limits drop the part of an edge block that lies outside the level. With width
            // 10, block 2 starts at column 8 and only i = 0 and 1 are written; without the test
            // the rest would spill into the next row or past the buffer.
            for (int j = 0; j < 4 && by * 4 + j < height; ++j)
                for (int i = 0; i < 4 && bx * 4 + i < width; ++i)
                {
                    UInt8* p = destination + (size_t(by * 4 + j) * width + bx * 4 + i) * 4;
                    const ColorRGBA32& c = pixels[j * 4 + i];
                    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
                }
        }
}

bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Reading the back buffer (not a render texture or another surface): the
// window's origin applies, and a read outside a frame is suspect.
bool IsReadingBackBuffer(GfxDevice& device)
{
    // An active render texture settles the question before the surface handles are compared.
    if (device.GetActiveRenderTexture() != nullptr)
        return false;
    const RenderSurfaceHandle active = device.GetActiveRenderColorSurface(0);
    // An invalid handle counts as the back buffer as well as the back buffer's own surface.
    return !active.IsValid() || active == device.GetBackBufferColorSurface();
}
} // namespace

bool Texture2D::CheckReadable() const
{
    // The test is on the pointer and not on the readable flag: a texture marked non-readable
    // passes as long as its copy still exists. The flag only chooses the message below.
    if (m_ImageData != nullptr)
        return true;
    if (m_IsReadable)
        ReportFormatted(this, "Texture '%s' has no data", GetName());
    else
        ReportFormatted(this,
                        "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                        "make the texture readable in the Texture Import Settings.",
                        GetName());
    return false;
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return;
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ReportFormatted(this, "SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return;
    }
    ImageView view;
    // CheckReadable has already ruled out a missing copy, so the format decides which message
    // explains a failed view.
    if (GetImageView(view, imageIndex, 0))
        SetImagePixel(view, x, y, GetWrapMode(), color);
    else
        ReportTextureError(IsCompressedTextureFormat(m_TextureFormat) ? kUnsupportedWriteFormat : kNoImageReference,
                           this);
}

ColorRGBAf Texture2D::GetPixel(int imageIndex, int x, int y) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckReadable())
        return white;
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ReportFormatted(this, "GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return white;
    }
    ColorRGBA32 c;
    // Images lie back to back, each m_CompleteImageSize bytes including its mip chain, so image 2
    // starts at twice that size. The multiplication is done in size_t to stay clear of int
    // overflow.
    GetImagePixel(c, m_ImageData + size_t(imageIndex) * m_CompleteImageSize, m_Width, m_Height, m_TextureFormat,
                  GetWrapMode(), x, y);
    return ToFloat(c);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                          int mipLevel, int imageIndex)
{
    // An empty block is a silent no-op, even on a texture without a CPU copy, because this comes
    // before the readability check.
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckReadable())
        return;
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        ReportTextureError("Invalid mip level", this);
        return;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ReportFormatted(this, "SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return;
    }
    // First skips whole images, then the larger levels within the chosen image.
    UInt8* level = m_ImageData + size_t(imageIndex) * m_CompleteImageSize +
                   CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    // Each side halves per level but stops at 1: for 64x32, level 2 is 16x8 and level 6 is 1x1,
    // although 32 >> 6 is 0.
    SetImagePixelBlock(level, std::max(m_Width >> mipLevel, 1), std::max(m_Height >> mipLevel, 1), m_TextureFormat,
                       x, y, blockWidth, blockHeight, colorCount, colors);
}

// The level is named at its own size (the PVRTC decoder raises small levels
// to its minimum itself, and a level named larger would be read past). What
// the buffer holds beyond the level is zeroed.
bool Texture2D::ReadPixelsRGBA32(int mipLevel, UInt8* buffer, size_t bufferSize) const
{
    if (m_ImageData == nullptr || buffer == nullptr || mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return false;
    const int width = std::max(m_Width >> mipLevel, 1), height = std::max(m_Height >> mipLevel, 1);
    // Four bytes per pixel with no row padding: level 3 of a 256x128 texture is 32x16 and needs
    // 2048 bytes.
    const size_t levelBytes = size_t(width) * height * 4;
    if (bufferSize < levelBytes)
    {
        ReportFormatted(this, "ReadPixels needs %zu bytes for a %d x %d level, the buffer holds %zu", levelBytes,
                        width, height, bufferSize);
        return false;
    }
    // A view over the caller's buffer, so the conversion below writes straight into it. The row
    // stride is width * 4.
    const ImageView destination(width, height, width * 4, kTexFormatRGBA32, buffer);
    bool decoded = false;
    ImageView view;
    if (GetImageView(view, 0, mipLevel))
    {
        destination.CopyConverted(view, 0);
        decoded = true;
    }
    else if (IsCompressedTextureFormat(m_TextureFormat))
    {
        const SInt64 offset = CalculateMipMapOffset64(m_Width, m_Height, m_TextureFormat, mipLevel);
        // Bytes from this level to the end of image 0. It includes any smaller levels that follow,
        // so it is an upper bound on what a decoder may read, not the level's own size.
        const SInt64 available = SInt64(m_CompleteImageSize) - offset;
        const UInt8* source = m_ImageData + offset;
        if (IsDXTFormat(m_TextureFormat))
        {
            // The block decoder takes no source length, so the level must be known to fit before
            // it starts.
            decoded = available >= ComputeImageByteSize(width, height, m_TextureFormat);
            if (decoded)
                DecodeDXTLevel(m_TextureFormat, source, width, height, buffer);
        }
        else if (available > 0)
            decoded = DecompressTextureLevel(m_TextureFormat, width, height, mipLevel, source, int(available), width,
                                             height, buffer) != 0;
    }
    // On failure the bytes beyond the level are left as they were; only a successful read zeroes
    // them.
    if (!decoded)
        return false;
    memset(buffer + levelBytes, 0, bufferSize - levelBytes);
    return true;
}

bool Texture2D::GetPixels32(dynamic_array<ColorRGBA32>& out, int mipLevel) const
{
    out.clear();
    // The level must be checked before the shifts below use it, even though ReadPixelsRGBA32
    // checks it again.
    if (m_ImageData == nullptr || mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return false;
    const size_t count = size_t(std::max(m_Width >> mipLevel, 1)) * std::max(m_Height >> mipLevel, 1);
    // Clearing the new elements first would be wasted work: a successful read fills the whole
    // level, and a failed one empties the array again.
    out.resize_uninitialized(count);
    if (!ReadPixelsRGBA32(mipLevel, reinterpret_cast<UInt8*>(out.data()), count * sizeof(ColorRGBA32)))
    {
        out.clear();
        return false;
    }
    return true;
}

void Texture2D::ReadPixels(int imageIndex, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMipmaps)
{
    const int dataWidth = GetDataWidth(), dataHeight = GetDataHeight();
    // Only the destination corner is checked here. A rectangle that starts inside but reaches past
    // the right or top limit is clipped further down.
    if (destX < 0 || destY < 0 || destX >= dataWidth || destY >= dataHeight)
    {
        ReportTextureError("Trying to read pixels out of bounds", this);
        return;
    }
    if (width < 0 || height < 0)
    {
        ReportTextureError(width < 0 ? "Negative read pixels rectangle width" : "Negative read pixels rectangle height",
                           this);
        return;
    }
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool backBuffer = IsReadingBackBuffer(device);
    // Reported only; the read still goes ahead.
    if (!device.IsInsideFrame() && backBuffer)
        ReportTextureError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                           "frame.",
                           this);
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ReportFormatted(this, "ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex,
                        m_ImageCount - 1);
        return;
    }
    if (m_TextureFormat != kTexFormatRGB24 && m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatAlpha8)
    {
        ReportTextureError("Unsupported image format - the texture needs to be ARGB32 or RGB24", this);
        return;
    }
    ImageView view;
    if (!GetImageView(view, imageIndex, 0))
    {
        ReportTextureError(kNoImageReference, this);
        return;
    }
    // For the back buffer x and y are relative to the camera's window, so its origin is added:
    // with the window at (100, 50), x = 10 becomes 110. Render textures use the coordinates as
    // given.
    if (backBuffer)
    {
        int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
        GetCameraModuleHooks().GetCameraWindowRect(windowX, windowY, windowWidth, windowHeight);
        x = int(float(x) + float(windowX));
        y = int(float(y) + float(windowY));
    }
    // Columns left of the source are taken off the width while x is still negative; x itself is
    // raised to 0 afterwards. x = -10 with width 50 reads 40 columns from 0, and they still land
    // at destX.
    if (x < 0)
        width += x;
    // A texture 64 wide with destX 40 has room for 24 columns, so a width of 32 becomes 24.
    if (width + destX > dataWidth)
        width = dataWidth - destX;
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    x = std::max(x, 0);
    if (height + destY > dataHeight)
        height = dataHeight - destY;
    // A rectangle clipped away entirely reads nothing (the device would be
    // asked for a negative size).
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(view, x, y, width, height, destX, destY);
    // Flips just the rectangle that was read, leaving the pixels around it alone. It must come
    // before the mip rebuild, which derives the smaller levels from level 0.
    if (flip)
        ImageView::SubView(view, destX, destY, width, height).FlipImageY();
    if (rebuildMipmaps && m_MipMap)
        RebuildMipMap();
}

bool Texture2D::EncodeTo(dynamic_array<UInt8>& output, int codec, int quality) const
{
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ReportTextureError(kUnsupportedWriteFormat, this);
        return false;
    }
    ImageView view;
    if (!GetImageView(view, 0, 0))
    {
        ReportTextureError(kNoImageReference, this);
        return false;
    }
    bool encoded = false;
    // The global qualifier is needed because the member functions of the same names hide the free
    // encoders. Quality matters to JPEG alone.
    if (codec == 0)
        encoded = ::EncodeToPNG(view, output);
    else if (codec == 1)
        encoded = ::EncodeToJPG(view, output, quality);
    if (!encoded)
    {
        ReportFormatted(this, "Failed to encode to %s", codec == 0 ? "PNG" : "JPG");
        return false;
    }
    return true;
}

bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipmapped)
{
    // Tests the flag and not the pointer, so a readable texture that has no CPU copy yet can still
    // be given one.
    if (!m_IsReadable)
    {
        ReportTextureError("Texture is not readable.", this);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ReportTextureError("Can't resize to a compressed texture format", this);
        return false;
    }
    // The texture ends up with a single image, and the old pixels are not carried over or
    // rescaled; callers must write the new contents and then Apply. If InitTexture refuses the
    // size, the texture stays as it was.
    return InitTexture(width, height, format, mipmapped ? kTextureCreateMipMap : 0, 1, 0);
}
