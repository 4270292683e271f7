/*
 * Collects modules in a growing array and calls their start hooks in registration order. The
 * built-in list is only remembered when installed; its entries are copied into a table when that
 * table's hooks are run while it is still empty.
 */
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include <cstdlib>
#include <cstring>

namespace
{
struct InstalledList
{
    const ModuleEntry* entries;
    int count;
    bool withStartHooks;
};
constinit InstalledList s_BuiltIns = {nullptr, 0, true};
constinit ModuleTable s_ModuleTable;
}

ModuleTable::~ModuleTable()
{
    // Plain malloc: the table may fill before the engine's allocators exist.
    std::free(m_Entries);
}

void ModuleTable::Register(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook, const char* name)
{
    if (m_Count == m_Capacity)
    {
        // Capacity goes 8, 16, 32. Growing may move the array, so pointers and references from
        // Find and GetEntry may not survive a Register.
        const int capacity = m_Capacity == 0 ? 8 : m_Capacity * 2;
        void* grown = std::realloc(static_cast<void*>(m_Entries), sizeof(Entry) * size_t(capacity));
        if (grown == nullptr)
            std::abort();
        m_Entries = static_cast<Entry*>(grown);
        m_Capacity = capacity;
    }
    m_Entries[m_Count++] = Entry{name, registerClasses, startHook};
}

const ModuleTable::Entry* ModuleTable::Find(const char* name) const
{
    // Unnamed entries, such as those from RegisterModule, are never found.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].name != nullptr && std::strcmp(m_Entries[i].name, name) == 0)
            return &m_Entries[i];
    return nullptr;
}

void ModuleTable::RunStartHooks()
{
    // One module registered beforehand is enough to keep the built-ins out. A second run over a
    // filled table adds nothing but calls the hooks again.
    if (m_Count == 0)
        for (int i = 0; i < s_BuiltIns.count; ++i)
        {
            const ModuleEntry& entry = s_BuiltIns.entries[i];
            Register(entry.registerClasses, s_BuiltIns.withStartHooks ? entry.startHook : nullptr, entry.name);
        }
    // The count is read again each time: a start hook may register a module.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].startHook != nullptr)
            m_Entries[i].startHook();
}

void InstallBuiltInModules(const ModuleEntry* entries, int count, bool withStartHooks)
{
    s_BuiltIns = InstalledList{entries, count, withStartHooks};
}

ModuleTable& GetModuleTable() { return s_ModuleTable; }
void RegisterModule(ModuleClassRegistrationFunction registerClasses, ModuleStartHook startHook)
{
    s_ModuleTable.Register(registerClasses, startHook);
}
void RunModuleStartHooks() { s_ModuleTable.RunStartHooks(); }
