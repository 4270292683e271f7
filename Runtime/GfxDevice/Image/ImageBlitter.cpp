/*
 * Turns a pair of pixel layouts and an operation into one row routine plus the shifts and masks it
 * needs. The constructor looks both layouts up in a fixed list, derives a ChannelMove per channel
 * from the masks, and picks a template instance by variant and pixel sizes. That routine gets the
 * same object back with each row, so the moves set there must suit the routine selected. Pixels
 * are handled as little-endian integers throughout, except in the plain nearest copy, which moves
 * bytes. A null rowFunction tells the caller that no routine fits.
 */
#include "Runtime/GfxDevice/Image/ImageBlitter.h"

// One mask-driven path serves every pair: the listed layouts' routines are
// instances of the same templates, differing only where their results do
// (alpha widened by repetition, per-channel filter precision).

int ComputeMaskBits(UInt32 mask, UInt8& width, UInt8& topBit)
{
    // The bit-counting builtins are undefined for 0, so the empty mask is answered first. For
    // 0x07E0 the top bit is 10 and the lowest 5, which gives width 6; a gap inside a mask would
    // count towards the width.
    if (mask == 0)
    {
        width = 0;
        topBit = 255;
        return -1;
    }
    const int top = 31 - __builtin_clz(mask);
    const int low = __builtin_ctz(mask);
    width = (UInt8)(top - low + 1);
    topBit = (UInt8)top;
    return top;
}

BlitterFormat BlitterFormat::WithKind(UInt32 kindWord, UInt32 red, UInt32 green, UInt32 blue, UInt32 alpha)
{
    BlitterFormat f;
    f.kind = kindWord;
    f.redMask = red;
    f.greenMask = green;
    f.blueMask = blue;
    f.alphaMask = alpha;
    const UInt32 masks[4] = {blue, green, red, alpha};
    for (int i = 0; i < 4; ++i)
        ComputeMaskBits(masks[i], f.channelWidths[i], f.channelTopBits[i]);
    return f;
}

BlitterFormat::BlitterFormat(int bitsPerPixel, UInt32 red, UInt32 green, UInt32 blue, UInt32 alpha,
                             UInt32 kindFlags)
{
    *this = WithKind((UInt32)bitsPerPixel | kindFlags | kBlitterMaskConstructed, red, green, blue, alpha);
}

bool IsSameBlitterFormat(const BlitterFormat& a, const BlitterFormat& b)
{
    return a.kind == b.kind && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

const LuminanceTable& GetLuminanceTable()
{
    static const LuminanceTable table = [] {
        LuminanceTable t;
        for (int v = 0; v < 256; ++v)
        {
            // Each share is truncated on its own: 255 yields 76, 149 and 29, so white sums to 254
            // and the sum of three entries always fits a byte.
            t.red[v] = (UInt8)(int)((float)v * 0.299f);
            t.green[v] = (UInt8)(int)((float)v * 0.587f);
            t.blue[v] = (UInt8)(int)((float)v * 0.114f);
        }
        return t;
    }();
    return table;
}

const BlitterFormat& GetListedBlitterFormat(ListedBlitterLayout layout)
{
    // Indexed by ListedBlitterLayout, so the order must follow that enum. The grey entry goes
    // through WithKind and lacks the mask-constructed flag; as the kind word is compared, a grey
    // format built by the mask constructor does not match it.
    static const BlitterFormat list[kListedLayoutCount] = {
        BlitterFormat::WithKind(kBlitterInteger | kBlitterGrey | 8, 0, 0, 0xFF, 0),
        BlitterFormat(8, 0xE0, 0x1C, 0x03, 0, kBlitterInteger),
        BlitterFormat(16, 0xF800, 0x07E0, 0x001F, 0, kBlitterInteger),
        BlitterFormat(24, 0xFF0000, 0xFF00, 0xFF, 0, kBlitterInteger),
        BlitterFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kBlitterInteger),
        BlitterFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kBlitterInteger),
        BlitterFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kBlitterInteger),
    };
    return list[layout];
}

namespace
{
int FindListedLayout(const BlitterFormat& format)
{
    for (int i = 0; i < kListedLayoutCount; ++i)
        if (IsSameBlitterFormat(format, GetListedBlitterFormat((ListedBlitterLayout)i)))
            return i;
    return -1;
}

int TopBit(UInt32 mask) { return 31 - __builtin_clz(mask); }

ChannelMove MoveByAmount(int k)
{
    ChannelMove m;
    if (k >= 1)
        m.leftShift = (UInt32)k;
    else
        m.rightShift = (UInt32)-k;
    return m;
}

// Channel to channel: the source's top bit lands on the destination's.
ChannelMove ChannelToChannel(UInt32 s, UInt32 d)
{
    if (s == 0 || d == 0)
        return ChannelMove();
    // Aligning the top bits keeps the most significant part of the value. Red 0xF800 to 0xFF0000
    // shifts left by 8 and gets mask 0xF80000, so full red arrives as 0xF8 with three low bits at
    // 0; a narrower destination loses low bits instead.
    ChannelMove m = MoveByAmount(TopBit(d) - TopBit(s));
    m.mask = d & m.Shift(s);
    return m;
}

// Channel to the top of a byte (luminance input).
ChannelMove ChannelToByte(UInt32 s)
{
    if (s == 0)
        return ChannelMove();
    ChannelMove m = MoveByAmount(7 - TopBit(s));
    // The mask keeps the result below 256, as it indexes the luminance tables. Blue 0x001F moves
    // left by 3 and gets mask 0xF8, so its levels end at 248.
    m.mask = m.Shift(s) & 0xFF;
    return m;
}

// Byte to the grey channel (luminance output).
ChannelMove ByteToGrey(UInt32 d)
{
    if (d == 0)
        return ChannelMove();
    ChannelMove m = MoveByAmount(TopBit(d) - 7);
    m.mask = d & m.Shift(0xFF);
    return m;
}

// The byte window whose top bit is the channel's top bit (generic filter).
ChannelMove FilterWindow(UInt32 s)
{
    ChannelMove m;
    if (s == 0)
    {
        m.rightShift = 32;
        return m;
    }
    m = MoveByAmount(7 - TopBit(s));
    // A left shift leaves fewer than 8 source bits for the window, so it shrinks to match: 0x001F
    // shifts left by 3 and has window 0x1F. A 10-bit channel 0x3FF shifts right by 2 and gets mask
    // 0x3FC, so its two lowest bits are written as 0.
    const UInt32 window = m.leftShift >= 32 ? 0 : 0xFFu >> m.leftShift;
    m.mask = s & (m.rightShift >= 32 ? 0 : window << m.rightShift);
    return m;
}

// The window's byte of a pixel, and a filtered byte put back into place.
UInt32 WindowByte(const ChannelMove& m, UInt32 p) { return m.Shift(p) & 0xFF; }
// Runs the two shifts of Shift backwards. The mask is needed because WindowByte does not apply it:
// for 0x07E0 the byte also holds two bits from below the channel, and these must not reach the
// output.
UInt32 WindowPlace(const ChannelMove& m, UInt32 v)
{
    v = m.leftShift >= 32 ? 0 : v >> m.leftShift;
    return (m.rightShift >= 32 ? 0 : v << m.rightShift) & m.mask;
}

// Assembling single bytes needs no alignment and touches exactly B bytes, so a 24-bit pixel at the
// end of a buffer is not read past its end.
template <int B>
inline UInt32 ReadPixel(const UInt8* p)
{
    UInt32 v = p[0];
    if (B > 1)
        v |= (UInt32)p[1] << 8;
    if (B > 2)
        v |= (UInt32)p[2] << 16;
    if (B > 3)
        v |= (UInt32)p[3] << 24;
    return v;
}

template <int B>
inline void WritePixel(UInt8* p, UInt32 v)
{
    p[0] = (UInt8)v;
    if (B > 1)
        p[1] = (UInt8)(v >> 8);
    if (B > 2)
        p[2] = (UInt8)(v >> 16);
    if (B > 3)
        p[3] = (UInt8)(v >> 24);
}

// The values are the second index of kConvertRoutines, so both orders must agree.
enum ConvertVariant
{
    kChannels,
    kLuminance,
    kRepeatAlpha,
};

template <int V>
inline UInt32 ConvertPixel(const ImageBlitter& b, const LuminanceTable& t, UInt32 p)
{
    if (V == kLuminance)
    {
        const UInt32 lum = t.red[b.red.Apply(p)] + t.green[b.green.Apply(p)] + t.blue[b.blue.Apply(p)];
        // alphaFill is nonzero only when the source has no alpha, and then the alpha move yields
        // 0, so the two never mix.
        return b.grey.Apply(lum) | b.alpha.Apply(p) | b.alphaFill;
    }
    UInt32 v = b.red.Apply(p) | b.green.Apply(p) | b.blue.Apply(p) | b.alphaFill;
    // The product is formed before the outer shift: 4-bit alpha 0xA times 17 is 0xAA, which then
    // moves to the top byte of a 32-bit pixel.
    if (V == kRepeatAlpha)
        v |= ((p & b.sourceFormat.alphaMask) >> b.alphaRepeatShiftIn) * b.alphaRepeatFactor << b.alphaRepeatShiftOut;
    else
        v |= b.alpha.Apply(p);
    return v;
}

template <int SB, int DB, int V>
void ConvertRow(const ImageBlitter& b, const BlitRow& row)
{
    const LuminanceTable& t = GetLuminanceTable();
    UInt8* d = (UInt8*)row.dest;
    const UInt8* s = (const UInt8*)row.source;
    for (UInt32 i = 0; i < row.count; ++i)
        WritePixel<DB>(d + i * DB, ConvertPixel<V>(b, t, ReadPixel<SB>(s + i * SB)));
}

template <int SB, int DB, int V>
void ConvertResampleRow(const ImageBlitter& b, const BlitRow& row)
{
    const LuminanceTable& t = GetLuminanceTable();
    UInt8* d = (UInt8*)row.dest;
    const UInt8* s = (const UInt8*)row.source;
    UInt32 x = row.xStart;
    for (UInt32 i = 0; i < row.count; ++i, x += row.xStep)
        WritePixel<DB>(d + i * DB, ConvertPixel<V>(b, t, ReadPixel<SB>(s + (x >> 16) * SB)));
}

template <int B>
void NearestCopyRow(const ImageBlitter&, const BlitRow& row)
{
    UInt8* d = (UInt8*)row.dest;
    const UInt8* s = (const UInt8*)row.source;
    UInt32 x = row.xStart;
    for (UInt32 i = 0; i < row.count; ++i, x += row.xStep)
        for (int k = 0; k < B; ++k)
            d[i * B + k] = s[(x >> 16) * B + k];
}

// Two truncating stages, horizontal then vertical, with k fraction bits.
inline UInt32 Bilinear(UInt32 c00, UInt32 c01, UInt32 c10, UInt32 c11, UInt32 fx, UInt32 fy, UInt32 k)
{
    // The weights sum to one, so equal samples come back unchanged. With byte samples and 16
    // fraction bits the largest sum is 255 × 65536, which fits 32 bits. For k 8, samples 10 and 13
    // at fx 128 give 11.5, truncated to 11.
    const UInt32 one = 1u << k;
    const UInt32 top = (c00 * (one - fx) + c01 * fx) >> k;
    const UInt32 bottom = (c10 * (one - fx) + c11 * fx) >> k;
    return (top * (one - fy) + bottom * fy) >> k;
}

// The four samples of destination pixel i; the right-hand ones are not read
// when their weight is 0.
template <int B>
struct FilterSamples
{
    UInt32 c00, c01, c10, c11;

    FilterSamples(const BlitRow& row, UInt32 x, bool readRight)
    {
        const UInt8* s = (const UInt8*)row.source + (x >> 16) * B;
        // The next row is read even when its weight is 0, so sourceNext must always point to a
        // readable row.
        const UInt8* n = (const UInt8*)row.sourceNext + (x >> 16) * B;
        c00 = ReadPixel<B>(s);
        c10 = ReadPixel<B>(n);
        // A sample exactly on the last pixel has fx 0 and no neighbour to its right, so the left
        // value stands in.
        c01 = readRight ? ReadPixel<B>(s + B) : c00;
        c11 = readRight ? ReadPixel<B>(n + B) : c10;
    }
};

// The listed layouts' filters: each channel in its own width.
template <int B, bool KeepFirstAlpha>
void LayoutFilterRow(const ImageBlitter& b, const BlitRow& row)
{
    const BlitterFormat& f = b.sourceFormat;
    const UInt32 k = b.filterBits;
    const UInt32 masks[4] = {f.redMask, f.greenMask, f.blueMask, f.alphaMask};
    // Fractions are cut to k bits to match the weights in Bilinear: 5 bits give 0 to 31 out of 32.
    const UInt32 fy = row.yFraction >> (16 - k);
    UInt8* d = (UInt8*)row.dest;
    UInt32 x = row.xStart;
    for (UInt32 i = 0; i < row.count; ++i, x += row.xStep)
    {
        const UInt32 fx = (x & 0xFFFF) >> (16 - k);
        const FilterSamples<B> c(row, x, fx != 0);
        UInt32 out = 0;
        for (int ch = 0; ch < 4; ++ch)
        {
            const UInt32 m = masks[ch];
            if (m == 0)
                continue;
            // A truncating blend of one-bit alpha would give 0 as soon as one weighted sample is
            // 0; this variant takes the bit of c00 instead.
            if (KeepFirstAlpha && ch == 3)
            {
                out |= c.c00 & m;
                continue;
            }
            // Channels move down to bit 0 first, because one at the top of a 32-bit pixel would
            // overflow when multiplied by the weights.
            const int low = __builtin_ctz(m);
            const UInt32 v = Bilinear((c.c00 & m) >> low, (c.c01 & m) >> low, (c.c10 & m) >> low, (c.c11 & m) >> low,
                                      fx, fy, k);
            out |= (v << low) & m;
        }
        WritePixel<B>(d + i * B, out);
    }
}

// The generic filter: 16 fraction bits on each channel's byte window.
template <int B, bool Grey>
void GenericFilterRow(const ImageBlitter& b, const BlitRow& row)
{
    const ChannelMove* moves[4] = {&b.red, &b.green, &b.blue, &b.alpha};
    const ChannelMove* greyMoves[2] = {&b.grey, &b.alpha};
    // For grey sources the constructor leaves the three colour moves unset, so just the level and
    // alpha are blended.
    const ChannelMove* const* used = Grey ? greyMoves : moves;
    const int usedCount = Grey ? 2 : 4;
    const UInt32 fy = row.yFraction;
    UInt8* d = (UInt8*)row.dest;
    UInt32 x = row.xStart;
    for (UInt32 i = 0; i < row.count; ++i, x += row.xStep)
    {
        const UInt32 fx = x & 0xFFFF;
        const FilterSamples<B> c(row, x, fx != 0);
        UInt32 out = 0;
        for (int ch = 0; ch < usedCount; ++ch)
        {
            const ChannelMove& m = *used[ch];
            const UInt32 v = Bilinear(WindowByte(m, c.c00), WindowByte(m, c.c01), WindowByte(m, c.c10),
                                      WindowByte(m, c.c11), fx, fy, 16);
            out |= WindowPlace(m, v);
        }
        WritePixel<B>(d + i * B, out);
    }
}

// The 16 routines of one variant, by [source bytes - 1][destination bytes - 1].
#define VELMO_CONVERT_ROW_TABLE(Routine, V)                                        \
    {{&Routine<1, 1, V>, &Routine<1, 2, V>, &Routine<1, 3, V>, &Routine<1, 4, V>}, \
     {&Routine<2, 1, V>, &Routine<2, 2, V>, &Routine<2, 3, V>, &Routine<2, 4, V>}, \
     {&Routine<3, 1, V>, &Routine<3, 2, V>, &Routine<3, 3, V>, &Routine<3, 4, V>}, \
     {&Routine<4, 1, V>, &Routine<4, 2, V>, &Routine<4, 3, V>, &Routine<4, 4, V>}}

// [resample][variant][source bytes - 1][destination bytes - 1]
const BlitRowFunction kConvertRoutines[2][3][4][4] = {
    {VELMO_CONVERT_ROW_TABLE(ConvertRow, kChannels), VELMO_CONVERT_ROW_TABLE(ConvertRow, kLuminance),
     VELMO_CONVERT_ROW_TABLE(ConvertRow, kRepeatAlpha)},
    {VELMO_CONVERT_ROW_TABLE(ConvertResampleRow, kChannels), VELMO_CONVERT_ROW_TABLE(ConvertResampleRow, kLuminance),
     VELMO_CONVERT_ROW_TABLE(ConvertResampleRow, kRepeatAlpha)},
};
#undef VELMO_CONVERT_ROW_TABLE

const BlitRowFunction kNearestCopyRoutines[4] = {&NearestCopyRow<1>, &NearestCopyRow<2>, &NearestCopyRow<3>,
                                                 &NearestCopyRow<4>};
const BlitRowFunction kGenericFilterRoutines[2][4] = {
    {&GenericFilterRow<1, false>, &GenericFilterRow<2, false>, &GenericFilterRow<3, false>,
     &GenericFilterRow<4, false>},
    {&GenericFilterRow<1, true>, &GenericFilterRow<2, true>, &GenericFilterRow<3, true>, &GenericFilterRow<4, true>},
};

// Listed pairs whose alpha is widened by repetition: (source, destination).
bool RepeatsAlpha(int source, int dest)
{
    // These are the listed pairs whose destination alpha is wider: 1 to 4, 1 to 8 and 4 to 8 bits.
    // With a plain shift, opaque alpha would arrive as 8 of 15, 128 of 255 or 240 of 255.
    return (source == kLayoutARGB1555 && (dest == kLayoutARGB4444 || dest == kLayoutBGRA32)) ||
           (source == kLayoutARGB4444 && dest == kLayoutBGRA32);
}
} // namespace

ImageBlitter::ImageBlitter(const BlitterFormat& dest, const BlitterFormat& source, UInt32 op)
{
    // The mask drops the flags and any bits beyond whole bytes. The routine tables cover 1 to 4
    // bytes, so larger pixels, and below also those under one byte, leave rowFunction null.
    if ((dest.kind & 0xFFF8) > 32 || (source.kind & 0xFFF8) > 32)
        return;
    operation = op;
    destFormat = dest;
    sourceFormat = source;
    const int sourceBytes = source.BytesPerPixel();
    const int destBytes = dest.BytesPerPixel();
    if (sourceBytes < 1 || destBytes < 1)
        return;
    const int listedSource = FindListedLayout(source);
    const int listedDest = FindListedLayout(dest);

    if (op == kBlitResample)
    {
        rowFunction = kNearestCopyRoutines[sourceBytes - 1];
        return;
    }
    if (op == kBlitConvert || op == (kBlitConvert | kBlitResample))
    {
        // A grey source feeds its level into all three colours.
        const bool sourceGrey = (source.kind & kBlitterGrey) != 0;
        const UInt32 sRed = sourceGrey ? source.blueMask : source.redMask;
        const UInt32 sGreen = sourceGrey ? source.blueMask : source.greenMask;
        const UInt32 sBlue = source.blueMask;
        // A source without alpha becomes opaque: all alpha bits of the destination are set, such
        // as 0xFF000000 from 24-bit to 32-bit.
        alphaFill = source.alphaMask == 0 ? dest.alphaMask : 0;
        alpha = ChannelToChannel(source.alphaMask, dest.alphaMask);
        int variant = kChannels;
        if (dest.kind & kBlitterGrey)
        {
            variant = kLuminance;
            red = ChannelToByte(sRed);
            green = ChannelToByte(sGreen);
            blue = ChannelToByte(sBlue);
            grey = ByteToGrey(dest.blueMask);
        }
        else
        {
            red = ChannelToChannel(sRed, dest.redMask);
            green = ChannelToChannel(sGreen, dest.greenMask);
            blue = ChannelToChannel(sBlue, dest.blueMask);
            if (listedSource >= 0 && listedDest >= 0 && RepeatsAlpha(listedSource, listedDest))
            {
                variant = kRepeatAlpha;
                UInt8 inWidth, inTop, outWidth, outTop;
                ComputeMaskBits(source.alphaMask, inWidth, inTop);
                ComputeMaskBits(dest.alphaMask, outWidth, outTop);
                alphaRepeatShiftIn = __builtin_ctz(source.alphaMask);
                alphaRepeatShiftOut = __builtin_ctz(dest.alphaMask);
                // Divides evenly for all three pairs (15 / 1, 255 / 1 and 255 / 15 = 17), so the
                // largest source alpha maps to the largest destination alpha.
                alphaRepeatFactor = ((1u << outWidth) - 1) / ((1u << inWidth) - 1);
            }
        }
        rowFunction = kConvertRoutines[op == kBlitConvert ? 0 : 1][variant][sourceBytes - 1][destBytes - 1];
        return;
    }
    if (op == (kBlitResample | kBlitFilter))
    {
        // RGB332 is listed but has no filter of its own and goes on to the generic one; the
        // default case below therefore stands for BGRA32 alone.
        if (listedSource >= 0 && listedSource != kLayoutRGB332)
        {
            switch (listedSource)
            {
            case kLayoutRGB565: filterBits = 5; rowFunction = &LayoutFilterRow<2, false>; break;
            case kLayoutARGB1555: filterBits = 5; rowFunction = &LayoutFilterRow<2, true>; break;
            case kLayoutARGB4444: filterBits = 4; rowFunction = &LayoutFilterRow<2, false>; break;
            case kLayoutGrey8: filterBits = 8; rowFunction = &LayoutFilterRow<1, false>; break;
            case kLayoutBGR24: filterBits = 8; rowFunction = &LayoutFilterRow<3, false>; break;
            default: filterBits = 8; rowFunction = &LayoutFilterRow<4, false>; break;
            }
            return;
        }
        const bool sourceGrey = (source.kind & kBlitterGrey) != 0;
        // Filtering keeps the layout, so windows built from the source masks serve both for
        // reading and for writing back.
        alpha = FilterWindow(source.alphaMask);
        if (sourceGrey)
            grey = FilterWindow(source.blueMask);
        else
        {
            red = FilterWindow(source.redMask);
            green = FilterWindow(source.greenMask);
            blue = FilterWindow(source.blueMask);
        }
        rowFunction = kGenericFilterRoutines[sourceGrey ? 1 : 0][sourceBytes - 1];
        return;
    }
}
