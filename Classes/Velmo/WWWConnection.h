#pragma once
// Downloads over the platform's URL connection. The connection's delegate
// collects the response and the bytes and reports each event into its
// download through the OnWWW* entry points; a request provider builds the
// request. Both are looked up by name at every request (the names are
// writable), so a subclass or another provider can be put in place before
// requests start.
#include <memory>
#include <string>
#include <vector>
#include "Platform/Apple/URLConnection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/WWW.h"

class WWWConnection;

// The received bytes' allocator: a refused size (the memory manager takes at
// most 2^31 - 1 bytes) throws std::bad_alloc without the out-of-memory
// report, so a body that does not fit fails its download instead of the
// process.
template<class T>
class WWWBytesAllocator
{
public:
    typedef T value_type;
    WWWBytesAllocator() noexcept = default;
    template<class U> WWWBytesAllocator(const WWWBytesAllocator<U>&) noexcept {}
    T* allocate(size_t count)
    {
        void* p = count <= size_t(-1) / sizeof(T)
                      ? MallocWithLabel(count * sizeof(T), 16, kMemNetwork, kAllocateOptionReturnNullIfOutOfMemory,
                                        __FILE__, __LINE__)
                      : nullptr;
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, kMemNetwork); }
    template<class U> bool operator==(const WWWBytesAllocator<U>&) const noexcept { return true; }
    template<class U> bool operator!=(const WWWBytesAllocator<U>&) const noexcept { return false; }
};
typedef std::vector<UInt8, WWWBytesAllocator<UInt8>> WWWBytes;

// The delegate of one download's connection.
class VelmoWWWConnectionDelegate : public apple::URLConnectionDelegate
{
public:
    // Takes the user and password out of the URL (see ExtractUserPassFromUrl).
    VelmoWWWConnectionDelegate(const std::string& url, WWWConnection* udata);
    virtual ~VelmoWWWConnectionDelegate();

    // The URL without user and password: scheme, host, ":" and the port when
    // given, path, "?" and the query when given, "#" and the fragment when
    // given. Stores the credentials; a URL without a user comes back as it is.
    std::string ExtractUserPassFromUrl(const std::string& url);
    // Cancels the connection and drops the received bytes.
    void Cleanup();
    void Start(const apple::URLRequest& request);

    WWWConnection* udata() const { return m_Udata; }
    apple::URLConnection* connection() const { return m_Connection.get(); }
    const std::string& url() const { return m_Url; }
    const std::string& user() const { return m_User; }
    const std::string& password() const { return m_Password; }
    const WWWBytes& data() const { return m_Data; }
    int status() const { return m_Status; }
    bool shouldAbort = false; // cancel at the next received data
    // The most the buffer reserves for a response's announced length; past
    // it the buffer grows with the bytes (a header is not a promise).
    static constexpr size_t kMaxReservation = 16u << 20;

    void DidReceiveResponse(apple::URLConnection& connection, const apple::URLResponse& response) override;
    void DidReceiveData(apple::URLConnection& connection, const uint8_t* data, size_t length) override;
    void DidFailWithError(apple::URLConnection& connection, const std::string& description) override;
    void DidFinishLoading(apple::URLConnection& connection) override;
    void DidSendBodyData(apple::URLConnection& connection, int64_t written, int64_t expected) override;
    apple::URLAuthenticationAnswer DidReceiveAuthenticationChallenge(
        apple::URLConnection& connection, const apple::URLAuthenticationChallenge& challenge) override;

protected:
    // A subclass's own answer to a challenge; true: answered (no credentials
    // of the URL are tried).
    virtual bool HandleAuthenticationChallenge(const apple::URLAuthenticationChallenge& challenge,
                                               apple::URLAuthenticationAnswer& answer)
    {
        return false;
    }

private:
    WWWConnection* m_Udata; // not owned
    std::unique_ptr<apple::URLConnection> m_Connection;
    std::string m_Url;
    std::string m_User, m_Password;
    std::string m_ResponseHeader;
    int m_Status = 200;
    UInt32 m_EstimatedLength = 0;
    int m_RetryCount = 0;
    WWWBytes m_Data;
};

// Makes the request of a method, URL and header fields.
class VelmoWWWRequestProvider
{
public:
    virtual ~VelmoWWWRequestProvider() = default;
    virtual apple::URLRequest AllocRequest(const std::string& method, const std::string& url,
                                           const apple::URLHeaderFields& headers) = 0;
};

// Names of the delegate class and the request provider used by the next
// requests; initially "VelmoWWWConnectionDelegate" and
// "VelmoWWWRequestDefaultProvider".
extern const char* WWWDelegateClassName;
extern const char* WWWRequestProviderClassName;
typedef VelmoWWWConnectionDelegate* WWWDelegateMaker(const std::string& url, WWWConnection* udata);
// Makes a class known by name (a second registration of a name replaces it).
void RegisterWWWDelegateClass(const char* name, WWWDelegateMaker* maker);
void RegisterWWWRequestProvider(const char* name, VelmoWWWRequestProvider* provider);

// The request's header fields from the download's header map (name order).
apple::URLHeaderFields HeadersToDictionary(const WWWHeaders& headers);

// Function interface of the delegate: the download never touches the
// connection itself. A name that is not registered: logged, null.
VelmoWWWConnectionDelegate* StartWWWGetRequest(WWWConnection* udata, const apple::URLHeaderFields& headers,
                                               const std::string& url);
VelmoWWWConnectionDelegate* StartWWWPostRequest(WWWConnection* udata, const apple::URLHeaderFields& headers,
                                                const std::string& url, const void* body, int length);
void DestroyWWWConnection(VelmoWWWConnectionDelegate* delegate);
const UInt8* GetWWWConnectionBytes(VelmoWWWConnectionDelegate* delegate);
size_t GetWWWConnectionLength(VelmoWWWConnectionDelegate* delegate);
std::string GetWWWConnectionURL(VelmoWWWConnectionDelegate* delegate);
void AbortWWWConnection(VelmoWWWConnectionDelegate* delegate);

// A download over the URL connection.
class WWWConnection : public WWW
{
public:
    WWWConnection(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                  int cacheVersion, UInt32 crc);

    const UInt8* GetData() override;
    const UInt8* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Ends the download at once: done, "Download cancelled.", the web stream fed its end.
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    // The transport's error, else the base's.
    std::string GetError() override;
    std::string GetUrl() override;
    bool IsDataComplete() override { return m_TransferDone; }
    // Runs the connection until the transfer is done, then waits for the
    // decode thread. A transfer that receives nothing for the wait limit is
    // ended ("The download stalled: ..."): the wait runs on the main thread.
    void WaitForWebStream() override;
    // Seconds; 0: no limit. Default kDefaultWaitLimit.
    static void SetWaitLimit(double seconds);
    static double GetWaitLimit();
    static constexpr double kDefaultWaitLimit = 60.0;
    int GetDownloadType() override { return kDownloadPlain; }
    bool IsTransferDone() override { return m_TransferDone; }
    void OnDataReceived(bool isDone) override { FeedWebStream(isDone); }
    size_t GetExpectedLength() override;

    // Entry points of the delegate.
    void OnWWWResponseError(int status, const std::string& reason);
    void OnWWWResponse(int status, UInt32 expectedLength, const std::string& headers);
    void OnWWWDataReceived(size_t received, size_t expected);
    void OnWWWFailed(const std::string& description);
    void OnWWWFinished();
    void OnWWWBodySent(int64_t written, int64_t expected);

protected:
    ~WWWConnection() override;

private:
    // Done with the error, the connection cancelled, the web stream fed its end.
    void End(const std::string& error);

    VelmoWWWConnectionDelegate* m_Connection = nullptr; // owned
    std::string m_TransportError;
    double m_StartTime = 0;
    double m_ETA = 0;
    double m_UploadProgress = 0;
    UInt32 m_ExpectedLength = 0;
    bool m_TransferDone = false;
    bool m_ResponseReceived = false;
};

// Installs WWWConnection as CreateWWW's factory, pumped by the URL connection.
void InstallWWWConnectionFactory();
