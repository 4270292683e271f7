// Animator clips through the builder: the muscle clip is made from the curves with the options the description
// names laid over it; dump shows the clip by its curves and those options and builds back to the same bytes; a
// muscle clip given whole is kept; the parts made from the curves cannot be given alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace ContentAnimatorClipTests
{
std::string ClipDescription(const std::string& extra)
{
    return R"({"objects": [{"class": "AnimationClip", "id": 10, "fields": {"m_Name": "sway", "m_AnimationType": 2,
        "m_WrapMode": 2, )" + extra + R"(
        "m_PositionCurves": [{"path": "Arm", "curve": {"m_Curve": [{"time": 0, "value": {"x": 0, "y": 0, "z": 0}},
                                                                   {"time": 2, "value": {"x": 0, "y": 1, "z": 0}}]}}],
        "m_ScaleCurves": [{"path": "Arm", "curve": {"m_Curve": [{"time": 0, "value": {"x": 2, "y": 2, "z": 2}}]}}]}}]})";
}

class ContentAnimatorClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (FindClassInfo(AnimationClip::kClassID) == nullptr)
            GTEST_SKIP() << "the animation classes are not declared in this build";
    }
    static bool Dump(const std::vector<UInt8>& bytes, rapidjson::Document& dump, EngineString& text)
    {
        std::vector<EngineString> errors;
        if (!DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors))
            return false;
        dump.Parse<rapidjson::kParseNanAndInfFlag>(text.c_str(), text.size());
        return !dump.HasParseError();
    }
    // The clip's muscle constant, read as the player reads the file.
    struct Read
    {
        explicit Read(const std::vector<UInt8>& file) : bytes(file)
        {
            void* blocks[1] = {bytes.data()};
            if (this->file.OpenMemory("clips.assets", blocks, UInt32(bytes.size()), 0, 0))
            {
                bool typeTreeChanged = false;
                this->file.ReadObject(10, 0, kCreateObjectDefault, false, typeTreeChanged, object);
            }
        }
        ~Read()
        {
            if (object != nullptr)
                DeleteObject(object);
        }
        const ClipMuscleConstant* Muscle() const
        {
            AnimationClip* clip = dynamic_cast<AnimationClip*>(object);
            return clip != nullptr ? clip->GetMuscleClip() : nullptr;
        }
        std::vector<UInt8> bytes;
        SerializedAssetFile file;
        Object* object = nullptr;
    };
};

TEST_F(ContentAnimatorClipTest, TheDumpShowsTheCurvesAndTheOptionsThatDifferAndBuildsBack)
{
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(
        ClipDescription(R"("m_MuscleClip": {"m_LoopTime": false, "m_CycleOffset": 0.5, "m_LoopBlend": false},)"), bytes,
        &errors)) << (errors.empty() ? "" : errors.front());
    {
        Read read(bytes);
        const ClipMuscleConstant* muscle = read.Muscle();
        ASSERT_NE(muscle, nullptr);
        EXPECT_FALSE(muscle->m_LoopTime); // the description's, over the loop wrap mode's
        EXPECT_EQ(muscle->m_CycleOffset, 0.5f);
        EXPECT_EQ(muscle->m_StopTime, 2.0f);
        ASSERT_FALSE(muscle->m_Clip.IsNull());
        EXPECT_EQ(muscle->m_Clip->m_StreamedClip.curveCount, 3u);
        EXPECT_EQ(muscle->m_Clip->m_ConstantClip.dataSize, 3u);
    }
    rapidjson::Document dump;
    EngineString text;
    ASSERT_TRUE(Dump(bytes, dump, text));
    const rapidjson::Value& fields = dump["objects"][0]["fields"];
    EXPECT_FALSE(fields.HasMember("m_MuscleClipSize")) << text;
    EXPECT_FALSE(fields.HasMember("m_ClipBindingConstant")) << text;
    ASSERT_TRUE(fields.HasMember("m_MuscleClip")) << text;
    // m_LoopBlend false is what the curves make: only the two options that differ stay.
    rapidjson::Document options;
    options.Parse(R"({"m_LoopTime": false, "m_CycleOffset": 0.5})");
    EXPECT_TRUE(fields["m_MuscleClip"] == options) << text;
    EXPECT_EQ(fields["m_PositionCurves"].Size(), 1u);

    std::vector<UInt8> again;
    ASSERT_TRUE(BuildSerializedFileInMemory(text, again, &errors));
    EXPECT_EQ(again, bytes);
    // Without options the muscle clip leaves the dump entirely.
    ASSERT_TRUE(BuildSerializedFileInMemory(ClipDescription(""), bytes, &errors));
    ASSERT_TRUE(Dump(bytes, dump, text));
    EXPECT_FALSE(dump["objects"][0]["fields"].HasMember("m_MuscleClip")) << text;
}

TEST_F(ContentAnimatorClipTest, AMuscleClipGivenWholeIsKept)
{
    const std::string whole = R"("m_MuscleClipSize": 0, "m_MuscleClip": {"m_Clip": {"data": {
        "m_ConstantClip": {"data": [5]}}}, "m_StopTime": 3},
        "m_ClipBindingConstant": {"genericBindings": [{"path": 7, "attribute": 1, "script": null, "classID": 4,
                                                       "customType": 0, "isPPtrCurve": 0}], "pptrCurveMapping": []},)";
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(ClipDescription(whole), bytes, &errors))
        << (errors.empty() ? "" : errors.front());
    Read read(bytes);
    const ClipMuscleConstant* muscle = read.Muscle();
    ASSERT_NE(muscle, nullptr);
    EXPECT_EQ(muscle->m_StopTime, 3.0f);
    ASSERT_FALSE(muscle->m_Clip.IsNull());
    EXPECT_EQ(muscle->m_Clip->m_StreamedClip.curveCount, 0u);
    ASSERT_EQ(muscle->m_Clip->m_ConstantClip.dataSize, 1u);
    EXPECT_EQ(muscle->m_Clip->m_ConstantClip.data[0], 5.0f);
    rapidjson::Document dump;
    EngineString text;
    ASSERT_TRUE(Dump(bytes, dump, text));
    EXPECT_TRUE(dump["objects"][0]["fields"]["m_MuscleClip"].HasMember("m_Clip")) << text;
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

} // namespace ContentAnimatorClipTests
