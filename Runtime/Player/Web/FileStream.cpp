/*
 * Turns the fed bytes of a web payload, LZMA-compressed or raw, into blocks in memory and a list
 * of named ranges over them. FeedData writes the next bytes to the block table and only then
 * advances an atomic size. UpdateDirectory loads that size, reads the directory out of block 0 and
 * lets AddFile list the entries whose bytes have all arrived. End repeats this once more, then
 * runs the CRC over the listed entries. An error text, once set, stops further feeding and the
 * CRC. LZMA decoders take their memory from an allocator shared by the process and guarded by a
 * mutex.
 */
#include "Runtime/Player/Web/FileStream.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Web/WebFileLzma.h"

namespace
{
const char* const kCantReadDirectory = "Invalid Velmo Web File (Can't read Directory).";
} // namespace

// ---- block table ----

WebFileBlockTable::~WebFileBlockTable()
{
    // Relaxed is enough because no other thread may still use the table here. Stream entries only
    // borrow these pointers, so they are dead after this.
    void** slots = m_Slots.load(std::memory_order_relaxed);
    if (slots == nullptr)
        return;
    for (UInt32 i = 0; i < m_SlotCount; ++i)
        VELMO_FREE(kMemFile, slots[i]);
    VELMO_FREE(kMemFile, slots);
}

void WebFileBlockTable::Create(UInt32 totalSize)
{
    if (IsCreated())
        return;
    // The extra slot covers a partial last block and keeps the table non-empty for a size of 0.
    // With block size B, a total of 2B + 1 needs all 3 slots, while exactly 2B leaves the third
    // one null.
    m_SlotCount = totalSize / kWebFileBlockSize + 1;
    void** slots = static_cast<void**>(VELMO_MALLOC(kMemFile, sizeof(void*) * m_SlotCount));
    std::fill(slots, slots + m_SlotCount, nullptr);
    // The release store comes after the count and the null slots are written, so a thread that
    // sees the table through an acquire load sees them too.
    m_Slots.store(slots, std::memory_order_release);
}

void WebFileBlockTable::Write(UInt32 position, const void* data, size_t length)
{
    void** slots = m_Slots.load(std::memory_order_relaxed);
    const UInt8* source = static_cast<const UInt8*>(data);
    while (length > 0)
    {
        const UInt32 index = position / kWebFileBlockSize;
        const UInt32 within = position % kWebFileBlockSize;
        // Cuts the write at the block boundary. With block size B, 30 bytes at position B - 10
        // become 10 bytes at the end of block 0 and 20 at the start of block 1.
        const size_t piece = std::min<size_t>(length, kWebFileBlockSize - within);
        if (index >= m_SlotCount)
            return; // callers keep writes inside the table
        if (slots[index] == nullptr)
        {
            // The new block is not zeroed. Bytes past the written part are indeterminate, so
            // readers must stay below the published size.
            slots[index] = VELMO_MALLOC(kMemFile, kWebFileBlockSize);
            ++m_Allocated;
        }
        std::memcpy(static_cast<UInt8*>(slots[index]) + within, source, piece);
        source += piece;
        position += UInt32(piece);
        length -= piece;
    }
}

// Neither seeds nor finalises the CRC, so calls can be chained over several ranges; an empty range
// returns crc unchanged. Each block the range touches must already be allocated, because the slots
// are not tested for null.
UInt32 UpdateCRC32OverBlocks(UInt32 crc, void* const* blocks, UInt32 begin, UInt32 end)
{
    while (begin < end)
    {
        const UInt32 within = begin % kWebFileBlockSize;
        const UInt32 piece = std::min(end - begin, kWebFileBlockSize - within);
        crc = ComputeCRC32(crc, static_cast<const UInt8*>(blocks[begin / kWebFileBlockSize]) + within, piece);
        begin += piece;
    }
    return crc;
}

// ---- FileStream ----

FileStream::~FileStream() = default;

bool FileStream::ReadDirectory(const UInt8* data, size_t length)
{
    return ReadDirectory(data, length, true);
}

bool FileStream::ReadDirectory(const UInt8* data, size_t length, bool setError)
{
    // Held from the clearing to the last AddFile, so a reader that takes the mutex sees a whole
    // list or an empty one, never one half rebuilt.
    MutexLock lock(m_Mutex);
    m_Entries.clear();
    std::vector<WebFileDirectoryEntry> directory;
    bool ok = ReadWebFileDirectory(data, length, directory) == WebDirectoryReadResult::Complete;
    const UInt32 totalSize = GetTotalSize();
    for (size_t i = 0; ok && i < directory.size(); ++i)
    {
        const WebFileDirectoryEntry& entry = directory[i];
        const UInt32 end = entry.offset + entry.size; // no wrap: checked by the reader
        // The range test runs first, so AddFile never gets an entry that ends past the payload.
        // The first failure ends the loop through ok.
        ok = end <= totalSize && AddFile(entry.name, entry.offset, end);
    }
    if (!ok)
    {
        // Entries accepted before the failing one are dropped as well: a directory counts as a
        // whole or not at all.
        m_Entries.clear();
        if (setError)
            m_ErrorText = kCantReadDirectory;
    }
    return ok;
}

bool FileStream::UpdateDirectoryFromBlocks(const WebFileBlockTable& blocks, UInt32 stored, bool clearError)
{
    void** table = blocks.GetBlocks();
    if (table == nullptr && clearError)
        return true;
    const bool setError = !clearError && m_ErrorText.empty();
    // Block 0 is read only once stored bytes (loaded first) say it was written.
    const UInt8* first = table != nullptr && stored > 0 ? static_cast<const UInt8*>(table[0]) : nullptr;
    // Blocks are separate allocations, so only block 0 can be passed as one run of bytes. The
    // directory therefore has to fit in the first kWebFileBlockSize bytes, however much has been
    // stored.
    return ReadDirectory(first, first != nullptr ? std::min(stored, kWebFileBlockSize) : 0, setError);
}

void FileStream::AppendEntry(const EngineString& name, UInt32 offset, UInt32 end, void** blocks)
{
    FileStreamEntry entry;
    entry.name = name;
    entry.end = end;
    entry.blocks = blocks;
    entry.offset = offset;
    m_Entries.push_back(std::move(entry));
}

void FileStream::CheckCrc()
{
    // An expected CRC of 0 means that none was asked for. An earlier error is kept rather than
    // replaced by a mismatch.
    if (m_ExpectedCrc == 0 || !m_ErrorText.empty())
        return;
    UInt32 crc = CRC32Init;
    {
        MutexLock lock(m_Mutex);
        // One CRC runs through the entries in directory order, so their order matters, and bytes
        // outside every entry, such as the directory itself, do not count.
        for (const FileStreamEntry& entry : m_Entries)
            if (entry.blocks != nullptr && entry.offset < entry.end)
                crc = UpdateCRC32OverBlocks(crc, entry.blocks, entry.offset, entry.end);
    }
    crc = CRC32Final(crc);
    if (crc != m_ExpectedCrc)
        m_ErrorText = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                                   m_ExpectedCrc, crc);
}

bool CheckPayloadSize(FileStream& stream, UInt32 size)
{
    if (size <= kWebFileMaxPayloadSize)
        return true;
    stream.SetError(FormatString("Invalid Velmo Web File (Bad payload size %u).", size));
    return false;
}

// ---- the dictionary allocator ----

namespace
{
// The buffer pointer outlives each use; inUse alone tells whether a decoder has it now. Both
// fields are touched only under the mutex.
struct CachedDictionary
{
    Mutex mutex;
    void* buffer = nullptr;
    bool inUse = false;
};

CachedDictionary& GetCachedDictionary()
{
    static CachedDictionary cached;
    return cached;
}

void* SdkAlloc(void*, size_t size) { return LzmaDictionaryAllocator::Allocate(size); }
void SdkFree(void*, void* address) { LzmaDictionaryAllocator::Free(address); }
// The same table must go to LzmaDec_Allocate and LzmaDec_Free, since Free has to recognise the
// kept buffer by its address.
ISzAlloc s_SdkAllocator = {SdkAlloc, SdkFree};

RegisterRuntimeInitializeAndCleanup s_RegisterDictionary(nullptr, LzmaDictionaryAllocator::ReleaseCachedBuffer);
} // namespace

namespace LzmaDictionaryAllocator
{
void* Allocate(size_t size)
{
    // Only an exact match may take the kept buffer. If a second decoder asks for this size while
    // the first holds it, the request falls through to an ordinary allocation.
    if (size == CompressedFileStream::kCachedDictionarySize)
    {
        CachedDictionary& cached = GetCachedDictionary();
        MutexLock lock(cached.mutex);
        if (!cached.inUse)
        {
            if (cached.buffer == nullptr)
                cached.buffer = VELMO_MALLOC(kMemFile, size);
            cached.inUse = true;
            return cached.buffer;
        }
    }
    return VELMO_MALLOC(kMemFile, size);
}

void Free(void* pointer)
{
    if (pointer == nullptr)
        return;
    CachedDictionary& cached = GetCachedDictionary();
    {
        MutexLock lock(cached.mutex);
        if (pointer == cached.buffer)
        {
            // Hands the buffer back without freeing it, so the next request of that size gets the
            // same memory, old contents included.
            cached.inUse = false;
            return;
        }
    }
    VELMO_FREE(kMemFile, pointer);
}

bool IsCachedBuffer(const void* pointer)
{
    CachedDictionary& cached = GetCachedDictionary();
    MutexLock lock(cached.mutex);
    return pointer != nullptr && pointer == cached.buffer;
}

void ReleaseCachedBuffer()
{
    CachedDictionary& cached = GetCachedDictionary();
    MutexLock lock(cached.mutex);
    if (cached.inUse)
        return; // a decoder still holds it; it stays until the process ends
    VELMO_FREE(kMemFile, cached.buffer);
    cached.buffer = nullptr;
}
} // namespace LzmaDictionaryAllocator

// ---- CompressedFileStream ----

struct CompressedFileStream::Decoder
{
    CLzmaDec state;
};

CompressedFileStream::CompressedFileStream() = default;

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

// Can run twice, as it does when End is followed by the destructor: the pointers and the flag are
// reset after the first pass.
void CompressedFileStream::ReleaseDecoder()
{
    VELMO_FREE(kMemFile, m_Output);
    m_Output = nullptr;
    if (m_Decoder != nullptr)
    {
        if (m_DecoderInitialized)
            LzmaDec_Free(&m_Decoder->state, &s_SdkAllocator);
        delete m_Decoder;
        m_Decoder = nullptr;
    }
    // Nothing may be fed after this, because FeedData would take the next bytes for a new LZMA
    // header.
    m_DecoderInitialized = false;
}

bool CompressedFileStream::UsesCachedDictionary() const
{
    return m_Decoder != nullptr && LzmaDictionaryAllocator::IsCachedBuffer(m_Decoder->state.dic);
}

void CompressedFileStream::End()
{
    ReleaseDecoder();
}

void CompressedFileStream::FeedData(const UInt8* data, size_t length)
{
    if (!m_ErrorText.empty())
        return;
    if (!m_DecoderInitialized)
    {
        // The header is not gathered across calls, so the first piece must hold all of it.
        if (length < kWebFileLzmaHeaderSize)
        {
            m_ErrorText = FormatString("Invalid Velmo Web File (LZMA header to short, got %d, needed %d).", int(length),
                                       int(kWebFileLzmaHeaderSize));
            return;
        }
        // Little-endian, after the five property bytes: 00 00 10 00 gives 1048576.
        const UInt32 totalSize = UInt32(data[5]) | (UInt32(data[6]) << 8) | (UInt32(data[7]) << 16) | (UInt32(data[8]) << 24);
        if (!CheckPayloadSize(*this, totalSize))
            return;
        // A dictionary bigger than the payload is never used beyond it.
        UInt8 props[LZMA_PROPS_SIZE];
        std::memcpy(props, data, LZMA_PROPS_SIZE);
        const UInt32 dictionary = UInt32(props[1]) | (UInt32(props[2]) << 8) | (UInt32(props[3]) << 16) | (UInt32(props[4]) << 24);
        // A 64 MiB dictionary with a 20 MiB payload is lowered to 20 MiB. One of exactly 8 MiB is
        // left alone even for a 1 MiB payload, so it can still use the kept buffer.
        if (dictionary > kCachedDictionarySize && dictionary > totalSize)
            for (int i = 0; i < 4; ++i)
                props[1 + i] = UInt8(totalSize >> (8 * i));
        m_Decoder = new Decoder;
        // Nulls the decoder's pointers, which lets LzmaDec_Free run even when the allocation below
        // fails.
        LzmaDec_Construct(&m_Decoder->state);
        const SRes result = LzmaDec_Allocate(&m_Decoder->state, props, LZMA_PROPS_SIZE, &s_SdkAllocator);
        if (result != SZ_OK)
        {
            LzmaDec_Free(&m_Decoder->state, &s_SdkAllocator);
            delete m_Decoder;
            m_Decoder = nullptr;
            m_ErrorText = FormatString(
                "Invalid Velmo Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)", int(result),
                data[0], data[1], data[2], data[3], data[4]);
            return;
        }
        LzmaDec_Init(&m_Decoder->state);
        m_TotalSize = totalSize;
        m_Output = static_cast<UInt8*>(VELMO_MALLOC(kMemFile, kOutputSize));
        data += kWebFileLzmaHeaderSize;
        length -= kWebFileLzmaHeaderSize;
        // Set only once the decoder and the output buffer exist; later calls then treat their data
        // as compressed bytes from the start.
        m_DecoderInitialized = true;
    }

    size_t consumed = 0;
    for (;;)
    {
        const UInt32 decompressed = m_DecompressedSize.load(std::memory_order_relaxed);
        SizeT capacity = kOutputSize;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        // Near the end the piece is cut to what remains, so the output never passes the total.
        // With a total of 300000, the first piece can be 262144 bytes and the next at most 37856.
        if (UInt64(decompressed) + kOutputSize > m_TotalSize)
        {
            capacity = m_TotalSize - decompressed;
            finish = LZMA_FINISH_END;
        }
        // Both sizes go in as limits and come back as the amounts used and produced.
        SizeT inputUsed = length - consumed;
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToBuf(&m_Decoder->state, m_Output, &capacity, data + consumed, &inputUsed,
                                                finish, &status);
        if (result != SZ_OK)
        {
            m_ErrorText = "Invalid Velmo Web File (Decompression Failure).";
            return;
        }
        // No output means that the input is used up or the payload has reached its total; this is
        // the loop's normal exit.
        if (capacity == 0)
            return;
        // Must come before the store below: the old size is the position this piece is written to,
        // and the new size tells readers that the bytes are there.
        ProcessDecompressedData(UInt32(capacity));
        m_DecompressedSize.store(decompressed + UInt32(capacity), std::memory_order_release);
        consumed += inputUsed;
    }
}

// ---- CompressedFileStreamMemory ----

bool CompressedFileStreamMemory::AddFile(const EngineString& name, UInt32 offset, UInt32 end)
{
    // An entry still arriving is left out, yet true is returned so that the directory does not
    // fail. A later UpdateDirectory rebuilds the list and picks it up.
    if (GetProcessedSize() >= end)
        AppendEntry(name, offset, end, m_Blocks.GetBlocks());
    return true;
}

void CompressedFileStreamMemory::ProcessDecompressedData(UInt32 length)
{
    // Called for each piece, but only the first call has an effect. The total is known by now
    // because the header was parsed first.
    m_Blocks.Create(m_TotalSize);
    m_Blocks.Write(m_DecompressedSize.load(std::memory_order_relaxed), GetOutput(), length);
}

bool CompressedFileStreamMemory::UpdateDirectory(bool clearError)
{
    return UpdateDirectoryFromBlocks(m_Blocks, GetProcessedSize(), clearError);
}

void CompressedFileStreamMemory::End()
{
    // The directory must come first, since the CRC covers only listed entries. Releasing the
    // decoder leaves the blocks alone, so entries stay readable after End.
    UpdateDirectory(false);
    CheckCrc();
    CompressedFileStream::End();
}

// ---- UncompressedFileStream ----

void UncompressedFileStream::SetTotalSize(UInt32 size)
{
    m_TotalSize = size;
    // The result can be ignored: the error text it sets makes FeedData return before a table is
    // sized from a bad total.
    CheckPayloadSize(*this, size);
}

bool UncompressedFileStream::AddFile(const EngineString& name, UInt32 offset, UInt32 end)
{
    if (m_StoredSize.load(std::memory_order_acquire) >= end)
        AppendEntry(name, offset, end, m_Blocks.GetBlocks());
    return true;
}

void UncompressedFileStream::FeedData(const UInt8* data, size_t length)
{
    if (!m_ErrorText.empty())
        return;
    m_Blocks.Create(m_TotalSize);
    const UInt32 processed = m_ProcessedSize.load(std::memory_order_relaxed);
    // Added in 64 bits so that the comparison with the total cannot be fooled by a wrap.
    const UInt64 next = UInt64(processed) + length;
    if (next > m_TotalSize)
    {
        // An overrunning piece is dropped whole. With a total of 100 and 90 bytes processed,
        // feeding 20 makes processed 110 while stored stays at 90, so entries ending by 90 can
        // still be listed.
        m_ProcessedSize.store(UInt32(std::min<UInt64>(next, 0xFFFFFFFFull)), std::memory_order_release);
        ErrorString(FormatString("Processing more than expected, %d < %d", int(next), int(m_TotalSize)).c_str());
        return;
    }
    m_Blocks.Write(processed, data, length);
    // Stored is published before processed, so whoever sees the new processed size also finds the
    // bytes counted as stored.
    m_StoredSize.store(UInt32(next), std::memory_order_release);
    m_ProcessedSize.store(UInt32(next), std::memory_order_release);
}

bool UncompressedFileStream::UpdateDirectory(bool clearError)
{
    return UpdateDirectoryFromBlocks(m_Blocks, m_StoredSize.load(std::memory_order_acquire), clearError);
}

void UncompressedFileStream::End()
{
    UpdateDirectory(false);
    CheckCrc();
}
