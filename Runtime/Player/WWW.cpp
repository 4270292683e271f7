/*
 * Turns the bytes a transport receives into a fed WebStream and reports when a download has
 * finished. FeedWebStream tests the bytes for a web-file header until that is settled, then passes
 * on what is new. Once a stream exists, IsDone and IsCached answer from it instead of the
 * transport. CallWhenDone puts its arguments in a DoneRecord that the delayed-call manager polls,
 * and EndDoneRecord gives back what the record holds.
 */
#include "Runtime/Player/WWW.h"

#include <cstring>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Player/EngineVersion.h"
#include "Runtime/Player/Web/WebFile.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Scene/DelayedCallManager.h"

namespace
{
WWWFactory* s_Factory = nullptr;
WWWPumpFunction* s_Pump = nullptr;

// One CallWhenDone: the download it holds a reference of and whom to call.
struct DoneRecord
{
    // May be null, which the poll treats as already done.
    WWW* download;
    WWW::DoneCallback* callback;
    Object* object;
    void* userData;
    WWW::CleanupFunction* cleanup;
};

// The one place a record ends, whether its callback ran or the call was cancelled or dropped.
// Release may delete the download, so the user's cleanup can't rely on it.
void EndDoneRecord(void* userData)
{
    auto* record = static_cast<DoneRecord*>(userData);
    if (record->download != nullptr)
        record->download->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}

// Compares addresses, so cancelling ends this wait and leaves others on the same object running.
bool IsRecord(void* userData, void* record)
{
    return userData == record;
}
} // namespace

WWW::WWW(bool cached, int cacheVersion, UInt32 crc) : m_Cached(cached), m_CacheVersion(cacheVersion), m_Crc(crc) {}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

void WWW::Release()
{
    // fetch_sub returns the old count, so 1 marks the last owner. When two threads release from 2,
    // one reads 2 and the other 1, and just one deletes.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

std::string WWW::GetError()
{
    if (m_ErrorText.empty() && m_WebStream != nullptr && m_WebStream->HasFailed())
        m_ErrorText = m_WebStream->GetError() + " URL: " + GetUrl();
    return m_ErrorText;
}

bool WWW::IsCached()
{
    return m_WebStream != nullptr ? m_WebStream->IsCached() : m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetThreadPriority(priority);
}

bool WWW::IsDone()
{
    // The end of the transfer isn't enough with a stream, which may still be decoding.
    return m_WebStream != nullptr ? m_WebStream->IsDone() : IsTransferDone();
}

UInt32 WWW::GetWebStreamFileSize()
{
    return m_WebStream != nullptr && m_WebStream->IsHeaderParsed() ? m_WebStream->GetHeader().completeFileSize : 0;
}

void WWW::FeedWebStream(bool isDone)
{
    if (!m_HeaderChecked)
    {
        WebStreamHeader header;
        LockPartialData();
        const UInt8* data = GetPartialData();
        const size_t size = GetPartialSize();
        // NeedMoreData leaves m_HeaderChecked false, so the next call parses again from byte 0
        // with more bytes.
        const WebHeaderParseResult result =
            data != nullptr ? ParseWebStreamHeader(header, data, data + size) : WebHeaderParseResult::NeedMoreData;
        UnlockPartialData();
        if (result == WebHeaderParseResult::Invalid)
            m_HeaderChecked = true;
        else if (result == WebHeaderParseResult::Complete)
        {
            m_WebStream = m_Cached ? new WebStream(GetUrl(), m_CacheVersion, m_Crc) : new WebStream(std::string(), 0, m_Crc);
            m_WebStream->SetThreadPriority(m_ThreadPriority);
            // Pairs with the Release in the destructor.
            m_WebStream->Retain();
            m_HeaderChecked = true;
        }
    }
    if (m_WebStream == nullptr)
        return;
    LockPartialData();
    const size_t size = GetPartialSize();
    // With 100 bytes fed and 160 present, this passes 60 from offset 100. The first feed starts at
    // 0, header included. It also runs without new bytes, so isDone still reaches the stream.
    m_WebStream->FeedData(GetPartialData() + m_BytesFed, size - m_BytesFed, isDone);
    m_BytesFed = UInt32(size);
    UnlockPartialData();
}

void WWW::CallWhenDone(WWW* download, DoneCallback* callback, Object* object, void* userData,
                       CleanupFunction* cleanup)
{
    if (download != nullptr)
        download->Retain();
    auto* record = new DoneRecord{download, callback, object, userData, cleanup};
    GetDelayedCallManager().CallDelayed(&CallWhenDonePoll, object, 0.0f, record, -1.0f, &EndDoneRecord,
                                        DelayedCallManager::kRunDynamicFrameRate |
                                            DelayedCallManager::kWaitForNextFrame);
}

void WWW::CallWhenDonePoll(Object* object, void* userData)
{
    auto* record = static_cast<DoneRecord*>(userData);
    if (record->download != nullptr && !record->download->IsDone())
        return;
    record->callback(object, record->userData);
    // Comes after the callback because cancelling leads to EndDoneRecord, which deletes the
    // record.
    GetDelayedCallManager().CancelCallDelayed(object, &CallWhenDonePoll, &IsRecord, record);
}

WWW* CreateWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
               int cacheVersion, UInt32 crc)
{
    if (s_Factory == nullptr)
    {
        ErrorString("WWW is not supported on this platform: no download factory is installed.");
        return nullptr;
    }
    if (url == nullptr)
        url = "";
    WWWHeaders requestHeaders = headers;
    // Written to a copy, so a caller's value of that name is replaced without changing the
    // caller's map.
    if (std::strncmp(url, "http", 4) == 0)
        requestHeaders["X-Velmo-Version"] = kVelmoVersion;
    if (postData == nullptr || postLength <= 0)
    {
        postData = nullptr;
        postLength = 0;
    }
    return s_Factory(url, postData, postLength, requestHeaders, cached, cacheVersion, crc);
}

void SetWWWFactory(WWWFactory* factory, WWWPumpFunction* pump)
{
    s_Factory = factory;
    s_Pump = pump;
}

void PumpWWWTransfers()
{
    if (s_Pump != nullptr)
        s_Pump();
}
