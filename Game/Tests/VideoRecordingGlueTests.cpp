// The video-recording glue on the real engine over the recording SDK's fake: a level's recording driven by the
// game-state manager's events, the recorder's set-up by device, the availability test, and the thumbnail.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Services/GlueListeners.h"
#include "Game/Services/VideoRecordingGlue.h"
#include "Game/Sprites/MeshSprites/MeshSprite.h"

#include "Platform/Plugins/RecordingSdk.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace video_recording_glue_tests {

using Game::VideoRecordingGlue;
using managed::Ref;
using plugins::RecordingSdk;
namespace GS = Game::GameStrings;
namespace ve = VelmoEngine;

// Returns a reference to a function-local static, so the captureless lambda registered as the
// engine call and the test bodies share one value. A test assigns to it, and the next generation
// query reads that number. The value outlives a test, which is why SetUp puts it back to 0.
int32_t& DeviceGeneration()
{
    static int32_t s_Generation = 0;
    return s_Generation;
}

Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

class VideoRecordingGlueTest : public Game::Tests::GameLevelTest
{
protected:
    // Builds the scene in a fixed order: fake SDK and device answer first, then the level and game
    // objects, then the glue. This way the device query is already answered when the first
    // component runs.
    void SetUp() override
    {
        GameLevelTest::SetUp();
        RecordingSdk::Reset();
        DeviceGeneration() = 0;  // an unknown device counts as high-end
        namespace ec = ve::EngineCall;
        ec::RegisterEngineCall(ec::iPhone_get_generation, [] { return DeviceGeneration(); });

        levels = Make<Game::LevelsManager>("LevelsManager");
        // The levels manager serves here only as a holder of the index and data set by hand below;
        // disabled, it gets no per-frame updates during Step().
        levels->set_enabled(false);
        // This index is the one that comes back in the recording's metadata as {"level":2}.
        levels->levelIndex = 2;
        levels->levelData = managed::New<Game::LevelData>();
        Ref<ve::GameObject> gameObject = MakeGameObject(std::string(GS::kGmObjectName));
        // The object stays inactive until all four components are on it, so none of them wakes
        // before its siblings exist.
        gameObject->SetActive(false);
        game = Add<Game::GameManager>(gameObject);
        Add<ve::AudioSource>(gameObject);
        Add<Game::CountdownTimer>(gameObject);
        Add<Game::RewardGiver>(gameObject);
        gameObject->SetActive(true);
        glue = Make<VideoRecordingGlue>("VideoRecordingGlue");
        // One frame lets the new components start before the listener singleton is fetched.
        Step();
        listener = Game::RecordingSdkListener::get_Instance();
        // Drops whatever set-up itself recorded or logged, so each test's expectations cover only
        // its own calls.
        RecordingSdk::Journal().Clear();
        log.Clear();
    }
    void TearDown() override
    {
        // The base tears the scene down first; resetting the fake afterwards also wipes anything
        // recorded in its static state along the way.
        GameLevelTest::TearDown();
        RecordingSdk::Reset();
    }

    // Walks the game manager through the whole path from menu to running play. Its Resume() leads
    // to no ResumeRecording call: the first test expects exactly one, and that one belongs to its
    // own pause.
    void ToPlaying()
    {
        game->GoToMenu();
        game->StartLevel();
        game->BeginLevel();
        game->Resume();
    }

    // The calls that change the recording, in order (the questions left out).
    static std::vector<std::string> Actions()
    {
        std::vector<std::string> names;
        for (const plugins::PluginCall& call : RecordingSdk::Journal().Calls())
            if (call.name.rfind("Is", 0) != 0)
                names.push_back(call.name);
        return names;
    }

    // The arguments of the last call of that name; none: a marker that matches no arguments.
    static std::vector<std::string> Args(const std::string& name)
    {
        // Last() gives null when no such call was made. The marker, for example "(no
        // SetMetadata)", keeps that apart from a call made without arguments and names the missing
        // call in the failure output.
        const plugins::PluginCall* call = RecordingSdk::Journal().Last(name);
        return call ? call->args : std::vector<std::string>{"(no " + name + ")"};
    }

    Ref<Game::LevelsManager> levels;
    Ref<Game::GameManager> game;
    Ref<VideoRecordingGlue> glue;
    Ref<Game::RecordingSdkListener> listener;
};

TEST_F(VideoRecordingGlueTest, ALevelIsRecordedFromItsStartWithItsIndexAsTheOneMetadataMemberPausedWithTheGame)
{
    // The fixture fetched the listener in SetUp; a missing one ends the test here.
    ASSERT_TRUE(listener);
    EXPECT_EQ(RecordingSdk::ListenerObject(), "RecordingSdkListener");
    ToPlaying();
    game->Pause();
    game->Resume();
    game->CompleteLevel();
    // The whole list is compared, so an extra or reordered call fails too. The metadata follows
    // the start of the recording, and pausing does not end it.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"StartRecording", "SetMetadata", "PauseRecording",
                                                   "ResumeRecording", "StopRecording"}));
    EXPECT_EQ(Args("SetMetadata"), (std::vector<std::string>{"{\"level\":2}"}));
}

TEST_F(VideoRecordingGlueTest, TheSdksEventsArriveAsMessagesOnTheNextFrame)
{
    // Raising an event reports success at once but only queues the message: the flag is still
    // false before Step() and true after it.
    EXPECT_TRUE(RecordingSdk::RaiseRecorderReady());
    EXPECT_TRUE(RecordingSdk::RaiseThumbnailReady("/videos/last.png"));
    EXPECT_FALSE(glue->thumbnailReady);
    Step();
    // With the fake's answers as reset and generation 0, the device counts as high-end, so the
    // frame rate is set without a low-memory call.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"SetTargetFrameRate"}));
    EXPECT_TRUE(glue->thumbnailReady);
    EXPECT_EQ(glue->thumbnailPath->ToUtf8(), "/videos/last.png");
}

TEST_F(VideoRecordingGlueTest, AQuitStopsTheRecordingOnlyWhenAvailableAndTheSdkReportsItPaused)
{
    struct Case
    {
        const char* name;
        bool pauseFirst;
        bool supported;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"quit from the pause screen", true, true, true},
        {"quit while playing", false, true, false},
        {"quit while paused, service unsupported", true, false, false},
    };
    for (const Case& c : cases)
    {
        // The cases share one game and one fake, so the answers and the journal are reset before
        // the case's own answer is set.
        RecordingSdk::Reset();
        RecordingSdk::Answers().supported = c.supported;
        ToPlaying();
        if (c.pauseFirst)
            game->Pause();
        // Clears the calls made on the way into play, so the counts below belong to QuitLevel()
        // alone.
        RecordingSdk::Journal().Clear();
        game->QuitLevel();
        EXPECT_EQ(RecordingSdk::Journal().Count("StopRecording"), c.stopped ? 1 : 0) << c.name;
        // The paused question is asked only once the service is known to be supported. Quitting
        // while playing asks it, gets a no and stops nothing; the unsupported case never gets that
        // far.
        EXPECT_EQ(RecordingSdk::Journal().Count("IsPaused"), c.supported ? 1 : 0) << c.name;
    }
}

TEST_F(VideoRecordingGlueTest, TheRecorderIsSetUpWhenReadyLowOnMemoryOnSingleCoreOrOlderDevicesAtTwentyFrames)
{
    struct Case
    {
        const char* name;
        bool supported;
        bool singleCore;
        int32_t generation;
        std::vector<std::string> calls;
    };
    // Either a single core or an older generation is enough for the low-memory call, which comes
    // before the frame rate. The last case meets both conditions yet expects no calls, so
    // availability is decided first.
    const std::vector<Case> cases = {
        {"high-end, several cores", true, false, 0, {"SetTargetFrameRate"}},
        {"high-end, single core", true, true, 0, {"SetLowMemoryDevice", "SetTargetFrameRate"}},
        {"older device (iPhone 4), several cores", true, false, 8, {"SetLowMemoryDevice", "SetTargetFrameRate"}},
        {"unsupported", false, true, 8, {}},
    };
    for (const Case& c : cases)
    {
        RecordingSdk::Reset();
        RecordingSdk::Answers().supported = c.supported;
        RecordingSdk::Answers().singleCore = c.singleCore;
        DeviceGeneration() = c.generation;
        log.Clear();
        // Calls the listener directly instead of raising the event through the fake, so no frame
        // has to pass before the result is checked.
        listener->RecordingReady(Str(""));
        EXPECT_EQ(Actions(), c.calls) << c.name;
        // Whether the call was due is already settled by the Actions() comparison; this guard only
        // avoids checking arguments of a call that was rightly not made.
        if (RecordingSdk::Journal().Count("SetLowMemoryDevice") > 0)
            EXPECT_EQ(Args("SetLowMemoryDevice"), (std::vector<std::string>{"true"}));
        if (c.supported)
            EXPECT_EQ(Args("SetTargetFrameRate"), (std::vector<std::string>{"20"}));
        // The ready line is logged even on an unsupported device, where the not-available line
        // joins it.
        EXPECT_TRUE(log.Contains(std::string(GS::kRecReady))) << c.name;
        EXPECT_EQ(log.Contains(std::string(GS::kRecNotAvailable)), !c.supported) << c.name;
    }
}

TEST_F(VideoRecordingGlueTest, AvailabilityNeedsBothAnswersAndAsksTheSecondOnlyAfterAYes)
{
    struct Case
    {
        bool supported;
        bool recording;
        std::string line;
        int32_t secondAsked;
    };
    // In the last case the fake would say yes to the second question, but the line still reads
    // False because that question is never asked.
    const std::vector<Case> cases = {
        {true, true, "Video service True, recording supported True", 1},
        {true, false, "Video service True, recording supported False", 1},
        {false, true, "Video service False, recording supported False", 0},
    };
    for (const Case& c : cases)
    {
        RecordingSdk::Reset();
        RecordingSdk::Answers().supported = c.supported;
        RecordingSdk::Answers().recordingSupported = c.recording;
        log.Clear();
        const bool available = c.supported && c.recording;
        EXPECT_EQ(glue->IsRecordingAvailable(), available) << c.line;
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        // Counted right after the single availability query, before the two calls below can add
        // questions of their own.
        EXPECT_EQ(RecordingSdk::Journal().Count("IsRecordingSupported"), c.secondAsked) << c.line;
        glue->OpenVideoService();
        glue->PlayLastRecording();
        const std::vector<std::string> opened = {"OpenServiceUi", "PlayLastRecording"};
        // Both actions need the full availability: a supported service that cannot record opens
        // nothing either.
        EXPECT_EQ(Actions(), available ? opened : std::vector<std::string>()) << c.line;
    }
}

// Adds a target sprite and a real PNG file to the recording scene, so that loading a thumbnail
// goes through actual file reading and decoding.
class VideoThumbnailTest : public VideoRecordingGlueTest
{
protected:
    void SetUp() override
    {
        VideoRecordingGlueTest::SetUp();
        sprite = Make<Game::MeshSprite>("Thumbnail");
        // A real 4 x 2 image on disk, as the SDK writes its thumbnails.
        Ref<ve::Texture2D> source = ve::Texture2D::Create(4, 2);
        Ref<ve::Texture2D::ByteArray> png = source->EncodeToPNG();
        path = ::testing::TempDir() + "video_glue_thumbnail.png";
        // Binary mode keeps the PNG bytes free of newline translation. The stream is local, so it
        // is flushed and closed when SetUp ends, before a test body reads the file.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(png->begin()), png->GetLength());
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        VideoRecordingGlueTest::TearDown();
    }

    Ref<Game::MeshSprite> sprite;
    std::string path;
};

TEST_F(VideoThumbnailTest, TheThumbnailReportedForTheRecordingIsLoadedOntoTheSprite)
{
    // Beginning a level forgets any earlier thumbnail, so it has to come before the report, not
    // after.
    glue->OnLevelBegun();
    listener->ThumbnailReady(Str(path));
    EXPECT_TRUE(glue->thumbnailReady);
    glue->ShowThumbnail(sprite);
    EXPECT_EQ(Args("LoadThumbnail"), (std::vector<std::string>{path}));
    // The cast yields null for any other kind of texture, so the assert below guards the size
    // checks. The 4 x 2 size ties the texture to the file written in SetUp.
    const Ref<ve::Texture2D> shown = managed::As<ve::Texture2D>(sprite->texture);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->get_width(), 4);
    EXPECT_EQ(shown->get_height(), 2);
    EXPECT_EQ(glue->thumbnailTarget.Get(), sprite.Get());
}

TEST_F(VideoThumbnailTest, ASecondLevelStartedBeforeTheThumbnailArrivedForgetsTheOlderOne)
{
    glue->OnLevelBegun();
    listener->ThumbnailReady(Str(path));
    // The second begin clears the reported path, so ShowThumbnail has nothing to load: it logs the
    // no-thumbnail line but still remembers the sprite as its target.
    glue->OnLevelBegun();
    glue->ShowThumbnail(sprite);
    EXPECT_EQ(RecordingSdk::Journal().Count("LoadThumbnail"), 0);
    EXPECT_TRUE(log.Contains(std::string(GS::kRecNoThumbnail)));
    EXPECT_EQ(glue->thumbnailTarget.Get(), sprite.Get());
    EXPECT_FALSE(sprite->texture);
    EXPECT_EQ(glue->thumbnailPath->ToUtf8(), "");
}

TEST_F(VideoThumbnailTest, AFailedLoadOrAnEmptyPathLeavesTheSpritesTextureAndLogsWhy)
{
    // Serves as an identity marker: comparing pointers after each case shows that the sprite's
    // texture was not replaced, even by an equal one.
    const Ref<ve::Texture2D> before = ve::Texture2D::Create(8, 8);
    sprite->texture = before;
    struct Case
    {
        const char* name;
        std::string reported;
        std::string deviceError;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"the SDK fails", path, "decoder gone", "Video: thumbnail failed: decoder gone"},
        {"the file is gone", path + ".gone", "", "Video: thumbnail failed: cannot read the thumbnail " + path + ".gone"},
        {"an empty path", "", "", std::string(GS::kRecNoThumbnail)},
    };
    for (const Case& c : cases)
    {
        // Reset() is not called between these cases, so the error is assigned every time;
        // otherwise "decoder gone" would carry over into the missing-file case.
        RecordingSdk::Answers().thumbnailError = c.deviceError;
        log.Clear();
        // Each report replaces the path of the case before, with no new level begun in between.
        listener->ThumbnailReady(Str(c.reported));
        glue->ShowThumbnail(sprite);
        EXPECT_TRUE(log.Contains(c.line)) << c.name;
        EXPECT_EQ(sprite->texture.Get(), before.Get()) << c.name;
    }
}

TEST_F(VideoThumbnailTest, NothingIsShownWhileRecordingIsUnavailable)
{
    listener->ThumbnailReady(Str(path));
    // Availability is withdrawn after the report has arrived. ShowThumbnail checks it before
    // anything else: unlike the forgotten-thumbnail case, neither the target is stored nor the
    // no-thumbnail line logged.
    RecordingSdk::Answers().recordingSupported = false;
    glue->ShowThumbnail(sprite);
    EXPECT_EQ(RecordingSdk::Journal().Count("LoadThumbnail"), 0);
    EXPECT_FALSE(glue->thumbnailTarget);
    EXPECT_FALSE(log.Contains(std::string(GS::kRecNoThumbnail)));
}

} // namespace video_recording_glue_tests
