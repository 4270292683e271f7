/*
 * Reads and writes pixels directly in an image's bytes, in the layout of each texture format.
 * Coordinates for single pixels are first wrapped or clamped into the image, while a block must
 * fit entirely or is refused before anything is written. Writes turn float colours into rounded
 * integers through one shared routine, and reads expand to 8-bit RGBA, decoding a whole 4x4 block
 * for a DXT pixel. More formats can be read than written.
 */
#include "Runtime/GfxDevice/Image/ImagePixels.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"

namespace
{
const char* const kUnsupportedWrite = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char* const kUnsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";

// Brings v into 0..size - 1, or answers 0 for a size of zero. Mode 0 repeats and other modes
// clamp: with size 4, -1 becomes 3 or 0, and 5 becomes 1 or 3.
int WrapCoordinate(int v, int size, int wrapMode)
{
    if (v >= 0 && v < size)
        return v;
    if (wrapMode != 0)
        return (size <= 0 || v < 0) ? 0 : std::min(v, size - 1);
    if (size == 0)
        return 0;
    // C++ division rounds towards zero, so v % size would be negative here. Adding enough whole
    // sizes first avoids that: for v = -5 and size 4, -5 / 4 is -1, two sizes are added, and 3 % 4
    // gives 3.
    if (v < 0)
        v += (1 - v / size) * size;
    return v % size;
}

// Clamps to 0..1 and rounds to the nearest step of 0..max: 0.5 gives 128 for a max of 255 and 16
// for a max of 31.
int ToUnit(float c, int max)
{
    return c < 0.0f ? 0 : (int)(std::min(c, 1.0f) * max + 0.5f);
}

bool IsWritableFormat(TextureFormat format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
           format == kTexFormatARGB32 || format == kTexFormatRGB565;
}

// The caller has checked the format with IsWritableFormat.
void WritePixel(UInt8* p, TextureFormat format, const ColorRGBAf& c)
{
    const UInt8 r = (UInt8)ToUnit(c.r, 255), g = (UInt8)ToUnit(c.g, 255), b = (UInt8)ToUnit(c.b, 255),
                a = (UInt8)ToUnit(c.a, 255);
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = a; break;
    case kTexFormatRGB24: p[0] = r; p[1] = g; p[2] = b; break;
    case kTexFormatRGBA32: p[0] = r; p[1] = g; p[2] = b; p[3] = a; break;
    case kTexFormatARGB32: p[0] = a; p[1] = r; p[2] = g; p[3] = b; break;
    default:
    {
        // RGB565, the one writable format without a case above. It is quantised from the floats
        // and not from the 8-bit values, so rounding happens once. Pure red gives 0xF800, stored
        // low byte first as 00 F8, the order GetImagePixel reads.
        const UInt16 v = (UInt16)(ToUnit(c.r, 31) << 11 | ToUnit(c.g, 63) << 5 | ToUnit(c.b, 31));
        p[0] = (UInt8)v;
        p[1] = (UInt8)(v >> 8);
        break;
    }
    }
}

ColorRGBA32 Expand565(UInt16 v)
{
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    // Repeats the top bits in the gap below, so the full range is reached: red 31 becomes 248 | 7
    // = 255, and 16 becomes 128 | 4 = 132.
    return ColorRGBA32((UInt8)(r << 3 | r >> 2), (UInt8)(g << 2 | g >> 4), (UInt8)(b << 3 | b >> 2), 255);
}

// Low nibble widened exactly, high nibble kept in place.
UInt8 LowNibble(UInt8 byte) { return (UInt8)((byte & 0x0F) * 17); }
UInt8 HighNibble(UInt8 byte) { return (UInt8)(byte & 0xF0); }
} // namespace

void DecodeDXTBlock(TextureFormat format, const UInt8* block, ColorRGBA32 pixels[16])
{
    // DXT1 blocks are 8 bytes of colour; DXT3 and DXT5 put 8 bytes of alpha before the same colour
    // layout.
    const UInt8* colourBlock = format == kTexFormatDXT1 ? block : block + 8;
    const UInt16 c0 = (UInt16)(colourBlock[0] | colourBlock[1] << 8), c1 = (UInt16)(colourBlock[2] | colourBlock[3] << 8);
    ColorRGBA32 palette[4] = {Expand565(c0), Expand565(c1), ColorRGBA32(), ColorRGBA32()};
    // In DXT1 the order of the two end colours selects the mode. With c0 > c1 the palette gets two
    // blends at thirds, so channels 255 and 0 give 170 and 85. Otherwise it gets one midpoint,
    // 127, and a transparent black. DXT3 and DXT5 use four colours in either order.
    const bool fourColours = format != kTexFormatDXT1 || c0 > c1;
    for (int ch = 0; ch < 3; ++ch)
    {
        const int e0 = (&palette[0].r)[ch], e1 = (&palette[1].r)[ch];
        (&palette[2].r)[ch] = (UInt8)(fourColours ? (2 * e0 + e1) / 3 : (e0 + e1) / 2);
        (&palette[3].r)[ch] = (UInt8)(fourColours ? (e0 + 2 * e1) / 3 : 0);
    }
    palette[2].a = 255;
    palette[3].a = fourColours ? 255 : 0;
    // Two bits per pixel, with pixel 0 in the lowest. The last byte is cast first because shifting
    // it by 24 as an int could reach the sign bit.
    const UInt32 indices = colourBlock[4] | colourBlock[5] << 8 | colourBlock[6] << 16 | (UInt32)colourBlock[7] << 24;
    for (int i = 0; i < 16; ++i)
        pixels[i] = palette[(indices >> (2 * i)) & 3];
    if (format == kTexFormatDXT3)
        for (int i = 0; i < 16; ++i)
            pixels[i].a = (UInt8)(((block[i / 2] >> (4 * (i & 1))) & 15) * 17);
    else if (format == kTexFormatDXT5)
    {
        const int a0 = block[0], a1 = block[1];
        int alphas[8] = {a0, a1};
        // Fills entries 2 to 7. With a0 > a1 all six are blends in sevenths: 255 and 0 start at 6
        // * 255 / 7 = 218. Otherwise four are blends in fifths and the last two are fixed at 0 and
        // 255.
        for (int k = 1; k < 7; ++k)
            alphas[k + 1] = a0 > a1 ? ((7 - k) * a0 + k * a1) / 7 : k < 5 ? ((5 - k) * a0 + k * a1) / 5 : (k == 5 ? 0 : 255);
        // Sixteen 3-bit indices fill these 48 bits and some straddle a byte, such as pixel 2 in
        // bits 6 to 8, so the bytes are joined before the indices are taken.
        UInt64 bits = 0;
        for (int k = 0; k < 6; ++k)
            bits |= (UInt64)block[2 + k] << (8 * k);
        for (int i = 0; i < 16; ++i)
            pixels[i].a = (UInt8)alphas[(bits >> (3 * i)) & 7];
    }
}

void SetImagePixel(const ImageView& view, int x, int y, int wrapMode, const ColorRGBAf& colour)
{
    if (view.IsEmpty())
        return;
    const TextureFormat format = view.GetFormat();
    if (!IsWritableFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return;
    }
    x = WrapCoordinate(x, view.GetWidth(), wrapMode);
    y = WrapCoordinate(y, view.GetHeight(), wrapMode);
    // Steps by the view's own row size, so this also works on a view into a larger image.
    WritePixel(view.GetData() + (SInt64)y * view.GetRowBytes() + (SInt64)x * GetBytesFromTextureFormat(format), format,
               colour);
}

void GetImagePixel(ColorRGBA32& result, const UInt8* data, int width, int height, TextureFormat format,
                   int wrapMode, int x, int y)
{
    x = WrapCoordinate(x, width, wrapMode);
    y = WrapCoordinate(y, height, wrapMode);
    if (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5)
    {
        const SInt64 blockIndex = (SInt64)std::max(width / 4, 1) * (y / 4) + x / 4;
        ColorRGBA32 pixels[16];
        DecodeDXTBlock(format, data + blockIndex * (format == kTexFormatDXT1 ? 8 : 16), pixels);
        // Position inside the block: x = 6, y = 5 gives 1 * 4 + 2 = 6.
        result = pixels[(y % 4) * 4 + x % 4];
        return;
    }
    const UInt8* p = data + ((SInt64)y * width + x) * GetBytesFromTextureFormat(format);
    switch (format)
    {
    case kTexFormatAlpha8: result = ColorRGBA32(255, 255, 255, p[0]); return;
    case kTexFormatRGB24: result = ColorRGBA32(p[0], p[1], p[2], 255); return;
    // Each in its own byte order, so that a pixel reads back as it was set.
    case kTexFormatRGBA32: result = ColorRGBA32(p[0], p[1], p[2], p[3]); return;
    case kTexFormatARGB32: result = ColorRGBA32(p[1], p[2], p[3], p[0]); return;
    case kTexFormatBGRA32: result = ColorRGBA32(p[2], p[1], p[0], p[3]); return;
    case kTexFormatRGB565: result = Expand565((UInt16)(p[0] | p[1] << 8)); return;
    // Little-endian 16 bits: ARGB4444 holds G,B in the low byte and A,R in
    // the high one; RGBA4444 holds B,A low and R,G high.
    case kTexFormatARGB4444: result = ColorRGBA32(LowNibble(p[1]), HighNibble(p[0]), LowNibble(p[0]), HighNibble(p[1])); return;
    case kTexFormatRGBA4444: result = ColorRGBA32(HighNibble(p[1]), LowNibble(p[1]), HighNibble(p[0]), LowNibble(p[0])); return;
    default:
        ErrorString(kUnsupportedRead);
        result = ColorRGBA32(255, 255, 255, 255);
        return;
    }
}

bool SetImagePixelBlock(UInt8* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, int colourCount, const ColorRGBAf* colours)
{
    // All checks come before the first write, so a refused call leaves the pixels untouched.
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Multiplied in 64 bits, as 65536 x 65536 would overflow an int and could let a short array
    // pass. Extra colours are allowed and ignored.
    if ((SInt64)colourCount < (SInt64)blockWidth * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    // The 64-bit sums keep a large x or y from wrapping round to a value that seems to fit.
    if (x < 0 || y < 0 || (SInt64)x + blockWidth > width || (SInt64)y + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsWritableFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    const SInt64 stride = (SInt64)width * bpp;
    for (int j = 0; j < blockHeight; ++j)
    {
        UInt8* row = data + (y + j) * stride + (SInt64)x * bpp;
        const ColorRGBAf* source = colours + (SInt64)j * blockWidth;
        for (int i = 0; i < blockWidth; ++i)
            WritePixel(row + i * bpp, format, source[i]);
    }
    return true;
}
