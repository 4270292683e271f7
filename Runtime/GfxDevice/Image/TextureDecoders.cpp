/*
 * Checks the format, sizes and buffers of a compressed image, then hands it to the decoding loop
 * for its format. The size query and the decode call share one byte formula, so both agree on how
 * much source an image needs. The checks must come before the loops, which take their sizes as
 * already verified.
 */
#include "Runtime/GfxDevice/Image/TextureDecoders.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
bool IsPVRTC(TextureFormat format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }
bool IsTwoBitPVRTC(TextureFormat format)
{
    return format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
}
// Clearing the lowest set bit leaves zero when just one bit was set. Zero itself would pass that
// test, so it is excluded first.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// In 64 bits so that absurd sizes are refused instead of wrapping.
long long SourceBytes(TextureFormat format, int width, int height)
{
    if (IsPVRTC(format))
    {
        // A PVRTC block is 8 bytes and covers 8x4 pixels at 2 bits or 4x4 at 4 bits. With the grid
        // held to 2x2 blocks, a 4x4 image still needs 32 bytes.
        const int blockWidth = IsTwoBitPVRTC(format) ? 8 : 4;
        const long long gridX = width / blockWidth > 2 ? width / blockWidth : 2;
        const long long gridY = height / 4 > 2 ? height / 4 : 2;
        return gridX * gridY * 8;
    }
    if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        return ((long long)width + 3) / 4 * (((long long)height + 3) / 4) * (format == kTexFormatETC2_RGBA8 ? 16 : 8);
    return 0;
}

const long long kMaxDecodeBytes = 0x7FFFFFFF;
} // namespace

int GetDecompressionSourceByteSize(TextureFormat format, int width, int height)
{
    if (width < 0 || height < 0)
        return 0;
    const long long bytes = SourceBytes(format, width, height);
    // A size past the int range gives 0, the same answer as a format without a decoder.
    return bytes > kMaxDecodeBytes ? 0 : (int)bytes;
}

int DecompressPVRTCAndETC2(TextureFormat format, int width, int height, const void* source, int sourceByteSize,
                           int destinationWidth, int destinationHeight, void* destination)
{
    // This refusal is silent, whereas the failures below log an error.
    if (!IsSoftwareDecodableTextureFormat(format))
        return 0;
    const char* family = GetCompressionTypeString(format);
    if (width < 1 || height < 1 || destinationWidth < 0 || destinationHeight < 0 ||
        (long long)destinationWidth * destinationHeight * 4 > kMaxDecodeBytes)
    {
        ErrorString(FormatString("Cannot decompress a %dx%d %s image into %dx%d pixels", width, height, family,
                                 destinationWidth, destinationHeight)
                        .c_str());
        return 0;
    }
    // PVRTC levels below the format's minimum are decoded at the minimum (their
    // data covers it) and clipped to the destination like any other image.
    if (IsPVRTC(format) && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)))
    {
        ErrorString(
            FormatString("Cannot decompress a %dx%d PVRTC image: the size must be a power of two", width, height)
                .c_str());
        return 0;
    }
    // Raised before the size check, so that the bytes required are those the loop will read. A 4x4
    // image becomes 16x8 at 2 bits and 8x8 at 4 bits; ETC2 keeps its size because its blocks are
    // rounded up in the byte formula.
    const int decodeWidth = IsPVRTC(format) ? std::max(width, IsTwoBitPVRTC(format) ? 16 : 8) : width;
    const int decodeHeight = IsPVRTC(format) ? std::max(height, 8) : height;
    const long long needed = SourceBytes(format, decodeWidth, decodeHeight);
    // A null destination is accepted when the destination has no pixels, since nothing would be
    // written.
    if (!source || needed > sourceByteSize || (!destination && destinationWidth * destinationHeight > 0))
    {
        ErrorString(FormatString("Cannot decompress a %dx%d %s image from %d bytes: it needs %lld", width, height,
                                 family, source ? sourceByteSize : 0, needed)
                        .c_str());
        return 0;
    }
    UInt8* out = (UInt8*)destination;
    const UInt8* in = (const UInt8*)source;
    const int w = decodeWidth, h = decodeHeight, dw = destinationWidth, dh = destinationHeight;
    switch (format)
    {
    case kTexFormatETC2_RGB: DecodeETC2RGBImage(out, in, w, h, dw, dh); break;
    case kTexFormatETC2_RGBA1: DecodeETC2RGBA1Image(out, in, w, h, dw, dh); break;
    case kTexFormatETC2_RGBA8: DecodeETC2RGBA8Image(out, in, w, h, dw, dh); break;
    // Only PVRTC can arrive here: the format check at the top admits just those four numbers and
    // the three ETC2 cases above.
    default: DecodePVRTCImage(out, in, w, h, IsTwoBitPVRTC(format), dw, dh); break;
    }
    return 1;
}

int DecompressTextureLevel(TextureFormat format, int width, int height, int, const void* source, int sourceByteSize,
                           int destinationWidth, int destinationHeight, void* destination)
{
    return DecompressPVRTCAndETC2(format, width, height, source, sourceByteSize, destinationWidth, destinationHeight,
                                  destination);
}
