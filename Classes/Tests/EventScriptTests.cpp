/*
 * Feeds script text to ParseEventScript and checks the events or the error that come back. Each
 * script line gives a refresh number, an event name and that event's arguments, and becomes one
 * ShellEvent whose general fields are reused from kind to kind. The first test walks through a
 * valid script; the second holds a table of scripts that must be refused. A result carries either
 * events or an error line with a message.
 */
#include <gtest/gtest.h>
#include "Classes/EventScript.h"

TEST(EventScript, ParsesEveryEventKindSkippingCommentsAndBlankLines)
{
    const EventScriptResult result = ParseEventScript("# a comment\n"
                                                      "\n"
                                                      "at 0 resign\n"
                                                      "at 0 activate\n"
                                                      "at 3 touch 1 began 10 20.5 2\n"
                                                      "at 3 touch 1 3 10 20\n"
                                                      "at 4 accel 0.1 0.2 -1\n"
                                                      "at 5 rotate 3\n"
                                                      "at 6 background\n"
                                                      "at 6 foreground\n"
                                                      "at 7 memwarn\n"
                                                      "at 8 kbd-text hello  world\n"
                                                      "at 8 kbd-done\n"
                                                      "at 8 kbd-cancel\n"
                                                      "at 9 screen-connect 1024x768\n"
                                                      "at 9 screen-disconnect\n"
                                                      "at 10 dump first\r\n"
                                                      "at 11 quit\n");
    // Zero means no error, as real lines count from 1. Both checks are assertions because the
    // fixed indexes below need all 16 events.
    ASSERT_EQ(result.errorLine, 0) << result.error;
    ASSERT_EQ(result.events.size(), 16u);
    const ShellEvent& touch = result.events[2];
    EXPECT_EQ(touch.kind, ShellEventKind::kTouch);
    EXPECT_EQ(touch.refresh, 3);
    EXPECT_EQ(touch.line, 5);
    EXPECT_EQ(touch.id, 1);
    // A phase may be a word or a number: "began" is stored as 0, and the next touch gives 3
    // directly. That one also omits the tap count, which then becomes 1.
    EXPECT_EQ(touch.phase, 0);
    EXPECT_FLOAT_EQ(touch.y, 20.5f);
    EXPECT_EQ(touch.taps, 2);
    EXPECT_EQ(result.events[3].phase, 3);
    EXPECT_EQ(result.events[3].taps, 1);
    EXPECT_FLOAT_EQ(result.events[4].z, -1.0f);
    EXPECT_EQ(result.events[5].id, 3);
    // The text is the rest of the line, so the double space survives.
    EXPECT_EQ(result.events[9].text, "hello  world");
    // A screen's size travels in id (width) and taps (height).
    EXPECT_EQ(result.events[12].id, 1024);
    EXPECT_EQ(result.events[12].taps, 768);
    // This script line ends in a carriage return and a newline; neither may end up in the name.
    EXPECT_EQ(result.events[14].text, "first");
    EXPECT_EQ(result.events[15].kind, ShellEventKind::kQuit);
}

TEST(EventScript, ABadLineStopsTheParseWithItsNumber)
{
    const struct
    {
        const char* text;
        int line;
    } cases[] = {
        {"at 1 quit\nquit\n", 2},
        {"at x quit\n", 1},
        {"at -1 quit\n", 1},
        {"at 5 resign\nat 4 activate\n", 2},
        {"at 1 jump\n", 1},
        {"at 1\n", 1},
        {"\n# c\nat 1 touch 1 began 1\n", 3},
        {"at 1 touch 1 sideways 1 2\n", 1},
        {"at 1 touch -1 began 1 2\n", 1},
        {"at 1 accel 1 2\n", 1},
        {"at 1 rotate 5\n", 1},
        {"at 1 rotate 0\n", 1},
        {"at 1 screen-connect 1024\n", 1},
        {"at 1 screen-connect 0x768\n", 1},
        {"at 1 dump ../x\n", 1},
        {"at 1 dump\n", 1},
        {"at 1 quit now\n", 1},
        {"at 99999999999 quit\n", 1},
    };
    for (const auto& c : cases)
    {
        const EventScriptResult result = ParseEventScript(c.text);
        EXPECT_EQ(result.errorLine, c.line) << c.text;
        EXPECT_FALSE(result.error.empty()) << c.text;
        // A failure discards everything, even the valid "at 1 quit" ahead of the first case's bad
        // line.
        EXPECT_TRUE(result.events.empty()) << c.text;
    }
}
