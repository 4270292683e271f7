/*
 * Serves a file in blocks of a fixed size, read on first demand and kept in a map until room is
 * needed. AcquireBlock locks a block and ReleaseBlock unlocks it; only unlocked blocks are
 * evicted, so the pointers stay valid between the two calls. ReadRange goes to the file directly
 * and leaves the map alone. Both read through ReadFileAt and fill what the file did not give with
 * zeros.
 */
#include "Runtime/Core/Transfer/FileCacherRead.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// Begin and end both point here when a block gets no memory, which gives the caller a non-null but
// empty range.
static UInt8 s_FileCacherNoBlock[4];

// Reads up to size bytes at position; the count read. The file handle takes
// 32-bit positions and lengths.
static size_t ReadFileAt(File& file, size_t position, void* buffer, size_t size)
{
    if (!file.IsOpen() || position > (size_t)INT32_MAX)
        return 0;
    size_t done = 0;
    while (done < size && position + done <= (size_t)INT32_MAX)
    {
        // At position INT32_MAX the chunk is 0 and the loop ends with a short count.
        size_t chunk = std::min(size - done, (size_t)INT32_MAX - (position + done));
        if (chunk == 0)
            break;
        SInt32 got = file.Read((SInt32)(position + done), static_cast<UInt8*>(buffer) + done, (SInt32)chunk);
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    return done;
}

FileCacherRead::FileCacherRead(const EngineString& path, size_t blockSize, size_t maxCachedBlocks)
    : m_Path(PathToAbsolutePath(path)), m_BlockSize(blockSize < 4 ? 4 : blockSize),
      m_MaxCachedBlocks(maxCachedBlocks < 1 ? 1 : maxCachedBlocks)
{
    if (!m_File.Open(m_Path, kReadPermission, kSilentFileOpen))
    {
        ErrorString(FormatString("Could not open file %s for read", m_Path.c_str()).c_str());
        m_FileSize = 0; // nothing can be read: every read reports the corrupt file
        return;
    }
    SInt64 length = m_File.GetFileLength();
    m_FileSize = length > 0 ? (size_t)length : 0;
}

FileCacherRead::~FileCacherRead()
{
    for (BlockMap::value_type& entry : m_Blocks)
        VELMO_FREE(kMemSerialization, entry.second.memory);
    m_Blocks.clear();
    m_File.Close();
}

bool FileCacherRead::ReadRange(void* buffer, size_t position, size_t size)
{
    if (size == 0)
        return true;
    bool complete = true;
    // Testing position first keeps the subtraction from wrapping. With 100 bytes in the file, 20
    // bytes at 90 give 10 real bytes, 10 zeros and false.
    if (position > m_FileSize || m_FileSize - position < size)
    {
        ErrorString("m_FileSize - position < size");
        complete = false;
    }
    size_t readable = position < m_FileSize ? std::min(size, m_FileSize - position) : 0;
    size_t got = readable > 0 ? ReadFileAt(m_File, position, buffer, readable) : 0;
    if (got < size)
        std::memset(static_cast<UInt8*>(buffer) + got, 0, size - got);
    return complete && got == size;
}

void FileCacherRead::EvictOne()
{
    BlockMap::iterator victim = m_Blocks.end();
    for (BlockMap::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (it->second.lockCount == 0 && (victim == m_Blocks.end() || it->second.stamp < victim->second.stamp))
            victim = it;
    if (victim == m_Blocks.end())
        return; // all locked
    VELMO_FREE(kMemSerialization, victim->second.memory);
    m_Blocks.erase(victim);
}

void FileCacherRead::AcquireBlock(size_t block, UInt8** begin, UInt8** end)
{
    BlockMap::iterator it = m_Blocks.find(block);
    if (it == m_Blocks.end())
    {
        // With every block locked EvictOne frees nothing, so the map grows past the limit and
        // ReleaseBlock trims it later.
        if (m_Blocks.size() >= m_MaxCachedBlocks)
            EvictOne();
        CachedBlock cached;
        cached.memory = static_cast<UInt8*>(VELMO_MALLOC(kMemSerialization, m_BlockSize));
        if (cached.memory == nullptr)
        {
            *begin = *end = s_FileCacherNoBlock; // the memory manager has reported
            // No entry is made, so the matching ReleaseBlock finds nothing and returns.
            return;
        }
        size_t blockCount = m_FileSize / m_BlockSize + (m_FileSize % m_BlockSize != 0 ? 1 : 0);
        // 1000 bytes in 256-byte blocks make 4 blocks, and block 3 expects 232 bytes. The test
        // against the count keeps the subtraction from wrapping for blocks past the end.
        size_t expected = block < blockCount ? std::min(m_BlockSize, m_FileSize - block * m_BlockSize) : 0;
        cached.valid = expected > 0 ? ReadFileAt(m_File, block * m_BlockSize, cached.memory, expected) : 0;
        // Never hand out bytes the file did not give.
        std::memset(cached.memory + cached.valid, 0, m_BlockSize - cached.valid);
        it = m_Blocks.emplace(block, cached).first;
    }
    it->second.stamp = ++m_UseCounter;
    it->second.lockCount++;
    *begin = it->second.memory;
    *end = it->second.memory + it->second.valid;
}

void FileCacherRead::ReleaseBlock(size_t block)
{
    BlockMap::iterator it = m_Blocks.find(block);
    if (it == m_Blocks.end() || it->second.lockCount == 0)
        return;
    // With a limit of 2 and blocks 0, 1 and 2 all locked, releasing 0 evicts it at once, so its
    // pointers are dead after this call.
    if (--it->second.lockCount == 0 && m_Blocks.size() > m_MaxCachedBlocks)
        EvictOne();
}
