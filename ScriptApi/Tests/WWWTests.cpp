#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Tests/WWWTestSupport.h"
#include "ScriptApi/Web/WWWForm.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/GC.h"

#include <gtest/gtest.h>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace WWWTestsLocal {

class WWWTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so fakes runs the pending finalizers while engine
    // still exists.
    FakeEngine engine;
    FakeWWWEngine fakes;
};

// The class is compared inside the catch block, and the message is returned for the caller to
// compare. When f returns normally the marker text comes back instead.
template <class F>
std::string RaisedMessage(F&& f, const char* className)
{
    try
    {
        f();
    }
    catch (const managed::ThrownException& e)
    {
        EXPECT_EQ(e.GetException()->GetClass()->GetFullName(), className);
        return e.GetException()->GetMessageUtf8();
    }
    return "<nothing raised>";
}

// An absent key and a key with a null value both give "<missing>".
std::string Get(const Ref<WWW::HeaderDictionary>& headers, const char* key)
{
    Ref<managed::String> value;
    return headers->TryGetValue(S(key), value) && value ? value->ToUtf8() : "<missing>";
}

TEST_F(WWWTest, ConstructorsPassUrlBodyAndFlattenedHeaders)
{
    Ref<WWW> plain = WWW::Create(S("http://a/x"));
    Ref<WWW::HeaderDictionary> headers = managed::New<WWW::HeaderDictionary>();
    // The names are set out of alphabetical order, so the check below can tell enumeration order
    // from sorting.
    headers->Set(S("B-Header"), S("2"));
    headers->Set(S("A-Header"), S("1"));
    Ref<WWW> posted = WWW::Create(S("http://a/y"), BytesOf("body"), headers);
    Ref<WWWForm> form = WWWForm::Create();
    form->AddField(S("k"), S("v w"));
    Ref<WWW> fromForm = WWW::Create(S("http://a/z"), form);

    ASSERT_EQ(fakes.downloads.size(), 3u);
    const FakeDownload& first = *fakes.downloads[0];
    EXPECT_EQ(first.url, "http://a/x");
    EXPECT_FALSE(first.hasBody);
    EXPECT_FALSE(first.hasHeaders);
    const FakeDownload& second = *fakes.downloads[1];
    EXPECT_EQ(std::string(second.body.begin(), second.body.end()), "body");
    EXPECT_EQ(second.headers, (std::vector<std::string>{"B-Header", "2", "A-Header", "1"}));  // enumeration order
    const FakeDownload& third = *fakes.downloads[2];
    // A form without files is sent URL-encoded, where the space of "v w" becomes '+'.
    EXPECT_EQ(std::string(third.body.begin(), third.body.end()), "k=v+w");
    EXPECT_EQ(third.headers, (std::vector<std::string>{"Content-Type", "application/x-www-form-urlencoded"}));
}

TEST_F(WWWTest, FlattenedHashtableHeadersGoThroughToString)
{
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    // A boxed number and a boxed Boolean show that the runtime's formatting is used: 7 gives "7"
    // and true gives "True".
    table->Set(managed::Box(int32_t(7)), managed::Box(true));
    table->Set(S("X"), S("y"));
    Ref<WWW::StringArray> flat = WWW::FlattenedHeadersFrom(table);
    ASSERT_EQ(flat->GetLength(), 4);
    EXPECT_EQ((*flat)[0]->ToUtf8(), "7");
    EXPECT_EQ((*flat)[1]->ToUtf8(), "True");
    EXPECT_EQ((*flat)[3]->ToUtf8(), "y");
    // The static type of the empty Ref picks the overload, so both are covered; null in gives null
    // out.
    EXPECT_FALSE(WWW::FlattenedHeadersFrom(Ref<managed::Hashtable>()));
    EXPECT_FALSE(WWW::FlattenedHeadersFrom(Ref<WWW::HeaderDictionary>()));
    table->Set(S("Z"), nullptr);
    RaisedMessage([&] { WWW::FlattenedHeadersFrom(table); }, "System.NullReferenceException");
}

TEST_F(WWWTest, ParsesHeaderText)
{
    // The text mixes all three line endings. Four keys remain because "not a header" has no ": "
    // and "x-a" falls on the same upper-cased key as "X-A".
    Ref<WWW::HeaderDictionary> headers = WWW::ParseHeaderString(
        S("HTTP/1.1 200 OK\r\ncontent-type: text/plain\r\nX-A:  spaced \nnot a header\rx-a: later\r\nHTTP/1.1 x: y\n"));
    EXPECT_EQ(headers->GetCount(), 4);
    EXPECT_EQ(Get(headers, "STATUS"), "HTTP/1.1 200 OK");
    EXPECT_EQ(Get(headers, "CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(Get(headers, "X-A"), "later");           // a later line wins
    EXPECT_EQ(Get(headers, "HTTP/1.1 X"), "y");         // only the first line is a status line
    EXPECT_EQ(Get(WWW::ParseHeaderString(S("A:  b ")), "A"), " b ");  // the value is not trimmed
    // The header line comes first and uses up the one chance for a status line; the HTTP line
    // after it has no ": " and is dropped.
    EXPECT_EQ(Get(WWW::ParseHeaderString(S("x: 1\r\nHTTP/1.0 200\r\n")), "STATUS"), "<missing>");
    EXPECT_EQ(WWW::ParseHeaderString(S(""))->GetCount(), 0);
    RaisedMessage([] { WWW::ParseHeaderString(nullptr); }, "System.ArgumentException");
}

TEST_F(WWWTest, TextUsesTheResponseCharset)
{
    // The text column is the expected result in UTF-8: byte 0x80 is the euro sign in windows-1252,
    // which UTF-8 writes as E2 82 AC. A missing charset falls back silently, an unknown one also
    // logs.
    struct Case { std::string headers; std::string bytes; std::string text; bool logged; };
    const Case cases[] = {
        {"", "h\xC3\xA9", "h\xC3\xA9", false},
        {"Content-Type: text/html; charset='ISO-8859-1'; q=1", "h\xE9", "h\xC3\xA9", false},
        {"content-type: text/plain;CHARSET = \" windows-1252 \"", "\x80", "\xE2\x82\xAC", false},
        {"Content-Type: text/plain; charset", "h\xC3\xA9", "h\xC3\xA9", false},
        {"Content-Type: text/plain", "h\xC3\xA9", "h\xC3\xA9", false},
        {"Content-Type: text/plain; charset=no-such", "h\xC3\xA9", "h\xC3\xA9", true},
    };
    for (const Case& c : cases)
    {
        Ref<WWW> www = WWW::Create(S("http://a/"));
        FakeDownload& download = *fakes.downloads.back();
        download.done = true;
        download.responseHeaders = "HTTP/1.1 200 OK\r\n" + c.headers;
        download.bytes.assign(c.bytes.begin(), c.bytes.end());
        // Clearing per case keeps the count below from including an earlier case's message.
        engine.logs.clear();
        EXPECT_EQ(www->get_text()->ToUtf8(), c.text) << c.headers;
        EXPECT_EQ(engine.logs.size(), c.logged ? 1u : 0u) << c.headers;
        if (c.logged && !engine.logs.empty())
        {
            EXPECT_EQ(engine.logs[0].message, "Unsupported encoding: 'no-such'");
        }
    }
}

TEST_F(WWWTest, TextAndHeadersWaitForTheDownload)
{
    Ref<WWW> www = WWW::Create(S("http://a/"));
    EXPECT_EQ(RaisedMessage([&] { www->get_text(); }, "VelmoEngine.VelmoException"), WWW::kNotDoneMessage);
    EXPECT_EQ(RaisedMessage([&] { www->get_responseHeaders(); }, "VelmoEngine.VelmoException"),
              WWW::kNotDoneMessage);
    // Done with no headers and no bytes is a valid answer: an empty dictionary and an empty
    // string.
    fakes.downloads[0]->done = true;
    EXPECT_EQ(www->get_responseHeaders()->GetCount(), 0);
    EXPECT_EQ(www->get_text()->ToUtf8(), "");
}

TEST_F(WWWTest, DisposeCancelsAndTheFinalizerOnlyReleases)
{
    Ref<WWW> disposed = WWW::Create(S("http://a/1"));
    disposed->Dispose();
    EXPECT_EQ(fakes.downloads[0]->destroyCalls, 1);
    EXPECT_TRUE(fakes.downloads[0]->cancelled);
    // Drops the last reference to the disposed handle, so its finalizer also runs below and has to
    // leave destroyCalls at 1.
    disposed = nullptr;
    {
        // The inner scope ends the handle's life without a Dispose, leaving the release to the
        // finalizer.
        Ref<WWW> dropped = WWW::Create(S("http://a/2"));
    }
    managed::RunPendingFinalizers();
    EXPECT_EQ(fakes.downloads[0]->destroyCalls, 1);  // its handle was cleared: the finalizer does nothing
    EXPECT_EQ(fakes.downloads[1]->destroyCalls, 1);
    EXPECT_FALSE(fakes.downloads[1]->cancelled);
}

} // namespace WWWTestsLocal
