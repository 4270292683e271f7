#pragma once

#include "Platform/Managed/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Start, configuration and shut-down of the managed runtime; domains, attached threads and loaded assemblies.
// Start-up order: directories and search path, configuration, CreateRootDomain (attaches the calling thread and
// loads corlib), SetMainThread, policies. Start-up, assembly loading and shut-down run on the main thread; the
// thread queries and attach/detach are safe from any thread.
namespace managed {

class Class;
class Image;

// An application domain. The runtime has one, the root domain; it lives from CreateRootDomain to Shutdown.
class Domain
{
public:
    const std::string& GetName() const { return m_Name; }
    const std::string& GetRuntimeVersion() const { return m_Version; }

    Domain(std::string_view name, std::string_view version) : m_Name(name), m_Version(version) {}

private:
    std::string m_Name;
    std::string m_Version;
};

// A native thread attached to a domain. Owned by the runtime; valid until the thread is detached or Shutdown.
class Thread
{
public:
    std::thread::id GetId() const { return m_Id; }
    Domain* GetDomain() const { return m_Domain; }

    Thread(std::thread::id id, Domain* domain) : m_Id(id), m_Domain(domain) {}

private:
    std::thread::id m_Id;
    Domain* m_Domain;
};

// A loaded assembly: a compiled-in image loaded under a name (the path it was read from). Owned by the runtime
// until Shutdown.
class Assembly
{
public:
    // The assembly's simple name: its image's name ("VelmoEngine", "mscorlib").
    const std::string& GetName() const;
    // The name (path) it was loaded under.
    const std::string& GetPath() const { return m_Path; }
    Image* GetImage() const { return m_Image; }
    // The platform-code callback's verdict when it was loaded (true without a callback).
    bool IsPlatformCode() const { return m_PlatformCode; }

    Assembly(Image* image, std::string_view path, bool platformCode)
        : m_Image(image), m_Path(path), m_PlatformCode(platformCode)
    {
    }

private:
    Image* m_Image;
    std::string m_Path;
    bool m_PlatformCode;
};

// A parsed assembly name: "Name[, Version=..., Culture=..., PublicKeyToken=...]". Only the name takes part in
// look-ups; the other parts are kept as written.
struct AssemblyName
{
    std::string name;
    std::string version;
    std::string culture;
    std::string publicKeyToken;
};

// --- Configuration, before CreateRootDomain -------------------------------------------------------------------

void SetAssemblyDirectory(std::string_view directory);
const std::string& GetAssemblyDirectory();
void SetConfigDirectory(std::string_view directory);
const std::string& GetConfigDirectory();
// Folders searched for assemblies, joined with ':' (empty entries are dropped).
void SetAssemblySearchPath(std::string_view joinedFolders);
const std::vector<std::string>& GetAssemblySearchPath();
// Reads the runtime configuration. The runtime has no settings file yet: this records that it ran and succeeds.
bool ParseDefaultConfiguration();
// Code-generation options: compiled-in code has none to change; the values are kept for inspection.
void SetDefaultCodeGenerationOptions(int32_t verbosity, uint32_t optimisations);

// --- Domains and threads ---------------------------------------------------------------------------------------

// Creates the root domain ("Velmo Root Domain", "v2.0.50727" at engine start), attaches the calling thread and
// loads corlib (its collection, array and other built-in classes). Null, with an error, when the name or the
// version is empty or a root domain exists.
Domain* CreateRootDomain(std::string_view name, std::string_view runtimeVersion);
// The root domain, or null before CreateRootDomain and after Shutdown.
Domain* GetRootDomain();
// The domain of the calling thread: null when the thread is not attached.
Domain* GetCurrentDomain();
// The calling thread's runtime thread; null when it is not attached.
Thread* GetCurrentThread();

// Attaches the calling thread to domain; an attached thread gets its existing Thread back (the runtime keeps no
// count: callers that nest attaches count themselves). Null, with an error, for a null domain.
Thread* AttachThread(Domain* domain);
// Detaches that thread (normally the calling one). Null or an unknown thread is reported and ignored.
void DetachThread(Thread* thread);
// Number of attached threads, the main thread included.
size_t GetAttachedThreadCount();

// Marks an attached thread as the runtime's main thread: finalizers run there. Null clears the mark.
void SetMainThread(Thread* thread);
Thread* GetMainThread();
// True when the calling thread is the marked main thread.
bool IsMainThread();

// --- Policies and security -------------------------------------------------------------------------------------

// What happens to a managed exception that nothing catches on a thread the runtime runs: 0 (the engine's
// choice) reports it and keeps the process running; 1 would end the process. Managed calls from the engine
// always catch at their boundary, so the policy only matters for runtime-owned threads (there are none yet).
enum UnhandledExceptionPolicy : int32_t
{
    kUnhandledExceptionKeepRunning = 0,
    kUnhandledExceptionTerminate = 1,
};
void SetUnhandledExceptionPolicy(int32_t policy);
int32_t GetUnhandledExceptionPolicy();

// Asked for every assembly that is loaded, with the name it is loaded under: true marks platform (trusted) code.
using PlatformCodeCallback = bool (*)(const char* path);
void SetPlatformCodeCallback(PlatformCodeCallback callback);
PlatformCodeCallback GetPlatformCodeCallback();

// Three security switches, all 0 in this engine; recorded, not enforced (compiled-in code is all trusted).
enum class SecuritySetting : int32_t
{
    SecurityMode,
    VerifierMode,
    CodeAccessChecks,
};
void SetSecuritySetting(SecuritySetting setting, int32_t value);
int32_t GetSecuritySetting(SecuritySetting setting);

// --- Assemblies ------------------------------------------------------------------------------------------------
// Image-level operations (assembly file bytes, OpenImageFromBytes, CloseImage) are in Image.h.

// Loads the image as an assembly under path (asking the platform-code callback), or returns the assembly already
// loaded for it. Null, with an error, for a null image or without a root domain. The assembly holds its own open
// reference to the image; the caller may close the one it opened.
Assembly* LoadAssemblyFromImage(Image* image, std::string_view path);
// The assembly's image; null for null.
Image* GetAssemblyImage(const Assembly* assembly);
// Parses "Name, Version=..., ..." (spaces around parts are ignored). False for an empty or malformed name.
bool ParseAssemblyName(std::string_view text, AssemblyName& out);
// A loaded assembly whose simple name equals name.name; null when none.
Assembly* FindLoadedAssembly(const AssemblyName& name);
// The loaded assemblies, corlib first, in load order.
std::vector<Assembly*> GetLoadedAssemblies();

// The core library image ("mscorlib"), made on first use.
Image* GetCorlibImage();
// The class namespace.name of image; null for a null image or an unknown class.
Class* FindClass(const Image* image, std::string_view nameSpace, std::string_view name);
// The class's per-domain instantiation handle: a Class is its own handle in this runtime.
inline Class* GetInstantiationHandle(Class* klass, Domain*) { return klass; }
// A new object of the class without running a managed constructor (Class::CreateInstance); null for null.
Ref<Object> CreateObject(Class* klass);

// --- Shut-down -------------------------------------------------------------------------------------------------

// Stops the runtime: runs the pending finalizers, unloads the assemblies (images stay registered), detaches
// every thread and destroys the root domain. A new CreateRootDomain may follow (tests do so).
void Shutdown();
// True from the start of Shutdown until the next CreateRootDomain.
bool IsShuttingDown();

} // namespace managed
