// Where a sound's bytes come from: paths (8-bit and UTF-16), bytes copied
// or pointed at, the caller's file callbacks, regions of a file, raw PCM
// and the caller's PCM reader; and what each answers for bad input.

#include "Platform/SoundKit/Tests/SoundKitSoundTestSupport.h"

using namespace soundkit;
using namespace soundtest;

namespace
{
// Creates sounds from files, memory, callbacks and generated PCM, and compares what comes out with
// known samples. The parameterised test turns one row into a name pointer, mode bits and a
// CreateSoundExInfo, makes a sample and then a stream, and reads the frames back through a voice.
// A table of spoiled inputs then checks failure results and the cleared output pointer. The last
// two tests use a PCM callback whose values follow from the frame number, so a misplaced frame
// shows in the values.
enum class From
{
    Path,
    PathUtf16,
    PathRegion,
    Memory,
    MemoryPoint,
    MemoryOffset,
    Callbacks,
    CallbacksOffset,
    Raw,
};

struct SourceCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    From from;
};

class SoundSourceTest : public ::testing::TestWithParam<SourceCase>
{
};

// Spells the text as UTF-16 bytes, low byte first, closed by a two-byte zero: U+97F3 becomes F3
// 97. The caller casts the result to const char* and sets kModeUnicode.
std::vector<uint8_t> Utf16Name(const std::u16string& text)
{
    std::vector<uint8_t> out;
    for (char16_t unit : text)
    {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.insert(out.end(), {0, 0});
    return out;
}

// Every source gives the same frames, as a sample and as a stream.
TEST_P(SoundSourceTest, GivesTheFileFrames)
{
    const SourceCase& c = GetParam();
    TempDir dir;
    WavFixture wav = MakeWav(70000, 2); // larger than the callbacks' header read
    std::vector<uint8_t> junk(333, 0x5A);
    // Junk on both sides makes a wrong start or length visible: the WAV begins at byte 333 and 333
    // more bytes follow its end.
    std::vector<uint8_t> padded = junk;
    padded.insert(padded.end(), wav.bytes.begin(), wav.bytes.end());
    padded.insert(padded.end(), junk.begin(), junk.end());

    for (uint32_t create : {kModeCreateSample, kModeCreateStream})
    {
        SCOPED_TRACE(create == kModeCreateSample ? "sample" : "stream");
        CreateSoundExInfo ex;
        FakeFile fake;
        std::string path = dir.File("plain.wav");
        // Declared outside the switch because name points into them while the sound lives.
        std::vector<uint8_t> name16, raw;
        const char* name = path.c_str();
        uint32_t mode = create;
        switch (c.from)
        {
        case From::Path:
            WriteFile(path, wav.bytes);
            break;
        case From::PathUtf16:
            path = dir.File("t\xC3\xA9l\xC3\xA9\xE9\x9F\xB3.wav");
            WriteFile(path, wav.bytes);
            // Widening dir.path char by char works only for ASCII, which TempDir's path is. The
            // rest must spell the same characters as the UTF-8 name above, or the file is not
            // found.
            name16 = Utf16Name(std::u16string(dir.path.begin(), dir.path.end()) + u"/t\u00e9l\u00e9\u97f3.wav");
            name = reinterpret_cast<const char*>(name16.data());
            mode |= kModeUnicode;
            break;
        case From::PathRegion:
            WriteFile(path, padded);
            // For a file, length counts from the offset: 280044 bytes starting at 333.
            ex.fileOffset = static_cast<uint32_t>(junk.size());
            ex.length = static_cast<uint32_t>(wav.bytes.size());
            break;
        case From::Memory:
        case From::MemoryPoint:
            name = reinterpret_cast<const char*>(wav.bytes.data());
            ex.length = static_cast<uint32_t>(wav.bytes.size());
            mode |= c.from == From::Memory ? kModeOpenMemory : kModeOpenMemoryPoint;
            break;
        case From::MemoryOffset:
            name = reinterpret_cast<const char*>(padded.data());
            ex.fileOffset = static_cast<uint32_t>(junk.size());
            // For memory, length counts from the start of the buffer, offset included: 333 +
            // 280044 = 280377. The trailing junk stays outside it.
            ex.length = static_cast<uint32_t>(junk.size() + wav.bytes.size());
            mode |= kModeOpenMemory;
            break;
        case From::Callbacks:
        case From::CallbacksOffset:
            fake.bytes = c.from == From::Callbacks ? wav.bytes : padded;
            if (c.from == From::CallbacksOffset)
            {
                ex.fileOffset = static_cast<uint32_t>(junk.size());
                ex.length = static_cast<uint32_t>(wav.bytes.size());
            }
            fake.Attach(ex);
            name = "the name";
            break;
        case From::Raw:
            // The WAV's data chunk: after its 44-byte header.
            raw.assign(wav.bytes.begin() + 44, wav.bytes.end());
            name = reinterpret_cast<const char*>(raw.data());
            ex.length = static_cast<uint32_t>(raw.size());
            // Raw bytes carry no header, so format, channels and rate must be given; 280000 bytes
            // at 4 per frame make the 70000 frames.
            ex.format = kFormatPCM16;
            ex.numChannels = 2;
            ex.defaultFrequency = 44100;
            mode |= kModeOpenMemory | kModeOpenRaw;
            break;
        }
        {
            // The handle has a block of its own so that the sound is released before the closes
            // are checked below.
            SoundHandle h;
            ASSERT_EQ(TestSystem()->createSound(name, mode, &ex, &h.sound), kOK);
            SoundType type;
            h.sound->getFormat(&type, nullptr, nullptr, nullptr);
            EXPECT_EQ(type, c.from == From::Raw ? kSoundTypeRAW : kSoundTypeWAV);
            // A bytes-backed stream holds its own copy unless pointed at.
            if (c.from == From::Memory)
                std::fill(wav.bytes.begin(), wav.bytes.end(), 0);
            std::vector<float> got = create == kModeCreateSample ? ReadSampleFrames(h.kit()) : ReadStreamFrames(h.kit());
            // Rebuilds the zeroed bytes for the stream pass. MakeWav gives the same samples every
            // time, so the comparison below still holds.
            if (c.from == From::Memory)
                wav = MakeWav(70000, 2);
            ASSERT_EQ(got.size(), wav.samples.size());
            EXPECT_EQ(got, wav.samples);
        }
        if (c.from == From::Callbacks || c.from == From::CallbacksOffset)
        {
            EXPECT_EQ(fake.name, "the name");
            // One open must serve both creation and all the reading, and the release closes it
            // once.
            EXPECT_EQ(fake.opens, 1);
            EXPECT_EQ(fake.closes, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SoundSourceTest,
                         ::testing::Values(SourceCase{"path", From::Path}, SourceCase{"pathUtf16", From::PathUtf16},
                                           SourceCase{"pathRegion", From::PathRegion}, SourceCase{"memory", From::Memory},
                                           SourceCase{"memoryPoint", From::MemoryPoint},
                                           SourceCase{"memoryOffset", From::MemoryOffset},
                                           SourceCase{"callbacks", From::Callbacks},
                                           SourceCase{"callbacksOffset", From::CallbacksOffset},
                                           SourceCase{"raw", From::Raw}),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

struct BadCase
{
    const char* name;
    uint32_t mode;
    // Selects a branch of the switch below. 4 and 9 have none: their mode bits alone do not fit
    // the untouched setup.
    int setup; // what the case changes, below
    Result result;
};

// Bad input answers one failed result and no sound.
TEST(SoundSourceErrorsTest, AnswerAResult)
{
    WavFixture wav = MakeWav(1000, 1);
    const BadCase cases[] = {
        {"missing path", 0, 0, kErrFileNotFound},
        {"null name", 0, 1, kErrInvalidParam},
        {"memory without length", kModeOpenMemory, 2, kErrInvalidParam},
        {"memory offset past its length", kModeOpenMemory, 3, kErrInvalidParam},
        {"stream and sample", kModeOpenMemory | kModeCreateStream | kModeCreateSample, 4, kErrInvalidParam},
        {"open not ready", 0, 5, kErrNotReady},
        {"seek refused", 0, 6, kErrFileCouldNotSeek},
        {"user without reader", kModeOpenUser, 7, kErrInvalidParam},
        {"user sample without length", kModeOpenUser, 8, kErrInvalidParam},
        {"raw without format", kModeOpenMemory | kModeOpenRaw, 9, kErrInvalidParam},
        {"user format unknown", kModeOpenUser | kModeCreateStream, 10, kErrInvalidParam},
        {"empty data", kModeOpenMemory, 11, kErrFormat},
    };
    auto reader = [](Sound*, void*, uint32_t) -> Result { return kOK; };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CreateSoundExInfo ex;
        FakeFile fake;
        const char* name = reinterpret_cast<const char*>(wav.bytes.data());
        // Each case starts from a valid description of the WAV and spoils only what it names.
        ex.length = static_cast<uint32_t>(wav.bytes.size());
        std::vector<uint8_t> silentWav;
        switch (c.setup)
        {
        case 0: name = "/nonexistent/folder/sound.wav"; break;
        case 1: name = nullptr; break;
        case 2: ex.length = 0; break;
        // Offset 2044 in 2044 bytes leaves nothing to read.
        case 3: ex.fileOffset = ex.length; break;
        case 5: fake.bytes = wav.bytes; fake.openNotReady = true; fake.Attach(ex); break;
        // The non-zero offset gives creation a reason to seek, so that the refusal is met.
        case 6: fake.bytes = wav.bytes; fake.refuseSeek = true; ex.fileOffset = 4; fake.Attach(ex); break;
        case 7:
        case 8:
        case 10:
            // Three cases share one valid PCM description and each breaks a part: 7 the reader, 8
            // the length, 10 the format. Length 0 is wrong in 8 because it asks for no stream; an
            // endless stream uses it further down.
            ex.format = c.setup == 10 ? kFormatNone : kFormatPCM16;
            ex.numChannels = 1;
            ex.defaultFrequency = 8000;
            ex.length = c.setup == 8 ? 0 : 1000;
            ex.pcmReadCallback = c.setup == 7 ? nullptr : +reader;
            break;
        case 11: silentWav = MakeWav(0, 1).bytes; name = reinterpret_cast<const char*>(silentWav.data());
                 ex.length = static_cast<uint32_t>(silentWav.size()); break;
        default: break;
        }
        // The non-null start value shows that a failed createSound writes null itself rather than
        // leaving the pointer alone.
        Sound* sound = reinterpret_cast<Sound*>(1);
        EXPECT_EQ(TestSystem()->createSound(name, c.mode, &ex, &sound), c.result);
        EXPECT_EQ(sound, nullptr);
        // The open had succeeded before the seek was refused, so the failing creation must close
        // the handle; no sound remains to do it later.
        if (c.setup == 6)
            EXPECT_EQ(fake.closes, 1);
    }
}

// A user sample reads everything at creation; a user stream reads only when
// filled, asks again after "not ready", and moves through the position callback.
struct UserPcm
{
    int reads = 0;
    bool notReady = false;
    std::vector<uint32_t> positions;
    uint32_t next = 0; // the next frame it writes
    // A static callback has no object, so it finds its UserPcm through the sound's user data. A
    // refusal returns before next moves, so the retry goes on with the same frame.
    static Result Read(Sound* sound, void* data, uint32_t bytes)
    {
        void* user = nullptr;
        sound->getUserData(&user);
        UserPcm* self = static_cast<UserPcm*>(user);
        ++self->reads;
        if (self->notReady)
            return kErrNotReady;
        float* out = static_cast<float*>(data);
        // With 4-byte floats and one channel, each value is one frame: frame 1234 gives 234 / 1000
        // = 0.234.
        for (uint32_t i = 0; i < bytes / 4; ++i)
            out[i] = static_cast<float>(self->next++ % 1000) / 1000.0f;
        return kOK;
    }
    static Result SetPosition(Sound* sound, int, uint32_t position, TimeUnit unit)
    {
        void* user = nullptr;
        sound->getUserData(&user);
        UserPcm* self = static_cast<UserPcm*>(user);
        EXPECT_EQ(unit, kTimeUnitPCM);
        self->positions.push_back(position);
        // Keeps value and frame number tied together after a move.
        self->next = position;
        return kOK;
    }
};

TEST(SoundUserPcmTest, SampleReadsAllAtCreation)
{
    UserPcm pcm;
    CreateSoundExInfo ex;
    ex.format = kFormatPCMFloat;
    ex.numChannels = 1;
    ex.defaultFrequency = 22050;
    // In bytes: 200000 for 50000 mono float frames.
    ex.length = 50000 * 4;
    ex.pcmReadCallback = &UserPcm::Read;
    ex.userData = &pcm;
    SoundHandle h;
    ASSERT_EQ(TestSystem()->createSound(nullptr, kModeOpenUser, &ex, &h.sound), kOK);
    // Integer division gives 12, so the data must arrive in pieces and not in one call.
    EXPECT_GE(pcm.reads, 50000 * 4 / 16384);
    uint32_t length = 0;
    h.sound->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, 50000u);
    std::vector<float> got = ReadSampleFrames(h.kit());
    ASSERT_EQ(got.size(), 50000u);
    EXPECT_FLOAT_EQ(got[0], 0.0f);
    EXPECT_FLOAT_EQ(got[1234], 0.234f);
    EXPECT_FLOAT_EQ(got[49999], 0.999f);
}

TEST(SoundUserPcmTest, StreamReadsWhenFilled)
{
    UserPcm pcm;
    CreateSoundExInfo ex;
    ex.format = kFormatPCMFloat;
    ex.numChannels = 1;
    ex.defaultFrequency = 22050;
    ex.length = 0; // endless
    ex.decodeBufferSize = 4096;
    ex.pcmReadCallback = &UserPcm::Read;
    ex.pcmSetPosCallback = &UserPcm::SetPosition;
    ex.userData = &pcm;
    SoundHandle h;
    ASSERT_EQ(TestSystem()->createStream(nullptr, kModeOpenUser, &ex, &h.sound), kOK);
    // Creation alone must not call the reader; the first FillAhead below does.
    EXPECT_EQ(pcm.reads, 0);

    VoiceSource* voice = h.kit()->OpenVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(h.kit()->OpenVoice(), nullptr); // one cursor
    EXPECT_EQ(voice->LengthFrames(), 0u);
    std::vector<float> block(1000);
    bool ended = false;
    EXPECT_EQ(voice->ReadNext(block.data(), 1000, &ended), 0u); // nothing decoded yet
    EXPECT_FALSE(ended);
    h.kit()->FillAhead();
    EXPECT_GT(pcm.reads, 0);
    ASSERT_EQ(voice->ReadNext(block.data(), 1000, &ended), 1000u);
    EXPECT_FLOAT_EQ(block[999], 0.999f);

    // Not ready: the buffer runs dry, nothing ends, the next fill goes on.
    pcm.notReady = true;
    uint32_t drained = 0;
    // Ten reads of up to 1000 frames exceed the 4096-frame ring, so it is empty afterwards,
    // whatever the first fill held.
    for (int i = 0; i < 10; ++i)
    {
        h.kit()->FillAhead();
        drained += voice->ReadNext(block.data(), 1000, &ended);
    }
    EXPECT_EQ(voice->ReadNext(block.data(), 1000, &ended), 0u);
    EXPECT_FALSE(ended);
    pcm.notReady = false;
    h.kit()->FillAhead();
    ASSERT_EQ(voice->ReadNext(block.data(), 1000, &ended), 1000u);
    // 1000 frames were read before the refusals and drained during them. If drained is 3096, the
    // next is frame 4096, or 0.096.
    EXPECT_FLOAT_EQ(block[0], static_cast<float>((1000 + drained) % 1000) / 1000.0f);

    // A new play starts it over: the kept first frames (half the ring) play
    // at once, the reader is moved to their end and reads on from there.
    h.kit()->CloseVoice(voice);
    voice = h.kit()->OpenVoice();
    ASSERT_NE(voice, nullptr);
    // No FillAhead comes first, so these frames can only come from the kept head.
    ASSERT_EQ(voice->ReadNext(block.data(), 1000, &ended), 1000u);
    EXPECT_FLOAT_EQ(block[0], 0.0f);
    EXPECT_FLOAT_EQ(block[10], 0.01f);
    h.kit()->FillAhead();
    // Comparing the whole list also shows that the first play never moved the reader. The one move
    // goes to 4096 / 2 = 2048.
    ASSERT_EQ(pcm.positions, std::vector<uint32_t>{2048});
    std::vector<float> rest(3000);
    // Frames 1000 to 3999 cross the seam: 1048 come from the head and 1952 from the reader, so
    // rest[1048] is frame 2048, or 0.048.
    ASSERT_EQ(voice->ReadNext(rest.data(), 3000, &ended), 3000u);
    for (int i = 0; i < 3000; ++i)
        ASSERT_FLOAT_EQ(rest[i], static_cast<float>((1000 + i) % 1000) / 1000.0f) << i;
    h.kit()->CloseVoice(voice);
}
} // namespace
