#pragma once
// Test helpers for the transfer layer: write a value with the stream writer,
// read it back over small blocks.
#include <algorithm>
#include <memory>
#include <vector>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/MemoryCacherReadBlocks.h"

// Bytes cut into blocks of a chosen size, readable by MemoryCacherReadBlocks.
class SplitBlocks
{
public:
    SplitBlocks(const dynamic_array<UInt8>& bytes, size_t blockSize) : m_Bytes(bytes.begin(), bytes.end()), m_BlockSize(blockSize)
    {
        for (size_t at = 0; at < m_Bytes.size(); at += blockSize)
            m_Blocks.push_back(std::vector<UInt8>(m_Bytes.begin() + at, m_Bytes.begin() + std::min(at + blockSize, m_Bytes.size())));
        for (std::vector<UInt8>& block : m_Blocks)
            m_Pointers.push_back(block.data());
        m_Source.reset(new MemoryCacherReadBlocks(m_Pointers.data(), m_Bytes.size(), blockSize));
    }
    MemoryCacherReadBlocks& Source() { return *m_Source; }
    size_t Size() const { return m_Bytes.size(); }

private:
    std::vector<UInt8> m_Bytes;
    size_t m_BlockSize;
    std::vector<std::vector<UInt8>> m_Blocks;
    std::vector<UInt8*> m_Pointers;
    std::unique_ptr<MemoryCacherReadBlocks> m_Source;
};

template<class T>
dynamic_array<UInt8> WriteToBytes(T& value, UInt32 flags = 0)
{
    dynamic_array<UInt8> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(flags, sink);
    value.Transfer(writer);
    writer.Finish();
    return bytes;
}

// Reads value from bytes over blocks of blockSize; the number of bytes read.
template<class T>
size_t ReadFromBytes(const dynamic_array<UInt8>& bytes, T& value, size_t blockSize = 8, UInt32 flags = 0)
{
    SplitBlocks blocks(bytes, blockSize);
    BinaryStreamReader reader(flags, blocks.Source(), 0, blocks.Size());
    value.Transfer(reader);
    return reader.End();
}

// An object's serialized bytes through its own write transfer.
inline dynamic_array<UInt8> WriteObjectToBytes(Object& object, UInt32 flags = 0)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(flags, sink);
    object.TransferWrite(writer);
    writer.Finish();
    return bytes;
}

// Reads bytes into object through its own read transfer.
inline void ReadObjectFromBytes(Object& object, const dynamic_array<UInt8>& bytes, UInt32 flags = 0)
{
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(flags, source, 0, bytes.size());
    object.TransferRead(reader);
    reader.End();
}
