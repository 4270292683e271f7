/*
 * Drives downloads through a fake transport whose bytes the test pushes in by hand. Receive stores
 * the bytes and then calls OnDataReceived, which runs the base's header test and web-stream feed.
 * The first fixture covers the factory, the reference count, the header test and the error text.
 * The second adds a game object with a script, and there completion takes two steps: Receive marks
 * the download done, and RunFrame lets the delayed-call poll notice it. The factory, the recorded
 * call, the journal and the destruction counter are globals, so tests reset them, overwrite them
 * or compare with a value taken earlier.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Player/Web/Tests/WebStreamTestSupport.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Web/WWW.h"

// Named: unity builds put the player's test files into one translation unit.
namespace wwwtest
{
namespace
{
// A download whose bytes the test hands over.
class FakeWWW final : public WWW
{
public:
    explicit FakeWWW(std::string url = "http://fake/file.unity3d", bool cached = false, int version = 0, UInt32 crc = 0)
        : WWW(cached, version, crc), m_Url(std::move(url))
    {
    }

    // Bytes and flag are stored before OnDataReceived because FeedWebStream reads them back
    // through GetPartialData and GetPartialSize. Called the other way round, the feed would miss
    // the newest piece.
    void Receive(const std::vector<UInt8>& bytes, bool isDone)
    {
        m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
        // Done is sticky: a later piece passed with false cannot undo it.
        m_Done = m_Done || isDone;
        OnDataReceived(isDone);
    }
    // Built from the string's range, so embedded zero bytes are kept and no terminator is added.
    void Receive(const std::string& text, bool isDone) { Receive(std::vector<UInt8>(text.begin(), text.end()), isDone); }

    const UInt8* GetData() override { return m_Data.data(); }
    const UInt8* GetPartialData() override { return m_Data.data(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() override { return m_Data.size(); }
    double GetETA() override { return 0; }
    // Counts open locks, so a balanced run of Lock and Unlock ends at 0 and a forgotten Unlock
    // shows as a positive number.
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    void Cancel() override {}
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return m_Url; }
    bool IsDataComplete() override { return m_Done; }
    // Returns at once without a stream. With one it blocks until the decode thread has caught up,
    // so tests call it before they read the stream's final state.
    void WaitForWebStream() override
    {
        if (GetWebStream() != nullptr)
            GetWebStream()->WaitForDecodeThread();
    }
    int GetDownloadType() override { return kDownloadPlain; }
    bool IsTransferDone() override { return m_Done; }
    void OnDataReceived(bool isDone) override { FeedWebStream(isDone); }
    size_t GetExpectedLength() override { return 0; }

    int locks = 0;
    // Static because it has to outlive the objects it counts. Nothing resets it, so a test
    // compares with the value it read at its start.
    static int s_Destroyed;

private:
    // Private, so a FakeWWW can't live on the stack or be deleted directly. It has to come from
    // new and end through Release.
    ~FakeWWW() override { ++s_Destroyed; }
    std::string m_Url;
    std::vector<UInt8> m_Data;
    bool m_Done = false;
};
int FakeWWW::s_Destroyed = 0;

// What the factory was asked for.
struct FactoryCall
{
    std::string url;
    // The address as passed, not a copy of the body, so tests compare pointers.
    const void* postData = nullptr;
    int postLength = 0;
    WWWHeaders headers;
};
FactoryCall s_LastCall;
// Sees the arguments after CreateWWW has adjusted them: the header map includes the version
// header, and a rejected body is already null with length 0.
WWW* RecordingFactory(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                      int cacheVersion, UInt32 crc)
{
    s_LastCall = {url, postData, postLength, headers};
    return new FakeWWW(url, cached, cacheVersion, crc);
}

// An uncompressed web file with two entries of 5 and 300 bytes, small enough to cut at chosen
// offsets.
std::vector<UInt8> RawWebFile()
{
    webtest::WebFileLayout layout;
    layout.compressed = false;
    layout.files = {{"first", "hello"}, {"second", std::string(300, 'x')}};
    layout.checkpointFiles = {2};
    layout.levelsBeforeStreaming = 1;
    return webtest::MakeWebFile(layout);
}

class WWWTest : public ::testing::Test
{
protected:
    // The factory is global to the process. Left installed, it would make the test that expects no
    // factory fail, depending on the order of the tests.
    void TearDown() override { SetWWWFactory(nullptr, nullptr); }
};

TEST_F(WWWTest, HttpUrlsGetTheEngineVersionHeader)
{
    SetWWWFactory(&RecordingFactory, nullptr);
    const struct
    {
        const char* url;
        bool versioned;
    } cases[] = {{"http://a/x", true}, {"https://a/x", true}, {"httpfoo", true}, {"ftp://a/x", false},
                 {"htt", false},        {"file:///x", false},  {"HTTP://a/x", false}};
    for (const auto& test : cases)
    {
        // The caller already sends a header of the same name, so the test tells an overwritten
        // value from one left alone. "Accept" shows that other headers pass through.
        WWWHeaders headers = {{"X-Velmo-Version", "caller's"}, {"Accept", "*/*"}};
        WWW* download = CreateWWW(test.url, nullptr, 0, headers, false, 0, 0);
        ASSERT_NE(download, nullptr);
        EXPECT_EQ(s_LastCall.headers["X-Velmo-Version"], test.versioned ? "4.5.4p2" : "caller's") << test.url;
        EXPECT_EQ(s_LastCall.headers["Accept"], "*/*");
        download->Release();
    }
}

TEST_F(WWWTest, APostNeedsDataAndAPositiveLength)
{
    SetWWWFactory(&RecordingFactory, nullptr);
    // The array holds four bytes with its terminator; the length of 3 covers the text alone.
    const char body[] = "a=1";
    const struct
    {
        const void* data;
        int length;
        // True only when the pointer is set and the length is above 0. If either fails, both are
        // expected cleared, so {body, -1} arrives as null and 0.
        bool post;
    } cases[] = {{body, 3, true}, {body, 0, false}, {body, -1, false}, {nullptr, 3, false}};
    for (const auto& test : cases)
    {
        CreateWWW("http://a/x", test.data, test.length, {}, false, 0, 0)->Release();
        EXPECT_EQ(s_LastCall.postData, test.post ? body : nullptr) << test.length;
        EXPECT_EQ(s_LastCall.postLength, test.post ? 3 : 0) << test.length;
    }
}

TEST_F(WWWTest, WithoutAFactoryCreateWWWLogsAndAnswersNull)
{
    LogCapture log;
    EXPECT_EQ(CreateWWW("http://a/x", nullptr, 0, {}, false, 0, 0), nullptr);
    EXPECT_TRUE(log.Contains("no download factory is installed")) << log.Console();
}

TEST_F(WWWTest, TheLastReleaseDestroysTheDownload)
{
    // Taken first because the object can't be asked after the last Release. The count goes 1, 2,
    // 1, 0, and only the step to 0 deletes.
    const int destroyed = FakeWWW::s_Destroyed;
    FakeWWW* download = new FakeWWW;
    download->Retain();
    download->Release();
    EXPECT_EQ(FakeWWW::s_Destroyed, destroyed);
    EXPECT_EQ(download->GetReferenceCount(), 1);
    download->Release();
    EXPECT_EQ(FakeWWW::s_Destroyed, destroyed + 1);
}

TEST_F(WWWTest, ABodyThatIsNotAWebFileNeverGetsAStream)
{
    FakeWWW* download = new FakeWWW;
    // These five bytes could still begin a valid signature, so the parser asks for more and the
    // check stays open.
    download->Receive("Velmo", false); // a signature not ended yet
    EXPECT_FALSE(download->IsHeaderChecked());
    // The explicit length of 13 keeps the zero byte and the text after it. The buffer now reads
    // "VelmoPage", which settles the question for good: later pieces are not tested again.
    download->Receive(std::string("Page\0 of text", 13), false);
    EXPECT_TRUE(download->IsHeaderChecked());
    EXPECT_EQ(download->GetWebStream(), nullptr);
    // Without a stream, IsDone follows the transport, which has not ended yet.
    EXPECT_FALSE(download->IsDone());
    download->Receive(" more", true);
    EXPECT_EQ(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->IsDone()); // the transport's
    EXPECT_EQ(download->GetError(), "");
    EXPECT_EQ(download->locks, 0);
    download->Release();
}

TEST_F(WWWTest, AHeaderArrivingInPiecesStartsTheStreamWithItsLastPieceFedFromByteZero)
{
    const std::vector<UInt8> file = RawWebFile();
    const UInt32 headerSize = webtest::HeaderSize(file);
    FakeWWW* download = new FakeWWW;
    // No stream exists yet, so the value is only stored; FeedWebStream hands it over when it
    // creates the stream.
    download->SetThreadPriority(kThreadPriorityLow);
    size_t fed = 0;
    for (int piece = 1; piece <= 10; ++piece)
    {
        // Integer division spreads the cuts, and piece 10 ends exactly at the header's end. A
        // 64-byte header would be cut at 6, 12, 19 and so on up to 64.
        const size_t end = headerSize * piece / 10;
        download->Receive(std::vector<UInt8>(file.begin() + fed, file.begin() + end), false);
        // The end of one piece is the start of the next, so the pieces leave no gap and don't
        // overlap.
        fed = end;
        EXPECT_EQ(download->GetWebStream() != nullptr, piece == 10) << piece;
    }
    EXPECT_EQ(download->GetThreadPriority(), kThreadPriorityLow);
    download->Receive(std::vector<UInt8>(file.begin() + fed, file.end()), true);
    // The payload is decoded on another thread; the checks below would race with it without this
    // wait.
    download->WaitForWebStream();
    WebStream* stream = download->GetWebStream();
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetWebStreamFileSize(), file.size());
    EXPECT_FALSE(download->IsCached());
    EXPECT_EQ(download->GetError(), "");
    download->Release();
}

TEST_F(WWWTest, AStreamFailureIsTheErrorWithTheUrlAppendedOnce)
{
    std::vector<UInt8> file = RawWebFile();
    // The header still announces the full length, so ending the transfer three bytes short makes
    // the stream fail.
    file.resize(file.size() - 3);
    FakeWWW* download = new FakeWWW("http://fake/short.unity3d");
    download->Receive(file, true);
    download->WaitForWebStream();
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetError(), "Bad file length. URL: http://fake/short.unity3d");
    // The first call stored the composed text, and the second returns it unchanged. SetError below
    // then replaces that stored text.
    EXPECT_EQ(download->GetError(), "Bad file length. URL: http://fake/short.unity3d");
    download->SetError("replaced");
    EXPECT_EQ(download->GetError(), "replaced");
    download->Release();
}

TEST_F(WWWTest, TheCachedFlagAnswersUntilAStreamExists)
{
    // No bytes arrive, so no stream is made and the constructor's values answer. Version and CRC
    // differ, so a mix-up of the two would show.
    FakeWWW* download = new FakeWWW("http://fake/x", true, 3, 7);
    EXPECT_TRUE(download->IsCached());
    EXPECT_EQ(download->GetCacheVersion(), 3);
    EXPECT_EQ(download->GetCrc(), 7u);
    download->Release();
}

// ---- waiting for a download on the main thread

std::vector<std::string> s_Journal;

class DownloadWaiter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", DownloadWaiter, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(WaitForDownload)

public:
    managed::Ref<managed::IEnumerator> WaitForDownload()
    {
        // Written while StartCoroutineByName is still running, since the coroutine runs up to its
        // first yield there. "resumed" follows only after the download's poll has fired.
        s_Journal.push_back("yield");
        co_yield s_Handle;
        s_Journal.push_back("resumed");
    }
    // Static so that a test can set it before the coroutine starts and TearDown can detach it
    // afterwards.
    static managed::Ref<VelmoEngine::WWW> s_Handle;
};
managed::Ref<VelmoEngine::WWW> DownloadWaiter::s_Handle;
monotest::ScriptImageRegistration s_DownloadScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<DownloadWaiter>(image);
});

struct DoneCounts
{
    int calls = 0;
    int cleanups = 0;
    Object* object = nullptr;
};
void CountDone(Object* object, void* counts)
{
    // The same pointer reaches callback and cleanup, so one struct on the test's stack counts
    // both. It must outlive the wait.
    static_cast<DoneCounts*>(counts)->calls++;
    static_cast<DoneCounts*>(counts)->object = object;
}
void CountCleanup(void* counts) { static_cast<DoneCounts*>(counts)->cleanups++; }

class WWWWaitTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        DeclarePlayerClasses();
        monotest::MonoTest::SetUp();
        // The hooks are a member of the fixture, so TearDown has to uninstall them before the
        // fixture goes away.
        SetCoroutineAsyncHooks(&m_Hooks);
        m_GameObject = CreateGameObject("Waiter", "Transform", nullptr);
        EngineString error;
        m_Behaviour = static_cast<MonoBehaviour*>(AddComponent(*m_GameObject, MonoBehaviour::kClassID,
                                                               ToScriptingClass(monotest::FindScriptClass("DownloadWaiter")),
                                                               &error));
        ASSERT_NE(m_Behaviour, nullptr) << error;
        s_Journal.clear();
    }
    // The order matters: the game object goes while the hooks are still installed, then the handle
    // is detached and finalized, and the fixture's own reference to the download is dropped last.
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectChecked(m_GameObject);
        SetCoroutineAsyncHooks(nullptr);
        if (DownloadWaiter::s_Handle)
            DownloadWaiter::s_Handle->m_Ptr = nullptr; // the test's download, not the handle's
        DownloadWaiter::s_Handle.Reset();
        managed::RunPendingFinalizers();
        if (m_Download != nullptr)
            m_Download->Release();
    }
    // One frame's dynamic pass of the delayed calls.
    void RunFrame()
    {
        // Time moves on first, because the poll is scheduled to wait for the next frame. The pass
        // below uses the same dynamic-rate flag that CallWhenDone schedules with.
        GetTimeManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    }

    PlayerCoroutineAsyncHooks m_Hooks;
    // Created per test with one reference, which TearDown releases. A count of 2 in the tests is
    // this one plus the poll's.
    FakeWWW* m_Download = new FakeWWW;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(WWWWaitTest, CallWhenDoneForADoneDownloadCallsAtTheFirstRunAndGivesItsReferenceBack)
{
    m_Download->Receive("text", true);
    DoneCounts counts;
    WWW::CallWhenDone(m_Download, &CountDone, m_Behaviour, &counts, &CountCleanup);
    EXPECT_EQ(m_Download->GetReferenceCount(), 2);
    EXPECT_EQ(counts.calls, 0); // never inside the call
    RunFrame();
    EXPECT_EQ(counts.calls, 1);
    // A second frame shows that the poll cancelled itself after the callback and doesn't fire
    // again.
    RunFrame();
    EXPECT_EQ(counts.calls, 1);
    EXPECT_EQ(counts.cleanups, 1);
    EXPECT_EQ(counts.object, m_Behaviour);
    EXPECT_EQ(m_Download->GetReferenceCount(), 1);
}

TEST_F(WWWWaitTest, CallWhenDoneWaitsForTheDownload)
{
    DoneCounts counts;
    WWW::CallWhenDone(m_Download, &CountDone, m_Behaviour, &counts, &CountCleanup);
    // Several frames pass with the transfer open, so the poll runs and has to leave the callback
    // alone.
    for (int i = 0; i < 3; ++i)
        RunFrame();
    EXPECT_EQ(counts.calls, 0);
    m_Download->Receive("text", true);
    RunFrame();
    EXPECT_EQ(counts.calls, 1);
    EXPECT_EQ(counts.cleanups, 1);
    EXPECT_EQ(m_Download->GetReferenceCount(), 1);
}

// The managed WWW found by name, its native download read from it.
TEST_F(WWWWaitTest, ACoroutineYieldingADownloadResumesOnceItIsDone)
{
    DownloadWaiter::s_Handle = managed::New<VelmoEngine::WWW>();
    DownloadWaiter::s_Handle->m_Ptr = m_Download;
    ASSERT_NE(m_Hooks.GetWWWClass(), nullptr);
    EXPECT_EQ(m_Hooks.GetNativeDownload(DownloadWaiter::s_Handle.Get()), m_Download);
    // The behaviour's instance is a managed object of another class, so the answer must be null
    // and not a pointer read from the wrong type.
    EXPECT_EQ(m_Hooks.GetNativeDownload(m_Behaviour->GetInstance()), nullptr);
    ASSERT_NE(m_Behaviour->StartCoroutineByName("WaitForDownload", nullptr), nullptr);
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"yield"}));
    EXPECT_EQ(m_Download->GetReferenceCount(), 2); // the poll's
    RunFrame();
    RunFrame();
    EXPECT_EQ(s_Journal.size(), 1u);
    m_Download->Receive("text", true);
    RunFrame();
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"yield", "resumed"}));
    // The coroutine ran off its end after resuming, so it no longer counts, and the poll has given
    // its reference back.
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    EXPECT_EQ(m_Download->GetReferenceCount(), 1);
}

TEST_F(WWWWaitTest, StopAllCoroutinesCancelsTheDownloadsPoll)
{
    DownloadWaiter::s_Handle = managed::New<VelmoEngine::WWW>();
    DownloadWaiter::s_Handle->m_Ptr = m_Download;
    m_Behaviour->StartCoroutineByName("WaitForDownload", nullptr);
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    // Back to 1 without a frame in between: stopping cancels the poll at once, and its cleanup
    // releases the download.
    EXPECT_EQ(m_Download->GetReferenceCount(), 1);
    // Finishing the download now must not wake the stopped coroutine, so the journal keeps its
    // single entry.
    m_Download->Receive("text", true);
    RunFrame();
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"yield"}));
}
} // namespace
} // namespace wwwtest
