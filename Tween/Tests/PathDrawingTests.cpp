/*
 * Checks the path and line drawing functions by recording the gizmo calls they make. A table lists
 * six function families, each is expanded into four forms (points or transforms, with or without a
 * colour), and a test draws one form at a time and then examines the recorded lines, the colours
 * set and the logged errors. The recorder and the error log are shared state, so Redraw resets
 * both before drawing. The last tests reach the same drawing through the path component's gizmo
 * message, with a shared flag standing for whether the component is enabled.
 */
#include "Tween/Tests/GizmoRecorder.h"
#include "Tween/Tests/PathTestSupport.h"

#include "Tween/TweenMessages.h"
#include "Tween/TweenerPath.h"

#include "ScriptApi/Core/MonoBehaviourCalls.h"

#include "Platform/Managed/Class.h"

#include <cmath>
#include <functional>
#include <string>

using managed::Ref;
using managed::String;
using Tween::Tweener;
using Tween::TweenerPath;
using Tween::Tests::GizmoLine;
using Tween::Tests::LoggedErrors;
using Tween::Tests::PathFakeNode;
using Tween::Tests::PathSceneTest;
using Tween::Tests::RecordedGizmos;
using VelmoEngine::Color;
using VelmoEngine::Vector3;
using PointNodes = Tweener::Vector3Array;
using TransformNodes = Tweener::TransformArray;

namespace {

// Exact on purpose, unlike the engine's approximate equality: end nodes and the joints between
// lines must be the very same values, not merely close.
bool DrawnSameVector(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Alpha is compared too, so a form that drops the transparency of its colour fails.
bool DrawnSameColor(const Color& a, const Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string DrawnText(const Vector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Whether every line was drawn in colour, the only colour set.
::testing::AssertionResult DrawnAllIn(const Color& color)
{
    // A record with no lines passes as long as the one colour was set. The handle, one-node and
    // unknown-mode tests use it in that way.
    const auto& record = RecordedGizmos();
    if (record.colorsSet.size() != 1 || !DrawnSameColor(record.colorsSet[0], color))
        return ::testing::AssertionFailure() << record.colorsSet.size() << " colours set, not the one expected";
    // A line recorded without a colour was drawn before the colour was set, and fails here as
    // well.
    for (const GizmoLine& line : record.lines)
        if (!line.color || !DrawnSameColor(*line.color, color))
            return ::testing::AssertionFailure() << "a line from " << DrawnText(line.from) << " in another colour";
    return ::testing::AssertionSuccess();
}

// Distance of p from the line through a and b.
float DrawnOffLine(const Vector3& p, const Vector3& a, const Vector3& b)
{
    // The cross product with a unit vector has the length of the perpendicular part. For the line
    // from (0, 0, 0) to (2, 0, 0) and p = (1, 3, 0) it is (0, 0, -3), a distance of 3. The two
    // points must differ, or there is no direction to normalize.
    const Vector3 along = Vector3::Normalize(Vector3::op_Subtraction(b, a));
    return Vector3::Magnitude(Vector3::Cross(Vector3::op_Subtraction(p, a), along));
}

// The drawing forms of one family: points or transforms, with a colour or without.
struct DrawFamily
{
    // Also part of the expected error texts, as "Tweener." + name, so it must match the function's
    // name exactly.
    const char* name;
    void (*points)(Ref<PointNodes>);
    void (*pointsColored)(Ref<PointNodes>, Color);
    void (*transforms)(Ref<TransformNodes>);
    void (*transformsColored)(Ref<TransformNodes>, Color);
    // True when the nodes are sampled as a curve, false when neighbours are joined directly. It
    // decides the expected count: 20 per node, or one less than the number of nodes.
    bool curve;
    // True for the families that draw in handle mode, where errors are expected instead of lines.
    bool handle;
};

// Each name stands four times in a row because it is overloaded; the type of the member being
// initialized picks the overload. The order of the entries must therefore follow the order of the
// members.
const DrawFamily kDrawFamilies[] = {
    {"DrawLine", &Tweener::DrawLine, &Tweener::DrawLine, &Tweener::DrawLine, &Tweener::DrawLine, false, false},
    {"DrawLineGizmo", &Tweener::DrawLineGizmo, &Tweener::DrawLineGizmo, &Tweener::DrawLineGizmo,
     &Tweener::DrawLineGizmo, false, false},
    {"DrawLineHandle", &Tweener::DrawLineHandle, &Tweener::DrawLineHandle, &Tweener::DrawLineHandle,
     &Tweener::DrawLineHandle, false, true},
    {"DrawPath", &Tweener::DrawPath, &Tweener::DrawPath, &Tweener::DrawPath, &Tweener::DrawPath, true, false},
    {"DrawPathGizmo", &Tweener::DrawPathGizmo, &Tweener::DrawPathGizmo, &Tweener::DrawPathGizmo,
     &Tweener::DrawPathGizmo, true, false},
    {"DrawPathHandle", &Tweener::DrawPathHandle, &Tweener::DrawPathHandle, &Tweener::DrawPathHandle,
     &Tweener::DrawPathHandle, true, true},
};

// The four forms of a family over the same nodes, each drawing afresh into the recorder.
struct DrawForm
{
    std::string what;
    // Runs the drawing when called, not when the form is built, so the records can be reset in
    // between.
    std::function<void()> draw;
    Color color;
};

// The lambdas hold the family by reference and the node arrays by value. The family must outlive
// the returned forms, which holds for the entries of the static table; the arrays are kept alive
// by the forms themselves.
std::vector<DrawForm> DrawFormsOf(const DrawFamily& family, const Ref<PointNodes>& points,
                                  const Ref<TransformNodes>& transforms, const Color& color)
{
    // The forms without a colour argument are expected to draw in the library's default, read from
    // Defaults here instead of being written out a second time.
    const Color white = Tweener::Defaults::defaultColor;
    const std::string name = family.name;
    return {
        {name + " (points)", [&family, points] { family.points(points); }, white},
        {name + " (points, colour)", [&family, points, color] { family.pointsColored(points, color); }, color},
        {name + " (transforms)", [&family, transforms] { family.transforms(transforms); }, white},
        {name + " (transforms, colour)",
         [&family, transforms, color] { family.transformsColored(transforms, color); }, color},
    };
}

class PathDrawingTest : public PathSceneTest
{
protected:
    void SetUp() override
    {
        // The base scene is set up first; recording then starts before the test body, so a test
        // may draw directly without going through Redraw.
        PathSceneTest::SetUp();
        Tween::Tests::RecordGizmos();
    }

    void Redraw(const std::function<void()>& draw)
    {
        // Both resets have to come before the draw. Otherwise lines or errors of the previous form
        // would be counted again, and the single-colour check would see two colours.
        Tween::Tests::RecordGizmos();
        LoggedErrors().clear();
        draw();
    }

    Ref<TransformNodes> TransformsAt(const std::vector<Vector3>& positions)
    {
        Ref<TransformNodes> array = TransformNodes::Create(static_cast<int32_t>(positions.size()));
        // The transforms keep the order of the positions, so one list of expected nodes serves the
        // point forms and the transform forms alike.
        for (size_t i = 0; i < positions.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = AddNode(positions[i]).transform;
        return array;
    }
};

} // namespace

// Every form of the polyline families: one gizmo line per pair of neighbours, in order, in the form's colour.
TEST_F(PathDrawingTest, PolylineFamiliesDrawEachSegmentInTheirColour)
{
    // Four nodes give three lines. No two coordinates sets are equal, so a skipped or swapped node
    // shows up.
    const std::vector<Vector3> nodes = {
        {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {3.0f, 4.0f, -1.0f}, {0.0f, 4.0f, 2.0f}};
    Ref<PointNodes> points = PointNodes::Create(std::span<const Vector3>(nodes));
    Ref<TransformNodes> transforms = TransformsAt(nodes);
    const Color orange(1.0f, 0.5f, 0.0f, 0.75f);
    for (const DrawFamily& family : kDrawFamilies)
    {
        if (family.curve || family.handle)
            continue;
        for (const DrawForm& form : DrawFormsOf(family, points, transforms, orange))
        {
            Redraw(form.draw);
            const auto& lines = RecordedGizmos().lines;
            // This has to stop the test on a mismatch, because the loop below indexes nodes[i + 1]
            // by the number of recorded lines.
            ASSERT_EQ(lines.size(), nodes.size() - 1) << form.what;
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_TRUE(DrawnSameVector(lines[i].from, nodes[i]) && DrawnSameVector(lines[i].to, nodes[i + 1]))
                    << form.what << " segment " << i;
            EXPECT_TRUE(DrawnAllIn(form.color)) << form.what;
            EXPECT_TRUE(LoggedErrors().empty()) << form.what;
        }
    }
}

// The curve families: 20 samples per node, each line drawn from the later sample back to the earlier one, so
// the lines chain from the first node to the last.
TEST_F(PathDrawingTest, CurveFamiliesDrawTwentySamplesPerNode)
{
    // Three nodes give 3 * 20 = 60 samples after the starting one, spread over two curve sections.
    const std::vector<Vector3> nodes = {{0.0f, 0.0f, 0.0f}, {4.0f, 3.0f, 0.0f}, {8.0f, -2.0f, 1.0f}};
    Ref<PointNodes> points = PointNodes::Create(std::span<const Vector3>(nodes));
    Ref<TransformNodes> transforms = TransformsAt(nodes);
    // Built separately from the drawing, to compare a drawn sample with CurvePoint itself.
    Ref<PointNodes> control = Tweener::MakeControlPoints(points);
    const Color violet(0.5f, 0.0f, 1.0f, 1.0f);
    for (const DrawFamily& family : kDrawFamilies)
    {
        if (!family.curve || family.handle)
            continue;
        for (const DrawForm& form : DrawFormsOf(family, points, transforms, violet))
        {
            Redraw(form.draw);
            const auto& lines = RecordedGizmos().lines;
            ASSERT_EQ(lines.size(), 60u) << form.what;
            // Line i runs from sample i + 1 back to sample i, so the start of the curve is the
            // first line's end and the last node is the last line's beginning.
            EXPECT_TRUE(DrawnSameVector(lines.front().to, nodes.front())) << form.what;
            EXPECT_TRUE(DrawnSameVector(lines.back().from, nodes.back())) << form.what;
            // The middle node is sample 30 of 60: fraction 1/2, the end of the first of the two sections.
            EXPECT_TRUE(Vector3::op_Equality(lines[29].from, nodes[1]))
                << form.what << " " << DrawnText(lines[29].from);
            // The earlier end of each line must be exactly the later end of the one before, which
            // proves there are no gaps and no samples out of order.
            for (size_t i = 1; i < lines.size(); ++i)
                EXPECT_TRUE(DrawnSameVector(lines[i].to, lines[i - 1].from)) << form.what << " line " << i;
            EXPECT_TRUE(DrawnSameVector(lines[29].from, Tweener::CurvePoint(control, 30.0f / 60.0f))) << form.what;
            EXPECT_TRUE(DrawnAllIn(form.color)) << form.what;
            EXPECT_TRUE(LoggedErrors().empty()) << form.what;
        }
    }
}

// Two nodes give a straight curve: 40 lines, every sample on the segment between them, none beyond its ends.
TEST_F(PathDrawingTest, TwoNodeCurveIsTheStraightSegment)
{
    // The difference is (6, -3, 2), which has length 7, since 36 + 9 + 4 = 49.
    const Vector3 a(1.0f, 2.0f, 3.0f), b(7.0f, -1.0f, 5.0f);
    Tweener::DrawPath(PointNodes::Create({a, b}));
    const auto& lines = RecordedGizmos().lines;
    ASSERT_EQ(lines.size(), 40u);
    const float length = Vector3::Distance(a, b);
    for (const GizmoLine& line : lines)
    {
        // Lying on the line is not enough, as a sample could overshoot an end. Being no further
        // than the full length from both a and b as well keeps it between them.
        EXPECT_LT(DrawnOffLine(line.from, a, b), 1e-5f) << DrawnText(line.from);
        EXPECT_LE(Vector3::Distance(a, line.from), length + 1e-5f) << DrawnText(line.from);
        EXPECT_LE(Vector3::Distance(b, line.from), length + 1e-5f) << DrawnText(line.from);
    }
    EXPECT_TRUE(DrawnSameVector(lines.back().from, b));
}

// Handle drawing is not available: the colour is set, nothing is drawn, and each segment or sample logs one error.
TEST_F(PathDrawingTest, HandleFamiliesLogOneErrorPerSegmentOrSample)
{
    // Three nodes give two polyline segments, or 3 * 20 = 60 curve samples, and so that many
    // errors.
    const std::vector<Vector3> nodes = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    Ref<PointNodes> points = PointNodes::Create(std::span<const Vector3>(nodes));
    Ref<TransformNodes> transforms = TransformsAt(nodes);
    for (const DrawFamily& family : kDrawFamilies)
    {
        if (!family.handle)
            continue;
        // The error names the shared operation that does the drawing, not the family function that
        // was called, so the families of one kind expect the same text.
        const std::string expected = std::string(family.curve ? "Tweener.DrawCurve" : "Tweener.DrawPolyline") + ": " +
                                     Tween::Messages::kHandleDrawingUnavailable;
        for (const DrawForm& form : DrawFormsOf(family, points, transforms, Color(0.0f, 1.0f, 0.0f, 1.0f)))
        {
            Redraw(form.draw);
            EXPECT_TRUE(RecordedGizmos().lines.empty()) << form.what;
            // With no lines recorded, this verifies only that the colour was set once, before the
            // failing draws.
            EXPECT_TRUE(DrawnAllIn(form.color)) << form.what;
            ASSERT_EQ(LoggedErrors().size(), family.curve ? 60u : 2u) << form.what;
            for (const std::string& error : LoggedErrors())
                EXPECT_EQ(error, expected) << form.what;
        }
    }
}

// No nodes, or a null array: no line, no colour, no error, for every form.
TEST_F(PathDrawingTest, EmptyOrNullNodesDrawNothing)
{
    for (const DrawFamily& family : kDrawFamilies)
    {
        for (bool null : {false, true})
        {
            // Null is passed as a typed empty Ref, so the call still resolves to the points or the
            // transforms form.
            Ref<PointNodes> points = null ? Ref<PointNodes>() : PointNodes::Create(0);
            Ref<TransformNodes> transforms = null ? Ref<TransformNodes>() : TransformNodes::Create(0);
            for (const DrawForm& form : DrawFormsOf(family, points, transforms, Color(1.0f, 0.0f, 0.0f, 1.0f)))
            {
                Redraw(form.draw);
                EXPECT_TRUE(RecordedGizmos().lines.empty()) << form.what << (null ? " null" : " empty");
                // Having no nodes ends the call before the colour is touched, unlike the polyline
                // of one node, which does set it.
                EXPECT_TRUE(RecordedGizmos().colorsSet.empty()) << form.what << (null ? " null" : " empty");
                EXPECT_TRUE(LoggedErrors().empty()) << form.what << (null ? " null" : " empty");
            }
        }
    }
}

// One node has no curve (its section index would be -1): one error naming the family, nothing drawn. A polyline
// of one node has no segment: its colour is set and nothing else happens.
TEST_F(PathDrawingTest, OneNodeCurveIsRefusedAndOneNodePolylineDrawsNothing)
{
    // The same single position in both kinds of array, so the four forms share their expectations.
    Ref<PointNodes> points = PointNodes::Create({{2.0f, 2.0f, 2.0f}});
    Ref<TransformNodes> transforms = TransformsAt({{2.0f, 2.0f, 2.0f}});
    for (const DrawFamily& family : kDrawFamilies)
    {
        for (const DrawForm& form : DrawFormsOf(family, points, transforms, Color(0.0f, 0.0f, 1.0f, 1.0f)))
        {
            Redraw(form.draw);
            EXPECT_TRUE(RecordedGizmos().lines.empty()) << form.what;
            if (family.curve)
            {
                // The curve is refused before the colour is set, so a rejected call leaves the
                // gizmo colour as it was.
                EXPECT_TRUE(RecordedGizmos().colorsSet.empty()) << form.what;
                // Comparing the whole list checks the number of errors along with the text. The
                // trailing 1 is the node count that was given.
                EXPECT_EQ(LoggedErrors(), std::vector<std::string>{std::string("Tweener.") + family.name + ": " +
                                                                   Tween::Messages::kDrawingNeedsTwoNodes + "1"})
                    << form.what;
            }
            else
            {
                EXPECT_TRUE(DrawnAllIn(form.color)) << form.what;
                EXPECT_TRUE(LoggedErrors().empty()) << form.what;
            }
        }
    }
    // The drawing operation itself, called with one point or none.
    for (int32_t count : {0, 1})
    {
        // Called directly, the operation reports under its own name, DrawCurve, and appends the
        // count it received, 0 or 1. An empty array is an error here, while the family functions
        // above accept it silently.
        Redraw([&] {
            Tweener::DrawCurve(count ? points : PointNodes::Create(0), Color(), String::FromUtf8(Tweener::kDrawGizmo));
        });
        EXPECT_TRUE(RecordedGizmos().lines.empty() && RecordedGizmos().colorsSet.empty()) << count;
        EXPECT_EQ(LoggedErrors(), std::vector<std::string>{std::string("Tweener.DrawCurve: ") +
                                                           Tween::Messages::kDrawingNeedsTwoNodes +
                                                           std::to_string(count)});
    }
}

// A mode other than the two texts (case matters) draws nothing and logs nothing; the colour is still set.
TEST_F(PathDrawingTest, OtherModeTextsDrawNothing)
{
    // Three valid nodes, so that only the mode text can be the reason for nothing being drawn.
    Ref<PointNodes> points = PointNodes::Create({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}});
    const Color grey(0.5f, 0.5f, 0.5f, 1.0f);
    // The first two differ from mode names only in case, and the null pointer stands for a missing
    // text.
    for (const char* mode : {"Gizmo", "HANDLE", "", "line", static_cast<const char*>(nullptr)})
    {
        // A null pointer becomes a null Ref and is never handed to FromUtf8.
        Ref<String> text = mode ? String::FromUtf8(mode) : Ref<String>();
        for (bool curve : {false, true})
        {
            Redraw([&] { curve ? Tweener::DrawCurve(points, grey, text) : Tweener::DrawPolyline(points, grey, text); });
            EXPECT_TRUE(RecordedGizmos().lines.empty()) << (mode ? mode : "null") << curve;
            EXPECT_TRUE(DrawnAllIn(grey)) << (mode ? mode : "null") << curve;
            EXPECT_TRUE(LoggedErrors().empty()) << (mode ? mode : "null") << curve;
        }
    }
}

// Transform nodes are read at the call; a null or destroyed one is an error naming its index, and nothing is drawn.
TEST_F(PathDrawingTest, TransformNodesAreReadAtTheCallAndMustBeAlive)
{
    PathFakeNode& start = AddNode({0.0f, 0.0f, 0.0f});
    PathFakeNode& end = AddNode({5.0f, 0.0f, 0.0f});
    Ref<TransformNodes> nodes = TransformsOf({&start, &end});
    Tweener::DrawLine(nodes);
    ASSERT_EQ(RecordedGizmos().lines.size(), 1u);
    EXPECT_TRUE(DrawnSameVector(RecordedGizmos().lines[0].to, {5.0f, 0.0f, 0.0f}));
    // The array still holds the same transform; only its position changes. The next drawing must
    // end at (0, 6, 0), which would fail if positions had been remembered from the first call.
    end.position = {0.0f, 6.0f, 0.0f};
    Redraw([&] { Tweener::DrawPath(nodes); });
    ASSERT_EQ(RecordedGizmos().lines.size(), 40u);
    EXPECT_TRUE(DrawnSameVector(RecordedGizmos().lines.back().from, {0.0f, 6.0f, 0.0f}));

    PathFakeNode& gone = AddNode({9.0f, 9.0f, 9.0f});
    // The array built below still refers to this transform, so the drawing meets a node that is
    // present but destroyed.
    Destroy(*gone.transform);
    for (const DrawFamily& family : kDrawFamilies)
    {
        // The bad node is at index 1 in both arrays, once destroyed between two live nodes and
        // once null at the end, so a single expected message covers both.
        for (Ref<TransformNodes> bad : {TransformsOf({&start, &gone, &end}), TransformsOf({&start, nullptr})})
        {
            Redraw([&] { family.transforms(bad); });
            // A live node comes first in each array, yet not even the first segment or the colour
            // appears: the nodes are all checked before drawing begins.
            EXPECT_TRUE(RecordedGizmos().lines.empty() && RecordedGizmos().colorsSet.empty()) << family.name;
            EXPECT_EQ(LoggedErrors(), std::vector<std::string>{std::string("Tweener.") + family.name + ": node 1 " +
                                                               Tween::Messages::kDrawingNodeGone})
                << family.name;
        }
    }
}

namespace {

// Static storage is needed because the engine call registered in SetUp is a lambda without
// captures and has no other way to reach the flag. The flag outlives a single test.
bool& DrawnPathEnabled()
{
    static bool s_Enabled = true;
    return s_Enabled;
}

// The path component's gizmos, sent as the engine sends them: through its declared message.
class PathGizmoTest : public PathDrawingTest
{
protected:
    void SetUp() override
    {
        PathDrawingTest::SetUp();
        // Set back for each test, since an earlier one may have left it false.
        DrawnPathEnabled() = true;
        namespace ec = VelmoEngine::EngineCall;
        // The component argument is ignored: every behaviour reports the one shared flag.
        ec::RegisterEngineCall(ec::Behaviour_get_enabled, [](managed::Object*) { return DrawnPathEnabled(); });
    }

    static void DrawGizmosByEngine(const Ref<TweenerPath>& path)
    {
        // Looked up by name among the instance methods without parameters, so the test also fails
        // if the component stops declaring the message.
        const managed::Method* message =
            managed::ClassOf<TweenerPath>()->FindMethod("OnDrawGizmos", 0, managed::kMethodInstanceOnly);
        // A failed ASSERT leaves only this helper, not the calling test, but it does prevent the
        // call through a null pointer below.
        ASSERT_NE(message, nullptr);
        Ref<managed::Exception> thrown;
        // An exception raised by the message is delivered in thrown, where the next line turns it
        // into a test failure.
        message->Invoke(path.Get(), {}, nullptr, &thrown);
        EXPECT_FALSE(thrown);
    }
};

} // namespace

TEST_F(PathGizmoTest, PathComponentDrawsItsCurveInItsColour)
{
    Ref<TweenerPath> path = managed::New<TweenerPath>();
    // A new component already holds two points at the origin; left in, they would make five nodes
    // and 100 lines.
    path->nodes->Clear();
    for (const Vector3& p : {Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 0.0f), Vector3(4.0f, 0.0f, 3.0f)})
        path->nodes->Add(p);
    path->pathColor = Color(1.0f, 0.25f, 0.5f, 1.0f);
    DrawGizmosByEngine(path);
    const auto& lines = RecordedGizmos().lines;
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_TRUE(DrawnSameVector(lines.front().to, {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(DrawnSameVector(lines.back().from, {4.0f, 0.0f, 3.0f}));
    EXPECT_TRUE(DrawnAllIn(path->pathColor));
    // The nodes themselves are left as they were.
    ASSERT_EQ(path->nodes->GetCount(), 3);
    // The middle node is the one to look at: it must still hold its own value after the drawing
    // has built control points from the list.
    EXPECT_TRUE(DrawnSameVector((*path->nodes)[1], {2.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(LoggedErrors().empty());
}

// A new component's two points at the origin: a zero-length curve of 40 lines in cyan.
TEST_F(PathGizmoTest, NewPathComponentDrawsAZeroLengthCurve)
{
    Ref<TweenerPath> path = managed::New<TweenerPath>();
    DrawGizmosByEngine(path);
    const auto& lines = RecordedGizmos().lines;
    // Two nodes at 20 samples each: coinciding points are drawn like others, not skipped and not
    // reported.
    ASSERT_EQ(lines.size(), 40u);
    for (const GizmoLine& line : lines)
        EXPECT_TRUE(DrawnSameVector(line.from, Vector3::get_zero()) && DrawnSameVector(line.to, Vector3::get_zero()));
    EXPECT_TRUE(DrawnAllIn(Color::get_cyan()));
    EXPECT_TRUE(LoggedErrors().empty());
}

// Disabled, or fewer than two nodes (one node used to reach the curve's index -1): nothing drawn, nothing logged.
TEST_F(PathGizmoTest, PathComponentDrawsNothingDisabledOrUnderTwoNodes)
{
    // Each case has one reason to draw nothing. The disabled one has three usable nodes, and the
    // others are enabled, so neither condition can hide a failure of the other.
    const struct
    {
        const char* what;
        bool enabled;
        int32_t nodes;  // -1: a null list
    } cases[] = {
        {"disabled", false, 3}, {"one node", true, 1}, {"no nodes", true, 0}, {"null node list", true, -1},
    };
    for (const auto& k : cases)
    {
        Ref<TweenerPath> path = managed::New<TweenerPath>();
        // Removes the two default points, so that the count in the table is the real one. With -1
        // the loop adds nothing, and the list is then replaced by null.
        path->nodes->Clear();
        for (int32_t i = 0; i < k.nodes; ++i)
            path->nodes->Add(Vector3(static_cast<float>(i), 1.0f, 0.0f));
        if (k.nodes < 0)
            path->nodes = nullptr;
        DrawnPathEnabled() = k.enabled;
        Redraw([&] { DrawGizmosByEngine(path); });
        EXPECT_TRUE(RecordedGizmos().lines.empty()) << k.what;
        EXPECT_TRUE(RecordedGizmos().colorsSet.empty()) << k.what;
        // The component stays silent with one node, whereas Tweener::DrawPath logs an error for
        // it, so the component has to check the count before calling on.
        EXPECT_TRUE(LoggedErrors().empty()) << k.what;
    }
}
