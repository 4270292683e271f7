#pragma once
// A download: one HTTP request (GET, or POST with a body) whose bytes scripts
// read as bytes, text or an asset bundle. The base owns what does not depend
// on the transport: the reference count, the engine's request headers, the
// web-file test of the received bytes and their feed into a WebStream, the
// composed error, the cache parameters and the wait for completion. The
// transport is a subclass made by the factory the shell installs.
#include <atomic>
#include <map>
#include <string>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class WebStream;

// Request headers by name.
typedef std::map<std::string, std::string> WWWHeaders;

class WWW
{
public:
    enum DownloadType
    {
        kDownloadPlain = 1,
        kDownloadCached = 2, // data only through the asset bundle
    };

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // The transport's side.
    virtual const UInt8* GetData() = 0;
    // Valid between LockPartialData and UnlockPartialData.
    virtual const UInt8* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetETA() = 0; // seconds; 0 when done
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;       // 0..1
    virtual float GetUploadProgress() = 0; // 0..1
    // Empty: no error. The base's: its own text, else the web stream's
    // failure with " URL: " and the URL appended (once).
    virtual std::string GetError();
    virtual void SetError(const std::string& text) { m_ErrorText = text; }
    virtual std::string GetUrl() = 0;
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    // The whole response has arrived; the data accessors answer nothing before.
    virtual bool IsDataComplete() = 0;
    // Blocks until the web stream, if any, has processed every byte.
    virtual void WaitForWebStream() = 0;
    virtual bool IsDataAccessAllowed() { return true; }
    virtual int GetDownloadType() = 0;
    WebStream* GetWebStream() const { return m_WebStream; }
    // With a web stream: whether it writes to the download cache; else the cached flag.
    virtual bool IsCached();
    // Also the web stream's decode thread's, now or once it exists.
    virtual void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_ThreadPriority; }
    virtual bool IsTransferDone() = 0;
    // The subclass calls it whenever bytes arrived and when the transfer
    // ended (isDone); the base's is FeedWebStream.
    virtual void OnDataReceived(bool isDone) = 0;
    virtual size_t GetExpectedLength() = 0;

    // +1 / -1 atomically, any thread; the last Release deletes.
    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(); }

    // With a web stream: its IsDone; else IsTransferDone.
    bool IsDone();
    // With a parsed web-stream header: its completeFileSize; else 0.
    UInt32 GetWebStreamFileSize();

    bool GetCachedFlag() const { return m_Cached; }
    int GetCacheVersion() const { return m_CacheVersion; }
    UInt32 GetCrc() const { return m_Crc; }
    bool IsHeaderChecked() const { return m_HeaderChecked; }

    // Runs callback(object, userData) on the main thread once the download
    // is done (a delayed call polling each frame, holding a reference), then
    // cleanup(userData) when given. The object is kept by instance ID: once
    // it is gone (or with none) the call is dropped, its cleanup still run.
    typedef void DoneCallback(Object* object, void* userData);
    typedef void CleanupFunction(void* userData);
    static void CallWhenDone(WWW* download, DoneCallback* callback, Object* object, void* userData,
                             CleanupFunction* cleanup);
    // The delayed-call function CallWhenDone schedules (StopAllCoroutines cancels it).
    static void CallWhenDonePoll(Object* object, void* record);

protected:
    WWW(bool cached, int cacheVersion, UInt32 crc);
    // Only Release deletes.
    virtual ~WWW();

    // The web-file test of the bytes so far, then the feed of the new ones.
    void FeedWebStream(bool isDone);
    void SetResponseHeaders(const std::string& text) { m_ResponseHeaders = text; }

private:
    WebStream* m_WebStream = nullptr; // one reference held
    bool m_HeaderChecked = false;
    UInt32 m_BytesFed = 0;
    std::string m_ErrorText;
    bool m_Cached;
    int m_CacheVersion;
    UInt32 m_Crc;
    int m_ThreadPriority = 2; // kThreadPriorityNormal
    std::string m_ResponseHeaders;
    std::atomic<int> m_ReferenceCount{1};
};

// Makes a download through the installed factory, with one reference. An
// "http" URL (its first 4 characters) gets the "X-Velmo-Version" header. A
// post length of 0 or -1, or no post data, means GET. None installed: logs
// an error and answers null.
WWW* CreateWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
               int cacheVersion, UInt32 crc);

// The platform's download maker and its transfer pump (runs pending transfer
// events on the main thread; may be null). Null factory: none.
typedef WWW* WWWFactory(const char* url, const void* postData, int postLength, const WWWHeaders& headers,
                        bool cached, int cacheVersion, UInt32 crc);
typedef void WWWPumpFunction();
void SetWWWFactory(WWWFactory* factory, WWWPumpFunction* pump);
// The player loop's web-stream step (and waits) run pending transfer events.
void PumpWWWTransfers();

