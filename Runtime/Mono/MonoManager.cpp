/*
 * Starts and stops the managed runtime, loads the script assemblies and maps engine class IDs to
 * managed classes. InitializeScriptingRuntime has to succeed before a MonoManager can load.
 * PostLoad then runs BeginReloadAssembly, which releases old instances and loads the engine
 * assembly alone, and EndReloadAssembly, which loads the others and rebuilds the class tables. The
 * finished handles are published through file-level pointers, from which
 * NewScriptingObjectForClassID creates objects without asking the manager. Names, images and masks
 * share one index per assembly.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include <algorithm>
#include <cstdio>
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Runtime.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Misc/HookSlot.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Filled at runtime start and emptied at cleanup; IsPlatformAssembly compares directories against
// these entries.
std::vector<std::string> s_AssemblyFolders;
// True only between a successful start and the cleanup, which does nothing while it is false.
bool s_RuntimeInitialized = false;
constinit HookSlot<MonoManagerServices> s_Services;
// Per class ID: the class new twins are made of. Written on the main thread
// while no script runs.
ScriptingClassPtr* s_ClassHandles = nullptr;
size_t s_ClassHandleCount = 0;

void PublishClassHandles(std::vector<ScriptingClassPtr>* handles)
{
    // Points into the vector's own storage without copying. Whoever reassigns or clears that
    // vector has to publish again, or new objects would be made from freed memory.
    s_ClassHandles = handles != nullptr && !handles->empty() ? handles->data() : nullptr;
    s_ClassHandleCount = handles != nullptr ? handles->size() : 0;
}

// The runtime's own errors (bad handles, bad invokes, ...) go to the engine's log like every other error.
void ReportManagedRuntimeError(const char* message)
{
    ReportMessage(message != nullptr ? message : "", 0, "", 0, kLogModeError, nullptr, 0);
}

// The one assembly BeginReloadAssembly asks for; EndReloadAssembly then finds it loaded and leaves
// it alone.
constexpr int kEngineAssemblyIndex = 0;
// The slot keeps its place so later indexes stay in step with the names, but
// GetAvailableAssemblyMask never selects it.
constexpr int kUnusedAssemblyIndex = 1;
} // namespace

void SetMonoManagerServices(MonoManagerServices* services) { s_Services.Set(services); }

bool WriteScriptAssemblyFile(const std::string& path, const char* imageName)
{
    return managed::WriteAssemblyFile(path, imageName != nullptr ? imageName : "");
}

// --- Runtime start ----------------------------------------------------------------------

bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder)
{
    // Installed before any other runtime call, so errors during the start already reach the log.
    managed::SetErrorHandler(&ReportManagedRuntimeError);
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        PrintConsole("Mono path[%d] = '%s'\n", static_cast<int>(i), assemblyFolders[i].c_str());
    PrintConsole("Mono config path = '%s'\n", configFolder.c_str());

    // Only the first folder becomes the assembly directory, while all of them form the search
    // path: folders /a and /b give "/a:/b".
    managed::SetAssemblyDirectory(assemblyFolders.empty() ? std::string() : assemblyFolders[0]);
    managed::SetConfigDirectory(configFolder);
    std::string searchPath;
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        searchPath += (i == 0 ? "" : ":") + assemblyFolders[i];
    managed::SetAssemblySearchPath(searchPath);
    s_AssemblyFolders = assemblyFolders;
    managed::ParseDefaultConfiguration();
    managed::SetDefaultCodeGenerationOptions(0, 0);

    managed::Domain* domain = managed::CreateRootDomain("Velmo Root Domain", "v2.0.50727");
    if (domain == nullptr)
    {
        // A failed start takes the handler out again and leaves s_RuntimeInitialized false, so a
        // later cleanup returns at once.
        managed::SetErrorHandler(nullptr);
        return false;
    }
    // The calling thread becomes the runtime's main thread, so this function has to be called on
    // the engine's main thread.
    managed::SetMainThread(managed::GetCurrentThread());
    managed::SetUnhandledExceptionPolicy(managed::kUnhandledExceptionKeepRunning);
    s_RuntimeInitialized = true;

    // Native functions are registered only once the domain exists, and before the return, so they
    // are in place when a manager loads assemblies and runs script code.
    s_Services.Get().RegisterKeptInternalCalls();
    RegisterScriptBindings();
    RunModuleStartHooks();
    return true;
}

void CleanupScriptingRuntime()
{
    if (!s_RuntimeInitialized)
        return;
    // Taken out while the runtime is still up, so that no later log line is sent to a callback of
    // a runtime that is gone.
    SetLogMessageCallback(nullptr, false);
    // Twins die with the runtime: objects must no longer hand them handles.
    UninstallScriptingObjectHooks();
    managed::Shutdown();
    // Removed after the shutdown, so errors raised while shutting down are still logged.
    managed::SetErrorHandler(nullptr);
    s_AssemblyFolders.clear();
    s_RuntimeInitialized = false;
}

bool IsScriptingRuntimeInitialized()
{
    return s_RuntimeInitialized;
}

const std::vector<std::string>& GetScriptingAssemblyFolders()
{
    return s_AssemblyFolders;
}

// Tells whether a file lies directly in one of the assembly folders; subfolders do not count. The
// runtime calls this back during loading, as set up in BeginReloadAssembly.
bool IsPlatformAssembly(const char* path)
{
    std::string normalized = path != nullptr ? path : "";
    // Only the path is normalised, not the folder list: "C:\lib\a.dll" gives "C:/lib", which
    // matches an entry written exactly so, without a trailing slash. A bare file name gives an
    // empty directory.
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    size_t slash = normalized.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : normalized.substr(0, slash);
    bool platform = std::find(s_AssemblyFolders.begin(), s_AssemblyFolders.end(), directory) != s_AssemblyFolders.end();
    if (platform)
        PrintConsole("Platform assembly: %s (this message is harmless)\n", path != nullptr ? path : "");
    else
        PrintConsole("Non platform assembly: %s (this message is harmless)\n", path != nullptr ? path : "");
    return platform;
}

// --- MonoManager ------------------------------------------------------------------------

MonoManager::MonoManager(MemLabelId label, int mode)
    : ScriptingManager(label, mode, this, new ScriptingMethodFactory())
{
}

MonoManager::~MonoManager()
{
    // Withdraws the published handles only if they are this manager's own; another manager may
    // have published its table since.
    if (s_ClassHandles != nullptr && s_ClassHandles == m_ClassHandles.data())
        PublishClassHandles(nullptr);
    m_ClassHandles.clear();
    m_AssemblyNames.clear();
    m_AssemblyImages.clear();
}

void MonoManager::PostLoad(int)
{
    // The second half runs only if the engine assembly loaded, since the class tables cannot be
    // built without it.
    if (BeginReloadAssembly())
        EndReloadAssembly(GetAvailableAssemblyMask());
}

namespace
{
// Set when a reload begins and read when it ends, to log how long it took.
UInt64 s_ReloadStart = 0;

// Sorts by the script's execution order, then by ID, which keeps the result the same on each run.
// Objects without a script count as 0. IDs 7, 9 and 4 with orders -100, 0 and 0 come out as 7, 4,
// 9.
bool CompareByExecutionOrder(SInt32 a, SInt32 b)
{
    auto orderOf = [](SInt32 id) {
        Object* object = Object::IDToPointer(id);
        MonoBehaviour* behaviour = object != nullptr ? dynamic_cast<MonoBehaviour*>(object) : nullptr;
        MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
        return script != nullptr ? script->GetExecutionOrder() : 0;
    };
    SInt32 orderA = orderOf(a), orderB = orderOf(b);
    if (orderA != orderB)
        return orderA < orderB;
    return a < b;
}
} // namespace

bool MonoManager::BeginReloadAssembly()
{
    PrintConsole("Begin MonoManager ReloadAssembly\n");
    // Background work has to end first, because the steps below take away the instances and caches
    // it could be using.
    s_Services.Get().WaitForAllBackgroundOperations();
    s_ReloadStart = GetAbsoluteTime();

    // Images from an earlier load mean this is a second reload. That is reported, but the reload
    // still goes on.
    if (!m_AssemblyImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Script components give up their instances, every other object its twin.
    dynamic_array<SInt32> behaviours;
    // Collects IDs instead of pointers: releasing one instance may remove other behaviours, and
    // the lookup in the loop then skips those.
    FindAllDerivedObjects(MonoBehaviour::kClassID, &behaviours, false);
    std::sort(behaviours.begin(), behaviours.end(), CompareByExecutionOrder);
    for (SInt32 id : behaviours)
        if (Object* object = Object::IDToPointer(id))
            object->SetCachedScriptingObject(nullptr);
    dynamic_array<Object*> objects;
    FindAllDerivedObjectPointers(0, &objects, false);
    for (Object* object : objects)
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);

    {
        // Common classes and both caches are emptied under one lock, so a thread that takes the
        // same lock never sees one cleared and another still filled with old classes.
        MutexLock lock(GetScriptingCacheMutex());
        ClearCommonScriptingClasses(m_CommonClasses);
        m_MethodRegistry->InvalidateCache();
        m_TypeRegistry->InvalidateCache();
    }
    // Empties the slots but keeps their number. LoadAssemblies skips a low-index image that is
    // still set, so without this the old engine image would stay.
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);

    managed::SetPlatformCodeCallback(&IsPlatformAssembly);
    managed::SetSecuritySetting(managed::SecuritySetting::SecurityMode, 0);
    managed::SetSecuritySetting(managed::SecuritySetting::VerifierMode, 0);
    managed::SetSecuritySetting(managed::SecuritySetting::CodeAccessChecks, 0);

    // The mask has just two entries, so LoadAssemblies stops after index 1 and does not touch the
    // script assemblies.
    std::vector<bool> engineOnly(2, false);
    engineOnly[kEngineAssemblyIndex] = true;
    bool failed = LoadAssemblies(engineOnly);
    // A full collection: the instances released above may hold each other (cycles go too).
    managed::CollectGarbage();
    if (failed)
    {
        for (int i = kEngineAssemblyIndex; i <= kUnusedAssemblyIndex; ++i)
            if (i < static_cast<int>(m_AssemblyImages.size()))
                m_AssemblyImages[i] = nullptr;
        // Without an engine assembly no class is valid. With tables and published handles emptied,
        // NewScriptingObjectForClassID returns null instead of using old classes.
        m_ClassIDToClass.clear();
        m_ClassToClassID.clear();
        m_ClassHandles.clear();
        PublishClassHandles(nullptr);
        MutexLock lock(GetScriptingCacheMutex());
        ClearCommonScriptingClasses(m_CommonClasses);
        return false;
    }
    return true;
}

// Selects the engine assembly without a file test, drops the unused index and empty names, and
// takes the others only if their file exists. With four names, the third empty and the fourth on
// disk, the mask is true, false, false, true.
std::vector<bool> MonoManager::GetAvailableAssemblyMask() const
{
    std::vector<bool> mask(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (i == kEngineAssemblyIndex)
            mask[i] = true;
        else if (i == kUnusedAssemblyIndex || m_AssemblyNames[i].empty())
            mask[i] = false;
        else
            mask[i] = IsFileCreated(PathToAbsolutePath(AppendPathName("Managed", m_AssemblyNames[i].c_str())));
    }
    return mask;
}

// Rebuilds the class tables and common classes even if an assembly failed, so the ones that did
// load remain usable. The return value is true only if nothing failed.
bool MonoManager::EndReloadAssembly(const std::vector<bool>& mask)
{
    bool failed = LoadAssemblies(mask);
    RebuildClassIDToScriptingClass();
    PostAssemblyLoad();

    // Behaviours and scripts depend on the classes set up just above, so none should exist yet. A
    // null list asks only for their number.
    if (FindAllDerivedObjects(MonoBehaviour::kClassID, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (FindAllDerivedObjects(MonoScript::kClassID, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    double seconds = static_cast<double>(AbsoluteTimeToNanoseconds(GetAbsoluteTime() - s_ReloadStart)) * 1e-9;
    PrintConsole("- Completed reload, in %6.3f seconds\n", seconds);
    return !failed;
}

// Loads the selected assemblies and clears the slots of the others. True means that at least one
// failed, the reverse of what the two reload methods return.
bool MonoManager::LoadAssemblies(const std::vector<bool>& mask)
{
    if (m_AssemblyNames.empty())
        return false;
    bool failed = false;
    bool coreAttempted = false;
    // The shorter list sets the limit: names beyond the end of the mask are neither loaded nor
    // cleared.
    size_t count = std::min(mask.size(), m_AssemblyNames.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (!mask[i])
        {
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        // Grows the list so that an image has the same index as its name. With one image present,
        // loading index 3 makes four slots, and 1 and 2 stay null.
        if (m_AssemblyImages.size() < i + 1)
            m_AssemblyImages.resize(i + 1, nullptr);
        // Keeps the engine image that the first half of the reload loaded. Higher indexes are
        // loaded anew whenever they are selected.
        if (i <= kUnusedAssemblyIndex && m_AssemblyImages[i] != nullptr)
            continue;

        EngineString relativePath = AppendPathName("Managed", m_AssemblyNames[i].c_str());
        EngineString absolutePath = PathToAbsolutePath(relativePath);
        managed::Image* image = nullptr;
        EngineString bytes;
        if (ReadStringFromFile(&bytes, absolutePath))
        {
            managed::Image* opened = managed::OpenImageFromBytes(bytes.data(), bytes.size(), absolutePath.c_str());
            if (opened == nullptr)
                PrintConsole("Failed loading assembly %s\n", relativePath.c_str());
            else
            {
                PrintConsole("Loading %s into Velmo Child Domain\n", absolutePath.c_str());
                managed::Assembly* assembly = managed::LoadAssemblyFromImage(opened, absolutePath.c_str());
                if (assembly == nullptr)
                    PrintConsole("Failed loading assembly '%s'\n", relativePath.c_str());
                else
                    image = managed::GetAssemblyImage(assembly);
                // The opened image is closed whether or not the assembly loaded; the one kept
                // comes from the assembly itself.
                managed::CloseImage(opened);
            }
        }
        m_AssemblyImages[i] = image;
        // An unreadable file, a bad image and a failed assembly load all end here. The slot stays
        // null and the loop goes on, so one bad assembly does not stop the next.
        if (image == nullptr)
        {
            EngineString message = "Loading script assembly \"" + relativePath + "\" failed!";
            ReportMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, this, GetInstanceID());
            failed = true;
        }
        if (i <= kUnusedAssemblyIndex)
            coreAttempted = true;
    }
    // True if index 0 or 1 was tried in this pass, even without success. A kept image does not
    // count, so the second half of a reload does not register the handler again.
    if (coreAttempted)
    {
        // The one element only provides a valid address for the span, whose length is 0.
        const managed::Value none[1] = {};
        CallStaticMethodByClassName("UnhandledExceptionHandler", "RegisterUECatcher", std::span<const managed::Value>(none, 0));
    }
    return failed;
}

void MonoManager::RebuildClassIDToScriptingClass()
{
    ScriptingManager::RebuildClassIDToScriptingClass();
    // One handle per class ID, null where the ID has no managed class. Publishing comes last
    // because assign can move the storage that the file-level pointer refers to.
    m_ClassHandles.assign(m_ClassIDToClass.size(), nullptr);
    for (size_t i = 0; i < m_ClassIDToClass.size(); ++i)
        if (m_ClassIDToClass[i] != nullptr)
            m_ClassHandles[i] = ToScriptingClass(
                managed::GetInstantiationHandle(ToManagedClass(m_ClassIDToClass[i]), managed::GetCurrentDomain()));
    PublishClassHandles(&m_ClassHandles);
}

// Searches the core library, then the images by index, and the first hit wins: a class in an
// earlier assembly hides one of the same name in a later one.
ScriptingClassPtr MonoManager::FindClass(const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* ns = nameSpace != nullptr ? nameSpace : "";
    if (managed::Class* klass = managed::FindClass(managed::GetCorlibImage(), ns, name))
        return ToScriptingClass(klass);
    for (managed::Image* image : m_AssemblyImages)
        if (image != nullptr)
            if (managed::Class* klass = managed::FindClass(image, ns, name))
                return ToScriptingClass(klass);
    return nullptr;
}

// Looks among the manager's own assembly names first, then among assemblies the runtime has
// already loaded. A name that is listed but has no image gives null without trying the second way.
ScriptingClassPtr MonoManager::FindClassInAssembly(const char* className, const char* nameSpace, const char* assemblyName)
{
    if (className == nullptr || assemblyName == nullptr)
        return nullptr;
    managed::Image* image = nullptr;
    int index = GetAssemblyIndexFromName(assemblyName);
    if (index >= 0)
        image = GetAssemblyImage(index);
    else
    {
        std::string name = assemblyName;
        // The runtime knows assemblies by name without the file extension, so "Game.dll" is looked
        // up as "Game".
        size_t dll = name.rfind(".dll");
        if (dll != std::string::npos)
            name.erase(dll);
        managed::AssemblyName parsed;
        if (managed::ParseAssemblyName(name, parsed))
            if (managed::Assembly* assembly = managed::FindLoadedAssembly(parsed))
                image = managed::GetAssemblyImage(assembly);
    }
    if (image == nullptr)
        return nullptr;
    return ToScriptingClass(managed::FindClass(image, nameSpace != nullptr ? nameSpace : "", className));
}

// Compares the full name including case and extension; -1 means not found.
int MonoManager::GetAssemblyIndexFromName(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (m_AssemblyNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

int MonoManager::GetAssemblyIndexFromImage(const managed::Image* image) const
{
    // The null test matters because slots of assemblies that are not loaded hold null; without it
    // a null image would match the first of them.
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (image != nullptr && m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    return -1;
}

// Null stands for an index out of range as well as for an assembly that is not loaded.
managed::Image* MonoManager::GetAssemblyImage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_AssemblyImages.size()))
        return nullptr;
    return m_AssemblyImages[index];
}

// Searches only the engine assembly and its main namespace. optional merely silences the error; a
// missing class gives null either way, so callers must check.
ScriptingClassPtr MonoManager::GetEngineClass(const char* name, bool optional)
{
    managed::Image* image = GetAssemblyImage(kEngineAssemblyIndex);
    managed::Class* klass = image != nullptr && name != nullptr ? managed::FindClass(image, "VelmoEngine", name) : nullptr;
    if (klass == nullptr && !optional)
    {
        char message[1024];
        snprintf(message, sizeof(message), "Mono Class %s couldn't be found! This might lead to random crashes later on!",
                 name != nullptr ? name : "");
        ErrorString(message);
    }
    return ToScriptingClass(klass);
}

void MonoManager::PostAssemblyLoad()
{
    // Comes first because it supplies the setProjectFolder method used next.
    FillCommonScriptingClasses(m_CommonClasses);
    ScriptingMethodPtr setProjectFolder = m_CommonClasses.setProjectFolder;
    if (setProjectFolder == nullptr)
        return;
    EngineString folder = GetBaseDirectory();
    // Appends the slash only to a real path: "/data" becomes "/data/", while an empty folder stays
    // empty and does not turn into the root.
    if (!folder.empty())
        folder += "/";
    // Checked before the managed string is created, since that already needs an attached thread.
    if (!IsScriptingThreadAttached())
    {
        ErrorString(kThreadNotAttachedMessage);
        return;
    }
    managed::Value argument = managed::Value::FromObject(ScriptingStringNew(folder));
    ScriptingExceptionRef exception;
    InvokeScriptingMethod(*setProjectFolder, nullptr, std::span<const managed::Value>(&argument, 1), &exception);
    // An exception from the script side is logged and goes no further, so the reload still
    // completes.
    if (exception)
        LogScriptingException(exception, nullptr, "");
}

// The first parameter is ignored: the search covers all loaded assemblies, as in FindClass.
ScriptingClassPtr MonoManager::FindClassForType(const char*, const char* nameSpace, const char* name)
{
    return FindClass(nameSpace, name);
}

// Dereferences the pointer unchecked, so a manager must exist. Code that may run without one uses
// GetMonoManagerPtr.
MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

MonoManager* GetMonoManagerPtr()
{
    // Null if the slot is empty or holds a manager of another type.
    return dynamic_cast<MonoManager*>(GetManagerPtrFromContext(kMonoManagerSlot));
}

const managed::Method* FindMethodInEngineNamespaces(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || className == nullptr || methodName == nullptr)
        return nullptr;
    // The first namespace that has the class decides. If that class lacks the method, the
    // remaining namespaces are not tried.
    for (const char* nameSpace : {"VelmoEngine", "VelmoEditor", "VelmoEditorInternal"})
        if (ScriptingClassPtr klass = manager->FindClass(nameSpace, className))
            return ToManagedClass(klass)->FindMethod(methodName, -1, 0);
    return nullptr;
}

managed::Ref<managed::Object> NewScriptingObjectForClassID(int classID)
{
    // Gives null for a negative ID, one past the table, or a time when nothing is published, so it
    // can be called before the first load and after a failed one.
    if (classID < 0 || static_cast<size_t>(classID) >= s_ClassHandleCount || s_ClassHandles == nullptr)
        return nullptr;
    ScriptingClassPtr klass = s_ClassHandles[classID];
    if (klass == nullptr)
        return nullptr;
    return managed::CreateObject(ToManagedClass(klass));
}

// Passes the text through the managed postprocessor. out keeps its content if there is no manager
// or method, the thread is not attached, or the call throws, so the caller should fill it
// beforehand. A call that returns no object leaves it empty.
void CallPostprocessStacktrace(const char* text, std::string& out)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().postprocessStacktrace == nullptr)
        return;
    if (!IsScriptingThreadAttached())
    {
        ErrorString(kThreadNotAttachedMessage);
        return;
    }
    managed::Value arguments[2] = {managed::Value::FromObject(ScriptingStringNew(text != nullptr ? text : "")),
                                   managed::Value::Boolean(true)};
    ScriptingExceptionRef exception;
    managed::Value result = InvokeScriptingMethod(*manager->GetCommonClasses().postprocessStacktrace, nullptr,
                                                  std::span<const managed::Value>(arguments, 2), &exception);
    if (exception)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = result.kind == managed::ValueKind::Object
              ? ScriptingStringToStdString(dynamic_cast<managed::String*>(result.object.Get()))
              : std::string();
}

IMPLEMENT_OBJECT_CLASS(MonoManager)
