// The audio classes through the builder: every class builds and dumps back to the same bytes, a clip takes its
// bytes and type from a sound file, the clip's and the source's streams byte for byte (their versions and field
// flags too), the clip's reduced layouts of targets 18 and 20 and its streamed (size, offset) record, and every
// refused sound file.
#include "Platform/SoundKit/SoundKit.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentAudioTests
{
using StreamBytes = ContentStreamBytes;

// The same twelve bytes go into every sound file that is not empty, so nothing in the content can
// tell one type from another. They begin like a WAVE file even under TONE.MP3, and that clip still
// comes out with type 13, which shows that the type follows the extension.
const std::vector<UInt8> kSoundBytes = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};

// Base of the plain tests and, through ContentAudioRefusedTest, of the refused files. The sound
// files are written once per suite, while the source folder that "audioFile" paths are joined to
// is set again for each test.
class ContentAudioTest : public testing::Test, protected ContentRoundTrip
{
protected:
    // The refused suite inherits this function, so it runs once more there. That works because
    // gtest tears one suite down before it sets up the next, so the shared pointer never holds two
    // folders at a time.
    static void SetUpTestSuite()
    {
        StartContentTestEngine();
        s_Folder = new TemporaryFolder("content-audio");
        // tone.flac holds the same bytes as the accepted files, so when it is refused only its
        // extension can be the reason.
        for (const char* name : {"tone.wav", "TONE.MP3", "tune.xm", "tone.flac"})
            WriteBytesToFile(kSoundBytes.data(), kSoundBytes.size(), AppendPathName(s_Folder->Path(), name));
        // A file that exists but holds nothing, to keep the "is empty" refusal apart from the
        // "cannot read" one, which uses a name that is never written.
        WriteBytesToFile("", 0, AppendPathName(s_Folder->Path(), "empty.wav"));
    }
    static void TearDownTestSuite()
    {
        // Deletes the folder object made in SetUpTestSuite. The suite owns it through a plain
        // pointer because static suite functions have no fixture object to keep it in.
        delete s_Folder;
        s_Folder = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp leaves the function at once and gtest does not run the test body, but
        // TearDown is still called. So TearDown must not rely on the source folder having been
        // set.
        if (FindClassInfo(AudioClip::kClassID) == nullptr || FindClassInfo(AudioSource::kClassID) == nullptr)
            GTEST_SKIP() << "the audio classes are not declared in this build";
        // The descriptions give bare names such as "tone.wav"; with this folder set they are
        // looked up as FOLDER/tone.wav, the form the refusal messages show.
        SetContentSourceFolder(s_Folder->Path());
    }
    // The source folder is a setting outside the fixture object, so it is not left pointing at a
    // temporary folder that the suite is about to delete.
    void TearDown() override { SetContentSourceFolder(""); }

    // Static because SetUpTestSuite and TearDownTestSuite are; valid only between those two calls.
    static TemporaryFolder* s_Folder;
};
TemporaryFolder* ContentAudioTest::s_Folder = nullptr;

TEST_F(ContentAudioTest, EveryAudioClassBuildsAndDumpsBackToTheSameBytes)
{
    // Each m_Component pair is a class ID and then an object's id: [4, 3] is the Transform with id
    // 3 and [82, 5] the AudioSource with id 5. A new component needs both its own object here and
    // a pair in this list. The call is asserted because everything below reads the dump it leaves.
    ASSERT_TRUE(BuildAndDump(R"({"objects": [
      {"class": "AudioClip", "id": 1, "audioFile": "tone.wav", "fields": {"m_Name": "tone", "m_3D": false}},
      {"class": "GameObject", "id": 2, "fields": {"m_Name": "Speaker", "m_Component": [[4, 3], [81, 4], [82, 5],
        [169, 6], [165, 7], [168, 8], [170, 9], [166, 10], [164, 11], [167, 12]]}},
      {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
      {"class": "AudioListener", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1}},
      {"class": "AudioSource", "id": 5, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_audioClip": 1,
        "rolloffMode": 2, "rolloffCustomCurve": {"m_Curve": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0.25}]}}},
      {"class": "AudioLowPassFilter", "id": 6, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_CutoffFrequency": 2000}},
      {"class": "AudioHighPassFilter", "id": 7, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_HighpassResonanceQ": 2}},
      {"class": "AudioEchoFilter", "id": 8, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Delay": 250}},
      {"class": "AudioDistortionFilter", "id": 9, "fields": {"m_GameObject": 2, "m_Enabled": 0, "m_DistortionLevel": 0.75}},
      {"class": "AudioChorusFilter", "id": 10, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Rate": 2}},
      {"class": "AudioReverbFilter", "id": 11, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_ReverbPreset": 3}},
      {"class": "AudioReverbZone", "id": 12, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_MaxDistance": 30}}
    ]})"));
    // Fields named come out as given; the others as the engine's defaults.
    const struct
    {
        SInt32 id;
        const char* field;
        // One double serves integers and floats alike. rapidjson's GetDouble takes only numbers,
        // so m_Enabled can stand in this table while m_3D, dumped as a JSON bool, is checked on
        // its own further down.
        double value;
    } cases[] = {
        {1, "m_Type", 20}, {1, "m_Format", 0}, {1, "m_Stream", 0}, {5, "rolloffMode", 2}, {5, "Priority", 128},
        {5, "MaxDistance", 500}, {6, "m_CutoffFrequency", 2000}, {6, "m_LowpassResonanceQ", 1},
        {7, "m_HighpassResonanceQ", 2}, {7, "m_CutoffFrequency", 5000}, {8, "m_Delay", 250}, {8, "m_DecayRatio", 0.5},
        {9, "m_DistortionLevel", 0.75}, {9, "m_Enabled", 0}, {10, "m_Rate", 2}, {10, "m_Depth", 0.03f},
        {11, "m_ReverbPreset", 3}, {12, "m_MaxDistance", 30}, {12, "m_MinDistance", 10}, {12, "m_ReverbPreset", 1},
    };
    for (const auto& c : cases)
    {
        // Dumped gives a pointer that is null when the id is not in the dump, so it is asserted
        // before it is followed.
        const rapidjson::Value* object = Dumped(c.id);
        ASSERT_NE(object, nullptr) << c.id;
        const rapidjson::Value& fields = (*object)["fields"];
        // rapidjson's operator[] asserts on a member that is not there. This check turns a
        // misspelt or dropped field into a test failure that names it.
        ASSERT_TRUE(fields.HasMember(c.field)) << c.id << " " << c.field;
        // Both sides are narrowed to float before they are compared. The default m_Depth is a
        // float, and 0.03f widened to double is not the double 0.03, so comparing as doubles would
        // depend on how the dump prints its digits.
        EXPECT_FLOAT_EQ(float(fields[c.field].GetDouble()), float(c.value)) << c.id << " " << c.field;
    }
    // The name, the bool and the byte array are not numbers, so they stay out of the table above.
    const rapidjson::Value& clip = (*Dumped(1))["fields"];
    EXPECT_STREQ(clip["m_Name"].GetString(), "tone");
    EXPECT_FALSE(clip["m_3D"].GetBool());
    // Asserted so that the loop below cannot index past a shorter array.
    ASSERT_EQ(clip["m_AudioData"].Size(), kSoundBytes.size());
    for (size_t i = 0; i < kSoundBytes.size(); ++i)
        EXPECT_EQ(clip["m_AudioData"][rapidjson::SizeType(i)].GetUint(), kSoundBytes[i]) << i;
    EXPECT_EQ((*Dumped(5))["fields"]["rolloffCustomCurve"]["m_Curve"].Size(), 2u);
}

TEST_F(ContentAudioTest, ClipAndSourceStreamsAreTheirDataModelsByteForByte)
{
    // Object 1 leaves the type to its extension and object 2 gives type and format in its fields.
    // Neither gives m_3D, so the true in their expected streams is the default.
    ASSERT_TRUE(BuildAndDump(R"({"objects": [
      {"class": "AudioClip", "id": 1, "audioFile": "TONE.MP3", "fields": {"m_Name": "ab", "m_UseHardware": true,
        "m_Stream": 1}},
      {"class": "AudioClip", "id": 2, "audioFile": "tune.xm", "fields": {"m_Type": 14, "m_Format": 2, "m_Stream": 2}},
      {"class": "GameObject", "id": 3, "fields": {"m_Component": [[82, 4]]}},
      {"class": "AudioSource", "id": 4, "fields": {"m_GameObject": 3, "m_Enabled": 1, "m_audioClip": 1,
        "m_PlayOnAwake": false, "m_Volume": 0.5, "m_Pitch": -1, "Loop": true, "Priority": 7, "DopplerLevel": 2,
        "MinDistance": 3, "MaxDistance": 20, "Pan2D": -0.5, "rolloffMode": 1, "BypassReverbZones": true}}
    ]})"));
    const struct
    {
        SInt32 id;
        // The calls follow the order of the fields in the stream, with an Align after each run of
        // bools. A field added, moved or dropped in the class shifts every byte behind it, so the
        // matching chain must change too.
        std::vector<UInt8> expected;
    } cases[] = {
        // name, m_Format, m_Type (from the upper-case extension), m_3D, m_UseHardware, align, m_Stream, the bytes, align
        {1, StreamBytes().Text("ab").Int(0).Int(13).Bool(true).Bool(true).Align().Int(1).Bytes(kSoundBytes).Align().Get()},
        // a type given in the fields stands over the extension's
        {2, StreamBytes().Text("").Int(2).Int(14).Bool(true).Bool(false).Align().Int(2).Bytes(kSoundBytes).Align().Get()},
        // the behaviour's head, then the source's fields with its default curves
        {4, StreamBytes().Reference(3).Bool(true).Align().Reference(1).Bool(false).Align().Float(0.5f).Float(-1)
                .Bool(true).Bool(false).Align().Int(7).Float(2).Float(3).Float(20).Float(-0.5f).Int(1)
                .Bool(false).Bool(false).Bool(true).Align()
                .Curve({{0, 1}, {1, 0}}).Curve({{0, 1}}).Curve({{0, 0}}).Get()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredBytes(c.id), c.expected) << "object " << c.id;

    // The versions and field flags the type trees carry.
    Object* clip = ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, 0);
    Object* source = ProduceObject(AudioSource::kClassID, 0, kMemBaseObject, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(source, nullptr);
    // These two objects do not come from a built file, so Reset is what gives them their default
    // state before their type trees are generated.
    clip->Reset();
    source->Reset();
    TypeTree clipTree, sourceTree;
    GenerateTypeTree(*clip, clipTree, kTransferSerializedFile);
    GenerateTypeTree(*source, sourceTree, kTransferSerializedFile);
    // These are the serialized versions of the two classes. Changing the layout of either class
    // together with its version means changing the number here as well.
    EXPECT_EQ(clipTree.m_Version, 4);
    EXPECT_EQ(sourceTree.m_Version, 3);
    const struct
    {
        // A reference, so the rows point at the two trees above without copying them.
        const TypeTree& tree;
        const char* path;
        // A mask with one bit set: 16 is bit 4 and 2048 is bit 11.
        UInt32 flag;
        // The rows with false show that the bit is not simply put on every field: m_AudioData
        // lacks 16 and m_Volume lacks 2048, while their neighbours carry them.
        bool set;
    } flags[] = {
        {clipTree, "m_Format", 16, true}, {clipTree, "m_Type", 16, true}, {clipTree, "m_3D", 16, true},
        {clipTree, "m_UseHardware", 16, true}, {clipTree, "m_Stream", 16, true}, {clipTree, "m_AudioData", 16, false},
        {sourceTree, "m_PlayOnAwake", 2048, true}, {sourceTree, "m_Volume", 2048, false},
    };
    for (const auto& f : flags)
    {
        const TypeTree* node = TypeTree::FindByPath(f.tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        // Looks at the one bit in question, so other bits in m_MetaFlag do not disturb the check.
        EXPECT_EQ((node->m_MetaFlag & f.flag) != 0, f.set) << f.path;
    }
    // Objects produced directly by a test are deleted by that test.
    DeleteObject(clip);
    DeleteObject(source);
}

// The clip's own writer for other targets and for a clip whose bytes live in a resource file.
TEST_F(ContentAudioTest, ClipWritesTheReducedLayoutsAndTheStreamedRecord)
{
    AudioClip* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, 0));
    ASSERT_NE(clip, nullptr);
    // The expected stream for target 9 shows the state this leaves: m_Format 0, m_UseHardware
    // false and m_Stream 0.
    clip->Reset();
    clip->SetName("ab");
    // The opposite of the default, so the bool in each layout is seen to come from the clip.
    clip->m_3D = false;
    // Set by hand because no sound file is read here; 20 is the type tone.wav receives in the
    // first test.
    clip->m_Type = 20;
    clip->SetAudioData(kSoundBytes.data(), kSoundBytes.size());
    // Writes the clip as one target would store it and returns the bytes. It captures the pointer
    // and not the clip's values, so the last call below sees the clip after it has been turned
    // into a streamed one.
    const auto written = [clip](SInt32 target) {
        dynamic_array<UInt8> bytes(kMemSerialization);
        MemoryCacheWriter sink(bytes);
        BinaryStreamWriter writer(kTransferSerializedFile, sink, target);
        clip->TransferWrite(writer);
        // Finish comes before the bytes are read back from the array.
        EXPECT_TRUE(writer.Finish());
        return std::vector<UInt8>(bytes.begin(), bytes.end());
    };
    // Without a sound (nothing loads here) the length in samples is 0.
    const struct
    {
        // Target 9 gets the full layout. Targets 18 and 20 leave out m_Type, m_UseHardware and
        // m_Stream, and the single number after the name is the length in samples. The two differ
        // only in the Align that 20 has between the bool and the data.
        SInt32 target;
        std::vector<UInt8> expected;
    } cases[] = {
        {9, StreamBytes().Text("ab").Int(0).Int(20).Bool(false).Bool(false).Align().Int(0).Bytes(kSoundBytes).Align().Get()},
        {18, StreamBytes().Text("ab").Int(0).Bool(false).Bytes(kSoundBytes).Get()},
        {20, StreamBytes().Text("ab").Int(0).Bool(false).Align().Bytes(kSoundBytes).Get()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.target), c.expected) << "target " << c.target;

    // A streamed clip read from a resource file writes where its bytes are (size, then offset, as the reader
    // takes them), not the bytes.
    clip->SetAudioData(nullptr, 0);
    // Stored as 2, the number that follows the aligned bools in the expected stream.
    clip->m_Stream = AudioClip::kStreamFromDisc;
    // The arguments are the path, the offset 64 and the size 1000, while the stream holds 1000
    // first and then 64. The two numbers differ so that a swap shows. The path itself is not part
    // of the expected stream.
    clip->SetExternalData("Data/resources.resS", 64, 1000);
    EXPECT_EQ(written(9), StreamBytes().Text("ab").Int(0).Int(20).Bool(false).Bool(false).Align().Int(2).Int(1000)
                              .Int(64).Align().Get());
    DeleteObject(clip);
}

// One description that must be refused. The members are plain literals, so a case can be copied
// freely.
struct RefusedAudioCase
{
    // Becomes the end of the test's name, so it must be unique among the cases and use only
    // characters gtest allows in names.
    const char* name;
    const char* className;
    // The piece of JSON that goes into the object beside its class.
    const char* object;
    const char* message; // FOLDER: the source folder
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one ContentAudioTest already derives from.
class ContentAudioRefusedTest : public ContentAudioTest, public testing::WithParamInterface<RefusedAudioCase>
{
};

TEST_P(ContentAudioRefusedTest, IsReportedAndNothingIsWritten)
{
    const RefusedAudioCase& c = GetParam();
    // The folder's path is passed along because it differs from run to run; the expected messages
    // write FOLDER in its place.
    ExpectRefusedObject(c.className, c.object, c.message, s_Folder->Path());
}

// The file cases each fail for one reason: not there, no bytes, or an extension without a type. A
// number and an empty path share one message. OtherClass names a file that builds well for a clip,
// so only the class can be what is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentAudioRefusedTest,
    testing::Values(
        RefusedAudioCase{"MissingFile", "AudioClip", R"("audioFile": "absent.wav")",
                         "cannot read the sound file \"FOLDER/absent.wav\""},
        RefusedAudioCase{"EmptyFile", "AudioClip", R"("audioFile": "empty.wav")",
                         "the sound file \"FOLDER/empty.wav\" is empty"},
        RefusedAudioCase{"UnknownExtension", "AudioClip", R"("audioFile": "tone.flac")",
                         "\"FOLDER/tone.flac\" has no sound type the engine knows (its extension \"flac\")"},
        RefusedAudioCase{"NotAPath", "AudioClip", R"("audioFile": 3)", "\"audioFile\" must be a path"},
        RefusedAudioCase{"EmptyPath", "AudioClip", R"("audioFile": "")", "\"audioFile\" must be a path"},
        RefusedAudioCase{"OtherClass", "AudioSource", R"("audioFile": "tone.wav")",
                         "\"audioFile\" belongs to an AudioClip"}),
    [](const testing::TestParamInfo<RefusedAudioCase>& info) { return std::string(info.param.name); });
} // namespace ContentAudioTests
