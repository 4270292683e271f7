/*
 * Gathers initialise and clean-up pairs in a fixed array and runs them in two passes. The first
 * sorts the array in place, so the second, walking backwards, undoes the work in reverse: orders
 * 5, -1, 0 start as -1, 0, 5 and clean up as 5, 0, -1. Flags on the global registry let each of
 * its passes run once.
 */
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// Constant-initialised, so registrations from other files' static initialisers
// find it ready whatever the initialisation order of the files.
constinit static RuntimeInitializeAndCleanup s_GlobalRegistry;

RuntimeInitializeAndCleanup& RuntimeInitializeAndCleanup::GetGlobal() { return s_GlobalRegistry; }

void RuntimeInitializeAndCleanup::Add(Function initialize, Function cleanup, SInt32 order)
{
    // Registrations run before main, where nothing may be reported yet.
    if (m_Count >= kMaxEntries)
    {
        ++m_Dropped;
        return;
    }
    m_Entries[m_Count++] = Entry{order, initialize, cleanup};
}

void RuntimeInitializeAndCleanup::RunInitializations()
{
    if (m_Dropped > 0)
        ErrorString(FormatString("Too many runtime initialisation registrations: %d dropped (at most %d)",
                                 m_Dropped, kMaxEntries).c_str());
    std::sort(m_Entries, m_Entries + m_Count,
              [](const Entry& a, const Entry& b) { return a.order < b.order; });
    // The count is read on each step; an entry added by an initialiser runs after the sorted ones,
    // whatever its order.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].initialize != nullptr)
            m_Entries[i].initialize();
}

void RuntimeInitializeAndCleanup::RunCleanups()
{
    for (int i = m_Count - 1; i >= 0; --i)
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup();
}

void RuntimeInitializeAndCleanup::ExecuteInitializations()
{
    if (s_GlobalRegistry.m_Initialized)
        return;
    // Set before the pass, so an initialiser that calls back in here does not start it again.
    s_GlobalRegistry.m_Initialized = true;
    s_GlobalRegistry.RunInitializations();
}

void RuntimeInitializeAndCleanup::ExecuteCleanup()
{
    if (!s_GlobalRegistry.m_Initialized || s_GlobalRegistry.m_CleanedUp)
        return;
    s_GlobalRegistry.m_CleanedUp = true;
    s_GlobalRegistry.RunCleanups();
}
