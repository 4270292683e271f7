/*
 * Checks which typed reads answer a stored preference and which fall back to the caller's default,
 * what survives a save, and what is logged when something fails. One parameterised suite holds an
 * in-memory store and a file-backed one to the same rules; the other tests call the static read
 * functions or the file-backed store directly. There a UserDefaults holds the values and the path
 * of its file, and a PlayerPrefsStore works on it by reference, so the UserDefaults must outlive
 * the store. A second run is played by a new UserDefaults on the same path after a sync.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include "Classes/Velmo/PlayerPrefs.h"
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/UserDirectories.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/Tests/LogCapture.h"

using apple::PropertyValue;
using apple::UserDefaults;

namespace
{
// The same read rules hold for the shell's store and the in-memory one.
struct StoreKind
{
    // Ends up in the test's name through the generator below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    bool onDefaults;
};

class PreferenceRules : public ::testing::TestWithParam<StoreKind>
{
protected:
    void SetUp() override
    {
        if (GetParam().onDefaults)
        {
            defaults = std::make_unique<UserDefaults>(folder / "prefs.json");
            store = std::make_unique<PlayerPrefsStore>(*defaults);
        }
        else
            store = std::make_unique<MemoryPreferenceStore>();
    }
    // Members are destroyed in reverse order: the store goes before the UserDefaults it refers to,
    // and that before the folder with its file.
    TemporaryFolder folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PreferenceStore> store;
};
} // namespace

TEST_P(PreferenceRules, TypedReadsAnswerOnlyTheirType)
{
    PreferenceStore& prefs = *store;
    EXPECT_EQ(4, prefs.GetInt("level", 4));
    EXPECT_TRUE(prefs.SetInt("level", 7));
    EXPECT_EQ(7, prefs.GetInt("level", 4));
    // The stored 7 is not converted to 7.0f: a read of another type gives the default, as if the
    // key were missing.
    EXPECT_EQ(1.5f, prefs.GetFloat("level", 1.5f));
    EXPECT_EQ("none", prefs.GetString("level", "none"));
    prefs.DeleteKey("level");
    EXPECT_EQ(4, prefs.GetInt("level", 4));
    // Deleting a missing key only has to return.
    prefs.DeleteKey("never set");

    EXPECT_TRUE(prefs.SetFloat("volume", 0.5f));
    EXPECT_EQ(3, prefs.GetInt("volume", 3));
    EXPECT_EQ(0.5f, prefs.GetFloat("volume", 9.0f));
    EXPECT_TRUE(prefs.SetString("volume", "loud")); // another type replaces it
    EXPECT_EQ(2.0f, prefs.GetFloat("volume", 2.0f));
    EXPECT_EQ(3, prefs.GetInt("volume", 3));
    EXPECT_EQ("loud", prefs.GetString("volume", ""));

    // An at sign and an underscore name one preference; the empty key is a key.
    EXPECT_TRUE(prefs.SetInt("best@1", 10));
    // Written under one spelling and read under the other, in both directions, which shows a
    // single slot and not two copies.
    EXPECT_EQ(10, prefs.GetInt("best_1", 0));
    EXPECT_TRUE(prefs.SetInt("best_1", 11));
    EXPECT_EQ(11, prefs.GetInt("best@1", 0));
    EXPECT_TRUE(prefs.SetString("", "empty key"));
    EXPECT_EQ("empty key", prefs.GetString("", ""));
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceRules,
                         ::testing::Values(StoreKind{"Memory", false}, StoreKind{"UserDefaults", true}),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; });

TEST(PreferenceReadRules, EncodingsDecideTheType)
{
    struct Case { const char* encoding; bool asInt; bool asFloat; };
    // The encoding decides, not the number held. An integer encoding may have characters after it,
    // so "qx" still reads as 5, while a float one must match whole, so "ff" gives the default.
    const Case cases[] = {{"c", true, false},  {"C", true, false}, {"i", true, false},  {"I", true, false},
                          {"s", true, false},  {"S", true, false}, {"l", true, false},  {"L", true, false},
                          {"q", true, false},  {"Q", true, false}, {"f", false, true},  {"d", false, true},
                          {"B", false, false}, {"", false, false}, {"ff", false, false}, {"qx", true, false}};
    for (const Case& c : cases)
    {
        const PreferenceValue integer = PreferenceValue::Integer(c.encoding, 5);
        const PreferenceValue real = PreferenceValue::Real(c.encoding, 2.5);
        EXPECT_EQ(c.asInt ? 5 : -1, PreferenceStore::ReadInt(&integer, -1)) << c.encoding;
        EXPECT_EQ(c.asFloat ? 2.5f : -1.0f, PreferenceStore::ReadFloat(&real, -1.0f)) << c.encoding;
        EXPECT_EQ("d", PreferenceStore::ReadString(&integer, "d")) << c.encoding;
    }
    // A null value stands for a missing key.
    EXPECT_EQ(8, PreferenceStore::ReadInt(nullptr, 8));
    const PreferenceValue text = PreferenceValue::Text("7");
    // Text is not parsed: "7" read as an integer gives the default 8.
    EXPECT_EQ(8, PreferenceStore::ReadInt(&text, 8));
    EXPECT_EQ("7", PreferenceStore::ReadString(&text, ""));
}

// Values another part of the application stored, and the ones the store
// writes, read the same after a save and a second run.
TEST(PlayerPrefsStore, EdgeCasesHoldInASecondRun)
{
    TemporaryFolder folder;
    const std::string path = folder / "prefs.json";
    // Values a careless text form would lose: the sign of zero, the smallest denormal, infinity.
    // 2^24 + 1 has no float of its own, so 16777217.0f is already 16777216 before it is stored.
    const float floats[] = {0.1f, -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                            16777217.0f, 3.4028235e38f, std::numeric_limits<float>::infinity()};
    // Run against both stores. The default 9 differs from every stored value, so a lost key cannot
    // pass as a correct read.
    auto check = [&](PlayerPrefsStore& prefs, const char* run) {
        EXPECT_EQ(1, prefs.GetInt("flagOn", 9)) << run;
        EXPECT_EQ(0, prefs.GetInt("flagOff", 9)) << run;
        EXPECT_EQ(5, prefs.GetInt("wide", 9)) << run;          // 2^32 + 5 cut to 32 bits
        // The low 32 bits are 0xFFFFFFFE, which is -2 as a signed int: the value is cut, not
        // clamped.
        EXPECT_EQ(-2, prefs.GetInt("wideNegative", 9)) << run; // 2^33 - 2
        EXPECT_EQ(9.0f, prefs.GetFloat("wide", 9.0f)) << run;
        EXPECT_EQ(-123, prefs.GetInt("score", 9)) << run;
        EXPECT_EQ(0.25f, prefs.GetFloat("precise", 9.0f)) << run; // a double through GetFloat
        EXPECT_EQ(9, prefs.GetInt("precise", 9)) << run;
        for (size_t i = 0; i < std::size(floats); ++i)
        {
            const float read = prefs.GetFloat(("float" + std::to_string(i)).c_str(), 9.0f);
            // Compared bit by bit, because == would accept 0.0f for -0.0f.
            EXPECT_EQ(0, std::memcmp(&floats[i], &read, sizeof(float))) << run << " " << floats[i] << " read " << read;
        }
        // NaN is unequal even to itself, so it is kept out of the array and tested by kind.
        EXPECT_TRUE(std::isnan(prefs.GetFloat("nan", 9.0f))) << run;
        EXPECT_EQ("\xE2\x82\xAC 5", prefs.GetString("price", "")) << run;
        EXPECT_EQ("none", prefs.GetString("AppleLanguages", "none")) << run; // an array: no text
    };
    {
        UserDefaults defaults(path);
        PlayerPrefsStore prefs(defaults);
        defaults.SetBool("flagOn", true);
        defaults.SetBool("flagOff", false);
        defaults.SetInteger("wide", (INT64_C(1) << 32) + 5);
        defaults.SetInteger("wideNegative", (INT64_C(1) << 33) - 2);
        defaults.SetDouble("precise", 0.25);
        prefs.SetInt("score", -123);
        for (size_t i = 0; i < std::size(floats); ++i)
            prefs.SetFloat(("float" + std::to_string(i)).c_str(), floats[i]);
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetString("price", "\xE2\x82\xAC 5");
        check(prefs, "first run");
        LogCapture log;
        prefs.Sync();
        // Sync returns nothing to the test; a failed save would show up in the log.
        EXPECT_EQ(0u, log.Count()) << log.Console();
    }
    UserDefaults defaults(path);
    ASSERT_EQ("", defaults.GetLoadError());
    PlayerPrefsStore prefs(defaults);
    check(prefs, "second run");
}

TEST(PlayerPrefsStore, RefusedTextsAndFailedSavesAreLogged)
{
    TemporaryFolder folder;
    std::ofstream(folder / "file") << "";
    // No file can be created below a regular file, so every save here fails.
    UserDefaults defaults(folder / "file/prefs.json"); // its folder is a file
    PlayerPrefsStore prefs(defaults);
    LogCapture log;
    // The byte 0xFF occurs nowhere in UTF-8, and 0xC3 opens a two-byte sequence that the text
    // below ends too early.
    EXPECT_FALSE(prefs.SetInt("bad\xFF", 1));
    EXPECT_FALSE(prefs.SetString("key", "bad\xC3"));
    EXPECT_EQ("d", prefs.GetString("key", "d"));
    EXPECT_TRUE(log.Contains("not UTF-8")) << log.Console();
    // The set answers for the value alone and succeeds; the failed save is reported through the
    // log.
    EXPECT_TRUE(prefs.SetInt("good", 1));
    prefs.Sync();
    EXPECT_TRUE(log.Contains("could not save")) << log.Console();
}

TEST(PlayerPrefsStore, InstallReportsADamagedFileAndStartsEmpty)
{
    TemporaryFolder home;
    ScopedEnvironment env("VELMO_LIBRARY_PATH", nullptr);
    env.Set("VELMO_BUNDLE_PATH", home.Path().c_str());
    apple::SetHomeDirectory(home.Path());
    apple::ResetMainBundleInfo();
    UserDefaults::ResetStandard();
    // Has to be the file that the install opens; reading 3 back through the installed store
    // confirms it.
    const std::string path = apple::GetPreferencesDirectory() + "/com.velmo.player.json";
    {
        UserDefaults earlier(path);
        earlier.SetInteger("level", 3);
        ASSERT_TRUE(earlier.Synchronize());
    }
    // The install replaces the global store, so the earlier one is kept to be put back at the end.
    PreferenceStore* previous = GetPreferenceStore();
    {
        PlayerPrefsStore& prefs = InstallPlayerPrefsStore();
        EXPECT_EQ(&prefs, GetPreferenceStore());
        EXPECT_EQ(3, prefs.GetInt("level", 0));
    }
    // The closing braces are missing. The temporary stream closes at the end of the statement, so
    // the text is on disk before the next install reads it.
    std::ofstream(path) << "{\"level\": {\"i\": 3";
    // Without this the second install would go on with the values already loaded and not see the
    // damage.
    UserDefaults::ResetStandard();
    {
        LogCapture log;
        PlayerPrefsStore& prefs = InstallPlayerPrefsStore();
        EXPECT_TRUE(log.Contains("is damaged")) << log.Console();
        EXPECT_EQ(0, prefs.GetInt("level", 0));
        SetPreferenceBool("StatsDone", true); // the engine's flags go through it
        SyncPreferences();
    }
    // A fresh load without an error shows that the sync replaced the damaged text with a readable
    // file.
    EXPECT_EQ("", UserDefaults(path).GetLoadError());
    SetPreferenceStore(previous);
    UserDefaults::ResetStandard();
    apple::ResetMainBundleInfo();
    apple::SetHomeDirectory("");
}
