// The clip over a running kit (manual clock, memory output): sample access,
// stream instances, downloads, the queue stream and script clips.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include "Runtime/Audio/AudioChannelOwner.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/Tests/AudioClipTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/CurrentThread.h"

using namespace soundkit;
using audiocliptest::FakeDownload;
using audiocliptest::RampValue;
using audiocliptest::ReadFile;
using audiocliptest::WriteSoundFile;

namespace audioclipkittests
{
// Gives each test a running kit with an empty memory output and puts the global hooks and switches
// back afterwards.
class AudioClipKitTest : public audiocliptest::ClipTest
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
        SetDropAudioChannelFunction(nullptr);
        // Injected failures and call logging are global; a test that ended early must not hand
        // them on to the next.
        ClearInjectedFailures();
        SetCallLogging(false);
        audiocliptest::ClipTest::TearDown();
    }
    static soundkit::System* System() { return GetAudioManager().GetSystem(); }

    // A clip over the bytes of a file written by libsndfile.
    AudioClip& FileClip(const char* name, int format, int frames, int channels)
    {
        // RampValue gives each frame and channel its expected value, so the tests can tell which
        // frame a value came from.
        const std::string path = WriteSoundFile(name, format, frames, channels, 44100, &RampValue);
        const std::vector<uint8_t> bytes = ReadFile(path);
        AudioClip& clip = MakeClip("ramp");
        // Not a fatal check, since those need a function that returns void.
        EXPECT_TRUE(clip.InitFromBytes(name, bytes.data(), bytes.size())) << name;
        return clip;
    }
    static float Rms(const std::vector<float>& samples)
    {
        double sum = 0.0;
        for (float s : samples)
            sum += (double)s * s;
        // The sum is kept in double to hold its precision over long mixes; an empty one gives 0
        // instead of a division by zero.
        return samples.empty() ? 0.0f : (float)std::sqrt(sum / samples.size());
    }
};

TEST_F(AudioClipKitTest, SampleClipReadsItsFormatBack)
{
    struct Case { const char* name; int format; int channels; int type; int kitFormat; int bits; };
    const Case cases[] = {
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 20, 2, 16},
        {"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 20, 2, 16},
        {"mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 14, 0, 0},
    };
    for (const Case& c : cases)
    {
        AudioClip& clip = FileClip(c.name, c.format, 1000, c.channels);
        EXPECT_EQ(clip.GetLoadState(), AudioClip::kLoaded) << c.name;
        EXPECT_EQ(clip.m_Type, c.type) << c.name;
        // A kitFormat of 0 marks a row whose sample format is not checked, as for the Vorbis file.
        if (c.kitFormat != 0)
        {
            EXPECT_EQ(clip.m_Format, c.kitFormat) << c.name;
            EXPECT_EQ(clip.GetBitsPerSample(), c.bits) << c.name;
        }
        EXPECT_EQ(clip.GetChannelCount(), c.channels) << c.name;
        EXPECT_EQ(clip.GetFrequency(), 44100) << c.name;
        EXPECT_EQ(clip.GetSampleCount(), 1000u) << c.name;
        // 1000 / 44100 is about 0.0227 s, and 2 ms of tolerance allow for rounding.
        EXPECT_NEAR(clip.GetLengthSeconds(), 1000.0f / 44100.0f, 0.002f) << c.name;
        EXPECT_TRUE(clip.GetAudioData().empty()) << c.name; // the sample holds its own copy
        EXPECT_TRUE(clip.IsReady());
    }
}

TEST_F(AudioClipKitTest, UnreadableBytesLeaveTheClipSilentWithTheKitError)
{
    AudioClip& clip = MakeClip();
    const UInt8 junk[64] = {1, 2, 3};
    // 64 bytes, the first three set and the rest zero, which no decoder should accept.
    EXPECT_FALSE(clip.InitFromBytes("junk.wav", junk, sizeof(junk)));
    EXPECT_EQ(clip.GetSound(), nullptr);
    EXPECT_NE(GetAudioManager().GetLastErrorCode(), kOK);
    EXPECT_EQ(GetAudioManager().GetLastErrorText(), KitErrorText(GetAudioManager().GetLastErrorCode()));
    // Without a sound the clip gives a null channel, which callers have to test for.
    EXPECT_TRUE(clip.CreateChannel().IsNull());
    float out[4] = {};
    clip.GetData(out, 4, 0); // nothing without a sound
}

TEST_F(AudioClipKitTest, GetDataLongerThanTheClipWarnsAndCopiesTheClip)
{
    for (int channels : {1, 2})
    {
        AudioClip& clip = FileClip(channels == 1 ? "get1.wav" : "get2.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, channels);
        // Room for 1200 frames in a clip of 1000. The 9.0 marks values that were not written.
        std::vector<float> out(1200 * channels, 9.0f);
        LogCapture log;
        clip.ScriptGetData(out.data(), out.size(), 0);
        // The message counts frames: it says 1000 for the stereo clip too, though 2000 values were
        // copied.
        EXPECT_TRUE(log.Contains("Data longer than the AudioClip: ramp. 1000 sample(s) copied")) << log.Console();
        for (int i = 0; i < 1000; ++i)
            for (int c = 0; c < channels; ++c)
                ASSERT_FLOAT_EQ(out[i * channels + c], RampValue(i, c)) << i << " " << c;
        // The first value past the clip: index 1000 for mono, 2000 for stereo.
        EXPECT_EQ(out[1000 * channels], 9.0f); // past the clip: untouched
    }
}

TEST_F(AudioClipKitTest, GetDataNearTheEndWrapsToTheStart)
{
    AudioClip& clip = FileClip("wrap.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 2);
    std::vector<float> out(20, 9.0f);
    LogCapture log;
    // 20 values are 10 stereo frames: 995 to 999 and then 0 to 4. Wrapping is regular behaviour,
    // so nothing may be logged.
    clip.ScriptGetData(out.data(), out.size(), 995);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    for (int k = 0; k < 10; ++k)
    {
        const int frame = (995 + k) % 1000;
        EXPECT_FLOAT_EQ(out[k * 2], RampValue(frame, 0)) << k;
        EXPECT_FLOAT_EQ(out[k * 2 + 1], RampValue(frame, 1)) << k;
    }
}

TEST_F(AudioClipKitTest, OffsetsOutsideTheClipAreRefusedByTheLock)
{
    AudioClip& clip = FileClip("outside.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100, 1);
    // Just below the range, just past it (100 frames end at 99), and the largest int, to which no
    // length can be added without overflow.
    for (int offset : {-1, 100, 0x7fffffff})
    {
        float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
        LogCapture log;
        clip.GetData(out, 4, offset);
        EXPECT_TRUE(log.Contains(KitErrorText(kErrInvalidParam))) << offset << ": " << log.Console();
        // The buffer keeps its 9.0: a refused lock copies nothing.
        EXPECT_EQ(out[0], 9.0f) << offset;
    }
    // SetData shrinks to nothing past the end: only the warning.
    const float in[2] = {0.5f, 0.5f};
    LogCapture log;
    // At offset 100 of 100 frames no room is left, so both values are discarded and the kit is not
    // asked for a lock; hence no kit error.
    clip.SetData(in, 2, 100);
    EXPECT_TRUE(log.Contains("Data too long to fit the audioclip: ramp. 2 sample(s) discarded"));
    EXPECT_FALSE(log.Contains(KitErrorText(kErrInvalidParam)));
}

TEST_F(AudioClipKitTest, SetDataPastTheEndWritesUpToTheEndAndWarns)
{
    AudioClip& clip = FileClip("set.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1);
    std::vector<float> in(25, 0.5f);
    {
        LogCapture log;
        // 990 + 25 runs 15 frames past the end: 10 are written and 15 discarded.
        clip.ScriptSetData(in.data(), in.size(), 990);
        EXPECT_TRUE(log.Contains("Data too long to fit the audioclip: ramp. 15 sample(s) discarded")) << log.Console();
    }
    std::vector<float> out(1000);
    clip.ScriptGetData(out.data(), out.size(), 0);
    EXPECT_FLOAT_EQ(out[989], RampValue(989, 0));
    for (int i = 990; i < 1000; ++i)
        EXPECT_FLOAT_EQ(out[i], 0.5f) << i;
    // Wrapped, the 15 extra values would have landed in frames 0 to 14, so the two ends of that
    // range are checked.
    EXPECT_FLOAT_EQ(out[0], RampValue(0, 0)); // nothing wrapped
    EXPECT_FLOAT_EQ(out[14], RampValue(14, 0));
}

TEST_F(AudioClipKitTest, SetDataSaturatesInTheClipsFormat)
{
    // Signed samples reach -1 exactly but stop one step short of +1, so top is the largest value
    // each format can give back: 127/128 = 0.9921875 for 8 bits.
    struct Case { const char* name; int format; int kitFormat; float top; };
    const Case cases[] = {
        {"sat8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 127.0f / 128.0f},
        {"sat16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 32767.0f / 32768.0f},
        {"sat32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 4, (float)(2147483647.0 / 2147483648.0)},
    };
    for (const Case& c : cases)
    {
        AudioClip& clip = FileClip(c.name, c.format, 100, 1);
        // The expected top holds for this format alone, so a file read as another one is reported
        // and skipped.
        if (clip.m_Format != c.kitFormat)
        {
            ADD_FAILURE() << c.name << " reads as format " << clip.m_Format;
            continue;
        }
        // 2 and -2 must stop at the limits; without saturation they would wrap round to other
        // values.
        const float in[4] = {1.0f, -1.0f, 2.0f, -2.0f};
        clip.SetData(in, 4, 0);
        float out[4] = {};
        clip.GetData(out, 4, 0);
        EXPECT_FLOAT_EQ(out[0], c.top) << c.name;
        EXPECT_FLOAT_EQ(out[1], -1.0f) << c.name;
        EXPECT_FLOAT_EQ(out[2], c.top) << c.name;
        EXPECT_FLOAT_EQ(out[3], -1.0f) << c.name;
    }
}

TEST_F(AudioClipKitTest, StreamedClipsRefuseSampleAccess)
{
    const std::string path = WriteSoundFile("region.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1, 44100, &RampValue);
    const UInt32 size = (UInt32)ReadFile(path).size();
    AudioClip& clip = MakeClip();
    clip.m_Stream = AudioClip::kStreamFromDisc;
    // The clip reads a region of a file given by offset and size; here it is the whole file.
    clip.SetExternalData(path.c_str(), 0, size);
    ASSERT_TRUE(clip.Load());
    float data[4] = {};
    LogCapture log;
    clip.GetData(data, 4, 0);
    clip.SetData(data, 4, 0);
    EXPECT_TRUE(log.Contains("Cannot get data from streamed sample"));
    EXPECT_TRUE(log.Contains("Cannot set data on streamed sample"));
}

// Several sources playing one streamed clip: a sound each; a finished one is used again.
TEST_F(AudioClipKitTest, StreamInstancesAreOnePerPlayAndReused)
{
    const std::string path = WriteSoundFile("stream.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000, 1, 44100, &RampValue);
    const UInt32 size = (UInt32)ReadFile(path).size();
    AudioClip& clip = MakeClip();
    clip.m_Stream = AudioClip::kStreamFromDisc;
    clip.SetExternalData(path.c_str(), 0, size);
    ASSERT_TRUE(clip.Load());
    ASSERT_TRUE(clip.IsStreamed());
    // Loading has already made one sound, which counts as the first instance.
    EXPECT_EQ(clip.GetStreamInstanceCount(), 1u);

    Channel first = clip.CreateChannel(); // the loaded sound, paused
    ASSERT_FALSE(first.IsNull());
    // The first play takes the loaded sound, so the count stays at 1.
    EXPECT_EQ(clip.GetStreamInstanceCount(), 1u);
    Channel second = clip.CreateChannel();
    ASSERT_FALSE(second.IsNull());
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    Sound* firstSound = nullptr;
    Sound* secondSound = nullptr;
    first.getCurrentSound(&firstSound);
    second.getCurrentSound(&secondSound);
    EXPECT_NE(firstSound, nullptr);
    EXPECT_NE(firstSound, secondSound);
    uint32_t mode = 0;
    ASSERT_EQ(second.getMode(&mode), kOK);
    // A later instance has to carry the clip's 3D mode just like the loaded one.
    EXPECT_NE(mode & kMode3D, 0u);

    // The first ends: the next play takes its sound again.
    first.setPaused(false);
    // 8192 frames are more than the clip's 4000, so the first channel runs out. The second was
    // never unpaused and stays busy.
    System()->advance(8192);
    bool playing = true;
    // A finished channel's handle may no longer be valid, so an error from the kit also means that
    // it is not playing.
    if (first.isPlaying(&playing) != kOK)
        playing = false;
    ASSERT_FALSE(playing);
    Channel third = clip.CreateChannel();
    ASSERT_FALSE(third.IsNull());
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    Sound* thirdSound = nullptr;
    third.getCurrentSound(&thirdSound);
    // The same pointer proves that the finished sound was used again and not rebuilt.
    EXPECT_EQ(thirdSound, firstSound);

    // Both busy: a third sound.
    Channel fourth = clip.CreateChannel();
    EXPECT_FALSE(fourth.IsNull());
    // The first sound plays for the third channel and the second sound is still held, so one more
    // had to be made.
    EXPECT_EQ(clip.GetStreamInstanceCount(), 3u);

    clip.ReleaseSounds();
    EXPECT_EQ(clip.GetStreamInstanceCount(), 0u);
    EXPECT_EQ(clip.GetSound(), nullptr);
}

TEST_F(AudioClipKitTest, HardwareStreamsBuildASoundPerPlay)
{
    const std::string path = WriteSoundFile("hw.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000, 1, 44100, &RampValue);
    AudioClip& clip = MakeClip();
    clip.m_UseHardware = true;
    clip.SetExternalData(path.c_str(), 0, (UInt32)ReadFile(path).size());
    ASSERT_TRUE(clip.Load());
    EXPECT_EQ(clip.GetSound(), nullptr); // read its format, then let it go
    EXPECT_EQ(clip.GetStreamInstanceCount(), 0u);
    EXPECT_EQ(clip.GetChannelCount(), 1);
    Channel first = clip.CreateChannel();
    ASSERT_FALSE(first.IsNull());
    // The sound is built by CreateChannel, since loading kept none.
    Sound* firstSound = clip.GetSound();
    ASSERT_NE(firstSound, nullptr);
    Channel second = clip.CreateChannel();
    ASSERT_FALSE(second.IsNull());
    // Hardware clips stay out of the instance list: each play replaces the clip's one sound.
    EXPECT_EQ(clip.GetStreamInstanceCount(), 0u);
    bool playing = true;
    EXPECT_NE(first.isPlaying(&playing), kOK); // its sound was released for the new play
}

TEST_F(AudioClipKitTest, SetThreeDReachesTheSoundAndItsChannels)
{
    const std::string path = WriteSoundFile("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1, 44100, &RampValue);
    AudioClip& clip = MakeClip();
    clip.m_Stream = AudioClip::kStreamFromDisc;
    clip.SetExternalData(path.c_str(), 0, (UInt32)ReadFile(path).size());
    ASSERT_TRUE(clip.Load());
    Channel channel = clip.CreateChannel();
    // Called after the channel exists, so the change has to reach a channel that is already there.
    clip.SetThreeD(false);
    uint32_t mode = 0;
    ASSERT_EQ(channel.getMode(&mode), kOK);
    EXPECT_NE(mode & kMode2D, 0u);
    EXPECT_EQ(mode & kMode3D, 0u);
    // The mode for later sounds must follow the change as well.
    EXPECT_EQ(clip.CalculateMode() & kMode3D, 0u);
}

TEST_F(AudioClipKitTest, CompleteDownloadLoadsOnceDone)
{
    // Written at 22050 Hz, so the frequency read below must come from the file and not from a
    // usual 44100.
    const std::vector<uint8_t> bytes = ReadFile(WriteSoundFile("dl.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2000, 1, 22050, &RampValue));
    FakeDownload download("http://host/sounds/dl.wav?");
    AudioClip& clip = MakeClip();
    ASSERT_TRUE(clip.InitFromDownload(&download, false, false, 20));
    // A download that is not streamed has to be complete before the clip can load it; the same
    // question gives true once it is done.
    EXPECT_FALSE(clip.IsReady());
    download.Feed(bytes);
    download.progress = 1.0f;
    download.done = true;
    EXPECT_TRUE(clip.IsReady());
    EXPECT_EQ(clip.GetSampleCount(), 2000u);
    EXPECT_EQ(clip.GetFrequency(), 22050);
    EXPECT_EQ(clip.GetStreamInstanceCount(), 1u);
    EXPECT_FALSE(clip.CreateChannel().IsNull());
    DestroyObjects(); // before the download goes
}

TEST_F(AudioClipKitTest, StreamingDownloadPlaysThroughTheFileCallbacks)
{
    // A square wave that changes sign every 20 frames. Its level is 0.5 throughout, far above the
    // 0.1 asked for below.
    const std::vector<uint8_t> bytes = ReadFile(WriteSoundFile("sdl.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20000, 1, 44100,
                                                               [](int i, int) { return (i / 20) % 2 ? 0.5f : -0.5f; }));
    // With the exact length the stream plays. With an estimate (or none:
    // progress 0, the largest size) the callbacks still answer sanely; the
    // WAV decoder then finds the file shorter than told and stays silent.
    struct Case { float progress; bool sounds; };
    // Progress lets the clip estimate the full size from the bytes that are there: at 1 it is
    // exact, while at 0.5 it comes out at twice the real size.
    for (Case c : {Case{1.0f, true}, {0.5f, false}, {0.0f, false}})
    {
        FakeDownload download("http://host/sdl.wav");
        download.Feed(bytes);
        download.progress = c.progress;
        AudioClip& clip = MakeClip();
        ASSERT_TRUE(clip.InitFromDownload(&download, false, true, 0));
        ASSERT_TRUE(clip.IsReady());
        EXPECT_EQ(clip.GetStreamInstanceCount(), 0u);
        Sound* loaded = clip.GetSound();
        Channel channel = clip.CreateChannel(); // a fresh sound for every play
        ASSERT_FALSE(channel.IsNull()) << c.progress;
        EXPECT_NE(clip.GetSound(), loaded);
        channel.setPaused(false);
        System()->clearMemoryOutput();
        System()->advance(4096);
        // Sound is required only for the exact length; the other cases just have to get through
        // the callbacks.
        if (c.sounds)
        {
            EXPECT_GT(Rms(System()->getMemoryOutput()), 0.1f) << c.progress;
        }
        // The bytes are read under the download's lock, so a count above 0 shows that the
        // callbacks reached it.
        EXPECT_GT(download.locks.load(), 0);
        DestroyObjects(); // before the download goes
    }
}

TEST_F(AudioClipKitTest, QueueStreamReadsWhatIsQueued)
{
    AudioClip& clip = MakeClip();
    // A queue stream has no download behind it; its 22050 Hz mono format is fixed before any data
    // arrives.
    ASSERT_TRUE(clip.InitFromDownload(nullptr, true, false, 0));
    ASSERT_NE(clip.GetSound(), nullptr);
    EXPECT_EQ(clip.GetFrequency(), 22050);
    EXPECT_EQ(clip.GetChannelCount(), 1);
    // One second at 22050 Hz, 44100 bytes in all, changing sign every 10 samples.
    std::vector<int16_t> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 10) % 2 ? 16000 : -16000;
    clip.QueueData(reinterpret_cast<const UInt8*>(samples.data()), samples.size() * 2);
    // Taken before the channel is made, so bytes used at its creation count as read too.
    const size_t queued = clip.GetQueuedBytes();
    Channel channel = clip.CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    channel.setPaused(false);
    System()->clearMemoryOutput();
    System()->advance(8192);
    EXPECT_LT(clip.GetQueuedBytes(), queued);
    // The stream has to take whole 16-bit samples; an odd count would leave the next read starting
    // in the middle of one.
    EXPECT_EQ((queued - clip.GetQueuedBytes()) % 2, 0u);
    EXPECT_GT(Rms(System()->getMemoryOutput()), 0.1f);
    // A queue has no known end, so its length is reported as 0.
    EXPECT_EQ(clip.GetLengthSeconds(), 0.0f);
}

TEST_F(AudioClipKitTest, TrackerDownloadLoadsOnlyWhenComplete)
{
    // The extension is in capitals, so recognising the tracker file must not depend on case.
    FakeDownload download("http://host/Music/Empty.XM");
    download.Feed(audiocliptest::MinimalXM());
    download.progress = 1.0f;
    download.done = true;
    AudioClip& streamed = MakeClip();
    {
        LogCapture log;
        // Refused although all the data is there: it is the request to stream that tracker files
        // do not allow.
        EXPECT_FALSE(streamed.InitFromDownload(&download, false, true, 0));
        EXPECT_TRUE(log.Contains("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime"));
    }
    AudioClip& complete = MakeClip();
    ASSERT_TRUE(complete.InitFromDownload(&download, false, false, 0));
    // The call passed 0, so the type was worked out by the clip.
    EXPECT_EQ(complete.m_Type, 21);
    EXPECT_TRUE(complete.IsReady());
    EXPECT_NE(complete.GetSound(), nullptr);
    // Only the complete clip holds the download; the refused one must not have kept a reference.
    EXPECT_EQ(download.references.load(), 1);
    DestroyObjects(); // before the download goes
    EXPECT_EQ(download.references.load(), 0);
}

TEST_F(AudioClipKitTest, PathsReachTheKitAsUnicode)
{
    // The escapes spell the name in UTF-8. The three-byte character lies outside Latin-1, so a
    // path squeezed through one byte per character would not find the file. A hex escape also
    // takes in hex digits that follow it, so check the next letter when changing the name.
    const std::string path = WriteSoundFile("Kl\xc3\xa4nge \xe2\x99\xab.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 500, 1, 44100, &RampValue);
    AudioClip& clip = MakeClip();
    clip.SetExternalData(path.c_str(), 0, (UInt32)ReadFile(path).size());
    ASSERT_TRUE(clip.Load()) << GetAudioManager().GetLastErrorText();
    EXPECT_EQ(clip.GetSampleCount(), 500u);
}

TEST_F(AudioClipKitTest, CreateFailuresBecomeTheLastErrorAndFormatErrorsRetryOnce)
{
    const std::vector<uint8_t> bytes = ReadFile(WriteSoundFile("fail.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100, 1, 44100, &RampValue));
    struct Case { Result injected; int creates; bool loads; };
    // A memory error is final after one create call; a format error earns exactly one more try.
    for (Case c : {Case{kErrMemory, 1, false}, {kErrFormat, 2, true}})
    {
        AudioClip& clip = MakeClip();
        clip.SetAudioData(bytes.data(), bytes.size());
        SetCallLogging(true);
        // Empties the log, so the count below covers this load alone.
        TakeCallLog();
        InjectFailure("System::createSound", c.injected);
        const bool loaded = clip.Load();
        // Taken right after Load, so the checks below read a list that later calls cannot change.
        const std::vector<std::string> calls = TakeCallLog();
        SetCallLogging(false);
        ClearInjectedFailures();
        EXPECT_EQ((int)std::count(calls.begin(), calls.end(), "System::createSound"), c.creates) << c.injected;
        if (!c.loads)
        {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(GetAudioManager().GetLastErrorCode(), c.injected);
            EXPECT_EQ(GetAudioManager().GetLastErrorText(), KitErrorText(c.injected));
        }
        else
        {
            // The retry suggests MPEG; the kit may still refuse the bytes, but never a third time.
            EXPECT_EQ(loaded, clip.GetSound() != nullptr);
            // A sound from the second try must also have had its mode set afterwards.
            if (loaded)
            {
                EXPECT_NE(std::find(calls.begin(), calls.end(), "Sound::setMode"), calls.end());
            }
        }
    }
}

TEST_F(AudioClipKitTest, PostLoadAndAudioRestart)
{
    const std::string path = WriteSoundFile("life.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 500, 1, 44100, &RampValue);
    const std::vector<uint8_t> bytes = ReadFile(path);
    struct Case { int mode; bool loads; };
    // A mode with the 4 in it loads nothing, alone or together with 1; the other two load.
    for (Case c : {Case{0, true}, {1, true}, {4, false}, {4 | 1, false}})
    {
        AudioClip& clip = MakeClip();
        clip.SetAudioData(bytes.data(), bytes.size());
        clip.PostLoad(c.mode);
        EXPECT_EQ(clip.GetSound() != nullptr, c.loads) << c.mode;
    }
    AudioClip& threaded = MakeClip();
    threaded.SetAudioData(bytes.data(), bytes.size());
    threaded.PostLoadThreaded();
    Sound* const loadedThreaded = threaded.GetSound();
    EXPECT_NE(loadedThreaded, nullptr);
    // The main thread's integration of the threaded read keeps that sound (its bytes are the sound's now).
    threaded.PostLoad(2 | 1);
    // The same pointer shows that the sound was kept, not released and loaded again.
    EXPECT_EQ(threaded.GetSound(), loadedThreaded);
    EXPECT_EQ(threaded.GetLoadState(), AudioClip::kLoaded);
    // A threaded read whose load failed loads on the main thread.
    AudioClip& retried = MakeClip();
    retried.SetAudioData(bytes.data(), bytes.size());
    // The same mode as above but with no sound from a threaded read, so PostLoad has to load here.
    retried.PostLoad(2 | 1);
    EXPECT_NE(retried.GetSound(), nullptr);

    // A restart releases every clip's sounds and loads those that can again.
    AudioClip& region = MakeClip();
    region.SetExternalData(path.c_str(), 0, (UInt32)bytes.size());
    ASSERT_TRUE(region.Load());
    AudioClip& script = MakeClip();
    script.InitInternal("gen", 100, 1, 44100, false, true);
    ASSERT_NE(script.GetSound(), nullptr);
    // The clips outlive the system but their sounds do not: each has to let go of its own before
    // the kit closes.
    GetAudioManager().CloseAudioSystem();
    EXPECT_EQ(region.GetSound(), nullptr);
    EXPECT_EQ(region.GetStreamInstanceCount(), 0u);
    EXPECT_EQ(script.GetSound(), nullptr);
    EXPECT_EQ(threaded.GetLoadState(), AudioClip::kNotLoaded);
    GetAudioManager().ReloadAudioSystem();
    // Both can be made again without kept bytes: one from its file, the other from the settings
    // passed to InitInternal.
    EXPECT_NE(region.GetSound(), nullptr);
    EXPECT_NE(script.GetSound(), nullptr);
}

namespace
{
std::vector<std::pair<uintptr_t, bool>> g_Dropped;
// Only notes the call and leaves the channel playing, so the test can drop the same channel again
// through the default.
void RecordDrop(uintptr_t owner, Channel channel) { g_Dropped.push_back({owner, channel.IsNull()}); }
} // namespace

TEST_F(AudioClipKitTest, ChannelOwnersAndTheirDropHook)
{
    AudioClip& clip = FileClip("owner.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1);
    // Aligned to 8, so the low bits of its address are zero and the one-shot bit can be added
    // without changing the address.
    alignas(8) static int record = 0;
    struct Case { uintptr_t owner; bool oneShot; };
    const uintptr_t recordOwner = reinterpret_cast<uintptr_t>(&record) | kAudioChannelOneShotBit;
    // One owner is a plain address, the other an address with the one-shot bit; the bit alone
    // decides what IsOneShotChannelOwner answers.
    for (Case c : {Case{reinterpret_cast<uintptr_t>(&clip), false}, {recordOwner, true}})
    {
        Channel channel = clip.CreateChannel();
        ASSERT_FALSE(channel.IsNull());
        SetAudioChannelOwner(channel, c.owner);
        EXPECT_EQ(GetAudioChannelOwner(channel), c.owner);
        EXPECT_EQ(IsOneShotChannelOwner(c.owner), c.oneShot);
        if (c.oneShot)
        {
            // Takes the bit off again and must give back the exact address.
            EXPECT_EQ(OneShotRecordOfOwner(c.owner), reinterpret_cast<uintptr_t>(&record));
        }

        g_Dropped.clear();
        SetDropAudioChannelFunction(&RecordDrop);
        DropAudioChannel(c.owner, channel);
        ASSERT_EQ(g_Dropped.size(), 1u);
        EXPECT_EQ(g_Dropped[0].first, c.owner);
        SetDropAudioChannelFunction(nullptr); // the default stops the channel
        DropAudioChannel(c.owner, channel);
        bool playing = true;
        // An error here means that the handle has gone, which counts as stopped.
        if (channel.isPlaying(&playing) != kOK)
            playing = false;
        EXPECT_FALSE(playing);
        EXPECT_EQ(GetAudioChannelOwner(channel), 0u); // gone
    }
}

// Script reader hooks: a constant signal, with where and how they were called.
class ConstantReader : public AudioScriptingHooks
{
public:
    // The tag's address serves as the domain: nothing reads through it, it is only compared.
    void* CurrentScriptingDomain() override { return &domainTag; }
    bool ReadClipSamples(AudioClip& clip, void* domain, float* out, uint32_t samples) override
    {
        ++reads;
        if (domain != &domainTag)
            wrongDomain = true;
        if (samples > largest)
            largest = samples;
        if (!CurrentThreadIsMainThread())
            offMain = true;
        // Returns before it writes, so a failing read leaves the caller's buffer as it was.
        if (fail)
            return false;
        // samples counts values over all channels, so a stereo ask is filled by the same loop.
        for (uint32_t i = 0; i < samples; ++i)
            out[i] = 0.25f;
        return true;
    }
    void SetClipPosition(AudioClip&, void* domain, int position) override
    {
        ++positions;
        lastPosition = position;
    }
    int domainTag = 0;
    // Atomic because the kit may call the reader from its stream thread while the test reads
    // these.
    std::atomic<int> reads{0};
    std::atomic<int> positions{0};
    std::atomic<int> lastPosition{-1};
    std::atomic<uint32_t> largest{0};
    std::atomic<bool> wrongDomain{false};
    std::atomic<bool> offMain{false};
    std::atomic<bool> fail{false};
};

TEST_F(AudioClipKitTest, ScriptStreamIsFedByTheReader)
{
    ConstantReader hooks;
    // Installed before InitInternal, which takes the domain from the hooks and may read at once.
    SetAudioScriptingHooks(&hooks);
    AudioClip& clip = MakeClip();
    clip.InitInternal("generated", 44100, 1, 44100, false, true);
    ASSERT_NE(clip.GetSound(), nullptr);
    EXPECT_EQ(clip.GetScriptingDomain(), &hooks.domainTag);
    EXPECT_EQ(clip.GetSampleCount(), 44100u);
    Channel channel = clip.CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    channel.setPaused(false);
    System()->clearMemoryOutput();
    System()->advance(8192);
    EXPECT_GT(hooks.reads.load(), 0);
    EXPECT_FALSE(hooks.wrongDomain.load());
    // The mix may ask for more in total, but no single call may exceed the reader's limit.
    EXPECT_LE(hooks.largest.load(), AudioClip::kScriptReaderSamples);
    const std::vector<float> mix = System()->getMemoryOutput();
    ASSERT_FALSE(mix.empty());
    EXPECT_GT(Rms(mix), 0.1f);
}

TEST_F(AudioClipKitTest, ScriptSampleIsReadAtCreation)
{
    ConstantReader hooks;
    SetAudioScriptingHooks(&hooks);
    AudioClip& clip = MakeClip();
    // The last argument is false, so this is a sample and not a stream: the reader fills it during
    // this call, before any channel exists.
    clip.InitInternal("sample", 1000, 2, 44100, true, false);
    ASSERT_NE(clip.GetSound(), nullptr);
    EXPECT_GT(hooks.reads.load(), 0);
    EXPECT_FALSE(clip.IsStreamed());
    EXPECT_EQ(clip.GetChannelCount(), 2);
    // Float samples keep 0.25 and 0.75 exactly, so what is written can be compared with what is
    // read back.
    EXPECT_EQ(clip.m_Format, kFormatPCMFloat);
    float out[8] = {};
    // GetData counts frames, unlike ScriptGetData, which takes the number of values: 4 frames from
    // 996 end exactly at 1000 and fill 8 stereo values.
    clip.GetData(out, 4, 996);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 0.25f);
    const float in[2] = {0.75f, -0.75f};
    // One frame, so both values go in, one to each channel.
    clip.SetData(in, 1, 0);
    clip.GetData(out, 1, 0);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], -0.75f);
}

TEST_F(AudioClipKitTest, ReaderCallbacksSplitLargeAsksAndPassPositions)
{
    ConstantReader hooks;
    SetAudioScriptingHooks(&hooks);
    AudioClip& clip = MakeClip();
    clip.InitInternal("direct", 44100, 1, 44100, false, true);
    ASSERT_NE(clip.GetSound(), nullptr);
    // Creating the stream may already have read, so the counts start over before the direct call.
    hooks.reads = 0;
    hooks.largest = 0;
    std::vector<float> buffer(10000, 9.0f);
    // The kit passes its length in bytes: 10000 floats are 40000.
    EXPECT_EQ(AudioClip::ScriptRead(clip.GetSound(), buffer.data(), (uint32_t)(buffer.size() * 4)), kOK);
    EXPECT_EQ(hooks.reads.load(), 3); // 4096 + 4096 + 1808
    EXPECT_EQ(hooks.largest.load(), AudioClip::kScriptReaderSamples);
    // The last value shows that each piece was written behind the one before and not over it.
    EXPECT_FLOAT_EQ(buffer[9999], 0.25f);
    hooks.fail = true;
    std::fill(buffer.begin(), buffer.end(), 9.0f);
    // 64 bytes are 16 floats. A failed reader still gives kOK, so the kit does not see an error.
    EXPECT_EQ(AudioClip::ScriptRead(clip.GetSound(), buffer.data(), 64), kOK);
    EXPECT_FLOAT_EQ(buffer[0], 9.0f); // an exception leaves the buffer as it was
    EXPECT_EQ(AudioClip::ScriptSetPosition(clip.GetSound(), 0, 0xffffffffu, kTimeUnitPCM), kOK);
    // A plain cast of 0xffffffff to int would give the script -1.
    EXPECT_EQ(hooks.lastPosition.load(), 0x7fffffff); // saturates to int
}
} // namespace audioclipkittests
