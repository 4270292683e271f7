#pragma once
// Resource images: side files of a serialized file ("<path>.resG", "<path>.res",
// "<path>.resS") that large arrays point into by offset. A group is a plain
// set of three pointers (copied into every reader); its owner (the
// persistent manager) opens it with OpenForSerializedFile and destroys the
// images with Release.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class ResourceImage
{
public:
    // A streamed image keeps only its path. Otherwise the whole file is read
    // into a 16-byte aligned buffer of its length; a short read reports
    // "Resource image couldn't be loaded completely" and keeps the buffer
    // (its unread part zeroed).
    ResourceImage(const EngineString& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null for a streamed image.
    const UInt8* GetData() const { return m_Data; }
    UInt32 GetSize() const { return m_Size; }
    const EngineString& GetPath() const { return m_Path; }
    bool IsStreamed() const { return m_Data == nullptr; }

private:
    UInt8* m_Data = nullptr;
    UInt32 m_Size = 0;
    EngineString m_Path;
};

enum ResourceImageIndex
{
    kResourceImageGPU = 0,      // "resG", loaded whole
    kResourceImageResident = 1, // "res", loaded whole
    kResourceImageStreamed = 2, // "resS", path only
    kResourceImageCount = 3,
};

struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};

    // For each index, creates the image when "<absolute path>.<extension>"
    // exists as a regular file; else the entry stays null.
    void OpenForSerializedFile(const EngineString& serializedFilePath);
    // Destroys the images and clears the entries.
    void Release();
    static const char* GetExtension(int index); // "resG", "res", "resS"
};
