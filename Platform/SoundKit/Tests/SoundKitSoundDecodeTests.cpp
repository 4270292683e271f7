// Each decoder: the type, stored format and length it reports and the
// frames it gives, for files libsndfile writes here and a module built here.

#include "Platform/SoundKit/Tests/SoundKitSoundTestSupport.h"

using namespace soundkit;
using namespace soundtest;

namespace
{
// One file to write and what the kit should report for it. sfFormat is libsndfile's name for the
// file; the other fields are the kit's view, with bits as the width of one stored sample. The name
// ends up in the test's name.
struct PcmCase
{
    const char* name;
    int sfFormat;
    SoundType type;
    SoundFormat format;
    int bits;
    int channels;
};

class SoundPcmDecodeTest : public ::testing::TestWithParam<PcmCase>
{
};

// Integer files keep their width; every frame comes back exactly.
TEST_P(SoundPcmDecodeTest, KeepsWidthAndFrames)
{
    const PcmCase& c = GetParam();
    TempDir dir;
    const int frames = 3000;
    std::vector<int> ints = TestInts(frames, c.channels);
    // The name has no extension, so the decoder has to be found from the contents.
    std::string path = dir.File("fixture");
    std::vector<float> floats(ints.begin(), ints.end());
    for (float& v : floats)
        v = static_cast<float>(v / 2147483648.0);
    bool isFloat = c.format == kFormatPCMFloat;
    // Exactly one of the two sources is passed: the floats for the float file and the integers for
    // the rest.
    ASSERT_TRUE(WriteSound(path, c.sfFormat, c.channels, 22050, isFloat ? nullptr : &ints, isFloat ? &floats : nullptr));

    SoundHandle h;
    ASSERT_EQ(TestSystem()->createSound(path.c_str(), kModeCreateSample, nullptr, &h.sound), kOK);
    SoundType type;
    SoundFormat format;
    int channels = 0, bits = 0;
    ASSERT_EQ(h.sound->getFormat(&type, &format, &channels, &bits), kOK);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(channels, c.channels);
    uint32_t pcm = 0, ms = 0, bytes = 0;
    h.sound->getLength(&pcm, kTimeUnitPCM);
    h.sound->getLength(&ms, kTimeUnitMS);
    h.sound->getLength(&bytes, kTimeUnitPCMBytes);
    EXPECT_EQ(pcm, static_cast<uint32_t>(frames));
    // Whole milliseconds, rounded down: 3000 * 1000 / 22050 is 136.05, so 136.
    EXPECT_EQ(ms, frames * 1000u / 22050u);
    // The stored width counts, not that of a decoded float: 24-bit mono gives 3000 * 1 * 24 / 8 =
    // 9000 bytes.
    EXPECT_EQ(bytes, static_cast<uint32_t>(frames * c.channels * c.bits / 8));
    float frequency = 0;
    h.sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(frequency, 22050.0f);

    std::vector<float> got = ReadSampleFrames(h.kit());
    ASSERT_EQ(got.size(), ints.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Writing to a narrower file keeps the top bits, so the expected value is shifted down and
        // divided by that width's full scale. At 16 bits that is ints[i] >> 16 over 32768, at 24
        // bits >> 8 over 2^23. The 8-bit file stores unsigned bytes, but its values still come
        // back centred on zero. Float files keep the value without a shift.
        double expected = c.format == kFormatPCMFloat ? ints[i] / 2147483648.0
                                                      : (ints[i] >> (32 - c.bits)) / std::ldexp(1.0, c.bits - 1);
        ASSERT_NEAR(got[i], expected, 1e-6) << "sample " << i;
    }
}

// Covers each stored width, with mono and stereo files among them. The last argument names the
// tests from the cases; googletest wants such names unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, SoundPcmDecodeTest,
    ::testing::Values(PcmCase{"wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, kSoundTypeWAV, kFormatPCM8, 8, 1},
                      PcmCase{"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSoundTypeWAV, kFormatPCM16, 16, 2},
                      PcmCase{"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, kSoundTypeWAV, kFormatPCM24, 24, 1},
                      PcmCase{"wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, kSoundTypeWAV, kFormatPCM32, 32, 2},
                      PcmCase{"wavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, kSoundTypeWAV, kFormatPCMFloat, 32, 1},
                      PcmCase{"aiff16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, kSoundTypeAIFF, kFormatPCM16, 16, 1}),
    [](const ::testing::TestParamInfo<PcmCase>& info) { return std::string(info.param.name); });

// A lossy file to write and the extra flags to open it with. There is no format or width here,
// because each case must decode to 32-bit float.
struct LossyCase
{
    const char* name;
    int sfFormat;
    SoundType type;
    uint32_t mode;
};

class SoundLossyDecodeTest : public ::testing::TestWithParam<LossyCase>
{
};

// Lossy files decode to float with about the length and the level written.
TEST_P(SoundLossyDecodeTest, DecodesToFloat)
{
    const LossyCase& c = GetParam();
    TempDir dir;
    const int frames = 44100 / 2;
    std::vector<float> sine = Sine(frames, 2, 440.0, 0.5f);
    std::string path = dir.File("fixture");
    // The message helps where libsndfile was built without the codec: the fixture could not be
    // written, and the kit was not reached.
    ASSERT_TRUE(WriteSound(path, c.sfFormat, 2, 44100, nullptr, &sine)) << "libsndfile cannot write " << c.name;

    for (uint32_t create : {kModeCreateSample, kModeCreateStream})
    {
        SoundHandle h;
        ASSERT_EQ(TestSystem()->createSound(path.c_str(), create | c.mode, nullptr, &h.sound), kOK);
        SoundType type;
        SoundFormat format;
        int channels = 0, bits = 0;
        h.sound->getFormat(&type, &format, &channels, &bits);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(format, kFormatPCMFloat);
        EXPECT_EQ(bits, 32);
        EXPECT_EQ(channels, 2);
        uint32_t pcm = 0;
        h.sound->getLength(&pcm, kTimeUnitPCM);
        // Lossy coding may add lead-in and padding, so the length is not exact. 2400 frames are a
        // little more than two MPEG Layer III frames of 1152.
        EXPECT_NEAR(static_cast<double>(pcm), frames, 2400.0);
        std::vector<float> got = create == kModeCreateSample ? ReadSampleFrames(h.kit()) : ReadStreamFrames(h.kit());
        // The values are interleaved stereo, so half their number is the frames actually decoded.
        // This is checked apart from the reported length, which could be right while the decoder
        // stops early.
        EXPECT_NEAR(static_cast<double>(got.size() / 2), frames, 2400.0);
        EXPECT_NEAR(Rms(got, 4000), 0.5 / std::sqrt(2.0), 0.03);
    }
}

// The MP3 runs twice, plain and with accurate time plus the frame search, and the flags must not
// spoil a file that opens without them.
INSTANTIATE_TEST_SUITE_P(
    Files, SoundLossyDecodeTest,
    ::testing::Values(LossyCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kSoundTypeOGGVORBIS, 0},
                      LossyCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kSoundTypeMPEG, 0},
                      LossyCase{"mp3Accurate", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kSoundTypeMPEG,
                                kModeAccurateTime | kModeMPEGSearch}),
    [](const ::testing::TestParamInfo<LossyCase>& info) { return std::string(info.param.name); });

// A module renders to 16-bit stereo at the system's rate until its song ends.
TEST(SoundTrackerDecodeTest, ModulePlaysItsNoteOnce)
{
    std::vector<uint8_t> mod = BuildMod();
    for (uint32_t create : {kModeCreateSample, kModeCreateStream})
    {
        CreateSoundExInfo ex;
        // Data in memory has no file size to ask for, so the record must give it.
        ex.length = static_cast<uint32_t>(mod.size());
        SoundHandle h;
        ASSERT_EQ(TestSystem()->createSound(reinterpret_cast<const char*>(mod.data()), create | kModeOpenMemory, &ex,
                                            &h.sound),
                  kOK);
        SoundType type;
        SoundFormat format;
        int channels = 0, bits = 0;
        h.sound->getFormat(&type, &format, &channels, &bits);
        EXPECT_EQ(type, kSoundTypeMOD);
        EXPECT_EQ(format, kFormatPCM16);
        EXPECT_EQ(channels, 2);
        float frequency = 0;
        h.sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        // A module is rendered, not stored at one rate, so the rate here is the system's.
        EXPECT_EQ(frequency, 44100.0f);
        // Eight rows at speed 6, 125 BPM: 0.96 s.
        std::vector<float> got = create == kModeCreateSample ? ReadSampleFrames(h.kit()) : ReadStreamFrames(h.kit());
        // At 125 BPM a tick lasts 2.5 / 125 = 0.02 s, and 8 rows * 6 ticks * 0.02 s = 0.96 s, or
        // 42336 frames. The margin is 2205 frames. A song that looped would run far past it.
        EXPECT_NEAR(static_cast<double>(got.size() / 2), 0.96 * 44100, 0.05 * 44100);
        // The length would be right for a silent render too; the level shows that the note was
        // heard.
        EXPECT_GT(Rms(got), 0.01);
    }
}

// A fixture, the type suggested for it and the outcome. The reported type is compared just when
// creation succeeds, so the failing cases hold kSoundTypeUnknown merely to fill the field.
struct SniffCase
{
    const char* name;
    SoundType suggested;
    const char* fixture; // "wav", "ogg", "mod", "text"
    Result result;
    SoundType reported;
};

class SoundSniffTest : public ::testing::TestWithParam<SniffCase>
{
};

// Type 0 sniffs the header; a given type must fit the data; 2 and 22 have no decoder.
TEST_P(SoundSniffTest, ChoosesTheDecoder)
{
    const SniffCase& c = GetParam();
    TempDir dir;
    std::vector<uint8_t> bytes;
    std::string fixture = c.fixture;
    if (fixture == "mod")
        bytes = BuildMod();
    else if (fixture == "text")
    {
        // Plain letters match no known header. 2000 bytes are more than the 1084-byte header of a
        // common MOD file, so the text is not refused merely for being short.
        std::string text(2000, 'a');
        bytes.assign(text.begin(), text.end());
    }
    else
    {
        std::vector<float> sine = Sine(4000, 1, 440.0, 0.5f);
        // Just "wav" and "ogg" get this far, so whatever is not "wav" is written as Vorbis.
        int format = fixture == "wav" ? SF_FORMAT_WAV | SF_FORMAT_PCM_16 : SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        ASSERT_TRUE(WriteSound(dir.File("f"), format, 1, 44100, nullptr, &sine));
        bytes = ReadFile(dir.File("f"));
    }
    CreateSoundExInfo ex;
    ex.length = static_cast<uint32_t>(bytes.size());
    ex.suggestedSoundType = c.suggested;
    SoundHandle h;
    Result result = TestSystem()->createSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory, &ex, &h.sound);
    // A failure is the expected result in several cases, so the result is compared and not
    // asserted to be kOK. In those cases the sound pointer must be null as well.
    EXPECT_EQ(result, c.result);
    if (result == kOK)
    {
        SoundType type;
        h.sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, c.reported);
    }
    else
        EXPECT_EQ(h.sound, nullptr);
}

// A wrong suggestion is an error and does not fall back to sniffing: Ogg data given as WAV fails,
// though the same data is recognised when no type is given. The ASF and XMA cases use a valid WAV
// file, so their failure comes from the type and not from broken data.
INSTANTIATE_TEST_SUITE_P(
    Types, SoundSniffTest,
    ::testing::Values(SniffCase{"wavSniffed", kSoundTypeUnknown, "wav", kOK, kSoundTypeWAV},
                      SniffCase{"oggSniffed", kSoundTypeUnknown, "ogg", kOK, kSoundTypeOGGVORBIS},
                      SniffCase{"modSniffed", kSoundTypeUnknown, "mod", kOK, kSoundTypeMOD},
                      SniffCase{"wavGiven", kSoundTypeWAV, "wav", kOK, kSoundTypeWAV},
                      SniffCase{"oggAsWav", kSoundTypeWAV, "ogg", kErrFormat, kSoundTypeUnknown},
                      SniffCase{"wavAsMpeg", kSoundTypeMPEG, "wav", kErrFormat, kSoundTypeUnknown},
                      SniffCase{"asf", kSoundTypeASF, "wav", kErrFormat, kSoundTypeUnknown},
                      SniffCase{"xma", kSoundTypeXMA, "wav", kErrFormat, kSoundTypeUnknown},
                      SniffCase{"textSniffed", kSoundTypeUnknown, "text", kErrFormat, kSoundTypeUnknown},
                      SniffCase{"textAsMod", kSoundTypeMOD, "text", kErrFormat, kSoundTypeUnknown}),
    [](const ::testing::TestParamInfo<SniffCase>& info) { return std::string(info.param.name); });
} // namespace
