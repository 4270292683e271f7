#pragma once
// PNG and JPEG encoding and decoding of images over libpng and libjpeg. The
// engine's images are bottom row first and the files top row first: every
// path reverses the row order.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/Image/Image.h"

// Appends a PNG of source: 8-bit RGB (colour type 2) for RGB24, RGB565 and
// BGR24 sources, 8-bit RGBA (colour type 6) for the others. False for an
// empty or float source, or a codec error.
bool EncodeToPNG(const ImageView& source, dynamic_array<UInt8>& output);
// Appends a baseline RGB JPEG of source at quality (libjpeg's 1-100). False,
// with everything freed, for an empty or float source or a codec error.
bool EncodeToJPG(const ImageView& source, dynamic_array<UInt8>& output, int quality);
// EncodeToPNG, then the bytes written to path; false when either fails.
bool WriteImageToPNGFile(const ImageView& source, const EngineString& path);
inline bool SaveImageToPNGFile(const ImageView& source, const EngineString& path)
{
    return WriteImageToPNGFile(source, path);
}

// Decodes a JPEG into an RGB24 image of its size. A file cut short decodes
// with a warning (the library's premature-end message), the rest filled by
// the library. False for anything the library refuses or a size the image
// cannot hold; the library's messages go to the log as warnings.
bool DecodeJPEGToImage(const void* data, size_t size, Image& image);
// Decodes a PNG into an ARGB32 image of its size (palette, grey, transparency
// and 16-bit samples brought to 8-bit ARGB; gamma corrected for a screen of
// 2.0 when the file has a gamma chunk). False without a message for bytes
// that are not a PNG, and for a codec error or a size the image cannot hold.
bool DecodePNGToImage(const void* data, size_t size, Image& image);
// JPEG (bytes starting with its start-of-image marker), else PNG, else the
// 8x8 RGB24 placeholder; answers whether the data decoded.
bool DecodeImageOrPlaceholder(const void* data, size_t size, Image& image);
// The 8x8 RGB24 red question mark on white shown for undecodable bytes.
void MakePlaceholderImage(Image& image);
