// Clips released or destroyed on the main thread while the kit is inside one
// of their reads on its own thread: a script clip's reader, a streamed
// download's file callbacks. The manual clock's advance runs on a helper
// thread (it blocks its caller until the mixer thread has read and mixed);
// every wait is bounded by that advance ending, so a lost signal fails the
// test instead of hanging it.
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/Tests/AudioClipTestSupport.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Scene/DestroyObject.h"

using namespace soundkit;

namespace audioclipreleasetests
{
namespace
{
// Meeting points of the kit's thread (inside a read) and the main thread.
struct Rendezvous
{
    std::atomic<bool> inside{false};    // the kit's thread is in a read
    std::atomic<bool> releasing{false}; // the main thread is about to release
    std::atomic<bool> advanced{false};  // the helper's advance returned
    std::atomic<bool> offMain{false};
    std::atomic<int> reads{0};

    // Called inside the read: the first one holds until the main thread
    // starts its release (bounded by a count of yields, not by time), then
    // gives it a moment to get into the release before the read goes on.
    void HoldInsideRead()
    {
        ++reads;
        if (!CurrentThreadIsMainThread())
            offMain = true;
        if (inside.exchange(true))
            return;
        for (long spins = 0; !releasing && spins < 50000000; ++spins)
            std::this_thread::yield();
        for (int spins = 0; spins < 2000; ++spins)
            std::this_thread::yield();
    }

    // The main thread's side: waits until a read is under way or the advance
    // ended without one; true when a read was entered.
    bool WaitForRead() const
    {
        while (!inside && !advanced)
            std::this_thread::yield();
        return inside;
    }
};

class HoldingReader : public AudioScriptingHooks
{
public:
    explicit HoldingReader(Rendezvous& rendezvous) : m_Rendezvous(rendezvous) {}
    bool ReadClipSamples(AudioClip&, void*, float* out, uint32_t samples) override
    {
        m_Rendezvous.HoldInsideRead();
        for (uint32_t i = 0; i < samples; ++i)
            out[i] = 0.25f;
        return true;
    }

private:
    Rendezvous& m_Rendezvous;
};

// A download whose reads (the kit locks it for each) hold on the rendezvous.
class HoldingDownload : public audiocliptest::FakeDownload
{
public:
    HoldingDownload(std::string url, Rendezvous& rendezvous) : FakeDownload(std::move(url)), m_Rendezvous(rendezvous) {}
    void Lock() override
    {
        if (!CurrentThreadIsMainThread())
            m_Rendezvous.HoldInsideRead();
        FakeDownload::Lock();
    }

private:
    Rendezvous& m_Rendezvous;
};

class AudioClipReleaseTest : public audiocliptest::ClipTest
{
protected:
    void SetUp() override
    {
        audiocliptest::ClipTest::SetUp();
        ASSERT_NE(System(), nullptr);
        System()->clearMemoryOutput();
    }
    void TearDown() override
    {
        DestroyObjects();
        SetAudioScriptingHooks(nullptr);
        audiocliptest::ClipTest::TearDown();
    }
    static soundkit::System* System() { return GetAudioManager().GetSystem(); }

    // Plays channel, advances frames on a helper thread and, once the kit's
    // thread is inside a read, runs release on this thread; then the helper
    // is joined and the kit mixes on.
    void ReleaseDuringRead(Channel channel, Rendezvous& rendezvous, const std::function<void()>& release)
    {
        ASSERT_FALSE(channel.IsNull());
        channel.setPaused(false);
        Result advancedResult = kOK;
        std::thread driver([&] {
            advancedResult = System()->advance(8192);
            rendezvous.advanced = true;
        });
        const bool entered = rendezvous.WaitForRead();
        rendezvous.releasing = true;
        release();
        driver.join();
        EXPECT_TRUE(entered) << "no read ran on the kit's thread";
        EXPECT_TRUE(rendezvous.offMain.load());
        EXPECT_EQ(advancedResult, kOK);
        // The kit goes on without the clip.
        const int readsBefore = rendezvous.reads.load();
        System()->clearMemoryOutput();
        EXPECT_EQ(System()->advance(4096), kOK);
        EXPECT_EQ(rendezvous.reads.load(), readsBefore);
    }
};
} // namespace

TEST_F(AudioClipReleaseTest, ScriptClipReleasedOrDestroyedInsideItsReader)
{
    struct Case { const char* what; bool destroy; };
    for (Case c : {Case{"sounds released", false}, Case{"clip destroyed", true}})
    {
        SCOPED_TRACE(c.what);
        Rendezvous rendezvous;
        HoldingReader hooks(rendezvous);
        SetAudioScriptingHooks(&hooks);
        AudioClip& clip = MakeClip("generated");
        clip.InitInternal("generated", 44100 * 4, 1, 44100, false, true);
        ASSERT_NE(clip.GetSound(), nullptr);
        rendezvous.reads = 0;
        rendezvous.inside = false; // creation may have read on this thread
        ReleaseDuringRead(clip.CreateChannel(), rendezvous, [&] {
            if (c.destroy)
                DestroyObjectChecked(&clip);
            else
                clip.ReleaseSounds();
        });
        if (!c.destroy)
        {
            EXPECT_EQ(clip.GetSound(), nullptr);
        }
        DestroyObjects();
        SetAudioScriptingHooks(nullptr);
    }
}

TEST_F(AudioClipReleaseTest, StreamedDownloadReleasedWhileTheMixerReadsIt)
{
    const std::vector<uint8_t> bytes = audiocliptest::ReadFile(audiocliptest::WriteSoundFile(
        "release.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 2, 1, 44100,
        [](int i, int) { return (i / 20) % 2 ? 0.5f : -0.5f; }));
    struct Case { const char* what; bool destroy; };
    for (Case c : {Case{"sounds released", false}, Case{"clip destroyed", true}})
    {
        SCOPED_TRACE(c.what);
        Rendezvous rendezvous;
        HoldingDownload download("http://host/release.wav", rendezvous);
        download.Feed(bytes);
        download.progress = 1.0f;
        AudioClip& clip = MakeClip("streamed");
        ASSERT_TRUE(clip.InitFromDownload(&download, false, true, 0));
        ASSERT_TRUE(clip.IsStreamed());
        Channel channel = clip.CreateChannel();
        rendezvous.reads = 0;
        rendezvous.inside = false; // opening the sound read on this thread
        ReleaseDuringRead(channel, rendezvous, [&] {
            if (c.destroy)
                DestroyObjectChecked(&clip);
            else
                clip.ReleaseSounds();
        });
        DestroyObjects(); // before the download goes
    }
}
} // namespace audioclipreleasetests
