/*
 * Keeps the process-wide state of the managed runtime: configuration, the root domain, attached
 * threads, loaded assemblies and policies, all in one RuntimeState reached through GetState. Its
 * plain fields are changed under its mutex, and helpers whose names end in Locked expect the
 * caller to hold it. CreateRootDomain has to come first, since attaching a thread or loading an
 * assembly is refused without a domain. Shutdown empties the thread and assembly lists and drops
 * the domain, but leaves configuration and policies as they were. Main thread checks and repeated
 * current thread lookups use atomics instead of the lock.
 */
#include "Platform/Managed/Runtime.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace managed {

namespace {
// The vectors hold unique_ptrs, so a Thread or Assembly pointer handed out stays valid while its
// list grows; it ends when the entry is erased or the list is cleared. The atomics serve checks
// that take no lock.
struct RuntimeState
{
    std::mutex mutex;
    std::string assemblyDirectory;
    std::string configDirectory;
    std::vector<std::string> searchPath;
    bool configurationParsed = false;
    int32_t codeGenerationVerbosity = 0;
    uint32_t codeGenerationOptimisations = 0;
    std::unique_ptr<Domain> rootDomain;
    std::vector<std::unique_ptr<Thread>> threads;
    // Points into threads, so whoever removes that entry must clear this too.
    Thread* mainThread = nullptr;
    std::atomic<bool> hasMainThread{false};
    // Has meaning only while hasMainThread is set; a detach leaves the old id here.
    std::atomic<std::thread::id> mainThreadId{};
    int32_t unhandledExceptionPolicy = kUnhandledExceptionKeepRunning;
    PlatformCodeCallback platformCodeCallback = nullptr;
    int32_t securitySettings[3] = {0, 0, 0};
    std::vector<std::unique_ptr<Assembly>> assemblies;
    std::atomic<bool> shuttingDown{false};
};

RuntimeState& GetState()
{
    // Never destroyed: threads may still ask for their runtime thread during static destruction.
    static RuntimeState* state = new RuntimeState;
    return *state;
}

// The calling thread's runtime thread is cached per thread and valid while the attach epoch is unchanged; every
// attach and detach moves the epoch on, so that a detach by Shutdown is seen by every thread.
std::atomic<uint64_t> s_AttachEpoch{1};
thread_local Thread* t_Thread = nullptr;
// Starts at 0 while s_AttachEpoch starts at 1, so the first GetCurrentThread on a thread always
// does the real lookup.
thread_local uint64_t t_ThreadEpoch = 0;

Thread* FindThreadLocked(RuntimeState& state, std::thread::id id)
{
    for (const std::unique_ptr<Thread>& thread : state.threads)
        if (thread->GetId() == id)
            return thread.get();
    return nullptr;
}

// Attaching twice is harmless: the thread gets its existing entry back, with the domain it was
// first attached to, and the epoch stays put. A new entry moves the epoch, which also discards a
// null that this thread cached before it was attached.
Thread* AttachLocked(RuntimeState& state, Domain* domain)
{
    const std::thread::id id = std::this_thread::get_id();
    if (Thread* existing = FindThreadLocked(state, id))
        return existing;
    state.threads.push_back(std::make_unique<Thread>(id, domain));
    s_AttachEpoch.fetch_add(1, std::memory_order_acq_rel);
    return state.threads.back().get();
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Folds only A to Z, so the result does not depend on the locale; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

Assembly* LoadLocked(RuntimeState& state, Image* image, std::string_view path, bool platformCode);
} // namespace

namespace detail {
void WaitWhileWalkOpen(); // CycleCollector.cpp

// While no main thread is set, every thread counts as the finalizer thread; afterwards only the
// main one does.
bool IsFinalizerThread()
{
    RuntimeState& state = GetState();
    if (!state.hasMainThread.load(std::memory_order_acquire))
        return true;
    return state.mainThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}
} // namespace detail

const std::string& Assembly::GetName() const
{
    return m_Image->GetName();
}

// Configuration

void SetAssemblyDirectory(std::string_view directory)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.assemblyDirectory.assign(directory);
}

const std::string& GetAssemblyDirectory()
{
    return GetState().assemblyDirectory;
}

void SetConfigDirectory(std::string_view directory)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.configDirectory.assign(directory);
}

const std::string& GetConfigDirectory()
{
    return GetState().configDirectory;
}

// Splits at colons and drops empty pieces: "a::b:" gives "a" and "b". The result replaces the old
// path as a whole, so empty input clears it. The splitting is done before locking, which leaves
// only the move under the mutex.
void SetAssemblySearchPath(std::string_view joinedFolders)
{
    std::vector<std::string> folders;
    while (!joinedFolders.empty())
    {
        const size_t colon = joinedFolders.find(':');
        const std::string_view folder = joinedFolders.substr(0, colon);
        if (!folder.empty())
            folders.emplace_back(folder);
        if (colon == std::string_view::npos)
            break;
        joinedFolders.remove_prefix(colon + 1);
    }
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.searchPath = std::move(folders);
}

const std::vector<std::string>& GetAssemblySearchPath()
{
    return GetState().searchPath;
}

// Reads no configuration file; it records the call and reports success.
bool ParseDefaultConfiguration()
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.configurationParsed = true;
    return true;
}

void SetDefaultCodeGenerationOptions(int32_t verbosity, uint32_t optimisations)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.codeGenerationVerbosity = verbosity;
    state.codeGenerationOptimisations = optimisations;
}

// Domains and threads

Domain* CreateRootDomain(std::string_view name, std::string_view runtimeVersion)
{
    if (name.empty() || runtimeVersion.empty())
    {
        ReportError("CreateRootDomain: a domain needs a name and a runtime version");
        return nullptr;
    }
    // Corlib's classes exist before any thread can see the domain.
    Image* corlib = GetCorlibImage();
    RegisterCollectionClasses();

    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.rootDomain)
    {
        ReportError("CreateRootDomain: the root domain '%s' exists already", state.rootDomain->GetName().c_str());
        return nullptr;
    }
    state.rootDomain = std::make_unique<Domain>(name, runtimeVersion);
    // Ends the shutting-down state a previous Shutdown left behind, so the runtime can be started
    // again.
    state.shuttingDown.store(false);
    // The creating thread is attached at once but does not become the main thread; that takes a
    // SetMainThread call.
    AttachLocked(state, state.rootDomain.get());
    const std::string corlibPath =
        state.assemblyDirectory.empty() ? "mscorlib.dll" : state.assemblyDirectory + "/mscorlib.dll";
    // Loaded without asking the platform code callback and without raising the image's open count,
    // which is why Shutdown leaves corlib out when it lowers the counts.
    LoadLocked(state, corlib, corlibPath, true);
    return state.rootDomain.get();
}

Domain* GetRootDomain()
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.rootDomain.get();
}

// Answers from the thread-local cache while the epoch is unchanged; otherwise it searches the list
// and caches the result, null included, so an unattached thread does not lock on every call
// either. The epoch is read again under the mutex, where attach, detach and Shutdown move it, so
// the stored number belongs to the list just searched.
Thread* GetCurrentThread()
{
    if (t_ThreadEpoch == s_AttachEpoch.load(std::memory_order_acquire))
        return t_Thread;
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    t_Thread = FindThreadLocked(state, std::this_thread::get_id());
    t_ThreadEpoch = s_AttachEpoch.load(std::memory_order_acquire);
    return t_Thread;
}

Domain* GetCurrentDomain()
{
    Thread* thread = GetCurrentThread();
    return thread ? thread->GetDomain() : nullptr;
}

Thread* AttachThread(Domain* domain)
{
    if (!domain)
    {
        ReportError("AttachThread: null domain");
        return nullptr;
    }
    // A thread attaching while a reachability walk is open waits for its end.
    detail::WaitWhileWalkOpen();
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Without a started runtime the root is null, so every domain is refused here.
    if (domain != state.rootDomain.get())
    {
        ReportError("AttachThread: not a domain of this runtime");
        return nullptr;
    }
    return AttachLocked(state, domain);
}

// Destroys the Thread object, so the caller's pointer is dead afterwards. The argument is only
// compared by address, never read, and null simply matches no entry and ends in the error report.
void DetachThread(Thread* thread)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (auto it = state.threads.begin(); it != state.threads.end(); ++it)
    {
        if (it->get() != thread)
            continue;
        if (state.mainThread == thread)
        {
            state.mainThread = nullptr;
            state.hasMainThread.store(false, std::memory_order_release);
        }
        state.threads.erase(it);
        // Makes every thread look itself up again, so the detached one stops using its cached
        // pointer to the erased object.
        s_AttachEpoch.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    ReportError("DetachThread: %s", thread ? "the thread is not attached" : "null thread");
}

size_t GetAttachedThreadCount()
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.threads.size();
}

// Null clears the main thread. Anything else must be the very object in the thread list, not just
// one with the same id; its id is read for the search, so it has to be alive.
void SetMainThread(Thread* thread)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (thread && FindThreadLocked(state, thread->GetId()) != thread)
    {
        ReportError("SetMainThread: the thread is not attached");
        return;
    }
    state.mainThread = thread;
    // The id is stored before the flag: a reader that sees the flag set through its acquire load
    // then sees this id as well.
    if (thread)
        state.mainThreadId.store(thread->GetId(), std::memory_order_release);
    state.hasMainThread.store(thread != nullptr, std::memory_order_release);
}

Thread* GetMainThread()
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.mainThread;
}

bool IsMainThread()
{
    RuntimeState& state = GetState();
    return state.hasMainThread.load(std::memory_order_acquire) &&
           state.mainThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

// Policies and security

void SetUnhandledExceptionPolicy(int32_t policy)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.unhandledExceptionPolicy = policy;
}

int32_t GetUnhandledExceptionPolicy()
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.unhandledExceptionPolicy;
}

void SetPlatformCodeCallback(PlatformCodeCallback callback)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.platformCodeCallback = callback;
}

PlatformCodeCallback GetPlatformCodeCallback()
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.platformCodeCallback;
}

void SetSecuritySetting(SecuritySetting setting, int32_t value)
{
    const int index = static_cast<int>(setting);
    // Valid indexes are 0 to 2, the size of securitySettings.
    if (index < 0 || index >= 3)
    {
        ReportError("SetSecuritySetting: unknown setting %d", index);
        return;
    }
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.securitySettings[index] = value;
}

// An unknown setting answers 0 without an error, the same as one that was never set.
int32_t GetSecuritySetting(SecuritySetting setting)
{
    const int index = static_cast<int>(setting);
    if (index < 0 || index >= 3)
        return 0;
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.securitySettings[index];
}

// Assemblies

namespace {
// Keeps one assembly per image: loading the same image again returns the first entry, with its
// original path and platform code flag.
Assembly* LoadLocked(RuntimeState& state, Image* image, std::string_view path, bool platformCode)
{
    for (const std::unique_ptr<Assembly>& assembly : state.assemblies)
        if (assembly->GetImage() == image)
            return assembly.get();
    state.assemblies.push_back(std::make_unique<Assembly>(image, path, platformCode));
    return state.assemblies.back().get();
}
} // namespace

Assembly* LoadAssemblyFromImage(Image* image, std::string_view path)
{
    if (!image)
    {
        ReportError("LoadAssemblyFromImage: null image");
        return nullptr;
    }
    RuntimeState& state = GetState();
    PlatformCodeCallback callback;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.rootDomain)
        {
            ReportError("LoadAssemblyFromImage %.*s: the runtime is not started", static_cast<int>(path.size()),
                        path.data());
            return nullptr;
        }
        for (const std::unique_ptr<Assembly>& assembly : state.assemblies)
            if (assembly->GetImage() == image)
                return assembly.get();
        // Copied out under the lock, so a concurrent SetPlatformCodeCallback cannot change it
        // between the test and the call.
        callback = state.platformCodeCallback;
    }
    // The callback runs unlocked: it belongs to the engine and may print or ask the runtime.
    const std::string pathText(path);
    // With no callback set, every assembly counts as platform code.
    const bool platformCode = callback ? callback(pathText.c_str()) : true;
    std::lock_guard<std::mutex> lock(state.mutex);
    // The mutex was free during the callback, so both earlier checks are repeated: the domain may
    // have been shut down, and another thread may have loaded the image, which LoadLocked finds.
    if (!state.rootDomain)
        return nullptr;
    const size_t before = state.assemblies.size();
    Assembly* assembly = LoadLocked(state, image, path, platformCode);
    // Only a list that grew means a new entry, so the image is counted once per loaded assembly
    // however often it is requested. The image mutex is taken inside the state mutex, in the same
    // order as in Shutdown.
    if (state.assemblies.size() != before)
    {
        std::lock_guard<std::mutex> imageLock(image->m_Mutex);
        ++image->m_OpenCount;
    }
    return assembly;
}

Image* GetAssemblyImage(const Assembly* assembly)
{
    return assembly ? assembly->GetImage() : nullptr;
}

bool ParseAssemblyName(std::string_view text, AssemblyName& out)
{
    out = AssemblyName();
    const size_t comma = text.find(',');
    const std::string_view name = Trim(text.substr(0, comma));
    if (name.empty())
        return false;
    // The name must be printable ASCII without '='; inner spaces are accepted.
    for (char c : name)
        if (c < 0x20 || c > 0x7e || c == '=')
            return false;
    out.name.assign(name);
    std::string_view rest = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // The first comma never changes here, so the condition only tells whether attributes follow;
    // the loop ends through its break or return.
    while (comma != std::string_view::npos)
    {
        const size_t next = rest.find(',');
        const std::string_view part = Trim(rest.substr(0, next));
        const size_t equals = part.find('=');
        // A part without '=' fails the whole name, and so does a trailing comma: "Game," leaves
        // one empty part.
        if (equals == std::string_view::npos)
        {
            out = AssemblyName();
            return false;
        }
        const std::string_view key = Trim(part.substr(0, equals));
        const std::string_view value = Trim(part.substr(equals + 1));
        // Keys match in any case, unknown ones are skipped, and the last of a repeated key wins.
        if (EqualsIgnoreCase(key, "Version"))
            out.version.assign(value);
        else if (EqualsIgnoreCase(key, "Culture"))
            out.culture.assign(value);
        else if (EqualsIgnoreCase(key, "PublicKeyToken"))
            out.publicKeyToken.assign(value);
        if (next == std::string_view::npos)
            break;
        rest.remove_prefix(next + 1);
    }
    return true;
}

// Compares the simple name only; version, culture and token play no part, and the assembly loaded
// first wins.
Assembly* FindLoadedAssembly(const AssemblyName& name)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const std::unique_ptr<Assembly>& assembly : state.assemblies)
        if (assembly->GetName() == name.name)
            return assembly.get();
    return nullptr;
}

// The list is a copy, but the assemblies stay owned by the runtime and end with Shutdown.
std::vector<Assembly*> GetLoadedAssemblies()
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::vector<Assembly*> result;
    for (const std::unique_ptr<Assembly>& assembly : state.assemblies)
        result.push_back(assembly.get());
    return result;
}

Image* GetCorlibImage()
{
    return GetCoreClasses().object->GetImage();
}

Class* FindClass(const Image* image, std::string_view nameSpace, std::string_view name)
{
    return image ? image->FindClass(nameSpace, name) : nullptr;
}

Ref<Object> CreateObject(Class* klass)
{
    if (!klass)
    {
        ReportError("CreateObject: null class");
        return Ref<Object>();
    }
    return klass->CreateInstance();
}

// Shut-down

void Shutdown()
{
    RuntimeState& state = GetState();
    state.shuttingDown.store(true);
    // Runs before the lock is taken: the mutex is not recursive, so a finalizer asking for
    // something like the root domain would otherwise block forever.
    RunPendingFinalizers();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const std::unique_ptr<Assembly>& assembly : state.assemblies)
    {
        Image* image = assembly->GetImage();
        std::lock_guard<std::mutex> imageLock(image->m_Mutex);
        // Gives back the count LoadAssemblyFromImage took; the test against 0 keeps it from going
        // below zero.
        if (image->m_OpenCount > 0 && image != GetCoreClasses().object->GetImage())
            --image->m_OpenCount;
    }
    state.assemblies.clear();
    state.threads.clear();
    state.mainThread = nullptr;
    state.hasMainThread.store(false, std::memory_order_release);
    state.rootDomain.reset();
    // Every cached Thread pointer now refers to a destroyed object; the new epoch sends each
    // thread back to the list, which is empty.
    s_AttachEpoch.fetch_add(1, std::memory_order_acq_rel);
}

bool IsShuttingDown()
{
    return GetState().shuttingDown.load();
}

} // namespace managed
