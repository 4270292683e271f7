/*
 * Runs http, https and file requests through libcurl and turns their progress into delegate
 * events. Starting a connection adds a new transfer to the shared multi handle and to the
 * main-thread list; nothing is reported before a pump. During a pump libcurl's callbacks store
 * headers, body bytes and upload counts in the transfer, and a second pass delivers what was
 * stored. A repeating timer pumps while the list is not empty, so a change of the list is followed
 * by a timer update. Cancelling unlinks and frees the transfer, which is also how a finished or
 * re-authenticated connection drops its old one.
 */
#include "Platform/Apple/URLConnection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <curl/curl.h>
#include "Platform/Apple/RunLoop.h"

namespace apple
{
// libcurl's side of one connection. Its callbacks only collect; the events
// are delivered after curl_multi_perform returns, so a delegate may cancel
// or start connections from inside them.
struct URLConnection::Transfer
{
    URLConnection* owner = nullptr;
    // Not reused, unlike an address, so Pump can tell after a delegate call whether this transfer
    // still exists.
    uint64_t id = 0;
    CURL* easy = nullptr;
    // libcurl keeps a pointer to this list, not a copy, so it must live as long as the easy handle
    // uses it.
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The response being received: a status line starts a new one (redirects, 100 Continue).
    int status = 0;
    URLHeaderFields headers;
    bool bodyStarted = false;
    bool challenged = false; // a 401 with a challenge: its body is held back
    std::string scheme, realm;
    bool responseDelivered = false;
    // Body bytes received but not yet handed to the delegate.
    std::vector<uint8_t> pending;

    // uploadReported is the count last sent to the delegate; an unchanged count gives no further
    // event.
    curl_off_t uploaded = 0, uploadTotal = 0, uploadReported = 0;
    bool done = false;
    CURLcode result = CURLE_OK;

    // Detach must have run before: an easy handle has to leave the multi handle before its
    // cleanup. The header list goes after the handle that refers to it.
    ~Transfer()
    {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

namespace
{
// Main thread only.
struct ConnectionState
{
    CURLM* multi = nullptr;
    std::vector<URLConnection::Transfer*> transfers;
    uint64_t nextId = 1;
    // 0 while no pump timer is scheduled.
    RunLoop::TimerHandle timer = 0;
    std::string caFile;
    double stallLimit = URLConnection::kDefaultStallLimit;
};
ConnectionState& State()
{
    static ConnectionState state;
    return state;
}

// Creates the multi handle on first use. libcurl's global set-up has to come before its other
// calls, so it runs here, once.
CURLM* Multi()
{
    ConnectionState& state = State();
    if (state.multi == nullptr)
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        state.multi = curl_multi_init();
    }
    return state.multi;
}

// How often the main run loop pumps while connections run.
const double kPumpInterval = 0.005;

// Brings the timer in line with the list: the first transfer schedules it, the last one's removal
// stops it. Calling it without a change does nothing, so callers need not know which case they are
// in.
void UpdatePumpTimer()
{
    ConnectionState& state = State();
    if (!state.transfers.empty() && state.timer == 0)
        state.timer = RunLoop::Main().ScheduleTimer(kPumpInterval, true, [] { URLConnection::Pump(); });
    else if (state.transfers.empty() && state.timer != 0)
    {
        RunLoop::Main().InvalidateTimer(state.timer);
        state.timer = 0;
    }
}

// Null once the transfer was cancelled or replaced, because a restarted connection gets a new id.
URLConnection::Transfer* FindTransfer(uint64_t id)
{
    for (URLConnection::Transfer* transfer : State().transfers)
        if (transfer->id == id)
            return transfer;
    return nullptr;
}

// Unlinks the transfer from the list and from libcurl without freeing it; the caller deletes it
// afterwards. In the other order the easy handle would be cleaned up while still in the multi
// handle.
void Detach(URLConnection::Transfer* transfer)
{
    ConnectionState& state = State();
    state.transfers.erase(std::remove(state.transfers.begin(), state.transfers.end(), transfer), state.transfers.end());
    curl_multi_remove_handle(state.multi, transfer->easy);
}

// Strips blanks at both ends and the line break at the end: " text/html\r\n" becomes "text/html".
// Blank input gives an empty string.
std::string Trim(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ' || end[-1] == '\t'))
        --end;
    return std::string(begin, end);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Called by libcurl once for each header line. The data is not null-terminated, hence the searches
// bounded by length. It must return the full length, since any other count makes libcurl abort the
// transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<URLConnection::Transfer*>(user);
    const size_t length = size * count;
    const char* end = data + length;
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
    {
        // Drops the fields of an earlier response, so after a redirect only the last response's
        // remain. In "HTTP/1.1 404 Not Found" the first space is at 8 and the number after it
        // gives 404.
        transfer->headers.clear();
        const char* space = static_cast<const char*>(std::memchr(data, ' ', length));
        transfer->status = space != nullptr ? std::atoi(space + 1) : 0;
        return length;
    }
    const char* colon = static_cast<const char*>(std::memchr(data, ':', length));
    // The blank line that ends the headers has no colon and is skipped, as is a line with an empty
    // name.
    if (colon != nullptr && colon != data)
        transfer->headers.emplace_back(Trim(data, colon), Trim(colon + 1, end));
    return length;
}

// Whether the response whose body starts is a challenge to answer.
void CheckChallenge(URLConnection::Transfer* transfer)
{
    if (transfer->status != 401)
        return;
    for (const auto& [name, value] : transfer->headers)
    {
        if (!EqualsNoCase(name, "WWW-Authenticate"))
            continue;
        // Only the first WWW-Authenticate field counts. For 'Basic realm="files"' the scheme is
        // "Basic", the realm mark is found at 6, the text begins at 13 and the quote closes at 18,
        // which leaves "files". Without a closing quote the rest of the value is taken.
        transfer->challenged = true;
        transfer->scheme = value.substr(0, value.find(' '));
        const size_t realm = value.find("realm=\"");
        if (realm != std::string::npos)
        {
            const size_t begin = realm + 7, close = value.find('"', begin);
            transfer->realm = value.substr(begin, close == std::string::npos ? std::string::npos : close - begin);
        }
        return;
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<URLConnection::Transfer*>(user);
    // By the first body byte the status and headers are in, so the challenge can be judged here. A
    // response without a body never gets here; Pump does the same check for it.
    if (!transfer->bodyStarted)
    {
        transfer->bodyStarted = true;
        CheckChallenge(transfer);
    }
    transfer->pending.insert(transfer->pending.end(), data, data + size * count);
    return size * count;
}

// Stores the upload counts for the next delivery pass. A result other than 0 would make libcurl
// abort the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto* transfer = static_cast<URLConnection::Transfer*>(user);
    transfer->uploadTotal = uploadTotal;
    transfer->uploaded = uploaded;
    return 0;
}

// Must run while the easy handle still exists, since the final URL and the length come from it.
// For a file URL the status and headers keep their defaults, even if header lines were collected.
URLResponse MakeResponse(URLConnection::Transfer* transfer)
{
    URLResponse response;
    char* url = nullptr;
    if (curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr)
        response.url = url;
    response.isHTTP = strncasecmp(response.url.c_str(), "http:", 5) == 0 ||
                      strncasecmp(response.url.c_str(), "https:", 6) == 0;
    if (response.isHTTP)
    {
        response.status = transfer->status;
        response.headers = transfer->headers;
    }
    // libcurl also gives -1 for an unknown length, so both cases read the same to the delegate.
    curl_off_t length = -1;
    if (curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        response.expectedLength = length;
    return response;
}
} // namespace

URLConnection::URLConnection(const URLRequest& request, URLConnectionDelegate* delegate)
    : m_Request(request), m_Delegate(delegate)
{
    Start();
}

URLConnection::~URLConnection()
{
    Cancel();
}

// Builds a fresh transfer from the stored request, at construction and again when Pump resends
// with credentials. m_Transfer is overwritten, so an earlier transfer must be cancelled first.
void URLConnection::Start()
{
    ConnectionState& state = State();
    CURLM* multi = Multi();
    auto* transfer = new Transfer;
    transfer->owner = this;
    transfer->id = state.nextId++;
    CURL* easy = transfer->easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, m_Request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Narrower than the line above: a file URL may be requested directly, but a redirect to one
    // fails.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    // libcurl calls the progress function only with this switched off, and upload events depend on
    // it.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer);
    if (!state.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, state.caFile.c_str());
    if (state.stallLimit > 0)
    {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The low-speed time takes whole seconds, the connect limit milliseconds: 2.5 gives 3 s
        // and 2500 ms, 0.4 gives 1 s and 400 ms. The lower bound of 1 matters because libcurl
        // reads 0 as no speed check, or as its own default connect time-out.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(std::lround(state.stallLimit))));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, long(std::lround(state.stallLimit * 1000.0))));
    }
    // libcurl sends a field with an empty value only when written as "name;"; "name:" would remove
    // the field instead.
    for (const auto& [name, value] : m_Request.headers)
        transfer->headerList = curl_slist_append(transfer->headerList,
                                                 (value.empty() ? name + ";" : name + ": " + value).c_str());
    // The body goes with the request, not after a 100 Continue.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
    if (m_Request.method == "POST")
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_Request.body.size()));
        // libcurl does not copy the body. It stays valid because m_Request belongs to the
        // connection, whose destructor cancels the transfer before the members go.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_Request.body.data());
    }
    if (m_ChallengeCount > 0)
    {
        // Basic goes with the request at once; Digest needs the server's nonce first.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(m_Digest ? CURLAUTH_DIGEST : CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_User.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_Password.c_str());
    }
    // The transfer is fully set up before libcurl can drive it. No delegate call happens here, so
    // the constructor returns before the first event.
    m_Transfer = transfer;
    state.transfers.push_back(transfer);
    curl_multi_add_handle(multi, easy);
    UpdatePumpTimer();
}

// Does nothing without a transfer, so it may be called repeatedly. m_Transfer is cleared first;
// pointers to the transfer held elsewhere are dead afterwards, which is why Pump looks it up by
// id.
void URLConnection::Cancel()
{
    Transfer* transfer = m_Transfer;
    if (transfer == nullptr)
        return;
    m_Transfer = nullptr;
    Detach(transfer);
    delete transfer;
    UpdatePumpTimer();
}

bool URLConnection::IsRunning() const
{
    return m_Transfer != nullptr;
}

// Works in three steps: libcurl moves data, finished transfers are marked, then events go out for
// each transfer. A finished POST whose counts, response and body all arrived in one pass gives
// four events: upload, response, data, finish.
int URLConnection::Pump()
{
    ConnectionState& state = State();
    if (state.multi == nullptr || state.transfers.empty())
        return 0;
    int running = 0;
    curl_multi_perform(state.multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(state.multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (Transfer* transfer : state.transfers)
            if (transfer->easy == message->easy_handle)
            {
                transfer->done = true;
                transfer->result = message->data.result;
                // With no body OnBody never ran, so the challenge check is made up for here.
                if (!transfer->bodyStarted && transfer->result == CURLE_OK)
                {
                    transfer->bodyStarted = true; // an empty body
                    CheckChallenge(transfer);
                }
            }
    }

    // The ids are copied because a delegate may change the list during the loop. Connections
    // started by an event are not in the copy and wait for the next pump.
    std::vector<uint64_t> ids;
    for (Transfer* transfer : state.transfers)
        ids.push_back(transfer->id);
    int events = 0;
    for (uint64_t id : ids)
    {
        // Each event may end or start connections: look the transfer up again.
        Transfer* transfer = FindTransfer(id);
        if (transfer == nullptr)
            continue;
        URLConnection* connection = transfer->owner;
        URLConnectionDelegate* delegate = connection->m_Delegate;
        // The total is 0 while libcurl knows of nothing to upload, so a plain GET gives no upload
        // event.
        if (transfer->uploaded != transfer->uploadReported && transfer->uploadTotal > 0)
        {
            transfer->uploadReported = transfer->uploaded;
            ++events;
            delegate->DidSendBodyData(*connection, transfer->uploaded, transfer->uploadTotal);
            if ((transfer = FindTransfer(id)) == nullptr)
                continue;
        }
        if (transfer->challenged)
        {
            if (!transfer->done)
                continue; // the challenge's body is not delivered
            // The count is 0 for the first challenge and 1 when the server refuses the first
            // credentials, so a delegate can tell when to give up.
            URLAuthenticationChallenge challenge;
            challenge.previousFailureCount = connection->m_ChallengeCount;
            challenge.scheme = transfer->scheme;
            challenge.realm = transfer->realm;
            ++events;
            const URLAuthenticationAnswer answer = delegate->DidReceiveAuthenticationChallenge(*connection, challenge);
            if ((transfer = FindTransfer(id)) == nullptr)
                continue;
            // Uses the old transfer's scheme before Cancel frees it. The restarted request has a
            // new id and is served from the next pump on; the held-back 401 body goes with the old
            // transfer.
            if (answer.kind == URLAuthenticationAnswer::kUseCredential)
            {
                connection->m_User = answer.user;
                connection->m_Password = answer.password;
                connection->m_Digest = EqualsNoCase(transfer->scheme, "Digest");
                ++connection->m_ChallengeCount;
                connection->Cancel();
                connection->Start();
                continue;
            }
            if (answer.kind == URLAuthenticationAnswer::kCancel)
            {
                connection->Cancel();
                delegate->DidFailWithError(*connection, "Authentication cancelled.");
                continue;
            }
            // The kept body then follows the response in this same pass.
            transfer->challenged = false; // the 401 as it is
        }
        // The response waits for body bytes or a successful end. A transfer that fails before
        // either reports only the failure.
        if (!transfer->responseDelivered && (!transfer->pending.empty() || (transfer->done && transfer->result == CURLE_OK)))
        {
            // Set before the call, so a pump from inside the event does not deliver the response
            // twice.
            transfer->responseDelivered = true;
            ++events;
            delegate->DidReceiveResponse(*connection, MakeResponse(transfer));
            if ((transfer = FindTransfer(id)) == nullptr)
                continue;
        }
        if (!transfer->pending.empty())
        {
            std::vector<uint8_t> data;
            // Takes the bytes out of the transfer, so they stay valid even if the delegate cancels
            // inside the event.
            data.swap(transfer->pending);
            ++events;
            delegate->DidReceiveData(*connection, data.data(), data.size());
            if ((transfer = FindTransfer(id)) == nullptr)
                continue;
        }
        if (transfer->done)
        {
            // The result is copied because Cancel frees the transfer. Cancelling first means
            // IsRunning is already false in the final event, and the connection is not touched
            // after it, so the delegate may destroy it there.
            const CURLcode result = transfer->result;
            connection->Cancel();
            ++events;
            if (result == CURLE_OK)
                delegate->DidFinishLoading(*connection);
            else
                delegate->DidFailWithError(*connection, curl_easy_strerror(result));
        }
    }
    UpdatePumpTimer();
    return events;
}

// 0.25 waits up to 250 ms; a negative time becomes 0 and only polls. Pump runs even when no socket
// woke the wait, so libcurl can act on its time-outs.
void URLConnection::WaitForActivity(double seconds)
{
    ConnectionState& state = State();
    if (state.multi == nullptr || state.transfers.empty())
        return;
    curl_multi_poll(state.multi, nullptr, 0, std::max(0, int(seconds * 1000.0)), nullptr);
    Pump();
}

// Also counts transfers that are finished but whose last event is not delivered yet.
size_t URLConnection::GetRunningCount()
{
    return State().transfers.size();
}

// Zero, negative and NaN values all store 0, which Start takes as no limit.
void URLConnection::SetStallLimit(double seconds)
{
    State().stallLimit = seconds > 0 ? seconds : 0.0;
}

double URLConnection::GetStallLimit()
{
    return State().stallLimit;
}

void URLConnection::SetCAFile(const std::string& path)
{
    State().caFile = path;
}

const std::string& URLConnection::GetCAFile()
{
    return State().caFile;
}

// An exact match wins, otherwise the hundreds digit picks the class: 418 is not listed, 418 / 100
// - 1 is 3, so "client error". The range check keeps that index within 0 to 4; 99 and 600 give
// "unknown".
std::string LocalizedStringForStatusCode(int status)
{
    static const struct
    {
        int status;
        const char* reason;
    } kReasons[] = {
        {100, "continue"}, {101, "switching protocols"}, {200, "ok"}, {201, "created"}, {202, "accepted"},
        {203, "non-authoritative information"}, {204, "no content"}, {205, "reset content"},
        {206, "partial content"}, {300, "multiple choices"}, {301, "moved permanently"}, {302, "found"},
        {303, "see other"}, {304, "not modified"}, {305, "use proxy"}, {307, "temporary redirect"},
        {308, "permanent redirect"}, {400, "bad request"}, {401, "unauthorized"}, {402, "payment required"},
        {403, "forbidden"}, {404, "not found"}, {405, "method not allowed"}, {406, "not acceptable"},
        {407, "proxy authentication required"}, {408, "request timeout"}, {409, "conflict"}, {410, "gone"},
        {411, "length required"}, {412, "precondition failed"}, {413, "content too large"},
        {414, "uri too long"}, {415, "unsupported media type"}, {416, "range not satisfiable"},
        {417, "expectation failed"}, {421, "misdirected request"}, {422, "unprocessable content"},
        {426, "upgrade required"}, {428, "precondition required"}, {429, "too many requests"},
        {431, "request header fields too large"}, {500, "internal server error"}, {501, "not implemented"},
        {502, "bad gateway"}, {503, "service unavailable"}, {504, "gateway timeout"},
        {505, "http version not supported"}, {511, "network authentication required"},
    };
    for (const auto& entry : kReasons)
        if (entry.status == status)
            return entry.reason;
    static const char* const kClasses[] = {"informational", "success", "redirected", "client error", "server error"};
    return status >= 100 && status < 600 ? kClasses[status / 100 - 1] : "unknown";
}
}
