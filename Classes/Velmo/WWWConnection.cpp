/*
 * Runs a download over the platform's URL connection, from building the request to feeding the web
 * stream. Constructing a WWWConnection looks up a delegate maker and a request provider by name,
 * starts the transfer and takes ownership of the delegate. The delegate gathers status, headers
 * and bytes and reports through its raw m_Udata pointer, so the download must outlive the
 * connection. The download keeps the done flag, the error and the progress figures, and reads the
 * bytes straight from the delegate's buffer. The connections are driven by the factory's pump or
 * by the loop in WaitForWebStream.
 */
#include "Classes/Velmo/WWWConnection.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <strings.h>
#include <map>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/DownloadTimeEstimate.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Player/Web/WebStream.h"

// Changing a name affects later requests and leaves running ones alone. A null is looked up as the
// empty string. The text is not copied, so it must stay valid.
const char* WWWDelegateClassName = "VelmoWWWConnectionDelegate";
const char* WWWRequestProviderClassName = "VelmoWWWRequestDefaultProvider";

namespace
{
VelmoWWWConnectionDelegate* MakeDefaultDelegate(const std::string& url, WWWConnection* udata)
{
    return new VelmoWWWConnectionDelegate(url, udata);
}

// The request with the URL, the method and every header field.
class VelmoWWWRequestDefaultProvider final : public VelmoWWWRequestProvider
{
public:
    apple::URLRequest AllocRequest(const std::string& method, const std::string& url,
                                   const apple::URLHeaderFields& headers) override
    {
        apple::URLRequest request;
        request.url = url;
        request.method = method;
        request.headers = headers;
        return request;
    }
};
VelmoWWWRequestDefaultProvider s_DefaultProvider;

// A function-local static is built on the first call, so a registration from another file's static
// initializer finds a usable map whatever the order.
std::map<std::string, WWWDelegateMaker*>& DelegateClasses()
{
    static std::map<std::string, WWWDelegateMaker*> classes = {{"VelmoWWWConnectionDelegate", &MakeDefaultDelegate}};
    return classes;
}

std::map<std::string, VelmoWWWRequestProvider*>& RequestProviders()
{
    static std::map<std::string, VelmoWWWRequestProvider*> providers = {
        {"VelmoWWWRequestDefaultProvider", &s_DefaultProvider}};
    return providers;
}

// Turns %XX into the byte it names and copies the rest, including a '%' without two hex digits
// after it. In "p%40ss" the digits "40" add '@' and i skips past them, giving "p@ss"; "50%" stays
// as it is.
std::string PercentDecode(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(UInt8(text[i + 1])) &&
            std::isxdigit(UInt8(text[i + 2])))
        {
            decoded += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            decoded += text[i];
    }
    return decoded;
}

// The delegate of the class named now, with its URL; null: not registered.
VelmoWWWConnectionDelegate* NewDelegate(const std::string& url, WWWConnection* udata)
{
    auto found = DelegateClasses().find(WWWDelegateClassName != nullptr ? WWWDelegateClassName : "");
    if (found == DelegateClasses().end())
    {
        ErrorString("You MUST subclass VelmoWWWConnectionDelegate");
        return nullptr;
    }
    return found->second(url, udata);
}

// Shared by GET and POST. On a failed lookup nothing is started and a delegate already made is
// deleted; otherwise the caller owns the result and frees it with DestroyWWWConnection.
VelmoWWWConnectionDelegate* StartRequest(WWWConnection* udata, const char* method,
                                         const apple::URLHeaderFields& headers, const std::string& url,
                                         const void* body, int length)
{
    // The delegate comes before the request because its constructor takes the credentials out of
    // the URL, and the request below is built from delegate->url().
    VelmoWWWConnectionDelegate* delegate = NewDelegate(url, udata);
    if (delegate == nullptr)
        return nullptr;
    auto provider = RequestProviders().find(WWWRequestProviderClassName != nullptr ? WWWRequestProviderClassName : "");
    if (provider == RequestProviders().end())
    {
        ErrorString("You MUST implement VelmoWWWRequestProvider protocol");
        delete delegate;
        return nullptr;
    }
    apple::URLHeaderFields fields = headers;
    if (body != nullptr)
    {
        // Header names are case-insensitive in HTTP, so a caller's "content-length" goes too;
        // otherwise the request would carry two lengths that might disagree. Without a body the
        // caller's fields pass unchanged.
        fields.erase(std::remove_if(fields.begin(), fields.end(),
                                    [](const auto& field) { return strcasecmp(field.first.c_str(), "Content-Length") == 0; }),
                     fields.end());
        fields.emplace_back("Content-Length", std::to_string(length));
    }
    apple::URLRequest request = provider->second->AllocRequest(method, delegate->url(), fields);
    if (body != nullptr)
        request.body.assign(static_cast<const UInt8*>(body), static_cast<const UInt8*>(body) + length);
    delegate->Start(request);
    return delegate;
}
} // namespace

void RegisterWWWDelegateClass(const char* name, WWWDelegateMaker* maker)
{
    DelegateClasses()[name] = maker;
}

void RegisterWWWRequestProvider(const char* name, VelmoWWWRequestProvider* provider)
{
    RequestProviders()[name] = provider;
}

apple::URLHeaderFields HeadersToDictionary(const WWWHeaders& headers)
{
    return apple::URLHeaderFields(headers.begin(), headers.end());
}

// ---- the delegate

VelmoWWWConnectionDelegate::VelmoWWWConnectionDelegate(const std::string& url, WWWConnection* udata)
    : m_Udata(udata)
{
    m_Url = ExtractUserPassFromUrl(url); // after the credential members exist
}

VelmoWWWConnectionDelegate::~VelmoWWWConnectionDelegate() = default;

std::string VelmoWWWConnectionDelegate::ExtractUserPassFromUrl(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return url;
    const size_t authority = schemeEnd + 3;
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
    // Searching backwards from the end of the authority keeps an unescaped '@' of a password
    // inside the user info, and an '@' in the path or query is not mistaken for the separator.
    const size_t at = url.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authority)
        return url;
    const std::string userInfo = url.substr(authority, at - authority);
    const size_t colon = userInfo.find(':');
    // The split at the first colon comes before decoding, so an encoded colon (%3A) in the user
    // name does not end it.
    m_User = PercentDecode(userInfo.substr(0, colon));
    m_Password = colon == std::string::npos ? std::string() : PercentDecode(userInfo.substr(colon + 1));
    // Scheme, host and port, then path, query and fragment as they were.
    return url.substr(0, authority) + url.substr(at + 1);
}

void VelmoWWWConnectionDelegate::Start(const apple::URLRequest& request)
{
    m_Connection = std::make_unique<apple::URLConnection>(request, this);
}

void VelmoWWWConnectionDelegate::Cleanup()
{
    m_Connection.reset();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    WWWBytes().swap(m_Data);
}

void VelmoWWWConnectionDelegate::DidReceiveResponse(apple::URLConnection& connection,
                                                    const apple::URLResponse& response)
{
    m_Status = 200;
    std::string headerText;
    if (response.isHTTP)
    {
        headerText.reserve(1024);
        for (const auto& [name, value] : response.headers)
            headerText += name + ": " + value + "\n";
        m_Status = response.status;
        // Zero stands for an unknown length. A length beyond 32 bits is clamped to the largest
        // UInt32 instead of wrapping to a small, wrong value.
        m_EstimatedLength = response.expectedLength > 0 ? UInt32(std::min<int64_t>(response.expectedLength, UINT32_MAX)) : 0;
    }
    m_ResponseHeader = headerText;
    // A status outside 200 to 299 fails the download: 404 becomes the error "404: " plus the
    // localized reason. OnWWWResponse still follows, so the headers of a failed response reach the
    // download too.
    if (m_Status < 200 || m_Status > 299)
    {
        m_Udata->OnWWWResponseError(m_Status, apple::LocalizedStringForStatusCode(m_Status));
        connection.Cancel();
    }
    m_Udata->OnWWWResponse(m_Status, m_EstimatedLength, m_ResponseHeader);
}

// Appends the bytes and reports the new total. If memory runs out, this download fails and the
// process goes on. Growth may move the buffer, so a pointer from GetData or GetPartialData must
// not be kept across this call.
void VelmoWWWConnectionDelegate::DidReceiveData(apple::URLConnection& connection, const uint8_t* data, size_t length)
{
    try
    {
        // The first piece of data sizes the buffer: an announced 5000000 bytes are reserved at
        // once, an announced 100 MiB reserves 16 MiB, and an unknown length starts with 1024
        // bytes.
        if (m_Data.capacity() == 0)
            m_Data.reserve(m_EstimatedLength != 0 ? std::min<size_t>(m_EstimatedLength, kMaxReservation) : 1024);
        if (m_Data.size() + length > m_Data.capacity())
        {
            // Doubling may ask for more than fits when the bytes themselves would.
            const size_t needed = m_Data.size() + length;
            try
            {
                // Doubling keeps reallocations rare. With 1000 bytes in a capacity of 1024 and 100
                // more arriving, needed is 1100 and 2048 are reserved.
                m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
            }
            catch (const std::bad_alloc&)
            {
                m_Data.reserve(needed);
            }
        }
        m_Data.insert(m_Data.end(), data, data + length);
    }
    catch (const std::bad_alloc&)
    {
        const std::string error = "Out of memory: the download does not fit in memory (" +
                                  std::to_string(m_Data.size()) + " bytes received, " + std::to_string(length) +
                                  " more).";
        ErrorString((error + " URL: " + m_Url).c_str());
        connection.Cancel();
        m_Udata->OnWWWFailed(error);
        return;
    }
    m_Udata->OnWWWDataReceived(m_Data.size(), m_EstimatedLength);
    // AbortWWWConnection sets the flag and cancels as well; this covers data delivered after that.
    if (shouldAbort)
        connection.Cancel();
}

void VelmoWWWConnectionDelegate::DidFailWithError(apple::URLConnection&, const std::string& description)
{
    m_Udata->OnWWWFailed(description);
}

void VelmoWWWConnectionDelegate::DidFinishLoading(apple::URLConnection&)
{
    m_Udata->OnWWWFinished();
}

void VelmoWWWConnectionDelegate::DidSendBodyData(apple::URLConnection&, int64_t written, int64_t expected)
{
    m_Udata->OnWWWBodySent(written, expected);
}

// A subclass's answer comes first. Otherwise the URL's credentials are offered once, if neither
// part is empty, and a further challenge is cancelled, so refused credentials cannot loop.
apple::URLAuthenticationAnswer VelmoWWWConnectionDelegate::DidReceiveAuthenticationChallenge(
    apple::URLConnection&, const apple::URLAuthenticationChallenge& challenge)
{
    apple::URLAuthenticationAnswer answer;
    if (HandleAuthenticationChallenge(challenge, answer))
        return answer;
    // One attempt with the URL's credentials, then the challenge is cancelled.
    if (m_RetryCount++ == 0 && !m_User.empty() && !m_Password.empty())
    {
        answer.kind = apple::URLAuthenticationAnswer::kUseCredential;
        answer.user = m_User;
        answer.password = m_Password;
        return answer;
    }
    answer.kind = apple::URLAuthenticationAnswer::kCancel;
    return answer;
}

// ---- the function interface

VelmoWWWConnectionDelegate* StartWWWGetRequest(WWWConnection* udata, const apple::URLHeaderFields& headers,
                                               const std::string& url)
{
    return StartRequest(udata, "GET", headers, url, nullptr, 0);
}

VelmoWWWConnectionDelegate* StartWWWPostRequest(WWWConnection* udata, const apple::URLHeaderFields& headers,
                                                const std::string& url, const void* body, int length)
{
    return StartRequest(udata, "POST", headers, url, body, length);
}

void DestroyWWWConnection(VelmoWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    delegate->Cleanup();
    delete delegate;
}

// Points into the delegate's own buffer, so it may turn stale when more data arrives and ends with
// the delegate.
const UInt8* GetWWWConnectionBytes(VelmoWWWConnectionDelegate* delegate)
{
    return delegate != nullptr ? delegate->data().data() : nullptr;
}

size_t GetWWWConnectionLength(VelmoWWWConnectionDelegate* delegate)
{
    return delegate != nullptr ? delegate->data().size() : 0;
}

std::string GetWWWConnectionURL(VelmoWWWConnectionDelegate* delegate)
{
    return delegate != nullptr ? delegate->url() : std::string();
}

void AbortWWWConnection(VelmoWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    delegate->shouldAbort = true;
    if (delegate->connection() != nullptr)
        delegate->connection()->Cancel();
}

// ---- the download

WWWConnection::WWWConnection(const char* url, const void* postData, int postLength, const WWWHeaders& headers,
                             bool cached, int cacheVersion, UInt32 crc)
    : WWW(cached, cacheVersion, crc), m_StartTime(GetTimeSinceStartup())
{
    const apple::URLHeaderFields fields = HeadersToDictionary(headers);
    const std::string address = url != nullptr ? url : "";
    m_Connection = postData != nullptr && postLength > 0
                       ? StartWWWPostRequest(this, fields, address, postData, postLength)
                       : StartWWWGetRequest(this, fields, address);
    // Without a delegate no event will come, so the download is finished here; otherwise its user
    // would wait for an end that never arrives.
    if (m_Connection == nullptr)
    {
        m_TransferDone = true;
        m_TransportError = "The download could not be started.";
    }
}

WWWConnection::~WWWConnection()
{
    DestroyWWWConnection(m_Connection);
}

const UInt8* WWWConnection::GetData() { return GetWWWConnectionBytes(m_Connection); }
const UInt8* WWWConnection::GetPartialData() { return GetWWWConnectionBytes(m_Connection); }
size_t WWWConnection::GetSize() { return GetWWWConnectionLength(m_Connection); }
size_t WWWConnection::GetPartialSize() { return GetWWWConnectionLength(m_Connection); }

double WWWConnection::GetETA()
{
    return m_TransferDone ? 0.0 : m_ETA;
}

void WWWConnection::Cancel()
{
    if (!m_TransferDone)
        End("Download cancelled.");
}

// The stream is fed its end last, so whatever reacts to it already finds the download done and its
// error set.
void WWWConnection::End(const std::string& error)
{
    AbortWWWConnection(m_Connection);
    m_TransferDone = true;
    m_TransportError = error;
    OnDataReceived(true);
}

// A finished transfer reports 1 even when it failed. Before that, 250 bytes of an announced 1000
// give 0.25, and an unknown length gives 0.
float WWWConnection::GetProgress()
{
    if (m_TransferDone)
        return 1.0f;
    if (m_ExpectedLength == 0)
        return 0.0f;
    return float(GetPartialSize()) / float(m_ExpectedLength);
}

float WWWConnection::GetUploadProgress()
{
    return m_ResponseReceived ? 1.0f : float(m_UploadProgress);
}

std::string WWWConnection::GetError()
{
    return !m_TransportError.empty() ? m_TransportError : WWW::GetError();
}

std::string WWWConnection::GetUrl()
{
    return GetWWWConnectionURL(m_Connection);
}

namespace
{
double s_WaitLimit = WWWConnection::kDefaultWaitLimit;
}

void WWWConnection::SetWaitLimit(double seconds)
{
    // Negative values and NaN fail the comparison and become 0, which turns the limit off.
    s_WaitLimit = seconds > 0 ? seconds : 0.0;
}

double WWWConnection::GetWaitLimit()
{
    return s_WaitLimit;
}

// Drives the connection on the calling thread, so the delegate's events change m_TransferDone and
// the received size inside this loop. The limit counts from the last new bytes, not from the
// start: a slow transfer may run far longer than 60 s.
void WWWConnection::WaitForWebStream()
{
    // Real time: the player's clock stands still while its main thread waits.
    typedef std::chrono::steady_clock Clock;
    Clock::time_point lastBytes = Clock::now();
    size_t received = GetPartialSize();
    while (!m_TransferDone && m_Connection != nullptr && m_Connection->connection() != nullptr &&
           m_Connection->connection()->IsRunning())
    {
        apple::URLConnection::WaitForActivity(0.05);
        if (GetPartialSize() != received)
        {
            received = GetPartialSize();
            lastBytes = Clock::now();
        }
        else if (s_WaitLimit > 0 && !m_TransferDone &&
                 Clock::now() - lastBytes > std::chrono::duration<double>(s_WaitLimit))
        {
            char error[128];
            std::snprintf(error, sizeof(error), "The download stalled: nothing arrived for %g s.", s_WaitLimit);
            ErrorString((std::string(error) + " URL: " + GetUrl()).c_str());
            End(error);
        }
    }
    // A stream fed its end (an HTTP error feeds none: nothing to wait for).
    if (WebStream* stream = GetWebStream(); stream != nullptr && stream->IsAllDataReceived())
        stream->WaitForDecodeThread();
}

// Falls back to the web stream's file size while the response has announced no length.
size_t WWWConnection::GetExpectedLength()
{
    return m_ExpectedLength != 0 ? m_ExpectedLength : GetWebStreamFileSize();
}

// Unlike OnWWWFailed, this does not feed the stream its end; the delegate cancels the connection
// right after.
void WWWConnection::OnWWWResponseError(int status, const std::string& reason)
{
    m_TransferDone = true;
    m_TransportError = std::to_string(status) + ": " + reason;
}

void WWWConnection::OnWWWResponse(int status, UInt32 expectedLength, const std::string& headers)
{
    m_ResponseReceived = true;
    m_ExpectedLength = expectedLength;
    if (!headers.empty())
        SetResponseHeaders(headers);
}

void WWWConnection::OnWWWDataReceived(size_t received, size_t expected)
{
    m_ETA = EstimateDownloadTimeLeft(SInt64(received), SInt64(expected), m_StartTime);
    OnDataReceived(false);
}

void WWWConnection::OnWWWFailed(const std::string& description)
{
    m_TransferDone = true;
    m_TransportError = description;
    OnDataReceived(true);
}

void WWWConnection::OnWWWFinished()
{
    m_TransferDone = true;
    OnDataReceived(true);
}

void WWWConnection::OnWWWBodySent(int64_t written, int64_t expected)
{
    // An unknown total (0 or less) reports 0; 300 of 1200 bytes give 0.25.
    m_UploadProgress = expected > 0 ? double(float(written) / float(expected)) : 0.0;
}

void InstallWWWConnectionFactory()
{
    // Hands over two functions: one creates the download, the other pumps the connections, which a
    // download needs when nobody blocks in WaitForWebStream.
    SetWWWFactory(
        [](const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
           int cacheVersion, UInt32 crc) -> WWW* {
            return new WWWConnection(url, postData, postLength, headers, cached, cacheVersion, crc);
        },
        [] { apple::URLConnection::Pump(); });
}
