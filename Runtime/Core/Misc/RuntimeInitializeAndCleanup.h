#pragma once
// The runtime initialisation registry: pairs of initialise and clean-up
// functions that source files register from their static initialisers. The
// engine start runs every initialiser once (ascending order; equal orders in
// no guaranteed order), and shutdown runs the clean-ups from the last entry to
// the first. Main thread only; no locks.
#include "Runtime/Core/Misc/BaseTypes.h"

class RuntimeInitializeAndCleanup
{
public:
    typedef void (*Function)();
    static constexpr int kMaxEntries = 40;

    constexpr RuntimeInitializeAndCleanup() = default;

    // Passes of the process-wide registry, called by the runtime start-up and
    // clean-up. A second call of either pass does nothing.
    static void ExecuteInitializations();
    static void ExecuteCleanup();

    // A registry of one's own (the process-wide one is GetGlobal()).
    // Appends an entry; either function may be null. Past kMaxEntries the entry
    // is dropped and the initialisation pass reports it.
    void Add(Function initialize, Function cleanup, SInt32 order);
    // Sorts by order and calls each initialiser; entries added by an
    // initialiser are run too.
    void RunInitializations();
    void RunCleanups();
    int GetCount() const { return m_Count; }

    static RuntimeInitializeAndCleanup& GetGlobal();

private:
    struct Entry
    {
        SInt32 order;
        Function initialize;
        Function cleanup;
    };
    int m_Count = 0;
    int m_Dropped = 0;
    bool m_Initialized = false;
    bool m_CleanedUp = false;
    Entry m_Entries[kMaxEntries] = {};
};

// Static-initialiser form:
//   static RegisterRuntimeInitializeAndCleanup s_Register(Init, Cleanup, 0);
class RegisterRuntimeInitializeAndCleanup
{
public:
    RegisterRuntimeInitializeAndCleanup(RuntimeInitializeAndCleanup::Function initialize,
                                        RuntimeInitializeAndCleanup::Function cleanup, SInt32 order = 0)
    {
        RuntimeInitializeAndCleanup::GetGlobal().Add(initialize, cleanup, order);
    }
};
