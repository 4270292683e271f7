#pragma once
// The module table: one entry per engine module, walked when the scripting
// runtime starts. Main thread only; no locks.

typedef void (*ModuleClassRegistrationFunction)();
typedef void (*ModuleStartHook)();

struct ModuleEntry
{
    const char* name; // may be null
    ModuleClassRegistrationFunction registerClasses;
    ModuleStartHook startHook;
};

class ModuleTable
{
public:
    typedef ModuleEntry Entry;

    // Constant-initialised, so a static initialiser may register into the
    // process-wide table before anything else has run.
    constexpr ModuleTable() = default;
    ~ModuleTable();
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;

    // Appends an entry; the table grows as needed.
    void Register(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook,
                  const char* name = nullptr);
    // On an empty table first registers the installed built-in modules
    // (InstallBuiltInModules); then calls each entry's start hook in order,
    // skipping null ones. A hook registered during the walk runs in it too.
    void RunStartHooks();

    int GetCount() const { return m_Count; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    // The first entry of that name, or null.
    const Entry* Find(const char* name) const;

private:
    int m_Count = 0;
    int m_Capacity = 0;
    Entry* m_Entries = nullptr;
};

// The built-in list an empty table takes on its first RunStartHooks (the
// caller keeps entries alive). Without start hooks each entry comes in with
// a null hook (a tool that declares the module classes but runs no bindings).
void InstallBuiltInModules(const ModuleEntry* entries, int count, bool withStartHooks);

// The build's module list, in table order. Defined by the generated module
// list (library VelmoModules; the test list, VelmoTestModules, adds the test
// modules), so only its callers link the modules.
struct BuiltModuleList
{
    const ModuleEntry* entries;
    int count;
};
BuiltModuleList GetBuiltModules();

// Makes the build's module list the built-in one. Before the scripting
// runtime starts.
inline void InstallBuiltModules(bool withStartHooks = true)
{
    const BuiltModuleList list = GetBuiltModules();
    InstallBuiltInModules(list.entries, list.count, withStartHooks);
}
// Calls each built module's class registration function in list order.
inline void DeclareBuiltModuleClasses()
{
    const BuiltModuleList list = GetBuiltModules();
    for (int i = 0; i < list.count; ++i)
        if (list.entries[i].registerClasses != nullptr)
            list.entries[i].registerClasses();
}

// The process-wide table.
ModuleTable& GetModuleTable();
void RegisterModule(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook);
void RunModuleStartHooks();
