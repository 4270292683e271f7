// Streams: the decode ring against the sample's frames, one cursor, seeks
// on the stream thread, and file callbacks that hold data back.

#include "Platform/SoundKit/Tests/SoundKitSoundTestSupport.h"

using namespace soundkit;
using namespace soundtest;

namespace
{
struct RingCase
{
    uint32_t decodeBufferSize;
    uint32_t block;
};

// Any ring size and read size give the file's frames, then the end.
TEST(SoundStreamTest, RingGivesTheFrames)
{
    WavFixture wav = MakeWav(30011, 2);
    const RingCase cases[] = {{0, 1024}, {300, 1024}, {256, 100}, {100000, 4096}, {4096, 1}};
    for (const RingCase& c : cases)
    {
        SCOPED_TRACE(c.decodeBufferSize);
        CreateSoundExInfo ex;
        ex.length = static_cast<uint32_t>(wav.bytes.size());
        ex.decodeBufferSize = c.decodeBufferSize;
        SoundHandle h;
        ASSERT_EQ(TestSystem()->createStream(reinterpret_cast<const char*>(wav.bytes.data()), kModeOpenMemory, &ex,
                                             &h.sound),
                  kOK);
        EXPECT_TRUE(h.kit()->IsStream());
        bool ended = false;
        std::vector<float> got = ReadStreamFrames(h.kit(), 1000000, &ended, c.block);
        EXPECT_TRUE(ended);
        EXPECT_EQ(got, wav.samples);
    }
}

// One cursor: a second voice is refused; a new one starts at the start; a
// seek takes effect at the next fill and reads on from there.
TEST(SoundStreamTest, OneCursorAndSeeks)
{
    WavFixture wav = MakeWav(20000, 1);
    CreateSoundExInfo ex;
    ex.length = static_cast<uint32_t>(wav.bytes.size());
    SoundHandle h;
    ASSERT_EQ(TestSystem()->createStream(reinterpret_cast<const char*>(wav.bytes.data()), kModeOpenMemory, &ex, &h.sound),
              kOK);
    KitSound* sound = h.kit();
    VoiceSource* voice = sound->OpenVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->RandomAccess());
    EXPECT_EQ(voice->LengthFrames(), 20000u);
    EXPECT_EQ(sound->OpenVoice(), nullptr);
    std::vector<float> block(500);
    bool ended = false;
    sound->FillAhead();
    ASSERT_EQ(voice->ReadNext(block.data(), 500, &ended), 500u);
    EXPECT_EQ(block[499], wav.samples[499]);

    ASSERT_TRUE(voice->Seek(12345));
    EXPECT_EQ(voice->ReadNext(block.data(), 500, &ended), 0u); // until the stream thread moves it
    EXPECT_FALSE(ended);
    sound->FillAhead();
    ASSERT_EQ(voice->ReadNext(block.data(), 500, &ended), 500u);
    EXPECT_EQ(block[0], wav.samples[12345]);

    sound->CloseVoice(voice);
    voice = sound->OpenVoice();
    ASSERT_NE(voice, nullptr);
    sound->FillAhead();
    ASSERT_EQ(voice->ReadNext(block.data(), 500, &ended), 500u);
    EXPECT_EQ(block[0], wav.samples[0]);
    EXPECT_EQ(block[100], wav.samples[100]);
    sound->CloseVoice(voice);

    // A stream hands out no PCM.
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    EXPECT_EQ(h.sound->lock(0, 100, &p1, &p2, &l1, &l2), kErrUnsupported);
}

struct CallbackCase
{
    const char* name;
    bool shortReadsAnswerEOF; // a download answers 22 on every short read
    uint32_t reported;        // 0: the true size
};

// Callbacks answering 54 hold the stream (silence, not ended) until the data
// comes; 22 at the true end ends it; the frames are the file's, unbroken.
TEST(SoundStreamTest, CallbacksNotReadyThenData)
{
    WavFixture wav = MakeWav(100000, 2); // 400 KB
    const CallbackCase cases[] = {{"file", false, 0}, {"download", true, 0}};
    for (const CallbackCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeFile fake;
        fake.bytes = wav.bytes;
        fake.arrived = 100000;
        fake.shortReadsAnswerEOF = c.shortReadsAnswerEOF;
        fake.reported = c.reported;
        CreateSoundExInfo ex;
        fake.Attach(ex);
        SoundHandle h;
        ASSERT_EQ(TestSystem()->createStream("download", 0, &ex, &h.sound), kOK);
        VoiceSource* voice = h.kit()->OpenVoice();
        ASSERT_NE(voice, nullptr);
        std::vector<float> got, block(2 * 1024);
        bool ended = false;
        int dryReads = 0;
        for (int round = 0; round < 2000 && !ended; ++round)
        {
            // The data arrives in steps, only every tenth round.
            if (round % 10 == 9)
                fake.arrived += 40000;
            h.kit()->FillAhead();
            uint32_t n = voice->ReadNext(block.data(), 1024, &ended);
            dryReads += n == 0 && !ended;
            got.insert(got.end(), block.begin(), block.begin() + n * 2);
        }
        h.kit()->CloseVoice(voice);
        EXPECT_TRUE(ended);
        EXPECT_GT(fake.notReadyAnswers, 0);
        EXPECT_GT(dryReads, 0);
        EXPECT_EQ(got, wav.samples);
    }
}

// The whole data reported but only part there at creation: a sample cannot
// wait and answers 54; with nothing there a stream answers it too.
TEST(SoundStreamTest, NotReadyAtCreation)
{
    WavFixture wav = MakeWav(100000, 2);
    for (uint32_t create : {kModeCreateSample, kModeCreateStream})
    {
        FakeFile fake;
        fake.bytes = wav.bytes;
        fake.arrived = create == kModeCreateSample ? 200000 : 0;
        CreateSoundExInfo ex;
        fake.Attach(ex);
        Sound* sound = nullptr;
        EXPECT_EQ(TestSystem()->createSound("x", create, &ex, &sound), kErrNotReady);
        EXPECT_EQ(sound, nullptr);
        EXPECT_EQ(fake.closes, fake.opens);
    }
}
} // namespace

namespace
{
// Back to the start (a loop) plays on at once from the kept head, and the
// decoder follows on from its end: the frames run on unbroken.
TEST(SoundStreamTest, LoopBackPlaysOnAtOnce)
{
    const int lengths[] = {1000, 30000}; // shorter than the head, and longer
    for (int frames : lengths)
    {
        SCOPED_TRACE(frames);
        WavFixture wav = MakeWav(frames, 1);
        CreateSoundExInfo ex;
        ex.length = static_cast<uint32_t>(wav.bytes.size());
        SoundHandle h;
        ASSERT_EQ(TestSystem()->createStream(reinterpret_cast<const char*>(wav.bytes.data()), kModeOpenMemory, &ex,
                                             &h.sound),
                  kOK);
        VoiceSource* voice = h.kit()->OpenVoice();
        ASSERT_NE(voice, nullptr);
        std::vector<float> got, block(1024);
        bool ended = false;
        for (int pass = 0; pass < 3; ++pass)
        {
            if (pass > 0)
            {
                // The mixer loops: it seeks and reads on in the same block.
                ASSERT_TRUE(voice->Seek(0));
                uint32_t n = voice->ReadNext(block.data(), 1024, &ended);
                EXPECT_EQ(n, static_cast<uint32_t>(std::min(frames, 1024)));
                got.insert(got.end(), block.begin(), block.begin() + n);
            }
            while (!ended)
            {
                h.kit()->FillAhead();
                uint32_t n = voice->ReadNext(block.data(), 1024, &ended);
                got.insert(got.end(), block.begin(), block.begin() + n);
            }
            ended = false;
        }
        ASSERT_EQ(got.size(), static_cast<size_t>(frames) * 3);
        h.kit()->CloseVoice(voice);
        for (size_t i = 0; i < static_cast<size_t>(frames) * 3; ++i)
            ASSERT_EQ(got[i], wav.samples[i % frames]) << i;
    }
}
} // namespace

namespace
{
// A module streamed through callbacks is read whole first: the tracker
// library loads from memory. Until all of it is there the stream answers 54.
TEST(SoundStreamTest, ModuleThroughCallbacksReadsWhole)
{
    std::vector<uint8_t> mod = BuildMod();
    mod.resize(100000, 0); // past the stream's header read
    for (size_t arrived : {size_t(70000), mod.size()})
    {
        FakeFile fake;
        fake.bytes = mod;
        fake.arrived = arrived;
        CreateSoundExInfo ex;
        fake.Attach(ex);
        SoundHandle h;
        ASSERT_EQ(TestSystem()->createStream("m.mod", 0, &ex, &h.sound), arrived < mod.size() ? kErrNotReady : kOK);
        if (!h.sound)
            continue;
        SoundType type;
        h.sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, kSoundTypeMOD);
        EXPECT_NEAR(static_cast<double>(ReadStreamFrames(h.kit()).size() / 2), 0.96 * 44100, 0.05 * 44100);
    }
}
} // namespace
