#pragma once
// Single-pixel and rectangle access to the pixels of one image, behind the
// texture's GetPixel, SetPixel and SetPixels. wrapMode 0 repeats coordinates
// outside the image, anything else clamps them.
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/GfxDevice/Image/ImageView.h"

// Writes one pixel of an Alpha8, RGB24, RGBA32, ARGB32 or RGB565 view
// (other formats report an error); components are clamped to 0..1.
void SetImagePixel(const ImageView& view, int x, int y, int wrapMode, const ColorRGBAf& colour);
// Reads one pixel of packed rows (width × bytes per pixel); DXT1/3/5 pixels
// are decoded from their block. Other compressed and unknown formats report
// an error and read opaque white.
void GetImagePixel(ColorRGBA32& result, const UInt8* data, int width, int height, TextureFormat format,
                   int wrapMode, int x, int y);
// Writes colours[j × blockWidth + i] to (x + i, y + j) of packed rows;
// false with an error for a bad format, size, array or rectangle.
bool SetImagePixelBlock(UInt8* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, int colourCount, const ColorRGBAf* colours);
// The 16 pixels (row-major) of one DXT1, DXT3 or DXT5 block.
void DecodeDXTBlock(TextureFormat format, const UInt8* block, ColorRGBA32 pixels[16]);
