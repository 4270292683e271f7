#pragma once
// Software decoders of the PVRTC (30-33) and ETC2 (45-47) formats into RGBA32
// pixels (bytes R, G, B, A), rows packed at destinationWidth × 4 bytes, row 0
// first in the compressed data's row order.
#include "Runtime/GfxDevice/Image/TextureFormat.h"

// Bytes the decoder reads for one width × height image: ETC2 whole 4x4 blocks
// (8 bytes, 16 for ETC2_RGBA8); PVRTC a block grid of at least 2x2 (the
// image counted at least 16x8 for 2 bpp, 8x8 for 4 bpp). 0 for a format it
// does not decode.
int GetDecompressionSourceByteSize(TextureFormat format, int width, int height);

// Decodes one image of width × height pixels from sourceByteSize bytes and
// writes what falls inside the destinationWidth × destinationHeight buffer:
// whole ETC2 blocks, and PVRTC images below 16x8 (2 bpp) or 8x8 (4 bpp)
// decoded at that minimum, so a raised scratch receives the whole decoded
// area. Returns 1 when decoded. Returns 0 without touching the destination
// for any other format, and, with a logged error, for a source shorter than
// GetDecompressionSourceByteSize, a size below 1 or too large, a negative
// destination, or a PVRTC size that is not a power of two. Pass the level's
// own size: a small 2 bpp level named 16x16 would need twice its data.
int DecompressPVRTCAndETC2(TextureFormat format, int width, int height, const void* source, int sourceByteSize,
                           int destinationWidth, int destinationHeight, void* destination);
// The same; mipLevel is not used (each level comes with its own data and size).
int DecompressTextureLevel(TextureFormat format, int width, int height, int mipLevel, const void* source,
                           int sourceByteSize, int destinationWidth, int destinationHeight, void* destination);

// The image loops; the caller has checked the sizes (PVRTC: powers of two of
// at least 16x8 for 2 bpp, 8x8 for 4 bpp).
void DecodeETC2RGBImage(UInt8* destination, const UInt8* source, int width, int height, int destinationWidth,
                        int destinationHeight);
void DecodeETC2RGBA1Image(UInt8* destination, const UInt8* source, int width, int height, int destinationWidth,
                          int destinationHeight);
void DecodeETC2RGBA8Image(UInt8* destination, const UInt8* source, int width, int height, int destinationWidth,
                          int destinationHeight);
void DecodePVRTCImage(UInt8* destination, const UInt8* source, int width, int height, bool twoBitsPerPixel,
                      int destinationWidth, int destinationHeight);

// One ETC2 colour block: indices = bits 31-0, high = bits 63-32 of the
// big-endian block. Pixels in row-major order (y × 4 + x); rgb gets 16 × 3
// bytes, alpha (when not null) 16 bytes of 0 or 255.
void DecodeETC2ColorBlock(UInt32 indices, UInt32 high, UInt8* rgb, UInt8* alpha, bool punchThrough);
// One EAC alpha block (big-endian 64 bits) into 16 alphas in row-major order.
void DecodeEACAlphaBlock(UInt64 block, UInt8* alpha);
