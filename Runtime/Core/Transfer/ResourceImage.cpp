/*
 * Loads, or for the streamed kind merely names, the side files of a serialized file.
 * OpenForSerializedFile builds an image for each extension whose file exists. The group holds them
 * by raw pointer and has no destructor, so its owner must call Release before dropping it.
 */
#include "Runtime/Core/Transfer/ResourceImage.h"
#include <cstring>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

ResourceImage::ResourceImage(const EngineString& path, bool streamed) : m_Path(path)
{
    // The data pointer stays null, which is what IsStreamed tests.
    if (streamed)
        return;
    File file;
    SInt64 length = 0;
    if (file.Open(path, kReadPermission, kSilentFileOpen))
        length = file.GetFileLength();
    m_Size = length > 0 ? (UInt32)length : 0;
    // At least 16 bytes, so that a loaded empty image still has data.
    size_t bytes = m_Size > 16 ? m_Size : 16;
    m_Data = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemResource, bytes, 16));
    if (m_Data == nullptr)
    {
        m_Size = 0;
        return;
    }
    std::memset(m_Data, 0, bytes);
    SInt32 got = m_Size > 0 ? file.Read(0, m_Data, (SInt32)m_Size) : 0;
    // A file that failed to open has size 0 here, so the length test alone would miss it.
    if (!file.IsOpen() || (UInt32)(got < 0 ? 0 : got) < m_Size)
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    VELMO_FREE(kMemResource, m_Data);
}

const char* ResourceImageGroup::GetExtension(int index)
{
    // The order must match ResourceImageIndex, because one index picks both the extension and the
    // slot.
    static const char* const kExtensions[kResourceImageCount] = {"resG", "res", "resS"};
    return index >= 0 && index < kResourceImageCount ? kExtensions[index] : "";
}

void ResourceImageGroup::OpenForSerializedFile(const EngineString& serializedFilePath)
{
    // Opening a second time would otherwise lose the old images.
    Release();
    EngineString base = PathToAbsolutePath(serializedFilePath);
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        EngineString path = base + "." + GetExtension(i);
        if (IsFileCreated(path))
            resourceImages[i] = VELMO_NEW(ResourceImage, kMemResource)(path, i == kResourceImageStreamed);
    }
}

void ResourceImageGroup::Release()
{
    for (ResourceImage*& image : resourceImages)
    {
        VELMO_DELETE(image, kMemResource);
        // Cleared through the reference, so a second Release finds null. Copies of the group still
        // hold the old pointers and must not be used after this.
        image = nullptr;
    }
}
