/*
 * Checks conversion between UTF-16 text and bytes in several encodings, the lookup of encodings by
 * name, and the argument checks of the managed members. Tables of cases drive the two conversion
 * directions, with emphasis on input that the encoding can't represent or that is malformed. Such
 * input is replaced, not refused, whereas bad names and bad arguments raise managed exceptions.
 * The helpers obtain each encoding through the public lookup by name, so the tables depend on that
 * lookup too.
 */
#include "Platform/Managed/Encoding.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {
using testsupport::RaisedName;

// Copies by length, so zero bytes inside the text are kept, as the UTF-16 case needs.
std::vector<uint8_t> Bytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An unknown name raises here instead of returning null, so the tables can use the result
// directly.
Ref<Encoding> Named(const char* name)
{
    return Encoding::GetEncoding(String::FromUtf8(name));
}
} // namespace

TEST(ManagedEncoding, EncodesText)
{
    struct Case { const char* encoding; std::u16string text; std::string bytes; };
    // What has no representation becomes "?" in the single-byte sets and U+FFFD, the bytes EF BF
    // BD, in UTF-8. The UTF-16 row gives its length explicitly because the zero byte would
    // otherwise end the literal; the euro sign U+20AC is stored low byte first, as AC 20.
    const Case cases[] = {
        {"utf-8", u"gr\u00FC\u00DF \u20AC\U0001F600", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"utf-8", std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},  // unpaired surrogate
        {"us-ascii", u"a~\u00E9\U0001F600", "a~??"},                     // a pair is one character
        {"iso-8859-1", u"\u00E9\u00FF\u20AC", "\xE9\xFF?"},
        {"windows-1252", u"\u20AC\u00E9", "\x80\xE9"},
        {"windows-1252", u"a\u3042b", "a?b"},
        {"utf-16le", u"A\u20AC", std::string("A\0\xAC\x20", 4)},
        {"shift_jis", u"\u3042", "\x82\xA0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Named(c.encoding)->Encode(c.text), Bytes(c.bytes)) << c.encoding;
}

TEST(ManagedEncoding, DecodesBytesReplacingMalformedOnes)
{
    struct Case { const char* encoding; std::string bytes; std::u16string text; };
    // A malformed sequence gives one replacement, and decoding resumes at the next usable byte: C3
    // followed by "(" keeps the "(". The three bytes of an encoded surrogate also count as one.
    // The literal in the second row is split because the hex escape would otherwise take the "b"
    // as another digit. In the UTF-16 row the third byte is half a unit, so it is replaced.
    const Case cases[] = {
        {"utf-8", "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", u"gr\u00FC\u00DF \U0001F600"},
        {"utf-8", "a\xFF" "b", u"a\uFFFDb"},
        {"utf-8", "\xE2\x82", u"\uFFFD"},            // cut at the end: once
        {"utf-8", "\xC3(", u"\uFFFD("},
        {"utf-8", "\xED\xA0\x80!", u"\uFFFD!"},      // an encoded surrogate
        {"us-ascii", "a\xE9", u"a?"},
        {"iso-8859-1", "\xE9\x80", u"\u00E9\u0080"},
        {"windows-1252", "\x80\xE9", u"\u20AC\u00E9"},
        {"utf-16le", std::string("A\0B", 3), u"A\uFFFD"},
        {"shift_jis", "\x82\xA0", u"\u3042"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = Bytes(c.bytes);
        EXPECT_EQ(Named(c.encoding)->Decode(bytes), c.text) << c.encoding << " " << c.bytes;
    }
}

TEST(ManagedEncoding, FindsEncodingsByNameIgnoringCase)
{
    struct Case { const char* name; const char* webName; };
    // Several spellings lead to one canonical name, which is what the encoding reports whatever
    // the caller typed.
    const Case cases[] = {
        {"UTF-8", "utf-8"},           {"utf8", "utf-8"},           {"US-ASCII", "us-ascii"},
        {"ascii", "us-ascii"},        {"ISO-8859-1", "iso-8859-1"}, {"Latin1", "iso-8859-1"},
        {"Windows-1252", "windows-1252"}, {"KOI8-R", "koi8-r"},
    };
    for (const Case& c : cases)
    {
        Ref<Encoding> encoding = Named(c.name);
        ASSERT_TRUE(encoding) << c.name;
        EXPECT_EQ(encoding->get_WebName()->ToUtf8(), c.webName);
        EXPECT_EQ(encoding->get_HeaderName()->ToUtf8(), c.webName);
    }
    // Compares pointers: looking up a standard encoding by name gives the shared instance, not a
    // new one.
    EXPECT_EQ(Named("utf-8").Get(), Encoding::get_UTF8().Get());
    EXPECT_EQ(Named("ASCII").Get(), Encoding::get_ASCII().Get());

    // The second name carries an option suffix in the style of iconv; the name is refused as a
    // whole instead of being accepted with the option.
    for (const char* bad : {"no-such-charset", "utf-8//IGNORE", ""})
    {
        // The two lookups fail differently: Find returns null quietly, while GetEncoding raises.
        EXPECT_FALSE(Encoding::Find(bad)) << bad;
        EXPECT_EQ(RaisedName([&] { Named(bad); }), "System.ArgumentException") << bad;
    }
    EXPECT_EQ(RaisedName([] { Encoding::GetEncoding(nullptr); }), "System.ArgumentNullException");
}

TEST(ManagedEncoding, ManagedMembersCheckTheirArguments)
{
    Ref<Encoding> utf8 = Encoding::get_UTF8();
    Ref<Array<uint8_t>> bytes = utf8->GetBytes(String::FromUtf8("h\xC3\xA9llo"));
    // Five characters make six bytes, because the accented one takes two. The offsets below
    // therefore count bytes: "llo" starts at 3, not 2.
    EXPECT_EQ(bytes->GetLength(), 6);
    EXPECT_EQ(utf8->GetString(bytes)->ToUtf8(), "h\xC3\xA9llo");
    EXPECT_EQ(utf8->GetString(bytes, 3, 3)->ToUtf8(), "llo");
    // An index equal to the length is valid as long as the count is zero.
    EXPECT_EQ(utf8->GetString(bytes, 6, 0)->ToUtf8(), "");
    // The start lies inside the array, but 4 + 3 = 7 goes past its six bytes, so the sum is
    // checked and not just the index.
    EXPECT_EQ(RaisedName([&] { utf8->GetString(bytes, 4, 3); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedName([&] { utf8->GetString(bytes, -1, 1); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedName([&] { utf8->GetBytes(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedName([&] { utf8->GetString(nullptr); }), "System.ArgumentNullException");

    // Finds the class by namespace and name, as code that knows it only through metadata would,
    // and expects the instance to report that same class.
    Class* klass = Image::Find("mscorlib")->FindClass("System.Text", "Encoding");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(utf8->GetClass(), klass);
    EXPECT_NE(klass->FindMethod("GetBytes", 1, 0), nullptr);
    EXPECT_NE(klass->FindMethod("GetString", 3, 0), nullptr);
}
