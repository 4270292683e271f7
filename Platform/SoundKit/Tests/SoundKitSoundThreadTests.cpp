// Sounds on the real-time clock: the stream thread fills streams and calls
// the readers while the main thread plays and releases them mid-stream.

#include "Platform/SoundKit/Tests/SoundKitSoundTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace soundkit;
using namespace soundtest;

namespace
{
struct CountingReader
{
    // Atomic because the stream thread adds to it while the main thread polls it.
    std::atomic<int> reads{0};
    static Result Read(Sound* sound, void* data, uint32_t bytes)
    {
        // The callback is static, so it finds its counter through the sound's user data, set from
        // userData when the stream was created. It must fill the whole buffer; zeros are silence
        // in 16-bit PCM.
        void* user = nullptr;
        sound->getUserData(&user);
        static_cast<CountingReader*>(user)->reads.fetch_add(1);
        std::memset(data, 0, bytes);
        return kOK;
    }
};

TEST(SoundThreadTest, ReleaseWhileTheStreamThreadFills)
{
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setOutput(kOutputNoSound), kOK);
    ASSERT_EQ(system->init(32, 0, nullptr), kOK);
    WavFixture wav = MakeWav(50000, 2);
    // One system serves all three rounds, so a release in mid-stream must also leave it fit for
    // new sounds. The reader and the fake file live on this round's stack: the sounds that use
    // them have to be released before the round ends.
    for (int round = 0; round < 3; ++round)
    {
        CountingReader reader;
        CreateSoundExInfo user;
        user.format = kFormatPCM16;
        user.numChannels = 1;
        user.defaultFrequency = 44100;
        user.decodeBufferSize = 2048;
        user.pcmReadCallback = &CountingReader::Read;
        user.userData = &reader;
        CreateSoundExInfo bytes;
        bytes.length = static_cast<uint32_t>(wav.bytes.size());
        FakeFile fake;
        fake.bytes = wav.bytes;
        CreateSoundExInfo callbacks;
        fake.Attach(callbacks);

        // Four kinds of source play at once: a user callback, a memory stream, a stream through
        // file callbacks and a plain sound. All loop, so none runs out before its release.
        Sound* sounds[4] = {};
        ASSERT_EQ(system->createStream(nullptr, kModeOpenUser | kModeLoopNormal, &user, &sounds[0]), kOK);
        ASSERT_EQ(system->createStream(reinterpret_cast<const char*>(wav.bytes.data()), kModeOpenMemory | kModeLoopNormal,
                                       &bytes, &sounds[1]),
                  kOK);
        ASSERT_EQ(system->createStream("file", kModeLoopNormal, &callbacks, &sounds[2]), kOK);
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wav.bytes.data()), kModeOpenMemory | kModeLoopNormal,
                                      &bytes, &sounds[3]),
                  kOK);
        for (Sound* sound : sounds)
        {
            Channel channel;
            ASSERT_EQ(system->playSound(kChannelFree, sound, false, &channel), kOK);
        }
        // Until the stream thread has called the reader (bounded).
        for (int wait = 0; wait < 500 && reader.reads.load() < 3; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The wait gives up after 500 sleeps of 10 ms, about 5 seconds, so a stalled stream thread
        // fails here instead of hanging the test.
        EXPECT_GE(reader.reads.load(), 3);
        for (Sound* sound : sounds)
            EXPECT_EQ(sound->release(), kOK);
        // Sampled only after every release has returned. A read still under way or queued would
        // raise the count during the sleep.
        const int after = reader.reads.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(reader.reads.load(), after); // released: no read after
        EXPECT_EQ(fake.closes, 1);
    }
    EXPECT_EQ(system->release(), kOK);
}
} // namespace
