// Runtime start, assembly loading and class look-ups of the MonoManager.
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Platform/Managed/GCHandle.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// m_Made remembers just the latest manager, and TearDown deletes that one alone, so a test should
// call MakeManager once. Tests that use only the main manager leave it null.
class MonoManagerTest : public monotest::MonoTest
{
protected:
    // A second manager loading the names given; the main one is restored after.
    MonoManager* MakeManager(std::vector<std::string> names)
    {
        MonoManager* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, 0));
        manager->Reset();
        manager->SetAssemblyNames(std::move(names));
        m_Made = manager;
        return manager;
    }
    void TearDown() override
    {
        if (m_Made != nullptr)
            DeleteObject(m_Made);
        monotest::RestoreMainMonoManager();
    }
    MonoManager* m_Made = nullptr;
};

// Type and text must match in the same entry, and the text may be any part of the message. A
// warning with the right words does not count.
bool HasError(LogCapture& capture, const std::string& text)
{
    for (const LogCapture::Entry& entry : capture.Entries())
        if (entry.type == kLogTypeError && entry.message.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(MonoManagerTest, StartupLoadsTheEngineAssemblyAloneFirstThenTheScripts)
{
    const std::string& log = monotest::StartupLog();
    EXPECT_NE(log.find("Mono path[0] = '" + monotest::State().managedFolder + "'"), std::string::npos);
    size_t begin = log.find("Begin MonoManager ReloadAssembly");
    size_t engine = log.find("Managed/VelmoEngine.dll into Velmo Child Domain");
    size_t scripts = log.find("Managed/TestScripts.dll into Velmo Child Domain");
    // These checks must stop the test before the order is compared: npos is the largest size_t, so
    // a missing engine line would still satisfy begin < engine.
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(engine, std::string::npos);
    ASSERT_NE(scripts, std::string::npos);
    EXPECT_LT(begin, engine);
    EXPECT_LT(engine, scripts);
    EXPECT_NE(log.find("- Completed reload, in"), std::string::npos);
    EXPECT_NE(Manager().GetAssemblyImage(0), nullptr);
    // Slot 1 stays empty between the engine image at 0 and the script image at 2, so a null image
    // does not mark the end of the list.
    EXPECT_EQ(Manager().GetAssemblyImage(1), nullptr);
    EXPECT_NE(Manager().GetAssemblyImage(2), nullptr);
    EXPECT_EQ(GetMonoManagerPtr(), &Manager());
}

// Once scripting has started, the runtime's own errors are engine errors: printed and passed to the log callback.
TEST_F(MonoManagerTest, RuntimeErrorsGoToTheEngineLog)
{
    LogCapture capture;
    managed::FreeGCHandle(0x7ffffff0);  // never handed out
    const std::string text = "FreeGCHandle: handle 0x7ffffff0 is not a live handle";
    EXPECT_TRUE(HasError(capture, text)) << capture.Console();
    EXPECT_TRUE(capture.Contains(text)) << capture.Console();
}

TEST_F(MonoManagerTest, MissingScriptAssemblyIsSilentBrokenOneReportsBothLines)
{
    // Seven bytes that are no assembly: Broken.dll exists but cannot be loaded as one, whereas
    // Absent.dll is not written here. That tells a failed load from a missing file.
    ASSERT_TRUE(WriteBytesToFile("garbage", 7, EngineString((monotest::State().managedFolder + "/Broken.dll").c_str())));
    // Positions matter: TestScripts.dll lands at index 1 here, not at 2 as in the main manager, so
    // it is skipped although the main manager loads it. Absent.dll takes 2 and Broken.dll 3.
    MonoManager* manager = MakeManager({"VelmoEngine.dll", "TestScripts.dll", "Absent.dll", "Broken.dll"});
    LogCapture capture;
    manager->PostLoad(0);
    EXPECT_TRUE(capture.Contains("Failed loading assembly Managed/Broken.dll"));
    EXPECT_TRUE(HasError(capture, "Loading script assembly \"Managed/Broken.dll\" failed!"));
    EXPECT_FALSE(capture.Contains("Absent.dll"));
    EXPECT_EQ(manager->GetAssemblyImage(1), nullptr); // index 1 is never loaded
    EXPECT_FALSE(capture.Contains("Managed/TestScripts.dll into"));
    EXPECT_EQ(manager->GetAssemblyImage(2), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(3), nullptr);
    EXPECT_NE(manager->FindClass("VelmoEngine", "MonoBehaviour"), nullptr);
}

TEST_F(MonoManagerTest, FailedEngineAssemblyLeavesCorlibOnlyAndEmptyTables)
{
    // The engine assembly at index 0 is the missing one. The empty name keeps index 1 occupied, so
    // TestScripts.dll stands at 2, a position that does load once the engine assembly has.
    MonoManager* manager = MakeManager({"NotThere.dll", "", "TestScripts.dll"});
    LogCapture capture;
    manager->PostLoad(0);
    EXPECT_TRUE(HasError(capture, "Loading script assembly \"Managed/NotThere.dll\" failed!"));
    EXPECT_FALSE(capture.Contains("Completed reload")); // the second pass is abandoned
    EXPECT_NE(manager->FindClass("System", "Object"), nullptr);
    EXPECT_EQ(manager->FindClass("VelmoEngine", "Object"), nullptr);
    // Look-ups into the empty class tables answer null instead of indexing them.
    EXPECT_EQ(manager->GetClassIDTableSize(), 0);
    // The same ID finds a class in the main manager. Here the table size is 0, so a real ID, the
    // lowest index 0 and a negative one are all out of range.
    EXPECT_EQ(manager->ClassIDToScriptingClass(MonoBehaviour::kClassID), nullptr);
    EXPECT_EQ(manager->ClassIDToScriptingClass(0), nullptr);
    EXPECT_EQ(manager->ClassIDToScriptingClass(-1), nullptr);
    // This call names no manager, yet it gives null here and an object under the main manager, so
    // it depends on which manager is current. That is why TearDown must restore the main one.
    EXPECT_EQ(NewScriptingObjectForClassID(MonoBehaviour::kClassID).Get(), nullptr);
    EXPECT_EQ(manager->GetCommonClasses().monoBehaviour, nullptr);
    EXPECT_EQ(manager->GetEngineClass("Object", true), nullptr);
}

TEST_F(MonoManagerTest, EmptyAssemblyListLoadsNothingAndReportsNothing)
{
    MonoManager* manager = MakeManager({});
    EXPECT_FALSE(manager->LoadAssemblies({true, true, true}));
    EXPECT_EQ(manager->GetAssemblyCount(), 0);
}

TEST_F(MonoManagerTest, FindClassInAssemblyByListedNameOrRuntimeAssemblyName)
{
    // The class name comes before the namespace here, the reverse of FindClass.
    EXPECT_NE(Manager().FindClassInAssembly("Object", "VelmoEngine", "VelmoEngine.dll"), nullptr);
    EXPECT_NE(Manager().FindClassInAssembly("String", "System", "mscorlib.dll"), nullptr);
    EXPECT_EQ(Manager().FindClassInAssembly("Object", "VelmoEngine", "TestScripts.dll"), nullptr);
    EXPECT_EQ(Manager().FindClassInAssembly("Object", "VelmoEngine", "Nothing.dll"), nullptr);
    EXPECT_EQ(Manager().GetAssemblyIndexFromName("TestScripts.dll"), 2);
    EXPECT_EQ(Manager().GetAssemblyIndexFromName("Nothing.dll"), -1);
    EXPECT_EQ(Manager().GetAssemblyIndexFromImage(Manager().GetAssemblyImage(0)), 0);
    // Slot 1 holds a null image, so simply comparing pointers would answer 1 for null. The answer
    // has to be -1.
    EXPECT_EQ(Manager().GetAssemblyIndexFromImage(nullptr), -1);
}

TEST_F(MonoManagerTest, EngineClassesMapToTheNearestManagedBaseAndBackExactly)
{
    ScriptingClassPtr objectClass = Manager().GetEngineClass("Object");
    ScriptingClassPtr behaviourClass = Manager().GetEngineClass("MonoBehaviour");
    ASSERT_NE(objectClass, nullptr);
    ASSERT_NE(behaviourClass, nullptr);
    EXPECT_EQ(Manager().ClassIDToScriptingClass(MonoBehaviour::kClassID), behaviourClass);
    EXPECT_EQ(Manager().ClassIDForScriptingClass(behaviourClass), MonoBehaviour::kClassID);
    // MonoManager has no managed class of its own: its nearest base with one is Object.
    EXPECT_EQ(Manager().GetEngineClass("MonoManager", true), nullptr);
    EXPECT_EQ(Manager().ClassIDToScriptingClass(MonoManager::kClassID), objectClass);
    // The way back is exact, not a round trip: MonoManager's ID gives the Object class, which
    // gives 0, Object's own ID. Hence null must give -1, since 0 is a valid answer.
    EXPECT_EQ(Manager().ClassIDForScriptingClass(objectClass), 0);
    EXPECT_EQ(Manager().ClassIDToScriptingClass(kClassIDCount + 5), nullptr);
    EXPECT_EQ(Manager().ClassIDForScriptingClass(nullptr), -1);

    managed::Ref<managed::Object> twin = NewScriptingObjectForClassID(MonoBehaviour::kClassID);
    ASSERT_NE(twin.Get(), nullptr);
    EXPECT_EQ(ToScriptingClass(twin->GetClass()), behaviourClass);
}

TEST_F(MonoManagerTest, MissingEngineClassIsReportedUnlessOptional)
{
    LogCapture capture;
    // The optional look-up goes first, while the capture is still empty. After the second call,
    // which logs an error, a count of 0 could not hold.
    EXPECT_EQ(Manager().GetEngineClass("NoSuchEngineClass", true), nullptr);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(Manager().GetEngineClass("NoSuchEngineClass"), nullptr);
    EXPECT_TRUE(HasError(capture, "Mono Class NoSuchEngineClass couldn't be found! This might lead to random crashes later on!"));
}

TEST_F(MonoManagerTest, FindMethodInEngineNamespaces)
{
    EXPECT_NE(FindMethodInEngineNamespaces("StackTraceUtility", "PostprocessStacktrace"), nullptr);
    EXPECT_EQ(FindMethodInEngineNamespaces("StackTraceUtility", "NoSuchMethod"), nullptr);
    EXPECT_EQ(FindMethodInEngineNamespaces("NoSuchClass", "Update"), nullptr);
}

TEST_F(MonoManagerTest, PlatformAssemblyTest)
{
    LogCapture capture;
    const std::string& folder = monotest::State().managedFolder;
    EXPECT_TRUE(IsPlatformAssembly((folder + "/VelmoEngine.dll").c_str()));
    // Only the last separator differs from the path above, so either slash may end the folder
    // part.
    std::string backslashed = folder + "\\VelmoEngine.dll";
    EXPECT_TRUE(IsPlatformAssembly(backslashed.c_str()));
    // Same file name, other folder: the directory decides, not the name.
    EXPECT_FALSE(IsPlatformAssembly("/elsewhere/VelmoEngine.dll"));
    EXPECT_FALSE(IsPlatformAssembly("VelmoEngine.dll")); // empty directory, no empty folder was given
    EXPECT_TRUE(capture.Contains("Platform assembly: " + folder + "/VelmoEngine.dll (this message is harmless)"));
    EXPECT_TRUE(capture.Contains("Non platform assembly: /elsewhere/VelmoEngine.dll (this message is harmless)"));
}

// What the common classes need of the engine API: the test lists every
// "Unable to find" / "couldn't be found" line the start-up printed.
TEST_F(MonoManagerTest, FillCommonScriptingClassesLogsNothingWithTheApiImage)
{
    LogCapture capture;
    CommonScriptingClasses classes;
    // Works on a local set, apart from the manager's own classes. Clearing it first means that a
    // non-null field at the end was set by the fill.
    ClearCommonScriptingClasses(classes);
    FillCommonScriptingClasses(classes);
    // Still missing from the runtime's corlib: System.IntPtr (reported to its owner).
    const std::string knownMissing = "Unable to find type [mscorlib.dll]System.IntPtr";
    // Unexpected lines are joined into one string, so a failure prints them all at once. The known
    // line is skipped only on an exact match.
    std::string missing;
    for (const LogCapture::Entry& entry : capture.Entries())
        if (entry.message != knownMissing)
            missing += entry.message + "\n";
    EXPECT_EQ(missing, "");
    EXPECT_NE(classes.engineObject, nullptr);
    EXPECT_NE(classes.systemObject, nullptr);
    EXPECT_NE(classes.enumClass, nullptr);
    EXPECT_EQ(classes.reserved0, nullptr);
}
