/*
 * Holds a 2D texture's images in one CPU buffer and sends them to the device as one or two
 * textures: a main one at a size the device takes, and an unscaled one that keeps the image at its
 * own pixel size. InitTexture or ValidateSerializedImage prepares the buffer, and UploadTexture
 * sends it, converting first if needed, then drops it when the texture is not readable. Textures
 * loaded on another thread wait in a mutex-guarded list until ProcessPendingUploads takes them.
 * The two uploaded flags decide whether an upload creates or updates storage and what an unload
 * deletes.
 */
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"
#include "Runtime/Serialize/PersistentManager.h"

IMPLEMENT_OBJECT_CLASS(Texture2D)

namespace
{
// The hand-over from the loading thread. Made on first use and never freed:
// a texture destroyed late in the process still finds it.
struct PendingUploadList
{
    Mutex mutex;
    // Pointers without ownership; the Texture2D destructor takes itself out.
    std::vector<Texture2D*> textures;
};
PendingUploadList& GetPendingUploadList()
{
    static PendingUploadList* list = new PendingUploadList();
    return *list;
}

// Works for multiples that are not powers of two: 10 with 4 gives 13 / 4 * 4 = 12, and 0 stays 0.
int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// log2 of value rounded up to a power of two.
int CeilLog2(int value)
{
    int log = 0;
    // 5 gives 3, 8 gives 3, and 0 or 1 gives 0. Stopping at 31 keeps the shift out of the sign bit
    // for values above 2^30.
    while (log < 31 && (1 << log) < value)
        ++log;
    return log;
}

// A side of 20 is 2 at level 3 and stays 1 from level 5 on. The cap at 31 keeps the shift within
// the width of an int.
int LevelSize(int size, int level) { return std::max(size >> std::min(level, 31), 1); }

// Bytes of one image: its whole chain with mips, else level 0 (64-bit).
SInt64 ImageChainSize64(int width, int height, TextureFormat format, bool mipmapped)
{
    const int levels = mipmapped ? CalculateMipMapCount3D(width, height, 1) : 1;
    // The offset of the level just past the last one equals the bytes of all levels before it.
    return CalculateMipMapOffset64(width, height, format, levels);
}

// The spare pixel after the last image of uncompressed formats.
int SparePixelBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

// One buffer an upload sends: the CPU copy itself, or a converted one.
struct UploadImage
{
    UInt8* data = nullptr;
    int width = 0;
    int height = 0;
    TextureFormat format = kTexFormatARGB32;
    // Bytes of one image, and so the distance from one image to the next in data.
    int imageSize = 0;
    // Tells the end of UploadTexture whether data is a conversion buffer to free or m_ImageData,
    // which must stay.
    bool owned = false;
};
} // namespace

bool IsNPOTTextureAllowed(bool mipmapped)
{
    const int level = gGraphicsCaps.npotTextureLevel;
    // Level 1 admits such sizes without mips, level 2 with mips as well.
    return mipmapped ? level == 2 : level >= 1;
}

int Texture2D::GLSize(int size, bool mipmapped, TextureFormat format)
{
    int result = RoundUp(size, GetTextureFormatBlockSize(format));
    // Compressed formats need level 2 to keep such a size, even without mips, so this comes before
    // the general test. With 4-pixel blocks a side of 10 becomes 12, which stays 12 at level 2 and
    // becomes 16 at level 1.
    if (IsCompressedTextureFormat(format) && gGraphicsCaps.npotTextureLevel <= 1)
        result = NextPowerOfTwo(result);
    if (IsNPOTTextureAllowed(mipmapped))
        return result;
    return NextPowerOfTwo(result);
}

Texture2D::Texture2D(MemLabelId label, int mode) : Texture(label, mode)
{
    // Taken up front, although many textures never upload anything under it; UploadTexture uses it
    // when the image size and device size differ.
    m_UnscaledTextureID = CreateTextureIDForTexture();
}

Texture2D::~Texture2D()
{
    // Leaves the list before anything is freed, so no later batch picks up a pointer to a dead
    // texture.
    RemoveFromPendingUploads();
    FreeImageData();
    DeleteGfxTextures();
    FreeTextureIDForTexture(m_UnscaledTextureID);
    m_UnscaledTextureID = 0;
}

bool Texture2D::CleanupOnMainThread()
{
    // Device storage is deleted by ID, so it must go before the IDs are given back. The CPU copy
    // is kept; the destructor frees it.
    DeleteGfxTextures();
    FreeTextureIDForTexture(m_UnscaledTextureID);
    m_UnscaledTextureID = 0;
    return Texture::CleanupOnMainThread();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture2D::PostLoad(int mode)
{
    // In these modes a texture without pixels is normal and returns quietly; UploadTexture would
    // report an error for it.
    if ((mode == 0 || mode == 4) && m_ImageData == nullptr)
        return;
    // A texture that ProcessPendingUploads already sent is not sent again in modes with this bit.
    if ((mode & 2) != 0 && m_Uploaded)
        return;
    UploadTexture(false);
}

void Texture2D::PostLoadThreaded()
{
    PendingUploadList& list = GetPendingUploadList();
    list.mutex.Lock();
    list.textures.push_back(this);
    // Released before the sleep, so the thread that drains the list can take the mutex meanwhile.
    list.mutex.Unlock();
    Thread::Sleep(0.001);
}

void Texture2D::RemoveFromPendingUploads()
{
    PendingUploadList& list = GetPendingUploadList();
    MutexLock lock(list.mutex);
    // Removes every entry of this texture, since PostLoadThreaded does not check for duplicates.
    list.textures.erase(std::remove(list.textures.begin(), list.textures.end(), this), list.textures.end());
}

void Texture2D::ProcessPendingUploads()
{
    PendingUploadList& list = GetPendingUploadList();
    list.mutex.Lock();
    std::vector<Texture2D*> batch;
    // The swap empties the shared list in one step, so textures queued during the uploads below
    // wait for the next batch and do not disturb this walk.
    batch.swap(list.textures);
    SInt64 bytes = 0;
    // Counts one image per texture whatever its image count. It is summed before the uploads
    // because they zero the size of textures that are not readable.
    for (Texture2D* texture : batch)
        bytes += texture->m_CompleteImageSize;
    // A large batch keeps the loading thread from queueing more while it goes to the device.
    bool locked = true;
    if (bytes <= kPendingUploadUnlockedBatchBytes)
    {
        list.mutex.Unlock();
        locked = false;
    }
    // A texture integrated before its turn came was uploaded by its PostLoad:
    // a readable one still has its copy, and would go to the device twice.
    for (Texture2D* texture : batch)
        if (texture->m_ImageData != nullptr && !texture->m_Uploaded)
            texture->UploadTexture(false);
    if (locked)
        list.mutex.Unlock();
}

bool Texture2D::IsPendingUploadListLocked() { return GetPendingUploadList().mutex.IsLocked(); }

size_t Texture2D::GetPendingUploadCount()
{
    PendingUploadList& list = GetPendingUploadList();
    MutexLock lock(list.mutex);
    return list.textures.size();
}

MemLabelId Texture2D::GetImageMemoryLabel() const
{
    // Allocation and free both ask here, so a buffer goes back under the label it was taken with.
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

UInt8* Texture2D::AllocateImageData(SInt64 size) const
{
    // Sizes arrive in 64 bits. Where size_t has 32, one above 2 GB is refused here, not cut short
    // by the cast below.
    if (size < 0 || UInt64(size) > UInt64(SIZE_MAX / 2))
        return nullptr;
    // At least one byte, so that an empty image still counts as a CPU copy.
    return static_cast<UInt8*>(
        MallocWithLabel(size_t(std::max<SInt64>(size, 1)), 32, GetImageMemoryLabel(), 1, __FILE__, __LINE__));
}

void Texture2D::FreeImageData()
{
    if (m_ImageData != nullptr)
        FreeWithLabel(m_ImageData, GetImageMemoryLabel());
    m_ImageData = nullptr;
}

// The qualified name skips virtual dispatch, so the destructor and a subclass get this unload;
// true overrides m_UploadOnce.
void Texture2D::DeleteGfxTextures() { Texture2D::UnloadFromGfxDevice(true); }

bool Texture2D::KeepsNonPowerOfTwoSize() const
{
    // The device takes compressed formats under restricted support too.
    if (gGraphicsCaps.npotTextureLevel == 0)
        return false;
    return IsNPOTTextureAllowed(m_MipMap);
}

// Counts levels of the device size, while CountDataMipmaps counts those in the CPU copy. A 100x100
// image stretched to 128x128 has 8 levels on the device and 7 in memory, so the two are not
// interchangeable as loop bounds.
int Texture2D::CountMipmaps() const { return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1; }

int Texture2D::CountDataMipmaps() const { return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }

void Texture2D::UpdateSizesAfterSetUp()
{
    m_PowerOfTwo = ::IsPowerOfTwo(m_Width) && ::IsPowerOfTwo(m_Height);
    // Limited support for these sizes, as in OpenGL ES 2, requires clamped coordinates, so the
    // stored wrap mode is overwritten.
    if (!m_PowerOfTwo && !m_MipMap && gGraphicsCaps.npotTextureLevel == 1)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    m_GLWidth = GLSize(m_Width, m_MipMap, m_TextureFormat);
    m_GLHeight = GLSize(m_Height, m_MipMap, m_TextureFormat);
    // A side of 0 would divide by zero, so it gets 1. UploadTexture sets the texel size again when
    // it sends the CPU copy as it is.
    SetTexelSize(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f);
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, UInt32 flags, int imageCount,
                            UInt32 nativeTexture)
{
    // The unsigned comparison rejects negative sides as well: -1 turns into 4294967295.
    if (UInt32(width) > UInt32(kMaxTextureDimension) || UInt32(height) > UInt32(kMaxTextureDimension))
    {
        ReportTextureError("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ReportTextureError("TextureFormat is invalid!", this);
        return false;
    }
    const bool mipmapped = (flags & kTextureCreateMipMap) != 0;
    const SInt64 imageSize = ImageChainSize64(width, height, format, mipmapped);
    const SInt64 total = imageSize * SInt64(imageCount) + SparePixelBytes(format);
    // One image must fit the int in m_CompleteImageSize, and the whole buffer must stay below 4
    // GB. No field has changed yet, so a refused call leaves the previous contents in place.
    if (imageCount < 0 || imageSize > SInt64(0x7FFFFFFF) || total > SInt64(0xFFFFFFFFu))
        return false;

    // Stays null for a native texture, which then has no CPU copy to read or upload.
    UInt8* data = nullptr;
    if (nativeTexture != 0)
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().RegisterNativeTexture(m_TextureID, GetGfxDevice().TranslateNativeTexture(nativeTexture));
    }
    else
    {
        // Allocated while the old buffer still exists: if memory runs out, the texture keeps its
        // previous image.
        data = AllocateImageData(total);
        if (data == nullptr)
            return false;
        // Pixels nobody writes show a fixed pattern and not leftover heap contents.
        std::memset(data, 0xCD, size_t(total));
    }
    // The device textures of the previous contents stay with kTextureCreateKeepPreviousImage;
    // the previous CPU copy is not referenced by anyone else, so it goes in either case.
    FreeImageData();
    if ((flags & kTextureCreateKeepPreviousImage) == 0)
        DeleteGfxTextures();

    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = int(imageSize);
    m_ImageData = data;
    m_MipMap = mipmapped;
    m_CreateFlags = flags;
    m_ImageCount = imageCount;
    // Reads the size, format and mip flag, so it has to follow the assignments above.
    UpdateSizesAfterSetUp();
    return true;
}

// Returns true only when a buffer stands ready for the pixel read; false covers both corrupt data
// and a valid texture saved without an image. As an example, a 4x4 RGBA32 texture without mips
// needs 64 bytes per image, so with two images the blob must be 128 bytes, and 100 is dropped.
bool Texture2D::ValidateSerializedImage(UInt32 blobSize)
{
    FreeImageData();
    DeleteGfxTextures();
    // The order of the tests matters: format and sides are checked first because the chain size
    // computed last depends on them. The product is taken in 64 bits so that it cannot wrap round
    // to match the blob.
    const char* problem = nullptr;
    if (!IsValidTextureFormat(m_TextureFormat))
        problem = "invalid format";
    else if (UInt32(m_Width) > UInt32(kMaxTextureDimension) || UInt32(m_Height) > UInt32(kMaxTextureDimension))
        problem = "width or height out of range";
    // A zero side sizes the chain at nothing, yet its levels are read at 1.
    else if ((m_Width == 0 || m_Height == 0) && (blobSize != 0 || m_CompleteImageSize != 0))
        problem = "image data for a texture without width or height";
    else if (m_ImageCount < 0 || m_CompleteImageSize < 0 ||
             SInt64(m_CompleteImageSize) * SInt64(m_ImageCount) != SInt64(blobSize))
        problem = "image data size does not match the image size and count";
    // An image size with no image would leave a copy that image 0 is read from.
    else if (m_ImageCount == 0 && m_CompleteImageSize != 0)
        problem = "image size without an image";
    else if (SInt64(m_CompleteImageSize) < ImageChainSize64(m_Width, m_Height, m_TextureFormat, m_MipMap) &&
             !(m_CompleteImageSize == 0 && blobSize == 0))
        problem = "image size is smaller than its width, height and format need";
    if (problem != nullptr)
    {
        ReportTextureError(
            FormatString("Texture '%s' has corrupt image data (%s): the image is dropped", GetName(), problem).c_str(),
            this);
        // Size, image size and count are cleared together, so later calls see an empty texture and
        // not sides without pixels.
        m_Width = m_Height = 0;
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        // The format is still used in size computations after this, so an invalid one is replaced
        // with a valid one.
        if (!IsValidTextureFormat(m_TextureFormat))
            m_TextureFormat = kTexFormatARGB32;
        return false;
    }
    // No image: a texture whose CPU copy was dropped before it was written.
    if (blobSize == 0 && m_CompleteImageSize == 0)
        return false;
    m_ImageData = AllocateImageData(SInt64(blobSize) + SparePixelBytes(m_TextureFormat));
    if (m_ImageData == nullptr)
    {
        ReportTextureError(FormatString("Texture '%s': no memory for its image", GetName()).c_str(), this);
        // Width, height and format were sound and stay; zero image bytes mark the missing copy.
        m_CompleteImageSize = 0;
        return false;
    }
    return true;
}

bool Texture2D::GetImageView(ImageView& view, int imageIndex, int mipLevel) const
{
    // Compressed formats store blocks, which have no pixel rows for a view to describe.
    if (m_ImageData == nullptr || IsCompressedTextureFormat(m_TextureFormat))
        return false;
    if (imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return false;
    const int width = LevelSize(m_Width, mipLevel);
    const int height = LevelSize(m_Height, mipLevel);
    // Images lie one after another, each with its full chain. In 8x8 RGBA32 with mips an image
    // takes 340 bytes, so level 1 of image 1 starts at 340 + 256 = 596.
    UInt8* first = m_ImageData + size_t(imageIndex) * size_t(m_CompleteImageSize) +
                   size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel));
    view = ImageView(width, height, ComputeRowByteSize(width, m_TextureFormat), m_TextureFormat, first);
    return true;
}

int Texture2D::SourceLevelFor(int destWidth, int destHeight) const
{
    // The axis that shrinks more decides. From 256x256 to 64x64 the difference is 8 - 6 = 2, so
    // level 2 is read, which is 64x64 already; a larger destination gives a negative number,
    // clamped to level 0.
    int level = std::max(CeilLog2(m_Width) - CeilLog2(std::max(destWidth, 1)),
                         CeilLog2(m_Height) - CeilLog2(std::max(destHeight, 1)));
    return std::clamp(level, 0, std::max(CountDataMipmaps() - 1, 0));
}

bool Texture2D::ExtractImage(const ImageView& destination, int imageIndex) const
{
    return ExtractImageInternal(destination, true, imageIndex);
}

bool Texture2D::ExtractImageInternal(const ImageView& destination, bool scaled, int imageIndex) const
{
    if (m_ImageData == nullptr)
    {
        ReportTextureError("Texture is not accessible.", this);
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    const int level = SourceLevelFor(destination.GetWidth(), destination.GetHeight());
    const int width = LevelSize(m_Width, level);
    const int height = LevelSize(m_Height, level);
    UInt8* source = m_ImageData + size_t(imageIndex) * size_t(m_CompleteImageSize) +
                    size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level));
    // With scaled the view is stretched over the whole destination; otherwise it keeps its pixel
    // size and the area beyond it goes to PadImageBorder. Raw and decoded levels both pass through
    // here.
    auto copy = [&](const ImageView& view) {
        if (scaled)
            destination.CopyConverted(view, 2);
        else
        {
            destination.CopyConverted(view, 0);
            if (!destination.IsEmpty())
                PadImageBorder(destination, std::min(view.GetWidth(), destination.GetWidth()),
                               std::min(view.GetHeight(), destination.GetHeight()));
        }
    };
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        copy(ImageView(width, height, ComputeRowByteSize(width, m_TextureFormat), m_TextureFormat, source));
        return true;
    }
    // Blocks decode to 4x4 pixels, so a 2x2 level needs a 4x4 image; the sub-view below cuts the
    // surplus off before copying.
    Image decoded(RoundUp(width, 4), RoundUp(height, 4), kTexFormatRGBA32);
    if (decoded.GetData() == nullptr)
        return false;
    const int sourceBytes = ComputeImageByteSize(width, height, m_TextureFormat);
    // Zero means the level was not decoded; UploadTexture then fills its destination with zeros.
    if (DecompressTextureLevel(m_TextureFormat, width, height, level, source, sourceBytes, decoded.GetWidth(),
                               decoded.GetHeight(), decoded.GetData()) == 0)
        return false;
    copy(ImageView::SubView(decoded.GetView(), 0, 0, width, height));
    return true;
}

void Texture2D::ExtractCompressedImage(UInt8* destination, int destWidth, int destHeight, int imageIndex) const
{
    if (m_ImageData == nullptr)
    {
        ReportTextureError("Texture data can not be accessed", this);
        return;
    }
    const int level = SourceLevelFor(destWidth, destHeight);
    const int width = LevelSize(m_Width, level), height = LevelSize(m_Height, level);
    const SInt64 offset = CalculateMipMapOffset64(m_Width, m_Height, m_TextureFormat, level);
    // Fit is tested in whole blocks: a level 10 wide takes (10 + 3) / 4 = 3 blocks and so fits a
    // destination 12 wide.
    const SInt64 levelBytes = ComputeImageByteSize(width, height, m_TextureFormat);
    // The block copy knows 4x4 blocks only (not PVRTC, ASTC or the formats of
    // no known size), and the level must lie in the image and fit the
    // destination: anything else uploads as zeros.
    if (GetTextureFormatBlockSize(m_TextureFormat) != 4 || levelBytes <= 0 ||
        offset + levelBytes > SInt64(m_CompleteImageSize) || (width + 3) / 4 > (destWidth + 3) / 4 ||
        (height + 3) / 4 > (destHeight + 3) / 4)
    {
        std::memset(destination, 0, size_t(ComputeImageByteSize(destWidth, destHeight, m_TextureFormat)));
        return;
    }
    // imageIndex is not checked here; the caller must keep it below m_ImageCount, as the loop in
    // UploadTexture does.
    const UInt8* source = m_ImageData + size_t(imageIndex) * size_t(m_CompleteImageSize) + size_t(offset);
    CopyCompressedBlocks(m_TextureFormat, source, width, height, destination, destWidth, destHeight, true);
}

void Texture2D::UploadTexture(bool dontUseSubImage)
{
    if (m_ImageData == nullptr)
    {
        ReportTextureError("No Texture memory available to upload", this);
        return;
    }
    // An empty image still owns a buffer of at least one byte and so passes the test above, but
    // has nothing to send.
    if (m_Width == 0 || m_Height == 0)
        return;
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    // Content builder and tools: nothing goes to a device.
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();

    const int mipCount = CountMipmaps();
    UploadImage main, unscaled;
    const int block = GetTextureFormatBlockSize(m_TextureFormat);
    // When the sides are whole blocks and the device takes the size, the CPU copy is sent directly
    // without any conversion buffer.
    if (m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || KeepsNonPowerOfTwoSize()))
    {
        main = {m_ImageData, m_Width, m_Height, m_TextureFormat, m_CompleteImageSize, false};
        unscaled = main;
        // GLSize may have rounded further than this path does: a 12x12 compressed texture without
        // mips at support level 1 has a GL size of 16 but is sent at 12, so the texel size must
        // follow the real one.
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
    }
    else
    {
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        auto makeImage = [&](UploadImage& image, TextureFormat format) {
            image.format = format;
            image.width = GLSize(m_Width, m_MipMap, format);
            image.height = GLSize(m_Height, m_MipMap, format);
            image.imageSize = int(ImageChainSize64(image.width, image.height, format, m_MipMap));
            // Holds all images. A failed allocation leaves owned false, so the cleanup below frees
            // just what was obtained.
            image.data = AllocateImageData(SInt64(image.imageSize) * m_ImageCount + SparePixelBytes(format));
            image.owned = image.data != nullptr;
        };
        // The main image is stretched, which needs pixels, so compressed data is decoded to
        // RGBA32. The unscaled image keeps the format because its blocks are copied as they are.
        makeImage(main, compressed ? kTexFormatRGBA32 : m_TextureFormat);
        makeImage(unscaled, m_TextureFormat);
        if (main.data == nullptr || unscaled.data == nullptr)
        {
            ReportTextureError("No Texture memory available to upload", this);
            if (main.owned)
                FreeWithLabel(main.data, GetImageMemoryLabel());
            if (unscaled.owned)
                FreeWithLabel(unscaled.data, GetImageMemoryLabel());
            return;
        }
        for (int image = 0; image < m_ImageCount; ++image)
            for (int level = 0; level < mipCount; ++level)
            {
                // The loop runs to the level count of the GL size, while each buffer may have been
                // sized for another format. Without this test a level past the buffer's own chain
                // would be written outside it.
                if (main.width > 0 && main.height > 0 &&
                    level < (m_MipMap ? CalculateMipMapCount3D(main.width, main.height, 1) : 1))
                {
                    const int w = LevelSize(main.width, level), h = LevelSize(main.height, level);
                    UInt8* first = main.data + size_t(image) * size_t(main.imageSize) +
                                   size_t(CalculateMipMapOffset(main.width, main.height, main.format, level));
                    // A level the software decoders do not decode uploads as zeros.
                    if (!ExtractImageInternal(ImageView(w, h, ComputeRowByteSize(w, main.format), main.format, first),
                                              true, image))
                        std::memset(first, 0, size_t(ComputeImageByteSize(w, h, main.format)));
                }
                if (unscaled.width > 0 && unscaled.height > 0 &&
                    level < (m_MipMap ? CalculateMipMapCount3D(unscaled.width, unscaled.height, 1) : 1))
                {
                    const int w = LevelSize(unscaled.width, level), h = LevelSize(unscaled.height, level);
                    UInt8* first = unscaled.data + size_t(image) * size_t(unscaled.imageSize) +
                                   size_t(CalculateMipMapOffset(unscaled.width, unscaled.height, unscaled.format,
                                                                level));
                    // Blocks are copied without decoding; pixel formats are copied at their own
                    // size with the border padded.
                    if (compressed)
                        ExtractCompressedImage(first, w, h, image);
                    else
                        ExtractImageInternal(ImageView(w, h, ComputeRowByteSize(w, unscaled.format), unscaled.format,
                                                       first),
                                             false, image);
                }
            }
    }

    // At least one level is always sent: a limit of 2 skips 2 of 8 levels but 1 of 2, and none
    // when there are no mips.
    const int skipLevels = std::max(0, std::min(GetMasterTextureLimit(), mipCount - 1));
    const UInt32 extraFlags = (m_CreateFlags & kTextureCreateUploadFlag2) != 0 ? kUploadTextureFlag2 : 0;
    // The first upload, or one that asks for it, creates the storage; later ones update what is
    // there.
    UInt32 uploadFlags = ((dontUseSubImage || !m_Uploaded) ? kUploadTextureCreate : 0) | extraFlags;
    const int colorSpace = GetDeviceColorSpace();
    device.UploadTexture2D(m_TextureID, GetDimension(), main.data, main.imageSize, main.width, main.height,
                           main.format, mipCount, uploadFlags, skipLevels, colorSpace);
    ApplySettingsToDevice(m_TextureID, m_MipMap);
    m_Uploaded = true;

    // At support level 0 a 100x60 image is stretched to 128x64 in the main texture, and the second
    // one holds it at 100x60 inside 128x64. When the sizes agree, the second ID gets no storage.
    if (m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        // Looks at the flag before the next line sets it, so the first unscaled upload creates its
        // storage.
        uploadFlags = ((dontUseSubImage || !m_UnscaledUploaded) ? kUploadTextureCreate : 0) | extraFlags;
        m_UnscaledUploaded = true;
        device.UploadTexture2D(m_UnscaledTextureID, GetDimension(), unscaled.data, unscaled.imageSize,
                               unscaled.width, unscaled.height, unscaled.format, mipCount, uploadFlags, skipLevels,
                               colorSpace);
        ApplySettingsToDevice(m_UnscaledTextureID, m_MipMap);
    }

    if (main.owned)
        FreeWithLabel(main.data, GetImageMemoryLabel());
    if (unscaled.owned)
        FreeWithLabel(unscaled.data, GetImageMemoryLabel());
    // From here on the pixels live on the device alone, and UploadToGfxDevice has to go back to
    // the file. Without a device the method returned earlier, so tools keep the copy.
    if (!m_IsReadable)
    {
        FreeImageData();
        // Together with a missing blob, a zero size is what ValidateSerializedImage accepts as a
        // texture without an image.
        m_CompleteImageSize = 0;
    }
}

void Texture2D::ApplySettings()
{
    ApplySettingsToDevice(m_TextureID, HasMipMap());
    // Until the second texture has storage there is nothing to set; its first upload sends the
    // settings itself.
    if (m_UnscaledUploaded)
        ApplySettingsToDevice(m_UnscaledTextureID, HasMipMap());
    NotifyMipBias();
}

void Texture2D::RebuildMipMap()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ReportTextureError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // Lower levels are derived from level 0 of each image, so anything written to them directly is
    // replaced.
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMap(m_ImageData + size_t(image) * size_t(m_CompleteImageSize), m_Width, m_Height, 1,
                     m_TextureFormat);
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataKeepMipmaps() { UploadTexture(false); }

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Set before the upload below, which reads it to decide whether to drop the CPU copy.
        // m_UploadOnce then makes ordinary unloads and reloads leave the texture alone, because
        // its edited pixels could not be had again from the file.
        m_IsReadable = false;
        m_UploadOnce = true;
    }
    if (IsCompressedTextureFormat(m_TextureFormat) || !updateMipmaps)
        UpdateImageDataKeepMipmaps();
    else
        UpdateImageData();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_UploadOnce && !forceUnloadAll)
        return;
    const bool device = IsGfxDevicePresent();
    if (m_Uploaded)
    {
        if (device)
            GetGfxDevice().DeleteTexture(m_TextureID);
        // Cleared without a device too, so the next upload creates storage and does not try to
        // update it.
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        if (device)
            GetGfxDevice().DeleteTexture(m_UnscaledTextureID);
        m_UnscaledUploaded = false;
    }
}

void Texture2D::UploadToGfxDevice()
{
    if (m_UploadOnce)
        return;
    if (m_ImageData != nullptr || m_IsReadable)
    {
        // Forces creation: after a lost context m_Uploaded can still be set although the storage
        // is gone.
        UploadTexture(true);
        return;
    }
    // The file's post-load uploads it; settings changed at run time survive.
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    const GLTextureSettings settings = m_TextureSettings;
    manager->ReloadFromDisk(this);
    m_TextureSettings = settings;
    // The reload may have sent the file's settings to the device, so the restored ones are sent
    // again.
    ApplySettings();
}
