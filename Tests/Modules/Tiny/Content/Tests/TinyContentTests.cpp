// The tiny module's class reaches the content builder through its content
// hook alone, found from the test module list: a description of it builds
// and dumps back with its field.
#include <gtest/gtest.h>

#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace tinycontenttests
{
TEST(TinyContent, TheTestListsContentHookGivesTheBuilderTheModulesClass)
{
    StartContentBuilderEngine();
    ASSERT_TRUE(HasContentClassFunctions(kTinyThingClassID));

    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(
        R"({"objects": [{"class": "TinyThing", "id": 1, "fields": {"m_Name": "seven", "m_Count": 7}}]})", bytes,
        &errors))
        << (errors.empty() ? "" : errors[0].c_str());
    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    rapidjson::Document dump;
    dump.Parse(text.c_str());
    ASSERT_FALSE(dump.HasParseError());
    const rapidjson::Value& fields = dump["objects"][0]["fields"];
    EXPECT_STREQ(fields["m_Name"].GetString(), "seven");
    EXPECT_EQ(fields["m_Count"].GetInt(), 7);
}
} // namespace tinycontenttests
