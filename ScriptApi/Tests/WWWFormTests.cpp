/*
 * Checks byte for byte the bodies and headers that WWWForm builds, and the escaping helpers
 * beneath them. A form with text fields alone is sent URL-encoded; adding binary data switches it
 * to multipart. The fixture scripts the random numbers behind the boundary, so whole multipart
 * bodies can be compared with literals.
 */
#include "ScriptApi/Tests/WWWTestSupport.h"
#include "ScriptApi/Web/WWWForm.h"

#include <gtest/gtest.h>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace WWWFormTestsLocal {

// Random.Range(48, 110) answers cycle through these: "09AZaz" after the letter mapping.
const std::vector<int32_t> kBoundaryDraws = {48, 57, 58, 83, 84, 109};
// Forty characters: six full cycles of the draws and four more. 48 and 57 stay '0' and '9', 58 and
// 83 gain 7 to become 'A' and 'Z', and 84 and 109 gain 13 to become 'a' and 'z', so both ends of
// each range are covered.
constexpr const char* kBoundary = "09AZaz09AZaz09AZaz09AZaz09AZaz09AZaz09AZ";

class WWWFormTest : public ::testing::Test
{
protected:
    // The draws must be set before a test calls WWWForm::Create, since the boundary can be read
    // right after it.
    WWWFormTest() { fakes.randomValues = kBoundaryDraws; }
    FakeEngine engine;
    FakeWWWEngine fakes;
};

std::string ContentType(const Ref<WWWForm>& form)
{
    Ref<managed::Hashtable> headers = form->get_headers();
    EXPECT_EQ(headers->GetCount(), 1);
    Ref<managed::String> value = VelmoEngine::As<managed::String>(headers->Get(S("Content-Type")));
    return value ? value->ToUtf8() : "<none>";
}

TEST_F(WWWFormTest, UrlEncodedBody)
{
    Ref<WWWForm> form = WWWForm::Create();
    form->AddField(S("my name"), S("a b&c"));
    form->AddField(S("e"), S(""));
    form->AddField(S("x"), S("h\xC3\xA9\x01~*-._"));
    // Each field keeps its own encoding: the same letter is %c3%a9 in the UTF-8 field x but %e9
    // here.
    form->AddField(S("l"), S("\xC3\xA9"), managed::Encoding::Find("iso-8859-1"));
    EXPECT_EQ(AsText(form->get_data()), "my+name=a+b%26c&e=&x=h%c3%a9%01%7e*-._&l=%e9");
    EXPECT_EQ(ContentType(form), "application/x-www-form-urlencoded");
    EXPECT_EQ(form->types->GetItem(3)->ToUtf8(), "text/plain; charset=\"iso-8859-1\"");
    EXPECT_EQ(AsText(WWWForm::Create()->get_data()), "");
}

TEST_F(WWWFormTest, BoundaryIsDrawnFromDigitsAndLetters)
{
    Ref<WWWForm> form = WWWForm::Create();
    EXPECT_EQ(AsText(form->boundary), kBoundary);
    EXPECT_FALSE(form->containsFiles);
    form->AddBinaryData(S("f"), BytesOf("x"), S("f.txt"), S("text/plain"));
    EXPECT_TRUE(form->containsFiles);
    EXPECT_EQ(ContentType(form), "multipart/form-data; boundary=\"09AZaz09AZaz09AZaz09AZaz09AZaz09AZaz09AZ\"");
}

TEST_F(WWWFormTest, MultipartBodyWithAnEncodedName)
{
    Ref<WWWForm> form = WWWForm::Create();
    form->AddField(S("plain"), S("v 1"));
    // The literal is split because the hex escape would otherwise swallow the "e". A null file
    // name falls back to the field name plus ".dat". The name "a=?b" is plain ASCII but still gets
    // encoded, as "=?" opens an encoded word in mail headers.
    form->AddBinaryData(S("gr\xC3\xB6\xC3\x9F" "e"), BytesOf(std::string_view("\0\1", 2)), nullptr);
    form->AddBinaryData(S("a=?b"), BytesOf("z"), S("n.bin"), S("x/y"));
    const std::string b = kBoundary;
    const std::string expected =
        "\r\n--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
        "Content-Disposition: form-data; name=\"plain\"\r\n\r\nv 1"
        "\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: form-data; name=\"=?utf-8?Q?gr=C3=B6=C3=9Fe?=\"; "
        "filename=\"=?utf-8?Q?gr=C3=B6=C3=9Fe=2Edat?=\"\r\n\r\n" + std::string("\0\1", 2) +
        "\r\n--" + b + "\r\nContent-Type: x/y\r\n"
        "Content-Disposition: form-data; name=\"=?utf-8?Q?a=3D=3Fb?=\"; filename=\"n.bin\"\r\n\r\nz"
        "\r\n--" + b + "--\r\n";
    EXPECT_EQ(AsText(form->get_data()), expected);
}

TEST_F(WWWFormTest, PngNeedsMoreThanItsSignature)
{
    const std::string signature("\x89PNG\r\n\x1A\n", 8);
    struct Case { std::string bytes; const char* fileName; const char* type; };
    // Eight signature bytes alone are not taken for a PNG; at least one more must follow.
    const Case cases[] = {
        {signature + "x", "img.png", "image/png"},
        {signature, "img.dat", "application/octet-stream"},
        {"plain bytes", "img.dat", "application/octet-stream"},
    };
    for (const Case& c : cases)
    {
        Ref<WWWForm> form = WWWForm::Create();
        form->AddBinaryData(S("img"), BytesOf(c.bytes), nullptr);
        EXPECT_EQ(form->fileNames->GetItem(0)->ToUtf8(), c.fileName);
        EXPECT_EQ(form->types->GetItem(0)->ToUtf8(), c.type);
    }
    Ref<WWWForm> named = WWWForm::Create();
    named->AddBinaryData(S("img"), BytesOf(signature + "x"), S("given.bin"), S("given/type"));
    EXPECT_EQ(named->fileNames->GetItem(0)->ToUtf8(), "given.bin");
    EXPECT_EQ(named->types->GetItem(0)->ToUtf8(), "given/type");
}

TEST_F(WWWFormTest, EscapingRules)
{
    struct Case { std::string in; std::string url; std::string qp; };
    const Case cases[] = {
        {"a b", "a+b", "a_b"},
        {"a_b", "a_b", "a=5Fb"},
        {"\x1F\x7F\xFF", "%1f%7f%ff", "=1F=7F=FF"},
        {"!*+-/", "%21*%2b-%2f", "!*+-/"},
        {"=?%", "%3d%3f%25", "=3D=3F=25"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AsText(WWWEscaping::URLEncode(BytesOf(c.in))), c.url) << c.in;
        // Widens each byte to one UTF-16 unit, so encoding to iso-8859-1 gives both escapers the
        // same bytes. unsigned char keeps 0xFF from being sign-extended to 0xFFFF.
        std::u16string latin1;
        for (unsigned char ch : c.in)
            latin1.push_back(ch);
        EXPECT_EQ(WWWEscaping::QPEncode(managed::String::FromUtf16(latin1), managed::Encoding::Find("iso-8859-1"))
                      ->ToUtf8(),
                  c.qp)
            << c.in;
    }
    EXPECT_EQ(AsText(WWWEscaping::Byte2Hex(0xA7, WWWEscaping::ucHexChars)), "A7");
    EXPECT_TRUE(WWWEscaping::SevenBitClean(BytesOf("")));
    // Space and '~' are the outermost accepted characters; 0x1F lies just below.
    EXPECT_TRUE(WWWEscaping::SevenBitClean(BytesOf(" ~")));
    EXPECT_FALSE(WWWEscaping::SevenBitClean(BytesOf("\x1F")));
    EXPECT_FALSE(WWWEscaping::SevenBitClean(S("\xC3\xA9"), managed::Encoding::get_UTF8()));
}

} // namespace WWWFormTestsLocal
