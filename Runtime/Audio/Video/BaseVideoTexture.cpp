/*
 * Keeps video frames in a front and a back CPU buffer and moves the front one into a device
 * texture. InitVideoMemory sets the sizes, allocates the buffers, creates the texture and records
 * its identifier in a map. After that, UploadFrame refreshes only the padded area of the same
 * texture, so it depends on a successful InitVideoMemory. SwapPixelBuffers exchanges the buffers
 * between uploads. FindVideoTextureForID reads the map, whose entries are raw pointers and are
 * therefore removed before a texture goes away.
 */
#include "Runtime/Audio/Video/BaseVideoTexture.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/Textures/Texture2D.h"

namespace videotexture
{
// Texture identifier -> the video texture uploaded under it (main thread).
std::map<TextureID, BaseVideoTexture*>& TexturesByID()
{
    static std::map<TextureID, BaseVideoTexture*> textures;
    return textures;
}

// Searches by value, not by key, because m_TextureID may have changed since the entry was made.
// Going on from the iterator that erase returns keeps the loop valid while entries disappear.
void ForgetTextureID(BaseVideoTexture* texture)
{
    auto& textures = TexturesByID();
    for (auto it = textures.begin(); it != textures.end();)
        it = it->second == texture ? textures.erase(it) : std::next(it);
}

// The fill of new buffers and of the first whole upload.
constexpr UInt32 kVideoFillPixel = 255;
} // namespace videotexture

// Only readable textures set up with a graphics device present are entered in the map, so others
// give null here.
BaseVideoTexture* FindVideoTextureForID(TextureID texture)
{
    auto& textures = videotexture::TexturesByID();
    auto it = textures.find(texture);
    return it != textures.end() ? it->second : nullptr;
}

BaseVideoTexture::BaseVideoTexture(MemLabelId label, int mode) : Texture(label, mode) { AddVideoTexture(this); }

BaseVideoTexture::~BaseVideoTexture()
{
    RemoveVideoTexture(this);
    DeleteDeviceTexture();
    FreePixelBuffers();
}

// The map entry goes even without a graphics device; otherwise a lookup could return a destroyed
// object.
void BaseVideoTexture::DeleteDeviceTexture()
{
    videotexture::ForgetTextureID(this);
    if (IsGfxDevicePresent() && m_TextureID != 0)
        GetGfxDevice().DeleteTexture(m_TextureID);
}

bool BaseVideoTexture::CleanupOnMainThread()
{
    DeleteDeviceTexture();
    return Texture::CleanupOnMainThread();
}

bool BaseVideoTexture::Play()
{
    m_Playing = true;
    return true;
}

bool BaseVideoTexture::ExtractImage(const ImageView& destination, int) const
{
    if (m_PixelBuffer == nullptr)
        return false;
    // The row stride is the padded width while the view's width is the video's, so the padding
    // column is stepped over and never reaches the destination.
    const ImageView source(m_VideoWidth, m_VideoHeight, m_PaddedWidth * 4, GetBufferTextureFormat(),
                           const_cast<UInt32*>(m_PixelBuffer));
    const bool sameSize = destination.GetWidth() == m_VideoWidth && destination.GetHeight() == m_VideoHeight;
    destination.CopyConverted(source, sameSize ? 0 : 2);
    return true;
}

bool BaseVideoTexture::CheckVideoBufferSize(int paddedWidth, int paddedHeight)
{
    // A 32-bit size, as the buffers had on the devices this runs on.
    if (paddedWidth < 0 || paddedHeight < 0 || paddedHeight > INT32_MAX - 1)
    {
        ErrorString("integer overflow in addition");
        return false;
    }
    // The extra row is the spare one before the frame. With a padded width of 32768, a height of
    // 32766 gives 4294836224 bytes and fits, while 32767 gives exactly 2^32 and fails. The pixel
    // count is tested first so that the multiplication by 4 cannot wrap 64 bits.
    const uint64_t pixels = uint64_t(paddedWidth) * uint64_t(paddedHeight + 1);
    if (pixels > UINT32_MAX || pixels * 4 > UINT32_MAX)
    {
        ErrorString("integer overflow in multiplication");
        return false;
    }
    return true;
}

UInt32* BaseVideoTexture::AllocatePixelBuffer(size_t pixels)
{
    UInt32* buffer = static_cast<UInt32*>(VELMO_MALLOC(GetMemoryLabel(), pixels * sizeof(UInt32)));
    if (buffer != nullptr)
        std::fill(buffer, buffer + pixels, videotexture::kVideoFillPixel);
    return buffer;
}

// Frees the allocations, not the buffer pointers, which lie one row inside them. Clearing all four
// makes UploadFrame and ExtractImage see that there is no buffer.
void BaseVideoTexture::FreePixelBuffers()
{
    VELMO_FREE(GetMemoryLabel(), m_PixelAllocation);
    VELMO_FREE(GetMemoryLabel(), m_BackAllocation);
    m_PixelAllocation = m_PixelBuffer = nullptr;
    m_BackAllocation = m_BackBuffer = nullptr;
}

// Swaps pointers without copying pixels, so the back buffer then holds the former front frame.
// Allocation and buffer move together to keep each pair matched.
void BaseVideoTexture::SwapPixelBuffers()
{
    std::swap(m_PixelAllocation, m_BackAllocation);
    std::swap(m_PixelBuffer, m_BackBuffer);
}

bool BaseVideoTexture::InitVideoMemory(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    m_VideoWidth = width;
    m_VideoHeight = height;
    if (IsNPOTTextureAllowed(false))
    {
        m_TextureWidth = width;
        m_TextureHeight = height;
    }
    else
    {
        m_TextureWidth = NextPowerOfTwo(width);
        m_TextureHeight = NextPowerOfTwo(height);
    }
    // Padding is added only where the texture has room. For 640x480 in a 1024x512 texture the
    // padded size is 641x481; in a 640x480 texture it stays 640x480.
    m_PaddedWidth = std::min(width + 1, m_TextureWidth);
    m_PaddedHeight = std::min(height + 1, m_TextureHeight);

    // The old buffers go before the size check, so a failure below leaves none, though the new
    // sizes are already stored.
    FreePixelBuffers();
    if (m_Readable)
    {
        if (!CheckVideoBufferSize(m_PaddedWidth, m_PaddedHeight))
            return false;
        const size_t pixels = size_t(m_PaddedWidth) * size_t(m_PaddedHeight + 1);
        m_PixelAllocation = AllocatePixelBuffer(pixels);
        m_BackAllocation = AllocatePixelBuffer(pixels);
        if (m_PixelAllocation == nullptr || m_BackAllocation == nullptr)
        {
            FreePixelBuffers();
            return false;
        }
        m_PixelBuffer = m_PixelAllocation + m_PaddedWidth;
        m_BackBuffer = m_BackAllocation + m_PaddedWidth;
    }

    if (IsGfxDevicePresent())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_Readable)
        {
            const int format = GetBufferTextureFormat();
            const int colorSpace = GetDeviceColorSpace();
            device.DeleteTexture(m_TextureID);
            // Only when the padded area covers the whole texture can the pixel buffer serve as its
            // initial content; otherwise the upload would read past the buffer's end.
            if (m_TextureWidth == m_PaddedWidth && m_TextureHeight == m_PaddedHeight)
            {
                device.UploadTexture2D(m_TextureID, kTexDim2D, reinterpret_cast<const UInt8*>(m_PixelBuffer),
                                       m_PaddedWidth * m_PaddedHeight * 4, m_TextureWidth, m_TextureHeight, format,
                                       1, kUploadTextureCreate, 0, colorSpace);
            }
            else
            {
                // The frame follows with the next frame upload.
                dynamic_array<UInt32> fill(size_t(m_TextureWidth) * size_t(m_TextureHeight),
                                           videotexture::kVideoFillPixel, kMemTempAlloc);
                device.UploadTexture2D(m_TextureID, kTexDim2D, reinterpret_cast<const UInt8*>(fill.data()),
                                       int(fill.size() * 4), m_TextureWidth, m_TextureHeight, format, 1,
                                       kUploadTextureCreate, 0, colorSpace);
            }
            // Dropping the earlier entry first leaves one identifier at most for this texture.
            videotexture::ForgetTextureID(this);
            videotexture::TexturesByID()[m_TextureID] = this;
        }
        device.SetTextureParams(m_TextureID, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false);
    }
    if (m_Readable)
        m_UpdatedThisFrame = true;
    // Maps 0..1 coordinates onto the picture alone: 640x480 in 1024x512 gives 0.625 and 0.9375.
    SetUVScale(float(m_VideoWidth) / float(m_TextureWidth), float(m_VideoHeight) / float(m_TextureHeight));
    return true;
}

void BaseVideoTexture::UploadFrame()
{
    if (m_PixelBuffer == nullptr)
    {
        m_UpdatedThisFrame = !m_Readable;
        return;
    }
    const int w = m_PaddedWidth;
    // The edge texels repeat the image's last row and column, so that
    // bilinear sampling at the border does not blend in the padding.
    if (m_VideoHeight < m_PaddedHeight && m_PaddedHeight > 1)
        std::copy(m_PixelBuffer + size_t(m_VideoHeight - 1) * w, m_PixelBuffer + size_t(m_VideoHeight) * w,
                  m_PixelBuffer + size_t(m_VideoHeight) * w);
    // Runs over the padded height, so the row copied above is included and the corner texel is
    // filled too. At 640x480 padded to 641x481, column 639 is repeated into column 640 on all 481
    // rows.
    if (m_VideoWidth < m_PaddedWidth && m_PaddedWidth > 1)
        for (int y = 0; y < m_PaddedHeight; ++y)
        {
            UInt32* row = m_PixelBuffer + size_t(y) * w;
            row[m_VideoWidth] = row[m_VideoWidth - 1];
        }
    if (IsGfxDevicePresent())
        GetGfxDevice().UploadTextureSubData2D(m_TextureID, reinterpret_cast<const UInt8*>(m_PixelBuffer), 0, 0, 0,
                                              m_PaddedWidth, m_PaddedHeight, GetBufferTextureFormat(),
                                              GetDeviceColorSpace());
    // Set without a graphics device as well, since the front buffer is then still current for CPU
    // readers.
    m_UpdatedThisFrame = true;
}
