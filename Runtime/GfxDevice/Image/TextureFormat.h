#pragma once
// Pixel-format numbers of textures, images and uploads, and the byte sizes
// derived from them. The numbers are stored in serialized textures: never
// renumber. All functions are pure: they neither allocate nor report.
#include "Runtime/Core/Misc/BaseTypes.h"

enum TextureFormat : SInt32
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,

    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    // 37 is not a format.
    kTexFormatCompressed38 = 38,
    kTexFormatCompressed39 = 39,
    kTexFormatCompressed40 = 40,

    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,

    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,

    kTexFormatTotalCount = 60, // table size: one past the last number
};

// True for 1-14, 30-36 and 38-59.
bool IsValidTextureFormat(TextureFormat format);
// Compressed: every valid number except 1-9, 13 and 14.
bool IsCompressedTextureFormat(TextureFormat format);
// An image of this format keeps its data pointer in a view: 1-8, 13, 14.
bool IsAnyPixelAccessTextureFormat(TextureFormat format);
// PVRTC 30-33 and ETC2 45-47 have software decoders.
bool IsSoftwareDecodableTextureFormat(TextureFormat format);
// "DXT", "PVRTC", "ETC1", "ATC", "EAC", "ETC2" or "UNKNOWN".
const char* GetCompressionTypeString(TextureFormat format);

// Bytes per pixel; 0 for compressed and invalid numbers.
int GetBytesFromTextureFormat(TextureFormat format);
// width × bytes per pixel (0 for compressed formats).
int ComputeRowByteSize(int width, TextureFormat format);
// 4 for the 4x4-block formats (DXT, ETC1, ATC, EAC, ETC2), 1 for the others.
int GetTextureFormatBlockSize(TextureFormat format);
// The edge both dimensions are raised to and rounded to before software
// decompression: 16 for PVRTC 2 bpp, 8 for PVRTC 4 bpp, 4 for the 4x4-block
// formats, 1 for the others.
int GetDecompressionBlockSize(TextureFormat format);

// Bytes of one image level; at most INT_MAX.
int ComputeImageByteSize(int width, int height, TextureFormat format);
// 1 + the highest set bit of the largest dimension (0 for 0x0x0).
int CalculateMipMapCount3D(int width, int height, int depth);
// Bytes of the first `levels` levels of a mip chain: the offset of the next one.
// At most INT_MAX; checks of data sizes use the 64-bit sum, which never wraps.
int CalculateMipMapOffset(int width, int height, TextureFormat format, int levels);
SInt64 CalculateMipMapOffset64(int width, int height, TextureFormat format, int levels);
// Bytes of the complete mip chain.
int CalculateImageMipMapSize(int width, int height, TextureFormat format);
