#pragma once
// Block source over the caller's array of equally sized memory blocks (the
// last may be shorter). The caller keeps the blocks and the pointer array
// alive while the source is used.
#include "Runtime/Core/Transfer/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(UInt8* const* blocks, size_t length, size_t blockSize);

    bool ReadRange(void* buffer, size_t position, size_t size) override;
    void AcquireBlock(size_t block, UInt8** begin, UInt8** end) override;
    void ReleaseBlock(size_t block) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return "none"; }
    size_t GetLength() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Length > 0 ? m_Blocks[0] : nullptr; }

private:
    UInt8* const* m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
