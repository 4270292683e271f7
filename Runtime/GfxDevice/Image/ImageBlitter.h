#pragma once
// Row conversion between uncompressed pixel layouts. A layout is a
// BlitterFormat (bits per pixel, kind flags, channel masks); ImageBlitter
// picks one row routine per (destination, source, operation) and the image
// blits (ImageBlits.h) call it once per destination row.
#include "Runtime/Core/Misc/BaseTypes.h"

enum BlitterKindFlags : UInt32
{
    kBlitterBitsPerPixelMask = 0xFFFF,
    kBlitterGrey = 1u << 27,              // one channel in the blue mask, read as red, green and blue
    kBlitterMaskConstructed = 1u << 28,   // set by the mask constructor
    kBlitterFloat = 1u << 29,             // 32-bit float elements
    kBlitterHalfFloat = 1u << 30,         // 16-bit float elements
    kBlitterInteger = 1u << 31,           // channels packed in one little-endian value
};

// The channel's width and its highest bit (255 for an empty mask) as bytes;
// returns the highest bit, -1 for an empty mask.
int ComputeMaskBits(UInt32 mask, UInt8& width, UInt8& topBit);

struct BlitterFormat
{
    UInt32 kind = 0;
    UInt32 redMask = 0;
    UInt32 greenMask = 0;
    UInt32 blueMask = 0;
    UInt32 alphaMask = 0;
    // Derived from the masks, in the order blue, green, red, alpha; never compared.
    UInt8 channelWidths[4] = {};
    UInt8 channelTopBits[4] = {};

    BlitterFormat() = default;
    // kind = bitsPerPixel | kindFlags | kBlitterMaskConstructed.
    BlitterFormat(int bitsPerPixel, UInt32 red, UInt32 green, UInt32 blue, UInt32 alpha, UInt32 kindFlags);
    // A descriptor with exactly this kind word (no mask-constructor flag added).
    static BlitterFormat WithKind(UInt32 kind, UInt32 red, UInt32 green, UInt32 blue, UInt32 alpha);

    int BytesPerPixel() const { return (kind >> 3) & 0x1FFF; }
};

// Same layout: kind and the four masks equal.
bool IsSameBlitterFormat(const BlitterFormat& a, const BlitterFormat& b);

// ((v >> rightShift) << leftShift) & mask on 32 bits; shifts of 32 or more give 0.
struct ChannelMove
{
    UInt32 leftShift = 0;
    UInt32 rightShift = 0;
    UInt32 mask = 0;

    UInt32 Shift(UInt32 v) const
    {
        v = rightShift >= 32 ? 0 : v >> rightShift;
        return leftShift >= 32 ? 0 : v << leftShift;
    }
    UInt32 Apply(UInt32 v) const { return Shift(v) & mask; }
};

// The arguments of one row.
struct BlitRow
{
    void* dest = nullptr;
    const void* source = nullptr;
    const void* sourceNext = nullptr; // the row below source; filters only
    UInt32 count = 0;
    UInt32 xStart = 0;                // 16.16 fixed point; resampling only
    UInt32 xStep = 0;
    UInt32 yFraction = 0;             // 0-65535; filters only
};

struct ImageBlitter;
typedef void (*BlitRowFunction)(const ImageBlitter& blitter, const BlitRow& row);

enum BlitterOperation : UInt32
{
    kBlitResample = 1,
    kBlitConvert = 2,
    kBlitFilter = 4,
};

struct ImageBlitter
{
    ChannelMove red, green, blue, alpha, grey;
    UInt32 alphaFill = 0;
    BlitterFormat destFormat;
    BlitterFormat sourceFormat;
    UInt32 operation = 0;
    BlitRowFunction rowFunction = nullptr;

    // The pairs that widen alpha by repeating its bits: destination alpha =
    // (source alpha >> alphaRepeatShiftIn) × alphaRepeatFactor << alphaRepeatShiftOut.
    UInt32 alphaRepeatShiftIn = 0;
    UInt32 alphaRepeatFactor = 0;
    UInt32 alphaRepeatShiftOut = 0;
    // The listed layouts' own filters: fraction bits per channel.
    UInt32 filterBits = 0;

    // Operations 1 (resample), 2 (convert), 3 (convert and resample) and 5
    // (filter, same layout); rowFunction stays null when nothing can be done.
    ImageBlitter(const BlitterFormat& dest, const BlitterFormat& source, UInt32 operation);
};

// trunc(v × 0.299), trunc(v × 0.587), trunc(v × 0.114) in single precision.
struct LuminanceTable
{
    UInt8 red[256];
    UInt8 green[256];
    UInt8 blue[256];
};
// Built once, on the first call from any thread.
const LuminanceTable& GetLuminanceTable();

// The seven layouts with their own routines, in list order.
enum ListedBlitterLayout
{
    kLayoutGrey8,
    kLayoutRGB332,
    kLayoutRGB565,
    kLayoutBGR24,
    kLayoutARGB1555,
    kLayoutARGB4444,
    kLayoutBGRA32,
    kListedLayoutCount
};
const BlitterFormat& GetListedBlitterFormat(ListedBlitterLayout layout);
