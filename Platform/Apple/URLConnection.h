#pragma once
// The platform's URL connection over libcurl: one request (http, https or
// file), its events delivered to a delegate on the main thread. Every
// connection joins one multi handle that the main thread drives: the main
// run loop pumps it while connections run, and a caller that cannot wait
// for a turn (the player loop, a blocking wait) calls Pump itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace apple
{
// Header fields in order (names as given).
typedef std::vector<std::pair<std::string, std::string>> URLHeaderFields;

struct URLRequest
{
    std::string url;
    std::string method = "GET"; // "GET" or "POST"
    URLHeaderFields headers;
    std::vector<uint8_t> body;
};

struct URLResponse
{
    std::string url;           // the final URL (after redirects)
    bool isHTTP = false;       // http or https: status and headers are the server's
    int status = 0;            // the final status code (HTTP)
    URLHeaderFields headers;   // the final response's headers (HTTP)
    int64_t expectedLength = -1; // -1: unknown
};

struct URLAuthenticationChallenge
{
    int previousFailureCount = 0; // challenges of this connection answered before
    std::string scheme;           // "Basic" or "Digest" (answered with that)
    std::string realm;
};

struct URLAuthenticationAnswer
{
    enum Kind
    {
        kDefaultHandling, // the 401 response is delivered as it is
        kUseCredential,   // the request is sent again with user and password
        kCancel,          // the connection fails with "Authentication cancelled."
    };
    Kind kind = kDefaultHandling;
    std::string user, password;
};

class URLConnection;

// Every event on the main thread, in this order: a response, data, then
// exactly one of finish or failure (none after Cancel).
class URLConnectionDelegate
{
public:
    virtual void DidReceiveResponse(URLConnection& connection, const URLResponse& response) {}
    virtual void DidReceiveData(URLConnection& connection, const uint8_t* data, size_t length) {}
    virtual void DidFailWithError(URLConnection& connection, const std::string& description) {}
    virtual void DidFinishLoading(URLConnection& connection) {}
    virtual void DidSendBodyData(URLConnection& connection, int64_t written, int64_t expected) {}
    // A 401 with a challenge, before its response is delivered.
    virtual URLAuthenticationAnswer DidReceiveAuthenticationChallenge(URLConnection& connection,
                                                                      const URLAuthenticationChallenge& challenge)
    {
        return {};
    }

protected:
    ~URLConnectionDelegate() = default;
};

class URLConnection
{
public:
    // Starts at once (main thread). The delegate must outlive the connection
    // or its Cancel. A scheme other than http, https and file fails at the
    // first pump.
    URLConnection(const URLRequest& request, URLConnectionDelegate* delegate);
    // Cancels.
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Stops the transfer; no further event. Safe from inside an event.
    void Cancel();
    bool IsRunning() const;
    const URLRequest& GetRequest() const { return m_Request; }

    // Drives every connection and delivers their events (main thread).
    // Answers the number of events delivered.
    static int Pump();
    // Blocks at most the given seconds of real time until a connection's
    // socket has work (then Pump); returns at once with none running.
    static void WaitForActivity(double seconds);
    static size_t GetRunningCount();

    // A transfer that moves under 1 byte/s for this long (whole seconds, at
    // least 1; libcurl's speed is an average over its last few seconds), or
    // has not connected within it, fails with "Timeout was reached": a
    // server that holds a connection open must not hold its download for
    // ever. 0: no limit. Default 60 s (the platform request's idle
    // time-out). For connections started afterwards.
    static void SetStallLimit(double seconds);
    static double GetStallLimit();
    static constexpr double kDefaultStallLimit = 60.0;

    // Certificate authorities for https (a PEM file; empty: the system's).
    static void SetCAFile(const std::string& path);
    static const std::string& GetCAFile();

    struct Transfer; // libcurl's side, in the .cpp

private:
    friend struct Transfer;
    void Start();

    URLRequest m_Request;
    URLConnectionDelegate* m_Delegate;
    Transfer* m_Transfer = nullptr;
    int m_ChallengeCount = 0;
    std::string m_User, m_Password;
    bool m_Digest = false;
};

// The standard reason phrase of an HTTP status, lower-case ("not found");
// without one, its class's ("server error"), else "unknown".
std::string LocalizedStringForStatusCode(int status);
}
