#pragma once
// Block sinks in memory (256-byte blocks).
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transfer/CacheReaderBase.h"

// Writes into the caller's byte array, which grows as blocks are locked and
// is cut to the bytes written by FinishWriting.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<UInt8>& bytes) : m_Bytes(bytes) {}

    bool FinishWriting(size_t size) override;
    void AcquireBlock(size_t block, UInt8** begin, UInt8** end) override;
    void ReleaseBlock(size_t block) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    EngineString GetPathName() const override { return "MemoryStream"; }
    size_t GetLength() const override { return m_Bytes.size(); }

private:
    dynamic_array<UInt8>& m_Bytes;
};

// Writes into separately allocated 256-byte blocks (they never move), which
// a MemoryCacherReadBlocks can read back: GetBlocks(), GetLength(), kBlockSize.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    // Blocks under label; the block pointers under File, room for 256 at first.
    explicit BlockMemoryCacheWriter(MemLabelId label = kMemSerialization) : m_Label(label), m_Blocks(kMemFile)
    {
        m_Blocks.reserve(256);
    }
    ~BlockMemoryCacheWriter() override; // frees every block

    // Records the size and keeps size / 256 + 1 blocks.
    bool FinishWriting(size_t size) override;
    void AcquireBlock(size_t block, UInt8** begin, UInt8** end) override;
    void ReleaseBlock(size_t block) override { --m_LockCount; }
    size_t GetBlockSize() const override { return kBlockSize; }
    EngineString GetPathName() const override { return "MemoryStream"; }
    // Blocks acquired and not released yet.
    int GetLockCount() const { return m_LockCount; }
    // The size given to FinishWriting (0 before).
    size_t GetLength() const override { return m_Size; }

    UInt8* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    MemLabelId m_Label;
    dynamic_array<UInt8*> m_Blocks;
    size_t m_Size = 0;
    int m_LockCount = 0;
};
