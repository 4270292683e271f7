/*
 * Tests two coroutines: a delayed call that carries an index, and a wave-data download that falls
 * back on the enemy manager's own data. In the first half a host component runs the calls and a
 * log object keeps what arrives and when. In the second a download factory answers requests from
 * files in a temporary directory, which the coroutine reaches through the address in the services
 * setting. The manager then shows the outcome: its health value tells which data was read (20
 * downloaded, 10 its own, 0 none), and its timer tells whether the time limit was ended.
 */
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Enemies/WaveDataDownload.h"
#include "Game/Combat/PowerUps/DelayedIndexedCall.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"

#include "Runtime/Player/WWW.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Time.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Game::DelayedIndexedCall;
using managed::Ref;
namespace WaveStr = Game::CombatStrings;

// The calls a power-up gets: index and game time.
class CoroutineCallLog final : public managed::Object
{
    VELMO_MEMBERS(CoroutineCallLog)

public:
    // Stamps the call with game time, not wall time, so the tests can compare it with delays that
    // stand still in a pause.
    void Call(int32_t index) { calls.emplace_back(index, VelmoEngine::Time::get_time()); }
    std::vector<std::pair<int32_t, float>> calls;
};

class DelayedCallTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        host = Make<Game::CountdownTimer>("PowerUp");
        calls = managed::New<CoroutineCallLog>();
    }

    Ref<DelayedIndexedCall> MakeCall(float delay, int32_t index)
    {
        // The callback is bound to the shared log, so calls from several coroutines land in one
        // list in the order they are made.
        return managed::New<DelayedIndexedCall>(
            delay, DelayedIndexedCall::Callback::Bind<&CoroutineCallLog::Call>(calls), index);
    }

    // The power-up's activation: part i after start + i x interval.
    float Activate(float start, float interval, int32_t parts)
    {
        // Taken before the coroutines start, so that subtracting it from a logged time gives the
        // delay that really passed.
        const float now = VelmoEngine::Time::get_time();
        // Each part is a coroutine of its own with its full delay, not a link in a chain. With
        // start 0.5, interval 0.25 and 3 parts the delays are 0.5, 0.75 and 1.0.
        for (int32_t i = 0; i < parts; ++i)
            host->StartCoroutine(Ref<managed::IEnumerator>(MakeCall(start + static_cast<float>(i) * interval, i)));
        return now;
    }

    Ref<Game::CountdownTimer> host;
    Ref<CoroutineCallLog> calls;
};

TEST_F(DelayedCallTest, PartsComeInAfterTheStartDelayOneIntervalApart)
{
    const float start = Activate(0.5f, 0.25f, 3);
    // Runs past the last part, due at 1.0 s, with some frames to spare.
    StepSeconds(1.2);
    // An ASSERT, because the loop below indexes three entries and must not run on a shorter list.
    ASSERT_EQ(calls->calls.size(), 3u);
    const float expected[] = {0.5f, 0.75f, 1.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(calls->calls[i].first, i);
        const float at = calls->calls[i].second - start;
        // The call comes in the first frame whose game time has reached its delay.
        EXPECT_GE(at, expected[i] - 1e-4f) << i;
        // A call can come up to one frame late, since delays are checked once per frame; the 1e-4
        // absorbs float rounding.
        EXPECT_LT(at, expected[i] + static_cast<float>(Game::Tests::kFrameTime) + 1e-4f) << i;
    }
}

TEST_F(DelayedCallTest, NoCallWhileTheGameIsPaused)
{
    Activate(0.5f, 0.25f, 3);
    // At time scale 0 frames still run but game time stands still, so even 3 s of stepping, three
    // times the longest delay, brings no part due.
    GetTimeManager().SetTimeScale(0.0f);
    StepSeconds(3.0);
    EXPECT_TRUE(calls->calls.empty());
    GetTimeManager().SetTimeScale(1.0f);
    // The pause has used up none of the delays, so the parts need their whole second of game time
    // now.
    StepSeconds(1.2);
    EXPECT_EQ(calls->calls.size(), 3u);
}

TEST_F(DelayedCallTest, APowerUpGoneBeforeItsPartsGetsNoLateCall)
{
    Activate(0.5f, 0.25f, 3);
    // Stops between the first part at 0.5 s and the second at 0.75 s, so exactly one call has
    // come.
    StepSeconds(0.6);
    EXPECT_EQ(calls->calls.size(), 1u);
    // Deactivating the object ends the coroutines its component hosts, which drops the two parts
    // still waiting.
    host->get_gameObject()->SetActive(false);
    StepSeconds(1.0);
    EXPECT_EQ(calls->calls.size(), 1u);
}

// Steps the coroutine by hand, without a host or any frames. The wait is just the object it
// yields, so the second MoveNext makes the call at once, although no 0.25 s have passed.
TEST_F(DelayedCallTest, TheCoroutineProtocol)
{
    const Ref<DelayedIndexedCall> call = MakeCall(0.25f, 7);
    EXPECT_EQ(call->get_State(), DelayedIndexedCall::kNotStarted);
    EXPECT_TRUE(call->MoveNext());
    EXPECT_TRUE(managed::As<VelmoEngine::WaitForSeconds>(call->Current())) << "a wait in game time";
    EXPECT_EQ(call->get_State(), DelayedIndexedCall::kWaiting);
    EXPECT_FALSE(call->MoveNext());
    ASSERT_EQ(calls->calls.size(), 1u);
    EXPECT_EQ(calls->calls[0].first, 7);
    EXPECT_FALSE(call->MoveNext()) << "finished: no second call";
    EXPECT_EQ(calls->calls.size(), 1u);

    const Ref<DelayedIndexedCall> disposed = MakeCall(0.25f, 1);
    // Brings it to its wait first, so Dispose hits a coroutine with a call pending. The count
    // stays at 1, the call made by the first coroutine above.
    disposed->MoveNext();
    disposed->Dispose();
    EXPECT_FALSE(disposed->MoveNext());
    EXPECT_EQ(calls->calls.size(), 1u);
    EXPECT_THROW(disposed->Reset(), managed::ThrownException);
}


// ---- The wave-data download ----

// The shell's file transport, for the tests: a "file://" download read whole when it is made (a missing file is
// the download's error).
class WaveFileDownload final : public WWW
{
public:
    explicit WaveFileDownload(std::string address) : WWW(false, 0, 0), m_Url(std::move(address))
    {
        const std::string path = m_Url.rfind("file://", 0) == 0 ? m_Url.substr(7) : m_Url;
        std::ifstream file(path, std::ios::binary);
        if (!file)
            SetError("Couldn't open file " + path);
        else
            m_Data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // An empty or missing file gives a null pointer together with size 0, so callers must go by
    // the size.
    const UInt8* GetData() override { return m_Data.empty() ? nullptr : m_Data.data(); }
    const UInt8* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() override { return m_Data.size(); }
    double GetETA() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return 1.0f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return m_Url; }
    // The constructor has already read the file or set the error, so the transfer counts as
    // complete from the start, a failed one included.
    bool IsDataComplete() override { return true; }
    void WaitForWebStream() override {}
    int GetDownloadType() override { return kDownloadPlain; }
    bool IsTransferDone() override { return true; }
    void OnDataReceived(bool isDone) override { FeedWebStream(isDone); }
    size_t GetExpectedLength() override { return m_Data.size(); }

private:
    // Private, so a download can't be put on the stack or deleted through this type.
    ~WaveFileDownload() override = default;

    std::string m_Url;
    std::vector<UInt8> m_Data;
};

// Uses the address alone and ignores the other request settings. The new object passes to the
// caller; nothing here keeps it.
WWW* WaveFileFactory(const char* url, const void*, int, const WWWHeaders&, bool, int, UInt32)
{
    return new WaveFileDownload(url);
}

class WaveDownloadTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        SetWWWFactory(&WaveFileFactory, nullptr);
        // The fixture's address in the name keeps fixtures that are alive at the same time in one
        // process out of each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("velmo-waves-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        UseServices("{\"" + std::string(WaveStr::kWaveServicesKey) + "\":{\"" +
                    std::string(Game::GameStrings::kServicesKeyPrefix) + "\":\"file://" + dir.string() + "/\",\"" +
                    std::string(Game::GameStrings::kServicesKeySuffix) + "\":\".txt\"}}");
        enemies = Make<Game::EnemyManager>("EnemyManager");
        const Ref<Game::EnemyKindEntry> kind = managed::New<Game::EnemyKindEntry>();
        kind->id = 1;
        kind->type = 0;
        enemies->kinds->Add(kind);
        // Health 10 marks the manager's own data; the tests write 20 into the downloaded file to
        // tell the two apart.
        enemies->enemyData = MakeTextAsset(WaveData(10.0f), "EnemyData");
        enemies->downloadTimer = Add<Game::CountdownTimer>(enemies->get_gameObject());
        // Must be running before a test begins, since the tests read from it whether the download
        // ended the time limit.
        enemies->downloadTimer->StartCountdown(30.0f, nullptr);
        log.Clear();
    }

    void TearDown() override
    {
        // Takes the factory out so later tests don't get file downloads. The error code keeps a
        // failed directory removal from throwing, and the base class is torn down last.
        SetWWWFactory(nullptr, nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        GameLevelTest::TearDown();
    }

    void UseServices(const std::string& text)
    {
        SetResource(std::string(Game::GameStrings::kServicesResource), MakeTextAsset(text, "services"));
    }

    // Enemy data with kind 1's one stat row at this health.
    static std::string WaveData(float health)
    {
        // All values are written as JSON strings, numbers too. The health loses its fraction on
        // the way: 10.0 becomes "10", and 10.9 would as well.
        auto key = [](std::string_view k) { return "\"" + std::string(k) + "\""; };
        auto value = [](const std::string& v) { return "\"" + v + "\""; };
        return "{" + key(WaveStr::kEnemyKeySection) + ":{" + key(WaveStr::kEnemyKeyEntries) + ":[{" +
               key(WaveStr::kEnemyKeyId) + ":" + value("1") + "," + key(WaveStr::kEnemyKeyTuning) + ":[{" +
               key(WaveStr::kEnemyKeyId) + ":" + value("a") + "," + key(WaveStr::kEnemyKeyHealth) + ":" +
               value(std::to_string(static_cast<int>(health))) + "," + key(WaveStr::kEnemyKeySpeed) + ":" +
               value("1") + "," + key(WaveStr::kEnemyKeyReward) + ":" + value("1") + "," +
               key(WaveStr::kEnemyKeyGrowth) + ":" + value("0") + "," + key(WaveStr::kEnemyKeyDamage) + ":" +
               value("1") + "}]}]}}";
    }

    float Health() const { return enemies->GetEnemyHealth(0, managed::String::FromUtf8("a")); }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // download opens the file.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    // Runs the download over frames until it ends.
    void Run(const Ref<Game::WaveDataDownload>& download)
    {
        enemies->StartCoroutine(Ref<managed::IEnumerator>(download));
        // The limit of 60 frames turns a download that never ends into a failed check instead of
        // an endless loop.
        for (int i = 0; i < 60 && download->get_State() != Game::WaveDataDownload::kFinished; ++i)
            Step();
        EXPECT_EQ(download->get_State(), Game::WaveDataDownload::kFinished);
        Step();
    }

    Ref<Game::WaveDataDownload> Download(const std::string& name)
    {
        return managed::New<Game::WaveDataDownload>(managed::String::FromUtf8(name), enemies);
    }

    std::filesystem::path dir;
    Ref<Game::EnemyManager> enemies;
};

TEST_F(WaveDownloadTest, TheAnswerGoesToTheReaderAndEndsTheTimeLimit)
{
    Write("waves01.txt", WaveData(20.0f));
    Run(Download("waves01"));
    EXPECT_FLOAT_EQ(Health(), 20.0f);
    EXPECT_TRUE(log.Contains(std::string(WaveStr::kWaveDownloadedPrefix) + WaveData(20.0f)));
    EXPECT_FALSE(enemies->downloadTimer->get_IsRunning());
}

TEST_F(WaveDownloadTest, AFailedDownloadReadsTheManagersOwnData)
{
    // No such file was written, so the download carries an error and the manager's own 10 is read.
    // The time limit ends here just as after a success.
    Run(Download("missing"));
    EXPECT_FLOAT_EQ(Health(), 10.0f) << "the level still gets its waves";
    EXPECT_FALSE(log.Contains(std::string(WaveStr::kWaveDownloadedPrefix)));
    EXPECT_FALSE(enemies->downloadTimer->get_IsRunning());
}

TEST_F(WaveDownloadTest, AnAnswerAfterTheManagerGaveUpChangesNothing)
{
    Write("waves01.txt", WaveData(20.0f));
    const Ref<Game::WaveDataDownload> download = Download("waves01");
    enemies->StartCoroutine(Ref<managed::IEnumerator>(download));
    // Set after the start but before the frames that would handle the answer. Health then stays 0,
    // neither 20 nor the fallback's 10, and the timer is left alone.
    enemies->downloadAbandoned = true;
    Step(3);
    EXPECT_EQ(download->get_State(), Game::WaveDataDownload::kFinished);
    EXPECT_FLOAT_EQ(Health(), 0.0f) << "nothing read";
    EXPECT_TRUE(enemies->downloadTimer->get_IsRunning());
}

TEST_F(WaveDownloadTest, WithoutAnAddressSettingTheOwnDataIsReadWithAnError)
{
    // Replaces the services resource from SetUp under the same name. With no address there is
    // nothing to request, so the fallback has to supply the health of 10.
    UseServices("{}");
    Run(Download("waves01"));
    EXPECT_TRUE(log.Contains(std::string(WaveStr::kWaveNoAddress)));
    EXPECT_FLOAT_EQ(Health(), 10.0f);
    EXPECT_THROW(Download("waves01")->Reset(), managed::ThrownException);
}

} // namespace
