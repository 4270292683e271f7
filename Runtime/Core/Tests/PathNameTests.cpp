/*
 * Pins the string results of the path helpers with literal inputs: joining, extensions, last
 * components, splitting and resolving against a base directory. The joining, extension and
 * splitting cases depend on their arguments alone. The base directory is state shared between
 * calls, so its test saves the old value first and puts it back last. The folder test knows no
 * fixed location and instead derives its expectations from the bundle path.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Files/PathNameUtility.h"

TEST(PathName, AppendPathNameJoinsWithExactlyOneSlash)
{
    struct Case { const char* a; const char* b; const char* joined; };
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"},
        {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"", "", ""}, {"/", "/", "/"},
        {"/data", "levels/level0", "/data/levels/level0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.joined, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;
}

TEST(PathName, Extensions)
{
    EXPECT_EQ("mainData.bytes", AppendPathNameExtension("mainData", "bytes"));
    EXPECT_EQ("mainData", AppendPathNameExtension("mainData", ""));

    struct Case { const char* path; const char* extension; const char* withoutExtension; };
    // The last dot counts only after the last slash, so "dir.v2/file" has no extension. A trailing
    // dot gives an empty extension yet is still removed.
    const Case cases[] = {
        {"dir.v2/file", "", "dir.v2/file"},
        {"dir/file.tar.gz", "gz", "dir/file.tar"},
        {"file.", "", "file"},
        {"noext", "", "noext"},
        {".hidden", "hidden", ""},
        {"a.b/c.d", "d", "a.b/c"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.extension, GetPathNameExtension(c.path)) << c.path;
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path)) << c.path;
    }
}

TEST(PathName, Components)
{
    EXPECT_EQ("file.txt", GetLastPathNameComponent("a/b/file.txt"));
    EXPECT_EQ("file.txt", GetLastPathNameComponent("file.txt"));
    EXPECT_EQ("", GetLastPathNameComponent("a/b/"));
    EXPECT_EQ("a/b", DeleteLastPathNameComponent("a/b/file.txt"));
    EXPECT_EQ("", DeleteLastPathNameComponent("file.txt"));
    EXPECT_EQ("", DeleteLastPathNameComponent("/root"));

    const char text[] = "//Assets/Levels//one/";
    // sizeof counts the terminator, hence the - 1. Leading, doubled and trailing separators
    // produce no empty components.
    EXPECT_EQ((std::vector<EngineString>{"Assets", "Levels", "one"}),
              FindSeparatedPathComponents(text, sizeof(text) - 1, '/'));
    // Only the given length is read.
    EXPECT_EQ((std::vector<EngineString>{"Assets", "Lev"}), FindSeparatedPathComponents(text, 12, '/'));
    EXPECT_TRUE(FindSeparatedPathComponents("///", 3, '/').empty());
    // A null text gives an empty list even though the length says 5.
    EXPECT_TRUE(FindSeparatedPathComponents(nullptr, 5, '/').empty());
    EXPECT_EQ((std::vector<EngineString>{"a", "b"}), FindSeparatedPathComponents("a;b", 3, ';'));

    EXPECT_EQ("Assets\\x/y", NormalizePathForPlatform("Assets\\x/y"));
}

TEST(PathName, RelativePathsResolveAgainstTheBaseDirectory)
{
    EngineString saved = GetBaseDirectory();
    SetBaseDirectory("/game/Data");
    EXPECT_EQ("/game/Data/level0", PathToAbsolutePath("level0"));
    EXPECT_EQ("/etc/hosts", PathToAbsolutePath("/etc/hosts"));
    EXPECT_EQ("/game/Data", PathToAbsolutePath(""));
    ClearBaseDirectory();
    EXPECT_EQ("", GetBaseDirectory());
    EXPECT_EQ("level0", PathToAbsolutePath("level0"));
    SetBaseDirectory(saved);
}

TEST(PathName, ApplicationFoldersHangOffTheBundle)
{
    const EngineString& bundle = GetApplicationBundlePath();
    EXPECT_FALSE(bundle.empty());
    // Comparing addresses shows that both calls return the same object, not merely equal strings.
    EXPECT_EQ(&bundle, &GetApplicationBundlePath()); // read once and cached
    EXPECT_EQ(AppendPathName(bundle, "Data"), GetApplicationDataPath());
    EXPECT_EQ(AppendPathName(bundle, "Data/Raw"), GetStreamingAssetsPath());
}
