/*
 * Classifies texture format numbers by range tests on the enum and derives byte sizes from them.
 * Level sizes come from one 64-bit helper, mip chain sizes add up its results, and the int
 * versions clamp the finished figure as their last step. The ranges depend on the order of the
 * enum, so a number added inside or next to a range has to be checked against each test here.
 */
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include <climits>

namespace
{
// Bytes per pixel of the numbers 0-59; 14 is answered before the lookup.
const UInt8 kBytesPerPixel[kTexFormatTotalCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2,                    // 10-13
};

bool IsASTC(TextureFormat format)
{
    return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12;
}

// Block edge of an ASTC format: 4, 5, 6, 8, 10 or 12.
int ASTCBlockEdge(TextureFormat format)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    // The RGB and RGBA formats form two runs of six with the same order of edges, so the distance
    // from 48 modulo 6 picks the edge: 56 gives 8 % 6 = 2, edge 6. Callers test IsASTC first, as a
    // smaller number could give a negative index.
    return kEdges[(format - kTexFormatASTC_RGB_4x4) % 6];
}

bool IsFourByFourBlockFormat(TextureFormat format)
{
    // Covers 10-12, 34-36 and 41-47. ASTC is left out even where its blocks are 4x4.
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatETC_RGB4 && format <= kTexFormatATC_RGBA8) ||
           (format >= kTexFormatEAC_R && format <= kTexFormatETC2_RGBA8);
}

int Max(int a, int b) { return a > b ? a : b; }

int ClampToInt(SInt64 value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

// Sizes saturate here, far beyond any data an int can describe, so that
// chains of absurd sizes neither wrap nor overflow their sums.
const SInt64 kSizeLimit = SInt64(1) << 60;

SInt64 Saturate(SInt64 value)
{
    return value > kSizeLimit ? kSizeLimit : value < -kSizeLimit ? -kSizeLimit : value;
}

// a × b × factor for a and b in the int range and a small factor.
SInt64 Product(SInt64 a, SInt64 b, SInt64 factor)
{
    // Two factors in the int range multiply to at most 2^62, so this product fits before it is
    // saturated.
    const SInt64 ab = Saturate(a * b);
    // Dividing the limit instead of multiplying first avoids the overflow being tested for: with
    // factor 16, a product above 2^56 already returns the limit. The factor must be positive.
    if (ab > kSizeLimit / factor)
        return kSizeLimit;
    if (ab < -kSizeLimit / factor)
        return -kSizeLimit;
    return ab * factor;
}

// Bytes of one level in 64 bits.
SInt64 ImageByteSize64(int width, int height, TextureFormat format)
{
    const SInt64 w = width, h = height;
    // The 3 is added after widening to 64 bits, so a width of INT_MAX does not overflow. A width
    // of 5 gives 2 blocks.
    const SInt64 blocksX = (w + 3) / 4;
    const SInt64 blocksY = (h + 3) / 4;
    // Block formats count whole 4x4 blocks, as GL and the decoders read them:
    // a 6x2 ETC level is two blocks.
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return Product(blocksX, blocksY, 8);
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        return Product(blocksX, blocksY, 16);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // Counted in bits, then rounded up to bytes: a 4x4 level is taken as 8x8 at 4 bits, 256
        // bits or 32 bytes.
        return (Product(Max(width, 8), Max(height, 8), 4) + 7) / 8;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (Product(Max(width, 16), Max(height, 8), 2) + 7) / 8;
    // These numbers are valid and compressed yet have size 0, so a zero size does not prove that a
    // format is invalid.
    case kTexFormatCompressed38:
    case kTexFormatCompressed39:
    case kTexFormatCompressed40:
        return 0;
    default:
        break;
    }
    if (IsASTC(format))
    {
        const SInt64 n = ASTCBlockEdge(format);
        // Partial blocks count as whole ones: 13x1 with an edge of 12 takes 2x1 blocks, 32 bytes.
        return Product((w + n - 1) / n, (h + n - 1) / n, 16);
    }
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    // Product divides by its factor, so a pixel size of zero has to be answered before the call.
    return bytesPerPixel == 0 ? 0 : Product(w, h, bytesPerPixel);
}
} // namespace

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGRA32) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8) ||
           (format >= kTexFormatCompressed38 && format <= kTexFormatASTC_RGBA_12x12);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    // Defined by exclusion: a new valid number counts as compressed unless it is also made
    // addressable or excluded here.
    return IsValidTextureFormat(format) && !IsAnyPixelAccessTextureFormat(format) && format != kTexFormatAlpha16;
}

bool IsAnyPixelAccessTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) || format == kTexFormatRGBA4444 ||
           format == kTexFormatBGRA32;
}

bool IsSoftwareDecodableTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4) ||
           (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
}

const char* GetCompressionTypeString(TextureFormat format)
{
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        return "PVRTC";
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return "DXT";
    if (format == kTexFormatETC_RGB4)
        return "ETC1";
    if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        return "ATC";
    if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        return "EAC";
    if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        return "ETC2";
    return "UNKNOWN";
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    if (format == kTexFormatBGRA32)
        return 4;
    // Guards the array index. Numbers from 15 to 59 pass and read zeros.
    if (format < 0 || format >= kTexFormatTotalCount)
        return 0;
    return kBytesPerPixel[format];
}

int ComputeRowByteSize(int width, TextureFormat format)
{
    return width * GetBytesFromTextureFormat(format);
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int GetDecompressionBlockSize(TextureFormat format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return GetTextureFormatBlockSize(format);
}

int ComputeImageByteSize(int width, int height, TextureFormat format)
{
    return ClampToInt(ImageByteSize64(width, height, format));
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = Max(Max(width, height), depth);
    int count = 0;
    // Must come before the loop: shifting a negative number right settles at -1, so the loop would
    // never reach zero.
    if (largest <= 0)
        return 0;
    for (int v = largest; v != 0; v >>= 1)
        ++count;
    return count;
}

SInt64 CalculateMipMapOffset64(int width, int height, TextureFormat format, int levels)
{
    // Without this, a zero dimension would be raised to 1 below and counted as a real level.
    if (width == 0 || height == 0 || levels <= 0)
        return 0;
    SInt64 total = 0;
    for (int i = 0; i < levels; ++i)
    {
        // Shifting a 32-bit int by 32 or more is undefined, so the shift stops at 31, where a
        // positive size has already reached 0 and is raised to 1.
        const int shift = i < 31 ? i : 31;
        // Saturating after each addition keeps both terms within 2^60, so the next sum cannot
        // overflow.
        total = Saturate(total + ImageByteSize64(Max(width >> shift, 1), Max(height >> shift, 1), format));
    }
    return total;
}

int CalculateMipMapOffset(int width, int height, TextureFormat format, int levels)
{
    return ClampToInt(CalculateMipMapOffset64(width, height, format, levels));
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    // The longer side sets the count: 8x2 has four levels, and the height stays at 1 while the
    // width finishes.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}
