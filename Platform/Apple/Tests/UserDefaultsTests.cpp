/*
 * Checks a preferences store that keeps typed values in memory and writes them to a JSON file on
 * Synchronize. The tests work on files in temporary folders and mostly load the same path with a
 * second instance, which stands for the next run of the application. Damage, refused values and
 * interrupted saves are provoked on purpose, and the file or a fresh instance then shows what
 * survived. The last test uses the process-wide standard instance, so it has to reset shared state
 * before and after.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/UserDefaults.h"
#include "Platform/Apple/UserDirectories.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

using apple::PropertyValue;
using apple::UserDefaults;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so
// callers that care about existence use access instead.
static std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Replaces any earlier content. The temporary stream is destroyed at the end of the statement, so
// the bytes are written out before the function returns.
static void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(UserDefaults, ValuesSurviveASecondRun)
{
    TemporaryFolder folder;
    const std::string path = folder / "Library/Preferences/com.test.json";
    {
        UserDefaults defaults(path);
        EXPECT_EQ("", defaults.GetLoadError()); // a missing file is an empty domain
        // The value is 1099511627779, too large for 32 bits, so a store that narrows integers
        // fails the comparison below.
        EXPECT_TRUE(defaults.SetInteger("score", (INT64_C(1) << 40) + 3));
        EXPECT_TRUE(defaults.SetFloat("volume", 0.7f));
        EXPECT_TRUE(defaults.SetBool("muted", true));
        // The last two bytes are one UTF-8 character, which must come back unchanged.
        EXPECT_TRUE(defaults.SetText("name", "Z\xC3\xBC"));
        EXPECT_TRUE(defaults.SetText("gone", "x"));
        // Removed before the first save, so the key must not reach the file.
        defaults.RemoveValue("gone");
        std::string error;
        ASSERT_TRUE(defaults.Synchronize(&error)) << error;
    }
    // The first instance is already destroyed, so these values can come from the file alone.
    UserDefaults again(path);
    EXPECT_EQ("", again.GetLoadError());
    PropertyValue value;
    ASSERT_TRUE(again.CopyValue("score", value));
    // The number type is kept as well as the value: "q" is the Objective-C code for a 64-bit
    // integer, "f" for a float and "c" for a char, which is how the boolean comes back.
    EXPECT_STREQ("q", value.GetObjCType());
    EXPECT_EQ((INT64_C(1) << 40) + 3, value.GetLongLongValue());
    ASSERT_TRUE(again.CopyValue("volume", value));
    EXPECT_STREQ("f", value.GetObjCType());
    // An exact comparison: the text form in the file must carry enough digits to give back the
    // same float.
    EXPECT_EQ(0.7f, value.GetFloatValue());
    ASSERT_TRUE(again.CopyValue("muted", value));
    EXPECT_STREQ("c", value.GetObjCType());
    ASSERT_TRUE(again.CopyValue("name", value));
    EXPECT_EQ("Z\xC3\xBC", value.GetText());
    EXPECT_FALSE(again.CopyValue("gone", value));
}

TEST(UserDefaults, ThreadsSetAndReadTogether)
{
    TemporaryFolder folder;
    UserDefaults defaults(folder / "prefs.json");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 200; ++i)
            {
                defaults.SetInteger("k" + std::to_string(t) + "-" + std::to_string(i), i);
                PropertyValue value;
                // Another thread may not have set this key yet, so the result is ignored; the
                // point is reading while others write.
                defaults.CopyValue("k0-0", value);
                // Saves at i = 0, 50, 100 and 150, so saves overlap with changes made by the other
                // threads.
                if (i % 50 == 0)
                    defaults.Synchronize();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Needed after the join, because values set after a thread's last save at i = 150 may exist in
    // memory alone.
    ASSERT_TRUE(defaults.Synchronize());
    // Four threads with 200 distinct keys each give 800. A lost update or a save of a partial
    // state would give fewer.
    EXPECT_EQ(800u, UserDefaults(folder / "prefs.json").CopyDomain().GetDictionary().size());
}

TEST(UserDefaults, SynchronizeWritesOnlyChanges)
{
    TemporaryFolder folder;
    const std::string path = folder / "prefs.json";
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_NE(0, access(path.c_str(), F_OK)); // nothing changed: no file
    defaults.SetInteger("a", 1);
    EXPECT_TRUE(defaults.Synchronize());
    // Changes the file behind the store's back. If the next Synchronize wrote without a pending
    // change, "a" would return and the "{}" would be gone.
    WriteFile(path, "{}");
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_EQ("{}", ReadFile(path));
    // Removing a key that does not exist must not count as a change either.
    defaults.RemoveValue("missing");
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_EQ("{}", ReadFile(path));
}

TEST(UserDefaults, LanguagesComeFromLangAndAreNotStored)
{
    ScopedEnvironment env("LANG", "pt_BR.UTF-8");
    TemporaryFolder folder;
    UserDefaults defaults(folder / "prefs.json");
    PropertyValue languages;
    ASSERT_TRUE(defaults.CopyValue("AppleLanguages", languages));
    ASSERT_EQ(1u, languages.GetArray().size());
    // The encoding after the dot is dropped and the underscore becomes a hyphen: pt_BR.UTF-8 gives
    // pt-BR.
    EXPECT_EQ("pt-BR", languages.GetArray()[0].GetText());
    // The derived list is answered by CopyValue but stays out of the domain, so it would not be
    // saved.
    EXPECT_EQ(PropertyValue::MakeDictionary(), defaults.CopyDomain());
    // The application's own value wins.
    defaults.SetValue("AppleLanguages", PropertyValue::MakeArray());
    ASSERT_TRUE(defaults.CopyValue("AppleLanguages", languages));
    EXPECT_TRUE(languages.GetArray().empty());
}

TEST(UserDefaults, RefusesWhatTheFileCannotHold)
{
    TemporaryFolder folder;
    UserDefaults defaults(folder / "prefs.json");
    // The byte FF cannot occur in UTF-8, and this time it is in the key. The next line has a value
    // that breaks off after two bytes of a three-byte character.
    EXPECT_FALSE(defaults.SetText("\xFF", "a"));
    EXPECT_FALSE(defaults.SetText("a", "\xE2\x82"));
    // The refused dictionary sits inside an array, so the check has to look into nested values.
    EXPECT_FALSE(defaults.SetValue("a", PropertyValue::MakeArray(
                                            {PropertyValue::MakeDictionary({{"q", PropertyValue::Text("1")}})})));
    EXPECT_EQ(PropertyValue::MakeDictionary(), defaults.CopyDomain());
}

TEST(UserDefaults, ADamagedFileIsReportedAndTheRunStartsEmpty)
{
    TemporaryFolder folder;
    const std::string path = folder / "prefs.json";
    // The first text lacks its closing brace. The second is well-formed JSON, but its value is a
    // bare number without the type key seen in the first.
    for (const char* damaged : {"{\"level\": {\"i\": 3}", "{\"level\": 3}", "\x89PNG", ""})
    {
        WriteFile(path, damaged);
        UserDefaults defaults(path);
        EXPECT_NE(std::string::npos, defaults.GetLoadError().find("is damaged")) << damaged;
        EXPECT_NE(std::string::npos, defaults.GetLoadError().find(path)) << defaults.GetLoadError();
        EXPECT_EQ(PropertyValue::MakeDictionary(), defaults.CopyDomain());
        // The next save replaces it with a good file.
        defaults.SetInteger("level", 4);
        ASSERT_TRUE(defaults.Synchronize());
        EXPECT_EQ("", UserDefaults(path).GetLoadError());
    }
}

// Saves a large value in a child process that may write no more than 64 bytes
// to any file: with SIGXFSZ's default action the save is killed in the middle,
// with the signal ignored the write fails. Answers the child's wait status.
static int SaveWithFileSizeLimit(const std::string& path, bool killed)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // The child is meant to die from a signal, so core files are switched off.
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        // The store is loaded and filled before the limit is set, so that the save is the step
        // that meets it. The 4096 characters cannot fit into 64 bytes.
        UserDefaults defaults(path);
        defaults.SetText("story", std::string(4096, 'x'));
        rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Leaves without running the exit handlers or flushing the buffers inherited from the test
        // process. Code 3 tells a reported failure from a successful save.
        _exit(defaults.Synchronize() ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(UserDefaults, AnInterruptedSaveKeepsTheEarlierFile)
{
    TemporaryFolder folder;
    const std::string path = folder / "prefs.json";
    {
        UserDefaults defaults(path);
        defaults.SetInteger("level", 7);
        ASSERT_TRUE(defaults.Synchronize());
    }
    const std::string earlier = ReadFile(path);

    const int killedStatus = SaveWithFileSizeLimit(path, true);
    ASSERT_TRUE(WIFSIGNALED(killedStatus));
    EXPECT_EQ(SIGXFSZ, WTERMSIG(killedStatus));
    EXPECT_EQ(earlier, ReadFile(path));
    // The unfinished data went to a neighbouring file, which is why the real one is intact. The
    // leftover is still there when the next save is tried.
    EXPECT_EQ(0, access((path + ".tmp").c_str(), F_OK)); // the half-written temporary file

    const int failedStatus = SaveWithFileSizeLimit(path, false);
    ASSERT_TRUE(WIFEXITED(failedStatus));
    // The child was not killed this time: Synchronize returned false, which the helper turns into
    // 3.
    EXPECT_EQ(3, WEXITSTATUS(failedStatus));
    EXPECT_EQ(earlier, ReadFile(path));

    UserDefaults after(path);
    EXPECT_EQ("", after.GetLoadError());
    PropertyValue level;
    ASSERT_TRUE(after.CopyValue("level", level));
    EXPECT_EQ(7, level.GetIntValue());
}

TEST(UserDefaults, AFailedSaveSaysWhy)
{
    TemporaryFolder folder;
    WriteFile(folder / "file", "");
    // A regular file stands where the parent folder would be needed, so the folder cannot be
    // created.
    UserDefaults defaults(folder / "file/prefs.json"); // its folder is a file
    defaults.SetInteger("a", 1);
    std::string error;
    EXPECT_FALSE(defaults.Synchronize(&error));
    EXPECT_NE(std::string::npos, error.find("cannot create the folder")) << error;
}

TEST(UserDefaults, StandardLivesInTheHomesPreferences)
{
    TemporaryFolder folder;
    // Clears the library override, which would otherwise take precedence over the home set below.
    ScopedEnvironment env("VELMO_LIBRARY_PATH", nullptr);
    env.Set("VELMO_BUNDLE_PATH", folder.Path().c_str()); // no Info.json: the default identifier
    apple::SetHomeDirectory(folder.Path());
    apple::ResetMainBundleInfo();
    // Drops any instance made earlier, so that Standard builds a new one from the home and bundle
    // set above.
    UserDefaults::ResetStandard();
    EXPECT_EQ(folder / "Library/Preferences/com.velmo.player.json", UserDefaults::Standard().GetPath());
    // Undoes the shared state, so later tests do not get a store that points into this test's
    // temporary folder.
    UserDefaults::ResetStandard();
    apple::ResetMainBundleInfo();
    apple::SetHomeDirectory("");
}
