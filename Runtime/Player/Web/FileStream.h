#pragma once
// File streams: the payload of a web file turned into a directory of named
// files whose bytes can be read while the download still arrives. Created,
// fed and ended by the web stream that owns it (FeedData and End on its
// decode thread); the main thread reads the type, sizes and entries.
//
// Entry list: guarded by GetMutex(); every reader takes it. The processed
// size only grows and is published after the bytes it counts are stored.
#include <atomic>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Player/Web/WebFile.h"

enum FileStreamType
{
    kFileStreamCompressedMemory = 0,
    kFileStreamCompressedDiskCache = 1,
    kFileStreamUncompressedMemory = 2,
    kFileStreamUncompressedDiskCache = 3,
};

struct FileStreamEntry
{
    EngineString name;
    UInt32 end = 0;          // exclusive end offset in the uncompressed payload
    void** blocks = nullptr; // the stream's block table; null for disk-cache streams
    UInt32 offset = 0;       // start offset in the uncompressed payload
};

// The in-memory payload: a table of totalSize / kWebFileBlockSize + 1 slots,
// each block allocated when the payload first reaches it. Blocks never move
// and live as long as the table. Written by one thread; a reader sees the
// blocks of bytes whose count it read after the writer published it.
class WebFileBlockTable
{
public:
    WebFileBlockTable() = default;
    ~WebFileBlockTable();
    WebFileBlockTable(const WebFileBlockTable&) = delete;
    WebFileBlockTable& operator=(const WebFileBlockTable&) = delete;

    // Sizes the slot table for a payload of totalSize bytes (once).
    void Create(UInt32 totalSize);
    bool IsCreated() const { return m_Slots.load(std::memory_order_acquire) != nullptr; }
    // Copies bytes to a payload position, allocating blocks as it reaches
    // them; the range must lie within the slots.
    void Write(UInt32 position, const void* data, size_t length);
    // Null until Create.
    void** GetBlocks() const { return m_Slots.load(std::memory_order_acquire); }
    UInt32 GetSlotCount() const { return m_SlotCount; }
    UInt32 GetAllocatedCount() const { return m_Allocated; }

private:
    std::atomic<void**> m_Slots{nullptr};
    UInt32 m_SlotCount = 0;
    UInt32 m_Allocated = 0;
};

// Runs a CRC over payload bytes [begin, end) held in a block table.
UInt32 UpdateCRC32OverBlocks(UInt32 crc, void* const* blocks, UInt32 begin, UInt32 end);

class FileStream
{
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Records one directory entry (each class decides whether and how);
    // false fails the directory.
    virtual bool AddFile(const EngineString& name, UInt32 offset, UInt32 end) = 0;
    virtual ~FileStream();
    // The last payload byte has been fed: final directory, CRC, release of
    // decoder memory.
    virtual void End() = 0;
    // The next bytes of the payload (for compressed streams, the first call
    // starts with the 13-byte LZMA header).
    virtual void FeedData(const UInt8* data, size_t length) = 0;
    virtual FileStreamType GetType() const = 0;
    virtual UInt32 GetTotalSize() const = 0;
    virtual UInt32 GetProcessedSize() const = 0;
    // Compressed streams: one piece of decoder output.
    virtual void ProcessDecompressedData(UInt32 length) {}

    // Rebuilds the entry list from a directory at the start of the bytes. An
    // entry whose offset + size wraps or passes GetTotalSize fails it.
    bool ReadDirectory(const UInt8* data, size_t length);
    // Compares the CRC of the entries' bytes (with blocks) to expectedCrc;
    // nothing when it is 0 or an error is set. A mismatch sets the error text.
    void CheckCrc();

    Mutex& GetMutex() { return m_Mutex; }
    // Caller holds GetMutex().
    const std::vector<FileStreamEntry>& GetEntries() const { return m_Entries; }
    const EngineString& GetError() const { return m_ErrorText; }
    void SetError(const EngineString& text) { m_ErrorText = text; }
    void ClearError() { m_ErrorText.clear(); }
    UInt32 GetExpectedCrc() const { return m_ExpectedCrc; }
    void SetExpectedCrc(UInt32 crc) { m_ExpectedCrc = crc; }

protected:
    // Appends an entry (caller holds the mutex, as AddFile's callers do).
    void AppendEntry(const EngineString& name, UInt32 offset, UInt32 end, void** blocks);
    // ReadDirectory; setError false leaves the error text as it is.
    bool ReadDirectory(const UInt8* data, size_t length, bool setError);
    // The in-memory streams' UpdateDirectory: the directory from block 0 over
    // the bytes stored so far. While the payload arrives (clearError) a table
    // not yet made reads as success and a failure sets no error; at the end an
    // earlier error is kept.
    // stored must be loaded before this call reads the table.
    bool UpdateDirectoryFromBlocks(const WebFileBlockTable& blocks, UInt32 stored, bool clearError);

    std::vector<FileStreamEntry> m_Entries;
    Mutex m_Mutex;
    EngineString m_ErrorText;
    UInt32 m_ExpectedCrc = 0;
};

// Decodes a "VelmoWeb" payload in pieces of at most kOutputSize bytes.
class CompressedFileStream : public FileStream
{
public:
    static constexpr UInt32 kOutputSize = 262144;
    // A dictionary larger than this and than the payload is lowered to the
    // payload size (the decoder never looks further back).
    static constexpr UInt32 kCachedDictionarySize = 8388608;

    CompressedFileStream();
    ~CompressedFileStream() override;
    void FeedData(const UInt8* data, size_t length) override;
    // Frees the output buffer and the decoder.
    void End() override;
    UInt32 GetTotalSize() const override { return m_TotalSize; }
    UInt32 GetProcessedSize() const override { return m_DecompressedSize.load(std::memory_order_acquire); }
    // The decoder holds the process's kept dictionary buffer.
    bool UsesCachedDictionary() const;

protected:
    // The current piece of decoder output (kOutputSize bytes).
    const UInt8* GetOutput() const { return m_Output; }
    bool IsDecoderInitialized() const { return m_DecoderInitialized; }

    UInt32 m_TotalSize = 0;
    // Position of the current piece during ProcessDecompressedData.
    std::atomic<UInt32> m_DecompressedSize{0};

private:
    void ReleaseDecoder();

    struct Decoder; // the LZMA decoder's state
    bool m_DecoderInitialized = false;
    Decoder* m_Decoder = nullptr;
    UInt8* m_Output = nullptr;
};

class CompressedFileStreamMemory final : public CompressedFileStream
{
public:
    bool AddFile(const EngineString& name, UInt32 offset, UInt32 end) override;
    void End() override;
    FileStreamType GetType() const override { return kFileStreamCompressedMemory; }
    void ProcessDecompressedData(UInt32 length) override;
    // Re-reads the directory from block 0 as far as the payload has arrived;
    // with clearError a failure leaves an empty error text empty.
    bool UpdateDirectory(bool clearError);
    const WebFileBlockTable& GetBlockTable() const { return m_Blocks; }

private:
    WebFileBlockTable m_Blocks;
};

// Stores a "VelmoRaw" payload as it is.
class UncompressedFileStream : public FileStream
{
public:
    bool AddFile(const EngineString& name, UInt32 offset, UInt32 end) override;
    void End() override;
    void FeedData(const UInt8* data, size_t length) override;
    FileStreamType GetType() const override { return kFileStreamUncompressedMemory; }
    UInt32 GetTotalSize() const override { return m_TotalSize; }
    UInt32 GetProcessedSize() const override { return m_ProcessedSize.load(std::memory_order_acquire); }
    // Before the first FeedData: completeFileSize - headerSize (wrapped when
    // the file size is below the header's). Over kWebFileMaxPayloadSize sets
    // "Invalid Velmo Web File (Bad payload size %u).".
    void SetTotalSize(UInt32 size);
    bool UpdateDirectory(bool clearError);
    const WebFileBlockTable& GetBlockTable() const { return m_Blocks; }

protected:
    UInt32 m_TotalSize = 0;
    // Counts every byte fed (an overrun too, so the owner's length check
    // fails); stored counts the bytes copied into the blocks.
    std::atomic<UInt32> m_ProcessedSize{0};
    std::atomic<UInt32> m_StoredSize{0};
    WebFileBlockTable m_Blocks;
};

// The decoder's allocator: one 8 MiB buffer kept for the process and handed
// to one decoder at a time; every other request is an ordinary allocation.
// The buffer is released by the runtime clean-up.
namespace LzmaDictionaryAllocator
{
void* Allocate(size_t size);
void Free(void* pointer);
bool IsCachedBuffer(const void* pointer);
void ReleaseCachedBuffer();
} // namespace LzmaDictionaryAllocator

// Whether the payload size fits the format's limit; else sets the stream's
// "Bad payload size" error.
bool CheckPayloadSize(FileStream& stream, UInt32 size);
