/*
 * Drives VideoTexture frame by frame and compares what happened with exact lists. Two records are
 * used: callbacks append to the fixture's calls, while the players append to the static journal.
 * The first three tests hold their player on the stack; the last two go through Create, Find and
 * Destroy with a handle.
 */
#include "Platform/Plugins/VideoTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plugins::VideoTexture;

// The journal and the movie length are statics shared by all players, so they are reset around
// each test; otherwise one test's entries would show up in the next.
class VideoTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VideoTexture::Journal().clear();
        VideoTexture::FramesToFinish() = 3;
    }
    // Puts back the initial value of the setting, which outlives the fixture.
    void TearDown() override { VideoTexture::FramesToFinish() = 90; }

    std::vector<std::string> calls;
};

TEST_F(VideoTextureTest, ReadyTheFrameAfterStartThenEachFrameThenFinishedAfterTheSetFrames)
{
    VideoTexture player("Movies/a.mp4", 1280, 720, 0.0f);
    player.SetReadyCallback([this] { calls.push_back("ready"); });
    player.SetFrameCallback([this] { calls.push_back("frame"); });
    player.SetFinishedCallback([this] { calls.push_back("finished"); });
    player.Update();  // not started: nothing
    EXPECT_TRUE(calls.empty());
    player.Start(true);
    EXPECT_FALSE(player.IsReady());
    // Update 1 raises ready and frame, update 2 frame, update 3 frame and finished. Updates 4 and
    // 5 find the player stopped and raise nothing.
    for (int i = 0; i < 5; ++i)
        player.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"ready", "frame", "frame", "frame", "finished"}));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Width(), 1280);
    EXPECT_EQ(player.Height(), 720);
}

TEST_F(VideoTextureTest, CallsAreJournalledAndAReleasedPlayerIgnoresThemAll)
{
    {
        VideoTexture player("Movies/b.mp4", 1920, 1080, 0.5f);
        // The owner's finished handler stops and releases the player from inside its frame.
        player.SetFrameCallback([&player] {
            player.Stop();
            player.Release();
        });
        player.SetFinishedCallback([this] { calls.push_back("finished"); });
        player.Start(false);
        player.Update();
        EXPECT_TRUE(player.IsReleased());
        // Update on a released player leaves no journal line, whereas the Start below is recorded
        // as ignored.
        player.Update();
        player.Start(true);
    }
    EXPECT_TRUE(calls.empty());
    // A single "release" shows that the destructor does not release a second time.
    EXPECT_EQ(VideoTexture::Journal(), (std::vector<std::string>{"create Movies/b.mp4 1920x1080 0.5", "start false",
                                                                 "stop", "release", "start ignored: released"}));
}

TEST_F(VideoTextureTest, APlayerNeverReleasedIsReleasedWhenItGoes)
{
    {
        VideoTexture player("m", 2, 2, 0.0f);
    }
    EXPECT_EQ(VideoTexture::Journal(), (std::vector<std::string>{"create m 2x2 0", "release"}));
}

// The owner keeps only the handle; a destroyed or never-made handle finds nothing, and a handle is never reused.
TEST_F(VideoTextureTest, APlayerKeptBehindItsHandleIsReleasedAndDroppedWhenDestroyed)
{
    const int32_t first = VideoTexture::Create("m", 2, 2, 0.0f);
    ASSERT_NE(first, 0);
    ASSERT_NE(VideoTexture::Find(first), nullptr);
    EXPECT_EQ(VideoTexture::Find(first)->Path(), "m");
    EXPECT_EQ(VideoTexture::Find(0), nullptr);
    VideoTexture::Destroy(first);
    EXPECT_EQ(VideoTexture::Find(first), nullptr);
    // A second Destroy and a Destroy of 0 find no player, so neither adds to the journal.
    VideoTexture::Destroy(first);
    VideoTexture::Destroy(0);
    const int32_t second = VideoTexture::Create("n", 2, 2, 0.0f);
    EXPECT_NE(second, first);
    VideoTexture::Destroy(second);
    EXPECT_EQ(VideoTexture::Journal(),
              (std::vector<std::string>{"create m 2x2 0", "release", "create n 2x2 0", "release"}));
}

// Destroyed from its own callback: released at once, dropped only once its frame is over.
TEST_F(VideoTextureTest, APlayerDestroyedInsideItsOwnFrameGoesOnceTheFrameEnds)
{
    const int32_t handle = VideoTexture::Create("m", 2, 2, 0.0f);
    // This pointer is good only until Update returns, because the player is deleted there;
    // afterwards the test asks by handle.
    VideoTexture* player = VideoTexture::Find(handle);
    player->SetReadyCallback([handle] { VideoTexture::Destroy(handle); });
    player->SetFrameCallback([this] { calls.push_back("frame"); });
    player->Start(true);
    player->Update();
    EXPECT_EQ(VideoTexture::Find(handle), nullptr);
    // The ready callback destroyed the player, so the frame callback due in the same update never
    // ran.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(VideoTexture::Journal(), (std::vector<std::string>{"create m 2x2 0", "start true", "release"}));
}

} // namespace
