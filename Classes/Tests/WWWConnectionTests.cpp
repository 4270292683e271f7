#include <gtest/gtest.h>
#include "Classes/Tests/CommandTestSupport.h"
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include "Classes/Velmo/WWWConnection.h"
#include "Platform/Apple/Tests/URLConnectionTestSupport.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Web/WWW.h"
#include "Runtime/Player/Web/Tests/WebStreamTestSupport.h"
#include "Runtime/Player/Web/WebStream.h"

// Named: unity builds put the shell's test files into one translation unit.
namespace wwwconnectiontest
{
namespace
{
using urltest::HttpRequest;
using urltest::HttpResponse;
using urltest::LoopbackServer;

std::vector<UInt8> RawWebFile(size_t secondSize = 5000)
{
    webtest::WebFileLayout layout;
    layout.compressed = false;
    layout.files = {{"first", "hello"}, {"second", std::string(secondSize, 'x')}};
    layout.checkpointFiles = {2};
    layout.levelsBeforeStreaming = 1;
    return webtest::MakeWebFile(layout);
}

// Ready to stream once its first level is in (the stream decodes whole blocks).
webtest::WebFileLayout ReadyEarlyLayout()
{
    webtest::WebFileLayout layout;
    layout.compressed = false;
    layout.files = {{"first", std::string(WebStream::kBlockSize + 1000, 'f')},
                    {"second", std::string(2 * WebStream::kBlockSize, 's')}};
    layout.checkpointFiles = {1, 2};
    layout.levelsBeforeStreaming = 1;
    return layout;
}

HttpResponse Serve(const HttpRequest& request)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    HttpResponse response;
    if (path == "/hello")
    {
        response.headers.push_back({"X-Reply", "yes"});
        response.body = "hello " + request.method + " " + request.body;
    }
    else if (path == "/moved")
    {
        response.status = 301;
        response.reason = "Moved Permanently";
        response.headers.push_back({"Location", "/hello"});
    }
    else if (path == "/broken")
    {
        response.status = 500;
        response.reason = "Oops";
        response.body = "trace";
    }
    else if (path == "/web" || path == "/slowweb")
    {
        const std::vector<UInt8> file = RawWebFile();
        response.body.assign(file.begin(), file.end());
        if (path == "/slowweb")
            response.holdAfter = 2000;
    }
    else if (path == "/stalledweb")
    {
        // Two whole blocks (its first level), then a connection held open.
        const std::vector<UInt8> file = webtest::MakeWebFile(ReadyEarlyLayout());
        response.body.assign(file.begin(), file.end());
        response.holdAfter = long(2 * WebStream::kBlockSize + 100);
        response.holdSeconds = 10; // a hang guard: the wait gives up long before
    }
    else if (path == "/cutweb")
    {
        std::vector<UInt8> file = RawWebFile();
        file.resize(webtest::HeaderSize(file) - 4);
        response.body.assign(file.begin(), file.end());
    }
    else if (path == "/empty")
    {
    }
    else if (path == "/huge" || path == "/largest")
    {
        // An announced length past what one allocation takes, then a short body.
        response.withoutLength = true;
        response.headers.push_back({"Content-Length", path == "/huge" ? "3000000000" : "4294967295"});
        response.body = "hello";
    }
    else if (path == "/shortweb")
    {
        const std::vector<UInt8> file = RawWebFile();
        response.body.assign(file.begin(), file.end() - 3);
    }
    else if (path == "/unsizedweb")
    {
        // Past one block of the stream, so that its header is read while the rest waits.
        const std::vector<UInt8> file = RawWebFile(200000);
        response.body.assign(file.begin(), file.end());
        response.holdAfter = 150000;
        response.withoutLength = true;
    }
    else if (path == "/slow")
    {
        response.body = std::string(10000, 's');
        response.holdAfter = 100;
    }
    else if (path == "/private")
    {
        if (request.Header("authorization") != "Basic YW5uOnNlY3JldA==") // ann:secret
        {
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.push_back({"WWW-Authenticate", "Basic realm=\"test\""});
        }
        else
            response.body = "welcome";
    }
    else
    {
        response.status = 404;
        response.reason = "Nope";
        response.body = "missing";
    }
    return response;
}

std::string Text(WWW& download)
{
    return std::string(reinterpret_cast<const char*>(download.GetData()), download.GetSize());
}

class WWWConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallWWWConnectionFactory(); }
    void TearDown() override
    {
        for (WWW* download : m_Downloads)
            download->Release();
        SetWWWFactory(nullptr, nullptr);
        apple::URLConnection::SetCAFile("");
        WWWConnection::SetWaitLimit(WWWConnection::kDefaultWaitLimit);
        EXPECT_EQ(apple::URLConnection::GetRunningCount(), 0u);
    }
    // Made, then run through the main run loop until done.
    WWW& Download(const std::string& url, const std::string& body = "", const WWWHeaders& headers = {})
    {
        WWW* download = Start(url, body, headers);
        EXPECT_TRUE(urltest::RunMainLoopUntil([&] { return download->IsDone(); })) << url;
        return *download;
    }
    WWW* Start(const std::string& url, const std::string& body = "", const WWWHeaders& headers = {})
    {
        WWW* download = CreateWWW(url.c_str(), body.data(), int(body.size()), headers, false, 0, 0);
        m_Downloads.push_back(download);
        return download;
    }

    LoopbackServer m_Server{&Serve};
    std::vector<WWW*> m_Downloads;
};

TEST_F(WWWConnectionTest, AGetCarriesTheHeadersAndGivesTheBytesAndResponseHeaders)
{
    WWW& download = Download(m_Server.Url("/hello"), "", {{"X-Test", "one"}});
    EXPECT_EQ(download.GetError(), "");
    EXPECT_EQ(Text(download), "hello GET ");
    EXPECT_TRUE(download.IsDataComplete());
    EXPECT_EQ(download.GetProgress(), 1.0f);
    EXPECT_EQ(download.GetUploadProgress(), 1.0f);
    EXPECT_EQ(download.GetETA(), 0.0);
    EXPECT_EQ(download.GetUrl(), m_Server.Url("/hello"));
    EXPECT_EQ(download.GetDownloadType(), WWW::kDownloadPlain);
    EXPECT_EQ(download.GetExpectedLength(), download.GetSize());
    EXPECT_NE(download.GetResponseHeaders().find("X-Reply: yes\n"), std::string::npos) << download.GetResponseHeaders();
    ASSERT_EQ(m_Server.Requests().size(), 1u);
    const HttpRequest request = m_Server.Requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.Header("x-test"), "one");
    EXPECT_EQ(request.Header("x-velmo-version"), "4.5.4p2");
}

TEST_F(WWWConnectionTest, APostSendsTheBodyWithItsLength)
{
    WWW& download = Download(m_Server.Url("/hello"), "a=1&b=2");
    EXPECT_EQ(Text(download), "hello POST a=1&b=2");
    ASSERT_EQ(m_Server.Requests().size(), 1u);
    EXPECT_EQ(m_Server.Requests()[0].method, "POST");
    EXPECT_EQ(m_Server.Requests()[0].Header("content-length"), "7");
}

TEST_F(WWWConnectionTest, ARedirectGivesTheFinalResponseAndKeepsTheUrl)
{
    WWW& download = Download(m_Server.Url("/moved"));
    EXPECT_EQ(download.GetError(), "");
    EXPECT_EQ(Text(download), "hello GET ");
    EXPECT_EQ(download.GetUrl(), m_Server.Url("/moved"));
    EXPECT_NE(download.GetResponseHeaders().find("X-Reply: yes\n"), std::string::npos);
    EXPECT_EQ(download.GetResponseHeaders().find("Location"), std::string::npos);
}

TEST_F(WWWConnectionTest, FailuresGiveTheStatusWithItsReasonOrTheTransportsText)
{
    const struct
    {
        std::string url;
        std::string error;
    } cases[] = {
        {m_Server.Url("/absent"), "404: not found"},
        {m_Server.Url("/broken"), "500: internal server error"},
        {"http://127.0.0.1:" + std::to_string(urltest::RefusedPort()) + "/x", "Couldn't connect to server"},
        {m_Server.Url("/private"), "Authentication cancelled."}, // no credentials to answer with
    };
    for (const auto& test : cases)
    {
        WWW& download = Download(test.url);
        EXPECT_EQ(download.GetError(), test.error) << test.url;
        EXPECT_TRUE(download.IsDataComplete()) << test.url;
        EXPECT_EQ(download.GetProgress(), 1.0f) << test.url;
    }
}

TEST_F(WWWConnectionTest, TheUrlsCredentialsAnswerTheFirstChallengeAndTheQueryStays)
{
    const std::string plain = m_Server.Url("/private?x=1#top");
    const std::string withUser = "http://ann:secret@" + plain.substr(7);
    WWW& good = Download(withUser);
    EXPECT_EQ(good.GetError(), "");
    EXPECT_EQ(Text(good), "welcome");
    EXPECT_EQ(good.GetUrl(), plain);
    ASSERT_EQ(m_Server.Requests().size(), 2u);
    EXPECT_EQ(m_Server.Requests()[1].target, "/private?x=1");

    WWW& bad = Download("http://ann:wrong@" + plain.substr(7));
    EXPECT_EQ(bad.GetError(), "Authentication cancelled.");
    EXPECT_EQ(m_Server.Requests().size(), 4u); // one attempt with the credentials
}

TEST_F(WWWConnectionTest, ExtractingTheUserAndPasswordRebuildsTheUrlWithoutThem)
{
    const struct
    {
        const char* url;
        const char* rebuilt;
        const char* user;
        const char* password;
    } cases[] = {
        {"http://a:b@host/path", "http://host/path", "a", "b"},
        {"https://a:b@host:8080/p?q=1#f", "https://host:8080/p?q=1#f", "a", "b"},
        {"http://a%40x:p%3Aw@host", "http://host", "a@x", "p:w"},
        {"http://user@host/p", "http://host/p", "user", ""},
        {"http://host/p?mail=a@b", "http://host/p?mail=a@b", "", ""},
        {"file:///tmp/x", "file:///tmp/x", "", ""},
    };
    for (const auto& test : cases)
    {
        VelmoWWWConnectionDelegate delegate(test.url, nullptr);
        EXPECT_EQ(delegate.url(), test.rebuilt) << test.url;
        EXPECT_EQ(delegate.user(), test.user) << test.url;
        EXPECT_EQ(delegate.password(), test.password) << test.url;
    }
}

TEST_F(WWWConnectionTest, CancelEndsTheDownloadAtOnce)
{
    WWW* download = Start(m_Server.Url("/slow"));
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] { return download->GetPartialSize() > 0; }));
    EXPECT_FALSE(download->IsDone());
    download->Cancel();
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetError(), "Download cancelled.");
    EXPECT_EQ(apple::URLConnection::GetRunningCount(), 0u);
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] { return m_Server.ClosedByClient() == 1; }));
    EXPECT_EQ(download->GetSize(), 100u);
}

TEST_F(WWWConnectionTest, ACancelledWebFileFeedsItsStreamTheEnd)
{
    WWW* download = Start(m_Server.Url("/slowweb"));
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] { return download->GetWebStream() != nullptr; }));
    download->Cancel();
    EXPECT_TRUE(download->GetWebStream()->IsAllDataReceived());
    download->WaitForWebStream();
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetError(), "Download cancelled.");
}

// No turn of the run loop: the wait runs the connection itself.
TEST_F(WWWConnectionTest, WaitingForTheWebStreamRunsTheTransferToItsEnd)
{
    WWW* download = Start(m_Server.Url("/web"));
    download->WaitForWebStream();
    EXPECT_TRUE(download->IsTransferDone());
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->GetWebStream()->IsFinished());
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetError(), "");
    EXPECT_EQ(download->GetWebStreamFileSize(), RawWebFile().size());
}

// Ready early, then held by the server: the wait ends the transfer instead of waiting for the server.
TEST_F(WWWConnectionTest, WaitingForAReadyDownloadEndsAStalledTransfer)
{
    EXPECT_EQ(WWWConnection::GetWaitLimit(), WWWConnection::kDefaultWaitLimit);
    WWWConnection::SetWaitLimit(1);
    WWW* download = Start(m_Server.Url("/stalledweb"));
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] {
        WebStream::UpdateAll();
        return download->IsDone();
    }));
    EXPECT_FALSE(download->IsTransferDone());
    download->WaitForWebStream();
    EXPECT_TRUE(download->IsTransferDone());
    EXPECT_EQ(download->GetError(), "The download stalled: nothing arrived for 1 s.");
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->GetWebStream()->IsAllDataReceived());
    EXPECT_EQ(apple::URLConnection::GetRunningCount(), 0u);
}

TEST_F(WWWConnectionTest, AStreamFailureIsTheDownloadsError)
{
    WWW* download = Start(m_Server.Url("/shortweb"));
    download->WaitForWebStream();
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetError(), "Bad file length. URL: " + m_Server.Url("/shortweb"));
}

TEST_F(WWWConnectionTest, WithoutAContentLengthTheWebFilesSizeIsExpected)
{
    WWW* download = Start(m_Server.Url("/unsizedweb"));
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] { return download->GetWebStreamFileSize() != 0; }));
    EXPECT_EQ(download->GetExpectedLength(), RawWebFile(200000).size());
    EXPECT_EQ(download->GetProgress(), 0.0f);
    EXPECT_EQ(download->GetUploadProgress(), 1.0f);
    download->Cancel();
}

TEST_F(WWWConnectionTest, AFileUrlIsRead)
{
    TemporaryFolder folder;
    std::ofstream(folder / "page.txt") << "on disk";
    WWW& download = Download("file://" + (folder / "page.txt"));
    EXPECT_EQ(download.GetError(), "");
    EXPECT_EQ(Text(download), "on disk");
    EXPECT_EQ(download.GetResponseHeaders(), "");
}

class WWWConnectionTlsTest : public WWWConnectionTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(urltest::TestCertificates::Get().Ok()) << "the openssl command failed";
        WWWConnectionTest::SetUp();
    }
    LoopbackServer m_TlsServer{&Serve, true};
};

TEST_F(WWWConnectionTlsTest, HttpsWithTheTestsCaAndAnUnknownCaRefused)
{
    apple::URLConnection::SetCAFile(urltest::TestCertificates::Get().CaFile());
    WWW& trusted = Download(m_TlsServer.Url("/hello"));
    EXPECT_EQ(trusted.GetError(), "");
    EXPECT_EQ(Text(trusted), "hello GET ");
    ASSERT_EQ(m_TlsServer.Requests().size(), 1u);
    EXPECT_EQ(m_TlsServer.Requests()[0].Header("x-velmo-version"), "4.5.4p2");

    apple::URLConnection::SetCAFile(urltest::TestCertificates::Get().OtherCaFile());
    WWW& refused = Download(m_TlsServer.Url("/hello"));
    EXPECT_EQ(refused.GetError(), "SSL peer certificate or SSH remote key was not OK");
    EXPECT_EQ(refused.GetSize(), 0u);
}

// The classes are looked up by name at each request.
int s_CustomDelegates = 0;
VelmoWWWConnectionDelegate* MakeCountingDelegate(const std::string& url, WWWConnection* udata)
{
    ++s_CustomDelegates;
    return new VelmoWWWConnectionDelegate(url, udata);
}

TEST_F(WWWConnectionTest, TheDelegateClassIsLookedUpByName)
{
    s_CustomDelegates = 0; // a repeated run starts counting again
    RegisterWWWDelegateClass("CountingDelegate", &MakeCountingDelegate);
    const char* previous = WWWDelegateClassName;
    WWWDelegateClassName = "CountingDelegate";
    EXPECT_EQ(Download(m_Server.Url("/hello")).GetError(), "");
    EXPECT_EQ(s_CustomDelegates, 1);

    WWWDelegateClassName = "Unknown";
    {
        LogCapture log;
        WWW* download = Start(m_Server.Url("/hello"));
        EXPECT_TRUE(download->IsDone());
        EXPECT_NE(download->GetError(), "");
        EXPECT_TRUE(log.Contains("You MUST subclass VelmoWWWConnectionDelegate")) << log.Console();
    }
    WWWDelegateClassName = previous;
}
// ---- a script waiting for a download

std::vector<std::string> s_Journal;

class DownloadScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", DownloadScript, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(Fetch)

public:
    managed::Ref<managed::IEnumerator> Fetch()
    {
        s_Journal.push_back("yield");
        co_yield s_Handle;
        ::WWW* download = static_cast<::WWW*>(s_Handle->m_Ptr);
        s_Journal.push_back("resumed " + Text(*download));
    }
    static managed::Ref<VelmoEngine::WWW> s_Handle;
};
managed::Ref<VelmoEngine::WWW> DownloadScript::s_Handle;
constexpr const char* kImage = "ShellDownloadScripts";
monotest::ScriptImageRegistration s_Scripts(kImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<DownloadScript>(image);
});

class WWWConnectionScriptTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        monotest::MonoTest::SetUp();
        InstallWWWConnectionFactory();
        SetCoroutineAsyncHooks(&m_Hooks);
        m_GameObject = CreateGameObject("Fetcher", "Transform", nullptr);
        EngineString error;
        m_Behaviour = static_cast<MonoBehaviour*>(
            AddComponent(*m_GameObject, MonoBehaviour::kClassID,
                         ToScriptingClass(monotest::FindScriptClass("DownloadScript", "", kImage)), &error));
        ASSERT_NE(m_Behaviour, nullptr) << error;
        s_Journal.clear();
    }
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectChecked(m_GameObject);
        SetCoroutineAsyncHooks(nullptr);
        if (DownloadScript::s_Handle)
        {
            static_cast<::WWW*>(DownloadScript::s_Handle->m_Ptr)->Release();
            DownloadScript::s_Handle->m_Ptr = nullptr; // its bindings are not the test's
        }
        DownloadScript::s_Handle.Reset();
        managed::RunPendingFinalizers();
        SetWWWFactory(nullptr, nullptr);
    }

    PlayerCoroutineAsyncHooks m_Hooks;
    LoopbackServer m_Server{&Serve};
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};

// Frames of the shell: the run loop's turn (the transfer), then the delayed calls (the poll).
TEST_F(WWWConnectionScriptTest, ACoroutineYieldingADownloadResumesWhenItIsDone)
{
    DownloadScript::s_Handle = managed::New<VelmoEngine::WWW>();
    DownloadScript::s_Handle->m_Ptr = CreateWWW(m_Server.Url("/hello").c_str(), nullptr, 0, {}, false, 0, 0);
    ASSERT_NE(m_Behaviour->StartCoroutineByName("Fetch", nullptr), nullptr);
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"yield"}));
    EXPECT_TRUE(urltest::RunMainLoopUntil([&] {
        GetTimeManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
        return s_Journal.size() == 2;
    }));
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"yield", "resumed hello GET "}));
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    EXPECT_EQ(static_cast<::WWW*>(DownloadScript::s_Handle->m_Ptr)->GetReferenceCount(), 1);
}

// ---- the download command end to end

using FetchRun = commandtest::CommandRun;

// Standard error joined to the output; environment: "NAME=value " settings.
FetchRun RunFetch(const std::string& arguments, const std::string& environment = "")
{
    return commandtest::RunShellCommand(environment + VELMO_FETCH_COMMAND + " " + arguments);
}

TEST(FetchCommand, AnAnnouncedLengthPastMemoryFailsTheDownloadNotTheProcess)
{
    LoopbackServer server(&Serve);
    for (const char* path : {"/huge", "/largest"})
    {
        const FetchRun run = RunFetch(server.Url(path));
        EXPECT_EQ(run.code, 1) << path << ": " << run.out;
        EXPECT_NE(run.out.find("velmo-fetch: Transferred a partial file"), std::string::npos) << path << ": " << run.out;
    }
}

// Exit 0 only for a web file read whole; what the body was, printed.
TEST(FetchCommand, TheExitCodeSaysWhetherAWebFileWasReadWhole)
{
    LoopbackServer server(&Serve);
    const struct
    {
        std::string arguments;
        int code;
        const char* out;
    } cases[] = {
        {server.Url("/web"), 0, "not an asset bundle"},
        {server.Url("/hello"), 3, "10 bytes, not a web file"},
        {server.Url("/empty"), 3, "0 bytes, not a web file"},
        {server.Url("/cutweb"), 3, "bytes, a web file cut inside its header"},
        {server.Url("/absent"), 1, "velmo-fetch: 404: not found"},
        {server.Url("/web") + " --timeout soon", 2, "usage: velmo-fetch"},
        {"--cache", 2, "usage: velmo-fetch"},
    };
    for (const auto& c : cases)
    {
        const FetchRun run = RunFetch(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments << ": " << run.out;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << ": " << run.out;
    }
}

// "cached as" only when the download went to the cache; a cache that cannot
// take it leaves the download in memory, and the command says so.
TEST(FetchCommand, ADownloadTheCacheDidNotTakeIsNotReportedCached)
{
    LoopbackServer server(&Serve);
    TemporaryFolder folder;
    std::ofstream(folder / "plain") << "a file where the library's folder would be";
    const struct
    {
        std::string library;
        bool cached;
    } cases[] = {{folder / "plain/Library", false}, {folder / "Library", true}};
    for (const auto& c : cases)
    {
        const FetchRun run = RunFetch(server.Url("/web") + " --cache", "VELMO_LIBRARY_PATH='" + c.library + "' ");
        EXPECT_EQ(run.code, 0) << c.library << ": " << run.out;
        const size_t cachedAs = run.out.find("cached as " + c.library + "/");
        EXPECT_EQ(cachedAs != std::string::npos, c.cached) << c.library << ": " << run.out;
        EXPECT_EQ(run.out.find("not cached: the download cache did not take it") != std::string::npos, !c.cached)
            << c.library << ": " << run.out;
        if (cachedAs != std::string::npos)
        {
            const size_t begin = cachedAs + 10;
            EXPECT_EQ(access(run.out.substr(begin, run.out.find('\n', begin) - begin).c_str(), F_OK), 0) << run.out;
        }
    }
}

// A web file ready early from a server that then holds the connection: the
// time-out covers the download to its last byte.
TEST(FetchCommand, AReadyDownloadThatStallsEndsAtTheTimeOut)
{
    LoopbackServer server(&Serve);
    const FetchRun run = RunFetch(server.Url("/stalledweb") + " --timeout 1");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("velmo-fetch: " + server.Url("/stalledweb") + " did not finish in 1 s"), std::string::npos)
        << run.out;
    EXPECT_TRUE(urltest::RunMainLoopUntil([&] { return server.ClosedByClient() == 1; })) << "the server closed first";
}
} // namespace
} // namespace wwwconnectiontest
