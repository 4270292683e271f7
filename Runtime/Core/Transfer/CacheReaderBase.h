#pragma once
// Block sources and sinks: the bytes that CachedReader and CachedWriter move
// their cursor over, handed out one fixed-size block at a time. Positions and
// lengths are byte offsets in the source. Block sizes are multiples of 4.
#include <cstddef>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies size bytes at position straight from the source. Bytes the source
    // cannot supply (past its end, a failed read) are zero-filled and the
    // result is false.
    virtual bool ReadRange(void* buffer, size_t position, size_t size) = 0;
    // Locks block and gives its bytes [begin, end). end - begin is below the
    // block size for the last block, and shorter still (possibly 0) when the
    // source could not supply the block; the memory from end to the block
    // size is zeroed. begin is never null. Each AcquireBlock needs its
    // ReleaseBlock; the bytes stay valid until then.
    virtual void AcquireBlock(size_t block, UInt8** begin, UInt8** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual EngineString GetPathName() const = 0;
    // Total bytes of the source.
    virtual size_t GetLength() const = 0;
    // The whole source in memory, when it is one run of bytes; this base
    // reports an error and returns null.
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    // Fixes the final size (bytes written); false when the sink failed.
    virtual bool FinishWriting(size_t size) = 0;
    // Kept for its slot; every sink of this system answers 0.
    virtual int GetFileDescriptor() const { return 0; }
    // Locks writable block [begin, end), end - begin = block size; the
    // previous contents of a block that was written before are kept.
    virtual void AcquireBlock(size_t block, UInt8** begin, UInt8** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual EngineString GetPathName() const = 0;
    virtual size_t GetLength() const = 0;
    // This base reports an error and returns null.
    virtual void* GetAddressOfMemory();
};
