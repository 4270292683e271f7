// Decoding into a texture: the image layer decodes into an image of the
// file's size, which then replaces level 0 of image 0 of the texture's CPU
// copy (the texture is set up anew when its size or format differs).
#include "Runtime/Textures/ImageLoading.h"
#include <cstring>
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The texture's set-up is checked, not trusted: a size InitTexture refuses
// leaves the old (smaller) copy in place, which the rows must not be
// written into.
bool CopyIntoTexture(Texture2D& texture, const Image& image)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    const TextureFormat format = image.GetFormat();
    if (width != texture.GetDataWidth() || height != texture.GetDataHeight() || format != texture.GetTextureFormat())
    {
        const UInt32 flags = texture.HasMipMap() ? kTextureCreateMipMap : 0;
        if (!texture.InitTexture(width, height, format, flags, 1, 0))
            return false;
    }
    ImageView view;
    if (!texture.GetImageView(view, 0, 0) || view.GetWidth() != width || view.GetHeight() != height ||
        view.GetFormat() != format)
    {
        ReportTextureError("Decoded image does not fit the texture's pixel data", &texture);
        return false;
    }
    const size_t rowBytes = size_t(width) * GetBytesFromTextureFormat(format);
    for (int y = 0; y < height; ++y)
        memcpy(view.GetData() + size_t(y) * view.GetRowBytes(), image.GetData() + size_t(y) * image.GetRowBytes(),
               rowBytes);
    return true;
}

bool StartsAsJPEG(const void* data, size_t size)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    return data != nullptr && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}
} // namespace

// compress is not acted on: no device of this engine compresses at run time.
bool LoadJPEGIntoTexture(Texture2D& texture, const void* data, size_t size, bool /*compress*/)
{
    // Other bytes are not offered to libjpeg, which would log about them.
    if (!StartsAsJPEG(data, size))
        return false;
    Image image;
    return DecodeJPEGToImage(data, size, image) && CopyIntoTexture(texture, image);
}

bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size, bool /*compress*/)
{
    Image image;
    return DecodePNGToImage(data, size, image) && CopyIntoTexture(texture, image);
}

bool Texture2D::LoadImage(const void* data, size_t size, bool compress, bool markNonReadable)
{
    if (!LoadJPEGIntoTexture(*this, data, size, compress) && !LoadPNGIntoTexture(*this, data, size, compress))
    {
        Image placeholder;
        MakePlaceholderImage(placeholder);
        if (!InitTexture(8, 8, kTexFormatRGB24, 0, 1, 0))
            return false;
        memcpy(m_ImageData, placeholder.GetData(), 8 * 8 * 3);
    }
    if (markNonReadable)
    {
        m_IsReadable = false;
        m_UploadOnce = true;
    }
    UpdateImageData();
    return true;
}

LoadImageOption GetLoadImageOption(TextureFormat currentFormat)
{
    const bool dxt = currentFormat == kTexFormatDXT1 || currentFormat == kTexFormatDXT3 || currentFormat == kTexFormatDXT5;
    return dxt ? kLoadImageCompressed : kLoadImageUncompressed;
}

bool LoadImageIntoTexture(Texture2D& texture, const void* data, size_t size, int option, bool markNonReadable)
{
    return texture.LoadImage(data, size, option != kLoadImageUncompressed, markNonReadable);
}
