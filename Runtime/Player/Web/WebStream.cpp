#include "Runtime/Player/Web/WebStream.h"
#include <chrono>
#include <cstring>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Web/DiskCacheFileStream.h"
#include "Runtime/Player/Web/FileStream.h"

namespace
{
const std::chrono::microseconds kWebStreamWait(static_cast<long>(WebStream::kWaitSeconds * 1e6));

// The process-wide pool of free 128 KiB blocks (last returned, first taken).
struct WebStreamBlockPool
{
    Mutex mutex;
    std::vector<UInt8*> free;
};

WebStreamBlockPool& GetWebStreamBlockPool()
{
    static WebStreamBlockPool* pool = new WebStreamBlockPool; // outlives the streams still alive at exit
    return *pool;
}
} // namespace

// The circular list of live streams; its mutex also guards the reference
// counts and the creation and replacement of a stream's file stream.
struct WebStreamRegistry
{
    Mutex mutex;
    WebStream* first = nullptr;
    int count = 0;

    void Add(WebStream& stream)
    {
        if (first == nullptr)
        {
            stream.m_Previous = stream.m_Next = &stream;
            first = &stream;
        }
        else
        {
            WebStream* last = first->m_Previous;
            stream.m_Previous = last;
            stream.m_Next = first;
            last->m_Next = &stream;
            first->m_Previous = &stream;
        }
        ++count;
    }

    void Remove(WebStream& stream)
    {
        if (stream.m_Next == nullptr)
            return;
        if (stream.m_Next == &stream)
            first = nullptr;
        else
        {
            stream.m_Previous->m_Next = stream.m_Next;
            stream.m_Next->m_Previous = stream.m_Previous;
            if (first == &stream)
                first = stream.m_Next;
        }
        stream.m_Previous = stream.m_Next = nullptr;
        --count;
    }

    static WebStreamRegistry& Get()
    {
        static WebStreamRegistry* registry = new WebStreamRegistry;
        return *registry;
    }

    // Shutdown: every registered stream stops and its thread is joined; the
    // streams themselves stay for their owners to release.
    static void Cleanup()
    {
        WebStreamRegistry& registry = Get();
        std::vector<WebStream*> streams;
        {
            MutexLock lock(registry.mutex);
            while (registry.first != nullptr)
            {
                streams.push_back(registry.first);
                registry.Remove(*registry.first);
            }
        }
        // Joined outside the mutex, which a decode thread may be waiting for.
        for (WebStream* stream : streams)
            stream->StopDecodeThread();
        WebStreamBlockPool& pool = GetWebStreamBlockPool();
        MutexLock poolLock(pool.mutex);
        for (UInt8* block : pool.free)
            VELMO_FREE(kMemFile, block);
        pool.free.clear();
    }
};

namespace
{
// A later order cleans up first: the decode threads stop before the caching
// manager and the decoder's dictionary buffer go.
RegisterRuntimeInitializeAndCleanup s_RegisterWebStreams(nullptr, WebStreamRegistry::Cleanup, 1);
}

WebStream::WebStream(const std::string& cacheUrl, int cacheVersion, UInt32 crc)
    : m_CacheUrl(cacheUrl), m_CacheVersion(cacheVersion), m_Crc(crc)
{
    m_DecodeThread.SetName("VelmoWebStream");
    m_DecodeThread.StartThread(DecodeThreadMain, this);
    WebStreamRegistry& registry = WebStreamRegistry::Get();
    MutexLock lock(registry.mutex);
    registry.Add(*this);
}

WebStream::~WebStream()
{
    // First, so that no update sees the file stream go.
    Unregister();
    StopDecodeThread();
    delete m_FileStream.load();
    ReturnQueuedBlocks();
}

// The thread stops at its next look at the flag: an unfinished stream
// commits nothing.
void WebStream::StopDecodeThread()
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex); // no lost wake-up
        m_AbortRequested = true;
    }
    m_DataAvailable.notify_all();
    m_DecodeThread.WaitForExit(true);
}

void WebStream::Retain()
{
    MutexLock lock(WebStreamRegistry::Get().mutex);
    ++m_ReferenceCount;
}

void WebStream::Release()
{
    bool destroy;
    {
        MutexLock lock(WebStreamRegistry::Get().mutex);
        destroy = --m_ReferenceCount <= 0;
    }
    // Outside the registry mutex: the join waits for a decode thread that
    // may need it to create its file stream.
    if (destroy)
        delete this;
}

int WebStream::GetReferenceCount() const
{
    MutexLock lock(WebStreamRegistry::Get().mutex);
    return m_ReferenceCount;
}

bool WebStream::IsRegistered() const
{
    MutexLock lock(WebStreamRegistry::Get().mutex);
    return m_Next != nullptr;
}

int WebStream::GetRegisteredCount()
{
    WebStreamRegistry& registry = WebStreamRegistry::Get();
    MutexLock lock(registry.mutex);
    return registry.count;
}

int WebStream::GetFreePoolBlockCount()
{
    WebStreamBlockPool& pool = GetWebStreamBlockPool();
    MutexLock lock(pool.mutex);
    return static_cast<int>(pool.free.size());
}

void WebStream::Unregister()
{
    WebStreamRegistry& registry = WebStreamRegistry::Get();
    MutexLock lock(registry.mutex);
    registry.Remove(*this);
}

std::string WebStream::GetError() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_ErrorText;
}

bool WebStream::IsCached() const
{
    MutexLock lock(WebStreamRegistry::Get().mutex);
    return !m_CacheUrl.empty();
}

void WebStream::Fail(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_ErrorText = text;
        m_Failed = true;
    }
    m_BlockReturned.notify_all();
}

// --- Producer ---------------------------------------------------------------

void WebStream::FeedData(const void* data, size_t length, bool isLast)
{
    if (m_AllDataReceived)
    {
        if (length > 0 || isLast)
            ErrorString("Web stream data fed after its last bytes was dropped.");
        return;
    }
    const UInt8* bytes = static_cast<const UInt8*>(data);
    while (length > 0 && !m_Failed)
    {
        Chunk chunk;
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            if (m_Chunks.empty() || m_Chunks.back().fill == kBlockSize)
            {
                lock.unlock();
                chunk = {0, AcquireBlock()};
                if (chunk.block == nullptr)
                    break;
            }
            else
            {
                // The partly filled last chunk leaves the queue while it is
                // filled, so the decode thread never sees it half written.
                chunk = m_Chunks.back();
                m_Chunks.pop_back();
            }
        }
        const UInt32 copied = static_cast<UInt32>(std::min<size_t>(kBlockSize - chunk.fill, length));
        std::memcpy(chunk.block + chunk.fill, bytes, copied);
        bytes += copied;
        length -= copied;
        chunk.fill += copied;
        const bool full = chunk.fill == kBlockSize;
        bool dropped;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            // A stream that failed meanwhile has emptied its queue for good.
            dropped = m_Failed;
            if (!dropped)
                m_Chunks.push_back(chunk);
        }
        if (dropped)
            ReturnBlock(chunk.block);
        else if (full)
            m_DataAvailable.notify_one();
    }
    if (isLast)
    {
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_AllDataReceived = true;
        }
        m_DataAvailable.notify_one();
    }
}

UInt8* WebStream::AcquireBlock()
{
    while (m_OutstandingBlocks.fetch_add(1) + 1 >= kMaxOutstandingBlocks)
    {
        m_OutstandingBlocks.fetch_sub(1);
        std::unique_lock<std::mutex> lock(m_QueueMutex);
        if (m_Failed)
            return nullptr;
        m_BlockReturned.wait_for(lock, kWebStreamWait, [this] {
            return m_Failed.load() || m_OutstandingBlocks.load() < kMaxOutstandingBlocks - 1;
        });
    }
    WebStreamBlockPool& pool = GetWebStreamBlockPool();
    {
        MutexLock lock(pool.mutex);
        if (!pool.free.empty())
        {
            UInt8* block = pool.free.back();
            pool.free.pop_back();
            return block;
        }
    }
    return static_cast<UInt8*>(VELMO_MALLOC(kMemFile, kBlockSize));
}

void WebStream::ReturnBlock(UInt8* block)
{
    m_OutstandingBlocks.fetch_sub(1);
    {
        WebStreamBlockPool& pool = GetWebStreamBlockPool();
        MutexLock lock(pool.mutex);
        if (pool.free.size() < static_cast<size_t>(kMaxFreePoolBlocks))
        {
            pool.free.push_back(block);
            block = nullptr;
        }
    }
    if (block != nullptr)
        VELMO_FREE(kMemFile, block);
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex); // no lost wake-up
    }
    m_BlockReturned.notify_one();
}

void WebStream::ReturnQueuedBlocks()
{
    std::deque<Chunk> chunks;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        chunks.swap(m_Chunks);
    }
    for (const Chunk& chunk : chunks)
        ReturnBlock(chunk.block);
}

// --- Decode thread ----------------------------------------------------------

SInt32 WebStream::DecodeThreadMain(void* stream)
{
    static_cast<WebStream*>(stream)->DecodeLoop();
    return 0;
}

void WebStream::DecodeLoop()
{
    for (;;)
    {
        std::unique_lock<std::mutex> lock(m_QueueMutex);
        const bool allData = m_AllDataReceived;
        // A partly filled chunk is taken only once no more bytes come. Queued
        // chunks are taken one after the other, a stop request or not.
        if (!m_Chunks.empty() && (allData || m_Chunks.front().fill == kBlockSize))
        {
            const Chunk chunk = m_Chunks.front();
            m_Chunks.pop_front();
            lock.unlock();
            const bool ok = ProcessChunk(chunk.block, chunk.fill);
            ReturnBlock(chunk.block);
            if (!ok)
            {
                // Nothing more is decoded: the memory goes back at once.
                ReturnQueuedBlocks();
                return;
            }
            continue;
        }
        // A stopped stream is never finished, so a cache stream commits nothing.
        if (m_AbortRequested)
            return;
        if (allData)
        {
            lock.unlock();
            if (CheckLength())
                Finish();
            return;
        }
        m_DataAvailable.wait_for(lock, kWebStreamWait, [this, allData] {
            return m_AbortRequested.load() || m_AllDataReceived.load() != allData ||
                   (!m_Chunks.empty() && m_Chunks.front().fill == kBlockSize);
        });
    }
}

bool WebStream::ProcessChunk(const UInt8* data, UInt32 size)
{
    if (!m_HeaderParsed)
    {
        if (ParseWebStreamHeader(m_Header, data, data + size) != WebHeaderParseResult::Complete)
        {
            Fail("Invalid Velmo Web File (Can't parse header).");
            m_AbortRequested = true;
            return false;
        }
        data += m_Header.headerSize;
        size -= m_Header.headerSize;
        m_HeaderParsed = true;
    }
    const bool created = GetFileStream() == nullptr;
    if (created)
        CreateFileStream();
    FileStream* stream = GetFileStream();
    stream->FeedData(data, size);
    if (stream->GetError().empty())
        return true;
    if (created && IsCached())
    {
        // A cache that cannot take the download (full, unwritable) leaves it
        // in memory.
        stream->End();
        {
            WebStreamRegistry& registry = WebStreamRegistry::Get();
            MutexLock lock(registry.mutex);
            m_FileStream = nullptr;
            delete stream;
            m_CacheUrl.clear();
        }
        CreateFileStream();
        stream = GetFileStream();
        stream->FeedData(data, size);
        if (stream->GetError().empty())
            return true;
    }
    Fail(stream->GetError());
    stream->End();
    return false;
}

void WebStream::CreateFileStream()
{
    WebStreamRegistry& registry = WebStreamRegistry::Get();
    MutexLock lock(registry.mutex);
    FileStream* stream;
    if (m_Header.isCompressed)
    {
        if (!m_CacheUrl.empty())
            stream = new CompressedFileStreamDiskCache(m_CacheUrl, m_CacheVersion);
        else
            stream = new CompressedFileStreamMemory();
    }
    else
    {
        UncompressedFileStream* raw;
        if (!m_CacheUrl.empty())
            raw = new UncompressedFileStreamDiskCache(m_CacheUrl, m_CacheVersion);
        else
            raw = new UncompressedFileStream();
        // A size below the header's wraps and is refused there.
        raw->SetTotalSize(m_Header.completeFileSize - m_Header.headerSize);
        stream = raw;
    }
    stream->SetExpectedCrc(m_Crc);
    m_FileStream = stream;
}

bool WebStream::CheckLength()
{
    FileStream* stream = GetFileStream();
    if (m_Failed)
        return true;
    if (stream != nullptr && stream->GetProcessedSize() == stream->GetTotalSize())
        return true;
    const char* text = "Bad file length.";
    if (stream != nullptr)
    {
        // A cache stream with an error commits nothing.
        stream->SetError(text);
        stream->End();
    }
    Fail(text);
    m_Finished = true;
    return false;
}

void WebStream::Finish()
{
    FileStream* stream = GetFileStream();
    stream->End();
    if (!stream->GetError().empty())
        Fail(stream->GetError());
    m_Finished = true;
}

// --- Main thread ------------------------------------------------------------

bool WebStream::IsDone() const
{
    if (m_Failed)
        return true;
    if (m_Crc == 0 || m_Finished)
        return m_ReadyToStream;
    return false;
}

void WebStream::Update()
{
    // The file stream is replaced only under this mutex.
    MutexLock lock(WebStreamRegistry::Get().mutex);
    FileStream* stream = GetFileStream();
    if (m_Failed || stream == nullptr)
        return;
    // Read first: once finished, the processed size is final.
    const bool finished = m_Finished;
    const int count = static_cast<int>(m_Header.checkpoints.size());
    if (count == 0)
        m_ReadyToStream = finished; // without checkpoints: ready once finished
    else if (m_LevelsReady < count)
    {
        const int ready = static_cast<int>(CountCompleteCheckpoints(m_Header, m_LevelsReady, stream->GetProcessedSize()));
        if (ready > m_LevelsReady && CanReportProgress(*stream, finished))
        {
            m_LevelsReady = ready;
            m_ReadyToStream = static_cast<UInt32>(ready) >= m_Header.levelsBeforeStreaming;
        }
    }
    // Nothing left to report, nor a thread to stop at shutdown.
    if (finished && m_LevelsReady == count)
        Unregister();
}

bool WebStream::CanReportProgress(FileStream& stream, bool finished)
{
    switch (stream.GetType())
    {
        // A directory not yet readable is no error while the download runs.
        case kFileStreamCompressedMemory:
            return static_cast<CompressedFileStreamMemory&>(stream).UpdateDirectory(true);
        case kFileStreamUncompressedMemory:
            return static_cast<UncompressedFileStream&>(stream).UpdateDirectory(true);
        // The cache entry's files are readable once committed.
        case kFileStreamCompressedDiskCache:
        case kFileStreamUncompressedDiskCache:
            return finished;
    }
    return false;
}

bool WebStream::WaitForDecodeThread()
{
    // A failed stream's thread ends on its own; any other ends only once the
    // last bytes are in.
    if (!m_AllDataReceived && !m_Failed)
    {
        ErrorString("The web stream's decode thread can be joined only after its last bytes were fed.");
        return false;
    }
    m_DecodeThread.WaitForExit(true);
    Update();
    return true;
}

void WebStream::UpdateAll()
{
    WebStreamRegistry& registry = WebStreamRegistry::Get();
    MutexLock lock(registry.mutex);
    // Update may unregister only the stream it updates.
    WebStream* stream = registry.first;
    for (int i = registry.count; i > 0 && stream != nullptr; --i)
    {
        WebStream* next = stream->m_Next;
        stream->Update();
        stream = next;
    }
}
