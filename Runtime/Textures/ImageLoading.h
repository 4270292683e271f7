#pragma once
// PNG and JPEG bytes into a Texture2D, behind the script's LoadImage and the
// download's texture getter. The decoders are the image layer's
// (Runtime/GfxDevice/Image/ImageCodecs.h); LoadJPEGIntoTexture and
// LoadPNGIntoTexture are declared with Texture2D.
#include <cstddef>
#include "Runtime/GfxDevice/Image/TextureFormat.h"

class Texture2D;

// Load options of the script's LoadImage.
enum LoadImageOption : int
{
    kLoadImageUncompressed = 0,
    kLoadImageCompressed = 2,
};

// What the script's LoadImage asks for: compressed while the texture is DXT1,
// DXT3 or DXT5, else uncompressed.
LoadImageOption GetLoadImageOption(TextureFormat currentFormat);

// Texture2D::LoadImage with the script's option. No device here compresses
// at run time, so both options decode to RGB24 (JPEG) or ARGB32 (PNG).
bool LoadImageIntoTexture(Texture2D& texture, const void* data, size_t size, int option, bool markNonReadable);
