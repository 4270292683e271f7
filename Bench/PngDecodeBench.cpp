// LoadPNGIntoTexture of a 1024x1024 RGBA PNG (written here: a gradient with
// noise, zlib level 1 as the engine writes) against plain libpng reading the
// same file from memory with the same transforms (alpha moved first) into a
// buffer of its own. The texture keeps its size between runs, so only the
// first decode sets it up.
#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#include <png.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Bench/BenchMain.h"

namespace
{
constexpr int kSize = 1024;

std::vector<UInt8>& File()
{
    static std::vector<UInt8> file;
    return file;
}

bool WriteFile()
{
    Image image(kSize, kSize, kTexFormatRGBA32);
    UInt32 state = 12345;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            UInt8* p = image.GetData() + size_t(y) * image.GetRowBytes() + size_t(x) * 4;
            state = state * 1664525u + 1013904223u;
            const UInt8 noise = UInt8(state >> 28);
            p[0] = UInt8(x / 4 + noise);
            p[1] = UInt8(y / 4 + noise);
            p[2] = UInt8((x + y) / 8);
            p[3] = UInt8(255 - x / 8);
        }
    dynamic_array<UInt8> encoded;
    if (!EncodeToPNG(image, encoded))
        return false;
    File().assign(encoded.begin(), encoded.end());
    return true;
}

struct Reader
{
    const UInt8* next;
    size_t left;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    Reader* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (count > reader->left)
        png_error(png, "Read Error");
    memcpy(out, reader->next, count);
    reader->next += count;
    reader->left -= count;
}

// libpng alone: the transforms the engine asks for this file (8-bit RGBA:
// alpha first), rows bottom-up into a buffer allocated per decode.
bool DecodeWithLibpng(const std::vector<UInt8>& file, std::vector<UInt8>& pixels, std::vector<png_bytep>& rows)
{
    Reader reader{file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    pixels.resize(size_t(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 k = 0; k < height; ++k)
        rows[k] = pixels.data() + size_t(height - 1 - k) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_LibpngDecode(benchmark::State& state)
{
    std::vector<UInt8> pixels;
    std::vector<png_bytep> rows;
    for (auto _ : state)
    {
        pixels = std::vector<UInt8>(); // a fresh buffer each time, as the engine's decode takes one
        if (!DecodeWithLibpng(File(), pixels, rows))
            state.SkipWithError("libpng could not read the file");
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_LoadPNGIntoTexture(benchmark::State& state)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    for (auto _ : state)
        if (!LoadPNGIntoTexture(*texture, File().data(), File().size(), false))
            state.SkipWithError("LoadPNGIntoTexture failed");
    DeleteObject(texture);
}

BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPNGIntoTexture)->Unit(benchmark::kMillisecond);

const bool s_Registered = bench::Register({
    .setUp = [] { return WriteFile(); },
    .report =
        [](const RatioReporter& reporter) {
            bench::PrintRatio(reporter, "1024x1024 RGBA PNG, LoadPNGIntoTexture / libpng (goal <= 1.1)",
                              "BM_LoadPNGIntoTexture", "BM_LibpngDecode");
        },
});
} // namespace
