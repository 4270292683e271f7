#pragma once
// Block source over one byte array (256-byte blocks). The caller keeps the
// bytes alive and unchanged while the source is used.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transfer/CacheReaderBase.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;

    MemoryCacheReader(const void* data, size_t size);
    explicit MemoryCacheReader(const dynamic_array<UInt8>& bytes) : MemoryCacheReader(bytes.data(), bytes.size()) {}

    bool ReadRange(void* buffer, size_t position, size_t size) override;
    void AcquireBlock(size_t block, UInt8** begin, UInt8** end) override;
    void ReleaseBlock(size_t block) override { --m_LockCount; }
    size_t GetBlockSize() const override { return kBlockSize; }
    EngineString GetPathName() const override { return "MemoryStream"; }
    size_t GetLength() const override { return m_Size; }
    void* GetAddressOfMemory() override { return const_cast<UInt8*>(m_Data); }

    int GetLockCount() const { return m_LockCount; }

private:
    const UInt8* m_Data;
    size_t m_Size;
    int m_LockCount = 0;
};
