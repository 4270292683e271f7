#pragma once
// Shared by the decoder fuzz targets: the first bytes of an input choose the
// format and sizes, the rest is the compressed data, passed with its true
// length. The destination is allocated to its exact size so that any write
// outside it is caught.
#include <cstddef>
#include <cstdint>
#include <cstdarg>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"

namespace decoder_fuzz
{
// Refusals are logged on every run; printing them would only slow the fuzzer.
inline int SwallowConsole(int, const char*, va_list) { return 0; }

inline bool StartQuietly()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsole);
    return true;
}

// Mostly powers of two up to 256; with the top bit set any size up to 127.
inline int PickSize(uint8_t byte) { return (byte & 0x80) ? (byte & 0x7F) : 1 << (byte % 9); }

inline int Decode(const TextureFormat* formats, int formatCount, const uint8_t* data, size_t size)
{
    static bool started = StartQuietly();
    (void)started;
    if (size < 5)
        return 0;
    const TextureFormat format = formats[data[0] % formatCount];
    const int width = PickSize(data[1]);
    const int height = PickSize(data[2]);
    // The destination is the image, or a clipped or larger rectangle.
    const int destWidth = (data[0] & 0x80) ? PickSize(data[3]) : width;
    const int destHeight = (data[0] & 0x80) ? PickSize(data[4]) : height;
    std::vector<uint8_t> dest((size_t)destWidth * destHeight * 4);
    const uint8_t* source = data + 5;
    const int sourceBytes = (int)(size - 5);
    DecompressPVRTCAndETC2(format, width, height, source, sourceBytes, destWidth, destHeight, dest.data());
    return 0;
}
} // namespace decoder_fuzz
