/*
 * Checks two lookups with table-driven cases: which system version flags hold for a version
 * string, and which font folders are searched. ComputeSystemVersionFlags stores the flags that
 * IsSystemAtLeast then reads, so it must run first for each case.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Apple/FontFolders.h"
#include "Platform/Apple/SystemVersion.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"

TEST(SystemVersion, FlagsCompareNumerically)
{
    const struct
    {
        const char* version;
        // Parts compare as numbers: "4.10" reaches the second flag because 10 is above 2, though
        // as text it sorts before "4.2". Null and empty versions set none.
        int flagsSet; // how many of 4.2 .. 8.0 hold, in order
    } cases[] = {{"8.0", 6}, {"8.3", 6}, {"7.1.2", 5}, {"7.1", 5}, {"10.0", 6}, {"4.2", 1}, {"4.1", 0},
                 {"4.10", 2}, {"3.0", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases)
    {
        apple::ComputeSystemVersionFlags(c.version);
        int set = 0;
        for (int i = 0; i < apple::kSystemVersionFlagCount; ++i)
        {
            const bool held = apple::IsSystemAtLeast(static_cast<apple::ShellSystemVersion>(i));
            // The flags run from oldest to newest, so those that hold are always the first
            // flagsSet ones.
            EXPECT_EQ(held, i < c.flagsSet) << (c.version ? c.version : "null") << " flag " << i;
            set += held ? 1 : 0;
        }
        // Also fails if there are fewer flags than a case expects, which the loop alone would not
        // notice.
        EXPECT_EQ(set, c.flagsSet) << (c.version ? c.version : "null");
    }
    // Every real flag holds at 8.0, so false for an index outside the range comes from the range
    // check.
    apple::ComputeSystemVersionFlags("8.0");
    EXPECT_FALSE(apple::IsSystemAtLeast(apple::kSystemVersionFlagCount));
    EXPECT_FALSE(apple::IsSystemAtLeast(static_cast<apple::ShellSystemVersion>(-1)));
}

TEST(FontFolders, DebianFoldersUnlessTheVariableNamesSome)
{
    using Folders = std::vector<std::string>;
    const Folders debian = {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu"};
    // Empty parts between colons are dropped, and a variable with nothing else in it counts as
    // unset. The order is kept, and relative paths pass through unchanged.
    const struct
    {
        const char* variable;
        Folders folders;
    } cases[] = {{nullptr, debian},
                 {"", debian},
                 {":::", debian},
                 {"/a", {"/a"}},
                 {"/a:/b c", {"/a", "/b c"}},
                 {":/a::/b:", {"/a", "/b"}},
                 {"rel/x:/a", {"rel/x", "/a"}}};
    for (const auto& c : cases)
    {
        // Restores the variable at the end of each pass; null clears it.
        ScopedEnvironment environment("VELMO_FONT_PATH", c.variable);
        EXPECT_EQ(apple::GetSystemFontFolders(), c.folders) << (c.variable ? c.variable : "unset");
    }
}
