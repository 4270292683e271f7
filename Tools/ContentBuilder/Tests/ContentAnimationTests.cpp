// The animation classes through the builder: the seed file (a component over a plain and a compressed clip)
// builds, dumps every object by its fields and builds back: the plain objects to the same bytes, the compressed
// clip within one quantisation step; the compressed clip's restored keys; descriptions that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Internal/ContentAnimation.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentAnimationTests
{
// The objects of a built file, read as the player reads them.
using ReadFile = ContentReadFile;

// Build, Dumped and Stored are static helpers without shared state, so a test can hold two builds
// and their dumps side by side.
class ContentAnimationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own for these two classes.
        if (FindClassInfo(AnimationClip::kClassID) == nullptr || FindClassInfo(Animation::kClassID) == nullptr)
            GTEST_SKIP() << "the animation classes are not declared in this build";
    }
    static bool Build(const EngineString& description, std::vector<UInt8>& bytes)
    {
        std::vector<EngineString> errors;
        // Errors are reported even when the build succeeds. The result is returned so that a test
        // can stop with ASSERT_TRUE instead of dumping a failed build.
        const bool built = BuildSerializedFileInMemory(description, bytes, &errors);
        for (const EngineString& e : errors)
            ADD_FAILURE() << e;
        return built;
    }
    // The pointer refers into the dump document and is valid only as long as that document lives
    // unchanged. Null means that no object has this id.
    static const rapidjson::Value* Dumped(const rapidjson::Document& dump, SInt32 localIdentifier)
    {
        for (const rapidjson::Value& object : dump["objects"].GetArray())
            if (object["id"].GetInt() == localIdentifier)
                return &object;
        return nullptr;
    }
    // Cuts one object's bytes out of the file by the layout the dump gives for it: offset 100 and
    // size 40 yield bytes 100 to 139. The dump must be the one made from these same bytes, or the
    // offsets do not fit.
    static std::vector<UInt8> Stored(const std::vector<UInt8>& bytes, const rapidjson::Document& dump, SInt32 id)
    {
        const rapidjson::Value* object = Dumped(dump, id);
        if (object == nullptr)
            return {};
        const size_t start = (*object)["layout"]["offset"].GetUint(), size = (*object)["layout"]["size"].GetUint();
        return std::vector<UInt8>(bytes.begin() + start, bytes.begin() + start + size);
    }
};

// One quantisation step: times in hundredths, the packed components (the 9-bit one is the coarser), slopes in
// 6 bits over the curve's slope range.
constexpr float kTimeStep = 0.01f + 1e-5f;
// Nine bits give 511 intervals over a range of 2, so a step is about 0.0039; the added 1e-5 leaves
// room for float rounding.
constexpr float kComponentStep = 2.0f / 511.0f + 1e-5f;

// The ASSERTs end only this helper, not the test that calls it. slopeRange has to be the largest
// slope range among the curves, since one tolerance serves them all.
void ExpectWithinOneStep(const AnimationClip& first, const AnimationClip& second, float slopeRange)
{
    // The cast only makes the accessor callable on a const clip; the curves are read here and not
    // changed.
    const auto& a = const_cast<AnimationClip&>(first).GetRotationCurves();
    const auto& b = const_cast<AnimationClip&>(second).GetRotationCurves();
    ASSERT_EQ(a.size(), b.size());
    // Six bits give 63 intervals, so a slope range of 1.6 allows a difference of about 0.0254.
    const float slopeStep = slopeRange / 63.0f + 1e-5f;
    for (size_t c = 0; c < a.size(); ++c)
    {
        EXPECT_EQ(a[c].path, b[c].path);
        // Must stop here on a mismatch, as the loop below uses the first curve's key count to
        // index both.
        ASSERT_EQ(a[c].curve.GetKeyCount(), b[c].curve.GetKeyCount()) << a[c].path;
        for (int k = 0; k < a[c].curve.GetKeyCount(); ++k)
        {
            const auto& p = a[c].curve.GetKey(k);
            const auto& q = b[c].curve.GetKey(k);
            EXPECT_NEAR(p.time, q.time, kTimeStep) << a[c].path << " key " << k;
            // The omitted (largest) component follows from the other three.
            const float sign = (p.value.x * q.value.x + p.value.y * q.value.y + p.value.z * q.value.z +
                                p.value.w * q.value.w) < 0.0f ? -1.0f : 1.0f;
            // A quaternion and its negation are the same rotation, so the second is flipped when
            // the dot product is negative: (0, 0, 0, 1) against (0, 0, 0, -1) gives -1, and after
            // the flip the components agree.
            const float pv[4] = {p.value.x, p.value.y, p.value.z, p.value.w};
            const float qv[4] = {q.value.x, q.value.y, q.value.z, q.value.w};
            // Three steps, about 0.0118, because the component computed from the other three
            // gathers the error of each of them.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(pv[i], sign * qv[i], 3.0f * kComponentStep) << a[c].path << " key " << k << " component " << i;
            // In-slopes take indices 0 to 3 and out-slopes 4 to 7, each in x, y, z, w order, which
            // is how to read the slope number in a failure message.
            const float ps[8] = {p.inSlope.x, p.inSlope.y, p.inSlope.z, p.inSlope.w,
                                 p.outSlope.x, p.outSlope.y, p.outSlope.z, p.outSlope.w};
            const float qs[8] = {q.inSlope.x, q.inSlope.y, q.inSlope.z, q.inSlope.w,
                                 q.outSlope.x, q.outSlope.y, q.outSlope.z, q.outSlope.w};
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(ps[i], qs[i], slopeStep) << a[c].path << " key " << k << " slope " << i;
        }
    }
}

TEST_F(ContentAnimationTest, TheSeedDumpsByFieldsAndBuildsBackCompressedWithinOneStep)
{
    std::vector<UInt8> bytes;
    ASSERT_TRUE(Build(ContentAnimationSeedDescription(), bytes));
    EngineString text;
    std::vector<EngineString> errors;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    rapidjson::Document dump;
    dump.Parse(text.c_str(), text.size());
    ASSERT_FALSE(dump.HasParseError());
    for (const rapidjson::Value& object : dump["objects"].GetArray())
        EXPECT_TRUE(object.HasMember("fields")) << object["id"].GetInt() << " dumped as data";
    // The compressed clip shows its flag and its curves as the player reads them.
    const rapidjson::Value* turn = Dumped(dump, 11);
    ASSERT_NE(turn, nullptr);
    ASSERT_TRUE(turn->HasMember("fields"));
    EXPECT_TRUE((*turn)["fields"]["m_Compressed"].GetBool());
    EXPECT_EQ((*turn)["fields"]["m_RotationCurves"].Size(), 2u);

    std::vector<UInt8> again;
    // Builds from the dump text, so the compressed clip is quantised a second time from keys that
    // were already restored once.
    ASSERT_TRUE(Build(text, again));
    rapidjson::Document dumpAgain;
    EngineString textAgain;
    // The second build needs its own dump, because its objects need not lie at the same offsets as
    // in the first.
    ASSERT_TRUE(DumpSerializedFileBytes(again.data(), again.size(), textAgain, &errors));
    dumpAgain.Parse(textAgain.c_str(), textAgain.size());
    ASSERT_FALSE(dumpAgain.HasParseError());
    // Object 11 is left out since its keys may move by a step when packed again; it is compared by
    // value below.
    for (SInt32 id : {1, 2, 3, 4, 5, 10})
        EXPECT_EQ(Stored(bytes, dump, id), Stored(again, dumpAgain, id)) << "object " << id;

    // Both files are read as objects, so the comparison covers the restored keys and not the
    // packed form.
    ReadFile first(bytes), second(again);
    AnimationClip* a = first.Read<AnimationClip>(11);
    AnimationClip* b = second.Read<AnimationClip>(11);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->GetCompressed());
    // The largest slope range of the two curves: 1.2 - (-0.4).
    ExpectWithinOneStep(*a, *b, 1.6f);
}

TEST_F(ContentAnimationTest, TheCompressedClipRestoresItsKeysAsStored)
{
    std::vector<UInt8> bytes;
    ASSERT_TRUE(Build(ContentAnimationSeedDescription(), bytes));
    ReadFile file(bytes);
    AnimationClip* turn = file.Read<AnimationClip>(11);
    ASSERT_NE(turn, nullptr);
    const auto& curves = turn->GetRotationCurves();
    ASSERT_EQ(curves.size(), 2u);
    // Each row names a curve, a key in it, and the time and rotation expected. In the first curve
    // 0.7071068 in y and w is a quarter turn about y, and (0, 1, 0, 0) is a half turn.
    const struct
    {
        size_t curve;
        int key;
        float time;
        float x, y, z, w;
    } keys[] = {
        {0, 0, 0.0f, 0, 0, 0, 1},
        {0, 1, 0.5f, 0, 0.7071068f, 0, 0.7071068f},
        {0, 2, 1.25f, 0, 1, 0, 0},
        {1, 0, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f},
        {1, 1, 0.33f, 0, 0, 0, -1}, // 0.333 to the hundredth
    };
    for (const auto& k : keys)
    {
        const AnimationCurveQuat& curve = curves[k.curve].curve;
        // Guards the GetKey call below, so a curve with too few keys fails with its path.
        ASSERT_LT(k.key, curve.GetKeyCount()) << curves[k.curve].path;
        const auto& key = curve.GetKey(k.key);
        EXPECT_FLOAT_EQ(key.time, k.time) << curves[k.curve].path << " key " << k.key;
        EXPECT_NEAR(key.value.x, k.x, 3 * kComponentStep);
        EXPECT_NEAR(key.value.y, k.y, 3 * kComponentStep);
        EXPECT_NEAR(key.value.z, k.z, 3 * kComponentStep);
        // No sign is folded here, unlike in ExpectWithinOneStep: the last row wants w near -1, so
        // the stored quaternion must keep its sign.
        EXPECT_NEAR(key.value.w, k.w, 3 * kComponentStep);
    }
    // The plain clip round trips exactly: its events in time order with every field.
    AnimationClip* walk = file.Read<AnimationClip>(10);
    ASSERT_NE(walk, nullptr);
    EXPECT_FALSE(walk->GetCompressed());
    // Has to be an ASSERT, because events 1 and 2 are indexed right after it.
    ASSERT_EQ(walk->GetEvents().size(), 3u);
    EXPECT_EQ(walk->GetEvents()[1].functionName, "OnStep");
    EXPECT_EQ(walk->GetEvents()[1].intParameter, 2);
    EXPECT_FLOAT_EQ(walk->GetEvents()[1].floatParameter, 1.5f);
    EXPECT_EQ(walk->GetEvents()[2].intParameter, -3);
    Animation* animation = file.Read<Animation>(3);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetClips().size(), 2u);
    EXPECT_EQ(animation->GetWrapMode(), 2);
}

TEST_F(ContentAnimationTest, AvatarAndOverrideControllerBuildAndDumpBackToTheSameBytes)
{
    // The fixture checks only the clip and component classes, so the two further classes this test
    // builds need their own check.
    if (FindClassInfo(kAvatarClassID) == nullptr || FindClassInfo(kAnimatorOverrideControllerClassID) == nullptr)
        GTEST_SKIP() << "the Animator's assets are not declared in this build";
    std::vector<UInt8> bytes;
    // The controller refers to the clips by their ids in this file. Its second pair has a null
    // override, so an empty reference goes through the round trip too.
    ASSERT_TRUE(Build(R"({"objects": [
        {"class": "AnimationClip", "id": 2, "fields": {"m_Name": "idle"}},
        {"class": "AnimationClip", "id": 3, "fields": {"m_Name": "idle fast", "m_SampleRate": 30}},
        {"class": "AnimatorOverrideController", "id": 1, "fields": {"m_Name": "faster", "m_Controller": null,
          "m_Clips": [{"m_OriginalClip": 2, "m_OverrideClip": 3}, {"m_OriginalClip": 3, "m_OverrideClip": null}]}},
        {"class": "Avatar", "id": 4, "fields": {"m_Name": "body"}}]})",
                      bytes));
    EngineString text;
    std::vector<EngineString> errors;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    rapidjson::Document dump;
    dump.Parse(text.c_str(), text.size());
    ASSERT_FALSE(dump.HasParseError());
    for (const rapidjson::Value& object : dump["objects"].GetArray())
        EXPECT_TRUE(object.HasMember("fields")) << object["id"].GetInt() << " dumped as data";
    std::vector<UInt8> again;
    ASSERT_TRUE(Build(text, again));
    // The whole file can be compared because it holds no compressed clip. Comparing inside
    // EXPECT_TRUE keeps gtest from printing both byte arrays on a failure.
    EXPECT_TRUE(again == bytes) << "the dump builds other bytes";
    const rapidjson::Value* controller = Dumped(dump, 1);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ((*controller)["fields"]["m_Clips"].Size(), 2u);
}

// object is the JSON of the one object that must be refused, and message is text that the first
// error has to contain. name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct RefusedAnimationCase
{
    const char* name;
    const char* object;
    const char* message;
};

// Deriving from the plain fixture brings in its SetUp, so these cases are skipped as well when the
// animation classes are not declared.
class ContentAnimationRefusedTest : public ContentAnimationTest,
                                    public testing::WithParamInterface<RefusedAnimationCase>
{
};

TEST_P(ContentAnimationRefusedTest, IsReportedAndNothingIsWritten)
{
    const RefusedAnimationCase& c = GetParam();
    // The valid GameObject 7 is what the GameObjectAsClip case points to: the reference finds an
    // object, but one of the wrong class. In the other cases it shows that one bad object refuses
    // the whole file.
    const EngineString description = EngineString(R"({"objects": [)") + c.object +
                                     R"(, {"class": "GameObject", "id": 7, "fields": {"m_Name": "Other"}}]})";
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    LogCapture log;
    // Calls the builder directly, since the fixture's Build would turn the expected errors into
    // test failures.
    EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors));
    EXPECT_TRUE(bytes.empty());
    // Stops the test before errors[0] is read from an empty list.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(c.message), EngineString::npos) << errors[0];
}

// The cases cover an unknown field, text in place of a number both at the top level and deep
// inside a curve's key, and a reference to the wrong class. The lambda names each test after its
// case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentAnimationRefusedTest,
    testing::Values(
        RefusedAnimationCase{"UnknownClipField", R"({"class": "AnimationClip", "id": 1, "fields": {"m_Speed": 2}})",
                             "m_Speed"},
        RefusedAnimationCase{"WrapModeAsText",
                             R"({"class": "AnimationClip", "id": 1, "fields": {"m_WrapMode": "Loop"}})",
                             "m_WrapMode"},
        RefusedAnimationCase{"KeyWithoutNumbers", R"({"class": "AnimationClip", "id": 1, "fields": {
                                 "m_PositionCurves": [{"path": "", "curve": {"m_Curve": [{"time": "soon"}]}}]}})",
                             "time"},
        RefusedAnimationCase{"GameObjectAsClip",
                             R"({"class": "Animation", "id": 1, "fields": {"m_Animation": 7}})", "m_Animation"}),
    [](const testing::TestParamInfo<RefusedAnimationCase>& info) { return std::string(info.param.name); });
} // namespace ContentAnimationTests
