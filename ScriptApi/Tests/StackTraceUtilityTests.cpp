/*
 * Checks how managed call stacks and exceptions are turned into text and how raw stack text is
 * cleaned up. The tests build a call stack by hand: a FrameScope enters a method for as long as it
 * lives, and MarkLine gives the innermost frame a source line. The expected text is then built
 * from __FILE__ and __LINE__, so the tests do not depend on fixed line numbers. The project folder
 * is state shared by all tests, which is why the fixture resets it after each one.
 */
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/StackTraceUtility.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/StackTrace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

// Hit has parameters so that the frame text must show their types. Update is in no list and is
// found by its name.
class Enemy : public managed::Object
{
    VELMO_SCRIPT("Game", Enemy, managed::Object)
    VELMO_METHODS(Hit)
    void Hit(int32_t, float) {}
    void Update() {}
};
// The empty namespace checks that a frame line starts with the class name alone, without a leading
// dot.
class Loose : public managed::Object
{
    VELMO_SCRIPT("", Loose, managed::Object)
    VELMO_METHODS(Tick)
    void Tick() {}
};

// The fixture calls this before every test, but the image and its classes must be declared only
// once per process.
void DeclareFrameClasses()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        RegisterEngineApiImage();
        managed::Image& image = managed::Image::Register("ScriptApiTestScripts");
        managed::DeclareScriptClasses<Enemy, Loose>(image);
    });
}

// A missing method is reported but null is still returned, as a function with a return value
// cannot use ASSERT. A count of -1 accepts any number of parameters.
const managed::Method* MethodOf(managed::Class* klass, const char* name, int count = -1)
{
    const managed::Method* method = klass->FindMethod(name, count);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

// Keeps the last slash: "a/b/c.cpp" gives "a/b/". Without a slash, rfind returns npos, npos + 1
// wraps to 0 and the result is empty.
std::string Folder(const char* file)
{
    std::string path(file);
    return path.substr(0, path.rfind('/') + 1);
}

class StackTraceUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override { DeclareFrameClasses(); }
    // Without this, a folder set by one test would shorten the file names expected by the next.
    void TearDown() override { StackTraceUtility::SetProjectFolder(nullptr); }

    std::string Extract() { return U(StackTraceUtility::ExtractStackTrace()); }
    // A null text is passed on as a null string, which keeps it apart from the empty one.
    std::string Post(const char* text, bool strip)
    {
        return U(StackTraceUtility::PostprocessStacktrace(text ? S(text) : nullptr, strip));
    }
};

TEST_F(StackTraceUtilityTest, FrameLines)
{
    const std::string file = __FILE__;
    managed::FrameScope update(MethodOf(managed::ClassOf<Enemy>(), "Update"));
    // Both statements must stay on one line, since __LINE__ has to give the line that MarkLine
    // records.
    managed::MarkLine(); const int updateLine = __LINE__;
    // No line is marked in this frame, so its text ends after the parentheses without a file part.
    managed::FrameScope loose(MethodOf(managed::ClassOf<Loose>(), "Tick"));
    managed::FrameScope hit(MethodOf(managed::ClassOf<Enemy>(), "Hit"));
    managed::MarkLine(); const int hitLine = __LINE__;

    // The innermost frame comes first. Parameters appear under their managed short names, int32_t
    // as Int32 and float as Single.
    const std::string expected = "Game.Enemy:Hit(Int32, Single) (at " + file + ":" + std::to_string(hitLine) +
                                 ")\nLoose:Tick()\nGame.Enemy:Update() (at " + file + ":" +
                                 std::to_string(updateLine) + ")\n";
    EXPECT_EQ(Extract(), expected);

    // Called by the engine through the runtime, the method's own frame is left out.
    const managed::Method* extract = MethodOf(managed::ClassOf<StackTraceUtility>(), "ExtractStackTrace");
    managed::Value result;
    ASSERT_TRUE(extract->Invoke(nullptr, {}, &result, nullptr));
    EXPECT_EQ(U(Ref<managed::String>(dynamic_cast<managed::String*>(result.object.Get()))), expected);

    // The project folder is removed from the start of file names.
    StackTraceUtility::SetProjectFolder(S(Folder(file.c_str()).c_str()));
    const std::string shortName = file.substr(Folder(file.c_str()).size());
    // Only 50 characters are compared. The part up to "(at " takes 34, so 16 characters of the
    // file name are covered, enough to show that the folder is gone.
    EXPECT_EQ(Extract().substr(0, 50), ("Game.Enemy:Hit(Int32, Single) (at " + shortName).substr(0, 50));
}

TEST_F(StackTraceUtilityTest, DebugFramesHaveNoFile)
{
    managed::FrameScope hit(MethodOf(managed::ClassOf<Enemy>(), "Hit"));
    managed::MarkLine(); const int hitLine = __LINE__;
    managed::FrameScope log(MethodOf(managed::ClassOf<Debug>(), "Log", 1));
    // The Debug frame gets a line too, so the missing file part below comes from the class and not
    // from an unmarked frame.
    managed::MarkLine();
    const std::string text = Extract();
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "VelmoEngine.Debug:Log(Object)\n");
    // The first source location is the caller's.
    const size_t at = text.find("(at ");
    ASSERT_NE(at, std::string::npos);
    // The search starts at the first location in the text, which has to carry the line marked in
    // Hit.
    EXPECT_NE(text.find(":" + std::to_string(hitLine) + ")", at), std::string::npos);
}

TEST_F(StackTraceUtilityTest, ExceptionChainText)
{
    // Built from the inside out, since each exception takes the one it wraps as its second
    // argument.
    Ref<managed::Exception> deep = managed::New<managed::ArgumentException>("deep");
    deep->SetStackText("S2");
    Ref<managed::Exception> blank = managed::New<managed::InvalidOperationException>("   ", deep);
    blank->SetStackText("S1");
    Ref<managed::Exception> top = managed::New<managed::NotSupportedException>("top", blank);
    top->SetStackText("S0");

    OutString message, stack;
    StackTraceUtility::ExtractStringFromExceptionInternal(top, &message, &stack);
    EXPECT_EQ(U(message.value), "ArgumentException: deep");
    // The innermost stack comes first, and each wrapper follows with a "Rethrow as" line and its
    // own stack. The middle message is only spaces and counts as empty, so its line has the type
    // name without a colon.
    EXPECT_EQ(U(stack.value), "S2\nRethrow as InvalidOperationException\nS1\nRethrow as NotSupportedException: top\nS0\n");
    // The single-string form is the message, a line break and the same stack text.
    EXPECT_EQ(U(StackTraceUtility::ExtractStringFromException(top)),
              "ArgumentException: deep\nS2\nRethrow as InvalidOperationException\nS1\n"
              "Rethrow as NotSupportedException: top\nS0\n");

    Ref<managed::Exception> noMessage = managed::New<managed::InvalidCastException>();
    StackTraceUtility::ExtractStringFromExceptionInternal(noMessage, &message, &stack);
    EXPECT_EQ(U(message.value), "InvalidCastException");
    // With no stack recorded, only the line break that ends each stack remains.
    EXPECT_EQ(U(stack.value), "\n");
}

TEST_F(StackTraceUtilityTest, ExceptionArgumentsAreChecked)
{
    OutString message, stack;
    Ref<managed::Exception> null = CatchManaged([&] {
        StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, &message, &stack);
    });
    // A string is a valid managed object but no exception, so it must be refused like null, with a
    // message of its own.
    Ref<managed::Exception> notException = CatchManaged([&] {
        StackTraceUtility::ExtractStringFromExceptionInternal(S("text"), &message, &stack);
    });
    ASSERT_TRUE(null.Get() && notException.Get());
    EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(null.Get()));
    // Comparing lengths notices a changed message without repeating its text here.
    EXPECT_EQ(null->GetMessageUtf8().size(), 61u);
    EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(notException.Get()));
    EXPECT_EQ(notException->GetMessageUtf8().size(), 97u);
}

TEST_F(StackTraceUtilityTest, PostprocessRuntimeText)
{
    // What the runtime writes when an exception is thrown, cleaned to frame lines with "(at file:line)".
    Ref<managed::Exception> thrown;
    int line = 0;
    {
        managed::FrameScope update(MethodOf(managed::ClassOf<Enemy>(), "Update"));
        managed::FrameScope hit(MethodOf(managed::ClassOf<Enemy>(), "Hit"));
        thrown = CatchManaged([&] {
            // The throw must stay on the very next line, because the + 1 stands for exactly that
            // distance.
            line = __LINE__ + 1;
            managed::Throw(managed::New<managed::InvalidOperationException>("boom"));
        });
    }
    // Both frames have been left by now; the text read below was recorded when the exception was
    // thrown.
    ASSERT_TRUE(thrown.Get());
    const std::string file = __FILE__;
    const std::string cleaned = U(StackTraceUtility::PostprocessStacktrace(thrown->GetStackText(), false));
    // Runtime text separates class and method with a dot and puts a space before the parentheses,
    // unlike the colon form of ExtractStackTrace; the clean-up keeps that.
    EXPECT_EQ(cleaned.substr(0, cleaned.find('\n') + 1),
              "Game.Enemy.Hit (Int32, Single) (at " + file + ":" + std::to_string(line) + ")\n");
    // Update never got a line, so its frame ends without a file part.
    EXPECT_NE(cleaned.find("Game.Enemy.Update ()\n"), std::string::npos);
}

struct PostCase
{
    const char* input;
    bool strip;
    const char* expected;
};

TEST_F(StackTraceUtilityTest, PostprocessCases)
{
    // In the first case the leading "at", the bracketed offset and the unknown file are removed,
    // "in file:line" becomes "(at file:line)", and the unknown method's line disappears. The strip
    // flag decides about engine lines and bracketed lines: both stay when it is false. Backslashes
    // in paths become slashes, and blank lines leave nothing behind.
    const PostCase cases[] = {
        {"  at Game.Enemy.Hit (Int32, Single) [0x00000] in Game/Enemy.cpp:42\n"
         "  at Game.Enemy.Update () [0x00000] in <filename unknown>:0\n"
         "  at <unknown method> <0x00000>\n",
         false, "Game.Enemy.Hit (Int32, Single) (at Game/Enemy.cpp:42)\nGame.Enemy.Update ()\n"},
        // Of a run of engine lines the last stays, without its file part.
        {"VelmoEngine.Debug:Log(Object)\nVelmoEngine.MonoBehaviour:print(Object) (at Api/Mono.cpp:3)\n"
         "Game.Enemy:Hit() (at Game/Enemy.cpp:42)\n",
         true, "VelmoEngine.MonoBehaviour:print(Object)\nGame.Enemy:Hit() (at Game/Enemy.cpp:42)\n"},
        {"VelmoEngine.Debug:Log(Object)\nGame.Enemy:Hit() (at Game/Enemy.cpp:42)\n", false,
         "VelmoEngine.Debug:Log(Object)\nGame.Enemy:Hit() (at Game/Enemy.cpp:42)\n"},
        // Editor frames end the text.
        {"Game.A:B()\nVelmoEditor.EditorApplication:InternalRunPlayFrame()\nGame.C:D()\n", true, "Game.A:B()\n"},
        {"Game.A:B()\nin (unmanaged) native_frame\n(wrapper managed-to-native) X:Y()\n"
         "(wrapper delegate-invoke) Z:W()\n[Bracketed]\n",
         true, "Game.A:B()\n"},
        {"[Bracketed]\n", false, "[Bracketed]\n"},
        {"Game.A:B() (at Assets\\Scripts\\A.cpp:1)\n", false, "Game.A:B() (at Assets/Scripts/A.cpp:1)\n"},
        {"\n\n   \n", true, ""},
        {"", false, ""},
    };
    for (const PostCase& c : cases)
        EXPECT_EQ(Post(c.input, c.strip), c.expected) << c.input;
    // A null string gives an empty result and not an exception.
    EXPECT_EQ(Post(nullptr, true), "");
}

TEST_F(StackTraceUtilityTest, PostprocessRemovesTheProjectFolder)
{
    StackTraceUtility::SetProjectFolder(S("/home/dev/game/"));
    // The folder is cut from the front, leaving "Assets\A.cpp", and the remaining backslash is
    // turned into a slash.
    EXPECT_EQ(Post("  at Game.A.B () [0x00000] in /home/dev/game/Assets\\A.cpp:7\n", false),
              "Game.A.B () (at Assets/A.cpp:7)\n");
}

TEST_F(StackTraceUtilityTest, SystemLines)
{
    for (const char* line : {"VelmoEngine.Debug:Log(Object)", "System.String:Concat()", "VelmoEditor.X:Y()",
                             "VelmoEngine.SetupCoroutine:InvokeMember()"})
        EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(S(line))) << line;
    // "Systematic" begins with the same letters as "System" but lacks the dot after it, so a bare
    // prefix test on the word would be wrong. An empty line is not a system line either.
    for (const char* line : {"Game.Enemy:Hit()", "Systematic:Run()", ""})
        EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(S(line))) << line;
    // The parameter accepts any managed object, and one that is not a string throws an invalid
    // cast.
    Ref<managed::Exception> e =
        CatchManaged([] { StackTraceUtility::IsSystemStacktraceType(managed::New<managed::Exception>()); });
    ASSERT_TRUE(e.Get());
    EXPECT_TRUE(dynamic_cast<managed::InvalidCastException*>(e.Get()));
}

} // namespace
