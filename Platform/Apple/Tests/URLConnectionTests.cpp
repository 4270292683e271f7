/*
 * Drives real transfers against a loopback server and checks which delegate calls a connection
 * makes, and in what order. A test builds a request, Run pumps the main run loop until the
 * recording delegate has seen an end event, and the expectations then read the delegate's records
 * and the server's request list. Serve picks its answer by path, so the path chosen in a test
 * selects the behaviour under test. The CA file and the stall limit are static settings, so the
 * fixture puts them back after each test. The TLS fixture adds a second server that uses the same
 * pages.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/Apple/URLConnection.h"
#include "Platform/Apple/Tests/URLConnectionTestSupport.h"

namespace urlconnectiontest
{
namespace
{
using urltest::HttpRequest;
using urltest::HttpResponse;
using urltest::LoopbackServer;

// The events of one connection, in order.
class RecordingDelegate final : public apple::URLConnectionDelegate
{
public:
    void DidReceiveResponse(apple::URLConnection&, const apple::URLResponse& received) override
    {
        // The response is copied out, so a test can still read it after the connection is gone. A
        // second response would overwrite the first, but it would also show up as another entry in
        // events.
        events.push_back("response");
        response = received;
    }
    void DidReceiveData(apple::URLConnection& connection, const uint8_t* bytes, size_t length) override
    {
        // Consecutive chunks count as one event, because how a body is split into chunks is up to
        // the transport. Three chunks after a response give "response", "data", not three "data"
        // entries, so tests can compare the whole list.
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        data.append(reinterpret_cast<const char*>(bytes), length);
        // Cancels from inside the callback, so the connection must cope with being stopped while
        // it is still delivering data.
        if (cancelOnData)
            connection.Cancel();
    }
    void DidFailWithError(apple::URLConnection&, const std::string& description) override
    {
        events.push_back("failed");
        error = description;
    }
    void DidFinishLoading(apple::URLConnection&) override { events.push_back("finished"); }
    void DidSendBodyData(apple::URLConnection&, int64_t written, int64_t expected) override
    {
        // Overwrites the earlier values, so after the run these hold the last progress report.
        // They add no entry to events, which keeps the expected lists independent of how often
        // progress is told.
        uploaded = written;
        uploadExpected = expected;
    }
    apple::URLAuthenticationAnswer DidReceiveAuthenticationChallenge(
        apple::URLConnection&, const apple::URLAuthenticationChallenge& challenge) override
    {
        // The failure count and realm go into the text, so the first challenge for realm "test" is
        // recorded as "challenge 0 test".
        events.push_back("challenge " + std::to_string(challenge.previousFailureCount) + " " + challenge.realm);
        apple::URLAuthenticationAnswer answer;
        // Gives the credential once and cancels on the next challenge. Without the second branch a
        // wrong password would be offered again for as long as the server refuses it.
        answer.kind = challenge.previousFailureCount == 0 ? apple::URLAuthenticationAnswer::kUseCredential
                                                          : apple::URLAuthenticationAnswer::kCancel;
        answer.user = "ann";
        answer.password = password;
        return answer;
    }

    bool Ended() const
    {
        // A transfer ends in exactly one of these two events, and it must be the last one
        // recorded. A cancelled connection records neither, so Run cannot be used to wait for it.
        return !events.empty() && (events.back() == "finished" || events.back() == "failed");
    }
    std::string Header(const std::string& name) const
    {
        // Compares names case-sensitively and takes the first match. A missing header gives a
        // visible marker that differs from a header with no value.
        for (const auto& [field, value] : response.headers)
            if (field == name)
                return value;
        return "<none>";
    }

    std::vector<std::string> events;
    apple::URLResponse response;
    std::string data;
    std::string error;
    std::string password = "secret";
    int64_t uploaded = 0, uploadExpected = 0;
    bool cancelOnData = false;
};

// The test server's pages.
HttpResponse Serve(const HttpRequest& request)
{
    // Status and reason are set just for the pages that differ from the 200 the tests expect
    // elsewhere. The answer depends on the request alone, so several servers can share this
    // function.
    HttpResponse response;
    if (request.target == "/hello")
    {
        response.headers.push_back({"X-Reply", "yes"});
        // Echoes what arrived, with fixed spaces between the parts. A GET with X-Test "one" and no
        // body gives "hello GET one " with a trailing space.
        response.body = "hello " + request.method + " " + request.Header("x-test") + " " + request.body;
    }
    else if (request.target == "/moved")
    {
        response.status = 302;
        response.reason = "Found";
        response.headers.push_back({"Location", "/hello"});
        // Marks the intermediate answer, so a test can tell whether its headers leak into the
        // final response.
        response.headers.push_back({"X-Moved", "1"});
    }
    else if (request.target == "/loop")
    {
        response.status = 302;
        response.reason = "Found";
        // Points back to itself, so the client's own redirect limit is what ends the chain.
        response.headers.push_back({"Location", "/loop"});
    }
    else if (request.target == "/slow")
    {
        // The body is far longer than the part sent before the hold, so the transfer is still
        // unfinished when the client cancels after the first 100 bytes.
        response.body = std::string(10000, 's');
        response.holdAfter = 100;
    }
    else if (request.target == "/stall-head" || request.target == "/stall-body")
    {
        response.body = std::string(10000, 's');
        // One byte: libcurl's speed is an average over the last seconds.
        response.holdAfter = request.target == "/stall-head" ? 0 : 1;
        response.holdSeconds = 10; // a hang guard: the limit ends the transfer long before
    }
    else if (request.target == "/private")
    {
        // "ann:secret" in Basic.
        if (request.Header("authorization") != "Basic YW5uOnNlY3JldA==")
        {
            // A missing and a wrong authorization header get the same answer, so a client that
            // sends a bad password is challenged a second time.
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.push_back({"WWW-Authenticate", "Basic realm=\"test\""});
            response.body = "no";
        }
        else
            response.body = "welcome";
    }
    else
    {
        response.status = 404;
        response.reason = "Not Found";
        response.body = "missing";
    }
    return response;
}

class URLConnectionTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // These settings outlive the fixture; left alone, a CA file or a short limit from one test
        // would change the next.
        apple::URLConnection::SetCAFile("");
        apple::URLConnection::SetStallLimit(apple::URLConnection::kDefaultStallLimit);
        // Catches a connection that a test leaves running. It is checked after the test body, when
        // connections local to the body are already destroyed.
        EXPECT_EQ(apple::URLConnection::GetRunningCount(), 0u);
    }
    // Runs one request to its end through the main run loop.
    void Run(const apple::URLRequest& request, RecordingDelegate& delegate)
    {
        // The connection lives just for this call, while the delegate belongs to the caller and
        // can be read afterwards.
        apple::URLConnection connection(request, &delegate);
        // A failed assertion here returns from Run but not from the calling test, whose own
        // expectations still execute.
        ASSERT_TRUE(urltest::RunMainLoopUntil([&] { return delegate.Ended(); }));
        EXPECT_FALSE(connection.IsRunning());
    }
    apple::URLRequest Get(const std::string& url)
    {
        apple::URLRequest request;
        request.url = url;
        return request;
    }

    // The test framework builds a new fixture for each test, so the request list starts empty and
    // the exact counts below hold.
    LoopbackServer m_Server{&Serve};
};

TEST_F(URLConnectionTest, AGetSendsItsHeadersAndDeliversResponseDataAndFinishOnTheMainLoop)
{
    RecordingDelegate delegate;
    apple::URLRequest request = Get(m_Server.Url("/hello"));
    request.headers.push_back({"X-Test", "one"});
    Run(request, delegate);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"response", "data", "finished"}));
    EXPECT_TRUE(delegate.response.isHTTP);
    EXPECT_EQ(delegate.response.status, 200);
    // The announced length must match the bytes delivered, here the 14 of "hello GET one ".
    EXPECT_EQ(delegate.response.expectedLength, int64_t(delegate.data.size()));
    EXPECT_EQ(delegate.Header("X-Reply"), "yes");
    EXPECT_EQ(delegate.data, "hello GET one ");
}

TEST_F(URLConnectionTest, APostSendsItsBodyAndReportsTheUpload)
{
    RecordingDelegate delegate;
    apple::URLRequest request = Get(m_Server.Url("/hello"));
    request.method = "POST";
    request.headers.push_back({"X-Test", "two"});
    request.body = {'a', '=', '1'};
    Run(request, delegate);
    EXPECT_EQ(delegate.data, "hello POST two a=1");
    // Must be fatal, because the next line indexes the first request.
    ASSERT_EQ(m_Server.Requests().size(), 1u);
    EXPECT_EQ(m_Server.Requests()[0].Header("content-length"), "3");
    EXPECT_EQ(delegate.uploaded, 3);
    EXPECT_EQ(delegate.uploadExpected, 3);
}

TEST_F(URLConnectionTest, ARedirectIsFollowedAndTheFinalResponseIsDelivered)
{
    RecordingDelegate delegate;
    Run(Get(m_Server.Url("/moved")), delegate);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"response", "data", "finished"}));
    EXPECT_EQ(delegate.response.status, 200);
    // The response carries the address reached after the redirect, not the one that was asked for.
    EXPECT_EQ(delegate.response.url, m_Server.Url("/hello"));
    EXPECT_EQ(delegate.Header("X-Reply"), "yes");
    EXPECT_EQ(delegate.Header("X-Moved"), "<none>");
    EXPECT_EQ(m_Server.Requests().size(), 2u);
}

// Failures before any response: the transport's text, no response event.
TEST_F(URLConnectionTest, TransportFailuresGiveLibcurlsText)
{
    // The cases share one server, but just the second one contacts it, so the request count after
    // the loop belongs to that case alone.
    const struct
    {
        std::string url;
        const char* error;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(urltest::RefusedPort()) + "/", "Couldn't connect to server"},
        {m_Server.Url("/loop"), "Number of redirects hit maximum amount"},
        {"ftp://127.0.0.1/x", "Unsupported protocol"},
        {"file:///nonexistent/velmo/file", "Couldn't read a file:// file"},
    };
    for (const auto& test : cases)
    {
        RecordingDelegate delegate;
        Run(Get(test.url), delegate);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"failed"})) << test.url;
        EXPECT_EQ(delegate.error, test.error) << test.url;
    }
    EXPECT_EQ(m_Server.Requests().size(), 11u); // the loop's first request and its ten redirects
}

// A server that holds the connection open: the stall limit fails the transfer.
TEST_F(URLConnectionTest, AStalledTransferFailsAfterTheStallLimit)
{
    // Also depends on the fixture's TearDown having restored the limit after earlier tests.
    EXPECT_EQ(apple::URLConnection::GetStallLimit(), apple::URLConnection::kDefaultStallLimit);
    apple::URLConnection::SetStallLimit(1);
    const struct
    {
        const char* path;
        // Matches the hold points in Serve: nothing arrives before the first hold, one byte before
        // the second.
        size_t received;
    } cases[] = {{"/stall-head", 0}, {"/stall-body", 1}};
    for (const auto& test : cases)
    {
        RecordingDelegate delegate;
        Run(Get(m_Server.Url(test.path)), delegate);
        // Looks at the last event alone, since the two cases stall at different stages and need
        // not record the same events before it.
        EXPECT_EQ(delegate.events.back(), "failed") << test.path;
        EXPECT_EQ(delegate.error, "Timeout was reached") << test.path;
        EXPECT_EQ(delegate.data.size(), test.received) << test.path;
    }
}

TEST_F(URLConnectionTest, AnErrorStatusIsAResponseLikeAnyOther)
{
    RecordingDelegate delegate;
    Run(Get(m_Server.Url("/absent")), delegate);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"response", "data", "finished"}));
    EXPECT_EQ(delegate.response.status, 404);
    EXPECT_EQ(delegate.data, "missing");
}

TEST_F(URLConnectionTest, AFileUrlIsReadWithoutHttpStatusOrHeaders)
{
    TemporaryFolder folder;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // connection opens the file.
    std::ofstream(folder / "page.txt") << "on disk";
    RecordingDelegate delegate;
    Run(Get("file://" + (folder / "page.txt")), delegate);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"response", "data", "finished"}));
    EXPECT_FALSE(delegate.response.isHTTP);
    EXPECT_TRUE(delegate.response.headers.empty());
    EXPECT_EQ(delegate.data, "on disk");
}

TEST_F(URLConnectionTest, ACancelledConnectionDeliversNothingMoreAndClosesItsSocket)
{
    RecordingDelegate delegate;
    delegate.cancelOnData = true;
    // Built here instead of through Run, because a cancelled connection never reports an end and
    // must stay alive for the checks below.
    apple::URLConnection connection(Get(m_Server.Url("/slow")), &delegate);
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] { return !delegate.data.empty(); }));
    EXPECT_FALSE(connection.IsRunning());
    EXPECT_EQ(apple::URLConnection::GetRunningCount(), 0u);
    // The server notices the closed socket a little later than the client closes it, so this has
    // to wait.
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] { return m_Server.ClosedByClient() == 1; }));
    // Gives a late callback several chances to arrive before the records are compared.
    for (int i = 0; i < 5; ++i)
        apple::URLConnection::Pump();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"response", "data"}));
    EXPECT_EQ(delegate.data, std::string(100, 's'));
}

// A challenge is answered once with the credential; a second one is cancelled.
TEST_F(URLConnectionTest, AChallengeIsAnsweredByTheDelegate)
{
    RecordingDelegate good;
    Run(Get(m_Server.Url("/private")), good);
    // The challenge comes before any response event: the 401 that caused it is not delivered, and
    // the list starts its response with the accepted request.
    EXPECT_EQ(good.events, (std::vector<std::string>{"challenge 0 test", "response", "data", "finished"}));
    EXPECT_EQ(good.data, "welcome");
    EXPECT_EQ(m_Server.Requests().size(), 2u); // Basic goes with the second request at once

    RecordingDelegate bad;
    bad.password = "wrong";
    Run(Get(m_Server.Url("/private")), bad);
    // The wrong password is refused once, the second challenge arrives with a failure count of 1,
    // and the delegate's cancel turns into a failure.
    EXPECT_EQ(bad.events, (std::vector<std::string>{"challenge 0 test", "challenge 1 test", "failed"}));
    EXPECT_EQ(bad.error, "Authentication cancelled.");
    // Serve sends "no" with its 401, and that text must not reach the delegate.
    EXPECT_TRUE(bad.data.empty());
}

class URLConnectionTlsTest : public URLConnectionTest
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so missing certificates do
    // not appear as connection errors.
    void SetUp() override { ASSERT_TRUE(urltest::TestCertificates::Get().Ok()) << "the openssl command failed"; }
    LoopbackServer m_TlsServer{&Serve, true};
};

TEST_F(URLConnectionTlsTest, HttpsWithTheTestsCaSucceedsAndAnUnknownCaIsRefused)
{
    apple::URLConnection::SetCAFile(urltest::TestCertificates::Get().CaFile());
    RecordingDelegate trusted;
    Run(Get(m_TlsServer.Url("/hello")), trusted);
    EXPECT_EQ(trusted.events, (std::vector<std::string>{"response", "data", "finished"}));
    // Two spaces at the end: there is neither an X-Test header nor a body, but their separators
    // remain.
    EXPECT_EQ(trusted.data, "hello GET  ");

    apple::URLConnection::SetCAFile(urltest::TestCertificates::Get().OtherCaFile());
    RecordingDelegate refused;
    Run(Get(m_TlsServer.Url("/hello")), refused);
    EXPECT_EQ(refused.events, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(refused.error, "SSL peer certificate or SSH remote key was not OK");
    // Still the one request from the first run, as the refused handshake ends before a request is
    // sent.
    EXPECT_EQ(m_TlsServer.Requests().size(), 1u);
}

TEST(URLConnectionStatusText, ReasonsAreTheStandardPhrasesInLowerCase)
{
    // Codes with a phrase of their own come first. 299 and 599 have none and fall back to the
    // phrase of their hundred, while 99 and 600 lie just outside the range of status codes.
    const std::pair<int, const char*> cases[] = {
        {200, "ok"}, {404, "not found"}, {500, "internal server error"}, {503, "service unavailable"},
        {299, "success"}, {599, "server error"}, {99, "unknown"}, {600, "unknown"},
    };
    for (const auto& [status, reason] : cases)
        EXPECT_EQ(apple::LocalizedStringForStatusCode(status), reason) << status;
}
} // namespace
} // namespace urlconnectiontest
