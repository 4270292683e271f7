// The build settings read from files the content builder writes: the level
// table after loading, the name look-ups and the class hashes.
#include <gtest/gtest.h>
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"

namespace leveltest
{
namespace
{
class BuildSettingsTest : public LevelEngineTest
{
protected:
    // A file whose object 1 is build settings with the given fields, read back.
    BuildSettings* Load(const std::string& fileName, const std::string& fields)
    {
        // Writing a file and reading it back, instead of setting members, also runs what the
        // settings derive after loading, such as the numeric version.
        WriteDataFile(fileName, R"({"objects": [{"class": "BuildSettings", "id": 1, "fields": {)" + fields + "}}]}");
        const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(EngineString(fileName.c_str()), 1);
        // Remembered for TearDown, which destroys one object; call Load only once per test.
        m_Loaded = dynamic_cast<BuildSettings*>(GetPersistentManager().ReadObject(id));
        return m_Loaded;
    }
    void TearDown() override
    {
        if (m_Loaded != nullptr)
            DestroyObjectChecked(m_Loaded);
        LevelEngineTest::TearDown();
    }
    BuildSettings* m_Loaded = nullptr;
};
} // namespace

TEST_F(BuildSettingsTest, DefaultsOfAManagerMadeFromCode)
{
    BuildSettings* settings = static_cast<BuildSettings*>(CreateManagerFromCode(kBuildSettingsClassID));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->m_HasRenderTexture && settings->m_HasShadows && settings->m_HasSoftShadows &&
                settings->m_HasLocalLightShadows && settings->m_EnableDynamicBatching && settings->m_IsDebugBuild &&
                settings->m_UsesOnMouseEvents);
    EXPECT_EQ(settings->m_Version, "1.6.0");
    EXPECT_EQ(settings->m_NumericVersion, VersionStringToNumber("1.6.0"));
    EXPECT_EQ(settings->GetLevelCount(), 1);
    EXPECT_EQ(settings->GetLevelFileName(0), "mainData");
    // This object did not come from Load, so TearDown does not know it and the test destroys it.
    DestroyObjectChecked(settings);
}

TEST_F(BuildSettingsTest, NoStoredLevelIsOneLevelInTheMainData)
{
    BuildSettings* settings = Load("build-empty", R"("m_Version": "4.5.4p2")");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetLevelCount(), 1);
    EXPECT_EQ(settings->GetLevelFileName(0), "mainData");
    EXPECT_EQ(settings->GetLevelName(0), "");
    // The numbers 4, 5 and 4 become the digits 0454, the letter p becomes A, and the final 2 fills
    // the last three digits as 002.
    EXPECT_EQ(settings->m_NumericVersion, 0x0454A002u);
}

TEST_F(BuildSettingsTest, LevelFilesNamesAndLookUps)
{
    BuildSettings* settings = Load("build-levels", R"("levels": ["Assets/Scenes/Menu.scene", "Assets/Scenes/Game.scene",
        "Assets/Other/Boss.scene"], "hasShadows": false, "usesOnMouseEvents": false)");
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->m_HasShadows);
    EXPECT_FALSE(settings->m_UsesOnMouseEvents);
    // The file does not mention this setting, so it keeps its default of true.
    EXPECT_TRUE(settings->m_HasSoftShadows);
    struct Row
    {
        int index;
        const char* file;
        const char* name;
    };
    // The first level is in mainData, and each later one in a file numbered one below its index:
    // index 2 gives level1. Names drop the folder and the extension. The indices just outside the
    // table, -1 and 3, give empty strings instead of failing.
    for (const Row& row : {Row{-1, "", ""}, Row{0, "mainData", "Menu"}, Row{1, "level0", "Game"},
                           Row{2, "level1", "Boss"}, Row{3, "", ""}})
    {
        EXPECT_EQ(settings->GetLevelFileName(row.index), row.file) << row.index;
        EXPECT_EQ(settings->GetLevelName(row.index), row.name) << row.index;
    }
    // Look-ups ignore case but need the bare name: "game" finds Game, while "Menu.scene" with its
    // extension gives -1 like an unknown level.
    EXPECT_EQ(settings->GetLevelIndexByName("game"), 1);
    EXPECT_EQ(settings->GetLevelIndexByName("BOSS"), 2);
    EXPECT_EQ(settings->GetLevelIndexByName("Menu.scene"), -1);
    EXPECT_EQ(settings->GetLevelIndexByName("Missing"), -1);
}

TEST_F(BuildSettingsTest, ClassHashesByBinarySearch)
{
    // The pairs are in ascending order of class ID, which a binary search depends on.
    BuildSettings* settings = Load("build-hashes", R"("runtimeClassHashes": [[1, 11], [4, 44], [114, 1140]])");
    ASSERT_NE(settings, nullptr);
    // Besides the three hits, the misses cover a gap (2), a place before the first entry (0) and
    // one after the last (200). Each gives 0, so 0 means that no hash is stored.
    for (auto [classID, hash] : {std::pair{1, 11u}, {4, 44u}, {114, 1140u}, {2, 0u}, {0, 0u}, {200, 0u}})
        EXPECT_EQ(settings->GetRuntimeClassHash(classID), hash) << classID;
}
} // namespace leveltest
