/*
 * Checks the per-thread stack of managed frames and the texts and traces made from it. Methods of
 * small test classes run inside frames entered through a direct entry or through Invoke, and store
 * what they see in their own fields, which the tests compare after the call returns. Expected line
 * numbers travel through g_Line, so a test must read it after the method that sets it has run. The
 * fixture declares the classes before a test body creates objects of them.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/StackTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace managed;

namespace {

using managedtest::CaptureError;
using managedtest::g_Errors;

// Source line last noted by Fail or Outer. Expected texts are built from it, so they stay right
// when code above moves.
int g_Line = 0;

struct Walker : Object
{
    int32_t updates = 0;
    const Method* seenInUpdate = nullptr;
    Ref<StackTrace> trace, skipped, withoutFiles;
    std::string text;
    // Must be set by the test before Outer runs, because Outer invokes through it without a check.
    const Method* capture = nullptr;

    void Update()
    {
        ++updates;
        seenInUpdate = GetTopFrame() ? GetTopFrame()->method : nullptr;
    }
    void Fail()
    {
        // The Throw has to stay on the very next line: the + 1 names that line, and the stack text
        // of the exception is compared with it.
        g_Line = __LINE__ + 1;
        Throw(New<NotSupportedException>("direct"));
    }
    // Throws a plain C++ exception, which the direct entry has to turn into a managed one that
    // keeps the message.
    void CppFail() { throw std::logic_error("logic"); }
    bool Answer() { return true; }
    void Step(int32_t) {}
    static void StaticRun() {}
    // Marks a line and calls Capture through the runtime, so two frames are live.
    void Outer(int32_t, float)
    {
        // MarkLine must stay on the next line to match the + 1. It runs before the nested Invoke,
        // while Outer's own frame is still on top, so the mark lands on Outer and not on Capture.
        g_Line = __LINE__ + 1;
        MarkLine();
        capture->Invoke(this, {});
    }
    // Marks no line of its own, so its frame shows up without a file. The captures differ only in
    // skip count and file flag, which lets the test compare them over the same two frames.
    void Capture()
    {
        trace = StackTrace::Capture(0, true);
        skipped = StackTrace::Capture(1, true);
        withoutFiles = StackTrace::Capture(0, false);
        text = CaptureStackText();
        // The thread is joined at once, so the field is written before Capture returns and while
        // this object is certainly alive.
        std::thread([this] { otherThreadTop = GetTopFrame(); }).join();
    }
    // Starts as a non-null dummy, so a null found later proves that the other thread stored its
    // answer.
    const StackFrame* otherThreadTop = reinterpret_cast<const StackFrame*>(1);
};

struct Runner : Walker
{
};

// Declared with an empty namespace, to show that its frame text starts with the class name and has
// no leading dot.
struct Plain : Object
{
    void Run() { text = CaptureStackText(); }
    std::string text;
};

struct Declared
{
    Class* walker;
    Class* runner;
    Class* plain;
};

// The local static runs the lambda on the first call only. Later calls return the same pointers,
// so the image and its classes are registered once per process.
const Declared& Declare()
{
    static const Declared d = [] {
        Image& image = Image::Register("StackTraceTests");
        Declared r{};
        r.walker = ClassBuilder<Walker>(image, "Tests.Deep", "Walker")
                       .Method<&Walker::Update>("Update")
                       .Method<&Walker::Fail>("Fail")
                       .Method<&Walker::CppFail>("CppFail")
                       .Method<&Walker::Answer>("Answer")
                       .Method<&Walker::Step>("Step")
                       .Method<&Walker::StaticRun>("StaticRun")
                       .Method<&Walker::Outer>("Outer")
                       .Method<&Walker::Capture>("Capture")
                       .GetClass();
        r.runner = ClassBuilder<Runner>(image, "Tests.Deep", "Runner").Parent<Walker>().GetClass();
        r.plain = ClassBuilder<Plain>(image, "", "Plain").Method<&Plain::Run>("Run").GetClass();
        return r;
    }();
    return d;
}

class ManagedStackTrace : public managedtest::ErrorCaptureTest
{
protected:
    // Declares the classes up front because a test may call New before it calls Declare itself, as
    // the one using Plain does.
    void SetUp() override
    {
        Declare();
        ErrorCaptureTest::SetUp();
    }
};

} // namespace

// A direct entry is called with just the object and an exception slot, so it has no place for
// arguments or a result.
TEST_F(ManagedStackTrace, DirectEntryExistsForParameterlessVoidInstanceMethodsOnly)
{
    const Declared& d = Declare();
    EXPECT_NE(d.walker->FindMethod("Update")->GetDirectEntry(), nullptr);
    EXPECT_NE(d.walker->FindMethod("Fail")->GetDirectEntry(), nullptr);
    EXPECT_EQ(d.walker->FindMethod("Answer")->GetDirectEntry(), nullptr);    // has a result
    EXPECT_EQ(d.walker->FindMethod("Step")->GetDirectEntry(), nullptr);      // has a parameter
    EXPECT_EQ(d.walker->FindMethod("StaticRun")->GetDirectEntry(), nullptr); // static
}

TEST_F(ManagedStackTrace, DirectEntryCallsTheMethodInsideItsFrame)
{
    const Declared& d = Declare();
    const Method* update = d.walker->FindMethod("Update");
    Ref<Runner> runner = New<Runner>(); // a derived object through the base's entry
    Ref<Exception> exception;
    update->GetDirectEntry()(runner.Get(), &exception);
    update->GetDirectEntry()(runner.Get(), nullptr);
    EXPECT_EQ(runner->updates, 2);
    EXPECT_EQ(runner->seenInUpdate, update);
    EXPECT_FALSE(exception);
    // The frame was on top during Update, as seenInUpdate shows, and must be gone once the entry
    // returns.
    EXPECT_EQ(GetTopFrame(), nullptr);
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ManagedStackTrace, DirectEntryHandsExceptionsToTheOutParameter)
{
    const Declared& d = Declare();
    Ref<Walker> walker = New<Walker>();
    Ref<Exception> exception;
    d.walker->FindMethod("Fail")->GetDirectEntry()(walker.Get(), &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->GetClass(), ClassOf<NotSupportedException>());
    // A single line, because Fail's frame was the only one live at the throw.
    EXPECT_EQ(exception->GetStackTextUtf8(), std::string("  at Tests.Deep.Walker.Fail () [0x00000] in ") + __FILE__ +
                                                 ":" + std::to_string(g_Line) + "\n");

    // Emptied first, so the next check proves that the second call filled the slot.
    exception.Reset();
    d.walker->FindMethod("CppFail")->GetDirectEntry()(walker.Get(), &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->GetClass(), GetCoreClasses().exception);
    EXPECT_EQ(exception->GetMessageUtf8(), "logic");

    d.walker->FindMethod("Fail")->GetDirectEntry()(walker.Get(), nullptr); // no out: reported
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(g_Errors[0], "Tests.Deep.Walker::Fail: exception: System.NotSupportedException: direct");
    // Frames must also be removed when the method leaves by an exception, whether it was handed
    // out or reported.
    EXPECT_EQ(GetTopFrame(), nullptr);
}

TEST_F(ManagedStackTrace, CaptureListsFramesInnermostFirstWithFilesAndSkip)
{
    const Declared& d = Declare();
    Ref<Walker> walker = New<Walker>();
    walker->capture = d.walker->FindMethod("Capture");
    const Method* outer = d.walker->FindMethod("Outer");
    Value args[] = {Value::Int32(1), Value::Float(2)};
    ASSERT_TRUE(outer->Invoke(walker.Get(), args));

    ASSERT_TRUE(walker->trace);
    ASSERT_EQ(walker->trace->GetFrameCount(), 2);
    const StackTraceFrame* top = walker->trace->GetFrame(0);
    const StackTraceFrame* caller = walker->trace->GetFrame(1);
    EXPECT_EQ(top->method, walker->capture);
    EXPECT_EQ(top->declaringClass, d.walker);
    EXPECT_TRUE(top->file.empty()); // Capture marked no line
    EXPECT_EQ(caller->method, outer);
    EXPECT_EQ(caller->file, __FILE__);
    EXPECT_EQ(caller->line, g_Line);
    // With two frames, indices 0 and 1 are valid; one past the end and a negative index both
    // answer null.
    EXPECT_EQ(walker->trace->GetFrame(2), nullptr);
    EXPECT_EQ(walker->trace->GetFrame(-1), nullptr);

    // Skipping one frame drops the innermost, Capture, so Outer moves to index 0.
    ASSERT_EQ(walker->skipped->GetFrameCount(), 1);
    EXPECT_EQ(walker->skipped->GetFrame(0)->method, outer);
    ASSERT_EQ(walker->withoutFiles->GetFrameCount(), 2);
    EXPECT_TRUE(walker->withoutFiles->GetFrame(1)->file.empty());
    EXPECT_EQ(walker->withoutFiles->GetFrame(1)->line, 0);
    EXPECT_EQ(walker->trace->GetClass(), GetCoreClasses().stackTrace);

    // Parameters are listed by managed type name, so int32_t and float appear as Int32 and Single.
    EXPECT_EQ(walker->text, std::string("  at Tests.Deep.Walker.Capture () [0x00000] in <filename unknown>:0\n"
                                        "  at Tests.Deep.Walker.Outer (Int32, Single) [0x00000] in ") +
                                __FILE__ + ":" + std::to_string(g_Line) + "\n");
    EXPECT_EQ(walker->otherThreadTop, nullptr); // frames are per thread
}

TEST_F(ManagedStackTrace, RawTextOfAClassWithoutNamespaceAndOfAFrameWithoutMethod)
{
    Ref<Plain> plain = New<Plain>();
    ASSERT_TRUE(Declare().plain->FindMethod("Run")->Invoke(plain.Get(), {}));
    EXPECT_EQ(plain->text, "  at Plain.Run () [0x00000] in <filename unknown>:0\n");

    // Keeps a frame without a method live until the test ends. The frame of Run is already gone,
    // so this is the only one in the captures below.
    FrameScope unknown(nullptr);
    EXPECT_EQ(CaptureStackText(), "  at <unknown method> <0x00000>\n");
    // Marking a line changes nothing in the text: a frame without a method prints no file.
    MarkLine();
    EXPECT_EQ(CaptureStackText(), "  at <unknown method> <0x00000>\n");
    EXPECT_EQ(StackTrace::Capture(0, true)->GetFrameCount(), 1);
    // Skipping more frames than exist gives an empty trace, not null.
    EXPECT_EQ(StackTrace::Capture(5, true)->GetFrameCount(), 0);
}

TEST_F(ManagedStackTrace, TextsPostProcessToTheLogFormat)
{
    // What the managed post-processing relies on: cutting the offset leaves the file introducer, or the
    // placeholder of a frame without file, in the line.
    auto cutOffset = [](std::string line) {
        size_t open = line.find(" [0x");
        size_t close = line.find(']', open);
        // Erases from the bracket through its partner and keeps the space before it: for "
        // [0x00000]" close - open is 9, the length of "[0x00000]". Two spaces are then left before
        // "in".
        return line.erase(open + 1, close - open);
    };
    std::string withFile = cutOffset("  at A.B.C () [0x00000] in f.cpp:3");
    EXPECT_NE(withFile.find(kStackFileIntroducer), std::string::npos);
    std::string withoutFile = cutOffset("  at A.B.C () [0x00000] in <filename unknown>:0");
    EXPECT_NE(withoutFile.find(kStackFileWithoutInfo), std::string::npos);
    EXPECT_EQ(kStackFileWithoutInfo.size(), 25u);
    EXPECT_EQ(kStackUnknownMethod.size(), 29u);
    EXPECT_EQ(kStackManagedToNativeWrapper.size(), 27u);
    EXPECT_EQ(kStackDelegateInvokeWrapper.size(), 25u);
}
