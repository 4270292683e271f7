// The value tweens of every variant, through the life cycle: the values handed to onstep from the first step to
// the completion, the exact end value, equal ends, durations from a pace, and start or end values of another type.

#include "Tween/Tests/LifeCycleTestSupport.h"

#include "Platform/Managed/Exception.h"

#include <functional>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// One variant: its text, a boxing of a value made of components, and the components of a handed-over value (empty
// when the value is not of the variant's type).
struct Variant
{
    // One of the Kinds variant texts; it goes into the table under the variant key and labels the
    // trace of a failing case.
    const char* name;
    // Boxes as many leading components as the type has and ignores the rest: the scalar reads c[0]
    // alone, a colour or rectangle reads c[0] to c[3]. The vector must hold at least that many,
    // since nothing here checks its length.
    std::function<Ref<managed::Object>(std::vector<float>)> box;
    // The inverse of box, in the same component order, so that the tests can compare plain float
    // vectors for every type.
    std::function<std::vector<float>(const Ref<managed::Object>&)> components;
};

// T has to be named by the caller, because a lambda argument does not deduce the std::function
// parameter.
template <class T>
std::function<std::vector<float>(const Ref<managed::Object>&)> ComponentsOf(std::function<std::vector<float>(T)> split)
{
    return [split](const Ref<managed::Object>& value) {
        // Unbox gives no value when the object holds another type. The empty vector then fails the
        // comparison with the expected components instead of stopping the test.
        std::optional<T> v = managed::Unbox<T>(value);
        return v ? split(*v) : std::vector<float>();
    };
}

const std::vector<Variant>& Variants()
{
    // Built once and kept, so references and pointers to its elements stay valid across tests. The
    // scalar has to stay first: the wrong-type test builds its table from Variants()[0] with a
    // single component.
    static const std::vector<Variant> variants = {
        {Kinds::kScalar, [](std::vector<float> c) { return managed::Box(c[0]); },
         ComponentsOf<float>([](float v) { return std::vector<float>{v}; })},
        {Kinds::kPair, [](std::vector<float> c) { return managed::Box(Vector2(c[0], c[1])); },
         ComponentsOf<Vector2>([](Vector2 v) { return std::vector<float>{v.x, v.y}; })},
        {Kinds::kTriple, [](std::vector<float> c) { return managed::Box(Vector3(c[0], c[1], c[2])); },
         ComponentsOf<Vector3>([](Vector3 v) { return std::vector<float>{v.x, v.y, v.z}; })},
        {Kinds::kTintVariant, [](std::vector<float> c) { return managed::Box(Color(c[0], c[1], c[2], c[3])); },
         ComponentsOf<Color>([](Color v) { return std::vector<float>{v.r, v.g, v.b, v.a}; })},
        {Kinds::kArea, [](std::vector<float> c) { return managed::Box(Rect(c[0], c[1], c[2], c[3])); },
         ComponentsOf<Rect>([](Rect v) { return std::vector<float>{v.x, v.y, v.width, v.height}; })},
    };
    return variants;
}

size_t ComponentCount(const Variant& v)
{
    // Four zeros are enough for every box; splitting the result again leaves 1, 2, 3, 4 and 4
    // components in the order of the list.
    return v.components(v.box({0, 0, 0, 0})).size();
}

// The first n of four components.
std::vector<float> First(size_t n, std::vector<float> four)
{
    // With n = 2, {0, 4, -8, 1} becomes {0, 4}, so one row of four numbers serves every variant.
    four.resize(n);
    return four;
}

class ValueTweenTest : public LifeCycleTest
{
protected:
    // The smallest complete table for a value tween. Tests that need a pace or a mismatched value
    // set further entries on the result before launching it.
    static Ref<Hashtable> VariantTable(const Variant& v, std::vector<float> origin, std::vector<float> toward,
                                       Tweener::EaseType ease)
    {
        Ref<Hashtable> table = managed::New<Hashtable>();
        table->Set(Key(Params::kKind), Text(Kinds::kNumeric));
        table->Set(Key(Params::kVariant), Text(v.name));
        table->Set(Key(Params::kOrigin), v.box(std::move(origin)));
        table->Set(Key(Params::kToward), v.box(std::move(toward)));
        // One second, so that a frame of 0.25 advances the fraction by a quarter.
        table->Set(Key(Params::kDuration), managed::Box(1.0f));
        table->Set(Key(Params::kEasing), managed::Box(ease));
        // The message name that Handed filters on; the two texts have to agree.
        table->Set(Key(Params::kOnStep), Text("OnValue"));
        return table;
    }

    // The components of every value handed to OnValue, in order.
    static std::vector<std::vector<float>> Handed(const Variant& v)
    {
        // Reads the engine's shared message log, which also holds the messages of earlier
        // variants. A test that loops over the variants clears the log first when it counts or
        // compares these values.
        std::vector<std::vector<float>> values;
        for (const SentMessage& message : Engine().messages)
            if (message.method == "OnValue")
                values.push_back(v.components(message.value));
        return values;
    }

    // A tween of the variant run to its end in frames of a quarter second.
    Ref<Tweener> RunToTheEnd(const Variant& v, std::vector<float> origin, std::vector<float> toward,
                             Tweener::EaseType ease)
    {
        // Launch, start, then frames, in that order: the start runs the preparation that installs
        // the step.
        Ref<Tweener> tween = LaunchOn(host, VariantTable(v, std::move(origin), std::move(toward), ease));
        RunStart(*tween);
        // Five frames for one second: the first step is at fraction 0, three more reach 0.25, 0.5
        // and 0.75, and the fifth completes the tween.
        for (int i = 0; i < 5; ++i)
            Frame(*tween, 0.25f);
        // Returned so that the caller can still ask whether the component was destroyed.
        return tween;
    }
};

TEST_F(ValueTweenTest, EveryVariantHandsOverEachStepsValueAndLastTheEndValue)
{
    for (const Variant& v : Variants())
    {
        SCOPED_TRACE(v.name);
        Engine().messages.clear();
        const size_t n = ComponentCount(v);
        // Ends whose quarter steps are exact in binary: the components change by 1, -1, 4 and 0
        // per frame. That lets the values be compared with plain equality.
        Ref<Tweener> tween = RunToTheEnd(v, {0, 4, -8, 1}, {4, 0, 8, 1}, Tweener::EaseType::Linear);
        // The first step sees fraction 0; the completion hands over the end once more.
        const std::vector<std::vector<float>> expected = {
            First(n, {0, 4, -8, 1}), First(n, {1, 3, -4, 1}), First(n, {2, 2, 0, 1}),
            First(n, {3, 1, 4, 1}),  First(n, {4, 0, 8, 1}),
        };
        EXPECT_EQ(Handed(v), expected);
        // With no repeat mode in the table, completing the tween also discards its component.
        EXPECT_TRUE(Destroyed(*tween));
    }
}

TEST_F(ValueTweenTest, TheFirstStepHandsOverTheCurveAtZeroPerComponent)
{
    // The first step runs at fraction 0, before any time has passed, each component through the curve.
    for (const Variant& v : Variants())
    {
        SCOPED_TRACE(v.name);
        Engine().messages.clear();
        Ref<Tweener> tween = LaunchOn(host, VariantTable(v, {1, 2, 3, 4}, {5, -6, 7, -8}, Tweener::EaseType::QuadIn));
        RunStart(*tween);
        Frame(*tween, 0.25f);
        const std::vector<float> starts = {1, 2, 3, 4}, ends = {5, -6, 7, -8};
        std::vector<float> expected;
        // The expected values come from the component's own QuadIn, so the test pins the fraction
        // passed and the handling per component, not the shape of the curve.
        for (size_t i = 0; i < ComponentCount(v); ++i)
            expected.push_back(tween->QuadIn(starts[i], ends[i], 0.0f));
        // Has to stop the test on failure, as the next line indexes the first value.
        ASSERT_EQ(Handed(v).size(), 1u);
        EXPECT_EQ(Handed(v)[0], expected);
    }
}

TEST_F(ValueTweenTest, AtFractionOneTheEndValueItselfIsHandedOverWhateverTheCurveGives)
{
    for (const Variant& v : Variants())
    {
        SCOPED_TRACE(v.name);
        Ref<Tweener> tween = LaunchOn(host, VariantTable(v, {0, 10, 20, 30}, {300, 310, 320, 330},
                                                         Tweener::EaseType::Linear));
        // Installs applyStep, which is called directly below; before the start it is a null member
        // pointer.
        RunStart(*tween);
        // The short turn from 0 toward 300 goes back through 0 and ends at -60: a curve that misses its end.
        tween->easeFunction = &Tweener::shortestTurn;
        // Guards the test itself: if this curve did reach 300, the check below would pass without
        // proving anything.
        ASSERT_NE(tween->shortestTurn(0.0f, 300.0f, 1.0f), 300.0f);
        // The fraction is set by hand and no frame runs, so the result depends on the fraction
        // alone and not on elapsed time.
        tween->fraction = 1.0f;
        (tween.Get()->*(tween->applyStep))();
        // The step leaves its current value in the table under the argument key, so it can be read
        // here without a callback being sent.
        const std::vector<float> handed = v.components(tween->arguments->Get(Key(Params::kOnStepArg)));
        EXPECT_EQ(handed, First(ComponentCount(v), {300, 310, 320, 330}));
        // Short of 1 the curve's own value goes over.
        tween->fraction = 0.999f;
        (tween.Get()->*(tween->applyStep))();
        // The turn of -60 degrees has reached about -59.94 here, far from 300.
        EXPECT_NE(v.components(tween->arguments->Get(Key(Params::kOnStepArg)))[0], 300.0f);
    }
}

TEST_F(ValueTweenTest, EqualEndsHandOverThatValueAtEveryStepEvenOnAnOvershootingCurve)
{
    for (const Variant& v : Variants())
    {
        SCOPED_TRACE(v.name);
        Engine().messages.clear();
        // 0.3 and 0.1 have no exact float form and 1e6 is large, so a rounding error added by the
        // curve would show in the exact comparison.
        RunToTheEnd(v, {0.3f, -7, 1e6f, 0.1f}, {0.3f, -7, 1e6f, 0.1f}, Tweener::EaseType::BackOut);
        const std::vector<std::vector<float>> handed = Handed(v);
        // Without this count an empty list would pass the loop below.
        ASSERT_EQ(handed.size(), 5u);
        for (const std::vector<float>& value : handed)
            EXPECT_EQ(value, First(ComponentCount(v), {0.3f, -7, 1e6f, 0.1f}));
    }
}

TEST_F(ValueTweenTest, APaceTurnsTheDistanceIntoTheDurationExceptForColoursAndRectangles)
{
    struct Case
    {
        const char* variant;
        std::vector<float> origin, toward;
        // Distance per second: the duration is the length from origin to toward divided by it, as
        // in |2 - 8| / 3 = 2.
        float pace;
        float duration;  // the table says 1
    };
    // Colours and rectangles keep the table's 1 second. Had the pace counted for the colour, its
    // length of 2 at pace 0.5 would have given 4.
    const Case cases[] = {
        {Kinds::kScalar, {8}, {2}, 3.0f, 2.0f},
        // In the plane: (0, 0) to (3, 4) is 5 long.
        {Kinds::kPair, {0, 0}, {3, 4}, 5.0f, 1.0f},
        {Kinds::kPair, {1, 1}, {-2, -3}, 2.0f, 2.5f},
        {Kinds::kTriple, {0, 0, 0}, {2, 3, 6}, 14.0f, 0.5f},
        {Kinds::kTintVariant, {0, 0, 0, 0}, {1, 1, 1, 1}, 0.5f, 1.0f},
        {Kinds::kArea, {0, 0, 0, 0}, {10, 10, 10, 10}, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant);
        // Stays null if no variant has the case's name, and is dereferenced below, so each case
        // must name one from Variants().
        const Variant* v = nullptr;
        for (const Variant& candidate : Variants())
            if (std::string(candidate.name) == c.variant)
                v = &candidate;
        // Copies, because the cases are const; the padding zeros lie beyond what the variant's box
        // reads.
        std::vector<float> origin = c.origin, toward = c.toward;
        origin.resize(4);
        toward.resize(4);
        Ref<Hashtable> table = VariantTable(*v, origin, toward, Tweener::EaseType::Linear);
        table->Set(Key(Params::kPace), managed::Box(c.pace));
        Ref<Tweener> tween = LaunchOn(host, table);
        RunStart(*tween);
        // Checked after the start, since the preparation is what replaces the duration.
        EXPECT_EQ(tween->tweenDuration, c.duration);
    }
}

TEST_F(ValueTweenTest, AValueOfAnotherTypeRaisesBeforeAnyStepIsInstalled)
{
    struct Case
    {
        const char* variant;
        Ref<managed::Object> origin, toward;
    };
    // The wrong value is the origin for the scalar, pair and area and the end for the other two,
    // so both reads are covered. Near matches count as wrong too: an int32 is not converted to a
    // float, nor a Vector3 cut down to a Vector2.
    const Case cases[] = {
        {Kinds::kScalar, managed::Box(int32_t{1}), managed::Box(2.0f)},
        {Kinds::kPair, managed::Box(Vector3(1, 2, 3)), managed::Box(Vector2(1, 2))},
        {Kinds::kTriple, managed::Box(Vector3(1, 2, 3)), managed::Box(Vector2(1, 2))},
        {Kinds::kTintVariant, managed::Box(Color(1, 1, 1, 1)), Text("red")},
        {Kinds::kArea, managed::Box(Color(1, 1, 1, 1)), managed::Box(Rect(0, 0, 1, 1))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant);
        // Only a base: variant, origin and toward are all overwritten, because a variant's own box
        // cannot produce a value of the wrong type.
        Ref<Hashtable> table = VariantTable(Variants()[0], {0}, {0}, Tweener::EaseType::Linear);
        table->Set(Key(Params::kVariant), Text(c.variant));
        table->Set(Key(Params::kOrigin), c.origin);
        table->Set(Key(Params::kToward), c.toward);
        Ref<Tweener> tween = LaunchOn(host, table);
        // The launch itself succeeds with such a table; the exception comes from the start.
        EXPECT_THROW(RunStart(*tween), managed::ThrownException);
        // The step is installed only after the preparation returns, so the exception leaves the
        // pointer at its initial null.
        EXPECT_EQ(tween->applyStep, nullptr);
    }
}

} // namespace
} // namespace Tween::Tests
