// Reads the PNG frames the command tests' runs write.
#pragma once

#include <png.h>

#include <string>
#include <vector>

namespace commandtest
{
// A decoded PNG, RGBA rows from the top.
struct PNGPixels
{
    unsigned width = 0, height = 0;
    std::string rgba;
    std::vector<int> At(unsigned x, unsigned y) const
    {
        const size_t at = (size_t(y) * width + x) * 4;
        return {static_cast<unsigned char>(rgba[at]), static_cast<unsigned char>(rgba[at + 1]),
                static_cast<unsigned char>(rgba[at + 2])};
    }
};

// False when the file does not decode.
inline bool ReadPNGPixels(const std::string& path, PNGPixels& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.assign(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
        return false;
    out.width = image.width;
    out.height = image.height;
    return true;
}
} // namespace commandtest
