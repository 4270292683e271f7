/*
 * Tests three registries of plain function pointers: a small fixed callback list, the ordered
 * start-up and clean-up registry, and the module table with its start hooks. Callbacks take no
 * arguments, so they report through globals, which are cleared or zeroed before the calls being
 * counted. Callbacks that register more entries while a pass is running reach their registry
 * through a global pointer, which the test sets first and resets at the end.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace
{
std::vector<int> g_Calls;
// Each N makes a separate function with its own address, so the registries can tell the callbacks
// apart and the recorded number shows which one ran.
template<int N> void Record() { g_Calls.push_back(N); }
}

class CallbackRegistryTest : public testing::Test
{
protected:
    void SetUp() override { g_Calls.clear(); }
};

// The list has six slots. A seventh registration is dropped and the first six keep their order.
TEST_F(CallbackRegistryTest, FullListDropsTheSeventh)
{
    CallbackArray list;
    list.Register(Record<1>);
    list.Register(Record<2>);
    list.Register(Record<3>);
    list.Register(Record<4>);
    list.Register(Record<5>);
    list.Register(Record<6>);
    list.Register(Record<7>);
    list.Invoke();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), g_Calls);
}

TEST_F(CallbackRegistryTest, UnregisterEmptiesEverySlotOfTheFunction)
{
    CallbackArray list;
    list.Register(Record<1>);
    list.Register(Record<2>);
    list.Register(Record<1>);
    list.Unregister(Record<9>); // not there: nothing changes
    list.Invoke();
    EXPECT_EQ((std::vector<int>{1, 2, 1}), g_Calls);

    g_Calls.clear();
    // One call removes both registrations of the function, from slots 0 and 2.
    list.Unregister(Record<1>);
    list.Invoke();
    EXPECT_EQ((std::vector<int>{2}), g_Calls);
}

TEST_F(CallbackRegistryTest, EmptiedSlotIsSkippedThenRefilled)
{
    CallbackArray list;
    list.Register(Record<1>);
    list.Register(Record<2>);
    list.Unregister(Record<1>);
    list.Invoke();
    EXPECT_EQ((std::vector<int>{2}), g_Calls);

    g_Calls.clear();
    list.Register(Record<3>); // takes slot 0 again
    list.Invoke();
    EXPECT_EQ((std::vector<int>{3, 2}), g_Calls);
}

TEST_F(CallbackRegistryTest, GlobalListsAreEightSeparateLists)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(&callbacks, &GetGlobalCallbacks());
    callbacks.lists[3].Register(Record<3>);
    callbacks.lists[4].Invoke();
    EXPECT_TRUE(g_Calls.empty());
    callbacks.lists[3].Invoke();
    EXPECT_EQ((std::vector<int>{3}), g_Calls);
    // The global lists outlive this test, so the callback has to be taken out again.
    callbacks.lists[3].Unregister(Record<3>);
}

namespace
{
RuntimeInitializeAndCleanup* g_Registry = nullptr;
// Order -100 sorts before the entry of order 0 that is running when this is called, so it shows
// that a late entry isn't missed for sorting ahead of the current one.
void RegisterLate() { g_Registry->Add(Record<99>, nullptr, -100); }
}

TEST_F(CallbackRegistryTest, InitializersRunByOrderAndCleanupsInReverse)
{
    RuntimeInitializeAndCleanup registry;
    registry.Add(Record<30>, Record<-30>, 3);
    registry.Add(Record<10>, Record<-10>, 1);
    registry.Add(nullptr, Record<-5>, 2);
    registry.Add(Record<20>, nullptr, 2);
    // -0 is the integer 0, so the initialiser and the cleanup are the same function and both
    // record 0.
    registry.Add(Record<0>, Record<-0>, -1);
    registry.RunInitializations();
    EXPECT_EQ((std::vector<int>{0, 10, 20, 30}), g_Calls);

    g_Calls.clear();
    registry.RunCleanups();
    // Reverse of the order the initialisers ran in; an entry without an
    // initialiser keeps its sorted place.
    EXPECT_EQ((std::vector<int>{-30, -5, -10, 0}), g_Calls);
}

TEST_F(CallbackRegistryTest, EntriesAddedDuringThePassRunToo)
{
    RuntimeInitializeAndCleanup registry;
    g_Registry = &registry;
    registry.Add(RegisterLate, nullptr, 0);
    registry.RunInitializations();
    EXPECT_EQ((std::vector<int>{99}), g_Calls);
    EXPECT_EQ(2, registry.GetCount());
    g_Registry = nullptr;
}

TEST_F(CallbackRegistryTest, RegistrationsPastTheCapacityAreDroppedAndReported)
{
    RuntimeInitializeAndCleanup registry;
    // Two more than fit: the count stops at the limit. The log capture starts only after this
    // loop, so the report has to come from RunInitializations.
    for (int i = 0; i < RuntimeInitializeAndCleanup::kMaxEntries + 2; ++i)
        registry.Add(Record<1>, nullptr, 0);
    EXPECT_EQ(RuntimeInitializeAndCleanup::kMaxEntries, registry.GetCount());
    LogCapture log;
    registry.RunInitializations();
    EXPECT_EQ(size_t(RuntimeInitializeAndCleanup::kMaxEntries), g_Calls.size());
    EXPECT_TRUE(log.Contains("2 dropped"));
}

namespace
{
int g_HookCalls = 0;
int g_BuiltInStarts = 0;
void CountingHook() { ++g_HookCalls; }
void BuiltInStart() { ++g_BuiltInStarts; }
void BuiltInClasses() {}
ModuleTable* g_Table = nullptr;
void RegisteringHook() { g_Table->Register(nullptr, CountingHook); }
// Both entries share one start hook, so its counter reaches 2 when each has run once.
const ModuleEntry kBuiltIns[] = {{"First", BuiltInClasses, BuiltInStart}, {"Second", BuiltInClasses, BuiltInStart}};

// Installs kBuiltIns for one test; the process has no built-in list otherwise.
struct InstalledBuiltIns
{
    explicit InstalledBuiltIns(bool withStartHooks) { InstallBuiltInModules(kBuiltIns, 2, withStartHooks); }
    // The built-in list is process-wide, so it is removed even when a failed assertion leaves the
    // test early.
    ~InstalledBuiltIns() { InstallBuiltInModules(nullptr, 0, true); }
};
}

TEST_F(CallbackRegistryTest, ModuleStartHooksRegisterBuiltInsOnce)
{
    InstalledBuiltIns builtIns(true);
    ModuleTable table;
    g_BuiltInStarts = 0;
    // Running an empty table first fills it with the installed built-ins and then calls their
    // hooks.
    table.RunStartHooks();
    EXPECT_EQ(2, table.GetCount());
    EXPECT_EQ(2, g_BuiltInStarts);
    const ModuleEntry* second = table.Find("Second");
    ASSERT_EQ(&table.GetEntry(1), second);
    EXPECT_EQ(&BuiltInClasses, second->registerClasses);
    EXPECT_EQ(&BuiltInStart, second->startHook);
    EXPECT_EQ(nullptr, table.Find("Third"));

    table.Register(nullptr, CountingHook);
    table.Register(nullptr, nullptr); // null hooks are skipped
    g_HookCalls = 0;
    table.RunStartHooks();
    EXPECT_EQ(4, table.GetCount()); // not empty: no second set of built-ins
    EXPECT_EQ(1, g_HookCalls);
    // Hooks aren't used up: each run calls them again.
    table.RunStartHooks();
    EXPECT_EQ(2, g_HookCalls);
}

TEST_F(CallbackRegistryTest, BuiltInsInstalledWithoutStartHooksKeepTheirClassesOnly)
{
    InstalledBuiltIns builtIns(false);
    ModuleTable table;
    g_BuiltInStarts = 0;
    // The entries are still added, but with their start hooks set to null.
    table.RunStartHooks();
    ASSERT_EQ(2, table.GetCount());
    EXPECT_EQ(0, g_BuiltInStarts);
    EXPECT_EQ(&BuiltInClasses, table.GetEntry(0).registerClasses);
    EXPECT_EQ(nullptr, table.GetEntry(0).startHook);
}

TEST_F(CallbackRegistryTest, ModuleTableRereadsItsCountAndKeepsManyRegistrations)
{
    InstalledBuiltIns builtIns(true);
    ModuleTable table;
    g_Table = &table;
    table.Register(nullptr, RegisteringHook);
    g_HookCalls = 0;
    // The walk checks the count again as it goes, so the entry added by RegisteringHook is reached
    // in the same pass.
    table.RunStartHooks();
    EXPECT_EQ(2, table.GetCount()); // not empty, so no built-ins
    EXPECT_EQ(1, g_HookCalls);      // the hook added during the walk ran

    LogCapture log;
    for (int i = 0; i < 100; ++i)
        table.Register(nullptr, CountingHook);
    // The 2 entries from before plus 100 new ones, with nothing dropped or logged.
    EXPECT_EQ(102, table.GetCount());
    EXPECT_EQ(0u, log.Count());
    g_HookCalls = 0;
    table.RunStartHooks();
    EXPECT_EQ(102, g_HookCalls); // the 101 counting entries and the one RegisteringHook adds
    g_Table = nullptr;
}

// The count is a lower bound, so further static registrations don't break the test.
TEST_F(CallbackRegistryTest, ProcessWideRegistryHasTheCoreEntries)
{
    // The memory pools' list and the interned-name registry register from
    // their static initialisers.
    EXPECT_GE(RuntimeInitializeAndCleanup::GetGlobal().GetCount(), 2);
}
