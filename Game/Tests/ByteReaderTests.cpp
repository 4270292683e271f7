/*
 * Exercises a reader that walks a byte array by an offset and gives back decoded lines or a
 * dictionary of key=value pairs. Small helpers turn literals into managed arrays and drain a
 * reader into standard containers, so most tests are tables of input bytes and expected text. Line
 * and dictionary reading share one offset, so what one call consumes is gone for the next. The
 * later tests check the decoding helper by itself, a reader built from a text asset through a
 * registered engine call, and access by class and member name.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Kit/ByteReader.h"
#include "Game/Sprites/SpriteStrings.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Core/TextAssetCalls.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Game::ByteReader;
using Game::Tests::RaisedClass;
using Game::Tests::SpritesTest;
using managed::Ref;
using managed::Value;

namespace {

// Copies byte for byte by the view's length, so zero bytes inside a std::string survive and bytes
// above 0x7f keep their value.
Ref<managed::Array<uint8_t>> BytesOf(std::string_view text)
{
    Ref<managed::Array<uint8_t>> bytes = managed::Array<uint8_t>::Create(static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        bytes->begin()[i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

Ref<ByteReader> ReaderOf(std::string_view text)
{
    return managed::New<ByteReader>(BytesOf(text));
}

// Every line ReadLine gives, as UTF-8, until it answers null.
std::vector<std::string> Lines(ByteReader& reader)
{
    std::vector<std::string> lines;
    // The loop tests the reference and not the text, so it depends on ReadLine answering null at
    // the end of the data.
    while (Ref<managed::String> line = reader.ReadLine())
        lines.push_back(line->ToUtf8());
    return lines;
}

// Consumes the rest of the reader. The std::map sorts by key, so a test that cares about entry
// order must walk the dictionary itself.
std::map<std::string, std::string> Pairs(ByteReader& reader)
{
    std::map<std::string, std::string> pairs;
    Ref<ByteReader::StringDictionary> dictionary = reader.ReadDictionary();
    for (const auto& entry : *dictionary)
        pairs[entry.key->ToUtf8()] = entry.value->ToUtf8();
    return pairs;
}

class ByteReaderTest : public SpritesTest
{
};

} // namespace

TEST_F(ByteReaderTest, ReadLineSkipsControlBytesBeforeEachLine)
{
    struct Case
    {
        // The row with zero bytes passes its length, since a plain literal would end at the first
        // zero. Its literals are split after \x1f because the letters that follow, a and c, are
        // hex digits and would join the escape.
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\n\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\n\n\nonly", {"only"}},
        {"\tindented\n \tspaced ", {"indented", " \tspaced "}},  // a leading tab goes, a leading space stays
        {"trailing \t\r\n", {"trailing \t"}},
        {std::string("\0\x1f" "a\0b\x1f" "c", 7), {std::string("a\0b\x1f" "c", 5)}},  // only 10 and 13 end a line
        {"", {}},
        {"\r\n\t\x01", {}},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac"}},  // multi-byte characters whole
        {"\xef\xbb\xbfkey=v", {"\xef\xbb\xbfkey=v"}},  // a byte-order mark stays
        {"bad \xff byte", {"bad \xef\xbf\xbd byte"}},  // malformed UTF-8: the replacement character
    };
    for (const Case& c : cases)
    {
        Ref<ByteReader> reader = ReaderOf(c.bytes);
        EXPECT_EQ(Lines(*reader), c.lines) << c.bytes;
        // The last call, which answers null, still consumes control bytes: for "\r\n\t\x01" there
        // is no line, yet the offset ends at 4, the full size.
        EXPECT_FALSE(reader->get_canRead()) << c.bytes;
        EXPECT_EQ(reader->GetOffset(), static_cast<int32_t>(c.bytes.size())) << c.bytes;
    }
}

TEST_F(ByteReaderTest, CanReadFollowsTheOffset)
{
    Ref<ByteReader> reader = ReaderOf("a\r\n\r\nb");
    EXPECT_TRUE(reader->get_canRead());
    EXPECT_EQ(reader->ReadLine()->ToUtf8(), "a");
    // Index 2 of 6 is the line feed. It is left unread here, and the next ReadLine skips it
    // together with the second line break before giving "b".
    EXPECT_EQ(reader->GetOffset(), 2);  // just past the carriage return
    EXPECT_TRUE(reader->get_canRead());
    EXPECT_EQ(reader->ReadLine()->ToUtf8(), "b");
    EXPECT_FALSE(reader->get_canRead());
    EXPECT_EQ(reader->ReadLine().Get(), nullptr);
    // The reader holds the caller's array.
    Ref<managed::Array<uint8_t>> bytes = BytesOf("x");
    EXPECT_EQ(managed::New<ByteReader>(bytes)->GetData().Get(), bytes.Get());
}

TEST_F(ByteReaderTest, AReaderWithoutDataReadsNothing)
{
    // Both ways of having no data must behave alike: the default constructor and an empty Bytes
    // value. An empty TextAsset reference is different and raises, as ReadsATextAssetsBytes
    // checks.
    for (Ref<ByteReader> reader : {managed::New<ByteReader>(), managed::New<ByteReader>(ByteReader::Bytes())})
    {
        EXPECT_FALSE(reader->get_canRead());
        EXPECT_EQ(reader->ReadLine().Get(), nullptr);
        EXPECT_EQ(reader->ReadDictionary()->GetCount(), 0);
    }
}

TEST_F(ByteReaderTest, ReadDictionarySplitsTrimsAndUnescapes)
{
    struct Case
    {
        std::string line;
        // Without a value the line must add no entry. A pair needs two non-empty parts: "key=" and
        // "=value" leave one each and "===" leaves none, while "key=a=b" is cut at the first
        // separator, so the value keeps the second.
        std::optional<std::pair<std::string, std::string>> pair;
    };
    const Case cases[] = {
        {" key = value ", {{"key", "value"}}},
        {"key=a=b", {{"key", "a=b"}}},
        {"key==b", {{"key", "b"}}},  // the empty part between the separators is dropped
        {"==key=value", {{"key", "value"}}},
        {"key=", std::nullopt},
        {"=value", std::nullopt},
        {"novalue", std::nullopt},
        {"===", std::nullopt},
        {"//key=value", std::nullopt},
        {"// a comment", std::nullopt},
        {"/key=value", {{"/key", "value"}}},
        {"text=one\\ntwo\\n", {{"text", "one\ntwo\n"}}},
        {"key\\n=v", {{"key\\n", "v"}}},  // keys keep the escape
        {"k=\xc2\xa0spaced\xe3\x80\x80", {{"k", "spaced"}}},  // Unicode white space is trimmed
        {"\xef\xbb\xbfkey=v", {{"\xef\xbb\xbfkey", "v"}}},  // the mark is no white space: it stays in the key
    };
    for (const Case& c : cases)
    {
        Ref<ByteReader> reader = ReaderOf(c.line);
        const std::map<std::string, std::string> pairs = Pairs(*reader);
        // Compares the whole map, so an extra entry fails the row as well as a wrong one.
        if (c.pair)
            EXPECT_EQ(pairs, (std::map<std::string, std::string>{*c.pair})) << c.line;
        else
            EXPECT_TRUE(pairs.empty()) << c.line;
    }
    // The rows above spell the comment prefix out, so a change of the constant stops the build
    // here until they are changed too.
    static_assert(Game::SpriteStrings::kCommentPrefix == u"//");
}

TEST_F(ByteReaderTest, ReadDictionaryReadsTheRestAndALaterKeyReplaces)
{
    // The first line is taken by ReadLine, so the dictionary starts at "name". The commented and
    // blank lines add nothing.
    Ref<ByteReader> reader = ReaderOf("first line\r\nname = Tower\n// note=x\n\n\tlevel=3\nname=Keep\n");
    EXPECT_EQ(reader->ReadLine()->ToUtf8(), "first line");
    Ref<ByteReader::StringDictionary> dictionary = reader->ReadDictionary();
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : *dictionary)
        entries.emplace_back(entry.key->ToUtf8(), entry.value->ToUtf8());
    // The second "name" replaces the value but keeps the first one's place, so Keep comes before
    // level. A sorted map would hide this order.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"name", "Keep"}, {"level", "3"}}));
    EXPECT_FALSE(reader->get_canRead());
    EXPECT_EQ(reader->ReadDictionary()->GetCount(), 0);
}

TEST_F(ByteReaderTest, DecodeLineIsTheClassLibrarysDecoding)
{
    Ref<managed::Array<uint8_t>> bytes = BytesOf("ab\xc3\xa9" "cd");
    // The arguments are a start and a count: from index 1, three bytes are b, 0xc3 and 0xa9. Read
    // as an end index, the 3 would cut the character in half.
    EXPECT_EQ(ByteReader::DecodeLine(bytes, 1, 3)->ToUtf8(), "b\xc3\xa9");
    EXPECT_EQ(ByteReader::DecodeLine(bytes, 2, 1)->ToUtf8(), "\xef\xbf\xbd");  // a cut sequence
    EXPECT_EQ(ByteReader::DecodeLine(bytes, 5, 0)->ToUtf8(), "");
    const managed::Class* outOfRange = managed::ClassOf<managed::ArgumentOutOfRangeException>();
    // The array holds 6 bytes, so start 5 with count 2 would end at 7.
    EXPECT_EQ(RaisedClass([&] { ByteReader::DecodeLine(bytes, 5, 2); }), outOfRange);
    EXPECT_EQ(RaisedClass([&] { ByteReader::DecodeLine(bytes, -1, 1); }), outOfRange);
    EXPECT_EQ(RaisedClass([&] { ByteReader::DecodeLine(nullptr, 0, 0); }),
              managed::ClassOf<managed::ArgumentNullException>());
}

TEST_F(ByteReaderTest, ReadsATextAssetsBytes)
{
    // The registered call answers with these bytes whichever object asks, so the asset needs no
    // content of its own.
    VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::TextAsset_get_bytes,
                                                [](managed::Object*) { return BytesOf("size=12\n"); });
    Ref<VelmoEngine::TextAsset> asset = managed::New<VelmoEngine::TextAsset>();
    // Just the address is used. Static storage keeps it valid for as long as the asset may hold
    // it.
    static int s_NativeAsset = 0;  // a live twin: bound to some native object
    asset->m_InstanceID = 12;
    asset->m_CachedPtr = &s_NativeAsset;
    Ref<ByteReader> reader = managed::New<ByteReader>(asset);
    EXPECT_EQ(Pairs(*reader), (std::map<std::string, std::string>{{"size", "12"}}));
    EXPECT_EQ(RaisedClass([] { managed::New<ByteReader>(Ref<VelmoEngine::TextAsset>()); }),
              managed::ClassOf<managed::NullReferenceException>());
}

TEST_F(ByteReaderTest, DeclaredMembersReachTheReader)
{
    const managed::Class* klass = managed::ClassOf<ByteReader>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->GetFullName(), std::string(Game::kSpritesNamespace) + ".ByteReader");
    // These names are looked up as strings, so renaming a declared field breaks the lookup and not
    // the build.
    for (const char* field : {"data", "offset"})
        EXPECT_NE(klass->FindField(field), nullptr) << field;
    EXPECT_NE(klass->FindMethod("DecodeLine", 3, managed::kMethodStaticOnly), nullptr);

    // Made by its class and its constructor, then read by name as scripts do.
    Ref<managed::Object> made = klass->CreateInstance();
    ASSERT_TRUE(made);
    // CreateInstance and the constructor are separate steps here, so the data arrives with this
    // call.
    managed::testing::CallValue(made.Get(), ".ctor", {Value::FromObject(BytesOf("a=1\nb = 2"))});
    EXPECT_TRUE(managed::testing::CallValue(made.Get(), "get_canRead").boolean);
    const Value dictionary = managed::testing::CallValue(made.Get(), "ReadDictionary");
    ASSERT_EQ(dictionary.kind, managed::ValueKind::Object);
    // The cast is unchecked. The assertion before it proves that the value is an object, not that
    // it is a dictionary.
    auto* pairs = static_cast<ByteReader::StringDictionary*>(dictionary.object.Get());
    EXPECT_EQ(pairs->Get(managed::String::FromUtf8("b"))->ToUtf8(), "2");
    EXPECT_FALSE(managed::testing::CallValue(made.Get(), "get_canRead").boolean);
}
