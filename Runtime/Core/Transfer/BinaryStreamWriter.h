#pragma once
// The writing backend: runs a field list and writes the fields as a
// little-endian byte stream through a CachedWriter into a block sink.
#include <cstdint>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Transfer/CachedWriter.h"
#include "Runtime/Core/Transfer/ReferenceTranslation.h"
#include "Runtime/Core/Transfer/TransferBase.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

class BinaryStreamWriter : public TransferBase<BinaryStreamWriter, TransferRole::kWriting>
{
public:
    // Begins writing at position 0 of sink (which the caller keeps).
    // targetPlatform -2 means none.
    BinaryStreamWriter(UInt32 transferFlags, CacheWriterBase& sink, SInt32 targetPlatform = -2)
        : TransferBase(transferFlags), m_TargetPlatform(targetPlatform) { m_Cache.Begin(sink); }

    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }

    CachedWriter& GetCachedWriter() { return m_Cache; }
    // Completes the stream: the sink's FinishWriting with the bytes written.
    bool Finish() { return m_Cache.Finish(); }

    template<class T> void Transfer(T& data, const char* name, UInt32 fieldFlags = 0);
    // count (SInt32) then the elements.
    template<class T> void TransferSTLStyleArray(T& container, UInt32 arrayFlags = 0);

    // length (SInt32) then the bytes, without Align (Transfer of a string
    // aligns after it).
    template<class S> void TransferString(const S& text)
    {
        SInt32 length = (SInt32)text.size();
        m_Cache.Write(length);
        if (length > 0)
            m_Cache.Write(text.data(), text.size());
    }
    void TransferTempString(const TempString& text) { TransferString(text); }

    // Zero bytes up to the next multiple of 4.
    void Align() { m_Cache.Align(); }
    void WriteDirect(const void* data, size_t length) { m_Cache.Write(data, length); }

    // Writes the 4-byte size of a blob.
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags = 0) { m_Cache.Write(*byteSize); }
    // Writes the bytes, then aligns; size 0 does nothing (as the reader).
    void TransferTypelessData(UInt32 byteSize, const void* data, UInt32 fieldFlags = 0);

    // Object references: with kTransferSerializedFile the pair from
    // InstanceIDToLocalIdentifier, else (instance ID, 0).
    void TransferPPtrData(SInt32& instanceID);
    void TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject);

private:
    SInt32 m_TargetPlatform;
    CachedWriter m_Cache;
};

template<class T>
void BinaryStreamWriter::TransferSTLStyleArray(T& container, UInt32 arrayFlags)
{
    typedef typename T::value_type Element;
    SInt32 count = (SInt32)container.size();
    m_Cache.Write(count);
    if constexpr (TransferAsBlock<Element>::value)
    {
        if (count > 0)
            m_Cache.Write(container.data(), container.size() * sizeof(Element));
    }
    else
    {
        for (auto& element : container)
            Transfer(element, "data", 0);
    }
}

template<class T>
void BinaryStreamWriter::Transfer(T& data, const char* name, UInt32 fieldFlags)
{
    if constexpr (std::is_same_v<T, bool>)
        m_Cache.Write(UInt8(data ? 1 : 0));
    else if constexpr (IsTransferPlain<T>::value)
        m_Cache.Write(data);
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
