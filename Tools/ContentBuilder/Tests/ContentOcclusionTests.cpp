// Scene settings with an "occlusion" entry: the blob and the renderer list
// are written as the engine reads them, dump shows them as fields, and the
// dump builds back to the same bytes; misplaced or bad entries are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Occlusion/Occlusion.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

namespace
{
class ContentOcclusionTest : public testing::Test
{
protected:
    // Started once for the suite, before the first test builds a file.
    static void SetUpTestSuite() { StartContentTestEngine(); }
};

const char* kSceneDescription = R"({
  "externals": ["level.assets"],
  "objects": [
    {"class": "SceneSettings", "id": 1, "occlusion": {"objects": [
      {"renderer": {"file": 1, "id": 5}, "min": {"x": -1, "y": 0, "z": -1}, "max": {"x": 1, "y": 2, "z": 1}},
      {"renderer": null, "min": {"x": 4, "y": 4, "z": 4}, "max": {"x": 5, "y": 5, "z": 5}}]}}
  ]})";

// The blob is searched for in the finished file because its offset depends on whatever is written
// before it. The values around it are then read relative to that place.
TEST_F(ContentOcclusionTest, TheEntryBecomesTheBlobAndTheRendererListAndDumpsBackToTheSameBytes)
{
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(kSceneDescription, bytes, &errors)) << (errors.empty() ? "" : errors[0]);

    // An object's number in the blob is its position in the entry's list. The null renderer keeps
    // its place, so number 1 still matches the second reference.
    const occlusion::ObjectRecord records[2] = {{0, {{-1, 0, -1}, {1, 2, 1}}}, {1, {{4, 4, 4}, {5, 5, 5}}}};
    const std::vector<uint8_t> blob = occlusion::WriteData(records, 2, nullptr, 0);
    auto at = std::search(bytes.begin(), bytes.end(), blob.begin(), blob.end());
    ASSERT_NE(at, bytes.end()) << "the kit's blob, whole";
    UInt32 count = 0;
    // The four bytes before the blob are the array's length. memcpy reads them without requiring
    // an aligned address.
    std::memcpy(&count, &*(at - 4), 4);
    EXPECT_EQ(count, blob.size());
    // Then two references (file ID, path ID): the external renderer and none.
    const size_t arrays = size_t(at - bytes.begin()) + ((blob.size() + 3) & ~size_t(3));
    ASSERT_LE(arrays + 4 + 16, bytes.size());
    // One count and two pairs make five words, 20 bytes, which is the 4 + 16 checked above.
    // Expected are 2, then (1, 5) for object 5 in external file 1, then (0, 0) for the null
    // renderer.
    SInt32 words[5];
    std::memcpy(words, &bytes[arrays], sizeof(words));
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[2], 5);
    EXPECT_EQ(words[3], 0);
    EXPECT_EQ(words[4], 0);

    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text));
    EXPECT_NE(text.find("\"m_PVSData\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_PVSObjectsArray\""), EngineString::npos) << text;
    std::vector<UInt8> rebuilt;
    // The dump carries the plain fields, so this build takes another way to the same bytes than
    // the "occlusion" entry did.
    ASSERT_TRUE(BuildSerializedFileInMemory(text, rebuilt, &errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(rebuilt, bytes);
}

TEST_F(ContentOcclusionTest, MisplacedOrBadEntriesAreRefused)
{
    struct Case
    {
        const char* description;
        const char* message;
    };
    // In turn: the wrong class, a list where an object is needed, a box whose min x of 2 is above
    // its max x of 1, and a key the entry does not know. For the last, only the key's name is
    // required in the message.
    const Case cases[] = {
        {R"({"objects": [{"class": "HaloManager", "id": 1, "occlusion": {"objects": []}}]})",
         "\"occlusion\" belongs to a SceneSettings"},
        {R"({"objects": [{"class": "SceneSettings", "id": 1, "occlusion": [1]}]})",
         "\"occlusion\" must be an object with \"objects\""},
        {R"({"objects": [{"class": "SceneSettings", "id": 1, "occlusion": {"objects": [
            {"renderer": null, "min": {"x": 2, "y": 0, "z": 0}, "max": {"x": 1, "y": 1, "z": 1}}]}}]})",
         "\"occlusion\" object 0: \"min\" must be finite and not above \"max\""},
        {R"({"objects": [{"class": "SceneSettings", "id": 1, "occlusion": {"objects": [], "gates": []}}]})",
         "gates"},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt8> bytes;
        std::vector<EngineString> errors;
        EXPECT_FALSE(BuildSerializedFileInMemory(c.description, bytes, &errors)) << c.description;
        // Any of the errors may carry the message, so further errors for the same description do
        // no harm.
        bool found = false;
        for (const EngineString& e : errors)
            found = found || e.find(c.message) != EngineString::npos;
        EXPECT_TRUE(found) << c.message << " in " << (errors.empty() ? "(none)" : errors[0]);
    }
}
} // namespace
