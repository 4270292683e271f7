#pragma once
// The reading backend: runs a field list over the little-endian byte stream
// of one object, through a CachedReader that limits it to the object's bytes.
// Counts and sizes read from the stream are checked against the bytes left
// (or the active resource image) before anything is allocated; a bad one
// gets the corrupt handling (message, past-end flag: zeros from then on) and
// leaves the array or string empty.
#include <cstdint>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Transfer/CachedReader.h"
#include "Runtime/Core/Transfer/ReferenceTranslation.h"
#include "Runtime/Core/Transfer/TransferBase.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

class BinaryStreamReader : public TransferBase<BinaryStreamReader, TransferRole::kReading>
{
public:
    explicit BinaryStreamReader(UInt32 transferFlags) : TransferBase(transferFlags) {}
    // Also begins the reader over [position, position + size) of source.
    BinaryStreamReader(UInt32 transferFlags, CacheReaderBase& source, size_t position, size_t size)
        : TransferBase(transferFlags) { m_Cache.Begin(source, position, size); }


    CachedReader& GetCachedReader() { return m_Cache; }
    // The reader's final position (CachedReader::End).
    size_t End() { return m_Cache.End(); }

    template<class T> void Transfer(T& data, const char* name, UInt32 fieldFlags = 0);
    // count (SInt32) then the elements, the container sized by ResizeTrimmed;
    // block types in one direct read. With an active resource image: count
    // and offset (UInt32 each), the elements copied from the image (block
    // types; others come out empty) or referred to there
    // (TransferRefersToResourceImage); the image is cleared.
    template<class T> void TransferSTLStyleArray(T& container, UInt32 arrayFlags = 0);
    // length (SInt32) then the bytes, without Align (Transfer of a string
    // aligns after it). A bad length gives an empty string and the corrupt
    // handling; with an active resource image its header is consumed, the
    // image cleared and the string left unchanged.
    template<class S> void TransferString(S& text);
    void TransferTempString(TempString& text) { TransferString(text); }

    void Align() { m_Cache.Align(); }
    // length bytes into buffer; whole blocks go straight to the block source.
    void ReadDirect(void* buffer, size_t length) { m_Cache.Read(buffer, length); }

    // Reads the 4-byte size of a blob (checked against the bytes left: 0 when bad).
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags = 0);
    // Reads byteSize bytes into buffer, or skips them when buffer is null,
    // then aligns; size 0 does nothing.
    void TransferTypelessData(UInt32 byteSize, void* buffer, UInt32 fieldFlags = 0);

    // Object references: with kTransferSerializedFile (file ID, path ID)
    // through LocalIdentifierToInstanceID, else (instance ID, ignored word).
    void TransferPPtrData(SInt32& instanceID);
    // Stores the read ID unresolved: (ID | 1).
    void TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject);

    // Selects resource image index (0-2) of the file's group for the next array.
    void SetActiveResourceImage(int index) { m_Cache.SetActiveResourceImage(index); }
    // For the streamed image: reads size then offset (UInt32 each) and gives
    // them with the active image's path (empty without one); the selection
    // stays. False without a selected image.
    bool ReadStreamedResourceInfo(UInt32& offset, UInt32& size, EngineString& path);

private:
    template<class T> void ReadPlain(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            UInt8 byte = 0; // any byte value is read as a valid bool
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
            m_Cache.Read(data);
    }
    // Reads the resource-image header (count, offset) and clears the image;
    // the image bytes of count elements of elementSize, or null.
    const UInt8* ReadResourceImageArray(UInt32& count, size_t elementSize);
    // Checks a count of elements of minimum stream size elementSize.
    bool CheckCount(SInt32 count, size_t elementSize);

    CachedReader m_Cache;
};

template<class T>
void BinaryStreamReader::TransferSTLStyleArray(T& container, UInt32 arrayFlags)
{
    typedef typename T::value_type Element;
    if (m_Cache.HasActiveResourceImage())
    {
        UInt32 count = 0;
        const UInt8* source = ReadResourceImageArray(count, sizeof(Element));
        if constexpr (TransferAsBlock<Element>::value)
        {
            if (source != nullptr)
            {
                if constexpr (TransferRefersToResourceImage<Element>::value)
                {
                    if (reinterpret_cast<uintptr_t>(source) % alignof(Element) == 0)
                    {
                        Element* first = reinterpret_cast<Element*>(const_cast<UInt8*>(source));
                        container.assign_external(first, first + count);
                        return;
                    }
                }
                ResizeTrimmed(container, count, true);
                if (count > 0)
                    std::memcpy(container.data(), source, (size_t)count * sizeof(Element));
                return;
            }
        }
        container.clear();
        return;
    }

    SInt32 count = 0;
    m_Cache.Read(count);
    if (!CheckCount(count, TransferMinimumStreamSize<Element>::Get()))
    {
        container.clear();
        return;
    }
    ResizeTrimmed(container, (size_t)count, TransferAsBlock<Element>::value);
    if constexpr (TransferAsBlock<Element>::value)
    {
        if (count > 0)
            ReadDirect(container.data(), (size_t)count * sizeof(Element));
    }
    else
    {
        for (auto& element : container)
            Transfer(element, "data", 0);
    }
}

template<class S>
void BinaryStreamReader::TransferString(S& text)
{
    if (m_Cache.HasActiveResourceImage())
    {
        UInt32 count = 0;
        ReadResourceImageArray(count, 1);
        return;
    }
    SInt32 length = 0;
    m_Cache.Read(length);
    if (!CheckCount(length, 1))
    {
        text.clear();
        return;
    }
    text.resize((size_t)length);
    if (length > 0)
        ReadDirect(&text[0], (size_t)length);
}

template<class T>
void BinaryStreamReader::Transfer(T& data, const char* name, UInt32 fieldFlags)
{
    if constexpr (IsTransferPlain<T>::value)
        ReadPlain(data);
    else if constexpr (IsTransferString<T>::value)
    {
        TransferString(data);
        Align();
    }
    else if constexpr (IsTransferArray<T>::value)
        TransferSTLStyleArray(data, 0);
    else if constexpr (IsTransferPair<T>::value)
    {
        Transfer(data.first, "first", 0);
        Transfer(data.second, "second", 0);
    }
    else
        data.Transfer(*this);
}
