// The system: set-up, init/close, drivers, the clock, errors, test hooks.
#include "Platform/SoundKit/Tests/SoundKitMixTestSupport.h"

#include <cstring>
#include <string>

namespace soundkit_mixtest
{
namespace
{

TEST(SoundKitSystem, StartsOnTheNoSoundOutputAndAdvancesTheClock)
{
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    // Starts at -1 so that the 0 expected before an output is chosen must really have been
    // written.
    int drivers = -1;
    ASSERT_EQ(system->getNumDrivers(&drivers), kOK);
    EXPECT_EQ(drivers, 0);
    ASSERT_EQ(system->setOutput(kOutputNoSound), kOK);
    ASSERT_EQ(system->getNumDrivers(&drivers), kOK);
    EXPECT_EQ(drivers, 1);
    uint32_t caps = 99;
    int rate = 0;
    SpeakerMode mode = kSpeakerModeRaw;
    ASSERT_EQ(system->getDriverCaps(0, &caps, &rate, &mode), kOK);
    EXPECT_EQ(mode, kSpeakerModeStereo);
    EXPECT_EQ(rate, 44100);
    uint32_t block = 0;
    ASSERT_EQ(system->getDSPBufferSize(&block, nullptr), kOK);
    EXPECT_EQ(block, 1024u);
    // Has to come before init: the same call afterwards is refused with 33, as is a second init.
    // With the manual clock, time moves only through advance, which makes the clock value below
    // exact.
    ASSERT_EQ(system->setManualClock(true), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    EXPECT_EQ(system->init(100, 0, nullptr), 33);
    EXPECT_EQ(system->setManualClock(false), 33);
    int sampleRate = 0, outputs = 0;
    SoundFormat format = kFormatNone;
    ASSERT_EQ(system->getSoftwareFormat(&sampleRate, &format, &outputs, nullptr, nullptr, nullptr), kOK);
    EXPECT_EQ(sampleRate, 44100);
    EXPECT_EQ(format, kFormatPCMFloat);
    EXPECT_EQ(outputs, 2);
    // Neither step is a multiple of the 1024-sample block, yet the clock must read 735 + 3000 =
    // 3735: it counts the samples asked for, not whole blocks.
    ASSERT_EQ(system->advance(735), kOK);
    ASSERT_EQ(system->advance(3000), kOK);
    uint64_t clock = 0;
    ASSERT_EQ(system->getDSPClock(&clock), kOK);
    EXPECT_EQ(clock, 3735u);
    ASSERT_EQ(system->close(), kOK);
    // A closed system refuses to advance with 79 but can still be released.
    EXPECT_EQ(system->advance(10), 79);
    ASSERT_EQ(system->release(), kOK);
}

TEST(SoundKitSystem, SpeakerModes)
{
    struct Case
    {
        int mode;
        Result result;
        int outputs;
    };
    // A refused mode (37) must leave the default of 2 outputs in place. Mode 1 is the one case
    // that changes the count, while 2 and 7 are accepted and keep it at 2.
    const Case cases[] = {{1, kOK, 1}, {2, kOK, 2}, {7, kOK, 2}, {0, 37, 2}, {3, 37, 2}, {5, 37, 2}, {6, 37, 2}, {8, 37, 2}};
    for (const Case& c : cases)
    {
        // A new system for each case keeps an accepted mode from carrying over into the next one.
        // The output count is read without init, so the mode must take effect at once.
        System* system = nullptr;
        ASSERT_EQ(System_Create(&system), kOK);
        EXPECT_EQ(system->setSpeakerMode(SpeakerMode(c.mode)), c.result) << c.mode;
        int outputs = 0;
        ASSERT_EQ(system->getSoftwareFormat(nullptr, nullptr, &outputs, nullptr, nullptr, nullptr), kOK);
        EXPECT_EQ(outputs, c.outputs) << c.mode;
        ASSERT_EQ(system->release(), kOK);
    }
}

TEST(SoundKitSystem, ErrorTexts)
{
    EXPECT_STREQ(ErrorString(0), "No error.");
    EXPECT_STREQ(ErrorString(36), "An invalid object handle was used.");
    EXPECT_STREQ(ErrorString(37), "An invalid parameter was passed to this function.");
    EXPECT_STREQ(ErrorString(54), "Operation could not be performed because specified sound/DSP connection is not ready.");
    // 96 is the first code past the table and -1 lies before it; both get the fallback text.
    EXPECT_STREQ(ErrorString(96), "Unknown error.");
    EXPECT_STREQ(ErrorString(-1), "Unknown error.");
    // Each code from 0 to 95 needs a text of its own kind, not the fallback. The null check is an
    // ASSERT because strlen below cannot take a null pointer, and the length check catches blank
    // or stub entries.
    for (int code = 0; code <= 95; ++code)
    {
        ASSERT_NE(ErrorString(code), nullptr);
        EXPECT_STRNE(ErrorString(code), "Unknown error.") << code;
        EXPECT_GT(std::strlen(ErrorString(code)), 5u) << code;
    }
}

} // namespace
} // namespace soundkit_mixtest
