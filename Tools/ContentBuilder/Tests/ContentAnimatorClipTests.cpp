// Animator clips through the builder: the muscle clip is made from the curves with the options the description
// names laid over it; dump shows the clip by its curves and those options and builds back to the same bytes; a
// muscle clip given whole is kept; the parts made from the curves cannot be given alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/Internal/ContentAnimatorClips.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"

namespace ContentAnimatorClipTests
{
using namespace tavrin::animation;
std::string ClipDescription(const std::string& extra)
{
    return R"({"objects": [{"class": "AnimationClip", "id": 10, "fields": {"m_Name": "sway", "m_AnimationType": 2,
        "m_WrapMode": 2, )" + extra + R"(
        "m_PositionCurves": [{"path": "Arm", "curve": {"m_Curve": [{"time": 0, "value": {"x": 0, "y": 0, "z": 0}},
                                                                   {"time": 2, "value": {"x": 0, "y": 1, "z": 0}}]}}],
        "m_ScaleCurves": [{"path": "Arm", "curve": {"m_Curve": [{"time": 0, "value": {"x": 2, "y": 2, "z": 2}}]}}]}}]})";
}

class ContentAnimatorClipTest : public testing::Test, public ContentRoundTrip
{
protected:
    void SetUp() override
    {
        if (FindClassInfo(AnimationClip::kClassID) == nullptr)
            GTEST_SKIP() << "the animation classes are not declared in this build";
    }
    // The muscle constant of the last build's clip, read as the player reads the file.
    const ClipMuscleConstant* Muscle(ContentReadFile& file)
    {
        AnimationClip* clip = file.Read<AnimationClip>(10);
        return clip != nullptr ? clip->GetMuscleClip() : nullptr;
    }
};

TEST_F(ContentAnimatorClipTest, TheDumpShowsTheCurvesAndTheOptionsThatDifferAndBuildsBack)
{
    ASSERT_TRUE(BuildAndDump(
        ClipDescription(R"("m_MuscleClip": {"m_LoopTime": false, "m_CycleOffset": 0.5, "m_LoopBlend": false},)")));
    {
        ContentReadFile file(m_Bytes);
        const ClipMuscleConstant* muscle = Muscle(file);
        ASSERT_NE(muscle, nullptr);
        EXPECT_FALSE(muscle->m_LoopTime); // the description's, over the loop wrap mode's
        EXPECT_EQ(muscle->m_CycleOffset, 0.5f);
        EXPECT_EQ(muscle->m_StopTime, 2.0f);
        ASSERT_FALSE(muscle->m_Clip.IsNull());
        EXPECT_EQ(muscle->m_Clip->m_StreamedClip.curveCount, 3u);
        EXPECT_EQ(muscle->m_Clip->m_ConstantClip.dataSize, 3u);
    }
    // The dump builds back the same bytes (BuildAndDump) from the curves and the options.
    const rapidjson::Value& fields = (*Dumped(10))["fields"];
    EXPECT_FALSE(fields.HasMember("m_MuscleClipSize"));
    EXPECT_FALSE(fields.HasMember("m_ClipBindingConstant"));
    ASSERT_TRUE(fields.HasMember("m_MuscleClip"));
    // m_LoopBlend false is what the curves make: only the two options that differ stay.
    rapidjson::Document options;
    options.Parse(R"({"m_LoopTime": false, "m_CycleOffset": 0.5})");
    EXPECT_TRUE(fields["m_MuscleClip"] == options);
    EXPECT_EQ(fields["m_PositionCurves"].Size(), 1u);
    // Without options the muscle clip leaves the dump entirely.
    ASSERT_TRUE(BuildAndDump(ClipDescription("")));
    EXPECT_FALSE((*Dumped(10))["fields"].HasMember("m_MuscleClip"));
}

TEST_F(ContentAnimatorClipTest, AMuscleClipGivenWholeIsKept)
{
    const std::string whole = R"("m_MuscleClipSize": 0, "m_MuscleClip": {"m_Clip": {"data": {
        "m_ConstantClip": {"data": [5]}}}, "m_StopTime": 3},
        "m_ClipBindingConstant": {"genericBindings": [{"path": 7, "attribute": 1, "script": null, "classID": 4,
                                                       "customType": 0, "isPPtrCurve": 0}], "pptrCurveMapping": []},)";
    ASSERT_TRUE(BuildAndDump(ClipDescription(whole)));
    ContentReadFile file(m_Bytes);
    const ClipMuscleConstant* muscle = Muscle(file);
    ASSERT_NE(muscle, nullptr);
    EXPECT_EQ(muscle->m_StopTime, 3.0f);
    ASSERT_FALSE(muscle->m_Clip.IsNull());
    EXPECT_EQ(muscle->m_Clip->m_StreamedClip.curveCount, 0u);
    ASSERT_EQ(muscle->m_Clip->m_ConstantClip.dataSize, 1u);
    EXPECT_EQ(muscle->m_Clip->m_ConstantClip.data[0], 5.0f);
    EXPECT_TRUE((*Dumped(10))["fields"]["m_MuscleClip"].HasMember("m_Clip"));
}

// Build makes muscle clips for types 2 and 3 only, so dump must keep another type's stored one even when it
// is what the curves would make.
TEST_F(ContentAnimatorClipTest, AClipOfAnotherTypeKeepsItsStoredMuscleClip)
{
    rapidjson::Document description;
    description.Parse(ClipDescription("").c_str());
    rapidjson::Value& object = description["objects"][0];
    const rapidjson::Value* fields = &object["fields"];
    rapidjson::Document made;
    ContentReferenceTable references;
    std::vector<EngineString> errors;
    PrepareContentAnimatorClipFields(AnimationClip::kClassID, fields, made, references, "clip", errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_TRUE(made.HasMember("m_MuscleClip"));
    made["m_AnimationType"] = 4;
    object["fields"].CopyFrom(made, description.GetAllocator());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    description.Accept(writer);

    ASSERT_TRUE(BuildAndDump(text.GetString()));
    const rapidjson::Value& dumped = (*Dumped(10))["fields"];
    EXPECT_TRUE(dumped.HasMember("m_MuscleClip"));
    EXPECT_TRUE(dumped.HasMember("m_ClipBindingConstant"));
}

TEST_F(ContentAnimatorClipTest, PartsMadeFromTheCurvesCannotBeGivenAlone)
{
    const struct
    {
        const char* extra;
        const char* error;
    } cases[] = {
        {R"("m_MuscleClipSize": 64,)", "object 10 (AnimationClip): field m_MuscleClipSize is made from the curves"},
        {R"("m_ClipBindingConstant": {},)", "object 10 (AnimationClip): field m_ClipBindingConstant is made from the curves"},
        {R"("m_MuscleClip": {"m_StopTime": 4},)", "object 10 (AnimationClip): field m_MuscleClip.m_StopTime is made from"},
        {R"("m_MuscleClip": {"m_LoopTme": true},)", "unknown field \"m_LoopTme\" in m_MuscleClip"},
    };
    for (const auto& c : cases)
    {
        std::vector<UInt8> bytes;
        std::vector<EngineString> errors;
        LogCapture log;
        EXPECT_FALSE(BuildSerializedFileInMemory(ClipDescription(c.extra), bytes, &errors)) << c.extra;
        bool found = false;
        for (const EngineString& e : errors)
            found = found || e.find(c.error) != EngineString::npos;
        EXPECT_TRUE(found) << c.error << "\n" << (errors.empty() ? EngineString("(no errors)") : errors.front());
    }
}

// A curve of class 95 named after a muscle-clip binding, from (0, start) to (1, stop) in a straight line.
std::string MuscleCurve(const char* binding, float start, float stop)
{
    const std::string slope = std::to_string(stop - start);
    return std::string(R"({"path": "", "attribute": ")") + binding + R"(", "classID": 95, "script": null,
        "curve": {"m_Curve": [{"time": 0, "value": )" + std::to_string(start) + R"(, "outSlope": )" + slope + R"(},
                              {"time": 1, "value": )" + std::to_string(stop) + R"(, "inSlope": )" + slope + "}]}}";
}

std::string MuscleClipDescription(int type)
{
    return R"({"objects": [{"class": "AnimationClip", "id": 10, "fields": {"m_Name": "stride", "m_AnimationType": )" +
           std::to_string(type) + R"(, "m_WrapMode": 2, "m_FloatCurves": [)" + MuscleCurve("RootT.x", 0, 1) + ", " +
           MuscleCurve("RootT.y", 0.9f, 0.9f) + ", " + MuscleCurve("RootQ.y", 0, 0.38268343f) + ", " +
           MuscleCurve("RootQ.w", 1, 0.92387953f) + ", " + MuscleCurve("LeftFootT.x", -0.1f, -0.1f) + ", " +
           MuscleCurve("RightFootT.z", 0.2f, -0.2f) + ", " + MuscleCurve("Spine Front-Back", 0.2f, -0.4f) + ", " +
           MuscleCurve("LeftHand.Index.Spread", 0.5f, 0.25f) + ", " + MuscleCurve("MotionT.z", 0, 2) + "]}}]}";
}

void ExpectXform(const tavrin::math::xform& x, std::initializer_list<float> t, std::initializer_list<float> q,
                 const char* what)
{
    const float* tt = t.begin();
    const float* qq = q.begin();
    EXPECT_NEAR(x.t.x, tt[0], 1e-5f) << what;
    EXPECT_NEAR(x.t.y, tt[1], 1e-5f) << what;
    EXPECT_NEAR(x.t.z, tt[2], 1e-5f) << what;
    EXPECT_NEAR(x.q.x, qq[0], 1e-5f) << what;
    EXPECT_NEAR(x.q.y, qq[1], 1e-5f) << what;
    EXPECT_NEAR(x.q.z, qq[2], 1e-5f) << what;
    EXPECT_NEAR(x.q.w, qq[3], 1e-5f) << what;
}

// A humanoid clip's curves feed its muscle bindings; the root motion's frames are made from them: the motion at
// the start and the stop, the root and the feet at the start, and the start relative to the stop. A generic clip
// of the same curves gets the motion frames alone.
TEST_F(ContentAnimatorClipTest, AHumanoidClipMakesItsStartRootFeetAndStartToStopPose)
{
    ASSERT_TRUE(BuildAndDump(MuscleClipDescription(AnimationClip::kHumanoid)));
    // The frames are made from the curves: the dump leaves them out.
    EXPECT_FALSE((*Dumped(10))["fields"].HasMember("m_MuscleClip"));
    ContentReadFile file(m_Bytes);
    const ClipMuscleConstant* muscle = Muscle(file);
    ASSERT_NE(muscle, nullptr);
    for (UInt32 binding : {kRootTBinding, kRootTBinding + 1, kRootQBinding + 1, kRootQBinding + 3, kGoalBinding,
                           kGoalBinding + 7 + 2, kMuscleBinding, kLeftFingerBinding + 4 + 1, kMotionTBinding + 2})
        EXPECT_GE(muscle->m_IndexArray[binding], 0) << GetBindingName(binding);
    EXPECT_EQ(muscle->m_IndexArray[kRootTBinding + 2], -1);
    EXPECT_TRUE(muscle->m_LoopTime);
    ExpectXform(muscle->m_StartX, {0, 0.9f, 0}, {0, 0, 0, 1}, "start root");
    ExpectXform(muscle->m_LeftFootStartX, {-0.1f, 0, 0}, {0, 0, 0, 1}, "start left foot");
    ExpectXform(muscle->m_RightFootStartX, {0, 0, 0.2f}, {0, 0, 0, 1}, "start right foot");
    ExpectXform(muscle->m_MotionStartX, {0, 0, 0}, {0, 0, 0, 1}, "motion at the start");
    ExpectXform(muscle->m_MotionStopX, {0, 0, 2}, {0, 0, 0, 1}, "motion at the stop");
    // The stop root is 1 along x, turned 45 degrees about y: the start seen from it.
    const HumanPose& delta = muscle->m_DeltaPose;
    ExpectXform(delta.m_RootX, {-0.70710677f, 0, -0.70710677f}, {0, -0.38268343f, 0, 0.92387953f}, "delta root");
    ExpectXform(delta.m_GoalArray[1].m_X, {0, 0, 0.4f}, {0, 0, 0, 1}, "delta right foot");
    EXPECT_NEAR(delta.m_DoFArray[0], 0.6f, 1e-6f);
    EXPECT_NEAR(delta.m_LeftHandPose.m_DoFArray[4 + 1], 0.25f, 1e-6f);
    EXPECT_EQ(delta.m_DoFArray[1], 0.0f);

    ASSERT_TRUE(BuildAndDump(MuscleClipDescription(AnimationClip::kGeneric)));
    ContentReadFile generic(m_Bytes);
    const ClipMuscleConstant* plain = Muscle(generic);
    ASSERT_NE(plain, nullptr);
    ExpectXform(plain->m_MotionStopX, {0, 0, 2}, {0, 0, 0, 1}, "generic motion at the stop");
    ExpectXform(plain->m_StartX, {0, 0, 0}, {0, 0, 0, 1}, "generic start root");
    EXPECT_EQ(plain->m_DeltaPose.m_DoFArray[0], 0.0f);
}

} // namespace ContentAnimatorClipTests
