// The WWW bindings through the bridge, over a fake download made by a
// recording factory: the request the script's arguments become, the
// accessors' answers and refusals, disposal and the texture maker.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Managed/GC.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Mono/Tests/TwinsTestSupport.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/Bindings/WWWBindings.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WWWCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using ManagedWWW = VelmoEngine::WWW;

namespace www_bindings_tests
{
using twinstest::Raised;
using twinstest::Utf8;

// A download whose state the test sets.
class ScriptedDownload final : public WWW
{
public:
    ScriptedDownload() : WWW(false, 0, 0) {}

    // An empty buffer answers null, so a test that clears the data also tests the null case.
    const UInt8* GetData() override { return data.empty() ? nullptr : data.data(); }
    const UInt8* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return data.size(); }
    size_t GetPartialSize() override { return data.size(); }
    double GetETA() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Only counted: the download's state does not change, so a test can tell whether a cancel was
    // asked for.
    void Cancel() override { ++cancels; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return url; }
    std::string GetResponseHeaders() override { return headersText; }
    bool IsDataComplete() override { return done; }
    void WaitForWebStream() override {}
    bool IsDataAccessAllowed() override { return accessAllowed; }
    int GetDownloadType() override { return type; }
    bool IsTransferDone() override { return done; }
    void OnDataReceived(bool isDone) override { FeedWebStream(isDone); }
    size_t GetExpectedLength() override { return data.size(); }

    std::string url;
    std::vector<UInt8> data;
    std::string headersText;
    // The one switch for completion: progress, transfer done and data complete are all answered
    // from it.
    bool done = false;
    bool accessAllowed = true;
    int type = kDownloadPlain;
    int cancels = 0;
    // Static, because it has to be readable after the object it counts is gone. The fixture sets
    // it back to 0.
    static int s_Destroyed;

private:
    // Private, so outside code cannot delete a download directly or put one on the stack. It goes
    // away through its reference count.
    ~ScriptedDownload() override { ++s_Destroyed; }
};
int ScriptedDownload::s_Destroyed = 0;

// What the factory was asked for in one call, with the address, body and headers copied so that
// they can be examined after the call has returned.
struct Request
{
    std::string url;
    std::vector<UInt8> body;
    // Kept as it was passed, apart from the body, because a request without a body is recognised
    // by a length of zero or less.
    int postLength = 0;
    WWWHeaders headers;
    // Not owned. It is valid only while the script's handle or the test holds a reference, though
    // the entry itself stays in the list.
    ScriptedDownload* download = nullptr;
};
std::vector<Request> s_Requests;

// Stands in for the real download factory. It records the request and returns a download that does
// nothing until the test changes its fields.
WWW* RecordingFactory(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool, int,
                      UInt32)
{
    Request request;
    request.url = url;
    request.postLength = postLength;
    if (postData != nullptr && postLength > 0)
        request.body.assign(static_cast<const UInt8*>(postData), static_cast<const UInt8*>(postData) + postLength);
    request.headers = headers;
    // The first reference goes to the caller along with the returned pointer; the recorded pointer
    // does not add one.
    request.download = new ScriptedDownload;
    request.download->url = url;
    s_Requests.push_back(request);
    return request.download;
}

struct MakerCall
{
    // Kept apart from the text, because null data and empty data would both be recorded as an
    // empty string.
    bool hadData;
    std::string data;
    bool markNonReadable;
    bool accessAllowed;
};
std::vector<MakerCall> s_MakerCalls;
std::vector<Object*> s_Made;
// Stands in for the texture decoder. It notes its arguments and makes a new game object each time,
// so results can be told apart by identity.
Object* RecordingTextureMaker(const UInt8* data, size_t size, bool markNonReadable, bool accessAllowed)
{
    // A std::string must not be built from a null pointer, so missing data is recorded as an empty
    // string.
    s_MakerCalls.push_back({data != nullptr, data ? std::string(data, data + size) : "", markNonReadable, accessAllowed});
    GameObject* made = CreateGameObject("Texture stand-in", "Transform", nullptr);
    // Remembered so that the fixture can destroy it after the test.
    s_Made.push_back(made);
    return made;
}

Ref<managed::Array<Ref<managed::String>>> Strings(std::initializer_list<const char*> texts)
{
    // Created at its full length and then filled, since a managed array does not grow.
    Ref<managed::Array<Ref<managed::String>>> array = managed::Array<Ref<managed::String>>::Create(int32_t(texts.size()));
    int32_t i = 0;
    for (const char* text : texts)
        (*array)[i++] = managed::String::FromUtf8(text);
    return array;
}

// Fixture that routes new downloads to the recording factory. The recorded lists are file-wide
// variables, so they outlive a test and have to be cleared for the next one.
class WWWBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        DeclarePlayerClasses();
        monotest::MonoTest::SetUp();
        RegisterPlayerScriptBindings();
        // Installed before any test body runs, so each WWW a test creates gets a scripted
        // download.
        SetWWWFactory(&RecordingFactory, nullptr);
        s_Requests.clear();
        s_MakerCalls.clear();
        ScriptedDownload::s_Destroyed = 0;
    }
    void TearDown() override
    {
        SetWWWTextureMaker(nullptr);
        SetWWWFactory(nullptr, nullptr);
        // Releases downloads whose handles a test dropped without disposing them, so they are gone
        // before the next test sets the destroyed count to 0.
        managed::RunPendingFinalizers();
        for (Object* made : s_Made)
            DestroyObjectChecked(made);
        s_Made.clear();
    }
    // A managed WWW of url and its download.
    Ref<ManagedWWW> Start(const char* url = "http://host/file")
    {
        Ref<ManagedWWW> www = ManagedWWW::Create(managed::String::FromUtf8(url));
        EXPECT_FALSE(s_Requests.empty());
        return www;
    }
    // The newest download. Start has to come first, since the list is empty before it, and the
    // handle it returned must still hold the download.
    ScriptedDownload& Last() { return *s_Requests.back().download; }
};

// Goes through the whole table of calls, so a row that was never registered, or was registered
// with another signature, is reported by name.
TEST_F(WWWBindingsTest, RegistersEveryWWWRowWithItsSignature)
{
    for (const EC::CallRow& row : EC::kWWWCalls)
    {
        SCOPED_TRACE(row.name);
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        ASSERT_NE(signature, nullptr);
        // Compares the type descriptions and not their addresses, because one type may have more
        // than one type_info object.
        EXPECT_TRUE(*signature == *row.signature);
    }
}

TEST_F(WWWBindingsTest, InitTakesHeadersInPairsAndTheBody)
{
    // Made without its usual Create, so that the binding can be called directly with raw
    // arguments.
    Ref<ManagedWWW> www = managed::New<ManagedWWW>();
    // Headers come as name, value, name, value. A repeated name takes the later value, so K ends
    // as "later", and the last entry is dropped because no value follows it.
    EC::WWW_InitWWW(www.Get(), managed::String::FromUtf8("http://host/a").Get(), nullptr,
                    Strings({"K", "first", "Other", "o", "K", "later", "unpaired"}).Get());
    ASSERT_EQ(s_Requests.size(), 1u);
    EXPECT_EQ(www->m_Ptr, s_Requests[0].download);
    EXPECT_LE(s_Requests[0].postLength, 0);  // no body: GET
    EXPECT_TRUE(s_Requests[0].body.empty());
    // The version header was not in the script's list; it is added for an http address.
    const WWWHeaders expected = {{"K", "later"}, {"Other", "o"}, {"X-Velmo-Version", "4.5.4p2"}};
    EXPECT_EQ(s_Requests[0].headers, expected);

    Ref<ManagedWWW::HeaderDictionary> headers = managed::New<ManagedWWW::HeaderDictionary>();
    headers->Set(managed::String::FromUtf8("A"), managed::String::FromUtf8("b"));
    // The same path through the script's own Create, this time with a body and a header
    // dictionary.
    Ref<ManagedWWW> posted = ManagedWWW::Create(managed::String::FromUtf8("file:///tmp/x"),
                                                managed::Array<UInt8>::Create({1, 2, 3}), headers);
    ASSERT_EQ(s_Requests.size(), 2u);
    EXPECT_EQ(s_Requests[1].postLength, 3);
    EXPECT_EQ(s_Requests[1].body, (std::vector<UInt8>{1, 2, 3}));
    EXPECT_EQ(s_Requests[1].headers, (WWWHeaders{{"A", "b"}}));  // not http: no version header
}

TEST_F(WWWBindingsTest, BytesAnswerEmptyUntilDoneThenACopy)
{
    Ref<ManagedWWW> www = Start();
    ScriptedDownload& download = Last();
    // The data is there from the start, so the empty answer below comes from the done flag and not
    // from a lack of bytes.
    download.data = {7, 8, 9};
    Ref<managed::Array<UInt8>> early = www->get_bytes();
    // The early answer is an array of length 0, not a null reference.
    ASSERT_TRUE(early);
    EXPECT_EQ(early->GetLength(), 0);
    EXPECT_FALSE(www->get_isDone());
    download.done = true;
    EXPECT_TRUE(www->get_isDone());
    Ref<managed::Array<UInt8>> bytes = www->get_bytes();
    EXPECT_EQ(std::vector<UInt8>(bytes->begin(), bytes->end()), download.data);
    download.data.clear();
    EXPECT_EQ(www->get_bytes()->GetLength(), 0);  // no data: an empty array
}

TEST_F(WWWBindingsTest, TextHeadersAndErrorComeFromTheDownload)
{
    Ref<ManagedWWW> www = Start();
    ScriptedDownload& download = Last();
    download.done = true;
    // The charset in the headers decides how the bytes become text. In iso-8859-1 the byte 0xE9 is
    // an accented e, which is C3 A9 in the UTF-8 compared below.
    download.headersText = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=iso-8859-1\r\n";
    download.data = {'c', 0xE9};
    EXPECT_EQ(Utf8(www->get_text()), "c\xC3\xA9");
    EXPECT_EQ(Utf8(www->get_responseHeadersString()), download.headersText);
    // No error is a null string, not an empty one; the test helper spells null out as text.
    EXPECT_EQ(Utf8(www->get_error()), "<null>");
    download.SetError("404: not found");
    EXPECT_EQ(Utf8(www->get_error()), "404: not found");
}

// The two refusals differ. Cached data gives a null result and a log line, while data barred by
// the access rule raises an exception.
TEST_F(WWWBindingsTest, CachedAndForbiddenDataAreRefused)
{
    Ref<ManagedWWW> www = Start();
    ScriptedDownload& download = Last();
    download.done = true;
    download.type = WWW::kDownloadCached;
    {
        LogCapture log;
        EXPECT_FALSE(www->get_bytes());
        EXPECT_FALSE(EC::WWW_GetTexture(www.Get(), false));
        // One message from each of the two calls.
        EXPECT_EQ(log.Count(), 2u);
        EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    }
    // Back to a plain download, so that only the access check can refuse.
    download.type = WWW::kDownloadPlain;
    download.accessAllowed = false;
    EXPECT_EQ(Raised([&] { www->get_bytes(); }),
              "System.Security.SecurityException: No valid crossdomain policy available to allow access");
}

TEST_F(WWWBindingsTest, DisposedHandlesRaise)
{
    Ref<ManagedWWW> www = Start();
    www->Dispose();
    const std::string disposed = "System.NullReferenceException: WWW class has already been disposed.";
    EXPECT_EQ(Raised([&] { www->get_isDone(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_bytes(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_error(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_responseHeadersString(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_assetBundle(); }), disposed);
    EXPECT_EQ(Raised([&] { www->GetTexture(false); }), disposed);
    // A null handle is answered with the same message as a disposed one.
    EXPECT_EQ(Raised([&] { EC::WWW_get_isDone(nullptr); }), disposed);
    www->Dispose();  // a second disposal does nothing
}

TEST_F(WWWBindingsTest, DisposalCancelsOnlyARunningDownload)
{
    // A cancel is expected only if it was asked for and the download is still running, which is
    // the first case alone.
    struct Case { bool done; bool cancel; int cancels; };
    for (const Case c : {Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}})
    {
        Ref<ManagedWWW> www = Start();
        ScriptedDownload& download = Last();
        download.done = c.done;
        // Without this reference the call below would destroy the download, and its cancel count
        // could not be read.
        download.Retain();  // the test's own reference outlives the script's
        EC::WWW_DestroyWWW(www.Get(), c.cancel);
        EXPECT_EQ(www->m_Ptr, nullptr);
        EXPECT_EQ(download.cancels, c.cancels) << c.done << c.cancel;
        // Only the test's reference is left, so the script's was released whether or not the
        // download was cancelled.
        EXPECT_EQ(download.GetReferenceCount(), 1);
        download.Release();
    }
    // One for each case, destroyed by the test's own release.
    EXPECT_EQ(ScriptedDownload::s_Destroyed, 3);

    {
        // The handle goes out of scope without being disposed, which leaves its download to the
        // finalizer.
        Ref<ManagedWWW> dropped = Start();
    }
    managed::RunPendingFinalizers();  // the finalizer releases without cancelling
    EXPECT_EQ(ScriptedDownload::s_Destroyed, 4);
}

TEST_F(WWWBindingsTest, TexturesComeFromTheMaker)
{
    Ref<ManagedWWW> www = Start();
    ScriptedDownload& download = Last();
    {
        LogCapture log;
        // With no maker installed the answer is null, with a single message.
        EXPECT_FALSE(EC::WWW_GetTexture(www.Get(), false));
        EXPECT_EQ(log.Count(), 1u);
    }
    SetWWWTextureMaker(&RecordingTextureMaker);
    // The download is not done yet, but the maker is still called. It gets null data and access
    // allowed, and what it returns serves as the placeholder.
    Ref<managed::Object> placeholder = EC::WWW_GetTexture(www.Get(), false);
    download.done = true;
    download.data = {'p', 'n', 'g'};
    // For textures this does not raise as it does for bytes; the flag is passed on to the maker.
    download.accessAllowed = false;
    Ref<managed::Object> first = EC::WWW_GetTexture(www.Get(), true);
    Ref<managed::Object> second = EC::WWW_GetTexture(www.Get(), false);
    // The call made before the maker was installed is not among them.
    ASSERT_EQ(s_MakerCalls.size(), 3u);
    EXPECT_FALSE(s_MakerCalls[0].hadData);
    EXPECT_TRUE(s_MakerCalls[0].accessAllowed);
    EXPECT_EQ(s_MakerCalls[1].data, "png");
    EXPECT_TRUE(s_MakerCalls[1].markNonReadable);
    EXPECT_FALSE(s_MakerCalls[1].accessAllowed);
    EXPECT_FALSE(s_MakerCalls[2].markNonReadable);
    ASSERT_TRUE(placeholder && first && second);
    EXPECT_NE(first.Get(), second.Get());  // a new texture each time
}

TEST_F(WWWBindingsTest, NoAssetBundleBeforeTheDownloadIsDone)
{
    Ref<ManagedWWW> www = Start();
    // Null while the download is still running, without an exception.
    EXPECT_FALSE(www->get_assetBundle());
    Last().done = true;
    // Finished data that is not an asset bundle also answers null.
    Last().data = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'u', 'n', 'd', 'l', 'e'};
    LogCapture log;
    EXPECT_FALSE(www->get_assetBundle());
}
} // namespace www_bindings_tests
