#include "Runtime/GfxDevice/Image/TextureDecoders.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
bool IsPVRTC(TextureFormat format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }
bool IsTwoBitPVRTC(TextureFormat format)
{
    return format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
}
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// In 64 bits so that absurd sizes are refused instead of wrapping.
long long SourceBytes(TextureFormat format, int width, int height)
{
    if (IsPVRTC(format))
    {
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
    return bytes > kMaxDecodeBytes ? 0 : (int)bytes;
}

int DecompressPVRTCAndETC2(TextureFormat format, int width, int height, const void* source, int sourceByteSize,
                           int destinationWidth, int destinationHeight, void* destination)
{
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
    if (IsPVRTC(format))
    {
        const int minWidth = IsTwoBitPVRTC(format) ? 16 : 8;
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || width < minWidth || height < 8)
        {
            ErrorString(FormatString("Cannot decompress a %dx%d PVRTC image: the size must be a power of two of at "
                                     "least %dx8",
                                     width, height, minWidth)
                            .c_str());
            return 0;
        }
    }
    const long long needed = SourceBytes(format, width, height);
    if (!source || needed > sourceByteSize || (!destination && destinationWidth * destinationHeight > 0))
    {
        ErrorString(FormatString("Cannot decompress a %dx%d %s image from %d bytes: it needs %lld", width, height,
                                 family, source ? sourceByteSize : 0, needed)
                        .c_str());
        return 0;
    }
    UInt8* out = (UInt8*)destination;
    const UInt8* in = (const UInt8*)source;
    switch (format)
    {
    case kTexFormatETC2_RGB: DecodeETC2RGBImage(out, in, width, height, destinationWidth, destinationHeight); break;
    case kTexFormatETC2_RGBA1: DecodeETC2RGBA1Image(out, in, width, height, destinationWidth, destinationHeight); break;
    case kTexFormatETC2_RGBA8: DecodeETC2RGBA8Image(out, in, width, height, destinationWidth, destinationHeight); break;
    default: DecodePVRTCImage(out, in, width, height, IsTwoBitPVRTC(format), destinationWidth, destinationHeight); break;
    }
    return 1;
}

int DecompressTextureLevel(TextureFormat format, int width, int height, int, const void* source, int sourceByteSize,
                           int destinationWidth, int destinationHeight, void* destination)
{
    return DecompressPVRTCAndETC2(format, width, height, source, sourceByteSize, destinationWidth, destinationHeight,
                                  destination);
}
