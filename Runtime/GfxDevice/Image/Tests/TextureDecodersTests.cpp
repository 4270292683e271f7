#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"

// The expected colours below are worked out by hand from the block layouts
// (field positions, tables, interpolation and weights), not taken from
// another decoder's output.

namespace
{
struct Pixel
{
    int r, g, b, a;
};

struct Decoded
{
    int width;
    std::vector<UInt8> bytes;

    Pixel At(int x, int y) const
    {
        const UInt8* p = &bytes[(y * width + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    }
};

bool operator==(const Pixel& a, const Pixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
void PrintTo(const Pixel& p, std::ostream* os)
{
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

Decoded Decode(TextureFormat format, int width, int height, const std::vector<UInt8>& source)
{
    Decoded d{width, std::vector<UInt8>((size_t)width * height * 4, 0xCD)};
    EXPECT_EQ(1, DecompressPVRTCAndETC2(format, width, height, source.data(), (int)source.size(), width, height,
                                        d.bytes.data()));
    return d;
}

// A 64-bit ETC block built field by field, stored big-endian.
struct ETCBlock
{
    UInt64 bits = 0;

    ETCBlock& Set(int hi, int lo, UInt64 value)
    {
        const UInt64 mask = ((1ull << (hi - lo + 1)) - 1) << lo;
        bits = (bits & ~mask) | ((value << lo) & mask);
        return *this;
    }
    // The 2-bit index of pixel (x, y): lsb at bit 4x + y, msb 16 bits above.
    ETCBlock& Index(int x, int y, int index)
    {
        const int p = 4 * x + y;
        Set(p, p, index & 1);
        return Set(p + 16, p + 16, index >> 1);
    }
    // EAC: the 3-bit index of pixel (x, y) at bits 47 - 3p .. 45 - 3p.
    ETCBlock& AlphaIndex(int x, int y, int index)
    {
        const int p = 4 * x + y;
        return Set(47 - 3 * p, 45 - 3 * p, (UInt64)index);
    }
    void AppendTo(std::vector<UInt8>& out) const
    {
        for (int i = 7; i >= 0; --i)
            out.push_back((UInt8)(bits >> (8 * i)));
    }
    std::vector<UInt8> Bytes() const
    {
        std::vector<UInt8> out;
        AppendTo(out);
        return out;
    }
};

// Individual mode: bases R 15/0, G 8/1, B 0/15 (× 17), codewords 0 and 7.
ETCBlock IndividualBlock(bool flip)
{
    ETCBlock b;
    b.Set(63, 60, 0xF).Set(59, 56, 0x0).Set(55, 52, 0x8).Set(51, 48, 0x1).Set(47, 44, 0x0).Set(43, 40, 0xF);
    b.Set(39, 37, 0).Set(36, 34, 7).Set(33, 33, 0).Set(32, 32, flip ? 1 : 0);
    return b.Index(3, 0, 3).Index(1, 2, 1);
}

// Differential: R 10 - 2, G 31 + 0, B 0 + 3 (5 bits), codewords 1 and 2.
ETCBlock DifferentialBlock(bool opaqueBit)
{
    ETCBlock b;
    b.Set(63, 59, 10).Set(58, 56, 0b110).Set(55, 51, 31).Set(50, 48, 0).Set(47, 43, 0).Set(42, 40, 0b011);
    b.Set(39, 37, 1).Set(36, 34, 2).Set(33, 33, opaqueBit ? 1 : 0).Set(32, 32, 0);
    return b.Index(2, 1, 2).Index(1, 0, 1).Index(3, 3, 3);
}

// T mode: R 31 + 1 overflows. Colour 1 (13, 2, 0), colour 2 (8, 8, 8) in
// 4 bits; distance index 7 (64). Pixels (0..3, 0) use paints 0..3.
ETCBlock TModeBlock(bool opaqueBit)
{
    ETCBlock b;
    b.Set(63, 61, 0b111).Set(60, 59, 0b11).Set(58, 58, 0).Set(57, 56, 0b01);
    b.Set(55, 52, 0x2).Set(51, 48, 0x0).Set(47, 44, 0x8).Set(43, 40, 0x8).Set(39, 36, 0x8);
    b.Set(35, 34, 0b11).Set(33, 33, opaqueBit ? 1 : 0).Set(32, 32, 1);
    return b.Index(0, 0, 0).Index(1, 0, 1).Index(2, 0, 2).Index(3, 0, 3);
}

// H mode: R 4 + 1 fits, G 31 + 1 overflows. Colour 1 (4, 3, 10), colour 2
// (r2, g2, b2) in 4 bits; distance bits 34 = 0, 32 = 1.
ETCBlock HModeBlock(int r2, int g2 = 2, int b2 = 2)
{
    ETCBlock b;
    b.Set(63, 63, 0).Set(62, 59, 0x4).Set(58, 56, 0b001).Set(55, 51, 31).Set(50, 48, 0b001).Set(47, 47, 0);
    b.Set(46, 43, (UInt64)r2).Set(42, 39, (UInt64)g2).Set(38, 35, (UInt64)b2);
    b.Set(34, 34, 0).Set(33, 33, 1).Set(32, 32, 1);
    return b.Index(0, 0, 0).Index(1, 0, 1).Index(2, 0, 2).Index(3, 0, 3);
}

// Planar: R 8 + 0 and G 0 + 1 fit, B 31 + 1 overflows. O = (32, 0, 58),
// H = (63, 0, 0), V = (0, 127, 0) in 6/7/6 bits.
ETCBlock PlanarBlock()
{
    ETCBlock b;
    b.Set(63, 63, 0).Set(62, 57, 32).Set(56, 56, 0).Set(55, 55, 0).Set(54, 49, 0).Set(48, 48, 1);
    b.Set(47, 45, 0b111).Set(44, 43, 0b11).Set(42, 41, 0).Set(40, 40, 1).Set(39, 39, 0);
    b.Set(38, 34, 0b11111).Set(33, 33, 1).Set(32, 32, 1);
    b.Set(31, 25, 0).Set(24, 19, 0).Set(18, 13, 0).Set(12, 6, 127).Set(5, 0, 0);
    return b;
}

struct ETCCase
{
    const char* name;
    TextureFormat format;
    ETCBlock block;
    int x, y;
    Pixel expected;
};

TEST(ETC2Decoder, BlockModesGiveHandDerivedColours)
{
    const ETCCase cases[] = {
        // All zero: individual, bases 0, codeword 0, index 0: modifier +2.
        {"zero", kTexFormatETC2_RGB, ETCBlock(), 2, 3, {2, 2, 2, 255}},
        // Sub-block 0 = left half: base (255, 136, 0) + 2, + 8 at index 1.
        {"individual", kTexFormatETC2_RGB, IndividualBlock(false), 0, 0, {255, 138, 2, 255}},
        {"individual", kTexFormatETC2_RGB, IndividualBlock(false), 1, 2, {255, 144, 8, 255}},
        // Sub-block 1: base (0, 17, 255), codeword 7: -183 at index 3, +47 at 0.
        {"individual", kTexFormatETC2_RGB, IndividualBlock(false), 3, 0, {0, 0, 72, 255}},
        {"individual", kTexFormatETC2_RGB, IndividualBlock(false), 2, 0, {47, 64, 255, 255}},
        // Flipped: sub-block 0 = top half.
        {"flipped", kTexFormatETC2_RGB, IndividualBlock(true), 3, 0, {247, 128, 0, 255}},
        {"flipped", kTexFormatETC2_RGB, IndividualBlock(true), 1, 2, {183, 200, 255, 255}},
        // Bases (82, 255, 0) and (66, 255, 24).
        {"differential", kTexFormatETC2_RGB, DifferentialBlock(true), 0, 0, {87, 255, 5, 255}},
        {"differential", kTexFormatETC2_RGB, DifferentialBlock(true), 2, 1, {57, 246, 15, 255}},
        {"differential", kTexFormatETC2_RGB, DifferentialBlock(true), 3, 3, {37, 226, 0, 255}},
        // Paints (221, 34, 0), (200, 200, 200), (136, 136, 136), (72, 72, 72).
        {"T", kTexFormatETC2_RGB, TModeBlock(true), 0, 0, {221, 34, 0, 255}},
        {"T", kTexFormatETC2_RGB, TModeBlock(true), 1, 0, {200, 200, 200, 255}},
        {"T", kTexFormatETC2_RGB, TModeBlock(true), 2, 0, {136, 136, 136, 255}},
        {"T", kTexFormatETC2_RGB, TModeBlock(true), 3, 0, {72, 72, 72, 255}},
        // Colour 1 (68, 51, 170) >= colour 2 (34, 34, 34): distance index 3 (16).
        {"H", kTexFormatETC2_RGB, HModeBlock(2), 0, 0, {84, 67, 186, 255}},
        {"H", kTexFormatETC2_RGB, HModeBlock(2), 1, 0, {52, 35, 154, 255}},
        {"H", kTexFormatETC2_RGB, HModeBlock(2), 2, 0, {50, 50, 50, 255}},
        {"H", kTexFormatETC2_RGB, HModeBlock(2), 3, 0, {18, 18, 18, 255}},
        // Colour 2 (255, 34, 34) is larger: distance index 2 (11).
        {"H smaller", kTexFormatETC2_RGB, HModeBlock(15), 0, 0, {79, 62, 181, 255}},
        {"H smaller", kTexFormatETC2_RGB, HModeBlock(15), 2, 0, {255, 45, 45, 255}},
        // Equal colours count as colour 1 >= colour 2.
        {"H equal", kTexFormatETC2_RGB, HModeBlock(4, 3, 10), 0, 0, {84, 67, 186, 255}},
        // O (130, 0, 235), H (255, 0, 0), V (0, 255, 0) after widening.
        {"planar", kTexFormatETC2_RGB, PlanarBlock(), 0, 0, {130, 0, 235, 255}},
        {"planar", kTexFormatETC2_RGB, PlanarBlock(), 3, 0, {224, 0, 59, 255}},
        {"planar", kTexFormatETC2_RGB, PlanarBlock(), 0, 3, {33, 191, 59, 255}},
        {"planar", kTexFormatETC2_RGB, PlanarBlock(), 3, 3, {126, 191, 0, 255}},
        // Punch-through, opaque bit clear: index 2 transparent black, lsb 0 unmodified.
        {"punch", kTexFormatETC2_RGBA1, DifferentialBlock(false), 2, 1, {0, 0, 0, 0}},
        {"punch", kTexFormatETC2_RGBA1, DifferentialBlock(false), 0, 0, {82, 255, 0, 255}},
        {"punch", kTexFormatETC2_RGBA1, DifferentialBlock(false), 1, 0, {99, 255, 17, 255}},
        {"punch", kTexFormatETC2_RGBA1, DifferentialBlock(false), 3, 3, {37, 226, 0, 255}},
        {"punch opaque", kTexFormatETC2_RGBA1, DifferentialBlock(true), 2, 1, {57, 246, 15, 255}},
        {"punch opaque", kTexFormatETC2_RGBA1, DifferentialBlock(true), 0, 0, {87, 255, 5, 255}},
        // With the opaque bit clear the block is still T mode (no individual mode).
        {"punch T", kTexFormatETC2_RGBA1, TModeBlock(false), 2, 0, {0, 0, 0, 0}},
        {"punch T", kTexFormatETC2_RGBA1, TModeBlock(false), 3, 0, {72, 72, 72, 255}},
        {"punch planar", kTexFormatETC2_RGBA1, PlanarBlock(), 3, 3, {126, 191, 0, 255}},
    };
    for (const ETCCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.x << "," << c.y);
        const Decoded d = Decode(c.format, 4, 4, c.block.Bytes());
        EXPECT_EQ(c.expected, d.At(c.x, c.y));
    }
}

TEST(ETC2Decoder, EACAlphaBlocks)
{
    struct Case
    {
        ETCBlock alpha;
        int x, y, expected;
    };
    ETCBlock flat;
    flat.Set(63, 56, 100).Set(55, 52, 0).Set(51, 48, 13).AlphaIndex(0, 0, 3).AlphaIndex(2, 1, 7);
    // Row 13 = {-1, -2, -3, -10, 0, 1, 2, 9}, multiplier 3.
    ETCBlock scaled;
    scaled.Set(63, 56, 100).Set(55, 52, 3).Set(51, 48, 13);
    for (int p = 0; p < 16; ++p)
        scaled.AlphaIndex(p / 4, p % 4, 4);
    scaled.AlphaIndex(0, 0, 3).AlphaIndex(0, 1, 7).AlphaIndex(3, 2, 5);
    // Row 0 = {-3, -6, -9, -15, 2, 5, 8, 14}, multiplier 15: clamped both ways.
    ETCBlock clamped;
    clamped.Set(63, 56, 10).Set(55, 52, 15).Set(51, 48, 0).AlphaIndex(1, 1, 3).AlphaIndex(2, 2, 7);
    const Case cases[] = {
        {flat, 0, 0, 100},   {flat, 2, 1, 100},    {flat, 3, 3, 100},    {scaled, 0, 0, 70},  {scaled, 0, 1, 127},
        {scaled, 3, 2, 103}, {scaled, 1, 0, 100},  {clamped, 1, 1, 0},   {clamped, 2, 2, 220},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::vector<UInt8> bytes;
        c.alpha.AppendTo(bytes);
        ETCBlock().AppendTo(bytes);
        const Decoded d = Decode(kTexFormatETC2_RGBA8, 4, 4, bytes);
        EXPECT_EQ((Pixel{2, 2, 2, c.expected}), d.At(c.x, c.y));
    }
}

// Four flat blocks: block k has bases k (× 17) and index 0, so its pixels are 17k + 2.
std::vector<UInt8> FourFlatBlocks()
{
    std::vector<UInt8> bytes;
    for (int k = 0; k < 4; ++k)
        ETCBlock().Set(63, 60, k).Set(59, 56, k).Set(55, 52, k).Set(51, 48, k).Set(47, 44, k).Set(43, 40, k)
            .AppendTo(bytes);
    return bytes;
}

TEST(ETC2Decoder, ImageLoopClipsToTheDestination)
{
    const std::vector<UInt8> source = FourFlatBlocks();
    struct Case
    {
        int destWidth, destHeight;
    };
    for (const Case c : {Case{6, 6}, Case{8, 8}, Case{3, 5}, Case{0, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.destWidth << "x" << c.destHeight);
        const size_t size = (size_t)c.destWidth * c.destHeight * 4;
        std::vector<UInt8> dest(size + 64, 0xCD);
        ASSERT_EQ(1, DecompressPVRTCAndETC2(kTexFormatETC2_RGB, 6, 6, source.data(), (int)source.size(), c.destWidth,
                                            c.destHeight, dest.data()));
        for (int y = 0; y < c.destHeight; ++y)
            for (int x = 0; x < c.destWidth; ++x)
            {
                const int k = (y / 4) * 2 + x / 4;
                const UInt8* p = &dest[(y * c.destWidth + x) * 4];
                ASSERT_EQ(17 * k + 2, p[0]) << x << "," << y;
                ASSERT_EQ(255, p[3]);
            }
        for (size_t i = size; i < dest.size(); ++i)
            ASSERT_EQ(0xCD, dest[i]) << "written past the destination at " << i;
    }
}

// A PVRTC block: the modulation word, then the colour word, little-endian.
void AppendPVRTCBlock(std::vector<UInt8>& out, UInt32 modulation, UInt32 colour)
{
    for (UInt32 word : {modulation, colour})
        for (int i = 0; i < 4; ++i)
            out.push_back((UInt8)(word >> (8 * i)));
}

std::vector<UInt8> UniformPVRTC(int blocks, UInt32 modulation, UInt32 colour)
{
    std::vector<UInt8> out;
    for (int i = 0; i < blocks; ++i)
        AppendPVRTCBlock(out, modulation, colour);
    return out;
}

// Opaque colour A red (0xFC00, mode bit 0), opaque colour B blue (0x801F).
const UInt32 kRedBlue = 0x801FFC00;
// Per row of 4 pixels the modulation values 0, 1, 2, 3.
const UInt32 kColumnRamp = 0xE4E4E4E4;

TEST(PVRTCDecoder, UniformBlocksGiveTheirColoursByWeight)
{
    struct Case
    {
        const char* name;
        TextureFormat format;
        int width, height;
        UInt32 modulation, colour;
        int x, y;
        Pixel expected;
    };
    const Case cases[] = {
        // All colour bits set: 255 everywhere.
        {"white", kTexFormatPVRTC_RGB4, 8, 8, 0, 0xFFFFFFFE, 5, 3, {255, 255, 255, 255}},
        {"white 2bpp", kTexFormatPVRTC_RGBA2, 16, 8, 0, 0xFFFFFFFE, 11, 6, {255, 255, 255, 255}},
        // Weights 0, 3, 5, 8: (255 × 8 + w × (0 - 255)) >> 3 and (w × 255) >> 3.
        {"weight 0", kTexFormatPVRTC_RGB4, 8, 8, kColumnRamp, kRedBlue, 4, 1, {255, 0, 0, 255}},
        {"weight 3", kTexFormatPVRTC_RGB4, 8, 8, kColumnRamp, kRedBlue, 1, 2, {159, 0, 95, 255}},
        {"weight 5", kTexFormatPVRTC_RGB4, 8, 8, kColumnRamp, kRedBlue, 6, 7, {95, 0, 159, 255}},
        {"weight 8", kTexFormatPVRTC_RGB4, 8, 8, kColumnRamp, kRedBlue, 3, 0, {0, 0, 255, 255}},
        // Mode bit 1 on 4 bpp: weights 0, 4, 4, 8, value 2 transparent.
        {"punch value 1", kTexFormatPVRTC_RGBA4, 8, 8, kColumnRamp, kRedBlue | 1, 5, 0, {127, 0, 127, 255}},
        {"punch value 2", kTexFormatPVRTC_RGBA4, 8, 8, kColumnRamp, kRedBlue | 1, 2, 4, {127, 0, 127, 0}},
        {"punch value 3", kTexFormatPVRTC_RGBA4, 8, 8, kColumnRamp, kRedBlue | 1, 7, 7, {0, 0, 255, 255}},
        // Translucent A 0x5966: alpha 10, R 19, G 12, B 13 (5 bits);
        // translucent B 0x31FA: alpha 6, R 2, G 31, B 21. 8 bits: 8v + (8v >> 5), 16a + a.
        {"translucent A", kTexFormatPVRTC_RGBA4, 8, 8, kColumnRamp, 0x31FA5966, 0, 0, {156, 99, 107, 170}},
        {"translucent B", kTexFormatPVRTC_RGBA4, 8, 8, kColumnRamp, 0x31FA5966, 3, 5, {16, 255, 173, 102}},
        {"translucent A 2bpp", kTexFormatPVRTC_RGBA2, 16, 8, 0, 0x31FA5966, 9, 1, {156, 99, 107, 170}},
        // 2 bpp, mode 0: one bit per pixel, odd columns set (weight 8).
        {"1-bit even", kTexFormatPVRTC_RGB2, 16, 8, 0xAAAAAAAA, kRedBlue, 4, 2, {255, 0, 0, 255}},
        {"1-bit odd", kTexFormatPVRTC_RGB2, 16, 8, 0xAAAAAAAA, kRedBlue, 9, 3, {0, 0, 255, 255}},
        // 2 bpp, mode 1: only (0, 0) of each block stores 3 (weight 8), the
        // rest 0. Odd pixels average their four neighbours: (8 + 2) / 4 = 2.
        {"stored 3", kTexFormatPVRTC_RGB2, 16, 8, 3, kRedBlue | 1, 8, 4, {0, 0, 255, 255}},
        {"stored 0", kTexFormatPVRTC_RGB2, 16, 8, 3, kRedBlue | 1, 2, 0, {255, 0, 0, 255}},
        {"left of right", kTexFormatPVRTC_RGB2, 16, 8, 3, kRedBlue | 1, 1, 0, {191, 0, 63, 255}},
        {"wrapped right", kTexFormatPVRTC_RGB2, 16, 8, 3, kRedBlue | 1, 15, 0, {191, 0, 63, 255}},
        {"below", kTexFormatPVRTC_RGB2, 16, 8, 3, kRedBlue | 1, 0, 1, {191, 0, 63, 255}},
        {"no stored neighbour", kTexFormatPVRTC_RGB2, 16, 8, 3, kRedBlue | 1, 3, 0, {255, 0, 0, 255}},
        // (0, 0) and (2, 0) store 1 (weight 3): (3 + 3 + 0 + 0 + 2) / 4 = 2.
        {"rounded average", kTexFormatPVRTC_RGB2, 16, 8, 0x5, kRedBlue | 1, 1, 0, {191, 0, 63, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.x << "," << c.y);
        const int blockWidth = c.format <= kTexFormatPVRTC_RGBA2 ? 8 : 4;
        const int blocks = (c.width / blockWidth) * (c.height / 4);
        const Decoded d = Decode(c.format, c.width, c.height, UniformPVRTC(blocks, c.modulation, c.colour));
        EXPECT_EQ(c.expected, d.At(c.x, c.y));
    }
}

TEST(PVRTCDecoder, InterpolatesBetweenBlockCentresWithWrapping)
{
    // 8x8 at 4 bpp, a 2x2 grid; blocks stored as (0,0), (0,1), (1,0), (1,1).
    // Only block (0,0) has a red colour A (31); the others are opaque black.
    std::vector<UInt8> source;
    AppendPVRTCBlock(source, 0, 0x8000FC00);
    for (int i = 1; i < 4; ++i)
        AppendPVRTCBlock(source, 0, 0x80008000);
    const Decoded d = Decode(kTexFormatPVRTC_RGB4, 8, 8, source);
    struct Case
    {
        int x, y, red;
    };
    // Red 5-bit 31 at one corner of the area: c = top × 4 + dv × (bottom - top)
    // with top/bottom = P × 4 + du × (Q - P); then c >> 1, + c >> 5.
    const Case cases[] = {
        {2, 2, 255}, // the block centre: du = dv = 0
        {3, 2, 191}, // du 1: top 93, c 372
        {4, 2, 127}, // du 2: top 62, c 248
        {0, 0, 63},  // wraps: S is block (0,0); du = dv = 2, c 124
        {1, 1, 143}, // du = dv = 3: bottom 93, c 279
        {7, 7, 15},  // wraps: du = dv = 1, c 31
        {6, 6, 0},   // the centre of block (1,1)
    };
    for (const Case& c : cases)
        EXPECT_EQ((Pixel{c.red, 0, 0, 255}), d.At(c.x, c.y)) << c.x << "," << c.y;
}

TEST(PVRTCDecoder, BlocksAreInMortonOrder)
{
    struct Grid
    {
        int width, height;
        std::vector<std::pair<int, int>> blockAtIndex; // (bx, by) of stored block i
    };
    // Interleaved bits (y at even positions) up to the shorter side, the
    // longer axis' remaining bits above.
    const Grid grids[] = {
        {16, 8, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
        {8, 16, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}}},
        {16, 16, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3},
                  {2, 0}, {2, 1}, {3, 0}, {3, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}},
    };
    for (const Grid& g : grids)
    {
        // Block i has colour A red 2i + 1 (5 bits); its centre shows it exactly.
        std::vector<UInt8> source;
        const int count = (int)g.blockAtIndex.size();
        for (int i = 0; i < count; ++i)
            AppendPVRTCBlock(source, 0, 0x80000000u | 0x8000u | ((UInt32)(2 * i + 1) << 10));
        const Decoded d = Decode(kTexFormatPVRTC_RGB4, g.width, g.height, source);
        for (int i = 0; i < count; ++i)
        {
            const int r5 = 2 * i + 1;
            const int bx = g.blockAtIndex[i].first, by = g.blockAtIndex[i].second;
            EXPECT_EQ(8 * r5 + (8 * r5 >> 5), d.At(bx * 4 + 2, by * 4 + 2).r)
                << g.width << "x" << g.height << " block " << i;
        }
    }
}

TEST(PVRTCDecoder, SmallLevelsDecodeAtTheMinimumIntoAnyScratch)
{
    struct Case
    {
        TextureFormat format;
        int width, height;          // the level's size
        int minWidth;               // 16x8 for 2 bpp, 8x8 for 4 bpp
        int destWidth, destHeight;  // the scratch
    };
    const Case cases[] = {
        {kTexFormatPVRTC_RGB2, 4, 4, 16, 16, 16}, // scratch raised to 16x16: rows 8-15 stay untouched
        {kTexFormatPVRTC_RGBA2, 1, 1, 16, 4, 4},  // scratch rounded to 4: its corner
        {kTexFormatPVRTC_RGB4, 2, 2, 8, 8, 8},
        {kTexFormatPVRTC_RGBA4, 1, 1, 8, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height);
        // Four different blocks, so that the corner shows interpolation.
        std::vector<UInt8> source;
        for (UInt32 i = 0; i < 4; ++i)
            AppendPVRTCBlock(source, kColumnRamp * i, kRedBlue + (i << 5));
        ASSERT_EQ(32u, source.size());
        const Decoded full = Decode(c.format, c.minWidth, 8, source);
        std::vector<UInt8> dest((size_t)c.destWidth * c.destHeight * 4, 0xCD);
        ASSERT_EQ(1, DecompressPVRTCAndETC2(c.format, c.width, c.height, source.data(), 32, c.destWidth,
                                            c.destHeight, dest.data()));
        for (int y = 0; y < c.destHeight; ++y)
            for (int x = 0; x < c.destWidth; ++x)
            {
                const UInt8* p = &dest[(y * c.destWidth + x) * 4];
                const Pixel got{p[0], p[1], p[2], p[3]};
                if (x < c.minWidth && y < 8)
                    ASSERT_EQ(full.At(x, y), got) << x << "," << y;
                else
                    ASSERT_EQ((Pixel{0xCD, 0xCD, 0xCD, 0xCD}), got) << x << "," << y;
            }
    }
}

TEST(TextureDecoders, OtherFormatsAreRefusedWithoutTouchingTheDestination)
{
    LogCapture log;
    std::vector<UInt8> source(4096, 0x5A);
    for (TextureFormat f : {kTexFormatDXT1, kTexFormatDXT5, kTexFormatETC_RGB4, kTexFormatATC_RGB4,
                            kTexFormatEAC_R, kTexFormatEAC_RG_SIGNED, kTexFormatASTC_RGB_4x4, kTexFormatRGBA32,
                            (TextureFormat)37, (TextureFormat)-1})
    {
        std::vector<UInt8> dest(16 * 16 * 4, 0xCD);
        EXPECT_EQ(0, DecompressPVRTCAndETC2(f, 16, 16, source.data(), (int)source.size(), 16, 16, dest.data())) << f;
        EXPECT_EQ(0, DecompressTextureLevel(f, 16, 16, 2, source.data(), (int)source.size(), 16, 16, dest.data()));
        EXPECT_EQ(std::vector<UInt8>(dest.size(), 0xCD), dest) << f;
        EXPECT_EQ(0, GetDecompressionSourceByteSize(f, 16, 16));
    }
    EXPECT_EQ(0u, log.Count());
}

TEST(TextureDecoders, BadSizesAndShortSourcesAreRefusedAndLogged)
{
    struct Case
    {
        const char* name;
        TextureFormat format;
        int width, height, sourceBytes, destWidth, destHeight;
        bool nullSource;
        const char* message;
    };
    const Case cases[] = {
        {"short ETC2", kTexFormatETC2_RGB, 8, 4, 15, 8, 4, false, "from 15 bytes: it needs 16"},
        {"short RGBA8", kTexFormatETC2_RGBA8, 4, 4, 15, 4, 4, false, "it needs 16"},
        {"short PVRTC", kTexFormatPVRTC_RGB4, 8, 8, 31, 8, 8, false, "it needs 32"},
        // A 4x4 PVRTC 2 bpp level raised to 16x16 needs a 2x4 grid.
        {"raised 2bpp", kTexFormatPVRTC_RGB2, 16, 16, 32, 16, 16, false, "it needs 64"},
        {"null source", kTexFormatETC2_RGB, 4, 4, 64, 4, 4, true, "from 0 bytes"},
        {"huge", kTexFormatETC2_RGB, 1 << 20, 1 << 20, 4096, 0, 0, false, "it needs 549755813888"},
        {"not a power of two", kTexFormatPVRTC_RGBA4, 12, 8, 4096, 12, 8, false, "must be a power of two"},
        {"not a power of two", kTexFormatPVRTC_RGB2, 16, 0x7FFFFFFF, 4096, 16, 8, false, "must be a power of two"},
        // Small levels count as their minimum.
        {"short small level", kTexFormatPVRTC_RGB2, 4, 4, 31, 4, 4, false, "it needs 32"},
        {"zero width", kTexFormatETC2_RGB, 0, 4, 4096, 4, 4, false, "Cannot decompress a 0x4 ETC2 image"},
        {"negative destination", kTexFormatETC2_RGB, 4, 4, 4096, -4, 4, false, "into -4x4 pixels"},
    };
    std::vector<UInt8> source(4096, 0x5A);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::vector<UInt8> dest(64 * 64 * 4, 0xCD);
        EXPECT_EQ(0, DecompressPVRTCAndETC2(c.format, c.width, c.height, c.nullSource ? nullptr : source.data(),
                                            c.sourceBytes, c.destWidth, c.destHeight, dest.data()));
        EXPECT_EQ(std::vector<UInt8>(dest.size(), 0xCD), dest);
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find(c.message)) << log.Entries()[0].message;
    }
}

TEST(TextureDecoders, SourceByteSizes)
{
    struct Case
    {
        TextureFormat format;
        int width, height, bytes;
    };
    const Case cases[] = {
        {kTexFormatETC2_RGB, 6, 6, 32},     {kTexFormatETC2_RGBA1, 1, 1, 8},   {kTexFormatETC2_RGBA8, 6, 6, 64},
        {kTexFormatPVRTC_RGB2, 16, 8, 32},  {kTexFormatPVRTC_RGB2, 16, 16, 64}, {kTexFormatPVRTC_RGBA4, 8, 8, 32},
        {kTexFormatPVRTC_RGB4, 32, 16, 256}, {kTexFormatDXT1, 8, 8, 0},          {kTexFormatETC2_RGB, -4, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, GetDecompressionSourceByteSize(c.format, c.width, c.height))
            << c.format << " " << c.width << "x" << c.height;
}
} // namespace
