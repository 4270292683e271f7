#pragma once
// The receiver of one downloaded web file. The download's thread feeds bytes
// in 128 KiB blocks; a decode thread of the stream's own turns them into a
// FileStream (in memory, or into the download cache for a cached download)
// while the download runs. The main thread reports completed checkpoints
// (Update, once per frame through UpdateAll), reads the readiness and the
// error, and shares the stream by reference count between the download and
// the asset bundle built from it. Every live stream is in a process-wide
// registry; the blocks come from one process-wide pool.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Player/Web/WebFile.h"

class FileStream;

class WebStream
{
public:
    static constexpr UInt32 kBlockSize = 131072;
    // A stream holds at most this many blocks less one; the producer waits
    // beyond that.
    static constexpr int kMaxOutstandingBlocks = 10;
    static constexpr int kMaxFreePoolBlocks = 4;
    // The longest wait of the decode thread and of a blocked producer.
    static constexpr double kWaitSeconds = 0.05;

    // cacheUrl empty: the payload is kept in memory; else it is written to
    // the download cache under (cacheUrl, cacheVersion). crc 0: no check.
    // Starts the decode thread and registers the stream, with no reference
    // yet: the creator retains it.
    WebStream(const std::string& cacheUrl, int cacheVersion, UInt32 crc);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    // Under the registry mutex; the last Release destroys the stream (it
    // joins the decode thread, which stops without committing anything).
    void Retain();
    void Release();
    int GetReferenceCount() const;

    // Producer thread: appends the bytes; isLast marks that no more come.
    // Bytes fed to a failed stream are dropped. Blocks while the stream holds
    // all its blocks, until the decode thread returns one.
    void FeedData(const void* data, size_t length, bool isLast);

    // Main thread. Failed, or ready (with a crc: ready and finished).
    bool IsDone() const;
    // Reports newly completed checkpoints; a web file without checkpoints is
    // ready once its stream has finished. A finished stream whose checkpoints
    // are all reported leaves the registry.
    void Update();
    // Joins the decode thread, then updates. Only once the last bytes were
    // fed (isLast) or the stream failed: before that the thread would never
    // end, so the call logs an error and returns false without joining.
    bool WaitForDecodeThread();
    // Every registered stream's Update, under the registry mutex.
    static void UpdateAll();

    void SetThreadPriority(SInt32 priority) { m_DecodeThread.SetPriority(priority); }

    // Read access for the download and the asset-bundle loader. The file
    // stream is null until the first payload bytes were processed; read its
    // entries under its own mutex.
    FileStream* GetFileStream() const { return m_FileStream.load(std::memory_order_acquire); }
    // Valid once IsHeaderParsed.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool IsAllDataReceived() const { return m_AllDataReceived.load(std::memory_order_acquire); }
    bool IsReadyToStream() const { return m_ReadyToStream; }
    // Empty while no error occurred; set before failed is.
    std::string GetError() const;
    // Whether the payload goes to the download cache (false once a cache
    // stream that failed on its first bytes was replaced by one in memory).
    bool IsCached() const;
    int GetCacheVersion() const { return m_CacheVersion; }
    UInt32 GetCrc() const { return m_Crc; }
    int GetLevelsReady() const { return m_LevelsReady; }
    int GetOwnerInstanceId() const { return m_OwnerInstanceId; }
    void SetOwnerInstanceId(int instanceId) { m_OwnerInstanceId = instanceId; }

    // Diagnostics and tests.
    int GetOutstandingBlocks() const { return m_OutstandingBlocks.load(); }
    bool IsRegistered() const;
    static int GetRegisteredCount();
    static int GetFreePoolBlockCount();

private:
    ~WebStream();

    struct Chunk
    {
        UInt32 fill;
        UInt8* block;
    };

    static SInt32 DecodeThreadMain(void* stream);
    void StopDecodeThread();
    void DecodeLoop();
    UInt8* AcquireBlock();
    void ReturnBlock(UInt8* block);
    void ReturnQueuedBlocks();
    bool ProcessChunk(const UInt8* data, UInt32 size);
    void CreateFileStream();
    bool CheckLength();
    static bool CanReportProgress(FileStream& stream, bool finished);
    void Finish();
    void Fail(const std::string& text);
    void Unregister();

    friend struct WebStreamRegistry;

    // Registry links (null while not registered), guarded by the registry mutex.
    WebStream* m_Previous = nullptr;
    WebStream* m_Next = nullptr;
    std::atomic<int> m_OutstandingBlocks{0};
    std::string m_CacheUrl;
    int m_CacheVersion;
    int m_LevelsReady = 0;
    int m_ReferenceCount = 0;
    int m_OwnerInstanceId = 0;
    UInt32 m_Crc;
    bool m_ReadyToStream = false;
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_AbortRequested{false};
    std::atomic<bool> m_AllDataReceived{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Failed{false};
    std::string m_ErrorText; // guarded by m_QueueMutex
    WebStreamHeader m_Header;
    Thread m_DecodeThread;
    std::atomic<FileStream*> m_FileStream{nullptr};
    // The chunk queue; its mutex guards only the queue (and the error text).
    // The decode thread waits on dataAvailable, a blocked producer on
    // blockReturned.
    std::deque<Chunk> m_Chunks;
    mutable std::mutex m_QueueMutex;
    std::condition_variable m_DataAvailable;
    std::condition_variable m_BlockReturned;
};
