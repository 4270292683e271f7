/*
 * Checks how switches and their values are found in the installed command line, and which switches
 * turn interactive mode off. Tests install their arguments through the fixture or directly, and
 * TearDown puts an empty list back, because the list is shared by the whole process.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Misc/CommandLine.h"

namespace
{
// Installs an argument list for one test and leaves an empty one behind.
class CommandLineTest : public ::testing::Test
{
protected:
    void Use(std::initializer_list<const char*> arguments)
    {
        m_Arguments.assign(arguments.begin(), arguments.end());
        SetCommandLineArguments(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }
    void TearDown() override { SetCommandLineArguments(0, nullptr); }
    // A member, so that the pointer array stays valid after Use returns.
    std::vector<const char*> m_Arguments;
};

TEST_F(CommandLineTest, SwitchesIgnoreLetterCaseAndNeedTheDash)
{
    Use({"/app/player", "-batchMode", "-Automated", "fmodprofiler", "-x"});
    EXPECT_TRUE(HasCommandLineSwitch("batchmode"));
    EXPECT_TRUE(HasCommandLineSwitch("AUTOMATED"));
    EXPECT_FALSE(HasCommandLineSwitch("fmodprofiler")); // no leading '-'
    // The whole name must match; a prefix of "batchMode" is not enough.
    EXPECT_FALSE(HasCommandLineSwitch("batch"));
    EXPECT_FALSE(HasCommandLineSwitch(nullptr));
    EXPECT_FALSE(IsInteractiveMode());
}

TEST_F(CommandLineTest, InteractiveUnlessBatchOrAutomated)
{
    Use({"-app"});
    EXPECT_TRUE(HasCommandLineSwitch("app")); // the program path is looked at too
    EXPECT_TRUE(IsInteractiveMode());
    Use({"app", "-automated"});
    EXPECT_FALSE(IsInteractiveMode());
    Use({"app", "-BATCHMODE"});
    EXPECT_FALSE(IsInteractiveMode());
}

TEST_F(CommandLineTest, ValuesRunToTheNextDashArgumentOfTheFirstOccurrence)
{
    Use({"app", "-files", "a", "b", "-x", "c", "-FILES", "d", "-fmoddebuglevel", "3"});
    // "-FILES" names the same switch, but the search ends at its first occurrence, so "d" is not
    // included.
    EXPECT_EQ(GetCommandLineValues("files"), (std::vector<EngineString>{"a", "b"}));
    EXPECT_EQ(GetCommandLineValues("x"), (std::vector<EngineString>{"c"}));
    EXPECT_EQ(GetFirstCommandLineValue("fmoddebuglevel"), "3");
    EXPECT_TRUE(GetCommandLineValues("missing").empty());
    EXPECT_EQ(GetFirstCommandLineValue("missing"), "");
    Use({"app", "-last"});
    EXPECT_TRUE(GetCommandLineValues("last").empty());
}

TEST_F(CommandLineTest, NoArgumentsAtAll)
{
    // A null array counts as no arguments, whatever the count says.
    SetCommandLineArguments(3, nullptr);
    EXPECT_FALSE(HasCommandLineSwitch("batchmode"));
    EXPECT_TRUE(IsInteractiveMode());
    EXPECT_TRUE(GetCommandLineValues("x").empty());
}
} // namespace
