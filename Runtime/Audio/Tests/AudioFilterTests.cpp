/*
 * Checks the audio filter components and the reverb zone against the sound kit. The first two
 * tests are tables over bare objects made through the class registry: one on how CheckConsistency
 * limits fields, one on the fields a type tree lists. The tests after them mostly attach filters
 * to game objects and compare the component's fields with what its DSP holds, read through the
 * fixture's Parameter and Bypassed. The kit's call log is shared state, so a test that counts
 * calls takes the log just before the step it measures.
 */
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Tests/AudioFilterTests.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace AudioFilterTests
{
using audiofiltertest::AudioFilterTest;
using audiofiltertest::CountCalls;

// NaN compares false with every number, so a limit written as two plain comparisons would let it
// through. The echo m_DryMix row feeds it in and expects 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A field of one filter class: write a value, read it back as float.
struct Field
{
    // Must be a registered class name, because the test turns it into a class ID to make the
    // object. The field name below serves only the failure message.
    const char* className;
    const char* name;
    std::function<void(Object&, float)> set;
    std::function<float(Object&)> get;
};

// T and V are deduced from the member pointer, so float, integer and enum fields share one float
// interface. Whole numbers up to 2^24 pass through a float exactly, which covers the table's
// integer values such as 5000 or -20000. Give negative inputs only to signed or float fields:
// converting a negative float such as -3 to an unsigned type is undefined.
template<class T, class V>
Field MakeField(const char* className, const char* name, V T::*member)
{
    // The downcast is unchecked. The class name and the member pointer in a row must belong
    // together, or the write lands in an object of another class.
    return Field{className, name, [member](Object& o, float v) { static_cast<T&>(o).*member = static_cast<V>(v); },
                 [member](Object& o) { return static_cast<float>(static_cast<T&>(o).*member); }};
}

// Each row gets an object of its own, so a value set by one row cannot influence the next.
TEST_F(AudioFilterTest, CheckConsistencyKeepsEachFieldInItsRange)
{
    struct Case
    {
        Field field;
        float in;
        float expected;
    };
    // An input outside the range comes back as the nearer bound: an echo delay of 7 becomes 10 and
    // 9000 becomes 5000. Fields of the same name can have different ranges in the reverb filter
    // and the zone: m_ReflectionsDelay keeps 5 in the filter but drops from 0.5 to 0.3 in the
    // zone, and m_HFReference is raised to 20 in one and to 1000 in the other.
    const Case cases[] = {
        {MakeField("AudioEchoFilter", "m_Delay", &AudioEchoFilter::m_Delay), 7, 10},
        {MakeField("AudioEchoFilter", "m_Delay", &AudioEchoFilter::m_Delay), 9000, 5000},
        {MakeField("AudioEchoFilter", "m_DecayRatio", &AudioEchoFilter::m_DecayRatio), 1.5f, 1},
        {MakeField("AudioEchoFilter", "m_WetMix", &AudioEchoFilter::m_WetMix), -0.5f, 0},
        {MakeField("AudioEchoFilter", "m_DryMix", &AudioEchoFilter::m_DryMix), kNaN, 0},
        {MakeField("AudioLowPassFilter", "m_CutoffFrequency", &AudioLowPassFilter::m_CutoffFrequency), 5, 10},
        {MakeField("AudioLowPassFilter", "m_CutoffFrequency", &AudioLowPassFilter::m_CutoffFrequency), 30000, 22000},
        {MakeField("AudioLowPassFilter", "m_LowpassResonanceQ", &AudioLowPassFilter::m_LowpassResonanceQ), 0.5f, 1},
        {MakeField("AudioHighPassFilter", "m_CutoffFrequency", &AudioHighPassFilter::m_CutoffFrequency), 1e9f, 22000},
        {MakeField("AudioHighPassFilter", "m_HighpassResonanceQ", &AudioHighPassFilter::m_HighpassResonanceQ), 11, 10},
        {MakeField("AudioDistortionFilter", "m_DistortionLevel", &AudioDistortionFilter::m_DistortionLevel), -1, 0},
        {MakeField("AudioChorusFilter", "m_WetMix3", &AudioChorusFilter::m_WetMix3), 2, 1},
        {MakeField("AudioChorusFilter", "m_Delay", &AudioChorusFilter::m_Delay), 0.01f, 0.1f},
        {MakeField("AudioChorusFilter", "m_Delay", &AudioChorusFilter::m_Delay), 500, 100},
        {MakeField("AudioChorusFilter", "m_Rate", &AudioChorusFilter::m_Rate), 25, 20},
        {MakeField("AudioChorusFilter", "m_Depth", &AudioChorusFilter::m_Depth), 1.5f, 1},
        {MakeField("AudioReverbFilter", "m_DryLevel", &AudioReverbFilter::m_DryLevel), 100, 0},
        {MakeField("AudioReverbFilter", "m_RoomRolloff", &AudioReverbFilter::m_RoomRolloff), 11, 10},
        {MakeField("AudioReverbFilter", "m_DecayTime", &AudioReverbFilter::m_DecayTime), 0.01f, 0.1f},
        {MakeField("AudioReverbFilter", "m_ReflectionsLevel", &AudioReverbFilter::m_ReflectionsLevel), 5000, 1000},
        {MakeField("AudioReverbFilter", "m_ReverbLevel", &AudioReverbFilter::m_ReverbLevel), -20000, -10000},
        {MakeField("AudioReverbFilter", "m_HFReference", &AudioReverbFilter::m_HFReference), 10, 20},
        {MakeField("AudioReverbFilter", "m_LFReference", &AudioReverbFilter::m_LFReference), 20000, 10000},
        {MakeField("AudioReverbFilter", "m_ReflectionsDelay", &AudioReverbFilter::m_ReflectionsDelay), 5, 5},
        {MakeField("AudioReverbZone", "m_MinDistance", &AudioReverbZone::m_MinDistance), -3, 0},
        {MakeField("AudioReverbZone", "m_Room", &AudioReverbZone::m_Room), 10, 0},
        {MakeField("AudioReverbZone", "m_Reflections", &AudioReverbZone::m_Reflections), 1500, 1000},
        {MakeField("AudioReverbZone", "m_ReflectionsDelay", &AudioReverbZone::m_ReflectionsDelay), 0.5f, 0.3f},
        {MakeField("AudioReverbZone", "m_HFReference", &AudioReverbZone::m_HFReference), 500, 1000},
        {MakeField("AudioReverbZone", "m_LFReference", &AudioReverbZone::m_LFReference), 2000, 1000},
        {MakeField("AudioReverbZone", "m_RoomRolloffFactor", &AudioReverbZone::m_RoomRolloffFactor), 20, 10},
    };
    for (const Case& c : cases)
    {
        Object* object = ProduceObject(StringToClassID(c.field.className), 0, kMemBaseObject, 0);
        // Puts the other fields at their defaults, so the one set next is the only one moved away
        // from them.
        object->Reset();
        // Writes the member directly, past any setter, so the bad value is really in the field
        // when CheckConsistency runs.
        c.field.set(*object, c.in);
        object->CheckConsistency();
        // A NaN left in the field would fail here too, since it equals nothing. The check does not
        // end the test, so the object is still deleted and the remaining rows run.
        EXPECT_FLOAT_EQ(c.expected, c.field.get(*object)) << c.field.className << "." << c.field.name << " " << c.in;
        DeleteObject(object);
    }
}

// Compares the names as an ordered list, so a moved field fails just like a missing, extra or
// renamed one. The version number is checked with them.
TEST_F(AudioFilterTest, FieldsInTransferOrder)
{
    typedef std::vector<std::string> Names;
    struct Case
    {
        const char* className;
        int version;
        Names fields;
    };
    // The two reverb classes share many names but not their order: m_ReverbPreset is last in the
    // filter and comes right after m_MaxDistance in the zone. A row has to be copied from its own
    // class, not from its sibling.
    const Case cases[] = {
        {"AudioLowPassFilter", 3, {"m_Enabled", "m_CutoffFrequency", "m_LowpassResonanceQ", "lowpassLevelCustomCurve"}},
        {"AudioHighPassFilter", 1, {"m_Enabled", "m_CutoffFrequency", "m_HighpassResonanceQ"}},
        {"AudioEchoFilter", 1, {"m_Enabled", "m_Delay", "m_DecayRatio", "m_WetMix", "m_DryMix"}},
        {"AudioDistortionFilter", 1, {"m_Enabled", "m_DistortionLevel"}},
        {"AudioChorusFilter", 1,
         {"m_Enabled", "m_DryMix", "m_WetMix1", "m_WetMix2", "m_WetMix3", "m_Delay", "m_Rate", "m_Depth"}},
        {"AudioReverbFilter", 1,
         {"m_Enabled", "m_DryLevel", "m_Room", "m_RoomHF", "m_RoomRolloff", "m_DecayTime", "m_DecayHFRatio",
          "m_ReflectionsLevel", "m_ReverbLevel", "m_ReverbDelay", "m_Diffusion", "m_Density", "m_HFReference",
          "m_RoomLF", "m_LFReference", "m_ReflectionsDelay", "m_ReverbPreset"}},
        {"AudioReverbZone", 1,
         {"m_Enabled", "m_MinDistance", "m_MaxDistance", "m_ReverbPreset", "m_Room", "m_RoomHF", "m_DecayTime",
          "m_DecayHFRatio", "m_Reflections", "m_ReflectionsDelay", "m_Reverb", "m_ReverbDelay", "m_HFReference",
          "m_RoomRolloffFactor", "m_Diffusion", "m_Density", "m_LFReference", "m_RoomLF"}},
    };
    for (const Case& c : cases)
    {
        // Reset is not called here, unlike in the other tables, because only names, types and the
        // version are compared and no field value is read.
        Object* object = ProduceObject(StringToClassID(c.className), 0, kMemBaseObject, 0);
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        object->TransferTypeTree(builder);
        EXPECT_EQ(c.version, tree.m_Version) << c.className;
        Names names;
        // The link to the game object is skipped, so the tables above must not list it.
        for (const TypeTree& child : tree.m_Children)
            if (child.m_Name != "m_GameObject")
                names.push_back(child.m_Name.c_str());
        EXPECT_EQ(c.fields, names) << c.className;
        for (const TypeTree& child : tree.m_Children)
        {
            // The class has to be checked as well as the name: the chorus filter also has an
            // m_Delay, and its lower limit of 0.1 in the first table could not be held by an
            // integer.
            if (child.m_Name == "m_Delay" && std::string(c.className) == "AudioEchoFilter")
                EXPECT_EQ("unsigned int", std::string(child.m_Type.c_str()));
            // m_Room exists in the reverb filter too, but its type is checked for the zone alone.
            // The preset is checked as int in both classes.
            const bool zone = std::string(c.className) == "AudioReverbZone";
            if (child.m_Name == "m_ReverbPreset" || (zone && child.m_Name == "m_Room"))
                EXPECT_EQ("int", std::string(child.m_Type.c_str())) << c.className;
            if (child.m_Name == "lowpassLevelCustomCurve")
                EXPECT_EQ("AnimationCurve", std::string(child.m_Type.c_str()));
        }
        DeleteObject(object);
    }
}

// Each filter's DSP type and the (index, value) pairs its push sends, for
// the defaults.
TEST_F(AudioFilterTest, PushSendsEveryParameterByIndex)
{
    typedef std::vector<std::pair<int, float>> Params;
    struct Case
    {
        const char* className;
        soundkit::DSPType type;
        Params params;
    };
    // Echo sends indices 0, 1, 3 and 4 and leaves out 2. The call count below depends on that:
    // four parameters pushed twice give 8 calls, so an added push of index 2 would fail the test
    // even though no row names it.
    const Case cases[] = {
        {"AudioLowPassFilter", soundkit::kDSPTypeLowPass, {{0, 5000}, {1, 1}}},
        {"AudioHighPassFilter", soundkit::kDSPTypeHighPass, {{0, 5000}, {1, 1}}},
        {"AudioEchoFilter", soundkit::kDSPTypeEcho, {{0, 500}, {1, 0.5f}, {3, 1}, {4, 1}}},
        {"AudioDistortionFilter", soundkit::kDSPTypeDistortion, {{0, 0.5f}}},
        {"AudioChorusFilter", soundkit::kDSPTypeChorus,
         {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 40}, {5, 0.8f}, {6, 0.03f}}},
        {"AudioReverbFilter", soundkit::kDSPTypeSFXReverb,
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0.5f}, {5, -10000}, {6, 0}, {7, 0}, {8, 0.04f}, {9, 100}, {10, 100},
          {11, 5000}, {12, 0}, {13, 250}}},
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeGameObject(c.className);
        // The cast is unchecked, so only classes derived from AudioFilter may stand in the table.
        // The reverb zone is not one of them.
        AudioFilter* filter = static_cast<AudioFilter*>(ProduceObject(StringToClassID(c.className), 0, kMemBaseObject, 0));
        filter->Reset();
        // Throws away what was logged so far, so that the counts cover the attach alone.
        soundkit::TakeCallLog();
        go.AttachComponent(*filter);
        std::vector<std::string> log = soundkit::TakeCallLog();
        // One creation for two pushes: the second push has to reuse the DSP that the first one
        // made.
        EXPECT_EQ(1, CountCalls(log, "System::createDSPByType")) << c.className;
        // AddToManager and PostLoad each push once.
        EXPECT_EQ(2 * static_cast<int>(c.params.size()), CountCalls(log, "DSP::setParameter")) << c.className;
        // Asks for the DSP without making one, so a null here means that attaching did not create
        // it.
        soundkit::DSP* dsp = filter->GetExistingDSP();
        ASSERT_NE(nullptr, dsp);
        soundkit::DSPType type = soundkit::kDSPTypeUnknown;
        EXPECT_EQ(soundkit::kOK, dsp->getType(&type));
        EXPECT_EQ(c.type, type) << c.className;
        for (const auto& [index, value] : c.params)
            EXPECT_FLOAT_EQ(value, Parameter(dsp, index)) << c.className << " parameter " << index;
        EXPECT_FALSE(Bypassed(dsp)) << c.className;
    }
}

// A setter keeps the value as given in the component and pushes it to the DSP at once.
TEST_F(AudioFilterTest, ScriptSettersStoreAndPush)
{
    GameObject& go = MakeGameObject("Filters");
    AudioHighPassFilter& highPass = AddFilter<AudioHighPassFilter>(go);
    AudioEchoFilter& echo = AddFilter<AudioEchoFilter>(go);
    // Drops the calls made while the two filters were attached.
    soundkit::TakeCallLog();

    highPass.SetCutoffFrequency(30000.0f); // stored as given; the DSP limits it
    EXPECT_FLOAT_EQ(30000.0f, highPass.GetCutoffFrequency());
    // Two calls for one changed value, because a push sends all of the filter's parameters, here
    // the cutoff and the resonance.
    EXPECT_EQ(2, CountCalls(soundkit::TakeCallLog(), "DSP::setParameter"));
    highPass.SetCutoffFrequency(800.0f);
    EXPECT_FLOAT_EQ(800.0f, Parameter(highPass.GetExistingDSP(), AudioHighPassFilter::kParamCutoff));

    // 0.25 is none of the echo's default parameters (500, 0.5, 1 and 1), so a value left from the
    // attach cannot pass for the new one.
    echo.SetWetMix(0.25f);
    EXPECT_FLOAT_EQ(0.25f, echo.GetWetMix());
    EXPECT_FLOAT_EQ(0.25f, Parameter(echo.GetExistingDSP(), AudioEchoFilter::kParamWetMix));
}

// The DSP is made once and kept; enabling and disabling only switch its bypass.
TEST_F(AudioFilterTest, DisabledFilterKeepsItsDSPBypassedUntilEnabled)
{
    GameObject& go = MakeGameObject("Disabled");
    AudioLowPassFilter& filter = AddFilter<AudioLowPassFilter>(go, false);
    EXPECT_EQ(nullptr, filter.GetExistingDSP()); // not added: nothing made yet
    soundkit::DSP* dsp = filter.GetDSP();        // a listener or source asks for it
    ASSERT_NE(nullptr, dsp);
    EXPECT_TRUE(Bypassed(dsp));
    filter.SetEnabled(true);
    // The same pointer as before: enabling takes over the DSP that was made while the filter was
    // disabled.
    EXPECT_EQ(dsp, filter.GetDSP());
    EXPECT_FALSE(Bypassed(dsp));
    filter.SetEnabled(false);
    EXPECT_TRUE(Bypassed(dsp));
    go.Deactivate(0);
    filter.SetEnabled(true); // the game object is inactive: still out of the lists
    EXPECT_TRUE(Bypassed(dsp));
}

// The curve's first key is derived from the cutoff as 1 - cutoff / 22000. With a single key
// ApplyDistanceCurve returns false; from two keys on it writes the cutoff itself.
TEST_F(AudioFilterTest, LowPassCurveGetsOneKeyFromTheCutoff)
{
    AudioLowPassFilter& filter = MakeObject<AudioLowPassFilter>();
    ASSERT_EQ(1, filter.m_LowpassLevelCustomCurve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, filter.m_LowpassLevelCustomCurve.GetKey(0).time);
    // For the default cutoff this is 1 - 0.2273 = 0.7727.
    EXPECT_FLOAT_EQ(1.0f - 5000.0f / 22000.0f, filter.m_LowpassLevelCustomCurve.GetKey(0).value);
    EXPECT_FALSE(filter.ApplyDistanceCurve(0.5f)); // one key: the cutoff is left alone
    EXPECT_FLOAT_EQ(5000.0f, filter.m_CutoffFrequency);

    // An empty curve is what makes CheckConsistency build the key anew.
    filter.m_LowpassLevelCustomCurve.m_Curve.clear();
    filter.m_CutoffFrequency = 30000.0f;
    filter.CheckConsistency(); // clamped first, then the key from the clamped cutoff
    // 30000 is first limited to 22000, which gives 1 - 1 = 0. Taken from the unlimited cutoff, the
    // key would be about -0.36.
    EXPECT_FLOAT_EQ(0.0f, filter.m_LowpassLevelCustomCurve.GetKey(0).value);

    filter.m_LowpassLevelCustomCurve.AddKey(Keyframe(1.0f, 1.0f)); // 0 at distance 0 .. 1 at 1
    EXPECT_TRUE(filter.ApplyDistanceCurve(0.5f));
    // The curve runs from 22000 at value 0 down to 10 at value 1, the same bounds CheckConsistency
    // uses. Halfway that is 22000 - 10995 = 11005, and the tolerance of 1 allows for rounding in
    // the curve.
    EXPECT_NEAR(22000.0f - 21990.0f * 0.5f, filter.m_CutoffFrequency, 1.0f);

    // Reset must also drop the second key, or distance would go on changing the default cutoff.
    filter.Reset();
    EXPECT_EQ(1, filter.m_LowpassLevelCustomCurve.GetKeyCount());
    EXPECT_FLOAT_EQ(5000.0f, filter.m_CutoffFrequency);
}

// Releasing the kit objects leaves the component alive without a DSP; GetExistingDSP then returns
// null and GetDSP builds a new one.
TEST_F(AudioFilterTest, CloseReleasesEveryDSPAndTheNextAskMakesANewOne)
{
    GameObject& go = MakeGameObject("Released");
    AudioDistortionFilter& filter = AddFilter<AudioDistortionFilter>(go);
    ASSERT_NE(nullptr, filter.GetExistingDSP());
    soundkit::TakeCallLog();
    ReleaseAudioFilterKitObjects();
    EXPECT_EQ(1, CountCalls(soundkit::TakeCallLog(), "DSP::release"));
    EXPECT_EQ(nullptr, filter.GetExistingDSP());
    filter.Push(); // no DSP: nothing
    EXPECT_EQ(0, CountCalls(soundkit::TakeCallLog(), "DSP::setParameter"));
    EXPECT_NE(nullptr, filter.GetDSP());
}

TEST_F(AudioFilterTest, KitFailureOnCreationIsLoggedAndLeavesNoDSP)
{
    GameObject& go = MakeGameObject("Failing");
    // Has to be set before the filter is added, because attaching an enabled filter already
    // creates its DSP.
    soundkit::InjectFailure("System::createDSPByType", soundkit::kErrMemory);
    m_Log->Clear();
    AudioChorusFilter& filter = AddFilter<AudioChorusFilter>(go);
    EXPECT_EQ(nullptr, filter.GetExistingDSP());
    EXPECT_TRUE(m_Log->Contains(KitErrorText(soundkit::kErrMemory)));
    // The injected failure is not cleared in between, so this relies on the failed creation having
    // used it up.
    EXPECT_NE(nullptr, filter.GetDSP()); // the next ask tries again
}
} // namespace AudioFilterTests
