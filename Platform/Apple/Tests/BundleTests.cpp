/*
 * Checks where the main bundle path comes from: VELMO_BUNDLE_PATH when it has a value, and the
 * folder of the running executable when it is empty.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Apple/Bundle.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"


TEST(Bundle, EnvironmentVariableOverridesExecutableFolder)
{
    ScopedEnvironment env("VELMO_BUNDLE_PATH", "/opt/game/Velmo.app");
    EXPECT_EQ("/opt/game/Velmo.app", apple::GetMainBundlePath());
}

TEST(Bundle, EmptyVariableFallsBackToExecutableFolder)
{
    ScopedEnvironment env("VELMO_BUNDLE_PATH", "");
    std::string path = apple::GetMainBundlePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path[0]);
    EXPECT_NE('/', path.back());

    // The folder holds the running test executable.
    char self[4096];
    // readlink writes no terminator, so one byte is kept free for it.
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    std::string executable(self);
    // Cuts before the last slash: "/a/b/test" gives "/a/b".
    EXPECT_EQ(path, executable.substr(0, executable.rfind('/')));
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}
