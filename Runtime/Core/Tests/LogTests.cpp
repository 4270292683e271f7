/*
 * Follows a reported message along its two ways out: as formatted text to the console hook and as
 * message plus type to the callback. Most tests read both through LogCapture, while LogHookTest
 * installs a hook of its own to see the separate pieces that arrive. The hooks and the callback
 * are global, so each test must leave them as the next one expects. Other tests check the guard
 * against messages reported from inside the log, which works per thread, and the rule for
 * callbacks that are not thread safe.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Tests/LogCapture.h"

TEST(LogTests, MessageWithoutErrorNumberPrintsFourLines)
{
    LogCapture capture;
    // Error number 0 selects the form without a number, and the empty file name leaves two spaces
    // before Line.
    ReportMessage("Hello", 0, "", 12, kLogModeError, nullptr, 0);
    EXPECT_EQ(capture.Console(), "Hello\n \n(Filename:  Line: 12)\n\n");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Hello");
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
}

TEST(LogTests, NonZeroErrorNumberSelectsTheFormWithTheNumber)
{
    LogCapture capture;
    ReportMessage("Cannot open", -5, "Files/File.cpp", 7, kLogModeError, nullptr, 0);
    EXPECT_EQ(capture.Console(), "Cannot open\n \n(Error: -5 Filename: Files/File.cpp Line: 7)\n\n");
}

TEST(LogTests, NullTextsPrintAsEmpty)
{
    LogCapture capture;
    ReportMessage(nullptr, 0, nullptr, 3, kLogModeLog, nullptr, 0);
    EXPECT_EQ(capture.Console(), "\n \n(Filename:  Line: 3)\n\n");
}

TEST(LogTests, LongMessageIsPrintedWhole)
{
    LogCapture capture;
    // The capture's own buffer is larger than this text, so a cut would come from the log itself.
    std::string text(5000, 'x');
    ReportMessage(text.c_str(), 0, "f", 1, kLogModeLog, nullptr, 0);
    EXPECT_EQ(capture.Console(), text + "\n \n(Filename: f Line: 1)\n\n");
}

TEST(LogTests, ModeReadsAsLogTypeAndConsoleLevel)
{
    struct Case
    {
        SInt32 mode;
        LogType type;
        int level;
    };
    // Type and level are read from the mode separately: 0x4 is a plain log at level 3, while 0x804
    // is an error that still has level 3. Likewise 0x20000 and 0x20002 are both exceptions, but at
    // levels 0 and 1.
    const Case cases[] = {
        {0x1, kLogTypeError, 0},        {0x2, kLogTypeAssert, 1},      {0x4, kLogTypeLog, 3},
        {0x200, kLogTypeWarning, 2},    {0x11, kLogTypeError, 0},      {0x8011, kLogTypeError, 0},
        {0x40001, kLogTypeError, 0},    {0x804, kLogTypeError, 3},     {0x4100, kLogTypeError, 0},
        {0x4200, kLogTypeWarning, 2},   {0x4400, kLogTypeLog, 3},      {0x20002, kLogTypeException, 1},
        {0x20000, kLogTypeException, 0}, {0x1000, kLogTypeWarning, 0}, {0x80, kLogTypeWarning, 2},
        {0x100000, kLogTypeError, 0},   {0x0, kLogTypeLog, 0},         {0x400, kLogTypeLog, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type) << std::hex << c.mode;
        EXPECT_EQ(ConsoleLevelFromMode(c.mode), c.level) << std::hex << c.mode;
    }
}

TEST(LogTests, WarningAndExceptionReachCallbackAndConsoleWithTheirReadings)
{
    LogCapture capture;
    ReportMessage("warn", 0, "", 1, kLogModeWarning, nullptr, 0);
    ReportMessage("boom", 0, "", 2, 0x20002, nullptr, 0);
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeWarning);
    EXPECT_EQ(capture.Entries()[1].type, kLogTypeException);
    EXPECT_EQ(capture.Levels(), (std::vector<int>{2, 1}));
}

static std::atomic<int> s_ReentrantCalls{0};
// Reports again from inside the log. If that message were not dropped, it would call this function
// again without end.
static void ReentrantCallback(const char*, const char*, LogType)
{
    ++s_ReentrantCalls;
    ReportMessage("from the callback", 0, "", 1, kLogModeError, nullptr, 0);
}

TEST(LogTests, MessageReportedFromTheCallbackIsDropped)
{
    LogCapture capture;
    s_ReentrantCalls = 0;
    // This replaces only the capture's callback. Its console hook stays, so Contains still sees
    // what is printed.
    SetLogMessageCallback(&ReentrantCallback, true);
    ReportMessage("outer", 0, "", 1, kLogModeError, nullptr, 0);
    EXPECT_EQ(s_ReentrantCalls.load(), 1);
    EXPECT_TRUE(capture.Contains("outer"));
    EXPECT_FALSE(capture.Contains("from the callback"));
}

// Shared by RecordingHook and the tests, because a hook is a plain function and carries no state.
// LogHookTest resets both before each test.
static std::vector<std::string> s_HookPieces;
static bool s_HookReports = false;
static int RecordingHook(int, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    s_HookPieces.push_back(buffer);
    if (s_HookReports)
        ReportMessage("from the hook", 0, "", 1, kLogModeError, nullptr, 0);
    return 0;
}

// Installs RecordingHook for one test.
class LogHookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_HookPieces.clear();
        s_HookReports = false;
        m_Previous = GetConsolePrintHook();
        SetConsolePrintHook(&RecordingHook);
    }
    void TearDown() override { SetConsolePrintHook(m_Previous); }
    ConsolePrintHook m_Previous = nullptr;
};

TEST_F(LogHookTest, MessageReportedFromTheHookIsDropped)
{
    s_HookReports = true;
    ReportMessage("outer", 0, "", 1, kLogModeError, nullptr, 0);
    // One piece proves two things: the message arrives in a single hook call, and the one reported
    // from the hook added nothing.
    ASSERT_EQ(s_HookPieces.size(), 1u);
    EXPECT_EQ(s_HookPieces[0], "outer\n \n(Filename:  Line: 1)\n\n");
}

TEST_F(LogHookTest, PrintConsoleLinesSkipsLineBreakRuns)
{
    // The four break characters count as one break, so no empty line comes between the pieces, and
    // the last piece gets a line break it did not have.
    PrintConsoleLines("a\r\n\r\nb", -1);
    EXPECT_EQ(s_HookPieces, (std::vector<std::string>{"a\n", "b\n"}));
}

TEST_F(LogHookTest, PrintConsoleLinesSplitsAtTheDefaultMaximum)
{
    std::string text(3000, 'q');
    PrintConsoleLines(text.c_str(), -1);
    // The default maximum is 1023 characters without the added line break: 1023 + 1023 + 954 =
    // 3000.
    ASSERT_EQ(s_HookPieces.size(), 3u);
    EXPECT_EQ(s_HookPieces[0], std::string(1023, 'q') + "\n");
    EXPECT_EQ(s_HookPieces[1], std::string(1023, 'q') + "\n");
    EXPECT_EQ(s_HookPieces[2], std::string(954, 'q') + "\n");
}

TEST_F(LogHookTest, PrintConsoleLinesEdgeCases)
{
    struct Case
    {
        const char* text;
        int maximum;
        std::vector<std::string> pieces;
    };
    // With a maximum of 4, ten letters split into 4, 4 and 2. Breaks at the start, or text made
    // only of breaks, give no piece at all.
    const std::vector<Case> cases = {
        {"\n\r\nleading", -1, {"leading\n"}},
        {"abcdefghij\n", 4, {"abcd\n", "efgh\n", "ij\n"}},
        {"abcd\nefgh", 4, {"abcd\n", "efgh\n"}}, // a full piece ending at a break leaves no empty piece
        {"", -1, {}},
        {"\r\n", -1, {}},
        {"xy", 0, {"xy\n"}}, // a maximum below 1 reads as the default instead of never advancing
    };
    for (const Case& c : cases)
    {
        s_HookPieces.clear();
        PrintConsoleLines(c.text, c.maximum);
        EXPECT_EQ(s_HookPieces, c.pieces) << "text '" << c.text << "'";
    }
    s_HookPieces.clear();
    PrintConsoleLines(nullptr, -1);
    EXPECT_TRUE(s_HookPieces.empty());
}

// Answers 1, where the other hooks here answer 0, to let the log go on and write the text itself.
static int PassThroughHook(int, const char*, va_list) { return 1; }

TEST(LogTests, HookAnsweringOneLetsTheTextReachStandardOutput)
{
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&PassThroughHook);
    testing::internal::CaptureStdout();
    PrintConsole("value %d\n", 42);
    ReportMessage("hi", 0, "x.cpp", 9, kLogModeLog, nullptr, 0);
    std::string out = testing::internal::GetCapturedStdout();
    // Restored before the check, so that later tests find the earlier hook again.
    SetConsolePrintHook(previous);
    EXPECT_EQ(out, "value 42\nhi\n \n(Filename: x.cpp Line: 9)\n\n");
}

static std::atomic<int> s_UnsafeCalls{0};
static void NotThreadSafeCallback(const char*, const char*, LogType) { ++s_UnsafeCalls; }

TEST(LogTests, NonThreadSafeCallbackRunsOnlyOnTheMainThread)
{
    LogCapture capture;
    s_UnsafeCalls = 0;
    // The second argument false marks the callback as not thread safe.
    SetLogMessageCallback(&NotThreadSafeCallback, false);
    std::thread worker([] { ReportMessage("from a worker", 0, "", 1, kLogModeError, nullptr, 0); });
    worker.join();
    // The worker's message still reaches the console; only the callback is left out.
    EXPECT_TRUE(capture.Contains("from a worker"));
    EXPECT_EQ(s_UnsafeCalls.load(), 0);
    ReportMessage("from main", 0, "", 1, kLogModeError, nullptr, 0);
    EXPECT_EQ(s_UnsafeCalls.load(), 1);
}

static void CallbackThatReportsFromAnotherThread(const char* message, const char*, LogType)
{
    // The other thread's message calls this function too. Without this check each call would start
    // a further thread.
    if (std::string(message) != "main")
        return;
    std::thread other([] { ReportMessage("other thread", 0, "", 1, kLogModeError, nullptr, 0); });
    // Joining here keeps the first thread inside its callback while the other reports, so the two
    // really overlap.
    other.join();
}

TEST(LogTests, InLogFlagIsPerThread)
{
    LogCapture capture;
    SetLogMessageCallback(&CallbackThatReportsFromAnotherThread, true);
    ReportMessage("main", 0, "", 1, kLogModeError, nullptr, 0);
    // A flag shared by the threads would still be set by the outer report and would drop this
    // message.
    EXPECT_TRUE(capture.Contains("other thread"));
    EXPECT_TRUE(capture.Contains("main"));
}
