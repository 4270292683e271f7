#include <cstring>
#include "Runtime/GfxDevice/Image/TextureDecoders.h"

// Each pixel blends the two colours of the four blocks around it (bilinear
// over the block centres) by its modulation weight. The four blocks are
// unpacked into one area of 2x2 blocks that is reused while the quadruple
// stays the same.

namespace
{
const int kPVRTCBlockHeight = 4;

UInt32 ReadLittleEndian32(const UInt8* p)
{
    return (UInt32)p[0] | (UInt32)p[1] << 8 | (UInt32)p[2] << 16 | (UInt32)p[3] << 24;
}

// Block index of (x, y) in a grid of sizeX × sizeY blocks (powers of two):
// the low bits interleaved (y at even bits), the longer axis' rest above.
UInt32 PVRTCBlockIndex(UInt32 sizeX, UInt32 sizeY, UInt32 x, UInt32 y)
{
    const UInt32 minSize = sizeX < sizeY ? sizeX : sizeY;
    UInt32 rest = sizeY < sizeX ? x : y;
    UInt32 index = 0;
    int shift = 0;
    for (UInt32 bit = 1; bit < minSize; bit <<= 1, ++shift)
    {
        if (y & bit)
            index |= 1u << (2 * shift);
        if (x & bit)
            index |= 1u << (2 * shift + 1);
    }
    rest >>= shift;
    return index | (rest << (2 * shift));
}

struct PVRTCColour
{
    int c[4]; // R, G, B 5 bits; alpha 4 bits
};

// Colour A (the low half, bit 0 masked off) or colour B (the high half).
PVRTCColour UnpackPVRTCColour(UInt32 colourWord, bool colourB)
{
    const UInt32 half = colourB ? colourWord >> 16 : (colourWord & 0xFFFE);
    PVRTCColour out;
    if (half & 0x8000)
    {
        out.c[0] = (int)((half >> 10) & 0x1F);
        out.c[1] = (int)((half >> 5) & 0x1F);
        const int blue = (int)(half & 0x1F);
        out.c[2] = colourB ? blue : ((blue & 0x1E) | (blue >> 4));
        out.c[3] = 0xF;
    }
    else
    {
        const int red = (int)((half >> 8) & 0xF);
        const int green = (int)((half >> 4) & 0xF);
        const int blue = (int)(half & 0xF) << 1;
        out.c[0] = (red << 1) | (red >> 3);
        out.c[1] = (green << 1) | (green >> 3);
        out.c[2] = blue | (blue >> (colourB ? 4 : 3));
        out.c[3] = (int)((half >> 12) & 0x7) << 1;
    }
    return out;
}

struct PVRTCArea
{
    // Modulation values and modes of a 2x2-block area: 8 rows, up to 16 columns.
    int values[8][16];
    int modes[8][16];
    PVRTCColour a[4], b[4]; // P, Q, R, S
};

void UnpackPVRTCModulation(const UInt8* block, bool twoBit, PVRTCArea& area, int startX, int startY)
{
    UInt32 bits = ReadLittleEndian32(block);
    const UInt32 colour = ReadLittleEndian32(block + 4);
    const int mode = (int)(colour & 1);
    const int blockWidth = twoBit ? 8 : 4;
    for (int y = 0; y < kPVRTCBlockHeight; ++y)
        for (int x = 0; x < blockWidth; ++x)
        {
            area.modes[y + startY][x + startX] = mode;
            int& value = area.values[y + startY][x + startX];
            if (twoBit && mode == 1)
            {
                // Only the pixels with even x + y are stored; the others are interpolated.
                value = 0;
                if (((x ^ y) & 1) == 0)
                {
                    value = (int)(bits & 3);
                    bits >>= 2;
                }
            }
            else if (twoBit)
            {
                value = (bits & 1) ? 3 : 0;
                bits >>= 1;
            }
            else
            {
                value = (int)(bits & 3);
                bits >>= 2;
            }
        }
}

const int kPVRTCWeights[4] = {0, 3, 5, 8};
const int kPVRTCPunchThroughWeights[4] = {0, 4, 4, 8};

// The modulation weight at local (u, v); sets punchThrough for a 4-bit pixel
// that is transparent.
int PVRTCWeight(const PVRTCArea& area, int u, int v, bool twoBit, bool& punchThrough)
{
    punchThrough = false;
    const int value = area.values[v][u];
    if (area.modes[v][u] == 0)
        return kPVRTCWeights[value];
    if (!twoBit)
    {
        punchThrough = value == 2;
        return kPVRTCPunchThroughWeights[value];
    }
    if (((u ^ v) & 1) == 0)
        return kPVRTCWeights[value];
    return (kPVRTCWeights[area.values[v - 1][u]] + kPVRTCWeights[area.values[v + 1][u]] +
            kPVRTCWeights[area.values[v][u - 1]] + kPVRTCWeights[area.values[v][u + 1]] + 2) /
           4;
}

// Bilinear over the four blocks' colours, widened to 8 bits.
void InterpolatePVRTC(const PVRTCColour quad[4], int u, int v, bool twoBit, int out[4])
{
    const int s = twoBit ? 8 : 4;
    const int du = u - (twoBit ? 4 : 2);
    const int dv = v - 2;
    for (int k = 0; k < 4; ++k)
    {
        const int p = quad[0].c[k], q = quad[1].c[k], r = quad[2].c[k], t = quad[3].c[k];
        const int top = p * s + du * (q - p);
        const int bottom = r * s + du * (t - r);
        int c = top * 4 + dv * (bottom - top);
        if (k < 3)
        {
            c >>= twoBit ? 2 : 1;
            c += c >> 5;
        }
        else
        {
            if (twoBit)
                c >>= 1;
            c += c >> 4;
        }
        out[k] = c;
    }
}
} // namespace

void DecodePVRTCImage(UInt8* destination, const UInt8* source, int width, int height, bool twoBit,
                      int destinationWidth, int destinationHeight)
{
    const int blockWidth = twoBit ? 8 : 4;
    const int gridX = width / blockWidth > 2 ? width / blockWidth : 2;
    const int gridY = height / kPVRTCBlockHeight > 2 ? height / kPVRTCBlockHeight : 2;
    const int outWidth = width < destinationWidth ? width : destinationWidth;
    const int outHeight = height < destinationHeight ? height : destinationHeight;
    PVRTCArea area;
    UInt32 cached[4] = {~0u, ~0u, ~0u, ~0u};
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
        {
            // Wrapping by masks: the sizes are powers of two.
            const int bx0 = ((x - blockWidth / 2) & (width - 1)) / blockWidth;
            const int by0 = ((y - kPVRTCBlockHeight / 2) & (height - 1)) / kPVRTCBlockHeight;
            const int bx1 = (bx0 + 1) & (gridX - 1);
            const int by1 = (by0 + 1) & (gridY - 1);
            const UInt32 quad[4] = {
                PVRTCBlockIndex(gridX, gridY, bx0, by0), PVRTCBlockIndex(gridX, gridY, bx1, by0),
                PVRTCBlockIndex(gridX, gridY, bx0, by1), PVRTCBlockIndex(gridX, gridY, bx1, by1)};
            if (memcmp(quad, cached, sizeof(quad)) != 0)
            {
                memcpy(cached, quad, sizeof(quad));
                for (int i = 0; i < 4; ++i)
                {
                    const UInt8* block = source + (size_t)quad[i] * 8;
                    const UInt32 colour = ReadLittleEndian32(block + 4);
                    area.a[i] = UnpackPVRTCColour(colour, false);
                    area.b[i] = UnpackPVRTCColour(colour, true);
                    UnpackPVRTCModulation(block, twoBit, area, (i & 1) * blockWidth, (i >> 1) * kPVRTCBlockHeight);
                }
            }
            const int v = (y & 3) | ((~y & 2) << 1);
            const int u = twoBit ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
            int colourA[4], colourB[4];
            InterpolatePVRTC(area.a, u, v, twoBit, colourA);
            InterpolatePVRTC(area.b, u, v, twoBit, colourB);
            bool punchThrough;
            const int w = PVRTCWeight(area, u, v, twoBit, punchThrough);
            UInt8* out = destination + ((size_t)y * destinationWidth + x) * 4;
            for (int k = 0; k < 4; ++k)
                out[k] = (UInt8)((colourA[k] * 8 + w * (colourB[k] - colourA[k])) >> 3);
            if (punchThrough)
                out[3] = 0;
        }
}
