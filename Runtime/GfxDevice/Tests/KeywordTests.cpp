/*
 * Checks how keyword names turn into indices and how those indices become bits of a 64-bit set. A
 * lookup registers an unknown name at the next free index, behind the 19 built-in ones, until 64
 * are taken. The registry is static state shared by the whole process, so the results depend on
 * the order of lookups and on Destroy being called between tests.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace
{
// Destroys the registry on both sides of a test, so that neither earlier lookups nor the ones made
// here shift the indices of another test.
class KeywordTest : public ::testing::Test
{
protected:
    void SetUp() override { ShaderKeywordRegistry::Destroy(); }
    void TearDown() override { ShaderKeywordRegistry::Destroy(); }
};

TEST_F(KeywordTest, FirstLookupCreatesTheRegistryWithTheBuiltinsInOrder)
{
    const std::pair<const char*, int> cases[] = {
        {"SPOT", 0}, {"POINT_COOKIE", 4}, {"SHADOWS_NATIVE", 11}, {"DIRLIGHTMAP_ON", 15}, {"HDR_LIGHT_PREPASS_ON", 18},
    };
    // Asking for the count does not register the built-ins. The first lookup does, and its new
    // name then lands behind them at 19.
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 0);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("ENABLE_LOD_FADE"), 19);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("FOG_ON"), 20);
    for (const auto& c : cases)
        EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex(c.first), c.second) << c.first;
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("ENABLE_LOD_FADE"), 19);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 21);
}

TEST_F(KeywordTest, AFullRegistryAnswers64AndRemembersNothing)
{
    // Takes the remaining indices 19 to 63, checking that they are handed out without gaps.
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(ShaderKeywordRegistry::GetKeywordIndex(("KW_" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("ONE_TOO_MANY"), 64);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("ONE_TOO_MANY"), 64);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 64);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("KW_63"), 63);

    const char* const names[] = {"SPOT", "KW_63", "ONE_TOO_MANY"};
    // Index 0 is bit 0 of the first word, index 63 is bit 63 - 32 = 31 of the second, and the
    // refused name's 64 sets no bit.
    const ShaderKeywordSet set = MakeShaderKeywordSet(names, 3);
    EXPECT_EQ(set.words[0], 1u);
    EXPECT_EQ(set.words[1], 0x80000000u);
}

TEST_F(KeywordTest, DestroyStartsAFreshRegistry)
{
    // Six names take 19 to 24, which makes 25 the next index; after Destroy the same name gets 19.
    for (int i = kBuiltinShaderKeywordCount; i < 25; ++i)
        ShaderKeywordRegistry::GetKeywordIndex(("EARLIER_" + std::to_string(i)).c_str());
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("TWENTY_FIVE"), 25);
    ShaderKeywordRegistry::Destroy();
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("TWENTY_FIVE"), 19);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordIndex("SPOT"), 0);
}

TEST(KeywordSet, BitsEnableDisableAndMerge)
{
    struct Case
    {
        int keyword;
        UInt32 low, high;
    };
    // The word changes between 31 and 32. The out-of-range indices 64 and -1 must leave both words
    // at zero and report as not enabled.
    const Case cases[] = {{0, 1, 0}, {31, 0x80000000u, 0}, {32, 0, 1}, {63, 0, 0x80000000u}, {64, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        ShaderKeywordSet set;
        set.Enable(c.keyword);
        EXPECT_EQ(set.words[0], c.low);
        EXPECT_EQ(set.words[1], c.high);
        EXPECT_EQ(set.IsEnabled(c.keyword), c.low != 0 || c.high != 0);
        set.Disable(c.keyword);
        EXPECT_EQ(set, ShaderKeywordSet());
    }
    ShaderKeywordSet a, b;
    a.Enable(3);
    b.Enable(40);
    // Keyword 3 is in both sets, so the merge has to keep a shared bit set.
    b.Enable(3);
    a.Merge(b);
    EXPECT_EQ(a.GetMask(), (1ull << 40) | (1ull << 3));
    EXPECT_NE(a, ShaderKeywordSet());
}
} // namespace
