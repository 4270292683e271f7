/*
 * Serves a local file through the WWW interface without a transfer ever being in flight. The
 * constructor does all the work, so every later call merely reports a finished state: progress is
 * 1, the partial data is the full data, and cancelling or locking does nothing. The factory hands
 * out heap instances as WWW pointers.
 */
#pragma once
// The shell's file transport, for the tests: a "file://" download read whole when it is made (a missing file is
// the download's error). Install it with SetWWWFactory(&Game::Tests::FileDownloadFactory, nullptr).

#include "Runtime/Player/WWW.h"

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Game::Tests {

class FileDownloadFake final : public WWW
{
public:
    explicit FileDownloadFake(std::string address) : WWW(false, 0, 0), m_Url(std::move(address))
    {
        const std::string path = m_Url.rfind("file://", 0) == 0 ? m_Url.substr(7) : m_Url;
        std::ifstream file(path, std::ios::binary);
        if (!file)
            SetError("Couldn't open file " + path);
        else
            m_Data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Null for an empty file as well as a failed open; only the failed open also sets an error.
    const UInt8* GetData() override { return m_Data.empty() ? nullptr : m_Data.data(); }
    const UInt8* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() override { return m_Data.size(); }
    double GetETA() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return 1.0f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return m_Url; }
    bool IsDataComplete() override { return true; }
    void WaitForWebStream() override {}
    int GetDownloadType() override { return kDownloadPlain; }
    bool IsTransferDone() override { return true; }
    void OnDataReceived(bool isDone) override { FeedWebStream(isDone); }
    size_t GetExpectedLength() override { return m_Data.size(); }

private:
    // Private, so an instance can't live on the stack or be deleted through this type.
    ~FileDownloadFake() override = default;

    std::string m_Url;
    std::vector<UInt8> m_Data;
};

inline WWW* FileDownloadFactory(const char* url, const void*, int, const WWWHeaders&, bool, int, UInt32)
{
    return new FileDownloadFake(url);
}

} // namespace Game::Tests
