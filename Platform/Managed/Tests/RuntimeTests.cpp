/*
 * Exercises the process-wide state of the managed runtime: start and stop, attached threads,
 * recorded configuration, loaded assemblies and parsed assembly names. The fixture starts a root
 * domain before a test and shuts it down afterwards, so a test that calls Shutdown itself starts a
 * new domain before it ends. Reports are counted in g_Errors, and only from the point where a test
 * installs CaptureError. The two plain tests at the end run without a domain of their own.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace managed;
using managedtest::CaptureError;
using managedtest::g_Errors;

namespace {
struct ScriptThing : Object
{
    int value = 7;
};

// Holds the queried paths in call order, so a test can check both how often the callback ran and
// what it was given.
std::vector<std::string> g_PlatformQueries;
bool PlatformWhenInData(const char* path)
{
    g_PlatformQueries.emplace_back(path);
    // Searching backwards from position 0 can match only at index 0, which makes this a prefix
    // test: "/data/Managed/x.dll" yields 0, while "/elsewhere.dll" yields npos.
    return std::string(path).rfind("/data/", 0) == 0;
}

class RuntimeTest : public ::testing::Test
{
protected:
    // The directories come before CreateRootDomain because starting already loads corlib, and its
    // path is expected under the assembly directory. CreateRootDomain also attaches the calling
    // thread, which is what gives SetMainThread a thread to mark.
    void SetUp() override
    {
        g_Errors.clear();
        SetAssemblyDirectory("/data/Managed");
        SetConfigDirectory("/data/Managed");
        root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
        ASSERT_NE(root, nullptr);
        SetMainThread(GetCurrentThread());
    }
    // Runs even when a test body stopped at a failed ASSERT. The handler and the callback are
    // process-wide, so both are removed here to keep them from reaching the next test.
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        SetPlatformCodeCallback(nullptr);
        Shutdown();
    }
    Domain* root = nullptr;
};
} // namespace

TEST_F(RuntimeTest, StartUpMakesTheRootDomainAttachesTheCallerAndLoadsCorlib)
{
    EXPECT_EQ(root->GetName(), "Velmo Root Domain");
    EXPECT_EQ(root->GetRuntimeVersion(), "v2.0.50727");
    EXPECT_EQ(GetRootDomain(), root);
    ASSERT_NE(GetCurrentThread(), nullptr);
    EXPECT_EQ(GetCurrentThread()->GetId(), std::this_thread::get_id());
    EXPECT_EQ(GetCurrentDomain(), root);
    EXPECT_EQ(GetMainThread(), GetCurrentThread());
    EXPECT_TRUE(IsMainThread());
    // The count of one is the calling thread, which CreateRootDomain attached.
    EXPECT_EQ(GetAttachedThreadCount(), 1u);

    AssemblyName name;
    ASSERT_TRUE(ParseAssemblyName("mscorlib", name));
    Assembly* corlib = FindLoadedAssembly(name);
    ASSERT_NE(corlib, nullptr);
    EXPECT_EQ(GetAssemblyImage(corlib), GetCorlibImage());
    EXPECT_EQ(corlib->GetPath(), "/data/Managed/mscorlib.dll");
    EXPECT_EQ(FindClass(GetCorlibImage(), "System", "Int32"), ClassOf<int32_t>());
    EXPECT_NE(FindClass(GetCorlibImage(), "System.Collections.Generic", "List`1"), nullptr);
    EXPECT_NE(FindClass(GetCorlibImage(), "System.Collections", "Hashtable"), nullptr);

    // A second start while a root domain exists gives null and one report. The handler goes in
    // only now, so the count covers just this call.
    SetErrorHandler(&CaptureError);
    EXPECT_EQ(CreateRootDomain("Second", "v2.0.50727"), nullptr);
    EXPECT_EQ(g_Errors.size(), 1u);
}

// The worker stays alive and attached while this thread shuts the runtime down, so the null it
// sees afterwards comes from Shutdown and not from the thread ending or detaching itself.
TEST_F(RuntimeTest, ShutDownDetachesEveryThreadAndAllowsANewStart)
{
    std::atomic<bool> attached{false}, stop{false};
    std::atomic<bool> sawNullAfterShutdown{false};
    std::thread worker([&] {
        AttachThread(root);
        attached = true;
        while (!stop)
            std::this_thread::yield();
        sawNullAfterShutdown = GetCurrentThread() == nullptr;
    });
    while (!attached)
        std::this_thread::yield();
    EXPECT_EQ(GetAttachedThreadCount(), 2u);
    Shutdown();
    EXPECT_TRUE(IsShuttingDown());
    EXPECT_EQ(GetRootDomain(), nullptr);
    EXPECT_EQ(GetCurrentThread(), nullptr);
    EXPECT_EQ(GetMainThread(), nullptr);
    EXPECT_EQ(GetAttachedThreadCount(), 0u);
    // Set only after Shutdown has returned. The worker leaves its loop on this flag, so its
    // GetCurrentThread call is certain to come after the shutdown.
    stop = true;
    worker.join();
    EXPECT_TRUE(sawNullAfterShutdown);

    // The new start clears the shutting-down state and attaches the caller again, and TearDown
    // then has a running runtime to stop.
    root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(IsShuttingDown());
    EXPECT_NE(GetCurrentThread(), nullptr);
}

TEST_F(RuntimeTest, UnattachedThreadHasNoCurrentThreadUntilItAttaches)
{
    // The non-null dummy pointers and the true flag are the opposite of what is expected, so the
    // checks can pass only if the worker really stored its answers.
    Thread* before = reinterpret_cast<Thread*>(1);
    Thread* attached = nullptr;
    Thread* again = nullptr;
    Thread* afterDetach = reinterpret_cast<Thread*>(1);
    Domain* domain = nullptr;
    bool mainThere = true;
    std::thread worker([&] {
        before = GetCurrentThread();
        mainThere = IsMainThread();
        attached = AttachThread(root);
        again = AttachThread(root);
        domain = GetCurrentDomain();
        DetachThread(attached);
        afterDetach = GetCurrentThread();
    });
    // The join makes the worker's writes to these plain locals visible here. The thread is
    // detached by then, so its pointer is only compared and not followed.
    worker.join();
    EXPECT_EQ(before, nullptr);
    EXPECT_FALSE(mainThere);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(again, attached); // the runtime attaches once; callers that nest keep their own count
    EXPECT_EQ(domain, root);
    EXPECT_EQ(afterDetach, nullptr);
    EXPECT_EQ(GetAttachedThreadCount(), 1u);
    EXPECT_NE(GetCurrentThread(), nullptr); // the main thread is unaffected
}

TEST_F(RuntimeTest, AnyNumberOfThreadsAttach)
{
    constexpr int kThreads = 6;
    std::atomic<int> attached{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> workers;
    // Sized before the workers start and written by each at its own index, so the vector needs no
    // lock. The index is captured by value because the loop goes on changing it.
    std::vector<Thread*> seen(kThreads, nullptr);
    for (int i = 0; i < kThreads; ++i)
        workers.emplace_back([&, i] {
            seen[i] = AttachThread(root);
            ++attached;
            while (!release)
                std::this_thread::yield();
            DetachThread(GetCurrentThread());
        });
    // Every worker is attached and held by the release flag while the count is read, which gives 6
    // workers plus the test thread, 7 in all.
    while (attached < kThreads)
        std::this_thread::yield();
    EXPECT_EQ(GetAttachedThreadCount(), static_cast<size_t>(kThreads + 1));
    release = true;
    for (std::thread& t : workers)
        t.join();
    for (Thread* t : seen)
        EXPECT_NE(t, nullptr);
    EXPECT_EQ(GetAttachedThreadCount(), 1u);
}

// Five bad calls make five reports: a null domain, a domain that is not the root, a null thread,
// and an unknown thread passed to both DetachThread and SetMainThread. The attached count and the
// main thread must come through unchanged.
TEST_F(RuntimeTest, BadAttachAndDetachAreReportedAndIgnored)
{
    SetErrorHandler(&CaptureError);
    EXPECT_EQ(AttachThread(nullptr), nullptr);
    Domain stranger("Other", "v1");
    EXPECT_EQ(AttachThread(&stranger), nullptr);
    DetachThread(nullptr);
    // Carries the real id of this thread and the real root domain, so a check that compared only
    // those would accept it. The runtime has to recognise its own Thread objects.
    Thread fake(std::this_thread::get_id(), root);
    DetachThread(&fake);
    SetMainThread(&fake);
    EXPECT_EQ(g_Errors.size(), 5u);
    EXPECT_EQ(GetAttachedThreadCount(), 1u);
    EXPECT_EQ(GetMainThread(), GetCurrentThread());
}

TEST_F(RuntimeTest, DetachingTheMainThreadClearsTheMark)
{
    DetachThread(GetCurrentThread());
    EXPECT_EQ(GetCurrentThread(), nullptr);
    EXPECT_EQ(GetMainThread(), nullptr);
    EXPECT_FALSE(IsMainThread());
    // Attaches the test thread again, so TearDown finds it attached as SetUp left it.
    ASSERT_NE(AttachThread(root), nullptr);
}

TEST_F(RuntimeTest, ConfigurationIsRecorded)
{
    EXPECT_EQ(GetAssemblyDirectory(), "/data/Managed");
    EXPECT_EQ(GetConfigDirectory(), "/data/Managed");
    // Entries are split at colons and empty ones are dropped: the five pieces "/a", "/b/c", "",
    // "/d" and "" leave three.
    SetAssemblySearchPath("/a:/b/c::/d:");
    EXPECT_EQ(GetAssemblySearchPath(), (std::vector<std::string>{"/a", "/b/c", "/d"}));
    SetAssemblySearchPath("");
    EXPECT_TRUE(GetAssemblySearchPath().empty());
    EXPECT_TRUE(ParseDefaultConfiguration());
    SetDefaultCodeGenerationOptions(0, 0);

    SetUnhandledExceptionPolicy(kUnhandledExceptionTerminate);
    EXPECT_EQ(GetUnhandledExceptionPolicy(), 1);
    SetUnhandledExceptionPolicy(0);
    EXPECT_EQ(GetUnhandledExceptionPolicy(), 0);
    // Each setting is read back after 3 and again after 0, so the getter must follow the latest
    // write.
    for (SecuritySetting s : {SecuritySetting::SecurityMode, SecuritySetting::VerifierMode,
                              SecuritySetting::CodeAccessChecks})
    {
        SetSecuritySetting(s, 3);
        EXPECT_EQ(GetSecuritySetting(s), 3);
        SetSecuritySetting(s, 0);
        EXPECT_EQ(GetSecuritySetting(s), 0);
    }
    SetErrorHandler(&CaptureError);
    // The cast forms a value outside the three settings used above, which must lead to one report.
    SetSecuritySetting(static_cast<SecuritySetting>(7), 1);
    EXPECT_EQ(g_Errors.size(), 1u);
}

TEST_F(RuntimeTest, AssemblyLoadsFromFileBytesAndIsFoundByName)
{
    Image& image = Image::Register("RuntimeTests.Scripts");
    // Static, so the class is built once per process even if the test is repeated; the image stays
    // registered across Shutdown.
    static Class* thing = ClassBuilder<ScriptThing>(image, "Game", "ScriptThing").GetClass();
    ASSERT_NE(thing, nullptr);

    g_PlatformQueries.clear();
    SetPlatformCodeCallback(&PlatformWhenInData);
    const std::string bytes = MakeAssemblyFileBytes("RuntimeTests.Scripts");
    // Counts are compared with this starting value because the registered image outlives a single
    // start of the runtime.
    const int opensBefore = image.GetOpenCount();
    Image* opened = OpenImageFromBytes(bytes.data(), bytes.size(), "/data/Managed/RuntimeTests.Scripts.dll");
    ASSERT_EQ(opened, &image);
    EXPECT_EQ(image.GetOpenedName(), "/data/Managed/RuntimeTests.Scripts.dll");
    Assembly* assembly = LoadAssemblyFromImage(opened, "/data/Managed/RuntimeTests.Scripts.dll");
    ASSERT_NE(assembly, nullptr);
    // Opening the image took one reference and loading the assembly took another, hence 2 more
    // than at the start.
    EXPECT_EQ(image.GetOpenCount(), opensBefore + 2);
    CloseImage(opened); // the assembly keeps its own reference
    EXPECT_EQ(image.GetOpenCount(), opensBefore + 1);
    // Opening and loading together ask the platform callback only once.
    EXPECT_EQ(g_PlatformQueries, (std::vector<std::string>{"/data/Managed/RuntimeTests.Scripts.dll"}));
    EXPECT_TRUE(assembly->IsPlatformCode());
    EXPECT_EQ(assembly->GetName(), "RuntimeTests.Scripts");
    EXPECT_EQ(GetAssemblyImage(assembly), &image);
    EXPECT_EQ(LoadAssemblyFromImage(&image, "/elsewhere.dll"), assembly); // loaded once

    AssemblyName name;
    ASSERT_TRUE(ParseAssemblyName("RuntimeTests.Scripts, Version=0.0.0.0, Culture=neutral", name));
    EXPECT_EQ(FindLoadedAssembly(name), assembly);
    ASSERT_TRUE(ParseAssemblyName("RuntimeTests.Missing", name));
    EXPECT_EQ(FindLoadedAssembly(name), nullptr);

    Class* found = FindClass(GetAssemblyImage(assembly), "Game", "ScriptThing");
    EXPECT_EQ(found, thing);
    EXPECT_EQ(FindClass(nullptr, "Game", "ScriptThing"), nullptr);
    Ref<Object> object = CreateObject(GetInstantiationHandle(found, root));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetClass(), thing);
    // The 7 comes from the member initializer, so this shows that CreateObject ran the C++
    // constructor.
    EXPECT_EQ(static_cast<ScriptThing*>(object.Get())->value, 7);
    SetErrorHandler(&CaptureError);
    EXPECT_FALSE(CreateObject(nullptr));
    EXPECT_EQ(g_Errors.size(), 1u);

    Shutdown(); // unloads: the assembly's reference goes, the image stays registered
    EXPECT_EQ(image.GetOpenCount(), opensBefore);
    EXPECT_EQ(Image::Find("RuntimeTests.Scripts"), &image);
    EXPECT_EQ(LoadAssemblyFromImage(&image, "x.dll"), nullptr); // not started
    EXPECT_EQ(LoadAssemblyFromImage(nullptr, "x.dll"), nullptr);
    // One report from the null handle above and one from each of the two loads after Shutdown make
    // 3.
    EXPECT_EQ(g_Errors.size(), 3u);
    root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
}

TEST(ManagedAssemblyName, ParsesTheNameAndItsParts)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* name;
        const char* version;
        const char* culture;
        const char* token;
    };
    // Spaces around the name are trimmed, keys match in either case ("version"), and unknown keys
    // such as "Extra" are skipped. A missing name, a part without "=", or a tab in the name makes
    // the whole text fail.
    const Case cases[] = {
        {"mscorlib", true, "mscorlib", "", "", ""},
        {"  VelmoEngine  ", true, "VelmoEngine", "", "", ""},
        {"Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null", true, "Game", "1.2.3.4", "neutral", "null"},
        {"Game,version=2.0.0.0,Extra=1", true, "Game", "2.0.0.0", "", ""},
        {"", false, "", "", "", ""},
        {"   ", false, "", "", "", ""},
        {", Version=1.0", false, "", "", "", ""},
        {"Game, Version", false, "", "", "", ""},
        {"A=B", false, "", "", "", ""},
        {"Bad\tName", false, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        AssemblyName name;
        EXPECT_EQ(ParseAssemblyName(c.text, name), c.ok) << c.text;
        // Failing rows expect empty fields too: "Game, Version" has a usable name before its bad
        // part, yet nothing of it may remain in the output.
        EXPECT_EQ(name.name, c.name) << c.text;
        EXPECT_EQ(name.version, c.version) << c.text;
        EXPECT_EQ(name.culture, c.culture) << c.text;
        EXPECT_EQ(name.publicKeyToken, c.token) << c.text;
    }
}

// Uses no fixture, so nothing is started here. The queries must still answer with null, false or
// an empty list when the runtime is stopped.
TEST(ManagedRuntimeStopped, HasNoDomainAndNoCurrentThread)
{
    EXPECT_EQ(GetRootDomain(), nullptr);
    EXPECT_EQ(GetCurrentThread(), nullptr);
    EXPECT_EQ(GetCurrentDomain(), nullptr);
    EXPECT_FALSE(IsMainThread());
    EXPECT_TRUE(GetLoadedAssemblies().empty());
}
