#pragma once
// Test support for the PNG and JPEG codecs: fixtures written and files read
// back with libpng and libjpeg themselves, so that what the engine encodes or
// decodes is checked against the libraries' own results.
//
//     const codectest::Bytes file = codectest::WritePNGFixture({"rgb", PNG_COLOR_TYPE_RGB, 8}, 11, 7);
//     const codectest::LibraryImage reference = codectest::ReadPNGReference(file);
//     // reference.At(x, yFromTop) against the engine's decode
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <jpeglib.h>
#include <png.h>
#include "Runtime/Core/Containers/dynamic_array.h"

namespace codectest
{
typedef std::vector<UInt8> Bytes;

inline Bytes ToBytes(const dynamic_array<UInt8>& a) { return Bytes(a.begin(), a.end()); }

// A file as the library decodes it.
struct LibraryImage
{
    int width = 0, height = 0, channels = 0, colorType = -1;
    Bytes pixels; // top row first, packed
    const UInt8* At(int x, int yFromTop) const { return &pixels[((size_t)yFromTop * width + x) * channels]; }
};

// The layout of a PNG fixture.
struct PngLayout
{
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced = false;
    bool transparency = false;
    bool gamma = false; // a gAMA chunk of 1/2.2
    bool srgb = false;  // an sRGB chunk
};

namespace detail
{
struct MemoryReader
{
    const Bytes* bytes;
    size_t at;
};

inline void ReadFromMemory(png_structp png, png_bytep out, png_size_t n)
{
    MemoryReader* r = (MemoryReader*)png_get_io_ptr(png);
    if (r->at + n > r->bytes->size())
        png_error(png, "short");
    memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
}
} // namespace detail

// libpng's own reading. With expand: palette, low bit depths and transparency
// expanded, 16 bits stripped, grey made RGB, and gamma corrected for the
// screen gamma 2.0 with fileGamma (0: not corrected; negative: the gamma
// libpng reports); without: the file's samples as they stand.
inline LibraryImage ReadPNGReference(const Bytes& bytes, bool expand = true, double fileGamma = -1)
{
    LibraryImage d;
    detail::MemoryReader reader{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read the file";
        return LibraryImage();
    }
    png_set_read_fn(png, &reader, detail::ReadFromMemory);
    png_read_info(png, info);
    d.colorType = png_get_color_type(png, info);
    if (expand)
    {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        double gamma = fileGamma;
        if (gamma < 0 && !png_get_gAMA(png, info, &gamma))
            gamma = 0;
        if (gamma > 0)
            png_set_gamma(png, 2.0, gamma);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    d.width = (int)png_get_image_width(png, info);
    d.height = (int)png_get_image_height(png, info);
    d.channels = png_get_channels(png, info);
    d.pixels.resize(png_get_rowbytes(png, info) * d.height);
    std::vector<png_bytep> rows(d.height);
    for (int y = 0; y < d.height; ++y)
        rows[y] = &d.pixels[png_get_rowbytes(png, info) * y];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return d;
}

// libjpeg's own reading; warnings, when given, receives how many it raised.
inline LibraryImage ReadJPEGReference(const Bytes& bytes, int* warnings = nullptr)
{
    LibraryImage d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    d.width = cinfo.output_width;
    d.height = cinfo.output_height;
    d.channels = cinfo.output_components;
    d.pixels.resize((size_t)d.width * d.height * d.channels);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = &d.pixels[(size_t)cinfo.output_scanline * d.width * d.channels];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    if (warnings)
        *warnings = (int)err.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return d;
}

// A JPEG written by the library into memory itself; rowAt(y) gives the
// file's row y (top first). A quality of 0 keeps the library's default.
template<class RowAt>
Bytes WriteJPEGReference(int width, int height, int components, J_COLOR_SPACE space, int quality, RowAt rowAt)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    if (quality > 0)
        jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = rowAt(int(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes file(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return file;
}

// The layouts a PNG decoder meets: each colour type, low and high depths,
// colour keys and tRNS, interlacing, a gamma chunk.
inline const std::vector<PngLayout>& DecoderPngLayouts()
{
    static const std::vector<PngLayout> layouts = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, false},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false, false},
        {"grey 1 with key", PNG_COLOR_TYPE_GRAY, 1, false, true, false},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, false},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false, false},
        {"palette 8 with tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, true, false},
        {"rgb 8 with key", PNG_COLOR_TYPE_RGB, 8, false, true, false},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false, false},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, false},
        {"rgba 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, false},
        {"palette 2 interlaced", PNG_COLOR_TYPE_PALETTE, 2, true, false, false},
        {"rgb 8 with gamma", PNG_COLOR_TYPE_RGB, 8, false, false, true},
    };
    return layouts;
}

// Whether argb (ARGB32 rows rowBytes apart, bottom row first) holds the
// reference's pixels (top row first; opaque where it has no alpha).
inline ::testing::AssertionResult HoldsReferencePixels(const UInt8* argb, size_t rowBytes,
                                                       const LibraryImage& reference)
{
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
        {
            const UInt8* p = reference.At(x, reference.height - 1 - y);
            const UInt8* q = argb + y * rowBytes + x * 4;
            const UInt32 a = reference.channels == 4 ? p[3] : 255;
            const UInt32 want = a << 24 | UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2];
            const UInt32 got = UInt32(q[0]) << 24 | UInt32(q[1]) << 16 | UInt32(q[2]) << 8 | q[3];
            if (want != got)
                return ::testing::AssertionFailure() << "at " << x << "," << y << ": 0x" << std::hex << got
                                                     << " for 0x" << want;
        }
    return ::testing::AssertionSuccess();
}

// A width × height PNG of the given layout whose samples run through the
// depth's whole range; with zeros only, it compresses to a few hundred bytes
// whatever its size.
inline Bytes WritePNGFixture(const PngLayout& f, int width, int height, bool zeros = false)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep b, png_size_t n) {
            Bytes* o = (Bytes*)png_get_io_ptr(p);
            o->insert(o->end(), b, b + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, f.bitDepth, f.colorType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Room for an 8-bit palette: libpng copies every entry the depth names.
    png_color palette[256];
    png_byte alphas[256];
    for (int i = 0; i < 256; ++i)
    {
        palette[i] = png_color{(png_byte)(i * 16), (png_byte)(255 - i * 8), (png_byte)(i * 5)};
        alphas[i] = (png_byte)(i * 17);
    }
    if (f.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 1 << f.bitDepth);
    if (f.transparency)
    {
        png_color_16 key{};
        key.gray = 1;
        key.red = 1;
        key.green = 2;
        key.blue = 3;
        png_set_tRNS(png, info, alphas, f.colorType == PNG_COLOR_TYPE_PALETTE ? (1 << f.bitDepth) : 0, &key);
    }
    if (f.gamma)
        png_set_gAMA(png, info, 1.0 / 2.2);
    if (f.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = ((size_t)width * channels * f.bitDepth + 7) / 8;
    std::vector<Bytes> rows(height, Bytes(rowBytes));
    std::vector<png_bytep> pointers(height);
    for (int y = 0; y < height; ++y)
    {
        pointers[y] = rows[y].data();
        if (zeros)
            continue;
        for (size_t i = 0; i < rowBytes; ++i)
            rows[y][i] = (UInt8)(i * 37 + y * 11 + (i * y) % 7);
        // Sample (1, 2, 3) appears so that a colour key can match.
        if (y == 0 && f.bitDepth == 8 && channels >= 3)
            rows[y][0] = 1, rows[y][1] = 2, rows[y][2] = 3;
        if (y == 0 && f.bitDepth <= 8 && channels == 1 && f.colorType == PNG_COLOR_TYPE_GRAY)
            rows[y][0] = f.bitDepth == 8 ? 1 : (UInt8)(1 << (8 - f.bitDepth));
    }
    png_write_image(png, pointers.data()); // every interlace pass
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
} // namespace codectest
