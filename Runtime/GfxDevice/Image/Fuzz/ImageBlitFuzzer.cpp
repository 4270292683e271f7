// libFuzzer target: conversions, resampling, placed copies and flips between
// any two layouts (texture formats or masks taken from the input) and sizes.
// Buffers are allocated to their exact size; a crash, an out-of-bounds access
// or undefined behaviour is a fault of the blitter.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/Image/ImageBlits.h"
#include "Runtime/GfxDevice/Image/ImageView.h"

namespace
{
// Refusals are logged on every run; printing them would only slow the fuzzer.
int SwallowConsole(int, const char*, va_list) { return 0; }

bool StartQuietly()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsole);
    return true;
}

struct Reader
{
    const uint8_t* data;
    size_t size;

    uint8_t Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    uint32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t)Byte() << (8 * i);
        return v;
    }
};

// Mostly near the images; sometimes any 32-bit position.
int PickOffset(Reader& in)
{
    const uint8_t b = in.Byte();
    return (b & 0x80) ? (int)in.Word() : (int)(b % 120) - 60;
}

BlitterFormat PickFormat(Reader& in)
{
    const uint8_t choice = in.Byte();
    if (choice < 0xC0)
        return GetBlitterFormat((TextureFormat)(choice % 16));
    if (choice < 0xE0)
        return GetListedBlitterFormat((ListedBlitterLayout)(choice % kListedLayoutCount));
    static const UInt32 kFlags[4] = {kBlitterInteger, kBlitterInteger | kBlitterGrey, kBlitterFloat, kBlitterHalfFloat};
    const int bits = 8 * (1 + in.Byte() % 4);
    const UInt32 limit = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const UInt32 flags = kFlags[in.Byte() % 4];
    return BlitterFormat(bits, in.Word() & limit, in.Word() & limit, in.Word() & limit, in.Word() & limit, flags);
}

struct FuzzImage
{
    std::vector<uint8_t> bytes;
    BlitterImage image;

    FuzzImage(Reader& in, const BlitterFormat& format)
    {
        const int width = in.Byte() % 70;
        const int height = in.Byte() % 70;
        const int rowBytes = width * format.BytesPerPixel() + in.Byte() % 4;
        bytes.resize((size_t)rowBytes * height);
        for (uint8_t& b : bytes)
            b = in.Byte();
        image = BlitterImage(width, height, rowBytes, format, bytes.empty() ? nullptr : bytes.data());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartQuietly();
    (void)started;
    Reader in{data, size};
    const uint8_t operation = in.Byte();
    const BlitterFormat destFormat = PickFormat(in);
    const BlitterFormat sourceFormat = PickFormat(in);
    const int x = PickOffset(in);
    const int y = PickOffset(in);
    FuzzImage dest(in, destFormat);
    FuzzImage source(in, sourceFormat);
    switch (operation % 3)
    {
    case 0: BlitImage(dest.image, source.image, operation / 3 % 4); break;
    case 1: BlitSubImage(dest.image, x, y, source.image); break;
    default: FlipBlitterImageY(dest.image); break;
    }
    return 0;
}
