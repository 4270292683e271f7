/*
 * Decodes ETC2 blocks of 4 × 4 pixels into RGBA pixels of four bytes. The image functions share
 * one block loop, which reads each block as a 64-bit number, decodes it whole into scratch arrays
 * and copies out the part inside the destination. The colour decoder finds the mode from the bits
 * themselves: the extra modes are blocks whose base colour plus delta leaves the 5-bit range. No
 * state is kept between blocks or calls.
 */
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/Image/TextureDecoders.h"

namespace
{
// The intensity modifiers by table codeword, indexed by 2 × msb + lsb.
const int kETCModifiers[8][4] = {
    {2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183},
};
// T and H mode distances.
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// Alpha modifiers by table row, indexed by the 3-bit pixel index.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Bits hi..lo of the 64-bit block.
UInt32 Bits(UInt64 block, int hi, int lo) { return (UInt32)((block >> lo) & ((1ull << (hi - lo + 1)) - 1)); }

// The top bits are repeated in the low ones so that the largest value reaches 255: for 5 bits, 31
// gives 248 | 7 = 255, where a plain shift would stop at 248.
int Extend4(UInt32 v) { return (int)(v * 17); }
int Extend5(UInt32 v) { return (int)((v << 3) | (v >> 2)); }
int Extend6(UInt32 v) { return (int)((v << 2) | (v >> 4)); }
int Extend7(UInt32 v) { return (int)((v << 1) | (v >> 6)); }
// A 3-bit two's-complement delta.
int SignedDelta(UInt32 v) { return (int)(v << 29) >> 29; }

struct RGB
{
    int r, g, b;
};

RGB ClampRGB(int r, int g, int b) { return RGB{ClampByte(r), ClampByte(g), ClampByte(b)}; }

// The 2-bit index of the pixel at column x, row y: lsb at bit 4x + y, msb 16 above.
int PixelIndex(UInt32 indices, int x, int y)
{
    const int p = 4 * x + y;
    return (int)((((indices >> (p + 16)) & 1) << 1) | ((indices >> p) & 1));
}

// Blocks number their pixels down the columns, the scratch arrays along the rows: x = 1, y = 2 is
// bit 6 of the indices but entry 9 here. With a null alpha the value is dropped.
void StorePixel(UInt8* rgb, UInt8* alpha, int x, int y, RGB c, int a)
{
    const int i = y * 4 + x;
    rgb[i * 3 + 0] = (UInt8)c.r;
    rgb[i * 3 + 1] = (UInt8)c.g;
    rgb[i * 3 + 2] = (UInt8)c.b;
    if (alpha)
        alpha[i] = (UInt8)a;
}

// Individual and differential blocks: two sub-blocks of base colour plus modifier.
void DecodeSubBlocks(UInt32 indices, UInt64 block, const RGB base[2], bool punchThrough, bool opaque, UInt8* rgb,
                     UInt8* alpha)
{
    // Set, the sub-blocks are the top and bottom halves; clear, the left and right ones.
    const bool flip = Bits(block, 32, 32) != 0;
    const UInt32 codewords[2] = {Bits(block, 39, 37), Bits(block, 36, 34)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y < 2 ? 0 : 1) : (x < 2 ? 0 : 1);
            const int index = PixelIndex(indices, x, y);
            // Without the opaque flag, index 2 marks a transparent pixel, stored as black with
            // alpha 0.
            if (punchThrough && !opaque && index == 2)
            {
                StorePixel(rgb, alpha, x, y, RGB{0, 0, 0}, 0);
                continue;
            }
            int modifier = kETCModifiers[codewords[sub]][index];
            // Index 2 is already handled, so this catches index 0, which shows the plain base
            // colour; indices 1 and 3 keep their large modifiers.
            if (punchThrough && !opaque && (index & 1) == 0)
                modifier = 0;
            const RGB& c = base[sub];
            StorePixel(rgb, alpha, x, y, ClampRGB(c.r + modifier, c.g + modifier, c.b + modifier), 255);
        }
}

// T and H blocks: four paint colours picked by the 2-bit index.
void DecodePaints(UInt32 indices, const RGB paints[4], bool punchThrough, bool opaque, UInt8* rgb, UInt8* alpha)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(indices, x, y);
            if (punchThrough && !opaque && index == 2)
                StorePixel(rgb, alpha, x, y, RGB{0, 0, 0}, 0);
            else
                StorePixel(rgb, alpha, x, y, paints[index], 255);
        }
}

void DecodeTMode(UInt32 indices, UInt64 block, bool punchThrough, bool opaque, UInt8* rgb, UInt8* alpha)
{
    // Bits 63 to 61 and 58 are left out of the colour: they serve to make the red sum overflow,
    // which selected this mode.
    const RGB c1{Extend4((Bits(block, 60, 59) << 2) | Bits(block, 57, 56)), Extend4(Bits(block, 55, 52)),
                 Extend4(Bits(block, 51, 48))};
    const RGB c2{Extend4(Bits(block, 47, 44)), Extend4(Bits(block, 43, 40)), Extend4(Bits(block, 39, 36))};
    // Bit 33 is stepped over because it is the differential or opaque flag.
    const int d = kETCDistances[(Bits(block, 35, 34) << 1) | Bits(block, 32, 32)];
    // Only the second colour is spread by the distance: c2.r = 68 and d = 16 give paints 1 to 3
    // the reds 84, 68 and 52.
    const RGB paints[4] = {c1, ClampRGB(c2.r + d, c2.g + d, c2.b + d), c2, ClampRGB(c2.r - d, c2.g - d, c2.b - d)};
    DecodePaints(indices, paints, punchThrough, opaque, rgb, alpha);
}

void DecodeHMode(UInt32 indices, UInt64 block, bool punchThrough, bool opaque, UInt8* rgb, UInt8* alpha)
{
    const RGB c1{Extend4(Bits(block, 62, 59)), Extend4((Bits(block, 58, 56) << 1) | Bits(block, 52, 52)),
                 Extend4((Bits(block, 51, 51) << 3) | Bits(block, 49, 47))};
    const RGB c2{Extend4(Bits(block, 46, 43)), Extend4(Bits(block, 42, 39)), Extend4(Bits(block, 38, 35))};
    const int v1 = (c1.r << 16) | (c1.g << 8) | c1.b;
    const int v2 = (c2.r << 16) | (c2.g << 8) | c2.b;
    // The order of the two colours carries the lowest bit of the index; equal colours give 1. With
    // bit 34 set, bit 32 clear and v1 >= v2 the index is 5 and the distance 32.
    const int d = kETCDistances[(Bits(block, 34, 34) << 2) | (Bits(block, 32, 32) << 1) | (v1 >= v2 ? 1 : 0)];
    const RGB paints[4] = {ClampRGB(c1.r + d, c1.g + d, c1.b + d), ClampRGB(c1.r - d, c1.g - d, c1.b - d),
                           ClampRGB(c2.r + d, c2.g + d, c2.b + d), ClampRGB(c2.r - d, c2.g - d, c2.b - d)};
    DecodePaints(indices, paints, punchThrough, opaque, rgb, alpha);
}

// Blends linearly between o at the origin, h at x = 4 and v at y = 4. The colours also fill the
// low 32 bits, so there are no pixel indices, and the block is opaque even in a punch-through
// image.
void DecodePlanarMode(UInt64 block, UInt8* rgb, UInt8* alpha)
{
    const RGB o{Extend6(Bits(block, 62, 57)), Extend7((Bits(block, 56, 56) << 6) | Bits(block, 54, 49)),
                Extend6((Bits(block, 48, 48) << 5) | (Bits(block, 44, 43) << 3) | Bits(block, 41, 39))};
    const RGB h{Extend6((Bits(block, 38, 34) << 1) | Bits(block, 32, 32)), Extend7(Bits(block, 31, 25)),
                Extend6(Bits(block, 24, 19))};
    const RGB v{Extend6(Bits(block, 18, 13)), Extend7(Bits(block, 12, 6)), Extend6(Bits(block, 5, 0))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Adding 2 rounds the division by 4: o.r = 0, h.r = 255, v.r = 0 at x = 3 gives 767 >>
            // 2 = 191. The clamp is needed: o.r = 255 with h.r = v.r = 0 gives -127 at x = y = 3.
            const RGB c = ClampRGB((x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2,
                                   (x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2,
                                   (x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2);
            StorePixel(rgb, alpha, x, y, c, 255);
        }
}

UInt64 ReadBigEndian64(const UInt8* p)
{
    // Byte 0 lands in bits 63 to 56 whatever the byte order of the host.
    UInt64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

enum ETC2Kind
{
    kETC2Opaque,
    kETC2PunchThrough,
    kETC2WithEAC,
};

// The block loop shared by the three formats, clipped to the destination.
void DecodeETC2Blocks(UInt8* destination, const UInt8* source, int width, int height, int destinationWidth,
                      int destinationHeight, ETC2Kind kind)
{
    // The source size sets how many blocks are read, the destination size the row length and the
    // clipping. The source must hold blocksX × blocksY × blockBytes bytes; a width of 5 takes 2
    // blocks.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const int blockBytes = kind == kETC2WithEAC ? 16 : 8;
    UInt8 rgb[16 * 3];
    UInt8 alpha[16];
    for (int i = 0; i < blocksY; ++i)
        for (int j = 0; j < blocksX; ++j, source += blockBytes)
        {
            const UInt8* colour = source;
            if (kind == kETC2WithEAC)
            {
                DecodeEACAlphaBlock(ReadBigEndian64(source), alpha);
                colour = source + 8;
            }
            const UInt64 block = ReadBigEndian64(colour);
            // With EAC the colour decoder gets no alpha array, or it would overwrite the values
            // just decoded with 255.
            DecodeETC2ColorBlock((UInt32)block, (UInt32)(block >> 32), rgb,
                                 kind == kETC2PunchThrough ? alpha : nullptr, kind == kETC2PunchThrough);
            // A block outside the destination gets a count of zero or less and stores nothing, yet
            // source still moves past it, which keeps the later blocks in step. With
            // destinationWidth 6 the second block stores 2 columns.
            const int rows = std::min(4, destinationHeight - 4 * i);
            const int columns = std::min(4, destinationWidth - 4 * j);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                {
                    UInt8* out = destination + ((size_t)(4 * i + r) * destinationWidth + 4 * j + c) * 4;
                    const int p = r * 4 + c;
                    out[0] = rgb[p * 3 + 0];
                    out[1] = rgb[p * 3 + 1];
                    out[2] = rgb[p * 3 + 2];
                    out[3] = kind == kETC2Opaque ? 255 : alpha[p];
                }
        }
}
} // namespace

void DecodeETC2ColorBlock(UInt32 indices, UInt32 high, UInt8* rgb, UInt8* alpha, bool punchThrough)
{
    const UInt64 block = ((UInt64)high << 32) | indices;
    // This bit selects differential mode in a plain block but means opaque in a punch-through one,
    // which has no individual mode.
    const bool differentialOrOpaque = Bits(block, 33, 33) != 0;
    if (!differentialOrOpaque && !punchThrough)
    {
        // Individual mode: the first colour is in the high nibble of each byte, the second in the
        // low one.
        const RGB base[2] = {
            {Extend4(Bits(block, 63, 60)), Extend4(Bits(block, 55, 52)), Extend4(Bits(block, 47, 44))},
            {Extend4(Bits(block, 59, 56)), Extend4(Bits(block, 51, 48)), Extend4(Bits(block, 43, 40))},
        };
        DecodeSubBlocks(indices, block, base, false, true, rgb, alpha);
        return;
    }
    const bool opaque = !punchThrough || differentialOrOpaque;
    const int r = (int)Bits(block, 63, 59), dr = SignedDelta(Bits(block, 58, 56));
    const int g = (int)Bits(block, 55, 51), dg = SignedDelta(Bits(block, 50, 48));
    const int b = (int)Bits(block, 47, 43), db = SignedDelta(Bits(block, 42, 40));
    // The order of the tests is part of the format: a block whose red and green both overflow is a
    // T block. Red 31 with delta 1 gives 32 and lands here.
    if (r + dr < 0 || r + dr > 31)
        DecodeTMode(indices, block, punchThrough, opaque, rgb, alpha);
    else if (g + dg < 0 || g + dg > 31)
        DecodeHMode(indices, block, punchThrough, opaque, rgb, alpha);
    else if (b + db < 0 || b + db > 31)
        DecodePlanarMode(block, rgb, alpha);
    else
    {
        // All three sums lie in 0..31 here. The delta is added before the extension to 8 bits, not
        // after.
        const RGB base[2] = {
            {Extend5((UInt32)r), Extend5((UInt32)g), Extend5((UInt32)b)},
            {Extend5((UInt32)(r + dr)), Extend5((UInt32)(g + dg)), Extend5((UInt32)(b + db))},
        };
        DecodeSubBlocks(indices, block, base, punchThrough, opaque, rgb, alpha);
    }
}

void DecodeEACAlphaBlock(UInt64 block, UInt8* alpha)
{
    // Base 128, multiplier 2 and modifier 14 give 156; multiplier 0 gives every pixel the base
    // value.
    const int base = (int)Bits(block, 63, 56);
    const int multiplier = (int)Bits(block, 55, 52);
    const int* modifiers = kEACModifiers[Bits(block, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int p = 4 * x + y;
            // Indices run from the top bits down: pixel 0 is in bits 47 to 45, pixel 15 in bits 2
            // to 0.
            const int index = (int)Bits(block, 47 - 3 * p, 45 - 3 * p);
            alpha[y * 4 + x] = (UInt8)ClampByte(base + multiplier * modifiers[index]);
        }
}

// Reads 8 bytes per block, so 5 × 5 pixels take 2 × 2 blocks, 32 bytes.
void DecodeETC2RGBImage(UInt8* destination, const UInt8* source, int width, int height, int destinationWidth,
                        int destinationHeight)
{
    DecodeETC2Blocks(destination, source, width, height, destinationWidth, destinationHeight, kETC2Opaque);
}

void DecodeETC2RGBA1Image(UInt8* destination, const UInt8* source, int width, int height, int destinationWidth,
                          int destinationHeight)
{
    DecodeETC2Blocks(destination, source, width, height, destinationWidth, destinationHeight, kETC2PunchThrough);
}

void DecodeETC2RGBA8Image(UInt8* destination, const UInt8* source, int width, int height, int destinationWidth,
                          int destinationHeight)
{
    DecodeETC2Blocks(destination, source, width, height, destinationWidth, destinationHeight, kETC2WithEAC);
}
