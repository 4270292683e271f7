/*
 * Drives the module's interface with sound bytes in memory, a download object and bare extension
 * strings, and checks the clip, null or flag that comes back. The good sounds are written to disk
 * by the support code and read back as bytes. A returned clip belongs to the test, which destroys
 * it before its source data goes out of scope.
 */
#include "Runtime/Audio/Tests/AudioClipTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Scene/DestroyObject.h"

namespace audiotest
{
namespace
{
class AudioModuleClipTest : public AudioTest
{
};

TEST_F(AudioModuleClipTest, AClipFromAFileIsA2DStreamNamedByItsLastPathComponent)
{
    const std::string path = audiocliptest::WriteSoundFile("module-tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4410, 1,
                                                           44100, &audiocliptest::RampValue);
    const std::vector<uint8_t> bytes = audiocliptest::ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    IAudio& audio = *GetIAudio();
    // The bytes carry the sound; of the path given here only the part after the last slash is
    // kept, as the clip's name.
    AudioClip* clip = audio.CreateAudioClipFromFile("some/folder/module-tone.wav", bytes.data(), bytes.size());
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "module-tone.wav");
    EXPECT_FALSE(clip->m_3D);
    EXPECT_FALSE(clip->m_UseHardware);
    EXPECT_EQ(clip->m_Stream, 1);
    EXPECT_NE(clip->GetSound(), nullptr);
    DestroyObjectChecked(clip);

    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } failures[] = {
        {"empty.wav", {}},
        {"noise.wav", std::vector<uint8_t>(64, 0x5a)},
    };
    // No bytes at all, and 64 equal bytes with no sound header: both must give null.
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.name);
        EXPECT_EQ(audio.CreateAudioClipFromFile(failure.name, failure.bytes.data(), failure.bytes.size()), nullptr);
    }
}

TEST_F(AudioModuleClipTest, AClipFromADownloadThatCannotBeTypedIsDestroyed)
{
    IAudio& audio = *GetIAudio();
    audiocliptest::FakeDownload untyped("http://host/stream");
    // Counted beforehand, so clips left by anything else do not matter: an equal count afterwards
    // shows the failed call left no clip behind.
    const int before = FindAllDerivedObjects(kAudioClipClassID, nullptr, false);
    EXPECT_EQ(audio.CreateAudioClipFromDownload(untyped, true, true, 0), nullptr);
    EXPECT_EQ(FindAllDerivedObjects(kAudioClipClassID, nullptr, false), before);

    const std::string path = audiocliptest::WriteSoundFile("module-download.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4410,
                                                           1, 44100, &audiocliptest::RampValue);
    audiocliptest::FakeDownload download("http://host/module-download.wav");
    download.Feed(audiocliptest::ReadFile(path));
    download.progress = 1.0f;
    download.done = true;
    AudioClip* clip = audio.CreateAudioClipFromDownload(download, false, false, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->m_3D);
    // The clip refers to the test's own local download, so it has to be destroyed while that still
    // exists.
    EXPECT_EQ(clip->GetDownload(), &download);
    DestroyObjectChecked(clip);
}

TEST_F(AudioModuleClipTest, PlayableExtensions)
{
    IAudio& audio = *GetIAudio();
    // Upper-case MP3 passes, so letter case does not count; an empty extension is refused like an
    // unknown one.
    const struct
    {
        const char* extension;
        bool playable;
    } cases[] = {{"wav", true}, {"MP3", true}, {"xm", true}, {"ogg", false}, {"txt", false}, {"", false}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.extension);
        EXPECT_EQ(audio.IsAudioFormatSupported(entry.extension), entry.playable);
    }
    EXPECT_FALSE(audio.IsAudioFormatSupported(nullptr));
}
} // namespace
} // namespace audiotest
