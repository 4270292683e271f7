/*
 * Checks how JSON text becomes an AtlasDocument: each test builds a text, passes it to
 * AtlasJson::Read and compares the records or the error that come back. Small builders wrap a
 * single frame entry and the meta members into a whole document, so a table row spells out only
 * the piece under test. One table lists documents that must be refused, and others list the
 * accepted and refused forms of integers, flags, scales and format texts. Each table row gets a
 * fresh document and error, so no row affects another. The last tests look up the managed record
 * classes and call the AtlasJson conversions directly on boxed values.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Atlas/AtlasDocument.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Game::AtlasDocument;
using Game::Tests::SpritesTest;
using managed::Ref;
namespace AtlasJson = Game::AtlasJson;

namespace {

// A document of one frame "a.png" with the given frame entry and meta members.
std::string AtlasDocText(const std::string& entry, const std::string& meta = R"("size":{"w":256,"h":128},"scale":1)")
{
    // Both parts are pasted in unchecked, which lets a test produce wrong entries: entry "3" gives
    // {"frames":{"a.png":3},...}. The entry is a complete JSON value, while meta is a member list
    // without braces. A caller that passes meta replaces the default whole and must repeat size
    // and scale if it wants them valid.
    return R"({"frames":{"a.png":)" + entry + R"(},"meta":{)" + meta + "}}";
}

// A valid entry with just the two required members, frame and sourceSize. It serves the cases
// whose point lies in meta.
const char* const kAtlasPlainEntry = R"({"frame":{"x":1,"y":2,"w":3,"h":4},"sourceSize":{"w":5,"h":6}})";

// Extends the valid entry by optional members, such as "trimmed":1. The text must not be empty, or
// the comma before it would leave the JSON malformed.
std::string AtlasDocEntry(const std::string& members)
{
    return R"({"frame":{"x":1,"y":2,"w":3,"h":4},"sourceSize":{"w":5,"h":6},)" + members + "}";
}

bool AtlasDocReads(const std::string& text, AtlasDocument& out, std::string& error)
{
    // The cast selects the plain-text overload; Read also accepts managed references, which have
    // their own test.
    return AtlasJson::Read(std::string_view(text), out, error);
}

// Shows a null reference as "<null>", so a comparison with "" passes only for a real, empty
// string.
std::string AtlasDocUtf8(const Ref<managed::String>& text)
{
    return text ? text->ToUtf8() : "<null>";
}

TEST_F(SpritesTest, AtlasDocumentReadsMetaFramesAndEntriesInDocumentOrder)
{
    // Packs many tolerances into one text. Meta stands before frames, h before w, and numbers and
    // flags appear as texts ("0.5", "TRUE"). Unknown members such as image and extra are skipped,
    // and so is the junk x in sourceSize, because a size uses only w and h. Names match by exact
    // case: if "Size" were taken for "size", its w of 0 would make the read fail.
    const std::string text = R"({"meta":{"format":"RGBA8888","scale":"0.5","size":{"h":128,"w":256.0},
        "image":"ignored.png","Size":{"w":0}},
      "frames":{
        "c.png":{"frame":{"x":10,"y":20,"w":30,"h":40},"rotated":"TRUE","trimmed":false,
                 "sourceSize":{"w":30,"h":40,"x":"junk"},"extra":[1,2]},
        "a.png":{"frame":{"x":0,"y":0,"w":8,"h":9},"trimmed":true,"rotated":false,
                 "spriteSourceSize":{"x":5,"y":10,"w":40,"h":30},"sourceSize":{"w":50,"h":50}},
        "b":{"frame":{"w":2},"sourceSize":{}}}})";
    AtlasDocument doc;
    std::string error;
    ASSERT_TRUE(AtlasDocReads(text, doc, error)) << error;
    EXPECT_EQ(doc.width, 256.0f);
    EXPECT_EQ(doc.height, 128.0f);
    EXPECT_EQ(doc.scale, 0.5f);
    EXPECT_EQ(AtlasDocUtf8(doc.format), "RGBA8888");
    ASSERT_EQ(doc.frames.size(), 3u);
    // The names are out of alphabetical order on purpose: a sorted container would put "a.png"
    // first.
    EXPECT_EQ(AtlasDocUtf8(doc.frames[0].name), "c.png");
    EXPECT_EQ(AtlasDocUtf8(doc.frames[1].name), "a.png");
    EXPECT_EQ(AtlasDocUtf8(doc.frames[2].name), "b");

    const Game::AtlasFrameEntry& rotated = doc.frames[0];
    EXPECT_TRUE(rotated.rotated);
    EXPECT_FALSE(rotated.trimmed);
    // Whether spriteSourceSize was present is kept as a flag of its own, since a rectangle of
    // zeros could not tell.
    EXPECT_FALSE(rotated.hasSpriteSourceSize);
    EXPECT_EQ(rotated.frame.x, 10);
    EXPECT_EQ(rotated.frame.y, 20);
    EXPECT_EQ(rotated.frame.w, 30);
    EXPECT_EQ(rotated.frame.h, 40);
    EXPECT_EQ(rotated.sourceSize.w, 30);
    EXPECT_EQ(rotated.sourceSize.h, 40);

    const Game::AtlasFrameEntry& trimmed = doc.frames[1];
    EXPECT_TRUE(trimmed.trimmed);
    EXPECT_FALSE(trimmed.rotated);
    ASSERT_TRUE(trimmed.hasSpriteSourceSize);
    EXPECT_EQ(trimmed.spriteSourceSize.x, 5);
    EXPECT_EQ(trimmed.spriteSourceSize.y, 10);
    EXPECT_EQ(trimmed.spriteSourceSize.w, 40);
    EXPECT_EQ(trimmed.spriteSourceSize.h, 30);
    EXPECT_EQ(trimmed.sourceSize.w, 50);

    // Absent components stay 0; absent flags are false.
    const Game::AtlasFrameEntry& bare = doc.frames[2];
    EXPECT_EQ(bare.frame.x, 0);
    EXPECT_EQ(bare.frame.w, 2);
    EXPECT_EQ(bare.sourceSize.w, 0);
    EXPECT_FALSE(bare.trimmed);
    EXPECT_FALSE(bare.rotated);

    // The arguments become textureSize, while size comes from the document. The two values of 256
    // below have different sources: the document's width and the second argument.
    Ref<Game::TPMeta> meta = doc.MakeMeta(512.0f, 256.0f);
    EXPECT_EQ(meta->size.width, 256.0f);
    EXPECT_EQ(meta->textureSize.height, 256.0f);
    EXPECT_EQ(meta->scale, 0.5f);
    EXPECT_EQ(AtlasDocUtf8(meta->format), "RGBA8888");
}

// An empty frames object is valid, unlike a missing or null one, which the failure table lists.
TEST_F(SpritesTest, AtlasDocumentWithNoFramesOrFormat)
{
    AtlasDocument doc;
    std::string error;
    ASSERT_TRUE(AtlasDocReads(R"({"frames":{},"meta":{"size":{"w":4,"h":4},"scale":2}})", doc, error)) << error;
    EXPECT_TRUE(doc.frames.empty());
    // An absent format becomes an empty string, not a null reference, which would show as "<null>"
    // here.
    EXPECT_EQ(AtlasDocUtf8(doc.format), "");
    // A null format is the empty text too.
    ASSERT_TRUE(AtlasDocReads(R"({"frames":{},"meta":{"size":{"w":4,"h":4},"scale":2,"format":null}})", doc,
                              error));
    EXPECT_EQ(AtlasDocUtf8(doc.format), "");
}

// One document that must be refused, with a label for the test output.
struct AtlasBadDocCase
{
    const char* what;
    std::string text;
    const char* reason;  // a part of the error
};

// Covers the refusals from the outside in: the whole text, meta, then the frame entries. The last
// row shows that one bad entry fails the whole document even when an earlier one was good.
TEST_F(SpritesTest, AtlasDocumentFailures)
{
    // The reasons separate two kinds of bad meta number. A value that converts but is unusable
    // counts as missing, 0 or not finite: null and " 0 " become 0, 1e300 becomes infinite as a
    // float, and the text "NaN" converts too. A value that does not convert at all, such as true,
    // {} or "wide", is no number. Frame components are stricter: there null is an error as well.
    const std::vector<AtlasBadDocCase> cases = {
        {"unreadable", "{\"frames\":", "unreadable JSON"},
        {"an array", "[1,2]", "not an object"},
        {"a number", "7", "not an object"},
        {"no frames", R"({"meta":{"size":{"w":1,"h":1},"scale":1}})", "no frames"},
        {"no meta", R"({"frames":{}})", "no meta"},
        {"frames an array", R"({"frames":[],"meta":{"size":{"w":1,"h":1},"scale":1}})", "frames is not an object"},
        {"frames null", R"({"frames":null,"meta":{"size":{"w":1,"h":1},"scale":1}})", "frames is not an object"},
        {"meta a text", R"({"frames":{},"meta":"x"})", "meta is not an object"},
        {"no size", AtlasDocText(kAtlasPlainEntry, R"("scale":1)"), "meta has no size"},
        {"size a number", AtlasDocText(kAtlasPlainEntry, R"("size":5,"scale":1)"), "meta.size is not an object"},
        {"size null", AtlasDocText(kAtlasPlainEntry, R"("size":null,"scale":1)"), "meta.size is not an object"},
        {"no w", AtlasDocText(kAtlasPlainEntry, R"("size":{"h":4},"scale":1)"), "meta.size.w is missing"},
        {"no h", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4},"scale":1)"), "meta.size.h is missing"},
        {"w 0", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":0,"h":4},"scale":1)"), "meta.size.w is missing"},
        {"h 0.0", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":0.0},"scale":1)"), "meta.size.h is missing"},
        {"w null", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":null,"h":4},"scale":1)"), "meta.size.w is missing"},
        {"w too large", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":1e300,"h":4},"scale":1)"),
         "meta.size.w is missing, 0 or not finite"},
        {"h a text Infinity", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":"Infinity"},"scale":1)"),
         "meta.size.h is missing"},
        {"w a text NaN", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":"NaN","h":4},"scale":1)"),
         "meta.size.w is missing"},
        {"w a boolean", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":true,"h":4},"scale":1)"),
         "meta.size.w is no number"},
        {"h an object", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":{}},"scale":1)"),
         "meta.size.h is no number"},
        {"w a word", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":"wide","h":4},"scale":1)"),
         "meta.size.w is no number"},
        {"no scale", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":4})"), "meta.scale is missing"},
        {"scale 0", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":4},"scale":0)"), "meta.scale is missing"},
        {"scale text 0", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":4},"scale":" 0 ")"),
         "meta.scale is missing"},
        {"scale an array", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":4},"scale":[1])"),
         "meta.scale is no number"},
        {"scale two signs", AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":4},"scale":"+-1")"),
         "meta.scale is no number"},
        {"entry a number", AtlasDocText("3"), "frame \"a.png\" is not an object"},
        {"entry null", AtlasDocText("null"), "frame \"a.png\" is not an object"},
        {"no frame", AtlasDocText(R"({"sourceSize":{"w":5,"h":6}})"), "has no frame"},
        {"Frame in another case", AtlasDocText(R"({"Frame":{"x":1},"sourceSize":{"w":5,"h":6}})"), "has no frame"},
        {"no sourceSize", AtlasDocText(R"({"frame":{"x":1}})"), "has no sourceSize"},
        {"frame an array", AtlasDocText(R"({"frame":[1,2,3,4],"sourceSize":{"w":5,"h":6}})"),
         "frame: not an object"},
        {"sourceSize null", AtlasDocText(R"({"frame":{"x":1},"sourceSize":null})"), "sourceSize: not an object"},
        {"spriteSourceSize a text", AtlasDocText(AtlasDocEntry(R"("spriteSourceSize":"0,0,1,1")")),
         "spriteSourceSize: not an object"},
        {"x 12.5", AtlasDocText(R"({"frame":{"x":12.5},"sourceSize":{}})"), "frame: x is no 32-bit integer"},
        {"y a word", AtlasDocText(R"({"frame":{"y":"top"},"sourceSize":{}})"), "frame: y is no 32-bit integer"},
        {"w a boolean", AtlasDocText(R"({"frame":{},"sourceSize":{"w":true}})"),
         "sourceSize: w is no 32-bit integer"},
        {"h null", AtlasDocText(R"({"frame":{},"sourceSize":{"h":null}})"), "sourceSize: h is no 32-bit integer"},
        {"h past 32 bits", AtlasDocText(R"({"frame":{"h":2147483648},"sourceSize":{}})"),
         "frame: h is no 32-bit integer"},
        {"w an integral double past 32 bits", AtlasDocText(R"({"frame":{},"sourceSize":{"w":1e10}})"),
         "sourceSize: w is no 32-bit integer"},
        {"x a text 1.0", AtlasDocText(R"({"frame":{},"sourceSize":{},"spriteSourceSize":{"x":"1.0"}})"),
         "spriteSourceSize: x is no 32-bit integer"},
        {"trimmed 1", AtlasDocText(AtlasDocEntry(R"("trimmed":1)")), "trimmed is no boolean"},
        {"trimmed null", AtlasDocText(AtlasDocEntry(R"("trimmed":null)")), "trimmed is no boolean"},
        {"rotated yes", AtlasDocText(AtlasDocEntry(R"("rotated":"yes")")), "rotated is no boolean"},
        {"rotated 0.0", AtlasDocText(AtlasDocEntry(R"("rotated":0.0)")), "rotated is no boolean"},
        {"second frame bad",
         R"({"frames":{"ok":{"frame":{},"sourceSize":{}},"bad":{"frame":{}}},"meta":{"size":{"w":1,"h":1},"scale":1}})",
         "frame \"bad\" has no sourceSize"},
    };
    for (const AtlasBadDocCase& c : cases)
    {
        AtlasDocument doc;
        // A marker that no row's document contains. Rows with a valid meta but a bad frame would
        // overwrite it if Read filled the result before the whole text had passed.
        doc.width = 99.0f;
        std::string error;
        EXPECT_FALSE(AtlasDocReads(c.text, doc, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(error.rfind("atlas document: ", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(doc.width, 99.0f) << c.what << ": a failed read leaves the result alone";
    }
}

TEST_F(SpritesTest, AtlasDocumentOfANullOrManagedText)
{
    AtlasDocument doc;
    std::string error;
    // A null reference, typed as string or as plain object, is an ordinary failure with a false
    // result.
    EXPECT_FALSE(AtlasJson::Read(Ref<managed::String>(), doc, error));
    EXPECT_FALSE(AtlasJson::Read(Ref<managed::Object>(), doc, error));
    EXPECT_TRUE(AtlasJson::Read(managed::String::FromUtf8(AtlasDocText(kAtlasPlainEntry)), doc, error)) << error;
    EXPECT_EQ(doc.frames.size(), 1u);
}

// In refused rows the value is a filler and is not compared.
struct AtlasIntCase
{
    const char* json;  // the component's value as written
    bool ok;
    int32_t value;
};

TEST_F(SpritesTest, AtlasDocumentIntegerComponents)
{
    const std::vector<AtlasIntCase> cases = {
        {"12", true, 12},           {"12.0", true, 12},          {"-0.0", true, 0},
        {"1.2e1", true, 12},        {"-7", true, -7},            {"\" +42 \"", true, 42},
        {"\"\\t-3\\n\"", true, -3}, {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"-2147483648.0", true, std::numeric_limits<int32_t>::min()},
        {"12.5", false, 0},         {"2147483648", false, 0},    {"-2147483649", false, 0},
        {"2147483648.0", false, 0}, {"1e10", false, 0},          {"\"12.0\"", false, 0},
        {"\"1 2\"", false, 0},      {"\"\"", false, 0},          {"\"-\"", false, 0},
        {"\"+-1\"", false, 0},      {"\"0x10\"", false, 0},      {"true", false, 0},
        {"null", false, 0},         {"[]", false, 0},            {"{}", false, 0},
        {"\"\\uff11\"", false, 0},
    };
    for (const AtlasIntCase& c : cases)
    {
        AtlasDocument doc;
        std::string error;
        // The value becomes frame.x. The empty sourceSize is valid because absent components stay
        // 0, so only x can make the read fail.
        const std::string text = AtlasDocText(std::string(R"({"frame":{"x":)") + c.json + R"(},"sourceSize":{}})");
        const bool ok = AtlasDocReads(text, doc, error);
        EXPECT_EQ(ok, c.ok) << c.json << ": " << error;
        // The expectation above does not end the test on a mismatch, and after a failed read there
        // is no frame to index.
        if (ok && c.ok)
            EXPECT_EQ(doc.frames[0].frame.x, c.value) << c.json;
    }
}

// As with the integers, the value means something only in rows that are accepted.
struct AtlasFlagCase
{
    const char* json;
    bool ok;
    bool value;
};

// A flag is a JSON boolean or the text true or false, in any case and with white space around it.
// Numbers are refused, even 1 and 0, and so are the texts "1" and "yes". A flag that is present
// but null is an error, whereas an absent one reads as false.
TEST_F(SpritesTest, AtlasDocumentFlags)
{
    const std::vector<AtlasFlagCase> cases = {
        {"true", true, true},           {"false", true, false},       {"\"TRUE\"", true, true},
        {"\" fAlSe\\t\"", true, false}, {"\"True\"", true, true},     {"1", false, false},
        {"0", false, false},            {"\"1\"", false, false},      {"\"yes\"", false, false},
        {"\"tru e\"", false, false},    {"\"\"", false, false},       {"null", false, false},
        {"{}", false, false},
    };
    for (const AtlasFlagCase& c : cases)
    {
        // Both flags follow the same rule, so each form is tried under each key in a document of
        // its own.
        for (const char* key : {"trimmed", "rotated"})
        {
            AtlasDocument doc;
            std::string error;
            const std::string text = AtlasDocText(AtlasDocEntry(std::string("\"") + key + "\":" + c.json));
            const bool ok = AtlasDocReads(text, doc, error);
            EXPECT_EQ(ok, c.ok) << key << " " << c.json << ": " << error;
            if (ok && c.ok)
                EXPECT_EQ(std::string(key) == "trimmed" ? doc.frames[0].trimmed : doc.frames[0].rotated, c.value)
                    << key << " " << c.json;
        }
    }
}

struct AtlasFloatCase
{
    const char* json;
    float value;
};

// Scale accepts a number or its text form, including a plus sign, an exponent and a leading point.
// Negative values pass, since only 0 and non-finite values are refused. The long integer is 2^53 +
// 1, which a float cannot hold; it rounds to 2^53.
TEST_F(SpritesTest, AtlasDocumentScaleForms)
{
    const std::vector<AtlasFloatCase> cases = {
        {"2", 2.0f},         {"0.5", 0.5f},        {"\"0.5\"", 0.5f},  {"\" 2 \"", 2.0f},
        {"\"+1.5e1\"", 15.0f}, {"\".25\"", 0.25f}, {"-1", -1.0f},     {"1e-3", 0.001f},
        {"9007199254740993", 9007199254740992.0f},
    };
    for (const AtlasFloatCase& c : cases)
    {
        AtlasDocument doc;
        std::string error;
        const std::string text = AtlasDocText(kAtlasPlainEntry, std::string(R"("size":{"w":4,"h":4},"scale":)") + c.json);
        ASSERT_TRUE(AtlasDocReads(text, doc, error)) << c.json << ": " << error;
        // Compared exactly, so the conversion must end on the same float as the C++ literal, also
        // for 0.001.
        EXPECT_EQ(doc.scale, c.value) << c.json;
    }
}

struct AtlasTextCase
{
    const char* json;
    const char* text;
};

// A format that is not a text is turned into one: integral doubles lose their fraction (12.0 gives
// "12"), negative zero loses its sign, and booleans are capitalised. The long integer keeps its
// last digit, which it would lose on the way through a double.
TEST_F(SpritesTest, AtlasDocumentFormatTextForms)
{
    const std::vector<AtlasTextCase> cases = {
        {"\"RGBA4444\"", "RGBA4444"}, {"12", "12"},      {"12.0", "12"},   {"-0.0", "0"},
        {"12.5", "12.5"},             {"true", "True"},  {"false", "False"},
        {"9007199254740993", "9007199254740993"},
    };
    for (const AtlasTextCase& c : cases)
    {
        AtlasDocument doc;
        std::string error;
        const std::string text =
            AtlasDocText(kAtlasPlainEntry, std::string(R"("size":{"w":4,"h":4},"scale":1,"format":)") + c.json);
        ASSERT_TRUE(AtlasDocReads(text, doc, error)) << c.json << ": " << error;
        EXPECT_EQ(AtlasDocUtf8(doc.format), c.text) << c.json;
    }
    // A container's text form is its class's.
    AtlasDocument doc;
    std::string error;
    ASSERT_TRUE(AtlasDocReads(AtlasDocText(kAtlasPlainEntry, R"("size":{"w":4,"h":4},"scale":1,"format":[1])"), doc,
                              error));
    // Only checked for not being empty, so the test does not depend on the container's class name.
    EXPECT_FALSE(AtlasDocUtf8(doc.format).empty());
}

TEST_F(SpritesTest, AtlasDocumentRecordsAreDeclared)
{
    // The lookup goes by name through the registered image, so the records must have been declared
    // there before this test runs.
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    for (const char* name : {"TPIntRect", "TPIntSize", "TPFloatSize", "TPMeta"})
    {
        const managed::Class* klass = image->FindClass(Game::kSpritesNamespace, name);
        ASSERT_NE(klass, nullptr) << name;
    }
    // Cannot be null here, because the loop above ends the test when a class is missing.
    const managed::Class* meta = image->FindClass(Game::kSpritesNamespace, "TPMeta");
    for (const char* field : {"format", "size", "textureSize", "scale"})
        EXPECT_NE(meta->FindField(field), nullptr) << field;
}

TEST_F(SpritesTest, AtlasConversionsOnBoxedValues)
{
    using managed::Box;
    int32_t integer = 5;
    // 2^40 has only zeros in its low 32 bits, so a plain truncation would have written 0 over the
    // 5.
    EXPECT_FALSE(AtlasJson::ToInt32(Box<int64_t>(int64_t{1} << 40), integer));
    EXPECT_EQ(integer, 5) << "a failed conversion writes nothing";
    ASSERT_TRUE(AtlasJson::ToInt32(Box<int64_t>(-12), integer));
    EXPECT_EQ(integer, -12);
    EXPECT_FALSE(AtlasJson::ToInt32(Box<double>(std::numeric_limits<double>::quiet_NaN()), integer));
    EXPECT_FALSE(AtlasJson::ToInt32(Box<double>(std::numeric_limits<double>::infinity()), integer));

    float number = 1.0f;
    // For floats null converts to 0 and succeeds. That is why a null width in meta is reported as
    // missing and not as no number.
    ASSERT_TRUE(AtlasJson::ToFloat(Ref<managed::Object>(), number));
    EXPECT_EQ(number, 0.0f);
    // Beyond the range of float the conversion still succeeds and gives an infinity with the
    // value's sign. Refusing it is left to the caller, as Read does for meta.size.
    ASSERT_TRUE(AtlasJson::ToFloat(Box<double>(1e300), number));
    EXPECT_TRUE(std::isinf(number) && number > 0);
    ASSERT_TRUE(AtlasJson::ToFloat(Box<double>(-1e300), number));
    EXPECT_TRUE(std::isinf(number) && number < 0);
    // Texts behave alike at both ends: too small becomes 0, too large becomes infinite, and
    // neither is a failure.
    ASSERT_TRUE(AtlasJson::ToFloat(managed::String::FromUtf8("1e-400"), number));
    EXPECT_EQ(number, 0.0f);
    ASSERT_TRUE(AtlasJson::ToFloat(managed::String::FromUtf8("1e400"), number));
    EXPECT_TRUE(std::isinf(number));
    EXPECT_FALSE(AtlasJson::ToFloat(Box<bool>(true), number));
    // A comma is not accepted as the decimal separator.
    EXPECT_FALSE(AtlasJson::ToFloat(managed::String::FromUtf8("1,5"), number));

    bool flag = false;
    EXPECT_FALSE(AtlasJson::ToFlag(Box<int64_t>(1), flag));
    EXPECT_FALSE(AtlasJson::ToFlag(Ref<managed::Object>(), flag));
    // The first character is a no-break space, so trimming covers more than ASCII white space.
    ASSERT_TRUE(AtlasJson::ToFlag(managed::String::FromUtf8("\u00a0TRUE "), flag));
    EXPECT_TRUE(flag);

    // Doubles at both ends of the 32-bit range print as plain integers, without exponent or
    // fraction.
    EXPECT_EQ(AtlasDocUtf8(AtlasJson::TextForm(Box<double>(2147483647.0))), "2147483647");
    EXPECT_EQ(AtlasDocUtf8(AtlasJson::TextForm(Box<double>(-2147483648.0))), "-2147483648");
    EXPECT_EQ(AtlasDocUtf8(AtlasJson::TextForm(Box<int64_t>(-5))), "-5");
    // Null gives the empty text, which matches the null format in a document.
    EXPECT_EQ(AtlasDocUtf8(AtlasJson::TextForm(Ref<managed::Object>())), "");
}

} // namespace
