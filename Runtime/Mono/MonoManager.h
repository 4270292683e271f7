#pragma once
// MonoManager (class 116, base GlobalGameManager, context slot 5): the
// scripting runtime's start and stop, and the script assemblies. Reading it
// from the main data file (its PostLoad) loads every assembly named in
// m_AssemblyNames from "<data>/Managed": index 0 (the engine API) first and
// alone, index 1 never, then the script assemblies that exist; then the class
// tables are rebuilt and the common scripting classes filled. It answers
// class look-ups across corlib and the loaded assemblies. Main thread only.
#include <string>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace managed
{
class Image;
}

// --- Runtime start (once per process) -------------------------------------------------
// Starts the runtime with the assembly folders (the first is the assembly
// directory) and the configuration folder, registers the script-callable
// engine methods and runs the modules' start hooks. From the start until
// CleanupScriptingRuntime the runtime's own errors go to the engine's log.
// False when the root domain cannot be made.
bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder);
void CleanupScriptingRuntime();
bool IsScriptingRuntimeInitialized();
// The folder list given at start (empty before).
const std::vector<std::string>& GetScriptingAssemblyFolders();
// The runtime's platform-code test: the path's directory ('\' read as '/')
// is one of the start folders. Prints which it is.
bool IsPlatformAssembly(const char* path);

// Services of subsystems not built yet, implemented and installed by their
// owners; the defaults do nothing (the subsystem is absent).
class MonoManagerServices
{
public:
    // Runs the background loading queue until it is empty (before a load pass).
    virtual void WaitForAllBackgroundOperations() {}
    // Registers every kept script-callable engine method (the shell's list).
    virtual void RegisterKeptInternalCalls() {}

protected:
    MonoManagerServices() = default;
    ~MonoManagerServices() = default;
};
// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetMonoManagerServices(MonoManagerServices* services);

// Writes an assembly file naming a compiled-in image (test support, content
// tools); false when it cannot be written.
bool WriteScriptAssemblyFile(const std::string& path, const char* imageName);

class MonoManager : public ScriptingManager, public IScriptingTypeProvider
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, kMonoManagerClassID)
public:
    MonoManager(MemLabelId label, int mode);
    ~MonoManager() override;

    // Loads the assemblies (the mode is not used).
    void PostLoad(int mode) override;
    void RebuildClassIDToScriptingClass() override;

    // corlib first, then every loaded assembly in index order.
    ScriptingClassPtr FindClass(const char* nameSpace, const char* name);
    // In the named assembly: one of m_AssemblyNames by exact name, else a
    // runtime-loaded assembly by name without ".dll" (e.g. "mscorlib.dll").
    ScriptingClassPtr FindClassInAssembly(const char* className, const char* nameSpace, const char* assemblyName);
    int GetAssemblyIndexFromName(const char* name) const;
    int GetAssemblyIndexFromImage(const managed::Image* image) const;
    // "VelmoEngine.<name>" of assembly 0; reports "Mono Class %s couldn't be
    // found! ..." when missing and not optional.
    ScriptingClassPtr GetEngineClass(const char* name, bool optional = false);
    // Fills the common classes and tells StackTraceUtility the project folder.
    void PostAssemblyLoad();

    // The image loaded at index (null when not loaded or out of range).
    managed::Image* GetAssemblyImage(int index) const;
    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyImages.size()); }
    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    void SetAssemblyNames(std::vector<std::string> names) { m_AssemblyNames = std::move(names); }

    // The load steps (PostLoad runs them; tests reach each).
    bool BeginReloadAssembly();          // true when the engine assembly loaded
    std::vector<bool> GetAvailableAssemblyMask() const;
    bool EndReloadAssembly(const std::vector<bool>& mask);
    // True when any assembly asked for failed.
    bool LoadAssemblies(const std::vector<bool>& mask);

    // IScriptingTypeProvider
    ScriptingClassPtr FindClassForType(const char* assemblyName, const char* nameSpace, const char* name) override;
    ScriptingClassPtr TypeForClass(ScriptingClassPtr klass) override { return klass; }
    void ReleaseType(ScriptingClassPtr) override {}

    // Serialized: m_Scripts ("set" of PPtr<MonoScript>), m_AssemblyNames.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    std::vector<managed::Image*> m_AssemblyImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<ScriptingClassPtr> m_ClassHandles; // per class ID: the class new twins are made of
};

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// First method of that name (any parameter count) of the class found in
// "VelmoEngine", "VelmoEditor" or "VelmoEditorInternal".
const managed::Method* FindMethodInEngineNamespaces(const char* className, const char* methodName);
// A new managed object of the class mapped to the class ID (no constructor
// body), null when none. Reads the table MonoManager publishes.
managed::Ref<managed::Object> NewScriptingObjectForClassID(int classID);
// StackTraceUtility.PostprocessStacktrace(text, true) into out; out unchanged
// when it cannot run.
void CallPostprocessStacktrace(const char* text, std::string& out);

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The set goes through an array of references: same stream layout.
    std::vector<PPtr<MonoScript>> scripts;
    if constexpr (!TransferFunction::IsReading())
        scripts.assign(m_Scripts.begin(), m_Scripts.end());
    if constexpr (TransferFunction::IsTypeTree())
    {
        transfer.BeginTransfer("m_Scripts", "set", &m_Scripts, 0);
        transfer.TransferSTLStyleArray(scripts);
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(scripts, "m_Scripts");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
    {
        m_Scripts.clear();
        m_Scripts.insert(scripts.begin(), scripts.end());
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}
