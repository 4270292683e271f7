// The scripting runtime helpers: strings, stack-trace positions, foreign
// thread attachment, raised exceptions and default constructors.
#include <thread>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Runtime.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

namespace
{
// Exercises the helpers between engine code and the managed runtime. Two small script classes, one
// with a constructor and one without, are put into the test script image by a static registration,
// and the tests look them up by name. The string and stack-trace tests run without a fixture, the
// others on ScriptingRuntimeTest. Managed exceptions arrive as C++ managed::ThrownException and
// are caught by the tests. Attachment belongs to the calling thread, so those checks run on
// threads of their own.
class ConstructedScript : public managed::Object
{
    // Construct is declared under .ctor, the CLI name of an instance constructor. That is how the
    // default constructor call finds it.
    VELMO_SCRIPT("RuntimeTests", ConstructedScript, managed::Object)
    VELMO_METHOD_AS(Construct, ".ctor")
    void Construct() { ++constructed; }
    int constructed = 0;
};
class PlainScript : public managed::Object
{
    // Declares no .ctor, which makes it the case where the constructor call has nothing to run.
    // Its Update serves as the sample method of the direct entry test.
    VELMO_SCRIPT("RuntimeTests", PlainScript, managed::Object)
    void Update() {}
};
// A static object, so the classes are registered before the tests start to look for them.
monotest::ScriptImageRegistration s_ScriptingRuntimeScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<ConstructedScript, PlainScript>(image);
});

class ScriptingRuntimeTest : public monotest::MonoTest
{
};

// Runs body on a new thread and waits for it.
template<class Body>
void OnThread(Body body)
{
    // The thread is joined before the function returns, so a body may capture the caller's locals
    // by reference.
    std::thread thread(body);
    thread.join();
}
} // namespace

TEST(ScriptingRuntimeStrings, AsciiFastPathAndConversionGiveTheSameText)
{
    std::string ascii256(256, 'a');
    std::string ascii257(257, 'b');
    std::string nonAscii = "caf\xC3\xA9";
    for (const std::string& text : {ascii256, ascii257, nonAscii, std::string()})
    {
        // The text is passed as a C string and would end at its first zero byte, so the samples
        // contain none.
        managed::Ref<managed::String> managedText = ScriptingStringNew(text.c_str());
        EXPECT_EQ(ScriptingStringToStdString(managedText.Get()), text);
    }
    EXPECT_EQ(ScriptingStringToStdString(nullptr), "");
    // Two ASCII units followed by U+00E9. A length of 2 leaves the last unit out and passes; a
    // length of 3 includes it and fails.
    std::u16string units = u"ab\u00e9";
    EXPECT_TRUE(IsUtf16Ascii(units.data(), 2));
    EXPECT_FALSE(IsUtf16Ascii(units.data(), 3));
    std::string copy;
    EXPECT_FALSE(CopyUtf16AsciiToString(units.data(), 3, copy));
}

TEST(ScriptingRuntimeStrings, InvalidUtf8GivesTheEmptyStringNeverNull)
{
    // The byte C3 opens a two-byte UTF-8 sequence that the string never completes.
    managed::Ref<managed::String> text = ScriptingStringNew("\xC3");
    ASSERT_NE(text.Get(), nullptr);
    EXPECT_EQ(text->GetLength(), 0u);
    ASSERT_NE(ScriptingStringNew(static_cast<const char*>(nullptr)).Get(), nullptr);
}

TEST(ScriptingRuntimeStackTrace, FileAndLineCases)
{
    struct Case
    {
        const char* trace;
        const char* file;
        int line;
    } cases[] = {
        {"Foo.Bar () (at Assets/Foo.cs:12)\n", "Assets/Foo.cs", 12},
        {"A () (at /usr/lib/A.cs:3)\nB () (at Assets\\B.cs:7)\n", "Assets/B.cs", 7},
        {"A () (at /usr/lib/A.cs:3)\nB () (at /opt/B.cs:7)\n", "/usr/lib/A.cs", 3},
        {"no position here", "", -1},
    };
    for (const Case& c : cases)
    {
        std::string file;
        // Starts at the value expected for a trace without a position, so that row holds whether
        // the helper writes -1 or leaves the variable alone.
        int line = -1;
        ExtractStackTraceFileAndLine(c.trace, file, line);
        EXPECT_EQ(file, c.file) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
    }
}

TEST_F(ScriptingRuntimeTest, FifthForeignThreadIsRefusedAndNestedAttachDetachesOnce)
{
    managed::Domain* domain = managed::GetRootDomain();
    ASSERT_NE(domain, nullptr);
    // The first semaphore reports that a holder is attached; the second keeps it attached until
    // the refusal has been checked.
    Semaphore attached, release;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&] {
            EXPECT_NE(AttachScriptingThread(domain), nullptr);
            attached.Signal();
            release.WaitForSignal();
            EXPECT_TRUE(DetachScriptingThread());
        });
    // All four must be in before the fifth thread tries. Otherwise it could find a free place and
    // the refusal would not be seen.
    for (int i = 0; i < 4; ++i)
        attached.WaitForSignal();
    OnThread([&] {
        EXPECT_EQ(AttachScriptingThread(domain), nullptr);
        EXPECT_FALSE(IsScriptingThreadAttached());
        // A refused thread holds no attachment, so there is nothing to detach and the call reports
        // false.
        EXPECT_FALSE(DetachScriptingThread());
    });
    for (int i = 0; i < 4; ++i)
        release.Signal();
    // The joins make sure that the four places are free again before the next thread attaches.
    for (std::thread& holder : holders)
        holder.join();

    OnThread([&] {
        managed::Thread* first = AttachScriptingThread(domain);
        ASSERT_NE(first, nullptr);
        // The nested attach returns the same thread and adds a level, so it takes two detaches to
        // let go.
        EXPECT_EQ(AttachScriptingThread(domain), first);
        EXPECT_TRUE(DetachScriptingThread());
        EXPECT_TRUE(IsScriptingThreadAttached()); // still attached after the first detach
        EXPECT_TRUE(DetachScriptingThread());
        EXPECT_FALSE(IsScriptingThreadAttached());
    });
}

TEST_F(ScriptingRuntimeTest, EngineExceptionMessageIsCutToTheBuffer)
{
    // Must stay longer than the message buffer, or nothing would be cut.
    std::string longText(6000, 'x');
    try
    {
        RaiseEngineException("%s", longText.c_str());
        FAIL() << "did not raise";
    }
    catch (const managed::ThrownException& thrown)
    {
        ASSERT_NE(thrown.GetException().Get(), nullptr);
        EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), "VelmoException");
        // One place of the buffer goes to the terminating zero, so the text is one character
        // shorter than the buffer.
        EXPECT_EQ(thrown.GetException()->GetMessageUtf8().size(), static_cast<size_t>(kRaiseMessageBufferSize - 1));
    }
}

TEST_F(ScriptingRuntimeTest, RaiseFamilyUsesTheNamedClasses)
{
    struct Case
    {
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*raise)();
        const char* nameSpace;
        const char* name;
        const char* message;
    } cases[] = {
        {[] { RaiseOutOfRangeException("i=%d", 3); }, "System", "IndexOutOfRangeException", "i=3"},
        {[] { RaiseArgumentException("bad"); }, "System", "ArgumentException", "bad"},
        {[] { RaiseSecurityException("no"); }, "System.Security", "SecurityException", "no"},
        {[] { RaiseNullReferenceException(); }, "System", "NullReferenceException", ""},
        {[] { CheckNotNull(static_cast<void*>(nullptr)); }, "System", "NullReferenceException", "(null)"},
        {[] { CheckNotNull(0); }, "System", "NullReferenceException", "(null)"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.raise();
            // Not a fatal failure, so the remaining rows still run when one of them does not
            // raise.
            ADD_FAILURE() << c.name << " not raised";
        }
        catch (const managed::ThrownException& thrown)
        {
            EXPECT_EQ(thrown.GetException()->GetClass()->GetNamespace(), c.nameSpace);
            EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), c.name);
            EXPECT_EQ(thrown.GetException()->GetMessageUtf8(), c.message);
        }
    }
    // A value that is not null is handed back unchanged.
    EXPECT_EQ(CheckNotNull(5), 5);
}

TEST_F(ScriptingRuntimeTest, DefaultConstructorRunsWhenDeclaredAndIsSkippedSilentlyOtherwise)
{
    managed::Class* constructed = monotest::FindScriptClass("ConstructedScript", "RuntimeTests");
    managed::Class* plain = monotest::FindScriptClass("PlainScript", "RuntimeTests");
    ASSERT_NE(constructed, nullptr);
    ASSERT_NE(plain, nullptr);

    managed::Ref<managed::Object> object = ScriptingInstantiateObject(ToScriptingClass(constructed));
    ASSERT_NE(object.Get(), nullptr);
    EXPECT_EQ(static_cast<ConstructedScript*>(object.Get())->constructed, 0); // creation runs no constructor body
    ScriptingExceptionRef exception;
    InvokeDefaultConstructor(object.Get(), &exception);
    EXPECT_EQ(static_cast<ConstructedScript*>(object.Get())->constructed, 1);
    EXPECT_EQ(exception.Get(), nullptr);

    // Capturing starts here, so the zero count covers the class without a constructor and the null
    // object: both are skipped without a message.
    LogCapture capture;
    managed::Ref<managed::Object> other = ScriptingInstantiateObject(ToScriptingClass(plain));
    ScriptingObjectInvokeDefaultConstructor(other.Get());
    ScriptingObjectInvokeDefaultConstructor(nullptr);
    EXPECT_EQ(capture.Count(), 0u);

    // From a thread that is not attached the constructor is refused.
    OnThread([&] {
        InvokeDefaultConstructor(object.Get(), &exception);
    });
    // Still 1 from the call on the attached thread: the refused call did not run the body.
    EXPECT_EQ(static_cast<ConstructedScript*>(object.Get())->constructed, 1);
    EXPECT_TRUE(capture.Contains(kThreadNotAttachedMessage));
}

TEST_F(ScriptingRuntimeTest, DirectNativeEntriesFollowTheSwitch)
{
    managed::Class* plain = monotest::FindScriptClass("PlainScript", "RuntimeTests");
    ASSERT_NE(plain, nullptr);
    const managed::Method* update = plain->FindMethod("Update", 0, 0);
    ASSERT_NE(update, nullptr);
    // The switch outlives this test, so its old value is put back at the end. The checks in
    // between are not fatal, which means the restoring line is reached even when one fails.
    bool previous = GetDirectNativeEntriesEnabled();
    SetDirectNativeEntriesEnabled(false);
    EXPECT_EQ(GetDirectNativeEntry(update), nullptr);
    SetDirectNativeEntriesEnabled(true);
    // Compared with the method's own entry, so the test also holds for a method that has none.
    EXPECT_EQ(GetDirectNativeEntry(update), update->GetDirectEntry());
    EXPECT_EQ(GetDirectNativeEntry(nullptr), nullptr);
    SetDirectNativeEntriesEnabled(previous);
}

TEST_F(ScriptingRuntimeTest, ClassQueries)
{
    managed::Class* plain = monotest::FindScriptClass("PlainScript", "RuntimeTests");
    ScriptingClassPtr klass = ToScriptingClass(plain);
    EXPECT_STREQ(GetScriptingClassName(klass), "PlainScript");
    EXPECT_STREQ(GetScriptingClassNamespace(klass), "RuntimeTests");
    EXPECT_STREQ(GetScriptingClassImageName(klass), monotest::kTestScriptsImage);
    EXPECT_STREQ(GetScriptingClassName(nullptr), "");
    // A class counts as a subclass of itself, while a null class is a subclass of nothing.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(klass, klass));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(klass, ToScriptingClass(managed::GetCoreClasses().object)));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(nullptr, klass));
    ScriptingObjectPtr type = GetScriptingTypeObject(klass);
    ASSERT_NE(type, nullptr);
    // Going from class to type object and back must end at the same class.
    EXPECT_EQ(GetClassFromSystemType(type), klass);
    EXPECT_TRUE(IsScriptingPublicField(6));
    EXPECT_FALSE(IsScriptingPublicField(1));
}
