// The device answers: the generation, language, resolution, density and
// reachability tables, the caches over a scripted platform, versions, MD5,
// the backup attribute and the uncaught-exception log.
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include "Classes/Tests/DeviceInfoTestSupport.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Platform/Apple/Application.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/Reachability.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Platform/Apple/UserDirectories.h"

namespace device_info_tests
{
// A model outside the table falls back by family: unknown iPhones give 10001, iPads 10002 and
// iPods 10003. Names of no family, the empty name and null give 0.
TEST(DeviceInfo, GenerationTable)
{
    struct Row
    {
        const char* model;
        int generation;
    };
    // The number after the comma matters and the order is not regular, so the generation cannot be
    // computed from the name: iPhone5,2 gives 13 but iPhone5,3 gives 17, and iPhone7,2 gives 21
    // while iPhone7,1 gives 22.
    for (const Row& row : {Row{"iPhone2,1", 3},   Row{"iPhone2,2", 10001}, Row{"iPhone3,3", 8},    Row{"iPhone4,1", 11},
                           Row{"iPhone5,1", 13},  Row{"iPhone5,2", 13},    Row{"iPhone5,3", 17},   Row{"iPhone6,2", 18},
                           Row{"iPhone7,2", 21},  Row{"iPhone7,1", 22},    Row{"iPhone1,2", 10001}, Row{"iPod1,1", 4},
                           Row{"iPod2,1", 5},     Row{"iPod3,1", 6},       Row{"iPod4,1", 9},      Row{"iPod5,1", 14},
                           Row{"iPod4,2", 10003}, Row{"iPad1,1", 7},       Row{"iPad1,2", 10002},  Row{"iPad2,4", 10},
                           Row{"iPad2,5", 15},    Row{"iPad3,3", 12},      Row{"iPad3,4", 16},     Row{"iPad4,3", 19},
                           Row{"iPad4,4", 20},    Row{"iPad5,1", 10002},   Row{"x86_64", 0},       Row{"", 0}})
        EXPECT_EQ(DeviceGenerationForModel(row.model), row.generation) << row.model;
    EXPECT_EQ(DeviceGenerationForModel(nullptr), 0);
}

TEST(DeviceInfo, LanguageTable)
{
    struct Row
    {
        const char* code;
        int language;
    };
    // A region after either separator does not disturb the match: "pt-BR" gives 28 and "en_US"
    // gives 10. Old and new codes for one language agree, as "iw" and "he" do with 17. A code that
    // is unknown, too short, empty or null gives 40.
    for (const Row& row : {Row{"af", 0}, Row{"pt-BR", 28}, Row{"nb", 26}, Row{"no", 26}, Row{"iw", 17}, Row{"he", 17},
                           Row{"hr", 31}, Row{"sr", 31}, Row{"in", 20}, Row{"id", 20}, Row{"en_US", 10}, Row{"vi", 39},
                           Row{"zh-Hans", 6}, Row{"xx", 40}, Row{"e", 40}, Row{"", 40}})
        EXPECT_EQ(LanguageCodeToSystemLanguage(row.code), row.language) << row.code;
    EXPECT_EQ(LanguageCodeToSystemLanguage(nullptr), 40);
}

TEST(DeviceInfo, TargetResolutionTable)
{
    struct Row
    {
        int target, generation, width, height;
    };
    // Each row starts from a 640 x 960 screen. Target 3 scales by generation: 0.6 on 8 gives 384 x
    // 576, 0.5 on 7 gives 320 x 480 and 0.75 on 11 gives 480 x 720. Target 7 gives 768 x 1024,
    // which does not keep the screen's proportions. Targets 0, 8 and -1 leave the size as it was.
    for (const Row& row : {Row{3, 8, 384, 576}, Row{3, 7, 320, 480}, Row{3, 11, 480, 720}, Row{4, 8, 512, 768},
                           Row{4, 7, 480, 720}, Row{4, 11, 640, 960}, Row{5, 8, 320, 480}, Row{6, 0, 640, 960},
                           Row{7, 0, 768, 1024}, Row{0, 8, 640, 960}, Row{8, 8, 640, 960}, Row{-1, 8, 640, 960}})
    {
        // Starting at -1 makes an output that was never written fail the checks.
        int width = -1, height = -1;
        TargetResolutionFor(row.target, row.generation, 640, 960, width, height);
        EXPECT_EQ(width, row.width) << row.target << " on " << row.generation;
        EXPECT_EQ(height, row.height) << row.target << " on " << row.generation;
    }
}

TEST(DeviceInfo, ScreenDensity)
{
    // The density depends on the model as well as the scale: at a scale of 2, the iPad3,4 gives
    // 260 and the iPhone5,1 gives 320.
    EXPECT_EQ(ScreenDPIFor("iPad2,5", 15, 1.0f), 163.0f);
    EXPECT_EQ(ScreenDPIFor("iPad3,4", 16, 2.0f), 260.0f);
    EXPECT_EQ(ScreenDPIFor("iPhone5,1", 13, 2.0f), 320.0f);
    // A scale of 0 must not carry through to a density of 0, which callers could end up dividing
    // by.
    EXPECT_EQ(ScreenDPIFor("x86_64", 0, 0.0f), 160.0f); // a screen without a scale
}

TEST(DeviceInfo, ReachabilityFlags)
{
    // Answers are 0 for no connection, 1 for the carrier and 2 for Wi-Fi. The reachable bit is
    // needed for any connection.
    constexpr uint32_t kReachable = 1u << 1, kConnectionRequired = 1u << 2, kCellular = 1u << 18;
    EXPECT_EQ(ReachabilityFromFlags(true, kReachable), 2);                          // Wi-Fi
    EXPECT_EQ(ReachabilityFromFlags(true, kReachable | kCellular), 1);              // carrier
    // The carrier bit outweighs the connection-required bit; without it, as on the next line, a
    // connection that must first be made counts as none.
    EXPECT_EQ(ReachabilityFromFlags(true, kReachable | kConnectionRequired | kCellular), 1);
    EXPECT_EQ(ReachabilityFromFlags(true, kReachable | kConnectionRequired), 0);
    EXPECT_EQ(ReachabilityFromFlags(true, 0), 0);                                   // flight mode
    EXPECT_EQ(ReachabilityFromFlags(true, kCellular), 0);
    // The first argument tells whether the flags could be read at all. When it is false, even a
    // reachable flag is ignored.
    EXPECT_EQ(ReachabilityFromFlags(false, kReachable), 0);
}

TEST(DeviceInfo, VersionComparison)
{
    EXPECT_EQ(CompareVersionNumbers("8.0", "7.0"), 1);
    // A missing part counts as zero, so "7" equals "7.0", while "7.0.1" is above "7.0". The result
    // is 1, 0 or -1.
    EXPECT_EQ(CompareVersionNumbers("7", "7.0"), 0);
    EXPECT_EQ(CompareVersionNumbers("7.0.1", "7.0"), 1);
    EXPECT_EQ(CompareVersionNumbers("10.2", "9.9"), 1); // numerically, not by text
    EXPECT_EQ(CompareVersionNumbers("6.1.3", "7.0"), -1);
}

TEST(DeviceInfo, MD5OfKnownTexts)
{
    struct Row
    {
        const char* text;
        const char* digest;
    };
    // The lengths are chosen around MD5's 64-byte block. Padding adds one marker byte and an
    // 8-byte length: 55 + 9 = 64 still fits one block, while 56 + 9 = 65 spills into a second. The
    // 80 digits fill a block with message bytes alone, and the empty text hashes nothing but
    // padding.
    for (const Row& row : {Row{"", "d41d8cd98f00b204e9800998ecf8427e"},
                           Row{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                           Row{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
                           Row{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                               "57edf4a22be3c955ac49da2e2107b67a"},
                           Row{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", // 55 bytes: one block
                               "ef1772b6dff9a122358552954ad0df65"},
                           Row{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", // 56 bytes: two blocks
                               "3b0c8ac703f828b04c6c197006d17218"}})
    {
        uint8_t digest[16];
        ASSERT_TRUE(ComputeMD5(row.text, std::string(row.text).size(), digest));
        // Sixteen bytes make 32 hex digits plus a terminator. Each snprintf writes two digits and
        // a terminator, and the next one overwrites that terminator.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(hex, row.digest) << row.text;
    }
}

// Installs the scripted platform for each test. Since SetDevicePlatform also forgets cached
// answers, each test starts with nothing read; TearDown returns to the default platform before
// m_Platform is destroyed.
class DeviceInfoCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { SetDevicePlatform(&m_Platform); }
    void TearDown() override { SetDevicePlatform(nullptr); }
    devicetest::ScriptedDevicePlatform m_Platform;
};

TEST_F(DeviceInfoCacheTest, AnswersAreReadOnceAndKept)
{
    m_Platform.model = "iPhone5,3";
    m_Platform.languages = {"nb", "en"};
    m_Platform.strings[DevicePlatform::kDeviceName] = "Ada's phone";
    m_Platform.strings[DevicePlatform::kSystemVersion] = "8.0";
    m_Platform.strings[DevicePlatform::kIdentifierForVendor] = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    m_Platform.scale = 2.0f;
    EXPECT_STREQ(GetDeviceModel(), "iPhone5,3");
    EXPECT_EQ(GetDeviceGeneration(), 17);
    // The first preferred language decides: "nb" gives 26, and the "en" after it is not used.
    EXPECT_EQ(GetSystemLanguage(), 26);
    EXPECT_STREQ(GetDeviceName(), "Ada's phone");
    EXPECT_EQ(GetSystemName(), nullptr); // the device does not answer it
    EXPECT_EQ(GetScreenDPI(), 320.0f);
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // The lower bound is included and the upper one is not: version 8.0 lies in 7.0 to 9.0, but
    // not in 6.0 to 8.0.
    EXPECT_TRUE(IsSystemVersionInRange("7.0", "9.0"));
    EXPECT_FALSE(IsSystemVersionInRange("8.1", "9.0"));
    EXPECT_FALSE(IsSystemVersionInRange("6.0", "8.0"));

    // A changed device is seen only after a restart.
    m_Platform.model = "iPad2,5";
    m_Platform.languages = {};
    m_Platform.strings[DevicePlatform::kDeviceName] = "renamed";
    EXPECT_STREQ(GetDeviceModel(), "iPhone5,3");
    EXPECT_EQ(GetSystemLanguage(), 26);
    EXPECT_STREQ(GetDeviceName(), "Ada's phone");
    // Setting the same platform again plays the restart: the caches are dropped even though the
    // pointer has not changed.
    SetDevicePlatform(&m_Platform);
    EXPECT_EQ(GetDeviceGeneration(), 15);
    // An empty language list gives 40, the same answer as an unknown code.
    EXPECT_EQ(GetSystemLanguage(), 40);
    EXPECT_STREQ(GetDeviceName(), "renamed");
}

TEST_F(DeviceInfoCacheTest, ResolutionReachabilityIdleTimerAndFolders)
{
    m_Platform.model = "iPhone3,1";
    // The generation comes from the model, so model and target together choose the scale: 640 x
    // 0.6 = 384 and 960 x 0.6 = 576, as for generation 8 in the resolution table.
    m_Platform.targetResolution = 3;
    int width = 0, height = 0;
    QueryTargetResolutionScale(640, 960, width, height);
    EXPECT_EQ(width, 384);
    EXPECT_EQ(height, 576);

    m_Platform.flags = 1u << 1;
    m_Platform.haveFlags = true;
    EXPECT_EQ(GetInternetReachability(), 2);
    // The reachable bit is still set in flags, but the platform now reports that it could not read
    // them.
    m_Platform.haveFlags = false;
    EXPECT_EQ(GetInternetReachability(), 0); // read each time

    // The engine's setting is the opposite of the platform's: enabled means idleTimerDisabled is
    // false.
    EXPECT_TRUE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_TRUE(m_Platform.idleTimerDisabled);
    EXPECT_FALSE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());

    // The keys are the folder kinds the getters ask for: 5 for the library, 9 for the documents
    // and 13 for the caches. The documents path starts with a tilde to check that it is expanded
    // to the home folder.
    m_Platform.directories = {{5, "/home/v/Library"}, {9, "~/Documents"}, {13, "/home/v/Library/Caches"}};
    std::string path;
    GetLibraryPath(path);
    EXPECT_EQ(path, "/home/v/Library");
    GetCachesPath(path);
    EXPECT_EQ(path, "/home/v/Library/Caches");
    GetDocumentsPath(path);
    // Builds the expected path from HOME, with an empty prefix when the variable is not set, since
    // a null pointer must not reach std::string.
    EXPECT_EQ(path, std::string(getenv("HOME") ? getenv("HOME") : "") + "/Documents");

    // The old content shows that the getter clears its output when the key is missing, although
    // the scripted platform leaves the value untouched then.
    std::string name = "stale";
    GetLaunchImageFileName(name);
    EXPECT_EQ(name, "");
    m_Platform.info["UILaunchImageFile"] = "Launch.png";
    GetLaunchImageFileName(name);
    EXPECT_EQ(name, "Launch.png");
}

TEST_F(DeviceInfoCacheTest, NoVendorIdentifierLeavesTheDeviceUnidentified)
{
    m_Platform.strings[DevicePlatform::kSystemVersion] = "6.1";
    // Finding no identifier is not kept as an answer: the one set next is found without another
    // SetDevicePlatform.
    EXPECT_EQ(GetDeviceUniqueIdentifier(), nullptr);
    m_Platform.strings[DevicePlatform::kIdentifierForVendor] = "A-B";
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "A-B"); // kept once found, also before 7.0
}

// The default platform: the device, screen, languages, reachability, home
// folders and idle timer of the stand-ins.
TEST(DeviceInfoDefaultPlatform, AnswersThroughTheStandIns)
{
    // A fresh home folder keeps the files written by this test, such as the stored vendor
    // identifier, out of the real one.
    const std::string home = MakeTemporaryFolder("device");
    ASSERT_FALSE(home.empty());
    ScopedEnvironment environment;
    environment.Set("LANG", "pt_BR.UTF-8");
    // The folder checks below expect paths under the temporary home, so values from the caller's
    // environment must not take part.
    for (const char* name : {"VELMO_DOCUMENTS_PATH", "VELMO_LIBRARY_PATH", "VELMO_CACHES_PATH"})
        environment.Set(name, nullptr);
    apple::SetHomeDirectory(home);
    apple::Device& device = apple::Device::Current();
    // Reset comes before the setters, so the model and version set next are not lost and nothing
    // is left from an earlier test.
    device.Reset();
    device.SetHardwareModel("iPad3,4");
    device.SetSystemVersion("6.1");
    apple::Screen::ConfigureMainScreen(768, 1024, 2);
    const apple::ReachabilityAnswer cellular{true, apple::kReachabilityReachable | apple::kReachabilityIsWWAN};
    apple::SetReachabilityOverride(&cellular);
    // Null selects the default platform. The call comes after the device, screen and language are
    // set up, and before the first query, because the answers are kept from then on.
    SetDevicePlatform(nullptr); // forgets what earlier tests cached

    EXPECT_STREQ(GetDeviceModel(), "iPad3,4");
    EXPECT_EQ(GetDeviceGeneration(), 16);
    EXPECT_EQ(GetScreenDPI(), 260.0f);
    EXPECT_STREQ(GetSystemName(), "iPhone OS");
    EXPECT_STREQ(GetSystemVersion(), "6.1");
    // Version 6.1 lies below the lower bound, so even a very high upper bound does not let it in.
    EXPECT_FALSE(IsSystemVersionInRange("7.0", "99.0"));
    EXPECT_EQ(GetSystemLanguage(), 28);
    EXPECT_EQ(GetInternetReachability(), 1);
    // Before 7.0 too: the vendor identifier, as the device persisted it.
    ASSERT_NE(GetDeviceUniqueIdentifier(), nullptr);
    // The text form of a UUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(std::string(GetDeviceUniqueIdentifier()).size(), 36u);
    // One side is a std::string, so this compares the text; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(GetDeviceUniqueIdentifier(), std::string(GetVendorIdentifier()));
    std::string stored;
    // The identifier must also be on disk, as the first line of the file in the preferences
    // folder, and match the one returned.
    std::getline(std::ifstream(apple::GetPreferencesDirectory() + "/VendorIdentifier"), stored);
    EXPECT_EQ(stored, GetDeviceUniqueIdentifier());

    std::string path;
    GetLibraryPath(path);
    EXPECT_EQ(path, std::string(home) + "/Library");
    GetCachesPath(path);
    EXPECT_EQ(path, std::string(home) + "/Library/Caches");
    GetDocumentsPath(path);
    EXPECT_EQ(path, std::string(home) + "/Documents");

    SetIdleTimerEnabled(false);
    EXPECT_TRUE(apple::Application::Shared().IsIdleTimerDisabled());
    SetIdleTimerEnabled(true);
    EXPECT_FALSE(apple::Application::Shared().IsIdleTimerDisabled());

    // Puts the process-wide state back for later tests. The platform is set once more at the end
    // so that answers cached from this setup are dropped, and the folder is removed only when it
    // is no longer the home directory.
    apple::SetReachabilityOverride(nullptr);
    apple::Screen::ConfigureMainScreen(320, 480, 1);
    device.Reset();
    apple::SetHomeDirectory("");
    SetDevicePlatform(nullptr);
    std::filesystem::remove_all(home);
}

TEST(DeviceInfo, ExcludeFromBackupSetsOneByte)
{
    // A writable array, because mkstemp replaces the X characters in place with the name it
    // picked.
    char path[] = "/tmp/velmo-backup-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const int result = ExcludeFromBackup(path);
    if (result == 0)
    {
        // Larger than the one byte expected, so a longer value would return its real length; with
        // a one-byte buffer getxattr would fail instead.
        unsigned char value[4] = {};
        EXPECT_EQ(getxattr(path, apple::kExcludeFromBackupAttribute, value, sizeof value), 1);
        EXPECT_EQ(value[0], 1);
    }
    else
        EXPECT_EQ(result, -1); // a file system without user attributes
    unlink(path);
    EXPECT_EQ(ExcludeFromBackup("/nonexistent/velmo/file"), -1);
}

// Writes to standard error because that is the stream EXPECT_DEATH matches against its pattern.
void LogToStandardError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

// Terminates while the exception is the current one, as an uncaught one does.
[[noreturn]] void ThrowUncaught()
{
    try
    {
        throw std::runtime_error("tower out of range");
    }
    catch (...)
    {
        std::terminate();
    }
}

TEST(DeviceInfoDeathTest, UncaughtExceptionIsLoggedThenTheKeptHandlerRuns)
{
    // The block runs in a child process, so the terminate handler and log writer it sets do not
    // reach the other tests. The order inside matters: the handler is set before the logger is
    // installed, so that the logger finds it and can run it after writing. In the pattern, (.|\n)*
    // lets further lines, such as a call stack, stand between the two messages.
    EXPECT_DEATH(
        {
            std::set_terminate([] {
                std::fprintf(stderr, "kept handler\n");
                // A terminate handler must not return, so it ends the process here.
                std::abort();
            });
            SetSystemLogWriter(&LogToStandardError);
            InstallUncaughtExceptionLogger();
            ThrowUncaught();
        },
        "Uncaught exception: std::runtime_error: tower out of range\n(.|\n)*kept handler");
}

TEST(DeviceInfo, UncaughtExceptionText)
{
    // Static so that the lambda, which captures nothing, can write to it.
    static std::string s_Written;
    SetSystemLogWriter([](const char* text) { s_Written = text; });
    LogUncaughtException({"RangeException", "index 3 beyond bounds", {"0 velmo main", "1 libc start"}});
    SetSystemLogWriter(nullptr);
    // Name and reason share the first line and each stack entry follows on its own line, with no
    // line break after the last.
    EXPECT_EQ(s_Written, "Uncaught exception: RangeException: index 3 beyond bounds\n0 velmo main\n1 libc start");
}
} // namespace device_info_tests
