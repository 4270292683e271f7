/*
 * Checks how the user's folders are found from environment variables and from an explicitly set
 * home. Override variables come first, then the set home, then the XDG variables, and last the
 * defaults below HOME. Paths are compared as text, and the folders named here need not exist. The
 * set home is process-wide, so the test that changes it also clears it.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/Apple/UserDirectories.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"


TEST(UserDirectories, OverrideVariablesWin)
{
    ScopedEnvironment env;
    env.Set("VELMO_DOCUMENTS_PATH", "/data/docs");
    env.Set("VELMO_CACHES_PATH", "/data/caches");
    // A competing value that would decide the Documents folder if the override were not looked at
    // first.
    env.Set("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ("/data/docs", apple::GetUserDomainDirectory(apple::kDocumentDirectory));
    EXPECT_EQ("/data/caches", apple::GetUserDomainDirectory(apple::kCachesDirectory));
}

TEST(UserDirectories, XdgFoldersAndHomeDefaults)
{
    ScopedEnvironment env;
    env.Set("VELMO_DOCUMENTS_PATH", nullptr);
    env.Set("VELMO_CACHES_PATH", "");
    // The trailing slash must not lead to a double slash in the result.
    env.Set("XDG_DATA_HOME", "/xdg/data/");
    env.Set("XDG_CACHE_HOME", "/xdg/cache");
    EXPECT_EQ("/xdg/data/Velmo/Documents", apple::GetUserDomainDirectory(9));
    EXPECT_EQ("/xdg/cache/Velmo", apple::GetUserDomainDirectory(13));

    // Unset or relative XDG values fall back to the folders below home.
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("XDG_CACHE_HOME", "relative/cache");
    env.Set("HOME", "/home/player");
    EXPECT_EQ("/home/player/.local/share/Velmo/Documents", apple::GetUserDomainDirectory(9));
    EXPECT_EQ("/home/player/.cache/Velmo", apple::GetUserDomainDirectory(13));

    // The root folder is the edge case for joining: its slash is also the separator, which gives
    // "/Velmo" and not "//Velmo".
    env.Set("XDG_CACHE_HOME", "/");
    EXPECT_EQ("/Velmo", apple::GetUserDomainDirectory(13));
}

TEST(UserDirectories, OtherKindsAreEmpty)
{
    EXPECT_EQ("", apple::GetUserDomainDirectory(0));
    EXPECT_EQ("", apple::GetUserDomainDirectory(1));
    // The negative of the Documents number must not be taken for Documents.
    EXPECT_EQ("", apple::GetUserDomainDirectory(-9));
}

TEST(UserDirectories, TheHomeHoldsDocumentsLibraryCachesAndPreferences)
{
    ScopedEnvironment env;
    // Overrides set outside the test would hide the folders derived below.
    for (const char* name : {"VELMO_DOCUMENTS_PATH", "VELMO_LIBRARY_PATH", "VELMO_CACHES_PATH"})
        env.Set(name, nullptr);
    env.Set("XDG_DATA_HOME", "/xdg/data");
    env.Set("XDG_CACHE_HOME", "/xdg/cache");
    EXPECT_EQ("/xdg/data/Velmo", apple::GetHomeDirectory());
    EXPECT_EQ("/xdg/data/Velmo/Library", apple::GetUserDomainDirectory(apple::kLibraryDirectory));
    EXPECT_EQ("/xdg/data/Velmo/Library/Preferences", apple::GetPreferencesDirectory());
    EXPECT_EQ("/xdg/cache/Velmo", apple::GetUserDomainDirectory(apple::kCachesDirectory));

    apple::SetHomeDirectory("/run/home/");
    EXPECT_EQ("/run/home", apple::GetHomeDirectory());
    EXPECT_EQ("/run/home/Documents", apple::GetUserDomainDirectory(apple::kDocumentDirectory));
    EXPECT_EQ("/run/home/Library", apple::GetUserDomainDirectory(apple::kLibraryDirectory));
    // With a home set, the caches move below its Library, although XDG_CACHE_HOME still has a
    // value.
    EXPECT_EQ("/run/home/Library/Caches", apple::GetUserDomainDirectory(apple::kCachesDirectory));
    EXPECT_EQ("/run/home/Library/Preferences", apple::GetPreferencesDirectory());
    // The override variables still win.
    env.Set("VELMO_LIBRARY_PATH", "/lib/here");
    env.Set("VELMO_CACHES_PATH", "/caches/here");
    // Preferences follow the overridden Library folder instead of the set home.
    EXPECT_EQ("/lib/here/Preferences", apple::GetPreferencesDirectory());
    EXPECT_EQ("/caches/here", apple::GetUserDomainDirectory(apple::kCachesDirectory));
    // After this the XDG folder decides again, so the home does not leak into other tests.
    apple::SetHomeDirectory("");
    EXPECT_EQ("/xdg/data/Velmo", apple::GetHomeDirectory());
}
