/*
 * Exercises four process-level services: tick-to-nanosecond conversion, the system copy buffer,
 * yes/no and typed preferences, and reference-counted asynchronous operations. The first three
 * keep state for the whole process, so tests that change it put it back: the timebase override is
 * cleared, the earlier copied text is set again, and the fixture reinstalls the earlier preference
 * store. The operation tests record completions in one shared list, cleared before each
 * registration, and count deletions to show when the last reference goes.
 */
#include <gtest/gtest.h>
#include <map>
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Misc/SystemCopyBuffer.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"

namespace
{
// ---- clock ----

TEST(AbsoluteTimeTest, ConvertsWithTheTimebaseInWrappingArithmetic)
{
    // The expected value is ticks * numerator / denominator in unsigned 64-bit arithmetic: 24 *
    // 125 / 3 = 1000. In the wrapping rows 0x8000000000000001 * 4 leaves 4, and 4 / 2 = 2, while
    // 0x5555555555555556 * 3 leaves 2.
    struct Case
    {
        AbsoluteTimebase timebase;
        UInt64 ticks;
        UInt64 nanoseconds;
    };
    const Case cases[] = {
        {{1, 1}, 123456789ull, 123456789ull},
        {{125, 3}, 24ull, 1000ull},
        // The product wraps modulo 2^64 before the division.
        {{4, 2}, 0x8000000000000001ull, 2ull},
        {{3, 1}, 0x5555555555555556ull, 2ull},
    };
    for (const Case& c : cases)
    {
        SetAbsoluteTimebaseOverride(&c.timebase);
        EXPECT_EQ(AbsoluteTimeToNanoseconds(c.ticks), c.nanoseconds) << c.ticks;
    }
    // Null removes the override. Without this, later tests would convert with the last row's 3/1.
    SetAbsoluteTimebaseOverride(nullptr);
    EXPECT_EQ(AbsoluteTimeToNanoseconds(42), 42u); // the platform's 1/1
}

TEST(AbsoluteTimeTest, ZeroDenominatorIsRefused)
{
    LogCapture log;
    const AbsoluteTimebase bad{5, 0};
    SetAbsoluteTimebaseOverride(&bad);
    EXPECT_TRUE(log.Contains("zero denominator"));
    // The refused timebase leaves 1/1 in force, so 7 ticks still convert to 7 and nothing divides
    // by zero.
    EXPECT_EQ(AbsoluteTimeToNanoseconds(7), 7u);
}

TEST(AbsoluteTimeTest, PlatformClockIsMonotonicNanoseconds)
{
    const UInt64 a = GetAbsoluteTime();
    const UInt64 b = GetAbsoluteTime();
    // Two close reads may return the same value, so equality has to pass.
    EXPECT_LE(a, b);
    EXPECT_EQ(GetAbsoluteTimebase().numerator, 1u);
    EXPECT_EQ(GetAbsoluteTimebase().denominator, 1u);
}

// ---- copy buffer ----

TEST(SystemCopyBufferTest, HoldsOneTextForTheProcess)
{
    const EngineString previous = GetSystemCopyBuffer();
    SetSystemCopyBuffer("copied text");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied text");
    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer(previous);
}

// ---- preference flags ----

class PreferenceFlagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The earlier store is remembered before the replacement, because TearDown must reinstall
        // it while m_Store still exists; otherwise the global pointer would outlive the fixture's
        // member.
        m_Previous = GetPreferenceStore();
        SetPreferenceStore(&m_Store);
    }
    void TearDown() override { SetPreferenceStore(m_Previous); }
    MemoryPreferenceStore m_Store;
    PreferenceStore* m_Previous = nullptr;
};

TEST_F(PreferenceFlagsTest, BoolReadsExactlyYesOrNo)
{
    struct Case
    {
        const char* stored; // null: key absent
        bool defaultValue;
        bool expected;
    };
    // Matching is case-sensitive and exact. Any other text, including "YES", "1" and the empty
    // string, counts as unreadable and gives the default, just as an absent key does.
    const Case cases[] = {
        {"yes", false, true}, {"no", true, false}, {"YES", false, false}, {"No", true, true},
        {"", true, true},     {"1", false, false}, {nullptr, true, true},
    };
    for (const Case& c : cases)
    {
        // Assigning a fresh store in place empties it but keeps its address, which is the one
        // installed, so the absent-key row doesn't see the previous row's text.
        m_Store = MemoryPreferenceStore();
        if (c.stored != nullptr)
            m_Store.SetString("flag", c.stored);
        EXPECT_EQ(GetPreferenceBool("flag", c.defaultValue), c.expected) << (c.stored ? c.stored : "(absent)");
    }
}

TEST_F(PreferenceFlagsTest, SettersStoreTextsAndYesNo)
{
    SetPreferenceBool("on", true);
    SetPreferenceBool("off", false);
    SetPreferenceString("name", "Velmo");
    EXPECT_EQ(m_Store.GetString("on", ""), "yes");
    EXPECT_EQ(m_Store.GetString("off", ""), "no");
    EXPECT_EQ(GetPreferenceString("name"), "Velmo");
    EXPECT_EQ(GetPreferenceString("missing"), "");
}

// Typed values read back only as their own type; '@' and '_' name one key.
TEST_F(PreferenceFlagsTest, TypedValuesReadOnlyAsTheirType)
{
    EXPECT_EQ(m_Store.GetInt("level", 3), 3);
    EXPECT_TRUE(m_Store.SetInt("level", 7));
    EXPECT_EQ(m_Store.GetInt("level", 3), 7);
    // The key holds an int, so reading it as a float or a string gives the caller's default rather
    // than a converted 7.
    EXPECT_EQ(m_Store.GetFloat("level", 1.5f), 1.5f);
    EXPECT_EQ(m_Store.GetString("level", "d"), "d");
    m_Store.DeleteKey("level");
    EXPECT_EQ(m_Store.GetInt("level", 3), 3);
    // Deleting a key that is already absent is allowed.
    m_Store.DeleteKey("level");

    EXPECT_TRUE(m_Store.SetFloat("volume", 0.5f));
    EXPECT_EQ(m_Store.GetInt("volume", 3), 3);
    EXPECT_EQ(m_Store.GetFloat("volume", 9.0f), 0.5f);
    // A set replaces both the value and its type, so the float 0.5 is no longer readable
    // afterwards.
    EXPECT_TRUE(m_Store.SetString("volume", "loud"));
    EXPECT_EQ(m_Store.GetFloat("volume", 9.0f), 9.0f);
    EXPECT_EQ(m_Store.GetInt("volume", -1), -1);
    EXPECT_EQ(m_Store.GetString("volume", ""), "loud");

    m_Store.SetInt("a@b", 4);
    EXPECT_EQ(m_Store.GetInt("a_b", 0), 4);
    m_Store.SetInt("a_b", 5);
    EXPECT_EQ(m_Store.GetInt("a@b", 0), 5);
    m_Store.SetString("", "empty key");
    EXPECT_EQ(m_Store.GetString("", "d"), "empty key");
}

TEST_F(PreferenceFlagsTest, SyncReachesTheInstalledStore)
{
    SyncPreferences();
    EXPECT_EQ(m_Store.GetSyncCount(), 1);
    // With no store installed a sync has nothing to reach, so the count stays at 1.
    SetPreferenceStore(nullptr);
    SyncPreferences();
    EXPECT_EQ(m_Store.GetSyncCount(), 1);
}

TEST_F(PreferenceFlagsTest, WithoutAStoreNothingIsKept)
{
    SetPreferenceStore(nullptr);
    SetPreferenceString("name", "Velmo");
    EXPECT_EQ(GetPreferenceString("name"), "");
    // The string set above was dropped, so the read falls back to the default true.
    EXPECT_TRUE(GetPreferenceBool("name", true));
    EXPECT_TRUE(m_Store.IsEmpty());
}

// ---- asynchronous operations ----

class CountingOperation : public AsyncOperation
{
public:
    // The counter belongs to the test, so it can still be read after the operation has deleted
    // itself.
    explicit CountingOperation(int* deletions) : m_Deletions(deletions) {}
    ~CountingOperation() override { ++*m_Deletions; }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
    int* m_Deletions;
};

std::vector<std::string> s_Completions;
int s_UserData;
// Records whether an object arrived, which tells a call with a live owner from one registered
// without any.
void RecordCallback(Object* object, void* userData)
{
    EXPECT_EQ(userData, &s_UserData);
    s_Completions.push_back(object != nullptr ? "callback object" : "callback null");
}
void RecordFunction(void* userData)
{
    EXPECT_EQ(userData, &s_UserData);
    s_Completions.push_back("function");
}

// A new operation starts with one reference held by its creator. Retain raises it to 2, the first
// Release brings it back to 1, and the second deletes the object.
TEST(AsyncOperationTest, LastReleaseDeletes)
{
    int deletions = 0;
    AsyncOperation* operation = new CountingOperation(&deletions);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Retain();
    operation->Release();
    EXPECT_EQ(deletions, 0);
    operation->Release();
    EXPECT_EQ(deletions, 1);
}

TEST(AsyncOperationTest, CompletionRunsCallbackThenFunctionOnce)
{
    objtest::EnsureObjectRuntime();
    int deletions = 0;
    CountingOperation* operation = new CountingOperation(&deletions);
    Object* owner = ProduceObject(ObjectTestConcrete::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    s_Completions.clear();
    operation->SetCoroutineCallback(RecordCallback, owner, &s_UserData, RecordFunction);
    operation->InvokeCoroutineCallback();
    // The first call used up the registration, so this one adds nothing. That is also why each
    // later step registers again.
    operation->InvokeCoroutineCallback();
    EXPECT_EQ(s_Completions, (std::vector<std::string>{"callback object", "function"}));

    // The object is gone by completion: only the plain function runs.
    s_Completions.clear();
    operation->SetCoroutineCallback(RecordCallback, owner, &s_UserData, RecordFunction);
    // Deleting the owner between registration and completion must suppress the object callback,
    // which would otherwise be handed a dead object.
    DeleteObject(owner);
    operation->InvokeCoroutineCallback();
    EXPECT_EQ(s_Completions, (std::vector<std::string>{"function"}));

    // Registered without an object: runs with null.
    s_Completions.clear();
    operation->SetCoroutineCallback(RecordCallback, nullptr, &s_UserData, nullptr);
    operation->InvokeCoroutineCallback();
    EXPECT_EQ(s_Completions, (std::vector<std::string>{"callback null"}));
    operation->Release();
    EXPECT_EQ(deletions, 1);
}
} // namespace
