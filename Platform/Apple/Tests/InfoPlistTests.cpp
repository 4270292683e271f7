/*
 * Reads the main bundle's information keys from an Info.json file in a temporary folder that an
 * environment variable names as the bundle. The result is cached on first use, so a test writes
 * the file before its first query and resets the cache to have it read again. The fixture resets
 * it on both sides, so no test sees another's answers.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace
{
class MainBundleInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is set before the reset, so the next read looks in this test's folder.
        env.Set("VELMO_BUNDLE_PATH", bundle.Path().c_str());
        apple::ResetMainBundleInfo();
    }
    void TearDown() override { apple::ResetMainBundleInfo(); }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    void WriteInfo(const char* json) { std::ofstream(bundle / "Info.json") << json; }

    // Members are destroyed in reverse order, so the environment object goes before the folder it
    // points to.
    TemporaryFolder bundle;
    ScopedEnvironment env;
};
} // namespace

TEST_F(MainBundleInfo, ReadsTheBundlesInformationKeys)
{
    WriteInfo(R"({"CFBundleIdentifier": "com.velmo.demo", "UIStatusBarHidden": false,
                 "UIStatusBarStyle": "UIStatusBarStyleBlackOpaque", "Velmo_LoadingActivityIndicatorStyle": 2,
                 "UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait",
                                                      "UIInterfaceOrientationLandscapeLeft"],
                 "UILaunchImageFile": "Default"})");
    EXPECT_EQ("", apple::GetMainBundleInfoError());
    EXPECT_EQ("com.velmo.demo", apple::GetMainBundleIdentifier());
    EXPECT_FALSE(apple::FindMainBundleInfoValue("UIStatusBarHidden")->GetBoolValue());
    EXPECT_EQ("UIStatusBarStyleBlackOpaque", apple::FindMainBundleInfoValue("UIStatusBarStyle")->GetText());
    EXPECT_EQ(2, apple::FindMainBundleInfoValue("Velmo_LoadingActivityIndicatorStyle")->GetIntValue());
    EXPECT_EQ(2u, apple::FindMainBundleInfoValue("UISupportedInterfaceOrientations")->GetArray().size());
    EXPECT_EQ("Default", apple::FindMainBundleInfoValue("UILaunchImageFile")->GetText());
    EXPECT_EQ(nullptr, apple::FindMainBundleInfoValue("Missing"));
    EXPECT_EQ(nullptr, apple::FindMainBundleInfoValue(nullptr));
}

TEST_F(MainBundleInfo, AMissingFileIsEmptyAndADamagedOneSaysWhy)
{
    // No file at all is a normal case: an empty dictionary, no error and a default identifier.
    EXPECT_TRUE(apple::GetMainBundleInfo().GetDictionary().empty());
    EXPECT_EQ("", apple::GetMainBundleInfoError());
    EXPECT_EQ("com.velmo.player", apple::GetMainBundleIdentifier());

    // The trailing comma and the missing closing brace make this invalid JSON. The identifier in
    // it must not be used, so the default is still expected after the reset.
    WriteInfo(R"({"CFBundleIdentifier": "com.velmo.demo",)");
    EXPECT_TRUE(apple::GetMainBundleInfo().GetDictionary().empty()); // read once: still the first answer
    apple::ResetMainBundleInfo();
    EXPECT_TRUE(apple::GetMainBundleInfo().GetDictionary().empty());
    EXPECT_NE(std::string::npos, apple::GetMainBundleInfoError().find("Info.json: not JSON"))
        << apple::GetMainBundleInfoError();
    EXPECT_EQ("com.velmo.player", apple::GetMainBundleIdentifier());

    apple::PropertyValue info;
    std::string error;
    // Called directly, the reader does report a missing file, unlike the main bundle lookup, which
    // treats it as empty.
    EXPECT_FALSE(apple::ReadInfoFile(bundle / "None.json", info, error));
    EXPECT_NE(std::string::npos, error.find("does not exist"));
}
