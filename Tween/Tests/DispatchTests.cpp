/*
 * Checks how a tween's kind and variant texts choose the step function that later applies it. The
 * texts are first mapped to numbers, then each combination is put in an argument table and run
 * through easing selection and preparation, and the installed step is compared with the expected
 * one. The fixture's Prepare does that run and is shared by the later tests, which vary the texts,
 * the ease kind and whether the table is listed. They share the static tweenList and the error
 * log, so both are emptied where a leftover entry could change a result.
 */
#include "Tween/Tests/EngineStandIns.h"
#include "Tween/Tests/FollowTestSupport.h"
#include "Tween/Tests/TweenTestSupport.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Box.h"

#include <functional>

namespace Tween::Tests {
namespace {

// A null text becomes a null reference, not an empty string, so the tests can tell an absent text
// from one that is present but empty.
managed::Ref<managed::String> S(const char* text)
{
    return text ? managed::String::FromUtf8(text) : managed::Ref<managed::String>();
}

// A variant number has meaning only together with its kind. For example "plus" is 1 for motion,
// where it equals "relative", but 2 for size and 1 for turning. Likewise "size" is 1 for jitter
// and 2 for recoil. A text that the kind's map lacks gives -1.
TEST_F(TweenTest, KindAndVariantTextsMapToTheirNumbers)
{
    struct Row
    {
        const char* kind;
        const char* variant;
        int32_t kindNumber;
        int32_t variantNumber;
    };
    const Row rows[] = {
        {"numeric", "scalar", 0, 0},    {"numeric", "pair", 0, 1},      {"numeric", "triple", 0, 2},
        {"numeric", "tint", 0, 3},      {"numeric", "area", 0, 4},      {"tint", "toward", 1, 0},
        {"sound", "toward", 2, 0},      {"motion", "toward", 3, 0},     {"motion", "relative", 3, 1},
        {"motion", "plus", 3, 1},       {"size", "toward", 4, 0},       {"size", "relative", 4, 1},
        {"size", "plus", 4, 2},         {"turning", "toward", 5, 0},    {"turning", "plus", 5, 1},
        {"turning", "relative", 5, 2},  {"jitter", "place", 6, 0},      {"jitter", "size", 6, 1},
        {"jitter", "orientation", 6, 2}, {"recoil", "place", 7, 0},     {"recoil", "orientation", 7, 1},
        {"recoil", "size", 7, 2},       {"facing", "toward", 8, 0},
        // Texts a map lacks, case included, and a variant of another kind.
        {"numeric", "Scalar", 0, -1},   {"tint", "plus", 1, -1},        {"facing", nullptr, 8, -1},
        {"clipshot", "toward", 9, -1},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Tweener::KindNumber(S(row.kind)), row.kindNumber) << row.kind;
        // The lookup takes the row's expected kind number, not the one just returned, so a wrong
        // kind mapping does not also show up as a wrong variant.
        EXPECT_EQ(Tweener::VariantNumber(row.kindNumber, S(row.variant)), row.variantNumber)
            << row.kind << " " << (row.variant ? row.variant : "(null)");
    }
    for (const char* unknown : {"value", "Numeric", "", "move"})
        EXPECT_EQ(Tweener::KindNumber(S(unknown)), -1) << unknown;
    // A null kind text gives -1 like an unknown one, so callers have a single value to test for.
    EXPECT_EQ(Tweener::KindNumber(nullptr), -1);
}

// A tween on a scene object whose listed table names kind and variant, with a value of the right type under
// every key a preparation may read, so each preparation runs through.
class DispatchTest : public FollowSceneTest
{
protected:
    // tweenList is static and outlives each test, so it is emptied before the test as well as
    // after it. Otherwise a table from an earlier test could still be listed.
    void SetUp() override
    {
        FollowSceneTest::SetUp();
        Tweener::tweenList->Clear();
        FollowFakeObject& o = AddObject(VelmoEngine::Vector3(1, 2, 3));
        Host(o);
    }

    void TearDown() override { Tweener::tweenList->Clear(); }

    using Value = managed::Ref<managed::Object>;
    static Value Text(const char* text) { return Value(managed::String::FromUtf8(text)); }
    static Value V3(float x, float y, float z) { return managed::BoxRecord(VelmoEngine::Vector3(x, y, z)); }

    // kind or variant null: the entry is absent.
    managed::Ref<managed::Hashtable> Prepare(const char* kind, const char* variant, int32_t ease, bool listed = true,
                                             const std::function<void(managed::Hashtable&)>& more = nullptr)
    {
        // The table is filled first, then the tween's own fields are set by hand, and PrepareTween
        // runs last because it works from all of them.
        managed::Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        const auto put = [&](const char* key, Value value) { table->Set(Text(key), std::move(value)); };
        put(Params::kDuration, managed::Box(1.0f));
        put(Params::kOnStep, Text("OnValue"));
        put(Params::kPlace, V3(4, 5, 6));
        put(Params::kSize, V3(2, 2, 2));
        put(Params::kOrientation, V3(0, 90, 0));
        put(Params::kExtent, V3(1, 1, 1));
        put(Params::kWatchPoint, V3(0, 0, 10));
        put(Params::kTint, managed::BoxRecord(VelmoEngine::Color(1, 0, 0, 1)));
        AudioSourceStandIn& source = standIns.NewSource();
        source.clip = standIns.NewClip(1.0f).twin;
        put(Params::kSoundSource, Value(source.twin));
        put(Params::kSoundClip, Value(source.clip));
        put(Params::kLoudness, managed::Box(0.5f));
        put(Params::kPitchLevel, managed::Box(1.0f));
        if (kind)
            put(Params::kKind, Text(kind));
        if (variant)
            put(Params::kVariant, Text(variant));
        // Runs after the common entries, so a row can replace one of them. The tint row uses this
        // to turn the extent from a vector into the float 0.5.
        if (more)
            more(*table);
        // Listing has to come before PrepareTween, which installs no step for a tween whose table
        // is not in tweenList.
        if (listed)
            Tweener::tweenList->Insert(0, table);
        tween->arguments = table;
        // The names are read back from the table instead of being copied from the parameters, so
        // an omitted entry reaches the tween as an absent one.
        tween->kindName = Table::ReadString(table, Params::kKind);
        tween->variantName = Table::ReadString(table, Params::kVariant);
        tween->tweenDuration = 1.0f;
        tween->easeKind = static_cast<Tweener::EaseType>(ease);
        // SelectEasing leaves the function untouched for a kind outside its table, so without this
        // reset the easing of an earlier Prepare on the same tween would carry over.
        tween->easeFunction = nullptr;
        tween->SelectEasing();
        // Cleared so that a step found afterwards can only have been installed by this call, not
        // by the previous row.
        tween->applyStep = nullptr;
        tween->PrepareTween();
        return table;
    }

    // A value tween's start and end of one type.
    static std::function<void(managed::Hashtable&)> Values(Value origin, Value toward)
    {
        // Both values are captured by copy, so the returned function keeps its references after
        // Values has returned and can be called later from a row.
        return [origin, toward](managed::Hashtable& table) {
            table.Set(Text(Params::kOrigin), origin);
            table.Set(Text(Params::kToward), toward);
        };
    }

    EngineStandIns standIns;
};

// Covers each accepted pairing. The step does not always tell variants apart: the three size
// variants share StepScale, and motion's "relative" and "plus" share StepMoveBy. Waypoints change
// the step only for "toward"; with "relative" the result is still StepMoveBy.
TEST_F(DispatchTest, EveryKindAndVariantInstallsItsStep)
{
    using Step = Tweener::ApplyTween;
    using VelmoEngine::Color;
    using VelmoEngine::Rect;
    using VelmoEngine::Vector2;
    managed::Ref<Tweener::Vector3Array> path = Tweener::Vector3Array::Create(3);
    (*path)[1] = VelmoEngine::Vector3(5, 0, 0);
    (*path)[2] = VelmoEngine::Vector3(10, 0, 0);
    const auto waypoints = [path](managed::Hashtable& table) { table.Set(Text(Params::kWaypoints), Value(path)); };
    struct Row
    {
        const char* kind;
        const char* variant;
        std::function<void(managed::Hashtable&)> more;
        Step step;
    };
    const Row rows[] = {
        {"numeric", "scalar", Values(managed::Box(0.0f), managed::Box(1.0f)), &Tweener::StepScalarValue},
        {"numeric", "pair", Values(managed::BoxRecord(Vector2(0, 0)), managed::BoxRecord(Vector2(3, 4))),
         &Tweener::StepPairValue},
        {"numeric", "triple", Values(V3(0, 0, 0), V3(1, 1, 1)), &Tweener::StepTripleValue},
        {"numeric", "tint", Values(managed::BoxRecord(Color(0, 0, 0, 1)), managed::BoxRecord(Color(1, 1, 1, 1))),
         &Tweener::StepTintValue},
        {"numeric", "area", Values(managed::BoxRecord(Rect(0, 0, 1, 1)), managed::BoxRecord(Rect(1, 1, 2, 2))),
         &Tweener::StepAreaValue},
        // The colour tween's extent is the fades' alpha, a float.
        {"tint", "toward", [](managed::Hashtable& table) { table.Set(Text(Params::kExtent), managed::Box(0.5f)); },
         &Tweener::StepColorTo},
        {"sound", "toward", nullptr, &Tweener::StepSoundTo},
        {"motion", "toward", nullptr, &Tweener::StepMoveTo},
        // A path wins over the place.
        {"motion", "toward", waypoints, &Tweener::StepPathMove},
        {"motion", "relative", nullptr, &Tweener::StepMoveBy},
        {"motion", "plus", nullptr, &Tweener::StepMoveBy},
        {"motion", "relative", waypoints, &Tweener::StepMoveBy},
        {"size", "toward", nullptr, &Tweener::StepScale},
        {"size", "relative", nullptr, &Tweener::StepScale},
        {"size", "plus", nullptr, &Tweener::StepScale},
        {"turning", "toward", nullptr, &Tweener::StepRotateTo},
        {"turning", "plus", nullptr, &Tweener::StepRotateAdd},
        {"turning", "relative", nullptr, &Tweener::StepRotateAdd},
        {"jitter", "place", nullptr, &Tweener::StepShakePosition},
        {"jitter", "size", nullptr, &Tweener::StepShakeScale},
        {"jitter", "orientation", nullptr, &Tweener::StepShakeRotation},
        {"recoil", "place", nullptr, &Tweener::StepRecoilPosition},
        {"recoil", "orientation", nullptr, &Tweener::StepRecoilRotation},
        {"recoil", "size", nullptr, &Tweener::StepRecoilScale},
        {"facing", "toward", nullptr, &Tweener::StepFaceTo},
        // A clip plays whatever its variant says, and without one.
        {"clipshot", nullptr, nullptr, &Tweener::StepPlayClip},
        {"clipshot", "sideways", nullptr, &Tweener::StepPlayClip},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.kind) + " " + (row.variant ? row.variant : "(none)"));
        // Linear is a valid ease kind, so no row can be refused for lack of an easing function and
        // the step depends on the texts alone.
        Prepare(row.kind, row.variant, static_cast<int32_t>(Tweener::EaseType::Linear), true, row.more);
        EXPECT_TRUE(tween->applyStep == row.step);
    }
    // The log is checked once after the loop, so an error logged by any row fails the test.
    EXPECT_TRUE(LoggedErrors().empty());
}

// Each row breaks one condition for installing a step while the ease kind stays valid, which
// isolates the cause.
TEST_F(DispatchTest, UnknownTextsAndDiscardedTweensInstallNoStep)
{
    struct Row
    {
        const char* name;
        const char* kind;
        const char* variant;
        bool listed;
    };
    const Row rows[] = {
        {"no kind", nullptr, "toward", true},
        {"an unknown kind", "value", "scalar", true},
        {"a kind in capitals", "Motion", "toward", true},
        {"no variant", "motion", nullptr, true},
        {"a variant of another kind", "tint", "plus", true},
        {"an unknown variant", "recoil", "sideways", true},
        // The preparation discarded it: its table left tweenList.
        {"a discarded tween", "motion", "relative", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Prepare(row.kind, row.variant, static_cast<int32_t>(Tweener::EaseType::Linear), row.listed);
        EXPECT_TRUE(tween->applyStep == nullptr);
    }
    // These cases are silent: the tween simply gets no step, unlike a missing easing function,
    // which is logged.
    EXPECT_TRUE(LoggedErrors().empty());
}

// Recoil and clipshot install their steps without an easing function. The other kinds tried here
// are refused when none was selected.
TEST_F(DispatchTest, AKindWithoutEasingIsRefusedUnlessItEasesNothing)
{
    struct Row
    {
        const char* kind;
        const char* variant;
        bool installs;
    };
    const Row rows[] = {
        {"recoil", "place", true}, {"recoil", "orientation", true}, {"recoil", "size", true},
        {"clipshot", nullptr, true}, {"motion", "toward", false},   {"numeric", "scalar", false},
        {"jitter", "place", false},  {"facing", "toward", false},
    };
    // The two values lie just outside the valid range of 0 to 31, one past each end.
    for (int32_t ease : {32, -1})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.kind) + " at ease kind " + std::to_string(ease));
            // Refused rows log an error, so the log is emptied per row to keep the exact
            // comparison below from seeing earlier messages.
            LoggedErrors().clear();
            // The numeric scalar row needs a float start and end. Supplying them to it means the
            // missing easing is the reason for its refusal, not a missing value.
            Prepare(row.kind, row.variant, ease, true,
                    Values(managed::Box(0.0f), managed::Box(1.0f)));
            EXPECT_EQ(tween->applyStep != nullptr, row.installs);
            // A refusal logs exactly one message, which names the ease kind's number. The whole
            // log is compared, so an extra message fails too.
            if (row.installs)
                EXPECT_TRUE(LoggedErrors().empty());
            else
                EXPECT_EQ(LoggedErrors(), std::vector<std::string>{"Tweener.PrepareTween: the ease kind " +
                                                                   std::to_string(ease) +
                                                                   " selects no easing function"});
        }
    }
}

} // namespace
} // namespace Tween::Tests
