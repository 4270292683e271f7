// The Sound calls: lock's one or two regions and its limits, lengths in
// every unit, defaults, modes (and later plays using them), release.

#include "Platform/SoundKit/Tests/SoundKitSoundTestSupport.h"

using namespace soundkit;
using namespace soundtest;

namespace
{
// Creates a sound from the fixture's bytes in memory. The extra record is copied, so the caller's
// stays as it was, and its length is replaced by the size of the file. A failed creation is
// reported here, but the test runs on with whatever pointer results. The caller owns the sound.
Sound* MakeSample(const WavFixture& wav, uint32_t mode = 0, CreateSoundExInfo* extra = nullptr)
{
    CreateSoundExInfo ex = extra ? *extra : CreateSoundExInfo();
    ex.length = static_cast<uint32_t>(wav.bytes.size());
    Sound* sound = nullptr;
    EXPECT_EQ(TestSystem()->createSound(reinterpret_cast<const char*>(wav.bytes.data()), kModeOpenMemory | mode, &ex,
                                        &sound),
              kOK);
    return sound;
}

// One call of lock and what it should give. Offsets and lengths are in bytes; secondPointer says
// whether the caller passes places for a second region. A refused call is expected to set both
// lengths to 0.
struct LockCase
{
    uint32_t offset, length;
    bool secondPointer;
    Result result;
    uint32_t len1, len2; // the second region starts at the start
};

// 1000 mono 16-bit frames: 2000 bytes.
TEST(SoundLockTest, OneOrTwoRegions)
{
    WavFixture wav = MakeWav(1000, 1);
    SoundHandle h;
    h.sound = MakeSample(wav);
    ASSERT_NE(h.sound, nullptr);
    // The offset must lie below 2000 and the length between 1 and 2000. A range that passes the
    // end goes on from the start: 1900 + 300 gives 100 bytes up to 2000 and then 200 from byte 0,
    // and 1999 + 2000 gives 1 and 1999. Without a place for the second region such a range is
    // refused, not cut short.
    const LockCase cases[] = {
        {0, 2000, true, kOK, 2000, 0},       {100, 200, true, kOK, 200, 0},     {1800, 200, true, kOK, 200, 0},
        {1900, 300, true, kOK, 100, 200},    {1999, 2000, true, kOK, 1, 1999},  {2000, 10, true, kErrInvalidParam, 0, 0},
        {5000, 10, true, kErrInvalidParam, 0, 0}, {0, 0, true, kErrInvalidParam, 0, 0},
        {0, 2001, true, kErrInvalidParam, 0, 0},  {1900, 300, false, kErrInvalidParam, 0, 0},
        {100, 200, false, kOK, 200, 0},
    };
    void* first = nullptr;
    void* all = nullptr;
    uint32_t allLength = 0;
    // Gives the base address that the pointers below are checked against. This lock stays open
    // through the loop, so the calls there also show that one lock does not shut out another.
    ASSERT_EQ(h.sound->lock(0, 2000, &all, nullptr, &allLength, nullptr), kOK);
    for (const LockCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.length);
        // Starting values that no case expects, so an output the call failed to write shows up. On
        // an error too, the lengths must become 0 and the second pointer null.
        void* p2 = reinterpret_cast<void*>(1);
        uint32_t len1 = 7, len2 = 7;
        Result result = h.sound->lock(c.offset, c.length, &first, c.secondPointer ? &p2 : nullptr, &len1,
                                      c.secondPointer ? &len2 : nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(len1, c.len1);
        if (c.secondPointer)
        {
            EXPECT_EQ(len2, c.len2);
            EXPECT_EQ(p2, c.len2 ? all : nullptr);
        }
        if (result == kOK)
        {
            EXPECT_EQ(first, static_cast<uint8_t*>(all) + c.offset);
            // Hands back exactly the regions lock gave, with null and 0 where there was no second
            // one.
            EXPECT_EQ(h.sound->unlock(first, c.len2 ? p2 : nullptr, len1, c.len2 ? len2 : 0), kOK);
        }
    }
    // A region not of this sound.
    int other = 0;
    // The address of a local variable lies outside the sample, and the next call starts inside it
    // but runs one byte past its 2000.
    EXPECT_EQ(h.sound->unlock(&other, nullptr, 2, 0), kErrInvalidParam);
    EXPECT_EQ(h.sound->unlock(all, nullptr, 2001, 0), kErrInvalidParam);
}

// The locked memory is the sample: what is written there plays.
TEST(SoundLockTest, WritesReachTheVoices)
{
    WavFixture wav = MakeWav(1000, 1);
    SoundHandle h;
    h.sound = MakeSample(wav);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    // Four bytes from 1998 cross the end: two are frame 999 and two are frame 0. A write through
    // both pointers so touches the last frame and the first.
    ASSERT_EQ(h.sound->lock(1998, 4, &p1, &p2, &l1, &l2), kOK);
    ASSERT_EQ(l1, 2u);
    ASSERT_EQ(l2, 2u);
    const int16_t last = 16384, firstValue = -32768;
    std::memcpy(p1, &last, 2);
    std::memcpy(p2, &firstValue, 2);
    ASSERT_EQ(h.sound->unlock(p1, p2, l1, l2), kOK);
    std::vector<float> frames = ReadSampleFrames(h.kit());
    // 16384 / 32768 is 0.5 and -32768 / 32768 is -1, both exact in a float. Frame 1 must still
    // hold the fixture's value, which shows that the second write stopped where it should.
    EXPECT_EQ(frames[999], 0.5f);
    EXPECT_EQ(frames[0], -1.0f);
    EXPECT_EQ(frames[1], wav.samples[1]);
}

TEST(SoundCallsTest, LengthsInEveryUnit)
{
    WavFixture wav = MakeWav(22050, 2, 22050);
    SoundHandle h;
    h.sound = MakeSample(wav);
    // 22050 frames at 22050 Hz last 1000 ms, and two 16-bit channels take 4 bytes a frame, 88200
    // in all. Raw bytes count the whole file with its header, not just the sample data. A unit the
    // kit does not know gives an error and a length of 0.
    const struct
    {
        TimeUnit unit;
        Result result;
        uint32_t length;
    } cases[] = {
        {kTimeUnitMS, kOK, 1000},
        {kTimeUnitPCM, kOK, 22050},
        {kTimeUnitPCMBytes, kOK, 22050 * 4},
        {kTimeUnitRawBytes, kOK, static_cast<uint32_t>(wav.bytes.size())},
        {static_cast<TimeUnit>(0x10), kErrInvalidParam, 0},
    };
    for (const auto& c : cases)
    {
        uint32_t length = 99;
        EXPECT_EQ(h.sound->getLength(&length, c.unit), c.result);
        EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(h.sound->getLength(nullptr, kTimeUnitMS), kErrInvalidParam);

    // Set to values other than the defaults expected, so that a call which writes nothing fails
    // the checks.
    float frequency = 0, volume = 0, pan = 1;
    int priority = 0;
    ASSERT_EQ(h.sound->getDefaults(&frequency, &volume, &pan, &priority), kOK);
    EXPECT_EQ(frequency, 22050.0f);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(pan, 0.0f);
    EXPECT_EQ(priority, 128);

    // The record's frequency overrides the file's.
    CreateSoundExInfo ex;
    ex.defaultFrequency = 48000;
    SoundHandle faster;
    faster.sound = MakeSample(wav, 0, &ex);
    // Outputs that are not wanted may be null, here and in getFormat.
    faster.sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(frequency, 48000.0f);
    uint32_t ms = 0;
    faster.sound->getLength(&ms, kTimeUnitMS);
    // The frames stay the same and just play faster: 22050 * 1000 / 48000 = 459.375, cut to 459
    // ms.
    EXPECT_EQ(ms, 22050u * 1000u / 48000u);

    void* user = reinterpret_cast<void*>(1);
    EXPECT_EQ(h.sound->getUserData(&user), kOK);
    // A sound starts with null user data, and the kit hands back the very pointer that was set.
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(h.sound->setUserData(&ms), kOK);
    EXPECT_EQ(h.sound->getUserData(&user), kOK);
    EXPECT_EQ(user, &ms);
    System* owner = nullptr;
    EXPECT_EQ(h.sound->getSystemObject(&owner), kOK);
    EXPECT_EQ(owner, TestSystem());
}

// setMode changes only the loop and 2D/3D bits it names.
TEST(SoundCallsTest, SetModeKeepsTheOtherBits)
{
    WavFixture wav = MakeWav(100, 1);
    // What getMode should report after creation: the flags passed to MakeSample below plus the
    // kModeOpenMemory it adds. The two must be changed together.
    const uint32_t created = kModeOpenMemory | kModeLoopNormal | kMode3D | kModeSoftware;
    // A flag replaces its partner in the same pair and leaves the other pair alone, so
    // kModeLoopOff clears kModeLoopNormal but keeps kMode3D. Zero names no pair and changes
    // nothing. Both flags of a pair contradict each other, and the call then fails with the mode
    // untouched.
    const struct
    {
        uint32_t set;
        Result result;
        uint32_t mode;
    } cases[] = {
        {kModeLoopOff, kOK, kModeOpenMemory | kModeLoopOff | kMode3D | kModeSoftware},
        {kMode2D, kOK, kModeOpenMemory | kModeLoopNormal | kMode2D | kModeSoftware},
        {kModeLoopOff | kMode2D, kOK, kModeOpenMemory | kModeLoopOff | kMode2D | kModeSoftware},
        {0, kOK, created},
        {kModeLoopOff | kModeLoopNormal, kErrInvalidParam, created},
        {kMode2D | kMode3D, kErrInvalidParam, created},
    };
    for (const auto& c : cases)
    {
        // A new sound for each case, so that no case starts from the mode the last one left.
        SoundHandle h;
        h.sound = MakeSample(wav, kModeLoopNormal | kMode3D | kModeSoftware);
        EXPECT_EQ(h.sound->setMode(c.set), c.result);
        uint32_t mode = 0;
        ASSERT_EQ(h.sound->getMode(&mode), kOK);
        EXPECT_EQ(mode, c.mode) << std::hex << c.set;
    }
}

// A mode set on the sound applies to its later plays.
TEST(SoundCallsTest, LaterPlaysUseTheMode)
{
    WavFixture wav = MakeWav(2000, 1);
    for (bool loop : {false, true})
    {
        for (uint32_t create : {kModeCreateSample, kModeCreateStream})
        {
            SCOPED_TRACE(::testing::Message() << "loop " << loop << " stream " << (create == kModeCreateStream));
            SoundHandle h;
            // Created looping in each case, so the run with loop off passes just when setMode
            // overrides the mode given at creation.
            h.sound = MakeSample(wav, create | kModeLoopNormal);
            ASSERT_EQ(h.sound->setMode(loop ? kModeLoopNormal : kModeLoopOff), kOK);
            Channel channel;
            ASSERT_EQ(TestSystem()->playSound(kChannelFree, h.sound, false, &channel), kOK);
            uint32_t mode = 0;
            ASSERT_EQ(channel.getMode(&mode), kOK);
            EXPECT_EQ((mode & kModeLoopNormal) != 0, loop);
            // 8192 frames are more than four passes of the 2000-frame sound: a single play is long
            // over and a loop is still going.
            ASSERT_EQ(TestSystem()->advance(8192), kOK);
            bool playing = false;
            EXPECT_EQ(channel.isPlaying(&playing), loop ? kOK : kErrInvalidHandle);
            EXPECT_EQ(playing, loop);
            // Ends the looping channel before its sound goes. After a single play the handle is no
            // longer valid, and the result is ignored.
            channel.stop();
        }
    }
    // The system is shared between tests, so the output collected here is dropped for the next
    // one.
    TestSystem()->clearMemoryOutput();
}

// Releasing a sound stops the channels that play it.
TEST(SoundCallsTest, ReleaseStopsItsChannels)
{
    WavFixture wav = MakeWav(44100, 1);
    for (uint32_t create : {kModeCreateSample, kModeCreateStream})
    {
        // Held by a plain pointer, since the test itself releases the sound. Looping makes sure
        // that the channels are still busy when it does.
        Sound* sound = MakeSample(wav, create | kModeLoopNormal);
        Channel first, second;
        ASSERT_EQ(TestSystem()->playSound(kChannelFree, sound, false, &first), kOK);
        // The sample plays on two channels, to show that release stops each of them; the stream
        // gets one.
        if (create == kModeCreateSample)
            ASSERT_EQ(TestSystem()->playSound(kChannelFree, sound, false, &second), kOK);
        // Mixes a block first, so that release meets voices that are already running and not just
        // queued plays.
        ASSERT_EQ(TestSystem()->advance(1024), kOK);
        bool playing = false;
        ASSERT_EQ(first.isPlaying(&playing), kOK);
        ASSERT_EQ(sound->release(), kOK);
        EXPECT_EQ(first.isPlaying(&playing), kErrInvalidHandle);
        if (create == kModeCreateSample)
            EXPECT_EQ(second.isPlaying(&playing), kErrInvalidHandle);
        // Mixes once more after the release. A voice left behind would read sample memory that is
        // gone.
        ASSERT_EQ(TestSystem()->advance(1024), kOK);
    }
    TestSystem()->clearMemoryOutput();
}

// Without the MPEG search an MPEG file must start with a frame; with it the
// decoder finds the frames past junk. Accurate time gives the exact length.
TEST(SoundMpegTest, SearchAndAccurateLength)
{
    TempDir dir;
    std::vector<float> sine = Sine(44100, 1, 440.0, 0.5f);
    ASSERT_TRUE(WriteSound(dir.File("a.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, nullptr, &sine));
    std::vector<uint8_t> mp3 = ReadFile(dir.File("a.mp3"));
    // 0x41 cannot begin an MPEG frame, whose sync starts with the byte 0xFF. So no frame can start
    // inside the junk itself.
    std::vector<uint8_t> junk(3000, 0x41);
    junk.insert(junk.end(), mp3.begin(), mp3.end());
    // The search flag matters where the type is given: the same junk is refused without it and
    // decoded with it. For an unknown type it does not help, because the type must first be
    // recognised from the header. kSoundTypeAudioQueue takes MPEG data too.
    const struct
    {
        const std::vector<uint8_t>* bytes;
        SoundType type;
        uint32_t mode;
        Result result;
    } cases[] = {
        {&mp3, kSoundTypeUnknown, 0, kOK},
        {&junk, kSoundTypeMPEG, 0, kErrFormat},
        {&junk, kSoundTypeMPEG, kModeMPEGSearch, kOK},
        {&junk, kSoundTypeAudioQueue, kModeMPEGSearch, kOK},
        {&junk, kSoundTypeUnknown, kModeMPEGSearch, kErrFormat}, // nothing to sniff
    };
    for (const auto& c : cases)
    {
        for (uint32_t create : {kModeCreateSample, kModeCreateStream})
        {
            SCOPED_TRACE(::testing::Message() << c.type << " " << c.mode << " " << create);
            CreateSoundExInfo ex;
            ex.length = static_cast<uint32_t>(c.bytes->size());
            ex.suggestedSoundType = c.type;
            SoundHandle h;
            ASSERT_EQ(TestSystem()->createSound(reinterpret_cast<const char*>(c.bytes->data()),
                                                create | kModeOpenMemory | c.mode | kModeAccurateTime, &ex, &h.sound),
                      c.result);
            // A refused file leaves no sound to look at, so the remaining checks are for the cases
            // that opened.
            if (c.result != kOK)
                continue;
            SoundType type;
            h.sound->getFormat(&type, nullptr, nullptr, nullptr);
            // A given type is reported back as given, so the audio queue case does not turn into
            // MPEG. Just the unknown type is replaced by what was found.
            EXPECT_EQ(type, c.type == kSoundTypeUnknown ? kSoundTypeMPEG : c.type);
            uint32_t length = 0;
            h.sound->getLength(&length, kTimeUnitPCM);
            std::vector<float> got = create == kModeCreateSample ? ReadSampleFrames(h.kit()) : ReadStreamFrames(h.kit());
            // One channel, so the number of values is the number of frames. The equality is exact
            // because the sound was opened with kModeAccurateTime.
            EXPECT_EQ(length, got.size());
            // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The margin allows
            // for what the lossy coding changes.
            EXPECT_NEAR(Rms(got, 4000), 0.5 / std::sqrt(2.0), 0.03);
        }
    }
}
} // namespace

namespace
{
// A compressed sample decodes at creation like any sample: lock sees its PCM.
TEST(SoundCallsTest, CompressedSampleDecodesAtCreation)
{
    TempDir dir;
    std::vector<float> sine = Sine(22050, 1, 440.0, 0.5f);
    ASSERT_TRUE(WriteSound(dir.File("a.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, nullptr, &sine));
    std::vector<uint8_t> ogg = ReadFile(dir.File("a.ogg"));
    CreateSoundExInfo ex;
    ex.length = static_cast<uint32_t>(ogg.size());
    ex.suggestedSoundType = kSoundTypeOGGVORBIS;
    SoundHandle h;
    ASSERT_EQ(TestSystem()->createSound(reinterpret_cast<const char*>(ogg.data()),
                                        kModeOpenMemory | kModeCreateCompressedSample, &ex, &h.sound),
              kOK);
    // The compressed flag does not make it a stream: all of its frames are in memory, which lock
    // needs.
    EXPECT_FALSE(h.kit()->IsStream());
    uint32_t bytes = 0;
    ASSERT_EQ(h.sound->getLength(&bytes, kTimeUnitPCMBytes), kOK);
    // Vorbis decodes to 32-bit float, so each of the 22050 mono frames takes 4 bytes, 88200 in
    // all.
    EXPECT_EQ(bytes, 22050u * 4u);
    void* p1 = nullptr;
    uint32_t l1 = 0;
    // A lock of the full length from offset 0 ends exactly at the end, so it needs no second
    // region and null is accepted for it.
    ASSERT_EQ(h.sound->lock(0, bytes, &p1, nullptr, &l1, nullptr), kOK);
    // l1 is in bytes, so a quarter of it is the number of floats.
    std::vector<float> pcm(static_cast<float*>(p1), static_cast<float*>(p1) + l1 / 4);
    EXPECT_NEAR(Rms(pcm, 2000), 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_EQ(h.sound->unlock(p1, nullptr, l1, 0), kOK);
}
} // namespace

namespace
{
// Through the mixer: a decoded sound plays its frames once, to the frame,
// as a sample and as a stream (centred: each side at cos(pi/4)).
TEST(SoundCallsTest, MixesItsFramesOnce)
{
    WavFixture wav = MakeWav(5000, 1);
    for (uint32_t create : {kModeCreateSample, kModeCreateStream})
    {
        SCOPED_TRACE(create);
        SoundHandle h;
        h.sound = MakeSample(wav, create | kModeLoopOff);
        // Cleared before the play, so that index 0 of the output is the first frame of the sound.
        TestSystem()->clearMemoryOutput();
        Channel channel;
        ASSERT_EQ(TestSystem()->playSound(kChannelFree, h.sound, false, &channel), kOK);
        ASSERT_EQ(TestSystem()->advance(8192), kOK);
        std::vector<float> out = TestSystem()->getMemoryOutput();
        ASSERT_EQ(out.size(), 8192u * 2);
        const float side = std::cos(static_cast<float>(M_PI) / 4);
        for (int i = 0; i < 8192; ++i)
        {
            // cos(pi/4) is about 0.707, so a sample of 0.5 comes out near 0.354 on each side.
            // Frame 4999 is the last with sound; from 5000 on the output must be silent, which
            // rules out a repeated or late block.
            float expected = i < 5000 ? wav.samples[i] * side : 0.0f;
            // ASSERT stops at the first wrong frame, where EXPECT could report thousands.
            ASSERT_NEAR(out[i * 2], expected, 1e-4) << i;
            ASSERT_NEAR(out[i * 2 + 1], expected, 1e-4) << i;
        }
        bool playing = true;
        EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
    }
    TestSystem()->clearMemoryOutput();
}
} // namespace

namespace
{
// The sound calls go through the call log and answer injected failures.
TEST(SoundCallsTest, LoggedAndFailable)
{
    WavFixture wav = MakeWav(100, 1);
    SetCallLogging(true);
    TakeCallLog();
    SoundHandle h;
    // Created after logging was switched on, so System::createSound is the first entry expected.
    // Both failures are set up later and cannot touch it.
    h.sound = MakeSample(wav);
    // Failures are keyed by the name of the call. createStream has its own, and the log shows it
    // under that name alone, with no createSound entry behind it.
    InjectFailure("System::createStream", kErrMemory);
    InjectFailure("Sound::lock", kErrInternal);
    CreateSoundExInfo ex;
    ex.length = static_cast<uint32_t>(wav.bytes.size());
    Sound* stream = nullptr;
    EXPECT_EQ(TestSystem()->createStream(reinterpret_cast<const char*>(wav.bytes.data()), kModeOpenMemory, &ex, &stream),
              kErrMemory);
    EXPECT_EQ(stream, nullptr);
    void* p1 = nullptr;
    uint32_t l1 = 0;
    EXPECT_EQ(h.sound->lock(0, 2, &p1, nullptr, &l1, nullptr), kErrInternal);
    // The same call succeeds the second time, because the injected failure was used up by the
    // first.
    EXPECT_EQ(h.sound->lock(0, 2, &p1, nullptr, &l1, nullptr), kOK);
    std::vector<std::string> log = TakeCallLog();
    // Logging is switched off and failures are cleared ahead of the final check, so the tests that
    // follow start without either.
    SetCallLogging(false);
    ClearInjectedFailures();
    EXPECT_EQ(log, (std::vector<std::string>{"System::createSound", "System::createStream", "Sound::lock", "Sound::lock"}));
}
} // namespace
