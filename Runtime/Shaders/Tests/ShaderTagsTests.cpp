/*
 * Checks the numbering of shader tag texts and the start and stop of the shader system around it.
 * Tags, keywords, property names, the global sheet and the default texture settings outlive a
 * single test, so the fixture cleans up before and after each one; otherwise an expected number
 * such as 0 for the first tag would depend on the tests run earlier. Tags can be registered
 * without InitShaderKit, and CleanupShaderKit also has to work on a system that was not started.
 */
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

using namespace ShaderKit;

namespace
{
// Every test starts and ends with the shader system stopped and its registries empty.
class ShaderTagsTest : public ::testing::Test
{
protected:
    void SetUp() override { CleanupShaderKit(); }
    void TearDown() override { CleanupShaderKit(); }
};

TEST_F(ShaderTagsTest, TextsAreNumberedInFirstSeenOrderIgnoringCase)
{
    EXPECT_EQ(GetShaderTagCount(), 0);
    EXPECT_EQ(GetShaderTag("Queue"), 0);
    EXPECT_EQ(GetShaderTag("RenderType"), 1);
    EXPECT_EQ(GetShaderTag("Queue"), 0);
    EXPECT_EQ(GetShaderTag("QUEUE"), 0);
    EXPECT_EQ(GetShaderTag("queue"), 0);
    EXPECT_EQ(GetShaderTag(""), 2);
    // A null text shares the entry of the empty one, so the count stays at 3.
    EXPECT_EQ(GetShaderTag(nullptr), 2);
    EXPECT_EQ(GetShaderTagCount(), 3);
    // The form of the first use is the one kept.
    EXPECT_EQ(GetShaderTagName(0), "Queue");
    EXPECT_EQ(GetShaderTagName(1), "RenderType");
    EXPECT_EQ(GetShaderTagName(2), "");
}

TEST_F(ShaderTagsTest, NumbersWithoutAnEntryHaveNoName)
{
    GetShaderTag("LightMode");
    GetShaderTag("ForwardBase");
    // The two tags take 0 and 1, so 2 is the first number without an entry.
    for (int tag : {12345, 2, -1, INT_MIN})
        EXPECT_EQ(GetShaderTagName(tag), "<unknown tag>") << tag;
}

TEST_F(ShaderTagsTest, NumberingStartsAgainAfterTheCleanup)
{
    GetShaderTag("A");
    GetShaderTag("B");
    CleanupShaderKit();
    EXPECT_EQ(GetShaderTagName(0), "<unknown tag>");
    EXPECT_EQ(GetShaderTag("b"), 0);
    EXPECT_EQ(GetShaderTagName(0), "b");
}

TEST_F(ShaderTagsTest, InitMakesTheGlobalsOnceAndCleanupReleasesThem)
{
    EXPECT_EQ(g_GlobalProperties, nullptr);
    SetGlobalMaximumShaderLOD(200);
    InitShaderKit();
    ASSERT_NE(g_GlobalProperties, nullptr);
    EXPECT_TRUE(IsShaderKitInitialized());
    // Starting the system replaces the 200 set before it, whereas the second start below keeps
    // 300.
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX);
    for (int dimension = 0; dimension < kTexDimCount; ++dimension)
    {
        EXPECT_EQ(GetDefaultTexEnv(dimension).dimension, dimension);
        EXPECT_EQ(GetDefaultTexEnv(dimension).declaredDimension, dimension);
    }

    PropertySheet* const sheet = g_GlobalProperties;
    SetGlobalMaximumShaderLOD(300);
    InitShaderKit(); // already running: nothing changes
    EXPECT_EQ(g_GlobalProperties, sheet);
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 300);

    GetShaderTag("Queue");
    const int firstOwnKeyword = ShaderKeywordRegistry::GetKeywordIndex("MY_KEYWORD");
    // The built-in keywords take the first indices, so the first own keyword gets their count as
    // its index.
    EXPECT_EQ(firstOwnKeyword, kBuiltinShaderKeywordCount);
    const int name = FastPropertyName("_MyColor").index;
    GetDefaultTexEnv(2).SetScale(3.0f, 4.0f);
    SetCurrentShaderName("Some/Shader");

    CleanupShaderKit();
    EXPECT_EQ(g_GlobalProperties, nullptr);
    EXPECT_FALSE(IsShaderKitInitialized());
    EXPECT_EQ(GetShaderTagCount(), 0);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 0);
    EXPECT_STREQ(FastPropertyName::GetName(name), "<noninit>");
    EXPECT_STREQ(GetCurrentShaderName(), "");
    EXPECT_EQ(GetDefaultTexEnv(2).scale[0], 1.0f);
    EXPECT_EQ(GetDefaultTexEnv(2).dimension, 2);

    // Started again after a cleanup, the system makes a fresh sheet.
    InitShaderKit();
    EXPECT_NE(g_GlobalProperties, nullptr);
}

TEST_F(ShaderTagsTest, InitWhileRunningMakesASheetReleasedOnItsOwn)
{
    InitShaderKit();
    // Removes the sheet but leaves the system running, so the next InitShaderKit must notice the
    // missing sheet and make one even though it is already initialised.
    DestroyGlobalProperties();
    ASSERT_TRUE(IsShaderKitInitialized());
    InitShaderKit();
    EXPECT_NE(g_GlobalProperties, nullptr);
}
} // namespace
