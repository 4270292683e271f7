// The type-tree walk against the engine's own field lists: the same JSON
// gives the bytes the class's Transfer writes, and the bytes read back as
// JSON that gives them again.
#include <gtest/gtest.h>

#include <cstring>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/Internal/ContentScripts.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"
#include "Tools/ContentBuilder/TypeTreeJson.h"

namespace
{
// The m_Points entries leave out members, so the walk has to fill gaps inside array elements, and
// m_Targets mixes a plain id, an object in another file and null.
const char* kThingFields = R"({
  "m_Int": 42, "m_Flag": true, "m_Byte": 200, "m_Short": -7, "m_Long": 1234567890123, "m_Double": 2.5,
  "m_Numbers": [1, 2, 3], "m_Tags": ["a", "bc", ""],
  "m_Point": {"x": 1, "label": "p"},
  "m_Points": [{"x": 3}, {"y": 4, "label": "qrstu"}],
  "m_Pair": [5, 6.5],
  "m_Target": {"id": 2},
  "m_Targets": [1, {"file": "other.assets", "id": 5}, null]
})";

// Holds a type tree generated from a test object and the JSON of that object's reset state, which
// the walks from JSON to bytes use for fields the input leaves out.
class TypeTreeJsonTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { StartContentTestEngine(); }
    void SetUp() override
    {
        // References resolve against this table: one other file, and objects 1 and 2 of the file
        // itself. Id 7 and file "x" in the bad cases below are therefore errors.
        m_Table.SetFile({"other.assets"}, {1, 2});
        m_Thing = static_cast<ContentTestThing*>(ProduceObject(ContentTestThing::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Reset comes before the bytes are taken, because they become the defaults and
        // FieldListBytes starts from a reset object as well. Different starting states would make
        // the two outputs differ for fields left out.
        m_Thing->Reset();
        GenerateTypeTree(*m_Thing, m_Tree, kTransferSerializedFile);
        ASSERT_TRUE(WriteContentObjectBytes(*m_Thing, m_DefaultBytes));
        size_t consumed = 0;
        EngineString problem;
        ASSERT_TRUE(TypeTreeBytesToJson(m_Tree, m_DefaultBytes.data(), m_DefaultBytes.size(), nullptr, m_Table,
                                        m_Defaults, m_Defaults.GetAllocator(), consumed, problem))
            << problem;
        // The reader doesn't reject trailing bytes, so a tree that covers less than the class
        // writes shows only here.
        EXPECT_EQ(consumed, m_DefaultBytes.size());
    }
    void TearDown() override { DeleteObject(m_Thing); }

    // What the class's own field list writes for fields, through the text reader.
    std::vector<UInt8> FieldListBytes(const rapidjson::Value& fields)
    {
        std::vector<EngineString> errors;
        ScopedReferenceTranslation translation(m_Table);
        Object* thing = ProduceObject(ContentTestThing::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        thing->Reset();
        JsonTransferReader reader(&fields, m_Table, errors, "thing");
        static_cast<ContentTestThing*>(thing)->Transfer(reader);
        reader.Finish();
        // errors[0] is evaluated only when the check fails, and then the list has an entry.
        EXPECT_TRUE(errors.empty()) << errors[0];
        std::vector<UInt8> bytes;
        EXPECT_TRUE(WriteContentObjectBytes(*thing, bytes));
        DeleteObject(thing);
        return bytes;
    }
    // Passes no managed class, so enum names and boolean classes play no part here. Errors are
    // added to the caller's list, which isn't cleared.
    std::vector<UInt8> WalkBytes(const rapidjson::Value* fields, std::vector<EngineString>& errors)
    {
        std::vector<UInt8> bytes;
        TypeTreeJsonToBytes(m_Tree, fields, &m_Defaults, nullptr, m_Table, bytes, errors, "thing");
        return bytes;
    }

    ContentReferenceTable m_Table;
    ContentTestThing* m_Thing = nullptr;
    TypeTree m_Tree;
    std::vector<UInt8> m_DefaultBytes;
    rapidjson::Document m_Defaults;
};
} // namespace

TEST_F(TypeTreeJsonTest, GivesTheFieldListsBytesAndReadsThemBack)
{
    // All the fields, one field and none: with "{}" the walk takes every value from m_Defaults.
    for (const char* text : {kThingFields, R"({"m_Int": -3})", "{}"})
    {
        rapidjson::Document fields;
        fields.Parse(text);
        std::vector<EngineString> errors;
        std::vector<UInt8> walked = WalkBytes(&fields, errors);
        EXPECT_TRUE(errors.empty()) << errors[0];
        const std::vector<UInt8> expected = FieldListBytes(fields);
        EXPECT_EQ(walked, expected) << text;

        rapidjson::Document dumped;
        size_t consumed = 0;
        EngineString problem;
        ASSERT_TRUE(TypeTreeBytesToJson(m_Tree, walked.data(), walked.size(), nullptr, m_Table, dumped,
                                        dumped.GetAllocator(), consumed, problem))
            << problem;
        EXPECT_EQ(consumed, walked.size());
        // The dump names every field of the tree, so this second walk takes nothing from the
        // defaults.
        EXPECT_EQ(WalkBytes(&dumped, errors), walked) << text;
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(TypeTreeJsonTest, DataThatDoesNotFollowTheTreeIsRefused)
{
    rapidjson::Document fields;
    fields.Parse(kThingFields);
    std::vector<EngineString> errors;
    const std::vector<UInt8> bytes = WalkBytes(&fields, errors);
    struct Case
    {
        size_t cut;         // bytes kept (0: all)
        SInt32 countAt;     // -1: none changed
        SInt32 count;
        const char* expected;
    };
    // Where m_Numbers is: its count 3, then 1, 2, 3.
    size_t countAt = 0;
    // Looks at each 4-byte position for the integers 3, 1, 2, 3. Offset 0 stands for not found,
    // which the assertion after the loop relies on.
    for (size_t at = 0; at + 16 <= bytes.size(); at += 4)
    {
        SInt32 v[4];
        std::memcpy(v, bytes.data() + at, 16);
        if (v[0] == 3 && v[1] == 1 && v[2] == 2 && v[3] == 3)
        {
            countAt = at;
            break;
        }
    }
    ASSERT_NE(countAt, 0u);
    // Dropping one byte leaves 23 of the 24 bytes of m_Targets' three 8-byte references, room for
    // two, so the count 3 is refused before an element is read. Keeping countAt + 2 bytes cuts
    // m_Numbers' own count in half. The last two cases overwrite that count with a negative number
    // and with one far beyond the bytes left.
    const Case cases[] = {
        {bytes.size() - 1, -1, 0, "field m_Targets: bad element count 3"},
        {countAt + 2, -1, 0, "field m_Numbers: the data ends early"},
        {0, SInt32(countAt), -1, "field m_Numbers: bad element count -1"},
        {0, SInt32(countAt), 0x7fffffff, "field m_Numbers: bad element count 2147483647"},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt8> data = bytes;
        if (c.cut != 0)
            data.resize(c.cut);
        if (c.countAt >= 0)
            std::memcpy(data.data() + c.countAt, &c.count, 4);
        rapidjson::Document dumped;
        size_t consumed = 0;
        EngineString problem;
        EXPECT_FALSE(TypeTreeBytesToJson(m_Tree, data.data(), data.size(), nullptr, m_Table, dumped,
                                         dumped.GetAllocator(), consumed, problem));
        EXPECT_NE(problem.find(c.expected), EngineString::npos) << problem;
        // The position advances only after a length check, so it stays within the data on failure
        // too.
        EXPECT_LE(consumed, data.size());
    }
}

TEST_F(TypeTreeJsonTest, BadValuesAreReportedWithTheirFieldPath)
{
    const struct
    {
        const char* fields;
        const char* expected;
    } cases[] = {
        {R"({"m_Name": 5})", "thing: field m_Name: expected a string"},
        {R"({"m_Byte": 256})", "thing: field m_Byte: expected an integer from 0 to 255"},
        {R"({"m_Point": 3})", "thing: field m_Point: expected an object of fields"},
        {R"({"m_Numbers": {}})", "thing: field m_Numbers: expected an array"},
        {R"({"m_Points": [{"x": 1}, {"z": 1}]})", "thing: unknown field \"z\" in m_Points[1]"},
        {R"({"m_Nope": 1})", "thing: unknown field \"m_Nope\""},
        {R"({"m_Target": 7})", "thing: field m_Target: bad reference: no object 7 in this file"},
        {R"({"m_Targets": [{"file": "x", "id": 1}]})", "field m_Targets[0]: bad reference: file \"x\" is not listed"},
        {R"({"m_Pair": [1]})", "thing: field m_Pair: expected {\"first\""},
    };
    for (const auto& c : cases)
    {
        rapidjson::Document fields;
        fields.Parse(c.fields);
        std::vector<EngineString> errors;
        std::vector<UInt8> bytes;
        EXPECT_FALSE(TypeTreeJsonToBytes(m_Tree, &fields, &m_Defaults, nullptr, m_Table, bytes, errors, "thing"));
        // Exactly one error each: the writer reports the bad value, puts zeros or defaults in its
        // place and goes on, without further messages for the same field.
        ASSERT_EQ(errors.size(), 1u) << c.fields;
        EXPECT_NE(errors[0].find(c.expected), EngineString::npos) << errors[0];
    }
}
