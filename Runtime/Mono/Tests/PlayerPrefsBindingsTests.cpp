// The scripts' PlayerPrefs through the managed API and the real bindings over
// Core's preference store: key rewriting, the typing rules, a refusing store.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "ScriptApi/Device/PlayerPrefs.h"

using VelmoEngine::PlayerPrefs;

namespace
{
// Drives the managed PlayerPrefs members against an in-memory store and reads that store directly
// where the key's spelling or the sync count matters. For each test the fixture puts its own store
// in place of the global one and puts the previous one back afterwards. Two tests swap the store
// again in their body, for one that refuses values and for none at all, and leave the undoing to
// TearDown.
managed::Ref<managed::String> S(const char* text)
{
    return managed::String::FromUtf8(text);
}

// Refuses every value; reads answer their defaults.
class RefusingStore : public MemoryPreferenceStore
{
public:
    bool SetInt(const char*, SInt32) override { return false; }
    bool SetFloat(const char*, float) override { return false; }
    bool SetString(const char*, const EngineString&) override { return false; }
};

class PlayerPrefsBindingsTest : public monotest::MonoTest
{
protected:
    // The base SetUp goes first, so whatever store the start-up leaves is the one remembered and
    // later restored.
    void SetUp() override
    {
        MonoTest::SetUp();
        m_Previous = GetPreferenceStore();
        SetPreferenceStore(&store);
    }
    // The test's store is a member and dies with the fixture, so the global pointer must be taken
    // off it here.
    void TearDown() override { SetPreferenceStore(m_Previous); }

    MemoryPreferenceStore store;

private:
    PreferenceStore* m_Previous = nullptr;
};

TEST_F(PlayerPrefsBindingsTest, AnAtAndAnUnderscoreNameOneValue)
{
    // Written with the at sign, the value lands in the store under best_score, so either spelling
    // reads 42 and deleting one deletes the other.
    PlayerPrefs::SetInt(S("best@score"), 42);
    EXPECT_EQ(PlayerPrefs::GetInt(S("best_score")), 42);
    EXPECT_EQ(store.GetInt("best_score", 0), 42);
    PlayerPrefs::DeleteKey(S("best_score"));
    EXPECT_EQ(PlayerPrefs::GetInt(S("best@score"), 7), 7);
}

TEST_F(PlayerPrefsBindingsTest, EachGetterAnswersItsDefaultForAnotherType)
{
    PlayerPrefs::SetInt(S("i"), 3);
    PlayerPrefs::SetFloat(S("f"), 0.1f);
    PlayerPrefs::SetString(S("s"), S("text"));
    // One row holds what the three getters answer for one key: only the getter of the stored type
    // sees the value, the others give -1, -1.0 or "d".
    struct Case
    {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asString;
    };
    for (const Case& c : {Case{"i", 3, -1.0f, "d"}, Case{"f", -1, 0.1f, "d"}, Case{"s", -1, -1.0f, "text"},
                          Case{"missing", -1, -1.0f, "d"}})
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PlayerPrefs::GetInt(S(c.key), -1), c.asInt);
        EXPECT_EQ(PlayerPrefs::GetFloat(S(c.key), -1.0f), c.asFloat);
        EXPECT_EQ(PlayerPrefs::GetString(S(c.key), S("d"))->ToUtf8(), c.asString);
    }
    EXPECT_EQ(PlayerPrefs::GetInt(S("missing")), 0);
}

TEST_F(PlayerPrefsBindingsTest, NullKeysAndValuesAreEmptyTexts)
{
    PlayerPrefs::SetString(nullptr, nullptr);
    EXPECT_EQ(store.GetString("", "d"), "");
    EXPECT_EQ(PlayerPrefs::GetString(S(""), S("d"))->ToUtf8(), "");
    EXPECT_EQ(PlayerPrefs::GetString(S("missing"), nullptr)->ToUtf8(), "");
}

TEST_F(PlayerPrefsBindingsTest, SaveSynchronisesTheStore)
{
    // Compared with the count before, so only the sync made by Save is measured.
    const int before = store.GetSyncCount();
    PlayerPrefs::Save();
    EXPECT_EQ(store.GetSyncCount(), before + 1);
}

TEST_F(PlayerPrefsBindingsTest, ARefusingStoreMakesEverySetterThrowTheSameException)
{
    RefusingStore refusing;
    SetPreferenceStore(&refusing);
    const std::function<void()> setters[] = {
        [] { PlayerPrefs::SetInt(S("k"), 1); },
        [] { PlayerPrefs::SetFloat(S("k"), 1.0f); },
        [] { PlayerPrefs::SetString(S("k"), S("v")); },
    };
    for (const auto& setter : setters)
    {
        try
        {
            setter();
            // Reached only when the setter returned normally. The try block is used instead of
            // EXPECT_THROW because the exception's class and message are checked too.
            ADD_FAILURE() << "not thrown";
        }
        catch (const managed::ThrownException& thrown)
        {
            EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), "PlayerPrefsException");
            EXPECT_EQ(thrown.GetException()->GetMessageUtf8(), VelmoEngine::kPlayerPrefsRefusedMessage);
        }
    }
    // The overrides return false without calling the base class, so no refused value may have
    // reached its memory.
    EXPECT_TRUE(refusing.IsEmpty());
}

TEST_F(PlayerPrefsBindingsTest, WithoutAStoreSettersThrowAndGettersAnswerDefaults)
{
    SetPreferenceStore(nullptr);
    // Started before the failing call so that its log line is caught.
    LogCapture log;
    EXPECT_THROW(PlayerPrefs::SetInt(S("k"), 1), managed::ThrownException);
    EXPECT_EQ(PlayerPrefs::GetInt(S("k"), 5), 5);
    EXPECT_EQ(PlayerPrefs::GetString(S("k"), S("d"))->ToUtf8(), "d");
    EXPECT_TRUE(log.Contains("PlayerPrefs.SetInt: no preference store"));
}
} // namespace
