/*
 * Checks what the simulated device reports about itself, how version texts compare, which language
 * a locale stands for and which reachability flags are answered. Device::Current() and the
 * reachability override are shared by the process, so the tests that change them put them back at
 * the end. The other device tests work on Device objects of their own.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "Platform/Apple/Device.h"
#include "Platform/Apple/Languages.h"
#include "Platform/Apple/NotificationCenter.h"
#include "Platform/Apple/Reachability.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

using apple::Device;

TEST(Device, DefaultsAndTheModelsFamily)
{
    Device& device = Device::Current();
    device.Reset();
    EXPECT_EQ("8.0", device.GetSystemVersion());
    EXPECT_EQ("iPhone4,1", device.GetHardwareModel());
    EXPECT_EQ("iPhone OS", device.GetSystemName());
    EXPECT_FALSE(device.GetName().empty());
    struct Case { const char* hardware; const char* model; Device::Idiom idiom; };
    // The family comes from the start of the hardware name, and only the iPad gets the pad idiom.
    // A name of no known family, such as "x86_64", counts as an iPhone.
    const Case cases[] = {{"iPad3,4", "iPad", Device::kIdiomPad}, {"iPod5,1", "iPod touch", Device::kIdiomPhone},
                          {"iPhone7,2", "iPhone", Device::kIdiomPhone}, {"x86_64", "iPhone", Device::kIdiomPhone}};
    for (const Case& c : cases)
    {
        device.SetHardwareModel(c.hardware);
        EXPECT_EQ(c.model, device.GetModel()) << c.hardware;
        EXPECT_EQ(c.idiom, device.GetUserInterfaceIdiom()) << c.hardware;
    }
    device.SetSystemVersion("6.1");
    EXPECT_EQ("6.1", device.GetSystemVersion());
    device.Reset();
}

TEST(Device, VendorIdentifierPersistsInTheLibrary)
{
    TemporaryFolder home;
    ScopedEnvironment env("VELMO_LIBRARY_PATH", (home / "Library").c_str());
    Device first;
    const std::string identifier = first.GetIdentifierForVendor();
    EXPECT_EQ("", first.GetVendorIdentifierError());
    // A UUID in text form has 32 hex digits and four hyphens, 36 characters; index 14 is its
    // version digit, 4 for a random one.
    ASSERT_EQ(36u, identifier.size());
    EXPECT_EQ('4', identifier[14]); // a random UUID
    EXPECT_EQ(identifier, first.GetIdentifierForVendor());
    // A new object stands in for the next run: it has no identifier in memory and must find the
    // stored one.
    Device secondRun;
    EXPECT_EQ(identifier, secondRun.GetIdentifierForVendor());

    // A damaged file is replaced by a new identifier.
    std::ofstream(home / "Library/Preferences/VendorIdentifier") << "not-a-uuid\n";
    Device afterDamage;
    EXPECT_NE(identifier, afterDamage.GetIdentifierForVendor());
    // A second fresh Device gets the same identifier only if the replacement was written back to
    // the file.
    EXPECT_EQ(afterDamage.GetIdentifierForVendor(), Device().GetIdentifierForVendor());

    // Unwritable: kept for the run, and said why.
    env.Set("VELMO_LIBRARY_PATH", (home / "Library/Preferences/VendorIdentifier/sub").c_str());
    Device unwritable;
    EXPECT_EQ(36u, unwritable.GetIdentifierForVendor().size());
    EXPECT_NE(std::string::npos, unwritable.GetVendorIdentifierError().find("this run only"));
}

TEST(Device, OrientationChangesArePostedWhileGenerating)
{
    Device device;
    int posts = 0;
    apple::NotificationCenter& center = apple::NotificationCenter::Default();
    const auto observer = center.AddObserver("UIDeviceOrientationDidChangeNotification", &device,
                                             [&](const apple::Notification&) { ++posts; });
    device.SetOrientation(3);
    EXPECT_EQ(0, posts);
    device.BeginGeneratingOrientationNotifications();
    EXPECT_TRUE(device.IsGeneratingOrientationNotifications());
    device.SetOrientation(4);
    // Setting the orientation it already has posts nothing, so the count stays at 1.
    device.SetOrientation(4);
    EXPECT_EQ(1, posts);
    EXPECT_EQ(4, device.GetOrientation());
    // The callback refers to the local posts and the default centre outlives this test, so it has
    // to be removed here.
    center.RemoveObserver(observer);
}

TEST(Device, VersionsCompareNumerically)
{
    struct Case { const char* a; const char* b; int order; };
    // Parts compare as numbers: 4.10 is newer than 4.9, and 08.0 equals 8.0. When the common parts
    // are equal the longer version is newer, and a letter suffix decides between 8.0b and 8.0a.
    const Case cases[] = {{"8.0", "8.0", 0},   {"7.0", "8.0", -1},   {"10.0", "8.0", 1},  {"8.0", "8.0.1", -1},
                          {"4.2", "4.3", -1},  {"4.10", "4.9", 1},   {"08.0", "8.0", 0},  {"8.0b", "8.0a", 1},
                          {"", "1", -1},       {"7.1.2", "7.1", 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.order, apple::CompareVersions(c.a, c.b)) << c.a << " vs " << c.b;
        EXPECT_EQ(-c.order, apple::CompareVersions(c.b, c.a)) << c.b << " vs " << c.a;
    }
}

TEST(Languages, FromTheLocale)
{
    struct Case { const char* locale; const char* language; };
    // Anything from the dot or the @ on is dropped and the underscore becomes a hyphen. "C",
    // "POSIX", empty and null all mean English, and "C.UTF-8" does so once its suffix is gone.
    const Case cases[] = {{"pt_BR.UTF-8", "pt-BR"}, {"nb_NO", "nb-NO"}, {"de", "de"}, {"sr_RS@latin", "sr-RS"},
                          {"C", "en"}, {"POSIX", "en"}, {"", "en"}, {nullptr, "en"}, {"C.UTF-8", "en"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::vector<std::string>{c.language}, apple::GetPreferredLanguages(c.locale))
            << (c.locale ? c.locale : "(unset)");
    ScopedEnvironment env("LANG", "fr_CA.UTF-8");
    EXPECT_EQ(std::vector<std::string>{"fr-CA"}, apple::GetPreferredLanguages());
}

TEST(Reachability, OverrideAndTheInterfaces)
{
    // Starts as a value that none of the answers below uses, so the checks prove flags was
    // written.
    uint32_t flags = 99;
    const apple::ReachabilityAnswer cellular = {true, apple::kReachabilityReachable | apple::kReachabilityIsWWAN};
    apple::SetReachabilityOverride(&cellular);
    EXPECT_TRUE(apple::GetInternetReachabilityFlags(flags));
    // Spelled as bits, not with the constants, so that a changed constant is noticed.
    EXPECT_EQ((1u << 1) | (1u << 18), flags);
    const apple::ReachabilityAnswer none = {false, 0};
    apple::SetReachabilityOverride(&none);
    EXPECT_FALSE(apple::GetInternetReachabilityFlags(flags));
    EXPECT_EQ(0u, flags);
    apple::SetReachabilityOverride(nullptr);
    // The machine's own answer: obtained, and only the reachable flag if any.
    EXPECT_TRUE(apple::GetInternetReachabilityFlags(flags));
    EXPECT_EQ(0u, flags & ~uint32_t(apple::kReachabilityReachable));
}
