/*
 * Checks the reverb presets, the filter that pushes single parameters to a DSP and the zone that
 * sends a whole record of properties to the kit. Filter tests set fields, call Push and read the
 * DSP's parameters back; zone tests go through Apply, PostLoad or a reload and read the record
 * from the kit's reverb. Records are compared as raw four-byte fields. The kit's call log is
 * shared and is emptied when taken, so a test takes it just before the step whose calls it counts.
 */
#include <cstring>
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Tests/AudioFilterTests.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace AudioFilterReverbTests
{
using audiofiltertest::AudioFilterTest;
using audiofiltertest::CountCalls;

// The record's bytes as the kit receives them, little-endian, in order.
struct RecordBytes
{
    // Twenty fields of four bytes each.
    unsigned char bytes[80];
};
template<class T>
void PutField(RecordBytes& record, int index, T value)
{
    // The index counts fields, not bytes, so index 19 fills bytes 76 to 79. The assertion stops a
    // double literal or a 64-bit integer from spilling into the next field.
    static_assert(sizeof(T) == 4);
    std::memcpy(record.bytes + 4 * index, &value, 4);
}
RecordBytes BytesOf(const soundkit::ReverbProperties& properties)
{
    RecordBytes record;
    // Copies the record as it lies in memory, which needs its fields to be packed into exactly 80
    // bytes.
    std::memcpy(record.bytes, &properties, 80);
    return record;
}
void ExpectSameBytes(const RecordBytes& expected, const RecordBytes& actual, const char* what)
{
    // Going field by field lets a failure name the index. The comparison is of bits, so 0.0f and
    // -0.0f would count as different.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0, std::memcmp(expected.bytes + 4 * i, actual.bytes + 4 * i, 4)) << what << ": field " << i;
}

TEST_F(AudioFilterTest, PresetRowsAsTheKitGetsThem)
{
    // Row 3 and the two rows that modulate, field by field.
    RecordBytes row3{};
    // Integer and float fields are mixed, so each call names its type: a float written as an
    // integer would have other bits. Field 1 is the environment, which is 2 for preset 3.
    PutField<int32_t>(row3, 0, 0);
    PutField<int32_t>(row3, 1, 2);
    PutField<float>(row3, 2, 1.0f);
    PutField<int32_t>(row3, 3, -1000);
    PutField<int32_t>(row3, 4, -454);
    PutField<int32_t>(row3, 5, 0);
    PutField<float>(row3, 6, 0.4f);
    PutField<float>(row3, 7, 0.83f);
    PutField<float>(row3, 8, 1.0f);
    PutField<int32_t>(row3, 9, -1646);
    PutField<float>(row3, 10, 0.002f);
    PutField<int32_t>(row3, 11, 53);
    PutField<float>(row3, 12, 0.003f);
    PutField<float>(row3, 13, 0.25f);
    PutField<float>(row3, 14, 0.0f);
    PutField<float>(row3, 15, 5000.0f);
    PutField<float>(row3, 16, 250.0f);
    PutField<float>(row3, 17, 100.0f);
    PutField<float>(row3, 18, 100.0f);
    PutField<uint32_t>(row3, 19, 0x3f);
    ExpectSameBytes(row3, BytesOf(*GetAudioReverbPreset(3)), "preset 3");

    struct Case
    {
        int preset;
        int environment;
        float modulationTime;
        float modulationDepth;
        uint32_t flags;
    };
    // The environment is one less than the preset number, from -1 for preset 0 up to 25 for preset
    // 26. Preset 0 carries the same flags, 0x33f, that a user zone sends.
    const Case cases[] = {
        {0, -1, 0.25f, 0.0f, 0x33f}, {1, 0, 0.25f, 0.0f, 0x3f}, {23, 22, 1.18f, 0.348f, 0x3f},
        {25, 24, 0.25f, 0.31f, 0x1f}, {26, 25, 0.25f, 0.0f, 0x1f},
    };
    for (const Case& c : cases)
    {
        const soundkit::ReverbProperties* row = GetAudioReverbPreset(c.preset);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(c.environment, row->Environment) << c.preset;
        EXPECT_FLOAT_EQ(c.modulationTime, row->ModulationTime) << c.preset;
        EXPECT_FLOAT_EQ(c.modulationDepth, row->ModulationDepth) << c.preset;
        EXPECT_EQ(c.flags, row->Flags) << c.preset;
    }
    // Rows run from 0 to 26, so 27 is the first number without one. Null is how callers learn that
    // a preset belongs to the user.
    for (int user : {-1, 27, 40})
        EXPECT_EQ(nullptr, GetAudioReverbPreset(user)) << user;
}

// A preset is written into the filter's own fields before they are pushed, but three of them are
// outside its reach: dry level, reflections delay and room rolloff.
TEST_F(AudioFilterTest, ReverbFilterPresetOverwritesRoomValuesOnly)
{
    GameObject& go = MakeGameObject("Reverb");
    AudioReverbFilter& filter = AddFilter<AudioReverbFilter>(go);
    filter.m_DryLevel = -300.0f;
    filter.m_ReflectionsDelay = 0.05f;
    filter.m_RoomRolloff = 4.0f;
    filter.m_ReverbPreset = 3;
    // Throws away the calls made while the filter was set up, so the count below belongs to Push
    // alone.
    soundkit::TakeCallLog();
    filter.Push();
    EXPECT_EQ(14, CountCalls(soundkit::TakeCallLog(), "DSP::setParameter"));
    soundkit::DSP* dsp = filter.GetExistingDSP();

    EXPECT_FLOAT_EQ(-300.0f, filter.m_DryLevel);
    // Row 3 does hold a reflections delay, 0.002, and the filter still keeps its own 0.05.
    EXPECT_FLOAT_EQ(0.05f, filter.m_ReflectionsDelay);
    EXPECT_FLOAT_EQ(4.0f, filter.m_RoomRolloff);
    EXPECT_FLOAT_EQ(-300.0f, Parameter(dsp, AudioReverbFilter::kParamDryLevel));
    EXPECT_FLOAT_EQ(0.05f, Parameter(dsp, AudioReverbFilter::kParamReflectionsDelay));
    struct Case
    {
        int index;
        float value;
    };
    // Parameter numbers do not follow the order of the record: parameter 5 takes -1646, which is
    // field 9 there. These twelve and the two checked by name above make up the 14 calls counted.
    const Case row3[] = {{1, -1000}, {2, -454}, {3, 0.4f}, {4, 0.83f}, {5, -1646}, {7, 53}, {8, 0.003f},
                         {9, 100}, {10, 100}, {11, 5000}, {12, 0}, {13, 250}};
    for (const Case& c : row3)
        EXPECT_FLOAT_EQ(c.value, Parameter(dsp, c.index)) << "parameter " << c.index;

    // A user preset (27 and above, or below 0) keeps the fields as they are.
    for (int user : {27, -1})
    {
        filter.m_ReverbPreset = user;
        // Every row would replace this value, so finding it in the DSP shows that no row was
        // applied.
        filter.m_Room = -2500.0f;
        filter.Push();
        EXPECT_FLOAT_EQ(-2500.0f, Parameter(dsp, AudioReverbFilter::kParamRoom)) << user;
    }
}

TEST_F(AudioFilterTest, ZoneMaximumBelowMinimumGetsTheMinimum)
{
    AudioReverbZone& zone = MakeObject<AudioReverbZone>();
    EXPECT_FLOAT_EQ(10.0f, zone.m_MinDistance);
    EXPECT_FLOAT_EQ(15.0f, zone.m_MaxDistance);
    zone.m_MinDistance = 20.0f;
    zone.m_MaxDistance = 5.0f;
    // The maximum gives way and the minimum stays: 20 and 5 become 20 and 20.
    zone.CheckConsistency();
    EXPECT_FLOAT_EQ(20.0f, zone.m_MaxDistance);
}

TEST_F(AudioFilterTest, ZoneTakesItsPresetValuesOnResetAndLoad)
{
    AudioReverbZone& zone = MakeObject<AudioReverbZone>();
    // Preset 1's values are the defaults; the rolloff factor is 0.
    EXPECT_EQ(1, zone.m_ReverbPreset);
    EXPECT_EQ(-1000, zone.m_Room);
    EXPECT_EQ(-100, zone.m_RoomHF);
    EXPECT_FLOAT_EQ(1.49f, zone.m_DecayTime);
    EXPECT_EQ(-2602, zone.m_Reflections);
    EXPECT_FLOAT_EQ(0.011f, zone.m_ReverbDelay);
    EXPECT_FLOAT_EQ(0.0f, zone.m_RoomRolloffFactor);

    // Fields are set directly and then PostLoad runs, as after reading a saved zone. The room
    // values of preset 12 must replace the old ones, and the rolloff factor goes back to 0.
    zone.m_ReverbPreset = 12;
    zone.m_RoomRolloffFactor = 5.0f;
    zone.PostLoad(0);
    EXPECT_FLOAT_EQ(0.0f, zone.m_RoomRolloffFactor);
    EXPECT_EQ(-4000, zone.m_RoomHF);
    EXPECT_EQ(-1630, zone.m_Reverb);

    zone.m_ReverbPreset = 27;
    zone.m_Room = -77;
    zone.m_RoomRolloffFactor = 5.0f;
    zone.PostLoad(0);
    EXPECT_EQ(-77, zone.m_Room); // a user preset keeps its fields
    // The rolloff factor is reset even for a user preset, unlike the room values.
    EXPECT_FLOAT_EQ(0.0f, zone.m_RoomRolloffFactor);
}

TEST_F(AudioFilterTest, ZoneSendsTheRecordOfItsPreset)
{
    GameObject& go = MakeGameObject("Zone", Vector3f(1.0f, 2.0f, 3.0f));
    soundkit::TakeCallLog();
    // Adding the component is enough: the reverb is created, filled, switched on and entered in
    // the manager's list without a further call.
    AudioReverbZone& zone = AddFilter<AudioReverbZone>(go);
    std::vector<std::string> log = soundkit::TakeCallLog();
    EXPECT_EQ(1, CountCalls(log, "System::createReverb"));
    // At least one call, because the number of times the properties are sent during setup is not
    // fixed here.
    EXPECT_LE(1, CountCalls(log, "Reverb::setProperties"));
    EXPECT_EQ(1, CountCalls(log, "System::update"));
    ASSERT_NE(nullptr, zone.GetReverb());
    EXPECT_EQ(1u, GetAudioManager().GetReverbZones().Count());
    bool active = false;
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getActive(&active));
    EXPECT_TRUE(active);

    soundkit::ReverbProperties sent{};
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getProperties(&sent));
    ExpectSameBytes(BytesOf(*GetAudioReverbPreset(1)), BytesOf(sent), "preset 1");

    // A user zone: its own fields, environment -1, the fixed modulation, flags 0x33f.
    zone.m_ReverbPreset = 30;
    zone.m_Room = -500;
    zone.m_RoomHF = -600;
    zone.m_RoomLF = -700;
    zone.m_DecayTime = 2.5f;
    zone.m_DecayHFRatio = 1.5f;
    zone.m_Reflections = 100;
    zone.m_ReflectionsDelay = 0.2f;
    zone.m_Reverb = 300;
    zone.m_ReverbDelay = 0.05f;
    zone.m_HFReference = 4000.0f;
    zone.m_LFReference = 300.0f;
    zone.m_Diffusion = 60.0f;
    zone.m_Density = 70.0f;
    // Changing fields does nothing to the kit until Apply builds the record and sends it.
    zone.Apply();
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getProperties(&sent));
    RecordBytes user{};
    // Fields 3 to 7 are room, its high and low parts, decay time and decay ratio. Fields 9 to 12
    // are reflections and reverb, each followed by its delay, and 15 to 18 are the two references,
    // diffusion and density. The other fields are constants no zone field can change.
    PutField<int32_t>(user, 0, 0);
    PutField<int32_t>(user, 1, -1);
    PutField<float>(user, 2, 1.0f);
    PutField<int32_t>(user, 3, -500);
    PutField<int32_t>(user, 4, -600);
    PutField<int32_t>(user, 5, -700);
    PutField<float>(user, 6, 2.5f);
    PutField<float>(user, 7, 1.5f);
    PutField<float>(user, 8, 1.0f);
    PutField<int32_t>(user, 9, 100);
    PutField<float>(user, 10, 0.2f);
    PutField<int32_t>(user, 11, 300);
    PutField<float>(user, 12, 0.05f);
    PutField<float>(user, 13, 0.25f);
    PutField<float>(user, 14, 0.0f);
    PutField<float>(user, 15, 4000.0f);
    PutField<float>(user, 16, 300.0f);
    PutField<float>(user, 17, 60.0f);
    PutField<float>(user, 18, 70.0f);
    PutField<uint32_t>(user, 19, 0x33f);
    ExpectSameBytes(user, BytesOf(sent), "user zone");

    // Each frame moves it; disabled it is off and out of the list.
    soundkit::TakeCallLog();
    RunFrame();
    EXPECT_EQ(1, CountCalls(soundkit::TakeCallLog(), "Reverb::set3DAttributes"));
    // Disabling keeps the reverb object, which is why it can still be asked for its state, and
    // only switches it off.
    zone.SetEnabled(false);
    EXPECT_EQ(0u, GetAudioManager().GetReverbZones().Count());
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getActive(&active));
    EXPECT_FALSE(active);
}

TEST_F(AudioFilterTest, ReloadRemakesTheZonesReverbAndDropsTheFiltersDSP)
{
    GameObject& go = MakeGameObject("Zone");
    AudioReverbZone& zone = AddFilter<AudioReverbZone>(go);
    AudioReverbFilter& filter = AddFilter<AudioReverbFilter>(go);
    zone.m_ReverbPreset = 5;
    zone.Apply();
    filter.m_DryLevel = -300.0f;
    // Makes sure there is a DSP to lose, as the null check after the reload would otherwise prove
    // nothing.
    ASSERT_NE(nullptr, filter.GetExistingDSP());
    soundkit::TakeCallLog();
    // The zone has its reverb remade at once with the preset it had, while the filter gets a new
    // DSP only when one is asked for.
    GetAudioManager().ReloadAudioSystem();
    std::vector<std::string> log = soundkit::TakeCallLog();
    EXPECT_EQ(1, CountCalls(log, "System::createReverb"));
    ASSERT_NE(nullptr, zone.GetReverb());
    bool active = false;
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getActive(&active));
    EXPECT_TRUE(active);
    soundkit::ReverbProperties sent{};
    EXPECT_EQ(soundkit::kOK, zone.GetReverb()->getProperties(&sent));
    ExpectSameBytes(BytesOf(*GetAudioReverbPreset(5)), BytesOf(sent), "preset 5 after reload");
    // Nothing on the object asked for the filter's DSP again yet.
    EXPECT_EQ(nullptr, filter.GetExistingDSP());
    soundkit::DSP* dsp = filter.GetDSP();
    ASSERT_NE(nullptr, dsp);
    EXPECT_FALSE(Bypassed(dsp));
    EXPECT_FLOAT_EQ(-300.0f, Parameter(dsp, AudioReverbFilter::kParamDryLevel)); // pushed as it was made
}

TEST_F(AudioFilterTest, ZoneReverbFailureIsLogged)
{
    GameObject& go = MakeGameObject("Zone");
    // Set before the component is added, because that is when the reverb is created. The failure
    // is used up by that one call, so the later retry succeeds.
    soundkit::InjectFailure("System::createReverb", soundkit::kErrMemory);
    m_Log->Clear();
    AudioReverbZone& zone = AddFilter<AudioReverbZone>(go);
    EXPECT_EQ(nullptr, zone.GetReverb());
    EXPECT_TRUE(m_Log->Contains(KitErrorText(soundkit::kErrMemory)));
    zone.Apply(); // nothing to move or set
    zone.RecreateReverb(); // a reload tries again
    EXPECT_NE(nullptr, zone.GetReverb());
}
} // namespace AudioFilterReverbTests
