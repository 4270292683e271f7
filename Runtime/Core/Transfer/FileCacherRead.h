#pragma once
// Block source over a file on disk: keeps copies of the blocks it handed
// out, at most maxCachedBlocks of them while they are unlocked (the least
// recently locked unlocked block goes first). Used by one thread at a time.
#include <map>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Transfer/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // Makes path absolute, takes the file size and opens the file. A failed
    // open reports "Could not open file %s for read"; the object stays, with
    // length 0, and every block and range it serves is zeros (and short).
    FileCacherRead(const EngineString& path, size_t blockSize, size_t maxCachedBlocks);
    ~FileCacherRead() override; // frees the cached blocks, closes the file

    bool ReadRange(void* buffer, size_t position, size_t size) override;
    void AcquireBlock(size_t block, UInt8** begin, UInt8** end) override;
    void ReleaseBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return m_Path; }
    size_t GetLength() const override { return m_FileSize; }

    bool IsOpen() const { return m_File.IsOpen(); }
    // Blocks currently held in memory (tests).
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }

private:
    struct CachedBlock
    {
        UInt8* memory = nullptr;
        size_t valid = 0; // bytes read from the file
        int lockCount = 0;
        UInt64 stamp = 0;
    };
    typedef std::map<size_t, CachedBlock, std::less<size_t>,
                     stl_allocator<std::pair<const size_t, CachedBlock>, kMemSerialization>> BlockMap;

    void EvictOne();

    EngineString m_Path;
    File m_File;
    size_t m_FileSize = 0;
    size_t m_BlockSize;
    size_t m_MaxCachedBlocks;
    UInt64 m_UseCounter = 0;
    BlockMap m_Blocks;
};
